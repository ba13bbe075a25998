// The readers behind the tool views on any bytes: the object-to-result diff of the input's two
// halves, and the grep, sed --debug and gawk profile readers on the whole. Every span and line
// they give back lies within the texts they were given.
#include "core/textdiff.h"
#include "run/gawkprofile.h"
#include "run/grepmatches.h"
#include "run/sedtrace.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArrayView object = all.first(all.size() / 2);
    const QByteArrayView result = all.sliced(all.size() / 2);

    const std::vector<qsizetype> os = lineStarts(object);
    const std::vector<qsizetype> rs = lineStarts(result);
    const auto lineLength = [](const std::vector<qsizetype>& starts, qsizetype line) {
        return starts[static_cast<std::size_t>(line + 1)] - starts[static_cast<std::size_t>(line)];
    };
    const TextDiff diff = textDiff(object, result);
    FUZZ_CHECK(diff.added + diff.removed + diff.changed == qsizetype(diff.lines.size()));
    for (const LineDiff& line : diff.lines) {
        if (line.change != LineChange::Added)
            FUZZ_CHECK(line.objectLine >= 0 && line.objectLine + 1 < qsizetype(os.size()));
        if (line.change != LineChange::Removed)
            FUZZ_CHECK(line.resultLine >= 0 && line.resultLine + 1 < qsizetype(rs.size()));
        else
            FUZZ_CHECK(line.resultLine >= 0 && line.resultLine < qsizetype(rs.size()));
        if (line.change != LineChange::Changed)
            continue;
        FUZZ_CHECK(!line.objectSpans.empty() || !line.resultSpans.empty());
        for (const ByteSpan& s : line.objectSpans)
            FUZZ_CHECK(s.start >= 0 && s.length > 0 &&
                       s.start + s.length <= lineLength(os, line.objectLine));
        for (const ByteSpan& s : line.resultSpans)
            FUZZ_CHECK(s.start >= 0 && s.length > 0 &&
                       s.start + s.length <= lineLength(rs, line.resultLine));
    }

    for (const GrepMatch& m : grepMatchesParse(all, object.size()))
        FUZZ_CHECK(m.offset >= 0 && m.length > 0 && m.offset + m.length <= object.size());

    const SedTrace trace = sedTraceParse(all);
    for (const SedStep& step : trace.steps)
        FUZZ_CHECK(step.programIndex < qsizetype(trace.program.size()));
    // A trace beside an output that may or may not agree with it.
    for (const SedStep& step : sedTraceParse(result, all).steps)
        FUZZ_CHECK(step.programIndex < 0 || !step.command.isEmpty());
    const std::vector<int> scriptLines = sedProgramMap(trace.program, result);
    FUZZ_CHECK(scriptLines.size() == trace.program.size());
    for (const int line : scriptLines)
        FUZZ_CHECK(line >= -1 && line < qsizetype(rs.size()));

    const std::vector<ProfileEntry> entries = gawkProfileParse(all);
    const std::vector<ProfileLine> lines = gawkProfileMap(entries, result);
    FUZZ_CHECK(lines.size() >= rs.size() - 1);
    return 0;
}
