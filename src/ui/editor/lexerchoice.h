#pragma once

#include "ui/editor/scriptstyle.h"

#include <QString>

class QObject;

namespace ruvex {

class ScriptLexer;

enum class ScriptLanguage { None, Sed, ExtendedSed, Awk, Grep, ExtendedGrep };

// The language a command template runs, by its first word (a path's last part): sed (extended
// with -E or -r among the template's words), gawk or awk, grep (extended for egrep, or with -E
// or -P).
ScriptLanguage languageOf(const QString& commandTemplate);

// The script window's lexer for the language; null for None.
ScriptLexer* lexerMake(ScriptLanguage language, QObject* parent);
// The scanner a lexer reads lines by; null for no lexer.
LineScanner lexerScanner(const ScriptLexer* lexer);

} // namespace ruvex
