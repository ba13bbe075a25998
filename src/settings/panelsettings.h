#pragma once

#include "core/failure.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>

namespace ruvex {

// The panel's own settings file in the program folder: "autorun=on" or "autorun=off" on its first
// line, then one "allow=<language>" line for each language that the user lets auto-run although
// its tool is neither sandboxed nor known to only read, and a "numbers=<windows>" line (script,
// object, result, comma-separated) when the line numbers are not shown as by default, and a
// "library=<folder>" line when スクリプト集 is kept in a folder other than library/, and an
// "options=<language> <word> ..." line for each language given option words of its own (the
// script window's switches), each part with "%", blanks, control bytes and DEL as %XX.
inline constexpr auto PanelSettingsFileName = "Ruvex.cf4";

enum class PanelWindowKind { Script, Object, Result };

struct PanelSettings {
    // On for a new program folder: a first line other than "autorun=off" leaves it on.
    bool autoRun = true;
    QStringList allowed; // language names, as the language table has them
    // By window kind; the script window's by default, as the tools' messages name its lines.
    std::array<bool, 3> lineNumbers{true, false, false};
    QString libraryFolder{}; // empty: library/ of the program folder
    // By language name: the words put into its template; a language without any runs its
    // template as it is.
    QMap<QString, QStringList> options{};
    bool operator==(const PanelSettings&) const = default;
};

// The defaults for whatever the file does not say; a missing file is no failure.
PanelSettings panelSettingsRead(const QString& path, Failure* failure = nullptr);
bool panelSettingsWrite(const QString& path, const PanelSettings& settings,
                        Failure* failure = nullptr);

} // namespace ruvex
