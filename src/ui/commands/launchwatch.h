#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace ruvex {

// How long a started program is watched: one that fails does so within it.
inline constexpr int LaunchWatchMs = 5000;

// How a program the panel started for the user (the desktop's opener, a terminal) ended within
// its first seconds, or that it still runs.
struct LaunchEnd {
    bool running = false;   // still running when the watch ended: it is the user's now
    bool signalled = false; // ended by a signal (status is its number)
    int status = 0;
    bool failed() const { return !running && (signalled || status != 0); }
};

// Starts the program with its standard streams on the null device, in the folder (the current
// one when empty), in a session of its own, and never waits for it: false when it could not be
// started at all. `ended` runs once, from the event loop: when the program ends within
// LaunchWatchMs, or then while it still runs. The program outlives the panel.
bool programLaunch(const QString& program, const QStringList& arguments, const QString& folder,
                   std::function<void(const LaunchEnd&)> ended);

} // namespace ruvex
