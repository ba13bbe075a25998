#pragma once

// The explainers' shared parts: the sink the parts go into, and the regular expressions.

#include "run/explain.h"
#include "run/explaintext.h"

#include <vector>

namespace ruvex::explain {

enum class RegexSyntax { Basic, Extended, Awk };

struct RegexRead {
    RegexSyntax syntax = RegexSyntax::Basic;
    ExplainDialect::Tool tool = ExplainDialect::Tool::Sed;
    bool ignoreCase = false;
    bool multiline = false; // sed's M
    bool inAddress = false; // a sed address's, not s's
    bool word = false;      // grep -w
    bool wholeLine = false; // grep -x
};

// Collects parts by byte offsets into the script; finish() turns them into lines and columns.
class Sink {
public:
    // tool: whose help page the parts' entries are on.
    Sink(QByteArrayView script, ExplainDialect::Tool tool) : script_(script), tool_(tool) {}
    // The bytes [from, to) of the script, told by the sentence.
    void add(qsizetype from, qsizetype to, ExplainKind kind, Sentence explanation);
    // The first refusal counts; false, so that a scanner can return it.
    bool fail(qsizetype at, QString why);
    bool failed() const { return failedAt_ >= 0; }
    // The parts so far, and a part's bytes.
    qsizetype size() const { return qsizetype(parts_.size()); }
    QByteArrayView bytes(qsizetype part) const;
    // A note after a part's explanation (the last part's for note()).
    void noteAt(qsizetype part, const QString& note);
    void note(const QString& note);
    // Puts the parts from `first` on in the script's order.
    void sortFrom(qsizetype first);
    Explanation finish() const;
    qsizetype failedAt() const { return failedAt_; }

    // Each expression as it was handed to the regular expression reader (or grep -F's string),
    // for a reader of the script's expressions rather than of its parts.
    struct Regex {
        QByteArray re;
        qsizetype from = 0;
        qsizetype to = 0;
        RegexRead read;
        bool fixed = false;
    };
    void regexFound(Regex regex) {
        if (!failed())
            regexes_.push_back(std::move(regex));
    }
    const std::vector<Regex>& regexes() const { return regexes_; }

private:
    struct Raw {
        qsizetype from;
        qsizetype to;
        ExplainKind kind;
        Sentence explanation;
    };
    QByteArrayView script_;
    ExplainDialect::Tool tool_;
    std::vector<Raw> parts_;
    qsizetype failedAt_ = -1;
    QString why_;
    std::vector<Regex> regexes_;
};

// A regular expression whose byte i came from the script's bytes [from[i], to[i]) (an escape
// of a string or a delimiter may make one byte of two). Explains each token; on a pattern the
// tool refuses, fails the sink at the token it can blame (or the expression's start). *groups:
// how many groups it opens.
bool regexExplain(QByteArrayView re, const std::vector<qsizetype>& from,
                  const std::vector<qsizetype>& to, const RegexRead& read, Sink& sink,
                  int* groups = nullptr);
// The same for bytes [at, at + re.size()) of the script.
bool regexExplainAt(QByteArrayView re, qsizetype at, const RegexRead& read, Sink& sink,
                    int* groups = nullptr);

// A gawk expression for glibc: a range of a bracket expression with an end past ASCII spelled
// out as its characters, as gawk's own copy of the regex code takes a range by code points where
// glibc's C.UTF-8 refuses it.
QByteArray gawkRangesSpelled(QByteArrayView p);

bool sedExplain(QByteArrayView script, const ExplainDialect& dialect, Sink& sink);
bool grepExplain(QByteArrayView script, const ExplainDialect& dialect, Sink& sink);
bool gawkExplain(QByteArrayView script, Sink& sink);

// A character's bytes from `at` (UTF-8; a stray byte is one character).
qsizetype charEnd(QByteArrayView text, qsizetype at);
// The bytes as text for a sentence.
QString shown(QByteArrayView bytes);

} // namespace ruvex::explain
