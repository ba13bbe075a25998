/*
 * Checks that the panel's settings survive being written and read back, and that the text file
 * between has the expected form. The file holds key=value lines, and several keys are left out
 * while their setting has its default. Where the form matters, the tests read or write the bytes
 * with QFile themselves, because a round trip alone would not notice a mistake made alike in
 * writing and reading. Each test has a temporary folder of its own.
 */
#include "settings/panelsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

TEST(PanelSettings, ReadsWhatWasWrittenAndTheDefaultsOtherwise) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(PanelSettingsFileName));
    Failure failure;
    // Nothing has been written yet, so this is the missing file: defaults, and no failure
    // recorded.
    EXPECT_EQ(panelSettingsRead(path, &failure), PanelSettings());
    EXPECT_FALSE(failure);
    // A new program folder runs as the user types; only a file that says off keeps it off.
    EXPECT_TRUE(panelSettingsRead(path).autoRun);

    const PanelSettings written{true, {QStringLiteral("SH"), QStringLiteral("パール")}};
    ASSERT_TRUE(panelSettingsWrite(path, written, &failure));
    EXPECT_EQ(panelSettingsRead(path), written);
    for (const std::array<bool, 3> numbers :
         {std::array{false, false, false}, std::array{true, true, true},
          std::array{false, true, false}}) {
        PanelSettings shown;
        shown.lineNumbers = numbers;
        ASSERT_TRUE(panelSettingsWrite(path, shown));
        EXPECT_EQ(panelSettingsRead(path), shown);
    }
    // Written over a file with other values: the defaults come back only if a write replaces the
    // whole file and leaves no earlier line behind.
    ASSERT_TRUE(panelSettingsWrite(path, PanelSettings{}));
    EXPECT_EQ(panelSettingsRead(path), PanelSettings());

    struct Case {
        const char* bytes;
        bool on;
        // Cases that leave this out expect the default line numbers, as when the file has no
        // numbers line.
        std::array<bool, 3> numbers = PanelSettings().lineNumbers;
    };
    // The first autorun line wins, so off followed by on stays off, and "onx" does not turn it
    // off. A numbers line lists what is on, in any order: "result,script" gives true, false, true.
    // An empty list or an unknown word such as "objects" turns all three off instead of giving the
    // default.
    for (const Case& c :
         {Case{"autorun=on\n", true}, Case{"autorun=on\r\n", true}, Case{"autorun=on", true},
          Case{"autorun=onx\n", true}, Case{"", true}, Case{"autorun=off\nautorun=on\n", false},
          Case{"autorun=off\r\n", false}, Case{"numbers=object\n", true},
          Case{"autorun=on\nnumbers=result,script\r\n", true, {true, false, true}},
          Case{"autorun=off\nnumbers=\n", false, {false, false, false}},
          Case{"autorun=off\nnumbers=objects\n", false, {false, false, false}}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing flushes the buffered bytes; the reads below open the path anew and could
        // otherwise see an empty file.
        file.close();
        EXPECT_EQ(panelSettingsRead(path).autoRun, c.on) << c.bytes;
        EXPECT_EQ(panelSettingsRead(path).lineNumbers, c.numbers) << c.bytes;
    }
}

TEST(PanelSettings, LibraryFolderOnlyWhenNotTheDefault) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(PanelSettingsFileName));
    // Opens the file anew on each call, so it sees the latest write; a file that cannot be opened
    // gives empty bytes, which match none of the texts expected below.
    const auto bytesOf = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The lines it had before are written as before.
    ASSERT_TRUE(panelSettingsWrite(path, PanelSettings{false, {QStringLiteral("SH")}}));
    EXPECT_EQ(bytesOf(), "autorun=off\nallow=SH\n");
    PanelSettings other;
    // The blank at the end is part of the folder's name and must survive both writing and reading,
    // so the value may not be trimmed.
    other.libraryFolder = QStringLiteral("/srv/git/スクリプト ");
    ASSERT_TRUE(panelSettingsWrite(path, other));
    EXPECT_EQ(bytesOf(), "autorun=on\nlibrary=/srv/git/スクリプト \n");
    EXPECT_EQ(panelSettingsRead(path), other);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The CR before the line end is not part of the value while the inner blank is, and the later
    // empty library line does not undo the first one.
    file.write("autorun=on\r\nlibrary=/a b\r\nlibrary=\n");
    file.close();
    EXPECT_EQ(panelSettingsRead(path).libraryFolder, QStringLiteral("/a b"));
}

// Each language's option words come back as they were, whatever bytes a word or a name holds;
// a settings file of a panel that was never given any has no options line.
TEST(PanelSettings, LanguagesOptionsEachWordAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(PanelSettingsFileName));
    PanelSettings plain;
    plain.allowed = QStringList{QStringLiteral("SH")};
    ASSERT_TRUE(panelSettingsWrite(path, plain));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "autorun=on\nallow=SH\n");
    file.close();

    PanelSettings written;
    written.options.insert(QStringLiteral("SED"), {QStringLiteral("-n"), QStringLiteral("-E")});
    // The name has a blank and a comma, and the words have blanks, a tab, percent signs and line
    // ends, all of which could be mistaken for separators or escapes if written as they are.
    written.options.insert(QStringLiteral("マイ GAWK, 2"),
                           {QStringLiteral("-F"), QStringLiteral("a b\t%20%"), QStringLiteral("-v"),
                            QStringLiteral("x=one\ntwo\r\n=$HOME 'q'")});
    written.lineNumbers = {false, true, false};
    ASSERT_TRUE(panelSettingsWrite(path, written));
    EXPECT_EQ(panelSettingsRead(path), written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Four lines and the empty piece after the last line end make five. A line end inside an
    // option word written as it is would add to the count.
    EXPECT_EQ(lines.size(), 5) << "one line a language, after the others";
    EXPECT_TRUE(lines.contains("options=SED -n -E"));
}

TEST(PanelSettings, UnwritableFolderIsAFailure) {
    Failure failure;
    // The parent folder does not exist, so the write fails even for root, whom a folder without
    // write permission would not stop.
    EXPECT_FALSE(
        panelSettingsWrite(QStringLiteral("/nonexistent-folder/Ruvex.cf4"), {true, {}}, &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
}

} // namespace
} // namespace ruvex
