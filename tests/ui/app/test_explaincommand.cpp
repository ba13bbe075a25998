// ruvex --explain reads the script as the panel's runs of its language read it: with the options
// the switches keep for the language in Ruvex.cf4, or --option's words in their place.
#include "ui/app/explaincommand.h"

#include "core/programargs.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvex;
using namespace ruvex::test;

namespace {

TEST(ExplainCommand, ReadsTheDialectOfTheStoredOptionsOrOfOptionWords) {
    const QByteArray plus = "1:4-4\t+\t直前の要素の1回以上の繰り返し\n";
    const QByteArray literalPlus =
        "1:4-4\t+\t文字「+」そのもの（基本正規表現では特別な意味を持たない。演算子にするには "
        "\\+）\n";
    const struct {
        const char* name;
        QByteArray cf4;    // the program folder's Ruvex.cf4, none when empty
        QStringList args;  // after "ruvex", before the script's name
        QByteArray script; // its file is a.sed, b.grep or c.awk by its first word
        const char* file;
        QByteArray line;    // a line of the output
        QByteArray notLine; // a line that is not there (empty: no check)
    } cases[] = {
        {"no options", "", {"--explain"}, "s/a+/b/\n", "a.sed", literalPlus, plus},
        {"stored -E",
         "autorun=on\noptions=SED -E\n",
         {"--explain"},
         "s/a+/b/\n",
         "a.sed",
         plus,
         literalPlus},
        {"stored -r among others",
         "autorun=off\noptions=SED -n -r\n",
         {"--explain"},
         "s/a+/b/\n",
         "a.sed",
         plus,
         literalPlus},
        {"stored for another language",
         "autorun=on\noptions=GREP -E\n",
         {"--explain"},
         "s/a+/b/\n",
         "a.sed",
         literalPlus,
         plus},
        {"-l names the language",
         "autorun=on\noptions=GREP -E\n",
         {"--explain", "-l", "GREP"},
         "aa+\n",
         "a.sed",
         "1:3-3\t+\t直前の要素の1回以上の繰り返し\n",
         {}},
        {"--option in place of the stored",
         "autorun=on\noptions=SED -E\n",
         {"--explain", "--option", "-n"},
         "s/a+/b/\n",
         "a.sed",
         literalPlus,
         plus},
        {"--option '' for none",
         "autorun=on\noptions=SED -E\n",
         {"--explain", "--option", ""},
         "s/a+/b/\n",
         "a.sed",
         literalPlus,
         plus},
        {"--option -E", "", {"--explain", "--option=-E"}, "s/a+/b/\n", "a.sed", plus, literalPlus},
        {"stored grep -F",
         "autorun=on\noptions=GREP -F\n",
         {"--explain"},
         "a.b\n",
         "b.grep",
         "1:1-3\ta.b\t固定文字列「a.b」をそのまま探す\n",
         "\t.\t"},
        {"stored grep -x",
         "autorun=on\noptions=GREP -x\n",
         {"--explain"},
         "ab\n",
         "b.grep",
         "1:1-2\tab\t文字列「ab」そのもの（-x: 行全体が合う行だけ）\n",
         "そのもの\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prog;
        ASSERT_TRUE(prog.isValid());
        writeBytes(prog.filePath("Ruvex.cfg"),
                   "SED,sed -f scr obj > res,sed\nGREP,grep -f scr obj > res,grep\n");
        if (!c.cf4.isEmpty())
            writeBytes(prog.filePath("Ruvex.cf4"), c.cf4);
        const QString script = prog.filePath(QString::fromLatin1(c.file));
        writeBytes(script, c.script);
        const ProgramArgs args =
            programArgsParse(QStringList{"ruvex"} + c.args + QStringList{script});
        ASSERT_EQ(args.action, ProgramArgs::Action::Explain) << args.error.toStdString();
        const ExplainOutput got = explainOutput(args, prog.path());
        EXPECT_EQ(got.status, 0) << got.err.toStdString();
        EXPECT_TRUE(got.out.contains(c.line)) << got.out.toStdString();
        if (!c.notLine.isEmpty()) {
            EXPECT_FALSE(got.out.contains(c.notLine)) << got.out.toStdString();
        }
    }
}

} // namespace
