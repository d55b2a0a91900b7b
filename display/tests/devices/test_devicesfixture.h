// What the tests of finding displays share: a switch of help-generation mode for one test, and
// the discovery answer of a display.
#pragma once

#include "devices/display_helpgeneration.h"

#include "ports/display_ethernetpresence.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace displaytest {

// Help-generation mode and the simulated display's model for a scope; both put back after.
class ScopedHelpGeneration
{
public:
    ScopedHelpGeneration(bool on, std::function<Display::DriverInfoPtr()> model)
    {
        Display::setHelpGenerationMode(on);
        Display::setFakeDisplayModelSource(std::move(model));
    }
    ~ScopedHelpGeneration()
    {
        Display::setHelpGenerationMode(false);
        Display::setFakeDisplayModelSource(nullptr);
    }
    ScopedHelpGeneration(const ScopedHelpGeneration&) = delete;
    ScopedHelpGeneration& operator=(const ScopedHelpGeneration&) = delete;
};

inline kelm::EthernetPresenceInfo presenceOf(const std::string& model, std::uint32_t serial,
                                             const std::string& serialText = "", std::uint16_t tcpPort = 5000,
                                             const std::string& address = "127.0.0.1")
{
    kelm::EthernetPresenceInfo presence;
    presence.raw = kelm::PresenceAnswer::fromTexts(model, "01X00", serial, serialText, tcpPort).bytes();
    presence.addressText = address;
    return presence;
}

} // namespace displaytest
