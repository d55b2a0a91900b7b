// Helpers of the display link's tests: byte patterns, the models whose differences the driver
// follows, a simulated display port that keeps a journal of every write, and a command-record
// driver over TCP to the tests' fake display with a time-out of the test's choice.
#pragma once

#include "display_fakedisplay.h"
#include "display_memorystream.h"
#include "link/display_driverv1.h"
#include "link/display_fakedisplayport.h"
#include "ports/display_displayporttcp.h"

#include "catalogue/setup_driverinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace displaytest {

inline std::vector<std::uint8_t> pattern(std::size_t count, std::uint32_t seed = 7)
{
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t state = seed;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A model that answers the device-information command and whose setup binaries carry their
// length; one that does neither.
inline Display::DriverInfoPtr carryingModel()
{
    return Display::DriverInfo::findByName(L"PX4-68");
}
inline Display::DriverInfoPtr plainModel()
{
    return Display::DriverInfo::findByName(L"PX76");
}

// Every write, as the driver made it, before the simulated display acts on it.
class RecordingSimPort final : public Display::SimFakeDisplayPort
{
public:
    using Display::SimFakeDisplayPort::SimFakeDisplayPort;

    kelm::PortStatus write(const void* data, std::uint32_t length, std::uint32_t* sent) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        writes.emplace_back(bytes, bytes + length);
        return Display::SimFakeDisplayPort::write(data, length, sent);
    }

    std::vector<std::vector<std::uint8_t>> writes;
};

struct SimulatedLink
{
    kelm::RefCountedGuardedPtr<RecordingSimPort> port;
    std::shared_ptr<Display::DriverV1> driver;
};

inline SimulatedLink simulatedLink(const Display::DriverInfoPtr& model)
{
    SimulatedLink link;
    link.port = kelm::makePort<RecordingSimPort>(model);
    link.driver = std::make_shared<Display::DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(link.port), model);
    return link;
}

// A driver on a fresh TCP connection to the display; the port waits timeoutMs for answers.
inline std::shared_ptr<Display::DriverV1> tcpDriver(const FakeDisplay& display,
                                                    const Display::DriverInfoPtr& model = carryingModel(),
                                                    std::uint32_t timeoutMs = Display::DisplayPortTCP::DefaultTimeoutMs)
{
    auto port = kelm::makePort<Display::DisplayPortTCP>(display.presence());
    EXPECT_TRUE(port->lockedStatus().isEmpty());
    port->lockedSetTimeout(timeoutMs);
    return std::make_shared<Display::DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), model);
}

} // namespace displaytest
