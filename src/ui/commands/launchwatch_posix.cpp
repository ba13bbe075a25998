#include <QProcess>

#include <unistd.h>

namespace ruvex {

void launchSessionSet(QProcess& process) {
    // setsid is safe between fork and exec.
    process.setChildProcessModifier([] { ::setsid(); });
}

} // namespace ruvex
