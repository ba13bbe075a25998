/*
 * Checks the list of titled web addresses, built in or read from a file of two-field entries.
 * Entries start at index 0 and webLast is the last index in use, not a count. When nothing exists
 * at the path, webListRead() writes the built-in list there; when something does, the tests demand
 * that it is left as it was, even if it cannot be read or holds no entry. They therefore look at
 * the returned table, the Failure and what is on disk afterwards.
 */
#include "settings/weblist.h"

#include "printers.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruvex;

namespace {

class WebListReadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(WebFileName);
};

void expectBuiltins(const WebTable& t) {
    EXPECT_EQ(t.webLast, 5);
    EXPECT_EQ(t.entries, builtinWebTable().entries);
}

TEST(BuiltinWebTable, HoldsSixTitledAddressesWithoutCommas) {
    const WebTable t = builtinWebTable();
    ASSERT_EQ(t.webLast, 5);
    const QStringList titles = {"パターンマッチと grep", "SED教室",
                                "SEDは日暮れて",         "Wikipedia -SED",
                                "AWK の第一歩",          "The GNU Awk User's Guide"};
    for (int k = 0; k <= 5; ++k) {
        EXPECT_EQ(t(k).title, titles[k]);
        // StrictMode makes QUrl reject a malformed address, where the default mode would try to
        // repair it.
        const QUrl url(t(k).url, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid()) << k;
        EXPECT_EQ(url.scheme(), "https") << k;
        EXPECT_FALSE(url.host().isEmpty()) << k;
        // The list is written without quoting, so a comma in an address would split it into two
        // fields on the next read.
        EXPECT_FALSE(t(k).url.contains(u',') || t(k).url.contains(u'"')) << k;
    }
    EXPECT_TRUE(t(3).url.startsWith("https://ja.wikipedia.org/wiki/"));
    // path() decodes percent escapes, so the readable form can be compared however the address
    // spells it.
    EXPECT_EQ(QUrl(t(3).url).path(), "/wiki/Sed_(コンピュータ)");
    for (int k = 6; k < WebTable::Size; ++k)
        EXPECT_EQ(t(k), WebEntry{});
}

TEST_F(WebListReadTest, MissingFileIsWrittenAndReadsBackTheSame) {
    ASSERT_TRUE(dir.isValid());
    Failure failure;
    expectBuiltins(webListRead(path, &failure));
    EXPECT_FALSE(failure) << failure.reason.toStdString();

    const WebTable b = builtinWebTable();
    QByteArray want;
    for (int k = 0; k <= 5; ++k)
        want += b(k).title.toUtf8() + "\n" + b(k).url.toUtf8() + "\n";
    const QByteArray written = test::readBytes(path);
    EXPECT_EQ(written, want);
    EXPECT_EQ(written.count('\n'), 12);

    // This time the file exists, so the list goes through the parser, which shows that the
    // built-in entries survive their own file format.
    expectBuiltins(webListRead(path, &failure));
    EXPECT_FALSE(failure);
    EXPECT_EQ(test::readBytes(path), written);
}

