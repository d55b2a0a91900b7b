#include "gui/grid/kelm_gui_genericeditorlogic.h"

#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using namespace kelm::gui::wx;
using kelm::ModelSortMode;
using kelm::String;

TEST(EditorButtonLayout, OptionBitsChooseButtonsAndPlacement)
{
    using P = EditorButtonPlacement;
    struct Case
    {
        int options;
        std::array<bool, ButtonSlots> created;
        P placement;
        bool verticalMain, verticalGroup, stretchFirst, stretchLast;
    } cases[] = {
        {0x3, {true, true, false, false, false, false}, P::Right, false, true, false, false},
        {0xC, {false, false, true, true, false, false}, P::Right, false, true, false, false},
        {0x10 | 0x20000, {false, false, false, false, true, true}, P::Right, false, true, false, false},
        {0x1003, {true, true, false, false, false, false}, P::Below, true, false, true, false},
        {0x8001, {true, false, false, false, false, false}, P::Above, true, false, false, true},
        // Below wins when both rows are asked for; the main sizer is vertical either way.
        {0x9001, {true, false, false, false, false, false}, P::Below, true, false, true, false},
        // Bits that are not buttons make none.
        {0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x2000 | 0x4000 | 0x10000,
         {false, false, false, false, false, false}, P::Right, false, true, false, false},
    };
    for (const Case& c : cases) {
        const ButtonLayoutPlan plan = buttonLayoutPlan(c.options);
        const std::string at = "options 0x" + std::to_string(c.options);
        EXPECT_EQ(plan.created, c.created) << at;
        EXPECT_EQ(plan.placement, c.placement) << at;
        EXPECT_EQ(plan.verticalMain, c.verticalMain) << at;
        EXPECT_EQ(plan.verticalGroup, c.verticalGroup) << at;
        EXPECT_EQ(plan.stretchFirst, c.stretchFirst) << at;
        EXPECT_EQ(plan.stretchLast, c.stretchLast) << at;
        bool any = false;
        for (bool made : c.created)
            any = any || made;
        EXPECT_EQ(plan.anyButton(), any) << at;
    }
}

