#include "ui/windows/filefilter.h"

#include "run/chainfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ruvex {

QString scriptFilter(const LangTable& langs, std::optional<int> position) {
    static const LangEntry none;
    const LangEntry* chosen = langs.at(position);
    const LangEntry& current = chosen ? *chosen : none;
    QStringList all;
    for (const LangEntry& lang : langs.langs)
        all << lang.ext;
    return current.name + QStringLiteral("スクリプトファイル|*") + current.ext +
           QStringLiteral("|すべてのスクリプトファイル|*") + all.join(QStringLiteral(";*")) +
           QStringLiteral("|すべてのファイル|*.*|");
}

std::optional<int> langDetect(const LangTable& langs, const QString& path) {
    // A chain's steps name their own languages; no extension inside ".chain" chooses one.
    if (isChainFile(path))
        return std::nullopt;
    const QString lowerPath = path.toLower();
    for (int i = 0; i < langs.count(); ++i) {
        const QString ext = langs.langs[static_cast<std::size_t>(i)].ext.toLower();
        if (ext.isEmpty())
            continue;
        // From the second character on: a path that begins with the extension does not match.
        if (lowerPath.indexOf(ext) > 0)
            return i;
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
