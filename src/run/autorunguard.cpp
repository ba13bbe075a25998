#include "run/autorunguard.h"

#include "core/common.h"
#include "run/commandline.h"
#include "run/toolswitches.h"

#include <QDir>
#include <cstring>
#include <fnmatch.h>
#include <vector>

namespace ruvex {
namespace {

// One word of a command line as the shell passes it on.
struct Word {
    QByteArray text;      // quotes removed
    QByteArray pattern;   // as a pattern for fnmatch: quoted bytes escaped
    bool glob = false;    // an unquoted * ? [: the shell may make file names of it
    bool brace = false;   // an unquoted { ... }: a shell may expand it into several words
    bool fromCom = false; // some of its bytes are the script's first line
};

struct Command {
    std::vector<Word> words; // of the first simple command, redirections left out
    bool readable = true;    // false: an expansion whose value is not known here
    bool comAfter = false;   // the first line also goes into what follows that command
};

// The first simple command of a shell command line, its bytes from "com" marked.
Command firstCommand(QByteArrayView line, const std::vector<bool>& fromCom) {
    Command out;
    Word word;
    bool inWord = false;
    bool braceOpen = false; // an unquoted {
    bool braceList = false; // then an unquoted , or ..: a list to a shell that expands braces
    bool target = false;    // the next word is a redirection's target
    const auto endWord = [&] {
        if (inWord && !target)
            out.words.push_back(word);
        else if (inWord)
            target = false;
        word = Word();
        inWord = false;
        braceOpen = false;
        braceList = false;
    };
    const auto quoted = [&](char c) {
        word.text += c;
        if (std::strchr("*?[]\\", c))
            word.pattern += '\\';
        word.pattern += c;
    };
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            endWord();
            continue;
        }
        if (c == '\n' || c == ';' || c == '|' || c == '&' || c == '(' || c == ')' ||
            (c == '#' && !inWord))
            break;
        if (fromCom[i])
            word.fromCom = true;
        if (c == '<' || c == '>') {
            // A file descriptor's number before it is part of the operator.
            bool number = inWord && !word.text.isEmpty() && !word.fromCom;
            for (char d : std::as_const(word.text))
                number = number && d >= '0' && d <= '9';
            if (number && word.pattern == word.text)
                inWord = false;
            endWord();
            qsizetype j = i + 1;
            while (j < line.size() && std::strchr("<>&|", line[j]) && line[j] != '\0')
                ++j;
            if (line[j - 1] == '&') {
                while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == '-'))
                    ++j;
            } else {
                target = true;
            }
            i = j - 1;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const qsizetype close = line.indexOf('\'', i + 1);
            if (close < 0) {
                out.readable = false;
                break;
            }
            for (qsizetype k = i + 1; k < close; ++k) {
                quoted(line[k]);
                word.fromCom = word.fromCom || fromCom[k];
            }
            i = close;
        } else if (c == '"') {
            qsizetype k = i + 1;
            for (; k < line.size() && line[k] != '"'; ++k) {
                word.fromCom = word.fromCom || fromCom[k];
                if (line[k] == '$' || line[k] == '`') {
                    out.readable = false;
                    break;
                }
                if (line[k] == '\\' && k + 1 < line.size() && std::strchr("$`\"\\\n", line[k + 1]))
                    ++k;
                quoted(line[k]);
            }
            if (!out.readable)
                break;
            if (k >= line.size()) {
                out.readable = false;
                break;
            }
            i = k;
        } else if (c == '\\') {
            if (i + 1 >= line.size())
                break;
            ++i;
            word.fromCom = word.fromCom || fromCom[i];
            if (line[i] == '\n') {
                inWord = !word.text.isEmpty();
                continue;
            }
            quoted(line[i]);
        } else if (c == '$' || c == '`') {
            out.readable = false;
            break;
        } else {
            if (c == '*' || c == '?' || c == '[')
                word.glob = true;
            if (c == '{')
                braceOpen = true;
            if (braceOpen && (c == ',' || (c == '.' && word.text.endsWith('.'))))
                braceList = true;
            if (c == '}' && braceList)
                word.brace = true;
            word.text += c;
            word.pattern += c;
        }
    }
    endWord();
    for (qsizetype k = i; k < line.size(); ++k)
        out.comAfter = out.comAfter || fromCom[k];
    return out;
}

