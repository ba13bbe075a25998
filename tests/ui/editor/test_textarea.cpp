#include "support/testutil.h"
#include "ui/editor/textarea.h"
#include "ui/editor/textareacomponent.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>

namespace ruvex {
namespace {

struct Awkward {
    const char* name;
    QByteArray bytes;
};

const Awkward AwkwardTexts[] = {
    {"CrLf", "one\r\ntwo\r\n"},
    {"LoneCr", "one\rtwo\r"},
    {"Mixed", "a\r\nb\nc\rd\n\re"},
    {"NoFinalLineEnd", "last line without end"},
    {"InvalidUtf8", "\xff\xfe ok \xe3\x81 \xed\xa0\x80 \xc0\x80\n"},
    {"Nul", QByteArray("a\0b\0\n\0", 6)},
    {"Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n\xf0\x9f\x98\x80"},
    {"Empty", ""},
};

// What goes in comes out, whether given at once or in pieces of every size.
TEST(TextArea, KeepsEveryByte) {
    TextArea area;
    for (const Awkward& t : AwkwardTexts) {
        SCOPED_TRACE(t.name);
        area.setBytes(t.bytes);
        EXPECT_EQ(area.bytes().toByteArray(), t.bytes);
        for (qsizetype piece : {1, 2, 3, 7}) {
            area.beginLoad(t.bytes.size());
            for (qsizetype at = 0; at < t.bytes.size(); at += piece)
                area.appendPiece(
                    QByteArrayView(t.bytes).sliced(at, std::min(piece, t.bytes.size() - at)));
            area.endLoad();
            EXPECT_EQ(area.bytes().toByteArray(), t.bytes) << piece;
        }
        EXPECT_FALSE(area.isUndoAvailable()) << "a load is not an edit to undo";
    }
}

// A typed line break takes the style of the text's first line end.
TEST(TextArea, TypedLineBreakTakesTheTextsStyle) {
    const struct {
        QByteArray text;
        QByteArray typed;
    } cases[] = {
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\rb\nc", "a\rb\nc\r"},
        {"a\nb\r\n", "a\nb\r\n\n"},
        {"no end", "no end\n"},
        {"", "\n"},
    };
    TextArea area;
    for (const auto& c : cases) {
        area.setBytes(c.text);
        componentOf(area)->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClick(&area, Qt::Key_Return);
        EXPECT_EQ(area.bytes().toByteArray(), c.typed) << c.text;
    }
}

TEST(TextArea, EolModeComesFromTheFirstLineEnd) {
    EXPECT_EQ(eolModeOf("a\r\nb\n"), EolMode::Windows);
    EXPECT_EQ(eolModeOf("a\rb\r\n"), EolMode::Mac);
    EXPECT_EQ(eolModeOf("a\nb\r\n"), EolMode::Unix);
    EXPECT_EQ(eolModeOf("none"), EolMode::Unix);
    EXPECT_EQ(eolModeOf("ends in CR\r"), EolMode::Mac);
}

// Select All measures characters with a line break counting two, whatever its style.
TEST(TextArea, CountedLength) {
    const struct {
        QByteArray bytes;
        qsizetype n;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 4},
        {"a\nb", 4},
        {"a\rb", 4},
        {"\r\n\n\r", 6},
        {"\xe3\x81\x82", 1},     // one character of three bytes
        {"\xf0\x9f\x98\x80", 2}, // outside the BMP: two UTF-16 units, as a line edit counts
        {"\xff\xe3\x81", 3},     // stray and cut-off bytes count one each
        {QByteArray("\0x", 2), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countedLength(c.bytes), c.n) << c.bytes;
}

// The caret's column: characters, word by word and in the tail alike.
TEST(TextArea, CharacterCount) {
    const QByteArray mixed = "\xe6\x97\xa5"
                             "abc"
                             "\xf0\x9f\x98\x80"
                             "\x80\xbf"
                             "d"; // 13 bytes, 6 characters
    const struct {
        QByteArray bytes;
        qsizetype n;
    } cases[] = {
        {"", 0},
        {"abcdefgh", 8},
        {mixed, 6}, // 日 a b c 😀 d; the stray continuation bytes start none
        {mixed + mixed + mixed, 18},
        {QByteArray(17, '\xbf'), 0},
        {QByteArray(17, '\xc0'), 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(characterCount(c.bytes), c.n) << c.bytes.size();
}

TEST(TextArea, WrapsSmallTextsOnly) {
    EXPECT_TRUE(wrapsByDefault("short\nlines\n"));
    EXPECT_TRUE(wrapsByDefault(QByteArray(WrapLineLimit, 'x')));
    EXPECT_FALSE(wrapsByDefault(QByteArray(WrapLineLimit + 1, 'x')));
    EXPECT_FALSE(wrapsByDefault(QByteArray(WrapLimit + 1, '\n')));
    EXPECT_TRUE(wrapsByDefault(QByteArray(WrapLimit, '\n')));

    TextArea area;
    area.setBytes(QByteArray(WrapLimit + 1, '\n'));
    EXPECT_FALSE(area.isWrapped());
    EXPECT_EQ(componentOf(area)->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE),
              QsciScintillaBase::SC_WRAP_NONE);
    area.setBytes("small");
    EXPECT_TRUE(area.isWrapped());
    EXPECT_EQ(componentOf(area)->SendScintilla(QsciScintillaBase::SCI_GETWRAPMODE),
              QsciScintillaBase::SC_WRAP_WORD);
}

// The placeholder is shown while the text is empty and is never part of it.
TEST(TextArea, PlaceholderIsNoContent) {
    TextArea area;
    area.resize(300, 200);
    area.show();
    area.setPlaceholder(QString::fromLatin1("(no data)"));
    const auto* label = area.viewport()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(area.byteLength(), 0);
    QTest::keyClicks(&area, "x");
    EXPECT_EQ(area.bytes().toByteArray(), "x");
    EXPECT_FALSE(label->isVisible());
    // Emptied by the user, the text is theirs: no placeholder until Undo is back at the load.
    QTest::keyClick(&area, Qt::Key_Backspace);
    EXPECT_EQ(area.byteLength(), 0);
    EXPECT_FALSE(label->isVisible());
    area.undo();
    area.undo();
    EXPECT_TRUE(label->isVisible());
    area.setBytes({});
    EXPECT_TRUE(label->isVisible());
    // A text of one line end shows it too, its bytes untouched.
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        area.setBytes(end);
        EXPECT_TRUE(label->isVisible()) << end.toHex().toStdString();
        EXPECT_EQ(area.bytes().toByteArray(), end);
    }
    area.setBytes("\n\n");
    EXPECT_FALSE(label->isVisible());
    // The vertical scroll bar stays, whatever the loads and the wrap decide.
    EXPECT_EQ(componentOf(area)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    area.setBytes(QByteArray("line\n").repeated(1000));
    area.setWrapped(false);
    area.setBytes("x");
    EXPECT_EQ(componentOf(area)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    area.setBytes({});
    area.setPlaceholder(QString());
    EXPECT_FALSE(label->isVisible());
}

// Bytes the heap holds in use, mapped blocks included.
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Each kind of load leaves room at the text's end: the first key there is put in place, not
// into buffers of the text's size made anew (a copy of the whole, and a sixth more, for one
// key), and the text is the loaded one and the key.
TEST(TextArea, TheFirstKeyAfterALoadFindsRoom) {
    const QByteArray text = QByteArray("a line of the text\n").repeated(200 * 1024);
    const qsizetype piece = 1024 * 1024;
    const auto inPieces = [&](TextArea& area, qsizetype foreseen) {
        area.beginLoad(foreseen);
        for (qsizetype at = 0; at < text.size(); at += piece)
            area.appendPiece(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)));
        area.endLoad();
    };
    const struct {
        const char* name;
        std::function<void(TextArea&)> load;
    } loads[] = {
        {"AtOnce", [&](TextArea& area) { area.setBytes(text); }},
        {"InPiecesOfAKnownSize", [&](TextArea& area) { inPieces(area, text.size()); }},
        {"AStreamOfUnknownSize", [&](TextArea& area) { inPieces(area, 0); }},
        {"MoreThanForeseen", [&](TextArea& area) { inPieces(area, text.size() / 2); }},
        {"Undoable", [&](TextArea& area) { area.replaceText(text); }},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        TextArea area;
        area.show();
        load.load(area);
        ASSERT_EQ(area.bytes(), text);
        area.setFocus();
        componentOf(area)->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        const std::size_t before = heapInUse();
        QTest::keyClick(&area, Qt::Key_X);
        const std::size_t after = heapInUse();
        EXPECT_LT(after - std::min(after, before), std::size_t(text.size() / 16));
        EXPECT_EQ(area.bytes(), text + "x");
    }
}

// Whether the text differs from the saved one follows the save point through edits, Undo and
// Redo, loads and replacements, and is told once per change.
// A typed key tells the listeners once, after the change, as the component's own notice would,
// and only for a key that changed the text; the change notices are all on again after it.
TEST(TextArea, TypedKeysTellTheListenersOnce) {
    ASSERT_FALSE(QAccessible::isActive());
    TextArea area;
    area.setBytes("ab\n");
    area.show();
    area.setFocus();
    componentOf(area)->SendScintilla(QsciScintilla::SCI_GOTOPOS, 2UL);
    QByteArray seen;
    QObject::connect(&area, &TextArea::textChanged, [&] { seen += area.bytes(); });
    QSignalSpy lines(&area, &TextArea::linesChanged);
    struct Step {
        Qt::Key key;
        const char* text; // after the key, as textChanged saw it; empty: not told
        int lines;
    };
    for (const Step& step :
         {Step{Qt::Key_X, "abx\n", 0}, Step{Qt::Key_Left, "", 0},
          Step{Qt::Key_Return, "ab\nx\n", 1}, Step{Qt::Key_Backspace, "abx\n", 2}}) {
        seen.clear();
        QTest::keyClick(&area, step.key);
        EXPECT_EQ(seen, QByteArray(step.text)) << int(step.key);
        EXPECT_EQ(lines.count(), step.lines) << int(step.key);
    }
    EXPECT_EQ(componentOf(area)->SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK),
              long(QsciScintilla::SC_MODEVENTMASKALL));
    // Without an assistive tool the area answers as a plain widget, which follows no caret.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(componentOf(area));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->textInterface(), nullptr);
    EXPECT_EQ(face->role(), QAccessible::EditableText);
}

// The right-click menu speaks as the 編集 menu does, every item of it.
TEST(TextArea, ContextMenuInThePanelsCaptions) {
    TextArea area;
    area.setBytes("text");
    area.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), area.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(area.viewport(), &event);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    QStringList captions;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            captions << action->text();
    }
    menu->close();
    EXPECT_EQ(captions, (QStringList{"元に戻す (&U)", "やり直し (&R)", "カット (&T)", "コピー (&C)",
                                     "ペースト (&V)", "消去 (&D)", "全選択 (&A)"}));
}

