/*
 * Checks how test cases are listed, read, judged, written, reported and run, using real folders
 * and real processes. A test fills a Folder, hands its path to the functions under test, and
 * compares what they return or leave on disk. Names and contents travel as bytes throughout, so a
 * NUL, a CR or a byte that is not UTF-8 must survive the trip. The CasesRun tests go through
 * runCases, which collects the run's signals in a Told while the event loop turns. They need sh,
 * sed, grep and ls on the machine.
 */
#include "run/cases.h"
#include "run/casesrun.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvex {
namespace {

// The callback for nftw: a result other than 0 ends the walk there. remove takes a folder only
// when it is empty, so the walk must come to a folder after its entries.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// A folder of its own, its path as bytes; removed by bytes too, since Qt's names cannot carry
// a byte that is not UTF-8.
class Folder {
public:
    Folder() : dir_(QDir::tempPath() + QStringLiteral("/ruvex cases XXXXXX")) {
        // The destructor does the removing, by bytes; Qt's own removal would go through QString
        // names.
        dir_.setAutoRemove(false);
    }
    // FTW_DEPTH gives a folder after what is in it, and FTW_PHYS keeps the walk from following a
    // symbolic link out of the folder. dir_ is still alive while this body runs, so path() holds.
    ~Folder() { ::nftw(path().constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
    QByteArray path() const { return QFile::encodeName(dir_.path()); }
    // The names in it, by bytes, sorted.
    QList<QByteArray> names(const QByteArray& sub = {}) const {
        // sub is a whole path, not one relative to this folder. A folder that cannot be opened
        // gives an empty list.
        QList<QByteArray> out;
        DIR* dir = ::opendir((sub.isEmpty() ? path() : sub).constData());
        while (const dirent* e = dir ? ::readdir(dir) : nullptr)
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                out << QByteArray(e->d_name);
        if (dir)
            ::closedir(dir);
        // readdir promises no order, so the tests compare against sorted lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    void put(const QByteArray& name, QByteArrayView bytes) const {
        const QByteArray p = path() + '/' + name;
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << p.constData();
        // ASSERT needs a function returning void and leaves only put, so the calling test goes on
        // after a failed write, marked as failed.
        ASSERT_EQ(::write(fd, bytes.data(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    QByteArray get(const QByteArray& name) const {
        QByteArray out;
        Failure f;
        // EXPECT, since this function returns a value. After a failed read the caller still gets
        // out and compares it.
        EXPECT_TRUE(bytesFileRead(path() + '/' + name, &out, &f)) << name.constData();
        return out;
    }
    bool has(const QByteArray& name) const {
        struct stat st;
        // lstat looks at the entry itself, so a link whose target is gone counts as there.
        return ::lstat((path() + '/' + name).constData(), &st) == 0;
    }

private:
    QTemporaryDir dir_;
};

TEST(CasesList, OneCaseForEachInputSortedByItsBytes) {
    Folder f;
    const QByteArray hostile[] = {"b", "a space", "-dash", "new\nline", "x\xff", "A"};
    for (const QByteArray& name : hostile)
        f.put(name + ".in", name);
    // Neither makes a case: orphan has a result but no input, and ".in" has nothing before its
    // suffix.
    f.put("orphan.ok", "no input, no case");
    f.put(".in", "no name");
    Failure failure;
    const auto cases = casesList(f.path(), &failure);
    ASSERT_TRUE(cases.has_value());
    QList<QByteArray> names;
    for (const CaseFiles& c : *cases)
        names << c.name;
    // The order of the byte values: '-' is 0x2d, 'A' 0x41, 'a' 0x61, so upper case comes before
    // lower and no locale has a say.
    EXPECT_EQ(names, (QList<QByteArray>{"-dash", "A", "a space", "b", "new\nline", "x\xff"}));
    // The paths are filled in by name alone: this test wrote neither x\xff.ok nor x\xff.status.
    EXPECT_EQ((*cases)[5].ok, f.path() + "/x\xff.ok");
    EXPECT_EQ((*cases)[5].status, f.path() + "/x\xff.status");
    EXPECT_FALSE(casesList(f.path() + "/none", &failure).has_value());
    EXPECT_TRUE(failure);
}

TEST(CaseRead, TakesTheBytesAndTheStatus) {
    Folder f;
    // The length is given because a NUL stands inside: a, CR, LF, b, NUL, c, 0xff make 7 bytes,
    // and without it the array would end after b.
    const QByteArray odd("a\r\nb\0c\xff", 7);
    f.put("crlf.in", odd);
    f.put("crlf.ok", odd);
    f.put("st.in", "x");
    f.put("st.ok", "");
    f.put("st.status", " 1\n");
    f.put("bad.in", "x");
    f.put("bad.ok", "");
    f.put("bad.status", "one");
    f.put("new.in", "x");
    CaseData crlf = caseRead(caseFilesOf(f.path(), "crlf"));
    EXPECT_FALSE(crlf.failure);
    EXPECT_EQ(crlf.input, odd);
    EXPECT_EQ(crlf.expected, odd);
    // There is no crlf.status, and a missing status file means 0.
    EXPECT_EQ(crlf.status, 0);
    EXPECT_TRUE(casePasses(crlf, odd, 0));
    // A pass needs both the same bytes and the same status; here one byte is gone from the end, on
    // the next line the status differs.
    EXPECT_FALSE(casePasses(crlf, odd.chopped(1), 0));
    EXPECT_FALSE(casePasses(crlf, odd, 1));
    const CaseData st = caseRead(caseFilesOf(f.path(), "st"));
    EXPECT_EQ(st.status, 1);
    EXPECT_TRUE(casePasses(st, "", 1));
    const CaseData bad = caseRead(caseFilesOf(f.path(), "bad"));
    EXPECT_TRUE(bad.failure);
    // failedPath names the file that spoiled the case, here the status that is no number, and not
    // the input.
    EXPECT_EQ(bad.failedPath, f.path() + "/bad.status");
    const CaseData fresh = caseRead(caseFilesOf(f.path(), "new"));
    EXPECT_FALSE(fresh.failure);
    // hasExpected keeps a missing .ok apart from an empty one: st above has an empty .ok and
    // passes with an empty result.
    EXPECT_FALSE(fresh.hasExpected);
    EXPECT_FALSE(casePasses(fresh, "", 0)); // nothing expected yet is no pass
}

TEST(CaseStatusParse, TakesAnExitStatusOnly) {
    // An empty optional equals no number, so this also fails if "0" is refused.
    EXPECT_EQ(caseStatusParse("0"), 0);
    EXPECT_EQ(caseStatusParse("2\n"), 2);
    EXPECT_EQ(caseStatusParse(" 255 "), 255);
    for (const char* bad : {"", "256", "-1", "1x", "0x1", "1 2", "1000"})
        EXPECT_FALSE(caseStatusParse(bad).has_value()) << bad;
}

TEST(CaseExpectedWrite, WritesTheBytesAndTheStatusUnderAnyName) {
    Folder f;
    // A second folder for the links, so that anything left there shows up in names() at the end.
    Folder links;
    const QByteArray name("we\xffird -name");
    const CaseFiles files = caseFilesOf(f.path(), name);
    const QByteArray odd("r\r\n\0\xfe", 5);
    Failure failure;
    ASSERT_TRUE(caseWrite(f.path(), name, "in", odd, 3, links.path(), &failure))
        << failure.reason.toStdString();
    EXPECT_EQ(f.get(name + ".in"), "in");
    EXPECT_EQ(f.get(name + ".ok"), odd);
    EXPECT_EQ(f.get(name + ".status"), "3\n");
    // The first write left a status file with 3. Writing status 0 over it must remove that file,
    // or the case would go on expecting 3.
    ASSERT_TRUE(caseExpectedWrite(files, "new", 0, links.path(), &failure));
    EXPECT_EQ(f.get(name + ".ok"), "new");
    EXPECT_FALSE(f.has(name + ".status")); // 0 is said by no file
    // Nothing left beside them: no temporary copy, no link.
    EXPECT_EQ(f.names(), (QList<QByteArray>{name + ".in", name + ".ok"}));
    EXPECT_TRUE(links.names().isEmpty());
}

// What ls -b shows of each name, from ls itself.
TEST(NameEscaped, IsLsB) {
    Folder f;
    const QByteArray names[] = {"a b",   "n\nl",  "x\xffy", "-dash", "日本", "q\\s",
                                "t\tab", "c\x01", "e\x1b",  "d\x7f", "h#t"};
    for (const QByteArray& name : names)
        f.put(name, "");
    QProcess ls;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In a UTF-8 locale ls shows 日本 as it is and escapes only the stray 0xff; in the plain C
    // locale it would escape the bytes of both.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    ls.setProcessEnvironment(env);
    // With -b a newline in a name is printed as \n, so each line of the output is one name and can
    // be split. -U leaves the order to the folder, hence the sorting below.
    ls.start(QStringLiteral("ls"), {QStringLiteral("-b"), QStringLiteral("-1"),
                                    QStringLiteral("-U"), QFile::decodeName(f.path())});
    ASSERT_TRUE(ls.waitForFinished());
    QList<QByteArray> shown = ls.readAllStandardOutput().split('\n');
    shown.removeAll(QByteArray());
    QList<QByteArray> ours;
    for (const QByteArray& name : names)
        ours << nameEscaped(name);
    std::sort(shown.begin(), shown.end());
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, shown);
    // With false the blank stays bare while the newline is still escaped; by default a blank gets
    // a backslash, as in ls -b.
    EXPECT_EQ(nameEscaped("a b\n", false), "a b\\n");
}

TEST(TapCaseText, OkLineOrALineWithItsYamlBlock) {
    CaseVerdict pass;
    pass.passed = true;
    EXPECT_EQ(tapCaseText(3, "dates.sed: crlf", pass), "ok 3 - dates.sed: crlf\n");
    // In TAP a bare # in the description can start a directive such as SKIP, so it is escaped.
    EXPECT_EQ(tapCaseText(1, "a#b.sed: x", pass), "ok 1 - a\\#b.sed: x\n");
    EXPECT_EQ(tapHeader(4), "TAP version 14\n1..4\n");

    CaseVerdict fail;
    fail.expected = "one\n";
    fail.actual = QByteArray("two\r\n\0", 6);
    fail.actualStatus = 1;
    fail.console = " sed: -e expression #1\n";
    // The actual bytes are two lines, "two" with a CR and then a lone NUL with no newline, hence
    // +1,2 and the closing remark of the diff. The 2 in "|2" states the indentation, because the
    // console text starts with a blank itself: its line has 2 blanks of the block, 2 of the text
    // and 1 of its own.
    EXPECT_EQ(tapCaseText(4, "dates.sed: empty", fail),
              "not ok 4 - dates.sed: empty\n"
              "  ---\n"
              "  message: \"result and exit status differ\"\n"
              "  expected_status: 0\n"
              "  actual_status: 1\n"
              "  diff: |\n"
              "    --- expected\n"
              "    +++ actual\n"
              "    @@ -1 +1,2 @@\n"
              "    -one\n"
              "    +two\\r\n"
              "    +\\x00\n"
              "    \\ No newline at end of file\n"
              "  console: |2\n"
              "     sed: -e expression #1\n"
              "  ...\n");

    CaseVerdict status;
    // Both results are empty and so equal; only the status differs, and neither a diff nor a
    // console part is written.
    status.expectedStatus = 1;
    EXPECT_EQ(tapCaseText(2, "g.grep: none", status),
              "not ok 2 - g.grep: none\n  ---\n  message: \"exit status differs\"\n"
              "  expected_status: 1\n  actual_status: 0\n  ...\n");
    CaseVerdict broken;
    // A problem takes the place of the comparison: its text is the message, with the quotes
    // escaped, and no statuses follow.
    broken.problem = "c.in: \"denied\"";
    EXPECT_EQ(tapCaseText(5, "s: c", broken),
              "not ok 5 - s: c\n  ---\n  message: \"c.in: \\\"denied\\\"\"\n  ...\n");
}

// A run's folder whose owner is gone is swept; one whose owner lives is left.
TEST(CasesRunLeftoversSweep, RemovesOnlyTheFoldersOfKilledRuns) {
    // The child ends at once and is waited for below, so its number belongs to no running process.
    // Without the wait it would remain as a zombie, which still holds the number. _exit skips the
    // exit handlers the child shares with the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString dead = QDir::tempPath() + QStringLiteral("/ruvex-test-deadXX");
    const QString live = QDir::tempPath() + QStringLiteral("/ruvex-test-liveXX");
    for (const auto& [folder, pid] : {std::pair{dead, qint64(child)}, {live, qint64(::getpid())}}) {
        // The inner folder makes the sweep remove a tree, not just a folder with one file.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/1")));
        QFile owner(folder + QStringLiteral("/owner"));
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
        // The owner file is the process number in decimal and a newline. The QFile goes out of
        // scope with each turn of the loop, so the bytes are on disk before the sweep reads them.
        owner.write(QByteArray::number(pid) + '\n');
    }
    casesRunLeftoversSweep(QDir::tempPath());
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(live));
    QDir(live).removeRecursively();
}

// What a run told, in the order it told it: outcomes[k] belongs to the case with the index
// order[k].
struct Told {
    std::vector<CaseOutcome> outcomes;
    std::vector<qsizetype> order;
    bool finished = false;
};

Told runCases(std::vector<CaseTask> tasks, int jobs, QByteArray* folder = nullptr) {
    Told told;
    // told is declared before run and so outlives it, as the lambdas below hold references to it.
    // They are connected before start, so that no signal is missed.
    CasesRun run(std::move(tasks), jobs, QDir::tempPath());
    QObject::connect(&run, &CasesRun::caseDone, [&](qsizetype i, const CaseOutcome& o) {
        told.order.push_back(i);
        told.outcomes.push_back(o);
    });
    QObject::connect(&run, &CasesRun::finished, [&] { told.finished = true; });
    QByteArray why;
    EXPECT_TRUE(run.start(&why)) << why.constData();
    // Asked for while the run is alive, so that a test can check afterwards that the folder is
    // gone.
    if (folder)
        *folder = run.folder();
    // Turns the event loop until finished is told, for at most 20 seconds; after that the test
    // fails but still gets what was told so far.
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.finished; }, 20000));
    return told;
}

TEST(CasesRun, RunsEachCaseAsARunAndTellsThemInOrder) {
    Folder f;
    const QByteArray odd("x\r\ncat\0\xff", 8);
    f.put("a.in", "cat\n");
    f.put("b.in", odd);
    f.put("c.in", "slow cat\n");
    f.put("d.in", "none\n");
    // Only c holds "slow": it becomes "slow dog" in the block and then waits 0.3 seconds. With
    // three jobs the cases after it can be done first, so the order checked below shows that
    // outcomes are held back until their turn. The e command takes the rest of its line, so the
    // closing brace needs a line of its own.
    const QByteArray sed = "/slow/ { s/cat/dog/; e sleep 0.3\n}\ns/cat/dog/\n";
    std::vector<CaseTask> tasks;
    for (const char* name : {"a", "b", "c"})
        tasks.push_back({sed, QStringLiteral("sed -f scr obj > res"), caseFilesOf(f.path(), name)});
    tasks.push_back({"none", QStringLiteral("grep com obj > res"), caseFilesOf(f.path(), "d")});
    tasks.push_back({"x", QStringLiteral("sed -f scr obj > res"), caseFilesOf(f.path(), "gone")});
    QByteArray folder;
    const Told told = runCases(tasks, 3, &folder);
    ASSERT_EQ(told.order, (std::vector<qsizetype>{0, 1, 2, 3, 4}));
    EXPECT_EQ(told.outcomes[0].result, "dog\n");
    EXPECT_EQ(told.outcomes[1].result, QByteArray("x\r\ndog\0\xff", 8));
    EXPECT_EQ(told.outcomes[2].result, "slow dog\n");
    EXPECT_EQ(told.outcomes[3].status, 0);
    EXPECT_EQ(told.outcomes[3].result, "none\n");
    EXPECT_FALSE(told.outcomes[4].problem.isEmpty()); // no gone.in
    // The work folder goes with the run.
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(folder)));
}

