#pragma once

#include <QByteArrayView>
#include <QString>
#include <Qsci/qsciscintilla.h>

class QLabel;

namespace ruvex {

// Up to this size a text is wrapped at the window's width; laying out a bigger one costs seconds
// of work in the background, so it is shown unwrapped unless the user asks.
inline constexpr qsizetype WrapLimit = 2 * 1024 * 1024;
// A line longer than this is costly to lay out when wrapped, whatever the text's size.
inline constexpr qsizetype WrapLineLimit = 256 * 1024;

// The line end a text's typed line breaks take: that of its first line end, LF when it has none.
QsciScintilla::EolMode eolModeOf(QByteArrayView bytes);
// Whether a text of these bytes is wrapped when it is shown.
bool wrapsByDefault(QByteArrayView bytes);
// Characters of the text (UTF-8; an invalid byte counts one) with each line break (LF, CR LF or
// a lone CR) counting two: the measure of Select All.
qsizetype countedLength(QByteArrayView bytes);

// The text area of every window: the user's bytes exactly as they are (invalid UTF-8 and NUL
// included, each line keeping its own line end), wrapped at the window's width when small.
class TextArea : public QsciScintilla {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);
    ~TextArea() override;

    // Replaces the text; undo history starts afresh and the wrap rule decides again.
    void setBytes(QByteArrayView bytes);
    // The same, in pieces: begin, append each piece, end. Between pieces the area can paint.
    void beginLoad(qsizetype expectedSize = 0);
    void appendPiece(QByteArrayView piece);
    void endLoad();

    // The editor's own buffer, valid until the text next changes.
    QByteArrayView bytes() const;
    qsizetype byteLength() const;

    // Shown in grey while the text is empty; never part of the text.
    void setPlaceholder(const QString& text);
    QString placeholder() const;

    // A text whose load was stopped is not the whole text.
    bool isPartial() const { return partial_; }
    void setPartial(bool partial) { partial_ = partial; }

    bool isWrapped() const;
    void setWrapped(bool wrapped);

    // QWidget::font() answers as well, for whoever reads the area's font back.
    void setFont(const QFont& font);

signals:
    void wrappedChanged(bool wrapped);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPlaceholder();

    QLabel* placeholder_ = nullptr;
    bool partial_ = false;
    bool loading_ = false;
    bool readOnlyAfterLoad_ = false;
    bool wrapped_ = true;
};

} // namespace ruvex
