#include "ui/textarea.h"

#include <QTextDocument>

namespace ruvex {

QString WidgetTextFromWindow(const QString& windowText) {
    QString text = windowText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TextArea::setWindowText(const QString& text) {
    setPlainText(WidgetTextFromWindow(text));
}

QString TextArea::windowText() const {
    // toRawText keeps non-breaking spaces and line separators that toPlainText would change.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

qsizetype TextArea::windowTextLength() const {
    const QTextDocument* doc = document();
    return (doc->characterCount() - 1) + (doc->blockCount() - 1);
}

} // namespace ruvex
