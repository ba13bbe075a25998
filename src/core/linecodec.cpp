#include "core/linecodec.h"

#include <QThread>
#include <QThreadPool>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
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

#ifdef __SSE2__
// Counts the units of the sixteen-byte blocks from p on, as long as each block holds only ASCII
// and whole sequences of two or three bytes that need no further check (leads C2..DF, E1..EC,
// EE, EF), the last of which may end up to two bytes beyond it, and does not end with CR (an LF
// may follow). Adds the units to *n and returns where it stopped; there the bytes are decoded one
// by one.
const uchar* countBlocks(const uchar* p, const uchar* end, LineEnds ends, qsizetype* n) {
    const __m128i zero = _mm_setzero_si128();
    auto in = [](__m128i v, uchar lo, uchar hi) {
        const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(char(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(char(hi - lo))), t);
    };
    // A block's units: 16, less its continuation bytes and CR LF pairs (in POSIX each pair twice),
    // plus its CRs (and in POSIX its LFs), since each CR or LF on its own becomes CR LF. Counted
    // per byte lane, and summed before a lane can overflow.
    __m128i less = zero, more = zero;
    qsizetype blocks = 0;
    auto sum = [&] {
        auto total = [&](__m128i v) {
            const __m128i s = _mm_sad_epu8(v, zero);
            return qsizetype(_mm_cvtsi128_si32(s)) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
        };
        *n += 16 * blocks - total(less) + total(more);
        less = more = zero;
        blocks = 0;
    };
    while (end - p >= 18) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i cont = in(v, 0x80, 0xBF);
        const __m128i lead2 = in(v, 0xC2, 0xDF);
        const __m128i lead3 = _mm_or_si128(in(v, 0xE1, 0xEC), in(v, 0xEE, 0xEF));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        const unsigned c = unsigned(_mm_movemask_epi8(cont));
        const unsigned l3 = unsigned(_mm_movemask_epi8(lead3));
        const unsigned l23 = l3 | unsigned(_mm_movemask_epi8(lead2));
        const unsigned needed = (l23 << 1) | (l3 << 2);
        if ((high & ~(c | l23)) != 0 || (needed & 0xFFFF) != c)
            break;
        int over = 0; // continuation bytes beyond the block
        while (needed & (0x10000u << over) && (p[16 + over] & 0xC0) == 0x80)
            ++over;
        if (needed >> (16 + over))
            break;
        __m128i pairs = zero, cr = zero, lf = zero;
        if (ends != LineEnds::Keep) {
            cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
            if (_mm_movemask_epi8(cr) & 0x8000)
                break;
            lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
            pairs = _mm_and_si128(cr, _mm_srli_si128(lf, 1));
            if (ends == LineEnds::Windows)
                lf = zero; // a lone LF stays one unit
            else
                pairs = _mm_add_epi8(pairs, pairs);
        }
        // Masks are 0 or -1 per lane: subtracting one counts it.
        less = _mm_sub_epi8(less, _mm_add_epi8(cont, pairs));
        more = _mm_sub_epi8(_mm_sub_epi8(more, cr), lf);
        p += 16 + over;
        if (++blocks == 60)
            sum();
    }
    sum();
    return p;
}
#endif

// The conversions below run in two modes from one body, so that a count always matches what is
// then written: Store writes to out (room: limit units), Count only counts. Both return the
// length of the output.
enum class Mode { Store, Count };

// Decodes [p, end). Room at out: the bytes plus one unit per CR and LF (roomFor), or the exact
// count.
template <Mode M>
qsizetype decodeRange(const uchar* p, const uchar* end, char16_t* out, qsizetype limit,
                      LineEnds ends) {
    qsizetype n = 0;
    auto put = [&](char16_t u) {
        if constexpr (M == Mode::Store)
            out[n] = u;
        ++n;
    };
    while (p < end) {
#ifdef __SSE2__
        if constexpr (M == Mode::Count) {
            p = countBlocks(p, end, ends, &n);
            if (p == end)
                break;
        }
        // Sixteen printable ASCII bytes at a time; the block is widened and stored whole, and the
        // output then advances over its printable start only.
        if (end - p >= 16 && (M == Mode::Count || limit - n >= 16)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned plain =
                unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F))));
            if constexpr (M == Mode::Store) {
                const __m128i zero = _mm_setzero_si128();
                auto* o = reinterpret_cast<__m128i*>(out + n);
                _mm_storeu_si128(o, _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(v, zero));
            }
            if (plain == 0xFFFF) {
                p += 16;
                n += 16;
                continue;
            }
            const int k = __builtin_ctz(~plain);
            p += k;
            n += k;
        }
