/*
 * Finds a file's encoding from its bytes and converts between that encoding and UTF-8. Detection
 * goes from a byte order mark to the pattern of NULs, then UTF-8 validity, and leaves uchardet for
 * what remains. A decoded text is handed out only if encoding it again yields the original bytes,
 * so saving it unedited changes nothing. Bytes and UTF-8 pass through without iconv and without a
 * validity check. The piecewise UTF-8 check is the one part that keeps state between calls, so its
 * pieces must come in file order.
 */
#include "core/encoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <uchardet/uchardet.h>

namespace ruvex {

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF", 3);
constexpr QByteArrayView Utf16LeBom("\xFF\xFE", 2);
constexpr QByteArrayView Utf16BeBom("\xFE\xFF", 2);

QByteArrayView bomOf(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return Utf8Bom;
    case Encoding::Utf16Le:
        return Utf16LeBom;
    case Encoding::Utf16Be:
        return Utf16BeBom;
    default:
        return {};
    }
}

// glibc's names; CP932 is the Shift_JIS that files written on Japanese desktops use.
const char* iconvName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf16Le:
        return "UTF-16LE";
    case Encoding::Utf16Be:
        return "UTF-16BE";
    case Encoding::ShiftJis:
        return "CP932";
    case Encoding::EucJp:
        return "EUC-JP";
    default:
        return "UTF-8";
    }
}

// Strict: any byte that does not convert fails the whole conversion.
std::optional<QByteArray> convert(const char* from, const char* to, QByteArrayView in) {
    // iconv_open takes the target first, the reverse of this function's parameters.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Only a first guess, since the loop doubles it when full; the extra 16 bytes keep the size
    // above zero for empty input, where doubling would otherwise get nowhere.
    QByteArray out(in.size() * 2 + 16, Qt::Uninitialized);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = static_cast<size_t>(in.size());
    size_t done = 0;
    bool ok = true;
    for (;;) {
        // Recomputed each round from the offset, because a resize may move the buffer.
        char* outPtr = out.data() + done;
        size_t outLeft = static_cast<size_t>(out.size()) - done;
        const size_t r = inLeft ? iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft)
                                : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        done = static_cast<size_t>(outPtr - out.data());
        if (r != static_cast<size_t>(-1)) {
            // The input is used up, but iconv may still hold output back. A null inPtr marks that
            // the flush has begun, so the next success ends the loop.
            if (inLeft == 0 && inPtr != nullptr) {
                inPtr = nullptr; // then flush once
                continue;
            }
            break;
        }
        // E2BIG only means the output is full: iconv has moved inPtr and inLeft past what it
        // converted, so the next round goes on from there. Other errors are bad or cut-off input.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        out.resize(out.size() * 2);
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(static_cast<qsizetype>(done));
    return out;
}

// The bytes up to the start of a character that their end cuts short, if one does.
qsizetype withoutCutCharacter(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    // Three bytes back are enough, as a cut character lacks at least one of its four at most. For
    // a text ending in E3 81, the second step finds the lead E3 with length 3, and the result is n
    // - 2.
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return len > back ? n - back : n;
    }
    // Three continuation bytes at the end may complete a four-byte character or be invalid; either
    // way they stay in for the validity check.
    return n;
}

// Valid UTF-8, a character cut by the end of a prefix included.
bool validUtf8(QByteArrayView bytes, bool whole) {
    return (whole ? bytes : bytes.first(withoutCutCharacter(bytes))).isValidUtf8();
}

Encoding uchardetGuess(QByteArrayView bytes) {
    uchardet_t detector = uchardet_new();
    if (!detector)
        return Encoding::Bytes;
    Encoding found = Encoding::Bytes;
    if (uchardet_handle_data(detector, bytes.data(), static_cast<size_t>(bytes.size())) == 0) {
        // The detector must be told that the data has ended before its charset is asked for.
        uchardet_data_end(detector);
        const char* name = uchardet_get_charset(detector);
        if (qstricmp(name, "SHIFT_JIS") == 0 || qstricmp(name, "CP932") == 0)
            found = Encoding::ShiftJis;
        else if (qstricmp(name, "EUC-JP") == 0)
            found = Encoding::EucJp;
    }
    uchardet_delete(detector);
    return found;
}

// Text in UTF-16 without a byte order mark shows NULs in every other byte where it holds ASCII:
// the even bytes for big-endian, the odd ones for little-endian.
Encoding utf16ByNuls(QByteArrayView bytes) {
    const qsizetype pairs = bytes.size() / 2;
    if (pairs < 2)
        return Encoding::Bytes;
    qsizetype evenNuls = 0, oddNuls = 0;
    // Of 100 pairs, one side needs at least 40 NULs and the other may have at most 5. An odd last
    // byte is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        evenNuls += bytes[i] == '\0';
        oddNuls += bytes[i + 1] == '\0';
    }
    // Mostly ASCII or Latin text: half its bytes NUL, all on one side.
    if (oddNuls * 10 >= pairs * 4 && evenNuls * 20 <= pairs)
        return Encoding::Utf16Le;
    if (evenNuls * 10 >= pairs * 4 && oddNuls * 20 <= pairs)
        return Encoding::Utf16Be;
    return Encoding::Bytes;
}

} // namespace

