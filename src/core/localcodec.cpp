#include "core/localcodec.h"
#include "core/linecodec.h"

namespace ruvex {

QString LocalDecode(QByteArrayView bytes) {
    return DecodeText(bytes, LineEnds::Keep);
}

QByteArray LocalEncode(QStringView text) {
    return EncodeText(text, LineEnds::Keep);
}

} // namespace ruvex
