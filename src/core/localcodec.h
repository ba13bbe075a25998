#pragma once

#include <QByteArray>
#include <QString>

namespace ruvex {

// Text is UTF-8, whatever the locale. Bytes that are not valid UTF-8 are kept as lone
// surrogates U+DC80..U+DCFF (one per byte), so that a settings file's every byte stays
// visible; a NUL byte becomes U+DC00.
QString localDecode(QByteArrayView bytes);

} // namespace ruvex
