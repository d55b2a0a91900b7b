// One bitmap of a setup's graphics library: the in-memory side of a TID_BITMAP item, with
// the decoded bitmap, its size, its file name (the graphic's identity, which references to
// it copy) and a hash of its stored image bytes. A temporary graphic has no item behind it
// until it is attached to a new one.
//
// Stored layout: the TID_BITMAP item holds VID_FILE_NAME, VID_SIZEX, VID_SIZEY and VID_SMOOTH;
// its one TID_GRAPHIC_STREAM child holds the image as the bytes of a PNG file in VID_DATA
// with VID_DATA_SIZE. Earlier setups keep the data on the TID_BITMAP item itself, as an image
// file or as raw RGB565 pixels; that data is read as it is and removed at the next store. A
// TID_TEMPLATE_FILE child marks a graphic rendered from another file with resize settings.
#pragma once

#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "graphics/setup_rgb565.h"

#include "base/kelm_string.h"
#include "cache/kelm_pngfile.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A file path with what is derived from it whenever it is set.
struct FilePathInfo
{
    kelm::String path;
    // The last component of the path.
    kelm::String fileName;
    // The whole path when its parent folder exists, else the file name.
    kelm::String displayName;
    bool exists = false;

    void setPath(const kelm::String& newPath);
};

// Image bytes decode only up to MaxImagePixels pixels, and image files are read only up to
// this many bytes: a few bytes of a damaged or hostile file must not claim the whole memory.
constexpr std::uint64_t MaxImageFileBytes = std::uint64_t{256} << 20;

// The toolkit reads images only through registered handlers; this is kelm's one registration
// of the formats this program reads, under the name the graphics code has always called.
inline void ensureImageHandlers()
{
    kelm::EnsureImageHandlers();
}

// The bitmap as the bytes of a PNG file, alpha kept when it has it; empty when it cannot be
// encoded.
std::vector<std::uint8_t> pngBytes(const wxBitmap& bitmap);

// The bytes of a PNG, JPEG, GIF or BMP file as an image, the format found by its signature;
// invalid when none decodes or the picture is larger than MaxImagePixels. A GIF gives its
// first frame, with alpha where it is transparent. Decoding errors are not logged.
wxImage decodeImageBytes(std::span<const std::uint8_t> bytes);

// Stored image data: decodeImageBytes, else raw RGB565 pixels of rawSize.
wxImage decodeGraphicData(std::span<const std::uint8_t> bytes, const wxSize& rawSize);

// The image file as a bitmap; kelm::Exception "Failed to load image from file: %0" (with the
// path) when it names no regular file, is too large or does not decode.
wxBitmap loadImageFile(const kelm::String& path);

class Graphic : public kelm::GuardedObject
{
public:
    // A graphic on an existing TID_BITMAP item, loaded; a bad or missing image is recorded in
    // errorText, never thrown.
    static std::unique_ptr<Graphic> fromItem(kelm::RCPtr<SetupItem> item);
    // A new TID_BITMAP item at the end of the setup item, stored with the bitmap under the
    // undo name "Add Graphic" (joining an open step). kelm::Exception "Invalid bitmap passed
    // to Graphic::newFromBitmap" for an invalid bitmap, "Could not add new TID_BITMAP element"
    // when no item can be added; nothing is added then.
    static std::unique_ptr<Graphic> newFromBitmap(Setup& setup, const kelm::String& name, const wxBitmap& bitmap);
    // The image file under name, or under its path when name is empty. Throws as
    // loadImageFile and newFromBitmap.
    static std::unique_ptr<Graphic> newFromFile(Setup& setup, const kelm::String& path, const kelm::String& name);
    // Attaches a temporary graphic to a new TID_BITMAP item and stores it, keeping its name,
    // bitmap and size; returns the same graphic. Throws as newFromBitmap, and
    // "newFromTemporary: graphic is not a temporary" for an attached one.
    static Graphic& newFromTemporary(Setup& setup, Graphic& temporary);
    // kelm::Exception "Invalid bitmap passed to Graphic::temporaryFromBitmap" for an invalid
    // bitmap. Nothing is written anywhere.
    static std::unique_ptr<Graphic> temporaryFromBitmap(const kelm::String& name, const wxBitmap& bitmap);
    // Throws as loadImageFile.
    static std::unique_ptr<Graphic> temporaryFromFile(const kelm::String& path);

    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;
    ~Graphic() override = default;

    // Reads name, size and image from the item: the stream child, else the item itself (the
    // earlier layout), else the file the name points at, which is then embedded (attached
    // items only). False, with errorText set and a null bitmap, when none gives a picture.
    bool load();
    // Writes name, size and the image as PNG into one new stream child and removes the
    // earlier layout's data; false, writing nothing, unless the item is attached.
    bool store();
    // Renders the image again from its source file, with the resize settings of the template
    // child when there is one, and stores it. Throws as loadImageFile.
    void reloadFromSource();
    // Points the graphic at another image file: loads it (throwing as loadImageFile before
    // anything changes), drops the template children, stores the picture under the new name
    // and brings every reference to the graphic up to the new name.
    void replace(const kelm::String& path);
    // Removes every reference to the graphic, then its item. The caller opens the undo step.
    void remove();

    // The template child's VID_FILE_NAME when there is one, else the graphic's path.
    kelm::String sourceFileName() const;
    // The first TID_TEMPLATE_FILE child, or null.
    kelm::RCPtr<SetupItem> templateItem() const;
    // The first TID_GRAPHIC_STREAM child, else the TID_BITMAP item itself; null without item.
    kelm::RCPtr<SetupItem> dataItem() const;
    // The stored size of VID_DATA on the data item; 0 without item.
    std::uint32_t storedDataSize() const;

    // VID_SMOOTH: dither on 16 bpp displays; true when absent or without item.
    bool dither() const;
    void setDither(bool on);

    // The bitmap fitted into size, never enlarged (sides at least 1); served from and kept in
    // the application's cache context when one is installed and the graphic has a hash.
    wxBitmap thumbnail(const wxSize& size) const;

    const kelm::RCPtr<SetupItem>& item() const { return m_item; }
    wxSize size() const { return m_size; }
    const wxBitmap& bitmap() const { return m_bitmap; }
    // The bitmap without its alpha channel; null when the bitmap is.
    const wxBitmap& opaqueBitmap() const { return m_opaqueBitmap; }
    const FilePathInfo& file() const { return m_file; }
    // Why the last load failed; empty after a successful one.
    const kelm::String& errorText() const { return m_errorText; }
    // 40 lower-case hex digits: SHA-1 of the image bytes last read from or written to the
    // setup.
    const std::string& hash() const { return m_hash; }

private:
    explicit Graphic(kelm::RCPtr<SetupItem> item) : m_item(std::move(item)) {}

    void readInfo();
    bool loadFromDataItem(SetupItem& dataItem);
    bool convertFromFile();
    // A new TID_BITMAP item under the setup item; throws when none can be added.
    static kelm::RCPtr<SetupItem> addBitmapItem(Setup& setup);
    void setBitmap(const wxBitmap& bitmap);
    void deriveOpaqueBitmap();
    // Replaces every stream child by one new one holding bytes; whether the bytes were written.
    bool writeStream(const std::vector<std::uint8_t>& bytes);

    kelm::RCPtr<SetupItem> m_item;
    wxSize m_size{0, 0};
    wxBitmap m_bitmap;
    wxBitmap m_opaqueBitmap;
    FilePathInfo m_file;
    kelm::String m_errorText;
    std::string m_hash;
};
