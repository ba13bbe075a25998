#include "ui/commands/webcommands.h"

#include "ui/commands/launchwatch.h"

#include "support/testutil.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace ruvex;

namespace {

// Stands in for the desktop: records every address handed to it instead of opening it.
// The desktop calls a handler's method by name; the signal anchorClicked(QUrl) of a text
// browser is such a method, so the recorder needs no meta-object of its own.
class UrlRecorder {
public:
    // The desktop's call to anchorClicked emits the signal, and the lambda appends the address to
    // the list. The list is declared before the browser and so destroyed after it, which means the
    // connection is gone before the list is.
    UrlRecorder() {
        QObject::connect(&target, &QTextBrowser::anchorClicked, &target,
                         [this](const QUrl& url) { opened << url; });
    }
    void handle(const QString& scheme) {
        QDesktopServices::setUrlHandler(scheme, &target, "anchorClicked");
    }
    // A handler the desktop cannot call: openUrl then fails.
    void breakHandler(const QString& scheme) {
        QDesktopServices::setUrlHandler(scheme, &target, "noSuchMethod");
    }
    QList<QUrl> opened;

private:
    QTextBrowser target;
};

class DesktopTest : public ::testing::Test {
protected:
    // No xdg-open on the PATH: the addresses go to Qt's desktop services, and their handlers.
    void SetUp() override {
        savedPath = qgetenv("PATH");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("PATH", QFile::encodeName(noOpener.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        for (const char* scheme : {"http", "https", "file"})
            recorder.handle(QString::fromLatin1(scheme));
    }
    void TearDown() override {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        qputenv("PATH", savedPath);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    QTemporaryDir noOpener, runtime;
    QByteArray savedPath, savedRuntime;
    QStringList openedUrls() const {
        QStringList list;
        for (const QUrl& u : recorder.opened)
            list << u.toString();
        return list;
    }
    UrlRecorder recorder;
};

// webLast is the index of the last entry, not a count: six entries give 5 and an empty list gives
// -1. Loops running up to and including webLast then do nothing for an empty table.
WebTable tableOf(const std::vector<WebEntry>& entries) {
    WebTable t;
    for (std::size_t i = 0; i < entries.size(); ++i)
        t(static_cast<int>(i)) = entries[i];
    t.webLast = static_cast<qint16>(entries.size()) - 1;
    return t;
}

// Where a page handed to the desktop sends the browser on to: the address of its refresh, which
// its link repeats; empty when it sends nowhere, or where the address holds a character that
// would mean something to HTML or to the refresh.
QUrl followed(const QString& path) {
    const QString page = QString::fromUtf8(test::readBytes(path));
    const QRegularExpression refresh(
        QStringLiteral(R"re(<meta http-equiv="refresh" content="0; url=([^"]*)">)re"));
    const QRegularExpression link(QStringLiteral(R"re(<a href="([^"]*)">)re"));
    const QRegularExpressionMatch r = refresh.match(page);
    const QRegularExpressionMatch l = link.match(page);
    if (!r.hasMatch() || !l.hasMatch() || r.captured(1) != l.captured(1))
        return {};
    const QString address = r.captured(1);
    if (!QRegularExpression(QStringLiteral("^file:///[A-Za-z0-9._~/%-]*#[A-Za-z0-9_-]+$"))
             .match(address)
             .hasMatch())
        return {};
    return QUrl(address, QUrl::StrictMode);
}

// What the menu shows for an item: "&&" is one "&", a single "&" marks the access key.
QString shownText(const QAction* a) {
    QString shown;
    const QString t = a->text();
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Skips the marker and lets the character after it through, whatever it is: "Q&&A" becomes
        // "Q&A", while "Q&A" would become "QA". An "&" at the very end has nothing to mark and is
        // kept.
        if (t[i] == QLatin1Char('&') && i + 1 < t.size())
            ++i;
        shown += t[i];
    }
    return shown;
}

// ---- Web reference menu -------------------------------------------------------------------

TEST_F(DesktopTest, WebMenuHoldsEveryEntryInFileOrderAndEachOpensItsOwnAddress) {
    // The two equal titles have different addresses, so an item that found its entry by title
    // would open the wrong page. The titles with "&" must be shown literally, and an empty title
    // still gets an item.
    const WebTable webs = tableOf({
        {"パターンマッチと grep", "https://example.org/grep"},
        {"Q&A", "https://example.org/qa"},
        {"同じ題", "https://example.org/same-1"},
        {"同じ題", "https://example.org/same-2"},
        {"R&&D & more", "http://example.org/rd"},
        {"", "https://example.org/untitled"},
    });
    QMenu menu;
    QAction* firstItem = menu.addAction(QStringLiteral("dummy"));
    std::vector<int> clicked;
    // The callback receives the entry's index, which is recorded before the address is looked up
    // in the table. A wrong index therefore shows in both the click list and the opened addresses.
    webMenuSet(&menu, webs, [&](int p) {
        clicked.push_back(p);
        webPageOpen(webs(p).url);
    });

    const QList<QAction*> items = menu.actions();
    // Six entries must give six items, not seven, because the item already in the menu is reused.
    // The check stops the test on a mismatch, since the loop below indexes items by entry.
    ASSERT_EQ(items.size(), webs.webLast + 1);
    EXPECT_EQ(items[0], firstItem) << "the window's own item becomes item 0";
    for (int p = 0; p <= webs.webLast; ++p) {
        EXPECT_EQ(shownText(items[p]), webs(p).title) << p;
        // A title put into the menu unescaped would turn its "&" into an access key: "Q&A" would
        // answer to Alt+A.
        EXPECT_TRUE(QKeySequence::mnemonic(items[p]->text()).isEmpty()) << p;
        items[p]->trigger();
    }
    EXPECT_EQ(clicked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    QStringList expected;
    for (int p = 0; p <= webs.webLast; ++p)
        expected << webs(p).url;
    EXPECT_EQ(openedUrls(), expected);
}

// The callback only records indices, so no desktop handler is needed here. The sizes cover both
// ends of the table: a full list of WebTable::Size entries, and no entries, where even the
// placeholder has to go.
TEST(WebMenuSet, SizesAndRebuilds) {
    struct Case {
        const char* name;
        bool placeholder;
        int entries;
    };
    const Case cases[] = {
        {"one entry reuses the placeholder", true, 1},
        {"no placeholder in the menu", false, 3},
        {"a full list", true, WebTable::Size},
        {"no entry leaves no item", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WebEntry> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.push_back(
                {QStringLiteral("t%1").arg(i), QStringLiteral("https://e.org/%1").arg(i)});
        QMenu menu;
        if (c.placeholder)
            menu.addAction(QStringLiteral("dummy"));
        std::vector<int> clicked;
        webMenuSet(&menu, tableOf(entries), [&](int p) { clicked.push_back(p); });
        ASSERT_EQ(menu.actions().size(), c.entries);
        for (QAction* a : menu.actions())
            a->trigger();
        std::vector<int> expected;
        for (int i = 0; i < c.entries; ++i)
            expected.push_back(i);
        EXPECT_EQ(clicked, expected);
    }
}

// The second table is shorter than the first, so the third item must disappear as well as the
// first two change. If a reused item kept its old connection, one click would also reach the first
// callback and fill its list.
TEST(WebMenuSet, BuildingAgainReplacesTheItemsAndClicksOnce) {
    QMenu menu;
    menu.addAction(QStringLiteral("dummy"));
    std::vector<int> first, second;
    webMenuSet(
        &menu,
        tableOf({{"a", "https://e.org/a"}, {"b", "https://e.org/b"}, {"c", "https://e.org/c"}}),
        [&](int p) { first.push_back(p); });
    webMenuSet(&menu, tableOf({{"x", "https://e.org/x"}, {"y", "https://e.org/y"}}),
               [&](int p) { second.push_back(p); });
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("x"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("y"));
    items[0]->trigger();
    items[1]->trigger();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<int>{0, 1}));
}

// ---- Web pages --------------------------------------------------------------------------------

TEST_F(DesktopTest, NavigateHandsOnlyWebPagesAndLocalFilesToTheDesktop) {
    struct Case {
        QString address;
        QString opened; // empty: refused
    };
    const Case cases[] = {
        {"https://example.org/a", "https://example.org/a"},
        {"http://example.org/", "http://example.org/"},
        {"HTTPS://Example.org/x", "https://example.org/x"},
        {"  https://example.org/trim  ", "https://example.org/trim"},
        {"https://ja.example.org/wiki/Sed_(コンピュータ)",
         "https://ja.example.org/wiki/Sed_(コンピュータ)"},
        {"file:///tmp/ref.html", "file:///tmp/ref.html"},
        {"www.example.org/page", "http://www.example.org/page"},
        {"javascript:alert(1)", ""},
        {"JavaScript:alert(1)", ""},
        {"data:text/html,<b>x</b>", ""},
        {"ftp://example.org/f", ""},
        {"someapp://run?x=1", ""},
        {"mailto:a@example.org", ""},
        {"http://", ""},
        {"", ""},
        {"   ", ""},
    };
    // Refused schemes reach the recorder too if they are handed on at all.
    const QStringList otherSchemes{"javascript", "data", "ftp", "someapp", "mailto"};
    for (const QString& scheme : otherSchemes)
        recorder.handle(scheme);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // The recorder lives as long as the test, so it is emptied for each case; otherwise the
        // size check would count addresses from earlier cases.
        recorder.opened.clear();
        QString error;
        const bool ok = webPageOpen(c.address, &error);
        if (c.opened.isEmpty()) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(recorder.opened.isEmpty());
            EXPECT_FALSE(error.isEmpty());
            // The message must quote the address as it was passed in, before trimming or any
            // change of case.
            EXPECT_TRUE(error.contains(c.address));
        } else {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(error.isEmpty());
            ASSERT_EQ(recorder.opened.size(), 1);
            EXPECT_EQ(recorder.opened[0], QUrl(c.opened));
        }
    }
    // TearDown only knows the three schemes from SetUp, so the extra ones have to be removed here.
    for (const QString& scheme : otherSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// Two calls in a row must give two records in call order, so the second page does not replace the
// first or get dropped.
TEST_F(DesktopTest, EveryPageGoesToTheDesktop) {
    EXPECT_TRUE(webPageOpen(QString::fromUtf8(HomePageUrl)));
    EXPECT_TRUE(webPageOpen(QStringLiteral("https://example.org/2")));
    EXPECT_EQ(openedUrls(), (QStringList{QString::fromUtf8(HomePageUrl), "https://example.org/2"}));
}

// Setting a handler for https replaces the working one from SetUp. The address is acceptable in
// itself, so the message checked here comes from the failed opening and not from a refusal.
TEST_F(DesktopTest, DesktopThatCannotOpenGivesMessage) {
    // A handler the desktop cannot call makes openUrl fail.
    recorder.breakHandler(QStringLiteral("https"));
    QString error;
    EXPECT_FALSE(webPageOpen(QStringLiteral("https://example.org/x"), &error));
    EXPECT_EQ(error, QStringLiteral("ブラウザを開けませんでした: https://example.org/x"));
    EXPECT_TRUE(recorder.opened.isEmpty());
}

// Strict mode makes QUrl reject a malformed address instead of repairing it, so a typing error in
// the constant shows up as an invalid URL.
TEST(HomePage, IsAWebPageOfTheProject) {
    const QUrl url(QString::fromUtf8(HomePageUrl), QUrl::StrictMode);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(url.toString().contains(QStringLiteral("ruvex")));
}

// ---- Help -----------------------------------------------------------------------------------

TEST_F(DesktopTest, HelpOpensTheCompiledHelpElseTheHtmlHelp) {
    struct Case {
        const char* name;
        bool chm;
        bool html;
        const char* opened; // file under the program folder, or nullptr
    };
    const Case cases[] = {
        {"HTML help only", false, true, HtmlHelpFileName},
        {"compiled help first", true, true, HelpFileName},
        {"compiled help alone", true, false, HelpFileName},
        {"no help at all", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.opened.clear();
        // A new folder for each case keeps the help files of one case from being found in the
        // next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The file names are appended directly to this path, here and in the expected URL, so it
        // has to end in a slash.
        const QString appDir = dir.path() + QLatin1Char('/');
        if (c.chm)
            test::writeBytes(appDir + HelpFileName, "chm");
        if (c.html) {
            ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("help")));
            test::writeBytes(appDir + HtmlHelpFileName, "<html></html>");
        }
        QString error;
        const bool ok = helpOpen(appDir, &error);
        if (c.opened) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(error.isEmpty());
            ASSERT_EQ(recorder.opened.size(), 1);
            EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(appDir + c.opened));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(recorder.opened.isEmpty());
            // With neither file present, the message names the HTML help, the second of the two
            // choices.
            EXPECT_TRUE(error.contains(QStringLiteral("help/index.html")));
        }
    }
}

// An entry of the quick references opens its page at its anchor, past the compiled help: the
// desktop is given a page of the runtime folder that sends the browser on to the entry (a file
// address's anchor does not get through the opener); the same entry reuses its page. An entry
// whose page is not shipped, or that would lead out of the help's folder, opens the help.
TEST_F(DesktopTest, HelpEntryOpensItsPageAtItsAnchor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appDir = dir.path() + QLatin1Char('/');
    test::writeBytes(appDir + HelpFileName, "chm");
    ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("help")));
    test::writeBytes(appDir + HtmlHelpFileName, "<html></html>");
    test::writeBytes(appDir + "help/sed.html", "<html></html>");
    test::writeBytes(appDir + "outside.html", "<html></html>");
    QUrl entryUrl = QUrl::fromLocalFile(appDir + "help/sed.html");
    entryUrl.setFragment(QStringLiteral("cmd-s"));
    QUrl otherUrl = entryUrl;
    otherUrl.setFragment(QStringLiteral("re-plus"));
    const struct {
        const char* entry;
        QUrl opened;   // the address the desktop is given
        QUrl followed; // where that page sends the browser on to; empty: it is the page itself
    } cases[] = {
        {"sed.html#cmd-s", {}, entryUrl},
        {"sed.html#cmd-s", {}, entryUrl},
        {"sed.html#re-plus", {}, otherUrl},
        {"sed.html", QUrl::fromLocalFile(appDir + "help/sed.html"), {}},
        {"gawk.html#fn-gsub", QUrl::fromLocalFile(appDir + HelpFileName), {}},
        {"../outside.html#a", QUrl::fromLocalFile(appDir + HelpFileName), {}},
        {"", QUrl::fromLocalFile(appDir + HelpFileName), {}},
    };
    QStringList pages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        recorder.opened.clear();
        QString error;
        EXPECT_TRUE(helpOpen(appDir, &error, {}, QString::fromUtf8(c.entry)));
        ASSERT_EQ(recorder.opened.size(), 1);
        const QUrl opened = recorder.opened[0];
        if (c.followed.isEmpty()) {
            EXPECT_EQ(opened, c.opened);
            continue;
        }
        ASSERT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
        EXPECT_FALSE(opened.hasFragment());
        EXPECT_TRUE(opened.toLocalFile().startsWith(runtime.path() + u'/'))
            << opened.toString().toStdString();
        EXPECT_EQ(followed(opened.toLocalFile()), c.followed);
        if (!pages.contains(opened.toLocalFile()))
            pages << opened.toLocalFile();
    }
    EXPECT_EQ(pages.size(), 2) << pages.join(u' ').toStdString();
}

// The path of the help and an entry taken from a script never make the page that sends the
// browser on say anything but the entry's address: every character of the path that would mean
// something to HTML, to the refresh or to an address arrives as itself; an anchor that is not a
// plain name opens its page at the top, with nothing of it written.
TEST_F(DesktopTest, HelpEntryPageCannotBeInjected) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appDir = dir.path() + QStringLiteral("/a\"b<c>'d;e#f %g&h?i=j\\k/");
    ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("help")));
    test::writeBytes(appDir + HtmlHelpFileName, "<html></html>");
    test::writeBytes(appDir + "help/sed.html", "<html></html>");

