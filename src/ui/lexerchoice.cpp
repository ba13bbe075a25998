/*
 * Picks the lexer for a command template in two steps: languageOf sorts the command into a
 * language, and makeLexer builds the matching object. Plain and extended grep share one lexer
 * class, told apart by a flag.
 */
#include "ui/lexerchoice.h"

#include "ui/awklexer.h"
#include "ui/greplexer.h"
#include "ui/sedlexer.h"

#include <QStringList>

namespace ruvex {

ScriptLanguage languageOf(const QString& commandTemplate) {
    const QStringList words = commandTemplate.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return ScriptLanguage::None;
    // "/usr/bin/gawk" gives "gawk"; a name without a slash stays whole.
    const QString first = words.first().section(u'/', -1);
    if (first == QLatin1String("sed"))
        return ScriptLanguage::Sed;
    if (first == QLatin1String("gawk") || first == QLatin1String("awk"))
        return ScriptLanguage::Awk;
    if (first == QLatin1String("egrep"))
        return ScriptLanguage::ExtendedGrep;
    if (first == QLatin1String("grep")) {
        // Options count wherever they stand, compared as whole words: "grep -n -E" is extended.
        for (const QString& w : words)
            if (w == QLatin1String("-E") || w == QLatin1String("-P") ||
                w == QLatin1String("--extended-regexp") || w == QLatin1String("--perl-regexp"))
                return ScriptLanguage::ExtendedGrep;
        return ScriptLanguage::Grep;
    }
    return ScriptLanguage::None;
}

ScriptLexer* makeLexer(ScriptLanguage language, QObject* parent) {
    switch (language) {
    case ScriptLanguage::Sed:
        return new SedLexer(parent);
    case ScriptLanguage::Awk:
        return new AwkLexer(parent);
    case ScriptLanguage::Grep:
        return new GrepLexer(false, parent);
    case ScriptLanguage::ExtendedGrep:
        return new GrepLexer(true, parent);
    // With no default label, compilers can warn when a new language lacks a case.
    case ScriptLanguage::None:
        break;
    }
    return nullptr;
}

} // namespace ruvex
