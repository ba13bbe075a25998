#include "ui/app/session.h"

#include "core/programfolder.h"
#include "core/recovery.h"
#include "core/safewrite.h"
#include "core/textfile.h"
#include "run/chainfile.h"
#include "run/processgroup.h"
#include "settings/langtable.h"
#include "settings/weblist.h"
#include "ui/app/application.h"
#include "ui/app/textkeeper.h"
#include "ui/commands/fontmenus.h"
#include "ui/commands/webcommands.h"
#include "ui/editor/textarea.h"
#include "ui/messages.h"
#include "ui/windows/objectwindow.h"
#include "ui/windows/resultwindow.h"
#include "ui/windows/scriptwindow.h"
#include "ui/windows/steptabs.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

namespace ruvex {

namespace {

// The script window's chain as the stop left it, every script inline, then three comment
// lines: the step shown ("# shown 2"), whether the steps are the chain file's as it is ("# saved
// 1": it brings them back by itself, only the step shown is taken), and the window's file ("# file
// PATH", newer than the workspace's after a crash). Written last, each is the last of its kind.
constexpr auto StepsFileName = "Ruvex.chain";
constexpr QByteArrayView ShownLine = "\n# shown ";
constexpr QByteArrayView SavedLine = "\n# saved ";
constexpr QByteArrayView FileLine = "\n# file ";

// The rest of the last line that starts so.
QByteArray commentOf(const QByteArray& text, QByteArrayView start) {
    const qsizetype at = text.lastIndexOf(start);
    return at < 0 ? QByteArray() : text.mid(at + start.size()).split('\n').first();
}

// loadTexts uses these names twice, to ask whether a text is kept and to watch its window, so both
// uses must agree.
constexpr auto ScriptKept = "script.rcv";
constexpr auto ObjectKept = "object.rcv";
constexpr auto ResultKept = "result.rcv";

// A relative name is resolved against the current directory; an empty one stays empty, which
// loadTexts reads as no file named.
QString absolute(const QString& file) {
    return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}

// A file the start could not find, told as remembered by the workspace or named.
QString missingMessage(const QString& file, const LoadOutcome& load, bool remembered) {
    // Something that is there but is not a regular file gets its own message, whether remembered
    // or named.
    if (load.notRegular)
        return notRegularMessage(file);
    return remembered ? rememberedNotFoundMessage(QString::fromLatin1(WorkspaceFileName), file)
                      : notFoundMessage(file);
}

// A file named on the command line over a restored kept text: Undo brings the kept back.
void openOverKept(PanelWindow* window, const QString& file) {
    // The message is given only if the window now has this path and nothing is reported in it, so
    // it does not claim an open that failed or come on top of another report.
    window->openPath(file);
    if (window->path() == file && window->reported().isEmpty())
        window->report(openedOverKeptMessage(file));
}

} // namespace

Session::Session(Common& common, SessionPlaces places)
    : common_(common), places_(std::move(places)) {}

Session::~Session() = default;

void Session::openFolders(QStringList& messages) {
    folder_ = places_.programFolder;
    QString share = places_.shareFolder;
    // The share folder is looked up only together with the program folder. With a program folder
    // given and no share folder, share stays empty and shareDir_ falls back to the program folder
    // below.
    if (folder_.isEmpty()) {
        const ProgramFolders folders = thisProgramFolders();
        folder_ = folders.program;
        if (share.isEmpty())
            share = folders.share;
    }
    common_.appDir = appDirFrom(folder_);
    shareDir_ = appDirFrom(share.isEmpty() ? folder_ : share);

    Failure failure;
    if (!programFolderMake(folder_, &failure))
        messages << folderMakeFailedMessage(failure);
    // A panel killed during a safe write left its temporary copy: nobody else ever reads it.
    for (const QString& folder : {folder_, common_.appFile(RecoveryFolderName)})
        for (const QString& temporary : folderTemporaries(folder))
            QFile::remove(temporary);
    // A panel that was killed during a run left its batch's processes running: they end now.
    if (const int ended = ProcessGroup::endLeftovers(folder_))
        messages << leftoversEndedMessage(ended);
    // Cleared first, so that a failure to make the folder is not carried into this message.
    failure = Failure();
    if (!textFileWrite(common_.appFile(ResultWorkName), " \n", &failure))
        messages << workFileInitFailedMessage(QString::fromLatin1(ResultWorkName), failure);
}

void Session::readLanguages(QStringList& messages) {
    Failure failure;
    common_.langs = langListRead(common_.appFile(LangFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::Languages, failure);
}

Workspace Session::readWorkspace(QStringList& messages) {
    Failure failure;
    Workspace ws = workspaceRead(common_.appFile(WorkspaceFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::Workspace, failure);
    // save needs these where the platform does not tell window positions.
    startRects_ = ws.rects;
    return ws;
}

void Session::applyWorkspace(const Workspace& ws, const PanelWindows& windows) {
    PanelWindow* all[3] = {windows.script, windows.object, windows.result};
    for (int slot = 0; slot < 3; ++slot) {
        if (ws.rects[slot])
            all[slot]->placeOuterRect(*ws.rects[slot]);
    }
    FontMenus& fonts = windows.script->fontMenus();
    fonts.chooseFont(ws.fontIndex >= 0 && ws.fontIndex < fonts.fontItemCount() ? ws.fontIndex
                                                                               : DefaultFontIndex);
    fonts.chooseFontSize(ws.sizeIndex >= 0 && ws.sizeIndex < fonts.sizeItemCount()
                             ? ws.sizeIndex
                             : DefaultSizeIndex);
    langSelect(common_.langs, ws.langIndex);
    windows.script->setLanguage(common_.langs.selected);
}

void Session::readWebList(QStringList& messages) {
    Failure failure;
    common_.webs = webListRead(common_.appFile(WebFileName), &failure);
    if (failure)
        messages << settingsMessage(SettingsFile::WebReferences, failure);
}

void Session::loadTexts(const Workspace& ws, const PanelWindows& windows, QStringList& messages) {
    keeper_ = std::make_unique<TextKeeper>(common_.appFile(RecoveryFolderName));
    const QString namedScript = absolute(places_.scriptFile);
    const QString namedObject = absolute(places_.objectFile);
    // Where a kept text waits, the remembered file comes first and the named one over both.
    const bool scriptKept = keeper_->holds(QString::fromLatin1(ScriptKept));
    const bool objectKept = keeper_->holds(QString::fromLatin1(ObjectKept));
    const QString scriptFile = namedScript.isEmpty() || scriptKept ? ws.scriptPath : namedScript;
    const QString objectFile = namedObject.isEmpty() || objectKept ? ws.objectPath : namedObject;

    const LoadOutcome script = windows.script->document()->load(scriptFile);
    if (!script.loaded)
        windows.script->document()->setPath(scriptFile);
    else if (scriptFile == namedScript)
        windows.script->chooseLanguageByPath(); // as Open does; the remembered one keeps its own
    if (script.failure && !script.notRegular)
        messages << scriptReadFailedMessage(script.failure);
    else if (script.state == FileState::NotFound)
        messages << missingMessage(scriptFile, script, scriptFile == ws.scriptPath);
    else if (script.fallback != CodingFallback::None)
        messages << codingFallbackMessage(scriptFile, script.fallback, script.tried);
    const LoadOutcome object = windows.object->document()->load(objectFile);
    if (!object.loaded)
        windows.object->document()->setPath(objectFile);
    if (object.failure && !object.notRegular)
        windows.object->report(objectReadFailedMessage(object.failure));
    else if (object.state == FileState::NotFound)
        windows.object->report(missingMessage(objectFile, object, objectFile == ws.objectPath));
    else if (object.fallback != CodingFallback::None)
        windows.object->report(codingFallbackMessage(objectFile, object.fallback, object.tried));
    windows.result->document()->setPath(ws.resultPath);
    windows.result->dialog().fileName = ws.resultPath; // a run's result is offered there first
    windows.result->editor()->setPlaceholder(QString::fromLatin1(NoDataText));

    // What a Save cut short left beside the files the windows show: its temporary copy goes, and
    // the backup of an in-place rewrite is told, never left hidden.
    const std::pair<PanelWindow*, QString> shown[] = {{windows.script, scriptFile},
                                                      {windows.object, objectFile},
                                                      {windows.result, ws.resultPath}};
    for (const auto& [window, file] : shown) {
        const WriteLeftovers left = writeLeftoversOf(file);
        for (const QString& temporary : left.temporaries)
            QFile::remove(temporary);
        for (const QString& backup : left.backups)
            window->addReport(leftoverBackupMessage(file, backup));
    }

    // What the start has to say comes before what the restore says.
    for (const QString& message : std::as_const(messages))
        windows.script->addReport(message);
    messages.clear();

    keeper_->watch(windows.script, QString::fromLatin1(ScriptKept), true);
    keeper_->watch(windows.object, QString::fromLatin1(ObjectKept), true);
    keeper_->watch(windows.result, QString::fromLatin1(ResultKept), false);
    keeper_->restore();
    if (!namedScript.isEmpty() && scriptKept)
        openOverKept(windows.script, namedScript);
    // A script named on the command line is the one to show: the remembered steps stay aside.
    if (namedScript.isEmpty())
        restoreSteps(windows.script);
    else if (isChainFile(namedScript))
        windows.script->openChainText();
    // The steps are kept as the texts are, a while after their last change, so that a program
    // that is killed loses no step that is not shown either.
    stepsLater_ = std::make_unique<QTimer>();
    stepsLater_->setSingleShot(true);
    stepsLater_->setInterval(TextKeeper::KeepDelayMs);
    ScriptWindow* window = windows.script;
    QObject::connect(stepsLater_.get(), &QTimer::timeout, [this, window] {
        Failure failure;
        if (!saveSteps(window, &failure))
            window->addReport(
                settingWriteFailedMessage(QString::fromLatin1(StepsFileName), failure));
    });
    const auto later = [timer = stepsLater_.get()] { timer->start(); };
    QObject::connect(window->editor(), &TextArea::textChanged, stepsLater_.get(), later);
    QObject::connect(window->steps(), &StepTabs::stepsChanged, stepsLater_.get(), later);
    QObject::connect(window->steps(), &StepTabs::differsChanged, stepsLater_.get(), later);
    QObject::connect(window->languageBox(), &QComboBox::currentIndexChanged, stepsLater_.get(),
                     later);
    if (!namedObject.isEmpty() && objectKept)
        openOverKept(windows.object, namedObject);
}

void Session::restoreSteps(ScriptWindow* script) {
    const QString file = common_.appFile(StepsFileName);
    if (QFileInfo::exists(file)) {
        Failure failure;
        ChainFileError error;
        const QByteArray text = textFileRead(file, nullptr, &failure);
        const std::optional<Chain> chain = failure ? std::nullopt : chainParse(text, &error);
        const int shown = commentOf(text, ShownLine).toInt();
        // The kept file wins over the workspace's, which may be older (a crash).
        const QString kept = QString::fromUtf8(commentOf(text, FileLine));
        if (chain && !kept.isEmpty() && kept != script->path()) {
            script->document()->load(kept);
            script->document()->setPath(kept);
        }
        const bool chainFile = isChainFile(script->path());
        // A chain file that cannot be read now: its steps as they were kept.
        if (chain && chainFile && commentOf(text, SavedLine) == "1" &&
            script->editor()->bytes().startsWith("ruvex-chain ") && script->openChainText()) {
            script->steps()->setCurrent(shown);
            return;
        }
        if (chain && (chain->steps.size() > 1 || chainFile)) {
            const auto stepTexts = [this](const Chain& of) {
                QList<StepText> texts;
                for (const ChainStep& step : of.steps)
                    texts.append(StepText{langNamed(common_.langs, step.language), step.script});
                return texts;
            };
            // What differs is told against the chain file the window has.
            ChainFileError fileError;
            Failure fileFailure;
            const std::optional<Chain> saved =
                chainFile ? chainFileLoad(script->path(), &fileError, &fileFailure) : std::nullopt;
            script->steps()->setTexts(stepTexts(*chain),
                                      saved ? stepTexts(*saved) : QList<StepText>());
            script->steps()->setCurrent(shown);
            return;
        }
        if (failure)
            script->addReport(
                settingReadFailedMessage(QString::fromLatin1(StepsFileName), failure));
        else if (error)
            script->addReport(chainFileErrorMessage(error));
    }
    if (isChainFile(script->path()) && script->editor()->bytes().startsWith("ruvex-chain "))
        script->openChainText();
}

bool Session::saveSteps(ScriptWindow* script, Failure* failure) {
    const QString file = common_.appFile(StepsFileName);
    StepTabs* steps = script->steps();
    const bool asSaved = !steps->differs() && isChainFile(script->path());
    if (!steps->isChain() || (asSaved && steps->current() == 0)) {
        QFile::remove(file);
        return true;
    }
    std::optional<QByteArray> text = chainText(script->chain(), common_.appDir);
    if (text) {
        const QByteArray path = script->path().toUtf8();
        *text += ShownLine.sliced(1).toByteArray() + QByteArray::number(steps->current()) +
                 SavedLine.toByteArray() + (asSaved ? "1" : "0") + FileLine.toByteArray() +
                 (path.contains('\n') ? QByteArray() : path) + '\n';
    }
    // Written as the program ends, like the workspace: not waiting for the disk.
    return text && fileWriteSafe(file, *text, failure, Durability::Replaced);
}

Session::SaveOutcome Session::save(const PanelWindows& windows) {
    SaveOutcome out;
    QStringList& failures = out.failures;
    bool stepsUnkept = false;
    if (windows.script) {
        if (stepsLater_)
            stepsLater_->stop();
        Failure failure;
        if (!saveSteps(windows.script, &failure)) {
            failures << settingWriteFailedMessage(QString::fromLatin1(StepsFileName), failure);
            // The steps are the script window's unsaved text: the stop is refused as for it.
            stepsUnkept = true;
        }
    }
    Workspace ws;
    PanelWindow* all[3] = {windows.script, windows.object, windows.result};
    if (windows.script)
        ws.scriptPath = windows.script->path();
    if (windows.object)
        ws.objectPath = windows.object->path();
    if (windows.result)
        ws.resultPath = windows.result->path();
    // A Wayland client neither places its windows nor learns where they are: each keeps the
    // place it had (none stays none), with the size it has now.
    const bool placed = !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    for (int slot = 0; slot < 3; ++slot) {
        if (!all[slot] || (!placed && !startRects_[slot]))
            continue;
        WindowRect rect = all[slot]->outerRect();
        if (!placed) {
            rect.left = startRects_[slot]->left;
            rect.top = startRects_[slot]->top;
        }
        ws.rects[slot] = rect;
    }
    if (windows.script) {
        const int font = windows.script->fontMenus().checkedFont();
        const int size = windows.script->fontMenus().checkedSize();
        ws.fontIndex = static_cast<qint16>(font >= 0 ? font : DefaultFontIndex);
        ws.sizeIndex = static_cast<qint16>(size >= 0 ? size : DefaultSizeIndex);
        ws.langIndex = langStoredIndex(windows.script->language());
    }
    Failure failure;
    if (!workspaceWrite(common_.appFile(WorkspaceFileName), ws, &failure))
        failures << settingsMessage(SettingsFile::Workspace, failure);
    if (keeper_)
        out.unkept = keeper_->keepAll();
    if (stepsUnkept && !out.unkept.contains(windows.script))
        out.unkept << windows.script;
    return out;
}

} // namespace ruvex
