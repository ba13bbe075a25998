// textFileRead on any file content; the window form it gives is written and read back the same.
#include "core/textfile.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzFile("text.txt", data, size);
    Failure failure;
    const QString text = textFileRead(path, &failure);
    FUZZ_CHECK(!failure);
    const QString decoded = textFromBytes(QByteArrayView(data, static_cast<qsizetype>(size)));
    FUZZ_CHECK(text == (decoded.isEmpty() ? QString::fromLatin1(NoDataText) : decoded));
    FUZZ_CHECK(textFromBytes(bytesFromText(decoded)) == decoded);
    return 0;
}
