/*
 * Keeps a folder of scripts in which an entry is a regular file plus, optionally, a cases folder
 * whose path casesFolderOf derives from the file's. Adding, adding a chain and restoring all end
 * in entryWrite, which refuses a taken name and writes the cases before the script. Removing and
 * renaming also handle the cases first, so the script file is the last thing to appear, move or
 * go. A refusal comes back as false with *exists set and failure untouched; other errors are
 * described in failure. Nothing is cached: each call works on the disk as it finds it.
 */
#include "run/scriptlibrary.h"

#include "run/chainfile.h"

#include "core/safewrite.h"
#include "run/cases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvex {

namespace {

const QString CasesSuffix = QStringLiteral(".cases");

// The regular files of the folder, by their names as bytes; false when it cannot be read.
bool regularFilesOf(const QByteArray& folder, std::vector<QByteArray>* names, Failure* failure) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        failureSetCode(failure, Failure::Kind::Read, QFile::decodeName(folder), errno);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat st {};
        // The link itself is examined, not its target, so a symbolic link is left out even when it
        // points to a regular file. A file that vanishes after readdir named it is skipped without
        // an error.
        if (name != "." && name != ".." &&
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            names->push_back(name);
    }
    ::closedir(dir);
    return true;
}

} // namespace

QString libraryFolderOf(const QString& appDir) {
    return QDir(appDir).filePath(QStringLiteral("library"));
}

std::optional<std::vector<LibraryEntry>> libraryList(const QString& folder, Failure* failure) {
    std::vector<LibraryEntry> entries;
    const QByteArray bytes = QFile::encodeName(folder);
    // A folder not yet made is an empty library, not an error. Other access errors go on to
    // opendir, which reports them.
    if (::access(bytes.constData(), F_OK) != 0 && errno == ENOENT)
        return entries;
    std::vector<QByteArray> names;
    if (!regularFilesOf(bytes, &names, failure))
        return std::nullopt;
    for (const QByteArray& name : names) {
        const QString fileName = QFile::decodeName(name);
        if (!fileName.startsWith(u'.'))
            entries.push_back({fileName, QDir(folder).filePath(fileName)});
    }
    // readdir gives no useful order. QString's < compares code units, so case counts: "B.sed"
    // comes before "a.sed".
    std::sort(entries.begin(), entries.end(),
              [](const LibraryEntry& a, const LibraryEntry& b) { return a.fileName < b.fileName; });
    return entries;
}

bool isLibraryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/'))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString libraryFileName(const QString& name, const QString& scriptPath) {
    // suffix() is what follows the last dot: "x" with "a.tar.gz" becomes "x.gz". A name such as
    // "v1.2" already has the suffix "2" and is returned as it is.
    const QString suffix = QFileInfo(scriptPath).suffix();
    if (suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + u'.' + suffix;
}

namespace {

// A cases folder standing alone also makes the name taken; otherwise a new script would pick up
// cases that are not its own.
bool isTaken(const QByteArray& path) {
    return ::access(path.constData(), F_OK) == 0 ||
           ::access(casesFolderOf(path).constData(), F_OK) == 0;
}

// A new entry from bytes: the cases first, as an entry is listed only once all of it is there.
bool entryWrite(const QString& folder, const QString& fileName, QByteArrayView script,
                const LibraryKept& cases, bool* exists, Failure* failure) {
    *exists = false;
    if (!QDir().mkpath(folder)) {
        failureSetCode(failure, Failure::Kind::Write, folder, errno);
        return false;
    }
    const QString target = QDir(folder).filePath(fileName);
    const QByteArray targetBytes = QFile::encodeName(target);
    if (isTaken(targetBytes)) {
        *exists = true;
        return false;
    }
    if (cases.hasCases) {
        const QByteArray to = casesFolderOf(targetBytes);
        // mkdir fails on an existing folder, so cases are never mixed into one that appeared after
        // the isTaken check. With hasCases set and no files, the empty folder is still made.
        if (::mkdir(to.constData(), 0777) != 0) {
            failureSetCode(failure, Failure::Kind::Write, QFile::decodeName(to), errno);
            return false;
        }
        for (const auto& [name, bytes] : cases.cases)
            if (!fileWriteSafe(to + '/' + name, bytes, failure, Durability::OnDisk, {}))
                return false;
    }
    return fileWriteSafe(target, script, failure);
}

// The regular files of the cases folder beside path, read whole.
bool casesRead(const QByteArray& path, LibraryKept* kept, Failure* failure) {
    const QByteArray from = casesFolderOf(path);
    std::vector<QByteArray> names;
    Failure ignored;
    // A script with no cases folder is ordinary, so this failure is dropped and hasCases stays
    // false. Files are appended to kept->cases, so callers pass a kept that holds none yet.
    kept->hasCases = regularFilesOf(from, &names, &ignored);
    for (const QByteArray& name : names) {
        QByteArray bytes;
        if (!bytesFileRead(from + '/' + name, &bytes, failure))
            return false;
        kept->cases.emplace_back(name, bytes);
    }
    return true;
}

} // namespace

