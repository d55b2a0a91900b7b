/*
 * Keeps the setup's fonts in sorted vectors searched with lower_bound, so each insertion must go
 * to the place the search found. addFont ties a name to an index, fontIndex gives the index back,
 * and faceMemory turns it into bytes after checking them against the region. bitmapFont and
 * lineHeight are caches: they look up first, then decode or measure and store the result. Running
 * out of memory never throws out of these calls; at worst an entry is not kept.
 */
#include "text/vzve9_fontmanager.h"

#include "host/vzve9_host.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>

namespace vzve9 {

namespace {

FontManager* g_fonts = nullptr;

// Built byte by byte, so it works at any alignment and on any host byte order: 88 0A 00 00 gives
// 0x0A88, which is 2696.
std::uint32_t loadU32(const std::uint8_t* bytes) noexcept
{
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16)
           | (std::uint32_t{bytes[3]} << 24);
}

// Byte order with unsigned bytes, the shorter first on equal common bytes: what
// std::string_view's comparison already is.
bool nameBefore(std::string_view a, std::string_view b) noexcept
{
    return a.compare(b) < 0;
}

// The faces and the bitmap images must lie inside the region the setup was written to.
bool insideRegion(const std::uint8_t* start, std::uint64_t length) noexcept
{
    const std::uint8_t* region = host_mem_pointer(1);
    // Compared as integers, because ordering pointers into unrelated memory has no defined result.
    const auto base = reinterpret_cast<std::uintptr_t>(region);
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    if (!region || !start || first < base)
        return false;
    const std::uint64_t at = first - base;
    // The length is compared with the room left instead of adding it to the start, so a huge
    // length cannot wrap round and pass.
    return at <= FontManager::RegionBytes && length <= FontManager::RegionBytes - at;
}

// FreeType's library and face, released on every way out.
class FreeTypeFace
{
public:
    // FreeType does not copy the font bytes, so they must stay in place while this object lives.
    // On failure face() is null, which callers must test.
    FreeTypeFace(const FontFaceMemory& memory, std::int32_t faceIndex) noexcept
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        if (FT_New_Memory_Face(m_library, memory.start, static_cast<FT_Long>(memory.length), faceIndex, &m_face) != 0)
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        // The face goes first: closing the library also destroys its faces, and the face handle
        // would then be dangling.
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    // A copy would release the same handles a second time.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face face() const noexcept { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

}   // namespace

// The count gives the copies after the first byte: 5 5 3 7 decodes to 5 5 5 5 7, and a pair of
// equal bytes is written 5 5 1. The result may be less than n when the stream ends early.
std::size_t runLengthDecode(const std::uint8_t* stream, std::size_t streamBytes, std::uint8_t* out,
                            std::size_t n) noexcept
{
    std::size_t produced = 0;
    std::size_t at = 0;
    while (produced < n && at < streamBytes) {
        const std::uint8_t value = stream[at++];
        out[produced++] = value;
        if (at < streamBytes && stream[at] == value) {
            ++at;
            // A pair without its count at the end of the stream is the pair's first byte alone.
            if (at >= streamBytes)
                break;
            // The count is cut to the room left in out, so the fill cannot run past n.
            const std::size_t more = std::min<std::size_t>(stream[at++], n - produced);
            std::memset(out + produced, value, more);
            produced += more;
        }
    }
    return produced;
}

void FontManager::addFont(std::string_view name, const std::uint8_t* start, std::uint32_t length) noexcept
{
    name = name.substr(0, std::min(name.size(), MaxNameBytes));
    const auto place = std::lower_bound(m_names.begin(), m_names.end(), name,
                                        [](const Name& entry, std::string_view key) { return nameBefore(entry.name, key); });
    const bool known = place != m_names.end() && place->name == name;
    if (known && place->index != -1 && static_cast<std::size_t>(place->index) < m_faces.size())
        return;
    // The index must fit the 16 bits it is handed out in.
    if (m_faces.size() >= std::size_t{0x7FFF})
        return;
    try {
        const auto index = static_cast<std::int16_t>(m_faces.size());
        // The face is stored before its name, so a stored name never has an index without a face.
        // place stays valid because m_names has not changed since the search.
        m_faces.push_back({length, start});
        if (!known)
            m_names.insert(place, Name{std::string(name), index});
    } catch (const std::bad_alloc&) {
        // The face table may have grown alone: a face without a name is never handed out.
    }
}

std::int16_t FontManager::fontIndex(std::string_view name) const noexcept
{
    const auto place = std::lower_bound(m_names.begin(), m_names.end(), name,
                                        [](const Name& entry, std::string_view key) { return nameBefore(entry.name, key); });
    if (place == m_names.end() || place->name != name)
        return -1;
    if (place->index < 0 || static_cast<std::size_t>(place->index) >= m_faces.size())
        return -1;
    return place->index;
}

std::optional<FontFaceMemory> FontManager::faceMemory(int index) const noexcept
{
    // Narrowed before the range check: 65535 becomes -1 and is refused.
    const auto signedIndex = static_cast<std::int16_t>(index);
    if (signedIndex < 0 || static_cast<std::size_t>(signedIndex) >= m_faces.size())
        return std::nullopt;
    const FontFaceMemory& face = m_faces[static_cast<std::size_t>(signedIndex)];
    // addFont takes any pointer and length, so the region check is made here, on each lookup.
    if (face.length == 0 || !insideRegion(face.start, face.length))
        return std::nullopt;
    return face;
}

FontManager::Bitmap FontManager::decodeImage(std::int32_t offset) noexcept
{
    // The empty result still carries its offset, which lets bitmapFont file it in order and
    // remember that there is no font there.
    Bitmap none{offset, nullptr, 0};
    const std::uint8_t* region = host_mem_pointer(1);
    // The offset is checked as a number before it makes a pointer: a pointer past the region is
    // undefined even when it is never read.
    if (!region || offset < 0 || std::uint64_t(offset) > RegionBytes
        || RegionBytes - std::uint64_t(offset) < BitmapImageHeaderBytes)
        return none;
    const std::uint8_t* image = region + offset;
    const std::uint32_t n = loadU32(image);
    const std::uint32_t length = loadU32(image + 4);
    // A length of at least 8 keeps the subtraction for the code size from wrapping, and the lower
    // bound on n guarantees that width and height can be read from the decoded bytes.
    if (length < BitmapImageHeaderBytes || !insideRegion(image, length) || n < MinBitmapFontBytes
        || n > MaxBitmapFontBytes)
        return none;
    // Zeroed on allocation, so a stream that ends early leaves zeros and not stray memory.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[n]());
    if (!bytes)
        return none;
    runLengthDecode(image + BitmapImageHeaderBytes, length - BitmapImageHeaderBytes, bytes.get(), n);
    const auto width = static_cast<std::int32_t>(loadU32(bytes.get()));
    const auto height = static_cast<std::int32_t>(loadU32(bytes.get() + 4));
    if (width <= 0 || height <= 0)
        return none;
    // Each row takes width / 8 bytes: 256 by 128 needs 32 * 128 = 4096, so n must be at least 2696
    // + 4096 = 6792. The product is made in 64 bits and cannot overflow for any positive width and
    // height.
    const std::uint64_t sheet = std::uint64_t(height) * std::uint64_t(width / 8);
    if (BitmapSheetOffset + sheet > n)
        return none;
    return Bitmap{offset, std::move(bytes), n};
}

BitmapFontData FontManager::bitmapFont(std::int32_t offset) noexcept
{
    auto place = std::lower_bound(m_bitmaps.begin(), m_bitmaps.end(), offset,
                                  [](const Bitmap& entry, std::int32_t key) { return entry.offset < key; });
    if (place == m_bitmaps.end() || place->offset != offset) {
        Bitmap decoded = decodeImage(offset);
        try {
            // A later insertion may move the entries but not the bytes they own, so data pointers
            // handed out earlier stay valid.
            place = m_bitmaps.insert(place, std::move(decoded));
        } catch (const std::bad_alloc&) {
            return {};
        }
    }
    if (!place->bytes)
        return {};
    return {place->bytes.get(), place->size};
}

std::int32_t FontManager::measureLineHeight(const FontFaceMemory& face, std::uint16_t pixelSize,
                                            std::int32_t faceIndex) noexcept
{
    const FreeTypeFace opened(face, faceIndex);
    if (!opened.face() || FT_Set_Pixel_Sizes(opened.face(), 0, pixelSize) != 0 || !opened.face()->size)
        return 0;
    // FreeType gives the height in 64ths of a pixel; the shift drops the fraction, so 1184 (18.5
    // pixels) gives 18.
    return static_cast<std::int32_t>(opened.face()->size->metrics.height >> 6);
}

std::int32_t FontManager::lineHeight(int index, std::uint16_t pixelSize, std::int32_t faceIndex) noexcept
{
    const auto signedIndex = static_cast<std::int16_t>(index);
    // The key fields must stand in the same order here and in the comparison, as m_heights is
    // sorted by it.
    const auto key = std::make_tuple(signedIndex, pixelSize, faceIndex);
    auto before = [](const LineHeight& entry, const decltype(key)& wanted) {
        return std::make_tuple(entry.index, entry.pixelSize, entry.faceIndex) < wanted;
    };
    const auto place = std::lower_bound(m_heights.begin(), m_heights.end(), key, before);
    if (place != m_heights.end() && std::make_tuple(place->index, place->pixelSize, place->faceIndex) == key)
        return place->height;
    const std::optional<FontFaceMemory> face = faceMemory(signedIndex);
    // FreeType reads a negative face index as a probe or as face 0 with flags in its high bits;
    // such a face is none of the file's, as the graphics context refuses it too.
    if (!face || faceIndex < 0)
        return 0;
    // Measuring opens and closes FreeType each time, hence the cache. A failed measurement is
    // stored as 0 and not tried again.
    const std::int32_t height = measureLineHeight(*face, pixelSize, faceIndex);
    try {
        // If this fails, the height is still returned and is measured again on the next call.
        m_heights.insert(place, LineHeight{signedIndex, pixelSize, faceIndex, height});
    } catch (const std::bad_alloc&) {
    }
    return height;
}

FontManager* fontManager() noexcept
{
    return g_fonts;
}

void setFontManager(FontManager* fonts) noexcept
{
    // Only the pointer is stored: the previous manager is not deleted, and the caller must keep
    // the new one alive while it is set.
    g_fonts = fonts;
}

}   // namespace vzve9
