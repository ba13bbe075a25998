/*
 * Breaks a text into lines by measured width and prints them page by page. textPrint sets up the
 * surface, then gathers characters in a buffer until a CR or the right edge ends the line. Each
 * line goes through lineFeed and then linePrint, in that order, because lineFeed may start a new
 * page and the line has to land on it. The remaining buffer is printed after the loop, before the
 * document is ended.
 */
#include "print/paginator.h"

#include "core/textfile.h"

#include <cmath>
#include <limits>

namespace ruvex {

namespace {

constexpr double LeftMargin = 15;
constexpr double BodyTop = 20;
constexpr double HeaderTop = 10;
constexpr double HeaderRightMargin = 15;
constexpr double HeaderSizeFactor = 0.8;
constexpr int PrintQuality = -3;

const QString ProbeText = QStringLiteral("h\r\n");
const QString LineEnd = QStringLiteral("\r\n");
// These characters may run past the right edge, so that they do not begin a new line.
const QString HangingSet = QStringLiteral(u"、，。．　,. ");

// Half to the even neighbour, independent of the floating-point environment.
double roundHalfEven(double v) {
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1;
    // 2.5 has the even lower neighbour 2 and gives 2, while 3.5 gives 4.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

int wholeMillimetres(double mm, PrintFault what) {
    const double r = roundHalfEven(mm);
    // The check comes before the cast, since converting a NaN or an out-of-range double to int is
    // undefined.
    if (!std::isfinite(r) || std::fabs(r) > std::numeric_limits<int>::max())
        throw PrintError(what);
    return static_cast<int>(r);
}

int linesPerPageFor(double printableHeight, double probeHeight) {
    const int height = wholeMillimetres(printableHeight, PrintFault::PaperHeight);
    const int step = wholeMillimetres(probeHeight, PrintFault::LineHeight);
    // A probe height of 0.5 mm or less rounds to 0 and would divide by zero below.
    if (step == 0)
        throw PrintError(PrintFault::ZeroLineHeight);
    // Both heights are whole millimetres here and a partial line is dropped: 257 mm and a probe of
    // 4.6 mm give 257 / 5 = 51 lines.
    return height / step;
}

// The character at i into c (a buffer reused from one character to the next), a surrogate
// pair kept whole so that it is never split over two lines.
void charAt(const QString& text, qsizetype i, QString& c) {
    const qsizetype n =
        i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate() ? 2
                                                                                               : 1;
    c.resize(n);
    QChar* out = c.data();
    for (qsizetype k = 0; k < n; ++k)
        out[k] = text.at(i + k);
}

bool isHanging(const QString& c) {
    return c.size() == 1 && HangingSet.contains(c.at(0));
}

} // namespace

int lineFeed(PrinterSurface& surface, const QString& title, int& lineCounter, int linesPerPage,
             double bodyTop) {
    ++lineCounter;
    if (lineCounter > linesPerPage) {
        lineCounter = 0;
        surface.newPage();
        pageHeadPrint(surface, title);
        surface.setCurrentY(bodyTop);
    }
    return lineCounter;
}

QString linePrint(PrinterSurface& surface, const QString& lineBuffer, double leftMargin) {
    const QString lineText = suffixAdd(lineBuffer, LineEnd);
    surface.setCurrentX(leftMargin);
    surface.printLine(lineText);
    return {};
}

void pageHeadPrint(PrinterSurface& surface, const QString& title) {
    const double savedSize = surface.fontSize();
    // The size is changed before the header is measured, so its right alignment fits the smaller
    // text, and restored afterwards for the body.
    surface.setFontSize(HeaderSizeFactor * savedSize);
    const QString header = title + QStringLiteral("   (") + QString::number(surface.page()) + u')';
    // A header wider than the area starts left of it; that is left as it falls.
    surface.setCurrentX(surface.areaWidth() - surface.textWidth(header) - HeaderRightMargin);
    surface.setCurrentY(HeaderTop);
    surface.printLine(header);
    surface.setFontSize(savedSize);
    surface.setCurrentY(BodyTop);
}

void textPrint(PrinterSurface& surface, const QString& title, const QString& text, qint16 copies,
               const QString& fontName, double fontSize) {
    surface.setFontName(fontName);
    surface.setFontSize(fontSize);
    surface.setScaleMillimetres();
    surface.setCopies(copies);
    surface.setCurrentX(LeftMargin);
    surface.setCurrentY(BodyTop);
    surface.setPrintQuality(PrintQuality);
    const double printableWidth = surface.areaWidth() - 2 * LeftMargin;
    const double printableHeight = surface.areaHeight() - 2 * BodyTop;
    // The measuring comes after the font, size and print quality are set, since these can change
    // what the surface reports.
    const int linesPerPage = linesPerPageFor(printableHeight, surface.textHeight(ProbeText));

    double lineWidth = 0;
    int lineCounter = 0;
    QString lineBuffer;
    pageHeadPrint(surface, title);

    const qsizetype length = text.size();
    QString c;
    for (qsizetype i = 0; i < length;) {
        charAt(text, i, c);
        i += c.size();
        if (c.at(0) == u'\r') {
            lineWidth = 0;
            lineFeed(surface, title, lineCounter, linesPerPage, BodyTop);
            lineBuffer = linePrint(surface, lineBuffer, LeftMargin);
            continue;
        }
        // The CR has already ended the line, so a CR LF pair makes one break and not two.
        if (c.at(0) == u'\n')
            continue;
        const double w = surface.textWidth(c);
        // With 180 mm printable and 178 mm used, a 4 mm letter would reach 182, so the line is
        // printed and the letter opens the next one. A full stop of that width stays on the line.
        if (lineWidth + w > printableWidth && !isHanging(c)) {
            lineWidth = w;
            lineFeed(surface, title, lineCounter, linesPerPage, BodyTop);
            linePrint(surface, lineBuffer, LeftMargin);
            lineBuffer = c;
        } else {
            lineWidth += w;
            lineBuffer += c;
        }
    }

    // The last line has no CR to end it. An empty text therefore still prints one empty line, and
    // so does the end of a text that closes with a CR.
    lineFeed(surface, title, lineCounter, linesPerPage, BodyTop);
    linePrint(surface, lineBuffer, LeftMargin);
    surface.endDoc();
}

} // namespace ruvex
