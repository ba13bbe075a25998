#include "core/linecodec.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <latch>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
// Decodes [p, end) to o. Room at o: the bytes plus one unit per CR and LF. Returns the end of
// the output; *endedWithLineEnd tells whether the input ended with a line end.
char16_t* decodeRange(const uchar* p, const uchar* end, char16_t* o, LineEnds ends,
                      bool* endedWithLineEnd) {
    bool ended = false;
    while (p < end) {
#ifdef __SSE2__
        // Sixteen printable ASCII bytes at a time; the block is widened and stored whole, and the
        // output then advances over its printable start only.
        if (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned plain =
                unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F))));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
            if (plain == 0xFFFF) {
                p += 16;
                o += 16;
                ended = false;
                continue;
            }
            const int n = __builtin_ctz(~plain);
            if (n) {
                p += n;
                o += n;
                ended = false;
            }
        }
#endif
        const uchar c = *p;
        if (c >= 0x20 && c < 0x80) {
            *o++ = c;
            ++p;
            ended = false;
            continue;
        }
        ended = false;
        if (c == '\r' && ends != LineEnds::Keep) {
            *o++ = u'\r';
            *o++ = u'\n';
            ++p;
            if (p < end && *p == '\n')
                ++p;
            ended = p == end;
            continue;
        }
        if (c == '\n' && ends == LineEnds::Posix) {
            *o++ = u'\r';
            *o++ = u'\n';
            ++p;
            ended = p == end;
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
            // Runs of characters from one script are common: stay here while they last.
            while (end - p >= 3 && (p[0] & 0xF0) == 0xE0) {
                const int m = utf8Sequence(p, end, &cp);
                if (m != 3)
                    break;
                *o++ = char16_t(cp);
                p += 3;
            }
        }
    }
    *endedWithLineEnd = ended;
    return o;
}

// Encodes [s, end) to o. Room at o: three bytes per unit.
uchar* encodeRange(const char16_t* s, const char16_t* end, uchar* o, LineEnds ends) {
    while (s < end) {
#ifdef __SSE2__
        // Sixteen ASCII units other than CR at a time, stored whole as for decoding.
        if (end - s >= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
            const __m128i high = _mm_set1_epi16(short(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero),
                                                  _mm_cmpeq_epi16(_mm_and_si128(b, high), zero));
            const __m128i bytes = _mm_packus_epi16(a, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
            const unsigned special =
                (~unsigned(_mm_movemask_epi8(ascii)) & 0xFFFF) |
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
            if (special == 0) {
                s += 16;
                o += 16;
                continue;
            }
            const int n = __builtin_ctz(special);
            s += n;
            o += n;
        }
#endif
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
            *o++ = uchar(0xE0 | (u >> 12));
            *o++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *o++ = uchar(0x80 | (u & 0x3F));
        }
    }
    return o;
}

// Large texts are converted in pieces on several threads. Pieces end after an LF, which is
// never part of a multibyte sequence, a surrogate pair or a CR LF pair.
constexpr qsizetype PieceMin = 1 << 20;

template <typename Unit> std::vector<qsizetype> pieceBounds(const Unit* data, qsizetype size) {
    const int threads = std::max(1, std::min(QThread::idealThreadCount(), 16));
    const qsizetype pieces = std::min<qsizetype>(threads, size / PieceMin);
    std::vector<qsizetype> bounds{0};
    for (qsizetype i = 1; i < pieces; ++i) {
        qsizetype at = std::max(bounds.back(), size * i / pieces);
        const Unit* lf = std::find(data + at, data + size, Unit('\n'));
        if (lf == data + size)
            break;
        at = lf - data + 1;
        if (at > bounds.back() && at < size)
            bounds.push_back(at);
    }
    bounds.push_back(size);
    return bounds;
}

// Runs work(i) for every i below n, on the pool and on this thread.
template <typename Work> void parallelFor(qsizetype n, Work work) {
    if (n <= 1) {
        if (n == 1)
            work(0);
        return;
    }
    std::latch done(n - 1);
    for (qsizetype i = 1; i < n; ++i)
        QThreadPool::globalInstance()->start([&, i] {
            work(i);
            done.count_down();
        });
    work(0);
    done.wait();
}

