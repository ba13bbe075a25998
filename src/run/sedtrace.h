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

inline constexpr auto TraceBatchName = "trace.bat";
inline constexpr auto TraceObjectWorkName = "TraceObject.$$$";
inline constexpr auto TraceWorkName = "Trace.$$$";
// sed -i, run on a copy of the traced object in this folder, writes what the script prints
// into that copy and leaves its standard output to the trace alone.
inline constexpr auto TraceCopyFolderName = "TraceCopy.$$$";
inline constexpr auto TraceDebugWorkName = "TraceDebug.$$$";
// The trace reads no more of the object than this.
inline constexpr qsizetype TraceLineLimit = 500;

// One command that sed ran, with the spaces after it, as sed --debug shows them (a newline in
// a space is "\n", a backslash "\\"), or the end of a cycle.
struct SedStep {
    qsizetype cycle = 0;         // from 0
    qsizetype inputLine = 0;     // the input line last read, from 1
    QByteArray command;          // as sed prints it back, without its indent
    qsizetype programIndex = -1; // its entry in sed's program listing
    QByteArray pattern;
    QByteArray hold;
    QByteArray output;     // what the script has printed so far, this step's output included
    bool cycleEnd = false; // the end of a cycle: its autoprint and appended text are its own
    bool operator==(const SedStep&) const = default;
};

// A space as sed --debug shows it, for the user's eyes: sed's octal escapes of bytes that are
// not printable ASCII ("\o343", or sign-extended "\o37777777743") are the text's own bytes
// again, shown as its characters; a byte that is no UTF-8 stays "\xNN"; "\n", "\t" and "\\"
// stay as sed wrote them. A command as sed prints it back holds some of its text as it is (a
// replacement, a text of a, i or c): its characters stay, a line end shows as "\n".
QString sedSpaceText(QByteArrayView shown);

struct SedTrace {
    std::vector<QByteArray> program; // sed's listing of the program, one command an entry
    std::vector<SedStep> steps;
};

// Reads sed --debug output by its structure: the program listing (a command's own text may
// hold line ends), then per cycle its input line and the commands with the pattern and hold
// space after each; a command's entry is found by where the last one leads (the next, a
// block's end, a label, the start). Whatever is not the trace's own is what the script printed.
SedTrace sedTraceParse(QByteArrayView output);
// The same from a trace that holds nothing the script printed (sed -i's) and the run's own
// output, where the script's text stands between the trace's: what stands between two of its
// records is the output of the step before. When the two do not agree, the run's own alone.
SedTrace sedTraceParse(QByteArrayView debug, QByteArrayView mixed);

// The script line that holds each entry of sed's listing, found in order, as the user wrote
// it: -1 where none was found.
std::vector<int> sedProgramMap(const std::vector<QByteArray>& program, QByteArrayView script);

// The first lines of the text, and whether it had more.
QByteArrayView firstLines(QByteArrayView text, qsizetype lines, bool* cut);

// The batch lines: the template with --debug after sed, over the cut object, into the trace
// file; then, if sed took the script, the same with -i over a copy of it. Empty unless the
// template starts with sed.
bool isSedTemplate(const QString& commandTemplate);
QByteArray sedTraceCommand(const QString& commandTemplate, QByteArrayView script);

enum class TraceFault { None, NoDebug, Rejected, NotRun };

struct SedTraceRun {
    ToolOutcome run; // stopped, failed or how sed ended
    SedTrace trace;
    bool cut = false; // the object had more lines than were traced
    TraceFault fault = TraceFault::None;
    QByteArray console;
};

// The trace's run over the script and the object's first lines (an empty batch line unless the
// template starts with sed), and what its outcome says; cut: the object had more lines.
ToolRun sedTraceTool(const RunInput& input);
SedTraceRun sedTraceRead(const ToolOutcome& run, bool cut);

} // namespace ruvex
