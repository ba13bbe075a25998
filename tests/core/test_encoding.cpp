/*
 * Checks how file bytes are recognised, decoded, encoded and tested for UTF-8 validity, mostly by
 * tables of cases run in a loop. The expected bytes are written out as constants, so a fault
 * shared by the decoder and the encoder cannot cancel itself out. An absent optional in a table
 * means the conversion must refuse. PrintTo and SCOPED_TRACE make a failure name its coding and
 * its case.
 */
#include "core/encoding.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

namespace ruvex {
// Found by gtest through the argument's namespace.
void PrintTo(const TextCoding& c, std::ostream* os) {
    *os << "encoding " << static_cast<int>(c.encoding) << (c.bom ? " with BOM" : "");
}
} // namespace ruvex

using namespace ruvex;

namespace {

// "日本語のテキストです。\r\n" in each encoding, written out by hand.
const QByteArray Sentence = "日本語のテキストです。\r\n";
const QByteArray SentenceSjis =
    QByteArray::fromHex("93fa967b8cea82cc8365834c8358836782c582b781420d0a");
const QByteArray SentenceEuc =
    QByteArray::fromHex("c6fccbdcb8eca4cea5c6a5ada5b9a5c8a4c7a4b9a1a30d0a");
// "テスト\n"
const QByteArray Word = "テスト\n";
// Low byte first: テ is U+30C6, so it is stored as c6 30 here and as 30 c6 in WordBe. Neither
// constant holds a BOM; the cases put one in front where they need it.
const QByteArray WordLe = QByteArray::fromHex("c630b930c8300a00");
const QByteArray WordBe = QByteArray::fromHex("30c630b930c8000a");

// The second member says whether the file starts with a BOM. It is part of the coding, so Le and
// LeNoBom are different results although the byte order is the same.
constexpr TextCoding Utf8{Encoding::Utf8, false};
constexpr TextCoding Utf8Bom{Encoding::Utf8, true};
constexpr TextCoding Le{Encoding::Utf16Le, true};
constexpr TextCoding Be{Encoding::Utf16Be, true};
constexpr TextCoding LeNoBom{Encoding::Utf16Le, false};
constexpr TextCoding Sjis{Encoding::ShiftJis, false};
constexpr TextCoding Euc{Encoding::EucJp, false};
constexpr TextCoding Bytes{Encoding::Bytes, false};

// The whole flag tells the detector whether the bytes are the complete file or only its beginning.
// It matters for a character broken off at the end: 日本語 is nine bytes, and the eight left in cut
// are still UTF-8 as a prefix but not as a file.
TEST(Encoding, DetectsFromTheFirstBytes) {
    const QByteArray cut = QByteArray("日本語").chopped(1); // the last character cut in two
    struct Case {
        const char* name;
        QByteArray bytes;
        bool whole;
        TextCoding expected;
    } cases[] = {
        {"empty", "", true, Utf8},
        {"ascii", "plain text\r\n", true, Utf8},
        {"utf-8", Sentence, true, Utf8},
        {"utf-8 with BOM", "\xEF\xBB\xBF" + Sentence, true, Utf8Bom},
        {"utf-16le with BOM", "\xFF\xFE" + WordLe, true, Le},
        {"utf-16be with BOM", "\xFE\xFF" + WordBe, true, Be},
        {"shift_jis", SentenceSjis, true, Sjis},
        {"euc-jp", SentenceEuc, true, Euc},
        {"utf-8 cut by the prefix's end", cut, false, Utf8},
        {"undetectable bytes", "\x80\x81\xFF\xFE\x90", true, Bytes},
        {"latin-1, not offered",
         "caf\xE9 cr\xE8me br\xFBl\xE9"
         "e\n",
         true, Bytes},
        // Too short to tell Shift_JIS from single-byte encodings.
        {"ambiguous", "\x82\xA0\n", true, Bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codingDetect(c.bytes, c.whole), c.expected);
    }
    // A whole file that ends inside a character is no UTF-8.
    EXPECT_NE(codingDetect(cut, true), Utf8);
}

// Only the prefix counts, however much follows: a big file costs no more than its beginning.
TEST(Encoding, DetectsOnABoundedPrefix) {
    // The Shift_JIS sentence starts exactly where the prefix ends, so the detector sees nothing
    // but ASCII and answers UTF-8.
    QByteArray big(DetectPrefix, 'a');
    big += SentenceSjis;
    EXPECT_EQ(codingDetect(big, false), Utf8);
    // The same data from four bytes before the prefix's end: four letters, then the sentence,
    // which now falls inside the prefix and decides the result.
    EXPECT_EQ(codingDetect(big.sliced(DetectPrefix - 4), true), Sjis);
}

// Each encoding decodes to the expected UTF-8 and encodes back to the very same bytes.
TEST(Encoding, DecodesOnlyWhatEncodesBackTheSame) {
    // The refused cases are damaged input, a missing BOM, or bytes that would come back different
    // when saved. The NUL cases given a length of 6 need it, since a QByteArray made from a plain
    // literal stops at the first NUL.
    struct Case {
        const char* name;
        QByteArray file;
        TextCoding coding;
        std::optional<QByteArray> text;
    } cases[] = {
        {"shift_jis", SentenceSjis, Sjis, Sentence},
        {"shift_jis half-width kana and yen sign as backslash", "\xB6\xC5\\\r\n", Sjis, "ｶﾅ\\\r\n"},
        {"euc-jp", SentenceEuc, Euc, Sentence},
        {"euc-jp half-width kana", "\x8E\xB6\x8E\xC5\n", Euc, "ｶﾅ\n"},
        {"utf-16le with BOM", "\xFF\xFE" + WordLe, Le, Word},
        {"utf-16be with BOM", "\xFE\xFF" + WordBe, Be, Word},
        {"utf-16le without BOM", WordLe, LeNoBom, Word},
        {"utf-16 NUL and CR kept", QByteArray("\xFF\xFE\0\0\r\0", 6), Le, QByteArray("\0\r", 2)},
        {"utf-8 with BOM", "\xEF\xBB\xBF" + Sentence, Utf8Bom, Sentence},
        {"bytes as they are", "\x80\xFF\n", Bytes, "\x80\xFF\n"},
        // NEC's row 13 "≒" decodes to the character that encodes as JIS's own code.
        {"shift_jis duplicate code", "\x87\x90\n", Sjis, std::nullopt},
        {"shift_jis cut in a character", "\x93\xFA\x96", Sjis, std::nullopt},
        {"euc-jp invalid byte", "\xC6\xFC\xFF\n", Euc, std::nullopt},
        {"utf-16le lone surrogate", QByteArray("\xFF\xFE\x00\xD8\x0A\x00", 6), Le, std::nullopt},
        {"utf-16le odd length", "\xFF\xFE\x41\x00\x42", Le, std::nullopt},
        {"utf-16 BOM expected but missing", WordLe, Le, std::nullopt},
        {"utf-8 BOM expected but missing", Sentence, Utf8Bom, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> text = fileDecode(c.file, c.coding);
        // An ASSERT, because the lines below dereference both optionals; a mismatch ends the whole
        // test, not just this case.
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (!text)
            continue;
        EXPECT_EQ(*text, *c.text);
        // The decoded text carries no BOM, so this also checks that the coding alone is enough to
        // put it back.
        EXPECT_EQ(textEncode(*text, c.coding), c.file);
    }
}

// Validity matters only where a conversion takes place: a\xFF is refused for UTF-16 but passes
// through unchanged as UTF-8 or Bytes. An empty text still yields the two BOM bytes in UTF-16.
TEST(Encoding, EncodesOnlyWhatTheEncodingHolds) {
    struct Case {
        const char* name;
        QByteArray text;
        TextCoding coding;
        std::optional<QByteArray> file;
    } cases[] = {
        {"shift_jis", Sentence, Sjis, SentenceSjis},
        {"utf-8 gains its BOM", "a\n", Utf8Bom,
         "\xEF\xBB\xBF"
         "a\n"},
        {"utf-16be gains its BOM", Word, Be, "\xFE\xFF" + WordBe},
        {"empty utf-16 text is its BOM", "", Le, "\xFF\xFE"},
        {"hangul has no shift_jis code", "한국어\n", Sjis, std::nullopt},
        {"hangul has no euc-jp code", "한국어\n", Euc, std::nullopt},
        {"invalid utf-8 does not convert", "a\xFF\n", Le, std::nullopt},
        {"bytes go out as they are", "a\xFF\n", Bytes, "a\xFF\n"},
        {"utf-8 goes out as it is", "a\xFF\n", Utf8, "a\xFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so a refusal matches only an expected refusal, never an empty file.
        EXPECT_EQ(textEncode(c.text, c.coding), c.file);
    }
}

// A choice from the menu: UTF-16 keeps the BOM the file has, or has not.
TEST(Encoding, ChosenCodingFollowsTheFile) {
    // UTF-8 follows the bom argument whatever the prefix holds, and Shift_JIS gets none even when
    // asked. For UTF-16 the argument counts only with an empty prefix; otherwise the prefix must
    // start with the BOM of the chosen byte order, so FF FE does not count for Utf16Be.
    struct Case {
        Encoding encoding;
        bool bom;
        QByteArray prefix;
        TextCoding expected;
    } cases[] = {
        {Encoding::Utf8, false,
         "\xEF\xBB\xBF"
         "a",
         Utf8},
        {Encoding::Utf8, true, "a", Utf8Bom},
        {Encoding::Utf16Le, true, WordLe, LeNoBom},
        {Encoding::Utf16Le, true, "\xFF\xFE" + WordLe, Le},
        {Encoding::Utf16Le, true, "", Le},
        {Encoding::Utf16Be, true, "\xFF\xFE" + WordLe, {Encoding::Utf16Be, false}},
        {Encoding::ShiftJis, true, SentenceSjis, Sjis},
        {Encoding::EucJp, false, SentenceEuc, Euc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toHex().toStdString());
        EXPECT_EQ(chosenCoding(c.encoding, c.bom, c.prefix), c.expected);
    }
    // bomLength gives a length only when the coding expects a BOM and the bytes have it: 2 for Le,
    // 0 for LeNoBom on the same bytes. The literal is split because a is a hex digit and would be
    // read as part of the \xFE escape.
    EXPECT_EQ(bomLength(Le, "\xFF\xFE"
                            "a"),
              2);
    EXPECT_EQ(bomLength(LeNoBom, "\xFF\xFE"
                                 "a"),
              0);
    EXPECT_EQ(bomLength(Utf8Bom, "a"), 0);
}

// UTF-8 told piece by piece, the pieces cut anywhere, a character cut between two included.
TEST(Encoding, Utf8CheckOverPiecesCutAnywhere) {
    const struct {
        const char* what;
        QByteArray text;
        bool valid;
    } cases[] = {
        {"two, three and four bytes", "aé日😀b", true},
        {"a stray continuation byte",
         "a\x80"
         "b",
         false},
        {"a lead byte without its end", "a\xe6\x97", false},
        {"an overlong form", "\xc0\xafx", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Tries every pair of cuts, empty pieces included. The first text has 11 bytes, which
        // makes 78 splits; the empty text has one, three empty feeds.
        for (qsizetype cut1 = 0; cut1 <= c.text.size(); ++cut1) {
            for (qsizetype cut2 = cut1; cut2 <= c.text.size(); ++cut2) {
                // A new check for each split, since it carries an unfinished character from one
                // feed to the next.
                Utf8Check check;
                check.feed(QByteArrayView(c.text).first(cut1));
                check.feed(QByteArrayView(c.text).sliced(cut1, cut2 - cut1));
                check.feed(QByteArrayView(c.text).sliced(cut2));
                // The verdict waits for end: after a\xe6\x97 more bytes could still complete the
                // character, and only the end of input makes it invalid.
                EXPECT_EQ(check.end(), c.valid) << cut1 << " " << cut2;
            }
        }
    }
}

} // namespace
