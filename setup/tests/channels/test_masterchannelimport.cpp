// The master list while an import writes into its setup: the links wait for the end of the
// import, while the rows, their positions and the name look-ups must hold at every step. What
// the import leaves must equal what the same setup, saved and opened afresh, gives; and a
// channel's name read again must be the stored one however often it was written.
#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "model/setup_setupfactory.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t InputReference = 1;
constexpr int ScalarKind = 6;

// One line per listed channel: its name, kinds, sensor, source and referrers as its caches
// and links stand. Sorted: a list followed edit by edit may order its rows otherwise than a
// load does.
std::vector<std::string> channelPicture(MasterChannelModel& master)
{
    std::vector<std::string> lines;
    for (const kelm::GuardedPtr<SetupChannel>& channel : master.channels()) {
        if (!channel || channel->isDetached())
            continue;
        const kelm::GuardedPtr<Channel> source = channel->source(InputReference);
        std::string line = channel->name().toUtf8() + " #" + std::to_string(channel->kindFlags().word()) + " sensor "
                           + std::to_string(channel->sensorType()) + " from "
                           + (source ? source->name().toUtf8() : std::string("-")) + " inputs "
                           + std::to_string(channel->inputLinks().size()) + " fed";
        for (const kelm::GuardedPtr<Channel>& referrer : channel->referrers())
            line += " " + (referrer ? referrer->name().toUtf8() : std::string("null"));
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class MasterChannelImportTest : public SetupChannelTest
{
protected:
    MasterChannelImportTest()
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
    }

    ~MasterChannelImportTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }
    MasterChannelModel& master() { return channels().master(); }

    // Every row's position is the first row holding its channel, and every name finds the
    // first row bearing it, as scans of the rows answer.
    void expectLookUpsAreScans(const std::string& step)
    {
        SCOPED_TRACE(step);
        const std::vector<kelm::GuardedPtr<SetupChannel>>& rows = master().channels();
        ASSERT_EQ(rows.size(), master().channelCount());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            ASSERT_TRUE(rows[row]) << "row " << row;
            const auto first = std::find(rows.begin(), rows.end(), rows[row]);
            ASSERT_EQ(master().position(rows[row]), static_cast<int>(first - rows.begin())) << "row " << row;
            const kelm::String name = rows[row]->name();
            const auto named = std::find_if(rows.begin(), rows.end(), [&name](const kelm::GuardedPtr<SetupChannel>& each) {
                return each && each->name() == name;
            });
            ASSERT_EQ(master().findByName(name).get(), named->get()) << name.toUtf8();
        }
    }

    // The channel's name is its item's stored name, the name index answers it, and the name
    // left before no longer finds anything. Gives the stored name.
    std::string expectNameFollowsItem(const kelm::GuardedPtr<SetupChannel>& channel, const kelm::RCPtr<SetupItem>& item,
                                      const std::string& previous)
    {
        const std::string stored = nameOf(item);
        EXPECT_EQ(channel->name().toUtf8(), stored);
        if (!stored.empty())
            EXPECT_EQ(master().findByName(kelm::String::fromUtf8(stored)).get(), channel.get());
        if (previous != stored && !previous.empty())
            EXPECT_FALSE(master().findByName(kelm::String::fromUtf8(previous))) << previous;
        return stored;
    }

    ScopedChannelCompanion m_companion;
};

} // namespace

