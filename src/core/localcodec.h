#pragma once

#include <QByteArray>
#include <QString>

namespace ruvex {

// The code page is the locale's encoding. tokenBytes that are not valid in it are kept as lone
// surrogates U+DC80..U+DCFF (one per byte) and written back as the same byte, so that no
// file changes through a read and a write. A NUL byte becomes U+DC00, since text widgets
// may not keep U+0000.
QString localDecode(QByteArrayView bytes);
QByteArray localEncode(QStringView text);

} // namespace ruvex
