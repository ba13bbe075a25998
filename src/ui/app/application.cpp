/*
 * Builds the script, object and result windows, ties their signals to one session and one run
 * controller, and ends them again. The start works in a fixed order: script window, folders and
 * languages, workspace, the other two windows, run controller, texts, stored settings, and then
 * the signals that react to edits. From there a change of text or language reaches the run
 * controller and clears the views of the last run, while a changed setting goes into
 * panelSettings_ and is written at once. A stop first waits for a run to end, then saves;
 * stopping_ and stopped_ guard that path, and both are put back when a text could not be kept.
 */
#include "ui/app/application.h"

#include "core/stopsignals.h"
#include "settings/panelsettings.h"
#include "settings/workspace.h"
#include "ui/commands/fontmenus.h"
#include "ui/commands/qtdialogobject.h"
#include "ui/commands/qttranslations.h"
#include "ui/messages.h"
#include "ui/views/casepane.h"
#include "ui/views/diffview.h"
#include "ui/views/matchview.h"
#include "ui/views/profilemargin.h"
#include "ui/windows/applydialog.h"
#include "ui/windows/helpwindow.h"
#include "ui/windows/librarymenu.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/textbars.h"
#include <QDialog> // before runwaitindicator.h, whose QPointer<QDialog> needs the class

#include "run/commandline.h"
#include "settings/langtable.h"
#include "ui/app/casewiring.h"
#include "ui/app/matchgroupwiring.h"
#include "ui/app/runcontroller.h"
#include "ui/app/runwaitindicator.h"
#include "ui/app/textkeeper.h"
#include "ui/commands/webcommands.h"
#include "ui/editor/scriptmarks.h"
#include "ui/editor/textarea.h"
#include "ui/views/explainpane.h"
#include "ui/views/tracepane.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/steptabs.h"
#include "ui/windows/switchbar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <iostream>

