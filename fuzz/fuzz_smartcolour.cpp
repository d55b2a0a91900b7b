// SmartColour texts from settings files, the clipboard and typing: parsing never throws, and
// whatever a text gives writes back (qualifiedName) as a text that parses to an equal colour:
// the same source, or for a fixed colour the same four bytes. A failed text leaves the
// invalid source, opaque black. The theme colours come from a fixed reader, so no display is
// needed.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <exception>

namespace {

using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;

Rgba fixedTheme(int index)
{
    return Rgba{static_cast<unsigned char>(index), 1, 2, 255};
}

[[maybe_unused]] const bool g_themeInstalled = [] {
    kelm::gui::wx::setSystemColourReader(&fixedTheme);
    return true;
}();

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("named/red"),  bytesOf("NAMED/RED"),   bytesOf("Red/Named"),       bytesOf("System/ButtonFace"),
            bytesOf("ButtonFace"), bytesOf("KelmYellow"),  bytesOf("Named/KelmCharcoal"), bytesOf("#ff8000"),
            bytesOf("#80FF8000"),  bytesOf("#FF800"),      bytesOf("255 ,128,0 , 64"), bytesOf("255,,128,0"),
            bytesOf("255, 128"),   bytesOf("//a//b/"),     bytesOf("tint(Window, Highlight, 0.10)"),
            bytesOf("Preferences/AltRowColour"), bytesOf("\xc3\xa9/\xf0\x9f\x98\x80")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelm::String text = kelm::String::fromUtf8(reinterpret_cast<const char*>(data), size);
    try {
        SmartColour colour;
        const bool read = colour.parse(text);
        const SmartColour parsed = kelm::gui::wx::parseSmartColour(text);
        FUZZ_CHECK(parsed == colour, "parse and parseSmartColour disagree");
        if (!read) {
            FUZZ_CHECK(colour.source() == kelm::gui::wx::invalidColourSource()
                           && colour.value() == kelm::gui::wx::OpaqueBlack,
                       "a refused text left another state than the invalid source");
            return 0;
        }
        const kelm::String written = colour.qualifiedName();
        SmartColour back;
        FUZZ_CHECK(back.parse(written), "a parsed colour writes a text that does not parse: " + written.toUtf8());
        FUZZ_CHECK(back == colour && back.value() == colour.value(),
                   "a parsed colour writes a text that parses to another: " + written.toUtf8());
        // The text constructor reads the same colour.
        const SmartColour constructed(text);
        FUZZ_CHECK(constructed.value() == colour.value(), "the text constructor reads another colour");
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("parsing threw: ") + e.what());
    }
    return 0;
}
