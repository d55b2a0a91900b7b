// The logger setup's lists: texts, finding, sorting, removing rows, copies sharing their rows,
// the XCP groups with their name column; and the widening of empty value ranges.
#include "logdata/vlx_loggersetuplists.h"

#include "data/kelm_variant.h"
#include "model/kelm_model.h"
#include "model/kelm_modelsort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using kelm::String;
using vlx::LogChannelInfo;
using vlx::LogChannelInfoList;

namespace {

// Each call makes a new row with a single owner, so the use_count checks further down count only
// the lists and locals that still hold it.
std::shared_ptr<LogChannelInfo> info(const wchar_t* name)
{
    auto made = std::make_shared<LogChannelInfo>();
    made->name = name;
    return made;
}

std::vector<std::string> namesOf(const LogChannelInfoList& list)
{
    std::vector<std::string> out;
    for (const auto& row : list.rows())
        out.push_back(row->name.ToStdString());
    return out;
}

} // namespace

TEST(WidenRange, OpensEmptyAndReversedRanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Equal ends open by 1 on each side but stop at zero: 5, 5 gives 4, 6, while 0.5, 0.5 gives 0,
    // 1.5 instead of -0.5, 1.5. A reversed pair is not simply swapped: 2, 1 gives 1, 2, but -0.25,
    // -4 gives -1.25, 0. The values are exact in binary, so plain equality is enough.
    const struct
    {
        double low, high, wantLow, wantHigh;
    } cases[] = {
        {5, 5, 4, 6},           {-5, -5, -6, -4},  {0.5, 0.5, 0, 1.5}, {-0.5, -0.5, -1.5, 0},
        {0, 0, 0, 1},           {2, 1, 1, 2},      {1, 3, 1, 3},       {1, 1, 0, 2},
        {-1, -1, -2, 0},        {0.5, -3, -2, 0},  {-0.25, -4, -1.25, 0},
    };
    for (const auto& c : cases) {
        const auto [low, high] = vlx::widenRange(c.low, c.high);
        EXPECT_EQ(low, c.wantLow) << c.low << " " << c.high;
        EXPECT_EQ(high, c.wantHigh) << c.low << " " << c.high;
    }
    // A NaN has to stay at its own end, and a numeric low beside a NaN comes back unwidened: 1,
    // NaN keeps 1 and does not become 0.
    for (const auto& [low, high] : {std::pair{nan, 1.0}, std::pair{1.0, nan}, std::pair{nan, nan}}) {
        const auto widened = vlx::widenRange(low, high);
        EXPECT_EQ(std::isnan(widened.first), std::isnan(low));
        EXPECT_EQ(std::isnan(widened.second), std::isnan(high));
        if (!std::isnan(low)) {
            EXPECT_EQ(widened.first, low);
        }
    }
}

TEST(LogChannelInfoList, TextsFindingAndSorting)
{
    const auto list = kelm::makeRC<LogChannelInfoList>();
    for (const wchar_t* name : {L"rpm", L"Boost", L"oil temp", L"ALT"})
        list->rows().push_back(info(name));
    const kelm::ModelIndex first = list->index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(list->displayText(first, kelm::ValueRole::DisplayText), String(L"rpm"));
    EXPECT_EQ(list->displayText(first, kelm::ValueRole::EditText), String());
    EXPECT_EQ(list->displayText(first, kelm::ValueRole::IdText), String());
    // Row 7 lies past the four rows, and the list answers with an empty text.
    EXPECT_EQ(list->displayText(list->index(7, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText),
              String());
    EXPECT_EQ(list->columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(list->columnTitle(0, kelm::ModelIndex::invalid()), String());

    // The last argument asks for case-sensitive matching. Either way the whole text has to match,
    // so "oil" does not find "oil temp".
    EXPECT_EQ(list->find(L"BOOST", kelm::ValueRole::DisplayText, false).row(), 1);
    EXPECT_TRUE(list->find(L"BOOST", kelm::ValueRole::DisplayText, true).isInvalid());
    EXPECT_EQ(list->find(L"Boost", kelm::ValueRole::DisplayText, true).row(), 1);
    EXPECT_TRUE(list->find(L"oil", kelm::ValueRole::DisplayText, false).isInvalid());

    // sort reorders this vector of row numbers and leaves the list alone. Rows 0 to 3 are rpm,
    // Boost, oil temp and ALT, so ascending order reads 3, 1, 2, 0.
    std::vector<int> rows{0, 1, 2, 3};
    list->sort(*list, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{3, 1, 2, 0}));
    list->sort(*list, rows, 0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"rpm", "Boost", "oil temp", "ALT"})) << "rows stay";

    // A copy shares the rows.
    const LogChannelInfoList copy(*list);
    ASSERT_EQ(copy.rowCount(), 4);
    // Comparing the raw pointers shows that the copy refers to the same object and not to an equal
    // one.
    EXPECT_EQ(copy.rowAt(2).get(), list->rowAt(2).get());
}

