#include "core/textdiff.h"

#include <dtl/dtl.hpp>
#include <git2.h>

#include <QByteArray>
#include <QHashFunctions>

#include <cstring>

#include <string_view>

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
    if (n == 0)
        return starts;
    // Without a CR the lines end at LF only, found a block at a time.
    if (!std::memchr(p, '\r', static_cast<std::size_t>(n))) {
        for (const char* at = p; (at = static_cast<const char*>(std::memchr(
                                      at, '\n', static_cast<std::size_t>(p + n - at))));)
            starts.push_back(++at - p);
        if (starts.back() != n)
            starts.push_back(n);
        return starts;
    }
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

namespace {

// The bytes two texts share at their start (head) and, apart from those, at their end (tail).
struct CommonEnds {
    qsizetype head = 0;
    qsizetype tail = 0;
};

CommonEnds commonEnds(QByteArrayView a, QByteArrayView b) {
    CommonEnds ends;
    const qsizetype shorter = std::min(a.size(), b.size());
    while (ends.head < shorter && a[ends.head] == b[ends.head])
        ++ends.head;
    while (ends.tail < shorter - ends.head &&
           a[a.size() - 1 - ends.tail] == b[b.size() - 1 - ends.tail])
        ++ends.tail;
    return ends;
}

// The bytes that are the same at the same place, over the shorter text.
qsizetype sameInPlace(QByteArrayView a, QByteArrayView b) {
    qsizetype same = 0;
    for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k)
        same += a[k] == b[k];
    return same;
}

bool isAscii(QByteArrayView s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// ASCII lines of one length that keep most bytes in place (a substitution, as s///g makes):
// the differing runs are the answer, without an edit script. False when that does not apply.
bool inPlaceDiff(QByteArrayView before, QByteArrayView after, std::vector<ByteSpan>& beforeSpans,
                 std::vector<ByteSpan>& afterSpans) {
    if (before.size() != after.size() || !isAscii(before) || !isAscii(after) ||
        sameInPlace(before, after) * 2 < before.size())
        return false;
    for (qsizetype k = 0; k < before.size();) {
        if (before[k] == after[k]) {
            ++k;
            continue;
        }
        const qsizetype start = k;
        while (k < before.size() && before[k] != after[k])
            ++k;
        beforeSpans.push_back({start, k - start});
        afterSpans.push_back({start, k - start});
    }
    return true;
}

} // namespace

