#include "core/regexsize.h"

#include <algorithm>
#include <vector>

namespace ruvex {

namespace {

// Past this the count only says "too big"; no overflow.
constexpr qint64 Ceiling = qint64(1) << 40;

qint64 capped(qint64 n) {
    return std::min(n, Ceiling);
}

// A group being read: the elements done, and the last one (which a repeat applies to).
struct Frame {
    qint64 done = 0;
    qint64 last = 0;
};

// The interval's largest count from "{n}", "{n,}", "{n,m}" (without the braces' escapes); -1
// when it is not one.
qint64 intervalCount(QByteArrayView body) {
    qint64 low = 0, high = -1;
    qsizetype i = 0;
    bool digits = false;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i, digits = true)
        low = capped(low * 10 + (body[i] - '0'));
    if (i == body.size())
        return digits ? low : -1;
    if (body[i] != ',')
        return -1;
    ++i;
    if (i == body.size())
        return low + 1; // "{n,}": n copies and a star
    high = 0;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i)
        high = capped(high * 10 + (body[i] - '0'));
    return i == body.size() ? std::max(low, high) : -1;
}

// Past a bracket expression starting at "[": where it ends (after its "]").
qsizetype bracketEnd(QByteArrayView p, qsizetype at) {
    qsizetype i = at + 1;
    if (i < p.size() && p[i] == '^')
        ++i;
    if (i < p.size() && p[i] == ']')
        ++i;
    while (i < p.size() && p[i] != ']') {
        if (p[i] == '[' && i + 1 < p.size() &&
            (p[i + 1] == ':' || p[i + 1] == '=' || p[i + 1] == '.')) {
            const char kind = p[i + 1];
            qsizetype j = i + 2;
            while (j + 1 < p.size() && !(p[j] == kind && p[j + 1] == ']'))
                ++j;
            i = j + 2;
            continue;
        }
        ++i;
    }
    return std::min(i + 1, p.size());
}

} // namespace

qint64 regexTreeEstimate(QByteArrayView p, bool extended) {
    std::vector<Frame> frames(1);
    // Repeats straight after one another ("a+*+"): glibc's closures over them grow far beyond
    // their nodes; nobody needs more than a few ("a+?" is still read).
    int stacked = 0;
    bool past = false;
    const auto atom = [&](qint64 size) {
        stacked = 0;
        Frame& f = frames.back();
        f.done = capped(f.done + f.last);
        f.last = size;
    };
    const auto repeat = [&](qint64 copies) {
        if (++stacked > 3)
            past = true;
        Frame& f = frames.back();
        f.last = capped(f.last * std::max<qint64>(copies, 1) + 1);
    };
    const auto open = [&] {
        stacked = 0;
        frames.push_back(Frame());
    };
    const auto close = [&] {
        if (frames.size() < 2) {
            atom(1);
            return;
        }
        const Frame inner = frames.back();
        frames.pop_back();
        atom(capped(inner.done + inner.last + 1));
    };
    const auto alternative = [&] {
        stacked = 0;
        Frame& f = frames.back();
        f.done = capped(f.done + f.last + 1);
        f.last = 0;
    };
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '[') {
            i = bracketEnd(p, i) - 1;
            atom(1);
        } else if (c == '\\' && i + 1 < p.size()) {
            const char e = p[++i];
            if (!extended && e == '(')
                open();
            else if (!extended && e == ')')
                close();
            else if (!extended && e == '|')
                alternative();
            else if (!extended && (e == '+' || e == '?'))
                repeat(e == '+' ? 2 : 1);
            else if (!extended && e == '{') {
                const qsizetype end = p.indexOf("\\}", i + 1);
                const qint64 n = end < 0 ? -1 : intervalCount(p.sliced(i + 1, end - i - 1));
                if (n < 0) {
                    atom(1);
                } else {
                    repeat(n);
                    i = end + 1;
                }
            } else {
                atom(1);
            }
        } else if (c == '*') {
            repeat(1);
        } else if (extended && (c == '+' || c == '?')) {
            repeat(c == '+' ? 2 : 1);
        } else if (extended && c == '{') {
            const qsizetype end = p.indexOf('}', i + 1);
            const qint64 n = end < 0 ? -1 : intervalCount(p.sliced(i + 1, end - i - 1));
            if (n < 0) {
                atom(1);
            } else {
                repeat(n);
                i = end;
            }
        } else if (extended && c == '(') {
            open();
        } else if (extended && c == ')') {
            close();
        } else if (extended && c == '|') {
            alternative();
        } else {
            atom(1);
        }
    }
    while (frames.size() > 1)
        close();
    return past ? Ceiling : capped(frames[0].done + frames[0].last);
}

} // namespace ruvex
