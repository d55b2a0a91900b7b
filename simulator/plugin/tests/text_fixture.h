// Fonts in a fake host's region 1 with the process-wide font manager and graphics context of
// the test's own, and hand-made bitmap fonts: decoded bytes laid out by hand and the image
// (header and run-length code) that holds them.
#pragma once

#include "lcd_fixture.h"

#include "vzve9_fakehost.h"

#include "host/vzve9_host.h"
#include "lcd/vzve9_lcdlayers.h"
#include "text/vzve9_fontmanager.h"
#include "text/vzve9_graphicscontext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace texttest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Decoded bytes of a font with this sheet and every glyph (0, 0, 0); size n or, by default,
// exactly the header, the records and the sheet.
inline Bytes bitmapFont(std::int32_t width, std::int32_t height, std::size_t n = 0)
{
    const std::size_t sheet = width > 0 && height > 0 ? std::size_t(height) * std::size_t(width / 8) : 0;
    Bytes bytes(n != 0 ? n : 2696 + sheet, 0);
    putU32(bytes, 0, static_cast<std::uint32_t>(width));
    putU32(bytes, 4, static_cast<std::uint32_t>(height));
    return bytes;
}

inline void setGlyph(Bytes& font, int cell, std::int32_t lead, std::int32_t width, std::int32_t trail)
{
    const std::size_t at = 8 + 12 * std::size_t(cell);
    putU32(font, at, static_cast<std::uint32_t>(lead));
    putU32(font, at + 4, static_cast<std::uint32_t>(width));
    putU32(font, at + 8, static_cast<std::uint32_t>(trail));
}

// Runs of up to 256 equal bytes: x alone, or x, x, r - 1.
inline Bytes encodeRuns(const Bytes& decoded)
{
    Bytes code;
    for (std::size_t at = 0; at < decoded.size();) {
        std::size_t run = 1;
        while (at + run < decoded.size() && run < 256 && decoded[at + run] == decoded[at])
            ++run;
        code.push_back(decoded[at]);
        if (run > 1) {
            code.push_back(decoded[at]);
            code.push_back(static_cast<std::uint8_t>(run - 1));
        }
        at += run;
    }
    return code;
}

// The image at a VID_FONT_ADDR offset: n, L (header included), the code.
inline Bytes bitmapImage(const Bytes& decoded)
{
    const Bytes code = encodeRuns(decoded);
    Bytes image(8);
    putU32(image, 0, static_cast<std::uint32_t>(decoded.size()));
    putU32(image, 4, static_cast<std::uint32_t>(code.size() + 8));
    image.insert(image.end(), code.begin(), code.end());
    return image;
}

}   // namespace texttest

class TextTest : public LcdTest
{
protected:
    static constexpr std::uint32_t SansOffset = 0x100000;
    static constexpr std::uint32_t MonoOffset = 0x300000;
    static constexpr std::uint32_t BoldOffset = 0x500000;

    TextTest()
    {
        vzve9::registerHost(fake.host());
        vzve9::setFontManager(&fonts);
        vzve9::setGraphicsContext(&context);
    }

    ~TextTest() override
    {
        vzve9::setGraphicsContext(nullptr);
        vzve9::setFontManager(nullptr);
        vzve9::registerHost(nullptr);
    }

    const std::uint8_t* place(std::uint32_t offset, const texttest::Bytes& bytes)
    {
        std::memcpy(fake.region1() + offset, bytes.data(), bytes.size());
        return fake.region1() + offset;
    }

    static std::string fontPath(const char* file) { return std::string("/usr/share/fonts/truetype/dejavu/") + file; }

    // Fonts 0, 1 and 2: DejaVu Sans Mono, DejaVu Sans Bold, DejaVu Sans.
    void registerDejaVu()
    {
        struct Face
        {
            const char* name;
            const char* file;
            std::uint32_t offset;
        };
        for (const Face& face : {Face{"DejaVu Sans Mono", "DejaVuSansMono.ttf", MonoOffset},
                                 Face{"DejaVu Sans Bold", "DejaVuSans-Bold.ttf", BoldOffset},
                                 Face{"DejaVu Sans", "DejaVuSans.ttf", SansOffset}}) {
            const texttest::Bytes bytes = texttest::readFile(fontPath(face.file));
            ASSERT_FALSE(bytes.empty()) << face.file;
            fonts.addFont(face.name, place(face.offset, bytes), static_cast<std::uint32_t>(bytes.size()));
        }
    }

    static constexpr int Sans = 2;

    FakeRigHost fake;
    vzve9::FontManager fonts;
    vzve9::GraphicsContext context;
};
