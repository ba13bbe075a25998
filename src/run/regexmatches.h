#pragma once

#include "run/explain.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <optional>
#include <vector>

namespace ruvex {

// How a tool reads one of its regular expressions.
struct MatchDialect {
    enum class Syntax { Basic, Extended, Awk };
    ExplainDialect::Tool tool = ExplainDialect::Tool::Sed;
    Syntax syntax = Syntax::Basic;
    bool ignoreCase = false; // sed's I, grep -i
    bool multiline = false;  // sed's M
    bool fixed = false;      // grep -F
    bool word = false;       // grep -w
    bool wholeLine = false;  // grep -x
    bool nulRecords = false; // sed -z, grep -z: records end in NUL, not in a line end
    bool operator==(const MatchDialect&) const = default;
};

// One regular expression of a script: the bytes the tool's parser hands on (a delimiter's
// escape taken away, a string's escapes read), where in the script it stands, and how it reads.
struct ScriptRegex {
    QByteArray pattern;
    qsizetype from = 0; // the script's bytes [from, to)
    qsizetype to = 0;
    MatchDialect dialect;
    bool operator==(const ScriptRegex&) const = default;
};

// The regular expressions of a script as the explainer reads it, in the script's order, with
// where the tool would refuse the script (then only those before that place).
struct ScriptRegexes {
    std::vector<ScriptRegex> regexes;
    std::optional<ExplainError> error;
    qsizetype errorAt = -1; // the byte of the script the error names
};
ScriptRegexes scriptRegexes(QByteArrayView script, const ExplainDialect& dialect);
// Whether the template (or, where it puts the script's first line on the command line, that line)
// gives sed or grep -z: records end in NUL.
bool readsNulRecords(const QString& commandTemplate, QByteArrayView script);
// The expression whose bytes hold `at` (or end right before it); -1 for none.
int scriptRegexAt(const ScriptRegexes& found, qsizetype at);

struct MatchSpan {
    qsizetype start = -1; // a group that took no part: -1
    qsizetype end = -1;
    bool found() const { return start >= 0; }
    bool operator==(const MatchSpan&) const = default;
};

// One match: its record (line, from 1) and column (characters in the locale, from 1), its
// bytes in the text, and each group's.
struct RegexMatch {
    qsizetype line = 0;
    qsizetype column = 0;
    MatchSpan span;
    std::vector<MatchSpan> groups; // groups[0] is group 1
    bool operator==(const RegexMatch&) const = default;
};

struct MatchLimits {
    std::size_t rows = 1000;     // matches kept with their places
    qsizetype count = 1'000'000; // matches counted in all; past it the count is a floor
};

struct RegexMatches {
    std::vector<RegexMatch> rows;
    qsizetype count = 0;  // every match found, rows included
    bool atLeast = false; // stopped before the text's end: count is a floor
    int groups = 0;       // the expression's groups
    // The library's complaint when it refuses the expression (its own English words).
    std::optional<QString> error;
    bool tooBig = false; // not compiled here: glibc would grow it past any bound
    bool canceled = false;
};

// Every match of the expression in the text, record by record, as its tool meets them: sed's
// s///g and gawk's gsub (an empty match right after a match passed over, then a byte on), grep's
// -o (no empty match; -w and -x as grep tries them), all through glibc's regex with the tool's
// syntax bits, in the named locale ("" is the environment's, as the tools get it). A record is
// the bytes up to a line feed (a CR LF's CR stays in it) or a NUL. `cancel` is read between
// matches.
RegexMatches regexMatches(QByteArrayView text, QByteArrayView pattern, const MatchDialect& dialect,
                          const MatchLimits& limits = {}, const char* locale = "",
                          const std::atomic<bool>* cancel = nullptr);

} // namespace ruvex
