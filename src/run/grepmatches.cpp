/*
 * Finds where grep matched in the object, as byte ranges, and how many lines matched. One batch
 * runs the user's template twice, once listing matches with their offsets and once counting lines,
 * each into its own work file. grepMatchTool() describes that batch and grepMatchesRead()
 * interprets its outcome, so a caller can run the tool in its own way between them; grepMatchRun()
 * does all three steps.
 */
#include "run/grepmatches.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

namespace ruvex {

bool isGrepTemplate(const QString& commandTemplate) {
    return templateRuns(commandTemplate, QLatin1StringView("grep"));
}

QByteArray grepMatchCommand(const QString& commandTemplate, QByteArrayView script) {
    if (!isGrepTemplate(commandTemplate))
        return {};
    const QByteArray result = workFileArgument(ResultWorkName);
    // The options go first, so that the template's own follow them; no colour, no file names.
    const auto grep = [&](const char* options) {
        return commandLineMake(templateWithOptions(commandTemplate, QLatin1StringView("grep"),
                                                   QString::fromLatin1(options)),
                               script);
    };
    // Swapping the quoted result name sends the template's own redirection to the match file, and
    // the user's result is kept.
    const QByteArray matches =
        strReplace(grep("--color=never -h -o -b"), result, workFileArgument(MatchWorkName));
    const QByteArray count =
        strReplace(grep("--color=never -h -c"), result, workFileArgument(MatchCountWorkName));
    // grep's own status tells whether it took the pattern; the count's is that of the first.
    return matches + "\nstatus=$?\n" + count + "\nexit $status\n";
}

std::vector<GrepMatch> grepMatchesParse(QByteArrayView output, qsizetype textSize) {
    std::vector<GrepMatch> out;
    qsizetype at = 0;
    while (at < output.size()) {
        qsizetype end = output.indexOf('\n', at);
        if (end < 0)
            end = output.size();
        const QByteArrayView line = output.sliced(at, end - at);
        at = end + 1;
        const qsizetype colon = line.indexOf(':');
        // Only the first colon separates: "5:a:b" is a match of 3 bytes at offset 5. Lines with no
        // colon or nothing before it are skipped.
        if (colon <= 0)
            continue;
        bool ok = false;
        const qlonglong offset = line.first(colon).toLongLong(&ok);
        if (!ok || offset < 0 || offset >= textSize)
            continue;
        // Cut at the end of the text: "12:foo" in 14 bytes gives length 2. An empty match is
        // dropped.
        const qsizetype length = std::min<qsizetype>(line.size() - colon - 1, textSize - offset);
        if (length > 0)
            out.push_back({static_cast<qsizetype>(offset), length});
    }
    return out;
}

GrepMatches grepMatchRun(const QString& appDir, const QString& commandTemplate,
                         QByteArrayView script, qsizetype objectSize, BatchWaiter& waiter,
                         Failure* failure) {
    const ToolRun run = grepMatchTool(appDir, commandTemplate, script);
    if (run.batchLine.isEmpty())
        return GrepMatches();
    const GrepMatches out = grepMatchesRead(toolRun(run, waiter), objectSize);
    if (failure && out.run.failure)
        *failure = out.run.failure;
    return out;
}

ToolRun grepMatchTool(const QString& appDir, const QString& commandTemplate,
                      QByteArrayView script) {
    ToolRun run;
    run.appDir = appDir;
    // No inputs are set, so the script and object must already be in appDir.
    run.batchLine = grepMatchCommand(commandTemplate, script);
    // The object work file is the one the run has just written.
    run.batchName = QString::fromLatin1(MatchBatchName);
    // grepMatchesRead() relies on this order: matches first, count second.
    run.emptied = {QString::fromLatin1(MatchWorkName), QString::fromLatin1(MatchCountWorkName)};
    run.read = run.emptied;
    return run;
}

GrepMatches grepMatchesRead(const ToolOutcome& run, qsizetype objectSize) {
    GrepMatches out;
    out.run = run;
    out.console = run.batch.console;
    const int status = run.batch.exitStatus;
    // grep exits with 1 when nothing matched, which is a valid result with no matches; 2 and above
    // are errors.
    out.ok = run.finished() && (status == 0 || status == 1);
    if (!out.ok)
        return out;
    out.matches = grepMatchesParse(run.output[0], objectSize);
    out.lines = run.output[1].trimmed().toLongLong();
    return out;
}

} // namespace ruvex
