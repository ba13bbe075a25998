#pragma once

#include "core/failure.h"
#include "run/chain.h"

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace ruvex {

// The script library: copies of scripts the user keeps, each beside its cases
// (NAME.EXT and NAME.EXT.cases/) in the folder library/ of the program folder.
QString libraryFolderOf(const QString& appDir);

struct LibraryEntry {
    QString fileName; // NAME.EXT
    QString path;
};

// The entries (regular files) by name; empty when the folder is not there, nullopt when it
// cannot be read.
std::optional<std::vector<LibraryEntry>> libraryList(const QString& folder, Failure* failure);

// Whether the name can be an entry's: not empty, no '/', not starting with '.', no control
// character.
bool isLibraryName(const QString& name);

// The entry's file name for name: the script's extension added when the name has none.
QString libraryFileName(const QString& name, const QString& scriptPath);

// A new entry fileName with the script's bytes and a copy of the cases beside scriptPath
// (none when it has no file or no cases). Refused (false, *exists) when the entry is there.
bool libraryAdd(const QString& folder, const QString& fileName, QByteArrayView script,
                const QString& scriptPath, bool* exists, Failure* failure);

// A chain as an entry (NAME.chain): a chain file whose steps all hold their scripts inline, so
// that the entry stands alone in the library, with a copy of the cases beside chainPath.
bool libraryAddChain(const QString& folder, const QString& fileName, const Chain& chain,
                     const QString& chainPath, bool* exists, Failure* failure);
// A chain entry's bytes replaced by the chain, every script inline; its cases stay.
bool libraryUpdateChain(const LibraryEntry& entry, const Chain& chain, Failure* failure);

// The entry and its cases removed.
bool libraryRemove(const LibraryEntry& entry, Failure* failure);

// The entry and its cases under newFileName (the cases folder follows). Refused (false, *exists)
// when that name is taken.
bool libraryRename(const LibraryEntry& entry, const QString& newFileName, bool* exists,
                   Failure* failure);

// The entry's bytes replaced by script; its cases stay.
bool libraryUpdate(const LibraryEntry& entry, QByteArrayView script, Failure* failure);

// An entry as bytes in memory, to put back after a removal.
struct LibraryKept {
    QString fileName;
    QByteArray script;
    bool hasCases = false;
    std::vector<std::pair<QByteArray, QByteArray>> cases; // file name, bytes
};

// The entry read whole; false when any of it cannot be read.
bool libraryKeep(const LibraryEntry& entry, LibraryKept* kept, Failure* failure);

// The kept entry written back into folder, byte for byte. Refused (false, *exists) when its name
// is taken.
bool libraryRestore(const QString& folder, const LibraryKept& kept, bool* exists, Failure* failure);

} // namespace ruvex
