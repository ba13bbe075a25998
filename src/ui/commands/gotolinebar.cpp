/*
 * Reads a line and an optional column typed into a small bar and moves the text area's caret
 * there. showBar() fills the field from the caret; go() hands the text to placeParse() and then
 * either calls goTo() and closes, or keeps the bar open with a hint. Enter leads to go(), the
 * button and Escape lead to close(), which gives the focus back to the text area.
 */
#include "ui/commands/gotolinebar.h"

#include "ui/messages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace ruvex {

// "12:5" gives {12, 5} and "12" gives {12, 1}; "0", "12:" and a number too big for long give
// nothing. There is no upper bound here, so a line past the end of the text is passed on to
// goTo().
std::optional<TextArea::Place> placeParse(const QString& typed) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d+)\\s*(?:[:,\\s]\\s*(\\d+))?\\s*$"));
    const QRegularExpressionMatch m = form.match(typed);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const long line = m.captured(1).toLong(&ok);
    if (!ok || line < 1)
        return std::nullopt;
    long column = 1;
    if (m.hasCaptured(2)) {
        column = m.captured(2).toLong(&ok);
        if (!ok || column < 1)
            return std::nullopt;
    }
    return TextArea::Place{line, column};
}

GoToLineBar::GoToLineBar(TextArea* area, QWidget* parent) : QWidget(parent), area_(area) {
    setObjectName(QStringLiteral("goToLineBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("行へ移動:"), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("goToField"));
    field_->installEventFilter(this);
    row->addWidget(field_);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("goToHint"));
    row->addWidget(hint_, 1);
    auto* closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(QStringLiteral("閉じる (Esc)"));
    row->addWidget(closeButton);
    connect(field_, &QLineEdit::returnPressed, this, &GoToLineBar::go);
    connect(closeButton, &QToolButton::clicked, this, &GoToLineBar::close);
}

void GoToLineBar::showBar() {
    field_->setText(QString::number(area_->caretPlace().line));
    hint_->setText(goToLineHint(area_->lineCount()));
    emit visibilityWanted(true);
    show();
    field_->setFocus();
    // Selected last, so that typing replaces the line number.
    field_->selectAll();
}

bool GoToLineBar::go() {
    const std::optional<TextArea::Place> place = placeParse(field_->text());
    if (!place) {
        hint_->setText(goToLineHint(area_->lineCount()));
        field_->selectAll();
        return false;
    }
    area_->goTo(*place);
    close();
    return true;
}

// Hides QWidget::close(), so no close event is sent; the bar is only hidden and can be shown
// again.
void GoToLineBar::close() {
    hide();
    emit visibilityWanted(false);
    area_->setFocus();
}

bool GoToLineBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ruvex
