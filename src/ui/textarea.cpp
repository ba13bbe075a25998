#include "ui/textarea.h"

#include <QTextDocument>
#include <algorithm>

namespace ruvex {

namespace {

// The document takes these characters for block and frame breaks, so a text that holds them
// would come back with line ends in their place. In the widget they are kept as lone low
// surrogates (not after a high one) that the code page conversion never produces: it keeps
// bytes as U+DC00 and U+DC80..U+DCFF, and other low surrogates only in pairs.
constexpr char16_t Breaks[] = {QChar::ParagraphSeparator, 0xFDD0, 0xFDD1};
constexpr char16_t StandInBase = 0xDC01;

} // namespace

QString widgetTextFromWindow(const QString& windowText) {
    QString text(windowText.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    const char16_t* s = reinterpret_cast<const char16_t*>(windowText.constData());
    const char16_t* const end = s + windowText.size();
    while (s < end) {
        const char16_t c = *s++;
        if (c > u'\r' && c < Breaks[0]) { // most characters
            *o++ = c;
        } else if (c == u'\r') {
            *o++ = u'\n';
            if (s < end && *s == u'\n')
                ++s;
        } else if (c == Breaks[0] || c == Breaks[1] || c == Breaks[2]) {
            *o++ = char16_t(StandInBase + (c == Breaks[0] ? 0 : c == Breaks[1] ? 1 : 2));
        } else {
            *o++ = c;
        }
    }
    text.truncate(o - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QString windowTextFromWidget(const QString& rawText) {
    QString text(rawText.size() + rawText.count(QChar::ParagraphSeparator), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    char16_t previous = 0;
    for (const QChar ch : rawText) {
        const char16_t c = ch.unicode();
        if (c < Breaks[0]) { // most characters
            *o++ = c;
        } else if (c == QChar::ParagraphSeparator) { // a block break: a line end
            *o++ = u'\r';
            *o++ = u'\n';
        } else if (c >= StandInBase && c < StandInBase + 3 && !QChar::isHighSurrogate(previous)) {
            *o++ = Breaks[c - StandInBase];
        } else {
            *o++ = c;
        }
        previous = c;
    }
    return text;
}

qsizetype longestRun(QStringView text) {
    qsizetype run = 0, longest = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    return std::max(longest, run);
}

void setWrappedText(QPlainTextEdit* edit, const QString& text) {
    const QTextOption::WrapMode mode = longestRun(text) > LongRun
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (edit->wordWrapMode() != mode) {
        edit->clear(); // the old text is not laid out again in the new mode
        edit->setWordWrapMode(mode);
    }
    edit->setPlainText(text);
}

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TextArea::setWindowText(const QString& text) {
    setWrappedText(this, widgetTextFromWindow(text));
}

QString TextArea::windowText() const {
    // toRawText keeps non-breaking spaces and line separators that toPlainText would change.
    return windowTextFromWidget(document()->toRawText());
}

qsizetype TextArea::windowTextLength() const {
    const QTextDocument* doc = document();
    return (doc->characterCount() - 1) + (doc->blockCount() - 1);
}

} // namespace ruvex
