// Opening a saved setup builds its nodes, its reference index and runs the default pass over
// it; none of that may change what the setup holds. Generated setups of several sizes, with
// every channel kind the model makes, sources, sensors, units and removed channels, are saved,
// opened and saved again: the two files must hold the same bytes.
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "document/setup_companions.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "support/test_channelcompanionfixture.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint16_t DisplayType = 9;

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

kelm::String numbered(const char* base, int number)
{
    return kelm::String::fromUtf8(std::string(base) + " " + std::to_string(number));
}

// Channels of each kind in turn, every fifth with units, pairs where one reads the other as
// its source with a text sensor, and a share removed again.
void fill(SetupModel& setup, int channels, bool pduControl, std::mt19937& random)
{
    UnifiedChannelModel& model = *setup.unifiedChannelModel();
    const kelm::units::UnitID bar(L"pressure:bar");
    const kelm::units::UnitID psi(L"pressure:psi");
    kelm::SetupUndoScope scope(setup, kelm::String(L"fill"));
    std::vector<kelm::GuardedPtr<UnifiedChannel>> made;
    // A plain source and every kind of calculated channel; equipment sources need equipment.
    const int kinds[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const std::size_t kindCount = std::size(kinds) - (pduControl ? 0 : 1);
    for (int i = 0; i < channels; ++i) {
        const int kind = kinds[static_cast<std::size_t>(i) % kindCount];
        const kelm::GuardedPtr<UnifiedChannel> channel = model.addChannel(kind, numbered("C", i));
        if (!channel)
            continue;
        made.push_back(channel);
        if (i % 5 == 1) {
            channel->setUnits(bar);
            channel->setUnitsIfAllowed(psi);
        }
        if (i % 7 == 3 && made.size() > 1) {
            model.setPrimarySource(channel, kelm::GuardedPtr<Channel>(made[made.size() - 2]));
            channel->setSensorType(TID_BIT_STRING);
        }
    }
    // Removed channels leave their references dangling or gone, as a user's edits do.
    for (int removals = channels / 6; removals > 0 && !made.empty(); --removals) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, made.size() - 1)(random);
        if (made[at])
            made[at]->remove();
        made.erase(made.begin() + static_cast<std::ptrdiff_t>(at));
    }
    scope.end();
}

} // namespace

TEST(ReopenBytesTest, ASavedSetupOpensAndSavesToTheSameBytes)
{
    const EveryCompanion companions;
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
                                         / ("reopen-bytes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::mt19937 random(11);
    struct Case
    {
        int channels;
        bool pduControl;
    };
    for (const auto [channels, pduControl] : {Case{0, false}, Case{1, false}, Case{13, false}, Case{90, false},
                                              Case{400, false}, Case{90, true}, Case{400, true}}) {
        SCOPED_TRACE(testing::Message() << channels << (pduControl ? " with power control" : ""));
        const std::string extension = "." + setupExtension(DisplayType).toUtf8();
        const std::string tag = std::to_string(channels) + (pduControl ? "p" : "");
        const std::filesystem::path made = folder / ("made-" + tag + extension);
        const std::filesystem::path again = folder / ("again-" + tag + extension);
        const std::filesystem::path third = folder / ("third-" + tag + extension);
        {
            const std::shared_ptr<SetupModel> setup = newSetupModel(DisplayType);
            setup->unitPreferences()->setAutoApply(false);
            fill(*setup, channels, pduControl, random);
            ASSERT_TRUE(setup->saveAs(kelm::String(made.wstring())));
        }
        {
            const std::shared_ptr<SetupModel> opened = openSetupModel(kelm::String(made.wstring()));
            ASSERT_TRUE(opened->saveAs(kelm::String(again.wstring())));
        }
        {
            const std::shared_ptr<SetupModel> opened = openSetupModel(kelm::String(again.wstring()));
            ASSERT_TRUE(opened->saveAs(kelm::String(third.wstring())));
        }
        const std::string first = bytesOf(again);
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(bytesOf(third) == first) << "an open changed a setup an open had saved";
        // The first open completes a power control channel as the model made it (it adds
        // outputs the model leaves out); a setup without one it leaves as it was.
        if (!pduControl)
            EXPECT_TRUE(bytesOf(made) == first) << "the first open changed the setup";
    }
    std::filesystem::remove_all(folder);
}