#endif
        const uchar c = *p;
        if (c >= 0x20 && c < 0x80) {
            put(c);
            ++p;
            continue;
        }
        if (c == '\r' && ends != LineEnds::Keep) {
            put(u'\r');
            put(u'\n');
            ++p;
            if (p < end && *p == '\n')
                ++p;
            continue;
        }
        if (c == '\n' && ends == LineEnds::Posix) {
            put(u'\r');
            put(u'\n');
            ++p;
            continue;
        }
        if (c < 0x80) {
            put(c ? char16_t(c) : EscapeBase);
            ++p;
            continue;
        }
        char32_t cp = 0;
        const int k = utf8Sequence(p, end, &cp);
        if (k == 0) {
            put(char16_t(EscapeBase + c));
            ++p;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            put(char16_t(0xD800 + (cp >> 10)));
            put(char16_t(0xDC00 + (cp & 0x3FF)));
            p += k;
        } else {
            put(char16_t(cp));
            p += k;
            // Runs of characters from one script are common: stay here while they last, four
            // bytes at a time where there are four (the three of a sequence and one more).
            while (end - p >= 4) {
                quint32 w;
                std::memcpy(&w, p, 4);
                w = qFromLittleEndian(w);
                if ((w & 0xC0C0F0) != 0x8080E0)
                    break;
                const char16_t u =
                    char16_t(((w & 0x0F) << 12) | ((w & 0x3F00) >> 2) | ((w & 0x3F0000) >> 16));
                if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                    break; // overlong, or a surrogate
                put(u);
                p += 3;
            }
            while (end - p >= 3 && (p[0] & 0xF0) == 0xE0) {
                if (utf8Sequence(p, end, &cp) != 3)
                    break;
                put(char16_t(cp));
                p += 3;
            }
        }
    }
    return n;
}

// Encodes [s, end). Room at out: three bytes per unit, or the exact count.
template <Mode M>
qsizetype encodeRange(const char16_t* s, const char16_t* end, uchar* out, qsizetype limit,
                      LineEnds ends) {
    qsizetype n = 0;
    auto put = [&](uchar b) {
        if constexpr (M == Mode::Store)
            out[n] = b;
        ++n;
    };
    while (s < end) {
#ifdef __SSE2__
        // Sixteen ASCII units other than CR at a time, stored whole as for decoding.
        if (end - s >= 16 && (M == Mode::Count || limit - n >= 16)) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
            const __m128i high = _mm_set1_epi16(short(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero),
                                                  _mm_cmpeq_epi16(_mm_and_si128(b, high), zero));
            const __m128i bytes = _mm_packus_epi16(a, b);
            if constexpr (M == Mode::Store)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), bytes);
            const unsigned special =
                (~unsigned(_mm_movemask_epi8(ascii)) & 0xFFFF) |
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
            if (special == 0) {
                s += 16;
                n += 16;
                continue;
            }
            const int k = __builtin_ctz(special);
            s += k;
            n += k;
        }
#endif
        const char16_t u = *s++;
        if (u < 0x80) {
            if (u == u'\r' && ends == LineEnds::Posix && s < end && *s == u'\n') {
                put('\n');
                ++s;
            } else {
                put(uchar(u));
            }
        } else if (u < 0x800) {
            put(uchar(0xC0 | (u >> 6)));
            put(uchar(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u <= 0xDBFF && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (*s++ - 0xDC00);
            put(uchar(0xF0 | (cp >> 18)));
            put(uchar(0x80 | ((cp >> 12) & 0x3F)));
            put(uchar(0x80 | ((cp >> 6) & 0x3F)));
            put(uchar(0x80 | (cp & 0x3F)));
        } else if (u == EscapeBase || (u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF)) {
            put(uchar(u - EscapeBase)); // a byte kept from reading
        } else {
            put(uchar(0xE0 | (u >> 12)));
            put(uchar(0x80 | ((u >> 6) & 0x3F)));
            put(uchar(0x80 | (u & 0x3F)));
        }
    }
    return n;
}

