#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace ruvex {

// The window form of a text joins lines with CR LF; the widget keeps "\n" (one block each).
// Characters the document would take for breaks travel as stand-ins, so every text comes back.
QString widgetTextFromWindow(const QString& windowText);
// The reverse, from the document's raw text (blocks separated by U+2029).
QString windowTextFromWidget(const QString& rawText);

// Wrapping at word boundaries takes time quadratic in the length of a run without one (a
// megabyte-long line of such a run takes most of a minute to lay out), so a text holding a run
// longer than LongRun wraps anywhere instead.
inline constexpr qsizetype LongRun = 8192;
// The longest run of characters without a blank or line end.
qsizetype longestRun(QStringView text);
// Sets the text in the wrap mode its longest run calls for.
void setWrappedText(QPlainTextEdit* edit, const QString& text);

// The text area of every window: wraps long lines, vertical scroll bar only, and speaks the window
// form at its boundary.
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);

    void setWindowText(const QString& text);
    QString windowText() const;
    // Characters of windowText(), without building it: each line break counts two.
    qsizetype windowTextLength() const;
};

} // namespace ruvex
