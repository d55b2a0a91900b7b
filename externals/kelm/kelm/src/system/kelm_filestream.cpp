#include "system/kelm_filestream.h"

#include "base/kelm_exception.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"

namespace kelm {

namespace {

constexpr std::uint32_t TempFileMode = 0xED;

} // namespace

// ---- TFileStream

TFileStream::TFileStream(const String& path, std::uint32_t mode) : m_handle(path, mode)
{
}

TFileStream::TFileStream(const TFileStream& other) : TStream(other), m_handle(other.m_handle)
{
}

bool TFileStream::seek(std::int64_t offset, int origin)
{
    return m_handle.seek(offset, origin);
}

void TFileStream::read(void* buffer, std::size_t count)
{
    m_handle.read(buffer, count);
}

void TFileStream::write(const void* buffer, std::size_t count)
{
    m_handle.write(buffer, count);
}

std::int64_t TFileStream::size() const
{
    return m_handle.size();
}

std::int64_t TFileStream::position() const
{
    return m_handle.position();
}

void TFileStream::flush()
{
    m_handle.flush();
}

bool TFileStream::isOpen() const
{
    return m_handle.isOpen();
}

void TFileStream::close()
{
    m_handle.close();
}

std::unique_ptr<TStream> TFileStream::clone() const
{
    return std::make_unique<TFileStream>(*this);
}

// ---- TempFileStream

TempFileStream::TempFileStream(const String& path) : TFileStream(path, TempFileMode), m_path(path)
{
}

TempFileStream::~TempFileStream()
{
    try {
        if (PathExists(m_path))
            FileDelete(m_path);
        m_handle.close();
    } catch (...) {
        // nothing to report from a destructor
    }
}

std::unique_ptr<TStream> TempFileStream::clone() const
{
    throw Exception(L"Can't clone a temporary file stream");
}

} // namespace kelm
