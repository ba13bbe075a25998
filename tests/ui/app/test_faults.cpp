// The fault table at the window level: each case sets a fault up for real and drives the real
// windows (scripted dialog objects, the real run wait indicator) to check that nothing is lost
// and that the user is told, in the status bar of the window or, at stop, on standard error.
// Faults that the modules' own tests cover completely are not repeated here.
#include "core/textfile.h"
#include "support/testutil.h"
#include "ui/app/runwaitindicator.h"
#include "ui/messages.h"
#include "ui/uitest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

const QByteArray Languages =
    "SED,sed -f scr obj > res,sed\nCAT,cat obj > res,txt\nSH,sh scr > res,sh\n";
enum Language { Sed = 0, Cat = 1, Sh = 2 };

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The process group id a batch wrote into the file; 0 when none.
qint64 pgidIn(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

bool groupGone(qint64 pgid) {
    return pgid > 0 && ::kill(-pid_t(pgid), 0) == -1 && errno == ESRCH;
}

std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

QString currentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(info->test_suite_name()) + '.' + info->name();
}

class Faults : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeBytes(progFile("Ruvex.cfg"), Languages);
        waiterFactory = [this](QWidget* parent) {
            auto waiter = std::make_unique<RunWaitIndicator>(parent);
            indicator = waiter.get();
            return std::unique_ptr<BatchWaiter>(std::move(waiter));
        };
    }
    // Run > Start by its key, with this script and language.
    void run(const QByteArray& script, int language) {
        scriptWindow()->editor()->setBytes(script);
        scriptWindow()->setListIndex(language);
        press(scriptWindow(), Qt::Key_F5);
    }
    void open(PanelWindow* w, const QString& path) {
        dialogOf(w).replies = {accepted(path)};
        w->openFile();
        EXPECT_EQ(w->path(), path);
        EXPECT_TRUE(w->reported().isEmpty()) << w->reported();
    }

    RunWaitIndicator* indicator = nullptr;
};

// What a file is: the directory entry, the file it leads to, and that file's links.
struct Identity {
    ino_t entry = 0, file = 0;
    nlink_t links = 0;
    bool symlink = false;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const QString& path) {
    struct stat l {};
    struct stat f {};
    ::lstat(QFile::encodeName(path).constData(), &l);
    ::stat(QFile::encodeName(path).constData(), &f);
    return {l.st_ino, f.st_ino, f.st_nlink, S_ISLNK(l.st_mode)};
}

