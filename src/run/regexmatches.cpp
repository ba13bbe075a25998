/*
 * Finds the regular expressions in a sed, grep or gawk script and lists the matches of one of them
 * in a text, through glibc's own regex engine. scriptRegexes lets the explainer walk the script
 * and turns what its sink collected into patterns with a dialect. regexMatches rewrites a
 * pattern's escapes, picks syntax bits, checks the size estimate, enters the locale, compiles, and
 * steps a Matcher through the text record by record. The locale has to be in force from the
 * compile to the last match, since decoding and word tests depend on it. Offsets are bytes; only
 * the column counts characters.
 */
#include "run/regexmatches.h"

#include "core/regexcompile.h"
#include "core/regexsize.h"
#include "run/explaininternal.h"

#include <QStringList>
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>

namespace ruvex {

namespace {

using Syntax = MatchDialect::Syntax;
using Tool = ExplainDialect::Tool;

// A syntax that is neither Awk nor Extended becomes Basic. nulRecords keeps its default of false,
// because it depends on the command's options and not on the expression: readsNulRecords works it
// out.
MatchDialect dialectOf(const explain::RegexRead& read, bool fixed) {
    MatchDialect d;
    d.tool = read.tool;
    d.syntax = read.syntax == explain::RegexSyntax::Awk        ? Syntax::Awk
               : read.syntax == explain::RegexSyntax::Extended ? Syntax::Extended
                                                               : Syntax::Basic;
    d.ignoreCase = read.ignoreCase;
    d.multiline = read.multiline;
    d.fixed = fixed;
    d.word = read.word;
    d.wholeLine = read.wholeLine;
    return d;
}

// The syntax bits each tool hands glibc (sed's regexp.c, grep's matcher table, gawk's
// resetup() with its intervals on).
reg_syntax_t syntaxBits(const MatchDialect& d) {
    reg_syntax_t bits = 0;
    if (d.tool == Tool::Gawk || d.syntax == Syntax::Awk) {
        bits = RE_SYNTAX_GNU_AWK | RE_INTERVALS | RE_INVALID_INTERVAL_ORD | RE_NO_BK_BRACES;
    } else if (d.tool == Tool::Grep) {
        // A fixed string takes the basic syntax even in an extended dialect, because fixedPattern
        // escapes just what is special there. Under the extended one a plain + or ( would turn
        // into an operator.
        bits = d.syntax == Syntax::Extended && !d.fixed ? RE_SYNTAX_EGREP : RE_SYNTAX_GREP;
    } else {
        bits = (d.syntax == Syntax::Extended ? RE_SYNTAX_POSIX_EXTENDED : RE_SYNTAX_POSIX_BASIC);
        bits &= ~(RE_DOT_NOT_NULL | RE_UNMATCHED_RIGHT_PAREN_ORD);
        bits |= RE_NO_POSIX_BACKTRACKING;
        // With M neither a dot nor a negated list such as [^a] takes a newline, so they stop at a
        // line end inside the record.
        if (d.multiline) {
            bits &= ~RE_DOT_NEWLINE;
            bits |= RE_HAT_LISTS_NOT_NEWLINE;
        }
    }
    if (d.ignoreCase)
        bits |= RE_ICASE;
    return bits;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// 0 says that e names no control character, so the result doubles as the test. b counts as
// backspace, which gawkPattern accepts; sedPattern excludes it and leaves \b to the library as a
// word boundary.
char controlOf(char e) {
    switch (e) {
    case 'a':
        return '\a';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case 'b':
        return '\b';
    default:
        return 0;
    }
}

// GNU sed turns its escapes of characters into the characters before it compiles: \n \t \a \f
// \v \r, \cX, \dNNN, \oNNN, \xHH.
QByteArray sedPattern(QByteArrayView p) {
    QByteArray out;
    out.reserve(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i] != '\\' || i + 1 >= p.size()) {
            out += p[i];
            continue;
        }
        const char e = p[i + 1];
        if (e != 'b' && controlOf(e)) {
            out += controlOf(e);
            ++i;
        } else if (e == 'c' && i + 2 < p.size()) {
            out += char(std::toupper(uchar(p[i + 2])) ^ 0x40);
            i += 2;
        } else if (e == 'd' || e == 'o' || e == 'x') {
            const int base = e == 'd' ? 10 : e == 'o' ? 8 : 16;
            const int digits = e == 'x' ? 2 : 3;
            int value = 0, k = 0;
            // Stops early at the first character that is no digit of the base. \x41 gives 4 * 16 +
            // 1 = 65, the letter A; k is then 2, i moves by 3, and the loop's own step makes 4,
            // the length of the escape.
            for (; k < digits && i + 2 + k < p.size(); ++k) {
                const int v = hexValue(p[i + 2 + k]);
                if (v < 0 || v >= base)
                    break;
                value = value * base + v;
            }
            if (k == 0) {
                out += p.sliced(i, 2);
                ++i;
            } else {
                // Only the low eight bits are kept: \d300 becomes 300 - 256 = 44, a comma.
                out += char(value);
                i += 1 + k;
            }
        } else {
            // The pair is copied whole, so the second backslash of \\n cannot start an escape of
            // its own and the n stays a letter.
            out += p.sliced(i, 2);
            ++i;
        }
    }
    return out;
}

// gawk's own reading of an expression's escapes before the library's (make_regexp): the
// characters' escapes and octal and hex codes become the characters, \y is the library's \b,
// "\8" and "\9" are the digits; every other escape stays for the library.
QByteArray gawkPattern(QByteArrayView p) {
    QByteArray out;
    out.reserve(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p[i] != '\\' || i + 1 >= p.size()) {
            out += p[i];
            continue;
        }
        const char e = p[i + 1];
        if (controlOf(e)) {
            out += controlOf(e);
            ++i;
        } else if (isOctal(e)) {
            int value = 0, k = 0;
            for (; k < 3 && i + 1 + k < p.size() && isOctal(p[i + 1 + k]); ++k)
                value = value * 8 + (p[i + 1 + k] - '0');
            out += char(value);
            i += k;
        } else if (e == 'x' && i + 2 < p.size() && hexValue(p[i + 2]) >= 0) {
            int value = 0, k = 0;
            for (; k < 2 && i + 2 + k < p.size() && hexValue(p[i + 2 + k]) >= 0; ++k)
                value = value * 16 + hexValue(p[i + 2 + k]);
            out += char(value);
            i += 1 + k;
        } else if (e == 'y') {
            // \b is free for this, since gawk's own \b has been turned into a backspace above.
            out += "\\b";
            ++i;
        } else if (e == '8' || e == '9') {
            out += e;
            ++i;
        } else {
            out += p.sliced(i, 2);
            ++i;
        }
    }
    return out;
}

