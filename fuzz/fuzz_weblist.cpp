// WebListRead on any file content; an existing file is never rewritten.
#include "settings/weblist.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile("Ruvex.cf3", data, size);
    QString error;
    const WebTable t = WebListRead(path, &error);
    FUZZ_CHECK(t.WebLast >= 0 && t.WebLast <= 20);
    for (int i = t.WebLast + 1; i < WebTable::Size; ++i)
        FUZZ_CHECK(t(i) == WebEntry{});
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    FUZZ_CHECK(f.readAll() == QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
