#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

namespace ruvex {

// Auto-run's own settings file in the program folder: "autorun=on" or "autorun=off" on its first
// line, then one "allow=<language>" line for each language that the user lets auto-run although
// its tool is neither sandboxed nor known to only read.
inline constexpr auto AutoRunFileName = "Ruvex.cf4";

struct AutoRunSetting {
    bool on = false;
    QStringList allowed; // language names, as the language table has them
    bool operator==(const AutoRunSetting&) const = default;
};

// Off and nothing allowed unless the file says so; a missing file is no failure.
AutoRunSetting autoRunSettingRead(const QString& path, Failure* failure = nullptr);
bool autoRunSettingWrite(const QString& path, const AutoRunSetting& setting,
                         Failure* failure = nullptr);

} // namespace ruvex
