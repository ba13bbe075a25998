// The explainer on any script in each dialect (the first byte chooses it): it ends, within bounded
// memory, and its parts stand on the script's lines in the order of their starts; no two parts
// share a character, and every character that is not blank is in a part, but for a comment to
// its line's end.
#include "run/explain.h"

#include "fuzzfile.h"

#include <cctype>
#include <vector>

using namespace ruvex;

namespace {

// A character's length from `at`, as the explainer counts its columns (a stray byte is one).
qsizetype charLength(QByteArrayView s, qsizetype at) {
    const auto lead = uchar(s[at]);
    const int len = lead < 0x80                   ? 1
                    : lead >= 0xf0 && lead < 0xf5 ? 4
                    : lead >= 0xe0 && lead < 0xf0 ? 3
                    : lead >= 0xc2 && lead < 0xe0 ? 2
                                                  : 1;
    for (int k = 1; k < len; ++k)
        if (at + k >= s.size() || (uchar(s[at + k]) & 0xc0) != 0x80)
            return 1;
    return len;
}

// Each line's characters: whether it is blank, and how many parts hold it.
struct Column {
    bool blank = false;
    bool hash = false;
    int parts = 0;
};

std::vector<std::vector<Column>> columnsOf(QByteArrayView script) {
    std::vector<std::vector<Column>> lines(1);
    for (qsizetype at = 0; at < script.size();) {
        if (script[at] == '\n') {
            lines.emplace_back();
            ++at;
            continue;
        }
        const qsizetype len = charLength(script, at);
        const QString c = QString::fromUtf8(script.sliced(at, len));
        lines.back().push_back(
            {len == 1 ? std::isspace(uchar(script[at])) != 0 : !c.isEmpty() && c[0].isSpace(),
             script[at] == '#', 0});
        at += len;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const char* const Templates[] = {
        "sed -f scr obj > res",     "sed -E -f scr obj > res",  "grep -f scr obj > res",
        "grep -E -f scr obj > res", "grep -F -f scr obj > res", "grep com obj > res",
        "gawk -f scr obj > res",
    };
    const QString commandTemplate =
        QString::fromLatin1(Templates[data[0] % (sizeof Templates / sizeof *Templates)]);
    const QByteArrayView script(reinterpret_cast<const char*>(data) + 1,
                                static_cast<qsizetype>(size) - 1);
    const Explanation explained = scriptExplain(script, commandTemplate);
    const qsizetype lines = script.count('\n') + 1;
    int lastLine = 0, lastColumn = 0;
    for (const ExplainPart& part : explained.parts) {
        FUZZ_CHECK(part.line >= 1 && part.line <= lines);
        FUZZ_CHECK(part.first >= 1 && part.last >= part.first);
        FUZZ_CHECK(part.line > lastLine || (part.line == lastLine && part.first >= lastColumn));
        lastLine = part.line;
        lastColumn = part.first;
    }
    if (explained.error) {
        FUZZ_CHECK(explained.error->line >= 1 && explained.error->line <= lines);
        return 0;
    }
    std::vector<std::vector<Column>> columns = columnsOf(script);
    for (const ExplainPart& part : explained.parts) {
        std::vector<Column>& line = columns[std::size_t(part.line - 1)];
        FUZZ_CHECK(part.last <= qsizetype(line.size()));
        for (int k = part.first; k <= part.last; ++k)
            FUZZ_CHECK(++line[std::size_t(k - 1)].parts == 1);
    }
    for (const std::vector<Column>& line : columns) {
        std::size_t k = 0;
        while (k < line.size() && (line[k].parts == 1 || line[k].blank))
            ++k;
        if (k == line.size())
            continue;
        // Left out: a comment, and nothing after it in a part.
        FUZZ_CHECK(line[k].hash);
        for (; k < line.size(); ++k)
            FUZZ_CHECK(line[k].parts == 0);
    }
    return 0;
}
