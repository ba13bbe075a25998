/*
 * Explains a sed script in one pass, giving the sink a sentence for each piece it recognises and
 * stopping at the first error. sedExplain() runs a SedScan, whose loop calls command() for
 * addresses, an optional "!", the command letter and its arguments. The methods share the cursor
 * p_, and each leaves it where the next has to begin. Regular expressions are unescaped by
 * regexTo(), which keeps the script place of each byte, and handed to regexExplain(). Open blocks
 * and jumps to labels are collected on the way and settled after the last command, because a label
 * may stand after the jump.
 */
#include "run/explaininternal.h"
#include "run/explaintext.h"

#include <QSet>
#include <cstring>

namespace ruvex::explain {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Line ends are left out on purpose, as they end a command where blanks do not.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// GNU sed's reading of a script (compile.c): commands one after another, each ended by a line
// end, ";", "}" or "#".
class SedScan {
public:
    // Only the syntax and the tool are fixed for the whole script; the flags in read_ are set for
    // one expression at a time and put back.
    SedScan(QByteArrayView script, const ExplainDialect& dialect, Sink& sink)
        : s_(script), n_(script.size()), sink_(sink) {
        read_.syntax = dialect.extended ? RegexSyntax::Extended : RegexSyntax::Basic;
        read_.tool = ExplainDialect::Tool::Sed;
    }

