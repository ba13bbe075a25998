/*
 * Runs ApplyRun on real files in two cases where jobs stay undone: a stop after the first file,
 * and a host that refuses ssh. Both go through applyOver(), which puts faultText in place of the
 * panel's words, gathers the signals and the standard error, waits for the end and returns it all
 * as an Ended. The tests then hold the reports against the bytes on disk, so that a file told as
 * not run must still have its old content.
 */
#include "run/applyfiles.h"

#include "runfixture.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QSignalSpy>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ruvex {
namespace {

// The fault's kind and hosts, in place of the panel's words.
QString faultText(const ApplyFault& fault) {
    // Indexed by the kind's number, so these words must keep the order of the enum's values, with
    // one for each.
    static const char* const kinds[] = {"unreachable", "lost", "not run", "stopped"};
    return QString::fromLatin1(kinds[int(fault.kind)]) + u' ' + fault.hosts.join(u',') +
           (fault.detail.isEmpty() ? QString() : QStringLiteral(" | ") + fault.detail);
}

// A run that does not end in time comes back with these defaults, so a status of -1 means it never
// finished.
struct Ended {
    int status = -1;
    ApplyCounts counts;
    QStringList err;
    QStringList failed; // as fileFailed told them
};

// Runs the job; stopNow, when given, is asked after each file whether to stop the run.
Ended applyOver(ApplyJob job, const std::function<bool(qsizetype)>& stopNow = {}) {
    // The job is taken by value: a caller can run the same one again, as NoHostAnswers does for
    // its two outputs.
    job.faultWords = faultText;
    // Declared before the run, which holds pointers to them, so that they are destroyed after it.
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ApplyRun run(std::move(job), &out, &err, false);
    Ended ended;
    QObject::connect(&run, &ApplyRun::fileFailed, [&](const QString& file, const QString& why) {
        ended.failed << file + QStringLiteral(": ") + why;
    });
    // Stopping from within the signal ties the stop to a count of finished files and not to a
    // guessed time.
    QObject::connect(&run, &ApplyRun::progressed, [&](qsizetype done, qsizetype, qint64) {
        if (stopNow && stopNow(done))
            run.stop();
    });
    QSignalSpy finished(&run, &ApplyRun::finished);
    run.start();
    // wait() turns the event loop that the run needs and counts only a signal that comes after the
    // call; the limit keeps a stuck run from blocking the tests.
    if (!finished.wait(60000))
        return {};
    ended.status = run.exitStatus();
    ended.counts = run.counts();
    ended.err = QString::fromLocal8Bit(err.data()).split(u'\n', Qt::SkipEmptyParts);
    return ended;
}

// An in-place run stopped after its first file: each file is new, or old and named once as
// not run; the counts add up.
TEST(ApplyNotDone, StoppedFilesNamedOnce) {
    const test::PrivateTemp temp;
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    ApplyJob job;
    // The sleep keeps each job going long enough for the stop to come while files are still
    // waiting; with one job at a time they cannot all have started.
    job.script = "BEGIN { system(\"sleep 0.2\") } { print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.output = ApplyJob::Output::InPlace;
    job.jobs = 1;
    for (int i = 1; i <= 6; ++i) {
        const QString file = dir + QStringLiteral("f%1").arg(i);
        test::writeBytes(file, "f" + QByteArray::number(i) + '\n');
        job.files << QFile::encodeName(file);
    }
    const Ended ended = applyOver(job, [](qsizetype done) { return done == 1; });
    EXPECT_EQ(ended.status, ApplySomeFailed);
    EXPECT_EQ(ended.counts.total, 6);
    // Only lower bounds, since a further file may get done before the stop takes hold. The sum
    // below is exact: each of the six is either done or not run.
    EXPECT_GE(ended.counts.done, 1);
    EXPECT_GE(ended.counts.notRun, 1);
    EXPECT_EQ(ended.counts.failed, 0);
    EXPECT_EQ(ended.counts.done + ended.counts.notRun, 6);
    EXPECT_EQ(ended.failed.size(), ended.counts.notRun);
    // One line for each file not run and nothing else, so a stop adds no summary of its own.
    EXPECT_EQ(ended.err.size(), ended.counts.notRun) << ended.err.join(u'\n').toStdString();
    for (int i = 1; i <= 6; ++i) {
        const QString file = dir + QStringLiteral("f%1").arg(i);
        const QByteArray bytes = test::readBytes(file);
        const qsizetype times = ended.failed.count(file + QStringLiteral(": stopped "));
        // File 1 holds "F1" when done and must not be named; otherwise it must hold "f1" and be
        // named once. A half-written file fits neither and fails the test.
        if (bytes == "F" + QByteArray::number(i) + '\n')
            EXPECT_EQ(times, 0) << file.toStdString();
        else
            EXPECT_TRUE(bytes == "f" + QByteArray::number(i) + '\n' && times == 1)
                << file.toStdString() << ": " << bytes.toStdString();
    }
}

// A port of this machine bound and never listened on: ssh to it is refused at once.
class RefusedPort {
public:
    RefusedPort() {
        // The address has port 0, so the system picks a free one and getsockname() tells which. If
        // a call fails port_ stays 0, which the test asserts against.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    // The socket stays open as long as the object, which keeps the port from being given to
    // another program during the test.
    ~RefusedPort() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// --hosts whose only host answers nothing: each file named once with that host, the host told
// once, no file changed, whatever the output.
TEST(ApplyNotDone, NoHostAnswers) {
    const test::PrivateTemp temp;
    const RefusedPort refused;
    ASSERT_GT(refused.port(), 0);
    test::ProgramFolder folder;
    const QString dir = folder.appDir();
    // BatchMode keeps ssh from asking for a password, and the host key options keep it from asking
    // about the key or touching the user's known hosts.
    test::writeBytes(dir + QStringLiteral("hosts"),
                     "# none answers\n1/ssh -p " + QByteArray::number(refused.port()) +
                         " -o BatchMode=yes -o StrictHostKeyChecking=no"
                         " -o UserKnownHostsFile=/dev/null nobody@127.0.0.1\n");
    ApplyJob job;
    job.script = "{ print toupper($0) }\n";
    job.commandTemplate = QStringLiteral("gawk -f scr obj > res");
    job.hostsFile = dir + QStringLiteral("hosts");
    for (int i = 1; i <= 3; ++i) {
        const QString file = dir + QStringLiteral("f%1").arg(i);
        test::writeBytes(file, "f\n");
        job.files << QFile::encodeName(file);
    }
    // The second pass uses the same files, which works because the first must leave them
    // unchanged.
    for (const auto output : {ApplyJob::Output::Standard, ApplyJob::Output::InPlace}) {
        SCOPED_TRACE(int(output));
        job.output = output;
        const Ended ended = applyOver(job);
        EXPECT_EQ(ended.status, ApplySomeFailed);
        EXPECT_EQ(ended.counts.notRun, 3);
        EXPECT_EQ(ended.counts.done, 0);
        // Four lines: one for the host, which comes first, and one for each of the three files.
        ASSERT_EQ(ended.err.size(), 4) << ended.err.join(u'\n').toStdString();
        // Only the start is compared, as faultText may add a detail after the host. The files'
        // lines below are compared whole, so they must carry none.
        EXPECT_TRUE(ended.err[0].startsWith(QStringLiteral("ruvex: unreachable 127.0.0.1")))
            << ended.err[0].toStdString();
        for (int i = 1; i <= 3; ++i) {
            const QString file = dir + QStringLiteral("f%1").arg(i);
            // Named as ls -b names it: the folder's name has spaces.
            const QString shown = QString(file).replace(u' ', QStringLiteral("\\ "));
            EXPECT_EQ(ended.err.count(QStringLiteral("ruvex: ") + shown +
                                      QStringLiteral(": unreachable 127.0.0.1")),
                      1)
                << ended.err.join(u'\n').toStdString();
            // A job that had run in place would have left "F" here.
            EXPECT_EQ(test::readBytes(file), "f\n");
        }
    }
}

} // namespace
} // namespace ruvex