// grep -F's string as the basic syntax reads it literally.
QByteArray fixedPattern(QByteArrayView p) {
    QByteArray out;
    out.reserve(p.size() * 2);
    for (char c : p) {
        // +, ?, ( and { are left alone on purpose: in the basic syntax a backslash would give them
        // a meaning, not take it away. a+b*c becomes a+b\*c.
        if (c == '\\' || c == '.' || c == '[' || c == ']' || c == '*' || c == '^' || c == '$')
            out += '\\';
        out += c;
    }
    return out;
}

// The locale the tools run in, as this thread's while it lives.
class ToolLocale {
public:
    // A null name counts as the empty one, and a name the system cannot load falls back to C.
    // uselocale changes this thread alone; the others keep theirs.
    explicit ToolLocale(const char* name) {
        locale_ = newlocale(LC_ALL_MASK, name ? name : "", locale_t(nullptr));
        if (!locale_)
            locale_ = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (locale_)
            old_ = uselocale(locale_);
    }
    // The old locale goes back before the new one is freed, as a locale in use must not be freed.
    ~ToolLocale() {
        if (old_)
            uselocale(old_);
        if (locale_)
            freelocale(locale_);
    }
    ToolLocale(const ToolLocale&) = delete;
    ToolLocale& operator=(const ToolLocale&) = delete;

private:
    locale_t locale_ = locale_t(nullptr);
    locale_t old_ = locale_t(nullptr);
};

