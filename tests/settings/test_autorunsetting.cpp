/*
 * Checks that the auto-run setting survives a write followed by a read, that a missing file reads
 * as the default without a failure, and how hand-made file contents are understood. A write into a
 * folder that does not exist has to fail with a Write failure.
 */
#include "settings/autorunsetting.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvex {
namespace {

TEST(AutoRunSetting, ReadsWhatWasWrittenAndIsOffOtherwise) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(AutoRunFileName));
    Failure failure;
    EXPECT_EQ(autoRunSettingRead(path, &failure), AutoRunSetting());
    EXPECT_FALSE(failure);

    const AutoRunSetting written{true, {QStringLiteral("SH"), QStringLiteral("パール")}};
    ASSERT_TRUE(autoRunSettingWrite(path, written, &failure));
    EXPECT_EQ(autoRunSettingRead(path), written);
    // Goes over the file that holds the earlier setting, so anything left of it would show in the
    // next read.
    ASSERT_TRUE(autoRunSettingWrite(path, AutoRunSetting{}));
    EXPECT_EQ(autoRunSettingRead(path), AutoRunSetting());

    struct Case {
        const char* bytes;
        bool on;
    };
    // The first line decides: its line end may be CR LF or absent, but a longer value such as onx
    // is off, and a later on does not override the off before it.
    for (const Case& c : {Case{"autorun=on\n", true}, Case{"autorun=on\r\n", true},
                          Case{"autorun=on", true}, Case{"autorun=onx\n", false}, Case{"", false},
                          Case{"autorun=off\nautorun=on\n", false}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(autoRunSettingRead(path).on, c.on) << c.bytes;
    }
}

TEST(AutoRunSetting, UnwritableFolderIsAFailure) {
    Failure failure;
    EXPECT_FALSE(
        autoRunSettingWrite(QStringLiteral("/nonexistent-folder/Ruvex.cf4"), {true, {}}, &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
}

} // namespace
} // namespace ruvex
