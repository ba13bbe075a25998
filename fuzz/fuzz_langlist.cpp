// LangListRead on any file content.
#include "settings/langtable.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile("Ruvex.cfg", data, size);
    QString error;
    const LangTable t = LangListRead(path, &error);
    FUZZ_CHECK(t.LangCount >= 1 && t.LangCount <= 20);
    FUZZ_CHECK(t(0) == LangEntry{});
    for (int i = 1; i < LangTable::Size; ++i) {
        if (i <= t.LangCount)
            FUZZ_CHECK(t(i).Ext.startsWith(u'.'));
        else
            FUZZ_CHECK(t(i) == LangEntry{});
    }
    return 0;
}
