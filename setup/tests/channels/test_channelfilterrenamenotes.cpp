// A filter view notes the channels renamed since its last name look-up and files them under
// their new names at the next one. Many renames with no look-up between (a load renames every
// signal it makes, some several times, most of them channels a view does not list) must leave
// every view finding each name as a scan of its rows would, whether the notes are folded in or
// the index is rebuilt, and a channel renamed and then removed before the look-up is not found.
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "model/setup_setupfactory.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class ChannelFilterRenameNotesTest : public SetupChannelTest
{
protected:
    ChannelFilterRenameNotesTest()
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
        for (const ChannelFilterFlags filter :
             {ChannelFilterFlags(), ChannelFilterFlags(ChannelFilterFlag::Output),
              ChannelFilterFlags(ChannelFilterFlag::Predefined), ChannelFilterFlags(ChannelFilterFlag::CanSource)})
            m_views.push_back(channels().channelFilterModel(filter));
    }

    ~ChannelFilterRenameNotesTest() override
    {
        m_views.clear();
        m_model.reset();
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    // Written to the stored item, as a load names what it makes: a rename through the model
    // would look the name up first, folding the notes in at every rename.
    void rename(const kelm::GuardedPtr<UnifiedChannel>& channel, const std::string& name)
    {
        ASSERT_TRUE(channel && channel->mainChannel());
        edit([&] { channel->mainChannel()->item()->setString(VID_NAME, kelm::String::fromUtf8(name)); });
    }

    // Every name asked of every view, the names renamed away included, equals the first row
    // of the view that bears it.
    void expectLookUpsEqualAScan(const std::vector<std::string>& askedNames, const std::string& step)
    {
        SCOPED_TRACE(step);
        for (const kelm::RefCountedGuardedPtr<ChannelFilterModel>& view : m_views) {
            SCOPED_TRACE("filter " + std::to_string(view->filter().word()));
            for (const std::string& asked : askedNames) {
                const kelm::String name = kelm::String::fromUtf8(asked);
                const UnifiedChannel* scanned = nullptr;
                for (int row = 0; row < view->rowCount(kelm::ModelIndex::invalid()) && !scanned; ++row) {
                    const UnifiedChannel* channel = view->channelAt(row).get();
                    if (channel && channel->name() == name)
                        scanned = channel;
                }
                ASSERT_EQ(view->findByName(name).get(), scanned) << "name " << asked;
            }
        }
    }

    ScopedChannelCompanion m_companion;
    std::vector<kelm::RefCountedGuardedPtr<ChannelFilterModel>> m_views;
};

} // namespace

// Rounds of renames between look-ups, from a few (folded in) to many more than the rows (the
// index rebuilt), each round renaming a few channels over and over, names taken back included.
TEST_F(ChannelFilterRenameNotesTest, ManyRenamesBetweenLookUpsLeaveEveryViewFindingNamesAsAScan)
{
    std::vector<std::string> names;
    for (int k = 0; k < 24; ++k) {
        names.push_back("R" + std::to_string(k));
        channels().addChannel(6, kelm::String::fromUtf8(names.back()));
    }
    std::vector<kelm::GuardedPtr<UnifiedChannel>> added;
    for (const auto& row : channels().rows()) {
        for (const std::string& name : names) {
            if (row->name() == kelm::String::fromUtf8(name))
                added.emplace_back(row.get());
        }
    }
    ASSERT_EQ(added.size(), names.size());
    expectLookUpsEqualAScan(names, "added");

    std::mt19937 random(7);
    int fresh = 0;
    for (const int renames : {1, 3, 40, 150, 600, 5}) {
        // The few channels of this round, each renamed many times.
        std::vector<kelm::GuardedPtr<UnifiedChannel>> renamed;
        for (int k = 0; k < 4; ++k)
            renamed.push_back(added[std::uniform_int_distribution<std::size_t>(0, added.size() - 1)(random)]);
        for (int step = 0; step < renames; ++step) {
            const kelm::GuardedPtr<UnifiedChannel>& channel = renamed[static_cast<std::size_t>(step) % renamed.size()];
            // Every third name is one held before: a channel may go back to a name it left.
            const bool takeBack = step % 3 == 2;
            const std::string name = takeBack ? names[static_cast<std::size_t>(step) % names.size()]
                                              : "N" + std::to_string(++fresh);
            if (!takeBack)
                names.push_back(name);
            rename(channel, name);
            if (HasFatalFailure())
                return;
        }
        expectLookUpsEqualAScan(names, std::to_string(renames) + " renames");
        if (HasFatalFailure())
            return;
    }
}

// A channel renamed and then removed before the next look-up: its note must not find it, and
// the others renamed with it are found under their new names.
TEST_F(ChannelFilterRenameNotesTest, AChannelRenamedThenRemovedBeforeTheLookUpIsNotFound)
{
    for (const char* name : {"A", "B", "C"})
        channels().addChannel(6, kelm::String::fromUtf8(name));
    std::vector<kelm::GuardedPtr<UnifiedChannel>> added;
    for (const auto& row : channels().rows()) {
        if (row->name() == kelm::String(L"A") || row->name() == kelm::String(L"B") || row->name() == kelm::String(L"C"))
            added.emplace_back(row.get());
    }
    ASSERT_EQ(added.size(), 3U);
    expectLookUpsEqualAScan({"A", "B", "C"}, "added");
    for (int round = 0; round < 50; ++round) {
        rename(added[0], "A" + std::to_string(round));
        rename(added[1], "B" + std::to_string(round));
    }
    channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(added[0]))));
    expectLookUpsEqualAScan({"A", "A49", "B", "B49", "C"}, "renamed and one removed");
    for (const kelm::RefCountedGuardedPtr<ChannelFilterModel>& view : m_views)
        EXPECT_FALSE(view->findByName(L"A49"));
}
