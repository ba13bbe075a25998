#pragma once

#include "core/failure.h"

#include <QString>

namespace ruvex {

// Where the program keeps its files, and where it finds what it was installed with.
struct ProgramFolders {
    QString program; // settings, work files and the recovery folder
    QString share;   // the help folder's parent
    bool own = true; // the executable's own folder is the program folder
};

// What the choice depends on, as the platform reports it.
struct ProgramPlace {
    QString exeFolder;
    bool exeFolderWritable = true;
    // The installation's share folder beside the executable's ("<prefix>/share/ruvex"), or empty
    // when there is none (a build or portable copy).
    QString installedShare;
    QString xdgDataHome; // $XDG_DATA_HOME
    QString home;        // $HOME
};

// A build or portable copy keeps its files beside the executable while that folder is
// writable. An installed program (or a copy in a folder it cannot write) uses
// $XDG_DATA_HOME/ruvex, ~/.local/share/ruvex by default.
ProgramFolders programFoldersChoose(const ProgramPlace& place);

// The place of this executable: its folder, and the share folder it was installed with
// (shareRelative is the share folder as seen from the executable's folder).
ProgramPlace programPlaceProbe(const QString& exeFolder, const QString& shareRelative);

// Makes the program folder (and its parents) where it is missing.
bool programFolderMake(const QString& folder, Failure* failure);

} // namespace ruvex
