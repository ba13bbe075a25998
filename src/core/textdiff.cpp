#include "core/textdiff.h"

#include <dtl/dtl.hpp>

#include <string_view>
#include <unordered_map>

namespace ruvex {

namespace {

// Beyond this many characters in the differing middle of a line, dtl's O(ND) costs more than the
// detail is worth.
constexpr qsizetype CharDiffLimit = 4096;
// dtl's work on a line is about (n + m) * d; past this much over a whole text the remaining
// changed lines are marked from their first to their last differing character.
constexpr qint64 CharDiffBudget = 50'000'000;

struct Unit {
    qsizetype start;
    char32_t code; // the code point, or 0x110000 plus the byte of an invalid one
};

bool isCont(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at i, 0 when the byte there is invalid.
qsizetype sequenceLength(QByteArrayView s, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    const qsizetype left = s.size() - i;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && isCont(at(i + 1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isCont(at(i + 1)) || !isCont(at(i + 2)))
            return 0;
        if ((c == 0xE0 && at(i + 1) < 0xA0) || (c == 0xED && at(i + 1) > 0x9F))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isCont(at(i + 1)) || !isCont(at(i + 2)) || !isCont(at(i + 3)))
            return 0;
        if ((c == 0xF0 && at(i + 1) < 0x90) || (c == 0xF4 && at(i + 1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

std::vector<Unit> unitsOf(QByteArrayView s) {
    std::vector<Unit> units;
    units.reserve(static_cast<std::size_t>(s.size()));
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = sequenceLength(s, i);
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t code = 0;
        if (n == 0)
            code = 0x110000 + c;
        else if (n == 1)
            code = c;
        else {
            code = c & (0x7F >> n);
            for (qsizetype k = 1; k < n; ++k)
                code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        units.push_back({i, code});
        i += n ? n : 1;
    }
    return units;
}

// Adds the bytes of units [from, to) to spans, joining a span that ends where it begins.
void addSpan(std::vector<ByteSpan>& spans, const std::vector<Unit>& units, qsizetype size,
             std::size_t from, std::size_t to) {
    if (from >= to)
        return;
    const qsizetype start = units[from].start;
    const qsizetype end = to < units.size() ? units[to].start : size;
    if (!spans.empty() && spans.back().start + spans.back().length == start)
        spans.back().length = end - spans.back().start;
    else
        spans.push_back({start, end - start});
}

std::string_view viewOf(QByteArrayView s) {
    return {s.data(), static_cast<std::size_t>(s.size())};
}

} // namespace

std::vector<qsizetype> lineStarts(QByteArrayView text) {
    std::vector<qsizetype> starts{0};
    const qsizetype n = text.size();
    const char* p = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\n')
            starts.push_back(i + 1);
        else if (p[i] == '\r') {
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
            starts.push_back(i + 1);
        }
    }
    if (starts.back() != n)
        starts.push_back(n);
    return starts;
}

void charDiff(QByteArrayView before, QByteArrayView after, std::vector<ByteSpan>& beforeSpans,
              std::vector<ByteSpan>& afterSpans, qint64* budget) {
    const std::vector<Unit> a = unitsOf(before);
    const std::vector<Unit> b = unitsOf(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head].code == b[head].code)
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail].code == b[b.size() - 1 - tail].code)
        ++tail;
    const std::size_t aEnd = a.size() - tail;
    const std::size_t bEnd = b.size() - tail;
    const auto middle = static_cast<qsizetype>(std::max(aEnd - head, bEnd - head));
    const auto cost = static_cast<qint64>(aEnd - head + bEnd - head) * middle;
    if (middle > CharDiffLimit || aEnd == head || bEnd == head || (budget && *budget < cost)) {
        addSpan(beforeSpans, a, before.size(), head, aEnd);
        addSpan(afterSpans, b, after.size(), head, bEnd);
        return;
    }
    if (budget)
        *budget -= cost;
    std::vector<char32_t> x, y;
    x.reserve(aEnd - head);
    y.reserve(bEnd - head);
    for (std::size_t i = head; i < aEnd; ++i)
        x.push_back(a[i].code);
    for (std::size_t i = head; i < bEnd; ++i)
        y.push_back(b[i].code);
    dtl::Diff<char32_t, std::vector<char32_t>> diff(x, y);
    diff.compose();
    std::size_t i = head, j = head;
    for (const auto& [elem, info] : diff.getSes().getSequence()) {
        if (info.type == dtl::SES_COMMON) {
            ++i;
            ++j;
        } else if (info.type == dtl::SES_DELETE) {
            addSpan(beforeSpans, a, before.size(), i, i + 1);
            ++i;
        } else {
            addSpan(afterSpans, b, after.size(), j, j + 1);
            ++j;
        }
    }
}

TextDiff textDiff(QByteArrayView object, QByteArrayView result) {
    const std::vector<qsizetype> os = lineStarts(object);
    const std::vector<qsizetype> rs = lineStarts(result);
    const auto objectLines = static_cast<qsizetype>(os.size()) - 1;
    const auto resultLines = static_cast<qsizetype>(rs.size()) - 1;
    const auto objectLine = [&](qsizetype k) {
        return object.sliced(os[static_cast<std::size_t>(k)],
                             os[static_cast<std::size_t>(k + 1)] - os[static_cast<std::size_t>(k)]);
    };
    const auto resultLine = [&](qsizetype k) {
        return result.sliced(rs[static_cast<std::size_t>(k)],
                             rs[static_cast<std::size_t>(k + 1)] - rs[static_cast<std::size_t>(k)]);
    };

    TextDiff out;
    qint64 budget = CharDiffBudget;
    const auto changed = [&](qsizetype o, qsizetype r) {
        LineDiff line;
        line.change = LineChange::Changed;
        line.objectLine = o;
        line.resultLine = r;
        charDiff(objectLine(o), resultLine(r), line.objectSpans, line.resultSpans, &budget);
        out.lines.push_back(std::move(line));
        ++out.changed;
    };

    if (objectLines == resultLines) {
        for (qsizetype k = 0; k < objectLines; ++k) {
            if (objectLine(k) != resultLine(k))
                changed(k, k);
        }
        return out;
    }

    // Lines become numbers, so that dtl compares integers.
    std::unordered_map<std::string_view, int> ids;
    const auto idsOf = [&](qsizetype count, const auto& lineAt) {
        std::vector<int> seq;
        seq.reserve(static_cast<std::size_t>(count));
        for (qsizetype k = 0; k < count; ++k)
            seq.push_back(
                ids.emplace(viewOf(lineAt(k)), static_cast<int>(ids.size())).first->second);
        return seq;
    };
    const std::vector<int> a = idsOf(objectLines, objectLine);
    const std::vector<int> b = idsOf(resultLines, resultLine);
    dtl::Diff<int, std::vector<int>> diff(a, b);
    diff.onHuge();
    diff.compose();

    std::vector<qsizetype> removed, added;
    qsizetype i = 0, j = 0;
    // A run of removals and additions: pairs first, then what is left over.
    const auto flush = [&] {
        const std::size_t pairs = std::min(removed.size(), added.size());
        for (std::size_t k = 0; k < pairs; ++k)
            changed(removed[k], added[k]);
        for (std::size_t k = pairs; k < removed.size(); ++k) {
            LineDiff line;
            line.change = LineChange::Removed;
            line.objectLine = removed[k];
            line.resultLine =
                pairs ? added[pairs - 1] + 1 : j - static_cast<qsizetype>(added.size());
            out.lines.push_back(std::move(line));
            ++out.removed;
        }
        for (std::size_t k = pairs; k < added.size(); ++k) {
            LineDiff line;
            line.change = LineChange::Added;
            line.resultLine = added[k];
            out.lines.push_back(std::move(line));
            ++out.added;
        }
        removed.clear();
        added.clear();
    };
    for (const auto& [elem, info] : diff.getSes().getSequence()) {
        if (info.type == dtl::SES_COMMON) {
            flush();
            ++i;
            ++j;
        } else if (info.type == dtl::SES_DELETE) {
            removed.push_back(i++);
        } else {
            added.push_back(j++);
        }
    }
    flush();
    return out;
}

} // namespace ruvex
