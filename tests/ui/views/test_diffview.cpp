// The result window's "差分" toggle over real sed runs.
#include "support/testutil.h"
#include "ui/uitest.h"
#include "ui/views/diffview.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>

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
            if (result()->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT,
                                        view()->charIndicator(), static_cast<long>(i)))
                s += text[i];
        return s;
    }
    QString annotation(int line) const { return result()->annotation(line); }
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
        {"changed characters", "s/b/XY/\n", "abc\nb\n", "ca", "XY", "- b", "",
         "変更 1・追加 1・削除 1 行"},
        {"Japanese character changed", "s/本/日/\n", "日本\n語\n", "c.", "日", "", "",
         "変更 1・追加 0・削除 0 行"},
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

TEST_F(DiffToggle, OffClearsAndEditsAreFollowed) {
    run("s/b/B/\n", "a\nb\n");
    EXPECT_EQ(marks(), "..");
    const bool differs = result()->differs();
    QSignalSpy edits(result(), &QsciScintilla::textChanged);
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
        const long start = result()->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE,
                                                   static_cast<unsigned long>(line));
        std::string s;
        for (long i = start; i < start + 5; ++i)
            if (result()->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT,
                                        view()->charIndicator(), i))
                s += result()->bytes()[i];
        return s;
    };
    const long last = long(DiffView::EagerLines) + 999;
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxedAt(0) == "dog"; }));
    EXPECT_EQ(boxedAt(last), "") << "not in view yet";
    result()->SendScintilla(QsciScintilla::SCI_GOTOLINE, static_cast<unsigned long>(last));
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxedAt(last) == "dog"; }));
    EXPECT_EQ(view()->label()->text(), QStringLiteral("変更 %1・追加 0・削除 0 行").arg(last + 1));
}

} // namespace
