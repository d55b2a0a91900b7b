// The XML form of a colour map, read from any text into a map that already holds something.
// A read that fails leaves the map as it was. A map that was read writes a text that reads
// back into the same map, the numbers up to the archive's sixteen decimals, and that text
// is then stable; written to a binary archive it reads back exactly. Its colours stay inside
// its breakpoints at every position. Input holding a NUL byte is passed over.
#include "fuzz_support.h"

#include "document/setup_colourmap.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "xml/kelm_archivexmldoc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The archive writes reals in fixed form with sixteen decimals.
constexpr double DecimalsError = 1.5e-16;

std::string show(const ColourMap& map)
{
    std::string text = "style " + std::to_string(map.style) + " start " + std::to_string(map.start) + " end "
                       + std::to_string(map.end) + " preset '" + map.presetName.toUtf8() + "' points";
    for (const ColourMapBreakpoint& point : map.breakpoints)
        text += " " + std::to_string(point.position) + ":" + ColourMap::colourText(point.colour).toUtf8();
    return text;
}

bool closeNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (a == b)
        return true;
    return std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= DecimalsError;
}

bool closeMap(const ColourMap& a, const ColourMap& b)
{
    if (a.style != b.style || a.usePresetMinMax != b.usePresetMinMax || a.presetName != b.presetName
        || a.breakpoints.size() != b.breakpoints.size() || !closeNumber(a.start, b.start) || !closeNumber(a.end, b.end))
        return false;
    for (std::size_t i = 0; i < a.breakpoints.size(); ++i) {
        if (a.breakpoints[i].colour != b.breakpoints[i].colour
            || !closeNumber(a.breakpoints[i].position, b.breakpoints[i].position))
            return false;
    }
    return true;
}

std::string writeXml(ColourMap map)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"map");
    map.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

// Into the first element of the text, whatever its name.
void readXml(std::string_view text, ColourMap& map)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    while (archive.enterNextChild()) {
        if (!archive.currentElementName().empty()) {
            map.serialize(archive);
            archive.endElement();
            return;
        }
        archive.endElement();
    }
}

ColourMap readWritten(const std::string& text, const ColourMap& start)
{
    ColourMap map = start;
    try {
        readXml(text, map);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written colour map does not read: " + e.message().toUtf8() + "\n" + text);
    }
    return map;
}

void checkBinary(const ColourMap& map)
{
    std::stringstream bytes;
    {
        kelm::Archive out(static_cast<std::ostream&>(bytes), kelm::Archive::Save);
        ColourMap copy = map;
        copy.serialize(out);
    }
    kelm::Archive in(static_cast<std::istream&>(bytes), kelm::Archive::Load);
    ColourMap back;
    back.presetName = L"other";
    back.breakpoints = map.breakpoints;   // a shared preset carries no list
    back.serialize(in);
    FUZZ_CHECK(back == map, "a colour map changed in a binary archive: " + show(map) + " / " + show(back));
}

void checkColours(const ColourMap& map)
{
    if (map.breakpoints.empty())
        return;
    unsigned char low = 255;
    unsigned char high = 0;
    for (const ColourMapBreakpoint& point : map.breakpoints) {
        low = std::min(low, point.colour.red);
        high = std::max(high, point.colour.red);
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double at : {-inf, -1.0, 0.0, 0.25, 0.5, 0.999, 1.0, 2.0, inf, std::nan("")}) {
        const ColourMapColour colour = map.colourAt(at);
        FUZZ_CHECK(colour.red >= low && colour.red <= high, "a colour outside the breakpoints: " + show(map));
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("<map><style>Custom</style><start>-5.5</start><end>12</end><g><p v=\"0.75\" c=\"#0000FF\"/>"
                    "<p v=\"0.25\" c=\"#80ff0000\"/><p v=\"0.25\" c=\"#00FF00\"/><p c=\"#12\"/></g></map>"),
            bytesOf("<map><style>SharedPreset</style><use_preset_min_max>1</use_preset_min_max>"
                    "<preset>Oil &amp; water</preset></map>"),
            bytesOf("<m><style>SteppedColours</style><start>1e-20</start><end>inf</end></m>"),
            bytesOf("<map><style>Custom</style><g><p v=\"nan\" c=\"#FFFFFF\"/><p v=\"-inf\"/><p v=\"0.3\"/></g></map>"),
            bytesOf("<map><style>Plaid</style><start>x</start><use_preset_min_max>maybe</use_preset_min_max></map>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // No XML text can hold a NUL byte, so a name holding one could not be written back.
    if (text.find('\0') != std::string_view::npos)
        return 0;

    ColourMap before;
    before.setStyle(ColourMap::Colour7);
    before.start = -3.0;
    before.end = 7.0;
    ColourMap map = before;
    try {
        readXml(text, map);
    } catch (const kelm::Exception&) {
        FUZZ_CHECK(map == before, "a refused text changed the colour map: " + show(map));
        return 0;
    }
    checkColours(map);
    checkBinary(map);

    const std::string written = writeXml(map);
    const ColourMap back = readWritten(written, before);
    FUZZ_CHECK(closeMap(back, map), "a colour map reads back changed: " + show(map) + "\n" + written);
    const std::string again = writeXml(back);
    FUZZ_CHECK(readWritten(again, before) == back, "a written colour map is not stable: " + again);
    return 0;
}
