// The CAN tests' common pieces: identifiers in the setup's stored form, a channel that records
// the frames it is given, a gauge that records texts, and a bus manager with both buses on,
// reached by the channels and talking to the fake host.
#pragma once

#include "channel_fixture.h"
#include "setupimage_fixture.h"

#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_output.h"
#include "plugin/vzve9_simplugin.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_canbusmanager.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cantest {

// The register form the setup stores: a standard identifier shifted left by 5, high byte
// first; an extended one shifted left by 3, bytes of bits 8-15, 0-7, 24-31, 16-23. Both as
// the little-endian value the record payload reads as.
constexpr std::uint16_t storedStandard(std::uint32_t id)
{
    const std::uint32_t shifted = (id << 5) & 0xFFFF;
    return static_cast<std::uint16_t>((shifted >> 8) | ((shifted & 0xFF) << 8));
}

constexpr std::uint32_t storedExtended(std::uint32_t id)
{
    const std::uint32_t s = id << 3;
    return ((s >> 8) & 0xFF) | (s & 0xFF) << 8 | ((s >> 24) & 0xFF) << 16 | ((s >> 16) & 0xFF) << 24;
}

constexpr vzve9::CanIdentifier standardId(std::uint32_t id)
{
    return {true, storedStandard(id)};
}

constexpr vzve9::CanIdentifier extendedId(std::uint32_t id)
{
    return {false, storedExtended(id)};
}

using Frame = std::array<std::uint8_t, 8>;

struct FrameDelivery
{
    Frame data;
    std::uint32_t time;
    std::uint16_t port;
    int channel;
};

// Records every frame it is handed, into a log it may share with others.
class FrameProbe : public vzve9::Output
{
public:
    FrameProbe(int tag, std::vector<FrameDelivery>& log) : m_tag(tag), m_log(log) {}

    void setData(const void* data, std::uint32_t time, std::uint16_t port) noexcept override
    {
        FrameDelivery delivery{{}, time, port, m_tag};
        std::memcpy(delivery.data.data(), data, 8);
        m_log.push_back(delivery);
    }

private:
    int m_tag;
    std::vector<FrameDelivery>& m_log;
};

class TextGauge : public RecordingGauge
{
public:
    void setData(const void* data, std::uint32_t time) noexcept override
    {
        texts.emplace_back(static_cast<const char*>(data));
        times.push_back(time);
    }
    std::vector<std::string> texts;
    std::vector<std::uint32_t> times;
};

// Speed code 4 on both buses unless a test builds its own manager.
class CanBusTest : public SetupImageTest
{
protected:
    CanBusTest()
    {
        vzve9::FirmwareShutdown();
        vzve9::simulatorClose();
        plugin = vzve9::simulatorInit(fake.host());
        vzve9::setChannelClock(&now);
        useManager(4, 4);
    }

    ~CanBusTest() override
    {
        vzve9::setChannelCanBus(nullptr);
        manager.reset();
        vzve9::setChannelClock(nullptr);
        vzve9::simulatorClose();
    }

    void useManager(std::uint8_t speed0, std::uint8_t speed1)
    {
        vzve9::setChannelCanBus(nullptr);
        manager.reset();
        manager = std::make_unique<vzve9::CanBusManager>(speed0, speed1, 0, 0);
        vzve9::setChannelCanBus(manager.get());
    }

    // A frame as the host queues it, delivered through can_rx_isr as in ISR mode.
    void receive(std::uint8_t bus, std::uint32_t word, const Frame& data, std::uint8_t length = 8)
    {
        fake.pushCanFrame(bus, word, data.data(), length);
        fake.deliverCanIsr(plugin);
    }

    SimPlugin* plugin = nullptr;
    std::uint32_t now = 0;
    std::unique_ptr<vzve9::CanBusManager> manager;
};

}   // namespace cantest
