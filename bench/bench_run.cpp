// The panel's run path beside the bare shell on the same work files, and the text file store
// beside iconv on the same bytes. Prints medians and ratios.
//   bench_run [--reps N]

#include "core/common.h"
#include "core/textfile.h"
#include "run/scriptrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace ruvex;

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Starts argv in folder with standard input from the null device and standard output to
// outFile (or inherited), and returns the seconds until it has ended; the least a caller can do.
double spawnSeconds(const QByteArray& folder, const std::vector<const char*>& argv,
                    const QByteArray& outFile = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outFile.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const char* a : argv)
        args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        std::exit(1);
    }
    const double s = timer.nsecsElapsed() / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

// Waits until the work files are on disk. Closing a file that the shell's "> res" cut to nothing
// makes ext4 start writing it back, and the next cut waits for that: a run that starts right
// after another pays for the one before. Each side starts from settled files, as a user's runs,
// seconds apart, do.
void settle(const QString& appDir) {
    for (const char* name : {ObjectWorkName, ResultWorkName}) {
        const int fd = ::open(QFile::encodeName(appDir + QString::fromLatin1(name)).constData(),
                              O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
}

// Window-form text (lines joined by CR LF) of about the given size, ASCII with some Japanese.
QString ObjectText(qsizetype bytes) {
    const QString lines[] = {
        u"the cat sat on the mat, and the cat slept"_qs,
        u"吾輩は猫である。名前はまだ無い。cat"_qs,
        u"0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ"_qs,
    };
    QString text;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        const QString& line = lines[i % 3];
        if (i)
            text += u"\r\n";
        text += line;
        size += line.toUtf8().size() + 1;
    }
    return text;
}

void runPath(const QString& appDir, qsizetype bytes, int reps) {
    const RunInput input{appDir, u"s/cat/dog/g"_qs, ObjectText(bytes), u"sed -f scr obj > res"_qs};
    const QByteArray folder = QFile::encodeName(appDir);
    PlainBatchWaiter waiter;
    std::vector<double> panel, bare, write, read, rest, diff;
    for (int i = 0; i < reps + 1; ++i) {
        double p = 0, b = 0;
        auto panelSide = [&] {
            settle(appDir);
            QElapsedTimer timer;
            timer.start();
            const RunOutcome out = scriptRun(input, waiter);
            p = timer.nsecsElapsed() / 1e9;
            if (!out.resultRead || out.batch.exitStatus != 0) {
                std::fprintf(stderr, "run failed: %s\n",
                             qPrintable(out.failure.path + u' ' + out.failure.reason));
                std::exit(1);
            }
        };
        auto bareSide = [&] {
            settle(appDir);
            b = spawnSeconds(folder, {"/bin/sh", "temp.bat"});
        };
        // Each side goes first every other time, so that what one leaves behind for the next
        // (the result's writeback, caches) falls on both alike.
        if (i % 2 == 0) {
            panelSide();
            bareSide();
        } else {
            bareSide();
            panelSide();
        }
        // Where the difference goes: the object text to its file, the result file to text.
        settle(appDir);
        QElapsedTimer timer;
        timer.start();
        textFileWrite(appDir + QString::fromLatin1(ObjectWorkName), input.objectText);
        const double w = timer.nsecsElapsed() / 1e9;
        timer.restart();
        textFileRead(appDir + QString::fromLatin1(ResultWorkName));
        const double r = timer.nsecsElapsed() / 1e9;
        if (i == 0)
            continue; // warm-up
        panel.push_back(p);
        bare.push_back(b);
        write.push_back(w);
        read.push_back(r);
        rest.push_back(p - b - w - r);
        diff.push_back(p - b);
    }
    const double mp = medianOf(panel), mb = medianOf(bare);
    const QByteArray label = bytes >= 1 << 20 ? QByteArray::number(bytes >> 20) + " MB"
                                              : QByteArray::number(bytes >> 10) + " KB";
    // The tool's own time drifts with the machine's load; the difference of each pair of runs
    // is the steadier figure of what the panel adds.
    std::printf("run %-6s  panel %9.3f ms   sh temp.bat %9.3f ms   ratio %.3f   panel - sh %.3f ms"
                "   (of the panel's: object write %.3f ms, result read %.3f ms, rest %.3f ms)\n",
                label.constData(), mp * 1e3, mb * 1e3, mp / mb, medianOf(diff) * 1e3,
                medianOf(write) * 1e3, medianOf(read) * 1e3, medianOf(rest) * 1e3);
}

void fileStore(const QString& dir, qsizetype bytes, int reps) {
    const QString in = dir + u"big.txt"_qs;
    const QString out = dir + u"big.out"_qs;
    {
        const QByteArray line =
            "吾輩は猫である。名前はまだ無い。the cat sat on the mat 0123456789\n";
        QByteArray data;
        data.reserve(bytes + line.size());
        while (data.size() < bytes)
            data += line;
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            std::exit(1);
    }
    const QByteArray folder = QFile::encodeName(dir);
    std::vector<double> store, reads, iconv;
    for (int i = 0; i < reps + 1; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString text = textFileRead(in);
        const double r = timer.nsecsElapsed() / 1e9;
        if (!textFileWrite(out, text))
            std::exit(1);
        const double s = timer.nsecsElapsed() / 1e9;
        const double c = spawnSeconds(
            folder, {"/usr/bin/iconv", "-f", "UTF-8", "-t", "UTF-16LE", "big.txt"}, "big.utf16");
        if (i == 0)
            continue;
        store.push_back(s);
        reads.push_back(r);
        iconv.push_back(c);
    }
    const double ms = medianOf(store), mc = medianOf(iconv);
    std::printf("text file store %lld MB  read+write %9.3f ms   iconv %9.3f ms   ratio %.3f"
                "   (of which read %.3f ms)\n",
                static_cast<long long>(bytes >> 20), ms * 1e3, mc * 1e3, ms / mc,
                medianOf(reads) * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int reps = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--reps")
            reps = std::max(1, atoi(argv[i + 1]));
    QTemporaryDir tmp(QDir::tempPath() + u"/ruvex bench XXXXXX"_qs);
    if (!tmp.isValid())
        return 1;
    const QString appDir = tmp.path() + u'/';
    std::printf("median of %d runs each\n", reps);
    runPath(appDir, 1 << 10, reps * 5);
    runPath(appDir, 10 << 20, reps);
    fileStore(appDir, 100 << 20, std::max(3, reps / 2));
    return 0;
}
