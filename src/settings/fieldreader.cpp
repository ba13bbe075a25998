#include "settings/fieldreader.h"

#include "settings/settingstext.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace ruvex {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
bool isLineEnd(QChar c) {
    return c == u'\r' || c == u'\n';
}

} // namespace

FieldReader::FieldReader(QString text) : text_(std::move(text)) {}

bool FieldReader::atEnd() const {
    return pos_ >= text_.size();
}

void FieldReader::skipLineEnd() {
    if (pos_ < text_.size() && text_[pos_] == u'\r')
        ++pos_;
    if (pos_ < text_.size() && text_[pos_] == u'\n')
        ++pos_;
}

// A CR LF is one line end: the reads never stop between its two characters.
void FieldReader::countLines(qsizetype from) {
    for (qsizetype i = from; i < pos_; ++i) {
        if (text_[i] == u'\n' ||
            (text_[i] == u'\r' && (i + 1 >= text_.size() || text_[i + 1] != u'\n')))
            ++line_;
    }
}

// Every step moves pos_ forward and each character is looked at a bounded number of times, so
// a read costs time linear in the text whatever it holds.
std::optional<QString> FieldReader::next() {
    if (atEnd())
        return std::nullopt;
    const qsizetype size = text_.size();
    const qsizetype from = pos_;
    while (pos_ < size && isBlank(text_[pos_]))
        ++pos_;

    QString value;
    if (pos_ < size && text_[pos_] == u'"') {
        const qsizetype start = pos_ + 1;
        qsizetype close = text_.indexOf(u'"', start);
        if (close < 0) {
            // An unclosed quote runs to the end of the text.
            value = text_.mid(start);
            pos_ = size;
            countLines(from);
            lineEnded_ = true;
            return value;
        }
        value = text_.mid(start, close - start);
        pos_ = close + 1;
        // Text between the closing quote and the end of the field is dropped.
        while (pos_ < size && text_[pos_] != u',' && !isLineEnd(text_[pos_]))
            ++pos_;
    } else {
        const qsizetype start = pos_;
        while (pos_ < size && text_[pos_] != u',' && !isLineEnd(text_[pos_]))
            ++pos_;
        qsizetype end = pos_;
        while (end > start && isBlank(text_[end - 1]))
            --end;
        value = text_.mid(start, end - start);
    }

    lineEnded_ = pos_ >= size || text_[pos_] != u',';
    if (pos_ < size) {
        if (text_[pos_] == u',')
            ++pos_;
        else
            skipLineEnd();
    }
    countLines(from);
    return value;
}

std::optional<QString> FieldReader::nextLine() {
    if (atEnd())
        return std::nullopt;
    const qsizetype start = pos_;
    while (pos_ < text_.size() && !isLineEnd(text_[pos_]))
        ++pos_;
    QString line = text_.mid(start, pos_ - start);
    skipLineEnd();
    countLines(start);
    lineEnded_ = true;
    return line;
}

std::optional<QString> settingsFileText(const QString& path, Failure* failure) {
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int code = errno;
        failureSet(failure, Failure::Kind::Read, path, file.errorString());
        if (failure)
            failure->code = code;
        return std::nullopt;
    }
    // In pieces: reading with the limit as one size would allocate all of it for a tiny file.
    QByteArray bytes;
    char piece[64 * 1024];
    qint64 got = 0;
    while (bytes.size() <= SettingsFileLimit) {
        const qint64 room = SettingsFileLimit + 1 - bytes.size();
        got = file.read(piece, std::min<qint64>(sizeof piece, room));
        if (got <= 0)
            break;
        bytes.append(piece, static_cast<qsizetype>(got));
    }
    if (got < 0 || file.error() != QFileDevice::NoError) {
        const int code = errno;
        failureSet(failure, Failure::Kind::Read, path, file.errorString());
        if (failure)
            failure->code = code;
        return std::nullopt;
    }
    if (bytes.size() > SettingsFileLimit) {
        // Far beyond any settings file: keep the whole lines of its beginning.
        bytes.truncate(SettingsFileLimit);
        const qsizetype lastEnd = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(lastEnd + 1);
        if (failure)
            *failure = Failure{Failure::Kind::Truncated, path, QString(), SettingsFileLimit};
    }
    return settingsDecode(bytes);
}

void settingsNotRegularTell(const QString& path, Failure* failure) {
    const QFileInfo info(path);
    if (failure && !*failure && info.exists() && !info.isFile())
        failureSet(failure, Failure::Kind::NotRegular, path);
}

QString withoutByteOrderMark(QString text) {
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace ruvex
