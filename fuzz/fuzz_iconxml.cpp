// The XML form of an icon as archives in user files carry it: any text inside the icon's
// element loads an icon, leaves it as it was, or fails with a kelm::Exception (or the ICO
// reader's narrow-cast error); without an App a resource name fails with "App pointer
// invalid". An icon that loads saves and loads again as an icon that draws the same. The
// toolkit makes bitmaps without a display; system colours come from a fixed table.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "cache/kelm_pngfile.h"
#include "codec/kelm_base64.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "xml/kelm_archivexmldoc.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kelm::gui::wx::Icon;
using kelm::gui::wx::Rgba;

// Fixed theme colours: the desktop's would need a display.
Rgba fixedTheme(int index)
{
    return Rgba{static_cast<unsigned char>(index), 1, 2, 255};
}

[[maybe_unused]] const bool g_themeInstalled = [] {
    kelm::gui::wx::setSystemColourReader(&fixedTheme);
    return true;
}();

Icon load(const std::string& text)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    Icon icon;
    archive.beginElement(L"icon");
    icon.serialize(archive);
    archive.endElement();
    return icon;
}

std::string save(Icon icon)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"icon");
    icon.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

// A thrown error the input may cause.
template <class Action>
bool expectedFailure(Action action)
{
    try {
        action();
        return false;
    } catch (const kelm::Exception&) {
    } catch (const kelm::narrow_cast_error&) {
    } catch (const std::logic_error& e) {
        FUZZ_CHECK(std::string(e.what()) == "App pointer invalid", std::string("logic error: ") + e.what());
    }
    return true;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // A 3 x 2 PNG with alpha, and a one-entry ICO holding it.
    kelm::EnsureImageHandlers();
    wxImage image(3, 2);
    image.SetRGB(wxRect(0, 0, 3, 2), 200, 40, 10);
    image.InitAlpha();
    image.SetAlpha(1, 1, 90);
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    std::vector<std::uint8_t> pngBytes(stream.GetSize());
    stream.CopyTo(pngBytes.data(), pngBytes.size());
    std::vector<std::uint8_t> icoBytes(6 + 16, 0);
    icoBytes[2] = 1;
    icoBytes[4] = 1;
    icoBytes[6 + 8] = static_cast<std::uint8_t>(pngBytes.size());
    icoBytes[6 + 9] = static_cast<std::uint8_t>(pngBytes.size() >> 8);
    icoBytes[6 + 12] = 6 + 16;
    icoBytes.insert(icoBytes.end(), pngBytes.begin(), pngBytes.end());
    const std::string png = kelm::base64Encode(pngBytes.data(), pngBytes.size());
    const std::string ico = kelm::base64Encode(icoBytes.data(), icoBytes.size());
    return {
        bytesOf("<icon><data><![CDATA[" + png + "]]></data></icon>"),
        bytesOf("<icon base_size=\"-1\"><svg><![CDATA[<svg viewBox=\"0 0 16 16\"><path d=\"M 6,12 10,8 6,4 Z\" "
                "fill=\"#3080FF\"/></svg>]]></svg></icon>"),
        bytesOf("<icon><colourized colour=\"#80FF0000\"><source><data><![CDATA[" + png +
                "]]></data></source></colourized></icon>"),
        bytesOf("<icon><autotheme><source><colourized colour=\"ButtonText\"><source base_size=\"24\"><svg>"
                "<![CDATA[<svg viewBox=\"0 0 8 8\"><rect width=\"8\" height=\"8\"/></svg>]]></svg></source>"
                "</colourized></source></autotheme></icon>"),
        bytesOf("<icon base_size=\"16\"><ico><![CDATA[" + ico + "]]></ico></icon>"),
        bytesOf("<icon name=\"cog_png\"/>"),
        bytesOf("<icon><data><![CDATA[@@@@]]></data></icon>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const wxInitializer initializer;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A path would have the harness read whatever file the input names.
    if (text.find("src") != std::string::npos)
        return 0;
    Icon first;
    if (expectedFailure([&] { first = load(text); }) || first.isEmpty())
        return 0;
    const std::string saved = save(first);
    Icon second;
    try {
        second = load(saved);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("the saved form does not load: ") + e.what() + " in " + saved);
    }
    FUZZ_CHECK(second == first, "the saved form loads another icon: " + saved);
    return 0;
}
