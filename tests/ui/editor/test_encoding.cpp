// Files in other encodings than UTF-8: Open shows their characters, Save writes their own bytes
// back, File > 文字コード reads them again in a chosen encoding, a run sees UTF-8.
#include "settings/workspace.h"
#include "support/testutil.h"
#include "ui/editor/textareacomponent.h"
#include "ui/messages.h"
#include "ui/uitest.h"

#include <QLabel>
#include <QMenu>

using namespace ruvex;
using namespace ruvex::test;

namespace {

// "日本語のテキスト" in each encoding, written out by hand.
const QByteArray Words = "日本語のテキスト";
const QByteArray WordsSjis = QByteArray::fromHex("93fa967b8cea82cc8365834c83588367");
const QByteArray WordsEuc = QByteArray::fromHex("c6fccbdcb8eca4cea5c6a5ada5b9a5c8");
const QByteArray WordsLe = QByteArray::fromHex("e5652c679e8a6e30c630ad30b930c830");
const QByteArray WordsBe = QByteArray::fromHex("65e5672c8a9e306e30c630ad30b930c8");
// More ASCII than the first piece of a load, which alone tells a UTF-8 file's encoding.
const QByteArray Ascii = QByteArray("an ascii line\n").repeated(300 * 1024 / 14);
// "text: 日本語のテキスト" in UTF-16 without a byte order mark.
const QByteArray TextLe = QByteArray("t\0e\0x\0t\0:\0 \0", 12) + WordsLe;
const QByteArray TextBe = QByteArray("\0t\0e\0x\0t\0:\0 ", 12) + WordsBe;
// "字", as typed at the end.
const QByteArray Added = "字";

std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

class Encodings : public AppFixture {
protected:
    static QString codingLabel(PanelWindow* w) {
        return w->findChild<QLabel*>("codingLabel")->text();
    }
    // The File > 文字コード item that is checked, by its caption.
    static QString checkedCoding(PanelWindow* w) {
        for (QAction* a : w->findChild<QMenu*>("codingMenu")->actions())
            if (a->isChecked())
                return a->text();
        return QString();
    }
    static void open(PanelWindow* w, const QString& path) {
        dialogOf(w).replies = {accepted(path)};
        w->openFile();
        ASSERT_EQ(w->path(), path);
    }
};

TEST_F(Encodings, OpenShowsTheCharactersAndSaveGivesBackTheBytes) {
    start();
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray text;
        QString label;
        QByteArray added; // "字" in the file's encoding
    } cases[] = {
        {"shift_jis", WordsSjis + "\r\n", Words + "\r\n", "Shift_JIS · CR LF",
         QByteArray::fromHex("8e9a")},
        {"euc-jp", WordsEuc + "\n", Words + "\n", "EUC-JP · LF", QByteArray::fromHex("bbfa")},
        {"utf-16le", "\xFF\xFE" + WordsLe + QByteArray("\r\0\n\0", 4), Words + "\r\n",
         "UTF-16LE · CR LF", QByteArray::fromHex("575b")},
        {"utf-16be", "\xFE\xFF" + WordsBe + QByteArray("\0\r", 2), Words + "\r", "UTF-16BE · CR",
         QByteArray::fromHex("5b57")},
        {"utf-16le without a BOM", TextLe + QByteArray("\n\0", 2), "text: " + Words + "\n",
         "UTF-16LE · LF", QByteArray::fromHex("575b")},
        {"utf-16be without a BOM", TextBe + QByteArray("\0\n", 2), "text: " + Words + "\n",
         "UTF-16BE · LF", QByteArray::fromHex("5b57")},
        // Told from the whole file, not from a beginning that is all ASCII.
        {"shift_jis after 300 KB of ascii", Ascii + WordsSjis + "\n", Ascii + Words + "\n",
         "Shift_JIS · LF", QByteArray::fromHex("8e9a")},
        {"utf-8 with BOM", "\xEF\xBB\xBF" + Words + "\n", Words + "\n", "UTF-8 (BOM) · LF", Added},
        {"utf-8", Words + "\n", Words + "\n", "UTF-8 · LF", Added},
    };
    for (PanelWindow* w :
         {static_cast<PanelWindow*>(scriptWindow()), static_cast<PanelWindow*>(objectWindow())}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(w->objectName().toStdString() + " " + c.name);
            const QString path = file(QString::fromLatin1(c.name) + ".txt");
            writeBytes(path, c.file);
            open(w, path);
            EXPECT_TRUE(w->reported().isEmpty()) << w->reported();
            EXPECT_EQ(textOf(w), c.text);
            EXPECT_EQ(componentOf(*w->editor())->text(), QString::fromUtf8(c.text));
            EXPECT_EQ(codingLabel(w), c.label);
            EXPECT_EQ(checkedCoding(w), c.label.section(" · ", 0, 0));

            press(w, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(w->reported().isEmpty()) << w->reported();
            EXPECT_EQ(hex(readBytes(path)), hex(c.file)) << "Save";

            componentOf(*w->editor())->append(QString::fromUtf8(Added));
            dialogOf(w).replies = {accepted(path + ".copy")};
            press(w, Qt::Key_F12);
            EXPECT_TRUE(w->reported().isEmpty()) << w->reported();
            EXPECT_EQ(hex(readBytes(path + ".copy")), hex(c.file + c.added)) << "Save As";
        }
    }
}

