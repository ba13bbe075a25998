#pragma once

#include <QString>

#include "core/failure.h"

namespace ruvex {

inline constexpr auto NotFoundText = "(Script language was not found)";
inline constexpr auto NoDataText = "(no data)";

// How a write replaces an existing file.
enum class WriteMode {
    InPlace, // work files: truncate and rewrite
    Safe,    // user files: the old content survives until the new one is completely on disk
};

// Reads a whole text file into the window form (lines joined by CR LF, the last line end
// dropped). An empty path gives "", a path that names no regular file NotFoundText, an empty
// text NoDataText. A file that exists but cannot be read gives "" and *failure.
// Bytes that are not valid UTF-8 are kept (see localcodec.h).
QString textFileRead(const QString& path, Failure* failure = nullptr);

// Writes the text and one line end; every CR LF of the text becomes the platform's line end.
// Returns false and *failure when the file could not be written completely; in
// Safe mode the old file is then untouched.
bool textFileWrite(const QString& path, const QString& text, Failure* failure = nullptr,
                   WriteMode mode = WriteMode::InPlace);

// The text itself when it already ends with the suffix, else the text followed by it.
QString suffixAdd(const QString& text, const QString& suffix);

// The conversions alone, on bytes already in memory.
QString textFromBytes(QByteArrayView bytes);
QByteArray bytesFromText(QStringView text);

} // namespace ruvex
