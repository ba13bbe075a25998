#pragma once

#include "core/common.h"
#include "core/failure.h"

namespace ruvex {

// The six built-in references.
WebTable builtinWebTable();

// Reads up to 21 entries (title, address). A missing file is written with the built-in list
// (a failure to write it is told in *failure; the list is used all the same). A file that holds
// no whole entry gives the built-in list and is left as it is.
WebTable webListRead(const QString& path, Failure* failure = nullptr);

} // namespace ruvex
