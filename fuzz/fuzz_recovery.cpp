// keptTextDecode on any bytes: what it accepts is a whole kept text, which an encode and a
// second decode give back unchanged.
#include "core/recovery.h"

#include "fuzzfile.h"

using namespace ruvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<KeptText> kept = keptTextDecode(bytes);
    if (!kept)
        return 0;
    FUZZ_CHECK(kept->text.size() <= bytes.size());
    FUZZ_CHECK(bytes.endsWith(kept->text));
    FUZZ_CHECK(keptTextDecode(keptTextEncode(*kept)) == kept);
    return 0;
}
