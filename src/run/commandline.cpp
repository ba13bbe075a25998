#include "run/commandline.h"

#include "core/common.h"

namespace ruvex {

QByteArray strReplace(QByteArrayView text, QByteArrayView find, QByteArrayView repl) {
    if (find.isEmpty())
        return text.toByteArray();
    // One pass: copy up to each match, then the replacement, and search on after the match, so
    // that a replacement holding the searched text is not searched again.
    QByteArray out;
    out.reserve(text.size() + repl.size());
    qsizetype from = 0;
    for (qsizetype hit = text.indexOf(find); hit >= 0; hit = text.indexOf(find, from)) {
        out.append(text.sliced(from, hit - from));
        out.append(repl);
        from = hit + find.size();
    }
    out.append(text.sliced(from));
    return out;
}

QByteArrayView firstScriptLine(QByteArrayView script) {
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script[i] == '\n' || script[i] == '\r')
            return script.first(i);
    }
    return script;
}

QByteArray workFileArgument(const char* name) {
    return '\'' + QByteArray(name) + '\'';
}

bool templateRuns(const QString& commandTemplate, QLatin1StringView tool) {
    const QString t = commandTemplate.trimmed();
    return t.startsWith(tool) && (t.size() == tool.size() || t.at(tool.size()) == u' ');
}

QByteArray commandLineMake(const QString& commandTemplate, QByteArrayView script) {
    QByteArray line = strReplace(commandTemplate.toUtf8(), "scr", workFileArgument(ScriptWorkName));
    line = strReplace(line, "obj", workFileArgument(ObjectWorkName));
    line = strReplace(line, "res", workFileArgument(ResultWorkName));
    return strReplace(line, "com", firstScriptLine(script));
}

} // namespace ruvex