// Owns the compiled pattern and the registers glibc allocates. It cannot be copied: the buffer
// points into this object's own fastmap, and two owners would free the same memory.
struct Compiled {
    re_pattern_buffer buffer{};
    re_registers regs{};
    char fastmap[256] = {};
    Compiled() {
        std::memset(&buffer, 0, sizeof buffer);
        buffer.fastmap = fastmap;
    }
    ~Compiled() {
        // regfree would free the fastmap too, which here is an array inside the object and not
        // from malloc, so the pointer is taken away first.
        buffer.fastmap = nullptr;
        regfree(&buffer);
        std::free(regs.start);
        std::free(regs.end);
    }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
};

// The character that starts at `at` of [0, size), decoded in the thread's locale; its length,
// 1 for a byte that starts none.
int characterAt(const char* s, qsizetype size, qsizetype at, wchar_t* wc) {
    std::mbstate_t state{};
    const std::size_t n = std::mbrtowc(wc, s + at, std::size_t(size - at), &state);
    // An invalid or cut-off sequence gives WEOF, which isWordCharacter refuses. The length is at
    // least 1, so a loop over the text moves on whatever the bytes are.
    if (n == std::size_t(-1) || n == std::size_t(-2) || n == 0) {
        *wc = n == 0 ? L'\0' : wchar_t(WEOF);
        return 1;
    }
    return int(n);
}

bool isWordCharacter(wchar_t wc) {
    return wc == L'_' || (wc != wchar_t(WEOF) && std::iswalnum(wint_t(wc)));
}

// grep -w's test of the character before `at` of the record: the one that ends right there.
bool wordBefore(const char* s, qsizetype at) {
    // Tries longer and longer tails until one decodes to a character of just that length. For é in
    // UTF-8, bytes C3 A9, the tail A9 starts no character and is passed over, then C3 A9 decodes
    // with length 2 and is tested. At the record's start the answer is false.
    for (qsizetype back = 1; back <= std::min<qsizetype>(at, qsizetype(MB_CUR_MAX)); ++back) {
        wchar_t wc = 0;
        if (characterAt(s, at, at - back, &wc) == back && wc != wchar_t(WEOF))
            return isWordCharacter(wc);
    }
    return false;
}

bool wordAfter(const char* s, qsizetype size, qsizetype at) {
    if (at >= size)
        return false;
    wchar_t wc = 0;
    characterAt(s, size, at, &wc);
    return isWordCharacter(wc);
}

// Holds references, so the compiled pattern and the dialect must outlive it. next fills the
// registers in Compiled and group reads them, so a match's groups have to be taken before next is
// called again.
class Matcher {
public:
    Matcher(Compiled& c, const MatchDialect& d) : c_(c), d_(d) {}

    // The next match as the tool takes it in the record [s, s + size) from `start`: false for
    // none. A grep match that -w or -x refuses is passed over as grep does.
    bool next(const char* s, qsizetype size, qsizetype start, MatchSpan* span) {
        if (d_.tool == Tool::Grep && d_.wholeLine) {
            if (start > 0)
                return false;
            const regoff_t len = re_match(&c_.buffer, s, regoff_t(size), 0, &c_.regs);
            if (len != regoff_t(size))
                return false;
            *span = {0, size};
            return true;
        }
        regoff_t at = search(s, size, start);
        if (at < 0)
            return false;
        regoff_t len = c_.regs.end[0] - at;
        if (d_.tool != Tool::Grep || !d_.word) {
            *span = {at, at + len};
            return true;
        }
        // grep -w: the match must have no word character either side; else a shorter one from
        // the same place, else one further on.
        while (true) {
            // For the pattern cat in "cats cat" the first try [0, 3) has an s after it and no
            // shorter match, so the search goes on at 1 and finds [5, 8), which stands alone.
            if (!wordAfter(s, size, at + len) && !wordBefore(s, at)) {
                *span = {at, at + len};
                return true;
            }
            regoff_t shorter = 0;
            if (len > 0) {
                --len;
                // Cutting the record one byte before the refused match's end forces a shorter one.
                // not_eol keeps $ from matching at that artificial end, and is put back at once
                // because later searches share the buffer.
                c_.buffer.not_eol = 1;
                shorter = re_match(&c_.buffer, s, at + len, at, &c_.regs);
                c_.buffer.not_eol = 0;
            }
            if (shorter > 0) {
                len = shorter;
                continue;
            }
            if (at >= size)
                return false;
            at = search(s, size, at + 1);
            if (at < 0)
                return false;
            len = c_.regs.end[0] - at;
        }
    }
    // Group g's span (from 1) of the last match.
    MatchSpan group(std::size_t g) const {
        if (g >= c_.regs.num_regs || c_.regs.start[g] < 0)
            return {};
        return {c_.regs.start[g], c_.regs.end[g]};
    }

private:
    regoff_t search(const char* s, qsizetype size, qsizetype start) {
        // Keeps the range below from going negative, which glibc would take as a search backwards.
        // start equal to size is allowed, since an empty match can stand at the record's end.
        if (start > size)
            return -1;
        return re_search(&c_.buffer, s, regoff_t(size), regoff_t(start), regoff_t(size - start),
                         &c_.regs);
    }

