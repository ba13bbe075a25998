/*
 * Turns the console output of sed, gawk and grep into diagnostics tied to script lines, and puts
 * the user's own file names in place of the work files' names in a tool's text. diagnosticsParse()
 * splits the console into lines and tries its patterns on each in a fixed order; a line that fits
 * none gives no diagnostic. An echo line and the caret line after it become one diagnostic with a
 * column. The name replacement shares no state with the parser, which looks for "Script.$$$" and
 * so must get the text before the names are replaced.
 */
#include "run/diagnostics.h"

#include "core/linecursor.h"

#include "core/common.h"

#include <QRegularExpression>

namespace ruvex {
namespace {

// A message without "warning:" counts as an error, so a tool's message with no severity word is
// one too.
Diagnostic::Severity severityOf(QStringView text) {
    return text.contains(QLatin1String("warning:")) ? Diagnostic::Severity::Warning
                                                    : Diagnostic::Severity::Error;
}

// The script's line (1-based) without its line end; empty past the end.
QString scriptLine(const QList<QByteArrayView>& lines, int line) {
    if (line < 1 || line > lines.size())
        return {};
    QByteArrayView text = lines[line - 1];
    if (text.endsWith('\r'))
        text.chop(1);
    return QString::fromUtf8(text);
}

} // namespace

QVector<Diagnostic> diagnosticsParse(QByteArrayView console, QByteArrayView script) {
    // sed -f: "sed: file Script.$$$ line 2: ..."; sed -e (a template's "com"): "sed: -e
    // expression #1, char 5: ...".
    static const QRegularExpression sedFile(
        QStringLiteral(R"(^sed: file Script\.\$\$\$ line (\d+): (.*)$)"));
    static const QRegularExpression sedExpr(
        QStringLiteral(R"(^sed: -e expression #\d+, char (\d+): (.*)$)"));
    // gawk and any tool naming the work file: "gawk: Script.$$$:3: ...", "x:Script.$$$:3:".
    static const QRegularExpression fileLine(
        QStringLiteral(R"(^(.*?)(Script\.\$\$\$|cmd\. line):(\d+):(.*)$)"));
    static const QRegularExpression grepLine(QStringLiteral(R"(^grep: (.*)$)"));

    // An empty list turns off the correction of gawk's line numbers below.
    QList<QByteArrayView> source;
    for (LineCursor lines(script); lines.next();)
        source << lines.line();

    QVector<Diagnostic> out;
    const QStringList lines = QString::fromUtf8(console).split(QLatin1Char('\n'));
    // Goes by index, since a message over two console lines looks at the next line and then steps
    // over it.
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        Diagnostic d;
        d.consoleLine = i;
        if (const auto f = sedFile.match(text); f.hasMatch()) {
            d.line = f.captured(1).toInt();
        } else if (const auto e = sedExpr.match(text); e.hasMatch()) {
            d.line = 1;
            // "char N" counts from 1 and points at the character sed stopped on.
            d.column = std::max(0, e.captured(1).toInt() - 1);
        } else if (const auto m = fileLine.match(text); m.hasMatch()) {
            d.line = m.captured(3).toInt();
            // The caret line must repeat this whole prefix, so that a message about another line
            // is not joined to this one.
            const QString prefix =
                m.captured(1) + m.captured(2) + QLatin1Char(':') + m.captured(3) + QLatin1Char(':');
            // gawk echoes the source line, then a caret under the column on the next line.
            if (i + 1 < lines.size() && lines[i + 1].startsWith(prefix)) {
                const QString rest = lines[i + 1].mid(prefix.size());
                const qsizetype caret = rest.indexOf(QLatin1Char('^'));
                // Only blanks may stand before the caret. With five blanks and then "^ syntax
                // error" the caret is at 5, which gives column 4.
                if (caret > 0 && rest.left(caret).trimmed().isEmpty()) {
                    // The echo and the caret line start with one blank after the colon.
                    d.column = static_cast<int>(caret - 1);
                    QString what = rest.mid(caret + 1).trimmed();
                    if (what.endsWith(QLatin1Char('\r')))
                        what.chop(1);
                    d.message = prefix + QLatin1Char(' ') + what;
                    d.consoleLines = 2;
                    const QString echo = m.captured(4).mid(1);
                    if (!source.isEmpty() && scriptLine(source, d.line) != echo &&
                        scriptLine(source, d.line - 1) == echo)
                        --d.line;
                    // Steps over the caret line, which would otherwise match again as a message of
                    // its own.
                    ++i;
                }
            }
        } else if (grepLine.match(text).hasMatch()) {
            d.line = 1;
        } else {
            continue;
        }
        // toInt() gives 0 for a number too large for an int, so such a message is dropped here
        // too.
        if (d.line <= 0)
            continue;
        if (d.message.isEmpty())
            d.message = text;
        d.severity = severityOf(d.message);
        out.push_back(d);
    }
    return out;
}

namespace {

// A letter, digit or underscore of a name; a byte of a multi-byte character counts as a letter.
bool isNameByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

QByteArray shownName(const QString& name) {
    QString shown = name;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char('?');
    }
    return shown.toUtf8();
}

} // namespace

QByteArray workNamesShown(QByteArrayView text, const QString& scriptName,
                          const QString& objectName) {
    const std::pair<QByteArrayView, QByteArray> names[] = {
        {QByteArrayView(ScriptWorkName), shownName(scriptName)},
        {QByteArrayView(ObjectWorkName), shownName(objectName)}};
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [work, shown] : names) {
            if (!text.sliced(at).startsWith(work))
                continue;
            const qsizetype end = at + work.size();
            // The name must stand as a whole word: in "MyScript.$$$" the "y" before it keeps the
            // text as it is.
            if ((at > 0 && isNameByte(text[at - 1])) ||
                (end < text.size() && isNameByte(text[end])))
                continue;
            out += text.sliced(from, at - from);
            out += shown;
            // Goes on after the replaced name in the source text, so the inserted name is not
            // itself searched for work names.
            from = at = end;
            replaced = true;
            break;
        }
        if (!replaced)
            ++at;
    }
    // The start moves only when a name is replaced, so 0 means that the text stays as it was.
    if (from == 0)
        return text.toByteArray();
    out += text.sliced(from);
    return out;
}

QString workNamesShown(const QString& text, const QString& scriptName, const QString& objectName) {
    return QString::fromUtf8(workNamesShown(QByteArrayView(text.toUtf8()), scriptName, objectName));
}

} // namespace ruvex