// With a menu of its own (Qt::CustomContextMenu) the area tells where, at the viewport's
// point, and the component shows none; with none at all, nothing is shown.
TEST(TextArea, ContextMenuPolicyIsTheAreas) {
    for (const Qt::ContextMenuPolicy policy : {Qt::CustomContextMenu, Qt::NoContextMenu}) {
        TextArea area;
        area.setBytes("text");
        area.setContextMenuPolicy(policy);
        area.show();
        QSignalSpy asked(&area, &QWidget::customContextMenuRequested);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 6),
                                area.viewport()->mapToGlobal(QPoint(5, 6)));
        QApplication::sendEvent(area.viewport(), &event);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << policy;
        if (policy == Qt::CustomContextMenu) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked.at(0).at(0).toPoint(), QPoint(5, 6));
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
    }
}

// The component has the area's focus and its keys: a key sent to the area or to the focus
// widget is typed once, one the component leaves goes on to the area's parent once, and the
// focus widget is known as the area.
TEST(TextArea, KeysAndFocusAreTheComponents) {
    struct Parent : QWidget {
        int keys = 0;
        void keyPressEvent(QKeyEvent* event) override {
            ++keys;
            event->ignore();
        }
    } parent;
    auto* area = new TextArea(&parent);
    parent.show();
    area->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->hasFocus(); }));
    EXPECT_EQ(QApplication::focusWidget(), componentOf(*area));
    EXPECT_EQ(TextArea::of(QApplication::focusWidget()), area);
    EXPECT_EQ(TextArea::of(area), area);
    EXPECT_EQ(TextArea::of(&parent), nullptr);
    for (QWidget* to : {static_cast<QWidget*>(area), QApplication::focusWidget()}) {
        SCOPED_TRACE(to->metaObject()->className());
        area->setBytes({});
        parent.keys = 0;
        QTest::keyClick(to, Qt::Key_X);
        EXPECT_EQ(area->bytes(), "x");
        EXPECT_EQ(parent.keys, 0);
        QTest::keyClick(to, Qt::Key_F13); // no key of the component's
        EXPECT_EQ(area->bytes(), "x");
        EXPECT_EQ(parent.keys, 1);
    }
}

