#pragma once

#include "core/common.h"
#include "core/failure.h"

namespace ruvex {

// sed, grep and gawk, used when there is no language table file; the first selected.
LangTable builtinLangTable();

// Reads up to 20 languages (name, template, extension without its dot) from the file; the
// built-in languages when the file is missing or holds no whole record. A line with another
// number of fields is read all the same and told in *failure (FieldCount, its line). Never
// writes the file. The first language is selected.
LangTable langListRead(const QString& path, Failure* failure = nullptr);

// The position of the language of that name, case aside (the command line's -l); none when the
// table has no such language.
std::optional<int> langNamed(const LangTable& table, const QString& name);
// The command template a run of the language of that name expands, case aside; empty when the
// table has no such language. Every run that starts from a language's name takes it here.
QString langTemplate(const LangTable& table, const QString& name);
// The languages' names for a message that lists them: "SED, GREP, GAWK".
QString langNames(const LangTable& table);

// Selects the language the workspace remembers by its index (-1 for none): none, a position in
// the list, or the first language for a position the table no longer has.
void langSelect(LangTable& table, int storedIndex);
// The index the workspace keeps for a selection.
qint16 langStoredIndex(std::optional<int> selected);

} // namespace ruvex
