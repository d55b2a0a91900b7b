// A new row is looked for next to the rows placed last before the rows are halved. The hints go
// stale as rows go, move and come back: after CAN signals added in runs of one step each (as
// an import adds them, a few spots of the rows growing at once), plain outputs, removals of the
// rows placed last, renames, undo and redo, every row stands where the walk from the last row
// puts it on a second setup given the same edits, and the rows stay in master order.
#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "channels/test_channelpicture.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

class PlaceHintTest : public SetupChannelTest
{
protected:
    ~PlaceHintTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    struct Run
    {
        std::vector<std::string> steps;
        // Steps after which a row did not stand in master order.
        int outOfOrder = 0;
        int placedAmong = 0;
    };

    Run run(unsigned seed, bool byHalving)
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        channels().setPlaceByHalving(byHalving);
        m_history.clearUndo();
        Run result;
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        int created = 0;
        const auto nextName = [&created] { return kelm::String::fromUtf8("C" + std::to_string(++created)); };
        for (int step = 0; step < 90; ++step) {
            const std::vector<std::string> before = rowNames();
            switch (pick(8)) {
            case 0:
            case 1:
            case 2: {
                // One step of several signals: their rows go to the spots the last ones took.
                const std::size_t signals = 1 + pick(5);
                const int port = static_cast<int>(pick(2));
                edit([&] {
                    for (std::size_t n = 0; n < signals; ++n)
                        CanSetupSignal::createNamed(model(), CanSetupSignal(), port);
                });
                break;
            }
            case 3:
                channels().addChannel(6, nextName());
                break;
            case 4: {
                // The rows placed last are the hints: take one of the last few away.
                const std::size_t count = channels().rows().size();
                if (count > 0) {
                    const int row = static_cast<int>(count - 1 - pick(std::min<std::size_t>(count, 4)));
                    const kelm::GuardedPtr<UnifiedChannel> channel = channels().channelAt(row);
                    if (channel && !channel->kindFlags().has(ChannelFilterFlag::Predefined))
                        channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(channel))));
                }
                break;
            }
            case 5: {
                const std::size_t count = channels().rows().size();
                if (count > 0) {
                    const kelm::GuardedPtr<UnifiedChannel> channel = channels().channelAt(static_cast<int>(pick(count)));
                    if (channel && !channel->kindFlags().has(ChannelFilterFlag::Predefined))
                        channels().renameChannel(kelm::GuardedPtr<Channel>(channel), nextName());
                }
                break;
            }
            case 6:
                if (m_history.canUndo())
                    m_history.undo();
                break;
            case 7:
                if (m_history.canRedo())
                    m_history.redo();
                break;
            }
            // Rows that came anywhere but after every row there was went among the rows.
            const std::vector<std::string> after = rowNames();
            if (after.size() > before.size() && !std::equal(before.begin(), before.end(), after.begin()))
                ++result.placedAmong;
            if (!rowsInMasterOrder(channels()))
                ++result.outOfOrder;
            std::string rows = "step " + std::to_string(step) + ":";
            for (const auto& row : channels().rows())
                rows += " " + row->name().toUtf8();
            result.steps.push_back(std::move(rows));
        }
        return result;
    }

    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        for (const auto& row : channels().rows())
            names.push_back(row->name().toUtf8());
        return names;
    }

    ScopedChannelCompanion m_companion;
};

} // namespace

TEST_F(PlaceHintTest, RowsPlacedNextToTheLastOnesStandWhereTheWalkPutsThem)
{
    int placedAmong = 0;
    for (const unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Run walked = run(seed, false);
        const Run hinted = run(seed, true);
        ASSERT_EQ(hinted.steps.size(), walked.steps.size());
        for (std::size_t step = 0; step < walked.steps.size(); ++step)
            ASSERT_EQ(hinted.steps[step], walked.steps[step]);
        EXPECT_EQ(hinted.outOfOrder, 0);
        placedAmong += hinted.placedAmong;
    }
    // CAN signals put rows among the others, not only at the end.
    EXPECT_GT(placedAmong, 20);
}

TEST_F(PlaceHintTest, ASignalAfterTheRowsPlacedLastWentAwayIsPlacedAsTheWalkPlacesIt)
{
    // Two setups, the same edits: the second halves the rows and asks its hints first.
    std::vector<std::string> seen[2];
    for (const bool byHalving : {false, true}) {
        useSetup(newSetupModel(DisplayType));
        channels().setPlaceByHalving(byHalving);
        m_history.clearUndo();
        std::vector<std::string>& rows = seen[byHalving ? 1 : 0];
        const auto note = [&] {
            std::string names;
            for (const auto& row : channels().rows())
                names += row->name().toUtf8() + " ";
            rows.push_back(names);
        };
        for (int n = 0; n < 4; ++n)
            edit([&] { CanSetupSignal::createNamed(model(), CanSetupSignal(), 0); });
        note();
        // Every row the last signal placed goes, and with them every hint but older ones.
        const std::size_t count = channels().rows().size();
        for (std::size_t taken = 0; taken < 3 && taken < count; ++taken) {
            const kelm::GuardedPtr<UnifiedChannel> last = channels().channelAt(static_cast<int>(channels().rows().size() - 1));
            if (last && !last->kindFlags().has(ChannelFilterFlag::Predefined))
                channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(last))));
        }
        note();
        edit([&] { CanSetupSignal::createNamed(model(), CanSetupSignal(), 0); });
        note();
        m_history.undo();
        m_history.undo();
        note();
        m_history.redo();
        edit([&] { CanSetupSignal::createNamed(model(), CanSetupSignal(), 1); });
        note();
        EXPECT_TRUE(rowsInMasterOrder(channels()));
    }
    EXPECT_EQ(seen[1], seen[0]);
}
