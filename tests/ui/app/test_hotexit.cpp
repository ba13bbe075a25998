// Hot exit: whatever way the program ends, each unsaved text is kept in the recovery folder and
// comes back at the next start with its window's path; titles show which texts differ; New and
// Open can be undone; a stop signal during a run ends the batch's group before the program.
#include "core/recovery.h"
#include "settings/workspace.h"
#include "ui/app/runwaitindicator.h"
#include "ui/app/textkeeper.h"
#include "ui/uitest.h"

#include <QSignalSpy>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <sys/types.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class HotExit : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(file("edit.sed"), "s/a/b/\n");
        writeBytes(file("in.txt"), "one\n");
        useWorkspace(file("edit.sed"), file("in.txt"), "");
    }

    void useWorkspace(const QString& script, const QString& object, const QString& result) {
        Workspace ws;
        ws.scriptPath = script;
        ws.objectPath = object;
        ws.resultPath = result;
        ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
    }

    // The next start of the program, as from a fresh process.
    void restart() {
        app.reset();
        common = Common{};
        quits = 0;
        start();
    }

    QString kept(const char* window) const {
        return progFile(QStringLiteral("recovery/%1.rcv").arg(QLatin1String(window)));
    }
    std::optional<KeptText> keptOf(const char* window) const { return keptTextRead(kept(window)); }

    // Types at the end of the window's text.
    static void type(PanelWindow* w, const QString& text) {
        activate(w);
        w->editor()->setFocus();
        w->editor()->goToEnd();
        QTest::keyClicks(w->editor(), text);
    }
    static void key(PanelWindow* w, QKeyCombination k) {
        activate(w);
        w->editor()->setFocus();
        QTest::keyClick(w->editor(), k.key(), k.keyboardModifiers());
    }
};

void raiseAndWait(int signalNumber, const int& quits) {
    ASSERT_EQ(std::raise(signalNumber), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }));
}

TEST_F(HotExit, UnsavedTextsComeBackAfterEveryKindOfStop) {
    const struct {
        const char* what;
        std::function<void()> stop;
    } stops[] = {
        {"Ctrl+Q", [&] { key(scriptWindow(), Qt::CTRL | Qt::Key_Q); }},
        {"a window closed", [&] { objectWindow()->close(); }},
        {"SIGTERM", [&] { raiseAndWait(SIGTERM, quits); }},
        {"SIGHUP", [&] { raiseAndWait(SIGHUP, quits); }},
        {"SIGINT", [&] { raiseAndWait(SIGINT, quits); }},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(s.what);
        QDir(progFile("recovery")).removeRecursively();
        restart();
        type(objectWindow(), "typed");
        type(resultWindow(), "no file");
        s.stop();
        ASSERT_EQ(quits, 1);
        EXPECT_EQ(keptOf("object"), (KeptText{file("in.txt"), false, "one\ntyped"}));
        EXPECT_EQ(keptOf("result"), (KeptText{"", false, "no file"}));
        EXPECT_FALSE(QFile::exists(kept("script"))) << "the script was as its file";
        EXPECT_EQ(readBytes(file("in.txt")), "one\n");

        restart();
        const QString restored = "前回の未保存の内容を復元しました";
        EXPECT_EQ(textOf(objectWindow()), "one\ntyped");
        EXPECT_EQ(objectWindow()->path(), file("in.txt"));
        EXPECT_EQ(objectWindow()->pathBox()->text(), file("in.txt"));
        EXPECT_TRUE(objectWindow()->saveEnabled());
        EXPECT_TRUE(objectWindow()->differs());
        EXPECT_EQ(objectWindow()->windowTitle(), "Ruvex オブジェクトファイル - in.txt *");
        EXPECT_EQ(objectWindow()->reported(), restored);
        EXPECT_EQ(textOf(resultWindow()), "no file");
        EXPECT_EQ(resultWindow()->windowTitle(), "Ruvex リザルトファイル *");
        EXPECT_EQ(resultWindow()->reported(), restored);
        EXPECT_EQ(textOf(scriptWindow()), "s/a/b/\n");
        EXPECT_EQ(scriptWindow()->windowTitle(), "Ruvex スクリプトパネル - edit.sed");
        EXPECT_TRUE(scriptWindow()->reported().isEmpty());

        // Undo shows the file's text, which needs no keeping; Redo brings the kept one back.
        key(objectWindow(), Qt::CTRL | Qt::Key_Z);
        EXPECT_EQ(textOf(objectWindow()), "one\n");
        EXPECT_EQ(objectWindow()->windowTitle(), "Ruvex オブジェクトファイル - in.txt");
        EXPECT_FALSE(QFile::exists(kept("object")));
        key(objectWindow(), Qt::CTRL | Qt::Key_Y);
        EXPECT_EQ(textOf(objectWindow()), "one\ntyped");
        // Saving goes to the window's file and drops its kept copy at once.
        key(objectWindow(), Qt::CTRL | Qt::Key_S);
        EXPECT_EQ(readBytes(file("in.txt")), "one\ntyped");
        EXPECT_FALSE(QFile::exists(kept("object")));
        EXPECT_EQ(objectWindow()->windowTitle(), "Ruvex オブジェクトファイル - in.txt");
        writeBytes(file("in.txt"), "one\n");
    }
}

