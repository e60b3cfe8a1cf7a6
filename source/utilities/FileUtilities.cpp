/*
 * Lists, copies and removes files with Qt's file classes, and uses realpath to see where links
 * lead. Every copy, whether of one file, a pattern or a tree, ends in CopyBytes, which asks
 * WriteWouldLeaveCard about the target before touching it. CopyOneFile makes the target's folder
 * first, while CopyTree makes folders as it descends and calls CopyBytes directly. MakePath gives
 * no result, so its callers learn of a failure by asking for the folder again or by the copy
 * failing.
 */
#include "utilities/FileUtilities.h"

#include "platform/Card.h"
#include "utilities/ProgramLog.h"

#include <QFile>
#include <QSaveFile>

#include <climits>
#include <cstdlib>

namespace {

bool HasWildcards(const QString& name)
{
    return name.contains('*') || name.contains('?') || name.contains('[');
}

// The real location of a path: of the file when it exists, else of its
// folder with the name added; empty when neither can be resolved.
std::string RealLocation(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, so it must be released with free.
    // It fails when any part of the path is missing.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    // Only the last part may be missing. For "/x/link/new", with link leading to "/y" and no file
    // new there, the folder resolves to "/y" and the result is "/y/new".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string resolved(real);
    std::free(real);
    return resolved + path.substr(slash);
}

// Copies the bytes of source to target through a temporary file in the
// target's directory, renamed over the target at the end: an existing
// target is replaced whole or not at all.
bool CopyBytes(const QString& source, const QString& target)
{
    if (WriteWouldLeaveCard(QFile::encodeName(target).toStdString())) {
        CProgramLog::Log(eLogError, "Copy to %s refused: it is a link off the data card", qPrintable(target));
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile discards its temporary file unless commit succeeds, so each early return below
    // leaves the old target in place.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[65536];
    for (;;) {
        // A negative count is a read error and 0 is the end of the file. Taking the first for the
        // second would commit a truncated copy.
        const qint64 got = in.read(buffer, sizeof(buffer));
        if (got < 0) {
            out.cancelWriting();
            return false;
        }
        if (got == 0)
            break;
        if (out.write(buffer, got) != got) {
            out.cancelWriting();
            return false;
        }
    }
    // The rename happens here, so the copy counts as done only when commit returns true.
    if (!out.commit())
        return false;
    // The result is not used: a target that refuses the permissions still counts as copied.
    QFile::setPermissions(target, in.permissions());
    return true;
}

void LogCopyFailed(const QString& source, const QString& target)
{
    CProgramLog::Log(eLogError, "Copy cmd failed: \"%s\"",
                     qPrintable(QFileInfo(source).absoluteFilePath() + ' '
                                + QFileInfo(target).absoluteFilePath()));
}

// One file into a file path, making its directory; no message.
bool CopyOneFile(const QString& source, const QString& target)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists() || sourceInfo.isDir())
        return false;
    const QDir targetDirectory = QFileInfo(target).absoluteDir();
    // A folder that can't be made is not reported from here; CopyBytes then fails to open its
    // output and returns false.
    if (!targetDirectory.exists())
        MakePath(targetDirectory);
    return CopyBytes(sourceInfo.absoluteFilePath(), target);
}

// The entries of a directory that are copied: names not beginning with '.'.
QFileInfoList CopiedEntries(const QDir& directory)
{
    // Hidden lets dot names into this list and System lets in broken links; CopyTree's own test
    // drops both.
    return directory.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                                       | QDir::System,
                                   QDir::Name);
}

