// The window-free rules of the view properties: which setter a name runs, where a size or
// position setter puts a window, a grid cell's coordinates and text search, the JSON of a
// panel's properties, and a selection's text read back against a model.
#include "windowcontrol/automationserver_selectiontext.h"
#include "windowcontrol/automationserver_viewproperties.h"

#include "model/kelm_modelselection.h"
#include "model/kelm_standarditemmodel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

using automation::ViewSetter;
using kelm::ModelIndex;
using kelm::String;
using kelm::Variant;

namespace {

TEST(ViewSetters, NamesAreMatchedExactlyAndUnknownOnesHaveNoSetter)
{
    const std::vector<std::pair<const wchar_t*, ViewSetter>> cases = {
        {L"pinned", ViewSetter::Pinned},
        {L"useDefaultSettings", ViewSetter::UseDefaultSettings},
        {L"selection", ViewSetter::Selection},
        {L"scroll_y", ViewSetter::ScrollY},
        {L"width_dp", ViewSetter::WidthDp},
        {L"pos_y_px", ViewSetter::PosYPx},
        {L"float", ViewSetter::Float},
        {L"preferences_page_id", ViewSetter::PreferencesPageId},
        {L"lock_sidebar", ViewSetter::LockSidebar},
        // Names differing only in case or blanks, and the getters' own names, set nothing.
        {L"Pinned", ViewSetter::None},
        {L"usedefaultsettings", ViewSetter::None},
        {L" text", ViewSetter::None},
        {L"cell_x", ViewSetter::None},
        {L"gridFindText", ViewSetter::None},
        {L"", ViewSetter::None},
    };
    for (const auto& [name, setter] : cases)
        EXPECT_EQ(automation::viewSetterOf(String(name)), setter) << String(name).toUtf8();
}

TEST(ViewSetters, ASizeOrPositionSetterReplacesOnlyItsOwnSide)
{
    const wxRect present(10, 20, 300, 200);
    const std::vector<std::pair<ViewSetter, wxRect>> cases = {
        {ViewSetter::WidthDp, wxRect(10, 20, 150, 200)},
        {ViewSetter::WidthPx, wxRect(10, 20, 150, 200)},
        {ViewSetter::HeightDp, wxRect(10, 20, 300, 150)},
        {ViewSetter::PosXPx, wxRect(150, 20, 300, 200)},
        {ViewSetter::PosYDp, wxRect(10, 150, 300, 200)},
        {ViewSetter::Text, present},
    };
    for (const auto& [setter, placed] : cases)
        EXPECT_EQ(automation::placedRect(setter, present, 150), placed) << static_cast<int>(setter);
    EXPECT_EQ(automation::placedRect(ViewSetter::PosXDp, present, -40), wxRect(-40, 20, 300, 200));
}

TEST(GridCells, TheHeadersShiftTheCellIntoTheGridWindowsCoordinates)
{
    const wxRect inView(40, -15, 80, 22);   // a cell scrolled partly above the view
    const std::vector<std::pair<const wchar_t*, std::optional<std::int64_t>>> cases = {
        {L"cell_x", 40 + 30},
        {L"cell_y", -15 + 24},
        {L"cell_w", 80},
        {L"cell_h", 22},
        {L"cell_X", std::nullopt},
        {L"gridFindText", std::nullopt},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(automation::cellRectValue(String(name), inView, 30, 24), value) << String(name).toUtf8();
    EXPECT_EQ(automation::cellRectValue(L"cell_x", inView, 0, 0), 40);
}

TEST(GridCells, TextSearchIgnoresOnlyTrailingBlanksAndStartsAtTheRow)
{
    const std::vector<String> rows = {L"Speed", L"RPM  \t", L"speed", L" Speed", L"Speed"};
    const auto text = [&](int row) { return rows.at(static_cast<std::size_t>(row)); };
    const int count = static_cast<int>(rows.size());
    struct Case
    {
        const wchar_t* text;
        int from;
        int found;
    };
    const std::vector<Case> cases = {
        {L"Speed", 0, 0},
        {L"Speed", 1, 4},    // not "speed" (case) nor " Speed" (leading blank)
        {L"RPM", 0, 1},      // trailing blanks and tabs are not part of the cell's text
        {L"RPM  ", 0, -1},   // ... nor of what matches
        {L"speed", -5, 2},   // a negative start is the first row
        {L"Speed", 5, -1},   // past the last row
        {L"Speed", 99, -1},
        {L"Gear", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::findRowWithText(String(c.text), c.from, count, text), c.found)
            << String(c.text).toUtf8() << " from " << c.from;
}

TEST(PanelPropertiesJson, EachKindIsWrittenAsItsJsonForm)
{
    const std::vector<std::pair<String, Variant>> values = {
        {L"visible", Variant(true)},
        {L"hidden", Variant(false)},
        {L"count", Variant(std::int32_t(-3))},
        {L"mask", Variant(std::uint32_t(4000000000u))},
        {L"offset", Variant(std::int64_t(-5000000000))},
        {L"big", Variant(std::numeric_limits<std::uint64_t>::max())},
        {L"scale", Variant(2.5)},
        {L"ratio", Variant(0.5f)},
        {L"whole", Variant(3.0)},
        {L"title", Variant(L"Gauge \"A\"")},
        {L"none", Variant()},
        {L"\u00e9cran", Variant(L"x")},
    };
    EXPECT_EQ(automation::propertiesJsonText(values), "{\n"
                                                      "    \"visible\": 1,\n"
                                                      "    \"hidden\": 0,\n"
                                                      "    \"count\": -3,\n"
                                                      "    \"mask\": 4000000000,\n"
                                                      "    \"offset\": -5000000000,\n"
                                                      "    \"big\": 18446744073709551615,\n"
                                                      "    \"scale\": 2.5,\n"
                                                      "    \"ratio\": 0.5,\n"
                                                      "    \"whole\": 3.0,\n"
                                                      "    \"title\": \"Gauge \\\"A\\\"\",\n"
                                                      "    \"none\": \"\",\n"
                                                      "    \"\xc3\xa9" "cran\": \"x\"\n"
                                                      "}\n");
}

// Five rows of three columns.
class SelectionText : public testing::Test
{
protected:
    SelectionText()
    {
        m_model.setColumnTitles({L"a", L"b", L"c"});
        for (int row = 0; row < 5; ++row)
            m_model.rows().push_back(kelm::makeRC<kelm::StandardModelItem>(L"row", 0x07));
        m_model.emitReset();
    }

    // The entries read, as (row, column) pairs; none when the text was refused.
    std::optional<std::vector<std::pair<int, int>>> read(const std::string& text, const kelm::Model* model)
    {
        kelm::ModelSelection selection;
        selection.select(ModelIndex(4, 2));   // what a refused text must leave alone
        const automation::SelectionTextResult result = automation::readSelectionText(model, text, selection);
        if (!result.ok) {
            EXPECT_FALSE(result.error.empty()) << text;
            EXPECT_EQ(selection.size(), 1u) << text;
            EXPECT_EQ(selection.at(0), ModelIndex(4, 2)) << text;
            return std::nullopt;
        }
        std::vector<std::pair<int, int>> entries;
        for (const ModelIndex& index : selection)
            entries.emplace_back(index.row(), index.column());
        return entries;
    }

    kelm::StandardItemModel m_model;
};

using Entries = std::vector<std::pair<int, int>>;

TEST_F(SelectionText, TheGridsOwnTextReadsBackToTheSameCells)
{
    kelm::ModelSelection written;
    written.select(m_model.index(2, 1, ModelIndex()));
    written.select(ModelIndex(3, ModelIndex::AllColumns));
    kelm::ModelSelection read;
    ASSERT_TRUE(automation::readSelectionText(&m_model, written.toJsonText(m_model), read).ok);
    EXPECT_EQ(read, written);
}

TEST_F(SelectionText, ArraysObjectsRangesAndWholeRows)
{
    const std::vector<std::pair<std::string, Entries>> cases = {
        {R"([[1,2],[0,0]])", {{1, 2}, {0, 0}}},
        {R"({"indices": [[1,2]]})", {{1, 2}}},
        {R"({"indices": [[3]]})", {{3, -1}}},
        {R"({"indices": []})", {}},
        {R"({"range": [[1,1],[2,2]]})", {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {R"({"other": {"x": [1, 2]}, "indices": [[0,1]], "more": 7})", {{0, 1}}},
        // A path from the top level down: a flat model's only level.
        {R"({"indices": [[[2,0]]]})", {{2, 0}}},
    };
    for (const auto& [text, entries] : cases)
        EXPECT_EQ(read(text, &m_model), entries) << text;
}

TEST_F(SelectionText, TextsThatAreNoSelectionOfTheModelAreRefused)
{
    for (const std::string text : {
             "3",                           // a number is no selection
             "3.0",
             R"("[[1,2]]")",                // nor a text holding one
             R"([[1,2])",                   // unclosed
             R"({"indices": [[1,2]]} [])",  // something after the selection
             R"({"indices": [["1",2]]})",   // rows are numbers
             R"({"indices": [[1.5,2]]})",
             R"({"indices": [[5,0]]})",     // past the last row
             R"({"indices": [[0,3]]})",     // past the last column
             R"({"indices": [[-1,0]]})",
             R"({"range": [[0,0]]})",       // a range has two ends
             "",
         })
        EXPECT_EQ(read(text, &m_model), std::nullopt) << text;
}

TEST_F(SelectionText, WithoutAModelTheNumbersStandAsGiven)
{
    EXPECT_EQ(read(R"({"indices": [[7,9]]})", nullptr), (Entries{{7, 9}}));
    EXPECT_EQ(read(R"({"indices": [[7,9]]})", &m_model), std::nullopt);
}

// A script's range must not add cells without end: a grid without a model bounds the text by
// its extent, and without either a range is refused past a few thousand cells.
TEST_F(SelectionText, WithoutAModelTheExtentOrARangeLimitBoundsTheCells)
{
    const auto readIn = [](const std::string& text, std::optional<automation::SelectionExtent> extent) {
        kelm::ModelSelection selection;
        const bool ok = automation::readSelectionText(nullptr, text, selection, extent).ok;
        return ok ? std::optional<std::size_t>(selection.size()) : std::nullopt;
    };
    const automation::SelectionExtent grid{5, 3};
    const std::vector<std::tuple<std::string, std::optional<automation::SelectionExtent>, std::optional<std::size_t>>>
        cases = {
            {R"({"indices": [[4,2]]})", grid, 1},
            {R"({"indices": [[3]]})", grid, 1},
            {R"({"indices": [[5,0]]})", grid, std::nullopt},
            {R"({"indices": [[0,3]]})", grid, std::nullopt},
            {R"({"range": [[0,0],[4,2]]})", grid, 15},
            {R"({"range": [[0,0],[0,1666666]]})", grid, std::nullopt},
            {R"({"range": [[0,0],[1,2]]})", std::nullopt, 6},
            {R"({"range": [[0,0],[63,63]]})", std::nullopt, 4096},
            {R"({"range": [[0,0],[64,63]]})", std::nullopt, std::nullopt},
            {R"({"range": [[0,1666666],[2,2]]})", std::nullopt, std::nullopt},
        };
    for (const auto& [text, extent, size] : cases)
        EXPECT_EQ(readIn(text, extent), size) << text;
}

} // namespace
