#include "ui/application.h"

#include "core/textfile.h"
#include "run/scriptrun.h"
#include "settings/langtable.h"
#include "settings/weblist.h"
#include "settings/workspace.h"
#include "ui/fontmenus.h"
#include "ui/objectwindow.h"
#include "ui/qtdialogobject.h"
#include "ui/resultwindow.h"
#include <QDialog> // before runwaitindicator.h, whose QPointer<QDialog> needs the class

#include "ui/runwaitindicator.h"
#include "ui/scriptwindow.h"
#include "ui/textarea.h"
#include "ui/webcommands.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <iostream>

namespace ruvex {

Application::Application(Common& common, ApplicationOptions options)
    : common_(common), options_(std::move(options)) {
    if (!options_.dialogFactory)
        options_.dialogFactory = [] { return std::make_unique<QtDialogObject>(); };
    if (!options_.waiterFactory)
        options_.waiterFactory = [](QWidget* parent) -> std::unique_ptr<BatchWaiter> {
            return std::make_unique<RunWaitIndicator>(parent);
        };
    if (!options_.helpOpen)
        options_.helpOpen = [](const QString& appDir, QString* error) {
            return HelpOpen(appDir, error);
        };
    if (!options_.quit)
        options_.quit = [] { QCoreApplication::exit(0); };
}

Application::~Application() = default;

void Application::connectWindow(PanelWindow* window) {
    connect(window, &PanelWindow::closeRequested, this, &Application::stop);
    connect(window, &PanelWindow::helpRequested, this, [this, window] { help(window); });
    // Every window prints in the editor font of the object window's text area.
    window->setPrintFont([this] { return obj_->text1()->font(); });
}

void Application::start() {
    FontSubstitutesRegister();
    QStringList messages; // for the script window's status bar, once it can show them

    main_ = std::make_unique<ScriptWindow>(common_, options_.dialogFactory());
    connectWindow(main_.get());
    connect(main_.get(), &ScriptWindow::runRequested, this, &Application::ScriptRun);
    main_->fontMenus().setTargets([this] {
        QList<QPlainTextEdit*> targets{main_->text1()};
        if (obj_)
            targets << obj_->text1();
        if (res_)
            targets << res_->text1();
        return targets;
    });

    // Program folder and the script dialog's initial folder, as the platform reports it.
    const QString folder = options_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : options_.programFolder;
    common_.AppDir = AppDirFrom(folder);
    main_->dialog().InitDir = folder;
    helpFile_ = common_.appFile(HelpFileName);

    QString error;
    if (!TextFileWrite(common_.appFile(ResultWorkName), QStringLiteral(" "), &error))
        messages << QStringLiteral("%1 を初期化できませんでした: %2")
                        .arg(QString::fromLatin1(ResultWorkName), error);

    main_->fontMenus().FontMenuSet();

    error.clear();
    common_.Langs = LangListRead(common_.appFile(LangFileName), &error);
    if (!error.isEmpty())
        messages << error;
    main_->setLanguages(common_.Langs);

    applyWorkspace(messages);

    error.clear();
    common_.Webs = WebListRead(common_.appFile(WebFileName), &error);
    if (!error.isEmpty())
        messages << error;

    // Only disables: a window with a path keeps the Save it was created with.
    if (common_.ScriptPath.isEmpty())
        main_->setSaveEnabled(false);
    if (common_.ResultPath.isEmpty())
        res_->setSaveEnabled(false);
    if (common_.ObjectPath.isEmpty())
        obj_->setSaveEnabled(false);

    WebMenuSet(main_->webMenu(), common_.Webs, [this](int index) { main_->Webs_click(index); });

    obj_->show();
    res_->show();

    error.clear();
    main_->text1()->setWindowText(TextFileRead(common_.ScriptPath, &error));
    if (!error.isEmpty())
        messages << QStringLiteral("スクリプトファイルを読めませんでした: %1").arg(error);
    error.clear();
    obj_->text1()->setWindowText(TextFileRead(common_.ObjectPath, &error));
    if (!error.isEmpty())
        obj_->report(QStringLiteral("オブジェクトファイルを読めませんでした: %1").arg(error));
    res_->text1()->setWindowText(QString::fromLatin1(NoDataText));

    if (!messages.isEmpty())
        main_->report(messages.join(QStringLiteral(" / ")));
    main_->show();
    main_->raise();
    main_->activateWindow();
}

void Application::applyWorkspace(QStringList& messages) {
    QString error;
    const Workspace ws = WorkspaceRead(common_.appFile(WorkspaceFileName), &error);
    if (!error.isEmpty())
        messages << error;
    common_.ScriptPath = ws.ScriptPath;
    common_.ObjectPath = ws.ObjectPath;
    common_.ResultPath = ws.ResultPath;

    // The other two windows come into being only now that the paths are set.
    obj_ = std::make_unique<ObjectWindow>(common_, options_.dialogFactory());
    connectWindow(obj_.get());
    res_ = std::make_unique<ResultWindow>(common_, options_.dialogFactory());
    connectWindow(res_.get());

    PanelWindow* windows[3] = {main_.get(), obj_.get(), res_.get()};
    for (int slot = 0; slot < 3; ++slot) {
        if (ws.Rects[slot])
            windows[slot]->placeOuterRect(*ws.Rects[slot]);
    }
    for (PanelWindow* window : windows)
        window->showPath();

    FontMenus& fonts = main_->fontMenus();
    fonts.Fontn_click(ws.FontIndex >= 0 && ws.FontIndex < fonts.fontnCount() ? ws.FontIndex : 3);
    fonts.Fontz_click(ws.SizeIndex >= 0 && ws.SizeIndex < fonts.fontzCount() ? ws.SizeIndex : 4);

    const int count = main_->combo1()->count();
    main_->setListIndex(ws.LangIndex >= -1 && count > ws.LangIndex ? ws.LangIndex : 0);
}

void Application::help(PanelWindow* window) {
    QString error;
    if (!options_.helpOpen(common_.AppDir, &error))
        window->report(error.isEmpty() ? QStringLiteral("ヘルプを開けませんでした") : error);
}

void Application::ScriptRun() {
    const int entry = main_->listIndex() + 1;
    RunInput input;
    input.AppDir = common_.AppDir;
    input.ScriptText = main_->text1()->windowText();
    input.ObjectText = obj_->text1()->windowText();
    if (entry >= 0 && entry < LangTable::Size)
        input.CommandTemplate = common_.Langs(entry).Command;

    main_->clearReport();
    const std::unique_ptr<BatchWaiter> waiter = options_.waiterFactory(main_.get());
    const RunOutcome run = ruvex::ScriptRun(input, *waiter);
    if (stopped_)
        return; // the program ended while the batch ran
    if (!run.Error.isEmpty())
        main_->report(run.Error);
    res_->showRun(run);
    if (run.Batch.started) {
        res_->show();
        res_->raise();
        res_->activateWindow();
    }
}

void Application::stop() {
    if (stopped_)
        return;
    stopped_ = true;

    Workspace ws;
    ws.ScriptPath = common_.ScriptPath;
    ws.ObjectPath = common_.ObjectPath;
    ws.ResultPath = common_.ResultPath;
    PanelWindow* windows[3] = {main_.get(), obj_.get(), res_.get()};
    for (int slot = 0; slot < 3; ++slot) {
        if (windows[slot])
            ws.Rects[slot] = windows[slot]->outerRect();
    }
    if (main_) {
        const int font = main_->fontMenus().checkedFont();
        const int size = main_->fontMenus().checkedSize();
        ws.FontIndex = static_cast<qint16>(font >= 0 ? font : 3);
        ws.SizeIndex = static_cast<qint16>(size >= 0 ? size : 4);
        ws.LangIndex = static_cast<qint16>(main_->listIndex());
    }
    QString error;
    if (!WorkspaceWrite(common_.appFile(WorkspaceFileName), ws, &error)) {
        // The windows are about to go: standard error is the only place left to tell it.
        std::cerr << "ruvex: "
                  << QStringLiteral("ワークスペースを保存できませんでした: %1")
                         .arg(error)
                         .toLocal8Bit()
                         .constData()
                  << std::endl;
    }
    for (PanelWindow* window : windows) {
        if (window)
            window->hide();
    }
    options_.quit();
}

} // namespace ruvex
