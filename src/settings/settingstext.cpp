#include "settings/settingstext.h"

namespace ruvex {

namespace {

constexpr char16_t StandInBase = 0xDC00; // byte b (NUL, or 0x80..0xFF) is kept as this + b

bool isStandIn(char16_t u) {
    return u == StandInBase || (u >= StandInBase + 0x80 && u <= StandInBase + 0xFF);
}

// Length (2..4) of the valid UTF-8 sequence at p, with its code point in *cp; 0 when the byte
// at p begins none.
int sequenceAt(const uchar* p, const uchar* end, char32_t* cp) {
    const uchar lead = *p;
    int length;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0; // a continuation byte, C0, C1 (always overlong) or F5..FF
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF would not come back as these bytes.
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < Least[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    *cp = value;
    return length;
}

} // namespace

QString settingsDecode(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    // Never more units than bytes: only four bytes make two.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    while (p < end) {
        const uchar b = *p;
        char32_t cp = 0;
        if (b < 0x80) {
            *out++ = b == 0 ? StandInBase : char16_t(b);
            ++p;
        } else if (const int length = sequenceAt(p, end, &cp)) {
            if (cp >= 0x10000) {
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
            } else {
                *out++ = char16_t(cp);
            }
            p += length;
        } else {
            *out++ = char16_t(StandInBase + b);
            ++p;
        }
    }
    text.truncate(out - begin);
    return text;
}

QByteArray settingsEncode(QStringView text) {
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    // At most three bytes a unit: a pair of two makes four.
    QByteArray bytes(text.size() * 3, Qt::Uninitialized);
    uchar* const begin = reinterpret_cast<uchar*>(bytes.data());
    uchar* out = begin;
    while (s < end) {
        const char16_t u = *s++;
        if (u < 0x80) {
            *out++ = uchar(u);
        } else if (u < 0x800) {
            *out++ = uchar(0xC0 | (u >> 6));
            *out++ = uchar(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && s < end && QChar::isLowSurrogate(*s)) {
            const char32_t cp = QChar::surrogateToUcs4(u, *s++);
            *out++ = uchar(0xF0 | (cp >> 18));
            *out++ = uchar(0x80 | ((cp >> 12) & 0x3F));
            *out++ = uchar(0x80 | ((cp >> 6) & 0x3F));
            *out++ = uchar(0x80 | (cp & 0x3F));
        } else if (isStandIn(u)) {
            *out++ = uchar(u - StandInBase);
        } else {
            // Any other lone surrogate is written as it stands, in three bytes.
            *out++ = uchar(0xE0 | (u >> 12));
            *out++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *out++ = uchar(0x80 | (u & 0x3F));
        }
    }
    bytes.truncate(out - begin);
    return bytes;
}

QByteArray settingsFileBytes(const QStringList& lines) {
    QString text = lines.join(u'\n');
    text += u'\n';
    return settingsEncode(text);
}

} // namespace ruvex