    QString error;
    ASSERT_TRUE(helpOpen(appDir, &error, {}, QStringLiteral("sed.html#cmd-s")));
    ASSERT_EQ(recorder.opened.size(), 1);
    const QUrl followedUrl = followed(recorder.opened[0].toLocalFile());
    // (The address percent-encodes what QUrl leaves as it is: compared as the file it names.)
    EXPECT_EQ(followedUrl.toLocalFile(), appDir + "help/sed.html")
        << followedUrl.toString().toStdString();
    EXPECT_EQ(followedUrl.fragment(), "cmd-s");

    for (const char* entry :
         {"sed.html#x\"><script>alert(1)</script>", "sed.html#a b", "sed.html#a'$(touch pwned)'",
          "sed.html#%22", "sed.html#a;url=x", "sed.html#\n", "sed.html#cmd-s\n"}) {
        SCOPED_TRACE(entry);
        recorder.opened.clear();
        ASSERT_TRUE(helpOpen(appDir, &error, {}, QString::fromUtf8(entry)));
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(appDir + "help/sed.html"));
    }
    // One page in the runtime folder, the entry's: none of the others was written.
    QStringList written;
    QDirIterator it(runtime.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    EXPECT_EQ(followed(written[0]).toLocalFile(), appDir + "help/sed.html");
}

