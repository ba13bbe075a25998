#include "core/textfile.h"
#include "core/linecodec.h"
#include "core/safewrite.h"

#include <QFile>
#include <QFileInfo>

namespace ruvex {

QString TextFromBytes(QByteArrayView bytes) {
    return DecodeText(bytes, NativeLineEnds);
}

QByteArray BytesFromText(QStringView text) {
    return EncodeText(text, NativeLineEnds);
}

QString TextFileRead(const QString& path, QString* error) {
    if (path.isEmpty())
        return QString();
    // Only a regular file counts: a folder, a device or a pipe (which could block) does not.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return QString::fromLatin1(NotFoundText);
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("読み込めませんでした: %1 (%2)").arg(path, f.errorString());
        return QString();
    }
    f.close();
    QString text = TextFromBytes(bytes);
    if (text.isEmpty())
        return QString::fromLatin1(NoDataText);
    return text;
}

bool TextFileWrite(const QString& path, const QString& text, QString* error, WriteMode mode) {
    const QByteArray bytes = BytesFromText(text);
    return mode == WriteMode::Safe ? WriteFileSafe(path, bytes, error)
                                   : WriteFilePlain(path, bytes, error);
}

QString SuffixAdd(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseSensitive) ? text : text + suffix;
}

} // namespace ruvex