// Bytes that decode but do not encode back the same, or that no encoding fits, are shown as
// they are, told, and saved as they are.
TEST_F(Encodings, WhatDoesNotRoundTripOpensAsItsBytes) {
    start();
    struct Case {
        const char* name;
        QByteArray file;
        QString message;
    } cases[] = {
        // NEC's "≒" (87 90) decodes to the character whose own code is 81 E0.
        {"shift_jis duplicate", WordsSjis + "\x87\x90\n",
         codingFallbackMessage(file("shift_jis duplicate"), CodingFallback::NotExact,
                               {Encoding::ShiftJis, false})},
        {"utf-16 lone surrogate", QByteArray("\xFF\xFE\x00\xD8\n\0", 6),
         codingFallbackMessage(file("utf-16 lone surrogate"), CodingFallback::NotExact,
                               {Encoding::Utf16Le, true})},
        {"undetectable", "\x80\x81\xFF\xFE\x90\n",
         codingFallbackMessage(file("undetectable"), CodingFallback::Undetected, {})},
        {"shift_jis and utf-8 after 300 KB of ascii", Ascii + WordsSjis + "\n" + Words + "\n",
         codingFallbackMessage(file("shift_jis and utf-8 after 300 KB of ascii"),
                               CodingFallback::Mixed, {})},
    };
    PanelWindow* w = objectWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        writeBytes(path, c.file);
        open(w, path);
        EXPECT_EQ(w->reported(), c.message);
        EXPECT_EQ(hex(textOf(w)), hex(c.file));
        EXPECT_EQ(codingLabel(w), "バイト列 · LF");
        EXPECT_EQ(checkedCoding(w), "");
        press(w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(hex(readBytes(path)), hex(c.file));
    }
}

TEST_F(Encodings, ChosenEncodingReadsTheFileAgain) {
    start();
    PanelWindow* w = objectWindow();
    // Too short to be told from a single-byte encoding.
    const QByteArray sjis("\x82\xA0\n"); // "あ\n"
    const QString path = file("short.txt");
    writeBytes(path, sjis);
    open(w, path);
    EXPECT_EQ(codingLabel(w), "バイト列 · LF");

    item(w, "shiftJisAction")->trigger();
    EXPECT_TRUE(w->reported().isEmpty()) << w->reported();
    EXPECT_EQ(textOf(w), "あ\n");
    EXPECT_EQ(codingLabel(w), "Shift_JIS · LF");
    press(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hex(readBytes(path)), hex(sjis));

    // 82 is no EUC-JP lead byte.
    item(w, "eucJpAction")->trigger();
    EXPECT_EQ(w->reported(),
              codingFallbackMessage(path, CodingFallback::NotExact, {Encoding::EucJp, false}));
    EXPECT_EQ(hex(textOf(w)), hex(sjis));
    EXPECT_EQ(codingLabel(w), "バイト列 · LF");

    // UTF-16 without a byte order mark stays without one.
    const QByteArray le = WordsLe + QByteArray("\n\0", 2);
    writeBytes(path, le);
    item(w, "utf16LeAction")->trigger();
    EXPECT_TRUE(w->reported().isEmpty()) << w->reported();
    EXPECT_EQ(textOf(w), Words + "\n");
    press(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hex(readBytes(path)), hex(le));

    // UTF-8 is the file's bytes, a byte order mark included.
    writeBytes(path, "\xEF\xBB\xBF"
                     "a\n");
    item(w, "utf8Action")->trigger();
    EXPECT_EQ(textOf(w), "\xEF\xBB\xBF"
                         "a\n");
    EXPECT_EQ(codingLabel(w), "UTF-8 · LF");
    item(w, "utf8BomAction")->trigger();
    EXPECT_EQ(textOf(w), "a\n");
    EXPECT_EQ(checkedCoding(w), "UTF-8 (BOM)");
}

