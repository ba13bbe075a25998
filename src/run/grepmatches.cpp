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
    const QString rest = commandTemplate.trimmed().mid(4);
    const QByteArray result = workFileArgument(ResultWorkName);
    // The options go first, so that the template's own follow them; no colour, no file names.
    const QByteArray matches =
        strReplace(commandLineMake(QStringLiteral("grep --color=never -h -o -b") + rest, script),
                   result, workFileArgument(MatchWorkName));
    const QByteArray count =
        strReplace(commandLineMake(QStringLiteral("grep --color=never -h -c") + rest, script),
                   result, workFileArgument(MatchCountWorkName));
    // grep's own status tells whether it took the pattern; the count's is that of the first.
    return matches + "\nstatus=$?\n" + count + "\nexit $status\n";
}

std::vector<GrepMatch> parseGrepMatches(QByteArrayView output, qsizetype textSize) {
    std::vector<GrepMatch> out;
    qsizetype at = 0;
    while (at < output.size()) {
        qsizetype end = output.indexOf('\n', at);
        if (end < 0)
            end = output.size();
        const QByteArrayView line = output.sliced(at, end - at);
        at = end + 1;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        bool ok = false;
        const qlonglong offset = line.first(colon).toLongLong(&ok);
        if (!ok || offset < 0 || offset >= textSize)
            continue;
        const qsizetype length = std::min<qsizetype>(line.size() - colon - 1, textSize - offset);
        if (length > 0)
            out.push_back({static_cast<qsizetype>(offset), length});
    }
    return out;
}

GrepMatches grepMatchRun(const QString& appDir, const QString& commandTemplate,
                         QByteArrayView script, qsizetype objectSize, BatchWaiter& waiter,
                         Failure* failure) {
    GrepMatches out;
    const QByteArray command = grepMatchCommand(commandTemplate, script);
    if (command.isEmpty())
        return out;
    const QString batch = appDir + QString::fromLatin1(MatchBatchName);
    if (!textFileWrite(batch, command, failure))
        return out;
    const BatchOutcome run = batchRun(appDir, QString::fromLatin1(MatchBatchName), waiter);
    out.console = run.console;
    out.ok = run.started && !run.stopped && (run.exitStatus == 0 || run.exitStatus == 1);
    if (!out.ok)
        return out;
    const QByteArray found =
        textFileRead(appDir + QString::fromLatin1(MatchWorkName), nullptr, failure);
    const QByteArray count =
        textFileRead(appDir + QString::fromLatin1(MatchCountWorkName), nullptr, failure);
    out.matches = parseGrepMatches(found, objectSize);
    out.lines = count.trimmed().toLongLong();
    return out;
}

} // namespace ruvex
