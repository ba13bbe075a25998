/*
 * Runs the program from its arguments to its exit code. Help, version, argument errors and the
 * three commands return before the QApplication below is made. A normal start then claims the
 * program folder: if another instance holds it, the files are handed over and this process ends,
 * otherwise the application object is built and the event loop entered. The claim has to come
 * before the application object, so that a second start leaves the folder's files alone.
 */
#include "core/common.h"
#include "core/instance.h"
#include "core/programargs.h"
#include "core/runtimefolder.h"
#include "ui/app/application.h"
#include "ui/app/applycommand.h"
#include "ui/app/explaincommand.h"
#include "ui/app/testcommand.h"
#include "ui/messages.h"

#include "ui/windows/icon.h"
#include <QFileInfo>

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Read before the QApplication, which needs a display that --help and --version do not.
    // As bytes: --apply's file names go on exact, whatever their encoding.
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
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
    // The commands get the raw argc and argv beside the parsed arguments, as no QApplication
    // exists yet, and what they return becomes the exit code.
    case ruvex::ProgramArgs::Action::Apply:
        return ruvex::applyCommandRun(argc, argv, args);
    case ruvex::ProgramArgs::Action::Test:
        return ruvex::testCommandRun(argc, argv, args);
    case ruvex::ProgramArgs::Action::Explain:
        return ruvex::explainCommandRun(argc, argv, args);
    case ruvex::ProgramArgs::Action::Start:
        break;
    }

    ruvex::runtimeFolderEnsure();

    // QApplication keeps references to argc and argv, which therefore have to outlive it, as
    // main's own parameters do.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruvex"));
    QGuiApplication::setDesktopFileName(QStringLiteral(RUVEX_DESKTOP_ID));
    QApplication::setWindowIcon(ruvex::programIcon());
    // The program ends only through its stop sequence, which writes the workspace first.
    QApplication::setQuitOnLastWindowClosed(false);

    ruvex::ApplicationOptions options;
    options.objectFile = args.objectFile;
    options.scriptFile = args.scriptFile;
    const ruvex::ProgramFolders folders = ruvex::thisProgramFolders();
    options.programFolder = folders.program;
    options.shareFolder = folders.share;

    // One panel per program folder: a later start hands its files to the running one and ends
    // before it touches a file of the folder.
    ruvex::programFolderMake(folders.program, nullptr); // the start sequence tells a failure
    // Lives on main's stack until the event loop has ended; declared before ruvexApp, it is also
    // destroyed after it.
    ruvex::InstanceGuard guard(folders.program);
    QString error;
    switch (guard.claim(&error)) {
    case ruvex::InstanceGuard::Claim::Running: {
        // A relative name is resolved here, against this process's working directory, since the
        // running instance may have another. An empty name stays empty and so still means that no
        // file was given.
        const auto absolute = [](const QString& file) {
            return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
        };
        const ruvex::HandedFiles files{absolute(args.scriptFile), absolute(args.objectFile)};
        constexpr int HandOverTimeoutMs = 10000;
        // Either way this process ends here: with 0 once the files are handed over, with 1 and a
        // message if that fails, and never by opening a second panel.
        if (ruvex::instanceHandOver(folders.program, files, HandOverTimeoutMs, &error))
            return 0;
        std::fprintf(
            stderr, "ruvex: %s\n",
            ruvex::handOverFailedMessage(folders.program, error).toLocal8Bit().constData());
        return 1;
    }
    // Unlike Running, a failed claim is only reported: the start goes on, without listening for
    // later ones.
    case ruvex::InstanceGuard::Claim::Failed:
        std::fprintf(stderr, "ruvex: %s\n",
                     ruvex::lockFailedMessage(folders.program, error).toLocal8Bit().constData());
        break;
    case ruvex::InstanceGuard::Claim::Ours:
        // A failure to listen does not stop the start either; the message goes to stderr.
        if (!guard.listen(&error))
            std::fprintf(stderr, "ruvex: %s\n",
                         ruvex::listenFailedMessage(error).toLocal8Bit().constData());
        break;
    }

    // Declared before ruvexApp, which is built on it, and so destroyed after it.
    ruvex::Common common;
    ruvex::Application ruvexApp(common, std::move(options));
    // Connected before the event loop runs, so that files handed over by a later start reach
    // openHanded.
    QObject::connect(&guard, &ruvex::InstanceGuard::filesHanded, &ruvexApp,
                     &ruvex::Application::openHanded);
    ruvexApp.start();
    return QApplication::exec();
}
