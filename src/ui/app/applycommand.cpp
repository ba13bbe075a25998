/*
 * Applies a script or a chain of steps to files without any window. The arguments, the language
 * table and the loaded scripts are gathered into one ApplyJob, which an ApplyRun works through
 * inside a QCoreApplication event loop. Bad input returns before that loop begins; after it the
 * exit status is the run's own.
 */
#include "ui/app/applycommand.h"

#include "core/stopsignals.h"
#include "core/textfile.h"
#include "run/applyfiles.h"
#include "settings/langtable.h"
#include "ui/app/application.h"
#include "ui/app/chainload.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace ruvex {

int applyCommandRun(int argc, char** argv, const ProgramArgs& args) {
    QCoreApplication app(argc, argv);
    QFile err;
    // Unbuffered, so messages appear at once; standard output is buffered and has to be flushed at
    // the end.
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    const auto usage = [&](const QByteArray& why) {
        err.write("ruvex: " + why + '\n');
        return ExitUsage;
    };

    const ProgramFolders folders = thisProgramFolders();
    const LangTable langs =
        langListRead(QDir(folders.program).filePath(QStringLiteral("Ruvex.cfg")));
    QByteArray why;
    std::optional<ChainLoaded> loaded = chainLoad(args.scripts, langs, &why);
    if (!loaded)
        return usage(why);
    if (!args.hostsFile.isEmpty() && !QFileInfo(args.hostsFile).isFile())
        return usage("cannot read the hosts file " + QFile::encodeName(args.hostsFile));

    ApplyJob job;
    const Chain& chain = loaded->chain;
    if (chain.steps.size() == 1) {
        // One script runs as it always has, its messages naming its file.
        job.script = chain.steps.first().script;
        // A step without a file of its own takes the name from args.scriptFile. Only the last part
        // is kept: "/a/b.sed" becomes "b.sed".
        job.scriptName =
            QFileInfo(chain.steps.first().scriptFile.isEmpty() ? args.scriptFile
                                                               : chain.steps.first().scriptFile)
                .fileName();
        job.commandTemplate = loaded->templates.first();
    } else {
        job.chain = chain;
        job.templates = loaded->templates;
        job.stepWords = chainStepFailedMessage;
    }
    // In place wins over an output folder, and standard output is what remains when neither is
    // given.
    job.output = args.inPlace                ? ApplyJob::Output::InPlace
                 : !args.outputDir.isEmpty() ? ApplyJob::Output::Folder
                                             : ApplyJob::Output::Standard;
    job.suffix = args.suffix;
    job.outputDir = args.outputDir;
    job.jobs = args.jobs;
    job.hostsFile = args.hostsFile;
    job.files = args.files;
    job.programFolder = folders.program;
    job.faultWords = applyFaultMessage;
    ApplyRun run(job, &out, &err, ::isatty(STDERR_FILENO) == 1);
    // Declared after run and so destroyed before it: the handler never holds a reference to a run
    // that is gone.
    StopSignals stopSignals([&run](int) { run.stop(); });
    QObject::connect(&run, &ApplyRun::finished, &app, [&] {
        // Flushed first, so the results are out before the summary is written.
        out.flush();
        const ApplyCounts counts = run.counts();
        // The summary comes only when files are left undone, such as 3 done of 5; a complete run
        // adds no line here.
        if (counts.done < counts.total)
            err.write("ruvex: " + applySummaryMessage(counts).toLocal8Bit() + '\n');
        QCoreApplication::exit(run.exitStatus());
    });
    run.start();
    return QCoreApplication::exec();
}

} // namespace ruvex
