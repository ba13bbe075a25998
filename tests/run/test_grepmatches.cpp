/*
 * Checks which bytes grep matches in an object, and how many lines, when the matches view runs the
 * script's first line as grep's arguments. Each run case writes the object work file into a fresh
 * ProgramFolder, calls grepMatchRun and compares the matches as a bracketed string made by shown.
 * For first lines with output options, plainGrep asks grep directly with just the selecting
 * options, so the expected strings are themselves checked against the tool. The parser and the
 * command builder are then tested alone on fixed text.
 */
#include "core/common.h"
#include "run/grepmatches.h"
#include "run/scriptview.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <string>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// The view's run over the object work file already written; objectSize: its size.
GrepMatches grepMatchRun(const QString& appDir, const QString& commandTemplate,
                         const QByteArray& script, qsizetype objectSize, BatchWaiter& waiter) {
    // Filler of the right size only: the matches must come from the work file, so a run that
    // searched these bytes instead would fail the cases.
    const QByteArray object(objectSize, 'x');
    return std::get<GrepMatches>(scriptViewRun(
        scriptView(ViewKind::Matches), RunInput{appDir, script, object, commandTemplate}, waiter));
}

// The matched bytes, one bracketed per match.
std::string shown(const QByteArray& text, const std::vector<GrepMatch>& matches) {
    std::string s;
    // Offsets and lengths count bytes, so 猫 is a match of length 3. An empty match would show as
    // "[]"; the "^" case expects an empty string, so such matches must not be in the list.
    for (const GrepMatch& m : matches)
        s += "[" + text.mid(m.offset, m.length).toStdString() + "]";
    return s;
}

