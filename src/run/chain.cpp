/*
 * Builds the shell batch that runs a chain of scripts, and reads back how the run ended.
 * chainBatchLine joins the steps into one pipeline whose stages leave their exit status and
 * messages in files named by step number, and chainToolRun adds the scripts and the object as work
 * files. After the run, chainOutcomeRead reads those same files and lets chainFailedStep choose
 * the failing step. A chain of one step needs neither pipeline nor status files.
 */
#include "run/chain.h"

#include "run/workfolder.h"

#include "core/common.h"
#include "core/textfile.h"
#include "run/commandline.h"

#include <QFile>

namespace ruvex {

namespace {

// A step's own number as its file names and messages show it (from 1).
QString stepNumbered(const char* stem, qsizetype step) {
    // Steps count from 0 in the code and from 1 in the names: step 1 with the stem "Script" gives
    // "Script2.$$$".
    return QString::fromLatin1(stem) + QString::number(step + 1) + QStringLiteral(".$$$");
}

QByteArray quoted(const QString& workName) {
    return '\'' + workName.toLatin1() + '\'';
}

// The shell text that ends a chain's batch; a program built without it fails every chain.
const QByteArray& chainEndText() {
    static const QByteArray text = [] {
        const QByteArray script = jobScript("chainend.sh");
        return script.isEmpty() ? QByteArray("exit 1\n") : script;
    }();
    return text;
}

} // namespace

QString chainScriptName(qsizetype step) {
    return step == 0 ? QString::fromLatin1(ScriptWorkName) : stepNumbered("Script", step);
}

QString chainStatusName(qsizetype step) {
    return stepNumbered("Status", step);
}

QString chainErrorName(qsizetype step) {
    return stepNumbered("Error", step);
}

QByteArray chainBatchLine(const Chain& chain, const QStringList& templates,
                          const QByteArray& firstObject, const QByteArray& lastResult) {
    const qsizetype n = chain.steps.size();
    if (n == 1)
        return commandLineMake(templates.value(0), chain.steps[0].script) + '\n';
    QByteArray out;
    for (qsizetype k = 0; k < n; ++k) {
        const QByteArray object =
            !firstObject.isEmpty() ? firstObject : workFileArgument(ObjectWorkName);
        const QByteArray result =
            !lastResult.isEmpty() ? lastResult : workFileArgument(ResultWorkName);
        // The echo below has a redirection of its own, which keeps the status out of the pipe;
        // without it the next step would read the number as part of its object.
        const CommandWords words{quoted(chainScriptName(k)), k == 0 ? object : "/dev/stdin",
                                 k == n - 1 ? result : "/dev/stdout"};
        // The command on a line of its own: whatever it ends with, the status is the next line's.
        out += "{ " + commandLineMake(templates.value(k), chain.steps[k].script, words) +
               "\necho $? >" + quoted(chainStatusName(k)) + "; } 2>" + quoted(chainErrorName(k)) +
               (k == n - 1 ? "\n" : " |\n");
    }
    // The set must follow the pipeline, since it replaces the positional parameters: a firstObject
    // of "$1" has to be expanded before that. The end text then runs with the number of steps as
    // its $1.
    return out + "set -- " + QByteArray::number(n) + '\n' + chainEndText();
}

ToolRun chainToolRun(const QString& appDir, const Chain& chain, const QStringList& templates,
                     QByteArrayView object) {
    ToolRun run;
    run.appDir = appDir;
    for (qsizetype k = 0; k < chain.steps.size(); ++k)
        run.inputs.push_back({chainScriptName(k), chain.steps[k].script});
    run.inputs.push_back({QString::fromLatin1(ObjectWorkName), object});
    run.batchName = QString::fromLatin1(BatchName);
    run.batchLine = chainBatchLine(chain, templates);
    // The window loads the result itself, in pieces; no status of an earlier run is read again.
    run.emptied = {QString::fromLatin1(ResultWorkName)};
    if (chain.steps.size() > 1) {
        run.emptied.push_back(QString::fromLatin1(ChainFailedName));
        for (qsizetype k = 0; k < chain.steps.size(); ++k) {
            run.emptied.push_back(chainStatusName(k));
            run.emptied.push_back(chainErrorName(k));
        }
    }
    return run;
}

qsizetype chainFailedStep(const QList<int>& statuses) {
    for (qsizetype k = 0; k < statuses.size(); ++k) {
        const int s = statuses[k];
        // 141 is 128 + 13, SIGPIPE. {141, 0, 2} gives step 2, as the first step only lost its
        // reader; {0, 141} gives step 1, as nothing reads after the last step.
        if (s != 0 && (s != 141 || k == statuses.size() - 1))
            return k;
    }
    return -1;
}

ChainOutcome chainOutcomeRead(const QString& folder, qsizetype steps, const BatchOutcome& batch) {
    ChainOutcome out;
    if (!batch.started || batch.stopped)
        return out;
    if (steps <= 1) {
        if (batch.exitStatus != 0) {
            out.failedStep = 0;
            out.status = batch.exitStatus;
            out.message = batch.console;
        }
        return out;
    }
    QList<int> statuses;
    for (qsizetype k = 0; k < steps; ++k) {
        const QByteArray text = textFileRead(workPath(folder, chainStatusName(k))).trimmed();
        bool ok = false;
        const int s = text.toInt(&ok);
        // Text that is no number becomes -1, which is not 0 and so counts as a failure: "0" and ""
        // give {0, -1}, that is step 1 with status -1.
        statuses << (ok && s >= 0 ? s : -1);
    }
    out.failedStep = chainFailedStep(statuses);
    if (out.failedStep >= 0) {
        out.status = statuses[out.failedStep];
        out.message = textFileRead(workPath(folder, chainErrorName(out.failedStep)));
    }
    return out;
}

} // namespace ruvex
