// A picture as channels hand it to gauges and to other channels: 24-bit pixels, three bytes
// each (blue, green, red), with the number of bytes they hold. The setup decides a gauge's
// size and its picture's separately, so every reader bounds itself by the length: a gauge
// larger than its picture never reads past the picture's end.
//
// A decoded PNG knows its width and height; raw pixels from the setup do not (0 for both),
// and whoever draws them lays them out in rows of its own width.
//
// Pictures travel through the untyped data calls that carry texts and CAN frames as well, and
// the setup decides which channel feeds which receiver. So the channel that owns a picture
// announces it here, and a receiver takes a pointer as a picture only when it was announced:
// a text never gets read as a picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vzve9 {

struct Picture
{
    const std::uint8_t* pixels = nullptr;
    std::size_t length = 0;   // bytes
    std::int32_t width = 0;   // 0 when not known
    std::int32_t height = 0;

    bool empty() const noexcept { return !pixels || length == 0; }
    bool knowsSize() const noexcept { return width > 0 && height > 0; }
};

// The owner announces its picture for as long as it lives; false (not announced) when 32767
// pictures are announced already, and the picture is then shown by nobody.
bool announcePicture(const Picture* picture) noexcept;
void withdrawPicture(const Picture* picture) noexcept;
// The data as a picture when it is an announced one, else null.
const Picture* asPicture(const void* data) noexcept;

}   // namespace vzve9