    Compiled& c_;
    const MatchDialect& d_;
};

} // namespace

ScriptRegexes scriptRegexes(QByteArrayView script, const ExplainDialect& dialect) {
    explain::Sink sink(script, dialect.tool);
    switch (dialect.tool) {
    case Tool::Sed:
        explain::sedExplain(script, dialect, sink);
        break;
    case Tool::Grep:
        explain::grepExplain(script, dialect, sink);
        break;
    case Tool::Gawk:
        explain::gawkExplain(script, sink);
        break;
    case Tool::None:
        break;
    }
    ScriptRegexes out;
    for (const auto& r : sink.regexes())
        out.regexes.push_back({r.re, r.from, r.to, dialectOf(r.read, r.fixed)});
    if (sink.failed()) {
        out.error = sink.finish().error;
        out.errorAt = sink.failedAt();
    }
    return out;
}

bool readsNulRecords(const QString& commandTemplate, QByteArrayView script) {
    const ExplainDialect dialect = explainDialect(commandTemplate, script);
    if (dialect.tool != Tool::Sed && dialect.tool != Tool::Grep)
        return false;
    QStringList words = commandTemplate.simplified().split(u' ', Qt::SkipEmptyParts);
    if (dialect.onFirstLine) {
        const qsizetype end = script.indexOf('\n');
        words += QString::fromUtf8(end < 0 ? script : script.first(end))
                     .simplified()
                     .split(u' ', Qt::SkipEmptyParts);
    }
    // The letters that take a value end a cluster of short options.
    const QString valued =
        dialect.tool == Tool::Sed ? QStringLiteral("efl") : QStringLiteral("efmABCdD");
    for (const QString& w : words) {
        if (w == QLatin1String("--null-data") || w == QLatin1String("--zero-terminated"))
            return true;
        if (w == QLatin1String("--"))
            break;
        if (w.size() < 2 || w[0] != u'-' || w[1] == u'-')
            continue;
        // In -nz the loop reaches z and answers true. In -ez it stops at e, because the rest of
        // the word is that option's value.
        for (qsizetype k = 1; k < w.size(); ++k) {
            if (w[k] == u'z')
                return true;
            if (valued.contains(w[k]))
                break;
        }
    }
    return false;
}

// An expression that holds the byte wins over one that only ends there. With spans [1, 4) and [4,
// 7), position 4 gives the second, and so does 7.
int scriptRegexAt(const ScriptRegexes& found, qsizetype at) {
    int before = -1;
    for (std::size_t i = 0; i < found.regexes.size(); ++i) {
        const ScriptRegex& r = found.regexes[i];
        if (r.from <= at && at < r.to)
            return int(i);
        if (r.to == at)
            before = int(i);
    }
    return before;
}

