/*
 * Checks that messages of sed, gawk and grep are turned into diagnostics that point at a script
 * line. The table-driven test runs the installed tools on faulty scripts in a temporary folder and
 * parses what they print, so a change in a tool's wording shows up here. The last test feeds fixed
 * console text instead, to pin down how lines are numbered, joined and skipped.
 */
#include "run/diagnostics.h"

#include "runfixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

using Severity = Diagnostic::Severity;

// A command, the script it is given and the first diagnostic expected from its output. Lines count
// from 1 and columns from 0, with -1 for a message that gives no column. For "s/a/b" the expected
// column 4 is the last of its five characters; for "  x = (1" column 8 is the place just after the
// end.
struct ToolCase {
    const char* name;
    const char* command; // run in a folder holding Script.$$$ and Object.$$$
    const char* script;
    int line;
    int column;
    Severity severity;
    const char* message; // part of the first message
};

// The tools' own messages, produced here by the tools themselves.
const ToolCase ToolCases[] = {
    {"SedUnknownCommand", "sed -f 'Script.$$$' 'Object.$$$'", "p\nk\n", 2, -1, Severity::Error,
     "unknown command"},
    {"SedUnterminatedS", "sed -f 'Script.$$$' 'Object.$$$'", "p\ns/a/b\n", 2, -1, Severity::Error,
     "unterminated `s'"},
    {"SedUnknownOption", "sed -f 'Script.$$$' 'Object.$$$'", "p\n\ns/a/b/q\n", 3, -1,
     Severity::Error, "unknown option to `s'"},
    {"SedUnmatchedBrace", "sed -f 'Script.$$$' 'Object.$$$'", "p\n{\np\n", 2, -1, Severity::Error,
     "unmatched `{'"},
    {"SedUnexpectedBrace", "sed -f 'Script.$$$' 'Object.$$$'", "p\n}\n", 2, -1, Severity::Error,
     "unexpected `}'"},
    {"SedExpressionChar", "sed -e \"$(head -n 1 'Script.$$$')\" 'Object.$$$'", "s/a/b\n", 1, 4,
     Severity::Error, "unterminated `s'"},
    {"GawkSyntaxCaret", "gawk -f 'Script.$$$' 'Object.$$$'", "{ print $1 }\n  if ( }\n", 2, 2,
     Severity::Error, "syntax error"},
    {"GawkUnexpectedNewline", "gawk -f 'Script.$$$' 'Object.$$$'", "BEGIN {\n  x = (1\n}\n", 2, 8,
     Severity::Error, "unexpected newline"},
    {"GawkUnterminatedRegexp", "gawk -f 'Script.$$$' 'Object.$$$'", "{ if ($0 ~ /[a/) print }\n", 1,
     12, Severity::Error, "unterminated regexp"},
    {"GawkFatal", "gawk -f 'Script.$$$' 'Object.$$$'",
     "\nBEGIN { printf \"x\" > \"/nonexistent/x\" }\n", 2, -1, Severity::Error, "fatal:"},
    {"GawkDivisionByZero", "gawk -f 'Script.$$$' 'Object.$$$'", "BEGIN { x = 0; print 1/x }\n", 1,
     -1, Severity::Error, "division by zero"},
    {"GawkWarning", "gawk -f 'Script.$$$' 'Object.$$$'",
     "BEGIN { x = 1 }\nBEGIN { x = \"a\\q\" }\n", 2, -1, Severity::Warning,
     "warning: escape sequence"},
    {"GawkLintWarningWithRecord", "gawk --lint -f 'Script.$$$' 'Object.$$$'",
     "{ print substr($0, 0, 1) }\n", 1, -1, Severity::Warning, "start index 0"},
    {"GrepUnmatchedBracket", "grep \"$(head -n 1 'Script.$$$')\" 'Object.$$$'", "[abc\n", 1, -1,
     Severity::Error, "Unmatched ["},
    {"GrepUnmatchedParen", "grep -E \"$(head -n 1 'Script.$$$')\" 'Object.$$$'", "a(\n", 1, -1,
     Severity::Error, "Unmatched ("},
    {"GrepInvalidOption", "grep $(head -n 1 'Script.$$$') x 'Object.$$$'", "-Q\n", 1, -1,
     Severity::Error, "invalid option -- 'Q'"},
    {"GrepUnrecognizedOption", "grep $(head -n 1 'Script.$$$') x 'Object.$$$'", "--zzz\n", 1, -1,
     Severity::Error, "unrecognized option '--zzz'"},
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolMessages : public testing::TestWithParam<ToolCase> {};

// Only the first diagnostic is compared, since a tool may print further messages after it. The
// console text goes with each check, so a tool that words its message differently can be
// recognised from the failure alone.
TEST_P(ToolMessages, PointAtTheScriptLine) {
    const ToolCase& c = GetParam();
    test::ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    // The QFile closes when the lambda returns, which flushes the bytes to disk before the tool
    // starts and reads them.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder.file(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("Script.$$$", c.script);
    write("Object.$$$", "a b\n");
    QProcess tool;
    // The commands name their files without a path, so they resolve only when the shell runs in
    // this folder.
    tool.setWorkingDirectory(folder.appDir());
    // The tools write their messages to standard error; merging the channels lets the single
    // readAll below return them together with ordinary output.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.command)});
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QByteArray console = tool.readAll();

    const QVector<Diagnostic> found = diagnosticsParse(console, c.script);
    ASSERT_FALSE(found.isEmpty()) << console.constData();
    EXPECT_EQ(found[0].line, c.line) << console.constData();
    EXPECT_EQ(found[0].column, c.column) << console.constData();
    EXPECT_EQ(found[0].severity, c.severity) << console.constData();
    EXPECT_TRUE(found[0].message.contains(QString::fromUtf8(c.message)))
        << found[0].message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolMessages, testing::ValuesIn(ToolCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Diagnostics, ConsoleLinesAndOtherText) {
    const QByteArray console = "a result line\n"
                               "gawk: Script.$$$:3:   x = (1\n"
                               "gawk: Script.$$$:3:         ^ unexpected newline\n"
                               "Usage: grep [OPTION]...\n"
                               "tool:Script.$$$:7: something\r\n"
                               "Script.$$$:0: no line\n";
    const QVector<Diagnostic> found = diagnosticsParse(console);
    ASSERT_EQ(found.size(), 2);
    // Console lines count from 0, so the gawk message starts at 1, after "a result line".
    EXPECT_EQ(found[0].consoleLine, 1);
    // gawk repeats the script line and then prints a caret line under it. Both form one
    // diagnostic, whose message keeps the prefix and the words after the caret but not the quoted
    // script text.
    EXPECT_EQ(found[0].consoleLines, 2);
    EXPECT_EQ(found[0].message, QStringLiteral("gawk: Script.$$$:3: unexpected newline"));
    EXPECT_EQ(found[1].line, 7);
    EXPECT_EQ(found[1].consoleLine, 4);
    // The console line ended in CR LF; the CR must not stay in the message.
    EXPECT_EQ(found[1].message, QStringLiteral("tool:Script.$$$:7: something"));
    EXPECT_TRUE(diagnosticsParse("all fine\n").isEmpty());
}

} // namespace
} // namespace ruvex
