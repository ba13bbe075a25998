/*
 * Turns a command template into a script language, that language into a lexer, and the lexer into
 * the line scanner that other readers of the script can share.
 */
#include "ui/editor/lexerchoice.h"

#include "ui/editor/awklexer.h"
#include "ui/editor/greplexer.h"
#include "ui/editor/sedlexer.h"

#include <QStringList>
#include <initializer_list>

namespace ruvex {

ScriptLanguage languageOf(const QString& commandTemplate) {
    const QStringList words = commandTemplate.split(u' ', Qt::SkipEmptyParts);
    // Empty parts are skipped, so a template of spaces alone also ends here, and words.first()
    // below always has a word.
    if (words.isEmpty())
        return ScriptLanguage::None;
    // "/usr/bin/sed" gives "sed"; a word without a slash stays whole.
    const QString first = words.first().section(u'/', -1);
    // A word must equal an option entirely, case included, so long and short spellings are listed
    // separately.
    const auto hasWord = [&](std::initializer_list<const char*> options) {
        for (const QString& w : words)
            for (const char* o : options)
                if (w == QLatin1String(o))
                    return true;
        return false;
    };
    if (first == QLatin1String("sed"))
        return hasWord({"-E", "-r", "--regexp-extended"}) ? ScriptLanguage::ExtendedSed
                                                          : ScriptLanguage::Sed;
    if (first == QLatin1String("gawk") || first == QLatin1String("awk"))
        return ScriptLanguage::Awk;
    if (first == QLatin1String("egrep"))
        return ScriptLanguage::ExtendedGrep;
    if (first == QLatin1String("grep"))
        return hasWord({"-E", "-P", "--extended-regexp", "--perl-regexp"})
                   ? ScriptLanguage::ExtendedGrep
                   : ScriptLanguage::Grep;
    return ScriptLanguage::None;
}

ScriptLexer* lexerMake(ScriptLanguage language, QObject* parent) {
    switch (language) {
    case ScriptLanguage::Sed:
        return new SedLexer(false, parent);
    case ScriptLanguage::ExtendedSed:
        return new SedLexer(true, parent);
    case ScriptLanguage::Awk:
        return new AwkLexer(parent);
    case ScriptLanguage::Grep:
        return new GrepLexer(false, parent);
    case ScriptLanguage::ExtendedGrep:
        return new GrepLexer(true, parent);
    // With no default label, a compiler's switch warning can point out a language added without a
    // lexer.
    case ScriptLanguage::None:
        break;
    }
    return nullptr;
}

// The null may go straight to BracketMarks::setScanner, which then clears its marks.
LineScanner lexerScanner(const ScriptLexer* lexer) {
    return lexer ? lexer->scanner() : nullptr;
}

} // namespace ruvex
