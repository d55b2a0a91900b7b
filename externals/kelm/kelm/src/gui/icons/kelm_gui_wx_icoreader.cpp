/*
 * Splits an ICO file into its images by rewrapping each entry as a standalone PNG or BMP file that
 * wxImage can decode. readIcoImages walks the directory and copies an entry's bytes into one
 * reused buffer, adding a BMP file header and halving the height when they are a DIB.
 * imageHeaderWithinLimits must then accept that buffer before the decoder sees it. The first entry
 * that fails throws, and the images loaded before it are dropped.
 */
#include "gui/icons/kelm_gui_wx_icoreader.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_pngfile.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <array>
#include <algorithm>
#include <cstring>

namespace kelm::gui::wx {

namespace {

constexpr std::size_t HeaderSize = 6;
constexpr std::size_t DirectoryEntrySize = 16;
// Offsets within one directory entry: four single bytes and two 16-bit words come before the size,
// 4 + 2 + 2 = 8.
constexpr std::size_t EntrySizeField = 8;
constexpr std::size_t EntryOffsetField = 12;
constexpr std::size_t SignatureSize = 8;
constexpr std::uint16_t IconType = 1;
constexpr std::array<std::uint8_t, SignatureSize> PngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The file header put in front of a DIB: "BM", file size, two reserved words, pixel offset.
constexpr std::size_t BmpFileHeaderSize = 14;
// Where a DIB header keeps its 32-bit height; a PNG header its width and height.
constexpr std::size_t DibHeightField = 8;
// Like the height field, counted from the start of the DIB, so callers holding a whole BMP file
// first step over its 14-byte file header.
constexpr std::size_t DibBitCountField = 14;
constexpr std::size_t DibColoursUsedField = 32;
// The 8-byte signature, then the first chunk's 4-byte length and 4-byte type, put the width at 16;
// the height at 20 ends the header at 24.
constexpr std::size_t PngWidthField = 16;
constexpr std::size_t PngHeaderEnd = 24;
// A BMP file's header, then the DIB header's size and the info form's width and height.
constexpr std::size_t BmpHeaderEnd = BmpFileHeaderSize + 12;
constexpr std::uint32_t CoreHeaderSize = 12;

std::uint16_t word(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int. Reading by bytes also makes alignment and host byte order irrelevant.
std::uint32_t dword(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void putDword(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t bigEndianDword(const std::uint8_t* at)
{
    return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
           (static_cast<std::uint32_t>(at[2]) << 8) | static_cast<std::uint32_t>(at[3]);
}

// Widening to 64 bits before negating keeps the lowest value exact: -2147483648 gives 2147483648,
// which a 32-bit signed int cannot hold.
std::uint64_t magnitude(std::int32_t value)
{
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                     : static_cast<std::uint64_t>(value);
}

// Both factors come from fields of at most 32 bits, so the 64-bit product cannot wrap. The limit
// is inclusive: 4096 x 4096 passes, 4097 x 4096 does not.
bool pixelsWithinLimit(std::uint64_t width, std::uint64_t height)
{
    return width != 0 && height != 0 && width * height <= MaxIconImagePixels;
}

// Never returns, so code after a failed check's call can rely on the condition having held.
[[noreturn]] void entryFailed(std::size_t number)
{
    throw Exception(translate(L"Could not load Icon entry %0").arg(static_cast<unsigned long long>(number)));
}

} // namespace

bool imageHeaderWithinLimits(const std::uint8_t* data, std::size_t size)
{
    if (size >= SignatureSize && std::memcmp(data, PngSignature.data(), SignatureSize) == 0) {
        if (size < PngHeaderEnd)
            return false;
        return pixelsWithinLimit(bigEndianDword(data + PngWidthField), bigEndianDword(data + PngWidthField + 4)) &&
               PngChunksWithin({data, size});
    }
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return true;
    if (size < BmpHeaderEnd)
        return false;
    const std::uint8_t* const dib = data + BmpFileHeaderSize;
    if (dword(dib) == CoreHeaderSize)
        return pixelsWithinLimit(word(dib + 4), word(dib + 6));
    const auto width = static_cast<std::int32_t>(dword(dib + 4));
    if (width <= 0)
        return false;
    // The decoder looks colours of 1-, 4- and 8-bit pixels up in the table without checking the
    // index, so a table shorter than the bit depth can index is read past its end.
    if (size < BmpFileHeaderSize + DibColoursUsedField + 4)
        return false;
    const std::uint16_t bits = word(dib + DibBitCountField);
    const std::uint32_t colours = dword(dib + DibColoursUsedField);
    // Eight-bit pixels with 16 declared colours are refused, since 16 < 256. Zero passes because
    // in a BMP it stands for the full table. Testing bits first also keeps the shift below 32.
    if (bits <= 8 && colours != 0 && colours < (std::uint32_t{1} << bits))
        return false;
    return pixelsWithinLimit(magnitude(width), magnitude(static_cast<std::int32_t>(dword(dib + DibHeightField))));
}

std::vector<wxImage> readIcoImages(const std::uint8_t* data, std::size_t size)
{
    if (size < HeaderSize || word(data + 2) != IconType)
        throw Exception(L"File is not a recognised ICO format");
    const std::size_t count = word(data + 4);
    // Called only for its throw: 4095 entries end at byte 65526 and pass, 4096 end at 65542 and do
    // not fit 16 bits.
    static_cast<void>(narrow_cast<std::uint16_t>(HeaderSize + DirectoryEntrySize * count));

    EnsureImageHandlers();
    std::vector<wxImage> images;
    std::vector<std::uint8_t> buffer;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t number = i + 1;
        const std::size_t entryAt = HeaderSize + DirectoryEntrySize * i;
        // Checked entry by entry, so a directory cut short is reported with the number of the
        // first entry that is incomplete.
        if (entryAt + DirectoryEntrySize > size)
            entryFailed(number);
        const std::uint8_t* const entry = data + entryAt;
        const std::size_t imageSize = dword(entry + EntrySizeField);
        const std::size_t offset = dword(entry + EntryOffsetField);
        // Skipped entries still use up a number, so error messages count directory positions and
        // not returned images.
        if (imageSize == 0)
            continue;
        // The order matters: once offset is known not to exceed size, the subtraction cannot wrap.
        // The minimum of 8 bytes keeps the signature comparison below inside the entry.
        if (offset > size || imageSize > size - offset || imageSize < SignatureSize)
            entryFailed(number);
        const std::uint8_t* const image = data + offset;

        const bool png = std::memcmp(image, PngSignature.data(), SignatureSize) == 0;
        // The height occupies bytes 8 to 11 of the DIB and is rewritten below, so 12 bytes must be
        // there.
        if (!png && imageSize < DibHeightField + 4)
            entryFailed(number);
        const std::size_t needed = png ? imageSize : imageSize + BmpFileHeaderSize;
        // The buffer only grows, at least doubling, so it may hold leftovers of an earlier, larger
        // entry; later steps must pass needed, not buffer.size().
        if (buffer.size() < needed)
            buffer.resize(std::max(needed, buffer.size() * 2));
        std::uint8_t* out = buffer.data();
        if (!png) {
            out[0] = 'B';
            out[1] = 'M';
            putDword(out + 2, static_cast<std::uint32_t>(imageSize + BmpFileHeaderSize));
            putDword(out + 6, 0);
            putDword(out + 10, static_cast<std::uint32_t>(BmpFileHeaderSize));
            out += BmpFileHeaderSize;
        }
        std::memcpy(out, image, imageSize);
        if (!png) {
            // The height counts the AND mask below the colour rows.
            const auto height = static_cast<std::int32_t>(dword(out + DibHeightField));
            // Patched in the copy, leaving the caller's data untouched. A height of 64 becomes 32
            // and a top-down -64 becomes -32; a height of 1 becomes 0, which the header check then
            // refuses.
            putDword(out + DibHeightField, static_cast<std::uint32_t>(height / 2));
        }
        // Judged as the decoder will see it: a BMP file of the halved height.
        if (!imageHeaderWithinLimits(buffer.data(), needed))
            entryFailed(number);

        wxImage loaded;
        {
            // Silences wxWidgets' own log messages while decoding; the caller learns of a failure
            // from the exception alone.
            const wxLogNull quiet;
            wxMemoryInputStream stream(buffer.data(), needed);
            if (!loaded.LoadFile(stream, wxBITMAP_TYPE_ANY) || !loaded.IsOk())
                entryFailed(number);
        }
        images.push_back(std::move(loaded));
    }
    return images;
}

} // namespace kelm::gui::wx
