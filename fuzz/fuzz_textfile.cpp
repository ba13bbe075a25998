// TextFileRead on any file content; the window form it gives is written and read back the same.
#include "core/textfile.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile("text.txt", data, size);
    QString error;
    const QString text = TextFileRead(path, &error);
    FUZZ_CHECK(error.isEmpty());
    const QString decoded = TextFromBytes(QByteArrayView(data, static_cast<qsizetype>(size)));
    FUZZ_CHECK(text == (decoded.isEmpty() ? QString::fromLatin1(NoDataText) : decoded));
    FUZZ_CHECK(TextFromBytes(BytesFromText(decoded)) == decoded);
    return 0;
}
