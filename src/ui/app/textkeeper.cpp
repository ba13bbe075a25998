/*
 * Keeps copies of unsaved texts on disk and puts them back. A change in a watched window goes to
 * changed, which either starts that window's timer, whose end calls write, or removes a copy no
 * longer needed. Texts replaced as a whole get numbered files of their own, listed in
 * Watched::replaced and followed through the document's undo and redo signals. Two flags shared by
 * all windows silence this: restoring_ while restore edits the documents itself, and ended_ once
 * keepAll has kept everything. The order of use is watch for each window, then restore, and
 * keepAll at the end, with resume if that failed.
 */
#include "ui/app/textkeeper.h"

#include "core/recovery.h"
#include "ui/editor/textarea.h"
#include "ui/editor/textdocument.h"
#include "ui/messages.h"
#include "ui/windows/panelwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace ruvex {

namespace {

// A kept file that cannot be read goes aside, so that the next keep does not write over what
// may still be read by hand; one set aside earlier stays too. The failure then names it.
void setAside(const QString& file, Failure* failure) {
    // The names tried are file.bad, file.bad.1, file.bad.2 and so on. exists follows links and is
    // false for one that leads nowhere, hence the second test.
    QString aside = file + QStringLiteral(".bad");
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = file + QStringLiteral(".bad.%1").arg(n);
    // If the rename fails, the failure keeps the path it came with.
    if (QFile::rename(file, aside))
        failure->path = aside;
}

} // namespace

TextKeeper::TextKeeper(const QString& folder, QObject* parent) : QObject(parent), folder_(folder) {}

// Writes nothing: a change still waiting for its timer is kept only if keepAll ran before.
TextKeeper::~TextKeeper() = default;

void TextKeeper::watch(PanelWindow* window, const QString& fileName, bool readsItsFile) {
    // The handlers hold the index, not a reference, because a later watch may move the vector's
    // elements. An index stays right as long as entries are only added at the end.
    const std::size_t index = watched_.size();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(KeepDelayMs);
    watched_.push_back({window, QDir(folder_).filePath(fileName), readsItsFile, timer, false, {}});
    // A failed write leaves pending set but does not start the timer again; the next change or
    // keepAll tries once more.
    connect(timer, &QTimer::timeout, this, [this, index] {
        Watched& w = watched_[index];
        QString message;
        if (!ended_ && !write(w, &message))
            w.window->report(message);
    });
    connect(window, &PanelWindow::textStateChanged, this,
            [this, index] { changed(watched_[index]); });
    TextDocument* document = window->document();
    connect(document, &TextDocument::unkeptReplacing, this,
            [this, index](int step) { keepReplaced(watched_[index], step); });
    // Undone is not yet dropped: while Redo can still hide the text again, its copy stays.
    // dropShown is called again at later changes, when a new edit may have ended that Redo.
    connect(document, &TextDocument::stepUndone, this, [this, index](int step) {
        Watched& w = watched_[index];
        for (Replaced& r : w.replaced)
            if (r.step == step)
                r.undone = true;
        dropShown(w, false);
    });
    connect(document, &TextDocument::diskReplacing, this,
            [this, index](const QByteArray& theirs) { keepTheirs(watched_[index], theirs); });
    // The text is out of sight again, so its copy must outlive the next dropShown.
    connect(document, &TextDocument::stepRedone, this, [this, index](int step) {
        for (Replaced& r : watched_[index].replaced)
            if (r.step == step)
                r.undone = false;
    });
}

bool TextKeeper::needsKeeping(const PanelWindow* window) {
    return window->needsKeeping();
}

// Tells only that the file is there, not that it can be read.
bool TextKeeper::holds(const QString& fileName) const {
    return QFileInfo::exists(QDir(folder_).filePath(fileName));
}

QString TextKeeper::fileOf(const PanelWindow* window) const {
    for (const Watched& w : watched_) {
        if (w.window == window)
            return w.file;
    }
    return QString();
}

bool TextKeeper::pending(const PanelWindow* window) const {
    for (const Watched& w : watched_) {
        if (w.window == window)
            return w.pending;
    }
    return false;
}

