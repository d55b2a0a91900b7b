// Stored graphic data: a TID_BITMAP item of a setup holding any bytes, in the stream child or
// on the item itself as earlier setups have it, with any sizes and a data size that may lie.
// Loading never throws, reads no more than is stored, and ends with a picture or with an
// error text, never both. A picture that loaded is stored as one PNG stream child and loads
// from there again as the same picture with the same hash; its dithered pixels come back as
// an image of its size.
//
// The first byte chooses: bit 0 puts the data on a stream child, bit 1 announces a data size
// of its own (four bytes after the sizes); then the width and height (two bytes each, 0xFFFF
// for none) and the data.
#include "fuzz_support.h"

#include "graphics/setup_graphic.h"
#include "graphics/setup_rgb565.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"
#include "storage_valueinterface.h"
#include "graphics/test_animatedgif.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <memory>
#include <string>

namespace {

constexpr std::uint16_t Absent = 0xFFFF;

fuzz::Bytes encoded(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream stream;
    image.SaveFile(stream, type);
    fuzz::Bytes bytes(stream.GetSize());
    if (!bytes.empty())
        stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

OB5_Item appendChild(OB5_Item parent, std::uint16_t typeId)
{
    OB5_appendItems(parent, typeId, 1);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// The seeds' header: flags, sizes, no announced size.
fuzz::Bytes seed(std::uint8_t flags, std::uint16_t width, std::uint16_t height, const fuzz::Bytes& data)
{
    fuzz::Bytes out = {flags, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool isLowerHex(const std::string& text)
{
    return text.size() == 40
           && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    ensureImageHandlers();
    wxImage picture(5, 3);
    picture.SetRGB(wxRect(0, 0, 3, 3), 200, 30, 40);
    wxImage withAlpha = picture.Copy();
    withAlpha.InitAlpha();
    withAlpha.SetAlpha(1, 1, 0);
    const fuzz::Bytes gif = giftest::writeGif(3, 2, {{1, 2, 3}, {200, 100, 0}}, {giftest::filledFrame(0, 0, 3, 2, 1)});
    return {seed(1, Absent, Absent, encoded(picture, wxBITMAP_TYPE_PNG)),
            seed(0, 5, 3, encoded(withAlpha, wxBITMAP_TYPE_PNG)),
            seed(1, Absent, Absent, encoded(picture, wxBITMAP_TYPE_JPEG)),
            seed(0, Absent, Absent, encoded(picture, wxBITMAP_TYPE_BMP)),
            seed(0, Absent, Absent, gif),
            seed(0, 2, 2, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}),
            seed(3, 1, 1, {0, 0, 0, 0, 0x12, 0x34})};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureImageHandlers();
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.byte();
    const auto width = input.value<std::uint16_t>();
    const auto height = input.value<std::uint16_t>();
    const bool ownSize = (flags & 2) != 0;
    const auto announcedOwn = ownSize ? input.value<std::uint32_t>() : std::uint32_t{0};
    const std::span<const std::uint8_t> bytes = input.rest();
    const auto stored = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t announced = ownSize ? announcedOwn : stored;

    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item bitmapItem = appendChild(appendChild(OB5_getRoot(storage->session().handle()), 23), TID_BITMAP);
    StorageItemValues values(bitmapItem);
    if (width != Absent)
        values.insertValueT(VID_SIZEX, width);
    if (height != Absent)
        values.insertValueT(VID_SIZEY, height);
    StorageItemValues holder((flags & 1) != 0 ? appendChild(bitmapItem, TID_GRAPHIC_STREAM) : bitmapItem);
    if (!bytes.empty()) {
        holder.setData(stored, bytes.data());
        if (ownSize)
            holder.insertValueT(VID_DATA_SIZE, announced);
    }
    SetupModel model(std::move(storage));
    const kelm::RCPtr<SetupItem> item = model.setupItem()->childAt(TID_BITMAP, 0);

    const std::unique_ptr<Graphic> graphic = Graphic::fromItem(item);
    const bool loaded = graphic->bitmap().IsOk();
    FUZZ_CHECK(loaded == graphic->errorText().empty(), "a picture with an error, or an error-free failure");
    if (!loaded) {
        FUZZ_CHECK(!graphic->opaqueBitmap().IsOk(), "no picture but an opaque one");
        return 0;
    }
    FUZZ_CHECK(announced != 0 && announced <= stored, "a picture from data that is not all there");
    FUZZ_CHECK(graphic->size() == graphic->bitmap().GetSize(), "the size is not the picture's");
    FUZZ_CHECK(graphic->opaqueBitmap().IsOk() && !graphic->opaqueBitmap().HasAlpha(), "the opaque bitmap has alpha");
    FUZZ_CHECK(isLowerHex(graphic->hash()), "the hash is not 40 lower-case hex digits: " + graphic->hash());
    const wxImage image = graphic->bitmap().ConvertToImage();
    FUZZ_CHECK(static_cast<std::uint64_t>(image.GetWidth()) * static_cast<std::uint64_t>(image.GetHeight())
                   <= std::max<std::uint64_t>(MaxImagePixels, stored / 2),
               "a picture beyond the pixel limit");

    FUZZ_CHECK(graphic->store(), "a loaded picture did not store");
    FUZZ_CHECK(item->childCount(TID_GRAPHIC_STREAM) == 1 && !item->hasValue(VID_DATA), "store left other data");
    const std::unique_ptr<Graphic> again = Graphic::fromItem(item);
    FUZZ_CHECK(again->bitmap().IsOk() && again->size() == graphic->size() && again->hash() == graphic->hash(),
               "the stored picture does not load back as itself");

    const std::vector<std::uint16_t> pixels = toRgb565Dithered(image);
    FUZZ_CHECK(pixels.size() == static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight()),
               "one RGB565 pixel a pixel");
    FUZZ_CHECK(imageFromRgb565(rgb565Bytes(pixels), image.GetSize()).GetSize() == image.GetSize(),
               "the dithered pixels do not make an image of the size");
    return 0;
}
