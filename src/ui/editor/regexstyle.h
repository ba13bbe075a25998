#pragma once

#include "ui/editor/scriptlexer.h"

namespace ruvex {

// Styles a regular expression's text (its delimiters left out): operators, groups and bracket
// expressions as brackets, escapes. Basic syntax unless extended (GNU's \+ \? \| count in
// basic as well).
void regexStyle(QByteArrayView re, ScriptStyle* styles, bool extended);

} // namespace ruvex
