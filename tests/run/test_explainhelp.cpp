// The help's quick references hold an entry for every construct the explainer names: each
// sentence but a refusal has a row of the table, each row's anchor is on the pages it names, and
// every part of scripts in each dialect leads to an anchor on its tool's page.

#include "run/explain.h"
#include "run/explainhelp.h"
#include "support/testutil.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

using explain::HelpRow;
using explain::Say;
using Tool = ExplainDialect::Tool;

// The anchors (id="...") of a shipped help page.
QSet<QString> anchorsOf(const QString& page) {
    // The directory macro has to expand to a string literal, because it is joined to the relative
    // path at compile time. The pages are therefore found from the source directory, whatever
    // directory the test is run from.
    const QDir help(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../resources/help"));
    const QString html = QString::fromUtf8(test::readBytes(help.filePath(page)));
    // ASSERT_* can't be used here because it needs a function returning void. An empty page is
    // reported and then yields an empty set, so the callers' anchor lookups fail as well.
    EXPECT_FALSE(html.isEmpty()) << page.toStdString();
    QSet<QString> anchors;
    // The word boundary keeps an attribute such as grid="x" from matching. Only double-quoted
    // values are found, and group 1 holds the bare name: id="abc" gives abc.
    const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (auto it = id.globalMatch(html); it.hasNext();)
        anchors.insert(it.next().captured(1));
    return anchors;
}

TEST(ExplainHelp, EverySentenceHasAnEntryOnItsPages) {
    const QList<HelpRow> rows = explain::helpRows();
    const struct {
        Tool tool;
        // Mask tested against HelpRow::tools, so one row can serve several tools.
        unsigned bit;
    } tools[] = {{Tool::Sed, explain::S}, {Tool::Grep, explain::G}, {Tool::Gawk, explain::A}};
    // Relies on the enumerators running without gaps from 0 up to Count; a sentence added before
    // Count is then checked without touching this test.
    for (int k = 0; k < int(Say::Count); ++k) {
        const auto say = Say(k);
        const QString name = QString::fromLatin1(explain::sayName(say));
        // Refusals are known only by "Err" somewhere in their name, case-sensitively, so a
        // sentence named that way is exempt from needing a row.
        if (name.contains(QLatin1String("Err")))
            continue; // a refusal is no part
        // A row with no tool bit doesn't count as an entry: the page loop below would skip it for
        // every tool.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [say](const HelpRow& r) { return r.say == say && r.tools != 0; }))
            << name.toStdString() << " has no entry in the help";
    }
    for (const auto& t : tools) {
        const QString page = explain::helpPage(t.tool);
        const QSet<QString> anchors = anchorsOf(page);
        for (const HelpRow& r : rows) {
            if ((r.tools & t.bit) == 0)
                continue;
            EXPECT_TRUE(anchors.contains(QLatin1String(r.anchor)))
                << page.toStdString() << " has no #" << r.anchor << " (for "
                << explain::sayName(r.say) << ")";
            // The lookup must agree with the table. As it returns one string per sentence and
            // tool, two rows sharing both but with different anchors would fail here.
            EXPECT_EQ(explain::helpEntry(r.say, t.tool),
                      page + QLatin1Char('#') + QLatin1String(r.anchor));
        }
    }
}

// Scripts in every dialect: each part leads to an anchor of its tool's page.
TEST(ExplainHelp, EveryPartLeadsToItsToolsPage) {
    // With "-f scr" the script is the file's text; with "com" it is the command's arguments.
    // Escapes are C++ ones: \\n reaches the explainer as a backslash and an n, while \n is a real
    // line break.
    const struct {
        const char* templ;
        QByteArray script;
    } cases[] = {
        {"sed -n -f scr obj",
         "#n\n1~3{s/[[:alpha:]]\\{2,\\}x\\+y\\?\\(a\\|b\\)\\1.*^$/<&>\\U\\1\\E/gpw out.txt\n}\n"
         "$!N;P;D\n/^#/Id\ny/abc/xyz/;l 40;q5\n0,/a/I{=;G;h;x;H;g;n;z;F;Q}\n/b/M,+3!p\n"
         "2,~4 b end\nt end\nT\ni\\\n  text\\\n  more\na one\nc\\\nchanged\n:end\n"
         "r in.txt\nR in.txt\nW w.txt\ne date\nv "
         "4.2\ns/\\n\\t\\w\\W\\s\\S\\b\\B\\<\\>\\`\\'/\\n/M\n"
         "s/[^a-z[:digit:]][[=a=]][[.-.]]\\o101\\x41\\d065\\cA/x/\ns/*a^b$c/\\l\\u\\L/\n"
         "s/a//3g\n"},
        {"sed -E -n -f scr obj", "s/(x+)(y?)|z{2}a\\+\\?\\{/\\2\\1/3;s/a{2,3}b{,2}/\\n/M\n"},
        {"grep -f scr obj", "ab*c\\+d\\?\n^x\\{2\\}$\n[[:digit:]]\\(a\\|b\\)\\1\\w\\<\\b\n"},
        {"grep -E -f scr obj", "[0-9]+\\.[a-z]{2}(foo|bar)?\\b\\W\\s\\S\n"},
        {"grep -F -i -f scr obj", "a.b*c\n"},
        {"grep -P -f scr obj", "\\d+(?=x)\n"},
        {"grep com obj", "-e 'a b' -ivwxcnolE -G -F -P --count -- \"c\\$d\" file # c\nx\n"},
        {"grep com obj", "-f pats.txt file\n"},
        {"gawk -f scr obj",
         "@include \"lib.awk\"\nfunction max(a, b) { return a > b ? a : b }\n"
         "BEGINFILE { n = 0 }\nENDFILE { }\nBEGIN { FS = \":\"; OFS = \"-\" }\n"
         "$2 !~ /^[0-9]+\\y\\B\\<\\>$/ && NF > 3 || !x {\n"
         "  for (i = 1; i <= NF; i++) a[$i]++\n"
         "  if (length($0) >= 80) { print substr($0, 1, 80) >> \"long\" } else print\n"
         "  while ((\"date\" | getline d) > 0) close(\"date\")\n"
         "  do { k-- } while (k != 0)\n"
         "  gsub(\"[\\\\t ]+\", \" \"); printf(\"%s\\n\", toupper($1)) > \"/dev/stderr\"\n"
         "  switch ($1) { case 1: break; default: continue }\n"
         "  x = y ^ 2 % 3 / 4 * 5 + 6 - 7; x += 1; x -= 1; x *= 2; x /= 2; x %= 2; x ^= 2\n"
         "  if (x == 1 && x < 2 && x > 0 && x <= 1) next; else nextfile\n"
         "  print \"a\" | \"cat\"; print \"b\" |& \"cat\"; getline line < \"f\"; $0 = @fn(1)\n"
         "  z = (k in a) ? 1 : 0; delete a; m = $1 ~ \"x\"\n"
         "}\n"
         "/a\\/b\\.[[:alpha:]]\\n\\t\\r\\f\\v\\a\\b\\101\\x41/, /z/ { exit 1 }\n"
         "END { print FILENAME, FNR, NR, RSTART, RLENGTH, SUBSEP, ENVIRON[\"x\"], IGNORECASE,\n"
         "  OFMT, CONVFMT, ARGC, ARGV[0], FPAT, FIELDWIDTHS, RT, PROCINFO[\"x\"], BINMODE,\n"
         "  ERRNO, TEXTDOMAIN, LINT, ARGIND, SYMTAB[\"x\"], FUNCTAB[\"x\"], RS, ORS\n"
         "  print index(a, b), split(a, b, /,/), sub(/a/, \"b\"), gensub(/a/, \"b\", \"g\"),\n"
         "    match(a, /b/), sprintf(\"%d\", 1), tolower(a), int(1), sqrt(1), exp(1), log(1),\n"
         "    sin(1), cos(1), atan2(1, 1), rand(), srand(), system(\"\"), fflush(),\n"
         "    strftime(), systime(), mktime(\"\"), asort(a), asorti(a), patsplit(a, b, /c/),\n"
         "    and(1, 1), or(1, 1), xor(1, 1), lshift(1, 1), rshift(1, 1), compl(1),\n"
         "    strtonum(\"1\"), isarray(a), typeof(a), max(1, 2), -x, ++x\n}\n"},
        {"gawk -f scr obj", "NR==1; !/x/\n"},
    };
    for (const auto& c : cases) {
        const QString templ = QString::fromUtf8(c.templ);
        const Explanation e = scriptExplain(c.script, templ);
        // Has to be fatal, since the parts of a refused script can't be judged. It also ends the
        // test, leaving later cases unrun. The message dereferences the error only on failure,
        // when it is set.
        ASSERT_FALSE(e.error) << c.script.toStdString() << " refused at " << e.error->line << ":"
                              << e.error->column << " " << e.error->explanation.toStdString();
        // Without this a script explained as nothing would pass, as the loop below would have no
        // parts to check.
        ASSERT_FALSE(e.parts.isEmpty());
        const QString page = explain::helpPage(explainDialect(templ, c.script).tool);
        const QSet<QString> anchors = anchorsOf(page);
        for (const ExplainPart& p : e.parts) {
            // Both halves matter: the prefix rejects an empty link or another tool's page, even
            // one with an anchor of the same name, and the lookup rejects a missing anchor.
            // section takes everything after the first '#'.
            EXPECT_TRUE(p.help.startsWith(page + QLatin1Char('#')) &&
                        anchors.contains(p.help.section(u'#', 1)))
                << c.templ << " " << p.line << ":" << p.first << " " << p.text.toStdString() << " ("
                << p.explanation.toStdString() << ") leads to \"" << p.help.toStdString() << "\"";
        }
    }
}

} // namespace
} // namespace ruvex
