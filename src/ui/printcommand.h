#pragma once

#include <QString>

class QWidget;

namespace ruvex {

class DialogObject;

// Runs File > Print for a window. Returns an empty string on success or cancel, else a short
// status message (Japanese) for the status bar. The dialog object reports a cancel as a
// failure from then on (CancelError stays on).
QString PrintCommand(DialogObject& dialog, QWidget* parent, const QString& title,
                     const QString& text, const QString& fontName, double fontSize);

} // namespace ruvex
