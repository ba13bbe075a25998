/*
 * Turns stop signals into callback calls made from the Qt event loop. The handler writes the
 * signal number as one byte to a pipe; the notifier on its read end drains it and passes each
 * number on. wakeFd links the handler to the instance that holds the signals.
 */
#include "core/stopsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ruvex {
namespace {

constexpr std::array<int, 3> Handled{SIGTERM, SIGHUP, SIGINT};

// The pipe's write end, the only thing the handler touches.
volatile sig_atomic_t wakeFd = -1;

void onSignal(int signalNumber) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up: the byte may be dropped.
    const ssize_t written = ::write(wakeFd, &byte, 1);
    (void)written;
    errno = saved;
}

} // namespace

struct StopSignals::Impl {
    std::function<void(int)> stopRequested;
    int fds[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
    std::array<struct sigaction, Handled.size()> previous{};
    bool installed = false;
};

StopSignals::StopSignals(std::function<void(int)> stopRequested) : d(std::make_unique<Impl>()) {
    d->stopRequested = std::move(stopRequested);
    if (wakeFd != -1)
        return; // another instance holds the signals
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and draining stops with
    // EAGAIN.
    if (::pipe2(d->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Set before the handlers go in, so even the first signal finds the pipe.
    wakeFd = d->fds[1];
    d->notifier = new QSocketNotifier(d->fds[0], QSocketNotifier::Read);
    QObject::connect(d->notifier, &QSocketNotifier::activated, d->notifier, [impl = d.get()] {
        unsigned char bytes[64];
        ssize_t n;
        // After EINTR n is -1: nothing is passed on and the read is retried.
        while ((n = ::read(impl->fds[0], bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
            for (ssize_t i = 0; i < n; ++i)
                impl->stopRequested(bytes[i]);
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        ::sigaction(Handled[i], nullptr, &d->previous[i]);
        // A signal ignored by whoever started the program (nohup, a background job) stays so.
        if (d->previous[i].sa_handler != SIG_IGN)
            ::sigaction(Handled[i], &action, nullptr);
    }
    d->installed = true;
}

StopSignals::~StopSignals() {
    if (d->installed) {
        // Handlers go back before wakeFd is cleared and the pipe closed, so onSignal finds no
        // closed descriptor.
        for (std::size_t i = 0; i < Handled.size(); ++i)
            ::sigaction(Handled[i], &d->previous[i], nullptr);
        wakeFd = -1;
    }
    delete d->notifier;
    for (int fd : d->fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool StopSignals::installed() const {
    return d->installed;
}

} // namespace ruvex
