// The result window's "差分" toggle over real sed runs.
#include "support/testutil.h"
#include "ui/uitest.h"
#include "ui/views/diffview.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QToolTip>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class DiffToggle : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"), "SED,sed -f scr obj > res,sed\n");
        start();
    }
    void run(const QByteArray& script, const QByteArray& object) {
        objectWindow()->editor()->setBytes(object);
        scriptWindow()->editor()->setBytes(script);
        scriptWindow()->setListIndex(0);
        press(scriptWindow(), Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !resultWindow()->runStatus().isEmpty(); }));
    }
    TextArea* result() const { return resultWindow()->editor(); }
    DiffView* view() const { return resultWindow()->diffView(); }
    // One letter per result line: c(hanged), a(dded) or '.'.
    std::string marks() const {
        std::string s;
        // The text's own lines, not the empty one the area shows after a final line end.
        const auto lines = static_cast<int>(lineStarts(result()->bytes()).size()) - 1;
        for (int line = 0; line < lines; ++line) {
            const unsigned mask = result()->markersAtLine(line);
            s += mask & (1u << view()->changedMarker()) ? 'c'
                 : mask & (1u << view()->addedMarker()) ? 'a'
                                                        : '.';
        }
        return s;
    }
    // The result's bytes within the changed-character boxes.
    std::string boxed() const {
        std::string s;
        const QByteArrayView text = result()->bytes();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (result()->indicatorValueAt(view()->charIndicator(), i))
                s += text[i];
        return s;
    }
    QString annotation(int line) const { return result()->lineAnnotation(line); }
    // The characters of a line's annotation drawn in the given style.
    QString annotationIn(int line, int style) const {
        QString s;
        for (const TextArea::StyledPiece& piece : result()->lineAnnotationPieces(line))
            if (piece.style == style)
                s += piece.text;
        return s;
    }
    // The object and the result as given, the view shown over them.
    void compare(const QByteArray& object, const QByteArray& res) {
        objectWindow()->editor()->setBytes(object);
        result()->setBytes(res);
        view()->toggle()->setChecked(true);
        view()->refresh();
    }
};

TEST_F(DiffToggle, ShowsChangedAddedAndRemovedLinesOfARun) {
    const struct {
        const char* name;
        QByteArray script;
        QByteArray object;
        std::string marks;
        std::string boxed;
        QString firstNote;  // annotation under result line 0
        QString secondNote; // annotation under result line 1
        QString summary;
    } cases[] = {
        // "abc" to "aXYc" is a change within the line; "b" to "XY" is one line out, another in.
        // The old text of a changed first line stands under it, named so (no line is above it).
        {"changed characters", "s/b/XY/\n", "abc\nb\n", "ca", "XY", "(1 行目の変更前)\n- abc\n- b",
         "", "変更 1・追加 1・削除 1 行"},
        {"Japanese character changed", "s/本/日/\n", "日本\n語\n", "c.", "日",
         "(1 行目の変更前)\n- 日本", "", "変更 1・追加 0・削除 0 行"},
        {"line deleted", "/b/d\n", "a\nb\nc\nd\n", "...", "", "- b", "",
         "変更 0・追加 0・削除 1 行"},
        {"line appended", "/a/a\\\nnew\n", "a\nb\nc\n", ".a..", "", "", "",
         "変更 0・追加 1・削除 0 行"},
        {"first line deleted", "1d\n", "a\nb\nc\n", "..", "", "(先頭の前)\n- a", "",
         "変更 0・追加 0・削除 1 行"},
        // A script sed rejects leaves an empty result: every object line stands removed.
        {"failing script", "s/(/\n", "a\nb\n", "", "", "(先頭の前)\n- a\n- b", "",
         "変更 0・追加 0・削除 2 行"},
    };
    view()->toggle()->setChecked(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.script, c.object);
        EXPECT_EQ(marks(), c.marks);
        EXPECT_EQ(boxed(), c.boxed);
        EXPECT_EQ(annotation(0), c.firstNote);
        EXPECT_EQ(annotation(1), c.secondNote);
        EXPECT_EQ(view()->label()->text(), c.summary);
        // The text itself stays the tool's output.
        EXPECT_EQ(result()->bytes(), readBytes(progFile("Result.$$$")));
    }
}

// A changed line shows what it was above it, as diff -u does: "- " and the old text, the
// removed characters in a style of their own; "変更前" folds the old texts away.
TEST_F(DiffToggle, AChangedLineShowsItsOldTextAboveIt) {
    view()->toggle()->setChecked(true);
    run("s/cat/dog/\n", "a\nmy cat\nb\n");
    EXPECT_EQ(marks(), ".c.");
    EXPECT_EQ(annotation(0), "- my cat");
    EXPECT_EQ(annotationIn(0, view()->removedCharStyle()), "cat");
    EXPECT_EQ(boxed(), "dog");
    EXPECT_EQ(view()->label()->text(), "変更 1・追加 0・削除 0 行");
    view()->beforeToggle()->setChecked(false);
    EXPECT_EQ(annotation(0), "");
    EXPECT_EQ(marks(), ".c.");
    EXPECT_EQ(boxed(), "dog");
    view()->beforeToggle()->setChecked(true);
    EXPECT_EQ(annotation(0), "- my cat");
    // Under a line, removed lines come first, then the old text of the line after them.
    run("/b/d\ns/c/C/\n", "a\nb\nc\n");
    EXPECT_EQ(annotation(0), "- b\n- c");
}