enum class Arg { None, Required, Optional };
enum class Use {
    Safe,        // harmless while typing
    Script,      // harmless: its argument is script text
    ScriptFile,  // reads the script from a file: harmless with the script's own work file
    Directories, // grep -d: harmless unless it recurses
    Hold,        // writes, reads other files, or is not known here
};

struct Option {
    char shortName;       // 0: long only
    const char* longName; // nullptr: short only
    Arg arg;
    Use use;
};

// The options each tool takes, with the arguments its option parsing takes with them; an
// option not listed is held when the first line gives it.
const std::vector<Option> sedOptions = {
    {'n', "quiet", Arg::None, Use::Safe},
    {0, "silent", Arg::None, Use::Safe},
    {'E', "regexp-extended", Arg::None, Use::Safe},
    {'r', nullptr, Arg::None, Use::Safe},
    {'s', "separate", Arg::None, Use::Safe},
    {'z', "null-data", Arg::None, Use::Safe},
    {0, "zero-terminated", Arg::None, Use::Safe},
    {'u', "unbuffered", Arg::None, Use::Safe},
    {0, "posix", Arg::None, Use::Safe},
    {0, "debug", Arg::None, Use::Safe},
    {0, "sandbox", Arg::None, Use::Safe},
    {'e', "expression", Arg::Required, Use::Script},
    {'f', "file", Arg::Required, Use::ScriptFile},
    {'i', "in-place", Arg::Optional, Use::Hold},
    {'l', "line-length", Arg::Required, Use::Hold},
    {'b', "binary", Arg::None, Use::Hold},
    {0, "follow-symlinks", Arg::None, Use::Hold},
};

const std::vector<Option> gawkOptions = {
    {'F', "field-separator", Arg::Required, Use::Safe},
    {'v', "assign", Arg::Required, Use::Safe},
    {'P', "posix", Arg::None, Use::Safe},
    {'c', "traditional", Arg::None, Use::Safe},
    {'S', "sandbox", Arg::None, Use::Safe},
    {'e', "source", Arg::Required, Use::Script},
    {'f', "file", Arg::Required, Use::ScriptFile},
    {'E', "exec", Arg::Required, Use::Hold},
    {'i', "include", Arg::Required, Use::Hold},
    {'l', "load", Arg::Required, Use::Hold},
    {'d', "dump-variables", Arg::Optional, Use::Hold},
    {'D', "debug", Arg::Optional, Use::Hold},
    {'L', "lint", Arg::Optional, Use::Hold},
    {'o', "pretty-print", Arg::Optional, Use::Hold},
    {'p', "profile", Arg::Optional, Use::Hold},
    {'W', nullptr, Arg::Required, Use::Hold},
    {'Z', "locale", Arg::Required, Use::Hold},
};

