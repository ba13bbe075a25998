#pragma once

// Shared by the window tests: a dialog object that answers from a script, and an application
// started in a program folder of its own with that dialog object in every window.

#include "core/common.h"
#include "run/batchrun.h"
#include "ui/application.h"
#include "ui/dialogobject.h"
#include "ui/fontmenus.h"
#include "ui/objectwindow.h"
#include "ui/resultwindow.h"
#include "ui/scriptwindow.h"
#include "ui/textarea.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ruvex::test {

enum class DialogKind { Open, Save, Print };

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

inline DialogReply Accept(const QString& fileName, int filterIndex = 0) {
    return DialogReply{true, fileName, filterIndex};
}
inline DialogReply Cancel() {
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
    bool execPrint(QWidget*) override { return answer(DialogKind::Print); }

private:
    bool answer(DialogKind kind) {
        calls.push_back({kind, Filter, FilterIndex, CancelError});
        if (replies.empty())
            return false;
        const DialogReply reply = replies.front();
        replies.pop_front();
        if (!reply.accept)
            return false;
        if (kind == DialogKind::Print) {
            FromPage = 1;
            ToPage = 1;
            Copies = reply.copies;
        } else {
            FileName = reply.fileName;
            if (reply.filterIndex)
                FilterIndex = reply.filterIndex;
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
    QTemporaryDir dir;
    Common common;
    std::unique_ptr<Application> app;
    int quits = 0;
    QStringList helpCalls;
    bool helpWorks = true;
    bool realDialogs = false; // the Qt dialogs instead of scripted ones

    QString prog() const { return dir.filePath("prog"); }
    QString progFile(const QString& name) const { return QDir(prog()).filePath(name); }
    QString file(const QString& name) const { return dir.filePath(name); }

    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("prog"));
    }

    void TearDown() override {
        app.reset();
        QApplication::clipboard()->clear();
    }

    void start() {
        ApplicationOptions options;
        if (!realDialogs)
            options.dialogFactory = [] { return std::make_unique<ScriptedDialog>(); };
        options.waiterFactory = [](QWidget*) { return std::make_unique<PlainBatchWaiter>(); };
        options.helpOpen = [this](const QString& appDir, QString* error) {
            helpCalls << appDir;
            if (!helpWorks && error)
                *error = "no help here";
            return helpWorks;
        };
        options.quit = [this] { ++quits; };
        options.programFolder = prog();
        app = std::make_unique<Application>(common, options);
        app->start();
    }

    ScriptWindow* main() const { return app->scriptWindow(); }
    ObjectWindow* obj() const { return app->objectWindow(); }
    ResultWindow* res() const { return app->resultWindow(); }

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
};

} // namespace ruvex::test
