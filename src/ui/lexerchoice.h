#pragma once

#include <QString>

class QObject;

namespace ruvex {

class ScriptLexer;

enum class ScriptLanguage { None, Sed, Awk, Grep, ExtendedGrep };

// The language a command template runs, by its first word (a path's last part): sed, gawk or
// awk, grep (extended for egrep, or with -E or -P among the template's words).
ScriptLanguage languageOf(const QString& commandTemplate);

// The script window's lexer for the language; null for None.
ScriptLexer* makeLexer(ScriptLanguage language, QObject* parent);

} // namespace ruvex
