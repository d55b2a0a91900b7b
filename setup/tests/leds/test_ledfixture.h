// New setups of the catalogue's LED displays with the channel and LED companions, and the LED
// set of a display edited for the cases no catalogue set has (shift lights beside flash
// channels, a given number of shift lights).
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_companions.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupfactory.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ledtest {

// Display types by their LED sets.
constexpr std::uint16_t Monochrome = 8;     // JQV PX2: eight shift lights, alarm LEDs, limits only
constexpr std::uint16_t Vqt9 = 12;          // eight LEDs, channels and colours only
constexpr std::uint16_t TorvelWheel = 20;   // nine shift lights of thirteen LEDs
constexpr std::uint16_t Px4_68 = 21;        // flash channels and a flash rate, RGB channel colour
constexpr std::uint16_t Qmb255 = 22;        // driven LEDs: channels and colours fixed
constexpr std::uint16_t Qmb255Gt = 23;      // 23 LEDs, six of one hardware colour
constexpr std::uint16_t Qmb095 = 24;        // rules only, no LED gauge
constexpr std::uint16_t TorvelFrance = 26;  // the wheel with ten more LEDs
constexpr std::uint16_t Jft = 27;           // seven shift lights without alarm channels

inline DisplayLEDs catalogueLeds(std::uint16_t displayType)
{
    DisplayDefinition definition;
    definition.setDisplayType(displayType);
    return definition.leds ? *definition.leds : DisplayLEDs{};
}

} // namespace ledtest

// A setup of an LED display, its history and the companions; edit() runs a change as one step.
class LedFixture : public SetupChannelTest
{
protected:
    explicit LedFixture(std::uint16_t displayType) { open(displayType); }

    // A new setup of the display; with a set given, its LED companion works over that set in
    // place of the display's.
    void open(std::uint16_t displayType, std::optional<DisplayLEDs> leds = std::nullopt)
    {
        if (leds) {
            setupCompanionFactories().ledSetup = [set = *leds](::Setup& setup) {
                return std::make_unique<LEDSetup>(setup, set);
            };
        } else {
            installLedSetupCompanion();
        }
        useSetup(newSetupModel(displayType));
    }

    std::shared_ptr<::Setup> setupPtr() { return std::static_pointer_cast<::Setup>(m_model); }
    LEDSetup& ledSetup() { return dynamic_cast<LEDSetup&>(model().ledSetup()); }
    SetupItemImpl& ledGauge() { return *ledSetup().ledGauge(); }

    kelm::GuardedPtr<Channel> channel(const kelm::RCPtr<SetupItem>& item)
    {
        return kelm::GuardedPtr<Channel>(model().channelOf(item).get());
    }
    // The unified channel of the item, as the channel pickers and the LED models hand it out.
    kelm::GuardedPtr<Channel> unified(const kelm::RCPtr<SetupItem>& item)
    {
        const kelm::GuardedPtr<SetupChannel> setupChannel = model().channelOf(item);
        return kelm::GuardedPtr<Channel>(setupChannel ? setupChannel->unifiedChannel().get() : nullptr);
    }

    // The history's steps, without its start row.
    std::vector<std::string> steps()
    {
        std::vector<std::string> rows = history();
        if (!rows.empty())
            rows.erase(rows.begin());
        return rows;
    }

    // Installed before the base's setup goes: the factories come back with the fixture.
    ScopedChannelCompanion m_companions;
};