const std::vector<Option> grepOptions = {
    {'E', "extended-regexp", Arg::None, Use::Safe},
    {'F', "fixed-strings", Arg::None, Use::Safe},
    {'G', "basic-regexp", Arg::None, Use::Safe},
    {'P', "perl-regexp", Arg::None, Use::Safe},
    {'i', "ignore-case", Arg::None, Use::Safe},
    {'y', nullptr, Arg::None, Use::Safe},
    {0, "no-ignore-case", Arg::None, Use::Safe},
    {'v', "invert-match", Arg::None, Use::Safe},
    {'w', "word-regexp", Arg::None, Use::Safe},
    {'x', "line-regexp", Arg::None, Use::Safe},
    {'c', "count", Arg::None, Use::Safe},
    {'o', "only-matching", Arg::None, Use::Safe},
    {'n', "line-number", Arg::None, Use::Safe},
    {'b', "byte-offset", Arg::None, Use::Safe},
    {'h', "no-filename", Arg::None, Use::Safe},
    {'H', "with-filename", Arg::None, Use::Safe},
    {'s', "no-messages", Arg::None, Use::Safe},
    {'q', "quiet", Arg::None, Use::Safe},
    {0, "silent", Arg::None, Use::Safe},
    {'a', "text", Arg::None, Use::Safe},
    {'I', nullptr, Arg::None, Use::Safe},
    {'U', "binary", Arg::None, Use::Safe},
    {'z', "null-data", Arg::None, Use::Safe},
    {'Z', "null", Arg::None, Use::Safe},
    {'l', "files-with-matches", Arg::None, Use::Safe},
    {'L', "files-without-match", Arg::None, Use::Safe},
    {'T', "initial-tab", Arg::None, Use::Safe},
    {0, "line-buffered", Arg::None, Use::Safe},
    {0, "no-group-separator", Arg::None, Use::Safe},
    {0, "color", Arg::Optional, Use::Safe},
    {0, "colour", Arg::Optional, Use::Safe},
    {'m', "max-count", Arg::Required, Use::Safe},
    {'A', "after-context", Arg::Required, Use::Safe},
    {'B', "before-context", Arg::Required, Use::Safe},
    {'C', "context", Arg::Required, Use::Safe},
    {0, "label", Arg::Required, Use::Safe},
    {0, "group-separator", Arg::Required, Use::Safe},
    {0, "binary-files", Arg::Required, Use::Safe},
    {'e', "regexp", Arg::Required, Use::Script},
    {'f', "file", Arg::Required, Use::ScriptFile},
    {'d', "directories", Arg::Required, Use::Directories},
    {'D', "devices", Arg::Required, Use::Hold},
    {'r', "recursive", Arg::None, Use::Hold},
    {'R', "dereference-recursive", Arg::None, Use::Hold},
    {0, "include", Arg::Required, Use::Hold},
    {0, "exclude", Arg::Required, Use::Hold},
    {0, "exclude-from", Arg::Required, Use::Hold},
    {0, "exclude-dir", Arg::Required, Use::Hold},
    {'X', nullptr, Arg::Required, Use::Hold},
};

const Option* shortOption(const std::vector<Option>& options, char c) {
    for (const Option& o : options)
        if (o.shortName == c)
            return &o;
    // grep's -NUM: lines of context.
    static const Option context{'0', nullptr, Arg::None, Use::Safe};
    if (&options == &grepOptions && c >= '0' && c <= '9')
        return &context;
    return nullptr;
}

// A long option by its whole name; for the template's own words also by a prefix that names
// only one, as getopt takes it. The first line's must be whole: a prefix may grow into another.
const Option* longOption(const std::vector<Option>& options, QByteArrayView name, bool exact) {
    const Option* found = nullptr;
    for (const Option& o : options) {
        if (!o.longName)
            continue;
        const QByteArrayView full(o.longName);
        if (full == name)
            return &o;
        if (!exact && full.startsWith(name)) {
            if (found)
                return nullptr;
            found = &o;
        }
    }
    return exact ? nullptr : found;
}

bool harmless(Use use, QByteArrayView arg) {
    switch (use) {
    case Use::Safe:
    case Use::Script:
        return true;
    case Use::ScriptFile:
        return arg == QByteArrayView(ScriptWorkName);
    case Use::Directories:
        return arg == "read" || arg == "skip";
    case Use::Hold:
        break;
    }
    return false;
}