// The folder of those pages, where another put something in its place (a link to elsewhere, a
// file): nothing is written through it, and the entry's page opens at its top.
TEST_F(DesktopTest, HelpEntryPageIsNeverWrittenThroughAnotherFolder) {
    QTemporaryDir dir, elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const QString appDir = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("help")));
    test::writeBytes(appDir + "help/sed.html", "<html></html>");
    QString error;
    ASSERT_TRUE(helpOpen(appDir, &error, {}, QStringLiteral("sed.html#cmd-s")));
    ASSERT_EQ(recorder.opened.size(), 1);
    const QString folder = QFileInfo(recorder.opened[0].toLocalFile()).path();
    ASSERT_NE(folder, QFileInfo(appDir + "help/sed.html").path());
    ASSERT_TRUE(QDir(folder).removeRecursively());

    for (const char* planted : {"link", "file"}) {
        SCOPED_TRACE(planted);
        QFile::remove(folder);
        if (QByteArray(planted) == "link")
            ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
        else
            test::writeBytes(folder, "not a folder");
        recorder.opened.clear();
        ASSERT_TRUE(helpOpen(appDir, &error, {}, QStringLiteral("sed.html#cmd-s")));
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(appDir + "help/sed.html"));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
}

// Both help names exist here, but as folders. A check for mere existence would accept them and
// hand a folder to the desktop, so helpOpen has to ask for a file.
TEST_F(DesktopTest, HelpFolderInsteadOfFileIsMissingHelp) {
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("Ruvex.chm")));
    ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("help/index.html")));
    QString error;
    EXPECT_FALSE(helpOpen(appDir, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(recorder.opened.isEmpty());
}

// ---- Programs that start, then fail ---------------------------------------------------------

// A fake opener or terminal on a PATH of its own; each call it takes is a line in `calls`.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid() && work.isValid() && runtime.isValid());
        savedPath = qgetenv("PATH");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    void addFake(const QString& name, const QByteArray& then) {
        const QString path = bin.filePath(name);
        test::writeBytes(path, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                   QFile::encodeName(calls()) + "'\n" + then + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString calls() const { return work.filePath("calls"); }
    QStringList called() const {
        return QString::fromUtf8(test::readBytes(calls())).split('\n', Qt::SkipEmptyParts);
    }
    // The message told later, once one is.
    QString toldLater(QStringList& told) {
        (void)QTest::qWaitFor([&] { return !told.isEmpty(); }, 10000);
        return told.isEmpty() ? QString() : told.first();
    }

    QTemporaryDir bin, work, runtime;
    QByteArray savedPath, savedRuntime;
};

// How a started program ends within its first seconds, as its status or signal says.
TEST_F(LaunchTest, TheEndOfAStartedProgramIsTold) {
    const struct {
        const char* then;
        bool failed;
        bool signalled;
        int status;
    } cases[] = {
        {"exit 0", false, false, 0},
        {"exit 3", true, false, 3},
        {"kill -SEGV $$", true, true, SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        addFake("prog", c.then);
        std::optional<LaunchEnd> end;
        ASSERT_TRUE(programLaunch(bin.filePath("prog"), {"x"}, work.path(),
                                  [&](const LaunchEnd& e) { end = e; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return end.has_value(); }, 10000));
        EXPECT_FALSE(end->running);
        EXPECT_EQ(end->failed(), c.failed);
        EXPECT_EQ(end->signalled, c.signalled);
        EXPECT_EQ(end->status, c.status);
    }
    EXPECT_FALSE(programLaunch(work.filePath("missing"), {}, {}, [](const LaunchEnd&) {}));
}

// xdg-open that finds no browser ends with status 3 after the start went well: the failure is
// told, later, in the window's words.
TEST_F(LaunchTest, AnOpenerThatFailsAfterItsStartIsTold) {
    addFake("xdg-open", "exit 3");
    QStringList told;
    QString error;
    ASSERT_TRUE(webPageOpen("https://example.org/x", &error,
                            [&](const QString& message) { told << message; }));
    EXPECT_EQ(toldLater(told), "ブラウザを開けませんでした: https://example.org/x (xdg-open: "
                               "開くプログラム (ブラウザなど) がありません (終了状態 3))");
    EXPECT_EQ(called(), QStringList{"https://example.org/x"});

    // The compiled help that no viewer takes leaves the HTML help; its failure too is told.
    QTemporaryDir share;
    const QString appDir = share.path() + '/';
    test::writeBytes(appDir + HelpFileName, "chm");
    ASSERT_TRUE(QDir(appDir).mkpath("help"));
    test::writeBytes(appDir + HtmlHelpFileName, "<html></html>");
    QFile::remove(calls());
    told.clear();
    ASSERT_TRUE(helpOpen(appDir, &error, [&](const QString& message) { told << message; }));
    EXPECT_EQ(toldLater(told), "ヘルプを開けませんでした: " + appDir + HtmlHelpFileName +
                                   " (xdg-open: 開くプログラム (ブラウザなど) がありません "
                                   "(終了状態 3))");
    EXPECT_EQ(called(), (QStringList{appDir + HelpFileName, appDir + HtmlHelpFileName}));

    // An entry of the help goes to the opener as the page's address with its anchor.
    test::writeBytes(appDir + "help/sed.html", "<html></html>");
    QFile::remove(calls());
    told.clear();
    ASSERT_TRUE(helpOpen(
        appDir, &error, [&](const QString& message) { told << message; }, "sed.html#cmd-s"));
    EXPECT_EQ(toldLater(told), "ヘルプを開けませんでした: " + appDir + "help/sed.html" +
                                   " (xdg-open: 開くプログラム (ブラウザなど) がありません "
                                   "(終了状態 3))");
    // The opener gets a local page of its own, which it hands on as it is, and that page sends
    // the browser on to the entry.
    QUrl entryUrl = QUrl::fromLocalFile(appDir + "help/sed.html");
    entryUrl.setFragment(QStringLiteral("cmd-s"));
    ASSERT_EQ(called().size(), 1);
    EXPECT_TRUE(called()[0].startsWith(u'/')) << called()[0].toStdString();
    EXPECT_FALSE(called()[0].contains(u'#'));
    EXPECT_EQ(followed(called()[0]), entryUrl);

    // A terminal that crashes at its start.
    addFake("x-terminal-emulator", "kill -SEGV $$");
    told.clear();
    ASSERT_TRUE(promptOpen(work.path(), &error, [&](const QString& message) { told << message; }));
    EXPECT_EQ(toldLater(told),
              "端末を開けませんでした: x-terminal-emulator が起動直後にシグナル 11 で終わりました");
}

// ---- Prompt ---------------------------------------------------------------------------------

// Fake terminals on a PATH of their own. Each run writes one record: its name, its working
// folder and its arguments, then "END", and exits at once. Shell builtins only, since the
// PATH holds nothing else.
class PromptTest : public ::testing::Test {
protected:
    // The folder name holds a space, non-ASCII characters and "$$", which a shell would replace
    // with its process number. A path that went through a shell unquoted would thus arrive
    // changed. PATH is saved before it is overwritten, and with only the fake folder on it no
    // installed terminal can be picked.
    void SetUp() override {
        ASSERT_TRUE(bin.isValid() && records.isValid() && work.isValid());
        folder = work.path() + QStringLiteral("/作業 $$ dir");
        ASSERT_TRUE(QDir().mkpath(folder));
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        qputenv("RUVEX_FAKE_TERMINAL_RECORDS", QFile::encodeName(records.path()));
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        qunsetenv("RUVEX_FAKE_TERMINAL_RECORDS");
    }

    void addFake(const QString& name, const QByteArray& body = {}) {
        const QString path = bin.path() + QLatin1Char('/') + name;
        // The redirection creates the record file before the script has finished writing, which is
        // why a closing "END" is needed. "$$" in the file name is the script's process number, so
        // terminals running side by side write to different files. A body passed by the caller
        // replaces this script entirely.
        test::writeBytes(
            path, body.isEmpty()
                      ? QByteArray("#!/bin/sh\n"
                                   "{ printf '%s\\n' \"${0##*/}\"; pwd;\n"
                                   "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done;\n"
                                   "  echo END; } > \"$RUVEX_FAKE_TERMINAL_RECORDS/rec.$$\"\n")
                      : body);
        // Without the execute permission the file could not be started as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Complete records (name, folder, arguments...), once there are `count` of them.
    QList<QStringList> waitRecords(int count) {
        QList<QStringList> found;
        (void)QTest::qWaitFor(
            [&] {
                // The condition runs repeatedly and reads the whole folder each time, so records
                // from the previous round must go or they would be counted twice.
                found.clear();
                for (const QFileInfo& f : QDir(records.path()).entryInfoList(QDir::Files)) {
                    QStringList lines =
                        QString::fromUtf8(test::readBytes(f.filePath())).split('\n');
                    // A finished record "name\nfolder\nEND\n" splits into four parts, the last one
                    // empty, so "END" is second from the end and mid(0, 2) keeps name and folder.
                    // The size is tested first to keep the index valid for a file that is still
                    // empty.
                    if (lines.size() >= 3 && lines.at(lines.size() - 2) == QLatin1String("END"))
                        found << lines.mid(0, lines.size() - 2);
                }
                return found.size() >= count;
            },
            10000);
        // After ten seconds the records found so far are returned, perhaps fewer than asked for,
        // so callers check the size before using them.
        return found;
    }

    // The shell reports its working folder with symbolic links resolved, so that line is compared
    // with this path. Arguments carry the folder as it was passed to promptOpen.
    QString canonicalFolder() const { return QFileInfo(folder).canonicalFilePath(); }

    QTemporaryDir bin, records, work;
    QString folder;
    QByteArray savedPath;
};

TEST_F(PromptTest, EachUseOpensOneMoreTerminalInTheFolder) {
    addFake(QStringLiteral("x-terminal-emulator"));
    for (int i = 1; i <= 3; ++i) {
        QString error;
        ASSERT_TRUE(promptOpen(folder, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        // Waiting for the record before the next start ties each new record to one call: after
        // call 2 there must be exactly 2.
        const QList<QStringList> recs = waitRecords(i);
        ASSERT_EQ(recs.size(), i);
    }
    for (const QStringList& rec : waitRecords(3)) {
        ASSERT_EQ(rec.size(), 2) << "no arguments for x-terminal-emulator";
        EXPECT_EQ(rec[0], QStringLiteral("x-terminal-emulator"));
        EXPECT_EQ(rec[1], canonicalFolder());
    }
}

// The cases fix an order of preference: x-terminal-emulator, konsole and gnome-terminal each win
// over xterm, and xterm wins over urxvt. They also fix how a terminal is told its folder, by an
// argument of its own or by the working folder alone.
TEST_F(PromptTest, PicksTheFirstKnownTerminalOnThePath) {
    struct Case {
        QStringList fakes;
        QString chosen;
        QStringList args; // "DIR" stands for the folder
    };
    const QList<Case> cases = {
        {{"xterm", "x-terminal-emulator"}, "x-terminal-emulator", {}},
        {{"xterm", "konsole"}, "konsole", {"--workdir", "DIR"}},
        {{"xterm", "gnome-terminal"}, "gnome-terminal", {"--working-directory=DIR"}},
        {{"urxvt", "xterm"}, "xterm", {}},
        {{"urxvt"}, "urxvt", {"-cd", "DIR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        for (const QFileInfo& f : QDir(bin.path()).entryInfoList(QDir::Files))
            QFile::remove(f.filePath());
        // An old record would satisfy waitRecords(1) at once, and the test would then compare the
        // previous case's terminal.
        for (const QFileInfo& f : QDir(records.path()).entryInfoList(QDir::Files))
            QFile::remove(f.filePath());
        for (const QString& name : c.fakes)
            addFake(name);

        ASSERT_TRUE(promptOpen(folder));
        const QList<QStringList> recs = waitRecords(1);
        ASSERT_EQ(recs.size(), 1);
        // The working folder is expected even for terminals that also get the folder as an
        // argument.
        QStringList expected{c.chosen, canonicalFolder()};
        // The argument is copied because replace changes the string in place.
        // "--working-directory=DIR" becomes the option followed by the real path, still as one
        // argument.
        for (QString a : c.args)
            expected << a.replace(QStringLiteral("DIR"), QDir::toNativeSeparators(folder));
        EXPECT_EQ(recs[0], expected);
    }
}

TEST_F(PromptTest, FailuresGiveMessagesAndStartNothing) {
    struct Case {
        const char* name;
        bool fake;
        bool brokenFake;
        bool missingFolder;
    };
    // The second case has a script that is found and executable but names an interpreter that does
    // not exist, so only the start itself fails. The third has a working terminal, which leaves
    // the folder as the sole cause.
    const Case cases[] = {
        {"no terminal on the PATH", false, false, false},
        {"terminal that cannot start", false, true, false},
        {"folder that does not exist", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QFileInfo& f : QDir(bin.path()).entryInfoList(QDir::Files))
            QFile::remove(f.filePath());
        if (c.fake)
            addFake(QStringLiteral("x-terminal-emulator"));
        if (c.brokenFake)
            addFake(QStringLiteral("x-terminal-emulator"), "#!/nonexistent/interpreter\n");
        const QString target = c.missingFolder ? folder + QStringLiteral("/gone") : folder;
        QString error;
        EXPECT_FALSE(promptOpen(target, &error));
        // Only the beginning of the message is compared, since these failures have different
        // causes.
        EXPECT_TRUE(error.startsWith(QStringLiteral("端末を開けませんでした")))
            << error.toStdString();
    }
    // A terminal the failures had started would have been started before this one.
    addFake(QStringLiteral("x-terminal-emulator"));
    ASSERT_TRUE(promptOpen(folder));
    const QList<QStringList> recs = waitRecords(1);
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(recs[0], (QStringList{"x-terminal-emulator", canonicalFolder()}));
    // Records are not cleared between the cases, so a terminal started by one of them would add a
    // second file. Counting files instead of complete records also catches one that is still being
    // written.
    EXPECT_EQ(QDir(records.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