TEST(EditorButtonStates, SortedHeaderStopsMovesAndEnabledRulesAll)
{
    using S = std::array<bool, ButtonSlots>;
    const EditorButtonFlags all;
    EditorButtonFlags off;
    off.enabled = false;
    EditorButtonFlags noAdd;
    noAdd.addEnabled = false;
    EditorButtonFlags noExtras;
    noExtras.firstExtraEnabled = false;
    noExtras.secondExtraEnabled = false;
    EditorButtonFlags noRemove;
    noRemove.removeEnabled = false;
    struct Case
    {
        const char* what;
        EditorButtonFlags flags;
        bool header, move, sorted;
        S want;
    } cases[] = {
        {"plain", all, false, true, false, {true, true, true, true, true, true}},
        {"sorted header", all, true, true, true, {true, true, false, false, true, true}},
        {"sorted without header", all, false, true, true, {true, true, true, true, true, true}},
        {"sorted, no move button", all, true, false, true, {true, true, true, true, true, true}},
        {"header, no sort", all, true, true, false, {true, true, true, true, true, true}},
        {"disabled", off, true, true, false, {false, false, false, false, false, false}},
        {"disabled and sorted", off, true, true, true, {false, false, false, false, false, false}},
        {"add off", noAdd, false, true, false, {false, true, true, true, true, true}},
        {"remove off", noRemove, false, true, false, {true, false, true, true, true, true}},
        {"extras off", noExtras, false, true, false, {true, true, true, true, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editorButtonStates(c.flags, c.header, c.move, c.sorted), c.want) << c.what;
}

// Three columns with tags and a header of its own.
class StandInGrid : public EditorStateGrid
{
public:
    explicit StandInGrid(bool sorting) : m_sorting(sorting)
    {
        axis.setCount(3);
        axis.setAvailable(300);
        for (int i = 0; i < 3; ++i)
            axis.setSize(i, 100.0f);
        sorts.assign(3, ModelSortMode::None);
    }

    kelm::gui::GridAxis& columnAxis() override { return axis; }
    int scalePercent() const override { return 100; }
    std::vector<kelm::Variant> columnTags() const override
    {
        return {kelm::Variant(L"name"), kelm::Variant(L"min"), kelm::Variant(L"max")};
    }
    bool sortsByHeader() const override { return m_sorting; }
    int headerColumnCount() const override { return static_cast<int>(sorts.size()); }
    ModelSortMode headerSort(int column) const override { return sorts.at(column); }
    void setHeaderSort(int column, ModelSortMode mode) override
    {
        calls.push_back({column, mode});
        if (column >= 0 && column < headerColumnCount()) {
            sorts.assign(sorts.size(), ModelSortMode::None);
            sorts[column] = mode;
        }
    }
    void relayout() override { ++relayouts; }

    kelm::gui::GridAxisVariable axis;
    std::vector<ModelSortMode> sorts;
    std::vector<std::pair<int, ModelSortMode>> calls;
    int relayouts = 0;

private:
    bool m_sorting;
};

TEST(EditorStateText, WidthsAndSortComeBack)
{
    StandInGrid source(true);
    source.axis.setSize(0, 140.0f);
    source.axis.setSize(2, 60.0f);
    source.sorts[2] = ModelSortMode::Descending;
    TaggedGridColumnWidths sourceTags;
    const String text = editorStateToText(source, sourceTags);
    EXPECT_NE(text.find(L"<ge"), String::npos) << text;
    EXPECT_NE(text.find(L"sortcol=\"2\""), String::npos) << text;
    EXPECT_NE(text.find(L"sortmode=\"Descending\""), String::npos) << text;
    EXPECT_NE(text.find(L"<gridcols>"), String::npos) << text;
    EXPECT_NE(text.find(L"<tagged_gridcols>"), String::npos) << text;

    StandInGrid target(true);
    TaggedGridColumnWidths targetTags;
    editorStateFromText(target, targetTags, text);
    EXPECT_FLOAT_EQ(target.axis.size(0), 140.0f);
    EXPECT_FLOAT_EQ(target.axis.size(1), 100.0f);
    EXPECT_FLOAT_EQ(target.axis.size(2), 60.0f);
    EXPECT_EQ(target.calls, (std::vector<std::pair<int, ModelSortMode>>{{2, ModelSortMode::Descending}}));
    EXPECT_EQ(target.relayouts, 1);
    EXPECT_EQ(targetTags.widths().size(), 3u);
}

TEST(EditorStateText, NoSortedColumnWritesNoSortAndReadsColumnZeroNone)
{
    StandInGrid source(true);
    TaggedGridColumnWidths tags;
    const String text = editorStateToText(source, tags);
    EXPECT_EQ(text.find(L"sortcol"), String::npos) << text;
    EXPECT_EQ(text.find(L"sortmode"), String::npos) << text;

    StandInGrid target(true);
    target.sorts[1] = ModelSortMode::Ascending;
    editorStateFromText(target, tags, text);
    EXPECT_EQ(target.calls, (std::vector<std::pair<int, ModelSortMode>>{{0, ModelSortMode::None}}));
}

TEST(EditorStateText, SortIsLeftAloneWithoutHeaderSorting)
{
    StandInGrid source(false);
    source.sorts[1] = ModelSortMode::Ascending;
    TaggedGridColumnWidths tags;
    const String text = editorStateToText(source, tags);
    EXPECT_EQ(text.find(L"sortcol"), String::npos) << text;
    StandInGrid target(false);
    editorStateFromText(target, tags, L"<ge sortcol=\"1\" sortmode=\"Ascending\"/>");
    EXPECT_TRUE(target.calls.empty());
}

TEST(EditorStateText, SortAttributesReadWithDefaults)
{
    using M = ModelSortMode;
    struct Case
    {
        const wchar_t* text;
        std::pair<int, M> want;
    } cases[] = {
        {L"<ge sortcol=\"1\" sortmode=\"Ascending\"/>", {1, M::Ascending}},
        {L"<ge sortcol=\"1\"/>", {1, M::None}},
        {L"<ge sortmode=\"Descending\"/>", {0, M::None}},
        {L"<ge sortcol=\"-1\" sortmode=\"Descending\"/>", {0, M::None}},
        {L"<ge sortcol=\"2\" sortmode=\"Sideways\"/>", {2, M::None}},
    };
    for (const Case& c : cases) {
        StandInGrid grid(true);
        TaggedGridColumnWidths tags;
        editorStateFromText(grid, tags, c.text);
        ASSERT_EQ(grid.calls.size(), 1u) << c.text;
        EXPECT_EQ(grid.calls[0], c.want) << c.text;
    }
}

TEST(EditorStateText, ForeignTextChangesNothing)
{
    const wchar_t* texts[] = {
        L"", L"not xml at all", L"<ge", L"<other sortcol=\"1\" sortmode=\"Ascending\"/>",
        L"<cols><total>300</total><widths>10;10;10</widths></cols>",
    };
    for (const wchar_t* text : texts) {
        StandInGrid grid(true);
        grid.sorts[1] = ModelSortMode::Ascending;
        TaggedGridColumnWidths tags;
        editorStateFromText(grid, tags, text);
        EXPECT_TRUE(grid.calls.empty()) << text;
        EXPECT_EQ(grid.relayouts, 0) << text;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(grid.axis.size(i), 100.0f) << text;
        EXPECT_TRUE(tags.widths().empty()) << text;
    }
}

TEST(EditorStateText, SortColumnOutsideTheHeaderIsNotApplied)
{
    // The widths in the same text still apply; only the sort has nowhere to go.
    const wchar_t* texts[] = {
        L"<ge sortcol=\"3\" sortmode=\"Ascending\"><gridcols><cols><widths>50;60;70</widths></cols></gridcols></ge>",
        L"<ge sortcol=\"7\" sortmode=\"Descending\"><gridcols><cols><widths>50;60;70</widths></cols></gridcols></ge>",
        L"<ge sortcol=\"-2\" sortmode=\"Ascending\"><gridcols><cols><widths>50;60;70</widths></cols></gridcols></ge>",
        L"<ge sortcol=\"-2147483648\" sortmode=\"None\"><gridcols><cols><widths>50;60;70</widths></cols></gridcols></ge>",
    };
    for (const wchar_t* text : texts) {
        StandInGrid grid(true);
        grid.sorts[1] = ModelSortMode::Ascending;
        TaggedGridColumnWidths tags;
        editorStateFromText(grid, tags, text);
        EXPECT_TRUE(grid.calls.empty()) << text;
        EXPECT_EQ(grid.sorts[1], ModelSortMode::Ascending) << text;
        EXPECT_FLOAT_EQ(grid.axis.size(0), 50.0f) << text;
        EXPECT_FLOAT_EQ(grid.axis.size(2), 70.0f) << text;
    }
    // A header without columns takes no sort at all, not even column 0's none.
    struct NoColumns : StandInGrid
    {
        NoColumns() : StandInGrid(true) { sorts.clear(); }
    } empty;
    TaggedGridColumnWidths tags;
    editorStateFromText(empty, tags, L"<ge/>");
    editorStateFromText(empty, tags, L"<ge sortcol=\"0\" sortmode=\"Ascending\"/>");
    EXPECT_TRUE(empty.calls.empty());
}

TEST(EditorStateText, OddNumbersLeaveSaneWidths)
{
    struct Case
    {
        const wchar_t* text;
        bool unchanged;   // nothing in it applies
    } cases[] = {
        {L"<ge><gridcols><cols><widths>-50;-1;-1e30</widths></cols></gridcols></ge>", false},
        {L"<ge><gridcols><cols><widths>nan;inf;1e308</widths></cols></gridcols></ge>", false},
        {L"<ge><gridcols><cols><total>-300</total><total_dp>-1e300</total_dp><widths_dp>1e40;-5;x</widths_dp>"
         L"</cols></gridcols></ge>",
         false},
        {L"<ge><gridcols><cols><total>99999999999999</total><widths>10;20</widths></cols></gridcols></ge>", false},
        {L"<ge><gridcols><cols><widths>10;20;30;40;50;60</widths></cols></gridcols></ge>", false},
        {L"<ge><tagged_gridcols><total>300</total><w>\"nobody\":50,\"min\":-4,\"max\":nan,\"name\"</w>"
         L"</tagged_gridcols></ge>",
         true},
        {L"<ge sortcol=\"1\" sortmode=\"Ascending\"><gridcols><cols><widths>50;60;70", true},
        {L"<ge><gridcols><cols><widths>50;60;70</widths></cols></gridcols><tagged_gridcols><w>\"name\":4", true},
    };
    for (const Case& c : cases) {
        StandInGrid grid(true);
        TaggedGridColumnWidths tags;
        editorStateFromText(grid, tags, c.text);
        EXPECT_EQ(grid.axis.count(), 3) << c.text;
        for (int i = 0; i < 3; ++i) {
            const float size = grid.axis.size(i);
            EXPECT_TRUE(std::isfinite(size) && size >= 0.0f) << c.text << " column " << i << ": " << size;
            if (c.unchanged) {
                EXPECT_FLOAT_EQ(size, 100.0f) << c.text << " column " << i;
            }
        }
    }
}

} // namespace