// Loads and the edits of a restore are passed over, as they show what is on disk already. With
// changes at 0, 1 and 1.9 seconds the text is written once, at 2 seconds, as a running timer is
// not started anew.
void TextKeeper::changed(Watched& w) {
    if (ended_ || restoring_ || w.window->document()->isLoading())
        return;
    dropShown(w, false);
    if (needsKeeping(w.window)) {
        w.pending = true;
        // Counted from the first change not yet kept: steady typing is kept all the same.
        if (!w.timer->isActive())
            w.timer->start();
        return;
    }
    // Stopped before the copy is removed, or the timer would write it again.
    w.timer->stop();
    w.pending = false;
    QString message;
    if (!remove(w, &message))
        w.window->report(message);
}

bool TextKeeper::write(Watched& w, QString* message) {
    const TextDocument* document = w.window->document();
    Failure failure;
    if (!keptTextWrite(w.file, document->path(), document->isPartial(), document->bytes(),
                       &failure)) {
        *message = keepFailedMessage(failure);
        return false;
    }
    // Cleared only after a write that worked, so that keepAll and resume still see a text that
    // failed.
    w.pending = false;
    return true;
}

bool TextKeeper::remove(Watched& w, QString* message) {
    Failure failure;
    if (!keptTextRemove(w.file, &failure)) {
        *message = keptRemoveFailedMessage(failure);
        return false;
    }
    return true;
}

QString TextKeeper::replacedPattern(const Watched& w) const {
    QString base = QFileInfo(w.file).completeBaseName();
    return base + QStringLiteral(".replaced.%1.rcv");
}

// Must run before the document changes: it is the old text, still in the document, that is
// written. During a restore it does nothing, since restoreReplaced lists its files itself.
void TextKeeper::keepReplaced(Watched& w, int step) {
    if (ended_ || restoring_)
        return;
    const TextDocument* document = w.window->document();
    const QString file = replacedFile(w);
    Failure failure;
    if (!keptTextWrite(file, document->path(), document->isPartial(), document->bytes(),
                       &failure)) {
        w.window->report(keepFailedMessage(failure));
        return;
    }
    w.replaced.push_back({step, file, false});
}

// Takes the lowest number not in use: with 1 and 2 present the file gets 3. Links count as in use
// even when they lead nowhere.
QString TextKeeper::replacedFile(const Watched& w) const {
    const QDir folder(folder_);
    QString file;
    for (int n = 1; file.isEmpty() || QFileInfo::exists(file) || QFileInfo(file).isSymLink(); ++n)
        file = folder.filePath(replacedPattern(w).arg(n));
    return file;
}

void TextKeeper::keepTheirs(Watched& w, const QByteArray& theirs) {
    if (ended_)
        return;
    // No step of this program's history shows it: it stays until the next start puts it under
    // the window's text, where Undo finds it.
    const QString file = replacedFile(w);
    Failure failure;
    if (!keptTextWrite(file, KeptText{w.window->document()->path(), false, theirs}, &failure)) {
        w.window->addReport(keepFailedMessage(failure));
        return;
    }
    w.window->addReport(theirsKeptMessage(w.window->document()->path(), file));
}

// Removes a copy only once its step is undone. With all set, a possible Redo no longer holds it
// back, as the history ends with the program; copies of texts still out of sight stay for the next
// start.
void TextKeeper::dropShown(Watched& w, bool all) {
    const bool redo = w.window->editor()->isRedoAvailable();
    for (auto it = w.replaced.begin(); it != w.replaced.end();) {
        // Shown again, the text is the window's, kept with it or saved.
        if (it->undone && (all || !redo)) {
            Failure failure;
            if (!keptTextRemove(it->file, &failure))
                w.window->report(keptRemoveFailedMessage(failure));
            it = w.replaced.erase(it);
        } else {
            ++it;
        }
    }
}

