// The picker's list model over a setup's filtered channels: the none row before the channels,
// the indexes to and from the filter model, its grey none row, the sort order both ways
// through a sorting proxy, and following the filter model's resets.
#include "channels/setup_channelpickermodel.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "model/kelm_modelproxysort.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class ChannelPickerModelTest : public SetupChannelTest
{
protected:
    ChannelPickerModelTest()
    {
        useSetup(newSetupModel(DisplayType));
        for (const char* name : {"oil", "Engine", "apple", "Zed", "_under"})
            channels().addChannel(6, kelm::String::fromUtf8(name));
        view = model().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NoPredefined));
        list.setSource(view.get());
        list.changed.connect([this](const kelm::ModelSelection& selection) {
            if (selection.isEmpty())
                ++resets;
        });
    }
    ~ChannelPickerModelTest() override
    {
        list.setSource(nullptr);
        m_model.reset();
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    std::vector<std::string> texts(const kelm::Model& shown)
    {
        std::vector<std::string> out;
        for (int row = 0; row < shown.rowCount(); ++row)
            out.push_back(
                shown.displayText(shown.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
        return out;
    }

    ScopedChannelCompanion m_companion;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> view;
    ChannelPickerModel list;
    int resets = 0;
};

using Texts = std::vector<std::string>;

TEST_F(ChannelPickerModelTest, TheNoneRowComesFirstAndMapsToNoChannel)
{
    ASSERT_EQ(view->rowCount(), 5);
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_EQ(list.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(list.columnTitle(0, kelm::ModelIndex::invalid()), L"Name");
    EXPECT_FALSE(list.isNoneRow(list.index(0, 0, kelm::ModelIndex::invalid())));

    list.setNoneRow(true);
    ASSERT_EQ(list.rowCount(), 6);
    const kelm::ModelIndex none = list.index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_TRUE(list.isNoneRow(none));
    EXPECT_EQ(list.displayText(none, kelm::ValueRole::DisplayText), L"{None}");
    EXPECT_FALSE(list.channelAt(0));
    EXPECT_TRUE(list.mapToSource(none).isInvalid());
    for (int row = 1; row < list.rowCount(); ++row) {
        const kelm::ModelIndex index = list.index(row, 0, kelm::ModelIndex::invalid());
        EXPECT_EQ(list.mapToSource(index).row(), row - 1);
        EXPECT_EQ(list.mapFromSource(list.mapToSource(index)).row(), row);
        EXPECT_EQ(list.channelAt(row).get(), view->channelAt(row - 1).get());
        EXPECT_EQ(list.rowOf(kelm::GuardedPtr<Channel>(view->channelAt(row - 1))), row);
        EXPECT_EQ(list.displayText(index, kelm::ValueRole::DisplayText), view->channelAt(row - 1)->nameWithUnits());
    }
    EXPECT_FALSE(list.channelAt(6)) << "past the last row";
    EXPECT_FALSE(list.channelAt(-1));
    EXPECT_TRUE(list.mapFromSource(kelm::ModelIndex(0, 1)).isInvalid()) << "only column 0 maps";

    list.clearNoneText();
    EXPECT_EQ(list.displayText(none, kelm::ValueRole::DisplayText), L"");
}

TEST_F(ChannelPickerModelTest, OnlyTheNoneRowIsGrey)
{
    ChannelFilterModel::setSystemColourLookup([](int number) -> std::optional<kelm::ModelColour> {
        return kelm::ModelColour{static_cast<std::uint8_t>(number), 1, 2, 255};
    });
    list.setNoneRow(true);
    const auto none = list.attribute(list.index(0, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::TextColour);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, (kelm::ModelColour{ChannelPickerModel::NoneRowTextColour, 1, 2, 255}));
    EXPECT_FALSE(list.attribute(list.index(1, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::TextColour));
    EXPECT_FALSE(list.attribute(list.index(0, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::BackgroundColour));
    ChannelFilterModel::setSystemColourLookup([](int) -> std::optional<kelm::ModelColour> {
        return kelm::ModelColour{0, 0, 0, 255};
    });
}

TEST_F(ChannelPickerModelTest, SortedBothWaysWithoutRegardToCaseTheNoneRowAlwaysFirst)
{
    kelm::ModelProxySort sorted;
    sorted.setSortPolicy(&list.sortPolicy());
    sorted.setSourceModel(&list);
    struct Case
    {
        bool none;
        kelm::ModelSortMode mode;
        Texts want;
    };
    // Folded to lower case "_" sorts before the letters, as the enumeration tables order it.
    const Case cases[] = {
        {false, kelm::ModelSortMode::Ascending, {"_under", "apple", "Engine", "oil", "Zed"}},
        {false, kelm::ModelSortMode::Descending, {"Zed", "oil", "Engine", "apple", "_under"}},
        {true, kelm::ModelSortMode::Ascending, {"{None}", "_under", "apple", "Engine", "oil", "Zed"}},
        {true, kelm::ModelSortMode::Descending, {"{None}", "Zed", "oil", "Engine", "apple", "_under"}},
    };
    for (const Case& c : cases) {
        list.setNoneRow(c.none);
        sorted.setSort(0, c.mode);
        EXPECT_EQ(texts(sorted), c.want) << c.none << " " << static_cast<int>(c.mode);
    }
}

TEST_F(ChannelPickerModelTest, FollowsTheFilterModelsResetsAndItsRemoval)
{
    list.setNoneRow(true);
    resets = 0;
    list.setSource(view.get());
    EXPECT_EQ(resets, 0) << "the same source again";

    channels().addChannel(6, L"Brake");
    EXPECT_GE(resets, 1);
    EXPECT_EQ(list.rowCount(), 7);
    EXPECT_EQ(texts(list).back(), "Brake");

    // A filter model of its own, gone while the list still names it.
    {
        const kelm::RCPtr<ChannelFilterModel> own = kelm::makeRC<ChannelFilterModel>(ChannelFilterFlags());
        own->setSourceModel(&channels());
        list.setSource(own.get());
        EXPECT_GT(list.rowCount(), 1);
    }
    EXPECT_EQ(list.rowCount(), 1) << "only the none row";
    EXPECT_FALSE(list.channelAt(1));
    EXPECT_EQ(list.displayText(list.index(1, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText), L"");

    list.setSource(nullptr);
    EXPECT_EQ(list.rowCount(), 1);
}

} // namespace
