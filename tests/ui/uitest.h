#pragma once

// Shared by the window tests: a dialog object that answers from a script, and an application
// started in a program folder of its own with that dialog object in every window.

#include "core/common.h"
#include "run/batchrun.h"
#include "support/testutil.h"
#include "ui/app/application.h"
#include "ui/commands/dialogobject.h"
#include "ui/commands/fontmenus.h"
#include "ui/editor/textarea.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace ruvex::test {

enum class DialogKind { Open, Save, printText, Folder };

// What the dialog saw when it was shown.
struct DialogCall {
    DialogKind kind;
    QString filter;
    int filterIndex;
    bool cancelError;
};

// How the dialog answers: cancel, or OK with a file name (and a filter the user picked).
struct DialogReply {
    bool accept = false;
    QString fileName;
    int filterIndex = 0; // 0: the user left the filter as offered
    qint16 copies = 1;
};

inline DialogReply accepted(const QString& fileName, int filterIndex = 0) {
    return DialogReply{true, fileName, filterIndex};
}
inline DialogReply cancelled() {
    return DialogReply{};
}

class ScriptedDialog : public DialogObject {
public:
    std::deque<DialogReply> replies; // an unexpected dialog is cancelled
    std::vector<DialogCall> calls;
    QString pdfPath;

    QPrinter* printer() override {
        if (!printer_) {
            printer_ = std::make_unique<QPrinter>();
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(pdfPath.isEmpty() ? QDir::temp().filePath("ruvex-ui.pdf")
                                                          : pdfPath);
        }
        return printer_.get();
    }

protected:
    bool execOpen(QWidget*) override { return answer(DialogKind::Open); }
    bool execSave(QWidget*) override { return answer(DialogKind::Save); }
    bool execPrint(QWidget*) override { return answer(DialogKind::printText); }
    bool execFolder(QWidget*) override { return answer(DialogKind::Folder); }

private:
    bool answer(DialogKind kind) {
        calls.push_back({kind, filter, filterIndex, cancelError});
        if (replies.empty())
            return false;
        const DialogReply reply = replies.front();
        replies.pop_front();
        if (!reply.accept)
            return false;
        if (kind == DialogKind::printText) {
            fromPage = 1;
            toPage = 1;
            copies = reply.copies;
        } else {
            fileName = reply.fileName;
            if (reply.filterIndex)
                filterIndex = reply.filterIndex;
        }
        return true;
    }

    std::unique_ptr<QPrinter> printer_;
};

inline ScriptedDialog& dialogOf(PanelWindow* window) {
    return dynamic_cast<ScriptedDialog&>(window->dialog());
}

// A started application in a fresh program folder.
class AppFixture : public ::testing::Test {
protected:
    // A wait whose user presses Stop as soon as the batch is up.
    class StopAtOnceWaiter : public PlainBatchWaiter {
    public:
        void wait(BatchProcess& process) override {
            process.stop();
            PlainBatchWaiter::wait(process);
        }
    };

    QTemporaryDir dir;
    Common common;
    std::unique_ptr<Application> app;
    int quits = 0;
    std::function<void()> onQuit; // runs where the program would end
    QStringList helpCalls;
    QStringList helpEntries; // the entry of each call, "" for the help itself
    bool helpWorks = true;
    bool helpEndsAtOnce = false; // the help starts, and its viewer fails soon after
    bool realDialogs = false;    // the Qt dialogs instead of scripted ones
    // The run's wait; empty: one without a user interface.
    std::function<std::unique_ptr<BatchWaiter>(QWidget*)> waiterFactory;
    QString progName = "prog";    // the program folder, in the fixture's folder unless absolute
    QString objectArg, scriptArg; // the files named on the command line
    QString shareFolder;          // the folder that holds help/; empty: the program folder
    // 自動実行 as a new program folder has it (on); otherwise a folder without Ruvex.cf4 starts
    // with it off, so that a test's edits run only when it asks.
    bool autoRunAsNew = false;

