#pragma once

#include "run/regexmatches.h"

#include <QDockWidget>
#include <QFutureWatcher>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QTableWidget;
class QTimer;

namespace ruvex {

class TextArea;

// 一致と組 beside the object: every match in the object of the regular expression at the
// script's caret (a sed address or s pattern, a grep pattern line, an awk regex or the string
// handed to match, sub, gsub, split or gensub), with its line, column and each group's capture,
// and the groups marked in the object's text in colours apart. Choosing a row selects its match;
// Enter on it goes there.
// The matching runs on a thread of its own over the object's first ObjectLimit bytes, a pause
// after a change, while the pane shows; the list holds at most RowLimit rows and counts on.
class MatchGroupPane : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int PauseMs = 300;
    static constexpr std::size_t RowLimit = 1000;
    static constexpr qsizetype CountLimit = 1'000'000;
    static constexpr qsizetype ObjectLimit = qsizetype(10) << 20;
    static constexpr qsizetype ScriptLimit = qsizetype(1) << 20;

    MatchGroupPane(TextArea* object, QWidget* parent);
    ~MatchGroupPane() override;

    // The script whose caret names the expression, and the selected language's template.
    void setScript(TextArea* script, std::function<QString()> commandTemplate);
    // A change of the script, its caret, the language or the object: matched again after the
    // pause.
    void schedule();
    // Matches now (the result comes from the thread later), while the pane shows.
    void matchNow();
    // No match under way.
    bool idle() const;

    QTableWidget* table() const { return table_; }
    QString status() const;
    QString rest() const;
    // The indicator a group (0: the whole match) is marked with in the object.
    static int indicatorOf(int group);
    const RegexMatches& shown() const { return shown_; }

signals:
    // A result is shown (or the pane said why none is).
    void matchesShown();

private:
    void show(const RegexMatches& found);
    void say(const QString& text);
    void clearMarks();
    void stopMatching();
    void choose(int row);
    qsizetype caretPosition() const;

    QPointer<TextArea> object_;
    QPointer<TextArea> script_;
    std::function<QString()> template_;
    QTimer* pause_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* rest_ = nullptr;
    QTableWidget* table_ = nullptr;
    QFutureWatcher<RegexMatches>* watcher_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    RegexMatches shown_;
    // Where the matched expression stands in the script, for its messages.
    int regexLine_ = 0;
    int regexColumn_ = 0;
    bool cut_ = false;
    // Edits of the object, and how many there had been when the match under way started.
    quint64 objectEdits_ = 0;
    quint64 matchedEdits_ = 0;
    bool marked_ = false;
    bool marking_ = false; // the object's indicators change: not an edit
};

} // namespace ruvex
