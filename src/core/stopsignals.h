#pragma once

#include <functional>
#include <memory>

namespace ruvex {

// The signals that ask the program to end (SIGTERM, SIGHUP, SIGINT on POSIX), delivered in the
// event loop, nested loops included, to a function. The handler itself only wakes the loop:
// nothing that is unsafe in a signal handler runs there. A signal that was ignored when the
// instance was made (nohup, a background job) stays ignored. One instance at a time; its end
// gives the signals back their earlier handlers.
class StopSignals {
public:
    explicit StopSignals(std::function<void(int signalNumber)> stopRequested);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the handlers could not be installed (the program then ends as it would have).
    bool installed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ruvex