// A line whose only change is its line end has the line end boxed under it, and says what it
// was to the mouse resting on it.
TEST_F(DiffToggle, AChangedLineEndIsBoxedAndTold) {
    const struct {
        const char* name;
        QByteArray object;
        QByteArray result;
        std::string marks;
        int line;
        QString note;
        QString tooltip;
    } cases[] = {
        {"CR LF to LF", "a\r\nb\r\n", "a\nb\r\n", "c.", 0, "⏎ 行末 CR LF → LF",
         "この行の行末が CR LF から LF に変わりました"},
        {"final line end added", "a\nb", "a\nb\n", ".c", 1, "⏎ 行末 なし → LF",
         "この行に行末 LF が付きました"},
        {"final line end dropped", "a\nb\n", "a\nb", ".c", 1, "⏎ 行末 LF → なし",
         "この行の行末 LF がなくなりました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compare(c.object, c.result);
        EXPECT_EQ(marks(), c.marks);
        EXPECT_EQ(annotation(c.line), c.note);
        EXPECT_EQ(annotationIn(c.line, view()->lineEndStyle()), c.note);
        EXPECT_EQ(view()->lineTooltip(c.line), c.tooltip);
        QToolTip::hideText();
        restOn(result(), result()->lineStart(c.line), QPoint(5, 5));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == c.tooltip; }))
            << QToolTip::text().toStdString();
    }
    // A line whose text changed too shows its old text and its line end's box.
    compare("x\nab\r\n", "x\naB\n");
    EXPECT_EQ(annotation(0), "- ab");
    EXPECT_EQ(annotation(1), "⏎ 行末 CR LF → LF");
    EXPECT_EQ(view()->lineTooltip(1), "");
}

// The caret line keeps a changed line's tint: drawn as a frame while the diff shows.
TEST_F(DiffToggle, TheCaretLineKeepsTheChangeTint) {
    const auto tintAtCaretLine = [&] {
        result()->goTo({1, 1});
        const QImage image = result()->viewport()->grab().toImage();
        const int y = result()->lineHeight(0) / 2;
        return image.pixelColor(image.width() - 20, y);
    };
    run("s/a/A/\n", "abc\nb\n");
    activate(resultWindow());
    const QColor plain = tintAtCaretLine();
    view()->toggle()->setChecked(true);
    EXPECT_EQ(marks(), "c.");
    EXPECT_EQ(tintAtCaretLine(), QColor(255, 245, 190)) << plain.name().toStdString();
    view()->toggle()->setChecked(false);
    EXPECT_EQ(tintAtCaretLine(), plain);
}

TEST_F(DiffToggle, OffClearsAndEditsAreFollowed) {
    run("s/b/B/\n", "a\nb\n");
    EXPECT_EQ(marks(), "..");
    const bool differs = result()->differs();
    QSignalSpy edits(result(), &TextArea::textChanged);
    view()->toggle()->setChecked(true);
    EXPECT_EQ(marks(), ".a"); // "b" out, "B" in: no line much like the other
    // Marks are no edit: the text and its state stay as they were.
    drainEvents();
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(result()->differs(), differs);
    // An edit of the object is followed once the edits stop.
    objectWindow()->editor()->setBytes("a\nB\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return marks() == ".."; }));
    EXPECT_EQ(view()->label()->text(), "変更 0・追加 0・削除 0 行");
    objectWindow()->editor()->setBytes("x\nb\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return marks() == "aa"; }));
    view()->toggle()->setChecked(false);
    EXPECT_EQ(marks(), "..");
    EXPECT_EQ(boxed(), "");
    EXPECT_TRUE(view()->label()->text().isEmpty());
    // Off, edits leave the area alone.
    objectWindow()->editor()->setBytes("q\nq\n");
    drainEvents();
    EXPECT_EQ(marks(), "..");
}

// A diff of many changed lines marks the changed characters of the lines in view, and of the
// others as they come into view: the far end once scrolled to.
TEST_F(DiffToggle, ManyChangedLinesAreBoxedAsTheyComeIntoView) {
    QByteArray object;
    for (int i = 0; i < int(DiffView::EagerLines) + 1000; ++i)
        object += "a cat " + QByteArray::number(i) + "\n";
    run("s/cat/dog/", object);
    activate(resultWindow());
    view()->toggle()->setChecked(true);
    const auto boxedAt = [&](long line) {
        const qsizetype start = result()->lineStart(line);
        std::string s;
        for (qsizetype i = start; i < start + 5; ++i)
            if (result()->indicatorValueAt(view()->charIndicator(), i))
                s += result()->bytes()[i];
        return s;
    };
    const long last = long(DiffView::EagerLines) + 999;
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxedAt(0) == "dog"; }));
    const auto tinted = [&](long line) {
        return (result()->markersAtLine(int(line)) & (1u << view()->changedMarker())) != 0;
    };
    EXPECT_TRUE(tinted(0));
    EXPECT_EQ(boxedAt(last), "") << "not in view yet";
    result()->goTo({last + 1, 1});
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxedAt(last) == "dog"; }));
    EXPECT_TRUE(tinted(last));
    EXPECT_EQ(view()->label()->text(), QStringLiteral("変更 %1・追加 0・削除 0 行").arg(last + 1));
}

} // namespace
