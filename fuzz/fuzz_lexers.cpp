// Any bytes as a sed, awk or grep script: every scanner styles each byte with a style of the
// table and stays inside the line it was given, and the bracket marks stay inside the text.
#include "ui/editor/awklexer.h"
#include "ui/editor/bracketmarks.h"
#include "ui/editor/greplexer.h"
#include "ui/editor/sedlexer.h"

#include <cstdlib>

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (LineScanner scan :
         {sedScanLine, sedExtendedScanLine, awkScanLine, grepScanLine, egrepScanLine}) {
        const std::vector<ScriptStyle> styles = textStyles(scan, text);
        for (ScriptStyle s : styles)
            if (s >= ScriptStyle::Count)
                std::abort();
        for (qsizetype at : unmatchedBrackets(text, styles))
            if (at < 0 || at >= text.size() || styles[std::size_t(at)] != ScriptStyle::Bracket)
                std::abort();
    }
    return 0;
}
