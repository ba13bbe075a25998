/*
 * Styles a grep script for the editor by reading its first line much as a shell would, word by
 * word. Both public scanners run one shared routine and differ just in the syntax it starts with.
 * That routine carries flags from word to word: which syntax holds, and whether the coming word is
 * a pattern or a file. Pattern text goes on to regexStyle, unless fixed strings are chosen. The
 * returned state marks the lines after the first as unused.
 */
#include "ui/editor/greplexer.h"

#include "ui/editor/regexstyle.h"

namespace ruvex {

namespace {

constexpr int FirstLine = 0;
constexpr int Unused = 1;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int scan(QByteArrayView l, int state, ScriptStyle* s, bool extended) {
    const qsizetype n = l.size();
    if (state != FirstLine) {
        for (qsizetype i = 0; i < n; ++i)
            s[i] = ScriptStyle::Comment;
        return Unused;
    }
    bool fixed = false;
    bool optionsEnded = false;
    bool patternNext = false; // after -e or -f
    bool patternSeen = false;
    bool fileNext = false;
    qsizetype p = 0;
    while (p < n) {
        while (p < n && isBlank(l[p]))
            ++p;
        if (p >= n)
            break;
        const qsizetype from = p;
        // A word that starts with # turns the rest of the line into a comment, but right after -e
        // it is the pattern.
        if (l[p] == '#' && !patternNext) {
            for (; p < n; ++p)
                s[p] = ScriptStyle::Comment;
            break;
        }
        // A lone - is an ordinary word, and after -e even a word such as -x is the pattern.
        if (!optionsEnded && !patternNext && l[p] == '-' && p + 1 < n && !isBlank(l[p + 1])) {
            while (p < n && !isBlank(l[p]))
                s[p++] = ScriptStyle::Option;
            const QByteArrayView word = l.sliced(from, p - from);
            if (word == "--") {
                optionsEnded = true;
            } else if (!word.startsWith("--")) {
                // Single-letter options may be grouped: -iE; -e and -f take the next word.
                for (qsizetype k = 1; k < word.size(); ++k) {
                    const char o = word[k];
                    if (o == 'E' || o == 'P')
                        extended = true, fixed = false;
                    else if (o == 'G')
                        extended = false, fixed = false;
                    else if (o == 'F')
                        fixed = true;
                    else if (o == 'e' || o == 'f') {
                        // In -ie the e ends the word, so the next word is the pattern; in -efoo
                        // the rest, foo, is the pattern itself. Either way no letter after the e
                        // is read as an option.
                        if (k + 1 == word.size())
                            (o == 'e' ? patternNext : fileNext) = true;
                        else if (o == 'e') {
                            regexStyle(word.sliced(k + 1), s + from + k + 1, extended);
                            patternSeen = true;
                        }
                        break;
                    }
                }
            } else if (word == "--extended-regexp" || word == "--perl-regexp") {
                extended = true;
            } else if (word == "--basic-regexp") {
                extended = false;
            } else if (word == "--fixed-strings") {
                fixed = true;
            }
            continue;
        }
        // One shell word, with its quotes.
        std::vector<std::pair<qsizetype, qsizetype>> parts; // unquoted or quoted content
        // Quotes do not end a word: a'b c'd is one word of three parts, and the blank inside the
        // quotes stays in it.
        while (p < n && !isBlank(l[p])) {
            const char q = l[p];
            if (q == '\'' || q == '"') {
                s[p++] = ScriptStyle::Delimiter;
                const qsizetype start = p;
                // Inside double quotes a backslash takes the next byte along, so \" does not close
                // the string; single quotes know no escape.
                while (p < n && l[p] != q)
                    p += q == '"' && l[p] == '\\' && p + 1 < n ? 2 : 1;
                parts.emplace_back(start, std::min(p, n));
                if (p < n)
                    s[p++] = ScriptStyle::Delimiter;
            } else {
                const qsizetype start = p;
                while (p < n && !isBlank(l[p]) && l[p] != '\'' && l[p] != '"')
                    p += l[p] == '\\' && p + 1 < n ? 2 : 1;
                parts.emplace_back(start, std::min(p, n));
            }
        }
        // Without -e the first plain word is the pattern: in -i foo bar, foo is styled as one and
        // bar as a String.
        const bool pattern = patternNext || (!patternSeen && !fileNext);
        for (const auto& [a, b] : parts) {
            if (pattern && !fixed)
                regexStyle(l.sliced(a, b - a), s + a, extended);
            else
                for (qsizetype k = a; k < b; ++k)
                    s[k] = pattern ? ScriptStyle::Regex : ScriptStyle::String;
        }
        if (pattern)
            patternSeen = true;
        patternNext = fileNext = false;
    }
    return Unused;
}

} // namespace

int grepScanLine(QByteArrayView line, int state, ScriptStyle* styles) {
    return scan(line, state, styles, false);
}

int egrepScanLine(QByteArrayView line, int state, ScriptStyle* styles) {
    return scan(line, state, styles, true);
}

} // namespace ruvex
