#ifndef LIBS_RECORDS_BYTESOURCE_H
#define LIBS_RECORDS_BYTESOURCE_H

// Where a record decoder takes its bytes from: a fixed number of bytes read
// at any position. The decoders keep their own read position, so a source
// needs no notion of one; the program's readers hand them an open file,
// the tests a buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Records {

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The number of bytes the source holds.
    virtual std::int64_t Size() const = 0;
    // Copies length bytes from position on into data: false when not all of
    // them are there (data then holds what was).
    virtual bool ReadAt(std::int64_t position, void* data, std::size_t length) = 0;
};

// Bytes in memory, not copied: they must outlive the source.
class MemoryByteSource : public ByteSource
{
public:
    MemoryByteSource(const void* data, std::size_t size) : m_pData(static_cast<const std::uint8_t*>(data)), m_Size(size)
    {
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(m_Size); }
    bool ReadAt(std::int64_t position, void* data, std::size_t length) override;

private:
    const std::uint8_t* m_pData;
    std::size_t m_Size;
};

// A regular file, read through the C library's buffered stream: reads that
// follow each other, as a decoder's records do, cost no seek.
class FileByteSource : public ByteSource
{
public:
    FileByteSource() = default;
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    // False when path is not a regular file that can be read.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_pFile != nullptr; }
    void Close();
    std::int64_t Size() const override { return m_Size; }
    bool ReadAt(std::int64_t position, void* data, std::size_t length) override;

private:
    std::FILE* m_pFile = nullptr;
    std::int64_t m_Size = 0;
    std::int64_t m_Position = 0; // of the stream, -1 when unknown
};

} // namespace Records

#endif
