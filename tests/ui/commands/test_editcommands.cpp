// The Edit menu on each kind of focused control, through the window's shortcuts (with the
// focus in the text box, which would take those keys for itself) and through its actions.
#include "ui/commands/editcommands.h"
#include "ui/uitest.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// One control of a window, seen as a text with a selection.
struct Control {
    std::string name;
    // The widget that takes the keyboard focus, which need not be the one holding the text: for
    // the language box it is the combo box, while the functions below work on its line edit.
    QWidget* focus;
    std::function<void(const QString&)> setText;
    std::function<QString()> text;
    // Takes a start and a length, not an end; a length of 0 only places the caret.
    std::function<void(int, int)> select;
    std::function<QString()> selected;
};

// Holds raw pointers, in the functions too, so the result is good only while the window lives. For
// a plain field, focus and line are the same widget.
Control lineControl(const std::string& name, QWidget* focus, QLineEdit* line) {
    return {name,
            focus,
            [line](const QString& t) { line->setText(t); },
            [line] { return line->text(); },
            [line](int start, int length) {
                // Both kinds of control must end with nothing selected for a length of 0, since
                // the steps without a selection depend on it.
                if (length)
                    line->setSelection(start, length);
                else
                    line->setCursorPosition(start);
            },
            [line] { return line->selectedText(); }};
}

Control areaControl(const std::string& name, TextArea* area) {
    return {name,
            area,
            [area](const QString& t) { area->setBytes(t.toUtf8()); },
            [area] { return QString::fromUtf8(area->bytes()); },
            [area](int start, int length) { // the tests' texts are ASCII: a byte is a character
                // The text area wants an end where the caller gives a length: 6 and 5 become 6 and
                // 11, which is "world" in "hello world".
                area->select(start, start + length);
            },
            [area] { return QString::fromUtf8(area->selectedBytes()); }};
}

// Shortcut sends a real key event to the focused widget; Menu triggers the window's action without
// any key.
enum class Via { Shortcut, Menu };

class EditCommands : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }

    // Seven controls: the editor and the path box of each of the three windows, then the script
    // window's language box. The list is built anew on each call, but the widgets behind it are
    // the same, so every test sets the text it needs first.
    std::vector<std::pair<PanelWindow*, Control>> controls() {
        std::vector<std::pair<PanelWindow*, Control>> out;
        // A braced list in a range-for needs one element type, hence the casts to the base class.
        for (PanelWindow* w :
             {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
              static_cast<PanelWindow*>(resultWindow())}) {
            const std::string win = w->objectName().toStdString();
            out.push_back({w, areaControl(win + ".editor", w->editor())});
            out.push_back({w, lineControl(win + ".pathBox", w->pathBox(), w->pathBox())});
        }
        out.push_back(
            {scriptWindow(), lineControl("scriptWindow.languageBox", scriptWindow()->languageBox(),
                                         scriptWindow()->languageBox()->lineEdit())});
        return out;
    }

    // Gives one command to one control. Text and selection are set by the caller beforehand and
    // have to survive the activation and the focus change; setFocus without a reason does not
    // select all in a QLineEdit, as tabbing into it would. A failed focus check leaves only this
    // function, so the caller's own checks still run afterwards.
    void run(PanelWindow* w, const Control& c, Via via, int key, const char* item) {
        activate(w);
        c.focus->setFocus();
        ASSERT_TRUE(c.focus->hasFocus());
        if (via == Via::Shortcut) {
            // Delete is the one command here with a bare key; the others are all Ctrl and a
            // letter.
            const Qt::KeyboardModifiers mods =
                key == Qt::Key_Delete ? Qt::NoModifier : Qt::ControlModifier;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
        } else {
            w->menuItem(QString::fromLatin1(item))->trigger();
        }
    }
};

// One command with the state before it and the state expected after it. The same values must hold
// for a line field and for a text area, by key and by menu.
struct Step {
    const char* what;
    const char* item;
    int key;
    QString text;
    int selStart, selLength;
    QString clipboardBefore; // "\x01": no text on the clipboard
    QString textAfter;
    QString clipboardAfter;
};

