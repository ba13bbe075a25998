// The windows' logic that needs no display: file filters, language detection, Qt name
// filters, the layout rule and the dialog object's outcomes.
#include "settings/langtable.h"
#include "ui/commands/qtdialogobject.h"
#include "ui/uitest.h"
#include "ui/windows/filefilter.h"
#include "ui/windows/geometry.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// A table of one language, whose joined pattern list therefore has no separator in it.
LangTable singleLanguage() {
    LangTable t;
    t.langs = {{"PERL", "perl scr obj > res", ".pl"}};
    return t;
}

TEST(ScriptFilter, BuiltFromTheLanguageTable) {
    const LangTable builtin = builtinLangTable();
    // The first pair follows the selected position, the second joins the extensions of the whole
    // table in table order, and the third is fixed. Without a position the first pair falls back
    // to a general description with the pattern "*".
    struct Case {
        const char* what;
        LangTable langs;
        std::optional<int> position;
        QString filter;
    } cases[] = {
        {"SED selected", builtin, 0,
         "SEDスクリプトファイル|*.sed|すべてのスクリプトファイル|*.sed;*.grep;*.awk|"
         "すべてのファイル|*.*|"},
        {"GREP selected", builtin, 1,
         "GREPスクリプトファイル|*.grep|すべてのスクリプトファイル|*.sed;*.grep;*.awk|"
         "すべてのファイル|*.*|"},
        {"GAWK selected", builtin, 2,
         "GAWKスクリプトファイル|*.awk|すべてのスクリプトファイル|*.sed;*.grep;*.awk|"
         "すべてのファイル|*.*|"},
        {"nothing selected", builtin, std::nullopt,
         "スクリプトファイル|*|すべてのスクリプトファイル|*.sed;*.grep;*.awk|"
         "すべてのファイル|*.*|"},
        {"single language, no ';'", singleLanguage(), 0,
         "PERLスクリプトファイル|*.pl|すべてのスクリプトファイル|*.pl|すべてのファイル|*.*|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptFilter(c.langs, c.position), c.filter) << c.what;
}

// Languages are tried in table order, ignoring case, and each is judged by the first place its
// extension occurs in the whole path, folders included. In ".sed/a.sed" that place is index 0,
// which does not count, and the later one is not looked at.
TEST(LangDetect, FirstLanguageWhoseExtensionOccursAfterTheFirstCharacter) {
    LangTable langs = builtinLangTable();
    LangTable withDot = langs;
    // Added after the three built-in languages, so it has position 3 and is reached only when none
    // of them matches.
    withDot.langs.push_back({"ANY", "cat obj > res", "."});
    LangTable withC = langs;
    // ".c" also occurs inside ".chain", so logs.chain would match here if chain files were not
    // ruled out first. logs.chain.c does not end in .chain and gives 3.
    withC.langs.push_back({"C", "tcc -run scr < obj > res", ".c"});
    struct Case {
        const char* path;
        const LangTable* table;
        std::optional<int> position;
    } cases[] = {
        {"/home/u/EDIT.SED", &langs, 0},
        {"/home/u/x.sed.awk", &langs, 0},
        {"/home/u/x.awk.sed", &langs, 0}, // table order, not position in the path
        {"/home/u/macros.awk/notes.txt", &langs, 2},
        {"/home/u/list.grep", &langs, 1},
        {".sed/file.txt", &langs, std::nullopt}, // begins with the extension
        {".sed/a.sed", &langs, std::nullopt},    // only the first occurrence counts
        {"/home/u/notes.txt", &langs, std::nullopt},
        {"", &langs, std::nullopt},
        {"/home/u/notes.txt", &withDot, 3}, // "." matches any later dot
        {"/home/u/a.awk", &withDot, 2},
        // A chain file is a chain, not a script of a language whose extension it holds.
        {"/home/u/logs.chain", &withC, std::nullopt},
        {"/home/u/LOGS.CHAIN", &withDot, std::nullopt},
        {"/home/u/logs.chain.c", &withC, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(langDetect(*c.table, c.path), c.position) << c.path;
}

// An absolute path is only tidied; a relative one starts from the folder of the current file, or
// from the working directory if there is none. Input that is empty or all blanks gives an empty
// path, not the folder itself.
TEST(TypedPath, RelativeToTheWindowsFile) {
    const struct {
        QString typed;
        QString current;
        QString path;
    } cases[] = {
        {"/a/b.txt", "/home/u/x.sed", "/a/b.txt"},
        {"/a/./b//c.txt", "", "/a/b/c.txt"},
        {"b.txt", "/home/u/x.sed", "/home/u/b.txt"},
        {"../c.txt", "/home/u/x.sed", "/home/c.txt"},
        {"d.txt", "", QDir::current().absoluteFilePath("d.txt")},
        {" e.txt", "/home/u/x.sed", "/home/u/ e.txt"}, // a blank may begin a name
        {"  ", "/home/u/x.sed", ""},
        {"", "/home/u/x.sed", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedPath(c.typed, c.current), c.path) << c.typed.toStdString();
}

// Each description and pattern pair becomes one Qt name filter, with ";" turned into a blank and
// surrounding blanks dropped.
TEST(NameFilters, ConvertedFromDescriptionPatternPairs) {
    struct Case {
        QString filter;
        QStringList names;
    } cases[] = {
        {TextFileFilter,
         {"テキストファイル (*.txt)", "HTMLファイル (*.htm *.html)", "CSVファイル (*.csv)",
          "すべてのファイル (*)"}},
        {"スクリプトファイル|*|すべてのファイル|*.*|",
         {"スクリプトファイル (*)", "すべてのファイル (*)"}},
        {"A|*.a; *.* |B|*.*x", {"A (*.a *)", "B (*.*x)"}}, // "*.*" alone is every file
        {"A|*.a", {"A (*.a)"}},                            // no final "|"
        {"A|*.a|B", {"A (*.a)"}},                          // a description without a pattern
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameFiltersFrom(c.filter), c.names) << c.filter.toStdString();
}

// The area starts at x = 2 and the given top, with width w - 2 and height h - top - 2: 700 by 440
// with top 54 gives 698 by 384. The bounds, w at least 2 and h at least 56, do not move with top.
TEST(LayoutRule, ThresholdsAndPlaces) {
    struct Case {
        int w, h, top;
        // No value means the area is not placed at all, which differs from a place of size 0 by 0,
        // as at 2 by 56 with top 54.
        std::optional<QRect> place;
    } cases[] = {
        {1, 500, 54, std::nullopt},  // too narrow
        {500, 55, 54, std::nullopt}, // too low
        {2, 56, 54, QRect(2, 54, 0, 0)},
        {700, 440, 54, QRect(2, 54, 698, 384)},
        {500, 40, 30, std::nullopt}, // 40 - 32 would be positive, but 56 is the bound
        {500, 55, 30, std::nullopt},
        {2, 56, 30, QRect(2, 30, 0, 24)},
        {1016, 489, 30, QRect(2, 30, 1014, 457)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textAreaPlace(c.w, c.h, c.top), c.place) << c.w << "x" << c.h << " top " << c.top;
}

TEST(TwipScale, FifteenTwipsToThePixelAt96Dpi) {
    // The default scale is 96 dpi. An inch has 1440 twips, so a pixel is 1440 / 96 = 15 of them,
    // and 6060 / 15 = 404.
    const TwipScale at96;
    EXPECT_EQ(at96.pixels(6060, 1245, 10320, 6600), QRect(404, 83, 688, 440));
    EXPECT_DOUBLE_EQ(at96.twipsX(404), 6060);
    // At 144 dpi a pixel is 10 twips, so 1440 twips make 144 pixels and 10 pixels make 100 twips.
    const TwipScale at144{144, 144};
    EXPECT_EQ(at144.pixelsX(1440), 144);
    EXPECT_DOUBLE_EQ(at144.twipsY(10), 100);
}

// An accepted dialog gives Ok whatever cancelError says; the flag only decides whether a cancel
// comes back as cancelled or as Error.
TEST(DialogObject, CancelIsAFailureWhileCancelErrorIsOn) {
    struct Case {
        bool accept;
        bool cancelError;
        DialogOutcome outcome;
    } cases[] = {
        {true, false, DialogOutcome::Ok},
        {true, true, DialogOutcome::Ok},
        {false, false, DialogOutcome::cancelled},
        {false, true, DialogOutcome::Error},
    };
    for (const Case& c : cases) {
        for (DialogKind kind : {DialogKind::Open, DialogKind::Save, DialogKind::printText}) {
            // A new dialog for each kind, so that no reply or flag carries over from the previous
            // turn.
            ScriptedDialog dialog;
            dialog.cancelError = c.cancelError;
            // Exactly one reply for the one dialog shown, queued before the call that uses it.
            dialog.replies.push_back(c.accept ? accepted("/x") : cancelled());
            const DialogOutcome got = kind == DialogKind::Open   ? dialog.showOpen(nullptr)
                                      : kind == DialogKind::Save ? dialog.showSave(nullptr)
                                                                 : dialog.showPrinter(nullptr);
            EXPECT_EQ(got, c.outcome) << c.accept << c.cancelError << int(kind);
        }
    }
}

} // namespace