// Goes on after a failure, so one bad file costs only itself and the result is false at the end.
// stopAt is the canonical path of the topmost target and is handed down unchanged. copiedAny is
// shared by all levels and set before the attempt: it tells that something was found to copy, even
// an empty folder, not that it succeeded.
bool CopyTree(const QDir& source, const QDir& target, const QString& stopAt, bool& copiedAny)
{
    bool ok = true;
    for (const QFileInfo& entry : CopiedEntries(source)) {
        // A link is never followed, to a file or a folder: a copy reads
        // nothing outside the tree it copies.
        if (entry.fileName().startsWith('.') || entry.isSymLink())
            continue;
        const QString destination = target.absoluteFilePath(entry.fileName());
        // When "/a" is copied into "/a/b", the entry b has the canonical path stopAt and is
        // skipped; without that the copy would keep descending into what it has just made.
        if (entry.isDir()) {
            // Never into itself (a target inside the source), never along a
            // link that may lead back up the tree.
            if (entry.isSymLink() || entry.canonicalFilePath() == stopAt)
                continue;
            copiedAny = true;
            QDir sub(destination);
            if (!sub.exists())
                MakePath(sub);
            // Without the folder its whole subtree is skipped, but the entries beside it are still
            // copied.
            if (!sub.exists()) {
                ok = false;
                continue;
            }
            if (!CopyTree(QDir(entry.absoluteFilePath()), sub, stopAt, copiedAny))
                ok = false;
        } else {
            copiedAny = true;
            if (!CopyBytes(entry.absoluteFilePath(), destination))
                ok = false;
        }
    }
    return ok;
}

} // namespace

bool WriteWouldLeaveCard(const std::string& path)
{
    if (path.empty() || !Platform::Card::IsOnCard(path))
        return false;
    const std::string real = RealLocation(path);
    // The mount point is resolved as well, because a resolved path can only be compared with a
    // card path that has its own links resolved.
    const std::string card = RealLocation(Platform::Card::MountPoint());
    if (real.empty() || card.empty())
        return false; // nothing of it exists yet: nothing to follow
    // The slash is part of the comparison: with the card at "/mnt/card", "/mnt/card2/f" differs
    // from "/mnt/card/" at the tenth character and counts as off the card.
    return real != card && real.compare(0, card.size() + 1, card + "/") != 0;
}

void ListFilesInDirectory(const QString& directoryPath, QStringList& names,
                          const QString& filter, QList<int>* sizes, bool fullPaths)
{
    // Emptied before the checks, so a missing directory gives an empty list. Sizes line up with
    // names by index only if the caller passes an empty size list.
    names.clear();
    if (directoryPath.isEmpty())
        return;
    const QDir directory(directoryPath);
    if (!directory.exists())
        return;
    QString prefix = directoryPath;
    if (!prefix.endsWith('/'))
        prefix += '/';

    // One filter, never split at blanks or ';'.
    const QStringList filters = filter.isEmpty() ? QStringList() : QStringList{filter};
    // Case counts: "*.vdb" does not match "A.VDB".
    const QStringList found =
        directory.entryList(filters, QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString& name : found) {
        const QFileInfo info(prefix + name);
        // A file that vanished since the listing also gets size 0 and is left out, like an empty
        // one.
        const qint64 size = info.isFile() ? info.size() : 0;
        if (size == 0)
            continue;
        names.append(fullPaths ? prefix + name : name);
        // Sizes are capped to fit an int: 3000000000 bytes are listed as 2147483647.
        if (sizes)
            sizes->append(size > INT_MAX ? INT_MAX : static_cast<int>(size));
    }
}

bool CopyFilePattern(const QString& source, const QString& target)
{
    const QFileInfo sourceInfo(source);
    const QString pattern = sourceInfo.fileName();

    // A plain name that does not exist also comes this way, and CopyOneFile then returns false for
    // it.
    if (sourceInfo.isFile() || !HasWildcards(pattern)) {
        const QFileInfo targetInfo(target);
        // A trailing slash marks a directory that need not exist yet: "a.txt" to "/x/new/" becomes
        // "/x/new/a.txt", while "/x/new" without such a directory becomes a file called new.
        const QString destination = (targetInfo.isDir() || target.endsWith('/'))
                                        ? QDir(target).absoluteFilePath(sourceInfo.fileName())
                                        : target;
        return CopyOneFile(source, destination);
    }

    const QDir sourceDirectory = sourceInfo.absoluteDir();
    if (!sourceDirectory.exists())
        return false;
    const QStringList matches =
        sourceDirectory.entryList(QStringList{pattern}, QDir::Files | QDir::CaseSensitive,
                                  QDir::Name);
    if (matches.isEmpty())
        return false;
    const QDir targetDirectory(target);
    bool ok = true;
    // The remaining matches are still copied after one fails. CopyOneFile makes the target
    // directory when the first match needs it.
    for (const QString& name : matches) {
        if (!CopyOneFile(sourceDirectory.absoluteFilePath(name), targetDirectory.absoluteFilePath(name)))
            ok = false;
    }
    return ok;
}

