#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvex::test {

// Runs a poppler tool and returns its standard output, or nothing when it could not run.
inline std::optional<QString> runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return std::nullopt;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf) {
    const auto info = runTool("pdfinfo", {pdf});
    if (!info)
        return -1;
    for (const QString& line : info->split(u'\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The text of one page, as a reader copies or searches it.
inline QString pdfPageText(const QString& pdf, int page) {
    const QString n = QString::number(page);
    const auto text = runTool("pdftotext", {"-layout", "-f", n, "-l", n, pdf, "-"});
    return text ? *text : QString();
}

} // namespace ruvex::test
