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
const QString HangingSet = QStringLiteral(u"、，。．　,. ");

// Half to the even neighbour, independent of the floating-point environment.
double RoundHalfEven(double v) {
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

int WholeMillimetres(double mm, const char* what) {
    const double r = RoundHalfEven(mm);
    if (!std::isfinite(r) || std::fabs(r) > std::numeric_limits<int>::max())
        throw PrintError(what);
    return static_cast<int>(r);
}

int LinesPerPage(double printableHeight, double probeHeight) {
    const int height = WholeMillimetres(printableHeight, "用紙の高さを扱えません");
    const int step = WholeMillimetres(probeHeight, "行の高さを扱えません");
    if (step == 0)
        throw PrintError("行の高さが 0 mm です (文字が小さすぎます)");
    return height / step;
}

// The character at i into c (a buffer reused from one character to the next), a surrogate
// pair kept whole so that it is never split over two lines.
void CharAt(const QString& text, qsizetype i, QString& c) {
    const qsizetype n =
        i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate() ? 2
                                                                                               : 1;
    c.resize(n);
    QChar* out = c.data();
    for (qsizetype k = 0; k < n; ++k)
        out[k] = text.at(i + k);
}

bool IsHanging(const QString& c) {
    return c.size() == 1 && HangingSet.contains(c.at(0));
}

} // namespace

int LineFeed(PrinterSurface& surface, const QString& title, int& lineCounter, int linesPerPage,
             double bodyTop) {
    ++lineCounter;
    if (lineCounter > linesPerPage) {
        lineCounter = 0;
        surface.newPage();
        PageHeadPrint(surface, title);
        surface.setCurrentY(bodyTop);
    }
    return lineCounter;
}

QString LinePrint(PrinterSurface& surface, const QString& lineBuffer, double leftMargin) {
    const QString lineText = SuffixAdd(lineBuffer, LineEnd);
    surface.setCurrentX(leftMargin);
    surface.printLine(lineText);
    return {};
}

void PageHeadPrint(PrinterSurface& surface, const QString& title) {
    const double savedSize = surface.fontSize();
    surface.setFontSize(HeaderSizeFactor * savedSize);
    const QString header = title + QStringLiteral("   (") + QString::number(surface.page()) + u')';
    // A header wider than the area starts left of it; that is left as it falls.
    surface.setCurrentX(surface.areaWidth() - surface.textWidth(header) - HeaderRightMargin);
    surface.setCurrentY(HeaderTop);
    surface.printLine(header);
    surface.setFontSize(savedSize);
    surface.setCurrentY(BodyTop);
}

void TextPrint(PrinterSurface& surface, const QString& title, const QString& text, qint16 fromPage,
               qint16 toPage, qint16 copies, const QString& fontName, double fontSize) {
    // Every page is printed whatever range the dialog reported.
    Q_UNUSED(fromPage);
    Q_UNUSED(toPage);

    surface.setFontName(fontName);
    surface.setFontSize(fontSize);
    surface.setScaleMillimetres();
    surface.setCopies(copies);
    surface.setCurrentX(LeftMargin);
    surface.setCurrentY(BodyTop);
    surface.setPrintQuality(PrintQuality);
    const double printableWidth = surface.areaWidth() - 2 * LeftMargin;
    const double printableHeight = surface.areaHeight() - 2 * BodyTop;
    const int linesPerPage = LinesPerPage(printableHeight, surface.textHeight(ProbeText));

    double lineWidth = 0;
    int lineCounter = 0;
    QString lineBuffer;
    PageHeadPrint(surface, title);

    const qsizetype length = text.size();
    QString c;
    for (qsizetype i = 0; i < length;) {
        CharAt(text, i, c);
        i += c.size();
        if (c.at(0) == u'\r') {
            lineWidth = 0;
            LineFeed(surface, title, lineCounter, linesPerPage, BodyTop);
            lineBuffer = LinePrint(surface, lineBuffer, LeftMargin);
            continue;
        }
        if (c.at(0) == u'\n')
            continue;
        const double w = surface.textWidth(c);
        if (lineWidth + w > printableWidth && !IsHanging(c)) {
            lineWidth = w;
            LineFeed(surface, title, lineCounter, linesPerPage, BodyTop);
            LinePrint(surface, lineBuffer, LeftMargin);
            lineBuffer = c;
        } else {
            lineWidth += w;
            lineBuffer += c;
        }
    }

    LineFeed(surface, title, lineCounter, linesPerPage, BodyTop);
    LinePrint(surface, lineBuffer, LeftMargin);
    surface.endDoc();
}

} // namespace ruvex