TEST_F(Faults, SavedLinksStayWhatTheyAre) {
    start();
    ASSERT_TRUE(QDir(dir.path()).mkdir("files"));
    const QString target = file("files/target.txt");
    writeBytes(target, "old\n");
    ASSERT_EQ(::symlink("target.txt", QFile::encodeName(file("files/link.txt")).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(target).constData(),
                     QFile::encodeName(file("files/second.txt")).constData()),
              0);
    for (const char* name : {"link.txt", "second.txt"}) {
        SCOPED_TRACE(name);
        const QString path = file("files/") + name;
        const Identity before = identityOf(path);
        open(objectWindow(), path);
        objectWindow()->editor()->setBytes(QByteArray("through ") + name);
        press(objectWindow(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(objectWindow()->reported().isEmpty()) << objectWindow()->reported();
        EXPECT_EQ(readBytes(target), QByteArray("through ") + name);
        EXPECT_EQ(identityOf(path), before);
    }
    EXPECT_EQ(entries(file("files")), (QStringList{"link.txt", "second.txt", "target.txt"}));
}

// A folder whose file system has no room left: a small tmpfs filled to the brim where this
// process may mount one, else a file-size limit (SIGXFSZ ignored) for the commands run in it.
class FullDisk {
public:
    static constexpr int Room = 64 * 1024;

    FullDisk(const QString& folder, bool mount) : folder_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        mounted_ = mount && ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                    "size=64k,mode=0755") == 0;
    }
    ~FullDisk() {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // Takes what room is left (on the tmpfs) with a file of its own.
    void fill() {
        if (!mounted_)
            return;
        QFile filler(QFile::decodeName(folder_) + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    template <typename Command> void during(Command command) {
        if (mounted_) {
            command();
            return;
        }
        struct rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        auto* handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = Room;
        ::setrlimit(RLIMIT_FSIZE, &small);
        command();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

const char* const OwnMountsVariable = "RUVEX_FAULTS_OWN_MOUNTS";

TEST_F(Faults, FullDiskKeepsTheOldFilesAndTellsWhy) {
    const bool ownMounts = !qEnvironmentVariableIsEmpty(OwnMountsVariable);
    if (!ownMounts && ::geteuid() == 0 &&
        QProcess::execute("unshare", {"--mount", "--propagation", "private", "true"}) == 0) {
        // Run again in a mount namespace of its own, where the tmpfs cannot outlive the test.
        QProcessEnvironment env;
        env.insert(OwnMountsVariable, "1");
        const InnerRun inner =
            runThrough({"unshare", "--mount", "--propagation", "private"},
                       QCoreApplication::applicationFilePath(), currentTest(), env);
        EXPECT_TRUE(innerPassed(inner, 1)) << inner.output;
        return;
    }
    FullDisk disk(file("disk"), ownMounts);
    ASSERT_EQ(disk.mounted(), ownMounts);
    const QByteArray old(1000, 'o');
    const QString plain = file("disk/a.txt"), linked = file("disk/b.txt");
    writeBytes(plain, old);
    writeBytes(linked, old);
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(),
                     QFile::encodeName(file("disk/b2.txt")).constData()),
              0);
    // The program folder on the same disk, with the workspace of an earlier session.
    progName = "disk/prog";
    ASSERT_TRUE(QDir().mkpath(prog()));
    writeBytes(progFile("Ruvex.cfg"), Languages);
    const QByteArray workspace = "\n\n\n0,0,0,0\n0,0,0,0\n0,0,0,0\n2,5,1\n";
    writeBytes(progFile("Ruvex.cf2"), workspace);
    start();
    open(objectWindow(), plain);
    open(scriptWindow(), linked);
    disk.fill();
    const QStringList before = entries(file("disk"));

    const QString big(2 * FullDisk::Room, 'n');
    struct Case {
        PanelWindow* window;
        int key;
        QString path;     // the file the command writes
        QByteArray bytes; // what it held before; empty: there was none
    } cases[] = {
        {objectWindow(), Qt::Key_S, plain, old},
        {scriptWindow(), Qt::Key_S, linked, old},
        {resultWindow(), Qt::Key_F12, file("disk/new.txt"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        c.window->editor()->setBytes(big.toUtf8());
        const State state0 = state(c.window);
        const bool saveAs = c.key == Qt::Key_F12;
        if (saveAs)
            dialogOf(c.window).replies = {accepted(c.path)};
        disk.during([&] { press(c.window, c.key, saveAs ? Qt::NoModifier : Qt::ControlModifier); });
        EXPECT_EQ(state(c.window), state0);
        EXPECT_EQ(c.window->reported(),
                  "保存できませんでした: " + c.path + " (ディスクの空き容量が足りません)");
        if (c.bytes.isEmpty())
            EXPECT_FALSE(QFile::exists(c.path));
        else
            EXPECT_EQ(readBytes(c.path), c.bytes);
    }
    EXPECT_EQ(entries(file("disk")), before); // no temporary or backup file left behind

    // At stop the workspace cannot be written either (a file-size limit does not reach so small
    // a file): the earlier one stays. Nor can the result, which has no file, be kept for the
    // next start: the panel does not end, and says why in the window; a second stop soon after
    // ends it, standard error naming what was lost.
    if (disk.mounted()) {
        const QStringList programFiles = entries(prog());
        scriptWindow()->close();
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(app->stopped());
        EXPECT_TRUE(resultWindow()->reported().contains("recovery/result.rcv"))
            << resultWindow()->reported().toStdString();
        EXPECT_TRUE(resultWindow()->reported().contains("終了しませんでした"));
        EXPECT_TRUE(scriptWindow()->reported().contains("Ruvex.cf2"));
        testing::internal::CaptureStderr();
        scriptWindow()->close();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(quits, 1);
        EXPECT_NE(err.find("Ruvex.cf2"), std::string::npos) << err;
        EXPECT_NE(err.find("Ruvex リザルトファイル"), std::string::npos) << err;
        EXPECT_EQ(readBytes(progFile("Ruvex.cf2")), workspace);
        EXPECT_EQ(entries(prog()), programFiles);
    }
    app.reset();
}

// Bytes that are not valid UTF-8, NULs, and characters that the text widget would take for
// line or frame breaks: each file comes back byte for byte.
QByteArray awkwardBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        if (i != '\r') // a lone CR is a line end, written back as LF
            b.append(char(i));
    b += "\n\xC0\xAF \xE0\x80\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xF0\x9F\x98 \xE6\x97\xA5\n";
    b += QByteArray("\0\0nul\0\n", 7);
    // U+10001 is a pair whose low half looks like the widget's stand-in for U+2029.
    b += "\xF0\x90\x80\x81|\xE2\x80\xA9|\xE2\x80\xA8|\xEF\xB7\x90|\xEF\xB7\x91|\xEF\xBF\xBC|"
         "\xEF\xBB\xBF|\xC2\xA0|"
         "\t\f\v\n";
    return b;
}

TEST_F(Faults, AwkwardBytesSurviveOpenSaveAndRun) {
    start();
    const QByteArray bytes = awkwardBytes();
    const QString path = file("bytes.txt");
    writeBytes(path, bytes);
    dialogOf(objectWindow()).replies = {accepted(path)};
    objectWindow()->openFile();
    // Neither UTF-8 nor an encoding offered: shown as its bytes, and told.
    EXPECT_EQ(objectWindow()->reported(),
              codingFallbackMessage(path, CodingFallback::Undetected, {}));
    press(objectWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(objectWindow()->reported().isEmpty()) << objectWindow()->reported();
    EXPECT_EQ(hex(readBytes(path)), hex(bytes)) << "open and save";

    run("", Cat);
    EXPECT_EQ(resultWindow()->runStatus(), "終了状態 0");
    EXPECT_EQ(hex(readBytes(progFile("Result.$$$"))), hex(bytes));
    dialogOf(resultWindow()).replies = {accepted(file("result.txt"))};
    press(resultWindow(), Qt::Key_F12);
    EXPECT_TRUE(resultWindow()->reported().isEmpty()) << resultWindow()->reported();
    EXPECT_EQ(hex(readBytes(file("result.txt"))), hex(bytes)) << "run and save";
}

TEST_F(Faults, HundredMegabyteObjectThroughARun) {
    QByteArray bytes;
    const int lines = 1000 * 1000;
    bytes.reserve(lines * 100);
    for (int i = 0; i < lines; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += n + ' ' + QByteArray(98 - n.size(), char('a' + i % 26)) + '\n';
    }
    const QString path = file("big.txt");
    writeBytes(path, bytes);
    start();
    open(objectWindow(), path);
    run("$s/$/ END/", Sed);
    EXPECT_EQ(resultWindow()->runStatus(), "終了状態 0");
    const QByteArray result = textOf(resultWindow());
    EXPECT_TRUE(result.endsWith(QByteArray(98 - 6, char('a' + (lines - 1) % 26)) + " END\n"));

    dialogOf(resultWindow()).replies = {accepted(file("result.txt"))};
    press(resultWindow(), Qt::Key_F12);
    EXPECT_TRUE(resultWindow()->reported().isEmpty()) << resultWindow()->reported();
    bytes.insert(bytes.size() - 1, " END");
    EXPECT_TRUE(readBytes(file("result.txt")) == bytes);
}

// A result of one long line without a blank or any other break (4 MB of hexadecimal digits) is
// shown and kept.
TEST_F(Faults, LongLineWithoutBreaksThroughARun) {
    QByteArray line(4 * 1024 * 1024, Qt::Uninitialized);
    const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < line.size(); ++i)
        line[i] = digits[(i * 7 + i / 16) % 16];
    const QByteArray bytes = line + '\n';
    writeBytes(file("line.txt"), bytes);
    start();
    open(objectWindow(), file("line.txt"));
    run("", Cat);
    resultWindow()->grab(); // laid out and painted as the user sees it
    EXPECT_EQ(textOf(resultWindow()).size(), bytes.size());
    dialogOf(resultWindow()).replies = {accepted(file("result.txt"))};
    press(resultWindow(), Qt::Key_F12);
    EXPECT_TRUE(resultWindow()->reported().isEmpty()) << resultWindow()->reported();
    EXPECT_TRUE(readBytes(file("result.txt")) == bytes);
}

// Commas, blanks, quotes, "$$", a backquote, a backslash and Japanese in the program folder and
// in the user's folder: the run, the save and the workspace keep them.
class AwkwardPaths : public Faults {
protected:
    AwkwardPaths() { progName = "a,b 'q' \"d\" $$ `x` \\ 日本"; }
};

TEST_F(AwkwardPaths, RunSaveAndWorkspaceKeepThem) {
    const QString folder = file("u,v 'q' \"d\" $$ 日本");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString script = folder + "/編集, 1.sed";
    writeBytes(script, "s/cat/dog/g\n");
    start();
    EXPECT_TRUE(scriptWindow()->reported().isEmpty()) << scriptWindow()->reported();
    open(scriptWindow(), script);
    EXPECT_EQ(scriptWindow()->listIndex(), Sed);
    objectWindow()->editor()->setBytes("a cat");
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(textOf(resultWindow()), "a dog");
    // The folder is the working folder: only the bare, quoted work file names are on the line.
    EXPECT_EQ(readBytes(progFile("temp.bat")), "sed -f 'Script.$$$' 'Object.$$$' > 'Result.$$$'\n");

    scriptWindow()->editor()->setBytes("s/cat/cow/g");
    press(scriptWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readBytes(script), "s/cat/cow/g");
    scriptWindow()->close();
    EXPECT_EQ(quits, 1);

    app.reset();
    common = Common{};
    start();
    EXPECT_EQ(state(scriptWindow()), (State{script, "s/cat/cow/g", script, true}));
}

TEST_F(Faults, MalformedSettingsFilesAreToldAndLeftAlone) {
    const QByteArray langs("\0\xff\xfe,\x80\0,", 7);            // no whole record
    const QByteArray webs = "\"A\r\nhttps://a/\r\n";            // a quote never closed
    const QByteArray workspace("\0\xff\n\n\n\0,\xff,\"\n", 12); // binary junk
    writeBytes(progFile("Ruvex.cfg"), langs);
    writeBytes(progFile("Ruvex.cf3"), webs);
    writeBytes(progFile("Ruvex.cf2"), workspace);
    start();
    EXPECT_EQ(
        scriptWindow()->reported(),
        progFile("Ruvex.cfg") + " に完全な言語の記述がないため、組み込みの言語を使います / " +
            progFile("Ruvex.cf3") + " に完全な項目がないため、組み込みのリストを使います / " +
            "Ruvex.cf2 に記録されたファイルが見つかりません: " +
            scriptWindow()->path()); // a junk path names no file, and the message names the file
    EXPECT_EQ(scriptWindow()->languageBox()->count(), 3);      // the built-in languages
    EXPECT_EQ(scriptWindow()->webMenu()->actions().size(), 6); // and web list
    EXPECT_TRUE(resultWindow()->isVisible());
    EXPECT_EQ(readBytes(progFile("Ruvex.cfg")), langs);
    EXPECT_EQ(readBytes(progFile("Ruvex.cf3")), webs);
}

// A pipe, a device or a folder where a text file or a settings file was looked for is told as
// what it is, never as a missing file, nor as the system's "Invalid argument".
TEST_F(Faults, WhatIsNoRegularFileIsToldAsSuch) {
    const QString fifo = file("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const char* name : {"Ruvex.cfg", "Ruvex.cf2"}) {
        QFile::remove(progFile(name));
        ASSERT_TRUE(QDir().mkpath(progFile(name)));
    }
    start();
    EXPECT_EQ(scriptWindow()->reported(),
              progFile("Ruvex.cfg") + " は通常のファイルではないため、組み込みの言語を使います / " +
                  progFile("Ruvex.cf2") + " は通常のファイルではないため、読みませんでした");
    objectWindow()->editor()->setBytes("text");
    objectWindow()->openPath(fifo);
    EXPECT_EQ(objectWindow()->reported(),
              "通常のファイルではありません (フォルダ、デバイスまたはパイプ): " + fifo);
    EXPECT_EQ(textOf(objectWindow()), "text") << "nothing opened over the text";
    EXPECT_NE(objectWindow()->path(), fifo);
    // A device and a socket neither.
    const QString socketPath = file("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    ASSERT_LT(name.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const QString& other : {QStringLiteral("/dev/null"), socketPath}) {
        objectWindow()->openPath(other);
        EXPECT_EQ(objectWindow()->reported(),
                  "通常のファイルではありません (フォルダ、デバイスまたはパイプ): " + other);
        EXPECT_EQ(textOf(objectWindow()), "text") << other.toStdString();
    }
    ::close(sock);
    objectWindow()->saveAs(fifo);
    EXPECT_EQ(objectWindow()->reported(),
              "保存できませんでした: " + fifo + " (通常のファイルではありません)");
    objectWindow()->saveAs(QStringLiteral("/dev/null"));
    EXPECT_EQ(objectWindow()->reported(),
              "保存できませんでした: /dev/null (通常のファイルではありません)");
}

// Stop in the run wait indicator ends a tool that never ends, also one whose child ignores
// SIGTERM, and leaves no process of the run's group.
TEST_F(Faults, StopEndsAHungToolAndItsWholeGroup) {
    start();
    const QByteArray scripts[] = {
        "echo $PPID > pgid\nsleep 1000",
        "echo $PPID > pgid\nsh -c \"trap '' TERM; sleep 1000\"",
    };
    for (const QByteArray& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        QFile::remove(progFile("pgid"));
        objectWindow()->editor()->setBytes("object");
        QObject guard;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, &guard, [this] {
            if (indicator && indicator->dialog()->isVisible())
                QTest::mouseClick(indicator->stopButton(), Qt::LeftButton);
        });
        stopper.start(50);
        // Whatever fails, the run does not outlive the test.
        QTimer::singleShot(20000, &guard, [this] {
            if (const qint64 pgid = pgidIn(progFile("pgid")); pgid > 0)
                ::kill(-pid_t(pgid), SIGKILL);
        });
        run(script, Sh);
        stopper.stop();
        indicator = nullptr; // gone with the run
        EXPECT_TRUE(groupGone(pgidIn(progFile("pgid"))));
        EXPECT_TRUE(resultWindow()->runStatus().startsWith("中止しました"))
            << resultWindow()->runStatus();
        EXPECT_EQ(textOf(scriptWindow()), script);
        EXPECT_EQ(textOf(objectWindow()), "object");
        EXPECT_EQ(textOf(resultWindow()), "");
        EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");
    }
}

// 100 MB on standard error from a failing tool, in lines or as one line: the console pane keeps
// a bounded tail and shows it, the windows go on handling events while the run lasts, and the run
// ends with its result.
TEST_F(Faults, StderrFloodKeepsATailAndThePanelResponsive) {
    start();
    const char* floods[] = {
        "yes 0123456789abcdefghijklmnopqrstuvwxyz | head -c 100000000 >&2",
        "head -c 100000000 /dev/zero | tr '\\0' x >&2",
    };
    for (const char* flood : floods) {
        SCOPED_TRACE(flood);
        bool running = false;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += running; });
        ticker.start(10);
        running = true;
        run(QByteArray(flood) + "\necho last-line >&2\necho done\nexit 3", Sh);
        running = false;
        resultWindow()->grab();
        EXPECT_EQ(textOf(resultWindow()), "done\n");
        EXPECT_EQ(resultWindow()->runStatus(), "終了状態 3・コンソール出力あり (F8)");
        EXPECT_TRUE(resultWindow()->consoleShown());
        const QString console = resultWindow()->consoleText();
        EXPECT_LE(console.size(), BatchProcess::ConsoleLimit + 64);
        EXPECT_TRUE(console.startsWith("(先頭を省略)")) << console.left(80).toStdString();
        EXPECT_TRUE(console.endsWith("last-line\n")) << console.right(80).toStdString();
        EXPECT_GE(ticks, 2);
    }
}

// A read-only program folder, a remembered file that cannot be read, and a file of another
// user, for an ordinary user.
const char* const NobodyVariable = "RUVEX_FAULTS_NOBODY_DIR";

class AsNobody : public AppFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(NobodyVariable))
            GTEST_SKIP() << "runs as nobody, started by FaultsAsOrdinaryUser.Run";
        AppFixture::SetUp();
    }
    static QString fixture(const char* name) {
        return QDir(qEnvironmentVariable(NobodyVariable)).filePath(QString::fromLatin1(name));
    }
};