// The line end that writing adds after the text, and reading drops again.
QByteArrayView lineEndAfterText(LineEnds ends) {
    return ends == LineEnds::Posix     ? QByteArrayView("\n")
           : ends == LineEnds::Windows ? QByteArrayView("\r\n")
                                       : QByteArrayView();
}

bool endsWithLineEnd(const uchar* data, qsizetype size, LineEnds ends) {
    if (size == 0 || ends == LineEnds::Keep)
        return false;
    const uchar last = data[size - 1];
    return last == '\r' ||
           (last == '\n' && (ends == LineEnds::Posix || (size > 1 && data[size - 2] == '\r')));
}

qsizetype lineEndCount(const uchar* p, const uchar* end) {
    qsizetype n = 0;
#ifdef __SSE2__
    // Byte counters, summed every 255 blocks before they can overflow.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i counts = zero;
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts =
                _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        n += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; p < end; ++p)
        n += *p == '\r' || *p == '\n';
    return n;
}

qsizetype roomFor(const uchar* p, const uchar* end, LineEnds ends) {
    return (end - p) + (ends == LineEnds::Keep ? 0 : lineEndCount(p, end));
}

// Large texts are converted in pieces of about PieceSize input units on the calling thread and
// on pool threads together: first each piece's output is counted, then the calling thread makes
// the whole output, and each piece is converted into its place. Only the calling thread
// allocates, so that the memory is reused from one call to the next rather than faulted in anew.
// Each thread finds the bounds of the piece it takes: a piece may end wherever the conversion
// can be cut without changing its result.
constexpr qsizetype PieceSize = 128 * 1024;
constexpr qsizetype ParallelMin = 1 << 20;
constexpr qsizetype CutReach = 8; // a cut lies at most this far after its nominal place

qsizetype pieceCount(qsizetype size) {
    return size < ParallelMin ? 1 : (size + PieceSize - 1) / PieceSize;
}

// Decoding can be cut before byte j unless that splits CR LF, or byte j may continue a sequence
// that starts before it: a continuation byte only ends one within three bytes of its lead.
bool byteCutOk(const uchar* d, qsizetype j) {
    auto cont = [&](qsizetype k) { return (d[k] & 0xC0) == 0x80; };
    if (d[j - 1] == '\r' && d[j] == '\n')
        return false;
    return !cont(j) || (j >= 3 && cont(j - 1) && cont(j - 2) && cont(j - 3));
}

// Encoding can be cut anywhere but inside CR LF and inside a surrogate pair.
bool unitCutOk(const char16_t* d, qsizetype j) {
    return !(d[j - 1] == u'\r' && d[j] == u'\n') &&
           !(QChar::isHighSurrogate(d[j - 1]) && QChar::isLowSurrogate(d[j]));
}

// The first cut at or after at; size when there is none before it.
template <typename Unit, typename Ok>
qsizetype cutFrom(const Unit* d, qsizetype size, qsizetype at, Ok ok) {
    if (at <= 0)
        return 0;
    while (at < size && !ok(d, at))
        ++at;
    return std::min(at, size);
}

// One piece: its input range and where its output goes.
struct Span {
    qsizetype from = 0, to = 0; // input
    qsizetype size = 0, at = 0; // output
};

// Places the pieces one after the other; returns the whole size.
qsizetype placeSpans(std::vector<Span>& spans) {
    qsizetype at = 0;
    for (Span& s : spans) {
        s.at = at;
        at += s.size;
    }
    return at;
}

// Waits until a no longer holds old. Where idle processors sleep, waking a sleeping thread is
// slow, so a thread spins first: the calling thread, which has nothing else to do, for longer
// than a piece takes, a helper only briefly.
enum class Waiter { Caller, Helper };
void waitWhile(const std::atomic<int>& a, int old, Waiter who) {
    const int spins = who == Waiter::Caller ? 64000 : 2000;
    for (int i = 0; i < spins; ++i) {
        if (a.load() != old)
            return;
#ifdef __SSE2__
        _mm_pause();
#endif
    }
    a.wait(old);
}

// The two passes over the pieces, shared by the calling thread and pool helpers. Each piece of
// each pass is run once, by whichever thread takes it, in order of taking. A helper that starts
// late finds nothing left and touches nothing but this state, which it keeps alive; count and
// convert, which refer to the caller's data, are called only for a piece taken. The caller must
// see both passes through (or stop the second) before its data goes away.
class TwoPasses {
public:
    using Work = std::function<void(qsizetype)>;

