/*
 * Checks how the language table is read from its comma-separated file, when the built-in table
 * stands in for it, and how a remembered selection is fitted to a table. The file tests put raw
 * bytes at one path in a temporary folder, call langListRead on it, and compare the entries, the
 * selection and the Failure with what the case expects. The loops over cases reuse that path, so
 * each turn overwrites the file of the turn before. manyLangs and manyEntries are a pair: one
 * makes the file, the other the table expected from it.
 */
#include "settings/langtable.h"

#include "printers.h"
#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvex;

namespace {

class LangListReadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay declared after dir: members are initialised in the order of declaration, and this
    // one is computed from dir.
    QString path = dir.filePath(LangFileName);
};

// The literal 3 pins the size on its own, so two tables that were both empty would not pass as
// equal. The selection is not compared here.
void expectBuiltins(const LangTable& t) {
    const LangTable b = builtinLangTable();
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t.langs, b.langs);
}

TEST(BuiltinLangTable, IsSedGrepGawk) {
    const LangTable t = builtinLangTable();
    EXPECT_EQ(t.langs, (std::vector<LangEntry>{{"SED", "sed -f scr obj > res", ".sed"},
                                               {"GREP", "grep com obj > res", ".grep"},
                                               {"GAWK", "gawk -f scr obj > res", ".awk"}}));
    EXPECT_EQ(t.selected, 0);
    // at() takes an optional position and gives null for none, for one past the end and for a
    // negative one; with three entries only 0 to 2 name a language.
    EXPECT_EQ(t.at(std::nullopt), nullptr);
    EXPECT_EQ(t.at(3), nullptr);
    EXPECT_EQ(t.at(-1), nullptr);
}

TEST_F(LangListReadTest, MissingFileGivesBuiltinsAndCreatesNothing) {
    ASSERT_TRUE(dir.isValid());
    Failure failure;
    expectBuiltins(langListRead(path, &failure));
    // A Failure tests false while nothing has been recorded in it, so a missing file is an
    // ordinary start, not an error.
    EXPECT_FALSE(failure);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LangListReadTest, FolderByThatNameCountsAsMissing) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(LangFileName));
    expectBuiltins(langListRead(path));
}

struct LangCase {
    const char* name;
    QByteArray file;
    std::vector<LangEntry> langs; // in the file's order; empty: the built-ins
    int wrongLine = 0;            // the line told for its number of fields
};

// Numbers run from 1: a count of 2 gives "L1,cmd1 obj > res,e1" and "L2,cmd2 obj > res,e2", each
// ended by CR LF. The extensions have no dot, since the reader puts one in front.
QByteArray manyLangs(int count) {
    QByteArray b;
    for (int i = 1; i <= count; ++i)
        b += "L" + QByteArray::number(i) + ",cmd" + QByteArray::number(i) + " obj > res,e" +
             QByteArray::number(i) + "\r\n";
    return b;
}

// What manyLangs(count) should read as, with the dot already added: "e1" in the file is ".e1"
// here. For a file of more than 20 languages the expected count is 20, not the file's own.
std::vector<LangEntry> manyEntries(int count) {
    std::vector<LangEntry> v;
    for (int i = 1; i <= count; ++i)
        v.push_back({QStringLiteral("L%1").arg(i), QStringLiteral("cmd%1 obj > res").arg(i),
                     QStringLiteral(".e%1").arg(i)});
    return v;
}

// The selection the workspace remembers, over the table read at the start: a position the table
// no longer has (its file now lists fewer languages) gives the first language.
TEST_F(LangListReadTest, SelectedIndexFromTheWorkspace) {
    const struct {
        const char* what;
        int count; // languages in the file at the start
        int stored;
        std::optional<int> selected;
    } cases[] = {
        {"none", 5, -1, std::nullopt},
        {"first", 5, 0, 0},
        {"last", 5, 4, 4},
        {"after a reload with fewer languages", 3, 4, 0},
        {"just past the end", 3, 3, 0},
        {"last of fewer", 3, 2, 2},
    };
    for (const auto& c : cases) {
        test::writeBytes(path, manyLangs(c.count));
        LangTable t = langListRead(path);
        ASSERT_EQ(t.count(), c.count) << c.what;
        // Reading leaves the first language selected; this replaces it with the stored position.
        // With 3 languages, 2 is kept, 3 and 4 fall back to 0, and -1 selects none.
        langSelect(t, c.stored);
        EXPECT_EQ(t.selected, c.selected) << c.what;
        const LangEntry* lang = t.at(t.selected);
        if (c.selected) {
            ASSERT_NE(lang, nullptr) << c.what;
            // Positions count from 0 but the names from 1, so position 4 must be "L5".
            EXPECT_EQ(lang->name, QStringLiteral("L%1").arg(*c.selected + 1)) << c.what;
        } else {
            EXPECT_EQ(lang, nullptr) << c.what;
        }
        // Written back as it was read, none as -1.
        EXPECT_EQ(langStoredIndex(t.selected), c.selected ? *c.selected : -1) << c.what;
    }
}

