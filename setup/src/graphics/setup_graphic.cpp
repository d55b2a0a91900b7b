/*
 * Keeps a picture that is stored in a setup item and converts between its stored bytes, its bitmap
 * and image files. Encoded bytes go through decodeImageBytes, which checks the size they declare
 * before a toolkit decoder runs; stored bytes that it cannot decode are tried as raw pixels.
 * Loading looks in the stream child, then in the item itself, then in the named file, while saving
 * writes PNG through writeStream. setBitmap keeps bitmap, size and opaque copy in step, and the
 * hash of the encoded bytes names cached thumbnails. A graphic without an item is a temporary,
 * which newFromTemporary can give one.
 */
#include "graphics/setup_graphic.h"

#include "document/setup_itemreferences.h"
#include "document/setup_setup.h"
#include "graphics/setup_animatedgif.h"
#include "graphics/setup_graphicresize.h"
#include "graphics/setup_rgb565.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_cachecontext.h"
#include "cache/kelm_pngfile.h"
#include "codec/kelm_digest.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "text/kelm_hex.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace {

// --- The size a file declares, read before anything is decoded. ---

std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // The caller makes sure that four bytes are there. The bytes 00 00 01 2C give 300.
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8
           | bytes[at + 3];
}

std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16
           | std::uint32_t{bytes[at + 3]} << 24;
}

// Two 32-bit sides cannot overflow the 64-bit product, so a huge declared size stays huge and
// fails the pixel limit.
std::uint64_t area(std::uint64_t width, std::uint64_t height)
{
    return width * height;
}

// PNG: the IHDR chunk comes first, its width and height big-endian; every chunk must lie
// within the bytes (the decoder would read past their end).
std::optional<std::uint64_t> pngPixels(std::span<const std::uint8_t> bytes)
{
    // 24 bytes reach to the end of the height: 8 of signature, 8 of chunk length and type, then 4
    // for each side.
    if (bytes.size() < 24 || !kelm::PngChunksWithin(bytes))
        return std::nullopt;
    return area(bigEndian32(bytes, 16), bigEndian32(bytes, 20));
}

// BMP: after the 14-byte file header, the DIB header's size, then the width and height; the
// oldest header holds them in 16 bits, the others in 32 (the height negative for top-down).
std::optional<std::uint64_t> bmpPixels(std::span<const std::uint8_t> bytes)
{
    // 26 bytes cover both sides in the wider headers: the width at 18 and the height at 22, four
    // bytes each.
    if (bytes.size() < 26)
        return std::nullopt;
    if (littleEndian32(bytes, 14) == 12)
        return area(bytes[18] | bytes[19] << 8, bytes[20] | bytes[21] << 8);
    const auto side = [&](std::size_t at) {
        const auto value = static_cast<std::int32_t>(littleEndian32(bytes, at));
        // Widened before the sign is turned, since the smallest 32-bit value has no positive
        // counterpart in 32 bits. A height of -200 counts as 200 rows.
        return value < 0 ? -std::int64_t{value} : std::int64_t{value};
    };
    return area(static_cast<std::uint64_t>(side(18)), static_cast<std::uint64_t>(side(22)));
}

// JPEG: the first start-of-frame segment, found the way the decoder finds markers (bytes
// before a marker are skipped); its height and width big-endian.
std::optional<std::uint64_t> jpegPixels(std::span<const std::uint8_t> bytes)
{
    // Skips the two bytes of the start-of-image marker.
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        // A marker may be preceded by fill bytes of FF. Moving on by one lets the last FF of such
        // a run begin the marker.
        if (bytes[at] != 0xFF || bytes[at + 1] == 0xFF) {
            ++at;
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        // These markers stand alone, with no length after them, so only their own two bytes are
        // skipped.
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The image ends or its scan data begin before any frame header, or the segment's length
        // is cut off: no size can be told.
        if (marker == 0xD9 || marker == 0xDA || at + 4 > bytes.size())
            return std::nullopt;
        // C4, C8 and CC lie in the range of the frame headers but are not frame headers: Huffman
        // tables, a reserved code and arithmetic coding conditions.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // Nine bytes: marker 2, length 2, sample precision 1, height 2, width 2.
            if (at + 9 > bytes.size())
                return std::nullopt;
            return area(bytes[at + 7] << 8 | bytes[at + 8], bytes[at + 5] << 8 | bytes[at + 6]);
        }
        // The length counts its own two bytes but not the marker, so a segment of length 16 moves
        // the position by 18. Even a length of 0 moves it by 2, so the loop always ends.
        at += 2 + static_cast<std::size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
    }
    return std::nullopt;
}

