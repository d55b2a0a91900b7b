#include "codec/kelm_lzma.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelm {

namespace {

constexpr std::size_t BufferSize = 4096;

// Ends the coder however the pump leaves.
class LzmaCoder
{
public:
    LzmaCoder() = default;
    ~LzmaCoder() { lzma_end(&m_stream); }
    LzmaCoder(const LzmaCoder&) = delete;
    LzmaCoder& operator=(const LzmaCoder&) = delete;

    lzma_stream* get() { return &m_stream; }

private:
    lzma_stream m_stream = LZMA_STREAM_INIT;
};

bool hasMoreInput(const TStream& in)
{
    return in.position() < in.size();
}

void pump(lzma_stream& stream, TStream& in, TStream& out)
{
    std::array<std::uint8_t, BufferSize> input{};
    std::array<std::uint8_t, BufferSize> output{};
    lzma_action action = hasMoreInput(in) ? LZMA_RUN : LZMA_FINISH;
    stream.next_out = output.data();
    stream.avail_out = output.size();
    lzma_ret result = LZMA_OK;
    do {
        if (stream.avail_in == 0 && hasMoreInput(in)) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(BufferSize, in.size() - in.position()));
            in.read(input.data(), count);
            stream.next_in = input.data();
            stream.avail_in = count;
            if (!hasMoreInput(in))
                action = LZMA_FINISH;
        }
        result = lzma_code(&stream, action);
        if (stream.avail_out == 0 || result == LZMA_STREAM_END) {
            out.write(output.data(), output.size() - stream.avail_out);
            stream.next_out = output.data();
            stream.avail_out = output.size();
        }
    } while (result == LZMA_OK);
    if (result != LZMA_STREAM_END)
        throw LzmaException(result);
}

} // namespace

LzmaException::LzmaException(int code)
    : Exception(String(L"LZMA Error: %0").arg(codeText(code))), m_code(code)
{
}

String LzmaException::codeText(int code)
{
    switch (code) {
    case LZMA_OK: return String(L"Operation completed successfully");
    case LZMA_STREAM_END: return String(L"End of stream was reached");
    case LZMA_NO_CHECK: return String(L"Input stream has no integrity check");
    case LZMA_UNSUPPORTED_CHECK: return String(L"Cannot calculate the integrity check");
    case LZMA_GET_CHECK: return String(L"Integrity check type is now available");
    case LZMA_MEM_ERROR: return String(L"Cannot allocate memory");
    case LZMA_MEMLIMIT_ERROR: return String(L"Memory usage limit was reached");
    case LZMA_FORMAT_ERROR: return String(L"File format not recognized");
    case LZMA_OPTIONS_ERROR: return String(L"Invalid or unsupported options");
    case LZMA_DATA_ERROR: return String(L"Data is corrupt");
    case LZMA_BUF_ERROR: return String(L"No progress is possible (buffer error)");
    case LZMA_PROG_ERROR: return String(L"Programming error");
    default: return String(L"Unknown Error");
    }
}

void LzmaOptions::compress(TStream& in, TStream& out) const
{
    LzmaCoder coder;
    const lzma_ret started =
        lzma_easy_encoder(coder.get(), static_cast<std::uint32_t>(preset), LZMA_CHECK_CRC64);
    if (started != LZMA_OK)
        throw LzmaException(started);
    pump(*coder.get(), in, out);
}

void lzmaDecompress(TStream& in, TStream& out)
{
    LzmaCoder coder;
    const lzma_ret started = lzma_stream_decoder(coder.get(), UINT64_MAX, LZMA_CONCATENATED);
    if (started != LZMA_OK)
        throw LzmaException(started);
    pump(*coder.get(), in, out);
}

} // namespace kelm