TEST_F(HotExit, OnlyWhatWouldBeLostIsKept) {
    using Act = std::function<void()>;
    const struct {
        const char* what;
        Act act;
        std::optional<QByteArray> object, script; // kept texts; none: no file
    } cases[] = {
        {"nothing touched", [] {}, std::nullopt, std::nullopt},
        {"edited, then saved",
         [this] {
             type(objectWindow(), "x");
             key(objectWindow(), Qt::CTRL | Qt::Key_S);
         },
         std::nullopt, std::nullopt},
        {"edited, then undone",
         [this] {
             type(objectWindow(), "x");
             key(objectWindow(), Qt::CTRL | Qt::Key_Z);
         },
         std::nullopt, std::nullopt},
        {"a file's text emptied",
         [this] {
             key(objectWindow(), Qt::CTRL | Qt::Key_A);
             key(objectWindow(), Qt::Key_Delete);
         },
         QByteArray(""), std::nullopt},
        {"no file, typed", [this] { type(scriptWindow(), "s/x/y/"); }, std::nullopt,
         QByteArray("s/x/y/")},
        {"no file, typed and deleted again",
         [this] {
             type(scriptWindow(), "s");
             key(scriptWindow(), Qt::Key_Backspace);
         },
         std::nullopt, std::nullopt},
        {"no file, after New",
         [this] {
             type(objectWindow(), "x");
             objectWindow()->newFile();
         },
         std::nullopt, std::nullopt},
    };
    useWorkspace("", file("in.txt"), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file("in.txt"), "one\n");
        restart();
        c.act();
        scriptWindow()->close();
        ASSERT_EQ(quits, 1);
        const auto object = keptOf("object");
        EXPECT_EQ(object.has_value(), c.object.has_value());
        if (object && c.object) {
            EXPECT_EQ(object->text, *c.object);
        }
        const auto script = keptOf("script");
        EXPECT_EQ(script.has_value(), c.script.has_value());
        if (script && c.script) {
            EXPECT_EQ(script->text, *c.script);
        }
        EXPECT_FALSE(QFile::exists(kept("result")));
        QDir(progFile("recovery")).removeRecursively();
    }
}

// A crash or a power loss costs at most the last few seconds: a text is written that long after
// its last change, and dropped at once when it needs keeping no more.
TEST_F(HotExit, KeptAFewSecondsAfterTheLastChange) {
    start();
    TextKeeper* keeper = app->textKeeper();
    type(objectWindow(), "a");
    EXPECT_TRUE(keeper->pending(objectWindow()));
    EXPECT_FALSE(QFile::exists(kept("object"))) << "not at each key";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(kept("object")); },
                                TextKeeper::KeepDelayMs * 5));
    EXPECT_FALSE(keeper->pending(objectWindow()));
    EXPECT_EQ(keptOf("object")->text, "one\na");
    type(objectWindow(), "b");
    EXPECT_EQ(keptOf("object")->text, "one\na");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keptOf("object")->text == "one\nab"; },
                                TextKeeper::KeepDelayMs * 5));

    // The program ends without its stop sequence (a crash): the text comes back all the same.
    app.reset();
    common = Common{};
    start();
    EXPECT_EQ(textOf(objectWindow()), "one\nab");
    EXPECT_TRUE(objectWindow()->differs());

    while (objectWindow()->editor()->isUndoAvailable())
        key(objectWindow(), Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(textOf(objectWindow()), "one\n");
    EXPECT_FALSE(QFile::exists(kept("object")));
}

