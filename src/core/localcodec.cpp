/*
 * Decodes bytes to text with each line end left as it stands.
 */
#include "core/localcodec.h"
#include "core/linecodec.h"

namespace ruvex {

QString localDecode(QByteArrayView bytes) {
    return decodeText(bytes, LineEnds::Keep);
}

} // namespace ruvex