bool Utf8Check::feed(QByteArrayView piece) {
    // A failure is final: later pieces cannot make the text valid again.
    if (!valid_ || piece.isEmpty())
        return valid_;
    if (!carry_.isEmpty()) {
        // The character the last piece began: its continuation bytes start this one.
        const auto lead = static_cast<unsigned char>(carry_[0]);
        const qsizetype len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const qsizetype need = std::min(len - carry_.size(), piece.size());
        carry_ += piece.first(need);
        piece = piece.sliced(need);
        // The piece was too short to finish the character and is used up. After E3, a piece 81
        // keeps waiting, while a piece 41 fails at once.
        if (carry_.size() < len)
            return valid_ = validUtf8(carry_, false);
        valid_ = carry_.isValidUtf8();
        carry_.clear();
        if (!valid_)
            return false;
    }
    // A character cut by the piece's end waits for the next piece.
    const qsizetype whole = withoutCutCharacter(piece);
    valid_ = piece.first(whole).isValidUtf8();
    if (valid_)
        carry_ = piece.sliced(whole).toByteArray();
    return valid_;
}

TextCoding codingDetectWhole(QByteArrayView file) {
    const TextCoding start = codingDetect(file, file.size() <= DetectPrefix);
    if (start.bom)
        return start;
    // The prefix result may not hold for the rest, so every byte is judged again here.
    if (file.isValidUtf8())
        return {Encoding::Utf8, false};
    return {uchardetGuess(file), false};
}

TextCoding codingDetect(QByteArrayView prefix, bool whole) {
    prefix = prefix.first(std::min(prefix.size(), DetectPrefix));
    if (prefix.startsWith(Utf8Bom))
        return {Encoding::Utf8, true};
    if (prefix.startsWith(Utf16LeBom))
        return {Encoding::Utf16Le, true};
    if (prefix.startsWith(Utf16BeBom))
        return {Encoding::Utf16Be, true};
    // This must come before the UTF-8 test: NUL is valid UTF-8, so 41 00 42 00 would pass there as
    // UTF-8.
    if (prefix.contains('\0')) {
        const Encoding utf16 = utf16ByNuls(prefix);
        if (utf16 != Encoding::Bytes)
            return {utf16, false};
    }
    if (validUtf8(prefix, whole))
        return {Encoding::Utf8, false};
    return {uchardetGuess(prefix), false};
}

TextCoding chosenCoding(Encoding encoding, bool bom, QByteArrayView prefix) {
    switch (encoding) {
    case Encoding::Utf8:
        return {encoding, bom};
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        // With no bytes to look at, the caller's bom decides; otherwise the file's own beginning
        // does.
        return {encoding, prefix.isEmpty() ? bom : prefix.startsWith(bomOf(encoding))};
    default:
        return {encoding, false};
    }
}

qsizetype bomLength(TextCoding coding, QByteArrayView bytes) {
    const QByteArrayView bom = bomOf(coding.encoding);
    return coding.bom && !bom.isEmpty() && bytes.startsWith(bom) ? bom.size() : 0;
}

bool needsConversion(Encoding encoding) {
    return encoding != Encoding::Bytes && encoding != Encoding::Utf8;
}

std::optional<QByteArray> fileDecode(QByteArrayView file, TextCoding coding) {
    const QByteArrayView body = file.sliced(bomLength(coding, file));
    std::optional<QByteArray> text;
    if (needsConversion(coding.encoding))
        text = convert(iconvName(coding.encoding), "UTF-8", body);
    else
        text = body.toByteArray();
    if (!text)
        return std::nullopt;
    // Compared with the whole file, not the body, because textEncode puts the mark back. A coding
    // that claims a mark the file lacks therefore fails, as do bytes that share a character with
    // another sequence and come back as that one.
    const std::optional<QByteArray> back = textEncode(*text, coding);
    if (!back || *back != file)
        return std::nullopt;
    return text;
}

std::optional<QByteArray> textEncode(QByteArrayView utf8, TextCoding coding) {
    QByteArray out = coding.bom ? bomOf(coding.encoding).toByteArray() : QByteArray();
    if (!needsConversion(coding.encoding))
        return out.append(utf8);
    // The UTF-16 names with a stated byte order make iconv write no mark, so the one already in
    // out is the only one.
    const std::optional<QByteArray> body = convert("UTF-8", iconvName(coding.encoding), utf8);
    if (!body)
        return std::nullopt;
    return out.append(*body);
}

} // namespace ruvex