    QString prog() const { return QDir(dir.path()).filePath(progName); }
    QString progFile(const QString& name) const { return QDir(prog()).filePath(name); }
    QString file(const QString& name) const { return dir.filePath(name); }

    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(progName));
    }

    void TearDown() override {
        app.reset();
        QApplication::clipboard()->clear();
    }

    void start() {
        if (!autoRunAsNew && QFileInfo(prog()).isDir() && !QFile::exists(progFile("Ruvex.cf4"))) {
            QFile settings(progFile("Ruvex.cf4"));
            if (settings.open(QIODevice::WriteOnly))
                settings.write("autorun=off\n");
        }
        ApplicationOptions options;
        if (!realDialogs)
            options.dialogFactory = [] { return std::make_unique<ScriptedDialog>(); };
        options.waiterFactory = waiterFactory ? waiterFactory : [](QWidget*) {
            return std::unique_ptr<BatchWaiter>(std::make_unique<PlainBatchWaiter>());
        };
        options.helpOpen = [this](const QString& appDir, const QString& entry, QString* error,
                                  const std::function<void(const QString&)>& failedLater) {
            helpCalls << appDir;
            helpEntries << entry;
            if (!helpWorks && error)
                *error = "no help here";
            // A viewer that starts, then ends at once.
            if (helpWorks && helpEndsAtOnce)
                QTimer::singleShot(0, [failedLater] { failedLater("help viewer ended"); });
            return helpWorks;
        };
        options.quit = [this] {
            ++quits;
            if (onQuit)
                onQuit();
        };
        options.programFolder = prog();
        options.objectFile = objectArg;
        options.scriptFile = scriptArg;
        options.shareFolder = shareFolder;
        app = std::make_unique<Application>(common, options);
        app->start();
    }

    ScriptWindow* scriptWindow() const { return app->scriptWindow(); }
    ObjectWindow* objectWindow() const { return app->objectWindow(); }
    ResultWindow* resultWindow() const { return app->resultWindow(); }

    // Makes the window the active one, as the user would by clicking it.
    static void activate(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    static QAction* item(PanelWindow* window, const char* name) {
        QAction* action = window->menuItem(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    // Presses the key in the window, with the focus in its text area.
    static void press(PanelWindow* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        activate(w);
        w->editor()->setFocus();
        QTest::keyClick(w->editor(), Qt::Key(key), mods);
    }

    // The mouse resting over a text position of the area (-1: none, as over a margin), as the
    // area tells the component's rest.
    static void restOn(TextArea* area, qsizetype position, QPoint at) {
        if (position >= 0)
            emit area->dwelling(area->lineAt(position), at);
        emit area->rested(position, at);
    }

    // The bytes of the window's text area.
    static QByteArray textOf(PanelWindow* w) { return w->editor()->bytes().toByteArray(); }
    // What the text area shows while it is empty.
    static QString placeholderOf(PanelWindow* w) { return w->editor()->placeholder(); }

    // What a failed command must leave as it was.
    struct State {
        QString path;
        QByteArray text;
        QString pathBox;
        bool save;
        bool operator==(const State&) const = default;
    };
    friend void PrintTo(const State& s, std::ostream* os) {
        *os << "{" << s.path << ", " << s.text << ", " << s.pathBox << ", " << s.save << "}";
    }
    static State state(PanelWindow* w) {
        return {w->path(), textOf(w), w->pathBox()->text(), w->saveEnabled()};
    }
};

inline constexpr uid_t Nobody = 65534;

// The inner tests ran and all passed, as many as expected.
inline bool innerPassed(const InnerRun& run, int tests) {
    const QByteArray line =
        "[  PASSED  ] " + QByteArray::number(tests) + (tests == 1 ? " test." : " tests.");
    return run.exitCode == 0 && run.output.contains(line);
}

// As nobody (runSelfAsNobody), with the variable naming the folder the outer test laid out;
// that folder, open to all, is also the inner program's temporary and runtime folder.
inline InnerRun runSelfAsNobodyIn(const QString& filter, const char* variable,
                                  const QString& folder) {
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(variable), folder);
    env.insert("TMPDIR", folder);
    env.insert("XDG_RUNTIME_DIR", folder);
    return runSelfAsNobody(filter, env);
}

} // namespace ruvex::test
