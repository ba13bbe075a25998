#include "ui/app/explaincommand.h"

#include "core/programfolder.h"
#include "core/textfile.h"
#include "run/explain.h"
#include "settings/langtable.h"
#include "ui/app/application.h"
#include "ui/windows/filefilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace ruvex {

namespace {

// A part's text on its output line: a tab in it would split the line's fields.
QByteArray field(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace('\t', "\\t");
    return out;
}

} // namespace

int explainCommandRun(int argc, char** argv, const ProgramArgs& args) {
    QCoreApplication app(argc, argv);
    const auto usage = [](const QByteArray& why) {
        std::fprintf(stderr, "ruvex: %s\n", why.constData());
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
    int entry = 0;
    QStringList names;
    for (int i = 1; i <= langs.langCount; ++i) {
        names << langs(i).name;
        if (!args.language.isEmpty() && entry == 0 &&
            langs(i).name.compare(args.language, Qt::CaseInsensitive) == 0)
            entry = i;
    }
    if (args.language.isEmpty()) {
        if (const std::optional<int> found = langDetect(langs, args.scriptFile))
            entry = *found + 1;
        else
            return usage("no language of the language table has the extension of " +
                         QFile::encodeName(args.scriptFile) + "; give one with -l (" +
                         names.join(QStringLiteral(", ")).toLocal8Bit() + ')');
    } else if (entry == 0) {
        return usage("no language " + args.language.toLocal8Bit() + " in the language table (" +
                     names.join(QStringLiteral(", ")).toLocal8Bit() + ')');
    }
    const QString& commandTemplate = langs(entry).command;
    const ExplainDialect dialect = explainDialect(commandTemplate, script);
    if (dialect.tool == ExplainDialect::Tool::None)
        return usage("the language " + langs(entry).name.toLocal8Bit() + " runs \"" +
                     commandTemplate.toLocal8Bit() + "\"; only sed, grep and gawk are explained");

    if (dialect.onFirstLine && dialect.tool != ExplainDialect::Tool::Grep)
        return usage("the language " + langs(entry).name.toLocal8Bit() +
                     " puts the script's "
                     "first line on the command line (\"" +
                     commandTemplate.toLocal8Bit() +
                     "\"); only a sed or gawk script read from its file is explained");
    const Explanation explanation = scriptExplain(script, dialect);
    if (explanation.error) {
        const ExplainError& e = *explanation.error;
        std::fprintf(stderr, "%d:%d: %s\n", e.line, e.column, e.explanation.toUtf8().constData());
        return 1;
    }
    QByteArray out;
    for (const ExplainPart& part : explanation.parts) {
        out += QByteArray::number(part.line) + ':' + QByteArray::number(part.first) + '-' +
               QByteArray::number(part.last) + '\t' + field(part.text) + '\t' +
               field(part.explanation) + '\n';
    }
    if (std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout) !=
            std::size_t(out.size()) ||
        std::fflush(stdout) != 0)
        return usage("cannot write the explanation");
    return 0;
}

} // namespace ruvex
