#pragma once

#include "ui/editor/scriptlexer.h"

namespace ruvex {

// One line of an awk (gawk) program: keywords, built-in functions and variables, strings,
// regular expression literals (a "/" where an operand may start; else it divides), numbers,
// comments, $ fields and gawk's @ directives.
int awkScanLine(QByteArrayView line, int state, ScriptStyle* styles);

class AwkLexer : public ScriptLexer {
    Q_OBJECT
public:
    explicit AwkLexer(QObject* parent = nullptr) : ScriptLexer(awkScanLine, "awk", parent) {}
};

} // namespace ruvex
