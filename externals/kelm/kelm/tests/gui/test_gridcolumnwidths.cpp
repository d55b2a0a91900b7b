/*
 * Checks that column widths written as XML text come back when the text is read, and that unusable
 * text leaves the axis as it was. The first group goes by position: columnWidthsToText writes a
 * cols element holding pixels and device-independent pixels, and columnWidthsFromText applies it
 * at a given scale percentage. The second group goes by column tag: TaggedGridColumnWidths holds a
 * map from tag to width, which outlives columns that are not shown. The window tests at the end of
 * the tagged part run both forms over a model-bound grid, where tags come from the model and the
 * scale from the window. Small helpers build axes and read sizes back, so each test compares plain
 * lists of integers.
 */
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"

#include "data/kelm_archive.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_settingsproperty.h"
#include "test_gui_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace kelm::gui;
using namespace kelm::gui::wx;
using kelm::String;
using kelm::Variant;

namespace {

// Each call hands out a new axis owned by the caller, so a source and a target in one test share
// no state and a write to one cannot show in the other.
std::unique_ptr<GridAxisVariable> columns(const std::vector<int>& sizes)
{
    auto axis = std::make_unique<GridAxisVariable>();
    axis->setCount(static_cast<int>(sizes.size()));
    axis->setSizes(sizes.data(), sizes.size());
    return axis;
}

// The cast cuts the fraction off, so 66.7 would read as 66. Tests on sizes that may be fractional
// therefore compare axis.size() with a tolerance instead of using this list.
std::vector<int> sizesOf(const GridAxis& axis)
{
    std::vector<int> out;
    for (int i = 0; i < axis.count(); ++i)
        out.push_back(static_cast<int>(axis.size(i)));
    return out;
}

// The fields of one cols element as read back from the text. The totals start at -1, which no test
// expects, so a total of 0 from an empty axis can be told from a field that was never filled.
struct ColsGroup
{
    int total = -1;
    double totalDp = -1;
    String widths, widthsDp;
};

// Parses the text with an archive in load mode and pulls the four children out by name,
// independently of columnWidthsFromText. That way a mistake shared by the writer and its own
// reader would still show. A wrong group name fails the expectation but does not stop the
// function, which still returns a result.
ColsGroup readCols(const String& text)
{
    ColsGroup out;
    kelm::ArchiveXml archive(kelm::Archive::Load);
    archive.parse(text);
    kelm::ArchiveElementScope group(archive, true);
    EXPECT_TRUE(archive.beginElement(L"cols"));
    archive.serializeChild(L"total", out.total);
    archive.serializeChild(L"total_dp", out.totalDp);
    archive.serializeChild(L"widths", out.widths);
    archive.serializeChild(L"widths_dp", out.widthsDp);
    return out;
}

String colsText(const wchar_t* children)
{
    // The first operand has to be a String: two wide character pointers cannot be added, so the
    // wrapping conversion makes the whole chain a string concatenation.
    return String(L"<cols>") + children + L"</cols>";
}

} // namespace

TEST(GridColumnWidths, WritesPixelsAndDeviceIndependentPixels)
{
    // At 100 percent both units are the same, so the two lists match and both totals are 3 * 120 =
    // 360.
    auto axis = columns({120, 120, 120});
    const ColsGroup at96 = readCols(columnWidthsToText(*axis, 100));
    EXPECT_EQ(at96.total, 360);
    EXPECT_DOUBLE_EQ(at96.totalDp, 360.0);
    EXPECT_EQ(at96.widths, L"120;120;120");
    EXPECT_EQ(at96.widthsDp, L"120;120;120");

    // At 150 percent a device-independent width is the pixel width times 100 / 150: 100 becomes
    // 66.6667 and 50 becomes 33.3333, while the pixel list stays as the axis has it.
    auto odd = columns({100, 50});
    const ColsGroup at150 = readCols(columnWidthsToText(*odd, 150));
    EXPECT_EQ(at150.widths, L"100;50");
    EXPECT_EQ(at150.widthsDp, L"66.6667;33.3333");   // six significant digits, no trailing separator

    // An axis without columns still writes a readable group, with a total of 0 and an empty list,
    // rather than no text.
    GridAxisVariable empty;
    const ColsGroup none = readCols(columnWidthsToText(empty, 100));
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.widths, L"");
}

