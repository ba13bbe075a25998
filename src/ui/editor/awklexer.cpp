/*
 * Colours one line of AWK source: a single pass from left to right writes styles into the caller's
 * array and returns the state to hand in with the next line. The hard part is the slash, which
 * divides after a value and opens a regex elsewhere; operand_ remembers which of the two applies.
 * Lines must be scanned in order, because a statement or string that ends in a backslash carries
 * on into the next line.
 */
#include "ui/editor/awklexer.h"

#include "ui/editor/regexstyle.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ruvex {

namespace {

// Line states: a line that ends in a backslash goes on as the same statement.
constexpr int Statement = 0;
// These two states carry operand_ over the line break: after "x = a \" a "/" on the next line
// divides, after "x ~ \" it opens a regex.
constexpr int GoesOnAfterOperand = 1;
constexpr int GoesOnAfterOperator = 2;
// The line ended in a backslash inside a string, so the next one starts within it.
constexpr int StringGoesOn = 3;

using namespace std::string_view_literals;

constexpr std::array Keywords{"BEGIN"sv,   "BEGINFILE"sv, "END"sv,     "ENDFILE"sv, "break"sv,
                              "case"sv,    "continue"sv,  "default"sv, "delete"sv,  "do"sv,
                              "else"sv,    "exit"sv,      "for"sv,     "func"sv,    "function"sv,
                              "getline"sv, "if"sv,        "in"sv,      "next"sv,    "nextfile"sv,
                              "print"sv,   "printf"sv,    "return"sv,  "switch"sv,  "while"sv};
constexpr std::array Functions{
    "and"sv,    "asort"sv,   "asorti"sv,   "atan2"sv,     "bindtextdomain"sv,
    "close"sv,  "compl"sv,   "cos"sv,      "dcgettext"sv, "dcngettext"sv,
    "exp"sv,    "fflush"sv,  "gensub"sv,   "gsub"sv,      "index"sv,
    "int"sv,    "isarray"sv, "length"sv,   "log"sv,       "lshift"sv,
    "match"sv,  "mkbool"sv,  "mktime"sv,   "or"sv,        "patsplit"sv,
    "rand"sv,   "rshift"sv,  "sin"sv,      "split"sv,     "sprintf"sv,
    "sqrt"sv,   "srand"sv,   "strftime"sv, "strtonum"sv,  "sub"sv,
    "substr"sv, "system"sv,  "systime"sv,  "tolower"sv,   "toupper"sv,
    "typeof"sv, "xor"sv};
constexpr std::array Variables{
    "ARGC"sv,    "ARGIND"sv,      "ARGV"sv,     "BINMODE"sv,  "CONVFMT"sv, "ENVIRON"sv,
    "ERRNO"sv,   "FIELDWIDTHS"sv, "FILENAME"sv, "FNR"sv,      "FPAT"sv,    "FS"sv,
    "FUNCTAB"sv, "IGNORECASE"sv,  "LINT"sv,     "NF"sv,       "NR"sv,      "OFMT"sv,
    "OFS"sv,     "ORS"sv,         "PREC"sv,     "PROCINFO"sv, "RLENGTH"sv, "ROUNDMODE"sv,
    "RS"sv,      "RSTART"sv,      "RT"sv,       "SUBSEP"sv,   "SYMTAB"sv,  "TEXTDOMAIN"sv};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& words, QByteArrayView word) {
    // The view need not end in a null byte, so the length is passed along; the comparison is
    // case-sensitive.
    const std::string_view w(word.data(), std::size_t(word.size()));
    return std::find(words.begin(), words.end(), w) != words.end();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isWord(char c) {
    return isWordStart(c) || isDigit(c);
}

class AwkScan {
public:
    AwkScan(QByteArrayView line, ScriptStyle* styles) : l_(line), s_(styles), n_(line.size()) {}

    // Returns the state for the next line. Blanks and operators get no style, so their entries in
    // s_ keep what the caller put there.
    int run(int state) {
        operand_ = state == GoesOnAfterOperand;
        if (state == StringGoesOn) {
            if (!string(0))
                return StringGoesOn;
            operand_ = true;
        }
        while (p_ < n_) {
            const char c = l_[p_];
            if (c == ' ' || c == '\t') {
                ++p_;
            } else if (c == '#') {
                for (; p_ < n_; ++p_)
                    s_[p_] = ScriptStyle::Comment;
            } else if (c == '\\' && p_ + 1 == n_) {
                // Only a backslash that is the last byte joins lines; blanks before it have left
                // operand_ as the last token set it.
                s_[p_++] = ScriptStyle::Default;
                return operand_ ? GoesOnAfterOperand : GoesOnAfterOperator;
            } else if (c == '"') {
                s_[p_] = ScriptStyle::String;
                if (!string(p_ + 1))
                    return StringGoesOn;
                operand_ = true;
            } else if (c == '/' && !operand_) {
                regex();
                operand_ = true;
            } else if (isDigit(c) || (c == '.' && p_ + 1 < n_ && isDigit(l_[p_ + 1]))) {
                number();
                operand_ = true;
            } else if (c == '$') {
                // "$1" is complete and counts as a value, so "$1 / 2" divides; in "$NF" the word
                // that follows makes it one.
                s_[p_++] = ScriptStyle::Variable;
                while (p_ < n_ && isDigit(l_[p_]))
                    s_[p_++] = ScriptStyle::Variable;
                operand_ = false; // what follows is the field's number
                if (p_ > 0 && isDigit(l_[p_ - 1]))
                    operand_ = true;
            } else if (c == '@' && p_ + 1 < n_ && isWordStart(l_[p_ + 1])) {
                s_[p_++] = ScriptStyle::Directive;
                while (p_ < n_ && isWord(l_[p_]))
                    s_[p_++] = ScriptStyle::Directive;
                operand_ = false;
            } else if (isWordStart(c)) {
                word();
            } else if (c == '(' || c == '[' || c == '{') {
                s_[p_++] = ScriptStyle::Bracket;
                operand_ = false;
            } else if (c == ')' || c == ']') {
                s_[p_++] = ScriptStyle::Bracket;
                // A closing ")" or "]" ends a value, so "(a + b) / 2" divides; "}" ends a block,
                // after which a "/" opens a regex.
                operand_ = true;
            } else if (c == '}') {
                s_[p_++] = ScriptStyle::Bracket;
                operand_ = false;
            } else if ((c == '+' || c == '-') && p_ + 1 < n_ && l_[p_ + 1] == c) {
                p_ += 2; // x++ / 2 divides
            } else {
                ++p_;
                operand_ = false;
            }
        }
        return Statement;
    }

private:
    // From `from` (after the opening quote) to the closing one; false when it goes on.
    bool string(qsizetype from) {
        p_ = from;
        while (p_ < n_) {
            const char c = l_[p_];
            if (c == '\\') {
                // A backslash and the byte after it form one escape, so an escaped quote does not
                // close the string. As the last byte, the backslash makes the string go on.
                s_[p_++] = ScriptStyle::Escape;
                if (p_ >= n_)
                    return false;
                s_[p_++] = ScriptStyle::Escape;
            } else {
                s_[p_++] = ScriptStyle::String;
                if (c == '"')
                    return true;
            }
        }
        return true; // unclosed: ends with its line
    }
    void regex() {
        s_[p_++] = ScriptStyle::Delimiter;
        const qsizetype from = p_;
        // A "/" in a bracket expression does not end the literal.
        bool inList = false;
        while (p_ < n_ && (inList || l_[p_] != '/')) {
            if (l_[p_] == '\\') {
                // This can step one past the end when the backslash is the last byte; the std::min
                // after the loop brings p_ back.
                p_ += 2;
                continue;
            }
            if (!inList && l_[p_] == '[') {
                inList = true;
                ++p_;
                // Right after "[" or "[^" a "]" is a member of the list, so "[]/]" does not end at
                // its first "]".
                if (p_ < n_ && l_[p_] == '^')
                    ++p_;
                if (p_ < n_ && l_[p_] == ']')
                    ++p_;
                continue;
            }
            if (inList && l_[p_] == '[' && p_ + 1 < n_ && l_[p_ + 1] == ':') {
                // In "/[[:alpha:]/]/" p_ is 2 here and close is 5, so the scan goes on at 11 with
                // the list still open, and the "/" there does not end the literal. Without a ":]"
                // only the "[" is skipped.
                const qsizetype close = l_.sliced(p_ + 2).indexOf(":]");
                p_ = close < 0 ? p_ + 1 : p_ + 2 + close + 2;
                continue;
            }
            if (inList && l_[p_] == ']')
                inList = false;
            ++p_;
        }
        p_ = std::min(p_, n_);
        regexStyle(l_.sliced(from, p_ - from), s_ + from, true);
        // An unclosed literal runs to the end of the line and has no closing delimiter.
        if (p_ < n_)
            s_[p_++] = ScriptStyle::Delimiter;
    }
    void number() {
        const qsizetype from = p_;
        if (l_[p_] == '0' && p_ + 1 < n_ && (l_[p_ + 1] == 'x' || l_[p_ + 1] == 'X')) {
            p_ += 2;
            // Setting bit 0x20 maps 'A' to 'F' onto 'a' to 'f', so one range test covers both
            // cases.
            while (p_ < n_ &&
                   (isDigit(l_[p_]) || ((l_[p_] | 0x20) >= 'a' && (l_[p_] | 0x20) <= 'f')))
                ++p_;
        } else {
            while (p_ < n_ && (isDigit(l_[p_]) || l_[p_] == '.'))
                ++p_;
            if (p_ < n_ && (l_[p_] == 'e' || l_[p_] == 'E')) {
                // The exponent is taken only when a digit follows: "1e-5" is one number, while in
                // "1e+x" the number ends after the 1.
                qsizetype k = p_ + 1;
                if (k < n_ && (l_[k] == '+' || l_[k] == '-'))
                    ++k;
                if (k < n_ && isDigit(l_[k])) {
                    p_ = k;
                    while (p_ < n_ && isDigit(l_[p_]))
                        ++p_;
                }
            }
        }
        for (qsizetype k = from; k < p_; ++k)
            s_[k] = ScriptStyle::Number;
    }
    void word() {
        const qsizetype from = p_;
        while (p_ < n_ && isWord(l_[p_]))
            ++p_;
        const QByteArrayView w = l_.sliced(from, p_ - from);
        ScriptStyle style = ScriptStyle::Default;
        // Names and functions count as values, so "n / 2" and "length / 2" divide; after a keyword
        // other than getline, as in "return /x/", a regex starts.
        operand_ = true;
        if (among(Keywords, w)) {
            style = ScriptStyle::Command;
            operand_ = w == "getline"; // getline / 2 divides what it read
        } else if (among(Functions, w)) {
            style = ScriptStyle::Builtin;
        } else if (among(Variables, w)) {
            style = ScriptStyle::Variable;
        }
        for (qsizetype k = from; k < p_; ++k)
            s_[k] = style;
    }

    QByteArrayView l_;
    ScriptStyle* s_;
    qsizetype n_;
    qsizetype p_ = 0;
    bool operand_ = false;
};

} // namespace

int awkScanLine(QByteArrayView line, int state, ScriptStyle* styles) {
    return AwkScan(line, styles).run(state);
}

} // namespace ruvex