TEST_F(LangListReadTest, ReadsRecordsByTheFieldRule) {
    const std::vector<LangCase> cases = {
        {"one per line, CR LF",
         "SED,sed -f scr obj > res,sed\r\nGREP,grep com obj > res,grep\r\n",
         {{"SED", "sed -f scr obj > res", ".sed"}, {"GREP", "grep com obj > res", ".grep"}}},
        {"one per line, LF, no final line end",
         "A,a,x\nB,b,y",
         {{"A", "a", ".x"}, {"B", "b", ".y"}}},
        {"lone CR", "A,a,x\rB,b,y\r", {{"A", "a", ".x"}, {"B", "b", ".y"}}},
        {"25 languages give 20", manyLangs(25), manyEntries(20)},
        {"exactly 20", manyLangs(20), manyEntries(20)},
        {"dot added to extension", "G,gawk,awk\r\n", {{"G", "gawk", ".awk"}}},
        {"dot added to a dotted extension", "G,gawk,.awk\r\n", {{"G", "gawk", "..awk"}}},
        {"empty extension gives a dot", "G,gawk,\r\n", {{"G", "gawk", "."}}},
        {"quoted comma kept",
         "AWK,\"gawk -F, -f scr obj > res\",awk\r\n",
         {{"AWK", "gawk -F, -f scr obj > res", ".awk"}}},
        {"unquoted comma shifts",
         "AWK,gawk -F, -f scr obj > res,awk\r\nX,y,z\r\n",
         {{"AWK", "gawk -F", ".-f scr obj > res"}, {"awk", "X", ".y"}},
         1},
        {"record over two lines",
         "SED,sed -f scr obj > res\r\nsed\r\n",
         {{"SED", "sed -f scr obj > res", ".sed"}},
         1},
        {"blanks around fields",
         "  SED , sed -f scr obj > res ,  sed  \r\n",
         {{"SED", "sed -f scr obj > res", ".sed"}}},
        {"byte order mark dropped", "\xEF\xBB\xBFSED,sed,sed\n", {{"SED", "sed", ".sed"}}},
        {"non-ASCII names",
         "日本語,sed -f scr obj > res,sed\n",
         {{"日本語", "sed -f scr obj > res", ".sed"}}},
        {"ends inside a record keeps the whole ones", "A,a,x\r\nB,b\r\n", {{"A", "a", ".x"}}, 2},
        {"blank lines after the last record", "A,a,x\r\n\r\n\r\n", {{"A", "a", ".x"}}},
        {"blank line between records", "A,a,x\n\nB,b,y\n", {{"A", "a", ".x"}, {"", "B", ".b"}}, 2},
        {"four fields", "A,a,x,extra\nB,b,y\n", {{"A", "a", ".x"}, {"extra", "B", ".b"}}, 1},
        {"lines counted across a quoted line end", "A,\"a\nb\",x\nB,b\n", {{"A", "a\nb", ".x"}}, 3},
        {"the first wrong line is told",
         "A,a,x\nB\nC,c,x,y\n",
         {{"A", "a", ".x"}, {"B", "C", ".c"}},
         2},
        {"comma at the end", "A,a,x\nB,b,", {{"A", "a", ".x"}}, 2},
        {"unterminated quote swallows the rest",
         "A,a,x\r\nB,\"b,y\r\nC,c,z\r\n",
         {{"A", "a", ".x"}},
         2},
        {"empty file", "", {}},
        {"only a line end", "\r\n", {}},
        {"two fields only", "A,a", {}},
        {"binary bytes", QByteArray("\0\xff\xfe,\x80\0,", 7), {}},
    };
    for (const auto& c : cases) {
        test::writeBytes(path, c.file);
        // Fresh for each case, so that a kind or line recorded for an earlier file cannot show up
        // in this one.
        Failure failure;
        const LangTable t = langListRead(path, &failure);
        // No expected entries means the file held no whole record: the built-ins are returned and
        // NoEntries is recorded, even where a line also has too few fields, as in "A,a".
        if (c.langs.empty()) {
            expectBuiltins(t);
            EXPECT_EQ(failure.kind, Failure::Kind::NoEntries) << c.name;
            EXPECT_EQ(failure.path, path) << c.name;
            continue;
        }
        EXPECT_EQ(t.langs, c.langs) << c.name;
        EXPECT_EQ(t.selected, 0) << c.name;
        // A wrong field count is told beside a usable table, not instead of it: the entries above
        // were still compared in full.
        EXPECT_EQ(failure.kind, c.wrongLine ? Failure::Kind::FieldCount : Failure::Kind::None)
            << c.name;
        EXPECT_EQ(failure.line, c.wrongLine) << c.name;
        EXPECT_EQ(failure.path, c.wrongLine ? path : QString()) << c.name;
        EXPECT_EQ(test::readBytes(path), c.file) << c.name << ": the file is never written";
    }
}

} // namespace