TEST(GridColumnWidths, ReadingAppliesWhatItCanAndNothingElse)
{
    struct Case
    {
        const char* what;
        int percent;
        String text;
        std::vector<int> expected;   // from three columns of 50
    };
    // A list in device-independent pixels is scaled by the percentage, so 80 at 150 percent gives
    // 120, while a pixel list is taken unscaled. An entry that cannot be used still takes up its
    // position: "nan;-5;70" leaves the first two columns at 50 and gives 70 to the third. Surplus
    // entries are dropped, and columns past the end of a short list keep their width. Text that
    // does not parse, or whose group has another name, changes nothing.
    const std::vector<Case> cases = {
        {"dip list at 150 percent", 150, colsText(L"<widths_dp>80;80;80</widths_dp>"), {120, 120, 120}},
        {"dip list wins over pixels", 100, colsText(L"<widths>10;10;10</widths><widths_dp>70;80;90</widths_dp>"), {70, 80, 90}},
        {"pixels only", 150, colsText(L"<total>300</total><widths>100;90;110</widths>"), {100, 90, 110}},
        {"fewer entries", 100, colsText(L"<widths>70</widths>"), {70, 50, 50}},
        {"more entries refused", 100, colsText(L"<widths>60;61;62;63;64</widths>"), {60, 61, 62}},
        {"bad numbers skipped in place", 100, colsText(L"<widths>nan;-5;70</widths>"), {50, 50, 70}},
        {"enormous number skipped", 100, colsText(L"<widths>1e308;abc;65</widths>"), {50, 50, 65}},
        {"empty text", 100, L"", {50, 50, 50}},
        {"truncated xml", 100, L"<cols><widths>70;7", {50, 50, 50}},
        {"foreign group", 100, L"<rows><widths>70;70;70</widths></rows>", {50, 50, 50}},
        {"not xml", 100, L"widths=70;70;70", {50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The axis is made anew for each case, so the 50s expected for untouched columns cannot be
        // widths left by the case before.
        auto axis = columns({50, 50, 50});
        EXPECT_NO_THROW(columnWidthsFromText(*axis, c.percent, c.text));
        EXPECT_EQ(sizesOf(*axis), c.expected);
    }
}

// Writing and reading at one scale must give back the same whole pixels although the
// device-independent list is rounded to six digits. At 150 percent a width of 37 is written as
// 24.6667, which comes back as 37.00005 and has to end up as 37. A percentage of 0 has to work as
// well as a real scale.
TEST(GridColumnWidths, RoundTripKeepsWidthsAtEveryScale)
{
    for (const int percent : {0, 100, 125, 150, 200}) {
        SCOPED_TRACE(percent);
        auto source = columns({120, 37, 250, 1});
        // The target starts at 10, a width the source does not have, so a column that was skipped
        // in reading shows up in the comparison.
        auto target = columns({10, 10, 10, 10});
        columnWidthsFromText(*target, percent, columnWidthsToText(*source, percent));
        EXPECT_EQ(sizesOf(*target), sizesOf(*source));
    }
}

TEST(GridColumnWidths, FixedColumnsGetTheirWidthAndStayFixed)
{
    auto axis = columns({50, 50});
    // The two columns get opposite flags. Restoring must set the width of a column that is not
    // resizable too, and must not leave it resizable as a side effect of doing so.
    axis->setResizable(0, false);
    axis->setResizable(1, true);
    columnWidthsFromText(*axis, 100, colsText(L"<widths>90;95</widths>"));
    EXPECT_EQ(sizesOf(*axis), (std::vector<int>{90, 95}));
    EXPECT_FALSE(axis->isResizable(0));
    EXPECT_TRUE(axis->isResizable(1));
}

// An axis of one common size writes a width per column. Past the largest extent an axis holds
// its later columns measured 0 wide, and applied after the first they undid it: widths read
// from a text did not come back from the text written of them.
TEST(GridColumnWidths, AxisOfOneCommonSizeComesBackFromBothForms)
{
    const std::vector<Variant> tags = {Variant(L"A"), Variant(L"B"), Variant(L"C"), Variant(L"D")};
    // 40 is an ordinary width. 6e8 and 2e9 each fit an int, but four columns of 6e8 already add up
    // to 2.4e9, more than the 2147483647 an int can hold, and 1e30 does not fit by itself.
    // Whatever the reader makes of such a number, the axis must end up with widths that survive
    // another save and load.
    for (const wchar_t* const width : {L"40", L"6e8", L"2e9", L"1e30"}) {
        SCOPED_TRACE(String(width).ToStdString());
        GridAxisFixed read;
        read.setCount(4);
        // The leading x is an unreadable entry, so the width stands in second place. The tagged
        // text below names "B", the second tag, and both readers therefore get the same width for
        // the same column and must agree on the result.
        columnWidthsFromText(read, 100, colsText((String(L"<widths>x;") + width + L"</widths>").wc_str()));
        TaggedGridColumnWidths taggedRead;
        GridAxisFixed readByTag;
        readByTag.setCount(4);
        taggedRead.fromText(readByTag, tags, String(L"<tagged_cols><w>\"B\":") + width + L"</w></tagged_cols>");
        EXPECT_EQ(sizesOf(readByTag), sizesOf(read));
        EXPECT_GT(read.size(3), 0.0f) << "every column within the extent";

        // From here on the axis that was read acts as the source: it is written in both forms, and
        // each text is applied to a fresh axis that must measure the same.
        GridAxisFixed positional;
        positional.setCount(4);
        columnWidthsFromText(positional, 100, columnWidthsToText(read, 100));
        TaggedGridColumnWidths writer;
        const String tagged = writer.toText(read, tags);
        GridAxisFixed byTag;
        byTag.setCount(4);
        TaggedGridColumnWidths reader;
        reader.fromText(byTag, tags, tagged);
        // The tolerance is one pixel plus a share of the size. At a width of 40 it is 1.0004, and
        // it grows with the number because the written digits cover only its leading part.
        for (int i = 0; i < 4; ++i) {
            // Six significant digits of the written number.
            const float tolerance = 1.0f + 1e-5f * read.size(i);
            EXPECT_NEAR(positional.size(i), read.size(i), tolerance) << "column " << i;
            EXPECT_NEAR(byTag.size(i), read.size(i), tolerance) << "column " << i;
        }
    }
    // A hand-made list: the first width it holds is the common one.
    GridAxisFixed axis;
    axis.setCount(4);
    // The x is skipped and the 30 becomes the size of all four columns. The zeros after it must
    // not be applied, since on an axis with one shared size a later entry would overwrite the 30
    // everywhere.
    columnWidthsFromText(axis, 100, colsText(L"<widths>x;30;0;0</widths>"));
    EXPECT_EQ(sizesOf(axis), (std::vector<int>{30, 30, 30, 30}));
}

TEST(GridColumnWidths, AutoSizingAxisLaysOutAgainstTheSavedTotal)
{
    GridAxisAutoVariable axis;
    axis.setCount(2);
    axis.setAvailable(100);
    // Both numbers are scaled by 150 / 100: the total of 400 becomes 600 and replaces the
    // available 100, and the widths become 150 and 450. These add up to exactly 600, so the layout
    // has nothing to stretch or shrink and the first column stays near 150.
    columnWidthsFromText(axis, 150, colsText(L"<total_dp>400</total_dp><widths_dp>100;300</widths_dp>"));
    EXPECT_EQ(axis.total(), 600);
    EXPECT_NEAR(axis.size(0), 150.0f, 1.0f);
}

TEST(GridColumnWidths, HugeListAppliesOnlyTheColumnsThere)
{
    std::wstring list;
    // The widths cycle through 40 to 46, so the first three entries are 40, 41 and 42. The axis
    // must take those and keep its count of 3, because a text may never add columns.
    for (int i = 0; i < 100000; ++i)
        list += (i ? L";" : L"") + std::to_wstring(40 + i % 7);
    auto axis = columns({50, 50, 50});
    columnWidthsFromText(*axis, 100, colsText((L"<widths>" + list + L"</widths>").c_str()));
    EXPECT_EQ(sizesOf(*axis), (std::vector<int>{40, 41, 42}));
    EXPECT_EQ(axis->count(), 3);
}

TEST(TaggedGridColumnWidths, WidthsTextEntries)
{
    struct Case
    {
        const char* what;
        String text;
        std::vector<std::pair<Variant, float>> expected;
    };
    // Entries are separated by commas, and a colon parts tag from width, but neither counts inside
    // a quoted tag. A faulty entry is dropped by itself: with text after the closing quote the
    // first entry is lost while "Ok" behind the next comma is still read. Number tags stay
    // numbers, null and empty tags are not accepted, and a width must be a finite number above
    // zero.
    const std::vector<Case> cases = {
        {"comma then tag without colon", L"\"Name\":120,\"Value\"", {{Variant(L"Name"), 120.0f}}},
        {"tag holding comma and colon", L"\"Min, Max\":80,\"a:b\":7.5", {{Variant(L"Min, Max"), 80.0f}, {Variant(L"a:b"), 7.5f}}},
        {"number tag", L"3:44", {{Variant(std::int32_t{3}), 44.0f}}},
        {"widths not above zero", L"\"A\":0,\"B\":-3,\"C\":abc,\"D\":nan,\"E\":1e308", {}},
        {"unterminated tag", L"\"Name:120", {}},
        {"empty and null tags", L"\"\":10,null:20,:30", {}},
        {"text after the tag", L"\"Na\"me\":120,\"Ok\":5", {{Variant(L"Ok"), 5.0f}}},
        {"empty", L"", {}},
        {"separators only", L",,,:", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaggedGridColumnWidths widths;
        EXPECT_NO_THROW(widths.readWidthsText(c.text));
        // The loop below looks only for expected tags, so the size check is what catches an extra
        // entry. It is an assertion, like the one on the iterator, because going on would make the
        // later checks meaningless or dereference end().
        ASSERT_EQ(widths.widths().size(), c.expected.size());
        for (const auto& [tag, width] : c.expected) {
            const auto found = widths.widths().find(tag);
            ASSERT_NE(found, widths.widths().end());
            EXPECT_FLOAT_EQ(found->second, width);
        }
    }
}

TEST(TaggedGridColumnWidths, WidthsFollowTagsNotPositions)
{
    auto saved = columns({100, 200, 30});
    TaggedGridColumnWidths writer;
    const String text = writer.toText(*saved, {Variant(L"Min, Max"), Variant(L"Value"), Variant(std::int32_t{7})});
    EXPECT_NE(text.find(L"tagged_cols"), String::npos);

    // The model now has the columns the other way round, one new column and one gone.
    auto shown = columns({50, 50, 50});
    TaggedGridColumnWidths reader;
    // "Value" finds its 200 at its new place in front, "New" has no entry and keeps 50, and "Min,
    // Max" gets 100 in third place. The comma inside that tag must not split the entry.
    reader.fromText(*shown, {Variant(L"Value"), Variant(L"New"), Variant(L"Min, Max")}, text);
    EXPECT_EQ(sizesOf(*shown), (std::vector<int>{200, 50, 100}));
    // The entry of the column not shown now survives the next save.
    EXPECT_EQ(reader.widths().count(Variant(std::int32_t{7})), 1u);
}

TEST(TaggedGridColumnWidths, NothingWrittenWithoutUsableTags)
{
    auto axis = columns({100, 200});
    TaggedGridColumnWidths widths;
    // An empty variant and an empty string cannot identify a column, so neither width enters the
    // map. With no entries the group itself is left out of the text.
    const String text = widths.toText(*axis, {Variant(), Variant(L"")});
    EXPECT_EQ(text.find(L"tagged_cols"), String::npos);
    EXPECT_TRUE(widths.widths().empty());
}

TEST(TaggedGridColumnWidths, TotalSetsTheAvailableExtentFirst)
{
    GridAxisAutoVariable axis;
    axis.setCount(2);
    axis.setAvailable(100);
    TaggedGridColumnWidths widths;
    // The stored total of 400 has to replace the available 100 before the width goes in. Column A
    // then keeps its 100 of 400, whereas a layout against 100 would have to squeeze it to make
    // room for the other column.
    widths.fromText(axis, {Variant(L"A"), Variant(L"B")},
                    L"<tagged_cols><total>400</total><w>\"A\":100</w></tagged_cols>");
    EXPECT_EQ(axis.total(), 400);
    EXPECT_NEAR(axis.size(0), 100.0f, 1.0f);
}

TEST(TaggedGridColumnWidths, BadTextLeavesWidthsAlone)
{
    // Nothing to parse, XML that breaks off inside the entry, and a well-formed group under
    // another name. All three contain or lack a width of their own kind, yet none may be applied
    // even in part.
    for (const wchar_t* text : {L"", L"<tagged_cols><w>\"A\":9", L"<other><w>\"A\":90</w></other>"}) {
        SCOPED_TRACE(String(text).ToStdString());
        auto axis = columns({50, 50});
        TaggedGridColumnWidths widths;
        EXPECT_NO_THROW(widths.fromText(*axis, {Variant(L"A"), Variant(L"B")}, text));
        EXPECT_EQ(sizesOf(*axis), (std::vector<int>{50, 50}));
    }
}

TEST(TaggedGridColumnWidths, TagsOfKindsWithoutCommonOrderShareTheMap)
{
    TaggedGridColumnWidths widths;
    // The tags are a text, a number, a list, a map and a boolean. The commas and colons inside the
    // brackets belong to the tag, so "[1,2]:3" is one entry. All five must remain separate keys,
    // and the second object proves that the written form keeps them separate too.
    EXPECT_NO_THROW(widths.readWidthsText(L"\"a\":1,2:2,[1,2]:3,{\"k\":1}:4,true:5"));
    EXPECT_EQ(widths.widths().size(), 5u);
    const String written = widths.widthsText();
    TaggedGridColumnWidths again;
    again.readWidthsText(written);
    EXPECT_EQ(again.widths().size(), 5u);
}

// ---- Over a model-bound grid in a window ----

namespace {

// One row of columns whose tag sources are set per column: header data role 12, data role 12,
// the title; whichever is empty is left out.
class TagModel : public kelm::Model
{
public:
    struct Column
    {
        Variant headerTag, dataTag;
        String title;
    };

    using kelm::Model::rowCount;
    // A flat model: only the invalid root index has a row, so no cell has children.
    int rowCount(const kelm::ModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const kelm::ModelIndex&) const override { return static_cast<int>(columns.size()); }
    String columnTitle(int column, const kelm::ModelIndex&) const override
    {
        return column >= 0 && column < static_cast<int>(columns.size()) ? columns[column].title : String();
    }
    Variant headerData(const kelm::ModelIndex& index, int role) const override
    {
        // Row -1 with a valid column addresses the column itself rather than a cell. Every other
        // index or role yields an empty variant, so a tag can come only from the place a test has
        // put it.
        if (role == 12 && index.row() == -1 && index.column() >= 0 && index.column() < static_cast<int>(columns.size()))
            return columns[index.column()].headerTag;
        return Variant();
    }
    Variant data(const kelm::ModelIndex& index, int role) const override
    {
        if (role == 12 && index.row() == -1 && index.column() >= 0 && index.column() < static_cast<int>(columns.size()))
            return columns[index.column()].dataTag;
        return Variant();
    }
    // The new columns are in place before the reset is emitted, because whoever listens asks the
    // model again during the signal and must see the new set.
    void replace(std::vector<Column> next)
    {
        columns = std::move(next);
        emitReset();
    }

    std::vector<Column> columns;
};

// Gives each test a shown frame with a grid bound to a TagModel, for the code that takes the tags
// from a model and the scale from a window.
class GridColumnWidthsWindow : public ::testing::Test
{
public:
    GridColumnWidthsWindow() : frame(new wxFrame(nullptr, wxID_ANY, L"Widths", wxPoint(40, 40), wxSize(600, 400)))
    {
        grid = new kelm::gui::wx::ModelGrid(frame.get());
        frame->Show();
        grid->SetClientSize(wxSize(500, 300));
    }
    // The grid lets go of the model while both still exist, before the members are destroyed.
    ~GridColumnWidthsWindow() override { grid->setModel(nullptr); }

    // The columns are assigned without a reset because the grid is bound only afterwards and reads
    // them then. The pending events are run so that a test starts from a settled layout.
    void bind(std::vector<TagModel::Column> columns)
    {
        model.columns = std::move(columns);
        grid->setModel(&model);
        testsupport::runPendingEvents();
    }

    std::vector<int> widths() { return sizesOf(grid->colAxis()); }

    // Declared before the frame and so destroyed after it: the grid inside the frame never
    // outlives the model it may point to.
    TagModel model;
    testgui::Owned<wxFrame> frame;
    // The frame owns the grid as its child window, so this pointer is never deleted here.
    kelm::gui::wx::ModelGrid* grid = nullptr;
};

} // namespace

TEST_F(GridColumnWidthsWindow, ColumnTagTakesTheFirstSourceThatHasOne)
{
    // The sources are tried in the order header data, column data, title, and last the text "col_"
    // with the column's index. An empty variant, a null and an empty text all count as missing, as
    // does -1, so the third column falls through to "Title" and the last one to "col_6". The
    // number 5 is a usable tag and stays a number.
    bind({{Variant(L"h"), Variant(L"d"), L"Title"},
          {Variant(), Variant(L"d"), L"Title"},
          {Variant(nullptr), Variant(L""), L"Title"},
          {Variant(), Variant(), L""},
          {Variant(std::int32_t{5}), Variant(), L""},
          // -1 is the traits' "no key": such columns are told apart by their titles.
          {Variant(std::int32_t{-1}), Variant(std::int32_t{-1}), L"Severity"},
          {Variant(std::int32_t{-1}), Variant(), L""}});
    const std::vector<Variant> expected = {Variant(L"h"), Variant(L"d"), Variant(L"Title"), Variant(L"col_3"),
                                           Variant(std::int32_t{5}), Variant(L"Severity"), Variant(L"col_6")};
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(columnTag(*grid, c).compare(expected[c]), 0);
    }
    // Without a model there is no column to name, and the result is an empty variant rather than
    // "col_0".
    grid->setModel(nullptr);
    EXPECT_EQ(columnTag(*grid, 0).kind(), kelm::VariantKind::Empty);
}

TEST_F(GridColumnWidthsWindow, SwappedColumnsKeepTheirOwnWidths)
{
    bind({{Variant(), Variant(), L"Name"}, {Variant(), Variant(), L"Min, Max"}});
    grid->setColWidth(0, 90);
    grid->setColWidth(1, 170);
    TaggedGridColumnWidths saved;
    const String text = saved.toText(*grid);

    model.replace({{Variant(), Variant(), L"Min, Max"}, {Variant(), Variant(), L"Name"}});
    testsupport::runPendingEvents();
    // Both widths are overwritten after the swap, so the 170 and 90 expected below can only come
    // from the text.
    grid->setColWidth(0, 50);
    grid->setColWidth(1, 50);
    // A fresh object does the reading, so everything needed for the restore has to be in the text
    // and nothing may depend on the map the writer kept.
    TaggedGridColumnWidths().fromText(*grid, text);
    EXPECT_EQ(widths(), (std::vector<int>{170, 90}));
}

TEST_F(GridColumnWidthsWindow, UntaggedColumnsFollowPositions)
{
    // Columns with neither tag nor title are saved as "col_0" and "col_1". These names hold the
    // index, so such widths return to the same position whatever column is there.
    bind({{Variant(), Variant(), L""}, {Variant(), Variant(), L""}});
    grid->setColWidth(0, 80);
    grid->setColWidth(1, 60);
    const String text = TaggedGridColumnWidths().toText(*grid);
    EXPECT_NE(text.find(L"col_1"), String::npos);
    grid->setColWidth(0, 30);
    grid->setColWidth(1, 30);
    // The property is made without a TaggedGridColumnWidths object on the caller's side, and has
    // to work even though it is only a temporary here.
    TaggedGridColumnWidths::settingsStatic(L"k", *grid)->apply(Variant(text));
    EXPECT_EQ(widths(), (std::vector<int>{80, 60}));
}

TEST_F(GridColumnWidthsWindow, SettingsPropertyOfAGoneObjectDoesNothing)
{
    bind({{Variant(), Variant(), L"A"}});
    grid->setColWidth(0, 80);
    auto widthsObject = std::make_unique<TaggedGridColumnWidths>();
    const auto property = widthsObject->settings(L"k", *grid);
    // The value is taken while the object still exists. After the reset the property reports an
    // empty value, and applying the earlier text must leave the 30 alone instead of bringing back
    // the 80.
    const Variant value = property->value();
    EXPECT_NE(value.toString().find(L"tagged_cols"), String::npos);
    widthsObject.reset();
    EXPECT_EQ(property->value().kind(), kelm::VariantKind::Empty);
    grid->setColWidth(0, 30);
    property->apply(value);
    EXPECT_EQ(widths(), (std::vector<int>{30}));
}

TEST_F(GridColumnWidthsWindow, PositionalSettingUsesTheWindowScale)
{
    bind({{Variant(), Variant(), L"A"}, {Variant(), Variant(), L"B"}, {Variant(), Variant(), L"C"}});
    // Sets the override when constructed and puts the former value back when the scope ends, also
    // when the test leaves early. Otherwise every later test in the process would run at the wrong
    // scale. 144 dots per inch against the usual 96 is a scale of 150 percent.
    struct DpiOverride
    {
        unsigned before = kelm::gui::wx::setDpiOverride(144);
        ~DpiOverride() { kelm::gui::wx::setDpiOverride(before); }
    } dpi;
    for (int c = 0; c < 3; ++c)
        grid->setColWidth(c, 120);
    const auto property = GridColumnsSetting(*grid, L"cols");
    const ColsGroup saved = readCols(property->value().toString());
    EXPECT_EQ(saved.widths, L"120;120;120");
    // 120 pixels * 96 / 144 gives 80. On the way back 80, 100 and 40 become 120, 150 and 60, which
    // shows that the property uses the window's scale in both directions.
    EXPECT_EQ(saved.widthsDp, L"80;80;80");

    property->apply(Variant(colsText(L"<widths_dp>80;100;40</widths_dp>")));
    EXPECT_EQ(widths(), (std::vector<int>{120, 150, 60}));
    // An unusable value leaves the grid as it was.
    property->apply(Variant(L"<cols><widths>1;1"));
    property->apply(Variant(L""));
    EXPECT_EQ(widths(), (std::vector<int>{120, 150, 60}));
}

TEST(GridColumnWidths, FileFromAnotherScaleKeepsThePhysicalSize)
{
    struct Case
    {
        int written, read;
    };
    // A percentage of 0 stands for 100 on either side. Written at 150 and read at 100, a width of
    // 120 is stored as 80 and comes back as 80 pixels; 37 gives 24.6667 and so 25. Odd percentages
    // such as 113 and 117 are there because their quotients do not come out even.
    const std::vector<Case> cases = {{150, 100}, {100, 150}, {125, 200}, {113, 100}, {117, 117}, {131, 0}, {0, 175}};
    const std::vector<int> saved = {120, 37, 250, 1, 999};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.written) + " -> " + std::to_string(c.read));
        auto source = columns(saved);
        auto target = columns({10, 10, 10, 10, 10});
        columnWidthsFromText(*target, c.read, columnWidthsToText(*source, c.written));
        const double factor = (c.read ? c.read : 100) / static_cast<double>(c.written ? c.written : 100);
        // Whole pixels, the nearest ones: a save and load at one scale changes nothing.
        for (std::size_t i = 0; i < saved.size(); ++i)
            EXPECT_NEAR(target->size(static_cast<int>(i)), saved[i] * factor, 0.5) << i;
        // Equal scales must give the exact widths, not just near ones. At 117 percent 37 is stored
        // as 31.6239, which times 1.17 is 36.99996: cutting the fraction off would lose a pixel
        // with each save, rounding gives 37.
        if (c.written == c.read) {
            EXPECT_EQ(sizesOf(*target), saved);
        }
    }
}

