/*
 * Runs a line scanner over text and delivers the styles either as plain values or to Scintilla.
 * Both ways cut the text at its line ends and hand the state a line ends in to the line after it,
 * so lines must be scanned in order. The lexer also keeps those states in the component, which
 * lets a later call begin in the middle of a script. One table, indexed by style number, supplies
 * the letter, name, colour and font of each style.
 */
#include "ui/editor/scriptlexer.h"

#include <Qsci/qsciscintilla.h>

namespace ruvex {

namespace {

struct StyleLook {
    char letter;
    const char* name;
    // Written as 0xRRGGBB; QColor's constructor ignores the alpha byte, so the zero there still
    // gives an opaque colour.
    QRgb color;
    bool bold;
    bool italic;
};

// Dark enough to read on the script window's light background.
constexpr StyleLook Looks[] = {
    {'.', "Default", 0x000000, false, false},
    {'#', "Comment", 0x607060, false, true},
    {'k', "Command", 0x00007f, true, false},
    {'n', "Number", 0x8a4b00, false, false},
    {'s', "String", 0x7f007f, false, false},
    {'r', "Regular expression", 0x005f5f, false, false},
    {'o', "Regular expression operator", 0x0060c0, true, false},
    {'e', "Escape", 0xa02000, true, false},
    {'b', "Bracket", 0x000000, true, false},
    {'/', "Delimiter", 0x606000, true, false},
    {'p', "Replacement", 0x6a2e8a, false, false},
    {'f', "Flag", 0x8a4b00, true, false},
    {'l', "Label", 0x006000, true, false},
    {'t', "Text", 0x3a3a9a, false, true},
    {'v', "Field or variable", 0x7f3f00, false, false},
    {'u', "Built-in", 0x00607f, true, false},
    {'d', "Directive", 0x7f0000, true, false},
    {'x', "Option", 0x6a2e8a, true, false},
};
// Rows stand in the order of ScriptStyle, since lookOf indexes by number. This catches a missing
// row, but not two rows swapped.
static_assert(std::size(Looks) == std::size_t(ScriptStyle::Count));

// Null for a number outside 0..17, Scintilla's predefined styles among them; callers then fall
// back to the base lexer or an empty value.
const StyleLook* lookOf(int style) {
    return style >= 0 && style < int(ScriptStyle::Count) ? &Looks[style] : nullptr;
}

} // namespace

char styleLetter(ScriptStyle style) {
    const StyleLook* look = lookOf(int(style));
    return look ? look->letter : '?';
}

std::vector<ScriptStyle> textStyles(LineScanner scan, QByteArrayView text) {
    std::vector<ScriptStyle> styles(std::size_t(text.size()), ScriptStyle::Default);
    int state = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // An empty text, or one ending in a line end, still has an empty last line to scan, hence <=
    // and not <. For "a\n" the scanner gets "a", then an empty line at start 2.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r')
            ++end;
        state = scan(text.sliced(start, end - start), state, styles.data() + start);
        if (end == n)
            break;
        // A "\r\n" is passed as one line end; otherwise its '\n' would be scanned as an extra
        // empty line, which could change the state.
        start = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
    }
    return styles;
}

QByteArray styleLetters(LineScanner scan, QByteArrayView text) {
    QByteArray out;
    for (ScriptStyle s : textStyles(scan, text))
        out += styleLetter(s);
    return out;
}

ScriptLexer::ScriptLexer(LineScanner scan, const char* language, QObject* parent)
    : QsciLexerCustom(parent), scan_(scan), language_(language) {}

// An empty description marks a number as unused: TextArea::setFont skips such styles.
QString ScriptLexer::description(int style) const {
    const StyleLook* look = lookOf(style);
    return look ? QString::fromLatin1(look->name) : QString();
}

QColor ScriptLexer::defaultColor(int style) const {
    const StyleLook* look = lookOf(style);
    return look ? QColor(look->color) : QsciLexerCustom::defaultColor(style);
}

QFont ScriptLexer::defaultFont(int style) const {
    QFont font = QsciLexerCustom::defaultFont(style);
    if (const StyleLook* look = lookOf(style)) {
        font.setBold(look->bold);
        font.setItalic(look->italic);
    }
    return font;
}

void ScriptLexer::styleText(int start, int end) {
    QsciScintilla* area = editor();
    if (!area)
        return;
    // Scintilla asks for what it is about to show (a paint, a wrap of some lines) from where its
    // styles end: what lies beyond stays unstyled until it is shown, so the work follows the view
    // and never runs on over the rest of a long script.
    const long lines = area->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    const long first = area->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start);
    const long last = area->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end);
    const long from = area->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, first);
    const long to = last + 1 < lines
                        ? area->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, last + 1)
                        : area->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    if (to <= from)
        return;
    const auto* text = static_cast<const char*>(reinterpret_cast<const void*>(
        area->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, from, to - from)));
    if (!text)
        return;
    // ScriptStyle is one byte wide, so the scanner can write straight into this array. Line ends
    // are not passed to it and keep the Default filled in here.
    styles_.fill(char(ScriptStyle::Default), to - from);
    auto* styles = reinterpret_cast<ScriptStyle*>(styles_.data());
    int state =
        first > 0 ? int(area->SendScintilla(QsciScintilla::SCI_GETLINESTATE, first - 1)) : 0;
    for (long line = first, at = from; line <= last && line < lines; ++line) {
        const long lineEnd = area->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        state =
            scan_(QByteArrayView(text + (at - from), lineEnd - at), state, styles + (at - from));
        // Stored so that a later call starting at the next line can pick up from here.
        area->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, long(state));
        ++linesStyled_;
        at = line + 1 < lines ? area->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1)
                              : to;
    }
    // One change of styles for the whole range: each one makes the component look over every
    // line it keeps laid out, and a script of many lines keeps many.
    startStyling(from);
    area->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, static_cast<unsigned long>(to - from),
                        styles_.constData());
}

} // namespace ruvex
