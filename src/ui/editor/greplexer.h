#pragma once

#include "ui/editor/scriptlexer.h"

namespace ruvex {

// A grep script: its first line is the options and the pattern as shell words (the command
// takes that line as it is); the pattern in basic syntax, or extended by -E or -P (or
// when the command is extended). The lines after it are not used, shown as comments.
int grepScanLine(QByteArrayView line, int state, ScriptStyle* styles);
int egrepScanLine(QByteArrayView line, int state, ScriptStyle* styles);

class GrepLexer : public ScriptLexer {
    Q_OBJECT
public:
    GrepLexer(bool extended, QObject* parent = nullptr)
        : ScriptLexer(extended ? egrepScanLine : grepScanLine, "grep", parent) {}
};

} // namespace ruvex
