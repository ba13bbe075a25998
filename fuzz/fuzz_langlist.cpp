// langListRead on any file content.
#include "settings/langtable.h"

#include "fuzzfile.h"

using namespace ruvex;

// The table must keep its bounds whether or not the read reports a failure, so failure is not
// looked at.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzFile("Ruvex.cfg", data, size);
    Failure failure;
    const LangTable t = langListRead(path, &failure);
    // Holds for empty input too: at least one entry, so selected 0 has an entry.
    FUZZ_CHECK(t.count() >= 1 && t.count() <= LangTable::MaxLangs);
    FUZZ_CHECK(t.selected == 0);
    for (const LangEntry& lang : t.langs)
        FUZZ_CHECK(lang.ext.startsWith(u'.'));
    return 0;
}
