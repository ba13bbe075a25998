#pragma once

#include <QString>

class QWidget;

namespace ruvex {

class DialogObject;

// Runs File > printText for a window. Returns an empty string on success or cancel, else a short
// status message (Japanese) for the status bar. The dialog object reports a cancel as a
// failure from then on (cancelError stays on).
QString printCommand(DialogObject& dialog, QWidget* parent, const QString& title,
                     const QString& text, const QString& fontName, double fontSize);

} // namespace ruvex
