#pragma once

#include "core/common.h"
#include "core/instance.h"
#include "core/programfolder.h"
#include "run/batchrun.h"
#include "settings/panelsettings.h"
#include "settings/workspace.h"
#include "ui/app/session.h"
#include "ui/commands/dialogobject.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace ruvex {

struct RunInput;

class HelpWindow;
class ObjectWindow;
class PanelWindow;
class ResultWindow;
class ScriptWindow;
struct ToolOutcome;
using RunOutcome = ToolOutcome;
class RunController;
class StopSignals;
class TextKeeper;

// What the application takes from its surroundings; tests replace the parts that would show
// dialogs, open viewers or end the process.
struct ApplicationOptions {
    // One dialog object per window. Default: the Qt dialogs.
    std::function<std::unique_ptr<DialogObject>()> dialogFactory;
    // The wait for a run's batch process. Default: the run wait indicator.
    std::function<std::unique_ptr<BatchWaiter>(QWidget* parent)> waiterFactory;
    // The help command and F1, with the folder that holds help/ and the entry of the help to
    // open ("sed.html#cmd-s", or empty for the help itself); failedLater tells a viewer that
    // started but failed. Default: helpOpen.
    std::function<bool(const QString& shareDir, const QString& entry, QString* error,
                       const std::function<void(const QString&)>& failedLater)>
        helpOpen;
    // The end of the program after the stop sequence. Default: QCoreApplication::exit(0).
    std::function<void()> quit;
    // The program's folder. Default: programFoldersChoose for this executable.
    QString programFolder;
    // The folder that holds help/. Default: the installation's share folder, or else the
    // program folder.
    QString shareFolder;
    // The files named on the command line, in place of the remembered ones.
    QString objectFile;
    QString scriptFile;
    // SIGTERM, SIGHUP and SIGINT run the stop sequence.
    bool stopOnSignals = true;
};

// The program and share folders of this executable.
ProgramFolders thisProgramFolders();

// The three windows and the start and stop sequences around the program-wide state.
class Application : public QObject {
    Q_OBJECT
public:
    // The session is the one that writes common; the rest of the program reads it.
    explicit Application(Common& common, ApplicationOptions options = {});
    ~Application() override;

    // The start sequence; the script window is shown last and is the active window.
    void start();
    // The stop sequence: writes the workspace file, keeps the unsaved texts and ends the
    // program. Runs once; during a run it first ends the batch, and runs when the run is over.
    void stop();
    // A later start's command-line files: opened over each window's text (Undo takes them back),
    // the windows raised.
    void openHanded(const HandedFiles& files);
    // Run > Start in the script window.
    void scriptRun();
    // A change of the script, the object or the language: 自動実行 runs after the pause, and
    // the trace, profile and matches go.
    void inputChanged();
    bool autoRunning() const;
    // A change waits out its pause.
    bool autoRunScheduled() const;

    const Common& common() const { return common_; }
    ScriptWindow* scriptWindow() const { return scriptWindow_.get(); }
    ObjectWindow* objectWindow() const { return objectWindow_.get(); }
    ResultWindow* resultWindow() const { return resultWindow_.get(); }
    // The runs' presenter, made once the windows are.
    RunController* runController() const { return runs_.get(); }
    TextKeeper* textKeeper() const;
    // The help's own window, made when a help was shown there.
    HelpWindow* helpWindow() const { return helpWindow_.get(); }
    PanelWindows windows() const;
    bool stopped() const { return stopped_; }
    // A run, or what follows one (grep's matches), is in progress.
    bool busy() const;

private:
    static constexpr int HandOverRetryMs = 100;

    void connectWindow(PanelWindow* window);
    void autoRunSwitched(bool on);
    void languageAllowed(bool on);
    // この言語も自動実行 shows the selected language's say-so.
    void showLanguageAllowed();
    // The switches of the selected language, and the command line that will run.
    void showSwitches();
    void showCommandLine();
    void optionsSwitched(const QStringList& options);
    void writePanelSettings();
    void addRunKey(PanelWindow* window);
    void addMarkKeys(PanelWindow* window);
    void addStartKeys(PanelWindow* window);
    void help(PanelWindow* window);
    // A help failure told in the window; one that shows there still goes once the help opens.
    void helpFailed(PanelWindow* window, const QString& message);
    // The stop sequence once nothing runs.
    void finishStop();

    const Common& common_;
    ApplicationOptions options_;
    std::unique_ptr<ScriptWindow> scriptWindow_;
    std::unique_ptr<ObjectWindow> objectWindow_;
    std::unique_ptr<ResultWindow> resultWindow_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<StopSignals> stopSignals_;
    std::unique_ptr<RunController> runs_;
    std::unique_ptr<HelpWindow> helpWindow_;
    PanelSettings panelSettings_;
    // The help's failure each window shows, until the help opens from any window.
    std::map<const PanelWindow*, QString> helpFailures_;
    // A second stop this soon after one that could not keep a text ends the panel anyway.
    static constexpr int ForceStopMs = 5000;
    QElapsedTimer unkeptStop_;
    bool stopping_ = false;
    bool stopped_ = false;
};

} // namespace ruvex
