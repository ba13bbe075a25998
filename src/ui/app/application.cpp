#include "ui/app/application.h"

#include "core/programfolder.h"
#include "core/recovery.h"
#include "core/stopsignals.h"
#include "core/textfile.h"
#include "run/diagnostics.h"
#include "run/gawkprofile.h"
#include "run/grepmatches.h"
#include "run/scriptrun.h"
#include "run/sedtrace.h"
#include "settings/autorunsetting.h"
#include "settings/langtable.h"
#include "settings/weblist.h"
#include "settings/workspace.h"
#include "ui/app/autorun.h"
#include "ui/commands/fontmenus.h"
#include "ui/commands/qtdialogobject.h"
#include "ui/messages.h"
#include "ui/views/diffview.h"
#include "ui/views/matchview.h"
#include "ui/views/profilemargin.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include <QDialog> // before runwaitindicator.h, whose QPointer<QDialog> needs the class

#include "ui/app/runcontroller.h"
#include "ui/app/runwaitindicator.h"
#include "ui/app/textkeeper.h"
#include "ui/commands/webcommands.h"
#include "ui/editor/scriptmarks.h"
#include "ui/editor/textarea.h"
#include "ui/views/tracepane.h"
#include "ui/windows/scriptwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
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
            return openHelp(appDir, error);
        };
    if (!options_.quit)
        options_.quit = [] { QCoreApplication::exit(0); };
}

Application::~Application() = default;

ProgramFolders thisProgramFolders() {
    return programFoldersChoose(programPlaceProbe(QCoreApplication::applicationDirPath(),
                                                  QStringLiteral(RUVEX_SHARE_FROM_BIN)));
}

void Application::openHanded(const HandedFiles& files) {
    if (stopped_ || !scriptWindow_)
        return;
    if (runs_->busy()) {
        // The run's windows take no input now: the files come once it is over.
        QTimer::singleShot(HandOverRetryMs, this, [this, files] { openHanded(files); });
        return;
    }
    if (!files.objectFile.isEmpty())
        objectWindow_->openPath(files.objectFile);
    if (!files.scriptFile.isEmpty())
        scriptWindow_->openPath(files.scriptFile);
    for (PanelWindow* window :
         std::initializer_list<PanelWindow*>{resultWindow_.get(), objectWindow_.get()}) {
        window->show();
        window->raise();
    }
    PanelWindow* front = files.scriptFile.isEmpty() && !files.objectFile.isEmpty()
                             ? static_cast<PanelWindow*>(objectWindow_.get())
                             : scriptWindow_.get();
    front->show();
    front->raise();
    front->activateWindow();
}

void Application::connectWindow(PanelWindow* window) {
    connect(window, &PanelWindow::closeRequested, this, &Application::stop);
    connect(window, &PanelWindow::helpRequested, this, [this, window] { help(window); });
    // Every window prints in the editor font of the object window's text area.
    window->setPrintFont([this] { return objectWindow_->editor()->font(); });
    addRunKey(window);
}

void Application::addRunKey(PanelWindow* window) {
    auto* key = new QAction(window);
    key->setObjectName(QStringLiteral("runKey"));
    key->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    window->addAction(key);
    connect(key, &QAction::triggered, this, &Application::scriptRun);
}

