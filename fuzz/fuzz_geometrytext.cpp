// Window placement texts from the user settings: any text reads without throwing, the fields
// it gives write back (geometryTextOf) as a text that reads to the same fields, and placing a
// window from them never leaves it outside every work area.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_geometrysetting.h"

#include <string>

namespace {

using namespace kelm::gui::wx;

// Two displays side by side, the left one with a task bar; a dialog of 300 x 200 centred on
// its parent, which is on the left one.
PlacementScene scene(bool hasParent, int currentDisplay, int parentDisplay)
{
    PlacementScene s;
    s.clientAreas = {wxRect(0, 0, 1920, 1040), wxRect(1920, 0, 1920, 1080)};
    s.currentDisplay = currentDisplay;
    s.topLevel = true;
    s.windowRect = wxRect(350, 300, 300, 200);
    s.scalePercent = 100;
    s.hasParent = hasParent;
    s.parentRect = wxRect(100, 100, 800, 600);
    s.parentDisplay = parentDisplay;
    return s;
}

std::string describe(const GeometryFields& f)
{
    return std::to_string(f.x) + "," + std::to_string(f.y) + "," + std::to_string(f.width) + "," +
           std::to_string(f.height) + "," + std::to_string(f.display) + "," + std::to_string(f.iconized) + "," +
           std::to_string(f.maximized) + "," + std::to_string(f.parentDisplay) + "," +
           std::to_string(f.scalePercent);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {selectedSeed(0, "120,90,400,300,0,0,0,-1,100"),
            selectedSeed(1, "2730,440,300,200,1,0,0,1,150"),
            selectedSeed(2, "10,20,300,200,0,1,1,-1,100"),
            selectedSeed(3, ""),
            selectedSeed(4, "a,b"),
            selectedSeed(5, "1,2,3"),
            selectedSeed(6, "99999999999,-2147483648,2147483647,0,2,0,0,2,1"),
            selectedSeed(7, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"),
            selectedSeed(8, ",,,,,,,,"),
            selectedSeed(9, " 12 , 0x10,-0,+5,1e3")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t selector = input.byte();
    const std::string rest(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    const kelm::String text = kelm::String::fromUtf8(rest);

    const GeometryFields fields = parseGeometryText(text);

    // The writer's form of these fields: a top-level window, maximised or iconized when the
    // fields say so, whose normal and current rectangles are the stored one.
    if (fields.scalePercent >= 0) {
        GeometryState state;
        state.topLevel = true;
        state.iconized = fields.iconized != 0;
        state.maximized = fields.maximized != 0;
        state.normalRect = wxRect(fields.x, fields.y, fields.width, fields.height);
        state.currentRect = state.normalRect;
        state.display = fields.display;
        state.parentDisplay = fields.parentDisplay;
        state.scalePercent = static_cast<unsigned>(fields.scalePercent);
        const kelm::String written = geometryTextOf(state);
        const GeometryFields back = parseGeometryText(written);
        GeometryFields want = fields;
        want.iconized = state.iconized ? 1 : 0;
        want.maximized = state.maximized ? 1 : 0;
        FUZZ_CHECK(describe(back) == describe(want),
                   "fields " + describe(fields) + " wrote " + written.toUtf8() + ", read back " + describe(back));
    }

    const PlacementScene s = scene((selector & 1) != 0, static_cast<int>((selector >> 1) % 4) - 1,
                                   static_cast<int>((selector >> 3) % 4) - 1);
    const Placement placement = placeFromGeometry(fields, s);
    if (placement.place) {
        FUZZ_CHECK(placement.targetDisplay == 0 || placement.targetDisplay == 1,
                   "a target beyond the displays for " + describe(fields));
        const wxRect& area = s.clientAreas[static_cast<std::size_t>(placement.targetDisplay)];
        FUZZ_CHECK(area.Contains(placement.rect.GetPosition()), "a window outside every work area for " + describe(fields));
        FUZZ_CHECK(placement.rect.width >= 0 && placement.rect.height >= 0, "a negative size for " + describe(fields));
    } else {
        FUZZ_CHECK(fields.width < 0 || fields.height < 0, "a stored size that placed nothing: " + describe(fields));
    }
    return 0;
}