TEST_F(AsNobody, ReadOnlyProgramFolderAtStartRunAndStop) {
    progName = fixture("prog");
    start();
    const QString denied = " (アクセスが許可されていません)";
    EXPECT_EQ(scriptWindow()->reported(),
              "Result.$$$ を初期化できませんでした: " + fixture("prog/Result.$$$") + denied +
                  " / 保存できませんでした: " + fixture("prog/Ruvex.cf3") + denied);
    EXPECT_EQ(textOf(scriptWindow()), "s/a/b/\n"); // the start went on
    // The remembered object file cannot be read: told there, its path and Save kept.
    EXPECT_EQ(objectWindow()->reported(),
              "オブジェクトファイルを読めませんでした: " + fixture("secret.txt") + denied);
    EXPECT_EQ(state(objectWindow()),
              (State{fixture("secret.txt"), "", fixture("secret.txt"), true}));
    objectWindow()->editor()->setBytes("a");
    press(scriptWindow(), Qt::Key_F5);
    EXPECT_EQ(scriptWindow()->reported(),
              "書き込めませんでした: " + fixture("prog/Script.$$$") + denied);
    EXPECT_EQ(textOf(resultWindow()), "");
    EXPECT_EQ(placeholderOf(resultWindow()), "(no data)");
    EXPECT_TRUE(resultWindow()->runStatus().isEmpty());

    testing::internal::CaptureStderr();
    scriptWindow()->close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(quits, 1);
    EXPECT_NE(err.find("Ruvex.cf2"), std::string::npos) << err;
}

