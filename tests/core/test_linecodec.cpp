// Large texts are converted in pieces on several threads, cut wherever the result cannot change;
// every conversion must equal a plain conversion from start to end, written here as simply as
// the rules allow.
#include "core/linecodec.h"
#include "support/testutil.h"

#include <QChar>
#include <gtest/gtest.h>
#include <vector>

using namespace ruvex;

namespace {

constexpr char16_t Escape = 0xDC00;

QString referenceDecode(const QByteArray& b, LineEnds ends) {
    QString out;
    bool ended = false;
    const qsizetype n = b.size();
    auto at = [&](qsizetype i) { return uchar(b[i]); };
    auto cont = [&](qsizetype i) { return i < n && (at(i) & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < n;) {
        const uchar c = at(i);
        ended = false;
        if (c == '\r' && ends != LineEnds::Keep) {
            out += u"\r\n";
            i += i + 1 < n && at(i + 1) == '\n' ? 2 : 1;
            ended = true;
        } else if (c == '\n' && ends == LineEnds::Posix) {
            out += u"\r\n";
            ++i;
            ended = true;
        } else if (c < 0x80) {
            out += QChar(c ? char16_t(c) : Escape);
            ++i;
        } else {
            const int len = c >= 0xC2 && c <= 0xDF   ? 2
                            : c >= 0xE0 && c <= 0xEF ? 3
                            : c >= 0xF0 && c <= 0xF4 ? 4
                                                     : 0;
            char32_t cp = c & (0x7F >> len);
            bool valid = len > 0;
            for (int k = 1; valid && k < len; ++k) {
                valid = cont(i + k);
                if (valid)
                    cp = (cp << 6) | (at(i + k) & 0x3F);
            }
            valid = valid && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
                    !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
            if (valid) {
                const char32_t one[] = {cp};
                out += QString::fromUcs4(one, 1);
                i += len;
            } else {
                out += QChar(char16_t(Escape + c));
                ++i;
            }
        }
    }
    if (ended)
        out.chop(2);
    return out;
}

QByteArray referenceEncode(const QString& text, LineEnds ends) {
    QByteArray out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        const char16_t next = i + 1 < n ? text[i + 1].unicode() : 0;
        if (u == u'\r' && next == u'\n' && ends == LineEnds::Posix) {
            out += '\n';
            ++i;
        } else if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && QChar::isLowSurrogate(next)) {
            const char32_t cp = QChar::surrogateToUcs4(u, next);
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
            ++i;
        } else if (u == Escape || (u >= Escape + 0x80 && u <= Escape + 0xFF)) {
            out += char(u - Escape);
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    if (ends == LineEnds::Posix)
        out += '\n';
    else if (ends == LineEnds::Windows)
        out += "\r\n";
    return out;
}

struct Lcg {
    quint32 seed;
    quint32 operator()() { return seed = seed * 1103515245u + 12345u; }
};

// Well over the size from which texts are converted in pieces, so that there are many cuts.
constexpr qsizetype Large = 3 * 1024 * 1024 / 2;

// One token over and over after a one-byte offset: every power-of-two place falls inside a token.
QByteArray repeated(const QByteArray& token) {
    QByteArray b("x");
    while (b.size() < Large)
        b += token;
    return b;
}

// Bytes built from the given tokens at random, long runs of one token included.
QByteArray tokenBytes(const std::vector<QByteArray>& tokens, quint32 seed) {
    Lcg next{seed};
    QByteArray b;
    while (b.size() < Large) {
        const QByteArray& t = tokens[(next() >> 8) % tokens.size()];
        for (quint32 k = (next() >> 8) % 8 == 0 ? (next() >> 8) % 5000 : 1; k > 0; --k)
            b += t;
    }
    return b;
}

struct BytesCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BytesCase> bytesCases() {
    const QByteArray cr("\r"), lf("\n"), crlf("\r\n"), nul("\0", 1);
    const QByteArray ascii("words and more words "), jp("日本語のテキスト"),
        astral("\xF0\x9F\x98\x80");
    return {
        {"MixedLines", tokenBytes({ascii, jp, astral, lf, crlf, cr, nul, "\xFF", "\xE6\x97"}, 1)},
        // Sequences that look whole but are not (overlong, surrogate, beyond U+10FFFF), and the
        // valid ones beside them, among Japanese.
        {"NearlyValid", tokenBytes({jp, "\xE0\x80\x80", "\xE0\xA0\x80", "\xED\xA0\x80",
                                    "\xED\x9F\xBF", "\xC0\xAF", "\xC1\xBF", "\xF4\x90\x80\x80",
                                    "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD", "\xC2\x80", lf},
                                   10)},
        {"NoLineEnds", tokenBytes({ascii, jp, astral, "\xC3", "\xE6\x97", "\xF0\x9F\x98"}, 2)},
        {"ContinuationRuns", tokenBytes({"\x80", "\xBF", "\x9F\x98", "\xE6", "\xF0"}, 3)},
        {"LineEndsOnly", tokenBytes({cr, lf, crlf}, 4)},
        {"LineEndsAmongTruncatedSequences",
         tokenBytes({crlf, "\xE6\x97", "\xF0\x9F", "\x80", lf}, 5)},
        {"EndsWithCrLf", tokenBytes({ascii, jp, lf}, 6) + "\r\n"},
        {"EndsWithLoneCr", tokenBytes({ascii, astral, crlf}, 7) + "\r"},
        {"Ascii", tokenBytes({ascii, lf}, 8)},
        {"RepeatedCrLf", repeated(crlf)},
        {"RepeatedJapanese", repeated("日")},
        {"RepeatedAstral", repeated(astral)},
        {"RepeatedTruncated", repeated("\xF0\x9F\x98")},
        // Places where a cut must move on by up to four bytes.
        {"RepeatedStrayContinuations", repeated("\xE6\x80\x80\x80\x80")},
        {"RepeatedCrLfContinuations", repeated("\r\n\x80\x80\x80\x80")},
    };
}

class LargeBytesTest : public ::testing::TestWithParam<BytesCase> {};

// Decoding, in memory and as the bytes are read, and encoding what was decoded.
TEST_P(LargeBytesTest, ConvertsLikeThePlainConversion) {
    const QByteArray& bytes = GetParam().bytes;
    for (LineEnds ends : {LineEnds::Posix, LineEnds::Windows, LineEnds::Keep}) {
        SCOPED_TRACE(int(ends));
        const QString expected = referenceDecode(bytes, ends);
        const QString text = decodeText(bytes, ends);
        ASSERT_EQ(text.size(), expected.size());
        ASSERT_TRUE(text == expected);

        // Short reads of changing sizes, and a file that has grown or shrunk since it was opened.
        for (qsizetype size : {bytes.size(), bytes.size() - 100000, bytes.size() + 100000}) {
            bool failed = true;
            const QString read = decodeTextAt(
                [&](char* to, qsizetype max, qint64 at) {
                    const qsizetype n = std::min(
                        {max, bytes.size() - qsizetype(at), qsizetype(1 + (at * 7919) % 50000)});
                    std::memcpy(to, bytes.constData() + at, std::max<qsizetype>(n, 0));
                    return std::max<qsizetype>(n, 0);
                },
                size, ends, &failed);
            EXPECT_FALSE(failed);
            EXPECT_TRUE(read == expected) << "size when opened " << size;
        }

        const QByteArray encoded = referenceEncode(text, ends);
        EXPECT_TRUE(encodeText(text, ends) == encoded);
        QByteArray streamed;
        EXPECT_TRUE(encodeTextTo(text, ends, [&](QByteArrayView b) {
            streamed += b;
            return true;
        }));
        EXPECT_TRUE(streamed == encoded);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeBytesTest, ::testing::ValuesIn(bytesCases()),
                         [](const auto& info) { return info.param.name; });

// Texts that no reading gives: lone surrogates, escapes beside surrogates, CR LF everywhere.
TEST(LargeText, EncodesLikeThePlainConversion) {
    const std::vector<QString> tokens = {u"plain "_qs,
                                         u"\r\n"_qs,
                                         u"\r"_qs,
                                         u"\n"_qs,
                                         QString(QChar(0xD83D)),
                                         QString(QChar(0xDE00)),
                                         QString(QChar(Escape)),
                                         QString(QChar(0xDC80)),
                                         QString(QChar(0xDCFF)),
                                         u"é"_qs,
                                         u"日本"_qs,
                                         QString::fromUtf8("\xF0\x9F\x98\x80")};
    Lcg next{9};
    QString text;
    while (text.size() < Large) {
        const QString& t = tokens[(next() >> 8) % tokens.size()];
        for (quint32 k = (next() >> 8) % 8 == 0 ? (next() >> 8) % 3000 : 1; k > 0; --k)
            text += t;
    }
    // Pairs and CR LF over every power-of-two place.
    QString pairs(u"x"_qs), crlfs(u"x"_qs);
    while (pairs.size() < Large)
        pairs += tokens.back(), crlfs += u"\r\n";
    for (const QString& t : {text, pairs, crlfs})
        for (LineEnds ends : {LineEnds::Posix, LineEnds::Windows, LineEnds::Keep}) {
            const QByteArray expected = referenceEncode(t, ends);
            EXPECT_TRUE(encodeText(t, ends) == expected) << int(ends);
        }
}

// A sink that refuses stops the conversion: it is not called again, and the call says so.
TEST(LargeText, RefusingSinkStopsEncoding) {
    const QString text(Large, u'x');
    for (int refuseAt : {0, 1, 5}) {
        int calls = 0;
        EXPECT_FALSE(encodeTextTo(text, LineEnds::Posix,
                                  [&](QByteArrayView) { return calls++ < refuseAt; }));
        EXPECT_EQ(calls, refuseAt + 1);
    }
}

// A failed read gives a null text and says so, wherever it happens.
TEST(LargeText, FailedReadGivesNoText) {
    for (qsizetype failAt : {qsizetype(0), qsizetype(100), Large / 2, Large - 1}) {
        bool failed = false;
        const QString text = decodeTextAt(
            [&](char* to, qsizetype max, qint64 at) -> qsizetype {
                const qsizetype n = std::min(max, failAt - qsizetype(at));
                if (n <= 0)
                    return -1;
                std::memset(to, 'a', n);
                return n;
            },
            Large, LineEnds::Posix, &failed);
        EXPECT_TRUE(failed) << failAt;
        EXPECT_TRUE(text.isNull());
    }
}

} // namespace
