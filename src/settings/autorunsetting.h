#pragma once

#include "core/failure.h"

#include <QString>

namespace ruvex {

// Auto-run's own settings file in the program folder: one line, "autorun=on" or "autorun=off".
inline constexpr auto AutoRunFileName = "Ruvex.cf4";

// Off unless the file says "autorun=on"; a missing file is off and no failure.
bool autoRunRead(const QString& path, Failure* failure = nullptr);
bool autoRunWrite(const QString& path, bool on, Failure* failure = nullptr);

} // namespace ruvex
