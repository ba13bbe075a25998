#pragma once

#include "core/common.h"

#include <QString>
#include <optional>

namespace ruvex {

// The filter of the object and result windows' file dialogs.
inline constexpr auto TextFileFilter =
    "テキストファイル|*.txt|HTMLファイル|*.htm;*.html|CSVファイル|*.csv|すべてのファイル|*.*|";

// The script window's filter: the scripts of the language at the list position (a caption and
// pattern without a name or extension when there is none), the scripts of all languages, all
// files.
QString scriptFilter(const LangTable& langs, std::optional<int> position);

// The list position of the first language (in table order) whose extension occurs in the
// path, case-insensitively, after its first character; nullopt when none does, and for a chain
// file (run/chainfile's isChainFile), which opens as a chain.
std::optional<int> langDetect(const LangTable& langs, const QString& path);

// The path typed into a window's file-name box: a relative one is taken in the folder of the
// window's current file (the current folder when it has none); blanks alone give nothing.
QString typedPath(const QString& typed, const QString& current);

} // namespace ruvex