// gawk takes an operand "name=value" as an assignment, not a file.
bool isAssignment(QByteArrayView word) {
    const qsizetype eq = word.indexOf('=');
    if (eq <= 0)
        return false;
    for (qsizetype i = 0; i < eq; ++i) {
        const char c = word[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// Whether the shell would make other words of it in the program folder: file names, a brace
// expansion.
bool expands(const Word& word, const QString& appDir) {
    if (word.brace)
        return true;
    if (!word.glob)
        return false;
    if (word.pattern.contains('/'))
        return true;
    if (appDir.isEmpty())
        return false;
    const QStringList names = QDir(appDir).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (::fnmatch(word.pattern.constData(), QFile::encodeName(name).constData(), FNM_PERIOD) ==
            0)
            return true;
    return false;
}

} // namespace

bool isShellSyntax(QByteArrayView line) {
    enum class Quote { None, Single, Double } quote = Quote::None;
    bool wordStart = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Between single quotes the shell takes even a backslash literally, so this test has to
        // come before the one for escapes.
        if (quote == Quote::Single) {
            if (c == '\'')
                quote = Quote::None;
            continue;
        }
        if (c == '\\') {
            ++i; // the next byte is taken as it is
            wordStart = false;
            continue;
        }
        if (quote == Quote::Double) {
            if (c == '"')
                quote = Quote::None;
            else if (c == '$' || c == '`')
                return true;
            continue;
        }
        if (c == '\0' || std::strchr("|&;<>()$`\n\r", c))
            return true;
        // A # opens a comment only where a word starts: "a#b" gives false, "a #b" gives true.
        if (c == '#' && wordStart)
            return true;
        if (c == '\'')
            quote = Quote::Single;
        else if (c == '"')
            quote = Quote::Double;
        wordStart = c == ' ' || c == '\t';
    }
    return quote != Quote::None;
}

QString toolOptionHeld(const QString& commandTemplate, const char* tool, QByteArrayView script,
                       const QString& appDir, qsizetype givenFrom, qsizetype givenTo) {
    if (!commandTemplate.contains(QLatin1StringView("com")) && givenFrom >= givenTo)
        return {};
    const QByteArrayView first = firstScriptLine(script);
    const QString whole = QString::fromUtf8(first);
    // The command line as commandLineMake makes it, each byte marked with whether it is the
    // first line's.
    const auto expanded = [](QByteArrayView part) {
        QByteArray line = strReplace(part, "scr", workFileArgument(ScriptWorkName));
        line = strReplace(line, "obj", workFileArgument(ObjectWorkName));
        return strReplace(line, "res", workFileArgument(ResultWorkName));
    };
    // The given words hold no placeholder and stand between blanks: each part expands alone.
    const QByteArray bytes = commandTemplate.toUtf8();
    const QByteArray head = expanded(QByteArrayView(bytes).first(givenFrom));
    const QByteArray line =
        head + bytes.mid(givenFrom, givenTo - givenFrom) + expanded(bytes.mid(givenTo));
    const qsizetype given = head.size(), givenEnd = head.size() + (givenTo - givenFrom);
    QByteArray made;
    std::vector<bool> marks;
    for (qsizetype at = 0; at < line.size();) {
        if (QByteArrayView(line).sliced(at).startsWith("com")) {
            made += first;
            marks.insert(marks.end(), first.size(), true);
            at += 3;
        } else {
            marks.push_back(at >= given && at < givenEnd);
            made += line[at++];
        }
    }
    if (made != commandLineMake(commandTemplate, script))
        return whole;
    const Command command = firstCommand(made, marks);
    if (!command.readable || command.comAfter || command.words.empty())
        return whole;
    const std::vector<Option>& options = std::strcmp(tool, "sed") == 0    ? sedOptions
                                         : std::strcmp(tool, "gawk") == 0 ? gawkOptions
                                                                          : grepOptions;
    const std::vector<Word>& words = command.words;
    for (const Word& w : words)
        if (w.fromCom && expands(w, appDir))
            return QString::fromUtf8(w.text);

    // As GNU getopt takes them: options anywhere before "--", operands in between.
    bool scriptGiven = false;
    std::vector<const Word*> operands;
    bool optionsEnded = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const Word& w = words[i];
        const QByteArray& text = w.text;
        if (optionsEnded || text == "-" || !text.startsWith('-')) {
            operands.push_back(&w);
            continue;
        }
        if (text == "--") {
            optionsEnded = true;
            continue;
        }
        // The argument of an option may be the next word: it is the first line's when either is.
        const auto nextArgument = [&](bool* fromCom) -> QByteArray {
            if (i + 1 >= words.size())
                return {};
            ++i;
            *fromCom = *fromCom || words[i].fromCom;
            return words[i].text;
        };
        if (text.startsWith("--")) {
            const qsizetype eq = text.indexOf('=');
            const QByteArrayView name =
                QByteArrayView(text).sliced(2, (eq < 0 ? text.size() : eq) - 2);
            const Option* o = longOption(options, name, w.fromCom);
            if (!o) {
                if (w.fromCom)
                    return QString::fromUtf8(text);
                continue;
            }
            bool fromCom = w.fromCom;
            QByteArray arg;
            if (eq >= 0)
                arg = text.mid(eq + 1);
            else if (o->arg == Arg::Required)
                arg = nextArgument(&fromCom);
            if (o->use == Use::Script || o->use == Use::ScriptFile)
                scriptGiven = true;
            if (fromCom && !harmless(o->use, arg))
                return QString::fromUtf8(text);
            continue;
        }
        for (qsizetype j = 1; j < text.size(); ++j) {
            const Option* o = shortOption(options, text[j]);
            if (!o) {
                if (w.fromCom)
                    return QString::fromUtf8(text);
                continue;
            }
            bool fromCom = w.fromCom;
            QByteArray arg;
            const bool takesRest = o->arg != Arg::None;
            if (takesRest) {
                arg = text.mid(j + 1);
                if (arg.isEmpty() && o->arg == Arg::Required)
                    arg = nextArgument(&fromCom);
            }
            if (o->use == Use::Script || o->use == Use::ScriptFile)
                scriptGiven = true;
            if (fromCom && !harmless(o->use, arg))
                return QString::fromUtf8(text);
            if (takesRest)
                break;
        }
    }
    // Without -e or -f the first operand is the script (grep's pattern); the rest are files.
    const bool assignments = std::strcmp(tool, "gawk") == 0;
    for (size_t k = scriptGiven ? 0 : 1; k < operands.size(); ++k) {
        const Word& w = *operands[k];
        if (!w.fromCom || w.text == ObjectWorkName || w.text == "-" ||
            (assignments && isAssignment(w.text)))
            continue;
        return QString::fromUtf8(w.text);
    }
    return {};
}

