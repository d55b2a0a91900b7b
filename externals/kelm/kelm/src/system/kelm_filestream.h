// kelm::TFileStream: the byte stream over a file, and a scratch-file stream that deletes its
// file when destroyed.
#pragma once

#include "system/kelm_filehandle.h"
#include "data/kelm_stream.h"
#include "base/kelm_string.h"

#include <cstdint>
#include <memory>

namespace kelm {

class TFileStream : public TStream
{
public:
    TFileStream() = default;
    // Opens at once; throws kelm::WinApiException "Failed to open file '%0'".
    TFileStream(const String& path, std::uint32_t mode);
    // The copy reopens the file (FileHandle's copy) and starts at position 0.
    TFileStream(const TFileStream& other);
    TFileStream& operator=(const TFileStream&) = delete;

    bool seek(std::int64_t offset, int origin) override;
    void read(void* buffer, std::size_t count) override;
    void write(const void* buffer, std::size_t count) override;
    std::int64_t size() const override;
    std::int64_t position() const override;
    void flush() override;
    bool isOpen() const override;
    void close() override;
    std::unique_ptr<TStream> clone() const override;

    FileHandle& handle() { return m_handle; }
    const FileHandle& handle() const { return m_handle; }

protected:
    FileHandle m_handle;
};

// The host program's name of the file stream.
using FileStream = TFileStream;

// A scratch file opened with mode 0xED; the file is deleted when the stream is destroyed.
class TempFileStream : public TFileStream
{
public:
    explicit TempFileStream(const String& path);
    ~TempFileStream() override;
    TempFileStream(const TempFileStream&) = delete;

    // Throws "Can't clone a temporary file stream".
    std::unique_ptr<TStream> clone() const override;

    const String& path() const { return m_path; }

private:
    String m_path;
};

} // namespace kelm
