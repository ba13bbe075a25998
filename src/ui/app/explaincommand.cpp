/*
 * Explains a sed, grep or gawk script part by part on standard output, without a window.
 * explainOutput does the work and returns the status and both texts, and explainCommandRun writes
 * them and turns a failed write into an error status. The script's language gives a command
 * template, the template gives the dialect, and the dialect decides how the script is read, so the
 * steps keep that order.
 */
#include "ui/app/explaincommand.h"

#include "core/programfolder.h"
#include "core/textfile.h"
#include "run/explain.h"
#include "settings/langtable.h"
#include "ui/app/application.h"
#include "ui/app/applycommand.h"
#include "ui/windows/filefilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace ruvex {

namespace {

// A part's text on its output line: a tab in it would split the line's fields.
QByteArray field(const QString& text) {
    // A tab becomes a backslash and a t, so the three fields can still be split at the tabs.
    QByteArray out = text.toUtf8();
    out.replace('\t', "\\t");
    return out;
}

} // namespace

ExplainOutput explainOutput(const ProgramArgs& args, const QString& programFolder) {
    const auto usage = [](const QByteArray& why) {
        return ExplainOutput{ExitUsage, {}, "ruvex: " + why + '\n'};
    };
    FileState state = FileState::NoPath;
    Failure failure;
    const QByteArray script = textFileRead(args.scriptFile, &state, &failure);
    if (state != FileState::Opened)
        return usage(
            "cannot read the script " + QFile::encodeName(args.scriptFile) +
            (failure.reason.isEmpty() ? QByteArray() : ": " + failure.reason.toLocal8Bit()));
    const LangTable langs = langListRead(QDir(programFolder).filePath(QStringLiteral("Ruvex.cfg")));
    // A language given with -l wins, and the file's extension is looked at when there is none.
    const std::optional<int> position = args.language.isEmpty() ? langDetect(langs, args.scriptFile)
                                                                : langNamed(langs, args.language);
    if (!position && args.language.isEmpty())
        return usage("no language of the language table has the extension of " +
                     QFile::encodeName(args.scriptFile) + "; give one with -l (" +
                     langNames(langs).toLocal8Bit() + ')');
    if (!position)
        return usage("no language " + args.language.toLocal8Bit() + " in the language table (" +
                     langNames(langs).toLocal8Bit() + ')');
    // Both ways of finding no language have returned by now, so position holds a value.
    const LangEntry& language = *langs.at(position);
    // The options the runs of the language take (-E, -F) change how the script is read.
    const QString commandTemplate = commandLineTemplate(language, args, programFolder);
    const ExplainDialect dialect = explainDialect(commandTemplate, script);
    if (dialect.tool == ExplainDialect::Tool::None)
        return usage("the language " + language.name.toLocal8Bit() + " runs \"" +
                     commandTemplate.toLocal8Bit() + "\"; only sed, grep and gawk are explained");

    // A grep template with the first line on the command line passes, while sed and gawk are
    // refused here.
    if (dialect.onFirstLine && dialect.tool != ExplainDialect::Tool::Grep)
        return usage("the language " + language.name.toLocal8Bit() +
                     " puts the script's "
                     "first line on the command line (\"" +
                     commandTemplate.toLocal8Bit() +
                     "\"); only a sed or gawk script read from its file is explained");
    const Explanation explanation = scriptExplain(script, dialect);
    if (explanation.error) {
        const ExplainError& e = *explanation.error;
        return {1,
                {},
                QByteArray::number(e.line) + ':' + QByteArray::number(e.column) + ": " +
                    e.explanation.toUtf8() + '\n'};
    }
    QByteArray out;
    for (const ExplainPart& part : explanation.parts) {
        out += QByteArray::number(part.line) + ':' + QByteArray::number(part.first) + '-' +
               QByteArray::number(part.last) + '\t' + field(part.text) + '\t' +
               field(part.explanation) + '\n';
    }
    return {0, out, {}};
}

int explainCommandRun(int argc, char** argv, const ProgramArgs& args) {
    QCoreApplication app(argc, argv);
    const ExplainOutput output = explainOutput(args, thisProgramFolders().program);
    // The flush counts as part of the write: buffered bytes can be accepted by fwrite and fail
    // only on their way out.
    const auto write = [](const QByteArray& bytes, FILE* to) {
        return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to) ==
                   std::size_t(bytes.size()) &&
               std::fflush(to) == 0;
    };
    // Empty output passes, zero bytes written being the zero asked for, so a refusal still gets to
    // its own message and status below.
    if (!write(output.out, stdout)) {
        std::fputs("ruvex: cannot write the explanation\n", stderr);
        return ExitUsage;
    }
    write(output.err, stderr);
    return output.status;
}

} // namespace ruvex
