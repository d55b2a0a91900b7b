// ICO file images from icons saved inside user files: any bytes either give one valid image
// per entry of non-zero size or fail with the reader's kelm::Exception (or the narrow-cast
// error of a directory too long for 16 bits); nothing is read outside the input.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "cache/kelm_pngfile.h"
#include "gui/icons/kelm_gui_wx_icoreader.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

void putWord(fuzz::Bytes& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putDword(fuzz::Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

fuzz::Bytes png(int size)
{
    kelm::EnsureImageHandlers();
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), 200, 40, 10);
    image.InitAlpha();
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    fuzz::Bytes bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

fuzz::Bytes dib(int size, std::uint16_t bits)
{
    const std::size_t row = (static_cast<std::size_t>(size) * bits / 8 + 3) & ~std::size_t{3};
    const std::size_t maskRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    fuzz::Bytes out(40 + (row + maskRow) * static_cast<std::size_t>(size), 0x5A);
    putDword(out, 0, 40);
    putDword(out, 4, static_cast<std::uint32_t>(size));
    putDword(out, 8, static_cast<std::uint32_t>(size * 2));
    putWord(out, 12, 1);
    putWord(out, 14, bits);
    putDword(out, 16, 0);
    return out;
}

fuzz::Bytes ico(const std::vector<fuzz::Bytes>& entries)
{
    fuzz::Bytes out(6 + 16 * entries.size(), 0);
    putWord(out, 2, 1);
    putWord(out, 4, static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = 6 + 16 * i;
        putDword(out, at + 8, static_cast<std::uint32_t>(entries[i].size()));
        putDword(out, at + 12, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), entries[i].begin(), entries[i].end());
    }
    return out;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        ico({png(16), dib(32, 24), dib(8, 32)}),
        ico({dib(16, 8), dib(16, 4), dib(16, 1)}),
        ico({png(1)}),
        ico({}),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input in a buffer of its own size, so that the sanitizer sees any read past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const std::vector<wxImage> images = kelm::gui::wx::readIcoImages(bytes.data(), bytes.size());
        for (const wxImage& image : images)
            FUZZ_CHECK(image.IsOk() && image.GetWidth() > 0 && image.GetHeight() > 0, "an entry gave an empty image");
    } catch (const kelm::Exception&) {
    } catch (const kelm::narrow_cast_error&) {
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("reading threw another exception: ") + e.what());
    }
    return 0;
}
