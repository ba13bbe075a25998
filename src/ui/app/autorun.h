#pragma once

#include "run/batchrun.h"

namespace ruvex {

// 自動実行: a run starts this long after the last change of the script, object or language.
inline constexpr int AutoRunDelayMs = 300;
// An object bigger than this waits for F5.
inline constexpr qsizetype AutoRunObjectLimit = 10 * 1024 * 1024;

// The wait of an auto-run. The windows stay live, with no indicator; a batch that runs longer
// than TimeLimitMs has its whole process group ended.
class AutoRunWaiter : public BatchWaiter {
public:
    static constexpr int TimeLimitMs = 5000;

    void wait(BatchProcess& process) override;
    // Between the pieces of the result the user goes on typing.
    bool poll() override;
    bool timedOut() const override { return timedOut_; }

private:
    bool timedOut_ = false;
};

} // namespace ruvex
