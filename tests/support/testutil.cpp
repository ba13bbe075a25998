/*
 * Helpers that let tests touch files directly, run a test program again in a child process, and
 * wait for queued Qt events. The file helpers throw on failure, which gtest reports as a failed
 * test. runSelfAsNobody prepares a copy that another user can run and hands it to runThrough,
 * which returns -1 as the exit code when there is no real one.
 */
#include "testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <stdexcept>

namespace ruvex::test {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

QString systemReason(int err) {
    return qt_error_string(err);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

InnerRun runThrough(const QStringList& wrapper, const QString& program, const QString& gtestFilter,
                    const QProcessEnvironment& extra) {
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inserted over the inherited environment, so a variable in extra replaces one of the same
    // name.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(wrapper.first(),
                wrapper.mid(1) + QStringList{program, "--gtest_filter=" + gtestFilter});
    // When the time is up the child is killed and waited for, so the QProcess is not destroyed
    // while it still runs.
    if (!inner.waitForFinished(90000)) {
        inner.kill();
        inner.waitForFinished();
        return {-1, "the inner test did not end: " + inner.readAll()};
    }
    // exitCode means nothing after a crash, so a crash gives -1 as a timeout does.
    return {inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : -1, inner.readAll()};
}

InnerRun runSelfAsNobody(const QString& gtestFilter, const QProcessEnvironment& extra) {
    QTemporaryDir dir;
    const QString copy =
        dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // QTemporaryDir opens its folder to the owner alone, so both folder and copy need wider
    // permissions before the other user can run it.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    if (!dir.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), copy) ||
        !QFile::setPermissions(dir.path(), open) || !QFile::setPermissions(copy, open))
        return {-1, "cannot place a copy of the test program"};

    return runThrough({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, copy,
                      gtestFilter, extra);
}

bool drainEvents(int timeoutMs) {
    bool marked = false;
    QObject guard; // a marker still queued at the end goes with it
    QTimer::singleShot(0, &guard, [&] { marked = true; });
    const QDeadlineTimer deadline(timeoutMs);
    while (!marked && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    return marked;
}

} // namespace ruvex::test