// Nothing typed is lost to a choice of encoding: the text stays, and Save writes it in the
// encoding chosen, or refuses a character the encoding lacks.
TEST_F(Encodings, ChoiceKeepsAnEditedTextAndSetsSavesEncoding) {
    start();
    PanelWindow* w = objectWindow();
    const QString path = file("edited.txt");
    writeBytes(path, "a\n");
    open(w, path);
    componentOf(*w->editor())->append(QString::fromUtf8(Added));
    item(w, "shiftJisAction")->trigger();
    EXPECT_EQ(w->reported(), codingKeptTextMessage("Shift_JIS"));
    EXPECT_EQ(textOf(w), "a\n" + Added);
    EXPECT_EQ(codingLabel(w), "Shift_JIS · LF");
    press(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hex(readBytes(path)), hex("a\n" + QByteArray::fromHex("8e9a")));

    componentOf(*w->editor())->append("한");
    press(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->reported(), unencodableMessage(path, "Shift_JIS"));
    EXPECT_EQ(hex(readBytes(path)), hex("a\n" + QByteArray::fromHex("8e9a")));
    EXPECT_EQ(textOf(w), "a\n" + Added + "한");

    // A file gone since leaves its text as it is.
    const QString gone = file("gone.txt");
    writeBytes(gone, "b\n");
    open(w, gone);
    ASSERT_TRUE(QFile::remove(gone));
    item(w, "eucJpAction")->trigger();
    EXPECT_EQ(w->reported(), notFoundMessage(gone));
    EXPECT_EQ(textOf(w), "b\n");
    EXPECT_EQ(checkedCoding(w), "EUC-JP");

    // A new text takes the encoding chosen for it.
    press(w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(codingLabel(w), "UTF-8 · LF");
    w->editor()->setBytes(Words + "\r\n");
    item(w, "utf16BeAction")->trigger();
    EXPECT_TRUE(w->reported().isEmpty()) << w->reported();
    dialogOf(w).replies = {accepted(file("new.txt"))};
    press(w, Qt::Key_F12);
    EXPECT_EQ(hex(readBytes(file("new.txt"))),
              hex("\xFE\xFF" + WordsBe + QByteArray("\0\r\0\n", 4)));
}

// The object read from the workspace at start is converted; the run writes and reads UTF-8.
TEST_F(Encodings, RunSeesUtf8AndTheObjectKeepsItsEncoding) {
    writeBytes(progFile("Ruvex.cfg"), "CAT,cat obj > res,txt\nSH,sh scr > res,sh\n");
    const QByteArray object = WordsSjis + "\r\n";
    writeBytes(file("object.txt"), object);
    Workspace ws;
    ws.objectPath = file("object.txt");
    ws.langIndex = 0;
    ASSERT_TRUE(workspaceWrite(progFile("Ruvex.cf2"), ws));
    start();
    EXPECT_TRUE(objectWindow()->reported().isEmpty()) << objectWindow()->reported();
    EXPECT_EQ(textOf(objectWindow()), Words + "\r\n");
    EXPECT_EQ(codingLabel(objectWindow()), "Shift_JIS · CR LF");

    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(resultWindow()->runStatus(), "終了状態 0");
    EXPECT_EQ(readBytes(progFile("Object.$$$")), Words + "\r\n");
    EXPECT_EQ(readBytes(progFile("Result.$$$")), Words + "\r\n");
    EXPECT_EQ(textOf(resultWindow()), Words + "\r\n");
    EXPECT_EQ(codingLabel(resultWindow()), "UTF-8 · CR LF");

    press(objectWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hex(readBytes(file("object.txt"))), hex(object));

    // A result in Shift_JIS is not taken for one: the window shows its bytes, as UTF-8.
    QByteArray script = "printf '";
    for (char c : object)
        script += "\\" + QByteArray::number(uchar(c), 8);
    scriptWindow()->editor()->setBytes(script + "'\n");
    scriptWindow()->setListIndex(1);
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(resultWindow()->runStatus(), "終了状態 0");
    EXPECT_EQ(hex(textOf(resultWindow())), hex(object));
    EXPECT_EQ(codingLabel(resultWindow()), "UTF-8 · CR LF");
}

} // namespace
