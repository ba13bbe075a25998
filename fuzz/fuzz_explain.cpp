// The explainer on any script in each dialect (the first byte chooses it): it ends, within bounded
// memory, and its parts stand on the script's lines in the order of their starts.
#include "run/explain.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const char* const Templates[] = {
        "sed -f scr obj > res",     "sed -E -f scr obj > res",  "grep -f scr obj > res",
        "grep -E -f scr obj > res", "grep -F -f scr obj > res", "grep com obj > res",
        "gawk -f scr obj > res",
    };
    const QString commandTemplate =
        QString::fromLatin1(Templates[data[0] % (sizeof Templates / sizeof *Templates)]);
    const QByteArrayView script(reinterpret_cast<const char*>(data) + 1,
                                static_cast<qsizetype>(size) - 1);
    const Explanation explained = scriptExplain(script, commandTemplate);
    const qsizetype lines = script.count('\n') + 1;
    int lastLine = 0, lastColumn = 0;
    for (const ExplainPart& part : explained.parts) {
        FUZZ_CHECK(part.line >= 1 && part.line <= lines);
        FUZZ_CHECK(part.first >= 1 && part.last >= part.first);
        FUZZ_CHECK(part.line > lastLine || (part.line == lastLine && part.first >= lastColumn));
        lastLine = part.line;
        lastColumn = part.first;
    }
    if (explained.error)
        FUZZ_CHECK(explained.error->line >= 1 && explained.error->line <= lines);
    return 0;
}
