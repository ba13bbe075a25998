/*
 * Finds and replaces a pattern in UTF-8 text held as bytes, with matches given as byte ranges.
 * setPattern comes first and leaves either plain bytes or a compiled regular expression; with
 * neither, searches find nothing. rawNext searches the bytes directly or hands lineMatch one line
 * after another, so a regular expression cannot match across an LF, while plain bytes can. next
 * and previous pass over empty matches, all keeps them, and replaceAll joins what all finds with
 * what replacement makes of each match.
 */
#include "core/textsearch.h"

#include "core/regexsize.h"

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <regex.h>

namespace ruvex {

namespace {

// The C library's regular expressions read characters as the thread's locale says: UTF-8 here,
// whatever the user's locale, since the text areas hold UTF-8.
class Utf8Locale {
public:
    Utf8Locale() {
        // Made once and kept for the whole run. When neither locale exists, the thread's own
        // locale stays in force and the destructor has nothing to put back.
        static const locale_t utf8 = [] {
            locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
            return l ? l : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(nullptr));
        }();
        if (utf8)
            old_ = uselocale(utf8);
    }
    ~Utf8Locale() {
        if (old_)
            uselocale(old_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t old_ = locale_t(nullptr);
};

// Each byte from 0x80 up counts as part of a word, so "caf" is not a whole word in "café": the
// byte after it is 0xC3. Setting bit 0x20 folds ASCII capitals onto small letters.
bool isWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || u == '_' || (u >= '0' && u <= '9') ||
           ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}

// Sed's basic syntax for a pattern taken as it is.
QByteArray basicEscaped(QByteArrayView pattern) {
    // "a.b*" becomes "a\.b\*". Characters such as + ? ( ) { } and | stay bare, because in basic
    // syntax a backslash would give them a special meaning rather than take it away.
    QByteArray out;
    out.reserve(pattern.size() * 2);
    for (char c : pattern) {
        if (c == '\\' || c == '.' || c == '[' || c == ']' || c == '*' || c == '^' || c == '$')
            out += '\\';
        out += c;
    }
    return out;
}

// The end of a line's content: before its LF, and before the CR of a CR LF.
qsizetype contentEnd(QByteArrayView text, qsizetype lineEnd) {
    // In "ab\r\n" the LF is at 3 and the content ends at 2. In "ab\r" the line ends with the text,
    // no LF follows, and the CR stays content.
    if (lineEnd < text.size() && lineEnd > 0 && text[lineEnd - 1] == '\r')
        return lineEnd - 1;
    return lineEnd;
}

qsizetype lineEndAt(QByteArrayView text, qsizetype at) {
    const qsizetype end = text.indexOf('\n', at);
    return end < 0 ? text.size() : end;
}

qsizetype lineStartAt(QByteArrayView text, qsizetype at) {
    if (at <= 0)
        return 0;
    return text.first(at).lastIndexOf('\n') + 1;
}

} // namespace

// Steps over one whole character, or one byte where the sequence is broken: E2 82 AC moves on by
// 3, E2 82 41 by 1. At the text's end it still moves on by one, which is what ends the loops that
// search up to and including the end.
qsizetype nextCharacter(QByteArrayView text, qsizetype at) {
    if (at >= text.size())
        return at + 1;
    const auto c = static_cast<unsigned char>(text[at]);
    const qsizetype len = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    qsizetype k = 1;
    while (k < len && at + k < text.size() &&
           (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80)
        ++k;
    return at + (k < len ? 1 : k);
}

struct TextSearch::Regex {
    regex_t re{};
    ~Regex() { regfree(&re); }
};

// These are defaulted here because Regex is a complete type only from this point on, and
// destroying one needs that.
TextSearch::TextSearch() = default;
TextSearch::~TextSearch() = default;
TextSearch::TextSearch(TextSearch&&) noexcept = default;
TextSearch& TextSearch::operator=(TextSearch&&) noexcept = default;

bool TextSearch::setPattern(QByteArrayView pattern, SearchOptions options, QString* error) {
    // The earlier pattern goes first, so a refused one leaves the search empty rather than still
    // finding the old matches.
    regex_.reset();
    plain_.clear();
    options_ = options;
    if (pattern.isEmpty())
        return true;
    if (options.syntax == SearchSyntax::Plain && options.matchCase) {
        plain_ = pattern.toByteArray();
        return true;
    }
    // A pattern without case is the basic syntax of its escaped bytes: the C library knows the
    // case of every letter, not only of ASCII.
    const QByteArray source =
        options.syntax == SearchSyntax::Plain ? basicEscaped(pattern) : pattern.toByteArray();
    // A pattern glibc would grow past any bound (stacked or nested repeats) is refused as glibc
    // refuses one too big.
    if (regexTreeEstimate(source, options.syntax == SearchSyntax::Extended) > RegexSearchLimit) {
        if (error)
            *error = QStringLiteral("Regular expression too big");
        return false;
    }
    // REG_NEWLINE is not needed: lineMatch passes a single line's content, so ^ and $ already mean
    // that line's ends.
    int flags = 0;
    if (options.syntax == SearchSyntax::Extended)
        flags |= REG_EXTENDED;
    if (!options.matchCase)
        flags |= REG_ICASE;
    auto regex = std::make_unique<Regex>();
    const Utf8Locale utf8;
    const int failed = regcomp(&regex->re, source.constData(), flags);
    if (failed) {
        if (error) {
            char message[256] = {};
            regerror(failed, &regex->re, message, sizeof message);
            *error = QString::fromLocal8Bit(message);
        }
        // The C library leaves a failed regex_t safe to free once, as the Regex does.
        return false;
    }
    regex_ = std::move(regex);
    return true;
}

bool TextSearch::isEmpty() const {
    return !regex_ && plain_.isEmpty();
}

bool TextSearch::lineMatch(QByteArrayView text, qsizetype lineStart, qsizetype lineEnd,
                           qsizetype from, TextMatch* match, TextMatch* groups) const {
    // With REG_STARTEND the first entry carries the range to search, as offsets from the line's
    // start. Passing the line's start and not `from` as the string keeps ^ from matching in the
    // middle of a line. NUL bytes in the line do not end it. Needs a compiled regex_.
    regmatch_t found[10] = {};
    found[0].rm_so = regoff_t(from - lineStart);
    found[0].rm_eo = regoff_t(lineEnd - lineStart);
    const Utf8Locale utf8;
    if (regexec(&regex_->re, text.data() + lineStart, groups ? 10 : 1, found, REG_STARTEND) != 0)
        return false;
    *match = {lineStart + found[0].rm_so, lineStart + found[0].rm_eo};
    if (groups) {
        for (int g = 0; g < 10; ++g) {
            // A group that took no part in the match has the offset -1 and becomes an unfound
            // TextMatch.
            groups[g] = found[g].rm_so < 0
                            ? TextMatch{}
                            : TextMatch{lineStart + found[g].rm_so, lineStart + found[g].rm_eo};
        }
    }
    return true;
}

TextMatch TextSearch::rawNext(QByteArrayView text, qsizetype from) const {
    if (from > text.size() || isEmpty())
        return {};
    if (!regex_) {
        const qsizetype at = text.indexOf(plain_, std::max<qsizetype>(from, 0));
        return at < 0 ? TextMatch{} : TextMatch{at, at + plain_.size()};
    }
    qsizetype lineStart = lineStartAt(text, from);
    // The start may equal the text's size, so the empty line after a last LF is tried too: ^$
    // matches at 2 in "a\n".
    while (lineStart <= text.size()) {
        const qsizetype lineEnd = lineEndAt(text, lineStart);
        const qsizetype end = contentEnd(text, lineEnd);
        const qsizetype start = std::max(from, lineStart);
        TextMatch match;
        // `from` may lie between a CR and its LF, past the content; that line is then skipped.
        if (start <= end && lineMatch(text, lineStart, end, start, &match))
            return match;
        if (lineEnd >= text.size())
            break;
        lineStart = lineEnd + 1;
    }
    return {};
}

bool TextSearch::acceptable(QByteArrayView text, TextMatch match) const {
    if (!options_.wholeWord)
        return true;
    // The match must itself begin and end with word bytes and have none next to it: "cat" passes
    // in "cat-flap" but not in "concat", and "-cat" never does.
    return match.end > match.start && (match.start == 0 || !isWordByte(text[match.start - 1])) &&
           (match.end >= text.size() || !isWordByte(text[match.end])) &&
           isWordByte(text[match.start]) && isWordByte(text[match.end - 1]);
}

TextMatch TextSearch::next(QByteArrayView text, qsizetype from) const {
    for (qsizetype at = from; at <= text.size();) {
        const TextMatch match = rawNext(text, at);
        if (!match.found())
            return {};
        if (match.end > match.start && acceptable(text, match))
            return match;
        // Goes on from the character after the match's start, not from its end, so a match
        // overlapping a refused one is still met. With x* in "abxx" the empty matches at 0 and 1
        // are passed over and 2 to 4 is returned.
        at = nextCharacter(text, match.start);
    }
    return {};
}

TextMatch TextSearch::previous(QByteArrayView text, qsizetype before) const {
    if (isEmpty() || before <= 0)
        return {};
    // `before` bounds where a match starts, not where it ends: for "aa" in "aaaa", 3 gives the
    // match from 2 to 4, and 2 gives the one from 0 to 2.
    before = std::min(before, text.size() + 1);
    // Line by line back from the one `before` is in; within a line the matches as Find Next
    // meets them, the last that starts before `before`.
    qsizetype lineStart = lineStartAt(text, std::min(before - 1, text.size()));
    while (true) {
        const qsizetype lineEnd = lineEndAt(text, lineStart);
        TextMatch last;
        for (qsizetype at = lineStart; at < before && at <= lineEnd;) {
            const TextMatch match = next(text, at);
            // next runs on into later lines, so a match that starts beyond this line is not this
            // line's.
            if (!match.found() || match.start >= before || match.start > lineEnd)
                break;
            last = match;
            at = match.end;
        }
        if (last.found())
            return last;
        if (lineStart == 0)
            return {};
        // lineStart - 1 is the LF that ends the line above, so this gives that line's start.
        lineStart = lineStartAt(text, lineStart - 1);
    }
}

std::vector<TextMatch> TextSearch::all(QByteArrayView text, qsizetype from, qsizetype to,
                                       std::size_t limit) const {
    std::vector<TextMatch> out;
    qsizetype lastEnd = -1;
    to = std::min(to, text.size());
    for (qsizetype at = from; at <= to && out.size() < limit;) {
        const TextMatch match = rawNext(text, at);
        if (!match.found() || match.end > to)
            break;
        // An empty match right at the end of the one before is dropped. With x* in "axb" the
        // matches are the empty one at 0, the x, and the empty one at 3, but not one at 2;
        // replaced by "-" they give "-a-b-".
        if ((match.end == match.start && match.start == lastEnd) || !acceptable(text, match)) {
            at = nextCharacter(text, match.start);
            continue;
        }
        out.push_back(match);
        lastEnd = match.end;
        at = match.end > match.start ? match.end : nextCharacter(text, match.start);
    }
    return out;
}

QByteArray TextSearch::replacement(QByteArrayView text, TextMatch match,
                                   QByteArrayView replace) const {
    // In plain syntax & and backslashes in the replacement stand for themselves.
    if (options_.syntax == SearchSyntax::Plain || !regex_)
        return replace.toByteArray();
    TextMatch groups[10];
    TextMatch again;
    const qsizetype lineStart = lineStartAt(text, match.start);
    const qsizetype end = contentEnd(text, lineEndAt(text, lineStart));
    // Searches keep only the whole match, so the line is matched again from the same start to get
    // the groups. If that gives another range, & and \0 still stand for the match passed in.
    if (!lineMatch(text, lineStart, end, match.start, &again, groups) || again != match)
        groups[0] = match;
    QByteArray out;
    for (qsizetype i = 0; i < replace.size(); ++i) {
        const char c = replace[i];
        if (c == '&') {
            out += text.sliced(groups[0].start, groups[0].end - groups[0].start);
        } else if (c == '\\' && i + 1 < replace.size()) {
            // For ([a-z]+)=([0-9]+) on "x=12", the extended pattern with "\2=\1" gives "12=x".
            // Another escaped character stands for itself, so \& is a plain &, and a lone
            // backslash at the end is kept.
            const char e = replace[++i];
            if (e >= '0' && e <= '9') {
                const TextMatch g = groups[e - '0'];
                if (g.found())
                    out += text.sliced(g.start, g.end - g.start);
            } else if (e == 'n') {
                out += '\n';
            } else if (e == 't') {
                out += '\t';
            } else {
                out += e;
            }
        } else {
            out += c;
        }
    }
    return out;
}

TextSearch::Replaced TextSearch::replaceAll(QByteArrayView text, qsizetype from, qsizetype to,
                                            QByteArrayView replace) const {
    Replaced out;
    const std::vector<TextMatch> matches = all(text, from, to);
    if (matches.empty())
        return out;
    // The result covers only the stretch from the first match to the end of the last, which the
    // caller puts in place of those bytes. Replacing [0-9] by "x" in "a1b2c" gives start 1, end 4,
    // count 2 and the bytes "xbx".
    out.start = matches.front().start;
    out.end = matches.back().end;
    out.count = qsizetype(matches.size());
    qsizetype at = out.start;
    for (const TextMatch& m : matches) {
        out.bytes += text.sliced(at, m.start - at);
        out.bytes += replacement(text, m, replace);
        at = m.end;
    }
    return out;
}

} // namespace ruvex
