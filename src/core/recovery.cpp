/*
 * Turns a window's text into a self-describing file and back again. Both the encoder and the
 * writer take their header from one builder, which puts the path and the text's length ahead of
 * the raw bytes. Reading runs the other way: the file's bytes go through the decoder, which gives
 * a text only when header and content agree. The functions share no state, and failures are
 * reported through the optional failure argument.
 */
#include "core/recovery.h"

#include "core/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace ruvex {
namespace {

constexpr QByteArrayView Magic = "Ruvex recovery 1";
// A header longer than this is not one of ours: the search for its end stops there.
constexpr qsizetype HeaderLimit = 64 * 1024;

// Every byte but "%", the control bytes and DEL stays as it is, so that the header stays
// readable with any path.
QByteArray escapePath(const QByteArray& utf8) {
    // toPercentEncoding would escape far more by default, so the bytes to leave alone are listed.
    // A newline is not among them: it becomes %0A and cannot end the path line early.
    QByteArray exclude;
    for (int c = 0x20; c < 0x100; ++c) {
        if (c != '%' && c != 0x7f)
            exclude += static_cast<char>(c);
    }
    return utf8.toPercentEncoding(exclude);
}

bool yesNo(QByteArrayView value, bool* out) {
    if (value == "yes")
        *out = true;
    else if (value == "no")
        *out = false;
    else
        return false;
    return true;
}

QByteArray keptTextHeader(const QString& path, bool partial, qsizetype size) {
    QByteArray out;
    const QByteArray escaped = escapePath(path.toUtf8());
    // Apart from the path, the header takes at most 75 bytes, even with a 19-digit size.
    out.reserve(escaped.size() + 96);
    out += Magic;
    out += '\n';
    out += path.isEmpty() ? "file: no\n" : "file: yes\n";
    out += "path: " + escaped + '\n';
    out += partial ? "partial: yes\n" : "partial: no\n";
    out += "bytes: " + QByteArray::number(size) + '\n';
    out += '\n';
    return out;
}

} // namespace

QByteArray keptTextEncode(const KeptText& kept) {
    return keptTextHeader(kept.path, kept.partial, kept.text.size()) + kept.text;
}

std::optional<KeptText> keptTextDecode(QByteArrayView bytes) {
    // The first empty line ends the header; later ones belong to the text.
    const qsizetype end = bytes.first(std::min(bytes.size(), HeaderLimit)).indexOf("\n\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.first(end).toByteArray().split('\n');
    if (lines.isEmpty() || lines.first() != Magic)
        return std::nullopt;
    KeptText kept;
    std::optional<bool> hasFile;
    std::optional<qsizetype> size;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // Only the first ": " splits the line, so a path may contain one itself.
        const qsizetype colon = line.indexOf(": ");
        if (colon <= 0)
            return std::nullopt;
        const QByteArrayView key = QByteArrayView(line).first(colon);
        const QByteArrayView value = QByteArrayView(line).sliced(colon + 2);
        if (key == "file") {
            bool yes = false;
            if (!yesNo(value, &yes))
                return std::nullopt;
            hasFile = yes;
        } else if (key == "path") {
            kept.path = QString::fromUtf8(QByteArray::fromPercentEncoding(value.toByteArray()));
        } else if (key == "partial") {
            if (!yesNo(value, &kept.partial))
                return std::nullopt;
        } else if (key == "bytes") {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            if (!ok || n < 0)
                return std::nullopt;
            size = static_cast<qsizetype>(n);
        }
    }
    const QByteArrayView text = bytes.sliced(end + 2);
    // "file" and "bytes" are required, while a missing "partial" stays false. A header saying 1234
    // bytes before 1200 is a cut file, and "file: yes" needs a path just as "file: no" forbids
    // one.
    if (!hasFile || !size || *size != text.size() || *hasFile == kept.path.isEmpty())
        return std::nullopt;
    kept.text = text.toByteArray();
    return kept;
}

bool keptTextWrite(const QString& file, const KeptText& kept, Failure* failure) {
    return keptTextWrite(file, kept.path, kept.partial, kept.text, failure);
}

bool keptTextWrite(const QString& file, const QString& path, bool partial, QByteArrayView text,
                   Failure* failure) {
    const QString folder = QFileInfo(file).path();
    const bool made = !QFileInfo::exists(folder);
    if (made && !QDir().mkpath(folder)) {
        failureSet(failure, Failure::Kind::Write, folder);
        return false;
    }
    const QByteArray header = keptTextHeader(path, partial, text.size());
    // The parts only point at the header and the text, so both must outlive the write.
    const QByteArrayView parts[] = {header, text};
    if (fileWriteSafe(file, WriteParts(parts), failure))
        return true;
    // rmdir takes only an empty folder, and only one this call made is tried.
    if (made)
        QDir().rmdir(folder); // a failed keep leaves nothing behind
    return false;
}

std::optional<KeptText> keptTextRead(const QString& file, FileState* state, Failure* failure) {
    FileState got = FileState::NoPath;
    const QByteArray bytes = textFileRead(file, &got, failure);
    if (state)
        *state = got;
    if (got != FileState::Opened)
        return std::nullopt;
    std::optional<KeptText> kept = keptTextDecode(bytes);
    if (!kept) {
        // The file did open, so the state set above has to be corrected.
        if (state)
            *state = FileState::Failed;
        failureSet(failure, Failure::Kind::NotKept, file);
    }
    return kept;
}

bool keptTextRemove(const QString& file, Failure* failure) {
    QFile f(file);
    // exists() follows links and is false for a dangling one, which must still be removed.
    if (!f.exists() && !QFileInfo(file).isSymLink())
        return true;
    if (!f.remove()) {
        // Taken at once, before another call can change errno.
        const int code = errno;
        failureSet(failure, Failure::Kind::Write, file, f.errorString());
        if (failure)
            failure->code = code;
        return false;
    }
    return true;
}

} // namespace ruvex
