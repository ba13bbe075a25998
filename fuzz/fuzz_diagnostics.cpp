// The tools' message reader on any console bytes, with the input's first half as the script:
// every message names a line from 1, lies inside the console, and in console order.
#include "run/diagnostics.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const qsizetype half = static_cast<qsizetype>(size / 2);
    const QByteArrayView script(bytes, half);
    const QByteArrayView console(bytes + half, static_cast<qsizetype>(size) - half);
    const QVector<Diagnostic> found = diagnosticsParse(console, script);
    const qsizetype consoleLines = console.count('\n') + 1;
    int last = -1;
    for (const Diagnostic& d : found) {
        FUZZ_CHECK(d.line >= 1);
        FUZZ_CHECK(d.column >= -1);
        FUZZ_CHECK(d.consoleLine > last && d.consoleLines >= 1);
        FUZZ_CHECK(d.consoleLine + d.consoleLines <= consoleLines);
        FUZZ_CHECK(!d.message.isEmpty());
        last = d.consoleLine + d.consoleLines - 1;
    }
    return 0;
}