RegexMatches regexMatches(QByteArrayView text, QByteArrayView pattern, const MatchDialect& dialect,
                          const MatchLimits& limits, const char* locale,
                          const std::atomic<bool>* cancel) {
    RegexMatches out;
    QByteArray source = dialect.fixed                ? fixedPattern(pattern)
                        : dialect.tool == Tool::Gawk ? gawkPattern(pattern)
                        : dialect.tool == Tool::Sed  ? sedPattern(pattern)
                                                     : pattern.toByteArray();
    const reg_syntax_t bits = syntaxBits(dialect);
    if (regexTreeEstimate(source, (bits & RE_NO_BK_PARENS) != 0) > RegexTreeLimit) {
        out.tooBig = true;
        out.error = QStringLiteral("Regular expression too big");
        return out;
    }
    // From here to the return the thread is in the tool's locale; the codeset test, the compile
    // and the decoding of characters below rely on it.
    const ToolLocale inLocale(locale);
    if (dialect.tool == Tool::Gawk && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        source = explain::gawkRangesSpelled(source);
    Compiled c;
    if (const char* error = regexCompile(&c.buffer, source, bits)) {
        out.error = QString::fromUtf8(error);
        return out;
    }
    // Anchors meet a newline inside a record only under sed's M.
    c.buffer.newline_anchor = dialect.multiline ? 1 : 0;
    out.groups = int(c.buffer.re_nsub);
    Matcher matcher(c, dialect);
    const char end = dialect.nulRecords ? '\0' : '\n';
    const bool grep = dialect.tool == Tool::Grep;
    const auto stopped = [&] { return cancel && cancel->load(std::memory_order_relaxed); };

    qsizetype line = 0;
    // A text that ends in its terminator has no empty record after it, and a last record without
    // one runs to the text's end. "a\nb" gives [0, 1) and [2, 3); an empty text gives none.
    for (qsizetype from = 0; from < text.size();) {
        if (stopped()) {
            out.canceled = out.atLeast = true;
            return out;
        }
        ++line;
        qsizetype recordEnd = text.indexOf(end, from);
        if (recordEnd < 0)
            recordEnd = text.size();
        const char* s = text.data() + from;
        const qsizetype size = recordEnd - from;
        // The columns: characters from the record's start, counted on as the matches go.
        qsizetype counted = 0, column = 1;
        qsizetype start = 0, lastEnd = -1;
        while (start <= size) {
            MatchSpan span;
            if (!matcher.next(s, size, start, &span))
                break;
            const bool empty = span.start == span.end;
            if (grep && (span.start >= size || empty)) {
                // grep -o shows no empty match, and goes on a byte further.
                if (span.start >= size)
                    break;
                start = span.start + 1;
                continue;
            }
            // b* over "abc" in sed: empty at 0, b at [1, 2), then the empty match at 2 is passed
            // over because it touches that one, and the empty match at 3 counts, three in all.
            if (!grep && empty && span.start == lastEnd) {
                start = span.start + 1;
                continue;
            }
            lastEnd = span.end;
            // An empty match must push the start on by a byte, or the same one would be found
            // again for ever.
            start = empty ? span.start + 1 : span.end;
            // Tested with a further match in hand, so a text that holds just limits.count matches
            // gets an exact count and not a floor.
            if (out.count >= limits.count) {
                out.atLeast = true;
                return out;
            }
            ++out.count;
            if (out.rows.size() < limits.rows) {
                // Counting goes on from the previous match and not from the record's start. After
                // an é, two bytes in UTF-8, a match at byte 2 has column 2.
                while (counted < span.start) {
                    wchar_t wc = 0;
                    counted += characterAt(s, span.start, counted, &wc);
                    ++column;
                }
                RegexMatch m;
                m.line = line;
                m.column = column;
                m.span = {from + span.start, from + span.end};
                for (int g = 1; g <= out.groups; ++g) {
                    // The matcher's offsets are within the record; adding from makes them offsets
                    // in the text. A group without a part stays at -1 and must not be shifted.
                    const MatchSpan gs = matcher.group(std::size_t(g));
                    m.groups.push_back(gs.found() ? MatchSpan{from + gs.start, from + gs.end}
                                                  : MatchSpan{});
                }
                out.rows.push_back(std::move(m));
            }
            if (stopped()) {
                out.canceled = out.atLeast = true;
                return out;
            }
        }
        from = recordEnd + 1;
    }
    return out;
}

} // namespace ruvex
