#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ruvex {

// The character encodings a text file is read and written in. The text areas hold UTF-8;
// Bytes is a file shown as its bytes because no encoding was found that gives them back.
enum class Encoding { Bytes, Utf8, Utf16Le, Utf16Be, ShiftJis, EucJp };

// A file's encoding and whether it starts with a byte order mark.
struct TextCoding {
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    bool operator==(const TextCoding&) const = default;
};

// What a detection or a decode fell back from, for the status bar.
enum class CodingFallback {
    None,
    Undetected, // no supported encoding fits the first bytes
    NotExact,   // the bytes do not decode, or do not encode back to the same bytes
    Mixed,      // the file begins as UTF-8 but is not UTF-8 as a whole, nor any one encoding
};

// Enough of a file's beginning to detect its encoding.
inline constexpr qsizetype DetectPrefix = 256 * 1024;

// The encoding the file's first bytes show: a byte order mark, else UTF-8 when they are valid
// UTF-8, else what uchardet finds among Shift_JIS and EUC-JP; Bytes when none fits. whole: the
// prefix is the whole file (else a character cut at its end still counts as valid UTF-8).
TextCoding codingDetect(QByteArrayView prefix, bool whole);

// The encoding the whole file shows, for a file whose beginning is UTF-8 but whose whole is not:
// a byte order mark, else what uchardet finds among Shift_JIS and EUC-JP over all of it; Bytes
// when none fits.
TextCoding codingDetectWhole(QByteArrayView file);

// UTF-8 validity of a text that comes in pieces, a character cut between two pieces included.
class Utf8Check {
public:
    // False once the bytes so far are not UTF-8.
    bool feed(QByteArrayView piece);
    // The text has ended: false if it is not UTF-8 (a character cut by its end included).
    bool end() const { return valid_ && carry_.isEmpty(); }
    bool valid() const { return valid_; }

private:
    QByteArray carry_; // the start of a character the last piece ended in
    bool valid_ = true;
};

// The coding a user's choice gives a file that begins with these bytes: UTF-16 keeps the file's
// byte order mark when it has one.
TextCoding chosenCoding(Encoding encoding, bool bom, QByteArrayView prefix);

// Length of the coding's byte order mark at the start of the bytes; 0 when they have none.
qsizetype bomLength(TextCoding coding, QByteArrayView bytes);

// Whether the text area's UTF-8 needs iconv to and from the file (UTF-16, Shift_JIS, EUC-JP).
bool needsConversion(Encoding encoding);

// The file's bytes as UTF-8, only when encoding the result again gives back exactly the same
// bytes (byte order mark included).
std::optional<QByteArray> fileDecode(QByteArrayView file, TextCoding coding);

// The file's bytes for the UTF-8 text; nothing when the text has a character the encoding
// cannot hold (or invalid UTF-8 to be converted).
std::optional<QByteArray> textEncode(QByteArrayView utf8, TextCoding coding);

} // namespace ruvex
