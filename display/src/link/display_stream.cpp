/*
 * Puts a mutex and error codes around a byte stream, so that one thread can transfer while another
 * asks for progress or closes it. A null stream pointer is the closed state: each operation on the
 * stream tests it under the lock, and close sets it. The file classes open the file first, then
 * attach it to the base and take over its size.
 */
#include "link/display_stream.h"

#include "data/kelm_stream.h"
#include "data/kelm_streamerror.h"
#include "system/kelm_filehandle.h"

#include <utility>

namespace Display {

namespace {

constexpr std::uint32_t ReadMode = kelm::FileHandle::Read | kelm::FileHandle::Share;
constexpr std::uint32_t WriteMode = kelm::FileHandle::Write | kelm::FileHandle::Create;

} // namespace

Stream::Stream(kelm::TStream* stream, kelm::String name) : m_stream(stream), m_name(std::move(name)) {}

Stream::~Stream() = default;

void Stream::attach(kelm::TStream* stream)
{
    const std::lock_guard lock(m_mutex);
    m_stream = stream;
}

std::int64_t Stream::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_size;
}

void Stream::setSize(std::int64_t size)
{
    const std::lock_guard lock(m_mutex);
    m_size = size;
}

std::int64_t Stream::position() const
{
    const std::lock_guard lock(m_mutex);
    return m_stream != nullptr ? m_stream->position() : 0;
}

std::int64_t Stream::remaining() const
{
    const std::lock_guard lock(m_mutex);
    // Asks the underlying stream directly, because calling position() here would lock the
    // non-recursive mutex a second time. The result is signed: with the size still 0 and 100 bytes
    // written it is -100, so a writer sets the size first.
    return m_stream != nullptr ? m_size - m_stream->position() : 0;
}

// The lock is held through the whole transfer of the chunk, so a close from another thread waits
// for it and takes effect on the next one.
Error Stream::read(void* buffer, std::size_t length)
{
    const std::lock_guard lock(m_mutex);
    if (m_stream == nullptr)
        return Error{Error::Aborted, {}};
    try {
        m_stream->read(buffer, length);
    } catch (const kelm::EStreamError& e) {
        return Error{Error::FileReadError, e.message()};
    }
    return {};
}

Error Stream::write(const void* data, std::size_t length)
{
    const std::lock_guard lock(m_mutex);
    if (m_stream == nullptr)
        return Error{Error::Aborted, {}};
    try {
        // Only stream errors become a code; an exception of another type passes to the caller, and
        // the lock is released either way.
        m_stream->write(data, length);
    } catch (const kelm::EStreamError& e) {
        return Error{Error::FileWriteError, e.message()};
    }
    return {};
}

void Stream::close()
{
    const std::lock_guard lock(m_mutex);
    if (m_stream == nullptr)
        return;
    m_stream->close();
    m_stream = nullptr;
}

bool Stream::isClosed() const
{
    const std::lock_guard lock(m_mutex);
    return m_stream == nullptr;
}

// The base is built before m_file, so it starts with null and gets the pointer once the file is
// open. If opening throws, no object exists.
FileStream::FileStream(const kelm::String& path, std::uint32_t mode, kelm::String name)
    : Stream(nullptr, std::move(name)), m_file(path, mode)
{
    attach(&m_file);
}

FileStream::~FileStream() = default;

FileReadStream::FileReadStream(const kelm::String& path, kelm::String name) : FileStream(path, ReadMode, std::move(name))
{
    setSize(file().size());
}

// The path also serves as the stream's name.
FileWriteStream::FileWriteStream(const kelm::String& path) : FileStream(path, WriteMode, path)
{
    setSize(file().size());
}

StreamPtr makeFileReadStream(const kelm::String& path, const kelm::String& name)
{
    return std::make_shared<FileReadStream>(path, name);
}

StreamPtr makeFileWriteStream(const kelm::String& path)
{
    return std::make_shared<FileWriteStream>(path);
}

} // namespace Display
