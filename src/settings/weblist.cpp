#include "settings/weblist.h"

#include "core/safewrite.h"
#include "settings/fieldreader.h"
#include "settings/settingstext.h"

#include <QFileInfo>
#include <QStringList>

namespace ruvex {

WebTable builtinWebTable() {
    WebTable t;
    t(0) = {QStringLiteral("パターンマッチと grep"),
            QStringLiteral("https://swcarpentry.github.io/shell-novice/07-find.html")};
    t(1) = {QStringLiteral("SED教室"), QStringLiteral("https://www.grymoire.com/Unix/Sed.html")};
    t(2) = {QStringLiteral("SEDは日暮れて"), QStringLiteral("https://sed.sourceforge.io/")};
    // Percent-encoded, so that the file reads the same in any code page.
    t(3) = {QStringLiteral("Wikipedia -SED"),
            QStringLiteral("https://ja.wikipedia.org/wiki/"
                           "Sed_(%E3%82%B3%E3%83%B3%E3%83%94%E3%83%A5%E3%83%BC%E3%82%BF)")};
    t(4) = {
        QStringLiteral("AWK の第一歩"),
        QStringLiteral("https://www.gnu.org/software/gawk/manual/html_node/Getting-Started.html")};
    t(5) = {QStringLiteral("The GNU Awk User's Guide"),
            QStringLiteral(
                "https://ftp.gnu.org/old-gnu/Manuals/gawk-3.0.3/html_chapter/gawk_toc.html")};
    t.webLast = 5;
    return t;
}

namespace {

// Title and address, each on a line of its own, unquoted.
bool webListWrite(const QString& path, const WebTable& t, Failure* failure) {
    QStringList lines;
    for (int k = 0; k <= t.webLast; ++k)
        lines << t(k).title << t(k).url;
    return fileWriteSafe(path, settingsFileBytes(lines), failure);
}

} // namespace

WebTable webListRead(const QString& path, Failure* failure) {
    Failure readFailure;
    const std::optional<QString> text = settingsFileText(path, &readFailure);
    if (failure && readFailure)
        *failure = readFailure;
    if (!text) {
        const WebTable builtin = builtinWebTable();
        if (readFailure)
            return builtin; // a file is there but unreadable: never write over it
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) {
            // A directory, device or pipe by that name is not ours to replace.
            failureSet(failure, Failure::Kind::NotRegular, path);
            return builtin;
        }
        webListWrite(path, builtin, failure);
        return builtin;
    }

    WebTable t;
    FieldReader reader(withoutByteOrderMark(*text));
    int n = 0;
    while (n < WebTable::Size && !reader.atEnd()) {
        std::optional<QString> title = reader.next();
        std::optional<QString> url = reader.next();
        if (!url)
            break; // the text ends inside this entry: keep the whole ones before it
        t(n) = {*title, *url};
        ++n;
    }
    if (n == 0) {
        failureSet(failure, Failure::Kind::NoEntries, path);
        return builtinWebTable();
    }
    t.webLast = static_cast<qint16>(n - 1);
    return t;
}

} // namespace ruvex