bool libraryAdd(const QString& folder, const QString& fileName, QByteArrayView script,
                const QString& scriptPath, bool* exists, Failure* failure) {
    *exists = false;
    LibraryKept cases;
    // A script without a file has an empty path and brings no cases. Reading comes before any
    // writing, so a case that cannot be read leaves the library as it was.
    if (!scriptPath.isEmpty() && !casesRead(QFile::encodeName(scriptPath), &cases, failure))
        return false;
    return entryWrite(folder, fileName, script, cases, exists, failure);
}

namespace {

// The chain file of an entry: its scripts' files are not in the library, their bytes are.
std::optional<QByteArray> entryChainText(const Chain& chain, Failure* failure,
                                         const QString& path) {
    // Work on a copy: the caller's chain keeps its steps' file names.
    Chain inlined = chain;
    for (ChainStep& step : inlined.steps)
        step.scriptFile.clear();
    std::optional<QByteArray> text = chainText(inlined, QString());
    if (!text)
        failureSet(failure, Failure::Kind::Write, path);
    return text;
}

} // namespace

bool libraryAddChain(const QString& folder, const QString& fileName, const Chain& chain,
                     const QString& chainPath, bool* exists, Failure* failure) {
    *exists = false;
    const std::optional<QByteArray> text =
        entryChainText(chain, failure, QDir(folder).filePath(fileName));
    // chainPath serves only to find the cases; the script bytes come from the chain in memory.
    return text && libraryAdd(folder, fileName, *text, chainPath, exists, failure);
}

bool libraryUpdateChain(const LibraryEntry& entry, const Chain& chain, Failure* failure) {
    const std::optional<QByteArray> text = entryChainText(chain, failure, entry.path);
    return text && libraryUpdate(entry, *text, failure);
}

bool libraryRename(const LibraryEntry& entry, const QString& newFileName, bool* exists,
                   Failure* failure) {
    *exists = false;
    const QByteArray from = QFile::encodeName(entry.path);
    const QByteArray to = QFile::encodeName(QFileInfo(entry.path).dir().filePath(newFileName));
    // An unchanged name must succeed here, as isTaken below would find the entry itself and
    // refuse.
    if (from == to)
        return true;
    // rename() replaces an existing file without asking, so this check is what protects another
    // entry.
    if (isTaken(to)) {
        *exists = true;
        return false;
    }
    // The cases first; put back when the script cannot follow.
    const QByteArray casesFrom = casesFolderOf(from);
    const bool hasCases = ::access(casesFrom.constData(), F_OK) == 0;
    if (hasCases && ::rename(casesFrom.constData(), casesFolderOf(to).constData()) != 0) {
        failureSetCode(failure, Failure::Kind::Write, QFile::decodeName(casesFrom), errno);
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        // Recorded before the cases are moved back, as that second rename may change errno.
        failureSetCode(failure, Failure::Kind::Write, entry.path, errno);
        if (hasCases)
            ::rename(casesFolderOf(to).constData(), casesFrom.constData());
        return false;
    }
    return true;
}

bool libraryUpdate(const LibraryEntry& entry, QByteArrayView script, Failure* failure) {
    return fileWriteSafe(entry.path, script, failure);
}

bool libraryKeep(const LibraryEntry& entry, LibraryKept* kept, Failure* failure) {
    *kept = LibraryKept{};
    kept->fileName = entry.fileName;
    const QByteArray path = QFile::encodeName(entry.path);
    // The script is read first, then its cases; when either fails, kept may be partly filled and
    // is not fit for libraryRestore.
    return bytesFileRead(path, &kept->script, failure) && casesRead(path, kept, failure);
}

bool libraryRestore(const QString& folder, const LibraryKept& kept, bool* exists,
                    Failure* failure) {
    // kept is passed twice: its script as the bytes to write, and itself for the cases.
    return entryWrite(folder, kept.fileName, kept.script, kept, exists, failure);
}

bool libraryRemove(const LibraryEntry& entry, Failure* failure) {
    const QByteArray path = QFile::encodeName(entry.path);
    const QByteArray cases = casesFolderOf(path);
    std::vector<QByteArray> names;
    Failure ignored;
    if (regularFilesOf(cases, &names, &ignored)) {
        // A file already gone counts as removed. Any other error stops before the script is
        // touched, so the entry stays listed and the removal can be tried again.
        for (const QByteArray& name : names)
            if (::unlink((cases + '/' + name).constData()) != 0 && errno != ENOENT) {
                failureSetCode(failure, Failure::Kind::Write, QFile::decodeName(cases), errno);
                return false;
            }
        ::rmdir(cases.constData());
    }
    if (::unlink(path.constData()) != 0 && errno != ENOENT) {
        failureSetCode(failure, Failure::Kind::Write, entry.path, errno);
        return false;
    }
    return true;
}

} // namespace ruvex
