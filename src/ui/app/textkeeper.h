#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QTimer;

namespace ruvex {

class PanelWindow;

// Hot exit: each window's text that would be lost at the end of the program (it differs from
// the window's file, or the window has no file and the text is not empty) is kept in a file of
// the recovery folder (core/recovery.h), a few seconds after its last change and again when the
// program stops, and put back at the next start. A text that no longer needs keeping (saved,
// or undone to what was saved) has its file removed at once.
class TextKeeper : public QObject {
    Q_OBJECT
public:
    // How long after the last change a text is written: the most that a crash can cost.
    static constexpr int KeepDelayMs = 2000;

    explicit TextKeeper(const QString& folder, QObject* parent = nullptr);
    ~TextKeeper() override;

    // fileName: the window's file in the folder. readsItsFile: the window loads its file at
    // start, so a kept text of another file than the one it loaded is put back over that file.
    void watch(PanelWindow* window, const QString& fileName, bool readsItsFile);

    // Puts back what the last program kept, each restored window saying so in its status bar.
    void restore();
    // Writes every text that needs keeping and is not on disk as it is now, removes the files
    // of those that do not; no more writes after it unless a text could not be kept. Each
    // failure is told in its window; the windows whose text is not kept.
    QList<PanelWindow*> keepAll();

    // After a keepAll that could not keep every text: the texts are kept again as they change.
    void resume();
    static bool needsKeeping(const PanelWindow* window);
    // Whether the folder holds a kept text of that name, from the last program.
    bool holds(const QString& fileName) const;
    QString fileOf(const PanelWindow* window) const;
    // A change not yet written.
    bool pending(const PanelWindow* window) const;

private:
    // A text that Open, New or a restore put out of sight while it needed keeping: kept in a
    // file of its own until Undo brings it back for good.
    struct Replaced {
        int step; // the document's step that replaced it
        QString file;
        bool undone; // the step is undone: the text shows again, and Redo may hide it again
    };
    struct Watched {
        PanelWindow* window;
        QString file;
        bool readsItsFile;
        QTimer* timer;
        bool pending = false;
        std::vector<Replaced> replaced;
    };

    void changed(Watched& w);
    bool write(Watched& w, QString* message);
    bool remove(Watched& w, QString* message);
    void restore(Watched& w);
    void keepReplaced(Watched& w, int step);
    // What another program wrote to the window's file, about to be written over by a Save.
    void keepTheirs(Watched& w, const QByteArray& theirs);
    // A name for one more replaced text.
    QString replacedFile(const Watched& w) const;
    // Drops the copies of texts that show again and that no Redo can hide.
    void dropShown(Watched& w, bool all);
    void restoreReplaced(Watched& w);
    // "object.replaced.<n>.rcv" beside "object.rcv".
    QString replacedPattern(const Watched& w) const;

    QString folder_;
    std::vector<Watched> watched_;
    bool ended_ = false;
    bool restoring_ = false; // the loads and edits of a restore are not changes to keep
};

} // namespace ruvex