namespace ruvex {

// Each function left empty in the options gets its default here, so the other methods call them
// without a check. The body reads options_, since the parameter has been moved from by then.
Application::Application(Common& common, ApplicationOptions options)
    : common_(common), options_(std::move(options)) {
    if (!options_.dialogFactory)
        options_.dialogFactory = [] { return std::make_unique<QtDialogObject>(); };
    if (!options_.waiterFactory)
        options_.waiterFactory = [](QWidget* parent) -> std::unique_ptr<BatchWaiter> {
            return std::make_unique<RunWaitIndicator>(parent);
        };
    // The entry changes place: it comes second in the option's signature but last in helpOpen's.
    if (!options_.helpOpen)
        options_.helpOpen = [](const QString& appDir, const QString& entry, QString* error,
                               const std::function<void(const QString&)>& failedLater) {
            return helpOpen(appDir, error, failedLater, entry);
        };
    if (!options_.quit)
        options_.quit = [] { QCoreApplication::exit(0); };
    session_ = std::make_unique<Session>(common,
                                         SessionPlaces{options_.programFolder, options_.shareFolder,
                                                       options_.scriptFile, options_.objectFile});
}

// Defined here because the header only forward-declares the windows and the controller, and
// unique_ptr needs the whole type to delete it. Members go in reverse order of declaration, so
// runs_ is destroyed before the windows whose pointers it was given.
Application::~Application() = default;

// Needs a living QCoreApplication, which applicationDirPath() asks for the executable's place;
// applyCommandRun() makes its own before it calls this.
ProgramFolders thisProgramFolders() {
    return programFoldersChoose(programPlaceProbe(QCoreApplication::applicationDirPath(),
                                                  QStringLiteral(RUVEX_SHARE_FROM_BIN)));
}

void Application::openHanded(const HandedFiles& files) {
    // Files that come before the script window exists or after the stop are dropped.
    if (stopped_ || !scriptWindow_)
        return;
    // The lambda holds its own copy of files, since the caller's reference may be gone when the
    // timer fires. Each retry passes the check above again, so a stop in the meantime ends the
    // waiting.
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
    // An object file alone puts the object window in front; a script file, both files or neither
    // put the script window there. The cast gives the two arms of the choice a common type.
    PanelWindow* front = files.scriptFile.isEmpty() && !files.objectFile.isEmpty()
                             ? static_cast<PanelWindow*>(objectWindow_.get())
                             : scriptWindow_.get();
    front->toFront();
}

// The wiring all three windows share. The print font is fetched through objectWindow_ only when it
// is asked for, which is why the script window can be connected before the object window exists.
void Application::connectWindow(PanelWindow* window) {
    // A close request from any one of the windows stops the whole panel, not just that window.
    connect(window, &PanelWindow::closeRequested, this, &Application::stop);
    connect(window, &PanelWindow::helpRequested, this, [this, window] { help(window); });
    // Every window prints in the editor font of the object window's text area.
    window->setPrintFont([this] { return objectWindow_->editor()->font(); });
    addRunKey(window);
}

void Application::addMarkKeys(PanelWindow* window) {
    // F4 and Shift+F4 from any window: to the script window's next or previous message line.
    const struct {
        const char* name;
        QKeySequence key;
        // A pointer to member lets both keys share one lambda below. marks() is asked for at the
        // key press, not when the key is wired.
        bool (ScriptMarks::*move)();
    } keys[] = {{"nextMarkKey", QKeySequence(Qt::Key_F4), &ScriptMarks::next},
                {"previousMarkKey", QKeySequence(Qt::SHIFT | Qt::Key_F4), &ScriptMarks::previous}};
    for (const auto& k : keys) {
        auto* action = new QAction(window);
        action->setObjectName(QString::fromLatin1(k.name));
        action->setShortcut(k.key);
        // The action sits in no menu, so it must be added to the window for its shortcut to work
        // there.
        window->addAction(action);
        connect(action, &QAction::triggered, this, [this, move = k.move] {
            // When the move returns false, the window in use stays in front.
            if (!(scriptWindow_->marks().*move)())
                return;
            scriptWindow_->toFront();
        });
    }
}

void Application::addStartKeys(PanelWindow* window) {
    // F5 and Ctrl+Shift+F5 from the object and result windows too, as in the script window's
    // menu; the selection run takes the object window's selection, wherever the key was pressed.
    auto* run = new QAction(window);
    run->setObjectName(QStringLiteral("startKey"));
    run->setShortcut(QKeySequence(Qt::Key_F5));
    window->addAction(run);
    connect(run, &QAction::triggered, this, &Application::scriptRun);
    auto* selection = new QAction(window);
    selection->setObjectName(QStringLiteral("selectionStartKey"));
    selection->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
    window->addAction(selection);
    connect(selection, &QAction::triggered, this, [this] {
        // The keys are wired in start() before runs_ is made; a press in between does nothing.
        if (runs_)
            runs_->runModal(true);
    });
}

// Called from connectWindow(), so the script window gets this key too, while addStartKeys() is
// called for the other two windows only.
void Application::addRunKey(PanelWindow* window) {
    auto* key = new QAction(window);
    key->setObjectName(QStringLiteral("runKey"));
    // Qt tells the main Return key from the keypad's Enter, so both have to be listed.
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
    qtTranslationsInstall();
    QStringList messages; // for the script window's status bar, once it can show them

    // This window comes first because the steps that follow already need its dialog object, font
    // menus and language list.
    scriptWindow_ = std::make_unique<ScriptWindow>(common_, options_.dialogFactory());
    connectWindow(scriptWindow_.get());
    connect(scriptWindow_.get(), &ScriptWindow::runRequested, this, &Application::scriptRun);
    connect(scriptWindow_.get(), &ScriptWindow::selectionRunRequested, this, [this] {
        if (runs_)
            runs_->runModal(true);
    });
    connect(scriptWindow_.get(), &ScriptWindow::applyFilesRequested, this, [this] {
        if (!runs_)
            return;
        const QString commandTemplate = runs_->selectedTemplate();
        // Without a command there is nothing to run the files through, so the reason is reported
        // and no dialog opens.
        if (commandTemplate.isEmpty()) {
            scriptWindow_->report(applyNoLanguageMessage());
            return;
        }
        auto* dialog = new ApplyDialog(scriptWindow_->editor()->bytes().toByteArray(),
                                       commandTemplate, common_.appDir, scriptWindow_.get());
        dialog->setScriptName(shownScriptName(scriptWindow_->path()));
        // With a single step the template given to the constructor is enough; only a longer chain
        // hands over its steps and their templates.
        if (scriptWindow_->steps()->count() > 1) {
            const Chain chain = scriptWindow_->chain();
            QStringList templates;
            for (const ChainStep& step : chain.steps) {
                // A language the table does not hold gives a null entry and an empty template. The
                // empty one is still added, so templates stays in step with chain.steps: the third
                // template belongs to the third step.
                const LangEntry* lang = common_.langs.at(langNamed(common_.langs, step.language));
                templates << (lang ? lang->command : QString());
            }
            dialog->setChain(chain, templates);
        }
        // show() returns at once and the dialog outlives this lambda, so it has to delete itself
        // when it is closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    connect(scriptWindow_.get(), &ScriptWindow::exportRequested, this, [this] {
        if (runs_)
            scriptWindow_->exportShell(runs_->selectedLanguage(), runs_->selectedTemplate());
    });
    connect(scriptWindow_.get(), &ScriptWindow::resultToObjectRequested, this, [this] {
        if (runs_)
            runs_->resultToObject();
    });
    connect(scriptWindow_.get(), &ScriptWindow::traceRequested, this, [this] {
        if (runs_)
            runs_->runTrace();
    });
    connect(scriptWindow_.get(), &ScriptWindow::profileRequested, this, [this] {
        if (runs_)
            runs_->runProfile();
    });
    // The list is built at each call rather than once: when it is set, and when fontMenuSet() is
    // called below, the object and result windows do not exist yet.
    scriptWindow_->fontMenus().setTargets([this] {
        QList<TextArea*> targets{scriptWindow_->editor()};
        if (objectWindow_)
            targets << objectWindow_->editor();
        if (resultWindow_)
            targets << resultWindow_->editor();
        return targets;
    });

    // openFolders() has to come before the program folder is asked for, and the languages are read
    // before the script window gets them. Failures only gather in messages here and are shown
    // after the texts are loaded.
    session_->openFolders(messages);
    scriptWindow_->dialog().initDir = session_->programFolder();
    scriptWindow_->fontMenus().fontMenuSet();
    session_->readLanguages(messages);
    scriptWindow_->setLanguages(common_.langs);
    const Workspace ws = session_->readWorkspace(messages);

    // The other two windows come into being only now that the workspace is read.
    objectWindow_ = std::make_unique<ObjectWindow>(common_, options_.dialogFactory());
    connectWindow(objectWindow_.get());
    addMarkKeys(objectWindow_.get());
    addStartKeys(objectWindow_.get());
    resultWindow_ = std::make_unique<ResultWindow>(common_, options_.dialogFactory());
    connectWindow(resultWindow_.get());
    addMarkKeys(resultWindow_.get());
    addStartKeys(resultWindow_.get());
    // The choice is made at each call: until runs_ is made further down, the object editor's own
    // bytes serve as the source.
    resultWindow_->diffView()->setObjectSource(
        [this] { return runs_ ? runs_->resultSource() : objectWindow_->editor()->bytes(); });
    scriptWindow_->tracePane()->setObjectArea(objectWindow_->editor());
    matchGroupConnect(objectWindow_->matchGroupPane(), scriptWindow_.get(), common_);
    scriptWindow_->setObjectPath([this] { return objectWindow_->path(); });
    connect(objectWindow_->editor(), &TextArea::textChanged, resultWindow_->diffView(),
            &DiffView::textsChanged);
    // From here on windows() returns three live pointers. The workspace is applied before the two
    // later windows are shown, the texts are loaded after that.
    session_->applyWorkspace(ws, windows());

    resultWindow_->addConsoleKey(scriptWindow_.get());
    resultWindow_->addConsoleKey(objectWindow_.get());
    // Made only once all three windows exist, since it takes their pointers. Other methods read a
    // null runs_ as a start that has not come this far.
    runs_ = std::make_unique<RunController>(common_, scriptWindow_.get(), objectWindow_.get(),
                                            resultWindow_.get(), options_.waiterFactory);
    connect(resultWindow_.get(), &ResultWindow::consoleLineClicked, runs_.get(),
            &RunController::consoleClicked);
    casePaneConnect(scriptWindow_->casePane(), scriptWindow_.get(), objectWindow_.get(),
                    resultWindow_.get(), runs_.get());

    session_->readWebList(messages);
    webMenuSet(scriptWindow_->webMenu(), common_.webs,
               [this](int index) { scriptWindow_->openWebReference(index); });

    objectWindow_->show();
    resultWindow_->show();

    // This comes before the editors are connected to inputChanged() further down, so filling them
    // with the loaded texts does not pass for an edit and asks for no auto-run.
    session_->loadTexts(ws, windows(), messages);
    for (const QString& message : std::as_const(messages))
        scriptWindow_->addReport(message);

    Failure failure;
    panelSettings_ = panelSettingsRead(common_.appFile(PanelSettingsFileName), &failure);
    // A failed read does not end the start: it is reported, and the settings as returned are used
    // from here on.
    if (failure)
        scriptWindow_->report(
            settingReadFailedMessage(QString::fromLatin1(PanelSettingsFileName), failure));
    runs_->setAllowedLanguages(panelSettings_.allowed);
    runs_->setLanguageOptions(panelSettings_.options);
    scriptWindow_->autoRunAction()->setChecked(panelSettings_.autoRun);
    // A folder that is gone stays in the settings: it may be back at the next start.
    scriptWindow_->library()->setFolder(panelSettings_.libraryFolder);
    // Connected only after setFolder(), as the line numbers below are connected after
    // setLineNumbers(): putting a stored value back does not write the settings file again.
    connect(scriptWindow_->library(), &LibraryMenu::folderChanged, this,
            [this](const QString& folder) {
                panelSettings_.libraryFolder = folder;
                writePanelSettings();
            });
    // The place in this array is also the index into panelSettings_.lineNumbers: 0 script, 1
    // object, 2 result. Another order would give a window the stored choice of its neighbour.
    const PanelWindow* const byKind[3] = {scriptWindow_.get(), objectWindow_.get(),
                                          resultWindow_.get()};
    for (std::size_t kind = 0; kind < 3; ++kind) {
        TextBars* bars = byKind[kind]->textBars();
        bars->setLineNumbers(panelSettings_.lineNumbers[kind]);
        connect(bars, &TextBars::lineNumbersToggled, this, [this, kind](bool shown) {
            panelSettings_.lineNumbers[kind] = shown;
            writePanelSettings();
        });
    }
    showLanguageAllowed();
    connect(scriptWindow_.get(), &ScriptWindow::autoRunToggled, this,
            &Application::autoRunSwitched);
    connect(scriptWindow_.get(), &ScriptWindow::allowLanguageToggled, this,
            &Application::languageAllowed);
    connect(scriptWindow_->languageBox(), &QComboBox::currentIndexChanged, this,
            &Application::showLanguageAllowed);
    // A change of the script, the object or the language: an auto-run follows the pause, and
    // the views of the last run go, being of the texts it ran with.
    for (TextArea* area : {scriptWindow_->editor(), objectWindow_->editor()})
        connect(area, &TextArea::textChanged, this, &Application::inputChanged);
    connect(scriptWindow_->languageBox(), &QComboBox::currentIndexChanged, this,
            &Application::inputChanged);
    // textEdited comes for typing only, not when code sets the text; a pick from the list arrives
    // through currentIndexChanged above.
    connect(scriptWindow_->languageBox()->lineEdit(), &QLineEdit::textEdited, this,
            &Application::inputChanged);
    showSwitches();
    connect(scriptWindow_->switchBar(), &SwitchBar::optionsChanged, this,
            &Application::optionsSwitched);
    // activated also comes when the entry already current is picked again. After a name was typed
    // over it the index may not change, and currentIndexChanged alone would leave the switches as
    // they were.
    for (const auto signal : {&QComboBox::activated, &QComboBox::currentIndexChanged})
        connect(scriptWindow_->languageBox(), signal, this, &Application::showSwitches);
    connect(scriptWindow_->languageBox()->lineEdit(), &QLineEdit::textEdited, this,
            &Application::showSwitches);
    // The first line goes into a template with "com".
    connect(scriptWindow_->editor(), &TextArea::textChanged, this, [this] {
        // For other templates an edit of the script leaves the shown line alone, so it is not
        // rebuilt at each keystroke. The test is a plain substring search: a template with
        // "command" in it passes too, which costs no more than a rebuild.
        if (runs_ && !stopped_ && runs_->selectedTemplate().contains(QLatin1StringView("com")))
            showCommandLine();
    });
    // The chain's steps: added, removed, moved or another one shown.
    connect(scriptWindow_->steps(), &StepTabs::stepsChanged, this, &Application::inputChanged);
    connect(scriptWindow_->steps(), &StepTabs::outputRequested, this, [this](int step) {
        if (runs_)
            runs_->runStepOutput(step);
    });

    scriptWindow_->toFront();
}

// The pointers are borrowed, and null for windows start() has not made yet.
PanelWindows Application::windows() const {
    return {scriptWindow_.get(), objectWindow_.get(), resultWindow_.get()};
}

TextKeeper* Application::textKeeper() const {
    return session_ ? session_->keeper() : nullptr;
}

// Tries three things in turn: the viewer behind options_.helpOpen, the panel's own help window,
// and at last an error told in the asking window. Once either of the first two shows the help,
// earlier help failures are taken back from all three windows.
void Application::help(PanelWindow* window) {
    QString error;
    // A viewer may fail long after this method has returned. The QPointer is null by then if the
    // window was destroyed, and the late message is dropped.
    const QPointer<PanelWindow> asked(window);
    // F1 in the script's text: the entry of the construct at the caret, if the caret is on one.
    QString entry;
    // Both have to hold: the script window asked, and the focus is in its text rather than in
    // another field. Otherwise the entry stays empty and the help opens without one.
    if (window == scriptWindow_.get() && TextArea::of(window->focusWidget()) == window->editor())
        entry = scriptWindow_->explainPane()->helpAtCaret();
    const QString shareDir = session_->shareDir();
    const bool opened =
        options_.helpOpen(shareDir, entry, &error, [this, asked](const QString& message) {
            if (asked && !stopped_)
                helpFailed(asked, message);
        });
    if (!opened) {
        // No browser could show the pages: they are shown in the panel's own help window.
        HelpPage page = helpPageOf(shareDir, entry);
        // No page for the entry: the main help file is taken, without an anchor.
        if (page.file.isEmpty())
            page = {shareDir + QString::fromUtf8(HtmlHelpFileName), QString()};
        // Checked before the help window is made, so a missing file leaves no empty window behind.
        // The viewer's own error is told if it gave one, else the general message.
        if (!QFileInfo(page.file).isFile()) {
            helpFailed(window, error.isEmpty() ? helpFailedMessage() : error);
            return;
        }
        // Made at the first need and kept: later calls show their page in the same window.
        if (!helpWindow_)
            helpWindow_ = std::make_unique<HelpWindow>();
        helpWindow_->showPage(page.file, page.anchor);
    }
    // The help's failure is no window's own: once it opens, no window goes on telling it.
    for (PanelWindow* w : {static_cast<PanelWindow*>(scriptWindow_.get()),
                           static_cast<PanelWindow*>(objectWindow_.get()),
                           static_cast<PanelWindow*>(resultWindow_.get())}) {
        const auto told = helpFailures_.find(w);
        // The texts are compared because a window may have reported something else since; such a
        // newer message stays, and only the very failure stored for it is cleared.
        if (told != helpFailures_.end() && w->reported() == told->second)
            w->clearReport();
    }
    // Also forgets failures whose text was already replaced, so they cannot match a later report.
    helpFailures_.clear();
    window->report(helpShownMessage(!opened));
}

// The stored text must be exactly the reported one, since help() compares the two to tell whether
// the failure still shows.
void Application::helpFailed(PanelWindow* window, const QString& message) {
    window->report(message);
    helpFailures_[window] = message;
}

void Application::scriptRun() {
    if (runs_)
        runs_->runModal();
}

void Application::autoRunSwitched(bool on) {
    panelSettings_.autoRun = on;
    writePanelSettings();
    runs_->setAutoRun(on);
}

void Application::languageAllowed(bool on) {
    const QString language = runs_->selectedLanguage();
    if (language.isEmpty())
        return;
    // Taken out first and then added again, so a name is in the list at most once however often it
    // is switched on. With "sed, awk" stored, switching sed on gives "awk, sed".
    panelSettings_.allowed.removeAll(language);
    if (on)
        panelSettings_.allowed << language;
    writePanelSettings();
    runs_->setAllowedLanguages(panelSettings_.allowed);
    // Goes to the controller directly, not through this class's inputChanged(): the permission
    // changed but the texts did not, so the trace, profile and matches stay.
    runs_->inputChanged();
}

void Application::showLanguageAllowed() {
    const QString language = runs_->selectedLanguage();
    QAction* item = scriptWindow_->allowLanguageAction();
    // With no language selected there is nothing to allow; languageAllowed() ignores a toggle in
    // that state as well.
    item->setEnabled(!language.isEmpty());
    item->setChecked(panelSettings_.allowed.contains(language));
}

void Application::showSwitches() {
    // A language that is not in the table gives null, and the switch bar then gets an empty
    // command and no options.
    const LangEntry* lang = common_.langs.at(scriptWindow_->language());
    scriptWindow_->switchBar()->setLanguage(lang ? lang->command : QString(),
                                            lang ? panelSettings_.options.value(lang->name)
                                                 : QStringList());
    showCommandLine();
}

void Application::showCommandLine() {
    // As the run's batch will hold it: the same template, the same expansion.
    const QString commandTemplate = runs_->selectedTemplate();
    // An empty template gives an empty line without calling commandLineMake().
    scriptWindow_->switchBar()->setCommandLine(
        commandTemplate.isEmpty()
            ? QByteArray()
            : commandLineMake(commandTemplate, scriptWindow_->editor()->bytes()));
}

void Application::optionsSwitched(const QStringList& options) {
    const QString language = runs_->selectedLanguage();
    if (language.isEmpty())
        return;
    // An empty choice is stored as no entry at all. showSwitches() reads it with value(), which
    // returns an empty list for a missing key, so both look the same there.
    if (options.isEmpty())
        panelSettings_.options.remove(language);
    else
        panelSettings_.options.insert(language, options);
    writePanelSettings();
    // The controller has to know the new options before the next two calls, as both of them go
    // through it.
    runs_->setLanguageOptions(panelSettings_.options);
    showCommandLine();
    inputChanged();
}

// Writes the whole of panelSettings_ each time. After a failed write the change still holds for
// this session, and the next write includes it.
void Application::writePanelSettings() {
    Failure failure;
    if (!panelSettingsWrite(common_.appFile(PanelSettingsFileName), panelSettings_, &failure))
        scriptWindow_->report(
            settingWriteFailedMessage(QString::fromLatin1(PanelSettingsFileName), failure));
}

void Application::inputChanged() {
    // Change signals may come before the controller is made or after the stop; both are ignored.
    if (!runs_ || stopped_)
        return;
    runs_->inputChanged();
    scriptWindow_->tracePane()->clearTrace();
    scriptWindow_->profileMargin()->clear();
    objectWindow_->matchView()->clear();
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

void Application::stop() {
    // stopping_ covers the wait for a run to end, stopped_ the time from finishStop() on. A second
    // close or signal in either phase starts nothing new.
    if (stopped_ || stopping_)
        return;
    // Without a controller no run can be in progress, so there is nothing to wait for.
    if (!runs_) {
        finishStop();
        return;
    }
    // The run's whole group ends first; the stop goes on once the run is over.
    stopping_ = true;
    scriptWindow_->casePane()->stopRuns();
    // stopping_ is set before this call, not after it: finishStop() may set it back to false when
    // a text could not be kept, and a later assignment would block every further stop.
    runs_->endThen([this] { finishStop(); });
}

void Application::finishStop() {
    if (stopped_)
        return;
    // Set before the save, so that handed files and change signals are turned away while it works;
    // a refused stop takes it back below.
    stopped_ = true;

    // Before the start nothing was read, and nothing is written.
    const Session::SaveOutcome saved =
        scriptWindow_ ? session_->save(windows()) : Session::SaveOutcome();
    if (!saved.unkept.isEmpty()) {
        QStringList captions;
        for (const PanelWindow* window : saved.unkept)
            captions << window->caption();
        // An unsaved text that could not be kept is not given up at the first stop: the panel
        // goes on, and only a second stop soon after ends it without the text.
        if (!unkeptStop_.isValid() || unkeptStop_.elapsed() > ForceStopMs) {
            // The clock is invalid until the first refusal. With 5000 ms as the limit, a stop 4
            // seconds after a refused one goes on and gives the text up, while one after 6 seconds
            // is refused again and starts the clock anew.
            unkeptStop_.start();
            // Both flags have to go back, or stop() would return at its first check and the second
            // stop could never come through.
            stopped_ = false;
            stopping_ = false;
            runs_->resume();
            session_->keeper()->resume();
            for (const QString& message : saved.failures)
                scriptWindow_->addReport(message);
            // Each window whose text is at risk tells it itself, with the limit in whole seconds:
            // 5000 / 1000 gives 5.
            for (PanelWindow* window : saved.unkept)
                window->addReport(stopRefusedMessage(ForceStopMs / 1000));
            return;
        }
        std::cerr << "ruvex: " << textsLostMessage(captions).toLocal8Bit().constData() << std::endl;
    }
    // The windows are about to go: standard error is the only place left to tell a failure.
    for (const QString& message : saved.failures)
        std::cerr << "ruvex: " << message.toLocal8Bit().constData() << std::endl;
    for (PanelWindow* window : {static_cast<PanelWindow*>(scriptWindow_.get()),
                                static_cast<PanelWindow*>(objectWindow_.get()),
                                static_cast<PanelWindow*>(resultWindow_.get())}) {
        // A window is null when the stop came before start() made it. Hiding rather than deleting
        // matters, as this can run inside the close signal of one of these very windows.
        if (window)
            window->hide();
    }
    if (helpWindow_)
        helpWindow_->hide();
    // Comes last, after the saving and the messages, because the default ends the event loop.
    options_.quit();
}

} // namespace ruvex
