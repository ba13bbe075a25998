/*
 * Explains grep input part by part: byte ranges of the text go to a Sink, each with a kind and a
 * sentence. The text is either a list of patterns, one a line, or a line of command arguments that
 * is first split into words the way a shell would. Both paths end in patternMapped(), which
 * describes Perl and fixed-string patterns itself and hands the rest to regexExplain(). Options
 * met on the command line change the scanner's dialect, so they shape how later patterns are read.
 * A refusal travels back as false, with its place and reason kept in the sink.
 */
#include "run/explaininternal.h"
#include "run/explaintext.h"

namespace ruvex::explain {

namespace {

// A newline is not blank here, since callers find the line's end themselves before they skip
// blanks.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Scans one script, once: options and patternSeen_ pile up during run(), so each script needs a
// new object. It holds a view and a reference, so the script's bytes and the sink must outlive it.
class GrepScan {
public:
    GrepScan(QByteArrayView script, const ExplainDialect& dialect, Sink& sink)
        : s_(script), n_(script.size()), d_(dialect), sink_(sink) {}

    bool run() {
        if (d_.onFirstLine)
            return commandLine();
        // grep -f: each line a pattern.
        qsizetype p = 0;
        // "ab\n\ncd" gives the ranges [0,2), [3,3) and [4,6). The empty one adds no parts, and a
        // newline at the very end starts no further pattern because p then equals n_.
        while (p < n_) {
            qsizetype end = p;
            while (end < n_ && s_[end] != '\n')
                ++end;
            if (!pattern(p, end))
                return false;
            p = end + 1;
        }
        return true;
    }

private:
    // Built afresh for each pattern, so that it carries whatever letter() has changed in d_ by
    // then. The fields that concern sed keep their defaults.
    RegexRead read() const {
        RegexRead r;
        r.syntax = d_.extended ? RegexSyntax::Extended : RegexSyntax::Basic;
        r.tool = ExplainDialect::Tool::Grep;
        r.ignoreCase = d_.ignoreCase;
        r.word = d_.word;
        r.wholeLine = d_.wholeLine;
        return r;
    }
    // The options that change the match, said after the pattern's first part.
    void wholeNote(qsizetype first) {
        // An empty pattern adds no part, so there may be nothing at `first` to hang the note on.
        if (first >= sink_.size())
            return;
        // -x outranks -w: with both set, only the whole-line note is given.
        if (d_.wholeLine)
            sink_.noteAt(first, say(Say::GrepLineNote));
        else if (d_.word)
            sink_.noteAt(first, say(Say::GrepWordNote));
    }
    // For a pattern that stands in the script as it is, without quotes or escapes: byte k maps to
    // [k, k+1).
    bool pattern(qsizetype from, qsizetype to) {
        std::vector<qsizetype> starts, ends;
        for (qsizetype k = from; k < to; ++k) {
            starts.push_back(k);
            ends.push_back(k + 1);
        }
        return patternMapped(s_.sliced(from, to - from), starts, ends);
    }
    // A part for each run of a word between its quotes, which are parts of their own.
    void addRuns(const std::vector<qsizetype>& starts, const std::vector<qsizetype>& ends,
                 ExplainKind kind, const Sentence& text) {
        // Bytes join while one ends where the next starts; a quote taken away leaves a gap that
        // ends the run. The word a'b c'd has starts 0,2,3,4,6 and ends 1,3,4,5,7, which gives the
        // parts [0,1), [2,5) and [6,7).
        for (std::size_t k = 0; k < starts.size();) {
            std::size_t run = k;
            while (run + 1 < starts.size() && ends[run] == starts[run + 1])
                ++run;
            sink_.add(starts[k], ends[run], kind, text);
            k = run + 1;
        }
    }
    // Byte i of `re` came from the script's bytes [starts[i], ends[i]), so the three must have
    // equal length. False means the pattern was refused, and the scan stops there.
    bool patternMapped(QByteArrayView re, const std::vector<qsizetype>& starts,
                       const std::vector<qsizetype>& ends) {
        // Also guards starts.front() and ends.back() below, which need at least one entry.
        if (re.isEmpty())
            return true;
        const qsizetype first = sink_.size();
        // Perl is tested before fixed, so letter() has to clear one when it sets the other. A Perl
        // pattern is described as a whole and is not recorded with regexFound().
        if (d_.perl) {
            addRuns(starts, ends, ExplainKind::Regex, say(Say::GrepPerl).arg(shown(re)));
        } else if (d_.fixed) {
            // The recorded range runs from the first byte to the last, so quotes inside the word
            // fall within it, though the string itself lacks them.
            sink_.regexFound({re.toByteArray(), starts.front(), ends.back(), read(), true});
            Sentence text = say(Say::GrepFixed).arg(shown(re));
            if (d_.ignoreCase)
                text += say(Say::ReIgnoreCase);
            addRuns(starts, ends, ExplainKind::Regex, text);
        } else if (!regexExplain(re, starts, ends, read(), sink_)) {
            return false;
        }
        wholeNote(first);
        return true;
    }
    // An option word of the first line; the next word is a pattern after -e.
    void option(qsizetype from, qsizetype to, bool* patternNext, bool* fileNext) {
        const QByteArrayView word = s_.sliced(from, to - from);
        struct Long {
            const char* name;
            char letter;
        };
        static const Long longs[] = {
            {"--extended-regexp", 'E'}, {"--fixed-strings", 'F'}, {"--basic-regexp", 'G'},
            {"--perl-regexp", 'P'},     {"--ignore-case", 'i'},   {"--word-regexp", 'w'},
            {"--line-regexp", 'x'},     {"--invert-match", 'v'},  {"--count", 'c'},
            {"--line-number", 'n'},     {"--only-matching", 'o'}, {"--files-with-matches", 'l'},
            {"--regexp", 'e'},          {"--file", 'f'},
        };
        if (word.startsWith("--")) {
            // Long names go through letter() too, so both spellings change the same state and
            // share a sentence.
            for (const Long& l : longs)
                if (word == QByteArrayView(l.name)) {
                    sink_.add(from, to, ExplainKind::Option,
                              letter(l.letter, patternNext, fileNext));
                    return;
                }
            sink_.add(from, to, ExplainKind::Option, say(Say::GrepOptionOther).arg(shown(word)));
            return;
        }
        // Single letters may be grouped (-iE); -e and -f take the rest or the next word.
        sink_.add(from, from + 1, ExplainKind::Option, say(Say::GrepOptionDash));
        for (qsizetype k = from + 1; k < to; ++k) {
            const char c = s_[k];
            // With bytes left in the word, they are the argument: in -iefoo at offset 0, i is
            // [1,2), e is [2,3) and the pattern is [3,6). As the last letter, e or f falls through
            // to the end of the loop and its flag stays up for the next word.
            if ((c == 'e' || c == 'f') && k + 1 < to) {
                // letter() raises a flag for the next word; it is lowered right after, as the
                // argument is in this word already.
                sink_.add(k, k + 1, ExplainKind::Option, letter(c, patternNext, fileNext));
                *patternNext = *fileNext = false;
                if (c == 'e') {
                    // Keeps commandLine() from taking the first plain word as the pattern.
                    patternSeen_ = true;
                    pattern(k + 1, to);
                } else {
                    sink_.add(k + 1, to, ExplainKind::Text, say(Say::GrepPatternFile));
                }
                return;
            }
            // A letter beyond ASCII is no option grep knows: one part, the whole character.
            const qsizetype end = charEnd(s_, k);
            if (end > k + 1) {
                sink_.add(k, end, ExplainKind::Option,
                          say(Say::GrepOptionOther).arg(shown(s_.sliced(k, end - k))));
                // One short of the end, because the loop's ++k takes the last step.
                k = end - 1;
                continue;
            }
            sink_.add(k, k + 1, ExplainKind::Option, letter(c, patternNext, fileNext));
        }
    }
    // Both applies the option and returns its sentence, so calling it just for the text would
    // change how later patterns are read.
    Sentence letter(char c, bool* patternNext, bool* fileNext) {
        switch (c) {
        case 'E':
            // The last of E, F, G and P decides. F may leave `extended` set, as patternMapped()
            // tests `fixed` before any regex syntax matters.
            d_.extended = true, d_.fixed = d_.perl = false;
            return say(Say::GrepOptE);
        case 'F':
            d_.fixed = true, d_.perl = false;
            return say(Say::GrepOptF);
        case 'G':
            d_.extended = d_.fixed = d_.perl = false;
            return say(Say::GrepOptG);
        case 'P':
            d_.perl = true, d_.fixed = false;
            return say(Say::GrepOptP);
        case 'i':
        case 'y':
            d_.ignoreCase = true;
            return say(Say::GrepOptI);
        case 'w':
            d_.word = true;
            return say(Say::GrepOptW);
        case 'x':
            d_.wholeLine = true;
            return say(Say::GrepOptX);
        // This and the next few letters alter output or selection, not how a pattern is read, so
        // they leave d_ alone.
        case 'v':
            return say(Say::GrepOptV);
        case 'c':
            return say(Say::GrepOptC);
        case 'n':
            return say(Say::GrepOptN);
        case 'o':
            return say(Say::GrepOptO);
        case 'l':
            return say(Say::GrepOptL);
        case 'e':
            *patternNext = true;
            return say(Say::GrepOptEe);
        case 'f':
            *fileNext = true;
            return say(Say::GrepOptFf);
        default:
            return say(Say::GrepOptionOther).arg(QChar::fromLatin1(c));
        }
    }
    // The first line as the shell splits it into grep's words.
    bool commandLine() {
        qsizetype p = 0;
        qsizetype lineEnd = 0;
        while (lineEnd < n_ && s_[lineEnd] != '\n')
            ++lineEnd;
        bool optionsEnded = false, patternNext = false, fileNext = false;
        while (p < lineEnd) {
            while (p < lineEnd && isBlank(s_[p]))
                ++p;
            if (p >= lineEnd)
                break;
            // Looked at only where a word starts, so a#b stays one word.
            if (s_[p] == '#' && !patternNext)
                break; // the shell's comment
            const qsizetype from = p;
            // A lone "-" is no option: it needs a non-blank byte after it, and otherwise is read
            // as a plain word below.
            if (!optionsEnded && !patternNext && !fileNext && s_[p] == '-' && p + 1 < lineEnd &&
                !isBlank(s_[p + 1])) {
                while (p < lineEnd && !isBlank(s_[p]))
                    ++p;
                if (s_.sliced(from, p - from) == "--") {
                    optionsEnded = true;
                    sink_.add(from, p, ExplainKind::Option, say(Say::GrepOptionsEnd));
                } else {
                    option(from, p, &patternNext, &fileNext);
                }
                continue;
            }
            // One word, its quotes taken away.
            QByteArray value;
            // These grow in step with `value`, one entry a byte, so that parts can point back into
            // the script after quotes and escapes are gone.
            std::vector<qsizetype> starts, ends;
            std::vector<qsizetype> quotes;
            while (p < lineEnd && !isBlank(s_[p])) {
                const char q = s_[p];
                if (q == '\'' || q == '"') {
                    const qsizetype open = p++;
                    while (p < lineEnd && s_[p] != q) {
                        // Inside double quotes a backslash escapes only these four. "\$" yields
                        // one byte that spans two of the script, while "\d" keeps both the
                        // backslash and the d.
                        if (q == '"' && s_[p] == '\\' && p + 1 < lineEnd &&
                            (s_[p + 1] == '"' || s_[p + 1] == '\\' || s_[p + 1] == '$' ||
                             s_[p + 1] == '`')) {
                            value += s_[p + 1];
                            starts.push_back(p);
                            ends.push_back(p + 2);
                            p += 2;
                            continue;
                        }
                        value += s_[p];
                        starts.push_back(p);
                        ends.push_back(p + 1);
                        ++p;
                    }
                    // The refusal points at the opening quote, since the closing one was not found
                    // on the line.
                    if (p >= lineEnd)
                        return sink_.fail(open, say(Say::GrepErrQuote));
                    quotes.push_back(open);
                    quotes.push_back(p++);
                    continue;
                }
                // Outside quotes a backslash makes any next byte literal; as the last byte of the
                // line it stands for itself.
                if (q == '\\' && p + 1 < lineEnd) {
                    value += s_[p + 1];
                    starts.push_back(p);
                    ends.push_back(p + 2);
                    p += 2;
                    continue;
                }
                value += q;
                starts.push_back(p);
                ends.push_back(p + 1);
                ++p;
            }
            // Without -e, the first plain word is the pattern and later ones are files: in "-e a
            // b", a is the pattern by patternNext, and b is a file because patternSeen_ is set by
            // then.
            const bool isPattern = patternNext || (!patternSeen_ && !fileNext);
            // The parts go in order: quotes and the word's pieces sorted by place.
            const qsizetype before = sink_.size();
            if (isPattern) {
                // Set even for an empty word such as '', which still takes the pattern's place, so
                // the next word is a file.
                patternSeen_ = true;
                if (!patternMapped(value, starts, ends))
                    return false;
            } else {
                addRuns(starts, ends, ExplainKind::Text,
                        fileNext ? say(Say::GrepPatternFile) : say(Say::GrepFileWord));
            }
            // For 'a b' at offset 0 the sink now holds [1,4), then gets [0,1) and [4,5); the sort
            // from `before` puts the opening quote first without touching earlier words.
            for (qsizetype q : quotes)
                sink_.add(q, q + 1, ExplainKind::Separator, say(Say::GrepQuote));
            sink_.sortFrom(before);
            patternNext = fileNext = false;
        }
        // What follows the first line is no part of the command.
        p = lineEnd + 1;
        // With no newline in the script, p is already past n_ and the loop does not run. Blank
        // lines add nothing, and the others are trimmed at both ends.
        while (p < n_) {
            qsizetype end = p;
            while (end < n_ && s_[end] != '\n')
                ++end;
            qsizetype a = p, b = end;
            while (a < b && isBlank(s_[a]))
                ++a;
            while (b > a && isBlank(s_[b - 1]))
                --b;
            if (b > a)
                sink_.add(a, b, ExplainKind::Unused, say(Say::GrepUnusedLine));
            p = end + 1;
        }
        return true;
    }

    QByteArrayView s_;
    qsizetype n_;
    // A copy, so that letter() can change it without altering the caller's dialect.
    ExplainDialect d_;
    Sink& sink_;
    bool patternSeen_ = false;
};

} // namespace

bool grepExplain(QByteArrayView script, const ExplainDialect& dialect, Sink& sink) {
    return GrepScan(script, dialect, sink).run();
}

} // namespace ruvex::explain
