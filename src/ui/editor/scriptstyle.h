#pragma once

// The styles the script window's lexers give, and the line scanners they read by: values only,
// without the editing component.
#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace ruvex {

// The styles of the script window's lexers: Scintilla style numbers 0..17, below the
// predefined styles from 32 on.
enum class ScriptStyle : unsigned char {
    Default,
    Comment,
    Command,
    Number,
    String,
    Regex,
    RegexOperator,
    Escape,
    Bracket,
    Delimiter,
    Replacement,
    Flag,
    Label,
    Text,
    Variable,
    Builtin,
    Directive,
    Option,
    Count
};

// One letter a style, so that tests write a line's styles as a string.
char styleLetter(ScriptStyle style);

// Styles one line (without its line end) into styles[0..line.size()), starting in the state
// the previous line ended in (0 for the first line); returns the state at its end.
using LineScanner = int (*)(QByteArrayView line, int state, ScriptStyle* styles);

// The styles of a whole text, line ends in Default: what the lexer gives the text area.
std::vector<ScriptStyle> textStyles(LineScanner scan, QByteArrayView text);
// The same as letters.
QByteArray styleLetters(LineScanner scan, QByteArrayView text);

} // namespace ruvex
