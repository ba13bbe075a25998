#include "core/common.h"
#include "ui/application.h"
#include "ui/icon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruvex"));
    QApplication::setWindowIcon(ruvex::programIcon());
    // The program ends only through its stop sequence, which writes the workspace first.
    QApplication::setQuitOnLastWindowClosed(false);

    ruvex::Common common;
    ruvex::Application ruvexApp(common);
    ruvexApp.start();
    return QApplication::exec();
}
