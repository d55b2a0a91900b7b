// The display plug-in's bitmap channel on any picture data: the input after its first eight
// bytes is a data record with its length, decoded as the setup's memory holds it (a PNG file
// or raw 16-bit pixels). The picture is complete or absent: a PNG's is width x height x 3 bytes
// of the size it states, raw pixels' is three bytes for every two of the data. Then it is
// blitted into a layer fenced by guard bytes, at the rectangle the first eight bytes give,
// both as the picture it is and as raw pixels of the rectangle's width: no write leaves the
// layer and no read leaves the picture (the address sanitizer watches the heap block).
#include "fuzz_support.h"
#include "vzve9_pngmake.h"

#include "base/vzve9_picture.h"
#include "channels/vzve9_pictures.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t Guard = 4096;
constexpr std::uint8_t GuardByte = 0xA5;
constexpr std::uint16_t Width = 800;
constexpr std::uint16_t Height = 480;
constexpr std::uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

void record(vzve9::Output& channel, std::uint16_t id, std::uint32_t value)
{
    std::uint8_t payload[4];
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<std::uint8_t>(value >> (8 * i));
    channel.setRecord(id, payload);
}

}   // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto withPlace = [](fuzz::Bytes data) {
        fuzz::Bytes out = {0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x30, 0x00};
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    std::vector<fuzz::Bytes> out;
    out.push_back(withPlace(pngmake::rgb(16, 12, [](int x, int y) { return std::uint32_t(x * 16) << 16 | std::uint32_t(y * 20); })));
    out.push_back(withPlace(pngmake::rgb(9, 9, [](int x, int y) { return std::uint32_t(x ^ y) * 0x010101u; }, true)));
    pngmake::Options palette;
    palette.colour = pngmake::Colour::Palette;
    palette.bitDepth = 2;
    palette.palette = {0xFF0000, 0x00FF00, 0x0000FF};
    palette.paletteAlpha = {0, 255};
    out.push_back(withPlace(pngmake::encode(4, 2, palette, {0, 1, 2, 1, 2, 0, 1, 0})));
    pngmake::Options grey;
    grey.colour = pngmake::Colour::GreyAlpha;
    grey.bitDepth = 16;
    out.push_back(withPlace(pngmake::encode(2, 1, grey, {0x1234, 0xFFFF, 0x8000, 0x0000})));
    out.push_back(withPlace(fuzz::Bytes{0xE0, 0x07, 0x1F, 0x00, 0x00, 0xF8, 0xFF}));
    out.push_back(withPlace(fuzz::Bytes(PngSignature, PngSignature + 8)));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const auto x = input.value<std::int16_t>();
    const auto y = input.value<std::int16_t>();
    const auto w = input.value<std::int16_t>();
    const auto h = input.value<std::int16_t>();
    const std::span<const std::uint8_t> rest = input.rest();
    // A block of exactly the data's size, so that a read past it is a sanitizer report.
    std::vector<std::uint8_t> bytes(rest.begin(), rest.end());

    vzve9::BitmapOutput channel("", 1);
    record(channel, 1066, static_cast<std::uint32_t>(bytes.size()));
    channel.setRecord(1063, bytes.data());
    const vzve9::Picture* picture = channel.picture();
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), PngSignature, 8) == 0;
    if (picture) {
        FUZZ_CHECK(!picture->empty(), "an empty picture is handed out");
        FUZZ_CHECK(vzve9::asPicture(picture) == picture, "the picture is not announced");
        if (png) {
            FUZZ_CHECK(picture->knowsSize() && picture->width <= 4096 && picture->height <= 4096, "PNG size");
            FUZZ_CHECK(picture->length == std::size_t(picture->width) * std::size_t(picture->height) * 3, "PNG length");
        } else {
            FUZZ_CHECK(!picture->knowsSize(), "raw pixels with a size");
            FUZZ_CHECK(picture->length == bytes.size() / 2 * 3, "raw length");
        }
    } else {
        FUZZ_CHECK(png || bytes.size() < 2, "raw pixels gave no picture");
        FUZZ_CHECK(!channel.init(), "init without a picture");
    }

    static std::vector<std::uint8_t> layer(std::size_t(Width) * 3 * Height + 2 * Guard);
    std::fill(layer.begin(), layer.end(), GuardByte);
    std::fill(layer.begin() + Guard, layer.end() - Guard, 0);
    vzve9::lcd_reset_state();
    FUZZ_CHECK(vzve9::lcd_layer_setup(0, layer.data() + Guard, 24, 0, 0, Width, Height), "layer");
    vzve9::lcd_select_layer(0);
    vzve9::lcd_blit_picture(x, y, w, h, picture);
    if (picture) {
        // The same pixels taken as raw ones, laid out in rows of the rectangle's width.
        vzve9::Picture raw = *picture;
        raw.width = 0;
        raw.height = 0;
        vzve9::announcePicture(&raw);
        vzve9::lcd_blit_picture(x, y, w, h, &raw);
        vzve9::withdrawPicture(&raw);
    }
    FUZZ_CHECK(std::all_of(layer.begin(), layer.begin() + Guard, [](std::uint8_t b) { return b == GuardByte; })
                   && std::all_of(layer.end() - Guard, layer.end(), [](std::uint8_t b) { return b == GuardByte; }),
               "a blit wrote outside its layer");
    vzve9::lcd_reset_state();
    return 0;
}
