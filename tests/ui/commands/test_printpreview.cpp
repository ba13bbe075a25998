// File > 印刷プレビュー in each window: the preview's pages are the ones printing lays out.
#include "print/pdftools.h"
#include "ui/uitest.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

using namespace ruvex;
using namespace ruvex::test;

namespace {

QByteArray numberedLines(int n) {
    QByteArray text;
    for (int i = 1; i <= n; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    return text;
}

class PrintPreview : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }

    // What the preview showed, and what its Print left.
    struct Seen {
        int pages = -1;
        bool printed = false;
    };

    // Opens the window's preview; once its pages are laid out, prints from it and closes it.
    static Seen preview(PanelWindow* w) {
        Seen seen;
        QTimer::singleShot(0, w, [&seen] {
            QPrintPreviewDialog* dialog = nullptr;
            QPrintPreviewWidget* pages = nullptr;
            const bool shown = QTest::qWaitFor([&] {
                dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                pages = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
                return pages && pages->pageCount() > 0;
            });
            if (!shown) {
                if (dialog)
                    dialog->reject();
                return;
            }
            seen.pages = pages->pageCount();
            pages->print(); // what the dialog's Print does once the printer is chosen
            seen.printed = true;
            dialog->reject();
        });
        w->menuItem("previewAction")->trigger();
        return seen;
    }
};

TEST_F(PrintPreview, ShowsThePagesThatArePrintedInEachWindow) {
    int window = 0;
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // A different length in each window, so that a preview of another text shows.
        w->editor()->setBytes(numberedLines(120 + 60 * window++));
        ScriptedDialog& d = dialogOf(w);
        d.pdfPath = file(w->objectName() + "-preview.pdf");

        const Seen seen = preview(w);
        ASSERT_TRUE(seen.printed);
        EXPECT_TRUE(w->reported().isEmpty()) << w->reported().toStdString();
        EXPECT_GT(seen.pages, 1);
        EXPECT_EQ(pdfPages(d.pdfPath), seen.pages);
        EXPECT_TRUE(pdfPageText(d.pdfPath, seen.pages)
                        .contains("line " + QString::number(60 + 60 * window)));

        // File > 印刷 lays out as many pages.
        ScriptedDialog& again = dialogOf(w);
        again.replies = {DialogReply{true, {}, 0, 1}};
        QFile::remove(d.pdfPath);
        w->printFile();
        EXPECT_EQ(pdfPages(d.pdfPath), seen.pages);
    }
}

// Copies are the printer's business: after a print of two copies the preview still shows the
// text's pages once.
TEST_F(PrintPreview, ShowsThePagesOnceWhateverCopiesTheLastPrintMade) {
    PanelWindow* w = objectWindow();
    w->editor()->setBytes(numberedLines(300));
    ScriptedDialog& d = dialogOf(w);
    d.pdfPath = file("copies.pdf");
    d.replies = {DialogReply{true, {}, 0, 1}};
    w->printFile();
    const int once = pdfPages(d.pdfPath);
    ASSERT_GT(once, 1);
    d.replies = {DialogReply{true, {}, 0, 2}};
    w->printFile();
    ASSERT_EQ(pdfPages(d.pdfPath), 2 * once);

    const Seen seen = preview(w);
    ASSERT_TRUE(seen.printed);
    EXPECT_EQ(seen.pages, once);
}

TEST_F(PrintPreview, APrintThatFailsIsToldInTheWindow) {
    PanelWindow* w = resultWindow();
    w->editor()->setBytes("result\n");
    dialogOf(w).pdfPath = file("no such folder/preview.pdf");
    const Seen seen = preview(w);
    ASSERT_TRUE(seen.printed);
    EXPECT_EQ(seen.pages, 1);
    EXPECT_TRUE(w->reported().startsWith("印刷できませんでした: ")) << w->reported().toStdString();
    EXPECT_EQ(textOf(w), "result\n");
}

} // namespace
