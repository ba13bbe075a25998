/*
 * Runs printCommand against a scripted print dialog whose printer writes a PDF into a temporary
 * folder, so no window or real printer is involved. Each table row gives the dialog's answers and
 * the expected outcome. The test loads those answers into the dialog before the call, and
 * execPrint copies them into the dialog's own fields when the command shows it. Afterwards the
 * returned message, the state left in the dialog and the text of the PDF pages are compared with
 * the row.
 */
#include "print/pdftools.h"
#include "ui/commands/dialogobject.h"
#include "ui/commands/printcommand.h"

#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace ruvex {
namespace {

using test::pdfPages;
using test::pdfPageText;

// Answers the print dialog as scripted, on a PDF printer of its own.
class ScriptedDialog : public DialogObject {
public:
    explicit ScriptedDialog(const QString& pdf) : printer_(std::make_unique<QPrinter>()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdf);
        // The expected page counts depend on this size, so it is set explicitly.
        printer_->setPageSize(QPageSize(QPageSize::A4));
    }

    bool accept = true;
    qint16 answerFrom = 0;
    qint16 answerTo = 0;
    qint16 answerCopies = 1;
    int shown = 0;
    bool cancelErrorWhenShown = false;

    QPrinter* printer() override { return printer_.get(); }

protected:
    // These three refuse at once; the last test relies on that to see how a cancelled open or save
    // is reported.
    bool execOpen(QWidget*) override { return false; }
    bool execFolder(QWidget*) override { return false; }
    bool execSave(QWidget*) override { return false; }
    bool execPrint(QWidget*) override {
        ++shown;
        // Sampled while the dialog is up, since a check after the command returns could not tell
        // what the flag was at this moment.
        cancelErrorWhenShown = cancelError;
        if (!accept)
            return false;
        fromPage = answerFrom;
        toPage = answerTo;
        copies = answerCopies;
        return true;
    }

private:
    std::unique_ptr<QPrinter> printer_;
};

const QString Font = "Noto Sans Mono CJK JP";

// CR LF goes only between lines, so the text ends with line n itself and no empty line follows it.
QString numberedLines(int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QString("行 %1 line").arg(i);
    return lines.join("\r\n");
}

struct Case {
    const char* name;
    bool accept;
    qint16 from, to, copies;
    QString outputName; // relative to a fresh folder
    QString title;
    double fontSize;
    const char* message; // the whole message, "" for none
    // Counts one copy: 3 pages with 2 copies make a file of 6.
    int pages;           // 0: no file
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failures then show the case's name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PrintCommandTest : public testing::TestWithParam<Case> {};

// 150 lines fill three A4 pages at 10 pt.
TEST_P(PrintCommandTest, Runs) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(c.outputName);
    ScriptedDialog dialog(pdf);
    dialog.accept = c.accept;
    dialog.answerFrom = c.from;
    dialog.answerTo = c.to;
    dialog.answerCopies = c.copies;
    dialog.filter = "Text|*.txt|";
    dialog.fileName = "/old/name.txt";

    const QString message =
        printCommand(dialog, nullptr, c.title, numberedLines(150), Font, c.fontSize);

    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(dialog.cancelErrorWhenShown);
    EXPECT_TRUE(dialog.cancelError);
    EXPECT_EQ(dialog.fileName, "/old/name.txt");
    EXPECT_EQ(dialog.filter, "Text|*.txt|");
    EXPECT_EQ(message, QString::fromUtf8(c.message));
    if (c.pages == 0) {
        EXPECT_FALSE(QFile::exists(pdf));
        return;
    }
    ASSERT_EQ(pdfPages(pdf), c.pages * c.copies);
    EXPECT_EQ(dialog.printer()->copyCount(), c.copies);
    for (int copy = 0; copy < c.copies; ++copy) {
        for (int page = 1; page <= c.pages; ++page) {
            // Copies follow one another as whole sets, and pages count from 1: page 2 of the
            // second copy is 1 * 3 + 2 = 5.
            const QString text = pdfPageText(pdf, copy * c.pages + page);
            EXPECT_TRUE(text.split(u'\n').first().trimmed() ==
                        (c.title + "   (" + QString::number(page) + ")").trimmed())
                << text.toStdString();
        }
    }
    // The last line of the text on the last page of the first copy shows that the end was not cut
    // off.
    EXPECT_TRUE(pdfPageText(pdf, c.pages).contains("行 150 line"));
}

INSTANTIATE_TEST_SUITE_P(
    printCommand, PrintCommandTest,
    testing::Values(Case{"CancelPrintsNothing", false, 0, 0, 1, "out.pdf", "/a/b.txt", 10, "", 0},
                    Case{"PrintsEveryPage", true, 1, 1, 1, "out.pdf", "/a/b.txt", 10, "", 3},
                    Case{"PageRangeIgnored", true, 2, 3, 1, "out.pdf", "/a/b.txt", 10, "", 3},
                    Case{"CopiesHandedOn", true, 0, 0, 2, "out.pdf", "/a/b.txt", 10, "", 3},
                    Case{"EmptyTitle", true, 0, 0, 1, "out.pdf", "", 10, "", 3},
                    Case{"PrinterCannotStart", true, 0, 0, 1, "missing/out.pdf", "/a/b.txt", 10,
                         "印刷できませんでした: プリンターを開けません", 0},
                    Case{"FontTooSmallForALine", true, 0, 0, 1, "out.pdf", "/a/b.txt", 1,
                         "印刷できませんでした: 行の高さが 0 mm です (文字が小さすぎます)", 0}),
    [](const auto& test) { return std::string(test.param.name); });

// The cancelled print returns no message but leaves cancelError on, so the refused open and save
// yield Error.
TEST(PrintCommand, CancelLeavesLaterCancelsReportedAsFailures) {
    QTemporaryDir dir;
    ScriptedDialog dialog(dir.filePath("out.pdf"));
    dialog.accept = false;
    EXPECT_EQ(printCommand(dialog, nullptr, "", "", Font, 10), "");
    EXPECT_EQ(dialog.showOpen(nullptr), DialogOutcome::Error);
    EXPECT_EQ(dialog.showSave(nullptr), DialogOutcome::Error);
}

} // namespace
} // namespace ruvex
