#pragma once

#include "core/failure.h"
#include "run/batchrun.h"
#include "run/scriptrun.h"
#include "run/toolrun.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace ruvex {

inline constexpr auto ProfileBatchName = "profile.bat";
inline constexpr auto ProfileWorkName = "Profile.$$$";
inline constexpr auto ProfileOutputWorkName = "ProfileOut.$$$";

// One statement of gawk's pretty-printed program with how often it ran; -1: it never ran.
struct ProfileEntry {
    qlonglong count = -1;
    qlonglong bodyCount = -1; // for a rule's pattern: how often its action ran ("# N")
    QByteArray text;          // without indent
    bool header = false;      // BEGIN, END, else: nothing of its own to count
    bool ruleBrace = false;   // the "{" of a rule without a pattern, counted as the rule
};

// Reads a gawk --profile file: the statements, comments and lone braces left out, but for the
// counted "{" that opens a rule without a pattern.
std::vector<ProfileEntry> gawkProfileParse(QByteArrayView profile);

// A script line and what ran on it.
struct ProfileLine {
    qlonglong count = -1;          // of the first statement found on the line
    std::vector<qlonglong> counts; // of every statement found on it, in order; -1: never ran
    bool neverRan = false;         // a statement on the line never ran
    bool matched = false;          // a statement was found on the line
    bool header = false;           // only a header (BEGIN, END, else) was found there
};

// Finds each statement on the user's line that holds it, spaces, parentheses, braces and
// semicolons aside (gawk adds and drops those), searching on from the last one found.
std::vector<ProfileLine> gawkProfileMap(const std::vector<ProfileEntry>& entries,
                                        QByteArrayView script);

bool isGawkTemplate(const QString& commandTemplate);
// The template with --profile after gawk, its output into a work file of its own.
QByteArray gawkProfileCommand(const QString& commandTemplate, QByteArrayView script);

struct GawkProfileRun {
    ToolOutcome run; // stopped, failed or how gawk ended
    std::vector<ProfileEntry> entries;
    bool ok = false; // a profile was written
    QByteArray console;
};

// Writes the script and the object, runs gawk --profile and reads the profile.
// The profile's run (an empty batch line unless the template starts with gawk), and what its
// outcome says.
ToolRun gawkProfileTool(const RunInput& input);
GawkProfileRun gawkProfileRead(const ToolOutcome& run);

} // namespace ruvex
