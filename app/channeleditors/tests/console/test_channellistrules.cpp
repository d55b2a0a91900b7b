// The channel lists' window-free rules: a dialog centred on a point of two displays, the
// filters a list asks for, which filters offer "&Add...", the stored sort order, and the row a
// list keeps after a removal.
#include "rules/channeleditors_channellistrules.h"
#include "rules/channeleditors_dialogplacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using channeleditors::DisplayArea;
using kelm::ModelSortMode;

namespace {

// Two displays side by side; each keeps a 40-pixel bar at the bottom and the left one a
// 30-pixel bar at its top.
const std::vector<DisplayArea> Displays = {
    {wxRect(0, 0, 1920, 1080), wxRect(0, 30, 1920, 1010)},
    {wxRect(1920, 0, 1280, 1024), wxRect(1920, 0, 1280, 984)},
};

} // namespace

// The display is chosen by its whole area, but the dialog is then held inside the client area.
// Three of the points lie on a bar to show this: (1915, 1075) is below the left client area's
// bottom at 1040, yet still finds the left display.
TEST(DialogPlacement, CentredOnThePointThenPulledInsideThatDisplaysClientArea)
{
    const wxSize size(300, 420);
    struct Case
    {
        const char* what;
        wxPoint point;
        std::optional<wxPoint> want;
    };
    // Half the size is 150 by 210, so (960, 540) gives (810, 330). For (1915, 1075) the centred
    // corner (1765, 865) is pulled back to 1920 - 300 = 1620 and 1040 - 420 = 620. On the second
    // display the limits are 3200 - 300 = 2900 and 984 - 420 = 564.
    const Case cases[] = {
        {"in the middle: centred", {960, 540}, wxPoint(810, 330)},
        {"near the bottom-right corner: right and bottom edges kept", {1915, 1075}, wxPoint(1620, 620)},
        {"near the top-left corner: left and top edges kept", {3, 5}, wxPoint(0, 30)},
        {"on the second display, its own area", {3195, 1020}, wxPoint(2900, 564)},
        {"just over the border belongs to the second display", {1920, 500}, wxPoint(1920, 290)},
        {"off every display: nothing", {-10, 500}, std::nullopt},
        {"below both displays: nothing", {2000, 1100}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channeleditors::positionCentredOn(size, c.point, Displays), c.want) << c.what;
        if (c.want) {
            const wxRect placed(*c.want, size);
            // Tested against one client area at a time: a dialog lying across the border between
            // the displays must fail.
            const bool inside = Displays[0].clientArea.Contains(placed) || Displays[1].clientArea.Contains(placed);
            EXPECT_TRUE(inside) << c.what << ": wholly on one display";
        }
    }
    EXPECT_EQ(channeleditors::positionCentredOn(size, {10, 10}, {}), std::nullopt) << "no display";
    // Larger than the area: the left and top edges win.
    EXPECT_EQ(channeleditors::positionCentredOn(wxSize(2000, 1200), {960, 540}, Displays), wxPoint(0, 30));
}

TEST(ChannelListRules, FiltersOfTheLists)
{
    // An empty filter becomes GeneralOnly, while a filter with a flag set comes back unchanged.
    EXPECT_EQ(channeleditors::listFilter(ChannelFilterFlags()), ChannelFilterFlags(ChannelFilterFlag::GeneralOnly));
    EXPECT_EQ(channeleditors::listFilter(ChannelFilterFlag::Alarm), ChannelFilterFlags(ChannelFilterFlag::Alarm));
    // With false as the second argument NoPredefined is added to the filter; with true the filter
    // stays as it is.
    EXPECT_EQ(channeleditors::effectiveListFilter(ChannelFilterFlag::Timer, false),
              ChannelFilterFlag::Timer | ChannelFilterFlag::NoPredefined);
    EXPECT_EQ(channeleditors::effectiveListFilter(ChannelFilterFlag::Timer, true), ChannelFilterFlags(ChannelFilterFlag::Timer));
}

TEST(ChannelListRules, OnlyTheLogicFiltersOfferAnAdd)
{
    using F = ChannelFilterFlag;
    struct Case
    {
        ChannelFilterFlags filter;
        int type;
    };
    // Alarm gives type 8 alone or together with OnChange. OnChange without Alarm gives 0, and so
    // does a further flag such as Hidden or NoPredefined, so a test for the Alarm bit alone would
    // not do.
    const Case cases[] = {
        {F::Alarm, 8},
        {F::Alarm | F::OnChange, 8},
        {F::Alarm | F::Hidden, 0},
        {F::OnChange, 0},
        {F::Alarm | F::OnChange | F::NoPredefined, 0},
        {ChannelFilterFlags(), 0},
        {F::NumericOutput, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channeleditors::addableChannelType(c.filter), c.type) << c.filter.word();
}

TEST(ChannelListRules, TheStoredSortOrderByName)
{
    struct Case
    {
        const wchar_t* text;
        ModelSortMode mode;
    };
    // The empty text means Ascending, but an unknown text means None, and so does a number such as
    // "2". The lower-case "descending" shows that case does not matter when reading.
    const Case cases[] = {
        {L"", ModelSortMode::Ascending},
        {L"Ascending", ModelSortMode::Ascending},
        {L"Descending", ModelSortMode::Descending},
        {L"descending", ModelSortMode::Descending},
        {L"None", ModelSortMode::None},
        {L"Sideways", ModelSortMode::None},
        {L"2", ModelSortMode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channeleditors::storedSortMode(kelm::String(c.text)), c.mode) << kelm::String(c.text).toUtf8();
    for (const ModelSortMode mode : {ModelSortMode::None, ModelSortMode::Ascending, ModelSortMode::Descending})
        EXPECT_EQ(channeleditors::storedSortMode(channeleditors::sortModeText(mode)), mode);
    // Fixes the exact word that is written. The round trip above would not notice a change of
    // case, because reading ignores it.
    EXPECT_EQ(channeleditors::sortModeText(ModelSortMode::Descending), L"Descending");
}

TEST(ChannelListRules, TheRowKeptAfterARemoval)
{
    struct Case
    {
        std::optional<int> noted;
        int rows;
        std::optional<int> want;
    };
    // The noted row is kept while it exists, else the last row is taken: row 7 of 3 gives 2. With
    // no rows left the answer is no row, not -1, and without a noted row none is made up.
    const Case cases[] = {
        {2, 2, 1},               // the last of three went: the new last
        {0, 2, 0},
        {1, 5, 1},
        {7, 3, 2},
        {std::nullopt, 4, std::nullopt},
        {0, 0, std::nullopt},    // nothing left
    };
    for (const Case& c : cases)
        EXPECT_EQ(channeleditors::rowAfterRemoval(c.noted, c.rows), c.want) << c.noted.value_or(-1) << " of " << c.rows;
}
