#ifndef CORE_FIELD_FILES_FILEWRITES_H
#define CORE_FIELD_FILES_FILEWRITES_H

// The two ways the dBase and shapefile writers change the bytes of a file:
// a positioned write (one system call for the whole buffer, retried only
// for the part a short write left) and a cut to a size. Neither moves the
// file's read position.
//
// A file can be cut off by a pulled card or a power cut after any byte of
// any of these changes, so the writers order them: data first, then the
// counts and lengths in the headers that claim it (and, when a file
// shrinks, the header first, then the cut). An observer installed here
// sees every change, in order, before it is made; the crash-safety tests
// replay them byte by byte. Nothing installs one in the running program.

#include <QFile>
#include <QString>

namespace FieldFiles {

bool PositionedWrite(QFile& file, qint64 position, const void* data, qint64 length);
// The read beside it: all length bytes or false.
bool PositionedRead(QFile& file, qint64 position, void* data, qint64 length);
bool Cut(QFile& file, qint64 size);

// data is null for a cut; length is then the new size.
typedef void (*FileChangeObserver)(const QString& fileName, qint64 position, const char* data, qint64 length);
// Null removes it.
void SetFileChangeObserver(FileChangeObserver observer);

} // namespace FieldFiles

#endif
