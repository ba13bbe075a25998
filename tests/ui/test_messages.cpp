/*
 * Pins the exact Japanese wording that the message functions build from failures, settings
 * problems, encodings, match counts and tool output. Most tests run a table of inputs through one
 * function and compare the whole string, so a change of punctuation or spacing fails too. The test
 * of the system's reasons also makes real failures in a temporary directory, following an error
 * number from the file layer into the text shown. The other tests build their inputs by hand and
 * touch no files.
 */
#include "core/safewrite.h"
#include "support/testutil.h"
#include "ui/messages.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ruvex {
namespace {

using Kind = Failure::Kind;

// Each failure is told once, whole: no prefix of a lower layer comes back doubled.
TEST(Messages, EachFailureToldWhole) {
    // The kind picks the opening words, and the path and the reason follow it. The number at the
    // end is 0 because none of these kinds puts a count in its message.
    const Failure cases[] = {
        {Kind::Write, "/p/Script.$$$", "No space left on device", 0},
        {Kind::Start, "/p/temp.bat", "No such file or directory", 0},
        {Kind::Read, "/p/Result.$$$", "Permission denied", 0},
    };
    // Paired with the failures above by index, so a row added to one table needs its counterpart
    // at the same place in the other.
    const char* const want[] = {
        "書き込めませんでした: /p/Script.$$$ (No space left on device)",
        "実行できませんでした: /p/temp.bat (No such file or directory)",
        "読み込めませんでした: /p/Result.$$$ (Permission denied)",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(runMessage(cases[i]), QString::fromUtf8(want[i]));
    // An empty reason drops the parentheses altogether, and the caller's own words replace those
    // the kind would give.
    EXPECT_EQ(failureMessage("開けませんでした", Failure{Kind::Read, "/a b", "", 0}),
              "開けませんでした: /a b");
}

// The system's reasons that files meet are told in Japanese, from the failure's number, whatever
// the system's own words (English, or the locale's, where they are translated at all).
TEST(Messages, SystemReasonsInJapanese) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("file");
    test::writeBytes(file, "x");
    // The link's target is its own name, relative to its directory, so resolving it never ends and
    // the system gives ELOOP.
    ASSERT_EQ(::symlink("loop", QFile::encodeName(dir.filePath("loop")).constData()), 0);
    // Each path fails for its own reason: a directory as the target, a missing parent, a plain
    // file used as a directory, a name of 300 characters where file systems commonly allow 255
    // bytes, and the link to itself. None depends on permissions, so the cases hold for root as
    // well.
    const struct {
        QString path;
        const char* reason;
    } saves[] = {
        {dir.path(), "フォルダです"},
        {dir.filePath("missing/a.txt"), "ファイルまたはフォルダがありません"},
        {file + "/a.txt", "パスの途中にフォルダでないものがあります"},
        {dir.filePath(QString(300, u'n')), "ファイル名が長すぎます"},
        {dir.filePath("loop"), "シンボリックリンクが循環しているか、多すぎます"},
    };
    for (const auto& c : saves) {
        Failure failure;
        ASSERT_FALSE(fileWriteSafe(c.path, "text", &failure)) << c.path;
        EXPECT_EQ(saveFailedMessage(failure),
                  "保存できませんでした: " + c.path + " (" + QString::fromUtf8(c.reason) + ")");
    }
    // Starts at a value other than the expected one, so that the check below passes only if the
    // read set the state.
    FileState state = FileState::NoPath;
    Failure failure;
    textFileRead(dir.filePath("loop"), &state, &failure);
    EXPECT_EQ(state, FileState::Failed) << "a loop of links is no missing file";
    EXPECT_EQ(openFailedMessage(failure), "開けませんでした: " + dir.filePath("loop") +
                                              " (シンボリックリンクが循環しているか、多すぎます)");

    for (const int code :
         {ENOENT, EACCES, EPERM,  EISDIR, ENOTDIR, ENOSPC, EDQUOT,       EROFS,    EEXIST,
          ELOOP,  EMFILE, ENFILE, EIO,    ETXTBSY, EFBIG,  ENAMETOOLONG, EBUSY,    EXDEV,
          ENOMEM, EINVAL, EAGAIN, ENXIO,  ENODEV,  ESTALE, EMLINK,       ENOTEMPTY}) {
        const QString words = systemReasonText(code);
        EXPECT_FALSE(words.isEmpty()) << code;
        // Three Latin letters in a row would mean that English words came through; shorter runs
        // such as the letters of "I/O" are allowed.
        EXPECT_FALSE(words.contains(QRegularExpression("[A-Za-z]{3}"))) << code;
        // The failure carries the system's own text as its reason along with the number, and the
        // expected message holds only our words: a known number wins over the text.
        EXPECT_EQ(failureMessage("保存できませんでした",
                                 Failure{Kind::Write, "/f", qt_error_string(code), 0, 0, code}),
                  "保存できませんでした: /f (" + words + ")");
    }
    // A number without words of ours is told in the system's.
    EXPECT_EQ(failureMessage("x", Failure{Kind::Write, "/f", "Exotic", 0, 0, EHWPOISON}),
              "x: /f (Exotic)");
}

TEST(Messages, SettingsFilesToldWithWhatIsUsedInstead) {
    struct Case {
        SettingsFile file;
        Failure failure;
        const char* want;
    };
    // The same kind reads differently by file: NoEntries names the built-in languages or the
    // built-in list, and a failed Write names the workspace only for that file. Truncated takes
    // its byte count from the fourth field, FieldCount its line from the fifth, and the latter
    // shows the file name without its directory. A default Failure gives an empty message, which
    // stands for nothing to tell.
    const Case cases[] = {
        {SettingsFile::Languages,
         {Kind::NoEntries, "/p/Ruvex.cfg", "", 0},
         "/p/Ruvex.cfg に完全な言語の記述がないため、組み込みの言語を使います"},
        {SettingsFile::WebReferences,
         {Kind::NoEntries, "/p/Ruvex.cf3", "", 0},
         "/p/Ruvex.cf3 に完全な項目がないため、組み込みのリストを使います"},
        {SettingsFile::WebReferences,
         {Kind::NotRegular, "/p/Ruvex.cf3", "", 0},
         "/p/Ruvex.cf3 は通常のファイルではないため、組み込みのリストを使います"},
        {SettingsFile::WebReferences,
         {Kind::Write, "/p/Ruvex.cf3", "Permission denied", 0},
         "保存できませんでした: /p/Ruvex.cf3 (Permission denied)"},
        {SettingsFile::Workspace,
         {Kind::Write, "/p/Ruvex.cf2", "Read-only file system", 0},
         "ワークスペースを保存できませんでした: /p/Ruvex.cf2 (Read-only file system)"},
        {SettingsFile::Workspace,
         {Kind::Truncated, "/p/Ruvex.cf2", "", 16777216},
         "/p/Ruvex.cf2 は大きすぎるため、先頭の 16777216 バイトだけを読みました"},
        {SettingsFile::Languages,
         {Kind::Read, "/p/Ruvex.cfg", "Input/output error", 0},
         "読み込めませんでした: /p/Ruvex.cfg (Input/output error)"},
        {SettingsFile::Languages,
         {Kind::FieldCount, "/p/Ruvex.cfg", "", 0, 3},
         "Ruvex.cfg の 3 行目はフィールドの数が正しくありません"},
        {SettingsFile::Languages, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsMessage(c.file, c.failure), QString::fromUtf8(c.want));
}

// The first line end decides even where later ones differ: "a\r\nb\n" gives CR LF and "a\nb\r\n"
// gives LF. A lone CR counts, also as the last byte, and a text without a line end is told as LF.
// The BOM is named for UTF-8 but not for the UTF-16 rows.
TEST(Messages, CodingStatusNamesTheEncodingAndTheFirstLineEnd) {
    struct Case {
        TextCoding coding;
        QByteArray text;
        QString expected;
    } cases[] = {
        {{Encoding::ShiftJis, false}, "a\r\nb\n", "Shift_JIS · CR LF"},
        {{Encoding::EucJp, false}, "a\nb\r\n", "EUC-JP · LF"},
        {{Encoding::Utf8, true}, "a\rb\n", "UTF-8 (BOM) · CR"},
        {{Encoding::Utf16Le, true}, "a\r", "UTF-16LE · CR"},
        {{Encoding::Utf16Be, true}, "a\r\n", "UTF-16BE · CR LF"},
        {{Encoding::Utf8, false}, "no line end", "UTF-8 · LF"},
        {{Encoding::Bytes, false}, "\xFF\n", "バイト列 · LF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(codingStatus(c.coding, c.text), c.expected);
    }
}

// The tools' messages name the user's files, the work files' names replaced as whole words only.
// The grep match view's count, the same words for every count.
TEST(Messages, MatchViewCountSaysLinesAndPlaces) {
    // Zero gets the same sentence as other counts, and large numbers are written without digit
    // grouping.
    const struct {
        qsizetype lines, places;
        const char* said;
    } cases[] = {
        {2, 3, "一致 2 行・3 箇所"},
        {0, 0, "一致 0 行・0 箇所"},
        {12345, 100000, "一致 12345 行・100000 箇所"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchViewCountMessage(c.lines, c.places), QString::fromUtf8(c.said)) << c.said;
}

TEST(Messages, ToolMessagesNameTheUsersFiles) {
    // A path is cut to its file name, and an empty one gives a general word for the script or the
    // object. Quotes, a backquote, a colon or a space may border a name that is replaced; a letter
    // directly before or after it keeps it as it is.
    const struct {
        QString message, script, object, expected;
    } cases[] = {
        {"sed: file Script.$$$ line 2: unknown command: `k'", "/w/edit.sed", "/w/in.txt",
         "sed: file edit.sed line 2: unknown command: `k'"},
        {"sed: file Script.$$$ line 2: unknown command: `k'", "", "",
         "sed: file スクリプト line 2: unknown command: `k'"},
        {"gawk: fatal: cannot open file `Object.$$$' for reading", "/w/a.awk", "/w/日本.txt",
         "gawk: fatal: cannot open file `日本.txt' for reading"},
        {"grep: Object.$$$: No such file", "", "", "grep: オブジェクト: No such file"},
        {"'Script.$$$':1: and 'Object.$$$'", "/w/s", "/w/o", "'s':1: and 'o'"},
        // Not whole words: other work files and longer names stay.
        {"TraceObject.$$$ MyScript.$$$ Script.$$$x", "/w/s", "/w/o",
         "TraceObject.$$$ MyScript.$$$ Script.$$$x"},
        // A file name with a line end would split the console's lines.
        {"Script.$$$:3: x", "/w/a\nb.sed", "", "a?b.sed:3: x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        QString script = c.script;
        script.replace("\\n", "\n");
        EXPECT_EQ(diagnosticText(c.message, script, c.object), c.expected);
    }
}

} // namespace
} // namespace ruvex
