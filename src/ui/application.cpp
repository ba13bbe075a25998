/*
 * Runs the program from start to stop: it creates the three windows, fills them from the settings
 * and files, runs scripts and ends in an orderly way. start() must go through its steps in order,
 * since the object and result windows exist only after applyWorkspace() and the text keeper only
 * after the files are loaded. A run, a step trace and a profile take the editors' current texts,
 * put a RunningBatch around a waiter and publish it in running_, so that one at a time is in
 * progress. stop() reads the same pointer: during a run it ends the batch and leaves stopAfterRun_
 * for the run's method, which calls stop() again.
 */
#include "ui/application.h"

#include "ui/diffview.h"

#include "core/recovery.h"
#include "core/stopsignals.h"
#include "core/textfile.h"
#include "run/gawkprofile.h"
#include "run/grepmatches.h"
#include "run/scriptrun.h"
#include "run/sedtrace.h"
#include "settings/langtable.h"
#include "settings/weblist.h"
#include "settings/workspace.h"
#include "ui/diffview.h"
#include "ui/fontmenus.h"
#include "ui/matchview.h"
#include "ui/messages.h"
#include "ui/objectwindow.h"
#include "ui/profilemargin.h"
#include "ui/qtdialogobject.h"
#include "ui/resultwindow.h"
#include <QDialog> // before runwaitindicator.h, whose QPointer<QDialog> needs the class

#include "ui/runwaitindicator.h"
#include "ui/scriptwindow.h"
#include "ui/textarea.h"
#include "ui/textkeeper.h"
#include "ui/tracepane.h"
#include "ui/webcommands.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <iostream>

namespace ruvex {

// The waiter of the run in progress, through which the stop sequence ends the batch first.
class Application::RunningBatch : public BatchWaiter {
public:
    explicit RunningBatch(BatchWaiter& inner) : inner_(inner) {}

    // The process is published before the inner wait, so that stopRun() can reach it while that
    // wait is going on. A stop asked for earlier, when there was no process yet, is passed on
    // here.
    void wait(BatchProcess& process) override {
        process_ = &process;
        if (stopAsked_)
            process.stop();
        inner_.wait(process);
        process_ = nullptr;
    }
    // After a stop the inner waiter is no longer asked. The load of the result polls through this
    // too, so false ends that load as well.
    bool poll() override { return !stopAsked_ && inner_.poll(); }
    void finish() override { inner_.finish(); }

