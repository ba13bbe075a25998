// The marks the views and commands put on a text area, taken in the text's lines and positions
// and put where the buffer shows them (the view's breaks counted).
#include "ui/editor/textarea.h"

#include "ui/editor/scriptlexer.h"
#include "ui/editor/textareacomponent.h"

#include <QColor>
#include <Qsci/qscistyle.h>
#include <Qsci/qscistyledtext.h>
#include <algorithm>

namespace ruvex {

namespace {
using Sci = QsciScintillaBase;
} // namespace

// The indicator number is state inside the component: the overload called next works on whichever
// indicator is current, so the number has to be sent first. It stays current after the call.
void TextArea::fillIndicator(int indicator, qsizetype start, qsizetype length) {
    c_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
    fillIndicator(start, length);
}

void TextArea::clearIndicator(int indicator) {
    c_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
    clearIndicator();
}

// Gives 0 where the indicator does not cover the position.
int TextArea::indicatorValueAt(int indicator, qsizetype position) const {
    return int(c_->SendScintilla(Sci::SCI_INDICATORVALUEAT, static_cast<unsigned long>(indicator),
                                 long(shownPosition(position))));
}

// The result is QScintilla's handle for this one mark, not the marker's number.
int TextArea::markLine(long line, int marker) {
    return c_->markerAdd(int(shownLine(line)), marker);
}

// The header gives these numbers as its own; if one differed from Scintilla's, the build would
// stop here.
static_assert(TextArea::DefaultStyle == Sci::STYLE_DEFAULT);
static_assert(TextArea::NoDwell == Sci::SC_TIME_FOREVER);

// A number of -1 lets QScintilla pick a free indicator. The number in use is returned, or -1 when
// none is left. Box leaves the switch for the last return, so every path returns a value.
int TextArea::defineIndicator(IndicatorLook look, int number) {
    switch (look) {
    case IndicatorLook::FullBox:
        return c_->indicatorDefine(QsciScintilla::FullBoxIndicator, number);
    case IndicatorLook::StraightBox:
        return c_->indicatorDefine(QsciScintilla::StraightBoxIndicator, number);
    case IndicatorLook::Box:
        break;
    }
    return c_->indicatorDefine(QsciScintilla::BoxIndicator, number);
}

// Without a number QScintilla picks a free marker itself and returns it, or -1 when all are taken.
int TextArea::defineLineMarker() {
    return c_->markerDefine(QsciScintilla::Background);
}

// The QsciStyle lives only for this statement: apply sends its font and colours to the component
// under the style's number, and setLineMarginText and annotateLine then name that number.
void TextArea::defineStyle(const Style& style) {
    // Given by number from now on: QScintilla keeps a copy of a style given by value in margin
    // texts and annotations, and never frees it.
    QsciStyle(style.number, QString(), style.ink, style.paper, style.font).apply(c_);
}

void TextArea::setLineMarginText(long line, const QString& text, int style) {
    c_->setMarginText(int(shownLine(line)), text, style);
}

// An annotation is drawn below its line, so it goes to the last line the buffer shows for it; on
// an earlier one it would split the text line. lineAnnotation and lineAnnotationPieces look it up
// in the same place.
void TextArea::annotateLine(long line, const QString& text, int style) {
    c_->annotate(int(lastShownLine(line)), text, style);
}

void TextArea::annotateLine(long line, const QList<StyledPiece>& text) {
    QList<QsciStyledText> styled;
    styled.reserve(text.size());
    for (const StyledPiece& piece : text)
        styled << QsciStyledText(piece.text, piece.style);
    c_->annotate(int(lastShownLine(line)), styled);
}

void TextArea::setMarginRightAligned(int margin) {
    c_->setMarginType(margin, QsciScintilla::TextMarginRightJustified);
}

void TextArea::setAnnotationsBoxed() {
    c_->setAnnotationDisplay(QsciScintilla::AnnotationBoxed);
}

// Strict matches only a brace just before the caret, the other mode one on either side of it.
// Matching cannot be turned off from here.
void TextArea::setBraceMatch(BraceMatch match) {
    c_->setBraceMatching(match == BraceMatch::Strict ? QsciScintilla::StrictBraceMatch
                                                     : QsciScintilla::SloppyBraceMatch);
}

void TextArea::setMatchedBraceForegroundColor(const QColor& colour) {
    c_->setMatchedBraceForegroundColor(colour);
}

void TextArea::setMatchedBraceBackgroundColor(const QColor& colour) {
    c_->setMatchedBraceBackgroundColor(colour);
}

void TextArea::setUnmatchedBraceForegroundColor(const QColor& colour) {
    c_->setUnmatchedBraceForegroundColor(colour);
}

void TextArea::setUnmatchedBraceBackgroundColor(const QColor& colour) {
    c_->setUnmatchedBraceBackgroundColor(colour);
}

// Takes ownership of the lexer; null leaves the component without one. The old lexer is deleted
// only after the component has let go of it, and setting the same lexer again must not delete it.
void TextArea::setLexer(ScriptLexer* lexer) {
    QsciLexer* old = c_->lexer();
    c_->setLexer(lexer);
    if (lexer)
        lexer->setParent(this);
    if (old != lexer)
        delete old;
}

QString TextArea::lineAnnotation(long line) const {
    return c_->annotation(int(lastShownLine(line)));
}

long TextArea::lineAt(qsizetype position) const {
    return textLine(c_->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                      static_cast<unsigned long>(shownPosition(position))));
}

