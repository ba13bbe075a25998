#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVector>

namespace ruvex {

// One message of a tool about a line of the script, read from a run's console.
struct Diagnostic {
    enum class Severity { Error, Warning };

    int line = 0;    // 1-based line of the script
    int column = -1; // 0-based byte column in that line; -1 when the message gives none
    Severity severity = Severity::Error;
    QString message;     // the tool's message, one line, "Script.$$$" as the tool wrote it
    int consoleLine = 0; // 0-based first console line of the message
    int consoleLines = 1;

    bool operator==(const Diagnostic&) const = default;
};

// The messages of sed, gawk and grep, and any "Script.$$$:LINE:" message, in console order.
// grep takes its pattern from the script's first line, so its messages go there. With the
// script, a gawk message whose echoed source is the line before the one it names (gawk counts
// the line end it stopped at) goes to that line.
QVector<Diagnostic> diagnosticsParse(QByteArrayView console, QByteArrayView script = {});

// A tool's text with the work files' names ("Script.$$$", "Object.$$$", as whole words) in
// place of the names the user knows them by; the work files keep their own. A control character
// in a name shows as "?", so that the text keeps its lines.
QByteArray workNamesShown(QByteArrayView text, const QString& scriptName,
                          const QString& objectName);
QString workNamesShown(const QString& text, const QString& scriptName, const QString& objectName);

} // namespace ruvex
