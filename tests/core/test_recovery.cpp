// The kept-text files of the recovery folder: what goes in comes out, and anything that is not
// a whole kept text is refused rather than put back in part.
#include "core/recovery.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace ruvex;
using ruvex::test::readBytes;
using ruvex::test::writeBytes;

namespace {

TEST(KeptText, FormatIsAHeaderThenTheBytes) {
    const KeptText kept{"/home/u/in 100%.txt", false, "a\r\nb"};
    // The percent sign becomes "%25" so that decoding can tell it from an escape. The text is
    // stored as it is, and its length counts bytes: a, CR, LF and b make 4.
    EXPECT_EQ(keptTextEncode(kept), "Ruvex recovery 1\n"
                                    "file: yes\n"
                                    "path: /home/u/in 100%25.txt\n"
                                    "partial: no\n"
                                    "bytes: 4\n"
                                    "\n"
                                    "a\r\nb");
    // With no path the "path:" line stays, and "file: no" says that its emptiness is meant. An
    // empty text ends the file right after the blank line.
    EXPECT_EQ(keptTextEncode(KeptText{"", true, ""}), "Ruvex recovery 1\n"
                                                      "file: no\n"
                                                      "path: \n"
                                                      "partial: yes\n"
                                                      "bytes: 0\n"
                                                      "\n");
}

TEST(KeptText, EveryPathAndTextComesBack) {
    // A raw line break in a path would end its header line early, and "%41%" would come back as
    // "A%" if its percent signs were not escaped. The last path shows that a line is split at its
    // first colon only.
    const QString paths[] = {"",
                             "/tmp/a.txt",
                             "/tmp/日本語 フォルダ/データ.txt",
                             "/tmp/line\nbreak\r.txt",
                             "/tmp/%41%.txt",
                             "/tmp/tab\tdel\x7f.txt",
                             "/tmp/path: with colon"};
    // The given length keeps the zero byte in front, where a plain literal would end. It counts 23
    // written bytes and the literal's closing zero. Blank lines and a header line inside the text
    // must not mislead the decoder.
    const QByteArray texts[] = {"", "one\r\ntwo\rthree\n",
                                QByteArray("\0\xff\xfe\n\n\nRuvex recovery 1\n", 24), "\n\n",
                                QByteArray(100000, 'x')};
    QTemporaryDir dir;
    // The "recovery" folder does not exist yet; the first write has to make it, and later rounds
    // replace the file.
    const QString file = dir.filePath("recovery/object.rcv");
    for (const QString& path : paths) {
        for (const QByteArray& text : texts) {
            for (bool partial : {false, true}) {
                SCOPED_TRACE(path.toStdString() + " / " + std::to_string(text.size()));
                const KeptText kept{path, partial, text};
                EXPECT_EQ(keptTextDecode(keptTextEncode(kept)), kept);
                ASSERT_TRUE(keptTextWrite(file, kept));
                // Starts as something other than Opened, so the check below proves that the read
                // set it.
                FileState state = FileState::NoPath;
                EXPECT_EQ(keptTextRead(file, &state), kept);
                EXPECT_EQ(state, FileState::Opened);
            }
        }
    }
}

TEST(KeptText, AnythingButAWholeKeptTextIsRefused) {
    // The cases below edit this text by pattern, so its path and its 6 bytes of text must match
    // their patterns. A replace that finds nothing leaves a whole kept text, which decodes, and
    // the case then fails. Each case copies it first because replace changes the array itself.
    const QByteArray good = keptTextEncode(KeptText{"/tmp/a.txt", false, "hello\n"});
    ASSERT_TRUE(keptTextDecode(good));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"another file", "hello\n\nworld\n"},
        {"another version", QByteArray(good).replace("recovery 1", "recovery 2")},
        {"no end of header", "Ruvex recovery 1\nfile: no\npath: \npartial: no\nbytes: 0\n"},
        {"cut short", good.chopped(1)},
        {"longer than told", good + "x"},
        {"no length", QByteArray(good).replace("bytes: 6\n", "")},
        {"negative length", QByteArray(good).replace("bytes: 6", "bytes: -6")},
        {"length not a number", QByteArray(good).replace("bytes: 6", "bytes: six")},
        {"no file line", QByteArray(good).replace("file: yes\n", "")},
        {"a file without a path", QByteArray(good).replace("path: /tmp/a.txt", "path: ")},
        {"a path without a file", QByteArray(good).replace("file: yes", "file: no")},
        {"partial neither yes nor no", QByteArray(good).replace("partial: no", "partial: 0")},
        {"line without a key", QByteArray(good).replace("partial: no", "partial")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(keptTextDecode(c.bytes)) << c.what;
    // A key a later version may add is passed over.
    const auto later =
        keptTextDecode(QByteArray(good).replace("bytes:", "encoding: UTF-8\nbytes:"));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->text, "hello\n");
}

TEST(KeptText, ReadTellsMissingDamagedAndGood) {
    QTemporaryDir dir;
    const QString file = dir.filePath("script.rcv");
    // Set to a wrong value on purpose, so that NotFound must come from the read.
    FileState state = FileState::Opened;
    Failure failure;
    EXPECT_FALSE(keptTextRead(file, &state, &failure));
    EXPECT_EQ(state, FileState::NotFound);
    // A missing file is told by the state alone and is no failure, unlike the damaged one below.
    EXPECT_FALSE(failure);

    writeBytes(file, "not a kept text\n\n");
    EXPECT_FALSE(keptTextRead(file, &state, &failure));
    EXPECT_EQ(state, FileState::Failed);
    EXPECT_EQ(failure.kind, Failure::Kind::NotKept);
    EXPECT_EQ(failure.path, file);
}

TEST(KeptText, WriteMakesTheFolderAndAFailedOneLeavesNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("recovery/result.rcv");
    ASSERT_TRUE(keptTextWrite(file, KeptText{"", false, "text"}));
    EXPECT_TRUE(keptTextDecode(readBytes(file)));
    // Written again, the file is replaced whole and nothing else stays in the folder.
    ASSERT_TRUE(keptTextWrite(file, KeptText{"", false, "other"}));
    EXPECT_EQ(keptTextDecode(readBytes(file))->text, "other");
    EXPECT_EQ(QDir(dir.filePath("recovery")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"result.rcv"});
    EXPECT_TRUE(keptTextRemove(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(keptTextRemove(file)) << "nothing to remove is no failure";

    // A file where the file's folder should be: nothing is written, nothing is left.
    writeBytes(dir.filePath("blocked"), "a file\n");
    Failure failure;
    EXPECT_FALSE(keptTextWrite(dir.filePath("blocked/result.rcv"), KeptText{}, &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
    // The file in the way must keep its own bytes too.
    EXPECT_EQ(readBytes(dir.filePath("blocked")), "a file\n");

    // The folder made for a write that fails (here under a file-size limit) goes again.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error instead.
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. 4096 lies
    // below the 8192 bytes of text, so the write starts and then runs out.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is held until the limit and the handler are back, because both act on the whole
    // process, the test's own output to a file included.
    const bool written = keptTextWrite(dir.filePath("made/object.rcv"),
                                       KeptText{"", false, QByteArray(8192, 'x')}, &failure);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(written);
    // Not only the unfinished file but also the folder made for it has to be gone.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("made")));
}

} // namespace