// Three counts of lines meet here: Scintilla scrolls by rows on the screen, which wrapping,
// folding and annotations shift; DOCLINEFROMVISIBLE turns a row into a buffer line, and textLine
// turns that into a line of the text.
long TextArea::firstVisibleTextLine() const {
    return textLine(c_->SendScintilla(
        Sci::SCI_DOCLINEFROMVISIBLE,
        static_cast<unsigned long>(c_->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE))));
}

long TextArea::lastVisibleTextLine() const {
    const long first = c_->SendScintilla(
        Sci::SCI_DOCLINEFROMVISIBLE,
        static_cast<unsigned long>(c_->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)));
    return textLine(
        std::min<long>(first + c_->SendScintilla(Sci::SCI_LINESONSCREEN) + 1, c_->lines() - 1));
}

void TextArea::setFirstVisibleTextLine(long line) {
    // The inner max keeps the upper bound from falling below 0, as std::clamp is undefined when
    // its bounds are crossed.
    const long shown = shownLine(std::clamp(line, 0L, std::max(0L, lineCount() - 1)));
    c_->SendScintilla(
        Sci::SCI_SETFIRSTVISIBLELINE,
        c_->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(shown)));
}

// Scrolls only if the line is out of view, where setFirstVisibleTextLine puts it at the top.
void TextArea::scrollToLine(long line) {
    c_->ensureLineVisible(int(shownLine(line)));
}

// If both ends do not fit on the screen, Scintilla favours its second position, so end is the one
// kept in view.
void TextArea::scrollToRange(qsizetype start, qsizetype end) {
    c_->SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(shownPosition(start)),
                      long(shownPosition(end)));
}

int TextArea::styleAt(qsizetype position) const {
    return int(c_->SendScintilla(Sci::SCI_GETSTYLEAT,
                                 static_cast<unsigned long>(shownPosition(position))));
}

void TextArea::setStyleForeground(int style, const QColor& colour) {
    c_->SendScintilla(Sci::SCI_STYLESETFORE, static_cast<unsigned long>(style), colour);
}

long TextArea::caretLineBackground() const {
    return c_->SendScintilla(Sci::SCI_GETCARETLINEBACK);
}

// Takes the colour as Scintilla holds it, red in the lowest byte (0x0000ff is red), so a value
// from caretLineBackground can be put back unchanged.
void TextArea::setCaretLineBackground(long bgr) {
    c_->SendScintilla(Sci::SCI_SETCARETLINEBACK, bgr);
}

void TextArea::setCaretLineBackground(const QColor& colour) {
    c_->SendScintilla(Sci::SCI_SETCARETLINEBACK, colour);
}

void TextArea::setCaretLineFrame(int width) {
    c_->SendScintilla(Sci::SCI_SETCARETLINEFRAME, long(width));
}

int TextArea::dwellTime() const {
    return int(c_->SendScintilla(Sci::SCI_GETMOUSEDWELLTIME));
}

// NoDwell turns the dwell notices off.
void TextArea::setDwellTime(int ms) {
    c_->SendScintilla(Sci::SCI_SETMOUSEDWELLTIME, long(ms));
}

bool TextArea::canPaste() const {
    return c_->SendScintilla(Sci::SCI_CANPASTE) != 0;
}

void TextArea::goToEnd() {
    c_->SendScintilla(Sci::SCI_DOCUMENTEND);
}

// Selects from the start of the text, with the caret at the selection's end. The count is in
// characters, while Scintilla's positions are in bytes.
void TextArea::selectCharacters(qsizetype count) {
    const long end = c_->SendScintilla(Sci::SCI_GETLENGTH);
    long to = end;
    // A character takes at least one byte, so a count of the byte length or more is the whole text
    // without walking it.
    if (count < end) {
        to = c_->SendScintilla(Sci::SCI_POSITIONRELATIVE, 0UL, static_cast<long>(count));
        // POSITIONRELATIVE answers 0 when it would pass the end. For "あい", 6 bytes long, a count
        // of 1 gives position 3, and a count of 4 gives 0, which becomes 6. A count of 0 truly
        // means 0 and selects nothing.
        if (to == 0 && count > 0)
            to = end;
    }
    c_->SendScintilla(Sci::SCI_SETSEL, 0UL, to);
}

