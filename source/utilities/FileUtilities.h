#ifndef UTILITIES_FILEUTILITIES_H
#define UTILITIES_FILEUTILITIES_H

// Listing, copying and removing files. Every operation is done by the
// program itself on the file system; no name ever passes through a command
// line, so blanks, quotes, '$', ';' or '*' in a name are just characters.
// The functions share nothing: any thread may call them.

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

// Empties `names`, then appends, sorted by name, the non-empty regular files
// of the directory matching the filter (wildcards such as "*.vdb"; no hidden
// files), as names or, with fullPaths, as directoryPath + name. When `sizes`
// is given their sizes are appended to it (it is not emptied).
void ListFilesInDirectory(const QString& directoryPath, QStringList& names,
                          const QString& filter, QList<int>* sizes, bool fullPaths);

// Copies one file, or every file of a directory whose name matches the
// wildcard pattern of the source's last part ('*', '?', "[...]"), into the
// target (a directory; or a file path for a single source). Existing files
// are overwritten. True only when every file was copied; a pattern that
// matches nothing gives false. A source that exists as a file is copied as
// that one file even when its name holds wildcard characters.
bool CopyFilePattern(const QString& source, const QString& target);
// The name other parts of the program use for the same copy.
inline bool CopyFileByShell(const QString& source, const QString& target)
{
    return CopyFilePattern(source, target);
}

bool IsDirectory(const QString& path);

// Creates every missing directory of the directory's absolute path.
void MakePath(const QDir& directory);

// Copies the entries of the source whose names do not begin with '.' into the
// target (created when missing), recursively, overwriting files and merging
// directories. False when the source is missing, holds no such entry, or a
// copy fails. Links, to files or folders, are left out.
bool CopyDirectoryContents(const QDir& source, const QDir& target);

// Copies the file into the directory (created when missing) under its own name.
bool CopyFileToDirectory(const QFileInfo& file, const QDir& directory);
// Copies the file to the target path (its directory created when missing).
bool CopyFile(const QFileInfo& file, const QFileInfo& target);

// True when the path lies on the data card but writing it would reach a
// file off the card: the file or one of its folders is a link leading out.
// Every writer that replaces a file on the card asks this first (a file
// replaced through a link replaces the link's target).
bool WriteWouldLeaveCard(const std::string& path);

// True when the directory (or file) is gone afterwards.
bool RemoveDirectory(const QDir& directory);
bool RemoveFile(const QFileInfo& file);

#endif
