#include "run/commandline.h"

#include "core/common.h"

namespace ruvex {

QString StrReplace(const QString& text, const QString& find, const QString& repl) {
    if (find.isEmpty())
        return text;
    qsizetype hit = text.indexOf(find, 0, Qt::CaseSensitive);
    if (hit < 0)
        return text;
    // One pass: copy up to each match, then the replacement, and search on after the match, so
    // that a replacement holding the searched text is not searched again.
    QString out;
    out.reserve(text.size() + repl.size());
    qsizetype from = 0;
    while (hit >= 0) {
        out.append(QStringView(text).sliced(from, hit - from));
        out.append(repl);
        from = hit + find.size();
        hit = text.indexOf(find, from, Qt::CaseSensitive);
    }
    out.append(QStringView(text).sliced(from));
    return out;
}

QString FirstScriptLine(const QString& scriptText) {
    const qsizetype end = scriptText.indexOf(u"\r\n");
    return end < 0 ? scriptText : scriptText.left(end);
}

namespace {

// A POSIX shell would expand the "$$" of a bare work file name to its process id.
QString WorkName(const char* name, ShellKind shell) {
    const QString bare = QString::fromLatin1(name);
    return shell == ShellKind::Posix ? u'\'' + bare + u'\'' : bare;
}

} // namespace

QString CommandLineMake(const QString& commandTemplate, const QString& scriptText,
                        ShellKind shell) {
    QString line =
        StrReplace(commandTemplate, QStringLiteral("scr"), WorkName(ScriptWorkName, shell));
    line = StrReplace(line, QStringLiteral("obj"), WorkName(ObjectWorkName, shell));
    line = StrReplace(line, QStringLiteral("res"), WorkName(ResultWorkName, shell));
    return StrReplace(line, QStringLiteral("com"), FirstScriptLine(scriptText));
}

} // namespace ruvex