TEST(LogChannelInfoList, RemovingRows)
{
    const auto list = kelm::makeRC<LogChannelInfoList>();
    // One object sits at rows 1 and 3, so removing it by pointer has to take out both places.
    const auto twice = info(L"twice");
    for (const auto& row : {info(L"a"), twice, info(L"b"), twice, info(L"c")})
        list->rows().push_back(row);
    std::vector<std::string> heard;
    list->rowsRemoved.connect([&heard](const kelm::ModelIndex&, int first, int last) {
        heard.push_back("removed " + std::to_string(first) + " " + std::to_string(last));
    });
    // A change signal with an empty selection stands for a reset of the whole list, and the log
    // keeps the order in which the signals arrive.
    list->changed.connect([&heard](const kelm::ModelSelection& selection) {
        heard.push_back(selection.isEmpty() ? "reset" : "changed");
    });

    list->removeInfo(twice.get());
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"a", "b", "c"}));
    // The kept rows close up first, so the range reported is the tail: of five rows three stay,
    // hence 3 to 4 and not 1 and 3. Listeners cannot tell from that which rows moved, and the
    // resets cover it.
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 3 4", "reset", "reset"}));
    // Both shares held by the list are gone, and those in the loop's initializer list ended with
    // the loop, which leaves the local one.
    EXPECT_EQ(twice.use_count(), 1);

    heard.clear();
    list->removeInfo(twice.get());
    EXPECT_EQ(heard, (std::vector<std::string>{"reset"})) << "nothing removed: one reset";

    heard.clear();
    // Removing by position reports the exact row, so no reset follows.
    list->removeAt(1);
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 1 1"}));
}

TEST(LogSensorInfoList, TextsAndFinding)
{
    const auto list = kelm::makeRC<vlx::LogSensorInfoList>();
    for (const wchar_t* name : {L"Oil", L"Fuel"}) {
        auto sensor = kelm::makeRC<vlx::LogSensorInfo>();
        sensor->name = name;
        list->rows().push_back(sensor);
    }
    const kelm::ModelIndex second = list->index(1, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(list->displayText(second, kelm::ValueRole::DisplayText), String(L"Fuel"));
    EXPECT_EQ(list->displayText(second, kelm::ValueRole::EditText), String());
    EXPECT_EQ(list->find(L"fuel", kelm::ValueRole::DisplayText, false).row(), 1);
    EXPECT_TRUE(list->find(L"fuel", kelm::ValueRole::DisplayText, true).isInvalid());
    std::vector<int> rows{0, 1};
    list->sort(*list, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{1, 0}));
    const vlx::LogSensorInfoList copy(*list);
    EXPECT_EQ(copy.rowAt(0).get(), list->rowAt(0).get());
    // The list and its copy hold one reference each; the loop's own reference ended with its
    // iteration.
    EXPECT_EQ(list->rowAt(0)->refCount(), 2);
}

TEST(LoggerSetupXcpGroup, ANameColumnThatRenamesAndAListOfItsOwn)
{
    const auto groups = kelm::makeRC<vlx::LoggerSetupXcpGroupList>();
    auto group = kelm::makeRC<vlx::LoggerSetupXcpGroup>(L"Fast");
    const auto channel = info(L"rpm");
    group->channels().rows().push_back(channel);
    groups->rows().push_back(group);
    EXPECT_EQ(groups->columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(groups->columnTitle(0, kelm::ModelIndex::invalid()), String(L"Name"));
    const kelm::ModelIndex cell = groups->index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(groups->displayText(cell, kelm::ValueRole::DisplayText), String(L"Fast"));
    EXPECT_EQ(groups->find(L"fast", kelm::ValueRole::DisplayText, false).row(), 0);

    std::vector<int> changedRows;
    groups->changed.connect([&changedRows](const kelm::ModelSelection& selection) {
        for (const int row : selection.sortedRows())
            changedRows.push_back(row);
    });
    // The cell is edited under EditText but shown under DisplayText. The write has to reach the
    // group's name and report row 0 as changed.
    EXPECT_TRUE(groups->setData(cell, kelm::ValueRole::EditText, kelm::Variant(String(L"Slow"))));
    EXPECT_EQ(group->name, String(L"Slow"));
    EXPECT_EQ(changedRows, (std::vector<int>{0}));
    EXPECT_EQ(groups->displayText(cell, kelm::ValueRole::DisplayText), String(L"Slow"));

    // The last reference to the group releases its list's shares, nothing else.
    EXPECT_EQ(channel.use_count(), 2);
    // The copy shares the group and does not clone it, so the channel's count stays at 2: the
    // local and the group's one list.
    const vlx::LoggerSetupXcpGroupList copy(*groups);
    EXPECT_EQ(copy.traits().columnCount(), 1);
    group.reset();
    groups->rows().clear();
    EXPECT_EQ(channel.use_count(), 2) << "the copy still holds the group";
    const_cast<vlx::LoggerSetupXcpGroupList&>(copy).rows().clear();
    // Clearing the copy drops the last reference to the group, whose channel list goes with it,
    // leaving just the local share.
    EXPECT_EQ(channel.use_count(), 1);
}
