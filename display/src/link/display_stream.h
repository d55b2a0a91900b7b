// The data source or sink of a display transfer: a byte stream with the size of the whole
// transfer, which the driver service thread reads or writes a chunk at a time while the GUI
// thread asks its position for the progress, or closes it to abort the transfer (the next
// chunk then fails with code 1: closing is the abort, no flag is polled).
#pragma once

#include "document/setup_displayerror.h"

#include "base/kelm_string.h"
#include "system/kelm_filestream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Display {

class Stream
{
public:
    // Over a byte stream the caller keeps alive for the life of this object (a memory
    // stream); the file streams below own theirs. The size starts at 0.
    Stream(kelm::TStream* stream, kelm::String name);
    virtual ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // A file path, or the name a firmware image's model and version are read from.
    const kelm::String& name() const { return m_name; }

    // Every operation below holds the stream's mutex for its whole duration.
    std::int64_t size() const;
    void setSize(std::int64_t size);
    // 0 once closed.
    std::int64_t position() const;
    // size minus position; 0 once closed.
    std::int64_t remaining() const;
    // Exactly length bytes. Code 1 (no message) once closed; code 5 with the stream error's
    // text when the read fails (a read past the end is one).
    Error read(void* buffer, std::size_t length);
    // Code 1 once closed; code 6 with the stream error's text when the write fails.
    Error write(const void* data, std::size_t length);
    // Closes the underlying stream and lets go of it; a second close does nothing.
    void close();
    bool isClosed() const;

protected:
    // For subclasses whose stream is a member, made after this base.
    void attach(kelm::TStream* stream);

private:
    mutable std::mutex m_mutex;
    kelm::TStream* m_stream;
    kelm::String m_name;
    std::int64_t m_size = 0;
};

using StreamPtr = std::shared_ptr<Stream>;

// A stream that owns the file it reads or writes.
class FileStream : public Stream
{
public:
    // Throws the file stream's "Failed to open file '%0'".
    FileStream(const kelm::String& path, std::uint32_t mode, kelm::String name);
    ~FileStream() override;

protected:
    const kelm::TFileStream& file() const { return m_file; }

private:
    kelm::TFileStream m_file;
};

// An existing file, opened for reading while others may read, write or delete it; the size
// is the file's.
class FileReadStream final : public FileStream
{
public:
    FileReadStream(const kelm::String& path, kelm::String name);
};

// A file created, or emptied, for writing; the size is the file's (0) until the download
// that fills it sets it.
class FileWriteStream final : public FileStream
{
public:
    explicit FileWriteStream(const kelm::String& path);
};

// Both throw the file stream's "Failed to open file '%0'" when the file cannot be opened.
StreamPtr makeFileReadStream(const kelm::String& path, const kelm::String& name);
StreamPtr makeFileWriteStream(const kelm::String& path);

} // namespace Display
