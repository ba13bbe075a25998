/*
 * Points XDG_RUNTIME_DIR at a private per-user folder when it is unset or empty.
 */
#include "core/runtimefolder.h"

#include <QByteArray>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

void runtimeFolderEnsure() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(::getuid());
    struct stat st {};
    // lstat looks at the name itself, so a symlink to a proper folder is refused.
    if (::mkdir(runtime.constData(), 0700) == 0 ||
        (::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 0777) == 0700))
        qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace ruvex
