/*
 * Gathers the command line's scripts into one chain and finds each step's command template in the
 * language table. A chain file adds its own steps where it stands, and a plain script adds one
 * step. The first problem ends the load with its words in why, so a caller gets either the full
 * chain or nothing.
 */
#include "ui/app/chainload.h"

#include "core/textfile.h"
#include "run/chainfile.h"
#include "settings/langtable.h"
#include "ui/messages.h"

#include <QFile>

namespace ruvex {

std::optional<ChainLoaded> chainLoad(const QList<ScriptArg>& scripts, const LangTable& langs,
                                     QByteArray* why) {
    ChainLoaded out;
    // Returns nullopt itself, so a failing branch can set the words and leave in one statement.
    const auto cannotRead = [&](const QString& path, const Failure& failure) {
        *why = "cannot read the script " + QFile::encodeName(path) +
               (failure.reason.isEmpty() ? QByteArray() : ": " + failure.reason.toLocal8Bit());
        return std::nullopt;
    };
    for (const ScriptArg& script : scripts) {
        Failure failure;
        if (isChainFile(script.file)) {
            if (!script.language.isEmpty()) {
                *why = "the chain file " + QFile::encodeName(script.file) +
                       " names its steps' languages: give it no -l";
                return std::nullopt;
            }
            ChainFileError error;
            const std::optional<Chain> chain = chainFileLoad(script.file, &error, &failure);
            // Wrong contents are told before a failed read, as they have their own message. After
            // this, a missing chain is a read failure, told with the path in failure when there is
            // one.
            if (error) {
                *why = QFile::encodeName(script.file) + ": " +
                       chainFileErrorMessage(error).toLocal8Bit();
                return std::nullopt;
            }
            if (!chain)
                return cannotRead(failure.path.isEmpty() ? script.file : failure.path, failure);
            out.chain.steps += chain->steps;
            continue;
        }
        FileState state = FileState::NoPath;
        QByteArray bytes = textFileRead(script.file, &state, &failure);
        if (state != FileState::Opened)
            return cannotRead(script.file, failure);
        out.chain.steps.push_back({script.language, std::move(bytes), script.file});
    }
    // Looked up once the steps are all gathered, so templates[i] belongs to steps[i] wherever the
    // step came from.
    for (const ChainStep& step : std::as_const(out.chain.steps)) {
        const QString commandTemplate = langTemplate(langs, step.language);
        if (commandTemplate.isEmpty()) {
            *why = "no language " + step.language.toLocal8Bit() + " in the language table (" +
                   langNames(langs).toLocal8Bit() + ')';
            return std::nullopt;
        }
        out.templates << commandTemplate;
    }
    return out;
}

} // namespace ruvex
