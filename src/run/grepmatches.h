#pragma once

#include "core/failure.h"
#include "run/batchrun.h"
#include "run/toolrun.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace ruvex {

inline constexpr auto MatchBatchName = "match.bat";
inline constexpr auto MatchWorkName = "Matches.$$$";
inline constexpr auto MatchCountWorkName = "Count.$$$";

// One match in the object's bytes.
struct GrepMatch {
    qsizetype offset = 0;
    qsizetype length = 0;
    bool operator==(const GrepMatch&) const = default;
};

struct GrepMatches {
    ToolOutcome run;                // stopped, failed or how grep ended
    std::vector<GrepMatch> matches; // in the order of the text
    qsizetype lines = 0;            // matching lines, as grep -c counts them
    bool ok = false;                // grep took the pattern (exit status 0 or 1)
    QByteArray console;             // what grep said when it did not
};

// Whether a language's template runs grep.
bool isGrepTemplate(const QString& commandTemplate);

// The batch lines that ask the real grep, with the template's words and the script's first line
// as the shell splits them, for the byte offset and bytes of each match, and then for the count
// of matching lines. Of the options only those that choose what matches go on (-E, -i, -w, -v,
// -e, -z, -m, ...); those that shape the output (-n, -b, -H, -c, -o, --color, -A, ...) are left
// out. Empty unless the template starts with grep.
QByteArray grepMatchCommand(const QString& commandTemplate, QByteArrayView script);

// Reads grep -o -b output: "offset:bytes" per line, or per NUL-ended record after a first line
// "z". A line that does not start with an offset is passed over; a match is never longer than
// the text after its offset.
std::vector<GrepMatch> grepMatchesParse(QByteArrayView output, qsizetype textSize);

// The match run (an empty batch line unless the template starts with grep), over the object
// work file already written in the program folder, and what grep's outcome found.
ToolRun grepMatchTool(const QString& appDir, const QString& commandTemplate, QByteArrayView script);
GrepMatches grepMatchesRead(const ToolOutcome& run, qsizetype objectSize);

} // namespace ruvex
