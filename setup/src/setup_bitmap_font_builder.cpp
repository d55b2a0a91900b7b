#include "setup_bitmap_font_builder.h"

#include "base/kelm_utf8.h"

#include <stdexcept>

namespace {

void putU32(std::uint8_t* out, std::size_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> BitmapFontStream::compress(std::span<const std::uint8_t> stream)
{
    if (stream.size() > MaxCompressibleSize)
        throw std::length_error("bitmap font stream too large to compress");
    std::vector<std::uint8_t> out;
    // Twice the input covers the worst case (runs of two: three bytes for two).
    out.reserve(2 * stream.size() + CompressedHeaderSize);
    out.resize(CompressedHeaderSize);
    for (std::size_t start = 0; start < stream.size();) {
        const std::uint8_t value = stream[start];
        std::size_t run = 1;
        while (run < MaxRunLength && start + run < stream.size() && stream[start + run] == value)
            ++run;
        out.push_back(value);
        if (run > 1) {
            out.push_back(value);
            out.push_back(static_cast<std::uint8_t>(run - 1));
        }
        start += run;
    }
    putU32(out.data() + UncompressedSizeOffset, stream.size());
    putU32(out.data() + CompressedLengthOffset, out.size());
    return out;
}

char32_t glyphCodePoint(const FontCodePageTable& table, std::uint8_t byte)
{
    return table.codePointOfByte(byte);
}

std::string glyphText(const FontCodePageTable& table, std::uint8_t byte)
{
    const char32_t codePoint = glyphCodePoint(table, byte);
    if (codePoint == 0)
        return {};
    char bytes[4];
    return std::string(bytes, kelm::writeUtf8Sequence(codePoint, bytes));
}

std::uint8_t glyphByte(const FontCodePageTable& table, char32_t codePoint)
{
    return table.byteOf(codePoint);
}
