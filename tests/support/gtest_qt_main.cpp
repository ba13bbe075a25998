#include "core/runtimefolder.h"

#include <QApplication>
#include <gtest/gtest.h>

// One QApplication for every test binary; headless unless the caller chose a platform.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ruvex::runtimeFolderEnsure();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
