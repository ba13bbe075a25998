#pragma once

#include "run/batchrun.h"

#include <QtGlobal>

namespace ruvex {

// 自動実行: a run starts this long after the last change of the script, object or language.
inline constexpr int AutoRunDelayMs = 300;
// An object bigger than this waits for F5; so does a result bigger than this.
inline constexpr qsizetype AutoRunObjectLimit = 10 * 1024 * 1024;
// A batch that runs longer than this has its whole process group ended.
inline constexpr int AutoRunTimeLimitMs = 5000;

// Each process of an auto-run's batch, and of the grep match run after it: the address space
// of a bounded run, no file over the result's limit, the time limit's CPU time.
inline RunLimits autoRunLimits() {
    return {boundedRunMemory(), AutoRunObjectLimit, AutoRunTimeLimitMs / 1000};
}

} // namespace ruvex
