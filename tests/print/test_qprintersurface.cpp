/*
 * Prints through QPrinterSurface to a PDF in a temporary folder, then reads the file back with
 * poppler's tools and checks page count, text and word positions. The fixture holds the folder,
 * the file's path and the printer; a test builds a surface on that printer and prints either line
 * by line or whole through textPrint. The surface has to be ended, by endDoc or by its
 * destruction, before the PDF is read. Tests that only measure compare millimetres and start no
 * document. The expected page breaks are worked out here from the surface's own measurements.
 */
#include "pdftools.h"
#include "print/paginator.h"
#include "print/qprintersurface.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

using test::pdfPages;
using test::pdfPageText;
using test::runTool;

const QString JapaneseFont = "Noto Sans Mono CJK JP";

std::unique_ptr<QPrinter> pdfPrinter(const QString& file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

class SurfaceTest : public testing::Test {
protected:
    // The order of these members matters: the path is made from the folder and the printer from
    // the path. They are destroyed in reverse, so the printer is gone before its folder is
    // removed.
    QTemporaryDir dir;
    QString pdf = dir.filePath("out.pdf");
    std::unique_ptr<QPrinter> printer = pdfPrinter(pdf);

    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST(QualityResolution, Mapping) {
    // Only -1 to -4 name a quality. Anything else gives 0, also a positive number: 300 is not
    // taken as a resolution.
    const std::pair<int, int> table[] = {{-1, 150}, {-2, 300}, {-3, 600}, {-4, 1200},
                                         {-5, 0},   {0, 0},    {300, 300}};
    for (auto [code, dpi] : table)
        EXPECT_EQ(QPrinterSurface::resolutionForQuality(code), dpi) << code;
}

// The rectangle of the page the printer draws in: the PDF's page is in whole points.
TEST_F(SurfaceTest, AreaIsThePrintableRectangleInMillimetres) {
    QPrinterSurface s(*printer);
    s.setPrintQuality(-3);
    const QRectF paint = printer->pageLayout().paintRect(QPageLayout::Point);
    // The tolerance is one device pixel in millimetres, at 600 dpi 25.4 / 600 = 0.042.
    const double pixel = 25.4 / printer->resolution();
    EXPECT_NEAR(s.areaWidth(), paint.width() * 25.4 / 72, pixel);
    EXPECT_NEAR(s.areaHeight(), paint.height() * 25.4 / 72, pixel);
    // A4 is 210 mm wide, so an area given in points (about 595) or in pixels would fall far
    // outside these bounds.
    EXPECT_GT(s.areaWidth(), 190);
    EXPECT_LT(s.areaWidth(), 211);
}

TEST_F(SurfaceTest, MeasuresInMillimetresWhateverTheResolution) {
    QList<double> widths, heights;
    for (int quality : {-1, -3, -4}) {
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath("m.pdf"));
        QPrinterSurface s(p);
        s.setFontName(JapaneseFont);
        s.setFontSize(10);
        // Set after the font, so the measurements must follow a resolution that changes later.
        s.setPrintQuality(quality);
        EXPECT_EQ(p.resolution(), QPrinterSurface::resolutionForQuality(quality));
        widths << s.textWidth("MMMMMMMMMM");
        heights << s.textHeight("h\r\n");
    }
    // The 150 dpi results are the reference. Pixels are coarsest there, which is why 2 % is
    // allowed instead of equality.
    for (double w : widths)
        EXPECT_NEAR(w, widths[0], 0.02 * widths[0]);
    for (double h : heights)
        EXPECT_NEAR(h, heights[0], 0.02 * heights[0]);
    // A 10 pt line is a few millimetres high (1 pt = 0.353 mm); a screen's pixels would not be.
    EXPECT_GT(heights[0], 3.5);
    EXPECT_LT(heights[0], 7.5);
    // An em of 10 pt is 3.53 mm. Ten letters of 0.4 to 0.8 em each make 14.1 to 28.2 mm.
    EXPECT_GT(widths[0], 10 * 0.4 * 3.53);
    EXPECT_LT(widths[0], 10 * 0.8 * 3.53);
}

TEST_F(SurfaceTest, OneOutputLineMovesDownByTheProbeHeight) {
    QPrinterSurface s(*printer);
    s.setFontName(JapaneseFont);
    s.setFontSize(10);
    s.setPrintQuality(-3);
    // A line end at the end of a text adds no height and no width, and an empty text is still one
    // line high. Only a break between two pieces makes a second line.
    const double step = s.textHeight("h\r\n");
    EXPECT_DOUBLE_EQ(s.textHeight("h"), step);
    EXPECT_DOUBLE_EQ(s.textHeight(""), step);
    EXPECT_DOUBLE_EQ(s.textHeight("a\r\nb"), 2 * step);
    EXPECT_DOUBLE_EQ(s.textWidth("ab\r\n"), s.textWidth("ab"));

    // The lines each text moves down by. The header has no line end and still moves one; in the
    // last text the lone CR breaks the line but the closing CR LF adds no third, so Y goes from 20
    // to 20 + 2 * step.
    const struct {
        QString text;
        int lines;
    } printed[] = {
        {"abc\r\n", 1}, {"\r\n", 1}, {"日本語\r\n", 1}, {"header   (1)", 1}, {"a\rb\r\n", 2}};
    for (const auto& p : printed) {
        s.setCurrentX(15);
        s.setCurrentY(20);
        s.printLine(p.text);
        EXPECT_DOUBLE_EQ(s.currentY(), 20 + p.lines * step) << p.text.toStdString();
        EXPECT_EQ(s.currentX(), 15);
    }
    s.endDoc();
}

TEST_F(SurfaceTest, PainterBeginsOnTheFirstDrawing) {
    QPrinterSurface s(*printer);
    s.setFontSize(10);
    s.setCopies(1);
    s.setPrintQuality(-3);
    // Measuring must not start the document: the file appears only with printLine below.
    s.textWidth("abc");
    EXPECT_FALSE(QFile::exists(pdf));
    s.printLine("x\r\n");
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(s.page(), 1);
    s.newPage();
    EXPECT_EQ(s.page(), 2);
    s.endDoc();
    EXPECT_EQ(pdfPages(pdf), 2);
}

// A PDF's text layer gives the printed characters back, also in the CJK fonts that share the
// Kangxi radicals' glyphs with the ideographs (行, not ⾏ U+2F8F); a radical printed as itself
// stays one.
TEST_F(SurfaceTest, PdfTextIsTheTextsOwnCharacters) {
    const struct {
        QString text;
        QString found;
    } texts[] = {
        {"行日本語 一人力 abc", "行日本語 一人力 abc"},
        {"部首 ⾏", "部首 ⾏"},
    };
    for (const QString font :
         {"Noto Sans Mono CJK JP", "Noto Sans CJK JP", "Noto Serif CJK JP", "IPAMincho"}) {
        for (const auto& t : texts) {
            SCOPED_TRACE((font + " " + t.text).toStdString());
            // Without this, the PDF of the round before could satisfy the check when this round
            // wrote nothing.
            QFile::remove(pdf);
            {
                auto p = pdfPrinter(pdf);
                QPrinterSurface s(*p);
                s.setFontName(font);
                s.setFontSize(10);
                s.printLine(t.text + "\r\n");
                s.endDoc();
            }
            EXPECT_EQ(pdfPageText(pdf, 1).trimmed(), t.found);
        }
    }
}

// A failure between the pages leaves a PDF that is closed after its last drawn page.
TEST_F(SurfaceTest, DestroyedBeforeTheEndClosesWhatWasDrawn) {
    {
        // No endDoc here: the closing brace destroys the surface, and that alone has to finish the
        // file with both pages.
        QPrinterSurface s(*printer);
        s.setFontSize(10);
        s.printLine("abc\r\n");
        s.newPage();
        s.printLine("def\r\n");
    }
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_TRUE(pdfPageText(pdf, 2).contains("def"));
}

TEST_F(SurfaceTest, PrinterThatCannotStartFails) {
    // The parent folders do not exist, so the file cannot be opened. textPrint has to report that
    // as a PrintError and not return as if it had printed.
    printer->setOutputFileName(dir.filePath("no/such/folder/out.pdf"));
    QPrinterSurface s(*printer);
    EXPECT_THROW(textPrint(s, "T", "abc", 1, JapaneseFont, 10), PrintError);
}

TEST_F(SurfaceTest, NonPositiveFontSizeFails) {
    QPrinterSurface s(*printer);
    EXPECT_THROW(s.setFontSize(0), PrintError);
    EXPECT_THROW(s.setFontSize(-3), PrintError);
}

TEST_F(SurfaceTest, TinyFontFailsBeforeAnythingIsPrinted) {
    QPrinterSurface s(*printer);
    // The size is above zero but too small to print with. The missing file shows that the error
    // came before the painter began.
    EXPECT_THROW(textPrint(s, "T", "abc", 1, JapaneseFont, 1), PrintError);
    EXPECT_FALSE(QFile::exists(pdf));
}

// What the paginator will do on this printer: lines per page from the rounded operands.
int linesPerPageFor(QPrinter& printer, const QString& font, double size) {
    // This surface only measures, so the printer has not been started when the test prints on it
    // afterwards.
    QPrinterSurface s(printer);
    s.setFontName(font);
    s.setFontSize(size);
    s.setPrintQuality(-3);
    // Both operands are rounded before the whole-number division, which can change the result.
    // With 245.3 mm left and lines of 5.1 mm this is 245 / 5 = 49, while the unrounded values
    // would give 48.
    return static_cast<int>(std::nearbyint(s.areaHeight() - 40)) /
           static_cast<int>(std::nearbyint(s.textHeight("h\r\n")));
}

int pagesFor(int outputLines, int linesPerPage) {
    if (outputLines <= linesPerPage)
        return 1;
    // The first page takes linesPerPage lines and later ones one more, so the rest is divided by
    // linesPerPage + 1, rounded up. For 130 lines at 49 per page: 81 remain, (81 + 49) / 50 = 2,
    // so 3 pages with 49, 50 and 31 lines.
    return 1 + (outputLines - linesPerPage + linesPerPage) / (linesPerPage + 1);
}

QString lineText(int i) {
    return QString("Line %1 ascii text 日本語の行です").arg(i, 4, 10, QChar(u'0'));
}

struct PdfCase {
    const char* name;
    QString font;
    int lines;
    qint16 copies;
};

// GoogleTest finds this by argument lookup and names the case with it; otherwise it would print
// the struct's raw bytes.
void PrintTo(const PdfCase& c, std::ostream* os) {
    *os << c.name;
}

// SurfaceTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PdfTest : public SurfaceTest, public testing::WithParamInterface<PdfCase> {};

TEST_P(PdfTest, PagesHeadersAndBody) {
    const PdfCase& c = GetParam();
    QStringList lines;
    for (int i = 1; i <= c.lines; ++i)
        lines << lineText(i);
    const QString title = "/home/user/メモ/sample.txt";
    // Measured with the case's own font, so the expected breaks also hold when a missing font is
    // replaced by another.
    const int lpp = linesPerPageFor(*printer, c.font, 10);
    ASSERT_GT(lpp, 10);
    const int pages = pagesFor(c.lines, lpp);
    {
        QPrinterSurface s(*printer);
        textPrint(s, title, lines.join("\r\n"), c.copies, c.font, 10);
    }
    // Copies are drawn as further pages of the same PDF: 2 pages in 2 copies make 4.
    ASSERT_EQ(pdfPages(pdf), pages * c.copies) << "lines per page " << lpp;

    for (int copy = 0; copy < c.copies; ++copy) {
        int next = 1; // the first line number expected on the page
        for (int page = 1; page <= pages; ++page) {
            // The copies follow one another whole: with 2 pages, the second copy's first page is
            // PDF page 1 * 2 + 1 = 3. Its header counts from 1 again.
            const QString text = pdfPageText(pdf, copy * pages + page);
            const QStringList got = text.split(u'\n', Qt::SkipEmptyParts);
            ASSERT_FALSE(got.isEmpty()) << page;
            // Only the expected text is normalized; the extracted text is compared as it comes.
            const QString header = (title + "   (" + QString::number(page) + ")")
                                       .normalized(QString::NormalizationForm_KC);
            // A proportional fallback font lets the extractor join the header's spaces.
            EXPECT_EQ(got[0].simplified().toStdString(), header.simplified().toStdString()) << page;
            const int onPage = page == 1 ? lpp : lpp + 1;
            // At 49 lines per page and 130 lines, the pages hold 1 to 49, 50 to 99 and 100 to 130,
            // the last cut off at the case's line count.
            const int last = std::min(c.lines, next + onPage - 1);
            EXPECT_TRUE(text.contains(lineText(next).normalized(QString::NormalizationForm_KC)))
                << page << "\n"
                << text.toStdString();
            EXPECT_TRUE(text.contains(lineText(last).normalized(QString::NormalizationForm_KC)))
                << page;
            // The next page's first line must not be here already. On the last page this is a line
            // that was never printed.
            EXPECT_FALSE(
                text.contains(lineText(last + 1).normalized(QString::NormalizationForm_KC)))
                << page;
            next = last + 1;
        }
        EXPECT_EQ(next, c.lines + 1);
    }
}

// The name generator's results become part of the test names, so a case's name may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(QPrinterSurface, PdfTest,
                         testing::Values(PdfCase{"EditorFont", JapaneseFont, 130, 1},
                                         PdfCase{"MissingFontFallsBack", "NoSuchFontRuvex", 60, 1},
                                         PdfCase{"CopiesDrawnAgain", JapaneseFont, 70, 2}),
                         [](const auto& test) { return std::string(test.param.name); });