    // The first two bytes must be followed by a line end or by nothing: "#no" is an ordinary
    // comment. p_ then stands at the line end, which the loop skips.
    bool run() {
        // "#n" alone on the first line is -n.
        if (n_ >= 2 && s_[0] == '#' && s_[1] == 'n' && (n_ == 2 || s_[2] == '\n')) {
            sink_.add(0, 2, ExplainKind::Option, say(Say::SedHashN));
            p_ = 2;
        }
        for (;;) {
            // Between commands line ends and carriage returns count as space; inside a command
            // they do not.
            skipSpace(true);
            if (p_ >= n_)
                break;
            const char c = s_[p_];
            if (c == ';') {
                sink_.add(p_, p_ + 1, ExplainKind::Separator, say(Say::SedSemicolon));
                ++p_;
                continue;
            }
            // A comment yields no part. skipLine() stops at the line end, which the next round
            // skips.
            if (c == '#') {
                skipLine();
                continue;
            }
            if (!command())
                return false;
        }
        // Blocks nest, so the last entry is the innermost "{" still open, and that is the one
        // reported.
        if (!blocks_.empty())
            return sink_.fail(blocks_.back(), say(Say::SedErrUnmatchedOpen));
        // This has to wait for the end of the script, as "b end" may come before ":end". The place
        // kept with the jump puts the error on the name in the command.
        for (const auto& [label, at] : jumps_)
            if (!labels_.contains(label))
                return sink_.fail(at, say(Say::SedErrNoLabel).arg(shown(label)));
        return true;
    }

private:
    void skipSpace(bool lines) {
        while (p_ < n_ && (isBlank(s_[p_]) || (lines && (s_[p_] == '\n' || s_[p_] == '\r'))))
            ++p_;
    }
    void skipLine() {
        while (p_ < n_ && s_[p_] != '\n')
            ++p_;
    }
    // Moves over digits and may move over none. Callers compare p_ with where it was to tell a
    // missing number.
    qsizetype number() {
        while (p_ < n_ && isDigit(s_[p_]))
            ++p_;
        return p_;
    }
    // An address regex from its delimiter's place: the delimiter itself is a character of the
    // expression where escaped, and "\n" a newline.
    bool regexTo(char delim, qsizetype* end, bool* empty, int* groups) {
        QByteArray re;
        std::vector<qsizetype> from, to;
        qsizetype j = p_;
        while (j < n_ && s_[j] != delim) {
            // A bare line end cannot stand in the expression, so it is treated as a missing
            // delimiter.
            if (s_[j] == '\n')
                break;
            if (s_[j] == '\\' && j + 1 < n_) {
                // Both script bytes become one byte of the expression that covers both places. In
                // "/a\/b/" the expression is "a/b", and its "/" has the place [2, 4).
                if (s_[j + 1] == delim && delim != '\n') {
                    re += delim;
                    from.push_back(j);
                    to.push_back(j + 2);
                    j += 2;
                    continue;
                }
                // A backslash before a real line end becomes the two characters "\n". Both get the
                // same place, so the explanation shows them as one part over the two script bytes.
                if (s_[j + 1] == '\n') {
                    re += "\\n";
                    from.insert(from.end(), {j, j});
                    to.insert(to.end(), {j + 2, j + 2});
                    j += 2;
                    continue;
                }
                // The pair is taken together, so that in "\\/" the second backslash does not
                // escape the delimiter.
                re += s_[j];
                re += s_[j + 1];
                from.insert(from.end(), {j, j + 1});
                to.insert(to.end(), {j + 1, j + 2});
                j += 2;
                continue;
            }
            re += s_[j];
            from.push_back(j);
            to.push_back(j + 1);
            ++j;
        }
        // False without a word to the sink: the caller knows whether an address or an s is
        // unfinished. When regexExplain() fails the sink already has its error, and callers tell
        // the two apart with sink_.failed().
        if (j >= n_ || s_[j] != delim)
            return false;
        *empty = re.isEmpty();
        if (!regexExplain(re, from, to, read_, sink_, groups))
            return false;
        *end = j;
        return true;
    }
    // p_ stands just after the opening delimiter and open is where the address began, so the first
    // part is "/" or a backslash with its own delimiter.
    bool regexAddress(qsizetype open, char delim) {
        qsizetype end = 0;
        bool empty = false;
        int groups = 0;
        const qsizetype flagsAt = [&] {
            // The flags change how the expression reads: read them first.
            qsizetype j = p_;
            // Steps over a backslash together with the next byte, as regexTo() does, so both agree
            // on where the expression ends. j may go past the end of an unfinished script; the
            // loop over the flags checks for that.
            while (j < n_ && s_[j] != delim && s_[j] != '\n')
                j += s_[j] == '\\' ? 2 : 1;
            return j + 1;
        }();
        // The flags hold for this expression alone, so the state is put back on success and on
        // failure.
        RegexRead saved = read_;
        read_.inAddress = true;
        for (qsizetype j = flagsAt; j < n_ && (s_[j] == 'I' || s_[j] == 'M'); ++j)
            (s_[j] == 'I' ? read_.ignoreCase : read_.multiline) = true;
        sink_.add(open, p_, ExplainKind::Address, say(Say::SedRegexAddressOpen));
        if (!regexTo(delim, &end, &empty, &groups)) {
            read_ = saved;
            // An error already reported inside the expression is kept; only a missing delimiter is
            // worded here.
            return sink_.failed() ? false : sink_.fail(open, say(Say::SedErrUnterminatedAddress));
        }
        read_ = saved;
        sink_.add(end, end + 1, ExplainKind::Address,
                  say(Say::SedRegexAddressClose) + (empty ? say(Say::SedEmptyRegex) : QString()));
        p_ = end + 1;
        // The second look at the flags: the first set how the expression was read, this one gives
        // them their parts, now in script order.
        while (p_ < n_ && (s_[p_] == 'I' || s_[p_] == 'M')) {
            sink_.add(p_, p_ + 1, ExplainKind::Flag,
                      say(s_[p_] == 'I' ? Say::SedAddressI : Say::SedAddressM));
            ++p_;
        }
        return true;
    }
    // One address at p_; *kind: 0 none, 1 a line number (the value in *line), 2 another.
    bool address(int* kind, long* line) {
        *kind = 0;
        if (p_ >= n_)
            return true;
        const char c = s_[p_];
        const qsizetype from = p_;
        if (isDigit(c)) {
            number();
            *line = s_.sliced(from, p_ - from).toLong();
            // "first~step" gets kind 2, so "0~4" is not taken for the line number 0, which
            // addresses() refuses in most places. A step that is missing or 0 has its own
            // sentence.
            if (p_ < n_ && s_[p_] == '~') {
                ++p_;
                const qsizetype stepAt = p_;
                number();
                const long step = s_.sliced(stepAt, p_ - stepAt).toLong();
                sink_.add(from, p_, ExplainKind::Address,
                          step <= 0 ? say(Say::SedAddressStepZero).arg(*line)
                                    : say(Say::SedAddressStep).arg(*line).arg(step));
                *kind = 2;
                return true;
            }
            sink_.add(from, p_, ExplainKind::Address,
                      *line == 0 ? say(Say::SedAddressZero) : say(Say::SedAddressLine).arg(*line));
            *kind = 1;
            return true;
        }
        if (c == '$') {
            ++p_;
            sink_.add(from, p_, ExplainKind::Address, say(Say::SedAddressLast));
            *kind = 2;
            return true;
        }
        if (c == '/') {
            ++p_;
            *kind = 2;
            return regexAddress(from, '/');
        }
        // With a backslash the next byte becomes the delimiter, as in "\,usr/bin,". A line end or
        // another backslash cannot serve as one.
        if (c == '\\') {
            if (p_ + 1 >= n_ || s_[p_ + 1] == '\n' || s_[p_ + 1] == '\\')
                return sink_.fail(from, say(Say::SedErrUnexpectedChar).arg(QStringLiteral("\\")));
            const char delim = s_[p_ + 1];
            p_ += 2;
            *kind = 2;
            return regexAddress(from, delim);
        }
        // No address here is no error: kind stays 0 and nothing is consumed, which tells the
        // caller that the command letter comes next.
        return true;
    }
    // Reads up to two addresses and counts them, so command() can refuse commands that take fewer.
    // "$p" gives 1, "2,5p" gives 2 and a bare "p" gives 0.
    bool addresses(int* count) {
        *count = 0;
        const qsizetype first = p_;
        int kind = 0;
        long line = -1;
        if (!address(&kind, &line))
            return false;
        if (kind == 0)
            return true;
        *count = 1;
        const bool zero = kind == 1 && line == 0;
        skipSpace(false);
        if (p_ < n_ && s_[p_] == ',') {
            const qsizetype comma = p_++;
            skipSpace(false);
            *count = 2;
            // "addr,+N" and "addr,~N" need a number and are valid only as a second address, so
            // they are read here and not in address().
            if (p_ < n_ && (s_[p_] == '+' || s_[p_] == '~')) {
                const char how = s_[p_];
                const qsizetype from = p_++;
                const qsizetype digits = p_;
                number();
                if (p_ == digits)
                    return sink_.fail(from,
                                      say(Say::SedErrUnexpectedChar).arg(QChar::fromLatin1(how)));
                const long value = s_.sliced(digits, p_ - digits).toLong();
                sink_.add(comma, comma + 1, ExplainKind::Address, say(Say::SedRangeComma));
                sink_.add(from, p_, ExplainKind::Address,
                          how == '+' ? say(Say::SedRangePlus).arg(value)
                                     : say(Say::SedRangeTilde).arg(value));
                if (zero)
                    return sink_.fail(first, say(Say::SedErrLineZero));
                return true;
            }
            const qsizetype second = p_;
            int secondKind = 0;
            long secondLine = 0;
            // Goes out before the second address is read, so that the parts stay in script order.
            sink_.add(comma, comma + 1, ExplainKind::Address,
                      zero ? say(Say::SedRangeCommaZero) : say(Say::SedRangeComma));
            if (!address(&secondKind, &secondLine))
                return false;
            if (secondKind == 0)
                return sink_.fail(comma, say(Say::SedErrUnexpectedChar).arg(QStringLiteral(",")));
            // Looks at the first byte of the second address, because kind 2 also covers "$" and
            // steps, which do not allow a start at 0.
            if (zero && !(s_[second] == '/' || s_[second] == '\\'))
                return sink_.fail(first, say(Say::SedErrLineZero));
            return true;
        }
        if (zero)
            return sink_.fail(first, say(Say::SedErrLineZero));
        return true;
    }
    // After a command: blanks, then the line's end, ";", "}" or "#".
    bool endOfCommand() {
        // Only checks and does not consume the end: run() takes the ";", the "#" or the line end,
        // and a "}" is read as the next command.
        skipSpace(false);
        // A CR is no line end to sed: a script with CR LF ends is refused here.
        if (p_ >= n_ || s_[p_] == '\n' || s_[p_] == ';' || s_[p_] == '}' || s_[p_] == '#')
            return true;
        return sink_.fail(p_, say(Say::SedErrExtra));
    }
    // A label: up to a blank, ";", "}" or the line's end (a CR is in it). What follows a
    // blank is the next command, with no ";" between.
    QByteArray label(qsizetype* from) {
        // May return an empty name. ":" refuses one, while b, t and T take it as a jump to the end
        // of the script.
        skipSpace(false);
        *from = p_;
        while (p_ < n_ && s_[p_] != '\n' && s_[p_] != ';' && s_[p_] != '}' && !isBlank(s_[p_]))
            ++p_;
        return s_.sliced(*from, p_ - *from).toByteArray();
    }
    // The rest of the line, as the file name of r, w and the others.
    bool restOfLine(ExplainKind kind, Sentence text, bool needed, qsizetype cmd) {
        skipSpace(false);
        const qsizetype from = p_;
        // Takes everything up to the line end, so in "w out;p" the file is "out;p" and no command
        // follows on that line.
        skipLine();
        if (p_ == from) {
            // The file commands cannot do without a name, while e is complete by itself, so the
            // caller decides.
            if (needed)
                return sink_.fail(cmd, say(Say::SedErrNoFileName));
            return true;
        }
        sink_.add(from, p_, kind, std::move(text));
        return true;
    }
    // The text of a, i and c: GNU's one-liner, or "\" and the lines that follow, each but the
    // last ending in "\".
    bool text(qsizetype cmd) {
        skipSpace(false);
        if (p_ >= n_ || s_[p_] == '\n')
            return sink_.fail(cmd, say(Say::SedErrExpectedBackslash));
        // A backslash with only blanks before the line end moves the text to the next line.
        // Otherwise the text starts on this line, and the backslash is just marked.
        if (s_[p_] == '\\') {
            const qsizetype bs = p_++;
            skipSpace(false);
            if (p_ < n_ && s_[p_] == '\n') {
                sink_.add(bs, bs + 1, ExplainKind::Command, say(Say::SedTextBackslash));
                ++p_;
            } else {
                sink_.add(bs, bs + 1, ExplainKind::Command, say(Say::SedTextBackslashSameLine));
            }
        }
        for (;;) {
            const qsizetype from = p_;
            skipLine();
            qsizetype k = 0;
            // Backslashes at the end of the line pair up, and only an odd one is left to escape
            // the line end. One of them makes the text go on; with two, the text ends in a
            // backslash and stops there.
            for (qsizetype j = p_ - 1; j >= from && s_[j] == '\\'; --j)
                ++k;
            const bool goesOn = k % 2 == 1 && p_ < n_;
            if (p_ > from)
                sink_.add(from, p_, ExplainKind::Text,
                          goesOn ? say(Say::SedTextLineGoesOn) : say(Say::SedTextLine));
            if (!goesOn)
                return true;
            // Steps over the escaped line end to the next line of text. At the last line p_ stays
            // on the line end, which run() skips.
            ++p_;
        }
    }
    // The replacement of s up to its delimiter.
    bool replacement(char delim, int groups, qsizetype cmd, bool regexEmpty) {
        qsizetype litFrom = -1;
        // The literal runs up to p_, so this must be called before p_ moves over what ended it.
        const auto flush = [&] {
            if (litFrom >= 0)
                sink_.add(litFrom, p_, ExplainKind::Replacement,
                          say(Say::SedReplLiteral).arg(shown(s_.sliced(litFrom, p_ - litFrom))));
            litFrom = -1;
        };
        // On success p_ is left on the closing delimiter, which substitute() explains. The
        // failures for a missing end point at the command, not at the place where the text ran
        // out.
        while (p_ < n_ && s_[p_] != delim) {
            const char c = s_[p_];
            if (c == '\n') {
                flush();
                return sink_.fail(cmd, say(Say::SedErrUnterminatedS));
            }
            if (c == '&') {
                flush();
                sink_.add(p_, p_ + 1, ExplainKind::Replacement, say(Say::SedReplAmpersand));
                ++p_;
                continue;
            }
            if (c != '\\') {
                if (litFrom < 0)
                    litFrom = p_;
                p_ = charEnd(s_, p_);
                continue;
            }
            flush();
            if (p_ + 1 >= n_)
                return sink_.fail(cmd, say(Say::SedErrUnterminatedS));
            const char d = s_[p_ + 1];
            Sentence text;
            qsizetype len = 2;
            if (isDigit(d)) {
                const int ref = d - '0';
                // Only groups of the expression just read can be named: "s/\(a\)/\2/" fails with 2
                // > 1. An empty expression stands for the last one used, whose groups are not
                // known here, so any number is let through.
                if (ref > groups && !regexEmpty)
                    return sink_.fail(p_, say(Say::SedErrReference).arg(ref));
                text = ref == 0 ? say(Say::SedReplAmpersand) : say(Say::SedReplGroup).arg(ref);
            } else if (d == '\n') {
                // A line end is allowed in the replacement only behind a backslash; a bare one
                // failed above.
                text = say(Say::SedReplNewlineEscaped);
            } else if (d == delim) {
                text = say(Say::SedReplDelimiter).arg(QChar::fromLatin1(d));
            } else {
                switch (d) {
                case 'n':
                    text = say(Say::EscNewline);
                    break;
                case 't':
                    text = say(Say::EscTab);
                    break;
                case 'r':
                    text = say(Say::EscReturn);
                    break;
                case 'f':
                    text = say(Say::EscFormFeed);
                    break;
                case 'v':
                    text = say(Say::EscVerticalTab);
                    break;
                case 'a':
                    text = say(Say::EscBell);
                    break;
                case 'L':
                    text = say(Say::SedReplLower);
                    break;
                case 'U':
                    text = say(Say::SedReplUpper);
                    break;
                case 'l':
                    text = say(Say::SedReplLowerOne);
                    break;
                case 'u':
                    text = say(Say::SedReplUpperOne);
                    break;
                case 'E':
                    text = say(Say::SedReplEnd);
                    break;
                case '&':
                    text = say(Say::SedReplLiteral).arg(QStringLiteral("&"));
                    break;
                default: {
                    // The escaped character may have several bytes, so len grows to keep it in one
                    // part.
                    const qsizetype end = charEnd(s_, p_ + 1);
                    len = end - p_;
                    text = say(Say::SedReplLiteral).arg(shown(s_.sliced(p_ + 1, end - p_ - 1)));
                }
                }
            }
            sink_.add(p_, p_ + len, ExplainKind::Replacement, text);
            p_ += len;
        }
        flush();
        if (p_ >= n_)
            return sink_.fail(cmd, say(Say::SedErrUnterminatedS));
        return true;
    }
    // p_ stands right after the "s", on the byte that serves as delimiter.
    bool substitute(qsizetype cmd) {
        if (p_ >= n_ || s_[p_] == '\n' || s_[p_] == '\\')
            return sink_.fail(cmd, say(Say::SedErrUnterminatedS));
        const char delim = s_[p_];
        // The flags I and M change how the expression reads: find them first.
        qsizetype j = p_ + 1;
        // The first round goes over the expression and the second over the replacement, each
        // ending just past its delimiter, so j lands on the first flag. Unfinished text leaves j
        // beyond the end, where the next loop does nothing.
        for (int part = 0; part < 2; ++part) {
            while (j < n_ && s_[j] != delim)
                j += s_[j] == '\\' ? 2 : 1;
            ++j;
        }
        RegexRead saved = read_;
        bool global = false; // g given after the number changes what the number says
        // Stops at "w", so the letters of a file name are not read as flags. The last test keeps
        // out a NUL byte, which strchr() would find as the end of the list.
        for (; j < n_ && std::strchr("gpiImMe0123456789", s_[j]) && s_[j]; ++j) {
            if (s_[j] == 'i' || s_[j] == 'I')
                read_.ignoreCase = true;
            if (s_[j] == 'm' || s_[j] == 'M')
                read_.multiline = true;
            if (s_[j] == 'g')
                global = true;
        }
        sink_.add(p_, p_ + 1, ExplainKind::Separator,
                  say(Say::SedSDelimiter).arg(QChar::fromLatin1(delim)));
        ++p_;
        qsizetype end = 0;
        bool empty = false;
        int groups = 0;
        const bool ok = regexTo(delim, &end, &empty, &groups);
        read_ = saved;
        if (!ok)
            return sink_.failed() ? false : sink_.fail(cmd, say(Say::SedErrUnterminatedS));
        sink_.add(end, end + 1, ExplainKind::Separator,
                  say(Say::SedSMiddle) + (empty ? say(Say::SedEmptyRegex) : QString()));
        p_ = end + 1;
        if (!replacement(delim, groups, cmd, empty))
            return false;
        // replacement() returned true, so p_ is on a delimiter and not at the end of the script.
        sink_.add(p_, p_ + 1, ExplainKind::Separator, say(Say::SedSEnd));
        ++p_;
        // g, p and a number may each stand once; a second one is an error. The flags i, m and e
        // may be repeated.
        bool g = false, pr = false, number = false;
        while (p_ < n_) {
            const char c = s_[p_];
            const qsizetype from = p_;
            Sentence text;
            switch (c) {
            case 'g':
                if (g)
                    return sink_.fail(p_, say(Say::SedErrMultipleG));
                g = true;
                text = say(Say::SedFlagG);
                break;
            case 'p':
                if (pr)
                    return sink_.fail(p_, say(Say::SedErrMultipleP));
                pr = true;
                text = say(Say::SedFlagP);
                break;
            case 'i':
            case 'I':
                text = say(Say::SedFlagI);
                break;
            case 'm':
            case 'M':
                text = say(Say::SedFlagM);
                break;
            case 'e':
                text = say(Say::SedFlagE);
                break;
            case 'w':
                sink_.add(p_, p_ + 1, ExplainKind::Flag, say(Say::SedFlagW));
                ++p_;
                // The file name takes the rest of the line, so neither more flags nor an end of
                // the command are looked for.
                return restOfLine(ExplainKind::Text, say(Say::SedFileName), true, from);
            default:
                if (isDigit(c)) {
                    if (number)
                        return sink_.fail(p_, say(Say::SedErrMultipleNumber));
                    // The local flag hides the method of the same name, hence the this.
                    this->number();
                    const long k = s_.sliced(from, p_ - from).toLong();
                    if (k == 0)
                        return sink_.fail(from, say(Say::SedErrZeroNumber));
                    number = true;
                    // In "s/a/b/2g" the 2 is explained before the g is reached, and global already
                    // says that the later matches are replaced too.
                    sink_.add(from, p_, ExplainKind::Flag,
                              global ? say(Say::SedFlagNumberG).arg(k)
                                     : say(Say::SedFlagNumber).arg(k));
                    // number() has moved p_ past the digits, so the step of one byte below the
                    // switch must be skipped.
                    continue;
                }
                if (isBlank(c)) {
                    ++p_; // blanks may stand between the flags
                    continue;
                }
                if (c == '\n' || c == ';' || c == '}' || c == '#')
                    return endOfCommand();
                // s takes a CR LF (not a lone CR) as its line end.
                if (c == '\r' && (p_ + 1 >= n_ || s_[p_ + 1] == '\n')) {
                    ++p_;
                    return true;
                }
                return sink_.fail(p_, say(Say::SedErrUnknownSOption));
            }
            sink_.add(from, p_ + 1, ExplainKind::Flag, text);
            ++p_;
        }
        return true;
    }
    // Reads two lists that must hold the same number of characters, as each one in the first is
    // replaced by its partner in the second.
    bool transliterate(qsizetype cmd) {
        if (p_ >= n_ || s_[p_] == '\n' || s_[p_] == '\\')
            return sink_.fail(cmd, say(Say::SedErrUnterminatedY));
        const char delim = s_[p_];
        sink_.add(p_, p_ + 1, ExplainKind::Separator, say(Say::SedYDelimiter));
        ++p_;
        qsizetype counts[2] = {0, 0};
        for (int part = 0; part < 2; ++part) {
            const qsizetype from = p_;
            while (p_ < n_ && s_[p_] != delim && s_[p_] != '\n') {
                // A backslash and the character after it count as one: "y/abc/x\/z/" has three on
                // each side. charEnd() makes a character of several bytes count once as well.
                p_ = s_[p_] == '\\' && p_ + 1 < n_ ? charEnd(s_, p_ + 1) : charEnd(s_, p_);
                ++counts[part];
            }
            if (p_ >= n_ || s_[p_] != delim)
                return sink_.fail(cmd, say(Say::SedErrUnterminatedY));
            // An empty list has no place to mark, so it gets no part; two empty lists have equal
            // counts and pass.
            if (p_ > from)
                sink_.add(from, p_, ExplainKind::Text,
                          say(part == 0 ? Say::SedYFrom : Say::SedYTo)
                              .arg(shown(s_.sliced(from, p_ - from))));
            sink_.add(p_, p_ + 1, ExplainKind::Separator,
                      say(part == 0 ? Say::SedYMiddle : Say::SedYEnd));
            ++p_;
        }
        if (counts[0] != counts[1])
            return sink_.fail(cmd, say(Say::SedErrYLengths));
        return endOfCommand();
    }
    // Called at the first byte that is neither space, ";" nor "#". Where a command ends itself, as
    // a block, a label, a text or a file name does, it returns without endOfCommand().
    bool command() {
        const qsizetype start = p_;
        int count = 0;
        if (!addresses(&count))
            return false;
        skipSpace(false);
        if (p_ < n_ && s_[p_] == '!') {
            sink_.add(p_, p_ + 1, ExplainKind::Command, say(Say::SedNot));
            ++p_;
            skipSpace(false);
            // Blanks after the "!" are skipped first, so "! !p" is refused just like "!!p".
            if (p_ < n_ && s_[p_] == '!')
                return sink_.fail(p_, say(Say::SedErrMultipleNot));
        }
        // With an address the error points at its start; without one there is nothing to point at
        // but the place where the letter was expected.
        if (p_ >= n_ || s_[p_] == '\n' || s_[p_] == ';')
            return sink_.fail(count ? start : p_, say(Say::SedErrMissingCommand));
        const qsizetype cmd = p_;
        const char c = s_[p_++];
        const auto one = [&](Say sentence, ExplainKind kind = ExplainKind::Command) {
            sink_.add(cmd, cmd + 1, kind, say(sentence));
        };
        const auto noAddress = [&] {
            return count == 0
                       ? true
                       : sink_.fail(cmd, say(Say::SedErrNoAddresses).arg(QChar::fromLatin1(c)));
        };
        const auto oneAddress = [&] {
            return count <= 1 ? true : sink_.fail(cmd, say(Say::SedErrOneAddress));
        };
        switch (c) {
        case '{':
            one(count ? Say::SedBlockOpen : Say::SedBlockOpenAlways, ExplainKind::Separator);
            // The place is kept for the error about a block that is never closed. No end of
            // command is asked for, so "{p" may go on directly.
            blocks_.push_back(cmd);
            return true;
        case '}':
            // Tested before the pop, since pop_back() on an empty vector is undefined.
            if (blocks_.empty())
                return sink_.fail(cmd, say(Say::SedErrUnexpectedClose));
            if (!noAddress())
                return false;
            blocks_.pop_back();
            one(Say::SedBlockClose, ExplainKind::Separator);
            return endOfCommand();
        case ':': {
            if (count)
                return sink_.fail(cmd, say(Say::SedErrLabelAddress));
            qsizetype from = 0;
            const QByteArray name = label(&from);
            if (name.isEmpty())
                return sink_.fail(cmd, say(Say::SedErrNoLabelName));
            one(Say::SedColon);
            sink_.add(from, p_, ExplainKind::Label, say(Say::SedLabel).arg(shown(name)));
            labels_.insert(name);
            // Blanks end the name and another command may follow them, so what comes after is left
            // to run().
            return true;
        }
        case 'b':
        case 't':
        case 'T': {
            qsizetype from = 0;
            const QByteArray name = label(&from);
            const Say to = c == 'b'   ? Say::SedBranchTo
                           : c == 't' ? Say::SedTestTo
                                      : Say::SedTestNotTo;
            const Say end = c == 'b'   ? Say::SedBranchEnd
                            : c == 't' ? Say::SedTestEnd
                                       : Say::SedTestNotEnd;
            if (name.isEmpty()) {
                one(end);
            } else {
                one(to);
                sink_.add(from, p_, ExplainKind::Label, say(Say::SedJumpLabel).arg(shown(name)));
                // Only a named jump is noted; without a name the jump goes to the end of the
                // script and needs no label.
                jumps_.emplace_back(name, from);
            }
            return true;
        }
        case 'a':
        case 'i':
        case 'c':
            one(c == 'a' ? Say::SedAppend : c == 'i' ? Say::SedInsert : Say::SedChange);
            return text(cmd);
        case '=':
            one(Say::SedEquals);
            return endOfCommand();
        case 'd':
            one(Say::SedDelete);
            return endOfCommand();
        case 'D':
            one(Say::SedDeleteFirst);
            return endOfCommand();
        case 'F':
            one(Say::SedFileNameCmd);
            return endOfCommand();
        case 'g':
            one(Say::SedGetHold);
            return endOfCommand();
        case 'G':
            one(Say::SedAppendHold);
            return endOfCommand();
        case 'h':
            one(Say::SedHold);
            return endOfCommand();
        case 'H':
            one(Say::SedAppendToHold);
            return endOfCommand();
        case 'n':
            one(Say::SedNext);
            return endOfCommand();
        case 'N':
            one(Say::SedAppendNext);
            return endOfCommand();
        case 'p':
            one(Say::SedPrint);
            return endOfCommand();
        case 'P':
            one(Say::SedPrintFirst);
            return endOfCommand();
        case 'x':
            one(Say::SedExchange);
            return endOfCommand();
        case 'z':
            one(Say::SedZap);
            return endOfCommand();
        case 'l':
        case 'q':
        case 'Q':
        case 'L': {
            // q and Q take one address at most, while l may have a range. L shares this case only
            // to be refused as unknown.
            if (c != 'l' && c != 'L' && !oneAddress())
                return false;
            if (c == 'L')
                return sink_.fail(cmd, say(Say::SedErrUnknownCommand).arg(QChar::fromLatin1(c)));
            one(c == 'l' ? Say::SedList : c == 'q' ? Say::SedQuit : Say::SedQuitSilent);
            skipSpace(false);
            const qsizetype from = p_;
            number();
            // The number is optional: a line width for l, an exit code for q and Q.
            if (p_ > from)
                sink_.add(from, p_, ExplainKind::Literal,
                          say(c == 'l' ? Say::SedListWidth : Say::SedExitCode)
                              .arg(s_.sliced(from, p_ - from).toLong()));
            return endOfCommand();
        }
        case 'r':
        case 'R':
        case 'w':
        case 'W':
            one(c == 'r'   ? Say::SedReadFile
                : c == 'R' ? Say::SedReadLine
                : c == 'w' ? Say::SedWriteFile
                           : Say::SedWriteFirst);
            return restOfLine(ExplainKind::Text, say(Say::SedFileName), true, cmd);
        case 'e':
            one(Say::SedExecute);
            return restOfLine(ExplainKind::Text, say(Say::SedShellCommand), false, cmd);
        case 'v': {
            if (!noAddress())
                return false;
            one(Say::SedVersion);
            qsizetype from = 0;
            // label() is used only for where it stops; the version itself is neither kept nor
            // compared.
            label(&from);
            if (p_ > from)
                sink_.add(from, p_, ExplainKind::Literal, say(Say::SedVersionNumber));
            return endOfCommand();
        }
        case 's':
            one(Say::SedSubstitute);
            return substitute(cmd);
        case 'y':
            one(Say::SedTransliterate);
            return transliterate(cmd);
        default:
            // The whole character is shown, not just its first byte, when a command starts with
            // one outside ASCII.
            return sink_.fail(
                cmd,
                say(Say::SedErrUnknownCommand).arg(shown(s_.sliced(cmd, charEnd(s_, cmd) - cmd))));
        }
    }

    // A view and no copy: the script must stay alive while the scan runs.
    QByteArrayView s_;
    qsizetype n_;
    // The next byte to read. Lookahead uses locals of its own and leaves this in place.
    qsizetype p_ = 0;
    Sink& sink_;
    RegexRead read_;
    // Places of the "{" still open, innermost last.
    std::vector<qsizetype> blocks_;
    QSet<QByteArray> labels_;
    // Each label jumped to and the place of its name in the script.
    std::vector<std::pair<QByteArray, qsizetype>> jumps_;
};

} // namespace

// True means the script was read to its end, with its blocks closed and its labels found.
bool sedExplain(QByteArrayView script, const ExplainDialect& dialect, Sink& sink) {
    return SedScan(script, dialect, sink).run();
}

} // namespace ruvex::explain
