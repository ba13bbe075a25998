// langListRead on any file content.
#include "settings/langtable.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzFile("Ruvex.cfg", data, size);
    Failure failure;
    const LangTable t = langListRead(path, &failure);
    // The table has 21 slots and slot 0 is never a language, so 20 is the most a file can fill;
    // even an empty file must leave at least one.
    FUZZ_CHECK(t.langCount >= 1 && t.langCount <= 20);
    FUZZ_CHECK(t(0) == LangEntry{});
    for (int i = 1; i < LangTable::Size; ++i) {
        if (i <= t.langCount)
            FUZZ_CHECK(t(i).ext.startsWith(u'.'));
        else
            FUZZ_CHECK(t(i) == LangEntry{});
    }
    return 0;
}
