// Where the unified channel model places a new row: rows that stand in master order take the
// place by halving, any others by the walk back from the last row. The same random edits on
// two setups, one placing every row by the walk, give the same rows in the same order after
// every step: adds of outputs, sources and CAN signals (which go among the rows), text
// channels and units members (a member joins), moves in the output group (the rows leave
// master order), renames, removals, undo and redo.
#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "channels/test_channelpicture.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_randomuserchannel.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "model/kelm_modelselection.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const kelm::units::UnitID Bar(L"pressure:bar");
const kelm::units::UnitID Psi(L"pressure:psi");

class ChannelPlacementTest : public SetupChannelTest
{
protected:
    ~ChannelPlacementTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    static constexpr int Steps = 120;

    // The rows' names after each step of the seed's edits, on a new setup.
    std::vector<std::string> run(unsigned seed, bool byHalving)
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        channels().setPlaceByHalving(byHalving);
        m_history.clearUndo();
        std::vector<std::string> steps;
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        const auto userChannel = [this, &random] { return randomUserChannel(channels(), random); };
        const kelm::GuardedPtr<UnifiedChannel> pressure = channels().addChannel(1, L"Pressure Input");
        int created = 0;
        for (int step = 0; step < Steps; ++step) {
            const kelm::String name = kelm::String::fromUtf8("C" + std::to_string(++created));
            const std::size_t rowsBefore = channels().rows().size();
            const bool inOrder = rowsInMasterOrder(channels());
            const std::size_t action = pick(17);
            switch (action) {
            case 0:
            case 1:
                channels().addChannel(6, name);
                break;
            case 2:
            case 11:
                channels().addChannel(1, name);
                break;
            case 3:
            case 4:
            case 12:
            case 13: {
                const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), static_cast<int>(pick(2)));
                if (const kelm::GuardedPtr<Channel> channel = signal.channel())
                    channels().renameChannel(channel, name);
                break;
            }
            case 5: {
                const kelm::GuardedPtr<UnifiedChannel> text = channels().addChannel(6, name);
                if (text && pressure) {
                    channels().setPrimarySource(text, kelm::GuardedPtr<Channel>(pressure));
                    text->setSensorType(TID_BIT_STRING);
                }
                break;
            }
            case 15:
            case 16: {
                // The units member is a channel of its own, listed elsewhere than its row's main.
                const kelm::GuardedPtr<UnifiedChannel> oil = channels().addChannel(6, name);
                if (oil) {
                    oil->setUnits(Bar);
                    oil->setUnitsIfAllowed(Psi);
                }
                break;
            }
            case 6: {
                const kelm::RCPtr<SetupGroup> outputs = setupItem().childGroup(TID_OUTPUT, false);
                // The second half only: rows stay out of master order after a move.
                if (step >= Steps / 2 && outputs && outputs->size() > 1) {
                    const auto from = static_cast<std::int32_t>(pick(static_cast<std::size_t>(outputs->size())));
                    const auto to = static_cast<std::int32_t>(pick(static_cast<std::size_t>(outputs->size())));
                    edit([&] { outputs->itemAt(from)->moveToIndex(to); });
                    ++m_moves;
                }
                break;
            }
            case 7:
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel())
                    channels().renameChannel(kelm::GuardedPtr<Channel>(channel), name);
                break;
            case 8:
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel())
                    channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(channel))));
                break;
            case 9:
                if (m_history.canUndo())
                    m_history.undo();
                break;
            case 10:
            case 14:
                if (m_history.canRedo())
                    m_history.redo();
                break;
            }
            // A row that came other than at the end went among the rows.
            if (channels().rows().size() > rowsBefore && !newRowIsLast(name))
                ++(inOrder ? m_placedAmongOrdered : m_placedAmongOthers);
            std::string rows = "step " + std::to_string(step) + ":";
            for (const auto& row : channels().rows())
                rows += " " + row->name().toUtf8();
            steps.push_back(std::move(rows));
        }
        return steps;
    }

    bool newRowIsLast(const kelm::String& name)
    {
        return !channels().rows().empty() && channels().rows().back()->name() == name;
    }

    ScopedChannelCompanion m_companion;
    int m_placedAmongOrdered = 0;
    int m_placedAmongOthers = 0;
    int m_moves = 0;
};

} // namespace

TEST_F(ChannelPlacementTest, HalvingPlacesEveryNewRowWhereTheWalkDoes)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<std::string> walked = run(seed, false);
        const std::vector<std::string> halved = run(seed, true);
        ASSERT_EQ(halved.size(), walked.size());
        for (std::size_t step = 0; step < walked.size(); ++step)
            ASSERT_EQ(halved[step], walked[step]);
    }
    // The edits reached what they were meant to.
    EXPECT_GT(m_placedAmongOrdered, 20);
    EXPECT_GT(m_placedAmongOthers, 5);
    EXPECT_GT(m_moves, 10);
}

TEST_F(ChannelPlacementTest, RowsLeftOutOfMasterOrderByMovesArePlacedByTheWalk)
{
    useSetup(newSetupModel(DisplayType));
    for (const wchar_t* name : {L"O1", L"O2", L"O3", L"O4", L"O5"})
        ASSERT_TRUE(channels().addChannel(6, name));
    const auto rows = [this] {
        std::string names;
        for (const auto& row : channels().rows())
            if (row->name().startsWith(L"O") && row->name().size() == 2)
                names += row->name().toUtf8() + " ";
        return names;
    };
    const auto itemOf = [this](const wchar_t* name) {
        const kelm::GuardedPtr<UnifiedChannel> channel = channels().findByName(name);
        return channel ? channel->mainChannel()->item() : kelm::RCPtr<SetupItem>();
    };
    ASSERT_EQ(rows(), "O1 O2 O3 O4 O5 ");
    // The list becomes O1 O5 O4 O2 O3; the rows keep their order.
    edit([&] { itemOf(L"O5")->moveToIndex(itemOf(L"O2")->indexInGroup()); });
    edit([&] { itemOf(L"O4")->moveToIndex(itemOf(L"O2")->indexInGroup()); });
    ASSERT_EQ(rows(), "O1 O2 O3 O4 O5 ");
    const kelm::GuardedPtr<UnifiedChannel> fifth = channels().findByName(L"O5");
    ASSERT_TRUE(fifth);
    channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(fifth))));
    ASSERT_EQ(rows(), "O1 O2 O3 O4 ");
    // O5 comes back second in the list. The walk from the last row stops at O4, which the
    // list has next after O5: O5 goes before it. Halving these rows would have put it second.
    m_history.undo();
    EXPECT_EQ(rows(), "O1 O2 O3 O5 O4 ");
}
