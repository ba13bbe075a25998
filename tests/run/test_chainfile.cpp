/*
 * Checks the text form of a chain of scripts: chainText writes it, chainParse reads it back, and
 * chainFileLoad also fetches the script files it names. A step holds its script inline, after a
 * byte count, or names a file. The count is what lets an inline script hold any byte, even lines
 * that look like the format's own keywords.
 */
#include "run/chainfile.h"

#include "runfixture.h"
#include "support/testutil.h"

#include <QDir>

namespace ruvex {
namespace {

using Kind = ChainFileError::Kind;

// A step with an empty third field, the script file, is an inline one.
ChainStep inlined(const char* language, QByteArray script) {
    return {QString::fromUtf8(language), std::move(script), QString()};
}

// Every byte of an inline script comes back as it was, lines that look like keywords too.
TEST(ChainFile, RoundTripsEveryScript) {
    // The scripts are picked to mislead a reader that goes by lines: NULs, lone CRs, nothing but
    // newlines, keyword lines, and bytes that are not UTF-8. The last two chains mix in files, one
    // with a blank in its path, one with ".." and "#".
    const Chain chains[] = {
        {{inlined("SED", "s/a/b/\n")}},
        {{inlined("SED", ""), inlined("GAWK", "{ print }")}},
        {{inlined("SED", QByteArray("a\0b\r\n\0", 6)), inlined("GREP", "\n\n\n")}},
        {{inlined("SED", "step GAWK\ninline 3\nfile x\nruvex-chain 1\n"),
          inlined("名前 の 言語", "\r\r\n\r")}},
        {{inlined("SED", QByteArray(70000, '\n')), {u"GAWK"_qs, {}, u"sub/a b.awk"_qs}}},
        {{{u"GREP"_qs, {}, u"../up/#x.grep"_qs}, inlined("SED", "\xff\xfe")}},
    };
    for (const Chain& chain : chains) {
        // With no folder given, the paths are written so that they come back just as they stood.
        const std::optional<QByteArray> text = chainText(chain, QString());
        ASSERT_TRUE(text);
        ChainFileError error;
        const std::optional<Chain> back = chainParse(*text, &error);
        ASSERT_TRUE(back) << int(error.kind) << " at " << error.line << ": " << text->constData();
        EXPECT_EQ(*back, chain);
    }
}

TEST(ChainFile, WritesFilesRelativeToTheChainsFolder) {
    // The first step has both a script and a file: the file is written and "x" is not. In "inline
    // 2" the count covers "1" and its newline; the newline after those closes the script and is
    // not counted.
    const Chain chain{{{u"SED"_qs, "x", u"/data/scripts/a.sed"_qs}, inlined("GAWK", "1\n")}};
    EXPECT_EQ(chainText(chain, u"/data/chains"_qs),
              "ruvex-chain 1\nstep SED\nfile ../scripts/a.sed\nstep GAWK\ninline 2\n1\n\n");
    // What no line can hold is refused, never written as another chain.
    EXPECT_FALSE(chainText({{{u"SED"_qs, {}, u"a\nb.sed"_qs}}}, QString()));
    // Written out, this language would read back as two steps.
    EXPECT_FALSE(chainText({{inlined("SED\nstep X", "")}}, QString()));
    EXPECT_FALSE(chainText({{inlined("", "")}}, QString()));
}

// A wrong file is told with its line and what is wrong there.
TEST(ChainFile, ErrorsAreLocated) {
    const struct {
        QByteArray text;
        Kind kind;
        int line;
    } cases[] = {
        {"", Kind::NoHeader, 1},
        {"ruvex-chain 2\nstep SED\ninline 0\n\n", Kind::NoHeader, 1},
        {"ruvex-chain 1\n", Kind::NoSteps, 1},
        {"ruvex-chain 1\n\n# only a comment\n", Kind::NoSteps, 3},
        {"ruvex-chain 1\nstep SED\ninline 0\n\nstap GAWK\n", Kind::UnknownKeyword, 5},
        {"ruvex-chain 1\nstep\n", Kind::NoLanguage, 2},
        {"ruvex-chain 1\nfile a.sed\n", Kind::ScriptOutsideStep, 2},
        {"ruvex-chain 1\nstep SED\nfile a\nfile b\n", Kind::SecondScript, 4},
        {"ruvex-chain 1\nstep SED\nstep GAWK\nfile a\n", Kind::NoScript, 3},
        {"ruvex-chain 1\nstep SED\n", Kind::NoScript, 2},
        {"ruvex-chain 1\nstep SED\nfile\n", Kind::NoPath, 3},
        {"ruvex-chain 1\nstep SED\ninline -1\n", Kind::BadLength, 3},
        {"ruvex-chain 1\nstep SED\ninline 1x\n", Kind::BadLength, 3},
        {"ruvex-chain 1\nstep SED\ninline 10\nabc\n", Kind::ShortInline, 3},
        {"ruvex-chain 1\nstep SED\ninline 3", Kind::ShortInline, 3},
        {"ruvex-chain 1\nstep SED\ninline 4\na\nbcX\n", Kind::NoInlineEnd, 5},
        {"ruvex-chain 1\nstep SED\ninline 2\nab", Kind::NoInlineEnd, 4},
        // The lines of an inline script count: the error after it is placed where it is.
        {"ruvex-chain 1\nstep SED\ninline 4\n\n\n\n\n\nbad\n", Kind::UnknownKeyword, 9},
    };
    for (const auto& c : cases) {
        ChainFileError error;
        EXPECT_FALSE(chainParse(c.text, &error)) << c.text.constData();
        EXPECT_EQ(error.kind, c.kind) << c.text.constData();
        EXPECT_EQ(error.line, c.line) << c.text.constData();
    }
    // CR LF keyword lines, as another editor may leave them; the scripts' bytes stay exact.
    ChainFileError error;
    // The 3 bytes are "a", CR and LF; the bare newline after them closes the script.
    const auto chain = chainParse("ruvex-chain 1\r\nstep SED\r\ninline 3\r\na\r\n\n", &error);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->steps[0].script, "a\r\n");
}

TEST(ChainFile, LoadsTheScriptFilesBesideIt) {
    test::ProgramFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.file(u"sub"_qs)));
    test::writeBytes(folder.file(u"sub/a.sed"_qs), "s/a/b/\r\n");
    test::writeBytes(folder.file(u"c.chain"_qs),
                     "ruvex-chain 1\nstep SED\nfile sub/a.sed\nstep GAWK\ninline 1\n1\n");
    ChainFileError error;
    Failure failure;
    const auto chain = chainFileLoad(folder.file(u"c.chain"_qs), &error, &failure);
    ASSERT_TRUE(chain) << failure.path.toStdString();
    EXPECT_EQ(chain->steps[0].script, "s/a/b/\r\n");
    // The path is resolved against the folder of the chain file, not against the working
    // directory.
    EXPECT_EQ(chain->steps[0].scriptFile, QDir::cleanPath(folder.file(u"sub/a.sed"_qs)));
    EXPECT_EQ(chain->steps[1].script, "1");

    // This text is a valid chain, so the refusal comes from reading gone.sed, and the failure
    // names that file and not the chain.
    test::writeBytes(folder.file(u"d.chain"_qs), "ruvex-chain 1\nstep SED\nfile gone.sed\n");
    EXPECT_FALSE(chainFileLoad(folder.file(u"d.chain"_qs), &error, &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Read);
    EXPECT_EQ(failure.path, QDir::cleanPath(folder.file(u"gone.sed"_qs)));
    // The suffix counts in either case, but only at the end of the name.
    EXPECT_TRUE(isChainFile(u"x/Y.CHAIN"_qs));
    EXPECT_FALSE(isChainFile(u"x.chain.sed"_qs));
}

} // namespace
} // namespace ruvex
