#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace ruvex {

// How line ends cross the boundary between a file and the window form (lines joined by CR LF).
enum class LineEnds {
    Keep,    // no conversion
    Posix,   // read: LF, CR LF and a lone CR end a line; write: CR LF becomes LF
    Windows, // read: CR LF and a lone CR end a line, a lone LF is a character; write: unchanged
};

inline constexpr LineEnds NativeLineEnds = LineEnds::Posix;

// Decoding and line-end conversion in one pass. With a conversion, each line end becomes CR LF
// and the line end after the last line is dropped.
QString decodeText(QByteArrayView bytes, LineEnds ends);
// The reverse; with a conversion, one line end is added after the text.
QByteArray encodeText(QStringView text, LineEnds ends);

// Reads up to max bytes at an offset of the file to the address and returns how many: 0 at the
// end, -1 on a failure. May be called from several threads at once.
using ByteSourceAt = std::function<qsizetype(char* to, qsizetype max, qint64 at)>;
// Takes the next bytes; false stops the conversion.
using ByteSink = std::function<bool(QByteArrayView)>;

// decodeText on a whole file, read with read; large files are read in pieces by the threads that
// decode them. size: the file's size when opened; a file that has changed size meanwhile is
// read again to its end. On a failure of read, *failed and a null string.
QString decodeTextAt(const ByteSourceAt& read, qsizetype size, LineEnds ends, bool* failed);
// encodeText, handing the bytes to sink in order as they are ready rather than joining them, so
// that writing overlaps the conversion. False when sink stopped it.
bool encodeTextTo(QStringView text, LineEnds ends, const ByteSink& sink);

} // namespace ruvex