// Pairs a toolkit format with the function that reads its declared pixel count from the undecoded
// bytes.
struct ImageFormat
{
    wxBitmapType type;
    std::optional<std::uint64_t> (*pixels)(std::span<const std::uint8_t>);
};
// GIF is read by the animation reader, whose limits bound it.
constexpr std::array<ImageFormat, 3> ToolkitFormats = {{
    {wxBITMAP_TYPE_PNG, pngPixels},
    {wxBITMAP_TYPE_JPEG, jpegPixels},
    {wxBITMAP_TYPE_BMP, bmpPixels},
}};

bool isGif(std::span<const std::uint8_t> bytes)
{
    // Both GIF versions, 87a and 89a, begin with these four bytes.
    static constexpr std::array<std::uint8_t, 4> Signature = {'G', 'I', 'F', '8'};
    return bytes.size() >= Signature.size() && std::equal(Signature.begin(), Signature.end(), bytes.begin());
}

std::string hashOf(std::span<const std::uint8_t> bytes)
{
    kelm::Sha1 sha1;
    sha1.update(bytes.data(), bytes.size());
    const kelm::Sha1::Digest digest = sha1.final();
    return kelm::BytesToHexString(digest.data(), digest.size());
}


// The file's bytes; nothing when it is no regular file or is larger than the limit.
std::optional<std::vector<std::uint8_t>> readImageFile(const kelm::String& path)
{
    std::error_code error;
    const std::filesystem::path file = kelm::fsPath(path);
    if (path.empty() || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (error || size > MaxImageFileBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Fails if the file has become shorter since it was measured, so a partly filled buffer is
    // never returned.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

// The reference records that lead to the item; none for a detached item.
std::vector<kelm::RCPtr<SetupItem>> referrersOf(const SetupItem& item)
{
    return item.isAttached() ? item.collectDependents() : std::vector<kelm::RCPtr<SetupItem>>{};
}

// Every child of one type, last first.
void removeChildren(SetupItem& item, std::uint16_t typeId)
{
    // Removing from the end leaves the indexes of the remaining children unchanged.
    for (std::int32_t count = item.childCount(typeId); count > 0; --count)
        item.removeChild(typeId, count - 1);
}

} // namespace

void FilePathInfo::setPath(const kelm::String& newPath)
{
    path = newPath;
    fileName = kelm::FileNameOf(newPath);
    const kelm::String parent = kelm::ParentFolder(newPath);
    bool parentExists = false;
    // A folder that cannot be examined counts as missing rather than failing the caller.
    try {
        parentExists = !parent.empty() && kelm::DirectoryExists(parent);
    } catch (const std::filesystem::filesystem_error&) {
    }
    // The full path is shown only where its folder exists: a logo.png in a folder unknown to this
    // computer appears as just logo.png.
    displayName = parentExists ? newPath : fileName;
    exists = !newPath.empty() && kelm::PathExists(newPath);
}

// An empty result stands for every failure, so callers test for it before they write.
std::vector<std::uint8_t> pngBytes(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        return {};
    kelm::EnsureImageHandlers();
    const wxImage image = bitmap.ConvertToImage();
    wxMemoryOutputStream stream;
    // Silences the toolkit's own log messages while it is in scope; the return value reports the
    // failure.
    wxLogNull quiet;
    if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
        return {};
    std::vector<std::uint8_t> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Tries the formats in turn and returns the first picture that decodes, or an invalid image when
// none does. It does not throw for unknown data, which lets decodeGraphicData go on to raw pixels.
wxImage decodeImageBytes(std::span<const std::uint8_t> bytes)
{
    if (isGif(bytes))
        return AnimatedGif::firstFrame(bytes);
    kelm::EnsureImageHandlers();
    wxLogNull quiet;
    for (const ImageFormat& format : ToolkitFormats) {
        wxImageHandler* handler = wxImage::FindHandler(format.type);
        if (handler == nullptr)
            continue;
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        // CanRead puts the stream back where it was, so LoadFile below starts at the first byte.
        if (!handler->CanRead(stream))
            continue;
        const std::optional<std::uint64_t> pixels = format.pixels(bytes);
        // Must come before LoadFile, which allocates memory for the declared size. A header that
        // yields no size is refused like one that is too large.
        if (!pixels || *pixels > MaxImagePixels)
            continue;
        wxImage image;
        if (image.LoadFile(stream, format.type))
            return image;
    }
    return {};
}

// Raw pixels carry no size of their own, so rawSize matters only when no image format accepts the
// bytes.
wxImage decodeGraphicData(std::span<const std::uint8_t> bytes, const wxSize& rawSize)
{
    wxImage image = decodeImageBytes(bytes);
    return image.IsOk() ? image : imageFromRgb565(bytes, rawSize);
}

wxBitmap loadImageFile(const kelm::String& path)
{
    const std::optional<std::vector<std::uint8_t>> bytes = readImageFile(path);
    const wxImage image = bytes ? decodeImageBytes(*bytes) : wxImage();
    // An unreadable file, one over the limit and one that does not decode all end in this one
    // exception, so a returned bitmap comes from a valid image.
    if (!image.IsOk())
        throw kelm::Exception(kelm::translate(L"Failed to load image from file: %0").arg(path));
    return wxBitmap(image);
}

std::unique_ptr<Graphic> Graphic::fromItem(kelm::RCPtr<SetupItem> item)
{
    std::unique_ptr<Graphic> graphic(new Graphic(std::move(item)));
    // The result is not passed on: a graphic that fails to load is still returned, with its error
    // text set.
    graphic->load();
    return graphic;
}

// Throws instead of returning null, so callers use the item without a test.
kelm::RCPtr<SetupItem> Graphic::addBitmapItem(Setup& setup)
{
    const kelm::RCPtr<SetupItemImpl> parent = setup.setupItem();
    kelm::RCPtr<SetupItem> item = parent ? parent->insertChild(TID_BITMAP, -1) : nullptr;
    if (!item)
        throw kelm::Exception(kelm::translate(L"Could not add new TID_BITMAP element"));
    return item;
}

std::unique_ptr<Graphic> Graphic::newFromBitmap(Setup& setup, const kelm::String& name, const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        throw kelm::Exception(kelm::translate(L"Invalid bitmap passed to Graphic::newFromBitmap"));
    // The scope covers both the new item and what store writes into it, so they belong to one undo
    // step.
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Add Graphic"));
    std::unique_ptr<Graphic> graphic(new Graphic(addBitmapItem(setup)));
    graphic->m_file.setPath(name);
    graphic->setBitmap(bitmap);
    // Comes last because it writes the path, size and bitmap set just before.
    graphic->store();
    return graphic;
}

std::unique_ptr<Graphic> Graphic::newFromFile(Setup& setup, const kelm::String& path, const kelm::String& name)
{
    // The name only replaces the recorded path; the pixels are read from path in either case.
    return newFromBitmap(setup, name.empty() ? path : name, loadImageFile(path));
}

// The temporary itself becomes the stored graphic and is returned by reference, so ownership stays
// with the caller. It needs a valid bitmap and must not have an item yet.
Graphic& Graphic::newFromTemporary(Setup& setup, Graphic& temporary)
{
    if (!temporary.m_bitmap.IsOk())
        throw kelm::Exception(kelm::translate(L"Invalid bitmap passed to Graphic::newFromBitmap"));
    if (temporary.m_item)
        throw kelm::Exception(kelm::translate(L"newFromTemporary: graphic is not a temporary"));
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Add Graphic"));
    temporary.m_item = addBitmapItem(setup);
    temporary.store();
    return temporary;
}

std::unique_ptr<Graphic> Graphic::temporaryFromBitmap(const kelm::String& name, const wxBitmap& bitmap)
{
    if (!bitmap.IsOk())
        throw kelm::Exception(kelm::translate(L"Invalid bitmap passed to Graphic::temporaryFromBitmap"));
    // Without an item store returns false, so nothing reaches a setup until newFromTemporary is
    // called.
    std::unique_ptr<Graphic> graphic(new Graphic(nullptr));
    graphic->m_file.setPath(name);
    graphic->setBitmap(bitmap);
    return graphic;
}

std::unique_ptr<Graphic> Graphic::temporaryFromFile(const kelm::String& path)
{
    return temporaryFromBitmap(path, loadImageFile(path));
}

void Graphic::readInfo()
{
    m_file.setPath(m_item->getString(VID_FILE_NAME));
    // The sizes start at 0 in case the item does not hold them.
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    m_item->getValueTP(VID_SIZEX, width);
    m_item->getValueTP(VID_SIZEY, height);
    m_size = wxSize(width, height);
}

// Reads the item again from scratch. Exceptions end up as error text rather than leaving the
// method, and the result is whether that text is empty. A temporary has nothing to read, so
// calling this on one drops its bitmap and fails.
bool Graphic::load()
{
    m_errorText.clear();
    m_bitmap = wxNullBitmap;
    try {
        if (m_item) {
            readInfo();
            // Each source is tried only if the one before it failed: the stream child, the item's
            // own data, then the named file.
            if (const kelm::RCPtr<SetupItem> stream = m_item->childAt(TID_GRAPHIC_STREAM, 0);
                !(stream && loadFromDataItem(*stream)) && !loadFromDataItem(*m_item))
                convertFromFile();
        }
        // Also runs when nothing was loaded, so that an opaque copy from an earlier load does not
        // remain.
        deriveOpaqueBitmap();
    } catch (const kelm::Exception& error) {
        m_errorText = error.message();
    } catch (const std::exception& error) {
        m_errorText = kelm::String::fromUtf8(error.what());
    }
    // Sources that merely return false leave no reason behind, so a general text is set.
    if (!m_bitmap.IsOk() && m_errorText.empty())
        m_errorText = kelm::translate(L"Load failed");
    return m_errorText.empty();
}

bool Graphic::loadFromDataItem(SetupItem& dataItem)
{
    std::uint32_t announced = 0;
    if (!dataItem.getValueTP(VID_DATA_SIZE, announced) || announced == 0)
        return false;
    // A size that claims more than is stored fails here, before anything is read.
    std::vector<std::uint8_t> bytes;
    if (dataItem.storedSize(VID_DATA) < announced || !dataItem.getBytes(VID_DATA, bytes))
        return false;
    // More may be stored than is announced. The surplus is cut off here, so neither the hash nor
    // the decoder sees it.
    bytes.resize(announced);
    m_hash = hashOf(bytes);

    // Raw pixels take the stored sizes, which no failed attempt has changed.
    const wxImage image = decodeGraphicData(bytes, m_size);
    if (!image.IsOk())
        return false;
    setBitmap(wxBitmap(image, 32));
    return true;
}

// Edits the setup although it is reached from load: the picture read from the file is stored in
// the item as PNG, so later loads find it there. A detached item is left alone.
bool Graphic::convertFromFile()
{
    if (!m_item->isAttached())
        return false;
    try {
        const std::optional<std::vector<std::uint8_t>> file = readImageFile(m_file.path);
        const wxImage image = file ? decodeImageBytes(*file) : wxImage();
        if (image.IsOk()) {
            const wxBitmap bitmap(image);
            const std::vector<std::uint8_t> bytes = pngBytes(bitmap);
            m_hash = hashOf(bytes);
            kelm::SetupUndoScope scope(*m_item, kelm::translate(L"Convert Graphic"));
            // The bitmap is taken over only once the stream has been written.
            if (!bytes.empty() && writeStream(bytes)) {
                setBitmap(bitmap);
                return true;
            }
        }
    } catch (const std::exception&) {
    }
    // load ignores the false returned here and notices the failure by the invalid bitmap.
    m_size = wxSize(0, 0);
    m_bitmap = wxNullBitmap;
    return false;
}

bool Graphic::writeStream(const std::vector<std::uint8_t>& bytes)
{
    // Old streams and the item's own data go first, so that load, which looks in both places,
    // cannot find an outdated picture.
    removeChildren(*m_item, TID_GRAPHIC_STREAM);
    m_item->setData(0, nullptr);
    const kelm::RCPtr<SetupItem> stream = m_item->insertChild(TID_GRAPHIC_STREAM, -1);
    return stream && stream->setData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

bool Graphic::store()
{
    // A temporary or a detached graphic is left unchanged, its hash included.
    if (!m_item || !m_item->isAttached())
        return false;
    kelm::SetupUndoScope scope(*m_item, kelm::translate(L"Add Graphic"));
    m_item->setString(VID_FILE_NAME, m_file.path);
    m_item->insertValueT(VID_SIZEX, static_cast<std::uint16_t>(m_size.GetWidth()));
    m_item->insertValueT(VID_SIZEY, static_cast<std::uint16_t>(m_size.GetHeight()));
    const std::vector<std::uint8_t> bytes = pngBytes(m_bitmap);
    // Renewed with each write, so that thumbnails of an earlier picture are no longer found under
    // this graphic's key.
    m_hash = hashOf(bytes);
    const bool written = !bytes.empty() && writeStream(bytes);
    deriveOpaqueBitmap();
    return written;
}

// loadImageFile throws before anything is changed, so a missing source file leaves the graphic as
// it was.
void Graphic::reloadFromSource()
{
    wxBitmap bitmap;
    if (const kelm::RCPtr<SetupItem> source = templateItem()) {
        GraphicResizeSettings settings;
        settings.readFromItem(*source);
        // With a template the resize settings are applied to the source picture again, not to the
        // bitmap that was already resized.
        bitmap = settings.render(loadImageFile(source->getString(VID_FILE_NAME)));
    } else {
        bitmap = loadImageFile(m_file.path);
    }
    setBitmap(bitmap);
    store();
}

void Graphic::replace(const kelm::String& path)
{
    // Loaded before any edit: if the new file cannot be read, the exception leaves the item and
    // its references untouched.
    const wxBitmap bitmap = loadImageFile(path);
    // Collected before the item is edited. For a temporary the list is empty, so the loop at the
    // end never dereferences a null item.
    const std::vector<kelm::RCPtr<SetupItem>> referrers = m_item ? referrersOf(*m_item) : std::vector<kelm::RCPtr<SetupItem>>{};
    m_file.setPath(path);
    // The template names the former source; if it stayed, sourceFileName and reloadFromSource
    // would go back to that file.
    if (m_item)
        removeChildren(*m_item, TID_TEMPLATE_FILE);
    setBitmap(bitmap);
    store();
    for (const kelm::RCPtr<SetupItem>& record : referrers)
        updateReference(*record, *m_item);
}

void Graphic::remove()
{
    if (!m_item || !m_item->isAttached())
        return;
    // The list is a copy, so removing records does not disturb the loop. They go before the item,
    // so that none is left leading to a removed one.
    for (const kelm::RCPtr<SetupItem>& record : referrersOf(*m_item))
        record->removeFromParent();
    m_item->removeFromParent();
}

kelm::String Graphic::sourceFileName() const
{
    const kelm::RCPtr<SetupItem> source = templateItem();
    return source ? source->getString(VID_FILE_NAME) : m_file.path;
}

kelm::RCPtr<SetupItem> Graphic::templateItem() const
{
    return m_item ? m_item->childAt(TID_TEMPLATE_FILE, 0) : nullptr;
}

// Follows the order of load, stream child first. The item is returned as the fallback even when it
// holds no data.
kelm::RCPtr<SetupItem> Graphic::dataItem() const
{
    if (!m_item)
        return nullptr;
    const kelm::RCPtr<SetupItem> stream = m_item->childAt(TID_GRAPHIC_STREAM, 0);
    return stream ? stream : m_item;
}

std::uint32_t Graphic::storedDataSize() const
{
    const kelm::RCPtr<SetupItem> data = dataItem();
    return data ? data->storedSize(VID_DATA) : 0;
}

bool Graphic::dither() const
{
    // Stays true for a temporary and for an item without the value.
    bool on = true;
    if (m_item)
        m_item->getValueTP(VID_SMOOTH, on);
    return on;
}

void Graphic::setDither(bool on)
{
    // A temporary has nowhere to keep the setting, so the call does nothing.
    if (m_item)
        m_item->insertValueT(VID_SMOOTH, on);
}

wxBitmap Graphic::thumbnail(const wxSize& size) const
{
    if (!m_bitmap.IsOk())
        return m_bitmap;
    const int width = m_bitmap.GetWidth();
    const int height = m_bitmap.GetHeight();
    // A bitmap that already fits is returned as it is, never enlarged.
    if (width <= size.GetWidth() && height <= size.GetHeight())
        return m_bitmap;
    // The smaller ratio keeps the proportions within both sides: 400 x 100 into 100 x 100 gives
    // min(0.25, 1) and so 100 x 25.
    const double scale = std::min(static_cast<double>(size.GetWidth()) / width, static_cast<double>(size.GetHeight()) / height);
    const int targetWidth = std::max(static_cast<int>(scale * width), 1);
    // A very flat picture would otherwise vanish: 1000 x 2 into 100 x 100 scales the height to
    // 0.2, which is cut to 0 and raised to 1.
    const int targetHeight = std::max(static_cast<int>(scale * height), 1);

    // Without a hash a key would name every such graphic alike.
    kelm::CacheContext* cache = m_hash.empty() ? nullptr : kelm::CacheContext::current();
    // The key follows the content, not the item: graphics with equal bytes share an entry, and
    // each target size has its own.
    const std::string key = m_hash + "-" + std::to_string(targetWidth) + "x" + std::to_string(targetHeight);
    if (cache != nullptr) {
        const wxBitmap cached = cache->cachedBitmap(key);
        if (cached.IsOk())
            return cached;
    }
    const wxBitmap scaled(m_bitmap.ConvertToImage().Scale(targetWidth, targetHeight, wxIMAGE_QUALITY_HIGH));
    if (cache != nullptr)
        cache->cacheBitmap(key, scaled);
    return scaled;
}

// The hash is not touched here. Whoever sets other pixels on a stored graphic must renew it as
// well, as store does, or thumbnail would look under the old key.
void Graphic::setBitmap(const wxBitmap& bitmap)
{
    m_bitmap = bitmap;
    m_size = bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
    deriveOpaqueBitmap();
}

void Graphic::deriveOpaqueBitmap()
{
    if (!m_bitmap.IsOk()) {
        m_opaqueBitmap = wxNullBitmap;
    } else if (m_bitmap.HasAlpha()) {
        wxImage image = m_bitmap.ConvertToImage();
        // Drops the alpha plane without blending, so transparent pixels show whatever colour they
        // hold.
        image.ClearAlpha();
        m_opaqueBitmap = wxBitmap(image);
    } else {
        m_opaqueBitmap = m_bitmap;
    }
}
