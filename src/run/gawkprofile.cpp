#include "run/gawkprofile.h"

#include "core/common.h"
#include "core/linecursor.h"
#include "core/textfile.h"
#include "run/commandline.h"

#include <algorithm>

namespace ruvex {

namespace {

// A line that holds nothing but a "{" (and maybe a comment): where a rule without a pattern
// opens when its action starts on the next line.
bool loneBrace(QByteArrayView s) {
    const qsizetype hash = s.indexOf('#');
    if (hash >= 0)
        s = s.first(hash);
    return s.trimmed() == "{";
}

bool blankOrComment(QByteArrayView s) {
    s = s.trimmed();
    return s.isEmpty() || s.startsWith('#');
}

// Leaves what both layouts share: "if (x > 1) {" becomes "ifx>1". Both sides of a comparison have
// to pass through here.
QByteArray normalized(QByteArrayView s) {
    QByteArray out;
    for (const char c : s)
        if (c != ' ' && c != '\t' && c != '(' && c != ')' && c != '{' && c != '}' && c != ';')
            out += c;
    return out;
}

} // namespace

std::vector<ProfileEntry> gawkProfileParse(QByteArrayView profile) {
    std::vector<ProfileEntry> out;
    for (LineCursor lines(profile); lines.next();) {
        const QByteArrayView line = lines.line();
        ProfileEntry entry;
        // A counted line starts with the count right-aligned in six columns and two spaces;
        // any other line starts with a tab.
        qsizetype digits = 0;
        while (digits < line.size() && line[digits] == ' ')
            ++digits;
        const qsizetype countStart = digits;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        qsizetype textStart = 0;
        if (digits > countStart) {
            entry.count = line.sliced(countStart, digits - countStart).toLongLong();
            textStart = digits;
        } else if (line.startsWith('\t')) {
            textStart = 1;
        } else {
            continue;
        }
        QByteArray text = line.sliced(textStart).trimmed().toByteArray();
        if (text == "{" && entry.count >= 0) {
            // A rule without a pattern: gawk counts its brace.
            entry.ruleBrace = true;
            entry.text = text;
            out.push_back(std::move(entry));
            continue;
        }
        if (text.isEmpty() || text.startsWith('#') || text == "{" || text == "}")
            continue;
        // Headers and else run nothing of their own: no count, and not a statement that never ran.
        static const QByteArrayView Headers[] = {"BEGIN {",  "END {",  "BEGINFILE {", "ENDFILE {",
                                                 "} else {", "else {", "else"};
        if (entry.count < 0 &&
            std::find(std::begin(Headers), std::end(Headers), text) != std::end(Headers)) {
            entry.header = true;
        }
        // "pattern { # N": the action ran N times.
        const qsizetype note = text.lastIndexOf("{ # ");
        if (note >= 0) {
            entry.bodyCount = text.mid(note + 4).toLongLong();
            text = text.first(note).trimmed();
        }
        entry.text = text;
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<ProfileLine> gawkProfileMap(const std::vector<ProfileEntry>& entries,
                                        QByteArrayView script) {
    std::vector<QByteArray> lines;
    std::vector<QByteArrayView> raw;
    for (qsizetype at = 0; at <= script.size();) {
        qsizetype end = at;
        while (end < script.size() && script[end] != '\n' && script[end] != '\r')
            ++end;
        raw.push_back(script.sliced(at, end - at));
        lines.push_back(normalized(raw.back()));
        if (end < script.size() && script[end] == '\r' && end + 1 < script.size() &&
            script[end + 1] == '\n')
            ++end;
        at = end + 1;
    }
    std::vector<ProfileLine> out(lines.size());
    std::vector<qsizetype> used(lines.size(), 0); // how far each line has been matched
    std::size_t from = 0;
    // The "{" of a rule without a pattern waits for the rule's first statement: its count goes
    // to the lone "{" line above that statement, if the brace stands on one.
    const ProfileEntry* brace = nullptr;
    const auto placeBrace = [&](std::size_t statementLine) {
        for (std::size_t l = statementLine;
             l-- > 0 && !raw[statementLine].trimmed().startsWith('{');) {
            if (loneBrace(raw[l])) {
                ProfileLine& line = out[l];
                if (!line.matched) {
                    line.count = brace->count;
                    line.counts.push_back(brace->count);
                    line.matched = true;
                }
                break;
            }
            if (!blankOrComment(raw[l]))
                break;
        }
        brace = nullptr;
    };
    for (const ProfileEntry& entry : entries) {
        if (entry.ruleBrace) {
            brace = &entry;
            continue;
        }
        const QByteArray want = normalized(entry.text);
        if (want.isEmpty())
            continue;
        // From the last line found on, then from the start: gawk lists BEGIN, rules, END and
        // the functions in an order of its own.
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::size_t l = (from + k) % lines.size();
            const qsizetype hit = lines[l].indexOf(want, used[l]);
            if (hit < 0)
                continue;
            used[l] = hit + want.size();
            ProfileLine& line = out[l];
            if (entry.header)
                line.header = true;
            else {
                if (line.count < 0)
                    line.count = entry.count;
                line.counts.push_back(entry.count);
                line.matched = true;
                if (entry.count < 0)
                    line.neverRan = true;
            }
            if (brace)
                placeBrace(l);
            from = l;
            break;
        }
        brace = nullptr;
    }
    return out;
}

bool isGawkTemplate(const QString& commandTemplate) {
    return templateRuns(commandTemplate, QLatin1StringView("gawk"));
}

QByteArray gawkProfileCommand(const QString& commandTemplate, QByteArrayView script) {
    if (!isGawkTemplate(commandTemplate))
        return {};
    // The option passes through the expansion too, so it must not contain "scr", "obj", "res" or
    // "com".
    const QByteArray line = commandLineMake(
        templateWithOptions(commandTemplate, QLatin1StringView("gawk"),
                            QStringLiteral("--profile=") +
                                QString::fromLatin1(workFileArgument(ProfileWorkName))),
        script);
    // Done on the expanded line, where "res" has become the quoted result name, so that profiling
    // leaves the user's result file alone.
    return strReplace(line, workFileArgument(ResultWorkName),
                      workFileArgument(ProfileOutputWorkName)) +
           '\n';
}

ToolRun gawkProfileTool(const RunInput& input) {
    ToolRun run;
    run.appDir = input.appDir;
    run.batchLine = gawkProfileCommand(input.commandTemplate, input.script);
    if (run.batchLine.isEmpty())
        return run;
    run.inputs = {{QString::fromLatin1(ScriptWorkName), input.script},
                  {QString::fromLatin1(ObjectWorkName), input.object}};
    run.batchName = QString::fromLatin1(ProfileBatchName);
    run.emptied = {QString::fromLatin1(ProfileWorkName)};
    run.read = {QString::fromLatin1(ProfileWorkName)};
    return run;
}

GawkProfileRun gawkProfileRead(const ToolOutcome& run) {
    GawkProfileRun out;
    out.run = run;
    out.console = run.batch.console;
    if (!run.finished() || run.output.empty())
        return out;
    const QByteArray& profile = run.output[0];
    out.entries = gawkProfileParse(profile);
    out.ok = !profile.isEmpty();
    return out;
}

} // namespace ruvex
