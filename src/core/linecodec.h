#pragma once

#include <QByteArray>
#include <QString>

namespace ruvex {

// How line ends cross the boundary between a file and the window form (lines joined by CR LF).
enum class LineEnds {
    Keep,    // no conversion
    Posix,   // read: LF, CR LF and a lone CR end a line; write: CR LF becomes LF
    Windows, // read: CR LF and a lone CR end a line, a lone LF is a character; write: unchanged
};

#ifdef Q_OS_WIN
inline constexpr LineEnds NativeLineEnds = LineEnds::Windows;
#else
inline constexpr LineEnds NativeLineEnds = LineEnds::Posix;
#endif

// Decoding and line-end conversion in one pass. With a conversion, each line end becomes CR LF
// and the line end after the last line is dropped.
QString DecodeText(QByteArrayView bytes, LineEnds ends);
// The reverse; with a conversion, one line end is added after the text.
QByteArray EncodeText(QStringView text, LineEnds ends);

} // namespace ruvex
