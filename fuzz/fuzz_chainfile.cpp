// chainParse on any text: a chain it reads writes back to a text that reads as the same chain.
#include "run/chainfile.h"

#include <cstdint>

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            __builtin_trap();                                                                      \
    } while (0)

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    ChainFileError error;
    const std::optional<Chain> chain = chainParse(text, &error);
    FUZZ_CHECK(chain.has_value() != bool(error));
    if (!chain) {
        FUZZ_CHECK(error.line >= 1 && error.line <= int(text.count('\n')) + 1);
        return 0;
    }
    FUZZ_CHECK(!chain->steps.isEmpty());
    const std::optional<QByteArray> again = chainText(*chain, QString());
    // A language name read back from bytes that are not UTF-8 may not be written as read.
    if (!again)
        return 0;
    ChainFileError second;
    const std::optional<Chain> reread = chainParse(*again, &second);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->steps.size() == chain->steps.size());
    for (qsizetype k = 0; k < chain->steps.size(); ++k) {
        FUZZ_CHECK(reread->steps[k].script == chain->steps[k].script);
        FUZZ_CHECK(reread->steps[k].scriptFile == chain->steps[k].scriptFile);
        FUZZ_CHECK(reread->steps[k].language == chain->steps[k].language);
    }
    return 0;
}
