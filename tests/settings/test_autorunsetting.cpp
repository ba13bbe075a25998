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
    EXPECT_FALSE(autoRunRead(path, &failure));
    EXPECT_FALSE(failure);

    ASSERT_TRUE(autoRunWrite(path, true, &failure));
    EXPECT_TRUE(autoRunRead(path));
    ASSERT_TRUE(autoRunWrite(path, false));
    EXPECT_FALSE(autoRunRead(path));

    struct Case {
        const char* bytes;
        bool on;
    };
    for (const Case& c : {Case{"autorun=on\n", true}, Case{"autorun=on\r\n", true},
                          Case{"autorun=on", true}, Case{"autorun=onx\n", false}, Case{"", false},
                          Case{"autorun=off\nautorun=on\n", false}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(autoRunRead(path), c.on) << c.bytes;
    }
}

TEST(AutoRunSetting, UnwritableFolderIsAFailure) {
    Failure failure;
    EXPECT_FALSE(autoRunWrite(QStringLiteral("/nonexistent-folder/Ruvex.cf4"), true, &failure));
    EXPECT_EQ(failure.kind, Failure::Kind::Write);
}

} // namespace
} // namespace ruvex