// Runs 7 steps on 7 controls in 2 ways. Two steps are easy to misjudge: a cut with nothing
// selected still replaces the clipboard's "x" with empty text, and a paste with no text on the
// clipboard still removes the selection, so "hello world" without its first 6 characters leaves
// "world".
TEST_F(EditCommands, OnEveryControlByShortcutAndByMenu) {
    // Has to differ from the empty string, which is itself an expected clipboard text in the cut
    // of nothing.
    const QString none = "\x01";
    const Step steps[] = {
        {"copy", "copyAction", Qt::Key_C, "hello world", 0, 5, "x", "hello world", "hello"},
        {"cut", "cutAction", Qt::Key_X, "hello world", 6, 5, "x", "hello ", "world"},
        {"cut of nothing", "cutAction", Qt::Key_X, "hello", 2, 0, "x", "hello", ""},
        {"paste over selection", "pasteAction", Qt::Key_V, "hello world", 0, 5, "XY", "XY world",
         "XY"},
        {"paste without clipboard text", "pasteAction", Qt::Key_V, "hello world", 0, 6, none,
         "world", none},
        {"delete selection", "deleteAction", Qt::Key_Delete, "hello world", 5, 6, "x", "hello",
         "x"},
        {"delete without selection removes nothing", "deleteAction", Qt::Key_Delete, "hello", 1, 0,
         "x", "hello", "x"},
    };
    for (Via via : {Via::Shortcut, Via::Menu}) {
        for (auto& [w, c] : controls()) {
            for (const Step& s : steps) {
                SCOPED_TRACE(c.name + " " + s.what + (via == Via::Menu ? " (menu)" : " (key)"));
                // The text goes in before the selection, because setting a QLineEdit's text clears
                // what was selected.
                c.setText(s.text);
                c.select(s.selStart, s.selLength);
                if (s.clipboardBefore == none)
                    QApplication::clipboard()->clear();
                else
                    QApplication::clipboard()->setText(s.clipboardBefore);
                run(w, c, via, s.key, s.item);
                EXPECT_EQ(c.text(), s.textAfter);
                const QString clip = QApplication::clipboard()->text();
                // The clipboard's text() is empty when it holds no text, so the marker is turned
                // into an empty string before comparing.
                EXPECT_EQ(clip, s.clipboardAfter == none ? QString() : s.clipboardAfter);
            }
        }
    }
}

// In a line field, Select All takes as many characters from the start as the window's editor
// holds, up to the field's own length. "a\nb" counts 1 + 2 + 1 = 4 and gives "hell"; "日本" counts
// 2, characters and not bytes, and gives "he"; an empty editor selects nothing.
TEST_F(EditCommands, SelectAllMeasuresThisWindowsEditor) {
    struct Case {
        QByteArray editor;
        QString control;
        QString selected;
    } cases[] = {
        {"abc", "hello world", "hel"},
        {"a\r\nb", "hello world", "hell"}, // a line break counts two, whatever its style
        {"a\nb", "hello world", "hell"},
        {"\r\r", "hello world", "hell"},
        {"日本", "hello world", "he"},
        {"a much longer text than the box", "short", "short"},
        {"", "hello", ""},
    };
    for (Via via : {Via::Shortcut, Via::Menu}) {
        for (auto& [w, c] : controls()) {
            // The editor cannot be measured against itself with another text; it has its own check
            // after these loops.
            if (c.focus == w->editor())
                continue;
            for (const Case& k : cases) {
                SCOPED_TRACE(c.name + " " + k.editor.toStdString());
                w->editor()->setBytes(k.editor);
                c.setText(k.control);
                // The caret starts at 2, so a selection that began at the caret instead of at the
                // start would show.
                c.select(2, 0);
                run(w, c, via, Qt::Key_A, "selectAllAction");
                EXPECT_EQ(c.selected(), k.selected);
                EXPECT_EQ(c.text(), k.control);
            }
        }
    }
    // With the editor focused the whole text is selected, line breaks included.
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow()),
          static_cast<PanelWindow*>(resultWindow())}) {
        w->editor()->setBytes("one\r\ntwo\r\nthree");
        Control c = areaControl("editor", w->editor());
        run(w, c, Via::Shortcut, Qt::Key_A, "selectAllAction");
        EXPECT_EQ(c.selected(), "one\r\ntwo\r\nthree");
    }
}

// Copy gives the lines as they are; a paste takes the line-end style of the text it goes into.
TEST_F(EditCommands, CopyKeepsLineEndsAndPasteTakesTheTextsOwn) {
    scriptWindow()->editor()->setBytes("one\r\ntwo");
    Control c = areaControl("editor", scriptWindow()->editor());
    run(scriptWindow(), c, Via::Shortcut, Qt::Key_A, "selectAllAction");
    run(scriptWindow(), c, Via::Shortcut, Qt::Key_C, "copyAction");
    EXPECT_EQ(QApplication::clipboard()->text(), "one\r\ntwo");
    // The clipboard holds "x\r\ny" each time: an empty text takes it with \n, a text with \r\n
    // keeps \r\n, and one with \r gets \r.
    const struct {
        QByteArray before, after;
    } cases[] = {{"", "x\ny"}, {"a\r\n", "a\r\nx\r\ny"}, {"a\rb", "a\rbx\ry"}};
    for (const auto& k : cases) {
        objectWindow()->editor()->setBytes(k.before);
        objectWindow()->editor()->goToEnd();
        QApplication::clipboard()->setText("x\r\ny");
        run(objectWindow(), areaControl("editor", objectWindow()->editor()), Via::Shortcut,
            Qt::Key_V, "pasteAction");
        EXPECT_EQ(textOf(objectWindow()), k.after) << k.before;
    }
}

