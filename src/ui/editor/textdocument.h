#pragma once

#include "core/encoding.h"
#include "core/failure.h"
#include "core/textfile.h"
#include "ui/editor/textarea.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruvex {

// What became of loading a file into a document.
struct LoadOutcome {
    FileState state = FileState::NoPath;
    bool loaded = false;  // the text area holds the file's bytes (all of them unless stopped)
    bool stopped = false; // stopped between pieces: the text area holds the beginning only
    Failure failure;      // the file could not be read; the text area is as it was
    TextCoding coding;    // the text's encoding, the one Save writes
    CodingFallback fallback = CodingFallback::None; // why the text shows the file's bytes
    TextCoding tried; // for NotExact: the encoding that did not give the bytes back
    // NotFound: a folder, a device, a socket or a pipe has the name; nothing was loaded, and the
    // text is as it was.
    bool notRegular = false;
    int step = 0; // the undoable step it is (its token); 0: Undo cannot take it back
};

// Why a Save wrote nothing.
enum class SaveFault {
    None,
    Partial,       // the text's load was stopped: it is not the whole text
    Unencodable,   // a character the encoding cannot hold
    Write,         // the file could not be written (failure says why)
    ChangedOnDisk, // another program changed or replaced the file since it was read or saved
};

struct SaveOutcome {
    SaveFault fault = SaveFault::None;
    Failure failure;
    explicit operator bool() const { return fault == SaveFault::None; }
};

// What File > 文字コード did.
enum class CodingChange {
    Reread,   // the file was read again in the encoding (load tells how it went)
    KeptText, // the text was edited: only Save's encoding changed
    FileGone, // the text's file is gone: only Save's encoding changed
    NoFile,   // the text never came from a file: only Save's encoding changed
};

struct CodingOutcome {
    CodingChange change = CodingChange::NoFile;
    LoadOutcome load;
};

// Everything of a document beside its bytes; Undo and Redo of an Open, a New or a restore
// take it back with the text.
struct DocumentState {
    QString path;   // the window's file; empty when it has none
    QString source; // the file the text was last read from or written to
    TextCoding coding;
    bool partial = false; // a load was stopped: the text is only the file's beginning
    bool unsaved = false; // a run's result, saved to no file
    bool clean = true;    // the text was the file's as it is on disk
    QString placeholder;
    FileStamp disk; // the file as the text was last read from or written to it
    // disk is the file as another program left it, which the user chose to keep the text over
    // (無視): its content was never read into the text.
    bool diskUnread = false;
};

// The text of one window with its file: the bytes live in the text area (the editor's own
// buffer, no second copy), the rest here. Loads and saves go through it, and its Open, New and
// restore are undoable as a whole: Undo brings back the old text with its path and encoding.
// It tells outcomes as values; the window puts them into words.
class TextDocument : public QObject {
    Q_OBJECT
public:
    explicit TextDocument(TextArea* area, QObject* parent = nullptr);
    ~TextDocument() override;

    TextArea* area() const { return area_; }
    QByteArrayView bytes() const { return area_->bytes(); }
    const QString& path() const { return state_.path; }
    const QString& source() const { return state_.source; }
    TextCoding coding() const { return state_.coding; }
    bool isPartial() const { return state_.partial; }
    bool isLoading() const { return area_->isLoading(); }
    // The text differs from the document's file (or was never saved).
    bool differs() const { return area_->differs(); }
    // Lost when the program ends unless kept: it differs from its file, or it has no file and
    // is not empty.
    bool needsKeeping() const;

