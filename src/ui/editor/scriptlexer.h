#pragma once

#include "ui/editor/scriptstyle.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <Qsci/qscilexercustom.h>

namespace ruvex {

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