    static std::shared_ptr<TwoPasses> start(qsizetype pieces, Work count, Work convert) {
        auto p = std::make_shared<TwoPasses>(pieces, std::move(count), std::move(convert));
        const int threads = std::max(1, std::min(QThread::idealThreadCount(), 16));
        for (int i = std::min<qsizetype>(pieces, threads) - 1; i > 0; --i)
            QThreadPool::globalInstance()->start([p] {
                while (p->countOne()) {
                }
                waitWhile(p->open_, 0, Waiter::Helper);
                while (p->convertOne()) {
                }
            });
        return p;
    }

    TwoPasses(qsizetype pieces, Work count, Work convert)
        : n_(pieces), count_(std::move(count)), convert_(std::move(convert)),
          converted_(new std::atomic<int>[pieces]()) {}

    // Calling thread: helps until every piece is counted.
    void counted() {
        while (countOne()) {
        }
        waitWhile(countedAll_, 0, Waiter::Caller);
    }
    // Calling thread, once the output is there: lets the second pass start.
    void open() {
        open_.store(1);
        open_.notify_all();
    }
    // Calling thread: until piece i is converted, converting it if nobody has taken it. It does
    // not take later pieces meanwhile, which could keep it from handing on piece i at once.
    void converted(qsizetype i) {
        qsizetype next = i;
        if (nextConvert_.compare_exchange_strong(next, i + 1))
            convertNow(i);
        waitWhile(converted_[i], 0, Waiter::Caller);
    }
    // Calling thread: helps until every piece is converted.
    void convertedAll() {
        while (convertOne()) {
        }
        for (qsizetype i = 0; i < n_; ++i)
            waitWhile(converted_[i], 0, Waiter::Caller);
    }
    // Calling thread: no further piece is converted; returns once those taken have been.
    void stop() {
        const qsizetype taken = std::min(nextConvert_.exchange(n_), n_);
        open();
        for (qsizetype i = 0; i < taken; ++i)
            waitWhile(converted_[i], 0, Waiter::Caller);
    }

private:
    bool countOne() {
        const qsizetype i = nextCount_.fetch_add(1);
        if (i >= n_)
            return false;
        count_(i);
        if (countLeft_.fetch_sub(1) == 1) {
            countedAll_.store(1);
            countedAll_.notify_all();
        }
        return true;
    }
    bool convertOne() {
        const qsizetype i = nextConvert_.fetch_add(1);
        if (i >= n_)
            return false;
        convertNow(i);
        return true;
    }
    void convertNow(qsizetype i) {
        convert_(i);
        converted_[i].store(1);
        converted_[i].notify_all();
    }

    const qsizetype n_;
    const Work count_, convert_;
    std::unique_ptr<std::atomic<int>[]> converted_;
    std::atomic<qsizetype> nextCount_{0}, nextConvert_{0}, countLeft_{n_};
    std::atomic<int> countedAll_{0}, open_{0};
};

// Decodes in pieces. piece(i, &span) finds the bytes of piece i, which lie from span.from to
// span.to at the address it returns. The line end after the text is still there.
template <typename Piece> QString decodePieces(qsizetype pieces, LineEnds ends, Piece piece) {
    std::vector<Span> spans(pieces);
    std::vector<const uchar*> where(pieces);
    QString out;
    char16_t* base = nullptr; // set before the second pass opens
    auto passes = TwoPasses::start(
        pieces,
        [&](qsizetype i) {
            Span& s = spans[i];
            where[i] = piece(i, &s);
            s.size = decodeRange<Mode::Count>(where[i] + s.from, where[i] + s.to, nullptr, 0, ends);
        },
        [&](qsizetype i) {
            const Span& s = spans[i];
            decodeRange<Mode::Store>(where[i] + s.from, where[i] + s.to, base + s.at, s.size, ends);
        });
    passes->counted();
    try {
        out = QString(placeSpans(spans), Qt::Uninitialized);
    } catch (...) {
        passes->stop(); // the helpers wait for the second pass
        throw;
    }
    base = reinterpret_cast<char16_t*>(out.data());
    passes->open();
    passes->convertedAll();
    return out;
}

