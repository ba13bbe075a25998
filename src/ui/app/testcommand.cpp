/*
 * Works in two phases: the file arguments are first turned into one flat list of case tasks, with
 * a return of the usage status at the first argument that cannot be used, and only then is a case
 * run. CasesRun takes the list over and reports back through two signals; their handlers share the
 * counters on this function's stack, and the one for the end leaves the event loop with the exit
 * status. The tasks, their descriptions and the copies of their files are filled in the same
 * order, so one index serves all three.
 */
#include "ui/app/testcommand.h"

#include "core/stopsignals.h"
#include "run/cases.h"
#include "run/casesrun.h"
#include "run/chainfile.h"
#include "settings/langtable.h"
#include "ui/app/application.h"
#include "ui/app/applycommand.h"
#include "ui/app/chainload.h"
#include "ui/windows/filefilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace ruvex {

namespace {

// The statuses of --test.
constexpr int TestAllPassed = 0;
// Also the status when the run cannot start, when a stop left cases out and when --update could
// not write a result.
constexpr int TestSomeFailed = 1;

} // namespace

int testCommandRun(int argc, char** argv, const ProgramArgs& args) {
    QCoreApplication app(argc, argv);
    QFile err;
    // Unbuffered, so a note shows at once; standard output is buffered and is flushed by hand
    // after each case.
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    const auto usage = [&](const QByteArray& why) {
        err.write("ruvex: " + why + '\n');
        return ExitUsage;
    };

    const ProgramFolders folders = thisProgramFolders();
    const LangTable langs =
        langListRead(QDir(folders.program).filePath(QString::fromLatin1(LangFileName)));
    // Stays empty without -l, which the loop below takes as a sign to go by the script's
    // extension.
    QString chosen;
    if (!args.language.isEmpty()) {
        const std::optional<int> named = langNamed(langs, args.language);
        if (!named)
            return usage("no language " + args.language.toLocal8Bit() + " in the language table (" +
                         langNames(langs).toLocal8Bit() + ')');
        chosen = commandLineTemplate(*langs.at(named), args, folders.program);
    }

    // Every script and its cases first: a usage error runs nothing.
    std::vector<CaseTask> tasks;
    std::vector<QByteArray> descriptions;
    // Each entry is a place in argv, not a name.
    for (const int at : args.fileArguments) {
        const QByteArray path(argv[at]);
        const QByteArray shown = nameEscaped(path);
        QByteArray script;
        Failure failure;
        // A chain file names its steps' languages; its cases are the chain's, as a script's.
        std::optional<ChainLoaded> chain;
        if (isChainFile(QFile::decodeName(path))) {
            QByteArray why;
            chain = chainLoad(
                {{QFile::decodeName(path), QString()}}, langs,
                [&](const LangEntry& lang) {
                    return commandLineTemplate(lang, args, folders.program);
                },
                &why);
            if (!chain)
                return usage(why);
            // A chain file of one step is let through: its options have just one script to go to.
            if (args.optionsGiven && chain->chain.steps.size() > 1)
                return usage("--option gives one script's options: a chain's steps take those "
                             "kept for their languages");
            if (chain->chain.steps.size() == 1)
                script = chain->chain.steps.first().script;
        } else if (!bytesFileRead(path, &script, &failure)) {
            return usage("cannot read the script " + shown + ": " + failure.reason.toLocal8Bit());
        }
        // A chain file's own template goes before -l, which counts for plain scripts only.
        QString commandTemplate = chain ? chain->templates.first() : chosen;
        if (commandTemplate.isEmpty()) {
            const std::optional<int> position = langDetect(langs, QFile::decodeName(path));
            if (!position)
                return usage("no language of the language table (" +
                             langNames(langs).toLocal8Bit() + ") has the extension of " + shown +
                             "; give -l LANGUAGE");
            commandTemplate = commandLineTemplate(*langs.at(position), args, folders.program);
        }
        const QByteArray folder = casesFolderOf(path);
        const std::optional<std::vector<CaseFiles>> cases = casesList(folder, &failure);
        // A folder that cannot be listed and an empty one both end here, so a script without cases
        // never counts as passed; only the first has a reason to add.
        if (!cases || cases->empty())
            return usage(shown + " has no cases (" + nameEscaped(folder) + "/NAME.in" +
                         (cases ? QByteArray(")") : "): " + failure.reason.toLocal8Bit()));
        // A chain file of one step runs as its script, in the language found above.
        Chain steps;
        QStringList templates{commandTemplate};
        if (chain && chain->chain.steps.size() > 1) {
            steps = chain->chain;
            templates = chain->templates;
        } else {
            steps.steps.append(ChainStep{QString(), script, QString()});
        }
        for (const CaseFiles& c : *cases) {
            tasks.push_back(caseTaskOf(steps, templates, c));
            descriptions.push_back(nameEscaped(path, false) + ": " + nameEscaped(c.name, false));
        }
    }

    out.write(tapHeader(qsizetype(tasks.size())));
    out.flush();
    // Copied before the tasks are moved into the run, since the update below still needs each
    // case's files.
    std::vector<CaseFiles> files;
    files.reserve(tasks.size());
    for (const CaseTask& t : tasks)
        files.push_back(t.files);
    CasesRun run(std::move(tasks), args.jobs, folders.program);
    qsizetype passed = 0;
    qsizetype failed = 0;
    qsizetype updated = 0;
    bool updateFailed = false;
    QObject::connect(&run, &CasesRun::caseDone, &app, [&](qsizetype i, const CaseOutcome& o) {
        const CaseVerdict verdict = o.verdict();
        // i counts from 0 and TAP from 1: the first case is told as number 1.
        out.write(tapCaseText(i + 1, descriptions[std::size_t(i)], verdict));
        out.flush();
        if (verdict.passed) {
            ++passed;
            return;
        }
        // An update does not take the failure back: with 2 of 3 cases passed and the third
        // updated, passed stays 2 and the status is 1.
        ++failed;
        // A case that did not start, or that met a problem, must not have its expected files
        // replaced by what it left.
        if (!args.update || !o.problem.isEmpty() || !o.started)
            return;
        const CaseFiles& c = files[std::size_t(i)];
        Failure failure;
        if (caseExpectedWrite(c, o.result, o.status, run.folder(), &failure)) {
            ++updated;
            err.write("ruvex: updated " + nameEscaped(c.ok) +
                      (o.status != 0 ? " and " + nameEscaped(c.status) : QByteArray()) + '\n');
        } else {
            updateFailed = true;
            err.write("ruvex: cannot update " + nameEscaped(c.ok) + ": " +
                      failure.reason.toLocal8Bit() + '\n');
        }
    });
    QObject::connect(&run, &CasesRun::finished, &app, [&] {
        const qsizetype total = qsizetype(files.size());
        if (run.stopped()) {
            out.write("Bail out! stopped by a signal\n");
            out.flush();
        }
        QByteArray summary = "ruvex: " + QByteArray::number(total) +
                             " cases: " + QByteArray::number(passed) + " passed, " +
                             QByteArray::number(failed) + " failed";
        // Only a run that ended early leaves a rest: of 10 cases with 6 passed and 1 failed, 3 are
        // told as not run.
        if (passed + failed < total)
            summary += ", " + QByteArray::number(total - passed - failed) + " not run";
        if (args.update)
            summary += ", " + QByteArray::number(updated) + " updated";
        err.write(summary + '\n');
        // Compared with the total rather than testing failed for 0, so cases that were not run
        // also keep the status from being a success.
        const bool all = passed == total;
        QCoreApplication::exit(all && !updateFailed ? TestAllPassed : TestSomeFailed);
    });
    StopSignals stopSignals([&run](int) { run.stop(); });
    QByteArray why;
    // Both handlers are connected by now, so no signal of the run is missed. If it cannot start,
    // the event loop is not entered.
    if (!run.start(&why)) {
        err.write("ruvex: " + why + '\n');
        return TestSomeFailed;
    }
    return QCoreApplication::exec();
}

} // namespace ruvex
