// webListRead on any file content; an existing file is never rewritten.
#include "settings/weblist.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzFile("Ruvex.cf3", data, size);
    Failure failure;
    const WebTable t = webListRead(path, &failure);
    // webLast is an index, not a count: 0 means one entry is in use and 20 fills all 21 slots, in
    // which case the loop below has nothing to check.
    FUZZ_CHECK(t.webLast >= 0 && t.webLast <= 20);
    for (int i = t.webLast + 1; i < WebTable::Size; ++i)
        FUZZ_CHECK(t(i) == WebEntry{});
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    FUZZ_CHECK(f.readAll() == QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
