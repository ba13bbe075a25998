#pragma once

#include "print/printersurface.h"

#include <QString>
#include <stdexcept>

namespace ruvex {

// Why a print could not go on; the windows put it into words.
enum class PrintFault {
    PaperHeight,    // the paper's height is out of range
    LineHeight,     // a line's height is out of range
    ZeroLineHeight, // a line is 0 mm high: the characters are too small
    FontSize,       // the font size is not a size
    NextPage,       // the next page could not be started
    Finish,         // the document could not be ended
    Ended,          // the document has ended already
    Open,           // the printer could not be opened
};

class PrintError : public std::runtime_error {
public:
    explicit PrintError(PrintFault fault) : std::runtime_error("print failed"), fault_(fault) {}
    PrintFault fault() const { return fault_; }

private:
    PrintFault fault_;
};

// Prints the whole text as one document, with the title and the page number in every header,
// in the given editor font.
void textPrint(PrinterSurface& surface, const QString& title, const QString& text, qint16 copies,
               const QString& fontName, double fontSize);

// The steps textPrint is made of; exposed for its callers' tests.

// Counts one output line before it is printed; a full page starts the next one (header
// included) with the counter at 0. Updates lineCounter and returns it.
int lineFeed(PrinterSurface& surface, const QString& title, int& lineCounter, int linesPerPage,
             double bodyTop);

// Prints the buffer as one output line at the margin; returns the new (empty) buffer.
QString linePrint(PrinterSurface& surface, const QString& lineBuffer, double leftMargin);

// Prints the current page's header: the title and the page number in 80 % of the text size,
// ending 15 mm left of the printable area's right edge.
void pageHeadPrint(PrinterSurface& surface, const QString& title);

} // namespace ruvex