QString decodeUtf8(QByteArrayView bytes, LineEnds ends) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const std::vector<qsizetype> bounds = pieceBounds(data, bytes.size());
    const qsizetype pieces = qsizetype(bounds.size()) - 1;
    auto roomOf = [&](const uchar* p, const uchar* e) {
        qsizetype room = e - p;
        if (ends != LineEnds::Keep)
            room += std::count(p, e, uchar('\n')) + std::count(p, e, uchar('\r'));
        return room;
    };
    if (pieces <= 1) {
        QString out(roomOf(data, data + bytes.size()), Qt::Uninitialized);
        bool ended = false;
        auto* o = reinterpret_cast<char16_t*>(out.data());
        const qsizetype len =
            decodeRange(data, data + bytes.size(), o, ends, &ended) - o - (ended ? 2 : 0);
        out.truncate(len);
        return out;
    }
    std::vector<std::unique_ptr<char16_t[]>> parts(pieces);
    std::vector<qsizetype> lens(pieces);
    bool lastEnded = false;
    parallelFor(pieces, [&](qsizetype i) {
        const uchar* p = data + bounds[i];
        const uchar* e = data + bounds[i + 1];
        parts[i].reset(new char16_t[roomOf(p, e)]);
        bool ended = false;
        lens[i] = decodeRange(p, e, parts[i].get(), ends, &ended) - parts[i].get();
        if (i == pieces - 1)
            lastEnded = ended;
    });
    std::vector<qsizetype> at(pieces + 1, 0);
    for (qsizetype i = 0; i < pieces; ++i)
        at[i + 1] = at[i] + lens[i];
    QString out(at[pieces], Qt::Uninitialized);
    auto* o = reinterpret_cast<char16_t*>(out.data());
    parallelFor(pieces, [&](qsizetype i) {
        std::memcpy(o + at[i], parts[i].get(), lens[i] * sizeof(char16_t));
        parts[i].reset();
    });
    if (lastEnded)
        out.truncate(out.size() - 2);
    return out;
}

QByteArray encodeUtf8(QStringView text, LineEnds ends) {
    const char16_t* data = text.utf16();
    const std::vector<qsizetype> bounds = pieceBounds(data, text.size());
    const qsizetype pieces = qsizetype(bounds.size()) - 1;
    QByteArray tail;
    if (ends == LineEnds::Posix)
        tail = "\n";
    else if (ends == LineEnds::Windows)
        tail = "\r\n";
    if (pieces <= 1) {
        QByteArray out(text.size() * 3 + 2, Qt::Uninitialized);
        auto* o = reinterpret_cast<uchar*>(out.data());
        uchar* e = encodeRange(data, data + text.size(), o, ends);
        std::memcpy(e, tail.constData(), tail.size());
        out.truncate(e - o + tail.size());
        return out;
    }
    std::vector<std::unique_ptr<uchar[]>> parts(pieces);
    std::vector<qsizetype> lens(pieces);
    parallelFor(pieces, [&](qsizetype i) {
        const qsizetype n = bounds[i + 1] - bounds[i];
        parts[i].reset(new uchar[n * 3]);
        lens[i] = encodeRange(data + bounds[i], data + bounds[i + 1], parts[i].get(), ends) -
                  parts[i].get();
    });
    std::vector<qsizetype> at(pieces + 1, 0);
    for (qsizetype i = 0; i < pieces; ++i)
        at[i + 1] = at[i] + lens[i];
    QByteArray out(at[pieces] + tail.size(), Qt::Uninitialized);
    char* o = out.data();
    parallelFor(pieces, [&](qsizetype i) {
        std::memcpy(o + at[i], parts[i].get(), lens[i]);
        parts[i].reset();
    });
    std::memcpy(o + at[pieces], tail.constData(), tail.size());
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
