#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ruvex {

// The settings files are UTF-8, whatever the locale. A byte that does not belong to a valid
// sequence (a stray continuation byte, an overlong form, an encoded surrogate, a value above
// U+10FFFF, a sequence cut short) is kept as the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF), and NUL as U+DC00, so that every byte of a file survives a read and a
// write. Line ends are left as they stand.
QString settingsDecode(QByteArrayView bytes);

// The reverse: each stand-in becomes its byte again, everything else UTF-8.
QByteArray settingsEncode(QStringView text);

// A settings file as written: every line followed by LF. The lines hold no line end (the
// writers see to that).
QByteArray settingsFileBytes(const QStringList& lines);

} // namespace ruvex