TEST_F(WebListReadTest, WriteFailureIsReportedAndTheListUsed) {
    Failure failure;
    // The parent folders do not exist, so the file is missing and cannot be created either; the
    // caller still gets a usable table.
    expectBuiltins(webListRead(dir.filePath("no/such/folder/Ruvex.cf3"), &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
    EXPECT_EQ(failure.path, dir.filePath("no/such/folder/Ruvex.cf3"));
    EXPECT_FALSE(failure.reason.isEmpty());
}

TEST_F(WebListReadTest, SomethingElseByThatNameIsNotReplaced) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(WebFileName));
    Failure failure;
    expectBuiltins(webListRead(path, &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::NotRegular);
    EXPECT_EQ(failure.path, path);
    EXPECT_TRUE(QFileInfo(path).isDir());

    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    expectBuiltins(webListRead(fifo, &failure));
    // Renaming a new file over this name would have left a regular file here.
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    // QFileInfo::exists() follows links, so a dangling link looks like a missing file. Writing
    // through it would create its target and replacing it would lose the link; both are checked
    // below.
    const QString dangling = dir.filePath("link");
    ASSERT_EQ(symlink("nowhere", dangling.toLocal8Bit().constData()), 0);
    expectBuiltins(webListRead(dangling, &failure));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

// Root reads every file, so run as root the outer test lays the file out and runs the inner
// test again as "nobody" through setpriv.
const char* const UnreadableVariable = "RUVEX_UNREADABLE_WEBLIST";
const QByteArray UserList = "mine\nhttps://example.org/\n";

// Does its work in the child process, which gets the path through the environment. In an ordinary
// run the variable is unset and the test skips itself.
TEST(AsNobodyWebList, UnreadableFileIsNotOverwritten) {
    const QString path = qEnvironmentVariable(UnreadableVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "started by WebListReadTest.UnreadableFileIsNotOverwritten";
    Failure failure;
    expectBuiltins(webListRead(path, &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Read);
}

TEST_F(WebListReadTest, UnreadableFileIsNotOverwritten) {
    if (!qEnvironmentVariableIsEmpty(UnreadableVariable))
        GTEST_SKIP();
    // Writable by all, readable by nobody, in a folder where anybody may replace it.
    test::writeBytes(path, UserList);
    // These modes would let an overwrite or a replacement succeed, so unchanged bytes at the end
    // show that none was tried, not that permission was lacking.
    ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0222), 0);
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    if (geteuid() != 0) {
        Failure failure;
        expectBuiltins(webListRead(path, &failure));
        EXPECT_TRUE(failure);
    } else {
        QProcessEnvironment env;
        env.insert(UnreadableVariable, path);
        const auto inner = test::runSelfAsNobody("AsNobodyWebList.*", env);
        EXPECT_EQ(inner.exitCode, 0) << inner.output.toStdString();
        // GoogleTest also exits with 0 when a test is skipped or the filter matches nothing, so
        // the output has to show that one test passed.
        EXPECT_TRUE(inner.output.contains("[  PASSED  ] 1 test")) << inner.output.toStdString();
    }
    // Gives the owner read access again, without which the content could not be compared unless
    // run as root.
    ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(test::readBytes(path), UserList);
}

// Numbers start at 0 like the table's: 25 entries are T0 to T24, of which T0 to T20 are kept.
QByteArray manyEntries(int count) {
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b += "T" + QByteArray::number(i) + "\r\nhttps://example.org/" + QByteArray::number(i) +
             "\r\n";
    return b;
}

std::vector<WebEntry> manyWebs(int count) {
    std::vector<WebEntry> v;
    for (int i = 0; i < count; ++i)
        v.push_back(
            {QStringLiteral("T%1").arg(i), QStringLiteral("https://example.org/%1").arg(i)});
    return v;
}

TEST_F(WebListReadTest, ReadsEntriesByTheFieldRule) {
    struct Case {
        const char* name;
        QByteArray file;
        std::vector<WebEntry> webs; // empty: the built-in list
    };
    const std::vector<Case> cases = {
        {"one entry", "Title\r\nhttps://a.example/\r\n", {{"Title", "https://a.example/"}}},
        {"one entry, no final line end",
         "Title\nhttps://a.example/",
         {{"Title", "https://a.example/"}}},
        {"25 entries give webLast 20", manyEntries(25), manyWebs(21)},
        {"exactly 21", manyEntries(21), manyWebs(21)},
        {"title and address on one line",
         "A,https://a/\r\nB\r\nhttps://b/\r\n",
         {{"A", "https://a/"}, {"B", "https://b/"}}},
        {"unquoted comma shifts",
         "Sed, the editor\r\nhttps://s/\r\nAwk\r\nhttps://k/\r\n",
         {{"Sed", "the editor"}, {"https://s/", "Awk"}}},
        {"quoted comma kept",
         "\"Sed, the editor\"\r\nhttps://s/\r\n",
         {{"Sed, the editor", "https://s/"}}},
        {"odd number of fields drops the lone title",
         "A\r\nhttps://a/\r\nB\r\n",
         {{"A", "https://a/"}}},
        {"blank line is an empty field",
         "A\r\n\r\nB\r\nhttps://b/\r\n",
         {{"A", ""}, {"B", "https://b/"}}},
        {"non-ASCII",
         "ＡＷＫ入門\nhttps://例え.jp/ページ\n",
         {{"ＡＷＫ入門", "https://例え.jp/ページ"}}},
        {"byte order mark dropped",
         "\xEF\xBB\xBF"
         "A,https://a/",
         {{"A", "https://a/"}}},
        {"empty file", "", {}},
        {"one title only", "lonely\r\n", {}},
        {"unterminated quote", "\"A\r\nhttps://a/\r\n", {}},
    };
    for (const auto& c : cases) {
        test::writeBytes(path, c.file);
        Failure failure;
        const WebTable t = webListRead(path, &failure);
        EXPECT_EQ(test::readBytes(path), c.file) << c.name << ": an existing file is left alone";
        // The built-in list is returned here but, as the check above shows, not written over the
        // file.
        if (c.webs.empty()) {
            expectBuiltins(t);
            EXPECT_EQ(failure.kind, Failure::Kind::NoEntries) << c.name;
            continue;
        }
        EXPECT_FALSE(failure) << c.name;
        // With entries from 0, 21 of them give webLast 20. A mismatch has to stop the test, as a
        // larger webLast would make the loop below read past the end of c.webs.
        ASSERT_EQ(t.webLast, static_cast<qint16>(c.webs.size() - 1)) << c.name;
        for (int i = 0; i < WebTable::Size; ++i) {
            const WebEntry want = i <= t.webLast ? c.webs[static_cast<std::size_t>(i)] : WebEntry{};
            EXPECT_EQ(t(i), want) << c.name << " entry " << i;
        }
    }
}

} // namespace
