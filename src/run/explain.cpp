/*
 * Explains a tool's script piece by piece. explainDialect() reads from a command template which
 * tool runs and in which mode, scriptExplain() lets that tool's reader gather byte ranges with
 * their sentences in a Sink, and Sink::finish() turns the ranges into lines and character columns.
 * The Sink is the shared state: it ends up with either the parts or the first failure. charEnd()
 * is the one rule for what counts as a character, so explainCharacters() and the parts' columns
 * agree.
 */
#include "run/explain.h"

#include "run/explainhelp.h"
#include "run/explaininternal.h"
#include "run/explaintext.h"

#include <QStringList>
#include <algorithm>

namespace ruvex {

namespace explain {

// Gives the place after the character at "at", which must lie inside the text. A sequence that is
// cut short or broken counts as one byte, so a loop over the text moves forward whatever the bytes
// are. C3 A9 gives at + 2, but C3 41 gives at + 1.
qsizetype charEnd(QByteArrayView text, qsizetype at) {
    const auto lead = uchar(text[at]);
    const int len = lead < 0x80                   ? 1
                    : lead >= 0xf0 && lead < 0xf5 ? 4
                    : lead >= 0xe0                ? 3
                    : lead >= 0xc2                ? 2
                                                  : 1;
    // The choice above would take these bytes for the start of three, but no UTF-8 character
    // starts with them.
    if (lead >= 0xf5)
        return at + 1;
    for (int k = 1; k < len; ++k)
        if (at + k >= text.size() || (uchar(text[at + k]) & 0xc0) != 0x80)
            return at + 1;
    return at + len;
}

} // namespace explain

int explainCharacters(QByteArrayView bytes) {
    int count = 0;
    for (qsizetype at = 0; at < bytes.size(); at = explain::charEnd(bytes, at))
        ++count;
    return count;
}

namespace explain {

// Newlines and tabs become visible escapes, so that script text quoted inside a sentence stays on
// one line.
QString shown(QByteArrayView bytes) {
    QString out = QString::fromUtf8(bytes);
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(u'\t', QStringLiteral("\\t"));
    return out;
}

// An empty range makes no part, so a note() after it goes to the part before. After a failure
// nothing more is gathered, as finish() leaves the parts out then.
void Sink::add(qsizetype from, qsizetype to, ExplainKind kind, Sentence explanation) {
    if (failed() || to <= from)
        return;
    parts_.push_back({from, to, kind, std::move(explanation)});
}

// Keeps the first failure and ignores later ones. The result is false so that a reader can stop
// with "return sink.fail(...)".
bool Sink::fail(qsizetype at, QString why) {
    if (!failed()) {
        failedAt_ = std::max<qsizetype>(at, 0);
        why_ = std::move(why);
    }
    return false;
}

// The index must be valid, as it is not checked here, unlike in noteAt(). The view points into the
// script's bytes.
QByteArrayView Sink::bytes(qsizetype part) const {
    const Raw& r = parts_[std::size_t(part)];
    return script_.sliced(r.from, r.to - r.from);
}

// An index out of range is ignored, so note() on an empty sink, which passes -1, does nothing.
void Sink::noteAt(qsizetype part, const QString& note) {
    if (part >= 0 && part < size())
        parts_[std::size_t(part)].explanation += note;
}

void Sink::note(const QString& note) {
    noteAt(size() - 1, note);
}

// Parts before "first" keep their places, and parts with the same start keep the order in which
// they were added.
void Sink::sortFrom(qsizetype first) {
    std::stable_sort(parts_.begin() + first, parts_.end(),
                     [](const Raw& a, const Raw& b) { return a.from < b.from; });
}

namespace {

// Walks the script forward, counting lines and characters.
class Cursor {
public:
    explicit Cursor(QByteArrayView s) : s_(s) {}
    // Going back starts over from the first byte, so ascending places cost a single walk. A place
    // inside a character leaves the cursor after that character.
    void to(qsizetype at) {
        if (at < p_) {
            p_ = 0;
            line_ = col_ = 1;
        }
        while (p_ < at && p_ < s_.size()) {
            if (s_[p_] == '\n') {
                ++line_;
                col_ = 1;
                ++p_;
            } else {
                p_ = charEnd(s_, p_);
                ++col_;
            }
        }
    }
    int line() const { return line_; }
    int column() const { return col_; }

private:
    QByteArrayView s_;
    qsizetype p_ = 0;
    int line_ = 1;
    int col_ = 1;
};

} // namespace

Explanation Sink::finish() const {
    Explanation out;
    Cursor cursor(script_);
    if (failed()) {
        cursor.to(failedAt_);
        out.error = ExplainError{cursor.line(), cursor.column(), why_};
        return out;
    }
    out.parts.reserve(qsizetype(parts_.size()));
    for (const Raw& r : parts_) {
        // A part over several lines (a text's continued lines, a newline escaped) is one part
        // a line.
        qsizetype from = r.from;
        while (from < r.to) {
            qsizetype end = from;
            while (end < r.to && script_[end] != '\n')
                ++end;
            // The "\r" of a line end is not part of the text, and a line with nothing else in the
            // range gives no part.
            qsizetype last = end;
            while (last > from && script_[last - 1] == '\r')
                --last;
            if (last > from) {
                ExplainPart part;
                cursor.to(from);
                part.line = cursor.line();
                part.first = cursor.column();
                // The cursor now stands one past the last character: for "abc" at column 1 it is
                // at column 4, so the last column is 3.
                cursor.to(last);
                // A part that starts inside a character (a stray byte the tool's reading split
                // off) still names that character.
                part.last = std::max(part.first, cursor.column() - 1);
                part.text = QString::fromUtf8(script_.sliced(from, last - from));
                part.explanation = r.explanation.text();
                part.kind = r.kind;
                part.help = helpEntry(r.explanation.name(), tool_);
                out.parts.push_back(std::move(part));
            }
            from = end + 1;
        }
    }
    return out;
}

} // namespace explain

ExplainDialect explainDialect(const QString& commandTemplate, QByteArrayView script) {
    Q_UNUSED(script);
    ExplainDialect d;
    const QStringList words = commandTemplate.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return d;
    // A path before the tool's name does not matter: "/usr/bin/sed" is read as "sed".
    const QString tool = words.first().section(u'/', -1);
    if (tool == QLatin1String("sed"))
        d.tool = ExplainDialect::Tool::Sed;
    else if (tool == QLatin1String("gawk"))
        d.tool = ExplainDialect::Tool::Gawk;
    else if (tool == QLatin1String("grep") || tool == QLatin1String("egrep") ||
             tool == QLatin1String("fgrep"))
        d.tool = ExplainDialect::Tool::Grep;
    // The name sets the starting mode, which a later option can change: "egrep -G" ends up not
    // extended.
    d.extended = tool == QLatin1String("egrep");
    d.fixed = tool == QLatin1String("fgrep");
    bool readsFile = false;
    for (const QString& w : words.mid(1)) {
        if (w == QLatin1String("com"))
            d.onFirstLine = true;
        if (w == QLatin1String("scr"))
            readsFile = true;
        if (w == QLatin1String("--regexp-extended") || w == QLatin1String("--extended-regexp"))
            d.extended = true;
        else if (w == QLatin1String("--quiet") || w == QLatin1String("--silent"))
            d.quiet = true;
        else if (w == QLatin1String("--fixed-strings"))
            d.fixed = true;
        else if (w == QLatin1String("--perl-regexp"))
            d.perl = true;
        else if (w == QLatin1String("--basic-regexp"))
            d.extended = false;
        else if (w == QLatin1String("--ignore-case"))
            d.ignoreCase = true;
        else if (w == QLatin1String("--word-regexp"))
            d.word = true;
        else if (w == QLatin1String("--line-regexp"))
            d.wholeLine = true;
        // Long options are dealt with above, and a lone "-" holds no letters.
        if (w.size() < 2 || w[0] != u'-' || w[1] == u'-')
            continue;
        // Letters can share one dash: for sed, "-nEf" sets quiet and extended, and "f" then ends
        // the loop, since what follows it would be its value.
        for (qsizetype k = 1; k < w.size(); ++k) {
            const QChar c = w[k];
            if (d.tool == ExplainDialect::Tool::Sed) {
                if (c == u'E' || c == u'r')
                    d.extended = true;
                else if (c == u'n')
                    d.quiet = true;
                else if (c == u'f' || c == u'e' || c == u'l')
                    break; // takes a value
            } else if (d.tool == ExplainDialect::Tool::Grep) {
                // The letters work in the order written: "-FE" first sets fixed, then clears it
                // and sets extended.
                if (c == u'E')
                    d.extended = true, d.fixed = d.perl = false;
                else if (c == u'F')
                    d.fixed = true, d.perl = false;
                else if (c == u'G')
                    d.extended = d.fixed = d.perl = false;
                else if (c == u'P')
                    d.perl = true, d.fixed = false;
                else if (c == u'i' || c == u'y')
                    d.ignoreCase = true;
                else if (c == u'w')
                    d.word = true;
                else if (c == u'x')
                    d.wholeLine = true;
                else if (c == u'f' || c == u'e' || c == u'm' || c == u'A' || c == u'B' || c == u'C')
                    break;
            }
        }
    }
    // With a script file too, the file is the script.
    d.onFirstLine = d.onFirstLine && !readsFile;
    return d;
}

// The readers' results are not used here, because a failure is kept in the sink and finish()
// reports it. With no known tool the explanation has neither parts nor an error.
Explanation scriptExplain(QByteArrayView script, const ExplainDialect& dialect) {
    explain::Sink sink(script, dialect.tool);
    switch (dialect.tool) {
    case ExplainDialect::Tool::Sed:
        explain::sedExplain(script, dialect, sink);
        break;
    case ExplainDialect::Tool::Grep:
        explain::grepExplain(script, dialect, sink);
        break;
    case ExplainDialect::Tool::Gawk:
        explain::gawkExplain(script, sink);
        break;
    case ExplainDialect::Tool::None:
        break;
    }
    return sink.finish();
}

Explanation scriptExplain(QByteArrayView script, const QString& commandTemplate) {
    return scriptExplain(script, explainDialect(commandTemplate, script));
}

} // namespace ruvex
