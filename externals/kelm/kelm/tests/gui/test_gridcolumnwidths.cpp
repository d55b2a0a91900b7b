#include "gui/kelm_gui_wx_gridcolumnwidths.h"

#include "data/kelm_archive.h"
#include "gui/kelm_gui_gridaxis.h"
#include "xml/kelm_archivexml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui;
using namespace kelm::gui::wx;
using kelm::String;
using kelm::Variant;

namespace {

std::unique_ptr<GridAxisVariable> columns(const std::vector<int>& sizes)
{
    auto axis = std::make_unique<GridAxisVariable>();
    axis->setCount(static_cast<int>(sizes.size()));
    axis->setSizes(sizes.data(), sizes.size());
    return axis;
}

std::vector<int> sizesOf(const GridAxis& axis)
{
    std::vector<int> out;
    for (int i = 0; i < axis.count(); ++i)
        out.push_back(static_cast<int>(axis.size(i)));
    return out;
}

struct ColsGroup
{
    int total = -1;
    double totalDp = -1;
    String widths, widthsDp;
};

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
    return String(L"<cols>") + children + L"</cols>";
}

} // namespace

TEST(GridColumnWidths, WritesPixelsAndDeviceIndependentPixels)
{
    auto axis = columns({120, 120, 120});
    const ColsGroup at96 = readCols(columnWidthsToText(*axis, 100));
    EXPECT_EQ(at96.total, 360);
    EXPECT_DOUBLE_EQ(at96.totalDp, 360.0);
    EXPECT_EQ(at96.widths, L"120;120;120");
    EXPECT_EQ(at96.widthsDp, L"120;120;120");

    auto odd = columns({100, 50});
    const ColsGroup at150 = readCols(columnWidthsToText(*odd, 150));
    EXPECT_EQ(at150.widths, L"100;50");
    EXPECT_EQ(at150.widthsDp, L"66.6667;33.3333");   // six significant digits, no trailing separator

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
        auto axis = columns({50, 50, 50});
        EXPECT_NO_THROW(columnWidthsFromText(*axis, c.percent, c.text));
        EXPECT_EQ(sizesOf(*axis), c.expected);
    }
}

TEST(GridColumnWidths, RoundTripKeepsWidthsAtEveryScale)
{
    for (const int percent : {0, 100, 125, 150, 200}) {
        SCOPED_TRACE(percent);
        auto source = columns({120, 37, 250, 1});
        auto target = columns({10, 10, 10, 10});
        columnWidthsFromText(*target, percent, columnWidthsToText(*source, percent));
        EXPECT_EQ(sizesOf(*target), sizesOf(*source));
    }
}

TEST(GridColumnWidths, FixedColumnsGetTheirWidthAndStayFixed)
{
    auto axis = columns({50, 50});
    axis->setResizable(0, false);
    axis->setResizable(1, true);
    columnWidthsFromText(*axis, 100, colsText(L"<widths>90;95</widths>"));
    EXPECT_EQ(sizesOf(*axis), (std::vector<int>{90, 95}));
    EXPECT_FALSE(axis->isResizable(0));
    EXPECT_TRUE(axis->isResizable(1));
}

TEST(GridColumnWidths, AutoSizingAxisLaysOutAgainstTheSavedTotal)
{
    GridAxisAutoVariable axis;
    axis.setCount(2);
    axis.setAvailable(100);
    columnWidthsFromText(axis, 150, colsText(L"<total_dp>400</total_dp><widths_dp>100;300</widths_dp>"));
    EXPECT_EQ(axis.total(), 600);
    EXPECT_NEAR(axis.size(0), 150.0f, 1.0f);
}

TEST(GridColumnWidths, HugeListAppliesOnlyTheColumnsThere)
{
    std::wstring list;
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
    reader.fromText(*shown, {Variant(L"Value"), Variant(L"New"), Variant(L"Min, Max")}, text);
    EXPECT_EQ(sizesOf(*shown), (std::vector<int>{200, 50, 100}));
    // The entry of the column not shown now survives the next save.
    EXPECT_EQ(reader.widths().count(Variant(std::int32_t{7})), 1u);
}

TEST(TaggedGridColumnWidths, NothingWrittenWithoutUsableTags)
{
    auto axis = columns({100, 200});
    TaggedGridColumnWidths widths;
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
    widths.fromText(axis, {Variant(L"A"), Variant(L"B")},
                    L"<tagged_cols><total>400</total><w>\"A\":100</w></tagged_cols>");
    EXPECT_EQ(axis.total(), 400);
    EXPECT_NEAR(axis.size(0), 100.0f, 1.0f);
}

TEST(TaggedGridColumnWidths, BadTextLeavesWidthsAlone)
{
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
    EXPECT_NO_THROW(widths.readWidthsText(L"\"a\":1,2:2,[1,2]:3,{\"k\":1}:4,true:5"));
    EXPECT_EQ(widths.widths().size(), 5u);
    const String written = widths.widthsText();
    TaggedGridColumnWidths again;
    again.readWidthsText(written);
    EXPECT_EQ(again.widths().size(), 5u);
}
