#pragma once

#include "core/failure.h"
#include "run/batchrun.h"
#include "run/toolrun.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace ruvex {

inline constexpr auto TraceBatchName = "trace.bat";
inline constexpr auto TraceObjectWorkName = "TraceObject.$$$";
inline constexpr auto TraceWorkName = "Trace.$$$";
// The trace reads no more of the object than this.
inline constexpr qsizetype TraceLineLimit = 500;

// One command that sed ran, with the spaces after it, as sed --debug shows them (a newline in
// a space is "\n", a backslash "\\").
struct SedStep {
    qsizetype cycle = 0;         // from 0
    qsizetype inputLine = 0;     // the input line last read, from 1
    QByteArray command;          // as sed prints it back, without its indent
    qsizetype programIndex = -1; // its line in sed's program listing
    QByteArray pattern;
    QByteArray hold;
    QByteArray output; // what the script has printed so far, this command's output included
    bool operator==(const SedStep&) const = default;
};

// A space as sed --debug shows it, for the user's eyes: sed's octal escapes of bytes that are
// not printable ASCII ("\o343", or sign-extended "\o37777777743") are the text's own bytes
// again, shown as its characters; a byte that is no UTF-8 stays "\xNN"; "\n", "\t" and "\\"
// stay as sed wrote them.
QString sedSpaceText(QByteArrayView shown);

struct SedTrace {
    std::vector<QByteArray> program; // sed's listing of the program, one command a line
    std::vector<SedStep> steps;
};

// Reads sed --debug output: the program listing, then per cycle its input line and the
// commands with the pattern and hold space after each. What the script printed is passed over.
SedTrace sedTraceParse(QByteArrayView output);

// The script line that holds each entry of sed's listing, found in order, as the user wrote
// it: -1 where none was found.
std::vector<int> sedProgramMap(const std::vector<QByteArray>& program, QByteArrayView script);

// The first lines of the text, and whether it had more.
QByteArrayView firstLines(QByteArrayView text, qsizetype lines, bool* cut);

// The batch line: the template with --debug after sed, over the cut object, into the trace file.
// Empty unless the template starts with sed.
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

// Writes the script and the object's first lines, runs sed --debug and reads its trace.
SedTraceRun sedTraceRun(const QString& appDir, const QString& commandTemplate,
                        QByteArrayView script, QByteArrayView object, BatchWaiter& waiter,
                        Failure* failure);

} // namespace ruvex
