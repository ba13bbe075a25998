// Any bytes written with textFileWrite, either way of replacing a file, over an older file of
// another length, come back unchanged from textFileRead and from a TextFileReader in pieces of
// any size. Now and then the input is repeated past the sizes at which a read takes pieces.
#include "core/textfile.h"

#include "fuzzfile.h"

using namespace ruvex;

namespace {

quint64 mix(quint64 x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 29;
    return x;
}

void checkReadsBack(const QString& path, const QByteArray& bytes, quint64 seed) {
    FileState state = FileState::NoPath;
    Failure failure;
    FUZZ_CHECK(textFileRead(path, &state, &failure) == bytes);
    FUZZ_CHECK(state == FileState::Opened && !failure);

    TextFileReader reader(path);
    FUZZ_CHECK(reader.state() == FileState::Opened && reader.size() == bytes.size());
    const qsizetype maxPiece = 1 + static_cast<qsizetype>(seed % (bytes.size() + 1));
    QByteArray whole, piece;
    while (reader.next(&piece, maxPiece)) {
        FUZZ_CHECK(!piece.isEmpty() && piece.size() <= maxPiece);
        whole += piece;
    }
    FUZZ_CHECK(reader.state() == FileState::Opened && !reader.failure());
    FUZZ_CHECK(piece.isEmpty());
    FUZZ_CHECK(whole == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    quint64 seed = 0xcbf29ce484222325ULL;
    for (char c : bytes)
        seed = (seed ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    seed = mix(seed);
    if (!bytes.isEmpty() && seed % 32 == 0) {
        const QByteArray once = bytes;
        while (bytes.size() < 256 * 1024)
            bytes += once;
    }

    const QString path = fuzzDir() + QStringLiteral("/written.txt");
    // What was there before is longer or shorter than what replaces it: nothing of it stays.
    const QByteArray older(static_cast<qsizetype>(mix(seed) % (2 * bytes.size() + 2)), '\x7f');
    for (const WriteMode mode : {WriteMode::InPlace, WriteMode::Safe}) {
        Failure failure;
        FUZZ_CHECK(textFileWrite(path, older, &failure, mode) && !failure);
        FUZZ_CHECK(textFileWrite(path, bytes, &failure, mode) && !failure);
        checkReadsBack(path, bytes, seed = mix(seed));
    }
    return 0;
}