    // Puts the file's bytes into the text area, in pieces; keepGoing, when given, runs between
    // the pieces while the file's size is not reached (it lets the windows paint) and may stop
    // the load: a file of one piece is shown whole, once.
    // A missing file shows the placeholder "(Script language was not found)", an empty one
    // "(no data)"; no path gives an empty text. The encoding is detected unless chosen. The
    // path becomes the document's unless the file could not be read at all.
    LoadOutcome load(const QString& path, const std::function<bool()>& keepGoing = {},
                     std::optional<TextCoding> chosen = std::nullopt,
                     TextArea::LoadHistory history = TextArea::LoadHistory::Fresh);
    // A run's result from its work file: tied to no file (the file an earlier result was saved
    // to is not this one's), and it differs until it is saved.
    // Takes over a stream of the same file when one is showing: only the rest is read.
    LoadOutcome loadResult(const QString& workFile, const std::function<bool()>& keepGoing);
    // While a run lasts: the work file's bytes shown as the tool writes them, once the file is
    // no longer as `before` (the file as it was before the batch started: an old result never
    // shows as the new one). Returns the bytes shown so far, -1 while none are.
    qint64 streamResult(const QString& workFile, const FileStamp& before);
    // A stream that no load took over (the run gave no result to load): its text stays, partial.
    void endStream();
    // File > Open: a load that Undo takes back, unless the replaced text is its own file's
    // and the undo history would hold a second copy of a big text. keep: Undo takes it back
    // whatever the text (the window holds more than it that differs).
    LoadOutcome open(const QString& path, bool keep = false);
    // File > New: an empty text without a file, undoable. The step's token.
    int clear();
    // A kept text over the file's text, as one edit: it differs from the file, Undo shows the
    // file's text and path.
    // saved: the new text is its file's, as a load would leave it.
    // The step's token.
    int replace(QByteArrayView bytes, const QString& path, bool partial, bool saved = false);
    // Writes the text in its encoding to the file, which becomes the document's. Over its own
    // file changed by another program since, only when overwrite says so (ChangedOnDisk).
    SaveOutcome save(const QString& path, bool overwrite = false);
    // A file the window writes in a form of its own (the script window's chain), not the text:
    // whether it may be written now. Over another program's change to the document's file only
    // when overwrite says so, and then what that program wrote is told (diskReplacing) first.
    bool mayWrite(const QString& path, bool overwrite);
    // That file was written: it is the document's, as it is now.
    void written(const QString& path);
    // What another program did to the file since the text was read or saved.
    DiskChange diskChange() const;
    // Looks at the file now: diskChanged tells a change not told before.
    void checkDisk();
    // The user has seen the file as it is now and keeps the text (無視): Save writes over it.
    void acceptDisk();
    // File > 文字コード: reads the text's file again in the encoding, which Save then writes.
    // An edited text (or one from no file) is kept as it is; only Save's encoding changes.
    CodingOutcome chooseCoding(Encoding encoding, bool bom);
    // The path without a load (the start sequence's remembered file that could not be read).
    void setPath(const QString& path);
    // A run's result: it differs until saved, whatever Undo does.
    void markUnsaved();

signals:
    // The path, the encoding or whether the text is partial may have changed: a load, a save,
    // a New, or an Undo or Redo of one. Edits are told by the text area.
    void stateChanged();
    // An undoable step (Open, New, a restore) is about to replace a text that needs keeping:
    // the text and path are still the old ones. step is the step's token.
    void unkeptReplacing(int step);
    // Undo or Redo has taken the step back or brought it again (the text is as it now shows).
    void stepUndone(int step);
    void stepRedone(int step);
    // Another program changed or deleted the document's file (told once for each change).
    void diskChanged(DiskChange change);
    // A Save is about to write over what another program wrote to the file (上書き保存, or a Save
    // after 無視): that text, as the text area would show it, before the file is replaced.
    void diskReplacing(const QByteArray& theirs);

private:
    // The file's bytes, the document then being the path's.
    LoadOutcome loadFrom(const QString& file, const QString& path,
                         const std::function<bool()>& keepGoing, std::optional<TextCoding> chosen,
                         TextArea::LoadHistory history);
    // Within a load: the file is not UTF-8 as a whole, though its beginning is. Its text is
    // decoded from the encoding all of it shows, or left as its bytes (Mixed).
    void recodeWhole(const QString& name, LoadOutcome* out);
    // The end of every load: the document is the path's, its text the one loaded from `name`.
    // stamp: the file as it was opened.
    void loadEnded(const QString& name, const QString& path, FileState read, LoadOutcome& out,
                   TextArea::LoadHistory history, int token, const FileStamp& stamp);
    // Opens one undoable step whose state Undo and Redo take back; the load or edit follows.
    int beginStep();
    void endStep(int token);
    void applyState(const DocumentState& state);
    void containerStep(int type, int token);

    // The watch follows the path.
    void watchPath();
    // The file's content now, as a load in the text's encoding would show it.
    QByteArray diskText() const;

    TextArea* area_;
    DocumentState state_;
    QFileSystemWatcher watcher_;
    QTimer diskLater_;              // a write by another program comes in bursts
    std::optional<FileStamp> told_; // the file as the last change told left it
    // Before and after each undoable step; a step's token is firstStep_ + its index.
    std::vector<std::pair<DocumentState, DocumentState>> steps_;
    int firstStep_ = 1;
    bool cleanAfterStep_ = false;
    // A run's result as it grows, and how much of it the area shows.
    std::unique_ptr<QFile> stream_;
    qint64 streamed_ = 0;
};

} // namespace ruvex
