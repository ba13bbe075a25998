#include "core/common.h"
#include "core/linecodec.h"
#include "core/textfile.h"
#include "support/testutil.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ruvex;
using ruvex::test::readBytes;
using ruvex::test::writeBytes;

namespace {

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextFileReadTest, ReadsWindowForm) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    writeBytes(path, GetParam().bytes);
    EXPECT_EQ(textFileRead(path), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileReadTest,
    ::testing::Values(
        ReadCase{"TwoCrLfLines", "one\r\ntwo\r\n", "one\r\ntwo"},
        ReadCase{"LoneCr", "one\rtwo", "one\r\ntwo"},
        ReadCase{"LfLines", "one\ntwo\n", "one\r\ntwo"},
        ReadCase{"EndsWithEmptyLine", "one\r\n\r\n", "one\r\n"},
        ReadCase{"NoFinalLineEnd", "one\ntwo", "one\r\ntwo"}, ReadCase{"Empty", "", "(no data)"},
        ReadCase{"OnlyLineEnd", "\r\n", "(no data)"}, ReadCase{"OnlyLf", "\n", "(no data)"},
        ReadCase{"TwoLineEnds", "\n\n", "\r\n"}, ReadCase{"SingleSpace", " \r\n", " "},
        ReadCase{"Japanese", "日本語\n", QString::fromUtf8("日本語")},
        ReadCase{"Astral", "\xF0\x9F\x98\x80\n", QString::fromUtf8("\xF0\x9F\x98\x80")}),
    [](const auto& info) { return info.param.name; });

TEST(TextFileRead, PathsThatNameNoFile) {
    QTemporaryDir dir;
    EXPECT_EQ(textFileRead(QString()), QString());
    EXPECT_EQ(textFileRead(dir.filePath("missing")), "(Script language was not found)");
    EXPECT_EQ(textFileRead(dir.path()), "(Script language was not found)");
}

// Root reads every file: run as root, the check runs again as "nobody" on a file of root's.
const char* const UnreadableVariable = "RUVEX_UNREADABLE_TEXTFILE";

void expectUnreadable(const QString& path) {
    Failure failure;
    EXPECT_EQ(textFileRead(path, &failure), QString());
    EXPECT_TRUE(failure);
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
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (geteuid() != 0) {
        expectUnreadable(path);
        return;
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ExeOther);
    QProcessEnvironment env;
    env.insert(UnreadableVariable, path);
    const auto inner = ruvex::test::runSelfAsNobody("AsNobodyTextFileRead.*", env);
    EXPECT_EQ(inner.exitCode, 0) << inner.output;
    EXPECT_TRUE(inner.output.contains("[  PASSED  ] 1 test.")) << inner.output;
}

TEST(TextFileWrite, WritesTextAndOneLineEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"(no data)", "(no data)\n"},
        {" ", " \n"},
        {"", "\n"},
        {"a\r\nb", "a\nb\n"},
        {"a\rb", "a\rb\n"},
        {QString::fromUtf8("日本\r\n"), "日本\n\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(textFileWrite(path, c.text));
        EXPECT_EQ(readBytes(path), c.bytes) << c.text.toStdString();
    }
}

TEST(TextFileWrite, RoundTripKeepsText) {
    QTemporaryDir dir;
    const QString path = dir.filePath("rt.txt");
    for (const QString& text : {QString("a\r\nb"), QString("x"), QString("a\r\n\r\nb\r\n")}) {
        ASSERT_TRUE(textFileWrite(path, text));
        EXPECT_EQ(textFileRead(path), text);
    }
    ASSERT_TRUE(textFileWrite(path, QString()));
    EXPECT_EQ(textFileRead(path), "(no data)");
}

TEST(TextFileWrite, MissingFolderFails) {
    QTemporaryDir dir;
    Failure failure;
    EXPECT_FALSE(textFileWrite(dir.filePath("gone/x.txt"), "x", &failure));
    EXPECT_TRUE(failure);
    EXPECT_FALSE(textFileWrite(dir.filePath("gone/x.txt"), "x", &failure, WriteMode::Safe));
}

// Bytes that are not valid UTF-8 (and NULs) survive a read, the text widget and a write.
TEST(TextFileStore, InvalidBytesRoundTripExactly) {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        if (i != '\r' && i != '\n')
            bytes.append(char(i));
    bytes += "\xC0\xAF \xE0\x80\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xF0\x9F\x98 \xE6\x97\xA5\n";
    bytes += QByteArray("\0\0mid\0", 6) + "\xFF\xFE\n";
    QTemporaryDir dir;
    const QString in = dir.filePath("bin.dat");
    const QString out = dir.filePath("copy.dat");
    writeBytes(in, bytes);

    const QString text = textFileRead(in);
    QPlainTextEdit edit;
    edit.setPlainText(QString(text).replace("\r\n", "\n"));
    const QString shown = edit.toPlainText().replace("\n", "\r\n");
    EXPECT_EQ(shown, text);
    ASSERT_TRUE(textFileWrite(out, shown, nullptr, WriteMode::Safe));
    EXPECT_EQ(readBytes(out), bytes);
}

TEST(TextFileStore, WindowsLineEnds) {
    EXPECT_EQ(decodeText("a\nb\r\nc\rd\r\n", LineEnds::Windows), "a\nb\r\nc\r\nd");
    EXPECT_EQ(encodeText(u"a\r\nb", LineEnds::Windows), "a\r\nb\r\n");
    EXPECT_EQ(decodeText("a\r\n", LineEnds::Keep), "a\r\n");
}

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

namespace {

// Large texts are converted in pieces; the result must equal a conversion line by line.
TEST(TextFileStore, LargeTextConvertsLikeItsLines) {
    QByteArray bytes;
    QList<QByteArray> lines;
    quint32 seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    const QByteArray pieces[] = {
        "plain ascii words ", "日本語のテキスト", "\xF0\x9F\x98\x80", "\xFF\xC3", "\r",
        QByteArray("\0", 1),  "\xE6\x97"};
    while (bytes.size() < 6 * 1024 * 1024) {
        QByteArray line;
        const int n = int(next() % 40);
        for (int i = 0; i < n; ++i)
            line += pieces[(next() >> 8) % std::size(pieces)];
        lines.append(line);
        bytes += line + '\n';
    }
    QString expected;
    QByteArray expectedBytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = decodeText(lines[i] + '\n', LineEnds::Posix);
        if (i)
            expected += u"\r\n";
        expected += line;
        expectedBytes += encodeText(line, LineEnds::Posix);
    }
    const QString text = decodeText(bytes, LineEnds::Posix);
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
    EXPECT_TRUE(encodeText(text, LineEnds::Posix) == expectedBytes);
}

} // namespace
