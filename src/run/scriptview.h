#pragma once

#include "run/batchrun.h"
#include "run/gawkprofile.h"
#include "run/grepmatches.h"
#include "run/scriptrun.h"
#include "run/sedtrace.h"
#include "run/toolrun.h"

#include <span>
#include <variant>

namespace ruvex {

// The views over a script: what a run of the script does, beside its result.
enum class ViewKind { Matches, Trace, Profile };

// What a view read from its run.
using ViewValue = std::variant<GrepMatches, SedTraceRun, GawkProfileRun>;

// A view's run as made from the texts: the tool run (its inputs are views of the texts, valid
// only until the run has started) and what reading its outcome needs of them.
struct ViewJob {
    ToolRun tool;
    qsizetype objectSize = 0;
    bool cut = false; // the object had more lines than the view runs over
    bool runs() const { return !tool.batchLine.isEmpty(); }
};

// One view: the templates it fits, the run it makes, how it reads the outcome. A new view is one
// more entry in scriptViews().
struct ScriptView {
    ViewKind kind;
    bool (*fits)(const QString& commandTemplate);
    ViewJob (*make)(const RunInput& input);
    ViewValue (*read)(const ToolOutcome& run, const ViewJob& job);
};

std::span<const ScriptView> scriptViews();
const ScriptView& scriptView(ViewKind kind);

// The view's run with a wait: made, run and read. A template the view does not fit gives the
// value of a run that did not start.
ViewValue scriptViewRun(const ScriptView& view, const RunInput& input, BatchWaiter& waiter);

} // namespace ruvex
