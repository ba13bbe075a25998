#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace ruvex {

// One processing language: combo caption, command template, script extension (with its dot).
struct LangEntry {
    QString name;
    QString command;
    QString ext;
    bool operator==(const LangEntry&) const = default;
};

// The processing languages in the table's order, and the one the panel starts with selected (a
// position in the list; none: no language, so an empty template and extension). From then on
// the script window's language box holds the selection.
struct LangTable {
    static constexpr int MaxLangs = 20;
    std::vector<LangEntry> langs;
    std::optional<int> selected;

    int count() const { return static_cast<int>(langs.size()); }
    // The language at a list position; null for none or a position outside the list.
    const LangEntry* at(std::optional<int> position) const {
        return position && *position >= 0 && *position < count()
                   ? &langs[static_cast<std::size_t>(*position)]
                   : nullptr;
    }
    bool operator==(const LangTable&) const = default;
};

struct WebEntry {
    QString title;
    QString url;
    bool operator==(const WebEntry&) const = default;
};

// Entries 0..webLast are in use.
struct WebTable {
    static constexpr int Size = 21;
    std::array<WebEntry, Size> entries{};
    qint16 webLast = -1;

    WebEntry& operator()(int i) { return entries.at(static_cast<std::size_t>(i)); }
    const WebEntry& operator()(int i) const { return entries.at(static_cast<std::size_t>(i)); }
};

// Fixed file names in the program folder.
inline constexpr auto LangFileName = "Ruvex.cfg";
inline constexpr auto WorkspaceFileName = "Ruvex.cf2";
inline constexpr auto WebFileName = "Ruvex.cf3";
inline constexpr auto HelpFileName = "Ruvex.chm";
inline constexpr auto HtmlHelpFileName = "help/index.html";
inline constexpr auto ScriptWorkName = "Script.$$$";
inline constexpr auto ObjectWorkName = "Object.$$$";
inline constexpr auto ResultWorkName = "Result.$$$";
inline constexpr auto BatchName = "temp.bat";
// A chain file's extension: such a file opens where a script opens, as a chain of steps.
inline constexpr auto ChainFileExtension = ".chain";

// The program-wide state shared by the three windows (each window's file is its document's). Lives
// from the start sequence to the end of the program; one instance, owned by the application. The
// session alone writes it (the start reads it in); everything else reads it.
struct Common {
    QString appDir; // program folder, always ending in the platform's separator
    LangTable langs;
    WebTable webs;

    QString appFile(const char* name) const { return appDir + QString::fromUtf8(name); }
};

// The folder as the platform reports it, with one separator at its end (none added at a root).
QString appDirFrom(const QString& folder);

} // namespace ruvex
