/*
 * Renames, measures and hashes single files, repairs shapefile names and builds or tidies short
 * strings. Renaming, sizing and hashing first pass the path through Platform::Card::ResolveCase
 * and then work on the name it returns. RepairShapefileExtensions depends on exact letter case
 * instead, so it compares against the folder's own listing and moves files with QFile::rename. No
 * state is kept between calls, and failures come back as false or 0.
 */
#include "core/Field/Files/FieldFileUtilities.h"

#include "platform/Card.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

#include "utilities/Md5.h"
#include "utilities/ProgramLog.h"

namespace {

// QFile::encodeName gives the byte form that stat and rename take. Callers test for an empty
// result before using it.
std::string Resolved(const QString& path)
{
    return Platform::Card::ResolveCase(QFile::encodeName(path).toStdString());
}

} // namespace

bool RenameFileReplacing(const QString& source, const QString& target)
{
    const std::string from = Resolved(source);
    struct stat info;
    // A missing source ends the call here, before the target is looked at.
    if (from.empty() || ::stat(from.c_str(), &info) != 0)
        return false;
    // A target stored with other letter case is the same file on FAT.
    const std::string to = Resolved(target);
    // Both names need write permission, since a rename changes the source's folder entry as well
    // as the target's.
    if (to.empty() || !Platform::Card::WriteAllowed(from) || !Platform::Card::WriteAllowed(to))
        return false;
    // rename(2) replaces an existing target atomically; a target that cannot
    // be replaced (a folder, no permission) leaves both files in place.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// A missing file, a folder and an empty file all give 0, so 0 does not tell whether the file
// exists.
int FileSize(const QString& path)
{
    const std::string real = Resolved(path);
    struct stat info;
    if (real.empty() || ::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    // Clamped because int cannot hold every size: 3221225472 bytes are reported as 2147483647.
    return info.st_size > INT_MAX ? INT_MAX : static_cast<int>(info.st_size);
}

// Streams the file through one fixed buffer, so memory use does not grow with its size: 40000
// bytes read in full chunks go in as 16384, 16384 and 7232. An empty file succeeds with the digest
// of no bytes. Where the result is false, digest is left untouched.
bool ComputeFileMd5(const char* path, unsigned char digest[16])
{
    if (!path || !digest)
        return false;
    QFile file(QString::fromStdString(Platform::Card::ResolveCase(path)));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    MD5_CTX context;
    MD5Init(&context);
    static const int kChunk = 16384;
    char buffer[kChunk];
    for (;;) {
        const qint64 got = file.read(buffer, kChunk);
        if (got <= 0)
            break;
        MD5Update(&context, reinterpret_cast<unsigned char*>(buffer), static_cast<unsigned int>(got));
    }
    MD5Final(digest, &context);
    file.close();
    return true;
}

bool IsOpen(const QFile& file)
{
    return file.isOpen();
}

// The characters are dropped, not replaced by a blank, so "a", CR, LF, "b" becomes "ab".
void RemoveTabsAndLineBreaks(QString& text)
{
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
}

namespace {

// A name in the folder that no entry has, in any case (the card's file
// system does not tell case apart).
QString FreeName(const QDir& folder, const QString& stem)
{
    // Hidden and system entries are listed too, since a name they hold is just as taken.
    const QStringList present = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = stem + QString::number(n) + QLatin1Char('_');
        const bool taken = std::any_of(present.begin(), present.end(), [&](const QString& name) {
            return name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            return candidate;
    }
    // All 1000 numbers are taken; the caller treats the empty name as a failed rename.
    return QString();
}

} // namespace

// The three extensions are handled independently: a failure is remembered in ok and the next one
// is still tried. A file that is absent or deliberately kept does not make the result false.
bool RepairShapefileExtensions(const QString& folderPath, const QString& baseName)
{
    const QDir folder(folderPath);
    bool ok = true;
    for (const char* ext : {"SHP", "DBF", "SHX"}) {
        const QString upper = baseName + QLatin1Char('.') + QLatin1String(ext);
        const QString lower = baseName + QLatin1Char('.') + QString::fromLatin1(ext).toLower();
        // Exact names as the folder holds them.
        const QStringList present = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        // This comparison is case-sensitive, so "b.Shp" is not matched and stays as it is.
        if (!present.contains(upper))
            continue;
        if (present.contains(lower)) {
            CProgramLog::Log(eLogWarning, "Import: \"%s\" kept, \"%s\" exists already",
                             upper.toLocal8Bit().constData(), lower.toLocal8Bit().constData());
            continue;
        }
        // For "Field.SHP" the stem is "Field.shp_" and the first candidate "Field.shp_0_".
        const QString temporary = FreeName(folder, baseName + QLatin1Char('.') + lower.right(3) + QLatin1Char('_'));
        if (temporary.isEmpty() || !QFile::rename(folder.filePath(upper), folder.filePath(temporary))) {
            CProgramLog::Log(eLogWarning, "Import: cannot rename \"%s\"", upper.toLocal8Bit().constData());
            ok = false;
            continue;
        }
        if (!QFile::rename(folder.filePath(temporary), folder.filePath(lower))) {
            CProgramLog::Log(eLogWarning, "Import: cannot rename \"%s\" to \"%s\"",
                             upper.toLocal8Bit().constData(), lower.toLocal8Bit().constData());
            // Without this step the data would stay under the temporary name, which neither lookup
            // above would find on a later run.
            QFile::rename(folder.filePath(temporary), folder.filePath(upper));
            ok = false;
        }
    }
    return ok;
}

// Negative indexes count as the first layer; index 3 gives "Coverage3.shp".
QString CoverageFileName(int layerIndex)
{
    return layerIndex <= 0 ? QStringLiteral("Coverage.shp") : QStringLiteral("Coverage%1.shp").arg(layerIndex);
}