TEST(GridColumnWidths, HostileTotalsNeverThrow)
{
    struct Case
    {
        const char* what;
        String text;
    };
    // Totals that do not fit an int, are negative or are no number at all, each beside a list of
    // ordinary widths. The last case repeats a key instead.
    const std::vector<Case> cases = {
        {"total beyond int", colsText(L"<total>1e400</total><widths>70;70;70</widths>")},
        {"negative total", colsText(L"<total>-2147483648</total><widths>70;70;70</widths>")},
        {"dip total nan", colsText(L"<total_dp>nan</total_dp><widths_dp>70;70;70</widths_dp>")},
        {"dip total huge", colsText(L"<total_dp>1e308</total_dp><widths_dp>70;70;70</widths_dp>")},
        {"dip total negative", colsText(L"<total_dp>-1e308</total_dp><widths_dp>70;70;70</widths_dp>")},
        {"duplicated keys", colsText(L"<widths>70</widths><widths>71;71;71</widths>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int percent : {100, 150}) {
            auto axis = columns({50, 50, 50});
            EXPECT_NO_THROW(columnWidthsFromText(*axis, percent, c.text));
            // Either outcome is accepted, the old 50 or the stored width, which is 70, 71 or, when
            // scaled at 150 percent, 105. The check excludes anything between or below, such as a
            // column squeezed by a bad total, without settling which of two duplicate lists
            // counts.
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(axis->size(i) == 50.0f || axis->size(i) >= 70.0f) << i;
        }
    }
}

// A stored total or width beyond the stored range keeps what the axis had: the layout sums
// and scales them.
TEST(GridColumnWidths, NumbersBeyondTheStoredRangeKeepTheAxisOwn)
{
    struct Case
    {
        const char* what;
        String text;
        // Chooses the reader: the tagged one for a tagged_cols text, otherwise the positional one.
        bool tagged = false;
    };
    const std::vector<Case> cases = {
        {"a total", colsText(L"<total>2147483647</total><widths>70;70</widths>")},
        {"a dip total", colsText(L"<total_dp>2000000</total_dp><widths_dp>70;70</widths_dp>")},
        {"a tagged total", L"<tagged_cols><total>-2147483648</total><w>\"A\":70</w></tagged_cols>", true},
    };
    for (const Case& c : cases) {
        GridAxisAutoVariable axis;
        axis.setCount(2);
        axis.setAvailable(300);
        if (c.tagged) {
            TaggedGridColumnWidths widths;
            widths.fromText(axis, {Variant(L"A"), Variant(L"B")}, c.text);
        } else {
            columnWidthsFromText(axis, 100, c.text);
        }
        // The available extent set before reading must still be in force, although the widths
        // beside the bad total are fine.
        EXPECT_EQ(axis.total(), 300) << c.what;
    }
    auto axis = columns({50, 50});
    // The refused width costs only its own column: the first one keeps 50 while the 60 behind it
    // is still applied.
    columnWidthsFromText(*axis, 100, colsText(L"<widths>1048577;60</widths>"));
    EXPECT_EQ(sizesOf(*axis), (std::vector<int>{50, 60}));
}

TEST(GridColumnWidths, UnreadableDipTotalFallsBackToTheSavedPixels)
{
    // The pixel total is already in pixels: it must not be scaled a second time.
    GridAxisAutoVariable axis;
    axis.setCount(2);
    axis.setAvailable(100);
    // The pixel total has to be used as 400. Treating it as the missing device-independent number
    // would give 400 * 1.5 = 600. The widths are scaled, to 150 each, and then laid out over the
    // 400.
    columnWidthsFromText(axis, 150,
                         colsText(L"<total>400</total><total_dp>nan</total_dp><widths_dp>100;100</widths_dp>"));
    EXPECT_EQ(axis.total(), 400);
}

TEST(TaggedGridColumnWidths, WriterKeepsTheFormOlderFilesHold)
{
    // Plain tags are written exactly as before, so files of either reader read in both.
    auto axis = columns({120, 80, 44});
    TaggedGridColumnWidths widths;
    widths.captureAll(*axis, {Variant(L"Value"), Variant(L"Name"), Variant(std::int32_t{3})});
    const String w = widths.widthsText();
    EXPECT_NE(w.find(L"\"Name\":80"), String::npos) << w.ToStdString();
    EXPECT_NE(w.find(L"\"Value\":120"), String::npos) << w.ToStdString();
    EXPECT_NE(w.find(L"3:44"), String::npos) << w.ToStdString();
    // Two separators mean exactly three entries, with none added and none left at the end.
    EXPECT_EQ(std::count(w.begin(), w.end(), L','), 2);

    TaggedGridColumnWidths older;
    older.readWidthsText(L"\"Name\":80,\"Value\":120,3:44");
    // The entries are read in another order than the columns had, and the text is still identical.
    // The order written is that of the map, so it does not depend on how the entries came in.
    EXPECT_EQ(older.widthsText(), w);
}

TEST(TaggedGridColumnWidths, HostileTagTextsRoundTrip)
{
    // Each text contains something that means something else outside quotes: separators, quotes,
    // escapes, brackets, white space, or a whole word such as null or 3 that would read as no tag
    // or as a number. They pass through the tag quoting and then through the XML, and must survive
    // both.
    const std::vector<String> tags = {
        L"Min, Max", L"a:b", L"\"quoted\"", L"back\\slash", L"\\", L"]", L"}", L"[1,2]", L"{\"k\":1}",
        L",", L":", L" lead", L"tab\there", L"line\nbreak", L"\u00e9\u4e2d", L"null", L"3",
    };
    TaggedGridColumnWidths writer;
    float width = 10.0f;
    std::vector<Variant> columnTags;
    for (const String& tag : tags)
        columnTags.emplace_back(tag);
    std::vector<int> sizes;
    // The widths run from 10 upwards in steps of one, so each tag has its own and two tags mixed
    // up would show. The target starts at 5, which is not among them.
    for (std::size_t i = 0; i < tags.size(); ++i)
        sizes.push_back(static_cast<int>(width + i));
    auto axis = columns(sizes);
    writer.captureAll(*axis, columnTags);
    // An equal count proves that no tag was refused and no two were merged before the text is even
    // written.
    ASSERT_EQ(writer.widths().size(), tags.size());

    auto shown = columns(std::vector<int>(tags.size(), 5));
    TaggedGridColumnWidths reader;
    reader.fromText(*shown, columnTags, writer.toText(*axis, columnTags));
    EXPECT_EQ(sizesOf(*shown), sizes);
}

TEST(TaggedGridColumnWidths, DuplicatedAndHugeLists)
{
    TaggedGridColumnWidths duplicated;
    duplicated.readWidthsText(L"\"A\":10,\"A\":20");
    ASSERT_EQ(duplicated.widths().size(), 1u);
    EXPECT_FLOAT_EQ(duplicated.widths().begin()->second, 20.0f);   // entries apply in order

    std::wstring w;
    // Tag i has the width 1 + i % 9: tag 4 gets 5, and tag 99999, a multiple of 9 and the last
    // entry, gets 1. Both ends of the long list must therefore have been read.
    for (int i = 0; i < 100000; ++i)
        w += (i ? L"," : L"") + std::to_wstring(i) + L":" + std::to_wstring(1 + i % 9);
    auto axis = columns({50, 50});
    TaggedGridColumnWidths widths;
    EXPECT_NO_THROW(widths.fromText(*axis, {Variant(std::int32_t{4}), Variant(std::int32_t{99999})},
                                    String(L"<tagged_cols><w>") + String(w) + L"</w></tagged_cols>"));
    EXPECT_EQ(sizesOf(*axis), (std::vector<int>{5, 1}));
}

TEST(TaggedGridColumnWidths, NumberTagsKeepTheirIdentityOverSaves)
{
    // A width read for a column not shown now is written again with the next save; its number
    // tag must come back as the same number, not as a text.
    auto shown = columns({50});
    TaggedGridColumnWidths widths;
    // Neither entry matches the shown column, so "Other" keeps its 50. The save that follows adds
    // it to the two entries carried along, and later both numbers find their columns in the
    // opposite order.
    widths.fromText(*shown, {Variant(L"Other")}, L"<tagged_cols><total>100</total><w>3:44,-2:33</w></tagged_cols>");
    const String saved = widths.toText(*shown, {Variant(L"Other")});
    EXPECT_NE(saved.find(L"3:44"), String::npos) << saved.ToStdString();
    EXPECT_EQ(saved.find(L"\"3\""), String::npos) << saved.ToStdString();

    auto later = columns({50, 50});
    TaggedGridColumnWidths again;
    again.fromText(*later, {Variant(std::int32_t{-2}), Variant(std::int32_t{3})}, saved);
    EXPECT_EQ(sizesOf(*later), (std::vector<int>{33, 44}));
    // Only "Other" has the width 50, so the width tells which kind of tag to expect: text for that
    // one, a number for the rest.
    for (const auto& [tag, width] : again.widths())
        EXPECT_EQ(tag.kind(), width == 50.0f ? kelm::VariantKind::String : kelm::VariantKind::Int32) << width;
}

TEST(TaggedGridColumnWidths, NumberAndDigitTextTagsStayApart)
{
    // Numbers against texts of digits compare neither as numbers nor as texts throughout, so
    // the map must not mix the two ways: every entry stays found under its own tag.
    for (const wchar_t* text : {L"7:1,\"10\":2,\"6\":3", L"\"6\":3,\"10\":2,7:1", L"\"10\":2,7:1,\"6\":3,5.5:4,\"x\":5"}) {
        SCOPED_TRACE(String(text).ToStdString());
        TaggedGridColumnWidths widths;
        widths.readWidthsText(text);
        const std::vector<std::pair<Variant, float>> expected = {
            {Variant(std::int32_t{7}), 1.0f}, {Variant(L"10"), 2.0f}, {Variant(L"6"), 3.0f}};
        for (const auto& [tag, width] : expected) {
            const auto found = widths.widths().find(tag);
            ASSERT_NE(found, widths.widths().end()) << tag.toString().ToStdString();
            EXPECT_FLOAT_EQ(found->second, width);
        }
        // Finding the tags could succeed by luck of the tree's shape, so the whole sequence is
        // also checked against the comparison.
        EXPECT_TRUE(std::is_sorted(widths.widths().begin(), widths.widths().end(),
                                   [](const auto& a, const auto& b) { return ColumnTagLess()(a.first, b.first); }));
    }
}
