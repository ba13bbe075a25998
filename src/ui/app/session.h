#pragma once

#include "core/common.h"
#include "settings/workspace.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

class QTimer;

namespace ruvex {

class ObjectWindow;
class PanelWindow;
class ResultWindow;
class ScriptWindow;
class TextKeeper;

// The three windows, as the session reads and writes them.
struct PanelWindows {
    ScriptWindow* script = nullptr;
    ObjectWindow* object = nullptr;
    ResultWindow* result = nullptr;
};

// Where a session keeps its files and what its command line named.
struct SessionPlaces {
    QString programFolder; // empty: this executable's
    QString shareFolder;   // the folder that holds help/; empty: as the program folder is chosen
    QString scriptFile;    // named on the command line, in place of the remembered ones
    QString objectFile;
};

// What one start of the program reads and what its stop writes: the program folder, the
// settings files, the workspace (windows' places, font, size, language, files) and the kept
// texts of hot exit. The start sequence calls its steps in order; each puts what failed into
// words for the script window's status bar.
class Session {
public:
    Session(Common& common, SessionPlaces places);
    ~Session();

    // The program and share folders: made where missing, Result.$$$ emptied.
    void openFolders(QStringList& messages);
    void readLanguages(QStringList& messages);
    Workspace readWorkspace(QStringList& messages);
    // The workspace's places, font, size and language on the windows.
    void applyWorkspace(const Workspace& ws, const PanelWindows& windows);
    void readWebList(QStringList& messages);
    // The remembered files (or the named ones) into the windows, then the kept texts over them;
    // a file named on the command line is opened over a kept text, so that Undo brings it back.
    // The messages so far go to the script window's status bar first.
    void loadTexts(const Workspace& ws, const PanelWindows& windows, QStringList& messages);

    // What the stop sequence's writes left undone.
    struct SaveOutcome {
        QStringList failures;       // in words, for standard error
        QList<PanelWindow*> unkept; // windows whose unsaved text could not be kept (told there)
    };
    // The stop sequence's writes: the workspace and the unsaved texts.
    SaveOutcome save(const PanelWindows& windows);

    const QString& programFolder() const { return folder_; }
    const QString& shareDir() const { return shareDir_; }
    TextKeeper* keeper() const { return keeper_.get(); }

private:
    // The steps the last stop kept, or the remembered chain file's, as tabs.
    void restoreSteps(ScriptWindow* script);
    bool saveSteps(ScriptWindow* script, Failure* failure);

    Common& common_;
    SessionPlaces places_;
    QString folder_;
    QString shareDir_;
    std::unique_ptr<TextKeeper> keeper_;
    std::unique_ptr<QTimer> stepsLater_; // the steps kept after their last change
    // Where the platform does not let a program place its windows (Wayland), the stop writes
    // back the places the workspace had.
    std::array<std::optional<WindowRect>, 3> startRects_{};
};

} // namespace ruvex
