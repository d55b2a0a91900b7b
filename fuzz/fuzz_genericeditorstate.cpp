// The list editor's saved state ("ge": widths by position and by tag, the header's sort) from
// the user settings: any text applies to a three-column grid stand-in whose header sorts a
// real sort proxy over a small fixed model, without throwing and without changing the column
// count; what it leaves writes back as a text that reads to the same widths and sort.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "gui/grid/kelm_gui_genericeditorlogic.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelproxysort.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui;
using kelm::ModelSortMode;
using kelm::gui::wx::TaggedGridColumnWidths;

namespace {

constexpr int Columns = 3;
constexpr int Percents[] = {0, 100, 125, 150, 200};

struct RowTraits : kelm::ModelTraits<int>
{
    RowTraits()
    {
        for (const wchar_t* title : {L"A", L"B", L"C"}) {
            auto& column = addColumn(title);
            column.displayText = [](const int& row) { return kelm::String::Format(L"%d", row); };
        }
    }
    kelm::String getDisplayText(const int& row, int) const override { return kelm::String::Format(L"%d", row); }
};

using Rows = kelm::DequeModel<int, RowTraits>;

// The editor's grid with its header: the header shows one sort at a time and hands it to the
// proxy, as the real header does.
class StandIn : public wx::EditorStateGrid
{
public:
    StandIn(int percent, kelm::Model& model) : m_percent(percent)
    {
        axis.setCount(Columns);
        axis.setAvailable(300);
        proxy.setSourceModel(&model);
    }

    GridAxis& columnAxis() override { return axis; }
    int scalePercent() const override { return m_percent; }
    std::vector<kelm::Variant> columnTags() const override
    {
        return {kelm::Variant(L"A"), kelm::Variant(L"B, c"), kelm::Variant(std::int32_t{3})};
    }
    bool sortsByHeader() const override { return true; }
    int headerColumnCount() const override { return Columns; }
    ModelSortMode headerSort(int column) const override { return column == sortColumn ? sortMode : ModelSortMode::None; }
    // As the real header: one indicator at a time, so a column it lacks clears every one, and
    // the request goes on to the proxy whatever the column.
    void setHeaderSort(int column, ModelSortMode mode) override
    {
        if (headerSort(column) == mode)
            return;
        const bool shown = column >= 0 && column < Columns;
        sortColumn = shown ? column : -1;
        sortMode = shown ? mode : ModelSortMode::None;
        proxy.setSort(column, mode);
    }
    void relayout() override {}

    GridAxisVariable axis;
    kelm::ModelProxySort proxy;
    int sortColumn = -1;
    ModelSortMode sortMode = ModelSortMode::None;

private:
    int m_percent;
};

bool close(float a, float b)
{
    return std::fabs(a - b) <= 1.0f + 1e-5f * std::fabs(a);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {selectedSeed(1, "<ge sortcol=\"1\" sortmode=\"Descending\"><gridcols><cols><total>300</total>"
                            "<widths>100;120;80</widths></cols></gridcols></ge>"),
            selectedSeed(2, "<ge><tagged_gridcols><w>\"A\":50,3:70</w></tagged_gridcols></ge>"),
            selectedSeed(3, "<ge sortcol=\"-1\" sortmode=\"Sideways\"/>"),
            selectedSeed(0, "<ge sortcol=\"99\" sortmode=\"Ascending\"><gridcols><cols><widths_dp>1e308;nan"
                            "</widths_dp></cols></gridcols></ge>"),
            selectedSeed(4, "<other/>"),
            selectedSeed(0, "")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int percent = Percents[input.byte() % 5];
    const kelm::String text = kelm::String::fromUtf8(fuzz::Input::asText(input.rest()));

    Rows model;
    for (int row : {3, 1, 2})
        model.rows().push_back(row);

    StandIn grid(percent, model);
    TaggedGridColumnWidths tagged;
    wx::editorStateFromText(grid, tagged, text);
    FUZZ_CHECK(grid.axis.count() == Columns, "reading changed the column count");
    FUZZ_CHECK(model.rowCount() == 3, "reading changed the model");
    (void)grid.proxy.rowCount();
    // Whatever was read, the proxy sorts only as the header shows.
    if (grid.proxy.isSorting())
        FUZZ_CHECK(grid.proxy.sortColumn() == grid.sortColumn && grid.proxy.sortMode() == grid.sortMode,
                   "the proxy sorts on a column the header does not show");

    const kelm::String written = wx::editorStateToText(grid, tagged);
    StandIn back(percent, model);
    TaggedGridColumnWidths backTagged;
    wx::editorStateFromText(back, backTagged, written);
    for (int i = 0; i < Columns; ++i)
        FUZZ_CHECK(close(grid.axis.size(i), back.axis.size(i)),
                   "a written width reads back different: " + written.ToStdString());
    const bool sorted = grid.sortMode == ModelSortMode::Ascending || grid.sortMode == ModelSortMode::Descending;
    if (sorted) {
        FUZZ_CHECK(back.sortColumn == grid.sortColumn && back.sortMode == grid.sortMode,
                   "a written sort reads back different: " + written.ToStdString());
        FUZZ_CHECK(back.proxy.sortColumn() == grid.sortColumn && back.proxy.sortMode() == grid.sortMode,
                   "the proxy does not sort as the header shows");
    } else {
        FUZZ_CHECK(back.sortMode == ModelSortMode::None, "an unsorted state reads back sorted: " + written.ToStdString());
    }
    return 0;
}
