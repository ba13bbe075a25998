/*
 * Holds a table of views, each pairing a template test with a function that makes a job and one
 * that reads its outcome. scriptViewRun takes a view through make, toolRun and read, and the job
 * carries what read needs from the object text.
 */
#include "run/scriptview.h"

#include <array>

namespace ruvex {

namespace {

const std::array<ScriptView, 3> Views{{
    {ViewKind::Matches, isGrepTemplate,
     [](const RunInput& input) {
         return ViewJob{grepMatchTool(input.appDir, input.commandTemplate, input.script),
                        input.object.size(), false};
     },
     [](const ToolOutcome& run, const ViewJob& job) -> ViewValue {
         return grepMatchesRead(run, job.objectSize);
     }},
    {ViewKind::Trace, isSedTemplate,
     [](const RunInput& input) {
         ViewJob job{sedTraceTool(input), input.object.size(), false};
         // Called only for the cut flag; sedTraceTool shortens the object itself, with the same
         // limit.
         firstLines(input.object, TraceLineLimit, &job.cut);
         return job;
     },
     [](const ToolOutcome& run, const ViewJob& job) -> ViewValue {
         return sedTraceRead(run, job.cut);
     }},
    {ViewKind::Profile, isGawkTemplate,
     [](const RunInput& input) {
         return ViewJob{gawkProfileTool(input), input.object.size(), false};
     },
     [](const ToolOutcome& run, const ViewJob&) -> ViewValue { return gawkProfileRead(run); }},
}};

} // namespace

std::span<const ScriptView> scriptViews() {
    return Views;
}

const ScriptView& scriptView(ViewKind kind) {
    for (const ScriptView& view : Views)
        if (view.kind == kind)
            return view;
    // Reached only for a kind with no entry in the table.
    return Views[0];
}

ViewValue scriptViewRun(const ScriptView& view, const RunInput& input, BatchWaiter& waiter) {
    const ViewJob job = view.make(input);
    // An empty batch line means nothing to run; read still makes the value, from a default
    // outcome.
    if (!job.runs())
        return view.read(ToolOutcome(), job);
    return view.read(toolRun(job.tool, waiter), job);
}

} // namespace ruvex
