#pragma once

#include "ui/editor/textarea.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace ruvex {

// "12" or "12:5" (also "12,5" or "12 5"): a line and a column from 1. Nothing for other input.
std::optional<TextArea::Place> placeParse(const QString& typed);

// Ctrl+G: a field for the line (and column) to put the caret on, as the tools' messages name
// them. Enter goes there, Escape leaves the caret where it was.
class GoToLineBar : public QWidget {
    Q_OBJECT
public:
    explicit GoToLineBar(TextArea* area, QWidget* parent = nullptr);

    // Shown with the caret's line in the field, selected.
    void showBar();
    // The typed place taken; false (the bar stays, saying what it takes) for other input.
    bool go();
    void close();

signals:
    void visibilityWanted(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextArea* area_;
    QLineEdit* field_;
    QLabel* hint_;
};

} // namespace ruvex
