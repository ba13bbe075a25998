/*
 * Splits a regular expression of sed, grep or awk into parts, gives each a sentence and its place
 * in the script, and reports what glibc says of the whole. regexExplain() announces the expression
 * to the sink and runs a RegexScan, which moves i_ forward one token at a time and joins plain
 * characters into runs. Two flags, atStart_ and canRepeat_, carry the context that decides whether
 * an operator acts or is a plain character. After the last token, check() compiles the text with
 * the tool's syntax bits and places a complaint at the token remembered as suspect. For awk the
 * text is first respelled, so that glibc reads it as gawk would.
 */
#include "core/regexcompile.h"
#include "core/regexsize.h"
#include "run/explaininternal.h"
#include "run/explaintext.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <regex.h>

namespace ruvex::explain {

namespace {

// A UTF-8 character at `at`: its code point and length; -1 for a byte that starts none.
char32_t utf8At(QByteArrayView p, qsizetype at, int* length) {
    // The first byte fixes the length. 0xc0 and 0xc1 are no lead bytes, since they could only
    // spell ASCII characters in two bytes, and 0xf5 and up would pass the end of Unicode.
    const auto lead = uchar(p[at]);
    const int len = lead < 0x80                   ? 1
                    : lead >= 0xc2 && lead < 0xe0 ? 2
                    : lead >= 0xe0 && lead < 0xf0 ? 3
                    : lead >= 0xf0 && lead < 0xf5 ? 4
                                                  : 0;
    // A character cut off by the end of the view counts as one bad byte, so the caller still moves
    // forward and no byte past the end is read.
    if (len == 0 || at + len > p.size()) {
        *length = 1;
        return char32_t(-1);
    }
    // The shift leaves the payload bits of the lead byte: 0xc3 0xa9 has length 2, the mask is
    // 0x1f, 0xc3 gives 3, and the loop makes (3 << 6) | 0x29 = 0xe9.
    char32_t c = len == 1 ? lead : lead & (0x7f >> len);
    for (int k = 1; k < len; ++k) {
        if ((uchar(p[at + k]) & 0xc0) != 0x80) {
            *length = 1;
            return char32_t(-1);
        }
        c = (c << 6) | (uchar(p[at + k]) & 0x3f);
    }
    *length = len;
    return c;
}

// The inverse of utf8At(): six bits go into each following byte and the rest into the lead. U+20AC
// becomes 0xe2 0x82 0xac. The code point must not be above U+10FFFF, as nothing here checks it.
void utf8Append(QByteArray* out, char32_t c) {
    if (c < 0x80) {
        out->append(char(c));
    } else if (c < 0x800) {
        out->append(char(0xc0 | (c >> 6)));
        out->append(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out->append(char(0xe0 | (c >> 12)));
        out->append(char(0x80 | ((c >> 6) & 0x3f)));
        out->append(char(0x80 | (c & 0x3f)));
    } else {
        out->append(char(0xf0 | (c >> 18)));
        out->append(char(0x80 | ((c >> 12) & 0x3f)));
        out->append(char(0x80 | ((c >> 6) & 0x3f)));
        out->append(char(0x80 | (c & 0x3f)));
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes of the form 10xxxxxx never start a character, so stepping back over them finds the start
// of one.
bool isContinuation(char c) {
    return (uchar(c) & 0xc0) == 0x80;
}

// The syntax bits each tool gives glibc's regex (sed's compile.c, grep's matchers, gawk's own
// copy of the same code).
reg_syntax_t syntaxBits(const RegexRead& read) {
    using Tool = ExplainDialect::Tool;
    // The awk syntax is asked first, then the tool; what is left takes the POSIX sets. Two bits
    // are cleared from those: without RE_DOT_NOT_NULL a period may match a NUL byte, and without
    // RE_UNMATCHED_RIGHT_PAREN_ORD a stray ")" is an error and not a character.
    reg_syntax_t bits = 0;
    if (read.syntax == RegexSyntax::Awk)
        bits = RE_SYNTAX_GNU_AWK;
    else if (read.tool == Tool::Grep)
        bits = read.syntax == RegexSyntax::Extended ? RE_SYNTAX_EGREP : RE_SYNTAX_GREP;
    else
        bits = (read.syntax == RegexSyntax::Extended ? RE_SYNTAX_POSIX_EXTENDED
                                                     : RE_SYNTAX_POSIX_BASIC) &
               ~(RE_DOT_NOT_NULL | RE_UNMATCHED_RIGHT_PAREN_ORD);
    if (read.ignoreCase)
        bits |= RE_ICASE;
    return bits;
}

// glibc compiles in the C library's locale: a UTF-8 one of its own, as the tools run in one.
class Utf8Locale {
public:
    // The locale object is made once, on first use, and kept for the life of the process.
    // uselocale() changes the calling thread alone and returns the locale to put back. If
    // newlocale() fails, old_ stays null, the thread keeps its locale and the destructor does
    // nothing.
    Utf8Locale() {
        static locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8)
            old_ = uselocale(utf8);
    }
    ~Utf8Locale() {
        if (old_)
            uselocale(old_);
    }
    // A copy would restore the old locale twice, the first time while the other object still
    // counts on the UTF-8 one.
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t old_ = locale_t(nullptr);
};

// glibc's complaint, or nullptr. A pattern whose tree glibc would grow past any bound is not
// compiled here (the tool's own run is bounded by its limits): nothing is claimed of it.
const char* compileError(const QByteArray& re, reg_syntax_t bits) {
    // The estimate comes before any compiling, since the compiling is what could grow.
    // RE_NO_BK_PARENS is set in the syntaxes where a bare "(" opens a group. A nullptr from here
    // looks the same to the caller as a pattern that compiled.
    if (regexTreeEstimate(re, (bits & RE_NO_BK_PARENS) != 0) > RegexTreeLimit)
        return nullptr;
    Utf8Locale locale;
    re_pattern_buffer buffer;
    // glibc reads fields of the buffer, such as the fastmap and translate pointers, before it sets
    // them, so they must start as null.
    std::memset(&buffer, 0, sizeof buffer);
    const char* error = regexCompile(&buffer, re, bits);
    regfree(&buffer);
    return error;
}

// Looks glibc's message up by its exact text. One that is not in the table is still shown, as
// glibc words it, inside the ReErrOther sentence.
QString compileErrorText(const char* glibc) {
    struct Known {
        const char* glibc;
        Say say;
    };
    static const Known known[] = {
        {"Unmatched ( or \\(", Say::ReErrGroupOpen},
        {"Unmatched ) or \\)", Say::ReErrGroupClose},
        {"Unmatched [, [^, [:, [., or [=", Say::ReErrBracket},
        {"Unmatched \\{", Say::ReErrInterval},
        {"Invalid content of \\{\\}", Say::ReErrIntervalContent},
        {"Invalid preceding regular expression", Say::ReErrNothingToRepeat},
        {"Invalid back reference", Say::ReErrBackReference},
        {"Invalid range end", Say::ReErrRange},
        {"Invalid character class name", Say::ReErrClass},
        {"Invalid collation character", Say::ReErrCollation},
        {"Trailing backslash", Say::ReErrBackslash},
        {"Regular expression too big", Say::ReErrTooBig},
    };
    for (const Known& k : known)
        if (std::strcmp(k.glibc, glibc) == 0)
            return say(k.say);
    return say(Say::ReErrOther).arg(QString::fromUtf8(glibc));
}

// Reads one expression once: build it, call run(), drop it. Positions inside are byte offsets into
// re_, and they become places in the script only through from_ and to_.
class RegexScan {
public:
    RegexScan(QByteArrayView re, const std::vector<qsizetype>& from,
              const std::vector<qsizetype>& to, const RegexRead& read, Sink& sink)
        : re_(re), from_(from), to_(to), read_(read), sink_(sink), n_(re.size()),
          basic_(read.syntax == RegexSyntax::Basic), awk_(read.syntax == RegexSyntax::Awk) {}

    // Each token() must move i_ forward or return false, or the loop would not end. *groups is
    // written before check(), so it is set even when the library refuses the expression, but not
    // when a token fails.
    bool run(int* groups) {
        while (i_ < n_) {
            if (!token())
                return false;
        }
        // A run of characters at the very end has no later token to close it.
        flushLiteral();
        if (groups)
            *groups = groups_;
        return check();
    }

private:
    using Tool = ExplainDialect::Tool;

    // A token whose bytes come from apart in the script (a character the shell's quotes split)
    // is a part a piece: no part holds the quote between. Bytes of one escape share their place.
    void put(qsizetype a, qsizetype b, const Sentence& text) {
        // Bytes that touch in the script are merged; a gap closes the part and opens another. With
        // places [0,1) and [3,4) the second start 3 is past the end 1, so two parts go out with
        // the same text. Two bytes that share [5,7) stay one part.
        qsizetype start = from_[std::size_t(a)];
        qsizetype end = to_[std::size_t(a)];
        for (qsizetype k = a + 1; k < b; ++k) {
            if (from_[std::size_t(k)] > end) {
                sink_.add(start, end, ExplainKind::Regex, text);
                start = from_[std::size_t(k)];
            }
            end = std::max(end, to_[std::size_t(k)]);
        }
        sink_.add(start, end, ExplainKind::Regex, text);
    }
    // Added only to parts whose meaning depends on letter case, so the note does not appear on
    // anchors, groups or repetitions.
    Sentence caseNote(Sentence text) const {
        return read_.ignoreCase ? text + say(Say::ReIgnoreCase) : text;
    }
    // A run of plain characters is one part, until something other than a character comes.
    void flushLiteral() {
        if (litFrom_ < 0)
            return;
        // The run is [litFrom_, i_), so this must be called before i_ moves past the token that
        // ends it. A run of one character, however many bytes it has, gets the singular sentence.
        const QByteArrayView bytes = re_.sliced(litFrom_, i_ - litFrom_);
        const bool one = charEnd(bytes, 0) == bytes.size();
        put(litFrom_, i_, caseNote(say(one ? Say::ReChar : Say::ReString).arg(shown(bytes))));
        litFrom_ = -1;
    }
    // Before a repetition: the last character of a run stands alone, since it alone repeats.
    void splitLastChar() {
        if (litFrom_ < 0)
            return;
        // For "abc*" the run is 0 to 3 and last is 2: "ab" goes out first, then "c" by itself.
        // Continuation bytes are stepped over, so a character of several bytes is not cut. i_ is
        // moved back for the first flush and then restored.
        qsizetype last = i_ - 1;
        while (last > litFrom_ && isContinuation(re_[last]))
            --last;
        if (last > litFrom_) {
            const qsizetype end = i_;
            i_ = last;
            flushLiteral();
            litFrom_ = last;
            i_ = end;
        }
        flushLiteral();
    }
    // Takes one character of len bytes into the current run, without giving it to the sink yet.
    void plain(qsizetype len) {
        // Bytes from apart in the script (a quote between) are parts apart.
        if (litFrom_ >= 0 && from_[std::size_t(i_)] != to_[std::size_t(i_ - 1)])
            flushLiteral();
        if (litFrom_ < 0)
            litFrom_ = i_;
        i_ += len;
        atStart_ = false;
        canRepeat_ = true;
    }
    // A token of its own: [i_, i_ + len).
    void part(qsizetype len, Sentence text, bool repeatable) {
        // The pending run ends at i_, so it is flushed before i_ moves; this also keeps the parts
        // in script order. Callers that need atStart_ to be true afterwards set it after this
        // call, because it is cleared here.
        flushLiteral();
        put(i_, i_ + len, std::move(text));
        i_ += len;
        atStart_ = false;
        canRepeat_ = repeatable;
    }
    // Every repetition ends here. One with nothing to repeat is still explained, and only its
    // place is kept for check(). What follows may be repeated again, so "a**" records nothing.
    void repeat(qsizetype len, Sentence text) {
        splitLastChar();
        if (!canRepeat_ && firstBad_ < 0)
            firstBad_ = i_;
        part(len, std::move(text), true);
    }
    // An interval's length from i_ (its opening brace or "\{"), or 0 when none is there.
    qsizetype interval(int* low, int* high) const {
        qsizetype j = i_ + (basic_ ? 2 : 1);
        auto number = [&](int* value) {
            const qsizetype start = j;
            *value = 0;
            // Six digits at most, so the value cannot pass 999999 and overflow. A seventh digit is
            // left standing where a comma or brace is expected, and the result is 0.
            while (j < n_ && isDigit(re_[j]) && j - start < 6)
                *value = *value * 10 + (re_[j++] - '0');
            return j > start;
        };
        const bool hasLow = number(low);
        if (!hasLow)
            *low = -1;
        *high = *low;
        if (j < n_ && re_[j] == ',') {
            ++j;
            if (!number(high))
                *high = -1;
        } else if (!hasLow) {
            return 0;
        }
        // The closing mark has to match the opening one: "\}" in a basic expression, a bare "}" in
        // the others. The length counts both ends, so "{2,5}" gives 5 and "\{2\}" gives 5 too.
        if (basic_) {
            if (j + 1 < n_ && re_[j] == '\\' && re_[j + 1] == '}')
                return j + 2 - i_;
        } else if (j < n_ && re_[j] == '}') {
            return j + 1 - i_;
        }
        return 0;
    }
    // The comma is passed in because the numbers alone do not tell "{3}" from "{3,3}".
    void intervalPart(qsizetype len, int low, int high, bool comma) {
        Sentence text;
        if (!comma)
            text = say(Say::ReIntervalExact).arg(low);
        else if (low < 0)
            text = say(Say::ReIntervalAtMost).arg(high);
        else if (high < 0)
            text = say(Say::ReIntervalAtLeast).arg(low);
        else
            text = say(Say::ReIntervalBetween).arg(low).arg(high);
        repeat(len, text);
    }
    bool bracket() {
        flushLiteral();
        const qsizetype open = i_;
        qsizetype j = i_ + 1;
        const bool negated = j < n_ && re_[j] == '^';
        if (negated)
            ++j;
        put(open, j, say(negated ? Say::ReBracketNot : Say::ReBracket));
        // A "]" in first place, also after "^", is a member of the list: "[]a]" holds "]" and "a".
        // The flag falls after one item.
        bool first = true;
        while (j < n_) {
            const char c = re_[j];
            if (c == ']' && !first) {
                put(j, j + 1, say(Say::ReBracketEnd));
                i_ = j + 1;
                atStart_ = false;
                canRepeat_ = true;
                return true;
            }
            first = false;
            // Inside "[:", "[=" or "[." a "]" does not close the list; only the same mark followed
            // by "]" ends the inner name. For "[:alpha:]" k stops at the second colon and the name
            // is the five bytes between.
            if (c == '[' && j + 1 < n_ &&
                (re_[j + 1] == ':' || re_[j + 1] == '=' || re_[j + 1] == '.')) {
                const char kind = re_[j + 1];
                qsizetype k = j + 2;
                while (k + 1 < n_ && !(re_[k] == kind && re_[k + 1] == ']'))
                    ++k;
                // With no end to the name the list has no end either, so this leaves the loop for
                // the failure below it.
                if (k + 1 >= n_)
                    break;
                const QByteArrayView name = re_.sliced(j + 2, k - j - 2);
                if (kind == ':')
                    put(j, k + 2, classText(name));
                else if (kind == '=')
                    put(j, k + 2, say(Say::ReEquivalence).arg(shown(name)));
                else
                    put(j, k + 2, say(Say::ReCollating).arg(shown(name)));
                j = k + 2;
                continue;
            }
            qsizetype end = charEnd(re_, j);
            QByteArrayView item = re_.sliced(j, end - j);
            // In awk a backslash in a list escapes the next character; in the other syntaxes it is
            // a member like any other. The part still covers the backslash from j, while the
            // sentence shows only the character.
            if (awk_ && c == '\\' && j + 1 < n_) {
                end = charEnd(re_, j + 1);
                item = re_.sliced(j + 1, end - j - 1);
            }
            // A range: an item, "-", an item that is not the list's end.
            if (end + 1 < n_ && re_[end] == '-' && re_[end + 1] != ']') {
                qsizetype hiFrom = end + 1;
                qsizetype hiEnd = charEnd(re_, hiFrom);
                if (awk_ && re_[hiFrom] == '\\' && hiFrom + 1 < n_) {
                    ++hiFrom;
                    hiEnd = charEnd(re_, hiFrom);
                }
                put(j, hiEnd,
                    caseNote(say(Say::ReRange)
                                 .arg(shown(item), shown(re_.sliced(hiFrom, hiEnd - hiFrom)))));
                j = hiEnd;
                continue;
            }
            put(j, end, caseNote(say(Say::ReBracketChar).arg(shown(item))));
            j = end;
        }
        // Reached when the text ends before the closing "]". The failure is reported at once, at
        // the opening bracket, and as run() stops on false, check() is not asked.
        if (bad_ < 0)
            bad_ = open;
        return sink_.fail(from_[std::size_t(open)], say(Say::ReErrBracket));
    }
    Sentence classText(QByteArrayView name) const {
        struct Class {
            const char* name;
            Say say;
        };
        static const Class classes[] = {
            {"alpha", Say::ClassAlpha}, {"digit", Say::ClassDigit}, {"alnum", Say::ClassAlnum},
            {"upper", Say::ClassUpper}, {"lower", Say::ClassLower}, {"space", Say::ClassSpace},
            {"blank", Say::ClassBlank}, {"punct", Say::ClassPunct}, {"print", Say::ClassPrint},
            {"graph", Say::ClassGraph}, {"cntrl", Say::ClassCntrl}, {"xdigit", Say::ClassXdigit},
        };
        for (const Class& c : classes)
            if (name == QByteArrayView(c.name)) {
                Sentence text = say(c.say);
                // With case ignored, upper and lower take in letters of both cases, so these two
                // classes alone need the note.
                if (read_.ignoreCase && (c.say == Say::ClassUpper || c.say == Say::ClassLower))
                    text += say(Say::ReIgnoreCase);
                return text;
            }
        // An unknown name does not stop the scan. The part says so, and the failure itself comes
        // from the library in check().
        return say(Say::ReErrClass);
    }
    // Handles a backslash and what follows. The order matters: operators of the syntax first, then
    // back references, then the letters the tools share, and last the escapes that belong to one
    // tool.
    bool escape() {
        if (i_ + 1 >= n_) {
            bad_ = i_;
            return sink_.fail(from_[std::size_t(i_)], say(Say::ReErrBackslash));
        }
        const char d = re_[i_ + 1];
        if (basic_) {
            switch (d) {
            case '(':
                return groupOpen(2);
            case ')':
                return groupClose(2);
            case '|':
                part(2, say(Say::ReAlternation), false);
                // A new branch begins, where "*", "\+" and "\?" are characters and "^" is an
                // anchor again. part() has just cleared the flag, so this must follow it.
                atStart_ = true;
                return true;
            case '{': {
                int low = 0, high = 0;
                const qsizetype len = interval(&low, &high);
                // No well-formed interval follows. The place is kept and the scan goes on, leaving
                // the verdict to the library.
                if (len == 0) {
                    if (bad_ < 0)
                        bad_ = i_;
                    part(2, say(Say::ReErrInterval), false);
                    return true;
                }
                intervalPart(len, low, high, re_.sliced(i_, len).contains(','));
                return true;
            }
            case '}':
                part(2, say(Say::ReChar).arg(QStringLiteral("}")), true);
                return true;
            case '+':
                // With nothing before it in the branch, "\+" stands for the character itself.
                if (atStart_)
                    part(2, say(Say::ReChar).arg(QStringLiteral("+")), true);
                else
                    repeat(2, say(Say::ReBasicPlus));
                return true;
            case '?':
                if (atStart_)
                    part(2, say(Say::ReChar).arg(QStringLiteral("?")), true);
                else
                    repeat(2, say(Say::ReBasicQuestion));
                return true;
            default:
                break;
            }
        } else if (d == '(' || d == ')' || d == '|' || d == '{' || d == '}' || d == '+' ||
                   d == '?') {
            // Here the backslash has the opposite effect to a basic expression: it turns the
            // operator into a plain character, which can be repeated.
            part(2, say(Say::ReEscapedOperator).arg(QChar::fromLatin1(d)), true);
            return true;
        }
        if (isDigit(d) && d != '0' && !awk_) {
            const int n = d - '0';
            // closed_ is the highest group already closed. In "\(a\1\)" it is still 0 when "\1" is
            // read, so the reference is marked as suspect. An earlier suspect keeps its place.
            if (n > closed_ && bad_ < 0)
                bad_ = i_;
            part(2, say(Say::ReBackReference).arg(n), true);
            return true;
        }
        switch (d) {
        case 'w':
            part(2, caseNote(say(Say::ReWordChar)), true);
            return true;
        case 'W':
            part(2, say(Say::ReNotWordChar), true);
            return true;
        case 's':
            part(2, say(Say::ReSpaceChar), true);
            return true;
        case 'S':
            part(2, say(Say::ReNotSpaceChar), true);
            return true;
        case 'B':
            part(2, say(Say::ReNotWordBoundary), false);
            return true;
        case '<':
            part(2, say(Say::ReWordStart), false);
            return true;
        case '>':
            part(2, say(Say::ReWordEnd), false);
            return true;
        case '`':
        case '\'': {
            // sed's addresses (not its s) let M take these at each line, as ^ and $.
            const QString note = !read_.multiline  ? QString()
                                 : read_.inAddress ? say(Say::SedAddressBufferNote)
                                                   : say(Say::ReBufferNoteM);
            part(2, say(d == '`' ? Say::ReBufferStart : Say::ReBufferEnd) + note, false);
            return true;
        }
        default:
            break;
        }
        // Must come before the test for "b": in awk "\b" is a backspace and "\y" the word
        // boundary.
        if (awk_)
            return awkEscape(d);
        if (d == 'b') {
            part(2, say(Say::ReWordBoundary), false);
            return true;
        }
        if (read_.tool == Tool::Sed) {
            const char* named = "ntrfva";
            // strchr() also finds the terminating NUL, so the test of d keeps a NUL byte in the
            // script from indexing past the table. The sentences stand in the same order as the
            // letters.
            if (const char* k = std::strchr(named, d); k && d) {
                static const Say says[] = {Say::EscNewline,  Say::EscTab,         Say::EscReturn,
                                           Say::EscFormFeed, Say::EscVerticalTab, Say::EscBell};
                part(2, say(says[k - named]), true);
                return true;
            }
            // "\x" takes up to two digits, "\d" and "\o" up to three, and "\c" exactly one byte.
            // "\x41" ends with len 4. When no digit follows, len stays 2 and the escape is treated
            // as an ordinary escaped character below.
            if ((d == 'd' || d == 'o' || d == 'x' || d == 'c') && i_ + 2 < n_) {
                qsizetype len = 2;
                if (d == 'c') {
                    len = 3;
                } else {
                    const int max = d == 'x' ? 2 : 3;
                    while (len - 2 < max && i_ + len < n_ &&
                           (d == 'x' ? std::isxdigit(uchar(re_[i_ + len])) != 0
                                     : isDigit(re_[i_ + len])))
                        ++len;
                }
                if (len > 2) {
                    part(len, say(Say::EscCode).arg(shown(re_.sliced(i_, len))), true);
                    return true;
                }
            }
        }
        // The length comes from charEnd(), since the escaped character may have several bytes and
        // must not be split between two parts.
        const qsizetype end = charEnd(re_, i_ + 1);
        part(end - i_,
             caseNote(say(Say::ReEscapedChar).arg(shown(re_.sliced(i_ + 1, end - i_ - 1)))), true);
        return true;
    }
    bool awkEscape(char d) {
        if (d == 'y') {
            part(2, say(Say::ReWordBoundary), false);
            return true;
        }
        const char* named = "ntrfvab";
        if (const char* k = std::strchr(named, d); k && d) {
            static const Say says[] = {Say::EscNewline,  Say::EscTab,         Say::EscReturn,
                                       Say::EscFormFeed, Say::EscVerticalTab, Say::EscBell,
                                       Say::EscBackspace};
            part(2, say(says[k - named]), true);
            return true;
        }
        qsizetype len = 2;
        if (d >= '0' && d <= '7') {
            // The first octal digit is already in len, so the bound of 4 allows three digits:
            // "\101" is one part, and in "\1012" the "2" is a character after it.
            while (len < 4 && i_ + len < n_ && re_[i_ + len] >= '0' && re_[i_ + len] <= '7')
                ++len;
            part(len, say(Say::EscCode).arg(shown(re_.sliced(i_, len))), true);
            return true;
        }
        if (d == 'x') {
            while (len < 4 && i_ + len < n_ && std::isxdigit(uchar(re_[i_ + len])))
                ++len;
            if (len > 2) {
                part(len, say(Say::EscCode).arg(shown(re_.sliced(i_, len))), true);
                return true;
            }
        }
        const qsizetype end = charEnd(re_, i_ + 1);
        part(end - i_,
             caseNote(say(Say::ReEscapedChar).arg(shown(re_.sliced(i_ + 1, end - i_ - 1)))), true);
        return true;
    }
    bool groupOpen(qsizetype len) {
        // Groups are numbered by their opening parenthesis, so the count goes up before the number
        // is used.
        ++groups_;
        open_.push_back({i_, groups_});
        part(len, say(Say::ReGroupOpen).arg(groups_), false);
        // A "*" straight after "\(" in a basic expression is a character, and a "^" there is an
        // anchor.
        atStart_ = true;
        return true;
    }
    bool groupClose(qsizetype len) {
        if (open_.empty()) {
            // ERE's unmatched ")" is a character for sed (RE_UNMATCHED_RIGHT_PAREN_ORD).
            if (bad_ < 0)
                bad_ = i_;
            part(len, say(Say::ReChar).arg(QStringLiteral(")")), true);
            return true;
        }
        // Inner groups close first: in "((a)b)" group 2 closes, then group 1, and the maximum
        // keeps closed_ at 2.
        closed_ = std::max(closed_, open_.back().second);
        open_.pop_back();
        part(len, say(Say::ReGroupClose), true);
        return true;
    }
    // Whether a BRE "$" at i_ is an anchor: at the end, or before "\)" or "\|".
    bool basicDollarAnchors() const {
        return i_ + 1 == n_ ||
               (i_ + 2 < n_ && re_[i_ + 1] == '\\' && (re_[i_ + 2] == ')' || re_[i_ + 2] == '|'));
    }
    // Reads the one token at i_. False means the sink has been given a failure; a token that is
    // only suspect returns true.
    bool token() {
        const char c = re_[i_];
        switch (c) {
        case '\\':
            return escape();
        case '[':
            return bracket();
        case '.':
            part(1, say(Say::ReAnyChar), true);
            return true;
        case '*':
            if (basic_ && atStart_) {
                part(1, say(Say::ReBasicLiteralStar), true);
            } else if (!basic_ && !canRepeat_ && read_.tool != Tool::Sed) {
                part(1, say(Say::ReLiteralLeadingOp).arg(QStringLiteral("*")), true);
            } else {
                // For sed this is reached even with nothing to repeat. repeat() then records the
                // place, which check() uses if the library refuses the expression.
                repeat(1, say(Say::ReStar));
            }
            return true;
        case '^':
            if (basic_ && !atStart_)
                part(1, say(Say::ReBasicLiteralCaret), true);
            else {
                part(1,
                     say(awk_              ? Say::ReStringStart
                         : read_.multiline ? Say::ReLineStartMultiline
                                           : Say::ReLineStart),
                     false);
                // After an anchoring "^" in a basic expression the branch has still not begun, so
                // in "^*" the star is a character.
                atStart_ = basic_;
            }
            return true;
        case '$':
            if (basic_ && !basicDollarAnchors())
                part(1, say(Say::ReBasicLiteralDollar), true);
            else
                part(1,
                     say(awk_              ? Say::ReStringEnd
                         : read_.multiline ? Say::ReLineEndMultiline
                                           : Say::ReLineEnd),
                     false);
            return true;
        default:
            break;
        }
        if (basic_) {
            // These operate in a basic expression only with a backslash, which escape() deals
            // with.
            if (c == '+' || c == '?' || c == '|' || c == '(' || c == ')' || c == '{' || c == '}') {
                part(1, say(Say::ReBasicLiteralOperator).arg(QChar::fromLatin1(c)), true);
                return true;
            }
        } else {
            switch (c) {
            case '+':
            case '?':
                // grep and awk take a leading operator as a character; for sed it is a repetition
                // with nothing before it.
                if (!canRepeat_ && read_.tool != Tool::Sed)
                    part(1, say(Say::ReLiteralLeadingOp).arg(QChar::fromLatin1(c)), true);
                else
                    repeat(1, say(c == '+' ? Say::RePlus : Say::ReQuestion));
                return true;
            case '|':
                part(1, say(Say::ReAlternation), false);
                atStart_ = true;
                return true;
            case '(':
                return groupOpen(1);
            case ')':
                return groupClose(1);
            case '{': {
                int low = 0, high = 0;
                // Outside sed, a "{" with nothing before it is not even tried as an interval and
                // stays a plain brace.
                const qsizetype len =
                    canRepeat_ || read_.tool == Tool::Sed ? interval(&low, &high) : 0;
                if (len == 0) {
                    // Only for sed is a malformed interval a suspect; for the others the brace is
                    // simply a character.
                    if (read_.tool == Tool::Sed && bad_ < 0)
                        bad_ = i_;
                    part(1, say(Say::ReLiteralBrace), true);
                    return true;
                }
                intervalPart(len, low, high, re_.sliced(i_, len).contains(','));
                return true;
            }
            default:
                break;
            }
        }
        plain(charEnd(re_, i_) - i_);
        return true;
    }
    // What glibc says of the whole, blamed on the token that made it fail where one did.
    bool check() {
        // Works on a copy. The respelling for awk must not touch re_, whose offsets have to keep
        // matching from_ and to_.
        QByteArray text = re_.toByteArray();
        if (awk_) {
            // gawk reads its own escapes before the library sees the expression.
            text.replace("\\y", "\\b");
            // Octal and hex escapes become "xx", as glibc would take "\1" for a back reference.
            // Only whether the text compiles matters here, so what the characters are is of no
            // account.
            for (qsizetype k = 0; k + 1 < text.size(); ++k) {
                if (text[k] == '\\' && (isDigit(text[k + 1]) || text[k + 1] == 'x')) {
                    text[k] = 'x';
                    text[k + 1] = 'x';
                }
                // Skips the escaped byte, so that in "\\1" the second backslash is not taken for
                // the start of "\1".
                if (text[k] == '\\')
                    ++k;
            }
        }
        // gawk's own copy of the library takes a range by its code points.
        if (awk_)
            text = gawkRangesSpelled(text);
        const char* error = compileError(text, syntaxBits(read_));
        if (!error)
            return true;
        // The first suspect token goes before a repetition without an operand, and with neither
        // the start of the expression is blamed. For an unmatched "(" the innermost group still
        // open is a better place than either.
        qsizetype at = bad_ >= 0 ? bad_ : firstBad_ >= 0 ? firstBad_ : 0;
        if (std::strcmp(error, "Unmatched ( or \\(") == 0 && !open_.empty())
            at = open_.back().first;
        // n_ is at least 1 here, because regexExplain() returns early for an empty expression.
        return sink_.fail(from_[std::size_t(std::min(at, n_ - 1))], compileErrorText(error));
    }

    QByteArrayView re_;
    // One entry for each byte of re_: where it starts and ends in the script. These are
    // references, so the caller's vectors must outlive the scan.
    const std::vector<qsizetype>& from_;
    const std::vector<qsizetype>& to_;
    RegexRead read_;
    Sink& sink_;
    qsizetype n_;
    qsizetype i_ = 0;
    // Start of the run of plain characters not yet given to the sink, or -1 when there is none.
    qsizetype litFrom_ = -1;
    bool basic_;
    bool awk_;
    // Whether a branch of the expression is just beginning; only basic expressions read it.
    bool atStart_ = true;
    // Whether something stands before i_ that a repetition can apply to. It is false at the start
    // and after an anchor, an opening group or an alternation.
    bool canRepeat_ = false;
    int groups_ = 0;
    int closed_ = 0;
    std::vector<std::pair<qsizetype, int>> open_; // open groups: where, number
    qsizetype bad_ = -1;                          // a token the library may refuse
    qsizetype firstBad_ = -1;                     // a repetition with nothing before it
};

} // namespace

// gawk's own copy of the regex code takes a range of a bracket expression as the code points
// between its ends; glibc takes it by the locale's collation, which C.UTF-8 refuses for
// characters past ASCII. A range with such an end is written out as its characters (ASCII ones
// escaped, which gawk's lists allow). A range past RangeLimit characters is left to glibc.
QByteArray gawkRangesSpelled(QByteArrayView p) {
    constexpr char32_t RangeLimit = 0x10000;
    QByteArray out;
    qsizetype i = 0;
    while (i < p.size()) {
        // An escaped "[" opens no list, so the pair is copied whole before the bracket is looked
        // for.
        if (p[i] == '\\' && i + 1 < p.size()) {
            out += p.sliced(i, 2);
            i += 2;
            continue;
        }
        if (p[i] != '[') {
            out += p[i++];
            continue;
        }
        out += p[i++];
        if (i < p.size() && p[i] == '^')
            out += p[i++];
        bool first = true;
        while (i < p.size() && (first || p[i] != ']')) {
            first = false;
            if (p[i] == '[' && i + 1 < p.size() &&
                (p[i + 1] == ':' || p[i + 1] == '=' || p[i + 1] == '.')) {
                // A named class, equivalence or collating element is copied as it stands, since
                // its "]" must not end the list. Without an end, std::min() stops the copy at the
                // end of the text.
                const char kind = p[i + 1];
                qsizetype k = i + 2;
                while (k + 1 < p.size() && !(p[k] == kind && p[k + 1] == ']'))
                    ++k;
                const qsizetype end = std::min(k + 2, p.size());
                out += p.sliced(i, end - i);
                i = end;
                continue;
            }
            // An item: a character, or one escaped.
            const auto item = [&](qsizetype at, qsizetype* next) {
                if (p[at] == '\\' && at + 1 < p.size())
                    ++at;
                int len = 1;
                const char32_t c = utf8At(p, at, &len);
                *next = at + len;
                return c;
            };
            qsizetype afterLow = i;
            const char32_t low = item(i, &afterLow);
            if (afterLow + 1 < p.size() && p[afterLow] == '-' && p[afterLow + 1] != ']') {
                qsizetype afterHigh = afterLow + 1;
                const char32_t high = item(afterLow + 1, &afterHigh);
                const bool wide =
                    low != char32_t(-1) && high != char32_t(-1) && (low >= 0x80 || high >= 0x80);
                // Only a range with an end past ASCII and with both ends readable is written out.
                // One from U+00E0 to U+00E9 becomes ten characters. A range in reverse order or
                // one too long is copied unchanged below.
                if (wide && low <= high && high - low < RangeLimit) {
                    for (char32_t c = low; c <= high; ++c) {
                        // A range that starts in ASCII may run over "]", "\" or "^", which would
                        // change the list if they stood there bare.
                        if (c < 0x80)
                            out += '\\';
                        utf8Append(&out, c);
                    }
                    i = afterHigh;
                    continue;
                }
                out += p.sliced(i, afterHigh - i);
                i = afterHigh;
                continue;
            }
            out += p.sliced(i, afterLow - i);
            i = afterLow;
        }
        // Copies the closing "]"; a list that never ends has none to copy.
        if (i < p.size())
            out += p[i++];
    }
    return out;
}

bool regexExplain(QByteArrayView re, const std::vector<qsizetype>& from,
                  const std::vector<qsizetype>& to, const RegexRead& read, Sink& sink,
                  int* groups) {
    // Set first, so the caller finds 0 also for an empty expression and for a scan that fails
    // early.
    if (groups)
        *groups = 0;
    // An empty expression has no parts and no places; from.front() and to.back() below need at
    // least one byte.
    if (re.isEmpty())
        return true;
    // The sink hears of the expression before it is scanned, so it knows of those that turn out to
    // be invalid too.
    sink.regexFound({re.toByteArray(), from.front(), to.back(), read});
    return RegexScan(re, from, to, read, sink).run(groups);
}

// For an expression that stands unbroken in the script: byte k lies at [at + k, at + k + 1), so
// with at = 5 the third byte is [7, 8).
bool regexExplainAt(QByteArrayView re, qsizetype at, const RegexRead& read, Sink& sink,
                    int* groups) {
    std::vector<qsizetype> from(std::size_t(re.size()));
    std::vector<qsizetype> to(std::size_t(re.size()));
    for (qsizetype k = 0; k < re.size(); ++k) {
        from[std::size_t(k)] = at + k;
        to[std::size_t(k)] = at + k + 1;
    }
    return regexExplain(re, from, to, read, sink, groups);
}

} // namespace ruvex::explain