// Steady typing is kept too: at most KeepDelayMs after the first change not yet kept, however
// often the keys come.
TEST_F(HotExit, SteadyTypingIsKeptWhileItGoesOn) {
    start();
    QTimer typist;
    int keys = 0;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        QTest::keyClick(objectWindow()->editor(), Qt::Key_X);
        ++keys;
    });
    activate(objectWindow());
    objectWindow()->editor()->setFocus();
    objectWindow()->editor()->goToEnd();
    typist.start(TextKeeper::KeepDelayMs / 5);
    const bool kept = QTest::qWaitFor([&] { return QFile::exists(this->kept("object")); },
                                      TextKeeper::KeepDelayMs * 3);
    const bool typing = typist.isActive();
    typist.stop();
    EXPECT_TRUE(kept) << "nothing kept after " << keys << " keys";
    EXPECT_TRUE(typing);
    EXPECT_TRUE(keptOf("object")->text.startsWith("one\nx"));
}

// Open or New over an unsaved text does not make it the undo history's alone: it is kept in a
// file of its own, and the next start puts it back under what the window shows (Undo shows
// it). Once Undo has brought it back for good, its own copy goes.
TEST_F(HotExit, ATextReplacedUnsavedComesBackAfterTheStop) {
    writeBytes(file("b.txt"), "bee\n");
    start();
    type(objectWindow(), "typed");
    objectWindow()->openPath(file("b.txt"));
    const QString copy = progFile("recovery/object.replaced.1.rcv");
    EXPECT_EQ(keptTextRead(copy), (KeptText{file("in.txt"), false, "one\ntyped"}));
    objectWindow()->newFile();
    EXPECT_FALSE(QFile::exists(progFile("recovery/object.replaced.2.rcv")))
        << "b.txt as its file holds it needs no copy";
    key(scriptWindow(), Qt::CTRL | Qt::Key_Q);
    ASSERT_EQ(quits, 1);

    restart();
    EXPECT_EQ(textOf(objectWindow()), "");
    EXPECT_EQ(objectWindow()->path(), "") << "as the window was left: New, no file";
    EXPECT_EQ(objectWindow()->reported(),
              "前回置き換えた未保存の内容を 元に戻す (Ctrl+Z) で表示できます: " + copy);
    key(objectWindow(), Qt::CTRL | Qt::Key_Z);
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(textOf(objectWindow()), "one\ntyped");
    EXPECT_EQ(objectWindow()->path(), file("in.txt"));
    EXPECT_TRUE(QFile::exists(copy)) << "Redo could hide it again";
    // A new edit ends what Redo could do: the window's own keep holds the text now.
    type(objectWindow(), "!");
    EXPECT_FALSE(QFile::exists(copy));
    key(scriptWindow(), Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(keptOf("object")->text, "one\ntyped!");
}

// A stop that cannot keep an unsaved text does not end the panel: the window says why, and only
// a second stop soon after ends it, standard error naming the text given up.
TEST_F(HotExit, AStopThatCannotKeepATextLeavesThePanelRunning) {
    start();
    type(objectWindow(), "typed");
    // Nothing can be written into a folder whose name a file holds, root or not.
    QDir(progFile("recovery")).removeRecursively();
    writeBytes(progFile("recovery"), "");
    key(scriptWindow(), Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(app->stopped());
    EXPECT_TRUE(objectWindow()->isVisible());
    EXPECT_TRUE(objectWindow()->reported().startsWith("未保存の内容を保管できませんでした: "))
        << objectWindow()->reported().toStdString();
    EXPECT_TRUE(objectWindow()->reported().contains("終了しませんでした"));
    // Room again: the next stop keeps the text and ends.
    QFile::remove(progFile("recovery"));
    key(scriptWindow(), Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(keptOf("object")->text, "one\ntyped");

    restart();
    type(objectWindow(), "more");
    QDir(progFile("recovery")).removeRecursively();
    writeBytes(progFile("recovery"), "");
    key(scriptWindow(), Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(quits, 0);
    testing::internal::CaptureStderr();
    key(scriptWindow(), Qt::CTRL | Qt::Key_Q);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quits, 1);
    EXPECT_NE(err.find("Ruvex オブジェクトファイル"), std::string::npos) << err;
    QFile::remove(progFile("recovery"));
}

// A Save cut short (the panel killed mid-write) leaves a temporary copy, which the next start
// removes, or, for a file rewritten in place, a backup of its old content, which the next start
// tells in the window that shows the file; the program's own folders are swept as well.
TEST_F(HotExit, WhatACutSaveLeftIsSweptOrTold) {
    const QString temporary = file(".in.txt.ruvex-a1B2c3");
    const QString backup = file(".in.txt.ruvex-backup-Zz9yY8");
    const QString keptTemporary = progFile("recovery/.object.rcv.ruvex-q1w2e3");
    const QString workspaceTemporary = progFile(".Ruvex.cf2.ruvex-r4t5y6");
    writeBytes(temporary, "half");
    writeBytes(backup, "one\n");
    ASSERT_TRUE(QDir().mkpath(progFile("recovery")));
    writeBytes(keptTemporary, "half");
    writeBytes(workspaceTemporary, "half");
    start();
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(QFile::exists(keptTemporary));
    EXPECT_FALSE(QFile::exists(workspaceTemporary));
    EXPECT_EQ(readBytes(backup), "one\n") << "the user's own content is never removed";
    EXPECT_EQ(objectWindow()->reported(),
              "in.txt の保存が途中で止まりました。保存前の内容は " + backup + " にあります");
}

// What the next start finds in the recovery folder, beside a workspace that names in.txt.
TEST_F(HotExit, RestoreTakesTheKeptPathAndRefusesDamagedFiles) {
    writeBytes(file("b.txt"), "bee\n");
    const QString restored = "前回の未保存の内容を復元しました";
    const struct {
        const char* what;
        QByteArray file; // the object's kept file
        QString path;    // the window's path after the start
        QByteArray text, undone;
        bool differs;
        QString message;
        bool keptAfter;
    } cases[] = {
        {"kept for in.txt", keptTextEncode({file("in.txt"), false, "mine"}), file("in.txt"), "mine",
         "one\n", true, restored, true},
        // Kept after the workspace was last written (a crash after an Open): the kept path wins.
        {"kept for another file", keptTextEncode({file("b.txt"), false, "mine"}), file("b.txt"),
         "mine", "bee\n", true, restored, true},
        {"kept without a file", keptTextEncode({"", false, "mine"}), "", "mine", "", true, restored,
         true},
        {"kept for a file now gone", keptTextEncode({file("gone.txt"), false, "mine"}),
         file("gone.txt"), "mine", "", true, restored, true},
        {"the same as the file", keptTextEncode({file("in.txt"), false, "one\n"}), file("in.txt"),
         "one\n", "one\n", false, "", false},
        {"damaged", "Ruvex recovery 1\nfile: no\n", file("in.txt"), "one\n", "one\n", false,
         "前回の未保存の内容を読めませんでした: " + kept("object") +
             ".bad (保管した内容の形式ではありません)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(progFile("recovery")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(progFile("recovery")));
        writeBytes(kept("object"), c.file);
        app.reset();
        common = Common{};
        start();
        EXPECT_EQ(objectWindow()->path(), c.path);
        EXPECT_EQ(objectWindow()->pathBox()->text(), c.path);
        EXPECT_EQ(objectWindow()->saveEnabled(), !c.path.isEmpty());
        EXPECT_EQ(textOf(objectWindow()), c.text);
        EXPECT_EQ(objectWindow()->differs(), c.differs);
        EXPECT_EQ(objectWindow()->reported(), c.message);
        EXPECT_EQ(QFile::exists(kept("object")), c.keptAfter);
        key(objectWindow(), Qt::CTRL | Qt::Key_Z);
        EXPECT_EQ(textOf(objectWindow()), c.undone);
    }
    EXPECT_EQ(readBytes(kept("object") + ".bad"), "Ruvex recovery 1\nfile: no\n");
    // One set aside before stays: the next takes a number of its own.
    writeBytes(kept("object"), "Ruvex recovery 1\nfile: yes\n");
    app.reset();
    common = Common{};
    start();
    EXPECT_EQ(objectWindow()->reported(),
              "前回の未保存の内容を読めませんでした: " + kept("object") +
                  ".bad.1 (保管した内容の形式ではありません)");
    EXPECT_EQ(readBytes(kept("object") + ".bad"), "Ruvex recovery 1\nfile: no\n");
    EXPECT_EQ(readBytes(kept("object") + ".bad.1"), "Ruvex recovery 1\nfile: yes\n");

    // A result kept while its load was stopped is still not saved as whole.
    QDir(progFile("recovery")).removeRecursively();
    ASSERT_TRUE(keptTextWrite(kept("result"), {file("out.txt"), true, "beginning"}));
    app.reset();
    common = Common{};
    start();
    EXPECT_EQ(textOf(resultWindow()), "beginning");
    EXPECT_TRUE(resultWindow()->document()->isPartial());
    EXPECT_EQ(resultWindow()->path(), file("out.txt"));
    key(resultWindow(), Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(resultWindow()->reported(), "読み込みを途中で止めたテキストは保存できません");
    EXPECT_FALSE(QFile::exists(file("out.txt")));
}

TEST_F(HotExit, TitleShowsTheFileAndWhetherTheTextDiffers) {
    const struct {
        QString path;
        bool differs;
        QString title;
    } cases[] = {
        {"", false, "Cap"},
        {"", true, "Cap *"},
        {"/tmp/in.txt", false, "Cap - in.txt"},
        {"/tmp/dir/日本語.txt", true, "Cap - 日本語.txt *"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelWindow::titleFor("Cap", c.path, c.differs), c.title) << c.path;

    start();
    ObjectWindow* w = objectWindow();
    EXPECT_EQ(w->windowTitle(), "Ruvex オブジェクトファイル - in.txt");
    type(w, "x");
    EXPECT_EQ(w->windowTitle(), "Ruvex オブジェクトファイル - in.txt *");
    const QString other = file("other.txt");
    dialogOf(w).replies = {accepted(other)};
    w->saveFileAs();
    EXPECT_EQ(w->windowTitle(), "Ruvex オブジェクトファイル - other.txt");
    w->newFile();
    EXPECT_EQ(w->windowTitle(), "Ruvex オブジェクトファイル");

    // The result of a run differs until it is saved, whatever Undo does.
    ResultWindow* r = resultWindow();
    w->editor()->setBytes("a cat\n");
    scriptWindow()->setListIndex(0); // sed
    activate(scriptWindow());
    QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5);
    EXPECT_EQ(textOf(r), "b cat\n");
    EXPECT_EQ(r->windowTitle(), "Ruvex リザルトファイル *");
    type(r, "z");
    key(r, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(r->windowTitle(), "Ruvex リザルトファイル *");
    dialogOf(r).replies = {accepted(file("out.txt"))};
    r->saveFileAs();
    EXPECT_EQ(r->windowTitle(), "Ruvex リザルトファイル - out.txt");
    EXPECT_FALSE(QFile::exists(kept("result")));
}

// Undo and Redo of New and Open take back the whole document: text, path, encoding and title,
// so that Save after an Undo writes the file the text came from.
TEST_F(HotExit, NewAndOpenCanBeUndoneWithTheirFiles) {
    const QByteArray sjis =
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45\x81\x42\x93\xfa\x96\x7b"
        "\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42\x0a";
    const QByteArray text = "こんにちは、世界。日本語のテキストです。\n";
    writeBytes(file("a.txt"), sjis);
    writeBytes(file("b.txt"), "b\n");
    useWorkspace("", "", "");
    start();
    ObjectWindow* w = objectWindow();
    const auto title = [&](const QString& wanted) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == wanted; }))
            << w->windowTitle().toStdString() << " for " << wanted.toStdString();
    };
    type(w, "mine");
    w->newFile();
    EXPECT_EQ(textOf(w), "");
    EXPECT_FALSE(w->differs());
    key(w, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(textOf(w), "mine");
    EXPECT_TRUE(w->differs());
    key(w, Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_EQ(textOf(w), "");
    key(w, Qt::CTRL | Qt::Key_Z);

    // Open over a text without a file: Undo gives the text back without a file.
    w->openPath(file("a.txt"));
    EXPECT_EQ(textOf(w), text);
    title("Ruvex オブジェクトファイル - a.txt");
    key(w, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(textOf(w), "mine");
    EXPECT_EQ(w->path(), "");
    EXPECT_FALSE(w->saveEnabled());
    title("Ruvex オブジェクトファイル *");
    key(w, Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(textOf(w), text);
    EXPECT_EQ(w->path(), file("a.txt"));
    EXPECT_EQ(w->coding(), (TextCoding{Encoding::ShiftJis, false}));
    title("Ruvex オブジェクトファイル - a.txt");
    EXPECT_FALSE(w->differs());

    // Open b over a, Undo: a's text, path and encoding again, and Save writes a, not b.
    w->openPath(file("b.txt"));
    EXPECT_EQ(w->coding(), (TextCoding{Encoding::Utf8, false}));
    key(w, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(textOf(w), text);
    EXPECT_EQ(w->path(), file("a.txt"));
    EXPECT_EQ(w->pathBox()->text(), file("a.txt"));
    EXPECT_EQ(w->coding(), (TextCoding{Encoding::ShiftJis, false}));
    title("Ruvex オブジェクトファイル - a.txt");
    type(w, "x");
    key(w, Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(readBytes(file("a.txt")), sjis + "x");
    EXPECT_EQ(readBytes(file("b.txt")), "b\n");

    // New over a file: Undo brings the file back with its path, Save still goes there.
    w->newFile();
    EXPECT_EQ(w->path(), "");
    key(w, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(w->path(), file("a.txt"));
    EXPECT_TRUE(w->saveEnabled());
    title("Ruvex オブジェクトファイル - a.txt");
}

// A stop signal while the batch hangs: the batch's whole group ends, then the program stops as
// it always does, the unsaved texts kept.
TEST_F(HotExit, StopSignalDuringARunEndsTheBatchGroupFirst) {
    writeBytes(progFile("Ruvex.cfg"), "SH,sh scr,.sh\n");
    waiterFactory = [](QWidget* parent) -> std::unique_ptr<BatchWaiter> {
        return std::make_unique<RunWaitIndicator>(parent);
    };
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        QFile::remove(progFile("shell.pid"));
        QDir(progFile("recovery")).removeRecursively();
        restart();
        type(objectWindow(), "typed");
        scriptWindow()->editor()->setBytes("echo $$ > shell.pid\nsleep 1000\n");
        scriptWindow()->setListIndex(0);

        pid_t group = 0;
        bool goneAtQuit = false;
        onQuit = [&] { goneAtQuit = group > 0 && ::kill(-group, 0) != 0 && errno == ESRCH; };
        // Once the batch is up, the signal comes.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Not there until the shell is up.
            QFile file(progFile("shell.pid"));
            const QByteArray pid = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (!pid.endsWith('\n'))
                return;
            watch.stop();
            group = ::getpgid(static_cast<pid_t>(pid.trimmed().toLongLong()));
            std::raise(signalNumber);
            // Should the group outlive the signal, the test fails rather than hangs.
            QTimer::singleShot(20000, &watch, [&] {
                if (group > 0)
                    ::kill(-group, SIGKILL);
            });
        });
        watch.start(20);
        activate(scriptWindow());
        QTest::keyClick(scriptWindow()->editor(), Qt::Key_F5);
        onQuit = nullptr;

        ASSERT_GT(group, 0);
        EXPECT_EQ(quits, 1);
        EXPECT_TRUE(app->stopped());
        EXPECT_TRUE(goneAtQuit) << "the group ends before the program";
        if (::kill(-group, 0) == 0)
            ::kill(-group, SIGKILL); // only what this test started
        EXPECT_TRUE(QFile::exists(progFile("Ruvex.cf2")));
        EXPECT_EQ(keptOf("object")->text, "one\ntyped");
        EXPECT_TRUE(resultWindow()->runStatus().startsWith("中止しました"))
            << resultWindow()->runStatus();
    }
}

} // namespace
