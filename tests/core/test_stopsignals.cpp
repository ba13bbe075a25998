// The signals that ask the program to end reach it in its event loop, and only while asked for.
#include "core/stopsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

using namespace ruvex;

namespace {

// Runs the event loop until the condition holds or ten seconds have gone.
template <typename Condition> bool eventsUntil(Condition condition) {
    const QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asked once more, so that a condition met in the last round counts even when the time is up.
    return condition();
}

// Every queued event delivered, the notifier's included.
void drain() {
    bool marked = false;
    // The timer can only fire from the event loop, so its mark proves that the loop has run. The
    // further round below takes what was queued meanwhile.
    QTimer::singleShot(0, [&] { marked = true; });
    eventsUntil([&] { return marked; });
    QCoreApplication::processEvents();
}

// A signal handler may portably write only a few kinds of object, and volatile sig_atomic_t is one
// of them.
volatile sig_atomic_t earlierCalls = 0;
void earlierHandler(int) {
    earlierCalls = earlierCalls + 1;
}

TEST(StopSignals, EachStopSignalIsDeliveredInTheEventLoop) {
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        std::vector<int> received;
        StopSignals stops([&](int s) { received.push_back(s); });
        // Fatal, because with no handler in place the raise below would end the test program.
        ASSERT_TRUE(stops.installed());
        // raise returns only after the handler has run, so an empty list right after it means that
        // the callback was put off.
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_TRUE(received.empty()) << "not in the handler, only in the event loop";
        EXPECT_TRUE(eventsUntil([&] { return !received.empty(); }));
        EXPECT_EQ(received, std::vector<int>{signalNumber});
    }
}

TEST(StopSignals, DeliveredInANestedLoopToo) {
    QEventLoop nested;
    int received = 0;
    StopSignals stops([&](int) {
        ++received;
        nested.quit();
    });
    // Raised from a timer so that the signal comes while the nested loop is already running.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(10000, &nested, &QEventLoop::quit); // a lost signal fails, never hangs
    nested.exec();
    EXPECT_EQ(received, 1);
}

TEST(StopSignals, EarlierHandlersComeBackAndIgnoredSignalsStayIgnored) {
    // Both dispositions are set before StopSignals is made, as they are what it has to find,
    // respect and put back.
    struct sigaction earlier {};
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction savedTerm {
    }, savedHup{};
    ::sigaction(SIGTERM, &earlier, &savedTerm);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGHUP, &ignore, &savedHup);

    int received = 0;
    {
        StopSignals stops([&](int) { ++received; });
        earlierCalls = 0;
        std::raise(SIGHUP); // ignored by whoever started the program: nothing happens
        // Gives a wrongly delivered signal the chance to show before the count is checked.
        drain();
        EXPECT_EQ(received, 0);
        std::raise(SIGTERM);
        EXPECT_TRUE(eventsUntil([&] { return received == 1; }));
        // While StopSignals is installed it takes the place of the earlier handler and does not
        // call it as well.
        EXPECT_EQ(earlierCalls, 0);

        int second = 0;
        StopSignals another([&](int) { ++second; });
        EXPECT_FALSE(another.installed()) << "one instance at a time";
    }
    // StopSignals is gone here, so the signal must reach earlierHandler again, and the callback's
    // count must stay at 1.
    std::raise(SIGTERM);
    EXPECT_EQ(earlierCalls, 1);
    drain();
    EXPECT_EQ(received, 1);
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);

    ::sigaction(SIGTERM, &savedTerm, nullptr);
    ::sigaction(SIGHUP, &savedHup, nullptr);
}

} // namespace
