#pragma once

#include "core/common.h"
#include "settings/workspace.h"

#include <ostream>

// Readable failure messages for the settings types.

namespace ruvex {

inline void PrintTo(const LangEntry& e, std::ostream* os) {
    *os << "{" << e.Name.toStdString() << " | " << e.Command.toStdString() << " | "
        << e.Ext.toStdString() << "}";
}

inline void PrintTo(const WebEntry& e, std::ostream* os) {
    *os << "{" << e.Title.toStdString() << " | " << e.Url.toStdString() << "}";
}

inline void PrintTo(const WindowRect& r, std::ostream* os) {
    *os << "{" << r.Left << "," << r.Top << "," << r.Width << "," << r.Height << "}";
}

} // namespace ruvex
