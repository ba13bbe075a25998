/*
 * Checks reading and writing of the workspace file, and the number format it uses, against real
 * files in a temporary folder. Writer tests compare the exact bytes left on disk, and reader tests
 * put raw bytes in place through the test helpers, so a mistake shared by writer and reader cannot
 * hide. Round trips join the two, with expectWorkspace comparing field by field. The tables run
 * their rows over one path, so a row relies on its write replacing the whole file.
 */
#include "settings/workspace.h"

#include "printers.h"
#include "support/testutil.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace ruvex;

namespace {

class WorkspaceTest : public ::testing::Test {
protected:
    // Must stay above path, whose initializer calls it: members are set up in the order they are
    // declared. gtest builds a new fixture for each test, so no workspace file is left over from
    // another one.
    QTemporaryDir dir;
    QString path = dir.filePath(WorkspaceFileName);
};

// Uses EXPECT throughout, so one bad field does not keep the others from being reported; name
// tells which table row failed. An absent rectangle equals only an absent one, not one of zeros.
void expectWorkspace(const Workspace& got, const Workspace& want, const char* name) {
    EXPECT_EQ(got.scriptPath, want.scriptPath) << name;
    EXPECT_EQ(got.objectPath, want.objectPath) << name;
    EXPECT_EQ(got.resultPath, want.resultPath) << name;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got.rects[i], want.rects[i]) << name << " window " << i;
    EXPECT_EQ(got.fontIndex, want.fontIndex) << name;
    EXPECT_EQ(got.sizeIndex, want.sizeIndex) << name;
    EXPECT_EQ(got.langIndex, want.langIndex) << name;
}

