#include "ui/commands/launchwatch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <utility>

namespace ruvex {

// A session of its own for the child, as a detached start gives it (launchwatch_posix.cpp).
void launchSessionSet(QProcess& process);

namespace {

// A process that is left running when it is destroyed (at the panel's end), where QProcess
// would end it: it is the user's program.
class LaunchedProcess : public QProcess {
public:
    using QProcess::QProcess;
    ~LaunchedProcess() override {
        if (state() != QProcess::NotRunning) {
            disconnect(this, nullptr, nullptr, nullptr);
            setProcessState(QProcess::NotRunning);
        }
    }
};

} // namespace

bool programLaunch(const QString& program, const QStringList& arguments, const QString& folder,
                   std::function<void(const LaunchEnd&)> ended) {
    auto* process = new LaunchedProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    if (!folder.isEmpty())
        process->setWorkingDirectory(folder);
    // It brings its own window; it must not hold on to the panel's streams.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    launchSessionSet(*process);
    process->start();
    // The child has run its exec (or failed to) before start returns: this only reads which.
    if (!process->waitForStarted(LaunchWatchMs)) {
        delete process;
        return false;
    }
    auto tell = std::make_shared<std::function<void(const LaunchEnd&)>>(std::move(ended));
    auto* watch = new QTimer(process);
    watch->setSingleShot(true);
    QObject::connect(watch, &QTimer::timeout, process, [tell] {
        if (*tell)
            std::exchange(*tell, {})(LaunchEnd{true, false, 0});
    });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, tell](int code, QProcess::ExitStatus status) {
            // Ended: told if within the watch; the process is reaped either way.
            if (*tell)
                std::exchange(*tell, {})(LaunchEnd{false, status == QProcess::CrashExit, code});
            process->deleteLater();
        });
    watch->start(LaunchWatchMs);
    return true;
}

} // namespace ruvex