void charDiff(QByteArrayView before, QByteArrayView after, std::vector<ByteSpan>& beforeSpans,
              std::vector<ByteSpan>& afterSpans, qint64* budget) {
    // The common start and end set aside on whole characters, an in-place change of ASCII
    // between them needs no edit script.
    {
        const CommonEnds ends = commonEnds(before, after);
        const qsizetype shorter = std::min(before.size(), after.size());
        qsizetype front = ends.head;
        while (front > 0 && front < shorter &&
               (isCont(static_cast<unsigned char>(before[front])) ||
                isCont(static_cast<unsigned char>(after[front]))))
            --front;
        // Taken back to a whole character, the start leaves the end as it was, or more.
        qsizetype back = commonEnds(before.sliced(front), after.sliced(front)).tail;
        while (back > 0 && isCont(static_cast<unsigned char>(before[before.size() - back])))
            --back;
        std::vector<ByteSpan> inBefore, inAfter;
        if (inPlaceDiff(before.sliced(front, before.size() - front - back),
                        after.sliced(front, after.size() - front - back), inBefore, inAfter)) {
            for (const ByteSpan& span : inBefore)
                beforeSpans.push_back({span.start + front, span.length});
            for (const ByteSpan& span : inAfter)
                afterSpans.push_back({span.start + front, span.length});
            return;
        }
    }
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

namespace {

// The line without its line end.
QByteArrayView bare(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

// A removed and an added line are one line changed when much of them is the same: their common
// start and end, or the bytes that stay in place, make up half of the longer one.
bool similar(QByteArrayView before, QByteArrayView after) {
    // The same line out and in again (the diff may leave a repeated line in a run) changed
    // nothing within it: one removed, one added, as GNU diff counts it.
    if (before == after)
        return false;
    before = bare(before);
    after = bare(after);
    const qsizetype longer = std::max(before.size(), after.size());
    if (longer == 0)
        return true;
    const CommonEnds ends = commonEnds(before, after);
    return (ends.head + ends.tail) * 2 >= longer || sameInPlace(before, after) * 2 >= longer;
}

// How far ahead among a hunk's added lines a removed one looks for its changed form.
constexpr std::size_t PairWindow = 64;

// One run of removed and added lines (a hunk without context), in the texts' order.
struct Hunk {
    std::vector<qsizetype> removed; // object lines
    std::vector<qsizetype> added;   // result lines
    qsizetype resultAt = 0;         // the result line the run stands before
};

struct Collected {
    std::vector<Hunk> hunks;
};

int collectLine(const git_diff_delta*, const git_diff_hunk* hunk, const git_diff_line* line,
                void* payload) {
    auto* c = static_cast<Collected*>(payload);
    if (c->hunks.empty() ||
        c->hunks.back().resultAt != hunk->new_start - (hunk->new_lines ? 1 : 0)) {
        Hunk h;
        // git counts lines from 1, and a hunk that adds nothing stands after its new_start.
        h.resultAt = hunk->new_start - (hunk->new_lines ? 1 : 0);
        c->hunks.push_back(std::move(h));
    }
    if (line->origin == GIT_DIFF_LINE_DELETION)
        c->hunks.back().removed.push_back(line->old_lineno - 1);
    else if (line->origin == GIT_DIFF_LINE_ADDITION)
        c->hunks.back().added.push_back(line->new_lineno - 1);
    return 0;
}

void libgit2Once() {
    static const int ready = git_libgit2_init();
    (void)ready;
}

} // namespace

TextDiff textDiff(QByteArrayView object, QByteArrayView result, DiffSpans spans) {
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

    // Each line becomes a number, one a distinct line (with its line end), so that the diff
    // sees the lines as the text areas split them, NULs and lone CRs included. An open-addressed
    // table of the distinct lines: a node per line would cost more than the diff itself.
    const std::size_t lineCount = static_cast<std::size_t>(objectLines + resultLines);
    std::size_t capacity = 16;
    while (capacity < lineCount + lineCount / 2)
        capacity *= 2;
    struct Slot {
        std::size_t hash = 0;
        int id = -1;
        bool shared = false; // met again after the object's lines: in both texts
        std::string_view line;
    };
    bool secondText = false;
    std::vector<Slot> table(capacity);
    int distinct = 0;
    const auto idOf = [&](std::string_view line) {
        const std::size_t hash = qHash(QByteArrayView(line.data(), qsizetype(line.size())));
        for (std::size_t at = hash & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
            Slot& slot = table[at];
            if (slot.id < 0) {
                slot = {hash, distinct++, false, line};
                return slot.id;
            }
            if (slot.hash == hash && slot.line == line) {
                slot.shared = slot.shared || secondText;
                return slot.id;
            }
        }
    };
    const auto numbered = [&](qsizetype count, const auto& lineAt) {
        QByteArray lines(count * 9, Qt::Uninitialized);
        char* out = lines.data();
        for (qsizetype k = 0; k < count; ++k) {
            // In hex, lowest digit first: any distinct spelling of the number will do.
            for (unsigned id = static_cast<unsigned>(idOf(viewOf(lineAt(k))));; id >>= 4) {
                *out++ = "0123456789abcdef"[id & 15];
                if (id < 16)
                    break;
            }
            *out++ = '\n';
        }
        lines.truncate(out - lines.data());
        return lines;
    };
    const QByteArray a = numbered(objectLines, objectLine);
    const int objectDistinct = distinct;
    secondText = true;
    const QByteArray b = numbered(resultLines, resultLine);
    // Ids from objectDistinct up are lines of the result alone.
    bool shared = false;
    for (const Slot& slot : table)
        shared = shared || (slot.id >= 0 && slot.id < objectDistinct && slot.shared);

    Collected collected;
    if (!shared && (objectLines || resultLines)) {
        // No line is in both texts (a change on every line): whatever the algorithm, the one
        // edit is all of the object out and all of the result in.
        Hunk all;
        all.resultAt = 0;
        for (qsizetype k = 0; k < objectLines; ++k)
            all.removed.push_back(k);
        for (qsizetype k = 0; k < resultLines; ++k)
            all.added.push_back(k);
        collected.hunks.push_back(std::move(all));
    } else if (shared) {
        libgit2Once();
        git_diff_options options;
        git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
        options.flags = GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE;
        options.context_lines = 0;
        options.interhunk_lines = 0;
        git_diff_buffers(a.constData(), static_cast<size_t>(a.size()), nullptr, b.constData(),
                         static_cast<size_t>(b.size()), nullptr, &options, nullptr, nullptr,
                         nullptr, collectLine, &collected);
    }

    TextDiff out;
    std::size_t differing = 0;
    for (const Hunk& h : collected.hunks)
        differing += h.removed.size() + h.added.size();
    out.lines.reserve(differing);
    qint64 budget = CharDiffBudget;
    for (const Hunk& h : collected.hunks) {
        std::size_t next = 0; // the first added line not yet told
        const auto added = [&](std::size_t upTo) {
            for (; next < upTo; ++next) {
                LineDiff line;
                line.change = LineChange::Added;
                line.resultLine = h.added[next];
                out.lines.push_back(std::move(line));
                ++out.added;
            }
        };
        for (const qsizetype o : h.removed) {
            std::size_t match = next;
            const std::size_t last = std::min(h.added.size(), next + PairWindow);
            while (match < last && !similar(objectLine(o), resultLine(h.added[match])))
                ++match;
            if (match < last) {
                added(match);
                LineDiff line;
                line.change = LineChange::Changed;
                line.objectLine = o;
                line.resultLine = h.added[match];
                if (spans == DiffSpans::All)
                    charDiff(objectLine(o), resultLine(h.added[match]), line.objectSpans,
                             line.resultSpans, &budget);
                out.lines.push_back(std::move(line));
                ++out.changed;
                ++next;
                continue;
            }
            LineDiff line;
            line.change = LineChange::Removed;
            line.objectLine = o;
            line.resultLine = next < h.added.size()
                                  ? h.added[next]
                                  : h.resultAt + static_cast<qsizetype>(h.added.size());
            out.lines.push_back(std::move(line));
            ++out.removed;
        }
        added(h.added.size());
    }
    return out;
}

} // namespace ruvex
