#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <Qsci/qscilexercustom.h>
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

// A lexer on a line scanner. Styling is incremental: from the first changed line to the end of
// the range asked for, each line starting in the state the line before it ended in.
class ScriptLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    ScriptLexer(LineScanner scan, const char* language, QObject* parent = nullptr);

    const char* language() const override { return language_; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    int braceStyle() const override { return int(ScriptStyle::Bracket); }
    void styleText(int start, int end) override;

    LineScanner scanner() const { return scan_; }
    // Lines styled so far: how far an edit's restyling reached.
    long linesStyled() const { return linesStyled_; }

private:
    LineScanner scan_;
    const char* language_;
    QByteArray styles_;
    long linesStyled_ = 0;
};

} // namespace ruvex