// A batch that ends the shell running it fails alone; the cases after it still run.
TEST(CasesRun, ACaseThatEndsItsShellFailsAlone) {
    Folder f;
    for (const char* name : {"a", "b", "c", "d"})
        f.put(QByteArray(name) + ".in", name);
    std::vector<CaseTask> tasks;
    for (const char* name : {"a", "b", "c", "d"}) {
        // $PPID is the shell that started this batch, and signal 9 cannot be caught. The sleep
        // keeps the batch from ending by itself right after the kill.
        const QString t = QByteArray(name) == "b" ? QStringLiteral("kill -9 $PPID; sleep 5")
                                                  : QStringLiteral("cat obj > res");
        tasks.push_back({"", t, caseFilesOf(f.path(), name)});
    }
    // With one job, c and d wait behind b, so they can only run if that job goes on after its
    // shell is gone.
    const Told told = runCases(tasks, 1);
    ASSERT_EQ(told.outcomes.size(), 4u);
    EXPECT_EQ(told.outcomes[0].result, "a");
    EXPECT_FALSE(told.outcomes[1].problem.isEmpty());
    EXPECT_EQ(told.outcomes[2].result, "c");
    EXPECT_EQ(told.outcomes[3].result, "d");
}

} // namespace
} // namespace ruvex
