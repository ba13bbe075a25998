#include "print/qprintersurface.h"

#include "print/paginator.h"
#include "print/pdftext.h"

#include <QGlyphRun>
#include <QPrinter>
#include <QStringList>
#include <cmath>

namespace ruvex {

namespace {

constexpr double MmPerInch = 25.4;

// The lines a printed text occupies: a CR LF (or lone CR or LF) at its end ends the last
// line rather than opening another, so "h\r\n" is one line, as is "".
QStringList OutputLines(const QString& text) {
    QString t = text;
    if (t.endsWith(u"\r\n"))
        t.chop(2);
    else if (t.endsWith(u'\r') || t.endsWith(u'\n'))
        t.chop(1);
    if (!t.contains(u'\r') && !t.contains(u'\n'))
        return {t};
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

} // namespace

QPrinterSurface::QPrinterSurface(QPrinter& printer) : printer_(printer) {
    points_ = font_.pointSizeF();
}

QPrinterSurface::~QPrinterSurface() {
    if (begun_ && !ended_ && !printer_.abort())
        painter_.end();
}

int QPrinterSurface::resolutionForQuality(int code) {
    switch (code) {
    case -1:
        return 150;
    case -2:
        return 300;
    case -3:
        return 600;
    case -4:
        return 1200;
    default:
        return code > 0 ? code : 0;
    }
}

void QPrinterSurface::setFontName(const QString& name) {
    font_.setFamily(name);
    fontChanged();
}

double QPrinterSurface::fontSize() const {
    return points_;
}

void QPrinterSurface::setFontSize(double points) {
    if (!std::isfinite(points) || points <= 0)
        throw PrintError(PrintFault::FontSize);
    points_ = points;
    font_.setPointSizeF(points);
}

// Every length here is in millimetres already.
void QPrinterSurface::setScaleMillimetres() {}

void QPrinterSurface::setCopies(int copies) {
    copies_ = copies < 1 ? 1 : copies;
    if (!begun_)
        printer_.setCopyCount(copies_);
}

void QPrinterSurface::setPrintQuality(int code) {
    // The resolution is fixed once the painter has begun.
    const int dpi = resolutionForQuality(code);
    if (begun_ || dpi == 0 || dpi == printer_.resolution())
        return;
    printer_.setResolution(dpi);
    fontChanged();
}

// The area the printer draws in, as it draws it: the page layout's millimetres are rounded to
// a hundredth and its points to whole ones, which puts the right edge up to 0.1 mm off.
double QPrinterSurface::areaWidth() const {
    return printer_.width() * MmPerInch / printer_.logicalDpiX();
}

double QPrinterSurface::areaHeight() const {
    return printer_.height() * MmPerInch / printer_.logicalDpiY();
}

double QPrinterSurface::currentX() const {
    return x_;
}
void QPrinterSurface::setCurrentX(double x) {
    x_ = x;
}
double QPrinterSurface::currentY() const {
    return y_;
}
void QPrinterSurface::setCurrentY(double y) {
    y_ = y;
}

double QPrinterSurface::textWidth(const QString& text) const {
    Metrics& m = metrics();
    if (text.size() == 1) {
        double& w = m.bmpWidths[text.at(0).unicode()];
        if (w < 0)
            w = m.fm.horizontalAdvance(text) / pixelsPerMm();
        return w;
    }
    const bool cached = text.size() == 2;
    if (cached) {
        const auto it = m.widths.constFind(text);
        if (it != m.widths.constEnd())
            return *it;
    }
    double widest = 0;
    for (const QString& line : OutputLines(text))
        widest = std::max(widest, lineAdvance(line));
    const double mm = widest / pixelsPerMm();
    if (cached)
        m.widths.insert(text, mm);
    return mm;
}

double QPrinterSurface::textHeight(const QString& text) const {
    return static_cast<double>(OutputLines(text).size()) * metrics().lineStep;
}

void QPrinterSurface::printLine(const QString& text) {
    begin();
    const Metrics& m = metrics();
    const double scaleX = printer_.logicalDpiX() / MmPerInch;
    const double scaleY = printer_.logicalDpiY() / MmPerInch;
    for (const QString& line : OutputLines(text)) {
        if (!line.isEmpty())
            draw(QPointF(x_ * scaleX, y_ * scaleY + m.ascent), line);
        y_ += m.lineStep;
    }
}

void QPrinterSurface::newPage() {
    begin();
    if (!printer_.newPage())
        throw PrintError(PrintFault::NextPage);
    ++page_;
}

int QPrinterSurface::page() const {
    return page_;
}

void QPrinterSurface::endDoc() {
    begin();
    if (replayCopies_) {
        for (int copy = 1; copy < copies_; ++copy) {
            int page = -1;
            auto pageTo = [&](int target) {
                for (; page < target; ++page) {
                    if (!printer_.newPage())
                        throw PrintError(PrintFault::NextPage);
                }
            };
            for (const Drawn& d : drawn_) {
                pageTo(d.page);
                if (d.font.family() != font_.family())
                    fontChanged();
                font_ = d.font;
                points_ = d.points;
                paint(d.at, d.text);
            }
            pageTo(page_ - 1);
        }
    }
    ended_ = true;
    if (!painter_.end() || printer_.printerState() == QPrinter::Error)
        throw PrintError(PrintFault::Finish);
    // The text layer of a PDF file names the text's own characters, not radicals that share
    // their glyphs. A file that cannot be mended is still the whole print.
    if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
        pdfFileTextNamesMend(printer_.outputFileName(), radicals_);
}

QPrinterSurface::Metrics& QPrinterSurface::metrics() const {
    auto& slot = metrics_[points_];
    if (!slot) {
        // Metrics of the printer itself, never of the screen.
        QFontMetricsF fm(font_, &printer_);
        const double lineStep = fm.lineSpacing() * MmPerInch / printer_.logicalDpiY();
        const double ascent = fm.ascent();
        QRawFont raw = QRawFont::fromFont(font_);
        if (raw.isValid())
            raw.setPixelSize(points_ * printer_.logicalDpiY() / 72.0);
        slot = std::make_unique<Metrics>(Metrics{std::move(fm),
                                                 lineStep,
                                                 ascent,
                                                 std::move(raw),
                                                 std::vector<double>(0x10000, -1.0),
                                                 {}});
    }
    return *slot;
}

void QPrinterSurface::fontChanged() {
    metrics_.clear();
}

void QPrinterSurface::begin() {
    if (ended_)
        throw PrintError(PrintFault::Ended);
    if (begun_)
        return;
    if (!painter_.begin(&printer_))
        throw PrintError(PrintFault::Open);
    begun_ = true;
    // Where the printer cannot make copies itself, the further copies are drawn again.
    replayCopies_ = copies_ > 1 && !printer_.supportsMultipleCopies();
}

double QPrinterSurface::pixelsPerMm() const {
    return printer_.logicalDpiX() / MmPerInch;
}

void QPrinterSurface::draw(const QPointF& at, const QString& text) {
    for (const QChar c : text)
        if (isRadicalForm(c.unicode()))
            radicals_.insert(c.unicode());
    paint(at, text);
    if (replayCopies_)
        drawn_.push_back({page_ - 1, font_, points_, at, text});
}

void QPrinterSurface::paint(const QPointF& at, const QString& text) {
    if (paintPlain(at, text))
        return;
    if (painter_.font() != font_)
        painter_.setFont(font_);
    painter_.drawText(at, text);
}

namespace {

// Characters drawn one glyph each, side by side, without shaping: ASCII and Latin-1
// letters, CJK symbols and kana, the unified ideographs and the fullwidth forms. Anything
// else (controls, combining marks, other scripts) goes through Qt's shaping.
bool isPlain(char16_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c < 0x300 && c != 0xAD) ||
           (c >= 0x3000 && c < 0x3100) || (c >= 0x3400 && c < 0x4DC0) ||
           (c >= 0x4E00 && c < 0xA000) || (c >= 0xFF01 && c < 0xFFF0);
}

} // namespace

bool QPrinterSurface::plainGlyphs(const QString& text, QList<quint32>& glyphs) const {
    const Metrics& m = metrics();
    if (!m.raw.isValid())
        return false;
    const qsizetype n = text.size();
    for (QChar c : text)
        if (!isPlain(c.unicode()))
            return false;
    glyphs.resize(n);
    int count = static_cast<int>(n);
    if (!m.raw.glyphIndexesForChars(text.constData(), count, glyphs.data(), &count) || count != n)
        return false;
    return !glyphs.contains(0u);
}

// A line is measured as it will be drawn: a plain one glyph by glyph at the characters' own
// widths (no kerning between them), any other one shaped whole.
double QPrinterSurface::lineAdvance(const QString& line) const {
    QList<quint32> glyphs;
    if (!plainGlyphs(line, glyphs))
        return metrics().fm.horizontalAdvance(line);
    double x = 0;
    for (QChar c : line)
        x += textWidth(QString(c));
    return x * pixelsPerMm();
}

// Most lines are plain text in the primary font: its glyphs are placed at the measured
// widths, which is also how the lines were broken, and the costly shaping is skipped.
bool QPrinterSurface::paintPlain(const QPointF& at, const QString& text) {
    Metrics& m = metrics();
    if (!plainGlyphs(text, glyphs_))
        return false;
    const qsizetype n = text.size();
    positions_.resize(n);
    const double scale = pixelsPerMm();
    double x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        positions_[i] = QPointF(x, 0);
        x += textWidth(QString(text.at(i))) * scale;
    }
    QGlyphRun run;
    run.setRawFont(m.raw);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    painter_.drawGlyphRun(at, run);
    return true;
}

} // namespace ruvex
