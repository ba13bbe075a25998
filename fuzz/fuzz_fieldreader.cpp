// The field rule on any text: as decoded from the bytes, and the bytes taken as UTF-16 so
// that NULs, lone surrogates and every other code unit reach the reader. Decoding the bytes
// and encoding the text again gives the same bytes.
#include "settings/fieldreader.h"
#include "settings/settingstext.h"

#include "fuzzfile.h"

using namespace ruvex;

namespace {

// Alternates fields and whole lines by the bits of the selector; every call must consume text.
void readAll(const QString& text, uint8_t selector) {
    FieldReader reader(text);
    qsizetype calls = 0;
    unsigned bit = 0;
    while (!reader.atEnd()) {
        const bool line = (selector >> (bit++ % 8)) & 1;
        const std::optional<QString> value = line ? reader.nextLine() : reader.next();
        FUZZ_CHECK(value.has_value());
        FUZZ_CHECK(value->size() <= text.size());
        if (line)
            FUZZ_CHECK(!value->contains(u'\r') && !value->contains(u'\n'));
        FUZZ_CHECK(++calls <= text.size());
    }
    FUZZ_CHECK(!reader.next() && !reader.nextLine());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    const QByteArrayView bytes(data + 1, static_cast<qsizetype>(size - 1));
    const QString text = settingsDecode(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    FUZZ_CHECK(settingsEncode(text) == bytes);
    readAll(text, selector);
    readAll(QString(reinterpret_cast<const QChar*>(bytes.data()), bytes.size() / 2), selector);
    return 0;
}