// Word boxes in points, from the extractor.
QList<QRectF> wordBoxes(const QString& pdf, const QString& word) {
    QList<QRectF> boxes;
    const auto html = runTool("pdftotext", {"-bbox", pdf, "-"});
    // ASSERT_TRUE needs a function returning void, so the failure is recorded here and the
    // function returns by hand.
    EXPECT_TRUE(html);
    if (!html)
        return boxes;
    // The word stands between the tag's ">" and the next "<", so only whole words match. It is
    // escaped because the parentheses of "(1)" would otherwise form a group.
    const QRegularExpression re("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                "yMax=\"([0-9.]+)\">" +
                                QRegularExpression::escape(word) + "<");
    for (auto it = re.globalMatch(*html); it.hasNext();) {
        const auto m = it.next();
        boxes << QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return boxes;
}

// The body starts 15 mm right of the printable area's left edge and the header ends 15 mm
// left of its right edge.
TEST_F(SurfaceTest, PositionsAreMillimetresFromThePrintableArea) {
    {
        QPrinterSurface s(*printer);
        textPrint(s, "TITLE", "BODY", 1, JapaneseFont, 10);
    }
    const QRectF paint = printer->pageLayout().paintRect(QPageLayout::Point);
    // Points per millimetre, about 2.83: the 15 mm margin is 42.5 points.
    const double mm = 72 / 25.4;
    const auto body = wordBoxes(pdf, "BODY");
    const auto header = wordBoxes(pdf, "(1)");
    // One box exactly, or the indexing below would be out of range or could look at the wrong
    // word.
    ASSERT_EQ(body.size(), 1);
    ASSERT_EQ(header.size(), 1);
    EXPECT_NEAR(body[0].left(), paint.left() + 15 * mm, 1.5);
    EXPECT_NEAR(header[0].right(), paint.right() - 15 * mm, 1.5);
    // The boxes' y grows downwards, so the header's bottom is the smaller value.
    EXPECT_LT(header[0].bottom(), body[0].top());
    EXPECT_NEAR(header[0].top(), paint.top() + 10 * mm, 3);
    EXPECT_NEAR(body[0].top(), paint.top() + 20 * mm, 3);
}

// The header ends 15 mm left of the printable area's right edge however its letters pair up:
// it is placed with the widths it is drawn at.
TEST_F(SurfaceTest, HeaderEndsAtItsMarginWithKerning) {
    // The first title is full of pairs that kerning draws closer. A width summed letter by letter
    // would be too large and make the header end short of its margin.
    const QString titles[] = {"AVAVAVAV To Ty Wa LT", "/home/user/メモ/sample.txt",
                              "x\u0301 AVAV"}; // a combining mark: a shaped line
    for (const QString& font : {QString("DejaVu Sans"), JapaneseFont}) {
        for (const QString& title : titles) {
            SCOPED_TRACE((font + " " + title).toStdString());
            {
                QPrinterSurface s(*printer);
                textPrint(s, title, "BODY", 1, font, 10);
            }
            const QRectF paint = printer->pageLayout().paintRect(QPageLayout::Point);
            const auto header = wordBoxes(pdf, "(1)");
            ASSERT_EQ(header.size(), 1);
            const double mm = 72 / 25.4;
            // A twentieth of a millimetre, about 0.14 points, is far tighter than the 1.5 points
            // of the test above, so that a kerning difference shows.
            EXPECT_NEAR(header[0].right(), paint.right() - 15 * mm, 0.05 * mm);
        }
    }
}

// Plain lines skip Qt's shaping; they must come out as a shaped line would.
TEST_F(SurfaceTest, PlainAndShapedLinesLookTheSame) {
    const QString word = "MMMMMMMMMM";
    for (const QString& font : {JapaneseFont, QString("Noto Sans CJK JP")}) {
        {
            QPrinterSurface s(*printer);
            // A combining mark sends the second line through shaping.
            textPrint(s, "T", word + "\r\n" + word + " x\u0301", 1, font, 10);
        }
        // The space before the marked letter ends the word for the extractor, so the same word is
        // found once in the plain line and once in the shaped one.
        const auto boxes = wordBoxes(pdf, word);
        ASSERT_EQ(boxes.size(), 2) << font.toStdString();
        EXPECT_NEAR(boxes[0].left(), boxes[1].left(), 0.3);
        EXPECT_NEAR(boxes[0].width(), boxes[1].width(), 0.02 * boxes[0].width());
        EXPECT_NEAR(boxes[0].height(), boxes[1].height(), 0.3);
    }
}

} // namespace
} // namespace ruvex
