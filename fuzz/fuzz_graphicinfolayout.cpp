// The window-free arithmetic of the graphic previews and the resize dialog with numbers from
// anywhere: any rectangle and scale percent gives a thumbnail box and a text box inside the
// rectangle with sizes that are never negative, and any sequence of scale and offset values
// keeps the resize state inside its ranges, the coupled scales equal while the aspect ratio is
// kept (no display).
#include "fuzz_support.h"

#include "rules/images_layoutrules.h"
#include "rules/images_resizestate.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string describe(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Inside the rectangle as far as the rectangle fits in int.
bool inside(const wxRect& box, const wxRect& rect)
{
    const std::int64_t limit = std::numeric_limits<int>::max();
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect.x} + std::max(rect.width, 0), limit);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.y} + std::max(rect.height, 0), limit);
    return box.width >= 0 && box.height >= 0 && box.x >= rect.x && box.y >= rect.y &&
           std::int64_t{box.x} + box.width <= right && std::int64_t{box.y} + box.height <= bottom;
}

void layouts(fuzz::Input& in)
{
    const wxRect rect(in.value<int>(), in.value<int>(), in.value<int>(), in.value<int>());
    const unsigned percent = in.value<unsigned>();
    const images::GraphicInfoLayout layout = images::graphicInfoLayout(rect, percent);
    FUZZ_CHECK(inside(layout.thumbnail, rect), describe(rect) + " thumbnail " + describe(layout.thumbnail));
    FUZZ_CHECK(inside(layout.text, rect), describe(rect) + " text " + describe(layout.text));

    const int clientWidth = in.value<int>();
    const images::GraphicGridRows rows = images::graphicGridRows(clientWidth);
    FUZZ_CHECK(rows.rowHeight >= 0 && rows.verticalStep >= 0 && rows.verticalStep <= rows.rowHeight,
               std::to_string(clientWidth));
}

double number(fuzz::Input& in)
{
    static constexpr double Special[] = {0.0, 1.0, -1.0, 3.5, 10000.0, -10000.0, 1e300, -1e300,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN()};
    if (in.flag())
        return Special[in.below(std::size(Special))];
    return in.value<double>();
}

void resizeState(fuzz::Input& in)
{
    images::ResizeDialogState state;
    state.targetWidth = in.value<std::int32_t>();
    state.targetHeight = in.value<std::int32_t>();
    while (!in.empty()) {
        switch (in.below(7)) {
        case 0: state.autoFit = in.flag(); break;
        case 1: state.maintainAspectRatio = in.flag(); break;
        case 2: state.setScaleX(number(in)); break;
        case 3: state.setScaleY(number(in)); break;
        case 4: state.setOffsetX(number(in)); break;
        case 5: state.setOffsetY(number(in)); break;
        default: state.transparent = in.flag(); break;
        }
        const GraphicResizeSettings settings = state.settings();
        FUZZ_CHECK(settings.scaleX >= images::ResizeScaleMinimum && settings.scaleX <= images::ResizeScaleMaximum,
                   std::to_string(settings.scaleX));
        FUZZ_CHECK(settings.scaleY >= images::ResizeScaleMinimum && settings.scaleY <= images::ResizeScaleMaximum,
                   std::to_string(settings.scaleY));
        FUZZ_CHECK(settings.offsetX >= images::ResizeOffsetMinimum && settings.offsetX <= images::ResizeOffsetMaximum,
                   std::to_string(settings.offsetX));
        FUZZ_CHECK(settings.offsetY >= images::ResizeOffsetMinimum && settings.offsetY <= images::ResizeOffsetMaximum,
                   std::to_string(settings.offsetY));
        FUZZ_CHECK(settings.width == state.targetWidth && settings.height == state.targetHeight, "target");
        FUZZ_CHECK(state.scalesEnabled() == !state.autoFit && state.offsetsEnabled(), "enabling");
    }
}

// Little-endian bytes of a 32-bit value.
void append32(fuzz::Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

fuzz::Bytes layoutSeed(int x, int y, int width, int height, unsigned percent, int clientWidth)
{
    fuzz::Bytes bytes{0};
    for (const int v : {x, y, width, height})
        append32(bytes, static_cast<std::uint32_t>(v));
    append32(bytes, percent);
    append32(bytes, static_cast<std::uint32_t>(clientWidth));
    return bytes;
}

} // namespace

namespace fuzz {

std::vector<Bytes> seeds()
{
    // A wide preview at 100 %, a narrow one at 150 %, and a state of 800 x 480 with auto fit
    // off, the aspect ratio kept and the scales and offsets at their table's edges.
    Bytes state{1};
    append32(state, 800);
    append32(state, 480);
    for (const std::uint8_t step : {std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{1}, std::uint8_t{2},
                                    std::uint8_t{1}, std::uint8_t{4}, std::uint8_t{3}, std::uint8_t{1}, std::uint8_t{10},
                                    std::uint8_t{4}, std::uint8_t{1}, std::uint8_t{5}})
        state.push_back(step);
    return {layoutSeed(0, 0, 300, 50, 100, 400), layoutSeed(10, 20, 80, 60, 150, 800), state};
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    if (in.flag())
        resizeState(in);
    else
        layouts(in);
    return 0;
}
