// Permission faults only show for an ordinary user: root may write every file. Run as root, the
// outer test lays out the files and runs the inner tests again as "nobody" through setpriv.
#include "core/textfile.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ruvex;
using ruvex::test::readBytes;
using ruvex::test::writeBytes;

namespace {

// Owner of the read-only file, so that the inner run meets a file of its own.
constexpr uid_t Nobody = 65534;
// Carries the folder from the outer test to the inner run. While it is unset the inner tests skip
// themselves.
const char* const DirVariable = "RUVEX_UNPRIVILEGED_DIR";

QString fixture(const char* name) {
    return QDir(qEnvironmentVariable(DirVariable)).filePath(QString::fromLatin1(name));
}

// The mode is set by chmod because the umask would narrow one given at creation. A failed ASSERT
// leaves only this function; the calling test goes on, marked as failed.
void place(const QString& path, uid_t owner, mode_t mode) {
    writeBytes(path, "old\n");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

uid_t ownerOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_uid;
}

class AsNobody : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(DirVariable))
            GTEST_SKIP() << "runs as nobody, started by PermissionFaults.AsOrdinaryUser";
    }
};

// The folder lets anyone create and rename files, so the system would allow a new file to be moved
// over this one. The refusal has to come from respecting the file's own mode.
TEST_F(AsNobody, ReadOnlyFileIsNotReplaced) {
    Failure failure;
    EXPECT_FALSE(textFileWrite(fixture("readonly.txt"), "new\n", &failure, WriteMode::Safe));
    EXPECT_TRUE(failure);
    EXPECT_EQ(readBytes(fixture("readonly.txt")), "old\n");
}

// The state pointer may be null; the Failure alone then tells the error from an empty file.
TEST_F(AsNobody, UnreadableFileGivesAnError) {
    Failure failure;
    EXPECT_EQ(textFileRead(fixture("secret.txt"), nullptr, &failure), QByteArray());
    EXPECT_TRUE(failure);
}

// A replacement file would belong to "nobody", so the write must go into the existing file. The
// outer test checks the owner afterwards.
TEST_F(AsNobody, FileOfAnotherOwnerIsRewrittenInPlace) {
    Failure failure;
    EXPECT_TRUE(textFileWrite(fixture("other.txt"), "new\n", &failure, WriteMode::Safe))
        << failure.reason.toStdString();
}

// The folder takes no new entries, so no temporary file can be made beside the target. The
// existing file is still writable by its own mode, whereas a file yet to be created fails in both
// calls.
TEST_F(AsNobody, WritableFileInReadOnlyFolder) {
    Failure failure;
    EXPECT_TRUE(textFileWrite(fixture("locked/file.txt"), "new\n", &failure, WriteMode::Safe))
        << failure.reason.toStdString();
    EXPECT_FALSE(textFileWrite(fixture("locked/fresh.txt"), "new\n", &failure, WriteMode::Safe));
    EXPECT_FALSE(textFileWrite(fixture("locked/fresh.txt"), "new\n", &failure));
}

TEST(PermissionFaults, AsOrdinaryUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to lay out files of several owners";
    if (!qEnvironmentVariableIsEmpty(DirVariable))
        GTEST_SKIP();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QDir d(dir.path());
    place(d.filePath("readonly.txt"), Nobody, 0444);
    place(d.filePath("secret.txt"), 0, 0600);
    place(d.filePath("other.txt"), 0, 0666);
    ASSERT_TRUE(d.mkdir("locked"));
    place(d.filePath("locked/file.txt"), 0, 0666);
    ::chmod(QFile::encodeName(d.filePath("locked")).constData(), 0555);

    QProcessEnvironment env;
    env.insert(DirVariable, dir.path());
    const auto inner = ruvex::test::runSelfAsNobody("AsNobody.*", env);
    EXPECT_EQ(inner.exitCode, 0) << inner.output;
    // The number must match the count of AsNobody tests, so adding one means changing it here.
    // Skipped tests would end with exit code 0 as well.
    EXPECT_TRUE(inner.output.contains("[  PASSED  ] 4 tests")) << "inner tests did not run";

    EXPECT_EQ(readBytes(d.filePath("other.txt")), "new\n");
    EXPECT_EQ(ownerOf(d.filePath("other.txt")), 0u); // still the other user's file
    EXPECT_EQ(readBytes(d.filePath("locked/file.txt")), "new\n");
    ::chmod(QFile::encodeName(d.filePath("locked")).constData(), 0755);
}

} // namespace