void Application::start() {
    if (options_.stopOnSignals) {
        stopSignals_ = std::make_unique<StopSignals>([this](int) { stop(); });
    }
    fontSubstitutesRegister();
    QStringList messages; // for the script window's status bar, once it can show them

    scriptWindow_ = std::make_unique<ScriptWindow>(common_, options_.dialogFactory());
    connectWindow(scriptWindow_.get());
    connect(scriptWindow_.get(), &ScriptWindow::runRequested, this, &Application::scriptRun);
    connect(scriptWindow_.get(), &ScriptWindow::traceRequested, this, [this] {
        if (runs_)
            runs_->runTrace();
    });
    connect(scriptWindow_.get(), &ScriptWindow::profileRequested, this, [this] {
        if (runs_)
            runs_->runProfile();
    });
    scriptWindow_->fontMenus().setTargets([this] {
        QList<TextArea*> targets{scriptWindow_->editor()};
        if (objectWindow_)
            targets << objectWindow_->editor();
        if (resultWindow_)
            targets << resultWindow_->editor();
        return targets;
    });

    // Program folder and the script dialog's initial folder.
    QString folder = options_.programFolder;
    QString share = options_.shareFolder;
    if (folder.isEmpty()) {
        const ProgramFolders folders = thisProgramFolders();
        folder = folders.program;
        if (share.isEmpty())
            share = folders.share;
    }
    common_.appDir = appDirFrom(folder);
    shareDir_ = appDirFrom(share.isEmpty() ? folder : share);
    scriptWindow_->dialog().initDir = folder;

    Failure failure;
    if (!programFolderMake(folder, &failure))
        messages << failureMessage(QStringLiteral("プログラムフォルダを作れませんでした"), failure);
    failure = Failure();
    if (!textFileWrite(common_.appFile(ResultWorkName), " \n", &failure))
        messages << failureMessage(
            QStringLiteral("%1 を初期化できませんでした").arg(QString::fromLatin1(ResultWorkName)),
            failure);

    scriptWindow_->fontMenus().fontMenuSet();

    failure = Failure();
    common_.langs = langListRead(common_.appFile(LangFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::Languages, failure);
    scriptWindow_->setLanguages(common_.langs);

    const Workspace ws = applyWorkspace(messages);
    resultWindow_->addConsoleKey(scriptWindow_.get());
    resultWindow_->addConsoleKey(objectWindow_.get());
    runs_ = std::make_unique<RunController>(common_, scriptWindow_.get(), objectWindow_.get(),
                                            resultWindow_.get(), options_.waiterFactory);
    connect(resultWindow_.get(), &ResultWindow::consoleLineClicked, runs_.get(),
            &RunController::consoleClicked);

    failure = Failure();
    common_.webs = webListRead(common_.appFile(WebFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::WebReferences, failure);

    webMenuSet(scriptWindow_->webMenu(), common_.webs,
               [this](int index) { scriptWindow_->openWebReference(index); });

    objectWindow_->show();
    resultWindow_->show();

    // A file named on the command line wins over the remembered one. Where the last program
    // kept an unsaved text, that text comes back first and the named file is opened over it,
    // so that Undo brings the kept text back.
    keeper_ = std::make_unique<TextKeeper>(common_.appFile(RecoveryFolderName));
    const auto named = [](const QString& file) {
        return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    };
    const QString namedScript = named(options_.scriptFile);
    const QString namedObject = named(options_.objectFile);
    const bool scriptKept = keeper_->holds(QStringLiteral("script.rcv"));
    const bool objectKept = keeper_->holds(QStringLiteral("object.rcv"));
    const QString scriptFile = namedScript.isEmpty() || scriptKept ? ws.scriptPath : namedScript;
    const QString objectFile = namedObject.isEmpty() || objectKept ? ws.objectPath : namedObject;

    const LoadOutcome script = scriptWindow_->document()->load(scriptFile);
    if (!script.loaded)
        scriptWindow_->document()->setPath(scriptFile);
    if (script.failure)
        messages << failureMessage(QStringLiteral("スクリプトファイルを読めませんでした"),
                                   script.failure);
    else if (script.state == FileState::NotFound)
        messages << notFoundMessage(scriptFile);
    else if (script.fallback != CodingFallback::None)
        messages << codingFallbackMessage(scriptFile, script.fallback, script.tried);
    const LoadOutcome object = objectWindow_->document()->load(objectFile);
    if (!object.loaded)
        objectWindow_->document()->setPath(objectFile);
    if (object.failure)
        objectWindow_->report(failureMessage(
            QStringLiteral("オブジェクトファイルを読めませんでした"), object.failure));
    else if (object.state == FileState::NotFound)
        objectWindow_->report(notFoundMessage(objectFile));
    else if (object.fallback != CodingFallback::None)
        objectWindow_->report(codingFallbackMessage(objectFile, object.fallback, object.tried));
    resultWindow_->document()->setPath(ws.resultPath);
    resultWindow_->editor()->setPlaceholder(QString::fromLatin1(NoDataText));

    if (!messages.isEmpty())
        scriptWindow_->report(messages.join(QStringLiteral(" / ")));

    keeper_->watch(scriptWindow_.get(), QStringLiteral("script.rcv"), true);
    keeper_->watch(objectWindow_.get(), QStringLiteral("object.rcv"), true);
    keeper_->watch(resultWindow_.get(), QStringLiteral("result.rcv"), false);
    keeper_->restore();
    if (!namedScript.isEmpty() && scriptKept)
        openOverKept(scriptWindow_.get(), namedScript);
    if (!namedObject.isEmpty() && objectKept)
        openOverKept(objectWindow_.get(), namedObject);

    failure = Failure();
    scriptWindow_->autoRunAction()->setChecked(
        autoRunRead(common_.appFile(AutoRunFileName), &failure));
    if (failure)
        scriptWindow_->report(failureMessage(
            QStringLiteral("%1 を読めませんでした").arg(QString::fromLatin1(AutoRunFileName)),
            failure));
    connect(scriptWindow_.get(), &ScriptWindow::autoRunToggled, this,
            &Application::autoRunSwitched);
    connect(scriptWindow_->editor(), &QsciScintilla::textChanged, this,
            &Application::autoRunChanged);
    connect(objectWindow_->editor(), &QsciScintilla::textChanged, this,
            &Application::autoRunChanged);
    connect(scriptWindow_->languageBox(), &QComboBox::currentIndexChanged, this,
            &Application::autoRunChanged);
    connect(scriptWindow_->languageBox()->lineEdit(), &QLineEdit::textEdited, this,
            &Application::autoRunChanged);
    // What a view showed was of the script, object and language it ran with.
    for (QsciScintilla* area : {static_cast<QsciScintilla*>(scriptWindow_->editor()),
                                static_cast<QsciScintilla*>(objectWindow_->editor())})
        connect(area, &QsciScintilla::textChanged, this, &Application::dropViews);
    connect(scriptWindow_->languageBox(), &QComboBox::currentIndexChanged, this,
            &Application::dropViews);
    connect(scriptWindow_->languageBox()->lineEdit(), &QLineEdit::textEdited, this,
            &Application::dropViews);

    scriptWindow_->show();
    scriptWindow_->raise();
    scriptWindow_->activateWindow();
}

void Application::openOverKept(PanelWindow* window, const QString& file) {
    window->openPath(file);
    if (window->path() == file && window->reported().isEmpty())
        window->report(openedOverKeptMessage(file));
}

Workspace Application::applyWorkspace(QStringList& messages) {
    Failure failure;
    Workspace ws = workspaceRead(common_.appFile(WorkspaceFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::Workspace, failure);
    startRects_ = ws.rects;

    // The other two windows come into being only now that the paths are set.
    objectWindow_ = std::make_unique<ObjectWindow>(common_, options_.dialogFactory());
    connectWindow(objectWindow_.get());
    resultWindow_ = std::make_unique<ResultWindow>(common_, options_.dialogFactory());
    connectWindow(resultWindow_.get());
    resultWindow_->diffView()->setObjectSource([this] { return objectWindow_->editor()->bytes(); });
    scriptWindow_->tracePane()->setObjectArea(objectWindow_->editor());
    connect(objectWindow_->editor(), &QsciScintilla::textChanged, resultWindow_->diffView(),
            &DiffView::textsChanged);

    PanelWindow* windows[3] = {scriptWindow_.get(), objectWindow_.get(), resultWindow_.get()};
    for (int slot = 0; slot < 3; ++slot) {
        if (ws.rects[slot])
            windows[slot]->placeOuterRect(*ws.rects[slot]);
    }
    FontMenus& fonts = scriptWindow_->fontMenus();
    fonts.chooseFont(ws.fontIndex >= 0 && ws.fontIndex < fonts.fontItemCount() ? ws.fontIndex : 3);
    fonts.chooseFontSize(ws.sizeIndex >= 0 && ws.sizeIndex < fonts.sizeItemCount() ? ws.sizeIndex
                                                                                   : 4);

    const int count = scriptWindow_->languageBox()->count();
    scriptWindow_->setListIndex(ws.langIndex >= -1 && count > ws.langIndex ? ws.langIndex : 0);
    return ws;
}

void Application::help(PanelWindow* window) {
    QString error;
    if (!options_.helpOpen(shareDir_, &error))
        window->report(error.isEmpty() ? QStringLiteral("ヘルプを開けませんでした") : error);
    else
        window->clearReport();
}

void Application::scriptRun() {
    if (runs_)
        runs_->runModal();
}

void Application::autoRunSwitched(bool on) {
    Failure failure;
    if (!autoRunWrite(common_.appFile(AutoRunFileName), on, &failure))
        scriptWindow_->report(failureMessage(
            QStringLiteral("%1 に書けませんでした").arg(QString::fromLatin1(AutoRunFileName)),
            failure));
    runs_->setAutoRun(on);
}

void Application::autoRunChanged() {
    if (runs_ && !stopped_)
        runs_->inputChanged();
}

bool Application::busy() const {
    return runs_ && runs_->busy();
}

bool Application::autoRunning() const {
    return runs_ && runs_->autoRunning();
}

bool Application::autoRunScheduled() const {
    return runs_ && runs_->autoRunScheduled();
}

void Application::dropViews() {
    if (stopped_)
        return;
    scriptWindow_->tracePane()->clearTrace();
    scriptWindow_->profileMargin()->clear();
    objectWindow_->matchView()->clear();
}

void Application::stop() {
    if (stopped_ || stopping_)
        return;
    if (!runs_) {
        finishStop();
        return;
    }
    // The run's whole group ends first; the stop goes on once the run is over.
    stopping_ = true;
    runs_->endThen([this] { finishStop(); });
}

void Application::finishStop() {
    if (stopped_)
        return;
    stopped_ = true;

    Workspace ws;
    if (scriptWindow_)
        ws.scriptPath = scriptWindow_->path();
    if (objectWindow_)
        ws.objectPath = objectWindow_->path();
    if (resultWindow_)
        ws.resultPath = resultWindow_->path();
    PanelWindow* windows[3] = {scriptWindow_.get(), objectWindow_.get(), resultWindow_.get()};
    // A Wayland client neither places its windows nor learns where they are: each keeps the
    // place it had (none stays none), with the size it has now.
    const bool placed = !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    for (int slot = 0; slot < 3; ++slot) {
        if (!windows[slot] || (!placed && !startRects_[slot]))
            continue;
        WindowRect rect = windows[slot]->outerRect();
        if (!placed) {
            rect.left = startRects_[slot]->left;
            rect.top = startRects_[slot]->top;
        }
        ws.rects[slot] = rect;
    }
    if (scriptWindow_) {
        const int font = scriptWindow_->fontMenus().checkedFont();
        const int size = scriptWindow_->fontMenus().checkedSize();
        ws.fontIndex = static_cast<qint16>(font >= 0 ? font : 3);
        ws.sizeIndex = static_cast<qint16>(size >= 0 ? size : 4);
        ws.langIndex = static_cast<qint16>(scriptWindow_->listIndex());
    }
    Failure failure;
    if (!workspaceWrite(common_.appFile(WorkspaceFileName), ws, &failure)) {
        // The windows are about to go: standard error is the only place left to tell it.
        std::cerr << "ruvex: "
                  << settingsMessage(SettingsFile::Workspace, failure).toLocal8Bit().constData()
                  << std::endl;
    }
    if (keeper_) {
        for (const QString& message : keeper_->keepAll())
            std::cerr << "ruvex: " << message.toLocal8Bit().constData() << std::endl;
    }
    for (PanelWindow* window : windows) {
        if (window)
            window->hide();
    }
    options_.quit();
}

} // namespace ruvex
