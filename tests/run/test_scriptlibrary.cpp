#include "run/scriptlibrary.h"

#include "run/cases.h"
#include "run/chainfile.h"
#include "runfixture.h"
#include "support/testutil.h"

#include <QDir>

namespace ruvex {
namespace {

// A chain kept in the library stands alone: its steps' scripts go in with it, byte for byte,
// and its cases beside it; the entry reads back as the same chain after its files are gone.
TEST(ScriptLibrary, AChainIsAnEntry) {
    test::ProgramFolder folder;
    const QString work = folder.file(u"work"_qs);
    ASSERT_TRUE(QDir().mkpath(work + u"/sub"_qs));
    ASSERT_TRUE(QDir().mkpath(work + u"/logs.chain.cases"_qs));
    test::writeBytes(work + u"/sub/a.sed"_qs, "s/a/b/\r\nstep GREP\ninline 3\n");
    test::writeBytes(work + u"/logs.chain"_qs,
                     "ruvex-chain 1\nstep SED\nfile sub/a.sed\nstep GAWK\ninline 2\n1\n\n");
    test::writeBytes(work + u"/logs.chain.cases/one.in"_qs, "a\n");
    test::writeBytes(work + u"/logs.chain.cases/one.ok"_qs, "b\n");
    ChainFileError error;
    Failure failure;
    const std::optional<Chain> chain = chainFileLoad(work + u"/logs.chain"_qs, &error, &failure);
    ASSERT_TRUE(chain);

    const QString library = libraryFolderOf(folder.appDir());
    ASSERT_TRUE(QDir().mkpath(library));
    const QString name = libraryFileName(u"kept"_qs, work + u"/logs.chain"_qs);
    EXPECT_EQ(name, u"kept.chain"_qs);
    bool exists = false;
    ASSERT_TRUE(libraryAddChain(library, name, *chain, work + u"/logs.chain"_qs, &exists, &failure))
        << failure.reason.toStdString();
    ASSERT_TRUE(QDir(work).removeRecursively());

    const QString entry = QDir(library).filePath(name);
    const std::optional<Chain> back = chainFileLoad(entry, &error, &failure);
    ASSERT_TRUE(back) << int(error.kind) << failure.path.toStdString();
    ASSERT_EQ(back->steps.size(), 2);
    EXPECT_EQ(back->steps[0].script, "s/a/b/\r\nstep GREP\ninline 3\n");
    EXPECT_EQ(back->steps[0].language, u"SED"_qs);
    EXPECT_EQ(back->steps[1].script, "1\n");
    EXPECT_TRUE(back->steps[0].scriptFile.isEmpty());
    const auto cases = casesList(casesFolderOf(QFile::encodeName(entry)), &failure);
    ASSERT_TRUE(cases);
    EXPECT_EQ(cases->size(), 1u);

    // Updated with another chain: the cases stay.
    Chain changed = *back;
    changed.steps.removeLast();
    ASSERT_TRUE(libraryUpdateChain({name, entry}, changed, &failure));
    EXPECT_EQ(chainFileLoad(entry, &error, &failure)->steps, changed.steps);
    EXPECT_EQ(casesList(casesFolderOf(QFile::encodeName(entry)), &failure)->size(), 1u);
    // Taken names are refused, as a script's.
    EXPECT_FALSE(libraryAddChain(library, name, changed, QString(), &exists, &failure));
    EXPECT_TRUE(exists);
}

} // namespace
} // namespace ruvex