bool IsDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Works from the top down, since mkdir makes one level only: "/a/b/c" is tried as "/a", "/a/b",
// then "/a/b/c". A failed level is logged and the walk continues, so the deeper levels usually
// fail and log too.
void MakePath(const QDir& directory)
{
    const QString absolute = QDir::cleanPath(directory.absolutePath());
    const QStringList parts = absolute.split('/', Qt::SkipEmptyParts);
    QString current = absolute.startsWith('/') ? QString("/") : QString();
    for (const QString& part : parts) {
        const QString next = current.isEmpty() || current.endsWith('/') ? current + part
                                                                        : current + '/' + part;
        if (!QFileInfo(next).isDir()) {
            if (!QDir().mkdir(next))
                CProgramLog::Log(eLogError, "Error making dir: %s", qPrintable(part));
        }
        current = next;
    }
}

bool CopyDirectoryContents(const QDir& source, const QDir& target)
{
    if (!source.exists())
        return false;
    if (!target.exists())
        MakePath(target);
    bool copiedAny = false;
    // The target must exist before this point, because canonicalFilePath is empty for a missing
    // path and CopyTree would have nothing to stop at.
    const bool ok = target.exists()
                    && CopyTree(source, QDir(target.absolutePath()),
                                QFileInfo(target.absolutePath()).canonicalFilePath(), copiedAny);
    if (!ok || !copiedAny) {
        LogCopyFailed(source.absolutePath(), target.absolutePath());
        return false;
    }
    return true;
}

bool CopyFileToDirectory(const QFileInfo& file, const QDir& directory)
{
    // A missing source returns false without a log line; only a copy that was tried and failed is
    // logged.
    if (!file.exists() || file.isDir())
        return false;
    const QString destination = directory.absoluteFilePath(file.fileName());
    if (!CopyOneFile(file.absoluteFilePath(), destination)) {
        LogCopyFailed(file.absoluteFilePath(), destination);
        return false;
    }
    return true;
}

bool CopyFile(const QFileInfo& file, const QFileInfo& target)
{
    if (!file.exists() || file.isDir())
        return false;
    if (!CopyOneFile(file.absoluteFilePath(), target.absoluteFilePath())) {
        LogCopyFailed(file.absoluteFilePath(), target.absoluteFilePath());
        return false;
    }
    return true;
}

bool RemoveDirectory(const QDir& directory)
{
    if (!directory.exists())
        return true;
    QDir doomed(directory.absolutePath());
    // A failure can leave the directory partly emptied, as what was deleted before it is not
    // restored.
    if (!doomed.removeRecursively()) {
        CProgramLog::Log(eLogError, "Delete cmd failed: \"%s\"", qPrintable(directory.absolutePath()));
        return false;
    }
    return true;
}

bool RemoveFile(const QFileInfo& file)
{
    const QString path = file.absoluteFilePath();
    // A dangling link is removed too; a name that is not there is already gone.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    // isDir follows links, so a link to a directory is refused and logged just like a directory.
    if (QFileInfo(path).isDir() || !QFile::remove(path)) {
        CProgramLog::Log(eLogError, "Delete cmd failed: \"%s\"", qPrintable(path));
        return false;
    }
    return true;
}
