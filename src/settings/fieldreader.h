#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace ruvex {

// The field rule shared by the three settings files: blanks before a field are skipped; a
// field that begins with a double quote runs to the next double quote (and may hold commas);
// any other field runs to the next comma or line end; the comma or line end that ends a field
// is consumed with it, so a blank line is one empty field; the end of the text ends a field.
// CR LF, LF and a lone CR each end a line. Finer points: blanks at the end of an unquoted
// field are dropped; a quote inside an unquoted field is kept as it stands; text between a
// closing quote and the next comma or line end is dropped; an unclosed quote runs to the end
// of the text. Every read takes time linear in the text read, whatever it holds.
class FieldReader {
public:
    explicit FieldReader(QString text);

    // True when no text is left; asking for a field then gives nullopt.
    bool atEnd() const;
    std::optional<QString> next();
    // The rest of the current line, whole, without its line end (nullopt when nothing is left).
    std::optional<QString> nextLine();

    // The line (from 1) the next read begins on; a line end inside a quoted field counts.
    int line() const { return line_; }
    // Whether the last field read ended its line, by a line end or the end of the text.
    bool lineEnded() const { return lineEnded_; }

private:
    void skipLineEnd();
    void countLines(qsizetype from);

    QString text_;
    qsizetype pos_ = 0;
    int line_ = 1;
    bool lineEnded_ = false;
};

// Settings files are tiny; of a larger file only the whole lines of its first
// SettingsFileLimit bytes are read (and *failure says so).
inline constexpr qsizetype SettingsFileLimit = 16 * 1024 * 1024;

// Reads a settings file as UTF-8 text, every byte kept (settingsDecode); nullopt when there
// is no regular file. A file that exists but cannot be read gives nullopt and *failure.
std::optional<QString> settingsFileText(const QString& path, Failure* failure = nullptr);
// After settingsFileText gave nothing and no failure: a folder, device or pipe that holds the
// name is a NotRegular failure (a missing file stays none).
void settingsNotRegularTell(const QString& path, Failure* failure);

// Files prepared by hand (language table, web list) may begin with a byte order mark.
QString withoutByteOrderMark(QString text);

} // namespace ruvex
