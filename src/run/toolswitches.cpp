/*
 * Reads the option words of sed, grep and gawk by per-tool tables, and edits option lists and
 * command templates on that basis. A template is first split by templateWords; groupsOf then walks
 * those words, or an option list, and yields one Group for each option with a key shared by all
 * its known spellings. templateSwitched compares keys to drop options already given, quotes the
 * rest with shellWord and puts them in after the first word. The functions that take a switch out
 * go by whole words and their positions instead, so a cluster or another option's value is left
 * alone.
 */
#include "run/toolswitches.h"

#include <QSet>
#include <cstring>
#include <vector>

namespace ruvex {

namespace {

struct LongName {
    const char* name;
    char key; // the short option it stands for; 0: known by its own name
    // Needs a value, after "=" or as the next word: "--file=x" is one word, "--file x" two.
    bool argument;
};

struct ToolRules {
    const char* required; // short options whose argument may be the next word
    const char* optional; // short options that take only the rest of their word
    const char* aliases;  // pairs: a short option, the one it stands for
    bool assigns;         // -v NAME=VALUE is told apart by its NAME
    std::vector<LongName> longs;
};

// The tables are built at the first call and live as long as the program, so the reference may be
// kept.
const ToolRules& rulesOf(SwitchTool tool) {
    // Because i takes the rest of its word, "-ni" gives the keys "-n" and "-i", but "-in" only
    // "-i" with the argument "n".
    static const ToolRules sed{"efl",
                               "i",
                               "rE",
                               false,
                               {{"quiet", 'n', false},
                                {"silent", 'n', false},
                                {"regexp-extended", 'E', false},
                                {"null-data", 'z', false},
                                {"zero-terminated", 'z', false},
                                {"separate", 's', false},
                                {"expression", 'e', true},
                                {"file", 'f', true},
                                {"line-length", 'l', true}}};
    // The long names with key 0 are listed for their argument: in "--label -n" the "-n" is then
    // the label's value and is not taken for the switch.
    static const ToolRules grep{"efmABCdDX",
                                "",
                                "yi",
                                false,
                                {{"ignore-case", 'i', false},
                                 {"invert-match", 'v', false},
                                 {"word-regexp", 'w', false},
                                 {"line-regexp", 'x', false},
                                 {"only-matching", 'o', false},
                                 {"count", 'c', false},
                                 {"line-number", 'n', false},
                                 {"fixed-strings", 'F', false},
                                 {"extended-regexp", 'E', false},
                                 {"basic-regexp", 'G', false},
                                 {"perl-regexp", 'P', false},
                                 {"regexp", 'e', true},
                                 {"file", 'f', true},
                                 {"max-count", 'm', true},
                                 {"after-context", 'A', true},
                                 {"before-context", 'B', true},
                                 {"context", 'C', true},
                                 {"directories", 'd', true},
                                 {"devices", 'D', true},
                                 {"label", 0, true},
                                 {"group-separator", 0, true},
                                 {"include", 0, true},
                                 {"exclude", 0, true},
                                 {"exclude-from", 0, true},
                                 {"exclude-dir", 0, true}}};
    static const ToolRules gawk{"FvfeEilWZ",
                                "dDLop",
                                "",
                                true,
                                {{"field-separator", 'F', true},
                                 {"assign", 'v', true},
                                 {"file", 'f', true},
                                 {"source", 'e', true},
                                 {"exec", 'E', true},
                                 {"include", 'i', true},
                                 {"load", 'l', true},
                                 {"locale", 'Z', true}}};
    // With these empty rules no option takes a value, so every letter of a cluster counts by
    // itself.
    static const ToolRules none{"", "", "", false, {}};
    switch (tool) {
    case SwitchTool::Sed:
        return sed;
    case SwitchTool::Grep:
        return grep;
    case SwitchTool::Gawk:
        return gawk;
    case SwitchTool::None:
        break;
    }
    return none;
}

// One option of a word list with the words it takes: its key names what it sets ("-n" for
// every spelling of sed's -n, "-v NAME" for an assignment), so that it is given once.
struct Group {
    // Index and number of words, 2 when the value is the next word. The letters of one cluster
    // share first, and only the last of them can have a count of 2.
    qsizetype first = 0, count = 1;
    QString key;
};

QString shortKey(const ToolRules& rules, QChar letter, const QString& argument) {
    // Sed's pair "rE" turns r into E, so "-r" and "-E" end up with the same key.
    for (const char* a = rules.aliases; a[0] && a[1]; a += 2)
        if (letter == QLatin1Char(a[0]))
            letter = QLatin1Char(a[1]);
    QString key = QStringLiteral("-") + letter;
    // The variable's name is part of the key: "-v A=1" and "-v A=2" are both "-v A", while "-v
    // B=1" stays a different option. For other letters the argument does not matter.
    if (letter == u'v' && rules.assigns)
        key += u' ' + argument.section(u'=', 0, 0);
    return key;
}

// The range test must come first: strchr also finds the closing NUL of letters, and toLatin1 gives
// 0 for a character outside Latin-1, so either would count as a member.
bool isIn(const char* letters, QChar c) {
    return c.unicode() > 0 && c.unicode() < 128 && std::strchr(letters, c.toLatin1());
}

// The options among the words as the tool's getopt takes them, operands passed over.
std::vector<Group> groupsOf(SwitchTool tool, const QStringList& words, qsizetype from) {
    const ToolRules& rules = rulesOf(tool);
    std::vector<Group> out;
    // Callers pass 1 as from for a template, to step over the tool's name, and 0 for a bare option
    // list.
    for (qsizetype i = from; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w == QLatin1StringView("--"))
            break;
        // An operand or a lone "-" does not end the scan, so the -n in "sed p -n" is still found.
        if (w.size() < 2 || w[0] != u'-')
            continue;
        if (w.startsWith(QLatin1StringView("--"))) {
            Group g{i, 1, {}};
            const qsizetype eq = w.indexOf(u'=');
            // For "--file=a" eq is 6, and 4 characters from index 2 give "file"; a length of -1
            // takes the whole rest.
            const QString name = w.mid(2, eq < 0 ? -1 : eq - 2);
            g.key = QStringLiteral("--") + name;
            // Names must match in full. One that is not listed keeps its "--name" key and never
            // claims the next word.
            for (const LongName& l : rules.longs) {
                if (name != QLatin1StringView(l.name))
                    continue;
                QString argument = eq < 0 ? QString() : w.mid(eq + 1);
                // An option that ends the list without its value keeps a count of 1, so first +
                // count never passes the end of the words.
                if (l.argument && eq < 0 && i + 1 < words.size()) {
                    argument = words[i + 1];
                    g.count = 2;
                }
                if (l.key)
                    g.key = shortKey(rules, QLatin1Char(l.key), argument);
            }
            out.push_back(g);
            // Steps over a value taken from the next word, which may itself begin with a dash; the
            // loop's own step does the rest.
            i += g.count - 1;
            continue;
        }
        // A cluster: each letter its own option, until one that takes the rest.
        for (qsizetype j = 1; j < w.size(); ++j) {
            const QChar c = w[j];
            const bool required = isIn(rules.required, c);
            const bool optional = isIn(rules.optional, c);
            Group letter{i, 1, {}};
            QString argument;
            if (required || optional) {
                // "-l5" carries its value and stays one word. In "-ne p" nothing follows the e, so
                // the groups are "-n" with one word and "-e" with two, both starting at the same
                // index.
                argument = w.mid(j + 1);
                if (argument.isEmpty() && required && i + 1 < words.size()) {
                    argument = words[i + 1];
                    letter.count = 2;
                }
            }
            letter.key = shortKey(rules, c, argument);
            out.push_back(letter);
            if (required || optional) {
                i += letter.count - 1;
                break;
            }
        }
    }
    return out;
}

// The template's first simple command as the shell splits it into words, its redirections
// left out.
QStringList templateWords(const QString& commandTemplate) {
    QStringList words;
    QString word;
    // inWord is kept apart from word being empty, so that '' still counts as a word. target says
    // that the next word names a redirection's file.
    bool inWord = false, target = false;
    // Without a word in progress target stays set, so in "> out" the blank does not use it up and
    // "out" is the word dropped.
    const auto end = [&] {
        if (inWord && !target)
            words << word;
        else if (inWord)
            target = false;
        word.clear();
        inWord = false;
    };
    for (qsizetype i = 0; i < commandTemplate.size(); ++i) {
        const QChar c = commandTemplate[i];
        if (c == u' ' || c == u'\t') {
            end();
        } else if (c == u'\n' || c == u';' || c == u'|' || c == u'&' || c == u'(' || c == u')' ||
                   (c == u'#' && !inWord)) {
            // The first command ends here. A # gets this far only at the start of a word; inside
            // one it is an ordinary character.
            break;
        } else if (c == u'<' || c == u'>') {
            end();
            target = true;
        } else if (c == u'\'' || c == u'"') {
            // Quoted text joins the word around it: a'b c'd becomes the single word "ab cd". If
            // the quote is never closed, the scan stops with what the word held before it.
            const qsizetype close = commandTemplate.indexOf(c, i + 1);
            if (close < 0)
                break;
            word += commandTemplate.mid(i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else if (c == u'\\' && i + 1 < commandTemplate.size()) {
            // The character after a backslash is taken literally, be it a blank or a quote; a
            // backslash at the very end is kept as itself.
            word += commandTemplate[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no separator behind it to end it.
    end();
    return words;
}

QSet<QString> keysOf(const std::vector<Group>& groups) {
    QSet<QString> keys;
    for (const Group& g : groups)
        keys.insert(g.key);
    return keys;
}

// Asks whether adding c to out would complete a placeholder, so it must be called before c is
// appended: "sc" and r give true.
bool isPlaceholderEnd(const QString& out, QChar c) {
    if (out.size() < 2)
        return false;
    const QString three = out.right(2) + c;
    return three == QLatin1StringView("scr") || three == QLatin1StringView("obj") ||
           three == QLatin1StringView("res") || three == QLatin1StringView("com");
}

// The options without the groups a switch puts in: its own word (and the value after it),
// never a letter of a cluster or another option's value.
QStringList withoutGroups(SwitchTool tool, const QStringList& options, const QString& word,
                          qsizetype count) {
    QStringList out = options;
    const std::vector<Group> groups = groupsOf(tool, options, 0);
    // From the back, so that a removal does not shift the indices of groups still to come. Taking
    // "-n" out of sed's {"-n", "-f", "-n"} removes the first word only, as the last belongs to the
    // -f group.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        if (g->count == count && out[g->first] == word)
            out.remove(g->first, count);
    return out;
}

} // namespace

SwitchTool switchToolOf(const QString& commandTemplate) {
    // Trimmed first, or a leading blank would make the first section empty. The word must be the
    // bare name: "/usr/bin/sed" gives None.
    const QString first = commandTemplate.trimmed().section(u' ', 0, 0).section(u'\t', 0, 0);
    if (first == QLatin1StringView("sed"))
        return SwitchTool::Sed;
    if (first == QLatin1StringView("grep") || first == QLatin1StringView("egrep") ||
        first == QLatin1StringView("fgrep"))
        return SwitchTool::Grep;
    if (first == QLatin1StringView("gawk"))
        return SwitchTool::Gawk;
    return SwitchTool::None;
}

QStringList toolFlags(SwitchTool tool) {
    const auto list = [](std::initializer_list<const char*> flags) {
        QStringList out;
        for (const char* f : flags)
            out << QString::fromLatin1(f);
        return out;
    };
    switch (tool) {
    case SwitchTool::Sed:
        return list({"-n", "-E", "-z", "-s"});
    case SwitchTool::Grep:
        return list({"-i", "-v", "-w", "-x", "-o", "-c", "-n", "-F", "-E"});
    case SwitchTool::Gawk:
    case SwitchTool::None:
        break;
    }
    return {};
}

bool takesValues(SwitchTool tool) {
    return tool == SwitchTool::Gawk;
}

bool templateGives(const QString& commandTemplate, const QString& option) {
    const SwitchTool tool = switchToolOf(commandTemplate);
    if (tool == SwitchTool::None)
        return false;
    // The option is compared with keys, so it must be in key form: "-n" finds sed's --quiet, but
    // asking for "-r" finds nothing, as that is filed under "-E".
    return keysOf(groupsOf(tool, templateWords(commandTemplate), 1)).contains(option);
}

QString shellWord(const QString& word) {
    // An empty word has to be quoted, or the shell would see no argument at all.
    bool plain = !word.isEmpty();
    QString out;
    for (const QChar c : word) {
        // The limit of 128 is needed because isLetterOrNumber accepts letters of every script.
        plain = plain && c.unicode() < 128 &&
                (c.isLetterOrNumber() || QStringView(u"-_./=:,+@%").contains(c)) &&
                !isPlaceholderEnd(out, c);
        out += c;
    }
    if (plain)
        return word;
    out = QStringLiteral("'");
    // The word "it's" becomes 'it'\''s', and "scr" becomes 'sc''r': the shell joins the pieces
    // again, but the three letters no longer stand together in the template.
    for (const QChar c : word) {
        if (c == u'\'') {
            out += QLatin1StringView("'\\''");
            continue;
        }
        if (isPlaceholderEnd(out, c))
            out += QLatin1StringView("''");
        out += c;
    }
    return out + u'\'';
}

SwitchedTemplate templateSwitched(const QString& commandTemplate, const QStringList& options) {
    SwitchedTemplate out{commandTemplate, 0, 0};
    const QString trimmed = commandTemplate.trimmed();
    if (options.isEmpty() || trimmed.isEmpty())
        return out;
    const SwitchTool tool = switchToolOf(commandTemplate);
    QStringList words;
    // Nothing is known of this tool's options, so all the words go in, repeats included.
    if (tool == SwitchTool::None) {
        words = options;
    } else {
        // Starts with the template's own keys and grows with each option passed, which also
        // catches repeats within options.
        QSet<QString> given = keysOf(groupsOf(tool, templateWords(commandTemplate), 1));
        const std::vector<Group> groups = groupsOf(tool, options, 0);
        // A cluster's word goes in when one of its letters is new; a word that is no option's
        // (an operand) as it is.
        qsizetype i = 0;
        // i is the next word of options not yet dealt with, k the first group of the next option
        // word.
        for (std::size_t k = 0; k < groups.size();) {
            const Group& g = groups[k];
            for (; i < g.first; ++i)
                words << options[i];
            bool fresh = false;
            std::size_t next = k;
            qsizetype end = g.first + g.count;
            // With "sed -n" as the template, "-nE" goes in whole because E is new, while "-n"
            // alone is dropped. end takes in the value that the cluster's last letter may have in
            // the next word.
            for (; next < groups.size() && groups[next].first == g.first; ++next) {
                fresh = fresh || !given.contains(groups[next].key);
                given.insert(groups[next].key);
                end = std::max(end, groups[next].first + groups[next].count);
            }
            // i moves on even when nothing is fresh, so a dropped option takes its value with it.
            for (; i < end; ++i)
                if (fresh)
                    words << options[i];
            k = next;
        }
        // What follows the last option goes in unchanged, including "--" and everything behind it.
        for (; i < options.size(); ++i)
            words << options[i];
    }
    if (words.isEmpty())
        return out;
    QStringList quoted;
    for (const QString& w : std::as_const(words))
        quoted << shellWord(w);
    qsizetype toolEnd = 0;
    while (toolEnd < trimmed.size() && trimmed[toolEnd] != u' ' && trimmed[toolEnd] != u'\t')
        ++toolEnd;
    const QString head = trimmed.left(toolEnd) + u' ';
    const QString inserted = quoted.join(u' ');
    // The remainder still begins with its own blank. "sed -f scr" with "-n" gives "sed -n -f scr",
    // from 4 to 6.
    out.commandTemplate = head + inserted + trimmed.mid(toolEnd);
    // Counted in UTF-8 bytes, not in QString's units: an é in an option takes two.
    out.from = head.toUtf8().size();
    out.to = out.from + inserted.toUtf8().size();
    return out;
}

bool optionsGive(SwitchTool tool, const QStringList& options, const QString& option) {
    return keysOf(groupsOf(tool, options, 0)).contains(option);
}

QStringList optionsWithFlag(SwitchTool tool, const QStringList& options, const QString& flag,
                            bool on) {
    // Any spelling counts as on, so with "--quiet" present, setting "-n" adds nothing.
    if (on)
        return optionsGive(tool, options, flag) ? options : options + QStringList{flag};
    return withoutGroups(tool, options, flag, 1);
}

QString optionValue(SwitchTool tool, const QStringList& options, const QString& option) {
    // The first pair wins. A joined "-F:" is one word and is not read as a value here.
    for (const Group& g : groupsOf(tool, options, 0))
        if (g.count == 2 && options[g.first] == option)
            return options[g.first + 1];
    return {};
}

QStringList optionsWithValue(SwitchTool tool, const QStringList& options, const QString& option,
                             const QString& value) {
    return optionsWithValues(tool, options, option,
                             value.isEmpty() ? QStringList() : QStringList{value});
}

QStringList optionValues(SwitchTool tool, const QStringList& options, const QString& option) {
    QStringList values;
    for (const Group& g : groupsOf(tool, options, 0))
        if (g.count == 2 && options[g.first] == option)
            values << options[g.first + 1];
    return values;
}

QStringList optionsWithValues(SwitchTool tool, const QStringList& options, const QString& option,
                              const QStringList& values) {
    // All old pairs go first and the new ones are appended: {"-v", "A=1", "-F", ":"} set to "B=2"
    // becomes {"-F", ":", "-v", "B=2"}.
    QStringList out = withoutGroups(tool, options, option, 2);
    for (const QString& v : values)
        if (!v.isEmpty())
            out << option << v;
    return out;
}

} // namespace ruvex
