#pragma once

#include "core/common.h"
#include "core/failure.h"

namespace ruvex {

// sed, grep and gawk, used when there is no language table file.
LangTable builtinLangTable();

// Reads up to 20 languages (name, template, extension without its dot) from the file; the
// built-in languages when the file is missing or holds no whole record. A line with another
// number of fields is read all the same and told in *failure (FieldCount, its line). Never
// writes the file.
LangTable langListRead(const QString& path, Failure* failure = nullptr);

} // namespace ruvex
