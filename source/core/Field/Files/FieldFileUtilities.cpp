#include "core/Field/Files/FieldFileUtilities.h"

#include "platform/Card.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>

#include "utilities/Md5.h"

namespace {

std::string Resolved(const QString& path)
{
    return Platform::Card::ResolveCase(QFile::encodeName(path).toStdString());
}

} // namespace

bool RenameFileReplacing(const QString& source, const QString& target)
{
    const std::string from = Resolved(source);
    struct stat info;
    if (from.empty() || ::stat(from.c_str(), &info) != 0)
        return false;
    // A target stored with other letter case is the same file on FAT.
    const std::string to = Resolved(target);
    if (to.empty() || !Platform::Card::WriteAllowed(from) || !Platform::Card::WriteAllowed(to))
        return false;
    // rename(2) replaces an existing target atomically; a target that cannot
    // be replaced (a folder, no permission) leaves both files in place.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

int FileSize(const QString& path)
{
    const std::string real = Resolved(path);
    struct stat info;
    if (real.empty() || ::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return info.st_size > INT_MAX ? INT_MAX : static_cast<int>(info.st_size);
}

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

void RemoveTabsAndLineBreaks(QString& text)
{
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
}