TEST_F(AsNobody, FileOfAnotherUserIsSavedAndStaysTheirs) {
    start();
    dialogOf(objectWindow()).replies = {accepted(fixture("other.txt"))};
    objectWindow()->openFile();
    objectWindow()->editor()->setBytes("new");
    press(objectWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(objectWindow()->reported().isEmpty()) << objectWindow()->reported();
}

TEST(FaultsAsOrdinaryUser, Run) {
    if (!qEnvironmentVariableIsEmpty(NobodyVariable))
        GTEST_SKIP();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to lay out files of several owners";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QDir d(dir.path());
    writeBytes(d.filePath("edit.sed"), "s/a/b/\n");
    ASSERT_TRUE(d.mkdir("prog"));
    writeBytes(d.filePath("secret.txt"), "secret\n");
    ::chmod(QFile::encodeName(d.filePath("secret.txt")).constData(), 0600);
    const QByteArray workspace = (d.filePath("edit.sed") + "\n" + d.filePath("secret.txt") +
                                  "\n\n0,0,0,0\n0,0,0,0\n0,0,0,0\n3,4,0\n")
                                     .toUtf8();
    writeBytes(d.filePath("prog/Ruvex.cf2"), workspace);
    ::chmod(QFile::encodeName(d.filePath("prog")).constData(), 0555);
    writeBytes(d.filePath("other.txt"), "old\n");
    ::chmod(QFile::encodeName(d.filePath("other.txt")).constData(), 0666);
    const Identity other = identityOf(d.filePath("other.txt"));

    const InnerRun inner = runSelfAsNobodyIn("AsNobody.*", NobodyVariable, dir.path());
    EXPECT_TRUE(innerPassed(inner, 2)) << inner.output;

    EXPECT_EQ(entries(d.filePath("prog")), QStringList{"Ruvex.cf2"}); // nothing written there
    EXPECT_EQ(readBytes(d.filePath("prog/Ruvex.cf2")), workspace);
    EXPECT_EQ(readBytes(d.filePath("secret.txt")), "secret\n");
    EXPECT_EQ(readBytes(d.filePath("other.txt")), "new");
    EXPECT_EQ(identityOf(d.filePath("other.txt")), other);
    struct stat st {};
    ::stat(QFile::encodeName(d.filePath("other.txt")).constData(), &st);
    EXPECT_EQ(st.st_uid, 0u); // still the other user's
    ::chmod(QFile::encodeName(d.filePath("prog")).constData(), 0755);
}

} // namespace