// In "CR LF lines" the pattern x$ finds only the second line, because the first has a CR between
// its x and the line end. The literal with \xff is split before "c" because a hex escape takes
// every hex digit that follows, and c is one.
TEST(GrepMatches, RealGrepOffsetsOverAwkwardText) {
    const struct {
        const char* name;
        QString commandTemplate;
        QByteArray pattern;
        QByteArray object;
        std::string matches;
        qsizetype lines;
        bool ok;
    } cases[] = {
        {"ASCII", "grep com obj > res", "cat", "a cat\ndog\ncat cat\n", "[cat][cat][cat]", 2, true},
        {"Japanese", "grep com obj > res", "猫", "吾輩は猫である\n犬\n猫と猫\n", "[猫][猫][猫]", 2,
         true},
        {"Japanese after invalid bytes", "grep com obj > res", "名前", "\xff\xfe名前\n\x80名前x\n",
         "[名前][名前]", 2, true},
        // Whether "." takes an invalid byte depends on the locale; a match right after one does
        // not.
        {"match right after an invalid byte", "grep com obj > res", "c",
         "b\xff"
         "c\nbxc\n",
         "[c][c]", 2, true},
        {"CR LF lines", "grep com obj > res", "x$", "ax\r\nbx\n", "[x]", 1, true},
        {"the template's own option", "grep -i com obj > res", "abc", "ABC\nabc\n", "[ABC][abc]", 2,
         true},
        {"no match", "grep com obj > res", "zzz", "abc\n", "", 0, true},
        {"an empty match counts its line only", "grep com obj > res", "^", "a\nb\n", "", 2, true},
        {"pattern grep rejects", "grep com obj > res", "-E a{1", "a\n", "", 0, true},
        {"bracket grep rejects", "grep com obj > res", "[a", "a\n", "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        writeBytes(folder.file(ObjectWorkName), c.object);
        PlainBatchWaiter waiter;
        // The "rest" line is added to show that only the script's first line reaches grep; as a
        // second pattern or argument it would change the result.
        const GrepMatches found = grepMatchRun(folder.appDir(), c.commandTemplate,
                                               c.pattern + "\nrest", c.object.size(), waiter);
        EXPECT_FALSE(found.run.failure);
        EXPECT_EQ(found.ok, c.ok);
        EXPECT_EQ(shown(c.object, found.matches), c.matches);
        // The line count is compared only for an accepted pattern; for a refused one the console
        // has to carry grep's own message.
        if (c.ok)
            EXPECT_EQ(found.lines, c.lines);
        else
            EXPECT_TRUE(found.console.contains("grep")) << found.console.toStdString();
    }
}

// grep -o -b with the options that choose the matches alone, run without a shell: what the
// highlight must show whatever else the first line asks of grep's output.
std::string plainGrep(const QStringList& options, const QString& object) {
    QProcess grep;
    // Color is switched off because its escape sequences would end up in the offsets and the
    // matches. With -o -b each output record is "offset:match".
    grep.start("grep", QStringList{"--color=never", "-o", "-b"} + options + QStringList{object});
    EXPECT_TRUE(grep.waitForFinished());
    const QByteArray text = readBytes(object);
    // With -z grep ends its output records with NUL, and a match may hold a line end, so splitting
    // at '\n' would cut it. The option is found only as a word of its own, so a case must not put
    // it in a cluster in its plain list.
    const bool nul = options.contains("-z");
    std::string s;
    for (const QByteArray& line : grep.readAllStandardOutput().split(nul ? '\0' : '\n')) {
        // The first colon ends the offset; later ones belong to the match. The empty piece after
        // the last record has no colon and is skipped.
        const qsizetype colon = line.indexOf(':');
        // The bytes are cut from the object by offset, so the offset is tested too. For "13:user3
        // ms=188" the colon is at 2 and the record has 15 bytes, giving 12 bytes from offset 13.
        if (colon > 0)
            s += "[" +
                 text.mid(line.left(colon).toLongLong(), line.size() - colon - 1).toStdString() +
                 "]";
    }
    return s;
}

// Options that only shape the output, such as -n, -c or -A with its number, must not change the
// matches, while those that select, such as -i, -w, -m or -e, must keep their effect. In a cluster
// the two are mixed: "-Hbni" has to leave just -i.
TEST(GrepMatches, FirstLineOptionsThatShapeTheOutputAreLeftOut) {
    const QByteArray log = "user1 ms=100\nuser3 ms=188\nuser4 ms=12\nUser4 x ms=999\n";
    const struct {
        const char* name;
        QByteArray firstLine;
        QStringList plain; // the same selection without the output's options; empty: lines
        QByteArray object;
        std::string matches;
        qsizetype lines;
    } cases[] = {
        {"-n with -E",
         "-nE 'user[34].*ms=[0-9]{3}$'",
         {"-E", "user[34].*ms=[0-9]{3}$"},
         log,
         "[user3 ms=188]",
         1},
        {"-i among others",
         "-Hbni -E 'user[34].*ms=[0-9]{3}$'",
         {"-i", "-E", "user[34].*ms=[0-9]{3}$"},
         log,
         "[user3 ms=188][User4 x ms=999]",
         2},
        {"count, list, quiet, null",
         "-c -l -q -Z -s -T ms=1",
         {"ms=1"},
         log,
         "[ms=1][ms=1][ms=1]",
         3},
        {"long options, abbreviated",
         "--line-n --with-file --col=always --ignore 'USER[13]'",
         {"-i", "USER[13]"},
         log,
         "[user1][user3]",
         2},
        {"context with its numbers",
         "-A 1 -B1 -C2 -2 --context 3 --after=1 x",
         {"x"},
         log,
         "[x]",
         1},
        {"-o -b of its own",
         "-o -b -e user1 --regexp=user3",
         {"-e", "user1", "-e", "user3"},
         log,
         "[user1][user3]",
         2},
        {"-e in a cluster", "-ie user1", {"-i", "-e", "user1"}, log, "[user1]", 1},
        {"-m keeps grep to its first lines", "-n -m 1 user", {"-m", "1", "user"}, log, "[user]", 1},
        {"-w and -x", "-nwx 'user4 ms=12'", {"-w", "-x", "user4 ms=12"}, log, "[user4 ms=12]", 1},
        {"a pattern after --", "-n -- -n", {"--", "-n"}, "a-n\nb\n", "[-n]", 1},
        {"-z: a match over a line end", "-nz 'a.b'", {"-z", "a.b"}, "xa\nb\n", "[a\nb]", 1},
        // -v selects lines, not matches: the lines grep prints are the ones shown.
        {"-v selects whole lines", "-nv user[34]", {}, log, "[user1 ms=100][User4 x ms=999]", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        ASSERT_TRUE(folder.isValid());
        writeBytes(folder.file(ObjectWorkName), c.object);
        // The -v case has an empty plain list, since grep -o has no matched part to print for
        // lines that do not match; its expected string stands alone.
        if (!c.plain.isEmpty()) {
            EXPECT_EQ(plainGrep(c.plain, folder.file(ObjectWorkName)), c.matches);
        }
        PlainBatchWaiter waiter;
        const GrepMatches found = grepMatchRun(folder.appDir(), "grep com obj > res",
                                               c.firstLine + "\nrest", c.object.size(), waiter);
        EXPECT_FALSE(found.run.failure);
        EXPECT_TRUE(found.ok) << found.console.toStdString();
        EXPECT_EQ(shown(c.object, found.matches), c.matches);
        EXPECT_EQ(found.lines, c.lines);
    }
    // An option grep does not know is refused as the run's own grep refused it.
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid());
    writeBytes(folder.file(ObjectWorkName), log);
    PlainBatchWaiter waiter;
    // -n before the unknown -Q must not hide the refusal: the run is not ok and grep's message is
    // in the console.
    const GrepMatches refused =
        grepMatchRun(folder.appDir(), "grep com obj > res", "-n -Q user", log.size(), waiter);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.console.contains("invalid option")) << refused.console.toStdString();
}

