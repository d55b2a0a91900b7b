// The unified channel model through many flushes in a row: every channel a flush changed is
// refreshed by that flush, whatever the flushes before it flagged, and the names it gave are
// the ones the model finds its rows by from then on.
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

class UnifiedRefreshesTest : public SetupChannelTest
{
protected:
    UnifiedRefreshesTest()
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
    }

    ~UnifiedRefreshesTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    ScopedChannelCompanion m_companion;
};

TEST_F(UnifiedRefreshesTest, EveryFlushRefreshesWhatItChangedAndFindsTheRowsByTheirNewNames)
{
    constexpr int Count = 24;
    std::vector<kelm::GuardedPtr<UnifiedChannel>> made;
    for (int k = 0; k < Count; ++k)
        made.push_back(channels().addChannel(6, kelm::String::fromUtf8("C" + std::to_string(k))));
    model().flushNodeEvents();
    std::vector<std::string> names;
    for (int k = 0; k < Count; ++k)
        names.push_back("C" + std::to_string(k));

    std::mt19937 random(5);
    int renamed = 0;
    for (int flush = 0; flush < 40; ++flush) {
        SCOPED_TRACE("flush " + std::to_string(flush));
        // A few channels renamed in the store, behind the model's back, some twice before the
        // flush and some by one write that restores the name they had.
        const int writes = 1 + static_cast<int>(random() % 4);
        std::vector<std::string> before = names;
        for (int write = 0; write < writes; ++write) {
            const std::size_t k = random() % Count;
            ASSERT_TRUE(made[k]);
            const bool back = random() % 3 == 0;
            const std::string name = back ? before[k] : "R" + std::to_string(++renamed);
            edit([&] { made[k]->mainChannel()->item()->setString(VID_NAME, kelm::String::fromUtf8(name)); });
            names[k] = name;
        }
        model().flushNodeEvents();
        for (int k = 0; k < Count; ++k) {
            ASSERT_TRUE(made[k]);
            EXPECT_FALSE(made[k]->isDirty()) << names[k];
            EXPECT_EQ(made[k]->name().toUtf8(), names[k]);
            EXPECT_EQ(channels().findByName(kelm::String::fromUtf8(names[k])).get(), made[k].get()) << names[k];
        }
        // Names left behind find nothing.
        for (int k = 0; k < Count; ++k) {
            if (before[k] != names[k] && std::find(names.begin(), names.end(), before[k]) == names.end()) {
                EXPECT_FALSE(channels().findByName(kelm::String::fromUtf8(before[k]))) << before[k];
            }
        }
    }
}

} // namespace