TEST(TextArea, DiffersFollowsTheSavePoint) {
    using Act = std::function<void(TextArea&)>;
    auto type = [](const char* text) {
        return [text](TextArea& a) { componentOf(a)->insert(text); };
    };
    const Act undo = [](TextArea& a) { a.undo(); };
    const Act redo = [](TextArea& a) { a.redo(); };
    auto undoableLoad = [](const QByteArray& first, const QByteArray& second) {
        return [first, second](TextArea& a) {
            a.beginLoad(first.size() + second.size(), TextArea::LoadHistory::Undoable);
            a.appendPiece(first);
            a.appendPiece(second);
            a.endLoad();
        };
    };
    const struct Step {
        const char* what;
        Act act;
        QByteArray bytes;
        bool differs;
    } steps[] = {
        {"a load is the saved text", [](TextArea& a) { a.setBytes("file\n"); }, "file\n", false},
        {"an edit", type("x"), "xfile\n", true},
        {"undone to the save point", undo, "file\n", false},
        {"redone", redo, "xfile\n", true},
        {"saved", [](TextArea& a) { a.markSaved(); }, "xfile\n", false},
        {"undone past the save point", undo, "file\n", true},
        {"marked unsaved", [](TextArea& a) { a.markUnsaved(); }, "file\n", true},
        {"redone to the save point, still unsaved", redo, "xfile\n", true},
        {"a fresh load", [](TextArea& a) { a.setBytes("other"); }, "other", false},
        {"replaced", [](TextArea& a) { a.replaceText("kept\r\n"); }, "kept\r\n", true},
        {"replacement undone", undo, "other", false},
        {"replacement redone", redo, "kept\r\n", true},
        {"an undoable load", undoableLoad("new ", "file"), "new file", false},
        {"load undone", undo, "kept\r\n", true},
        {"load redone", redo, "new file", false},
        {"replaced by nothing, as saved", [](TextArea& a) { a.replaceText({}, true); }, "", false},
        {"nothing undone", undo, "new file", true},
    };
    TextArea area;
    QSignalSpy told(&area, &TextArea::differsChanged);
    bool last = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(area);
        EXPECT_EQ(area.bytes().toByteArray(), s.bytes);
        EXPECT_EQ(area.differs(), s.differs);
        // Told on each change, and only then.
        EXPECT_EQ(told.size(), s.differs != last ? 1 : 0);
        if (!told.isEmpty()) {
            EXPECT_EQ(told.takeFirst().at(0).toBool(), s.differs);
        }
        told.clear();
        last = s.differs;
    }
    // A fresh load leaves nothing to undo; the program's own replacement reaches a read-only area.
    area.setBytes("fresh");
    EXPECT_FALSE(area.isUndoAvailable());
    area.setReadOnly(true);
    area.replaceText("console");
    EXPECT_EQ(area.bytes().toByteArray(), "console");
    EXPECT_TRUE(area.isReadOnly());
}

} // namespace
} // namespace ruvex
