#include "settings/settingstext.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ruvex;

namespace {

// Code units in hex: stand-ins and surrogates would not print as text.
std::string units(QStringView text) {
    std::string out;
    for (QChar c : text)
        out += QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString() + ' ';
    return out;
}

// The length comes from the view, so a U+0000 inside does not end the text. The cast relies on
// QChar having the size and layout of char16_t.
QString fromUnits(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    // A view is enough because the cases point to string literals, which last as long as the
    // program.
    std::u16string_view text;
};

// Every byte comes back from a read and a write; what a read gives is what the settings files
// have always been read as.
TEST(SettingsDecode, KeepsEveryByte) {
    using B = QByteArray;
    const std::vector<DecodeCase> cases = {
        {"empty", "", u""},
        {"line ends as they stand", "a\r\nb\rc\n\n", u"a\r\nb\rc\n\n"},
        {"control bytes", "\x01\t\x1f\x7f", u"\x01\t\x1f\x7f"},
        {"NUL", B("a\0z", 3), u"a\xDC00z"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE3\x81\x82", u"\u3042"},
        {"byte order mark", "\xEF\xBB\xBFx", u"\uFEFFx"},
        {"noncharacter U+FFFF", "\xEF\xBF\xBF", u"\xFFFF"},
        {"four bytes make a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"encoded high surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"encoded stand-in", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
        {"overlong NUL", "\xC0\x80", u"\xDCC0\xDC80"},
        {"overlong C1", "\xC1\xBF", u"\xDCC1\xDCBF"},
        {"overlong three bytes", "\xE0\x9F\xBF", u"\xDCE0\xDC9F\xDCBF"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\xDCF0\xDC8F\xDCBF\xDCBF"},
        {"lone continuation bytes", "\x80\xBF", u"\xDC80\xDCBF"},
        {"bytes that never lead", "\xF5\xFE\xFF", u"\xDCF5\xDCFE\xDCFF"},
        {"cut short at the end", "a\xE3\x81", u"a\xDCE3\xDC81"},
        {"four bytes cut short at the end", "\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},
        {"cut short by ASCII", "\xE3\x81x", u"\xDCE3\xDC81x"},
        {"cut short by a line end", "\xC3\r\n", u"\xDCC3\r\n"},
        {"lead before a whole sequence", "\xC3\xC3\xA9", u"\xDCC3\u00E9"},
        {"Latin-1 text", "caf\xE9,na\xEFve", u"caf\xDCE9,na\xDCEFve"},
    };
    for (const auto& c : cases) {
        const QString text = settingsDecode(c.bytes);
        EXPECT_EQ(units(text), units(c.text)) << c.name;
        EXPECT_EQ(settingsEncode(text), c.bytes) << c.name;
    }
}

// A sequence cut short by the end of the bytes given, though the memory after them would
// complete it.
TEST(SettingsDecode, StopsAtTheEndOfItsBytes) {
    const QByteArray whole = "\xF0\x9F\x98\x80";
    const std::vector<std::u16string_view> want = {u"", u"\xDCF0", u"\xDCF0\xDC9F",
                                                   u"\xDCF0\xDC9F\xDC98"};
    // Stops before n = 4, where the sequence would be whole and decode to a surrogate pair.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_EQ(units(settingsDecode(QByteArrayView(whole.data(), n))),
                  units(want[std::size_t(n)]))
            << n << " bytes";
}

struct EncodeCase {
    const char* name;
    std::u16string_view text;
    QByteArray bytes;
};

// Text that did not come from a file: what is typed or built in.
TEST(SettingsEncode, WritesAnyText) {
    using B = QByteArray;
    const std::vector<EncodeCase> cases = {
        {"ASCII", u"a,b\r\n", "a,b\r\n"},
        {"U+0000", std::u16string_view(u"a\0b", 3), B("a\0b", 3)},
        {"stand-ins", u"\xDC00\xDC80\xDCFF", B("\0\x80\xFF", 3)},
        {"last unit below the stand-ins", u"\xDC7F", "\xED\xB1\xBF"},
        {"first unit above the stand-ins", u"\xDD00", "\xED\xB4\x80"},
        {"lone high surrogate", u"\xD800z", "\xED\xA0\x80z"},
        {"high surrogate at the end", u"a\xDBFF", "a\xED\xAF\xBF"},
        {"a pair before a stand-in", u"\xD800\xDC80", "\xF0\x90\x82\x80"},
        {"two bytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
        {"three bytes", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsEncode(fromUnits(c.text)), c.bytes) << c.name;
}

struct FileCase {
    const char* name;
    QStringList lines;
    QByteArray bytes;
};

TEST(SettingsFileBytes, EndsEveryLineWithLf) {
    // The last line gets its LF as well. An empty list and a list of one empty line both give a
    // single LF, so the bytes do not tell them apart.
    const std::vector<FileCase> cases = {
        {"no lines", {}, "\n"},
        {"one empty line", {""}, "\n"},
        {"empty lines between", {"a", "", "b"}, "a\n\nb\n"},
        {"non-ASCII and a stand-in",
         {QStringLiteral("スクリプト"), QStringLiteral("/tmp/") + QChar(0xDCFF)},
         "\xE3\x82\xB9\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x97\xE3\x83\x88\n/tmp/\xFF\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsFileBytes(c.lines), c.bytes) << c.name;
}

} // namespace
