/*
 * Feeds word lists to programArgsParse and compares the ProgramArgs it returns, with tables for a
 * plain start and for --apply, --test and --explain. The rows leave out the program's name and the
 * loops put it in front, so the parser sees a whole command line. A row that must fail is checked
 * for Action::Error, and in most tables for a message too, then skipped, because its other fields
 * promise nothing. The usage text and the version line are checked last.
 */
#include "core/programargs.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

using Action = ProgramArgs::Action;

// One command line and what it must parse to; in an Error row the object and script are left empty
// and not compared.
struct ArgsCase {
    QStringList args; // after the program's name
    Action action;
    QString object;
    QString script;
};

// The script option may stand before or after the object file, and after -- even -s is a file's
// name. A value may be joined to the long option by = but not glued to the short one:
// --script=edit.sed is read, -sedit.sed is an error. A second object file or a second -s is
// refused rather than replacing the first.
TEST(ProgramArgsParse, ReadsFilesAndOptions) {
    const ArgsCase cases[] = {
        {{}, Action::Start, "", ""},
        {{"in.txt"}, Action::Start, "in.txt", ""},
        {{"-s", "edit.sed"}, Action::Start, "", "edit.sed"},
        {{"--script=edit.sed", "/t/in put.txt"}, Action::Start, "/t/in put.txt", "edit.sed"},
        {{"in.txt", "-s", "edit.sed"}, Action::Start, "in.txt", "edit.sed"},
        {{"--", "-s"}, Action::Start, "-s", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"--bogus"}, Action::Error, "", ""},
        {{"-x", "in.txt"}, Action::Error, "", ""},
        {{"-s"}, Action::Error, "", ""},
        {{"-sedit.sed"}, Action::Error, "", ""},
        {{"a.txt", "b.txt"}, Action::Error, "", ""},
        {{"-s", "a.sed", "-s", "b.sed"}, Action::Error, "", ""},
    };
    for (const ArgsCase& c : cases) {
        const ProgramArgs got = programArgsParse(QStringList{"ruvex"} + c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(got.action, c.action) << name;
        // Only the presence of a message is asked for, so its wording can change without touching
        // the table.
        if (c.action == Action::Error) {
            EXPECT_FALSE(got.error.isEmpty()) << name;
            continue;
        }
        EXPECT_EQ(got.objectFile, c.object) << name;
        EXPECT_EQ(got.scriptFile, c.script) << name;
    }
}

