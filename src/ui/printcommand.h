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

} // namespace ruvex
