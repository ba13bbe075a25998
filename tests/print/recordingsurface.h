/*
 * Keeps a printer in memory so that a layout can be checked without one. Calls that set or print
 * something leave a line in `ops`, which shows their order, while queries answer silently from the
 * current values. Printed texts are also kept with their position, font size and page. The public
 * measures are meant to be set before printing starts.
 */
#pragma once

#include "print/printersurface.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace ruvex::test {

// A surface that records every operation. Each character is `charWidth` mm wide at 10 pt
// (per-text overrides in `widths`), scaled with the font size; every printed text moves Y
// down by `probeHeight`.
class RecordingSurface : public PrinterSurface {
public:
    double width = 60;  // printable width 30
    double height = 80; // printable height 40
    double probeHeight = 10;
    double charWidth = 1;
    QHash<QString, double> widths;
    QStringList ops;

    struct Printed {
        QString text;
        double x;
        double y;
        double size;
        int page;
    };
    QList<Printed> printed;

    void setFontName(const QString& name) override { ops << "font " + name; }
    double fontSize() const override { return size_; }
    void setFontSize(double points) override {
        size_ = points;
        ops << "size " + QString::number(points);
    }
    void setScaleMillimetres() override { ops << "scale mm"; }
    void setCopies(int copies) override { ops << "copies " + QString::number(copies); }
    void setPrintQuality(int code) override { ops << "quality " + QString::number(code); }
    double areaWidth() const override { return width; }
    double areaHeight() const override { return height; }
    double currentX() const override { return x_; }
    void setCurrentX(double x) override {
        x_ = x;
        ops << "x " + QString::number(x);
    }
    double currentY() const override { return y_; }
    void setCurrentY(double y) override {
        y_ = y;
        ops << "y " + QString::number(y);
    }
    // An override for the whole text wins; otherwise the widths of its UTF-16 units are added up.
    // At 8 pt, "T   (1)" is 7 * 8 / 10 = 5.6 wide.
    double textWidth(const QString& text) const override {
        double w = 0;
        if (widths.contains(text))
            w = widths.value(text);
        else
            for (QChar c : text)
                w += widths.value(QString(c), charWidth);
        return w * size_ / 10;
    }
    // Only the probe text has a height. The -1 for other texts makes a wrong measurement show up
    // in the layout.
    double textHeight(const QString& text) const override {
        return text == QStringLiteral("h\r\n") ? probeHeight : -1;
    }
    void printLine(const QString& text) override {
        ops << "print " + text;
        // Stored before Y moves, so the record holds the place where the text was printed.
        printed.append({text, x_, y_, size_, page_});
        y_ += probeHeight;
    }
    void newPage() override {
        ops << "newpage";
        // X and Y stay as they are; the caller has to move back to the top of the page.
        ++page_;
    }
    int page() const override { return page_; }
    void endDoc() override { ops << "enddoc"; }

private:
    double size_ = 12;
    double x_ = 0;
    double y_ = 0;
    int page_ = 1;
};

} // namespace ruvex::test