// Outputs and CAN sources added, outputs fed by channels made before them, renames to names
// never borne before (so that references by name stay a line, never a circle), removals, undo
// and redo, all while an import is in progress.
TEST_F(MasterChannelImportTest, AnImportLeavesWhatTheSetupOpenedAfreshGives)
{
    std::mt19937 random(53);
    std::vector<kelm::RCPtr<SetupItem>> made;
    int names = 0;
    const auto freshName = [&names](const char* stem) { return stem + std::to_string(names++); };
    const auto anyLive = [&made, &random]() -> kelm::RCPtr<SetupItem> {
        if (made.empty())
            return nullptr;
        const kelm::RCPtr<SetupItem> item = made[random() % made.size()];
        return item->isAttached() ? item : nullptr;
    };
    model().setImportInProgress(true);
    for (int step = 0; step < 160; ++step) {
        std::string what = "step " + std::to_string(step) + ": ";
        switch (random() % 8) {
        case 0:
        case 1:
            what += "output";
            made.push_back(output(freshName("C").c_str(), ScalarKind));
            break;
        case 2:
            what += "CAN source";
            made.push_back(rawSource(freshName("S").c_str()));
            break;
        case 3: {
            // Fed only by an item made before it: the references run one way.
            const std::size_t reader = made.empty() ? 0 : random() % made.size();
            if (reader == 0 || !made[reader]->isAttached() || made[reader]->typeId() != TID_OUTPUT)
                break;
            const kelm::RCPtr<SetupItem> source = made[random() % reader];
            if (!source->isAttached())
                break;
            what += "feed " + nameOf(made[reader]) + " from " + nameOf(source);
            connect(made[reader], InputReference, source);
            break;
        }
        case 4:
            if (const kelm::RCPtr<SetupItem> item = anyLive()) {
                const std::string name = freshName("R");
                what += "rename " + nameOf(item) + " to " + name;
                edit([&] { item->setString(VID_NAME, kelm::String::fromUtf8(name)); });
            }
            break;
        case 5:
            if (const kelm::RCPtr<SetupItem> item = anyLive()) {
                what += "remove " + nameOf(item);
                edit([&] { item->removeFromParent(); });
            }
            break;
        default:
            if (random() % 2 && m_history.canUndo()) {
                what += "undo";
                m_history.undo();
            } else if (m_history.canRedo()) {
                what += "redo";
                m_history.redo();
            }
            break;
        }
        channels().applyPendingChanges();
        expectLookUpsAreScans(what);
        if (HasFatalFailure())
            return;
    }
    model().setImportInProgress(false);
    channels().applyPendingChanges();
    expectLookUpsAreScans("after the import");
    const std::vector<std::string> followed = channelPicture(master());
    ASSERT_GT(followed.size(), 40u);
    reopen("import");
    if (HasFatalFailure())
        return;
    expectLookUpsAreScans("opened afresh");
    const std::vector<std::string> fresh = channelPicture(master());
    EXPECT_EQ(followed, fresh);
}

// A name written again and again, to other names, back to an earlier one and to one of the
// same length, between reloads and within one: the cached name is the stored one each time,
// and the name index answers it and no longer the one left.
TEST_F(MasterChannelImportTest, ANameReadAgainIsTheStoredOne)
{
    const kelm::RCPtr<SetupItem> item = output("Oil");
    channels().applyPendingChanges();
    const kelm::GuardedPtr<SetupChannel> channel = master().setupChannelOfItem(item);
    ASSERT_TRUE(channel);
    const std::vector<std::vector<std::string>> rounds = {
        {"Oil"}, {"Fuel"}, {"Fuek"}, {"Oil", "Fuel"}, {"Fuel", "Oil"}, {"A much longer name than the ones before"},
        {""}, {"Oil"}, {std::string(200, 'x')}, {std::string(200, 'y')}, {"Oil"},
    };
    std::string previous = "Oil";
    for (const std::vector<std::string>& writes : rounds) {
        edit([&] {
            for (const std::string& name : writes)
                item->setString(VID_NAME, kelm::String::fromUtf8(name));
        });
        channels().applyPendingChanges();
        SCOPED_TRACE(nameOf(item));
        previous = expectNameFollowsItem(channel, item, previous);
    }
}

// A channel made during an import takes its name's hash at once: the reloads that follow,
// during the import and at its end, must still read every name written since, and no other.
TEST_F(MasterChannelImportTest, ANameWrittenDuringAnImportIsTheStoredOne)
{
    model().setImportInProgress(true);
    const kelm::RCPtr<SetupItem> item = output("Oil");
    const kelm::RCPtr<SetupItem> other = output("Water");
    channels().applyPendingChanges();
    const kelm::GuardedPtr<SetupChannel> channel = master().setupChannelOfItem(item);
    ASSERT_TRUE(channel);
    struct Round
    {
        std::vector<std::string> writes;
        bool importEnds;   // the import ends after the writes
    };
    const std::vector<Round> rounds = {
        {{}, false}, {{"Fuel"}, false}, {{"Fuek"}, false}, {{"Oil", "Fuel"}, false}, {{"Fuel", "Oil"}, false},
        {{std::string(200, 'x')}, false}, {{""}, false}, {{"Oil"}, true}, {{"Fuel"}, false},
    };
    std::string previous = "Oil";
    for (const Round& round : rounds) {
        edit([&] {
            for (const std::string& name : round.writes)
                item->setString(VID_NAME, kelm::String::fromUtf8(name));
        });
        if (round.importEnds)
            model().setImportInProgress(false);
        channels().applyPendingChanges();
        SCOPED_TRACE(nameOf(item));
        previous = expectNameFollowsItem(channel, item, previous);
        EXPECT_EQ(master().findByName(L"Water").get(), master().setupChannelOfItem(other).get());
        expectLookUpsAreScans("round " + previous);
    }
}
