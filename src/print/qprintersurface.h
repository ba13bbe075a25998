#pragma once

#include "print/printersurface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QSet>
#include <map>
#include <memory>
#include <vector>

class QPrinter;

namespace ruvex {

// The printer surface on a QPrinter (a real printer or a PDF file). Lengths are millimetres
// from the top-left corner of the printable area; text is measured with the printer's own
// font metrics. The painter begins on the first drawing, so the copies and the quality are
// still taken when they are set before it. A surface destroyed before endDoc() aborts its
// job where the printer allows it and otherwise closes what was drawn.
class QPrinterSurface : public PrinterSurface {
public:
    explicit QPrinterSurface(QPrinter& printer);
    ~QPrinterSurface() override;
    QPrinterSurface(const QPrinterSurface&) = delete;
    QPrinterSurface& operator=(const QPrinterSurface&) = delete;

    // Quality code -> resolution in dots per inch: -1..-4 (draft, low, medium, high) give
    // 150, 300, 600, 1200; a positive code is the resolution itself; others give 0 (keep).
    static int resolutionForQuality(int code);

    void setFontName(const QString& name) override;
    double fontSize() const override;
    void setFontSize(double points) override;
    void setScaleMillimetres() override;
    void setCopies(int copies) override;
    void setPrintQuality(int code) override;
    double areaWidth() const override;
    double areaHeight() const override;
    double currentX() const override;
    void setCurrentX(double x) override;
    double currentY() const override;
    void setCurrentY(double y) override;
    double textWidth(const QString& text) const override;
    double textHeight(const QString& text) const override;
    void printLine(const QString& text) override;
    void newPage() override;
    int page() const override;
    void endDoc() override;

private:
    struct Metrics {
        QFontMetricsF fm;
        double lineStep;               // mm
        double ascent;                 // device pixels
        QRawFont raw;                  // the primary font at the printer's pixel size
        std::vector<double> bmpWidths; // mm by UTF-16 code unit, negative until measured
        QHash<QString, double> widths; // other texts of up to two code units
    };
    // A drawn line kept for the further copies when the printer cannot make them itself.
    struct Drawn {
        int page;
        QFont font;
        double points;
        QPointF at;
        QString text;
    };

    Metrics& metrics() const;
    void fontChanged();
    void begin();
    double pixelsPerMm() const;
    void draw(const QPointF& at, const QString& text);
    void paint(const QPointF& at, const QString& text);
    bool paintPlain(const QPointF& at, const QString& text);
    // The glyphs of a line drawn plain (one glyph a character, at its own width); false when
    // the line goes through Qt's shaping.
    bool plainGlyphs(const QString& text, QList<quint32>& glyphs) const;
    // The width a line is drawn at, in device pixels.
    double lineAdvance(const QString& line) const;

    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
    double points_ = 0;
    double x_ = 0;
    double y_ = 0;
    int page_ = 1;
    int copies_ = 1;
    bool begun_ = false;
    bool ended_ = false;
    bool replayCopies_ = false;
    std::vector<Drawn> drawn_;
    QSet<char16_t> radicals_; // printed as themselves: their names stay in a PDF's text layer
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
    // By point size: the header and the body sizes alternate on every page.
    mutable std::map<double, std::unique_ptr<Metrics>> metrics_;
};

} // namespace ruvex
