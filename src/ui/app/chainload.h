#pragma once

#include "core/common.h"
#include "core/programargs.h"
#include "run/chain.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace ruvex {

// A chain read for a run without the panel, with each step's command template.
struct ChainLoaded {
    Chain chain;
    QStringList templates; // in step order
};

// The scripts of the command line in order, a chain file's steps in its place, each with its
// language's template from the table. nullopt with the words for standard error (a script that
// cannot be read, a wrong chain file and its line, a language the table lacks).
std::optional<ChainLoaded> chainLoad(const QList<ScriptArg>& scripts, const LangTable& langs,
                                     QByteArray* why);

} // namespace ruvex