// Records are "offset:match" and the text size bounds them. With size 10, "9:abc" is cut to one
// byte and "10:a" is dropped. In the NUL case a first line "z" comes before the records, so "a\nb"
// stays one match of 3 bytes; the explicit length 12 keeps the literal from ending at its first
// NUL, and the split before 4 keeps "\04" from being read as one octal escape.
TEST(GrepMatches, OutputParsing) {
    const struct {
        const char* name;
        QByteArray output;
        qsizetype textSize;
        std::vector<GrepMatch> matches;
    } cases[] = {
        {"two", "0:ab\n5:c\n", 10, {{0, 2}, {5, 1}}},
        {"a match holding a colon", "2:a:b\n", 10, {{2, 3}}},
        {"no line end at the end", "3:xy", 10, {{3, 2}}},
        {"not an offset", "x:ab\n:a\n-1:a\n", 10, {}},
        {"beyond the text", "9:abc\n10:a\n", 10, {{9, 1}}},
        {"empty", "", 10, {}},
        {"NUL-ended records",
         QByteArray("z\n0:a\nb\0"
                    "4:c\0",
                    12),
         10,
         {{0, 3}, {4, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grepMatchesParse(c.output, c.textSize), c.matches);
    }
}

// The first word has to be exactly "grep", leading spaces aside. In the built command only "ab",
// the script's first line, is passed on, and the status is saved right after the matches run so
// that the counting run cannot replace it.
TEST(GrepMatches, OnlyGrepTemplates) {
    EXPECT_TRUE(isGrepTemplate("grep com obj > res"));
    EXPECT_TRUE(isGrepTemplate("  grep -i com obj > res"));
    EXPECT_FALSE(isGrepTemplate("egrep com obj > res"));
    EXPECT_FALSE(isGrepTemplate("sed -f scr obj > res"));
    EXPECT_FALSE(isGrepTemplate("grepx com obj"));
    EXPECT_TRUE(grepMatchCommand("sed -f scr obj > res", "x").isEmpty());
    // The template's words and the first line go to the filter that stands for grep.
    EXPECT_TRUE(grepMatchCommand("grep -i com obj > res", "ab\ncd")
                    .endsWith("\nruvex_grep m -i ab 'Object.$$$' > 'Matches.$$$'\nstatus=$?\n"
                              "ruvex_grep c -i ab 'Object.$$$' > 'Count.$$$'\nexit $status\n"));
}

} // namespace
