/*
 * Builds file dialog filters as caption|pattern pairs, finds a language by its extension, and
 * turns a typed file name into a full path.
 */
#include "ui/windows/filefilter.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ruvex {

QString scriptFilter(const LangTable& langs, int listIndex) {
    // List position 0 is entry 1; -1, or a position equal to langCount, falls back to entry 0.
    const int entry = listIndex >= 0 && listIndex < langs.langCount ? listIndex + 1 : 0;
    const LangEntry& current = langs(entry);
    QStringList all;
    for (int i = 1; i <= langs.langCount; ++i)
        all << langs(i).ext;
    return current.name + QStringLiteral("スクリプトファイル|*") + current.ext +
           QStringLiteral("|すべてのスクリプトファイル|*") + all.join(QStringLiteral(";*")) +
           QStringLiteral("|すべてのファイル|*.*|");
}

std::optional<int> langDetect(const LangTable& langs, const QString& path) {
    const QString lowerPath = path.toLower();
    for (int i = 1; i <= langs.langCount; ++i) {
        const QString ext = langs(i).ext.toLower();
        if (ext.isEmpty())
            continue;
        // From the second character on: a path that begins with the extension does not match.
        if (lowerPath.indexOf(ext) > 0)
            return i - 1;
    }
    return std::nullopt;
}

QString typedPath(const QString& typed, const QString& current) {
    if (typed.trimmed().isEmpty())
        return QString();
    if (QDir::isAbsolutePath(typed))
        return QDir::cleanPath(typed);
    // With /w/a.txt as the current file, ../b.txt becomes /w/../b.txt and is then cleaned to
    // /b.txt.
    const QDir base = current.isEmpty() ? QDir::current() : QFileInfo(current).absoluteDir();
    return QDir::cleanPath(base.absoluteFilePath(typed));
}

} // namespace ruvex