AutoRunPlan autoRunPlan(const QString& languageTemplate, QByteArrayView script, bool allowed,
                        const QString& appDir, const QStringList& options) {
    const SwitchedTemplate switched = templateSwitched(languageTemplate, options);
    const QString& commandTemplate = switched.commandTemplate;
    AutoRunPlan plan;
    if (commandTemplate.contains(QLatin1StringView("com")) &&
        isShellSyntax(firstScriptLine(script))) {
        plan.guard = AutoRunGuard::ShellSyntax;
        return plan;
    }
    // What the first line gives the tool decides, not only the tool: sed -i and gawk -o write
    // whatever --sandbox says, grep -r reads the whole disk.
    const auto held = [&](const char* tool) {
        plan.held =
            toolOptionHeld(commandTemplate, tool, script, appDir, switched.from, switched.to);
        if (plan.held.isEmpty())
            return false;
        // The options stand before the first line's words: a word the first line alone does
        // not give first is theirs.
        plan.heldOption = switched.from < switched.to &&
                          toolOptionHeld(commandTemplate, tool, script, appDir) != plan.held;
        plan.guard = AutoRunGuard::ToolOption;
        return true;
    };
    for (const char* tool : {"sed", "gawk"}) {
        if (templateRuns(commandTemplate, QLatin1StringView(tool))) {
            if (held(tool))
                return plan;
            plan.guard = AutoRunGuard::Sandboxed;
            plan.commandTemplate = templateWithOptions(commandTemplate, QLatin1StringView(tool),
                                                       QStringLiteral("--sandbox"));
            return plan;
        }
    }
    for (const char* tool : {"grep", "egrep", "fgrep"}) {
        if (templateRuns(commandTemplate, QLatin1StringView(tool))) {
            if (held("grep"))
                return plan;
            plan.guard = AutoRunGuard::ReadsOnly;
            plan.commandTemplate = commandTemplate;
            return plan;
        }
    }
    if (allowed && !commandTemplate.trimmed().isEmpty()) {
        plan.guard = AutoRunGuard::Allowed;
        plan.commandTemplate = commandTemplate;
    }
    return plan;
}

} // namespace ruvex