    // Ends the batch's whole process group, or the load of its result.
    void stopRun() {
        // Remembered even with no process to stop: wait() and poll() look at it later.
        stopAsked_ = true;
        if (process_)
            process_->stop();
    }

private:
    BatchWaiter& inner_;
    BatchProcess* process_ = nullptr;
    bool stopAsked_ = false;
};

// Fills in each hook the options left empty: the dialogs, the waiter, the help and the quit. The
// rest of the class can then call them without testing.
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

void Application::connectWindow(PanelWindow* window) {
    connect(window, &PanelWindow::closeRequested, this, &Application::stop);
    connect(window, &PanelWindow::helpRequested, this, [this, window] { help(window); });
    // Every window prints in the editor font of the object window's text area.
    window->setPrintFont([this] { return objectWindow_->editor()->font(); });
}

// Problems with the settings and the script file do not end the start. They gather in messages and
// are reported together once the files have been loaded.
void Application::start() {
    if (options_.stopOnSignals) {
        stopSignals_ = std::make_unique<StopSignals>([this](int) { stop(); });
    }
    fontSubstitutesRegister();
    QStringList messages; // for the script window's status bar, once it can show them

    scriptWindow_ = std::make_unique<ScriptWindow>(common_, options_.dialogFactory());
    connectWindow(scriptWindow_.get());
    connect(scriptWindow_.get(), &ScriptWindow::runRequested, this, &Application::scriptRun);
    connect(scriptWindow_.get(), &ScriptWindow::traceRequested, this, &Application::stepTrace);
    connect(scriptWindow_.get(), &ScriptWindow::profileRequested, this, &Application::profileRun);
    // The tests for null matter: the menus get this function before applyWorkspace() has created
    // the other two windows.
    scriptWindow_->fontMenus().setTargets([this] {
        QList<TextArea*> targets{scriptWindow_->editor()};
        if (objectWindow_)
            targets << objectWindow_->editor();
        if (resultWindow_)
            targets << resultWindow_->editor();
        return targets;
    });

    // Program folder and the script dialog's initial folder, as the platform reports it.
    const QString folder = options_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : options_.programFolder;
    // Set before the first appFile() call below, as the paths of the work file and settings files
    // are asked of common_.
    common_.appDir = appDirFrom(folder);
    scriptWindow_->dialog().initDir = folder;

    Failure failure;
    if (!textFileWrite(common_.appFile(ResultWorkName), " \n", &failure))
        messages << failureMessage(
            QStringLiteral("%1 を初期化できませんでした").arg(QString::fromLatin1(ResultWorkName)),
            failure);

    scriptWindow_->fontMenus().fontMenuSet();

    // Cleared before reuse: a failure left from the work file would otherwise be reported again as
    // one of the language list. The same holds before the web list is read.
    failure = Failure();
    common_.langs = langListRead(common_.appFile(LangFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::Languages, failure);
    // Has to come before applyWorkspace(), which checks the remembered language against the number
    // of entries in the box.
    scriptWindow_->setLanguages(common_.langs);

    // Creates the object and result windows, so code that uses them directly belongs below this
    // call.
    applyWorkspace(messages);
    resultWindow_->addConsoleKey(scriptWindow_.get());
    resultWindow_->addConsoleKey(objectWindow_.get());

    failure = Failure();
    common_.webs = webListRead(common_.appFile(WebFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::WebReferences, failure);

    // Only disables: a window with a path keeps the Save it was created with.
    if (common_.scriptPath.isEmpty())
        scriptWindow_->setSaveEnabled(false);
    if (common_.resultPath.isEmpty())
        resultWindow_->setSaveEnabled(false);
    if (common_.objectPath.isEmpty())
        objectWindow_->setSaveEnabled(false);

    webMenuSet(scriptWindow_->webMenu(), common_.webs,
               [this](int index) { scriptWindow_->openWebReference(index); });

    objectWindow_->show();
    resultWindow_->show();

    // At most one message comes of a load: a failure goes before a missing file, and that before a
    // fallback in the coding.
    const LoadOutcome script = scriptWindow_->loadFile(common_.scriptPath);
    if (script.failure)
        messages << failureMessage(QStringLiteral("スクリプトファイルを読めませんでした"),
                                   script.failure);
    else if (script.state == FileState::NotFound)
        messages << notFoundMessage(common_.scriptPath);
    else if (script.fallback != CodingFallback::None)
        messages << codingFallbackMessage(common_.scriptPath, script.fallback, script.tried);
    // The object file's problems go to its own window, while those of the script file join the
    // start's other messages.
    const LoadOutcome object = objectWindow_->loadFile(common_.objectPath);
    if (object.failure)
        objectWindow_->report(failureMessage(
            QStringLiteral("オブジェクトファイルを読めませんでした"), object.failure));
    else if (object.state == FileState::NotFound)
        objectWindow_->report(notFoundMessage(common_.objectPath));
    else if (object.fallback != CodingFallback::None)
        objectWindow_->report(
            codingFallbackMessage(common_.objectPath, object.fallback, object.tried));
    resultWindow_->editor()->setPlaceholder(QString::fromLatin1(NoDataText));

    if (!messages.isEmpty())
        scriptWindow_->report(messages.join(QStringLiteral(" / ")));

    // Made after the loads, so that they do not reach it as changes and restore() can compare a
    // kept text with what the windows now hold. The result window loads no file at the start,
    // hence its false.
    keeper_ = std::make_unique<TextKeeper>(common_.appFile(RecoveryFolderName));
    keeper_->watch(scriptWindow_.get(), QStringLiteral("script.rcv"), true);
    keeper_->watch(objectWindow_.get(), QStringLiteral("object.rcv"), true);
    keeper_->watch(resultWindow_.get(), QStringLiteral("result.rcv"), false);
    keeper_->restore();

    // Shown last and raised, so that the script window asks for the front and the keyboard after
    // the other two are up.
    scriptWindow_->show();
    scriptWindow_->raise();
    scriptWindow_->activateWindow();
}

// Goes on with whatever workspaceRead() returned even after a failure, which is reported only. The
// indexes are therefore checked against the menus and the language box before use.
void Application::applyWorkspace(QStringList& messages) {
    Failure failure;
    const Workspace ws = workspaceRead(common_.appFile(WorkspaceFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::Workspace, failure);
    common_.scriptPath = ws.scriptPath;
    common_.objectPath = ws.objectPath;
    common_.resultPath = ws.resultPath;

    // The other two windows come into being only now that the paths are set.
    objectWindow_ = std::make_unique<ObjectWindow>(common_, options_.dialogFactory());
    connectWindow(objectWindow_.get());
    resultWindow_ = std::make_unique<ResultWindow>(common_, options_.dialogFactory());
    connectWindow(resultWindow_.get());
    // The diff view fetches the object text through this function when it needs it, and the
    // connection below tells it when that text changes.
    resultWindow_->diffView()->setObjectSource([this] { return objectWindow_->editor()->bytes(); });
    scriptWindow_->tracePane()->setObjectArea(objectWindow_->editor());
    connect(objectWindow_->editor(), &QsciScintilla::textChanged, resultWindow_->diffView(),
            &DiffView::textsChanged);

    // The slots are script, object, result. stop() writes the rectangles in the same order, so the
    // two arrays have to change together.
    PanelWindow* windows[3] = {scriptWindow_.get(), objectWindow_.get(), resultWindow_.get()};
    for (int slot = 0; slot < 3; ++slot) {
        if (ws.rects[slot])
            windows[slot]->placeOuterRect(*ws.rects[slot]);
    }
    for (PanelWindow* window : windows)
        window->showPath();

    FontMenus& fonts = scriptWindow_->fontMenus();
    // An index outside the menu falls back to 3 for the font and 4 for the size. With 10 fonts, 9
    // is accepted, while 10 and -1 give 3.
    fonts.chooseFont(ws.fontIndex >= 0 && ws.fontIndex < fonts.fontItemCount() ? ws.fontIndex : 3);
    fonts.chooseFontSize(ws.sizeIndex >= 0 && ws.sizeIndex < fonts.sizeItemCount() ? ws.sizeIndex
                                                                                   : 4);

    const int count = scriptWindow_->languageBox()->count();
    // Unlike the fonts, -1 is valid here and passes through. With 5 languages, -1 to 4 are kept,
    // while 5 or -2 gives 0.
    scriptWindow_->setListIndex(ws.langIndex >= -1 && count > ws.langIndex ? ws.langIndex : 0);
}

// A successful opening also clears the window's report, so that an earlier failure does not stay
// on show.
void Application::help(PanelWindow* window) {
    QString error;
    if (!options_.helpOpen(common_.appDir, &error))
        window->report(error.isEmpty() ? QStringLiteral("ヘルプを開けませんでした") : error);
    else
        window->clearReport();
}

// A request that arrives while another run, trace or profile is in progress is dropped, not
// queued.
void Application::scriptRun() {
    if (running_ || stopped_)
        return;
    const std::unique_ptr<BatchWaiter> waiter = options_.waiterFactory(scriptWindow_.get());
    RunningBatch running(*waiter);
    running_ = &running;
    runAndShow(running);
    // Cleared before stop() is called: with running_ still set, stop() would only ask for the
    // batch's end again and return. The pointer also must not outlive the local object.
    running_ = nullptr;
    if (stopAfterRun_)
        stop();
}

void Application::runAndShow(RunningBatch& waiter) {
    // Entry 0 of the table stands before the list's first item: list index 0 gives entry 1, and -1
    // gives entry 0. An entry outside the table leaves the command template empty.
    const int entry = scriptWindow_->listIndex() + 1;
    RunInput input;
    input.appDir = common_.appDir;
    // The run takes the texts as they stand in the editors, saved or not.
    input.script = scriptWindow_->editor()->bytes();
    input.object = objectWindow_->editor()->bytes();
    if (entry >= 0 && entry < LangTable::Size)
        input.commandTemplate = common_.langs(entry).command;

    scriptWindow_->clearReport();
    const RunOutcome run = ruvex::scriptRun(input, waiter);
    if (stopped_)
        return; // the program ended while the batch ran
    if (run.failure)
        scriptWindow_->report(runMessage(run.failure));
    // The outcome is shown even after a failure. Only a batch that started goes on to the result
    // file below.
    resultWindow_->showRun(run);
    if (!run.batch.started)
        return;
    // The window shows the result's beginning while the rest comes in, the indicator's Stop
    // still live.
    resultWindow_->clearReport();
    resultWindow_->show();
    resultWindow_->raise();
    resultWindow_->activateWindow();
    const QString resultFile = common_.appFile(ResultWorkName);
    // The tools write UTF-8.
    const LoadOutcome load = resultWindow_->loadFile(
        resultFile, [&] { return !stopped_ && waiter.poll(); }, TextCoding{Encoding::Utf8, false});
    // Comes after the load, because the waiter's Stop has to work until the whole result is in.
    waiter.finish();
    if (stopped_)
        return;
    // Refreshed once the load is over, when the result window holds its text.
    resultWindow_->diffView()->refresh();
    // A run the user stopped may be a pattern that never ends: grep is not asked again.
    if (!run.batch.stopped)
        showMatches(input);
    else
        objectWindow_->matchView()->clear();
    // A result is saved to no file until the user saves it.
    if (load.loaded)
        resultWindow_->editor()->markUnsaved();
    // A failed load is told in the script window, a stopped one in the result window, with the
    // bytes shown there against the size of the whole file.
    if (load.failure)
        scriptWindow_->report(runMessage(load.failure));
    else if (load.stopped)
        resultWindow_->report(partialResultMessage(resultWindow_->editor()->byteLength(),
                                                   QFileInfo(resultFile).size()));
}

// Clears the view first, so that matches of an earlier run do not stay when this language is not
// grep, or when grep fails or rejects the pattern.
void Application::showMatches(const RunInput& input) {
    MatchView* view = objectWindow_->matchView();
    view->clear();
    if (!isGrepTemplate(input.commandTemplate))
        return;
    // grep reads the object work file the run has just written, as the run's own grep did.
    PlainBatchWaiter waiter;
    Failure failure;
    const GrepMatches found = grepMatchRun(common_.appDir, input.commandTemplate, input.script,
                                           objectWindow_->editor()->byteLength(), waiter, &failure);
    if (failure)
        objectWindow_->report(runMessage(failure));
    else if (!found.ok)
        objectWindow_->report(grepRejectedMessage(found.console));
    else
        view->show(found);
}

// Refuses a language whose command is not sed before a waiter is made, and leaves the pane's
// earlier trace alone in that case.
void Application::stepTrace() {
    if (running_ || stopped_)
        return;
    const int entry = scriptWindow_->listIndex() + 1;
    const QString command =
        entry >= 0 && entry < LangTable::Size ? common_.langs(entry).command : QString();
    scriptWindow_->clearReport();
    if (!isSedTemplate(command)) {
        scriptWindow_->report(QStringLiteral("ステップ実行は sed で始まる言語でのみ使えます"));
        return;
    }
    // A script that never ends is stopped as a run is: the same waiter, with its Stop.
    const std::unique_ptr<BatchWaiter> waiter = options_.waiterFactory(scriptWindow_.get());
    RunningBatch running(*waiter);
    running_ = &running;
    Failure failure;
    const SedTraceRun run = sedTraceRun(common_.appDir, command, scriptWindow_->editor()->bytes(),
                                        objectWindow_->editor()->bytes(), running, &failure);
    running.finish();
    // As in scriptRun(), cleared before the deferred stop. That stop comes before anything is
    // shown, so the outcome of a trace cut short by the program's end is dropped.
    running_ = nullptr;
    if (stopAfterRun_) {
        stop();
        return;
    }
    TracePane* pane = scriptWindow_->tracePane();
    if (failure) {
        scriptWindow_->report(runMessage(failure));
        // Here and in the two branches below the old trace goes, so that it is not taken for the
        // outcome of this attempt.
        pane->clearTrace();
    } else if (run.fault == TraceFault::NoDebug) {
        // Kept apart from the other faults: a sed without --debug says nothing about the script,
        // so its console text is not shown as a rejection.
        scriptWindow_->report(
            QStringLiteral("この sed は --debug に対応していないため、ステップ実行できません"));
        pane->clearTrace();
    } else if (run.fault != TraceFault::None) {
        scriptWindow_->report(sedRejectedMessage(run.console));
        pane->clearTrace();
    } else {
        // A cut trace is still shown. The message then tells how many object lines it covers.
        pane->showTrace(run.trace, scriptWindow_->editor()->bytes(), run.cut);
        if (run.cut)
            scriptWindow_->report(
                QStringLiteral("オブジェクトの先頭 %1 行だけをステップ実行しました")
                    .arg(TraceLineLimit));
    }
}

// Follows the same course as stepTrace(), with gawk in place of sed and the margin beside the
// script as the place for the outcome.
void Application::profileRun() {
    if (running_ || stopped_)
        return;
    const int entry = scriptWindow_->listIndex() + 1;
    const QString command =
        entry >= 0 && entry < LangTable::Size ? common_.langs(entry).command : QString();
    scriptWindow_->clearReport();
    ProfileMargin* margin = scriptWindow_->profileMargin();
    if (!isGawkTemplate(command)) {
        scriptWindow_->report(QStringLiteral("プロファイルは gawk で始まる言語でのみ使えます"));
        return;
    }
    const std::unique_ptr<BatchWaiter> waiter = options_.waiterFactory(scriptWindow_.get());
    RunningBatch running(*waiter);
    running_ = &running;
    Failure failure;
    const GawkProfileRun run =
        gawkProfileRun(common_.appDir, command, scriptWindow_->editor()->bytes(),
                       objectWindow_->editor()->bytes(), running, &failure);
    running.finish();
    running_ = nullptr;
    if (stopAfterRun_) {
        stop();
        return;
    }
    if (failure) {
        scriptWindow_->report(runMessage(failure));
        margin->clear();
    } else if (!run.ok) {
        scriptWindow_->report(gawkRejectedMessage(run.console));
        margin->clear();
    } else {
        // The profile's entries are mapped onto the script's text before they are shown, since the
        // margin belongs to the script and not to the profile gawk writes.
        margin->show(mapProfileToScript(run.entries, scriptWindow_->editor()->bytes()));
    }
}

// Reached from a window's close, from a stop signal and from the end of a run that was asked to
// stop. Once it has gone through, further calls do nothing.
void Application::stop() {
    if (stopped_)
        return;
    if (running_) {
        // The batch's whole group ends first; the stop goes on once the run is over.
        stopAfterRun_ = true;
        running_->stopRun();
        return;
    }
    // Set before the writes, so that a second close request or a new run asked for from here on
    // returns at once.
    stopped_ = true;

    Workspace ws;
    ws.scriptPath = common_.scriptPath;
    ws.objectPath = common_.objectPath;
    ws.resultPath = common_.resultPath;
    // A stop can come before start() has created all the windows. A missing one leaves its
    // rectangle unset, and applyWorkspace() then does not place that window.
    PanelWindow* windows[3] = {scriptWindow_.get(), objectWindow_.get(), resultWindow_.get()};
    for (int slot = 0; slot < 3; ++slot) {
        if (windows[slot])
            ws.rects[slot] = windows[slot]->outerRect();
    }
    if (scriptWindow_) {
        const int font = scriptWindow_->fontMenus().checkedFont();
        const int size = scriptWindow_->fontMenus().checkedSize();
        // With no item checked, the index is negative and the default is written: 3 for the font,
        // 4 for the size, as in applyWorkspace(). The language index needs no such step, as -1 is
        // accepted there.
        ws.fontIndex = static_cast<qint16>(font >= 0 ? font : 3);
        ws.sizeIndex = static_cast<qint16>(size >= 0 ? size : 4);
        ws.langIndex = static_cast<qint16>(scriptWindow_->listIndex());
    }
    Failure failure;
    // A failed write is told but does not hold up the stop.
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
    // Comes last: the settings are written and the windows hidden by the time the event loop is
    // told to end.
    options_.quit();
}

} // namespace ruvex