void TextArea::setMarkerBackgroundColor(const QColor& colour, int marker) {
    c_->setMarkerBackgroundColor(colour, marker);
}

void TextArea::markerDeleteAll(int marker) {
    c_->markerDeleteAll(marker);
}

void TextArea::setIndicatorForegroundColor(const QColor& colour, int indicator) {
    c_->setIndicatorForegroundColor(colour, indicator);
}

void TextArea::setIndicatorDrawUnder(bool under, int indicator) {
    c_->setIndicatorDrawUnder(under, indicator);
}

int TextArea::margins() const {
    return c_->margins();
}

void TextArea::setMargins(int count) {
    c_->setMargins(count);
}

int TextArea::marginWidth(int margin) const {
    return c_->marginWidth(margin);
}

void TextArea::setMarginWidth(int margin, int width) {
    c_->setMarginWidth(margin, width);
}

void TextArea::setMarginWidth(int margin, const QString& widest) {
    c_->setMarginWidth(margin, widest);
}

void TextArea::clearMarginText() {
    c_->clearMarginText();
}

void TextArea::clearAnnotations() {
    c_->clearAnnotations();
}

// A bit mask, bit n for marker n: markers 0 and 3 on the line give 9.
unsigned TextArea::markersAtLine(long line) const {
    return unsigned(c_->markersAtLine(int(shownLine(line))));
}

QString TextArea::lineMarginText(long line) const {
    // Asked twice: with a null buffer Scintilla only tells the length in bytes, then it fills a
    // buffer of that size.
    const auto shown = static_cast<unsigned long>(shownLine(line));
    QByteArray text(
        int(c_->SendScintilla(Sci::SCI_MARGINGETTEXT, shown, static_cast<const char*>(nullptr))),
        '\0');
    c_->SendScintilla(Sci::SCI_MARGINGETTEXT, shown, text.data());
    return QString::fromUtf8(text);
}

// Reads an annotation back as runs of one style, so neighbouring pieces that annotateLine was
// given in the same style come back as one. A line without an annotation gives an empty list.
QList<TextArea::StyledPiece> TextArea::lineAnnotationPieces(long line) const {
    const auto shown = static_cast<unsigned long>(lastShownLine(line));
    const qsizetype n =
        c_->SendScintilla(Sci::SCI_ANNOTATIONGETTEXT, shown, static_cast<const char*>(nullptr));
    QByteArray text(n, '\0'), styles(n + 1, '\0');
    c_->SendScintilla(Sci::SCI_ANNOTATIONGETTEXT, shown, text.data());
    c_->SendScintilla(Sci::SCI_ANNOTATIONGETSTYLES, shown, styles.data());
    QList<StyledPiece> pieces;
    // The styles hold one byte for each byte of the text. For "abcd" with styles 40 40 41 41, the
    // first run ends at 2 and the second at 4, giving "ab" in 40 and "cd" in 41.
    for (qsizetype from = 0; from < n;) {
        qsizetype to = from + 1;
        while (to < n && styles[to] == styles[from])
            ++to;
        // The style goes through unsigned char because a plain char may be signed: style 200 would
        // come out as -56.
        pieces.append({QString::fromUtf8(text.sliced(from, to - from)),
                       static_cast<unsigned char>(styles[from])});
        from = to;
    }
    return pieces;
}

// In pixels within the component's view, so the result changes as the view scrolls.
QPoint TextArea::pointAt(qsizetype position) const {
    const long at = long(shownPosition(position));
    return QPoint(int(c_->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, at)),
                  int(c_->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, at)));
}

int TextArea::lineHeight(long line) const {
    return c_->textHeight(int(shownLine(line)));
}

int TextArea::textWidth(int style, const QString& text) const {
    // Held in a variable because Scintilla reads the bytes through a bare pointer during the call.
    const QByteArray bytes = text.toUtf8();
    return int(c_->SendScintilla(Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(style),
                                 bytes.constData()));
}

QColor TextArea::styleForeground(int style) const {
    const long bgr = c_->SendScintilla(Sci::SCI_STYLEGETFORE, static_cast<unsigned long>(style));
    // Scintilla keeps blue in the highest of the three bytes: 0x336699 is red 0x99, green 0x66,
    // blue 0x33.
    return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
}

} // namespace ruvex