// Undo and Redo take back and bring again what was typed, in the focused control only.
TEST_F(EditCommands, UndoAndRedoOnEveryControlByEveryKeyAndByMenu) {
    const struct Keys {
        const char* what;
        // A default QKeyCombination has the key Key_unknown, which is what the press function
        // below tests for.
        QKeyCombination undo, redo; // none: through the menu items
    } ways[] = {
        {"Ctrl+Z, Ctrl+Y", Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y},
        {"Ctrl+Z, Ctrl+Shift+Z", Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
        {"menu", {}, {}},
    };
    for (const Keys& way : ways) {
        for (auto& [w, c] : controls()) {
            SCOPED_TRACE(c.name + " " + way.what);
            // Another window's text, with an edit of its own to undo.
            PanelWindow* other = w == scriptWindow() ? static_cast<PanelWindow*>(objectWindow())
                                                     : static_cast<PanelWindow*>(scriptWindow());
            other->editor()->setBytes("other window");
            other->editor()->replaceText("edited");
            c.setText("hello");
            activate(w);
            c.focus->setFocus();
            c.select(5, 0);
            // Typed as key events and not set from code, since setText on a QLineEdit clears its
            // undo history and would leave nothing to take back.
            QTest::keyClicks(QApplication::focusWidget(), "!");
            ASSERT_EQ(c.text(), "hello!");
            auto press = [&](QKeyCombination key, const char* item) {
                QAction* action = w->menuItem(QString::fromLatin1(item));
                // Made anew for each press and before the key is sent, so a count of 1 belongs to
                // this press alone.
                QSignalSpy ran(action, &QAction::triggered);
                if (key.key() == Qt::Key_unknown)
                    action->trigger();
                else
                    QTest::keyClick(QApplication::focusWidget(), key.key(),
                                    key.keyboardModifiers());
                // The window's command, not the control's own key handling.
                EXPECT_EQ(ran.size(), 1) << item;
            };
            press(way.undo, "undoAction");
            EXPECT_EQ(c.text(), "hello");
            press(way.redo, "redoAction");
            EXPECT_EQ(c.text(), "hello!");
            // An undo or redo that reached the wrong window would have changed this text.
            EXPECT_EQ(textOf(other), "edited");
        }
    }
}

// With the focus on the Run button no command has a text to work on, and none may fall back to the
// window's editor. The clipboard and the editor are both given content first, so that any effect
// would show.
TEST_F(EditCommands, NothingHappensOnAButton) {
    scriptWindow()->editor()->setBytes("text");
    QApplication::clipboard()->setText("clip");
    activate(scriptWindow());
    scriptWindow()->runButton()->setFocus();
    scriptWindow()->editor()->replaceText("edited"); // something to undo
    for (const char* item : {"copyAction", "cutAction", "pasteAction", "deleteAction",
                             "selectAllAction", "undoAction", "redoAction"})
        scriptWindow()->menuItem(item)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "clip");
    EXPECT_EQ(textOf(scriptWindow()), "edited");
}

TEST_F(EditCommands, ConsolePaneIsOnlyCopiedFrom) {
    auto* console = resultWindow()->findChild<TextArea*>("consoleText");
    ASSERT_NE(console, nullptr);
    console->setBytes("earlier");
    console->replaceText("sed: not found"); // something Undo could take back
    activate(resultWindow());
    // Comes before setFocus, as a hidden widget cannot hold the keyboard focus.
    resultWindow()->consoleToggle()->trigger();
    console->setFocus();
    // Gives the cut something to copy and the delete something it could remove.
    console->selectAll();
    QApplication::clipboard()->setText("clip");
    for (const char* item : {"cutAction", "pasteAction", "deleteAction", "undoAction"})
        resultWindow()->menuItem(item)->trigger();
    EXPECT_EQ(console->bytes().toByteArray(), "sed: not found");
    EXPECT_EQ(QApplication::clipboard()->text(), "sed: not found"); // the cut copied
}

} // namespace
