#pragma once

#include <QByteArrayView>

namespace ruvex {

// The beginning of an object that a run takes in place of the whole: at most limit bytes, cut
// after the last line end within them; with no line end there, cut before a character that the
// limit would split. The whole object when it is no longer than limit.
QByteArrayView objectHead(QByteArrayView object, qsizetype limit);

} // namespace ruvex
