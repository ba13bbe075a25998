// One panel per program folder: the lock, the hand-over of a later start's files, a lock whose
// holder died, and a later start that finds no one to hand to.
#include "core/instance.h"
#include "support/testutil.h"

#include <QDir>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ruvex;

namespace {

// The hand-over blocks on its socket: it runs beside the panel's event loop, as a later
// process would.
bool handOverBeside(const QString& folder, const HandedFiles& files, int timeoutMs,
                    QString* error) {
    bool ok = false;
    std::atomic<bool> done{false};
    std::thread later([&] {
        ok = instanceHandOver(folder, files, timeoutMs, error);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, timeoutMs + 5000));
    later.join();
    return ok;
}

TEST(Instance, ALaterStartHandsItsFilesToThePanelOfTheFolder) {
    QTemporaryDir dir;
    InstanceGuard first(dir.path());
    ASSERT_EQ(first.claim(), InstanceGuard::Claim::Ours);
    ASSERT_TRUE(first.listen());
    QSignalSpy handed(&first, &InstanceGuard::filesHanded);

    InstanceGuard later(dir.path());
    EXPECT_EQ(later.claim(), InstanceGuard::Claim::Running);
    const HandedFiles files{QStringLiteral("/tmp/a b.sed"),
                            QStringLiteral("/tmp/オブジェクト.txt")};
    QString error;
    EXPECT_TRUE(handOverBeside(dir.path(), files, 5000, &error)) << error;
    // The later start has said go and ended; the panel takes the files as its loop comes to them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() == 1; }, 5000));
    EXPECT_EQ(handed[0][0].value<HandedFiles>(), files);

    // Another folder is another panel's.
    QTemporaryDir other;
    InstanceGuard elsewhere(other.path());
    EXPECT_EQ(elsewhere.claim(), InstanceGuard::Claim::Ours);
}

TEST(Instance, ALockWhoseHolderDiedIsTakenOver) {
    QTemporaryDir dir;
    const QString lockFile = QDir(dir.path()).filePath(QString::fromLatin1(InstanceLockName));
    // A holder killed without a word: its lock file stays behind.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        QLockFile lock(lockFile);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(lockFile));

    InstanceGuard next(dir.path());
    EXPECT_EQ(next.claim(), InstanceGuard::Claim::Ours);
    // And a socket the dead panel left is no obstacle either.
    EXPECT_TRUE(next.listen());
}

TEST(Instance, ALaterStartThatFindsNoPanelSaysWhy) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(
        handOverBeside(dir.path(), {QStringLiteral("/tmp/x.sed"), QString()}, 300, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
