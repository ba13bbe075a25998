/*
 * Decides whether a command template may run unattended, and in what form. The first check that
 * applies wins: shell syntax about to enter the command, then tools that take a sandbox option or
 * only read, then the caller's permission. A plan that must not run keeps an empty template, which
 * is what runs() tests.
 */
#include "run/autorunguard.h"

#include "run/commandline.h"

#include <cstring>

namespace ruvex {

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

AutoRunPlan autoRunPlan(const QString& commandTemplate, QByteArrayView script, bool allowed) {
    AutoRunPlan plan;
    // Asked before the tool and the permission, since the shell would act on such a line whatever
    // tool the template names.
    if (commandTemplate.contains(QLatin1StringView("com")) &&
        isShellSyntax(firstScriptLine(script))) {
        plan.guard = AutoRunGuard::ShellSyntax;
        return plan;
    }
    for (const char* tool : {"sed", "gawk"}) {
        if (templateRuns(commandTemplate, QLatin1StringView(tool))) {
            plan.guard = AutoRunGuard::Sandboxed;
            plan.commandTemplate = templateWithOptions(commandTemplate, QLatin1StringView(tool),
                                                       QStringLiteral("--sandbox"));
            return plan;
        }
    }
    for (const char* tool : {"grep", "egrep", "fgrep"}) {
        if (templateRuns(commandTemplate, QLatin1StringView(tool))) {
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