// An apply run needs a script, its language and a file. Writing in place and writing to an output
// folder exclude each other. A suffix after --in-place= must not be empty or hold a slash, while
// --in-place alone is valid and leaves the suffix empty.
TEST(ProgramArgsParse, ReadsApply) {
    // The defaults let an error row give just its words and false. A jobs value of 0 means that
    // --jobs was absent: the parser refuses a given 0, so the two cannot be confused.
    struct Case {
        QStringList args; // after the program's name
        bool valid;
        bool inPlace = false;
        QString suffix = {};
        QByteArray outputDir = {};
        int jobs = 0;
        QByteArrayList files = {};
    };
    // Valid but for the missing file, which is why the row with base alone is an error. In the
    // error rows that extend it, the fault lies in the words they add, such as a second -l for the
    // one script.
    const QStringList base{"--apply", "-s", "e.sed", "-l", "SED"};
    const Case cases[] = {
        {base + QStringList{"a", "b c"}, true, false, "", "", 0, {"a", "b c"}},
        {base + QStringList{"--in-place", "a"}, true, true, "", "", 0, {"a"}},
        {base + QStringList{"--in-place=.orig", "a"}, true, true, ".orig", "", 0, {"a"}},
        {base + QStringList{"--output-dir", "out", "--jobs", "4", "a"},
         true,
         false,
         "",
         "out",
         4,
         {"a"}},
        {base + QStringList{"--", "--in-place", "-x"},
         true,
         false,
         "",
         "",
         0,
         {"--in-place", "-x"}},
        {base, false},
        {{"--apply", "-s", "e.sed", "a"}, false},
        {{"--apply", "-l", "SED", "a"}, false},
        {base + QStringList{"--in-place", "--output-dir", "o", "a"}, false},
        {base + QStringList{"--in-place=", "a"}, false},
        {base + QStringList{"--in-place=x/y", "a"}, false},
        {base + QStringList{"--jobs", "0", "a"}, false},
        {base + QStringList{"--jobs", "many", "a"}, false},
        {base + QStringList{"-l", "GAWK", "a"}, false},
        {base + QStringList{"--bogus", "a"}, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.args.join(' ').toStdString();
        const ProgramArgs got = programArgsParse(QStringList{"ruvex"} + c.args);
        if (!c.valid) {
            EXPECT_EQ(got.action, Action::Error) << name;
            EXPECT_FALSE(got.error.isEmpty()) << name;
            continue;
        }
        // ASSERT leaves the whole test, so later rows are not tried after a wrong action; the
        // parser's message is printed to tell why the words were refused.
        ASSERT_EQ(got.action, Action::Apply) << name << ": " << got.error.toStdString();
        EXPECT_EQ(got.scriptFile, "e.sed") << name;
        EXPECT_EQ(got.language, "SED") << name;
        EXPECT_EQ(got.inPlace, c.inPlace) << name;
        EXPECT_EQ(got.suffix, c.suffix) << name;
        EXPECT_EQ(got.outputDir, c.outputDir) << name;
        EXPECT_EQ(got.jobs, c.jobs) << name;
        EXPECT_EQ(got.files, c.files) << name;
    }
}

// Several scripts are one chain, each -s with the -l after it; a chain file needs none.
TEST(ProgramArgsParse, ApplyTakesAChainInOrder) {
    // In the second row -l SED comes before any -s and still goes to a.sed, the first script. In
    // the third, the -s after --output-dir is the folder's name, so it starts no script. The
    // ending of a chain file counts in capitals too, as in c.CHAIN. The three error rows have a
    // last script without a language, a first script without one, and two languages after one
    // script. After --, the words -s and b.awk are files, which leaves a chain of one.
    const struct {
        QStringList args;
        QList<ScriptArg> scripts; // empty: a usage error
    } cases[] = {
        {{"-s", "a.sed", "-l", "SED", "-s", "b.awk", "-l", "GAWK", "x"},
         {{"a.sed", "SED"}, {"b.awk", "GAWK"}}},
        {{"-l", "SED", "-s", "a.sed", "--jobs", "2", "-s", "b.awk", "--language=GAWK", "x"},
         {{"a.sed", "SED"}, {"b.awk", "GAWK"}}},
        {{"--script=a.sed", "-l", "SED", "--output-dir", "-s", "-s", "c.chain", "x"},
         {{"a.sed", "SED"}, {"c.chain", ""}}},
        {{"-s", "c.CHAIN", "x"}, {{"c.CHAIN", ""}}},
        {{"-s", "a.sed", "-l", "SED", "-s", "b.awk", "x"}, {}},
        {{"-s", "a.sed", "-s", "b.awk", "-l", "GAWK", "x"}, {}},
        {{"-s", "a.sed", "-l", "SED", "-l", "GAWK", "-s", "b.awk", "x"}, {}},
        {{"-s", "a.sed", "-l", "SED", "--", "-s", "b.awk", "x"}, {{"a.sed", "SED"}}},
    };
    for (const auto& c : cases) {
        const std::string name = c.args.join(' ').toStdString();
        const ProgramArgs got = programArgsParse(QStringList{"ruvex", "--apply"} + c.args);
        // No row that parses has an empty list, so emptiness can mark the errors; it also means
        // that first() below has an element to return.
        if (c.scripts.isEmpty()) {
            EXPECT_EQ(got.action, Action::Error) << name;
            continue;
        }
        ASSERT_EQ(got.action, Action::Apply) << name << ": " << got.error.toStdString();
        EXPECT_EQ(got.scripts, c.scripts) << name;
        // The single scriptFile field holds the chain's first script, whatever the chain's length.
        EXPECT_EQ(got.scriptFile, c.scripts.first().file) << name;
    }
}

// The command line's bytes: a file or folder name that is not UTF-8 comes back exact; the
// other words are read in the locale's encoding.
TEST(ProgramArgsParse, ApplyKeepsTheNamesBytes) {
    // This overload takes undecoded words. The bytes 0xff and 0xfe occur nowhere in UTF-8, so a
    // name that went through QString would come back changed and no longer match the file on disk.
    const ProgramArgs ok = programArgsParse(
        QByteArrayList{"ruvex", "--apply", "-s", "\xe5\x90\xbe.sed", "-l", "SED", "--output-dir",
                       "out\xff", "bad\xff.txt", "--", "-x\n\xfe"});
    ASSERT_EQ(ok.action, Action::Apply) << ok.error.toStdString();
    EXPECT_EQ(ok.scriptFile, QString::fromUtf8("\xe5\x90\xbe.sed"));
    EXPECT_EQ(ok.outputDir, QByteArray("out\xff"));
    // After -- a word with a leading dash is a file, and the line feed inside it is kept as part
    // of the name.
    EXPECT_EQ(ok.files, (QByteArrayList{"bad\xff.txt", "-x\n\xfe"}));
    // The suffix is text, not bytes: what follows the = is decoded just as the script's name is.
    const ProgramArgs suffix = programArgsParse(QByteArrayList{
        "ruvex", "--apply", "-s", "e.sed", "-l", "SED", "--in-place=.\xe5\x90\xbe", "a"});
    EXPECT_EQ(suffix.suffix, QString::fromUtf8(".\xe5\x90\xbe"));
}

// No language is needed here: without -l it stays empty, and gawk comes back in the case it was
// typed. Other options may come before --test itself. A second -l is an error, and so is
// --in-place, which --apply accepts.
TEST(ProgramArgsParse, ReadsTest) {
    struct Case {
        QStringList args; // after the program's name
        bool valid;
        QString language = {};
        int jobs = 0;
        bool update = false;
        QStringList files = {};
        QList<int> at = {}; // the files' places among the arguments
    };
    // Places count from the program's name as 0, so the file in --test a.sed is at 2. Options,
    // their values and the word -- take places as well: with -- at 2, the two files after it are
    // at 3 and 4.
    const Case cases[] = {
        {{"--test", "a.sed"}, true, "", 0, false, {"a.sed"}, {2}},
        {{"--test", "-l", "SED", "--jobs", "3", "--update", "a", "b c"},
         true,
         "SED",
         3,
         true,
         {"a", "b c"},
         {7, 8}},
        {{"--test", "--language=gawk", "--jobs=2", "x.awk"},
         true,
         "gawk",
         2,
         false,
         {"x.awk"},
         {4}},
        {{"--test", "a.sed", "--update"}, true, "", 0, true, {"a.sed"}, {2}},
        {{"--test", "--", "-l", "--update"}, true, "", 0, false, {"-l", "--update"}, {3, 4}},
        {{"-l", "SED", "--test", "a"}, true, "SED", 0, false, {"a"}, {4}},
        {{"--test"}, false},
        {{"--test", "--update"}, false},
        {{"--test", "--bogus", "a"}, false},
        {{"--test", "-l"}, false},
        {{"--test", "-l", "A", "-l", "B", "a"}, false},
        {{"--test", "--jobs", "0", "a"}, false},
        {{"--test", "--jobs", "x", "a"}, false},
        {{"--test", "--in-place", "a"}, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.args.join(' ').toStdString();
        const ProgramArgs got = programArgsParse(QStringList{"ruvex"} + c.args);
        if (!c.valid) {
            EXPECT_EQ(got.action, Action::Error) << name;
            EXPECT_FALSE(got.error.isEmpty()) << name;
            continue;
        }
        ASSERT_EQ(got.action, Action::Test) << name << ": " << got.error.toStdString();
        EXPECT_EQ(got.language, c.language) << name;
        EXPECT_EQ(got.jobs, c.jobs) << name;
        EXPECT_EQ(got.update, c.update) << name;
        // The table holds text but the parser returns file names as bytes, so the expected names
        // are encoded before the compare.
        QByteArrayList files;
        for (const QString& file : c.files)
            files << file.toLocal8Bit();
        EXPECT_EQ(got.files, files) << name;
        EXPECT_EQ(got.fileArguments, c.at) << name;
    }
}

// Exactly one script file is taken, so none and two are both errors. The language is optional, may
// come before --explain, and may be given once.
TEST(ProgramArgsParse, ReadsExplain) {
    struct Case {
        QStringList args; // after the program's name
        bool valid;
        QString language = {};
        QString script = {};
        bool optionsGiven = false;
        QStringList options = {};
    };
    // The word after --option is its value whatever it looks like, so -E there is not read as an
    // option of the program. At the end of the line --option has no word to take, and the parse
    // fails.
    const Case cases[] = {
        {{"--explain", "a.sed"}, true, "", "a.sed"},
        {{"--explain", "--option", "-E", "--option=-n", "a.sed"},
         true,
         "",
         "a.sed",
         true,
         {"-E", "-n"}},
        {{"--explain", "--option", "", "a.sed"}, true, "", "a.sed", true, {}},
        {{"--explain", "a.sed", "--option"}, false},
        {{"--explain", "-l", "GAWK", "p.txt"}, true, "GAWK", "p.txt"},
        {{"-l", "GREP", "--explain", "p"}, true, "GREP", "p"},
        {{"--explain"}, false},
        {{"--explain", "a.sed", "b.sed"}, false},
        {{"--explain", "-l"}, false},
        {{"--explain", "-l", "SED", "-l", "GREP", "a"}, false},
        {{"--explain", "--bogus", "a"}, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.args.join(' ').toStdString();
        const ProgramArgs got = programArgsParse(QStringList{"ruvex"} + c.args);
        if (!c.valid) {
            EXPECT_EQ(got.action, Action::Error) << name;
            EXPECT_FALSE(got.error.isEmpty()) << name;
            continue;
        }
        ASSERT_EQ(got.action, Action::Explain) << name << ": " << got.error.toStdString();
        EXPECT_EQ(got.language, c.language) << name;
        EXPECT_EQ(got.scriptFile, c.script) << name;
        // An empty --option word and no --option at all both leave the list empty; this flag is
        // what tells them apart.
        EXPECT_EQ(got.optionsGiven, c.optionsGiven) << name;
        EXPECT_EQ(got.options, c.options) << name;
    }
}

// --option WORD, repeatable, for --apply and --test: each word as given (a leading dash, a
// blank); an empty one stands for no options.
TEST(ProgramArgsParse, OptionWordsForApplyAndTest) {
    // Every row here must parse, so there is no column for errors. The word "a b" has to stay one
    // element, not be split at its blank.
    const struct {
        QStringList args;
        bool given;
        QStringList options;
    } cases[] = {
        {{"--apply", "-s", "a.sed", "-l", "SED", "f"}, false, {}},
        {{"--apply", "-s", "a.sed", "-l", "SED", "--option", "-n", "--option=-F", "--option", "a b",
          "f"},
         true,
         {"-n", "-F", "a b"}},
        {{"--apply", "-s", "a.sed", "-l", "SED", "--option", "", "f"}, true, {}},
        {{"--test", "a.sed"}, false, {}},
        {{"--test", "--option", "-n", "--option=-v", "--option", "x=1 2", "a.sed"},
         true,
         {"-n", "-v", "x=1 2"}},
        {{"--test", "--option=", "a.sed"}, true, {}},
    };
    for (const auto& c : cases) {
        const ProgramArgs got = programArgsParse(QStringList{"ruvex"} + c.args);
        const std::string name = c.args.join(u' ').toStdString();
        ASSERT_NE(got.action, ProgramArgs::Action::Error)
            << name << ": " << got.error.toStdString();
        EXPECT_EQ(got.optionsGiven, c.given) << name;
        EXPECT_EQ(got.options, c.options) << name;
        // One file left over shows that no option word was taken for a file name.
        EXPECT_EQ(got.files.size(), 1) << name;
    }
    // Kept out of the table because it must fail: --option is the last word and has no value.
    EXPECT_EQ(programArgsParse(QStringList{"ruvex", "--test", "a.sed", "--option"}).action,
              ProgramArgs::Action::Error);
}

TEST(ProgramArgsParse, UsageNamesEveryOption) {
    // The list is kept by hand, so a new option is covered only once its word is added. The words
    // may stand anywhere in the usage text.
    for (const char* word : {"-s", "--script", "--help", "--version", "OBJECT-FILE", "--apply",
                             "--language", "--in-place", "--output-dir", "--jobs", "--hosts",
                             "--test", "--update", "--explain", "--option"})
        EXPECT_TRUE(programUsage().contains(QLatin1String(word))) << word;
    // Any three numbers pass, so a new release leaves the test as it is, but nothing may stand
    // before the name.
    EXPECT_TRUE(
        QRegularExpression("^ruvex \\d+\\.\\d+\\.\\d+\n$").match(programVersion()).hasMatch())
        << programVersion().toStdString();
}

} // namespace
} // namespace ruvex
