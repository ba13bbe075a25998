#include "ui/app/applycommand.h"

#include "core/stopsignals.h"
#include "core/textfile.h"
#include "run/applyfiles.h"
#include "run/toolswitches.h"
#include "settings/langtable.h"
#include "settings/panelsettings.h"
#include "ui/app/application.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace ruvex {

QString commandLineTemplate(const LangEntry& lang, const ProgramArgs& args,
                            const QString& programFolder) {
    const QStringList options =
        args.optionsGiven
            ? args.options
            : panelSettingsRead(
                  QDir(programFolder).filePath(QString::fromLatin1(PanelSettingsFileName)))
                  .options.value(lang.name);
    return switchedTemplate(lang.command, options);
}

int applyCommandRun(int argc, char** argv, const ProgramArgs& args) {
    QCoreApplication app(argc, argv);
    QFile err;
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    const auto usage = [&](const QByteArray& why) {
        err.write("ruvex: " + why + '\n');
        return ExitUsage;
    };

    FileState state = FileState::NoPath;
    Failure failure;
    const QByteArray script = textFileRead(args.scriptFile, &state, &failure);
    if (state != FileState::Opened)
        return usage(
            "cannot read the script " + QFile::encodeName(args.scriptFile) +
            (failure.reason.isEmpty() ? QByteArray() : ": " + failure.reason.toLocal8Bit()));
    const ProgramFolders folders = thisProgramFolders();
    const LangTable langs =
        langListRead(QDir(folders.program).filePath(QStringLiteral("Ruvex.cfg")));
    const std::optional<int> named = langNamed(langs, args.language);
    const QString commandTemplate =
        named ? commandLineTemplate(*langs.at(named), args, folders.program) : QString();
    if (commandTemplate.isEmpty())
        return usage("no language " + args.language.toLocal8Bit() + " in the language table (" +
                     langNames(langs).toLocal8Bit() + ')');
    if (!args.hostsFile.isEmpty() && !QFileInfo(args.hostsFile).isFile())
        return usage("cannot read the hosts file " + QFile::encodeName(args.hostsFile));

    ApplyJob job;
    job.script = script;
    job.scriptName = QFileInfo(args.scriptFile).fileName();
    job.commandTemplate = commandTemplate;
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
    StopSignals stopSignals([&run](int) { run.stop(); });
    QObject::connect(&run, &ApplyRun::finished, &app, [&] {
        out.flush();
        const ApplyCounts counts = run.counts();
        if (counts.done < counts.total)
            err.write("ruvex: " + applySummaryMessage(counts).toLocal8Bit() + '\n');
        QCoreApplication::exit(run.exitStatus());
    });
    run.start();
    return QCoreApplication::exec();
}

} // namespace ruvex