void TextKeeper::restoreReplaced(Watched& w) {
    const QDir folder(folder_);
    QString pattern = replacedPattern(w);
    // The pattern must match the whole name, so files set aside with .bad at their end are not
    // found again.
    QStringList names = folder.entryList({pattern.arg(QStringLiteral("*"))}, QDir::Files);
    const auto number = [&](const QString& name) {
        // Cuts out what stands in place of the two characters %1: in object.replaced.12.rcv both
        // name and pattern have 22 characters, so 2 are taken from position 16, giving 12. Sorted
        // as numbers, 10 comes after 9.
        return name.mid(pattern.indexOf(u'%'), name.size() - pattern.size() + 2).toInt();
    };
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return number(a) < number(b); });
    TextDocument* document = w.window->document();
    for (const QString& name : std::as_const(names)) {
        const QString file = folder.filePath(name);
        FileState state = FileState::NoPath;
        Failure failure;
        const std::optional<KeptText> kept = keptTextRead(file, &state, &failure);
        if (!kept) {
            setAside(file, &failure);
            w.window->addReport(keptUnreadableMessage(failure));
            continue;
        }
        // Under what the window shows, where Undo finds it: the window's text comes back over it.
        const QByteArray shown = document->bytes().toByteArray();
        const QString shownPath = document->path();
        const bool shownPartial = document->isPartial();
        const bool shownSaved = !document->differs();
        document->replace(kept->text, kept->path, kept->partial);
        // The step noted is this second one: undoing it is what shows the kept text. With files 1
        // and 2, the first Undo after the start shows the text of file 2.
        const int step = document->replace(shown, shownPath, shownPartial, shownSaved);
        w.replaced.push_back({step, file, false});
        w.window->addReport(replacedRestoredMessage(file));
    }
}

void TextKeeper::restore() {
    restoring_ = true;
    // The window's own text goes first, because restoreReplaced puts the others under whatever is
    // shown then.
    for (Watched& w : watched_) {
        restore(w);
        restoreReplaced(w);
    }
    restoring_ = false;
}

void TextKeeper::restore(Watched& w) {
    PanelWindow* window = w.window;
    auto tell = [window](const QString& message) { window->addReport(message); };
    FileState state = FileState::NoPath;
    Failure failure;
    const std::optional<KeptText> kept = keptTextRead(w.file, &state, &failure);
    // Nothing was kept, which is the usual case and no failure.
    if (state == FileState::NotFound || state == FileState::NoPath)
        return;
    if (!kept) {
        setAside(w.file, &failure);
        tell(keptUnreadableMessage(failure));
        return;
    }
    // The kept path wins over the workspace's, which may be older than the kept text (a crash).
    TextDocument* document = window->document();
    // A window that does not read its file takes over only the path.
    if (kept->path != document->path()) {
        if (w.readsItsFile)
            document->load(kept->path);
        document->setPath(kept->path);
    }
    // A partial text is put back even when the bytes are equal.
    if (!kept->partial && document->bytes() == kept->text) {
        QString message;
        if (!remove(w, &message))
            tell(message);
        return; // the file holds the text already
    }
    // One edit over the file's text: the text differs from the file, and Undo shows the file's.
    document->replace(kept->text, kept->path, kept->partial);
    w.timer->stop();
    w.pending = false; // the file on disk holds it
    tell(restoredMessage());
}

void TextKeeper::resume() {
    // keepAll stopped the timers, so texts still pending need theirs started here; the others wait
    // for their next change.
    ended_ = false;
    for (Watched& w : watched_)
        if (w.pending)
            w.timer->start();
}

QList<PanelWindow*> TextKeeper::keepAll() {
    QList<PanelWindow*> unkept;
    for (Watched& w : watched_) {
        w.timer->stop();
        dropShown(w, true);
        QString message;
        if (!needsKeeping(w.window)) {
            // A restored text that was not touched since has its file already and is not written
            // again.
            if (!remove(w, &message))
                w.window->report(message); // a stale copy comes back once more: nothing lost
        } else if (w.pending || !QFile::exists(w.file)) {
            if (!write(w, &message)) {
                w.window->report(message);
                unkept << w.window;
            }
        }
    }
    // One text that failed keeps the whole keeper open, so later changes in any window are still
    // taken.
    ended_ = unkept.isEmpty();
    return unkept;
}

} // namespace ruvex
