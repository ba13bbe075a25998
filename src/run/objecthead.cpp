#include "run/objecthead.h"

namespace ruvex {

QByteArrayView objectHead(QByteArrayView object, qsizetype limit) {
    if (object.size() <= limit)
        return object;
    const QByteArrayView within = object.first(limit);
    const qsizetype lineEnd = within.lastIndexOf('\n');
    if (lineEnd >= 0)
        return within.first(lineEnd + 1);
    // One long line: the tool gets whole characters (a UTF-8 continuation byte is 10xxxxxx).
    qsizetype end = limit;
    while (end > 0 && end > limit - 4 && (static_cast<unsigned char>(object[end]) & 0xC0) == 0x80)
        --end;
    return object.first(end);
}

} // namespace ruvex