QString decodeUtf8(QByteArrayView bytes, LineEnds ends) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    QString out;
    if (const qsizetype pieces = pieceCount(size); pieces == 1) {
        const qsizetype room = roomFor(data, data + size, ends);
        out = QString(room, Qt::Uninitialized);
        out.truncate(decodeRange<Mode::Store>(data, data + size,
                                              reinterpret_cast<char16_t*>(out.data()), room, ends));
    } else {
        out = decodePieces(pieces, ends, [&](qsizetype i, Span* s) {
            s->from = cutFrom(data, size, i * PieceSize, byteCutOk);
            s->to = cutFrom(data, size, (i + 1) * PieceSize, byteCutOk);
            return data;
        });
    }
    if (endsWithLineEnd(data, size, ends))
        out.chop(2);
    return out;
}

// Reads [at, at + size) with read, as far as the file goes; returns how many bytes, -1 on a
// failure.
qsizetype readFully(const ByteSourceAt& read, char* to, qsizetype size, qint64 at) {
    qsizetype got = 0;
    while (got < size) {
        const qsizetype n = read(to + got, size - got, at + got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Reads the whole file from the start, however long it has become; false on a failure.
bool readWhole(const ByteSourceAt& read, qsizetype sizeHint, QByteArray* bytes) {
    bytes->resize(std::max<qsizetype>(sizeHint, 0) + 1);
    qsizetype got = 0;
    for (;;) {
        const qsizetype n = readFully(read, bytes->data() + got, bytes->size() - got, got);
        if (n < 0)
            return false;
        got += n;
        if (got < bytes->size())
            break;
        bytes->resize(bytes->size() * 2);
    }
    bytes->truncate(got);
    return true;
}

QString decodeUtf8At(const ByteSourceAt& read, qsizetype sizeHint, LineEnds ends, bool* failed) {
    *failed = false;
    auto fail = [&] {
        *failed = true;
        return QString();
    };
    const qsizetype pieces = pieceCount(sizeHint);
    if (pieces == 1) {
        QByteArray bytes;
        return readWhole(read, sizeHint, &bytes) ? decodeUtf8(bytes, ends) : fail();
    }
    // Each piece is read by the thread that counts it, into a slot of its own with Margin bytes
    // of its neighbours' on either side, so that it can be cut without them; the slots are
    // allocated here, by the calling thread. A file that is not as long as expected is read
    // again as a whole.
    constexpr qsizetype Margin = CutReach;
    constexpr qsizetype Slot = PieceSize + 2 * Margin;
    std::unique_ptr<uchar[]> room(new uchar[pieces * Slot]);
    std::atomic<bool> failedRead{false}, otherSize{false};
    std::vector<qsizetype> slotSize(pieces);
    QString text = decodePieces(pieces, ends, [&](qsizetype i, Span* s) {
        const qsizetype from = std::max<qsizetype>(i * PieceSize - Margin, 0);
        const qsizetype to = std::min((i + 1) * PieceSize + Margin, sizeHint);
        uchar* slot = room.get() + i * Slot;
        qsizetype got = readFully(read, reinterpret_cast<char*>(slot), to - from, from);
        if (got < 0) {
            failedRead = true;
            got = 0;
        } else if (got < to - from) {
            otherSize = true;
        } else if (i == pieces - 1) {
            char more;
            const qsizetype n = read(&more, 1, sizeHint);
            if (n < 0)
                failedRead = true;
            else if (n > 0)
                otherSize = true;
        }
        slotSize[i] = got;
        // The cuts, at the same places of the file as the neighbours find them.
        s->from = cutFrom(slot, got, i * PieceSize - from, byteCutOk);
        s->to = cutFrom(slot, got, (i + 1) * PieceSize - from, byteCutOk);
        return slot;
    });
    if (failedRead)
        return fail();
    if (otherSize) {
        QByteArray bytes;
        return readWhole(read, sizeHint, &bytes) ? decodeUtf8(bytes, ends) : fail();
    }
    if (endsWithLineEnd(room.get() + (pieces - 1) * Slot, slotSize[pieces - 1], ends))
        text.chop(2);
    return text;
}

// Encodes the text in pieces into one array.
QByteArray encodePieces(QStringView text, LineEnds ends) {
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    const qsizetype pieces = pieceCount(size);
    const QByteArrayView tail = lineEndAfterText(ends);
    std::vector<Span> spans(pieces);
    uchar* base = nullptr; // set before the second pass opens
    auto passes = TwoPasses::start(
        pieces,
        [&](qsizetype i) {
            Span& s = spans[i];
            s.from = cutFrom(data, size, i * PieceSize, unitCutOk);
            s.to = cutFrom(data, size, (i + 1) * PieceSize, unitCutOk);
            s.size = encodeRange<Mode::Count>(data + s.from, data + s.to, nullptr, 0, ends);
        },
        [&](qsizetype i) {
            const Span& s = spans[i];
            encodeRange<Mode::Store>(data + s.from, data + s.to, base + s.at, s.size, ends);
        });
    passes->counted();
    const qsizetype body = placeSpans(spans);
    QByteArray out;
    try {
        out = QByteArray(body + tail.size(), Qt::Uninitialized);
    } catch (...) {
        passes->stop(); // the helpers wait for the second pass
        throw;
    }
    base = reinterpret_cast<uchar*>(out.data());
    if (!tail.isEmpty()) // an empty view may hold no pointer at all
        std::memcpy(base + body, tail.data(), tail.size());
    passes->open();
    passes->convertedAll();
    return out;
}

QByteArray encodeUtf8(QStringView text, LineEnds ends) {
    if (pieceCount(text.size()) == 1) {
        const QByteArrayView tail = lineEndAfterText(ends);
        const qsizetype room = text.size() * 3 + tail.size();
        QByteArray out(room, Qt::Uninitialized);
        auto* o = reinterpret_cast<uchar*>(out.data());
        const qsizetype n =
            encodeRange<Mode::Store>(text.utf16(), text.utf16() + text.size(), o, room, ends);
        if (!tail.isEmpty())
            std::memcpy(o + n, tail.data(), tail.size());
        out.truncate(n + tail.size());
        return out;
    }
    return encodePieces(text, ends);
}

bool encodeUtf8To(QStringView text, LineEnds ends, const ByteSink& sink) {
    const qsizetype size = text.size();
    if (pieceCount(size) == 1)
        return sink(encodeUtf8(text, ends));
    // No count first: each piece is encoded into a slot with room for three bytes a unit (only
    // the pages it writes are touched), and handed on as soon as it and those before it are
    // there, so that writing overlaps encoding. The pieces grow from small, for the first write
    // to start early, to large, since each write of a file costs a journal entry for its time;
    // slowly, so that the larger ones, all started at once, are done by the time they are due.
    constexpr qsizetype First = 32 * 1024, Largest = 256 * 1024;
    std::vector<qsizetype> at{0}; // nominal starts, and the end
    for (qsizetype piece = First; at.back() < size; piece = std::min(piece * 5 / 4, Largest))
        at.push_back(std::min(at.back() + piece, size));
    const qsizetype pieces = qsizetype(at.size()) - 1;
    auto slot = [&](qsizetype i) { return 3 * (at[i] + i * CutReach); };
    std::unique_ptr<uchar[]> room(new uchar[slot(pieces)]);
    const char16_t* data = text.utf16();
    std::vector<qsizetype> sizes(pieces);
    auto passes = TwoPasses::start(
        pieces, [](qsizetype) {},
        [&](qsizetype i) {
            const qsizetype from = cutFrom(data, size, at[i], unitCutOk);
            const qsizetype to = cutFrom(data, size, at[i + 1], unitCutOk);
            sizes[i] = encodeRange<Mode::Store>(data + from, data + to, room.get() + slot(i),
                                                slot(i + 1) - slot(i), ends);
        });
    passes->counted();
    passes->open();
    for (qsizetype i = 0; i < pieces; ++i) {
        passes->converted(i);
        if (!sink(QByteArrayView(room.get() + slot(i), sizes[i]))) {
            passes->stop();
            return false;
        }
    }
    return sink(lineEndAfterText(ends));
}

} // namespace

QString decodeText(QByteArrayView bytes, LineEnds ends) {
    return decodeUtf8(bytes, ends);
}

QString decodeTextAt(const ByteSourceAt& read, qsizetype size, LineEnds ends, bool* failed) {
    return decodeUtf8At(read, size, ends, failed);
}

QByteArray encodeText(QStringView text, LineEnds ends) {
    return encodeUtf8(text, ends);
}

bool encodeTextTo(QStringView text, LineEnds ends, const ByteSink& sink) {
    return encodeUtf8To(text, ends, sink);
}

} // namespace ruvex
