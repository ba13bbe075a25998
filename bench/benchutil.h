#pragma once

// Shared by the benchmarks: medians, a reference command timed from its start to its end, work
// files brought to disk between turns, and the moment a text area has painted its text.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// One turn of a side-by-side measure: each side goes first every other turn, so that what one
// leaves behind for the next (a file's writeback, caches) falls on both alike.
template <class First, class Second> void alternate(int turn, First&& first, Second&& second) {
    if (turn % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

// "--reps N" from the command line, else the fallback.
inline int repsArgument(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--reps")
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

// Lines of about the given total size, ASCII with some Japanese, each with an "a" and a "cat";
// one line when each line end is a blank instead.
inline QByteArray sampleText(qsizetype size, bool oneLine = false) {
    const QByteArray lines[] = {
        "the cat sat on the mat, and a cat slept\n",
        "吾輩は猫である。名前はまだ無い。a cat\n",
        "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
    };
    QByteArray out;
    out.reserve(size + 128);
    for (int i = 0; out.size() < size; ++i) {
        out += lines[i % 3];
        if (oneLine)
            out.back() = ' ';
    }
    return out;
}

inline double medianOf(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Spawned {
    double seconds = 0;
    long maxRssKb = 0; // ru_maxrss of the process (and of whatever it waited for)
};

// Starts argv in folder with standard input from the null device and standard output to
// outFile (or inherited), and returns once it has ended; the least a caller can do.
inline Spawned spawnTimed(const QByteArray& folder, const std::vector<QByteArray>& argv,
                          const QByteArray& outFile = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outFile.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    int status = 0;
    struct rusage usage {};
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0 ||
        wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    Spawned out{timer.nsecsElapsed() / 1e9, usage.ru_maxrss};
    posix_spawn_file_actions_destroy(&actions);
    return out;
}

inline double spawnSeconds(const QByteArray& folder, const std::vector<QByteArray>& argv,
                           const QByteArray& outFile = {}) {
    return spawnTimed(folder, argv, outFile).seconds;
}

// Brings the files' data to disk. Closing a file that was cut to nothing makes ext4 start
// writing it back, and the next cut waits for that: a turn that starts right after another pays
// for the one before. Each side starts from settled files, as a user's runs, seconds apart, do.
inline void settle(const QStringList& paths) {
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
}

// Watches a text area's viewport for the first paint, once armed, at which done() holds; the
// time taken is the end of that paint.
class PaintProbe : public QObject {
public:
    PaintProbe(QWidget* viewport, std::function<bool()> done)
        : viewport_(viewport), done_(std::move(done)) {
        viewport_->installEventFilter(this);
    }
    ~PaintProbe() override {
        if (viewport_)
            viewport_->removeEventFilter(this);
    }
    // Starts the clock, or takes one started earlier; a paint from now on counts.
    void arm(const QElapsedTimer& since = {}) {
        paintedNs_ = -1;
        timer_ = since;
        if (!timer_.isValid())
            timer_.start();
    }
    bool painted() const { return paintedNs_ >= 0; }
    double seconds() const { return paintedNs_ / 1e9; }
    double elapsed() const { return timer_.nsecsElapsed() / 1e9; }
    // Lets events run until the paint came; false when it did not come in time.
    bool waitPainted(int ms = 120000) {
        const QDeadlineTimer deadline(ms);
        while (!painted() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return painted();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !timer_.isValid() || painted() || !done_())
            return false;
        // The paint itself is part of it: let the area paint, then read the clock.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        paintedNs_ = timer_.nsecsElapsed();
        watched->installEventFilter(this);
        return true;
    }

private:
    QPointer<QWidget> viewport_; // the area may go first
    std::function<bool()> done_;
    QElapsedTimer timer_;
    qint64 paintedNs_ = -1;
};

// The offscreen platform says so each time a window is raised or sized by its contents: those
// lines are dropped, every other message goes where it went before.
inline QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}
inline void quietPlatform(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    if (previousHandler())
        previousHandler()(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
inline void quietenPlatform() {
    previousHandler() = qInstallMessageHandler(quietPlatform);
}

// The peak resident memory of this process so far, in MB.
inline double peakResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

} // namespace bench
