/*
 * Checks that files are read and written as raw bytes, in one go and in pieces, and how failures
 * are told apart from paths that name no file. A read reports through a FileState and, when asked,
 * a Failure. The unreadable-file check has one body, reached directly by an ordinary user, or,
 * under root, through a second run of this program as "nobody" that learns the path from an
 * environment variable. Two small string helpers are tested at the end.
 */
#include "core/common.h"
#include "core/textfile.h"
#include "support/testutil.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruvex;
using ruvex::test::readBytes;
using ruvex::test::writeBytes;

namespace {

// The explicit length of 6 keeps the NUL bytes: built from the literal alone, the array would end
// at the first NUL and be empty.
const QByteArray AwkwardFiles[] = {
    "one\r\ntwo\r\n",
    "one\rtwo\r",
    "a\r\nb\nc\rd\n\re",
    "no final line end",
    "\xff\xfe \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xf0\x9f\x98\n",
    QByteArray("\0\0mid\0", 6),
    "",
    "\n",
};

// A file's bytes come back as they are, and go out as they are, in either write mode.
TEST(TextFile, BytesRoundTripUnchanged) {
    QTemporaryDir dir;
    for (const QByteArray& bytes : AwkwardFiles) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString in = dir.filePath("in");
        writeBytes(in, bytes);
        // Starts at a value the read must not leave, so a state that is never set fails the check
        // below.
        FileState state = FileState::NoPath;
        EXPECT_EQ(textFileRead(in, &state), bytes);
        EXPECT_EQ(state, FileState::Opened);
        for (WriteMode mode : {WriteMode::InPlace, WriteMode::Safe}) {
            const QString out = dir.filePath("out");
            // At 28 bytes this is longer than each sample, so a write that forgot to cut the old
            // content would leave a tail behind.
            writeBytes(out, "an older and longer content\n");
            ASSERT_TRUE(textFileWrite(out, bytes, nullptr, mode));
            EXPECT_EQ(readBytes(out), bytes);
        }
    }
}

// Pieces of any size add up to the file, also where a piece ends inside a character.
TEST(TextFile, ReadsInPieces) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += "日本語 line " + QByteArray::number(i) + (i % 3 ? "\r\n" : "\n");
    writeBytes(path, bytes);
    // The text is about 100 KB. Pieces of 1 and 7 bytes end inside the three-byte characters and
    // between CR and LF, and 1 << 20 takes the file in one piece.
    for (qsizetype piece : {1, 7, 4096, 1 << 20}) {
        TextFileReader reader(path);
        ASSERT_EQ(reader.state(), FileState::Opened);
        EXPECT_EQ(reader.size(), bytes.size());
        QByteArray all, part;
        while (reader.next(&part, piece)) {
            EXPECT_LE(part.size(), piece);
            all += part;
        }
        EXPECT_EQ(reader.state(), FileState::Opened) << "the end is no failure";
        EXPECT_EQ(all, bytes) << piece;
    }
}

// An empty path has a state of its own. A folder, a FIFO and a device exist, yet count as NotFound
// like a missing file, and none of them sets a Failure.
TEST(TextFile, PathsThatNameNoFile) {
    QTemporaryDir dir;
    ASSERT_EQ(mkfifo(dir.filePath("fifo").toLocal8Bit().constData(), 0600), 0);
    const struct {
        QString path;
        FileState state;
    } cases[] = {
        {QString(), FileState::NoPath},
        {dir.filePath("missing"), FileState::NotFound},
        {dir.path(), FileState::NotFound},
        {dir.filePath("fifo"), FileState::NotFound}, // must not block
        {"/dev/null", FileState::NotFound},
    };
    for (const auto& c : cases) {
        // Opened is the one state no case expects, so an untouched variable cannot pass.
        FileState state = FileState::Opened;
        Failure failure;
        EXPECT_EQ(textFileRead(c.path, &state, &failure), QByteArray()) << c.path;
        EXPECT_EQ(state, c.state) << c.path;
        EXPECT_FALSE(failure) << c.path;
    }
}

// Root reads every file: run as root, the check runs again as "nobody" on a file of root's.
const char* const UnreadableVariable = "RUVEX_UNREADABLE_TEXTFILE";

// The state must be Failed, not NotFound, because the file is there; the empty result alone would
// look like an empty file.
void expectUnreadable(const QString& path) {
    FileState state = FileState::NoPath;
    Failure failure;
    EXPECT_EQ(textFileRead(path, &state, &failure), QByteArray());
    EXPECT_EQ(state, FileState::Failed);
    EXPECT_EQ(failure.kind, Failure::Kind::Read);
    EXPECT_EQ(failure.path, path);
    EXPECT_EQ(failure.reason, test::systemReason(EACCES));
}

TEST(AsNobodyTextFileRead, UnreadableFileIsAnErrorNotAText) {
    if (qEnvironmentVariableIsEmpty(UnreadableVariable))
        GTEST_SKIP() << "started by TextFileRead.UnreadableFileIsAnErrorNotAText";
    expectUnreadable(qEnvironmentVariable(UnreadableVariable));
}

TEST(TextFileRead, UnreadableFileIsAnErrorNotAText) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secret");
    writeBytes(path, "x\n");
    // Without read permission even the owner is refused, so an ordinary user needs no second
    // account for this check.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (geteuid() != 0) {
        expectUnreadable(path);
        return;
    }
    // A temporary folder is open to its owner only. ExeOther lets "nobody" reach the file by name,
    // so the refusal comes from the file's own mode and not from the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ExeOther);
    QProcessEnvironment env;
    env.insert(UnreadableVariable, path);
    const auto inner = ruvex::test::runSelfAsNobody("AsNobodyTextFileRead.*", env);
    EXPECT_EQ(inner.exitCode, 0) << inner.output;
    // A skipped test also ends with exit code 0, so the count proves that the inner test really
    // ran.
    EXPECT_TRUE(inner.output.contains("[  PASSED  ] 1 test.")) << inner.output;
}

TEST(TextFileWrite, MissingFolderFails) {
    QTemporaryDir dir;
    for (WriteMode mode : {WriteMode::InPlace, WriteMode::Safe}) {
        Failure failure;
        EXPECT_FALSE(textFileWrite(dir.filePath("gone/x.txt"), "x", &failure, mode));
        EXPECT_EQ(failure.kind, Failure::Kind::Write);
        // In both modes the failure names the path the caller gave.
        EXPECT_EQ(failure.path, dir.filePath("gone/x.txt"));
    }
}

// The suffix is added unless the text already ends with the whole of it, compared with case: "\n"
// does not end with "\r\n" and becomes "\n\r\n", and "ABC" with "c" becomes "ABCc".
TEST(SuffixAdd, Cases) {
    const struct {
        QString text, suffix, result;
    } cases[] = {
        {"abc\r\n", "\r\n", "abc\r\n"}, {"abc", "\r\n", "abc\r\n"}, {"", "\r\n", "\r\n"},
        {"\n", "\r\n", "\n\r\n"},       {"abc", "", "abc"},         {"ABC", "c", "ABCc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suffixAdd(c.text, c.suffix), c.result) << c.text.toStdString();
}

TEST(AppDirFrom, OneSeparator) {
    EXPECT_EQ(appDirFrom("/opt/ruvex"), "/opt/ruvex/");
    EXPECT_EQ(appDirFrom("/"), "/");
}

} // namespace
