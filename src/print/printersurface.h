#pragma once

#include <QString>

namespace ruvex {

// The printer drawing surface the paginator needs, and nothing more. Lengths are in
// millimetres from the top-left corner of the printable area once the scale is set.
// A failing operation throws PrintError.
class PrinterSurface {
public:
    virtual ~PrinterSurface() = default;

    virtual void setFontName(const QString& name) = 0;
    virtual double fontSize() const = 0;
    virtual void setFontSize(double points) = 0;
    virtual void setScaleMillimetres() = 0;
    virtual void setCopies(int copies) = 0;
    virtual void setPrintQuality(int code) = 0;
    virtual double areaWidth() const = 0;
    virtual double areaHeight() const = 0;
    virtual double currentX() const = 0;
    virtual void setCurrentX(double x) = 0;
    virtual double currentY() const = 0;
    virtual void setCurrentY(double y) = 0;
    // The width printLine draws the text at (of its widest line), so that what is placed by it
    // ends where it was meant to.
    virtual double textWidth(const QString& text) const = 0;
    virtual double textHeight(const QString& text) const = 0;
    // Draws the text with its top-left corner at the current position, then moves the
    // current position down past it.
    virtual void printLine(const QString& text) = 0;
    virtual void newPage() = 0;
    virtual int page() const = 0;
    virtual void endDoc() = 0;
};

} // namespace ruvex