TEST_F(WorkspaceTest, MissingFileGivesDefaults) {
    ASSERT_TRUE(dir.isValid());
    const Workspace ws = workspaceRead(path);
    expectWorkspace(ws, Workspace{}, "missing");
    // Spelled out besides the comparison with Workspace{}, which would still pass if the struct's
    // own defaults changed.
    EXPECT_TRUE(ws.scriptPath.isEmpty());
    EXPECT_EQ(ws.rects[ScriptSlot], std::nullopt);
    EXPECT_EQ(ws.fontIndex, 3);
    EXPECT_EQ(ws.sizeIndex, 4);
    EXPECT_EQ(ws.langIndex, 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(WorkspaceTest, WritesSevenLines) {
    Workspace ws;
    ws.scriptPath = "/home/u/a.sed";
    ws.resultPath = "/home/u/x, y.txt";
    // The absent middle rectangle is written as 0,0,0,0, which keeps its four places in the file.
    // The reader takes it for absent again because a width or height of zero is refused.
    ws.rects = {WindowRect{6060, 1245, 10320, 6600}, std::nullopt,
                WindowRect{-15, 0.1f, 1234.5f, 300}};
    ws.fontIndex = 0;
    ws.sizeIndex = 7;
    ws.langIndex = -1;
    Failure failure;
    ASSERT_TRUE(workspaceWrite(path, ws, &failure)) << failure.reason.toStdString();
    // An empty path still takes a line. Paths stand unquoted even with a comma in them, as each
    // has a line to itself. 0.1f comes out as 0.1, not as the 0.100000001 that lies nearer to the
    // float's value.
    EXPECT_EQ(test::readBytes(path), "/home/u/a.sed\n"
                                     "\n"
                                     "/home/u/x, y.txt\n"
                                     "6060,1245,10320,6600\n"
                                     "0,0,0,0\n"
                                     "-15,0.1,1234.5,300\n"
                                     "0,7,-1\n");
}

TEST_F(WorkspaceTest, RoundTrips) {
    struct Case {
        const char* name;
        Workspace ws;
    };
    Workspace full;
    full.scriptPath = "/home/u/スクリプト/a b.sed";
    full.objectPath = "/home/u/x,y \"q\" 'z'.txt";
    full.resultPath = QStringLiteral("/tmp/") + QChar(0xDCFF) + ".txt"; // an undecodable byte
    full.rects = {WindowRect{6060, 1245, 10320, 6600}, WindowRect{1234.5f, -120.25f, 0.5f, 99999},
                  WindowRect{0, 0, 1, 1}};
    full.fontIndex = 5;
    full.sizeIndex = 0;
    full.langIndex = 19;

    Workspace noSelection;
    noSelection.langIndex = -1;
    noSelection.scriptPath = " leading and trailing blanks ";
    noSelection.rects[ObjectSlot] = WindowRect{3.141593f, 2.5e-5f, 1e6f, 123456.7f};

    Workspace commaOnly;
    commaOnly.scriptPath = ",";
    commaOnly.objectPath = "\"";
    commaOnly.resultPath = ",,\"a,b\"";

    const std::vector<Case> cases = {
        {"defaults", Workspace{}},
        {"all values set", full},
        {"no language selected", noSelection},
        {"commas and quotes only", commaOnly},
    };
    for (const auto& c : cases) {
        Failure failure;
        ASSERT_TRUE(workspaceWrite(path, c.ws, &failure)) << c.name << failure.reason.toStdString();
        expectWorkspace(workspaceRead(path, &failure), c.ws, c.name);
        EXPECT_FALSE(failure) << c.name;
    }
}

// The writer keeps seven significant digits, so a longer value changes once and must then stay
// put. 1033234.5 in the second row is read exactly, is written as 1033234 because the tie goes to
// the even digit, and from then on gives the same bytes at each write.
TEST_F(WorkspaceTest, MoreThanSevenDigitsComeBackRoundedThenStay) {
    struct Case {
        QByteArray rectLine;
        WindowRect read, rewritten;
    };
    const std::vector<Case> cases = {
        {"3.14159265,2.7182817,1234567.25,0.33333334",
         {3.1415927f, 2.7182817f, 1234567.25f, 0.33333334f},
         {3.141593f, 2.718282f, 1234567, 0.3333333f}},
        {"0514,1245,1033234.5,300", {514, 1245, 1033234.5f, 300}, {514, 1245, 1033234, 300}},
        {"0.00097656251,-9999999.7,1e-40,123.456789",
         {0.00097656251f, -9999999.7f, 1e-40f, 123.456789f},
         {0.0009765625f, -1e7f, 9.99995e-41f, 123.4568f}},
    };
    for (const auto& c : cases) {
        // Three empty lines stand for the paths, which puts the rectangle in the first slot. The
        // other rectangles and the indexes are missing and take their defaults.
        test::writeBytes(path, "\n\n\n" + c.rectLine + "\n");
        const Workspace first = workspaceRead(path);
        EXPECT_EQ(first.rects[ScriptSlot], c.read) << c.rectLine.toStdString();
        ASSERT_TRUE(workspaceWrite(path, first));
        const Workspace second = workspaceRead(path);
        EXPECT_EQ(second.rects[ScriptSlot], c.rewritten) << c.rectLine.toStdString();
        const QByteArray bytes = test::readBytes(path);
        ASSERT_TRUE(workspaceWrite(path, second));
        EXPECT_EQ(test::readBytes(path), bytes) << c.rectLine.toStdString();
    }
}

// Written as it is, the part after the line end, b.sed, would become the object path and push
// /o.txt down to the result path. The path is given up instead: it reads back empty, while the
// write succeeds and the other fields survive.
TEST_F(WorkspaceTest, PathWithALineEndIsNotKept) {
    Workspace ws;
    ws.scriptPath = "/a\nb.sed";
    ws.objectPath = "/o.txt";
    ws.rects[ResultSlot] = WindowRect{1, 2, 3, 4};
    ASSERT_TRUE(workspaceWrite(path, ws));
    Workspace want = ws;
    want.scriptPath.clear();
    expectWorkspace(workspaceRead(path), want, "line end in path");
}

TEST_F(WorkspaceTest, WriteFailureIsReported) {
    Failure failure;
    EXPECT_FALSE(workspaceWrite(dir.filePath("no/such/folder/Ruvex.cf2"), Workspace{}, &failure));
    EXPECT_TRUE(failure);
}

// A bad index falls back by itself: 6 or -1 as font gives 3, 8 or -3 as size gives 4, -2 or 70000
// as language gives 1, while 500 is kept. A rectangle is dropped whole for one bad field, be it
// unreadable, not finite, too large (1e30, though a float can hold it), or a width or height not
// above zero.
TEST_F(WorkspaceTest, MalformedFilesKeepWhatIsUsable) {
    struct Case {
        const char* name;
        QByteArray file;
        Workspace want;
    };
    auto ws = [](std::array<std::optional<WindowRect>, 3> rects, qint16 font, qint16 size,
                 qint16 lang, QString script = "/s", QString object = "/o", QString result = "/r") {
        Workspace w;
        w.scriptPath = script;
        w.objectPath = object;
        w.resultPath = result;
        w.rects = rects;
        w.fontIndex = font;
        w.sizeIndex = size;
        w.langIndex = lang;
        return w;
    };
    const WindowRect a{1, 2, 3, 4}, b{5, 6, 7, 8}, c{9, 10, 11, 12};
    const QByteArray paths = "/s\n/o\n/r\n";
    const QByteArray rects = "1,2,3,4\n5,6,7,8\n9,10,11,12\n";
    const std::nullopt_t none = std::nullopt;
    // After the paths, fields are taken in sequence, and a line end separates them just as a comma
    // does. In the row with the empty rectangle line, the first four fields are the empty one, 5,
    // 6 and 7, which give no rectangle; 8, 9, 10 and 11 give the second; 12, 0, 0 and 0 fail for
    // their zero size. Nothing is left for the indexes, so they stay 3, 4 and 1.
    const std::vector<Case> cases = {
        {"well formed", paths + rects + "2,6,0\n", ws({a, b, c}, 2, 6, 0)},
        {"CR LF and lone CR", "/s\r\n/o\r/r\r\n1,2,3,4\r5,6,7,8\r\n9,10,11,12\r2,6,0\r",
         ws({a, b, c}, 2, 6, 0)},
        {"empty file", "", ws({none, none, none}, 3, 4, 1, "", "", "")},
        {"one path only", "/s", ws({none, none, none}, 3, 4, 1, "/s", "", "")},
        {"paths only", paths, ws({none, none, none}, 3, 4, 1)},
        {"one rectangle", paths + "1,2,3,4\n", ws({a, none, none}, 3, 4, 1)},
        {"rectangle cut short", paths + "1,2,3", ws({none, none, none}, 3, 4, 1)},
        {"no index line", paths + rects, ws({a, b, c}, 3, 4, 1)},
        {"font only", paths + rects + "5", ws({a, b, c}, 5, 4, 1)},
        {"font index too big", paths + rects + "6,2,0\n", ws({a, b, c}, 3, 2, 0)},
        {"font index negative", paths + rects + "-1,2,0\n", ws({a, b, c}, 3, 2, 0)},
        {"size index too big", paths + rects + "1,8,0\n", ws({a, b, c}, 1, 4, 0)},
        {"size index negative", paths + rects + "1,-3,0\n", ws({a, b, c}, 1, 4, 0)},
        {"language index -1", paths + rects + "1,2,-1\n", ws({a, b, c}, 1, 2, -1)},
        {"language index below -1", paths + rects + "1,2,-2\n", ws({a, b, c}, 1, 2, 1)},
        {"language index large", paths + rects + "1,2,500\n", ws({a, b, c}, 1, 2, 500)},
        {"language index beyond 16 bits", paths + rects + "1,2,70000\n", ws({a, b, c}, 1, 2, 1)},
        {"indexes not numbers", paths + rects + "x,,1.5\n", ws({a, b, c}, 3, 4, 1)},
        {"index with blanks", paths + rects + " 2 , 3 ,\t0\n", ws({a, b, c}, 2, 3, 0)},
        {"rectangle field not a number", paths + "1,2,x,4\n5,6,7,8\n9,10,11,12\n0,0,0\n",
         ws({none, b, c}, 0, 0, 0)},
        {"empty rectangle line", paths + "\n5,6,7,8,9,10,11,12\n0,0,0\n",
         ws({none, WindowRect{8, 9, 10, 11}, none}, 3, 4, 1)},
        {"NaN and infinity", paths + "nan,2,3,4\n5,inf,7,8\n9,10,-inf,12\n0,0,0\n",
         ws({none, none, none}, 0, 0, 0)},
        {"absurd values", paths + "1e30,2,3,4\n5,6,1e300,8\n9,10,11,1e400\n0,0,0\n",
         ws({none, none, none}, 0, 0, 0)},
        {"size that is zero in single precision", paths + "1,2,1e-50,4\n5,6,7,8\n9,10,11,12\n",
         ws({none, b, c}, 3, 4, 1)},
        {"zero or negative size", paths + "1,2,0,4\n5,6,7,-8\n9,10,11,12\n0,0,0\n",
         ws({none, none, c}, 0, 0, 0)},
        {"fractions and exponents read", paths + "1234.5,-0.5,1e3,2.5E2\n5,6,7,8\n9,10,11,12\n",
         ws({WindowRect{1234.5f, -0.5f, 1000, 250}, b, c}, 3, 4, 1)},
        {"one bad field spoils only its rectangle", paths + "1,5;2,3,4\n5,6,7,8\n9,10,11,12\n",
         ws({none, b, c}, 3, 4, 1)},
        {"path with comma and quotes whole", "C:\\a,b\n\"q\"\n, x\n" + rects + "0,0,0\n",
         ws({a, b, c}, 0, 0, 0, "C:\\a,b", "\"q\"", ", x")},
        {"byte order mark belongs to the path", "\xEF\xBB\xBF/s\n/o\n/r\n" + rects,
         ws({a, b, c}, 3, 4, 1, QChar(0xFEFF) + QStringLiteral("/s"))},
        {"binary junk", QByteArray("\0\xff\n\n\n\0,\xff,\"\n", 12),
         ws({none, none, none}, 3, 4, 1, QStringLiteral("%1%2").arg(QChar(0xDC00), QChar(0xDCFF)),
            "", "")},
    };
    for (const auto& k : cases) {
        test::writeBytes(path, k.file);
        expectWorkspace(workspaceRead(path), k.want, k.name);
    }
}

// Digits past the seventh turn into zeros and not into an exponent, as in 12345678 to 12345680.
// Minus zero loses its sign, and NaN and infinity become 0, so the text stays a number. Some
// inputs are rounded before the call: 0.99999999f is already 1 as a float.
TEST(WorkspaceNumber, WritesAtMostSevenDigitsWithoutExponent) {
    struct Case {
        float value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {6060, "6060"},
        {1234.5f, "1234.5"},
        {-15, "-15"},
        {0.1f, "0.1"},
        {0, "0"},
        {-0.0f, "0"},
        {1, "1"},
        {-0.5f, "-0.5"},
        {10320, "10320"},
        {1234567, "1234567"},
        {12345678, "12345680"},
        {3.14159265f, "3.141593"},
        {0.000123456789f, "0.0001234568"},
        {1e-10f, "0.0000000001"},
        {1e20f, "100000000000000000000"},
        {9999999.5f, "10000000"},
        {0.99999999f, "1"},
        {123456.7f, "123456.7"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workspaceNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

// With a decimal comma 1234.5 would be written as 1234,5, which the reader would take for two
// fields.
TEST_F(WorkspaceTest, DoesNotDependOnTheLocale) {
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German)); // decimal comma, group point
    EXPECT_EQ(workspaceNumber(1234.5f), "1234.5");
    EXPECT_EQ(workspaceNumber(1234567), "1234567");
    Workspace ws;
    ws.rects[ObjectSlot] = WindowRect{1234.5f, 1, 12000, 9000.25f};
    ASSERT_TRUE(workspaceWrite(path, ws));
    const Workspace back = workspaceRead(path);
    QLocale::setDefault(saved);
    expectWorkspace(back, ws, "German locale");
}

} // namespace
