#include "run/commandline.h"

#include "core/common.h"

#include <string>

namespace ruvex {

QByteArray strReplace(QByteArrayView text, QByteArrayView find, QByteArrayView repl) {
    if (find.isEmpty())
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size() + repl.size());
    if (repl.contains(find)) {
        // Searched again from the start, the replacement would be found for ever: one pass,
        // the search going on after each insertion.
        qsizetype from = 0;
        for (qsizetype hit = text.indexOf(find); hit >= 0; hit = text.indexOf(find, from)) {
            out.append(text.sliced(from, hit - from));
            out.append(repl);
            from = hit + find.size();
        }
        out.append(text.sliced(from));
        return out;
    }
    // The search starts again from the text's start after every replacement, so that a match
    // the replacement makes with its neighbours is replaced too ("comom" with "c" for "com"
    // gives "c"). The same in one pass: what is copied so far holds no match, so a new one ends
    // in the replacement or after it; the replacement is read again as if it were the text's.
    std::string ahead; // read before the rest of the text, the next byte last
    qsizetype next = 0;
    for (;;) {
        char c = 0;
        if (!ahead.empty()) {
            c = ahead.back();
            ahead.pop_back();
        } else if (next < text.size()) {
            c = text[next++];
        } else {
            break;
        }
        out.append(c);
        if (out.size() >= find.size() && QByteArrayView(out).last(find.size()) == find) {
            out.chop(find.size());
            for (qsizetype k = repl.size(); k-- > 0;)
                ahead.push_back(repl[k]);
        }
    }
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

QString templateWithOptions(const QString& commandTemplate, QLatin1StringView tool,
                            const QString& options) {
    return QString(tool) + u' ' + options + commandTemplate.trimmed().mid(tool.size());
}

QByteArray commandLineMake(const QString& commandTemplate, QByteArrayView script) {
    return commandLineMake(commandTemplate, script,
                           {workFileArgument(ScriptWorkName), workFileArgument(ObjectWorkName),
                            workFileArgument(ResultWorkName)});
}

QByteArray commandLineMake(const QString& commandTemplate, QByteArrayView script,
                           const CommandWords& words) {
    QByteArray line = strReplace(commandTemplate.toUtf8(), "scr", words.script);
    line = strReplace(line, "obj", words.object);
    line = strReplace(line, "res", words.result);
    return strReplace(line, "com", firstScriptLine(script));
}

} // namespace ruvex
