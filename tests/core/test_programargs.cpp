#include "core/programargs.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

using Action = ProgramArgs::Action;

struct ArgsCase {
    QStringList args; // after the program's name
    Action action;
    QString object;
    QString script;
};

TEST(ProgramArgsParse, ReadsFilesAndOptions) {
    const ArgsCase cases[] = {
        {{}, Action::Start, "", ""},
        {{"in.txt"}, Action::Start, "in.txt", ""},
        {{"-s", "edit.sed"}, Action::Start, "", "edit.sed"},
        {{"--script=edit.sed", "/t/in put.txt"}, Action::Start, "/t/in put.txt", "edit.sed"},
        {{"in.txt", "-s", "edit.sed"}, Action::Start, "in.txt", "edit.sed"},
        {{"--", "-s"}, Action::Start, "-s", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"--bogus"}, Action::Error, "", ""},
        {{"-x", "in.txt"}, Action::Error, "", ""},
        {{"-s"}, Action::Error, "", ""},
        {{"-sedit.sed"}, Action::Error, "", ""},
        {{"a.txt", "b.txt"}, Action::Error, "", ""},
        {{"-s", "a.sed", "-s", "b.sed"}, Action::Error, "", ""},
    };
    for (const ArgsCase& c : cases) {
        const ProgramArgs got = programArgsParse(QStringList{"ruvex"} + c.args);
        const std::string name = c.args.join(' ').toStdString();
        EXPECT_EQ(got.action, c.action) << name;
        if (c.action == Action::Error) {
            EXPECT_FALSE(got.error.isEmpty()) << name;
            continue;
        }
        EXPECT_EQ(got.objectFile, c.object) << name;
        EXPECT_EQ(got.scriptFile, c.script) << name;
    }
}

TEST(ProgramArgsParse, UsageNamesEveryOption) {
    for (const char* word : {"-s", "--script", "--help", "--version", "OBJECT-FILE"})
        EXPECT_TRUE(programUsage().contains(QLatin1String(word))) << word;
    EXPECT_TRUE(
        QRegularExpression("^ruvex \\d+\\.\\d+\\.\\d+\n$").match(programVersion()).hasMatch())
        << programVersion().toStdString();
}

} // namespace
} // namespace ruvex
