#include "core/common.h"
#include "core/programargs.h"
#include "ui/app/application.h"
#include "ui/windows/icon.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Read before the QApplication, which needs a display that --help and --version do not.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ruvex::ProgramArgs args = ruvex::programArgsParse(arguments);
    switch (args.action) {
    case ruvex::ProgramArgs::Action::Help:
        std::fputs(ruvex::programUsage().toLocal8Bit().constData(), stdout);
        return 0;
    case ruvex::ProgramArgs::Action::Version:
        std::fputs(ruvex::programVersion().toLocal8Bit().constData(), stdout);
        return 0;
    case ruvex::ProgramArgs::Action::Error:
        std::fprintf(stderr, "ruvex: %s\n%s", args.error.toLocal8Bit().constData(),
                     ruvex::programUsage().toLocal8Bit().constData());
        return ruvex::ExitUsage;
    case ruvex::ProgramArgs::Action::Start:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruvex"));
    QGuiApplication::setDesktopFileName(QStringLiteral(RUVEX_DESKTOP_ID));
    QApplication::setWindowIcon(ruvex::programIcon());
    // The program ends only through its stop sequence, which writes the workspace first.
    QApplication::setQuitOnLastWindowClosed(false);

    ruvex::Common common;
    ruvex::ApplicationOptions options;
    options.objectFile = args.objectFile;
    options.scriptFile = args.scriptFile;
    ruvex::Application ruvexApp(common, std::move(options));
    ruvexApp.start();
    return QApplication::exec();
}
