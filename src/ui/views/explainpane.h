#pragma once

#include "run/explain.h"

#include <QDockWidget>
#include <QPoint>
#include <QPointer>
#include <functional>

class QLabel;
class QTableWidget;
class QTimer;

namespace ruvex {

class TextArea;

// 説明 beside the script: the parts of the caret's line, the caret's own part first in words,
// and where the tool would refuse the script; a hover over the script tells the part under the
// mouse. The explanation is made again a pause after the script or the language changes, while
// the pane shows (or at a hover); the engine runs nothing.
class ExplainPane : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int PauseMs = 300;
    // A script beyond this is not explained: the engine would hold the window up.
    static constexpr qsizetype ScriptLimit = qsizetype(1) << 20;

    // commandTemplate: the selected language's template, empty for none. markMessage: the
    // tool's message on a buffer line (from 0) that a hover tells first.
    ExplainPane(TextArea* script, std::function<QString()> commandTemplate,
                std::function<QString(int)> markMessage, QWidget* parent);

    // The script or the language changed: explained again after the pause.
    void scheduleExplain();
    // Explained now when the script or the template changed since the last time.
    void explainNow();
    const Explanation& explanation() const { return explanation_; }
    // What the pane says of the caret's part, and of the script's error ("" when none).
    QString current() const;
    QString error() const;
    // The tooltip over a position of the script's text: "" where no part is.
    QString hoverText(long position);
    // The help's entry (page and anchor under help/, "sed.html#cmd-s") of the part at the caret,
    // as the pane shows it; "" off every part.
    QString helpAtCaret();

private:
    struct Place {
        int line = 1;
        int column = 1;
    };
    Place placeOf(qsizetype text) const;
    // The part at a place, or the one just before it on its line; -1 for none.
    int partAt(Place place) const;
    void showCaret();
    void dwell(qsizetype position, QPoint at);

    QPointer<TextArea> script_;
    std::function<QString()> template_;
    std::function<QString(int)> markMessage_;
    QTimer* pause_ = nullptr;
    QLabel* current_ = nullptr;
    QLabel* error_ = nullptr;
    QTableWidget* table_ = nullptr;
    Explanation explanation_;
    QString explainedTemplate_;
    bool stale_ = true;
    bool tooBig_ = false;
    bool noTool_ = false;
    int shownLine_ = 0;
};

} // namespace ruvex
