/*
 * Gives each byte of a regular expression a style in one pass from left to right, in basic or
 * extended syntax. Bracket expressions go to a helper that styles the list and finds its end, and
 * the pass goes on behind it. The Bracket style matters beyond color: unmatchedBrackets pairs just
 * the bytes that carry it, so literal parentheses must get another style.
 */
#include "ui/editor/regexstyle.h"

namespace ruvex {

namespace {

// The end of a bracket expression opened at `open` (the index of its "]"), or -1.
qsizetype bracketEnd(QByteArrayView re, qsizetype open, ScriptStyle* styles) {
    const qsizetype n = re.size();
    qsizetype j = open + 1;
    if (j < n && re[j] == '^')
        styles[j++] = ScriptStyle::RegexOperator;
    // A "]" first in the list is one of its characters.
    if (j < n && re[j] == ']')
        styles[j++] = ScriptStyle::Regex;
    while (j < n && re[j] != ']') {
        const char c = re[j];
        if (c == '[' && j + 1 < n && (re[j + 1] == ':' || re[j + 1] == '.' || re[j + 1] == '=')) {
            // [:alpha:], [.x.], [=e=]: their "]" does not end the list.
            const char kind = re[j + 1];
            // For [[:alpha:]] j is 1, k stops at 8 on the closing colon, and the scan goes on at
            // 10, the ] that ends the list.
            qsizetype k = j + 2;
            while (k + 1 < n && !(re[k] == kind && re[k + 1] == ']'))
                ++k;
            // A class that is never closed makes its [ an ordinary character of the list.
            if (k + 1 < n) {
                for (qsizetype m = j; m <= k + 1; ++m)
                    styles[m] = ScriptStyle::RegexOperator;
                j = k + 2;
                continue;
            }
        }
        styles[j++] = ScriptStyle::Regex;
    }
    return j < n ? j : -1;
}

} // namespace

void regexStyle(QByteArrayView re, ScriptStyle* styles, bool extended) {
    const qsizetype n = re.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = re[i];
        if (c == '\\' && i + 1 < n) {
            const char d = re[i + 1];
            ScriptStyle second = ScriptStyle::Escape;
            ScriptStyle first = ScriptStyle::Escape;
            // In basic syntax \( opens a group: the backslash is an operator and just the
            // parenthesis counts as a bracket to pair. In extended syntax \( is a literal and
            // stays Escape.
            if (!extended && (d == '(' || d == ')')) {
                first = ScriptStyle::RegexOperator;
                second = ScriptStyle::Bracket;
            } else if (!extended && (d == '{' || d == '}' || d == '|' || d == '+' || d == '?')) {
                first = second = ScriptStyle::RegexOperator;
            }
            styles[i] = first;
            styles[i + 1] = second;
            i += 2;
            continue;
        }
        if (c == '\\') {
            styles[i++] = ScriptStyle::Escape;
            continue;
        }
        if (c == '[') {
            // The helper leaves both ends to this code. An unclosed [ still gets Bracket, so
            // unmatchedBrackets can report it.
            const qsizetype end = bracketEnd(re, i, styles);
            styles[i] = ScriptStyle::Bracket;
            if (end < 0)
                return; // unclosed: the rest is the list
            styles[end] = ScriptStyle::Bracket;
            i = end + 1;
            continue;
        }
        // In basic syntax the ^ in a^b is a plain character, while in \(^b it is an anchor: i is 2
        // and the two bytes before it are \(.
        ScriptStyle s = ScriptStyle::Regex;
        if (c == '*' || c == '.')
            s = ScriptStyle::RegexOperator;
        else if (c == '^')
            // In basic syntax "^" anchors only at the start (of the expression or a group).
            s = extended || i == 0 || (i >= 2 && re[i - 2] == '\\' && re[i - 1] == '(')
                    ? ScriptStyle::RegexOperator
                    : ScriptStyle::Regex;
        else if (c == '$')
            s = extended || i == n - 1 || (i + 2 < n && re[i + 1] == '\\' && re[i + 2] == ')')
                    ? ScriptStyle::RegexOperator
                    : ScriptStyle::Regex;
        else if (extended && (c == '(' || c == ')'))
            s = ScriptStyle::Bracket;
        else if (extended && (c == '{' || c == '}' || c == '|' || c == '+' || c == '?'))
            s = ScriptStyle::RegexOperator;
        styles[i++] = s;
    }
}

} // namespace ruvex
