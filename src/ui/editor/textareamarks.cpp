// The marks the views and commands put on a text area, taken in the text's lines and positions
// and put where the buffer shows them (the view's breaks counted).
#include "ui/editor/textarea.h"

#include <QColor>
#include <Qsci/qscistyle.h>
#include <Qsci/qscistyledtext.h>
#include <algorithm>

namespace ruvex {

void TextArea::fillIndicator(int indicator, qsizetype start, qsizetype length) {
    SendScintilla(SCI_SETINDICATORCURRENT, indicator);
    fillIndicator(start, length);
}

void TextArea::clearIndicator(int indicator) {
    SendScintilla(SCI_SETINDICATORCURRENT, indicator);
    clearIndicator();
}

int TextArea::indicatorValueAt(int indicator, qsizetype position) const {
    return int(SendScintilla(SCI_INDICATORVALUEAT, static_cast<unsigned long>(indicator),
                             long(shownPosition(position))));
}

int TextArea::markLine(long line, int marker) {
    return markerAdd(int(shownLine(line)), marker);
}

static_assert(TextArea::DefaultStyle == QsciScintillaBase::STYLE_DEFAULT);
static_assert(TextArea::NoDwell == QsciScintillaBase::SC_TIME_FOREVER);

int TextArea::defineIndicator(IndicatorLook look, int number) {
    switch (look) {
    case IndicatorLook::FullBox:
        return indicatorDefine(FullBoxIndicator, number);
    case IndicatorLook::StraightBox:
        return indicatorDefine(StraightBoxIndicator, number);
    case IndicatorLook::Box:
        break;
    }
    return indicatorDefine(BoxIndicator, number);
}

int TextArea::defineLineMarker() {
    return markerDefine(Background);
}

void TextArea::defineStyle(const Style& style) {
    // Given by number from now on: QScintilla keeps a copy of a style given by value in margin
    // texts and annotations, and never frees it.
    QsciStyle(style.number, QString(), style.ink, style.paper, style.font).apply(this);
}

void TextArea::setLineMarginText(long line, const QString& text, int style) {
    setMarginText(int(shownLine(line)), text, style);
}

void TextArea::annotateLine(long line, const QString& text, int style) {
    annotate(int(lastShownLine(line)), text, style);
}

void TextArea::annotateLine(long line, const QList<StyledPiece>& text) {
    QList<QsciStyledText> styled;
    styled.reserve(text.size());
    for (const StyledPiece& piece : text)
        styled << QsciStyledText(piece.text, piece.style);
    annotate(int(lastShownLine(line)), styled);
}

void TextArea::setMarginRightAligned(int margin) {
    setMarginType(margin, TextMarginRightJustified);
}

void TextArea::setAnnotationsBoxed() {
    setAnnotationDisplay(AnnotationBoxed);
}

void TextArea::setBraceMatch(BraceMatch match) {
    setBraceMatching(match == BraceMatch::Strict ? StrictBraceMatch : SloppyBraceMatch);
}

QString TextArea::lineAnnotation(long line) const {
    return annotation(int(lastShownLine(line)));
}

long TextArea::lineAt(qsizetype position) const {
    return textLine(
        SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(shownPosition(position))));
}

long TextArea::firstVisibleTextLine() const {
    return textLine(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(SendScintilla(
                                                              SCI_GETFIRSTVISIBLELINE))));
}

long TextArea::lastVisibleTextLine() const {
    const long first = SendScintilla(
        SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(SendScintilla(SCI_GETFIRSTVISIBLELINE)));
    return textLine(std::min<long>(first + SendScintilla(SCI_LINESONSCREEN) + 1, lines() - 1));
}

void TextArea::scrollToLine(long line) {
    ensureLineVisible(int(shownLine(line)));
}

void TextArea::scrollToRange(qsizetype start, qsizetype end) {
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(shownPosition(start)),
                  long(shownPosition(end)));
}

int TextArea::styleAt(qsizetype position) const {
    return int(SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(shownPosition(position))));
}

void TextArea::setStyleForeground(int style, const QColor& colour) {
    SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(style), colour);
}

long TextArea::caretLineBackground() const {
    return SendScintilla(SCI_GETCARETLINEBACK);
}

void TextArea::setCaretLineBackground(long bgr) {
    SendScintilla(SCI_SETCARETLINEBACK, bgr);
}

void TextArea::setCaretLineBackground(const QColor& colour) {
    SendScintilla(SCI_SETCARETLINEBACK, colour);
}

void TextArea::setCaretLineFrame(int width) {
    SendScintilla(SCI_SETCARETLINEFRAME, long(width));
}

int TextArea::dwellTime() const {
    return int(SendScintilla(SCI_GETMOUSEDWELLTIME));
}

void TextArea::setDwellTime(int ms) {
    SendScintilla(SCI_SETMOUSEDWELLTIME, long(ms));
}

bool TextArea::canPaste() const {
    return SendScintilla(SCI_CANPASTE) != 0;
}

void TextArea::goToEnd() {
    SendScintilla(SCI_DOCUMENTEND);
}

void TextArea::selectCharacters(qsizetype count) {
    const long end = SendScintilla(SCI_GETLENGTH);
    long to = end;
    if (count < end) {
        to = SendScintilla(SCI_POSITIONRELATIVE, 0UL, static_cast<long>(count));
        if (to == 0 && count > 0)
            to = end;
    }
    SendScintilla(SCI_SETSEL, 0UL, to);
}

} // namespace ruvex
