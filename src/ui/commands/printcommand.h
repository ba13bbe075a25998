#pragma once

#include <QByteArrayView>
#include <QString>

class QWidget;

namespace ruvex {

class DialogObject;

// The text as the printer lays it out: UTF-8 decoded, every line end (LF, CR LF or a lone CR) a
// CR LF, the one after the last line dropped.
QString printableText(QByteArrayView bytes);

// Runs File > Print for a window. Returns an empty string on success or cancel, else a short
// status message (Japanese) for the status bar. The dialog object reports a cancel as a
// failure from then on (cancelError stays on).
QString printCommand(DialogObject& dialog, QWidget* parent, const QString& title,
                     const QString& text, const QString& fontName, double fontSize);

// Runs File > 印刷プレビュー: the pages textPrint lays out on the window's printer, in a preview
// dialog whose Print prints them through the same path. Returns an empty string when all went
// well, else a short status message for the status bar.
QString previewCommand(DialogObject& dialog, QWidget* parent, const QString& title,
                       const QString& text, const QString& fontName, double fontSize);

} // namespace ruvex
