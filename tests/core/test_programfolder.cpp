/*
 * Checks how the program settles on its folders, in three steps: probing the place of the
 * executable, choosing folders from what was found, and making a folder. The choice is tested on
 * made-up paths that need not exist, while the probe and the making work on real files below a
 * temporary folder.
 */
#include "core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

struct ChooseCase {
    const char* name;
    ProgramPlace place;
    ProgramFolders expected;
};

TEST(ProgramFoldersChoose, FollowsThePlaceOfTheExecutable) {
    // An installed share folder decides first: "/usr/bin" is writable in the third row, yet the
    // data goes below the home folder. Without one, a writable executable folder serves for
    // everything, even with the data home "/x" set. A data home of "/data/" gives "/data/ruvex"
    // with no doubled slash, and a relative one falls back to ".local/share" in the home folder.
    const ChooseCase cases[] = {
        {"build folder", {"/b/bin", true, "", "/x", "/home/u"}, {"/b/bin", "/b/bin", true}},
        {"read-only copy",
         {"/opt/r", false, "", "", "/home/u"},
         {"/home/u/.local/share/ruvex", "/opt/r", false}},
        {"installed",
         {"/usr/bin", true, "/usr/share/ruvex", "", "/home/u"},
         {"/home/u/.local/share/ruvex", "/usr/share/ruvex", false}},
        {"installed, data home set",
         {"/p/bin", false, "/p/share/ruvex", "/data/", "/home/u"},
         {"/data/ruvex", "/p/share/ruvex", false}},
        {"relative data home ignored",
         {"/p/bin", false, "/p/share/ruvex", "data", "/h"},
         {"/h/.local/share/ruvex", "/p/share/ruvex", false}},
    };
    for (const ChooseCase& c : cases) {
        const ProgramFolders got = programFoldersChoose(c.place);
        EXPECT_EQ(got.program, c.expected.program) << c.name;
        EXPECT_EQ(got.share, c.expected.share) << c.name;
        EXPECT_EQ(got.own, c.expected.own) << c.name;
    }
}

TEST(ProgramPlaceProbe, TellsAnInstallationByItsHelp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath("prefix/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("prefix/share/ruvex/help")));

    // The share folder without its help is not an installation.
    EXPECT_TRUE(programPlaceProbe(bin, "../share/ruvex").installedShare.isEmpty());

    // An empty page is enough, as only its being there counts.
    QFile index(dir.filePath("prefix/share/ruvex/help/index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    const ProgramPlace place = programPlaceProbe(bin, "../share/ruvex");
    // The ".." is resolved: "prefix/bin" with "../share/ruvex" must come back as
    // "prefix/share/ruvex".
    EXPECT_EQ(place.installedShare, dir.filePath("prefix/share/ruvex"));
    EXPECT_TRUE(place.exeFolderWritable);
    EXPECT_TRUE(programPlaceProbe(bin, "").installedShare.isEmpty());
}

TEST(ProgramFolderMake, MakesTheFolderAndItsParentsOrTellsWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("data/ruvex");
    Failure failure;
    EXPECT_TRUE(programFolderMake(folder, &failure));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(programFolderMake(folder, &failure)) << "an existing folder is fine";
    EXPECT_FALSE(failure);

    // A plain file in the parent's place stops the making for every user, root included, which a
    // folder without write permission would not.
    QFile file(dir.filePath("taken"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(programFolderMake(dir.filePath("taken/ruvex"), &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
    EXPECT_EQ(failure.path, dir.filePath("taken/ruvex"));
    EXPECT_FALSE(failure.reason.isEmpty());
    // Cleared so that the next check can't pass on the failure left from the call before.
    failure = Failure();
    EXPECT_FALSE(programFolderMake(dir.filePath("taken"), &failure)) << "a file is no folder";
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
}

} // namespace
} // namespace ruvex
