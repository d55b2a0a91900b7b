// Column width texts from the user settings, in both forms ("cols" by position, "tagged_cols"
// by tag): any text applies to a fresh axis of each kind without throwing, and the widths it
// leaves write back as a text that reads to the same widths (to the six significant digits
// of the written numbers).
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui;
using kelm::gui::wx::TaggedGridColumnWidths;

namespace {

// tags() returns the same number of entries, one for each column of the axis, so the two have to
// change together.
constexpr int Columns = 4;
// LLVMFuzzerTestOneInput indexes this table with the selector modulo 5, so an added or removed
// entry needs that divisor changed too.
constexpr int Percents[] = {0, 100, 125, 150, 200};

// Each axis starts from the same count and extent, so a difference between two axes of one kind
// can come only from the text applied to them. Any kind other than 0 or 1 gives the auto-variable
// axis.
std::unique_ptr<GridAxis> freshAxis(int kind)
{
    std::unique_ptr<GridAxis> axis;
    if (kind == 0)
        axis = std::make_unique<GridAxisFixed>();
    else if (kind == 1)
        axis = std::make_unique<GridAxisVariable>();
    else
        axis = std::make_unique<GridAxisAutoVariable>();
    axis->setCount(Columns);
    axis->setAvailable(400);
    return axis;
}

// The fixed part allows one unit at small widths, the relative part the digits lost at large ones:
// 1234567 written with six digits gives 1234570, 3 away, where about 13.3 is allowed. A NaN on
// either side makes the comparison false, so it counts as a difference.
bool close(float a, float b)
{
    return std::fabs(a - b) <= 1.0f + 1e-5f * std::fabs(a);
}

std::vector<kelm::Variant> tags()
{
    // These tags hold the characters that the tagged form itself uses (comma, colon, quote), and
    // one is a number, so writing them without quoting or escaping would break the round trip.
    return {kelm::Variant(L"Name"), kelm::Variant(L"Min, Max"), kelm::Variant(std::int32_t{3}), kelm::Variant(L"a:\"b\"")};
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {selectedSeed(0, "<cols><total>360</total><widths>120;120;120</widths></cols>"),
            selectedSeed(3, "<cols><total_dp>240</total_dp><widths_dp>80;80;80</widths_dp></cols>"),
            selectedSeed(1, "<cols><widths>nan;1e308;-5;7</widths></cols>"),
            selectedSeed(0x80, "<tagged_cols><total>300</total><w>\"Name\":120,\"Value\"</w></tagged_cols>"),
            selectedSeed(0x81, "<tagged_cols><w>\"Min, Max\":80,3:44,[1]:2</w></tagged_cols>"),
            selectedSeed(0x82, "<tagged_cols><w>\"a:\\\"b\\\"\":9,:,,</w></tagged_cols>"),
            selectedSeed(0, ""),
            selectedSeed(0x80, "<tagged_cols>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t selector = input.byte();
    const int percent = Percents[selector % 5];
    // One byte picks both settings: 0x81 is 129, which gives 129 % 5 = 4, so 200 percent, and its
    // top bit selects the tagged form. That form does not use the percent.
    const bool tagged = (selector & 0x80) != 0;
    const kelm::String text = kelm::String::fromUtf8(fuzz::Input::asText(input.rest()));

    for (int kind = 0; kind < 3; ++kind) {
        std::unique_ptr<GridAxis> axis = freshAxis(kind);
        if (!tagged) {
            kelm::gui::wx::columnWidthsFromText(*axis, percent, text);
            FUZZ_CHECK(axis->count() == Columns, "reading changed the column count");
            if (kind == 2)
                continue;   // shares of the extent: a width set moves its neighbour too
            const kelm::String written = kelm::gui::wx::columnWidthsToText(*axis, percent);
            std::unique_ptr<GridAxis> back = freshAxis(kind);
            // Reading uses the percent that writing used; with another one the scaling would not
            // cancel out.
            kelm::gui::wx::columnWidthsFromText(*back, percent, written);
            for (int i = 0; i < Columns; ++i)
                FUZZ_CHECK(close(axis->size(i), back->size(i)),
                           "a written width reads back different: " + written.ToStdString());
        } else {
            TaggedGridColumnWidths widths;
            widths.fromText(*axis, tags(), text);
            FUZZ_CHECK(axis->count() == Columns, "reading changed the column count");
            for (const auto& [tag, width] : widths.widths())
                FUZZ_CHECK(std::isfinite(width) && width > 0.0f, "stored a width that is not above 0");

            // The map itself survives its text.
            TaggedGridColumnWidths again;
            again.readWidthsText(widths.widthsText());
            FUZZ_CHECK(again.widths().size() == widths.widths().size(),
                       "the written entries read back as another map: " + widths.widthsText().ToStdString());
            // The checks of the stored widths and of the map's own text have already run for this
            // kind; only the comparison through a second axis is left out.
            if (kind == 2)
                continue;
            const kelm::String written = widths.toText(*axis, tags());
            std::unique_ptr<GridAxis> back = freshAxis(kind);
            // A new reader holds no widths yet, so those applied to the second axis have to come
            // from the written text.
            TaggedGridColumnWidths reader;
            reader.fromText(*back, tags(), written);
            for (int i = 0; i < Columns; ++i)
                if (axis->size(i) > 0.0f)
                    FUZZ_CHECK(close(axis->size(i), back->size(i)),
                               "a tagged width reads back different: " + written.ToStdString());
        }
    }
    return 0;
}
