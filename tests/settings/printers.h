/*
 * Lets GoogleTest show the settings structs field by field when a check fails; it finds these
 * overloads by argument-dependent lookup, so they have to stay in the namespace of the types they
 * print.
 */
#pragma once

#include "core/common.h"
#include "settings/workspace.h"

#include <ostream>

// Readable failure messages for the settings types.

namespace ruvex {

inline void PrintTo(const LangEntry& e, std::ostream* os) {
    *os << "{" << e.name.toStdString() << " | " << e.command.toStdString() << " | "
        << e.ext.toStdString() << "}";
}

inline void PrintTo(const WebEntry& e, std::ostream* os) {
    *os << "{" << e.title.toStdString() << " | " << e.url.toStdString() << "}";
}

inline void PrintTo(const WindowRect& r, std::ostream* os) {
    *os << "{" << r.left << "," << r.top << "," << r.width << "," << r.height << "}";
}

} // namespace ruvex
