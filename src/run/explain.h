#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace ruvex {

// What a part of a script is, for a reader that groups or colours them.
enum class ExplainKind {
    Option,      // a tool's option (grep's words on the first line, sed's "#n")
    Address,     // a sed address or range
    Command,     // a sed command letter, an awk statement keyword
    Separator,   // ";", a block's braces, the delimiters of s and y
    Regex,       // a token of a regular expression
    Replacement, // a piece of s's replacement
    Flag,        // a flag of s or of an address regex
    Label,       // a label or a branch's target
    Text,        // the text of a, i, c; a file name; y's characters
    Pattern,     // an awk rule's pattern word (BEGIN, END, ...)
    Variable,    // an awk variable, built-in or not, or a field
    Function,    // an awk function
    Literal,     // an awk number or string
    Operator,    // an awk operator
    Unused,      // a line the run does not read
};

// One part of the script: on one line, its first and last column (characters, from 1, both
// included), its text, and what it says.
struct ExplainPart {
    int line = 0;
    int first = 0;
    int last = 0;
    QString text;
    QString explanation;
    ExplainKind kind = ExplainKind::Regex;
    // The help's entry for the construct: its page under help/ and anchor ("sed.html#cmd-s"),
    // empty for none.
    QString help;
    bool operator==(const ExplainPart&) const = default;
};

// Characters of the bytes as the parts' columns count them: UTF-8, a byte that starts no whole
// character counting one.
int explainCharacters(QByteArrayView bytes);

// A script the tool would refuse: where (line and column from 1) and why.
struct ExplainError {
    int line = 0;
    int column = 0;
    QString explanation;
    bool operator==(const ExplainError&) const = default;
};

// The parts of a script in order, covering every character that is neither blank nor a
// comment; or the first place the tool would refuse it.
struct Explanation {
    QList<ExplainPart> parts;
    std::optional<ExplainError> error;
};

// The tool a template runs and the options that change how it reads the script.
struct ExplainDialect {
    enum class Tool { None, Sed, Grep, Gawk };
    Tool tool = Tool::None;
    bool extended = false;   // sed -E/-r, grep -E
    bool fixed = false;      // grep -F
    bool perl = false;       // grep -P
    bool ignoreCase = false; // grep -i
    bool word = false;       // grep -w
    bool wholeLine = false;  // grep -x
    bool quiet = false;      // sed -n
    // The script's first line goes on the command line ("com") and no file of it ("scr"): grep's
    // words are read from it; a sed or gawk program there is not explained.
    bool onFirstLine = false;
};

// The dialect of a language's template ("sed -E -f scr obj > res", "grep -i com obj > res"),
// with grep's options on the script's first line where the template puts it there ("com").
ExplainDialect explainDialect(const QString& commandTemplate, QByteArrayView script);

// The script explained as the template's tool reads it.
Explanation scriptExplain(QByteArrayView script, const QString& commandTemplate);
Explanation scriptExplain(QByteArrayView script, const ExplainDialect& dialect);

} // namespace ruvex
