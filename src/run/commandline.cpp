#include "run/commandline.h"

#include "core/common.h"

namespace ruvex {

QString strReplace(const QString& text, const QString& find, const QString& repl) {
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

QString firstScriptLine(const QString& scriptText) {
    const qsizetype end = scriptText.indexOf(u"\r\n");
    return end < 0 ? scriptText : scriptText.left(end);
}

namespace {

QString workName(const char* name) {
    return u'\'' + QString::fromLatin1(name) + u'\'';
}

} // namespace

QString commandLineMake(const QString& commandTemplate, const QString& scriptText) {
    QString line = strReplace(commandTemplate, QStringLiteral("scr"), workName(ScriptWorkName));
    line = strReplace(line, QStringLiteral("obj"), workName(ObjectWorkName));
    line = strReplace(line, QStringLiteral("res"), workName(ResultWorkName));
    return strReplace(line, QStringLiteral("com"), firstScriptLine(scriptText));
}

} // namespace ruvex
