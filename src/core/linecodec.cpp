#include "core/linecodec.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace ruvex {
namespace {

constexpr char16_t EscapeBase = 0xDC00; // byte b (0x80..0xFF, or NUL) is kept as EscapeBase + b

// Length of the valid UTF-8 sequence at p (2..4), or 0 when the lead byte at p does not begin
// one. Overlong forms, surrogates and values above U+10FFFF are not valid.
inline int utf8Sequence(const uchar* p, const uchar* end, char32_t* cp) {
    const uchar c = p[0];
    auto cont = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) {
        if (!cont(1))
            return 0;
        *cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
            return 0;
        *cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
            return 0;
        *cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
              (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

#ifndef Q_OS_WIN
QString decodeUtf8(QByteArrayView bytes, LineEnds ends) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* end = p + bytes.size();
    // Each LF or CR may grow into CR LF; no other byte gives more than one UTF-16 unit per byte.
    qsizetype room = bytes.size();
    if (ends != LineEnds::Keep)
        room += std::count(p, end, uchar('\n')) + std::count(p, end, uchar('\r'));
    QString out(room, Qt::Uninitialized);
    auto* o = reinterpret_cast<char16_t*>(out.data());
    auto* const begin = o;
    bool endedWithLineEnd = false;

    while (p < end) {
        const uchar c = *p;
        if (c >= 0x20 && c < 0x80) {
            *o++ = c;
            ++p;
            continue;
        }
        endedWithLineEnd = false;
        if (c == '\r' && ends != LineEnds::Keep) {
            *o++ = u'\r';
            *o++ = u'\n';
            ++p;
            if (p < end && *p == '\n')
                ++p;
            endedWithLineEnd = p == end;
            continue;
        }
        if (c == '\n' && ends == LineEnds::Posix) {
            *o++ = u'\r';
            *o++ = u'\n';
            ++p;
            endedWithLineEnd = p == end;
            continue;
        }
        if (c < 0x80) {
            *o++ = c ? char16_t(c) : EscapeBase;
            ++p;
            continue;
        }
        char32_t cp = 0;
        const int n = utf8Sequence(p, end, &cp);
        if (n == 0) {
            *o++ = char16_t(EscapeBase + c);
            ++p;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
            p += n;
        } else {
            *o++ = char16_t(cp);
            p += n;
        }
    }
    qsizetype len = o - begin;
    if (endedWithLineEnd)
        len -= 2;
    out.truncate(len);
    return out;
}

QByteArray encodeUtf8(QStringView text, LineEnds ends) {
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    QByteArray out(text.size() * 3 + 2, Qt::Uninitialized);
    auto* o = reinterpret_cast<uchar*>(out.data());
    auto* const begin = o;
    while (s < end) {
        const char16_t u = *s++;
        if (u < 0x80) {
            if (u == u'\r' && ends == LineEnds::Posix && s < end && *s == u'\n') {
                *o++ = '\n';
                ++s;
            } else {
                *o++ = uchar(u);
            }
        } else if (u < 0x800) {
            *o++ = uchar(0xC0 | (u >> 6));
            *o++ = uchar(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDBFF && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (*s++ - 0xDC00);
            *o++ = uchar(0xF0 | (cp >> 18));
            *o++ = uchar(0x80 | ((cp >> 12) & 0x3F));
            *o++ = uchar(0x80 | ((cp >> 6) & 0x3F));
            *o++ = uchar(0x80 | (cp & 0x3F));
        } else if (u == EscapeBase || (u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF)) {
            *o++ = uchar(u - EscapeBase); // a byte kept from reading
        } else {
            // Other lone surrogates cannot be written as UTF-8; their three-byte form at least
            // keeps them visible.
            *o++ = uchar(0xE0 | (u >> 12));
            *o++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *o++ = uchar(0x80 | (u & 0x3F));
        }
    }
    if (ends == LineEnds::Posix)
        *o++ = '\n';
    else if (ends == LineEnds::Windows) {
        *o++ = '\r';
        *o++ = '\n';
    }
    out.truncate(o - begin);
    return out;
}
#endif

} // namespace

#ifndef Q_OS_WIN
QString DecodeText(QByteArrayView bytes, LineEnds ends) {
    return decodeUtf8(bytes, ends);
}

QByteArray EncodeText(QStringView text, LineEnds ends) {
    return encodeUtf8(text, ends);
}
#else
// The ANSI code page; line ends converted on the decoded text.
QString DecodeText(QByteArrayView bytes, LineEnds ends) {
    QString text = QStringDecoder(QStringDecoder::System).decode(bytes);
    if (ends == LineEnds::Keep)
        return text;
    QString out;
    out.reserve(text.size() + text.count(u'\r'));
    bool endedWithLineEnd = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        endedWithLineEnd = false;
        if (c == u'\r' || (c == u'\n' && ends == LineEnds::Posix)) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += u"\r\n";
            endedWithLineEnd = i + 1 == text.size();
        } else {
            out += c;
        }
    }
    if (endedWithLineEnd)
        out.chop(2);
    return out;
}

QByteArray EncodeText(QStringView text, LineEnds ends) {
    QString t = text.toString();
    if (ends == LineEnds::Posix)
        t.replace(u"\r\n", u"\n"), t += u'\n';
    else if (ends == LineEnds::Windows)
        t += u"\r\n";
    return QStringEncoder(QStringEncoder::System).encode(t);
}
#endif

} // namespace ruvex
