#pragma once

#include "print/printersurface.h"

#include <QString>
#include <stdexcept>

namespace ruvex {

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prints the whole text as one document (the page range is ignored), with the title and the
// page number in every header, in the given editor font.
void TextPrint(PrinterSurface& surface, const QString& title, const QString& text,
               qint16 fromPage, qint16 toPage, qint16 copies, const QString& fontName,
               double fontSize);

} // namespace ruvex
