/*
 * Decides where the program keeps its own files and where it finds its help. programPlaceProbe
 * gathers the facts from the disk and the environment, programFoldersChoose turns them into
 * folders without looking at the system itself, and programFolderMake creates a folder on request.
 */
#include "core/programfolder.h"

#include "core/common.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace ruvex {

ProgramFolders programFoldersChoose(const ProgramPlace& place) {
    if (place.installedShare.isEmpty() && place.exeFolderWritable)
        return {place.exeFolder, place.exeFolder, true};
    // A relative $XDG_DATA_HOME is to be ignored, as the base directory rules say.
    const QString dataHome = QDir::isAbsolutePath(place.xdgDataHome)
                                 ? place.xdgDataHome
                                 : QDir(place.home).filePath(QStringLiteral(".local/share"));
    // A copy in a folder that cannot be written still finds its help beside the executable.
    const QString share = place.installedShare.isEmpty() ? place.exeFolder : place.installedShare;
    return {QDir::cleanPath(QDir(dataHome).filePath(QStringLiteral("ruvex"))), share, false};
}

ProgramPlace programPlaceProbe(const QString& exeFolder, const QString& shareRelative) {
    ProgramPlace place;
    place.exeFolder = exeFolder;
    place.exeFolderWritable = QFileInfo(exeFolder).isWritable();
    // The help that was installed beside bin/ tells an installation from a build folder.
    if (!shareRelative.isEmpty()) {
        // From /usr/bin, "../share/ruvex" becomes /usr/share/ruvex.
        const QString share = QDir::cleanPath(QDir(exeFolder).filePath(shareRelative));
        if (QFileInfo(appDirFrom(share) + QString::fromUtf8(HtmlHelpFileName)).isFile())
            place.installedShare = share;
    }
    place.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    place.home = qEnvironmentVariable("HOME", QDir::homePath());
    return place;
}

bool programFolderMake(const QString& folder, Failure* failure) {
    std::error_code error;
    const std::filesystem::path path(folder.toStdString());
    std::filesystem::create_directories(path, error);
    // create_directories returns false for a folder that was already there, so its result is
    // passed over and the folder itself is checked.
    if (!error && std::filesystem::is_directory(path, error))
        return true;
    failureSet(failure, Failure::Kind::Write, folder,
               error ? QString::fromLocal8Bit(error.message().c_str()) : QString());
    return false;
}

} // namespace ruvex
