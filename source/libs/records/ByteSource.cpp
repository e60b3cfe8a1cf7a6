#include "libs/records/ByteSource.h"

#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace Records {

bool MemoryByteSource::ReadAt(std::int64_t position, void* data, std::size_t length)
{
    if (position < 0 || static_cast<std::uint64_t>(position) > m_Size)
        return false;
    const std::size_t at = static_cast<std::size_t>(position);
    const std::size_t available = m_Size - at;
    const std::size_t taken = length < available ? length : available;
    if (taken > 0)
        std::memcpy(data, m_pData + at, taken);
    return taken == length;
}

FileByteSource::~FileByteSource()
{
    Close();
}

void FileByteSource::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_Size = 0;
    m_Position = 0;
}

bool FileByteSource::Open(const std::string& path)
{
    Close();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file); // a folder opens for reading too, but reads nothing
        return false;
    }
    m_pFile = file;
    m_Size = static_cast<std::int64_t>(info.st_size);
    m_Position = 0;
    return true;
}

bool FileByteSource::ReadAt(std::int64_t position, void* data, std::size_t length)
{
    if (!m_pFile || position < 0)
        return false;
    if (position != m_Position) {
        if (fseeko(m_pFile, static_cast<off_t>(position), SEEK_SET) != 0) {
            m_Position = -1;
            return false;
        }
        m_Position = position;
    }
    const std::size_t got = length > 0 ? std::fread(data, 1, length, m_pFile) : 0;
    m_Position += static_cast<std::int64_t>(got);
    if (got != length)
        std::clearerr(m_pFile); // the end is no lasting state: a later read elsewhere goes on
    return got == length;
}

} // namespace Records
