/*
 * Styles one line of a sed script and returns the state to pass in with the next, so that open
 * constructs carry over line ends. The cursor p_ moves right while styles are written under it:
 * run() takes up what the state says is open, then commands() loops over addresses, command
 * letters and their arguments. The style array needs an entry for each byte of the line. Blanks,
 * semicolons and commas between commands are passed without writing, so their entries keep what
 * the caller put there.
 */
#include "ui/editor/sedlexer.h"

#include "ui/editor/regexstyle.h"

namespace ruvex {

namespace {

// Line states: the low byte says what the line continues, the next one the s delimiter.
constexpr int Commands = 0;
constexpr int TextGoesOn = 1;
constexpr int ReplacementGoesOn = 2;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the line ends in a backslash that escapes its line end.
bool endsEscaped(QByteArrayView line) {
    qsizetype k = 0;
    for (qsizetype i = line.size() - 1; i >= 0 && line[i] == '\\'; --i)
        ++k;
    // An odd run leaves the last backslash unpaired: three escape the line end, two are one
    // escaped backslash.
    return k % 2 == 1;
}

class SedScan {
public:
    SedScan(QByteArrayView line, ScriptStyle* styles, bool extended)
        : l_(line), s_(styles), n_(line.size()), extended_(extended) {}

    int run(int state) {
        if ((state & 0xff) == TextGoesOn)
            return text(0);
        if ((state & 0xff) == ReplacementGoesOn) {
            const char delim = char(state >> 8);
            // The cursor is still at 0 here. Once the delimiter is found, flags and further
            // commands can follow on the same line, as in the tail "b/g; p".
            if (!replacement(delim))
                return ReplacementGoesOn | (int(uchar(delim)) << 8);
            flags();
        }
        return commands();
    }

private:
    void set(qsizetype from, qsizetype to, ScriptStyle style) {
        for (qsizetype i = from; i < to && i < n_; ++i)
            s_[i] = style;
    }
    void skipSpace() {
        while (p_ < n_ && (l_[p_] == ' ' || l_[p_] == '\t'))
            ++p_;
    }
    int text(qsizetype from) {
        set(from, n_, ScriptStyle::Text);
        return endsEscaped(l_) ? TextGoesOn : Commands;
    }
    // Up to the unescaped delimiter, from p_; returns its index or n_.
    qsizetype delimited(char delim) const {
        qsizetype j = p_;
        // A backslash takes the next byte with it, so an escaped delimiter does not end the part.
        // As the line's last byte it moves j to n_ + 1, which the return brings back to n_.
        while (j < n_ && l_[j] != delim)
            j += l_[j] == '\\' ? 2 : 1;
        return j < n_ ? j : n_;
    }
    // A regular expression from p_ to the delimiter, which it passes; false when unclosed.
    bool regex(char delim) {
        const qsizetype end = delimited(delim);
        regexStyle(l_.sliced(p_, end - p_), s_ + p_, extended_);
        p_ = end;
        if (p_ >= n_)
            return false;
        s_[p_++] = ScriptStyle::Delimiter;
        return true;
    }
    // True means something was taken as an address, even an unclosed expression. False leaves the
    // cursor where it was, and the caller reads a command there.
    bool address() {
        if (p_ >= n_)
            return false;
        const char c = l_[p_];
        if (isDigit(c)) {
            number();
            if (p_ < n_ && l_[p_] == '~') {
                s_[p_++] = ScriptStyle::Number;
                number();
            }
            return true;
        }
        if (c == '$') {
            s_[p_++] = ScriptStyle::Number;
            return true;
        }
        // A backslash names the byte after it as the delimiter, as in \,usr,p where the second
        // comma closes the expression. Without the length check that byte would be read past the
        // line's end.
        if (c == '/' || (c == '\\' && p_ + 1 < n_)) {
            char delim = '/';
            if (c == '\\') {
                s_[p_++] = ScriptStyle::Delimiter;
                delim = l_[p_];
            }
            s_[p_++] = ScriptStyle::Delimiter;
            if (regex(delim))
                while (p_ < n_ && (l_[p_] == 'I' || l_[p_] == 'M'))
                    s_[p_++] = ScriptStyle::Flag;
            return true;
        }
        return false;
    }
    void number() {
        while (p_ < n_ && isDigit(l_[p_]))
            s_[p_++] = ScriptStyle::Number;
    }
    // The replacement from p_ to its delimiter, which it passes; false when it goes on.
    bool replacement(char delim) {
        while (p_ < n_ && l_[p_] != delim) {
            if (l_[p_] == '\\') {
                s_[p_++] = ScriptStyle::Escape;
                if (p_ >= n_)
                    return false; // the replacement goes on in the next line
                s_[p_++] = ScriptStyle::Escape;
            } else {
                s_[p_] = l_[p_] == '&' ? ScriptStyle::Escape : ScriptStyle::Replacement;
                ++p_;
            }
        }
        if (p_ < n_)
            s_[p_++] = ScriptStyle::Delimiter;
        // True also for a replacement that the line's end leaves unclosed: without a final
        // backslash nothing goes on, and the next line starts with commands.
        return true;
    }
    void flags() {
        while (p_ < n_) {
            const char c = l_[p_];
            if (c == 'w') {
                s_[p_++] = ScriptStyle::Flag;
                set(p_, n_, ScriptStyle::String);
                p_ = n_;
            } else if (isDigit(c) || c == 'g' || c == 'p' || c == 'i' || c == 'I' || c == 'm' ||
                       c == 'M' || c == 'e') {
                s_[p_++] = ScriptStyle::Flag;
            } else {
                return;
            }
        }
    }
    // The rest of the command name's line up to ";" as a label.
    void label(bool toSemicolon) {
        skipSpace();
        const qsizetype from = p_;
        // b, t and T stop at ";" or "}", as in "b end; p", while the name after ":" takes these
        // characters as its own.
        while (p_ < n_ && !(toSemicolon && (l_[p_] == ';' || l_[p_] == '}')))
            ++p_;
        set(from, p_, ScriptStyle::Label);
    }
    int commands() {
        // Each pass takes at least one byte or returns, which is what ends the loop; a new branch
        // must do the same.
        for (;;) {
            skipSpace();
            if (p_ >= n_)
                return Commands;
            const char c = l_[p_];
            if (c == ';') {
                ++p_;
                continue;
            }
            if (c == '#') {
                set(p_, n_, ScriptStyle::Comment);
                return Commands;
            }
            if (c == '{' || c == '}') {
                s_[p_++] = ScriptStyle::Bracket;
                continue;
            }
            if (address()) {
                skipSpace();
                if (p_ < n_ && l_[p_] == ',') {
                    ++p_;
                    skipSpace();
                    if (p_ < n_ && (l_[p_] == '+' || l_[p_] == '~')) {
                        s_[p_++] = ScriptStyle::Number;
                        number();
                    } else {
                        address();
                    }
                }
                skipSpace();
            }
            while (p_ < n_ && l_[p_] == '!') {
                s_[p_++] = ScriptStyle::Command;
                skipSpace();
            }
            if (p_ >= n_)
                return Commands;
            const char cmd = l_[p_];
            // Reached after an address or "!". The byte is left for the next pass, which has the
            // branches for it: in "1,5{p" the brace gets its style there.
            if (cmd == '{' || cmd == '}' || cmd == ';' || cmd == '#')
                continue;
            s_[p_++] = ScriptStyle::Command;
            switch (cmd) {
            case ':':
                label(false);
                return Commands;
            case 'b':
            case 't':
            case 'T':
                label(true);
                break;
            case 'a':
            case 'i':
            case 'c':
                skipSpace();
                // "a\" at the line's end leaves the text to the next line. With bytes after the
                // backslash, or with no backslash, the text starts on this one.
                if (p_ < n_ && l_[p_] == '\\') {
                    s_[p_++] = ScriptStyle::Command;
                    if (p_ >= n_)
                        return TextGoesOn;
                }
                return text(p_);
            case 'r':
            case 'R':
            case 'w':
            case 'W':
            case 'e':
                skipSpace();
                set(p_, n_, ScriptStyle::String);
                return Commands;
            case 'l':
            case 'L':
            case 'q':
            case 'Q':
                skipSpace();
                number();
                break;
            case 's':
            case 'y': {
                if (p_ >= n_)
                    return Commands;
                const char delim = l_[p_];
                s_[p_++] = ScriptStyle::Delimiter;
                if (cmd == 's') {
                    if (!regex(delim))
                        return Commands;
                    // The uchar cast keeps the sign bits of a delimiter above 0x7F out of the rest
                    // of the state.
                    if (!replacement(delim))
                        return ReplacementGoesOn | (int(uchar(delim)) << 8);
                    flags();
                } else {
                    for (int part = 0; part < 2 && p_ < n_; ++part) {
                        const qsizetype end = delimited(delim);
                        while (p_ < end) {
                            // The pair must lie before end: a lone backslash that ends an unclosed
                            // part is styled as an ordinary character.
                            if (l_[p_] == '\\' && p_ + 1 < end) {
                                s_[p_++] = ScriptStyle::Escape;
                                s_[p_++] = ScriptStyle::Escape;
                            } else {
                                s_[p_++] = ScriptStyle::String;
                            }
                        }
                        if (p_ < n_)
                            s_[p_++] = ScriptStyle::Delimiter;
                    }
                }
                break;
            }
            default:
                break;
            }
        }
    }

    QByteArrayView l_;
    ScriptStyle* s_;
    qsizetype n_;
    qsizetype p_ = 0;
    bool extended_;
};

} // namespace

int sedScanLine(QByteArrayView line, int state, ScriptStyle* styles) {
    return SedScan(line, styles, false).run(state);
}

int sedExtendedScanLine(QByteArrayView line, int state, ScriptStyle* styles) {
    return SedScan(line, styles, true).run(state);
}

} // namespace ruvex
