#pragma once

#include <QByteArrayView>

namespace ruvex {

// The lines of a text one after another, each without its "\n" (a "\r" before it stays: CR LF is
// the reader's to tell); a last line without a "\n" is a line, an empty text has none. Records
// may end in another byte (grep -z: NUL).
//     for (LineCursor c(text); c.next();) use(c.line());
class LineCursor {
public:
    explicit LineCursor(QByteArrayView text, qsizetype from = 0, char separator = '\n')
        : text_(text), next_(from), separator_(separator) {}

    bool next() {
        if (next_ >= text_.size())
            return false;
        start_ = next_;
        qsizetype end = text_.indexOf(separator_, start_);
        if (end < 0)
            end = text_.size();
        line_ = text_.sliced(start_, end - start_);
        next_ = end + 1;
        return true;
    }
    QByteArrayView line() const { return line_; }
    // Where the line starts, and where the one after it does.
    qsizetype start() const { return start_; }
    qsizetype after() const { return next_ < text_.size() ? next_ : text_.size(); }

private:
    QByteArrayView text_;
    QByteArrayView line_;
    qsizetype start_ = 0;
    qsizetype next_ = 0;
    char separator_ = '\n';
};

} // namespace ruvex
