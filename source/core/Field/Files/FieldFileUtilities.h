#ifndef CORE_FIELD_FILES_FIELDFILEUTILITIES_H
#define CORE_FIELD_FILES_FIELDFILEUTILITIES_H

// Small file helpers shared by the field's file code (the general file
// helpers of the utilities are in FileUtilities.h). Paths are real paths
// (already through Platform::Path); on the data card a name whose case
// differs from the stored file still finds it, as FAT does.

#include <QFile>
#include <QString>

// Renames source to target, replacing an existing target in one step (a power
// cut leaves either the old or the new target, never none). False when the
// source does not exist or the rename fails; then both files are as they were.
bool RenameFileReplacing(const QString& source, const QString& target);

// Size in bytes of an existing regular file, else 0.
int FileSize(const QString& path);

// MD5 digest (RFC 1321) of every byte of the file. False for a null path or a
// file that is missing or cannot be read.
bool ComputeFileMd5(const char* path, unsigned char digest[16]);

bool IsOpen(const QFile& file);

// Renames b.SHP, b.DBF and b.SHX of the folder to lower-case extensions
// (the shapefile reader looks for those), each through a temporary name of
// its own, since the card does not tell case apart. A lower-case name that
// already exists (a case-sensitive folder holding both) is never replaced:
// the upper-case file is then left as it is. False when a rename of an
// existing file failed; a failed second step renames the file back.
bool RepairShapefileExtensions(const QString& folder, const QString& baseName);

// The shapefile of a coverage layer in its event folder: "Coverage.shp" for
// the first layer (index 0), "Coverage<index>.shp" for the others.
QString CoverageFileName(int layerIndex);

// Removes every tab, carriage return and line feed.
void RemoveTabsAndLineBreaks(QString& text);

#endif
