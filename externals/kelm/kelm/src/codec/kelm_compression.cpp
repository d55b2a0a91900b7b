/*
 * Compresses a memory block into a vector with zlib, and opens and closes zip archives with
 * minizip. Compression takes input in slices and drains output through one fixed chunk, appending
 * only the bytes produced. The archive writer owns a single handle, null while nothing is open.
 */
#include "codec/kelm_compression.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace kelm {

namespace {

constexpr std::size_t ChunkSize = 131072;

// Releases the compressor on every way out, a failed allocation of the output included.
struct DeflateStream
{
    // Must precede ready, whose initialiser uses it; zlib also keeps a pointer back to it, so it
    // cannot be moved.
    z_stream stream{};
    bool ready = deflateInit(&stream, Z_BEST_COMPRESSION) == Z_OK;

    ~DeflateStream()
    {
        if (ready)
            deflateEnd(&stream);
    }
};

} // namespace

bool deflateToBuffer(const void* bytes, std::size_t length, std::vector<std::uint8_t>& out)
{
    out.clear();
    DeflateStream compressor;
    if (!compressor.ready)
        return false;
    z_stream& stream = compressor.stream;

    std::vector<std::uint8_t> chunk(ChunkSize);
    // zlib counts input in 32-bit units: larger inputs go in slices.
    auto* next = static_cast<Bytef*>(const_cast<void*>(bytes));
    std::size_t remaining = length;
    int status = Z_OK;
    // Runs once even for empty input, which still needs Z_FINISH to give a complete stream.
    do {
        const std::size_t slice = std::min<std::size_t>(remaining, UINT_MAX);
        stream.next_in = next;
        stream.avail_in = static_cast<uInt>(slice);
        next += slice;
        remaining -= slice;
        const int flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full chunk may mean more output is pending, so deflate repeats until it leaves room.
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            status = deflate(&stream, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (remaining > 0);
    if (status != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

ZipWriter::~ZipWriter()
{
    close();
}

bool ZipWriter::open(const String& path)
{
    close();
    m_handle = zipOpen64(path.toUtf8().c_str(), APPEND_STATUS_CREATE);
    return m_handle != nullptr;
}

bool ZipWriter::close()
{
    if (m_handle == nullptr)
        return true;
    const int status = zipClose(static_cast<zipFile>(m_handle), nullptr);
    // Cleared whatever the status, as zipClose frees the handle even on failure.
    m_handle = nullptr;
    return status == ZIP_OK;
}

} // namespace kelm
