#pragma once

#include "ui/editor/scriptlexer.h"

namespace ruvex {

// One line of a sed script: addresses, commands, the parts of s and y, labels, blocks,
// comments and the text of a, i and c (which runs on over lines ending in a backslash).
int sedScanLine(QByteArrayView line, int state, ScriptStyle* styles);
// The same with extended regular expressions (sed -E).
int sedExtendedScanLine(QByteArrayView line, int state, ScriptStyle* styles);

class SedLexer : public ScriptLexer {
    Q_OBJECT
public:
    explicit SedLexer(bool extended = false, QObject* parent = nullptr)
        : ScriptLexer(extended ? sedExtendedScanLine : sedScanLine, "sed", parent) {}
};

} // namespace ruvex
