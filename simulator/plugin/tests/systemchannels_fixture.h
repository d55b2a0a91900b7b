// The firmware's own figures for the system value, trip and clock channel tests: a system
// state, a data manager and doubles of the serial source, the log memory, the speed inputs
// and the lap timer behind the real bridge, and a rig of probe sources and a recording gauge
// around one channel.
#pragma once

#include "channel_fixture.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_channelscreen.h"
#include "channels/vzve9_channelsystem.h"
#include "system/vzve9_channelbridge.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_systemstate.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace systemtest {

inline bool byteRecord(vzve9::Output& channel, std::uint16_t id, std::uint8_t value)
{
    return channel.setRecord(id, &value);
}

inline bool wordRecord(vzve9::Output& channel, std::uint16_t id, std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return channel.setRecord(id, bytes);
}

inline bool longRecord(vzve9::Output& channel, std::uint16_t id, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return channel.setRecord(id, bytes);
}

inline bool realRecord(vzve9::Output& channel, std::uint16_t id, double value)
{
    std::uint8_t bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    return channel.setRecord(id, bytes);
}

class FakeSerialSource final : public vzve9::SerialFieldSource
{
public:
    bool present() const noexcept override { return active; }
    vzve9::TimedField value(std::uint16_t field) const noexcept override
    {
        if (!active)
            return {0, time};
        return {field < fields.size() ? fields[field] : std::uint16_t{0}, time};
    }

    bool active = true;
    std::vector<std::uint16_t> fields;
    std::uint32_t time = 0;
};

class FakeLogMemory final : public vzve9::LogMemoryFigures
{
public:
    bool present() const noexcept override { return fitted; }
    std::uint32_t statusWord() const noexcept override { return status; }
    std::uint32_t freeKiB() const noexcept override { return free; }

    bool fitted = true;
    std::uint32_t status = 0;
    std::uint32_t free = CapacityKiB;
};

class FakeLapTimer final : public vzve9::LapTimerFigures
{
public:
    vzve9::LapReading reading(std::uint8_t kind) const noexcept override
    {
        const auto at = readings.find(kind);
        return at == readings.end() ? vzve9::LapReading{} : at->second;
    }
    void reset() noexcept override { ++resets; }
    void speedSample(double speed, std::uint32_t time) noexcept override { speeds.emplace_back(speed, time); }
    void gpsUpdate(double longitude, double latitude, double heading, std::uint32_t time) noexcept override
    {
        gps.push_back({longitude, latitude, heading, static_cast<double>(time)});
    }
    void setPredictMode(std::uint8_t mode) noexcept override { predictMode = mode; }
    void setTrackWidth(std::int32_t width) noexcept override { trackWidth = width; }

    std::map<std::uint8_t, vzve9::LapReading> readings;
    int resets = 0;
    std::vector<std::pair<double, std::uint32_t>> speeds;
    std::vector<std::vector<double>> gps;
    int predictMode = -1;
    std::int32_t trackWidth = -1;
};

// Everything the channels read of the firmware, installed for one test.
struct Display
{
    explicit Display(bool withSpeedTable = true)
        : bridge(state, &data, &serial, &log, withSpeedTable ? &speeds : nullptr, &lapTimer)
    {
        vzve9::setChannelClock(&state.millisecondCounter);
        vzve9::setChannelScreen(&screen);
        vzve9::setChannelSystem(&bridge);
    }
    ~Display()
    {
        vzve9::setChannelSystem(nullptr);
        vzve9::setChannelClock(nullptr);
        vzve9::setChannelScreen(nullptr);
        vzve9::forgetChannelPointers();
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    void setClock(int hours, int minutes, int seconds, int hundredths = 0)
    {
        state.runningClock.hours = static_cast<std::uint8_t>(hours);
        state.runningClock.minutes = static_cast<std::uint8_t>(minutes);
        state.runningClock.seconds = static_cast<std::uint8_t>(seconds);
        state.runningClock.hundredths = static_cast<std::uint8_t>(hundredths);
        state.runningClock.millisecondDigit = 0;
    }
    // The running clock and the counter moved on by this many milliseconds, with the periodic
    // calls of every 5 ms in between.
    void advance(std::uint32_t ms)
    {
        for (std::uint32_t i = 0; i < ms; ++i) {
            ++state.millisecondCounter;
            std::uint32_t t = vzve9::clockTimeToMs(state.runningClock) + 1;
            if (t >= 86400000)
                t -= 86400000;
            state.runningClock.hours = static_cast<std::uint8_t>(t / 3600000);
            state.runningClock.minutes = static_cast<std::uint8_t>(t / 60000 % 60);
            state.runningClock.seconds = static_cast<std::uint8_t>(t / 1000 % 60);
            state.runningClock.hundredths = static_cast<std::uint8_t>(t / 10 % 100);
            state.runningClock.millisecondDigit = static_cast<std::uint8_t>(t % 10);
            if (state.millisecondCounter % 5 == 0) {
                for (int slot = 0; slot < state.periodicCount; ++slot)
                    state.periodicChannels[slot]->setInteger(0, state.millisecondCounter, 0);
            }
        }
    }

    vzve9::SystemState state;
    vzve9::DataMgr data;
    FakeSerialSource serial;
    FakeLogMemory log;
    vzve9::SpeedInputTable speeds{};
    FakeLapTimer lapTimer;
    std::uint16_t screen = 0;
    vzve9::SystemChannelBridge bridge;
};

struct TimeDelivery
{
    vzve9::ClockTime clock;
    std::uint32_t time;
    std::uint16_t rid;
};

// A gauge that also keeps the times it is given.
class ClockGauge final : public RecordingGauge
{
public:
    void setTime(const vzve9::ClockTime* clock, std::uint32_t time, std::uint16_t rid) noexcept override
    {
        times.push_back({*clock, time, rid});
    }

    std::vector<TimeDelivery> times;
};

// A channel of a type code with probe sources on the RIDs given (in that reference order),
// shown by a clock gauge and feeding a probe consumer on RID 1.
struct Rig
{
    Rig(std::uint16_t typeCode, std::vector<std::uint16_t> rids)
        : channel(vzve9::ChannelFactory(typeCode, nullptr, 3)), inputs(rids.size())
    {
        for (std::size_t i = 0; i < rids.size(); ++i) {
            channel->addSource(&inputs[i], rids[i]);
            inputs[i].addConsumer(channel.get(), 0, rids[i]);
        }
        channel->addGauge(&gauge, 0, 1);
        channel->addConsumer(&consumer, 0, 1);
    }

    template <typename T>
    T& as()
    {
        return dynamic_cast<T&>(*channel);
    }
    void event(std::int16_t code) { dynamic_cast<vzve9::EventOutput&>(*channel).onEvent(code); }
    // Source i delivers this value now.
    void give(std::size_t i, double value, std::uint32_t time)
    {
        inputs[i].emit(value, time);
        inputs[i].calculate();
    }
    // One pass of the channel alone: true when it published.
    bool pass()
    {
        gauge.values.clear();
        gauge.times.clear();
        consumer.received.clear();
        channel->prepare();
        return channel->calculate();
    }
    // The last number the gauge got on its RID 1.
    double shown() const
    {
        for (auto at = gauge.values.rbegin(); at != gauge.values.rend(); ++at) {
            if (at->rid == 1)
                return at->value;
        }
        return -12345.0;
    }

    std::unique_ptr<vzve9::Output> channel;
    std::vector<ProbeChannel> inputs;
    ClockGauge gauge;
    ProbeChannel consumer;
};

}   // namespace systemtest
