#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTabBar>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace ruvex {

class ScriptWindow;
class TextArea;

// One step as the window holds it: the language's list position and the script's bytes.
struct StepText {
    std::optional<int> language;
    QByteArray script;
};

// The steps of a chain as tabs over the script window's text area. The area shows the current
// step; every other step's text waits in an area of its own that is never shown, so that each
// keeps its own undo history and save point (the buffers trade places on a switch). The
// language box shows and sets the current step's language. With one step no tab bar shows and
// the window is as it always was.
class StepTabs : public QObject {
    Q_OBJECT
public:
    explicit StepTabs(ScriptWindow* window);
    ~StepTabs() override;

    int count() const { return int(steps_.size()); }
    int current() const { return current_; }
    QTabBar* bar() const { return bar_; }
    // The step's script, valid until that text next changes.
    QByteArrayView script(int step) const;
    std::optional<int> language(int step) const;
    // The step's text or language is not the one saved.
    bool differs(int step) const;
    // The chain is not the one saved: a step differs, or steps were added, removed or moved
    // since (a chain of several steps without a file always).
    bool differs() const;
    QList<StepText> texts() const;
    // The window holds a chain: several steps, or a chain file's one. Only then are the steps'
    // languages saved with them (a script's file holds none).
    bool isChain() const;

    void setCurrent(int step);
    // A new empty step after the current one, in its language; it becomes the current one.
    void addStep();
    // The current step goes (never the last one); the next one, or the one before, shows.
    void removeStep();
    // The current step one place to the left (-1) or right (+1).
    void moveStep(int by);
    // The steps anew (a chain opened or the workspace's): the first goes into the window's area
    // as one edit that Undo takes back, the others start afresh. No step: one empty step.
    // saved: the steps as the window's file holds them; a step that is as its place there is
    // saved, the others differ until the next save.
    void setTexts(const QList<StepText>& texts, const QList<StepText>& saved = {});
    // Every step's text is the saved one (the chain file written).
    void markSaved();
    // Open or New put another text into the window's area: it is the one step, as its file has
    // it; the steps it replaced are kept aside for that step's Undo (step: its token; 0: they go
    // for good).
    void replaced(int step);
    // After a run of the chain: the step that failed is marked in its tab; none clears it.
    void setFailed(std::optional<int> step);
    std::optional<int> failed() const { return failed_; }

    // 実行 > ステップ: add, remove, move, and the chosen step's output.
    QMenu* menu() const { return menu_; }
    QAction* addAction() const { return add_; }
    QAction* removeAction() const { return remove_; }
    QAction* leftAction() const { return left_; }
    QAction* rightAction() const { return right_; }
    QAction* outputAction() const { return output_; }

signals:
    // A step was added, removed or moved, or the steps are new: the chain changed.
    void stepsChanged();
    // Whether the chain differs from the saved one may have changed.
    void differsChanged();
    // Another step shows.
    void currentChanged(int step);
    // 出力を見る on a step.
    void outputRequested(int step);

private:
    void showTabs();
    QString tabText(int step) const;
    void contextMenu(const QPoint& at);
    void showStep(int step);
    void placeBar();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Undo or Redo of an Open or New: the steps it put aside and those shown trade places.
    void tradeAside(int step);
    // Marks, counts and traces were of the text that went.
    void clearViews();

    ScriptWindow* window_;
    // The window's text area, held apart from the window: it hears of moves while the window
    // is being taken down, when the window is no longer one to ask.
    QPointer<QWidget> area_;
    QPointer<QTabBar> bar_;
    QMenu* menu_ = nullptr;
    QAction* add_ = nullptr;
    QAction* remove_ = nullptr;
    QAction* left_ = nullptr;
    QAction* right_ = nullptr;
    QAction* output_ = nullptr;
    struct Step {
        TextArea* area = nullptr; // null for the current step: the window's area shows it
        std::optional<int> language;
        int id = 0; // which step it is, wherever it moves
    };
    // A step as the last save (or open) left it: its id and language.
    struct SavedStep {
        int id;
        std::optional<int> language;
    };
    std::vector<Step> steps_;
    std::vector<SavedStep> saved_;
    int nextId_ = 1;
    // The steps an Open or New replaced, by its step's token; the current one's area is the
    // window's, which shows either.
    struct Aside {
        std::vector<Step> steps;
        int current = 0;
        std::vector<SavedStep> saved;
    };
    std::map<int, Aside> aside_;
    int current_ = 0;
    std::optional<int> failed_;
    bool switching_ = false;
};

} // namespace ruvex
