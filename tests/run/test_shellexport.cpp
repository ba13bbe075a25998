#include "run/shellexport.h"

#include "run/scriptrun.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QProcess>

namespace ruvex {
namespace {

struct Exported {
    QByteArray out;
    int status = -1;
};

// The exported script run by sh in a folder of its own, over the files, or the input on stdin.
Exported runExported(const QByteArray& script, const QStringList& files, const QByteArray& input) {
    test::ProgramFolder elsewhere;
    const QString path = elsewhere.file(QStringLiteral("export.sh"));
    test::writeBytes(path, script);
    QProcess sh;
    sh.setWorkingDirectory(elsewhere.appDir());
    sh.start(QStringLiteral("/bin/sh"), QStringList{path} + files);
    sh.write(input);
    sh.closeWriteChannel();
    if (!sh.waitForFinished(30000))
        return {};
    return {sh.readAllStandardOutput(), sh.exitCode()};
}

// The exported script gives the panel's result byte for byte: scripts a here-document cannot
// hold as they are (no final line end, a NUL, its own end line) and the script's first line in
// the command (com) included.
TEST(ShellExport, GivesThePanelsResultByteForByte) {
    struct Case {
        const char* name;
        const char* templ;
        QByteArray script;
        QByteArray object;
    };
    const Case cases[] = {
        {"SedCrLf", "sed -f scr obj > res", "s/a/\\\\x/g\r\n", "a\r\nba'%\r\n"},
        {"NoFinalLineEnd", "sed -f scr obj > res", "s/a/b/", "aaa\n"},
        {"OwnEndLine", "sed -f scr obj > res", "s/a/b/\n#\nRUVEX_SCRIPT_END\n", "a\n"},
        {"Nul", "cat scr obj > res", QByteArray("x\0y\n", 4), "z"},
        {"FirstLineInTheCommand", "grep com obj > res", "'b c'\n", "a\nb c\n$HOME b c\n"},
        {"Japanese", "gawk -f scr obj > res", "{ print $2 \"・\" $1 }\n", "日本 語\n"},
        {"Empty", "cat obj > res", "", "日本語"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramFolder folder;
        PlainBatchWaiter waiter;
        const RunOutcome run = scriptRun(
            RunInput{folder.appDir(), c.script, c.object, QString::fromLatin1(c.templ)}, waiter);
        ASSERT_TRUE(run.batch.started);
        const QByteArray panel = test::readBytes(folder.file(QStringLiteral("Result.$$$")));
        const QByteArray script =
            shellScriptMake(QStringLiteral("SED"), QString::fromLatin1(c.templ), c.script);
        test::writeBytes(folder.file(QStringLiteral("in.txt")), c.object);
        const Exported fromFile = runExported(script, {folder.file(QStringLiteral("in.txt"))}, {});
        EXPECT_EQ(fromFile.out, panel);
        EXPECT_EQ(fromFile.status, run.batch.exitStatus);
        const Exported fromInput = runExported(script, {}, c.object);
        EXPECT_EQ(fromInput.out, panel);
    }
}

// Each file in turn, its result after the one before; a file that cannot be read, or a failing
// run, makes the status a failure while the others still run.
TEST(ShellExport, EachFileInTurnAndAFailureInTheStatus) {
    test::ProgramFolder folder;
    test::writeBytes(folder.file(QStringLiteral("a")), "cat\n");
    test::writeBytes(folder.file(QStringLiteral("b")), "dog\n");
    const QByteArray script =
        shellScriptMake(QStringLiteral("SED"), QStringLiteral("sed -f scr obj > res"), "s/^/>/\n");
    const Exported two = runExported(
        script, {folder.file(QStringLiteral("a")), folder.file(QStringLiteral("b"))}, {});
    EXPECT_EQ(two.out, ">cat\n>dog\n");
    EXPECT_EQ(two.status, 0);
    const Exported missing = runExported(
        script, {folder.file(QStringLiteral("none")), folder.file(QStringLiteral("b"))}, {});
    EXPECT_EQ(missing.out, ">dog\n");
    EXPECT_NE(missing.status, 0);
    const QByteArray bad =
        shellScriptMake(QStringLiteral("SED"), QStringLiteral("sed -f scr obj > res"), "s/(/\n");
    EXPECT_NE(runExported(bad, {folder.file(QStringLiteral("a"))}, {}).status, 0);
}

} // namespace
} // namespace ruvex

namespace ruvex {
namespace {

// A chain exports as one pipeline holding every step's script exactly: run by sh it gives the
// panel's chain run byte for byte, and fails with the failing step's status.
TEST(ShellExport, ChainGivesThePanelsChainRun) {
    const QStringList templates{u"sed -f scr obj > res"_qs, u"gawk -f scr obj > res"_qs,
                                u"grep com obj > res"_qs};
    const Chain hostile{
        {{u"SED"_qs, "s/cat/'CAT' $HOME `x` %s \\\\/g\r\n#\nRUVEX_SCRIPT_END\ns/\xff/\xfe/",
          QString()},
         {u"GAWK"_qs,
          "# RUVEX_SCRIPT_END_1\n{ printf \"%d:%s\\n\", NR, $0 }\n"
          "END { print \"'\\\"$(date)\" }",
          QString()},
         {u"GREP"_qs, "CAT\nRUVEX_SCRIPT_END\n", QString()}}};
    const Chain failing{{{u"SED"_qs, "p\n", QString()},
                         {u"GAWK"_qs, "{ exit 7 }\n", QString()},
                         {u"GREP"_qs, "x\n", QString()}}};
    const QByteArray object = "a cat\r\nno\n\xff cat\nlast cat";
    for (const Chain* chain : {&hostile, &failing}) {
        test::ProgramFolder folder;
        PlainBatchWaiter waiter;
        const ToolOutcome run =
            toolRun(chainToolRun(folder.appDir(), *chain, templates, object), waiter);
        ASSERT_TRUE(run.batch.started);
        const QByteArray panel = test::readBytes(folder.file(u"Result.$$$"_qs));
        const QByteArray script = shellChainMake(*chain, templates);
        // One pipeline: the steps joined by pipes in the exported batch.
        EXPECT_EQ(script.count("} 2>'Error"), 3);
        const Exported exported = runExported(script, {}, object);
        EXPECT_EQ(exported.out, panel);
        EXPECT_EQ(exported.status, run.batch.exitStatus);
        if (chain == &hostile) {
            EXPECT_EQ(run.batch.exitStatus, 0) << run.batch.console.constData();
            EXPECT_TRUE(panel.contains("'CAT' $HOME `x` %s \\")) << panel.constData();
        } else {
            EXPECT_EQ(run.batch.exitStatus, 7);
        }
    }
}

} // namespace
} // namespace ruvex
