/*
 * Checks the table of languages, built in or read from a file of three-field records: name,
 * command and extension. The file tests write bytes to a temporary file, read them with
 * langListRead() and compare the table and the Failure. The built-in table is the fallback:
 * without a failure when the file is missing, with NoEntries when it exists but holds no whole
 * record. Entry 0 stays empty, so languages start at 1 and langCount is also the last index in
 * use.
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
    // Members are initialized in the order they are declared, so dir has to stay above path.
    QString path = dir.filePath(LangFileName);
};

// Compares the whole array, so fields left over from a partly read record would be noticed as
// well.
void expectBuiltins(const LangTable& t) {
    const LangTable b = builtinLangTable();
    EXPECT_EQ(t.langCount, 3);
    EXPECT_EQ(t.entries, b.entries);
}

TEST(BuiltinLangTable, IsSedGrepGawk) {
    const LangTable t = builtinLangTable();
    EXPECT_EQ(t.langCount, 3);
    EXPECT_EQ(t(0), LangEntry{});
    EXPECT_EQ(t(1), (LangEntry{"SED", "sed -f scr obj > res", ".sed"}));
    EXPECT_EQ(t(2), (LangEntry{"GREP", "grep com obj > res", ".grep"}));
    EXPECT_EQ(t(3), (LangEntry{"GAWK", "gawk -f scr obj > res", ".awk"}));
    for (int i = 4; i < LangTable::Size; ++i)
        EXPECT_EQ(t(i), LangEntry{});
}

TEST_F(LangListReadTest, MissingFileGivesBuiltinsAndCreatesNothing) {
    ASSERT_TRUE(dir.isValid());
    Failure failure;
    expectBuiltins(langListRead(path, &failure));
    EXPECT_FALSE(failure);
    // This reader leaves the disk alone, whereas webListRead() writes its built-in list when the
    // file is missing.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(LangListReadTest, FolderByThatNameCountsAsMissing) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(LangFileName));
    expectBuiltins(langListRead(path));
}

struct LangCase {
    const char* name;
    QByteArray file;
    std::vector<LangEntry> langs; // entries 1..langCount; empty: the built-ins
    int wrongLine = 0;            // the line told for its number of fields
};

// The file has the extension without a dot and manyEntries() expects it with one, because the
// reader adds it: e1 becomes .e1.
QByteArray manyLangs(int count) {
    QByteArray b;
    for (int i = 1; i <= count; ++i)
        b += "L" + QByteArray::number(i) + ",cmd" + QByteArray::number(i) + " obj > res,e" +
             QByteArray::number(i) + "\r\n";
    return b;
}

std::vector<LangEntry> manyEntries(int count) {
    std::vector<LangEntry> v;
    for (int i = 1; i <= count; ++i)
        v.push_back({QStringLiteral("L%1").arg(i), QStringLiteral("cmd%1 obj > res").arg(i),
                     QStringLiteral(".e%1").arg(i)});
    return v;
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
        Failure failure;
        const LangTable t = langListRead(path, &failure);
        // The failure names the file even though a complete table comes back, so a caller can use
        // the table and still report the problem.
        if (c.langs.empty()) {
            expectBuiltins(t);
            EXPECT_EQ(failure.kind, Failure::Kind::NoEntries) << c.name;
            EXPECT_EQ(failure.path, path) << c.name;
            continue;
        }
        // Has to stop the test on a mismatch: with a larger langCount the loop below would index
        // past the end of c.langs.
        ASSERT_EQ(t.langCount, static_cast<qint16>(c.langs.size())) << c.name;
        EXPECT_EQ(t(0), LangEntry{}) << c.name;
        // Covers the unused entries too, which have to equal a default LangEntry. Language i is at
        // c.langs[i - 1], as the vector has no counterpart to the empty entry 0.
        for (int i = 1; i < LangTable::Size; ++i) {
            const LangEntry expected =
                i <= t.langCount ? c.langs[static_cast<std::size_t>(i - 1)] : LangEntry{};
            EXPECT_EQ(t(i), expected) << c.name << " entry " << i;
        }
        // A wrong number of fields does not discard the table; the records are returned along with
        // the line and path to report. Without a wrong line the failure has to stay at its
        // defaults.
        EXPECT_EQ(failure.kind, c.wrongLine ? Failure::Kind::FieldCount : Failure::Kind::None)
            << c.name;
        EXPECT_EQ(failure.line, c.wrongLine) << c.name;
        EXPECT_EQ(failure.path, c.wrongLine ? path : QString()) << c.name;
        EXPECT_EQ(test::readBytes(path), c.file) << c.name << ": the file is never written";
    }
}

} // namespace
