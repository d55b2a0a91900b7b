// The channels a data source serves that are not maths channels: its file's channels, read
// through the source by index, and the three internal channels every source carries (time,
// time into the lap and lap number), computed from their interval.
#pragma once

#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatachannelinfo.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vlx {

class LogDataSource;

// A channel of the source's file: samples, times and spans are the source's, by the channel's
// index there.
class LogDataChannel : public LogChannel
{
public:
    LogDataChannel(LogDataSource& source, std::shared_ptr<LogChannelInfo> info, std::uint32_t index);

    std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) override;
    bool indexAtTime(std::int64_t time, std::int64_t& index) override;
    using LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override;
    bool hasSamples() override;
    bool onChannelChanged(LogChannel*) override { return false; }
    std::int64_t duration() override;
    bool timeWindow(std::int64_t& first, std::int64_t& last) override;
    bool isComputed() override { return false; }

    std::uint32_t channelIndex() const noexcept { return m_index; }

private:
    std::uint32_t m_index;
};

// A file channel of a fixed rate: its times follow from the interval, so they are computed
// here instead of asked of the source.
class LogDataChannelFixedRate : public LogDataChannel
{
public:
    // Throws kelm::Exception "LogDataChannelFixedRate: Variable rate channel." for a variable
    // rate.
    LogDataChannelFixedRate(LogDataSource& source, std::shared_ptr<LogChannelInfo> info, std::uint32_t index);

    // time / interval truncated toward zero; false unless that is a sample, and false without
    // an interval.
    bool indexAtTime(std::int64_t time, std::int64_t& index) override;
    using LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override;
    std::int64_t duration() override;

    std::int64_t interval() const noexcept { return m_interval; }

private:
    std::int64_t m_interval;
    std::int64_t m_count;
};

// What every internal channel has: its source, which gives it its length and its laps.
class InternalChannel : public LogChannel
{
public:
    bool onChannelChanged(LogChannel*) override { return false; }
    bool isComputed() override { return false; }

protected:
    InternalChannel(LogDataSource& source, std::shared_ptr<LogChannelInfo> info);
};

// An internal channel at a fixed interval. Its information grows while a log loads, so a read
// takes the count from the current information; the interval stays as built.
class InternalChannelFixedRate : public InternalChannel
{
public:
    // time / interval truncated toward zero; false unless that is a sample, and false without
    // an interval.
    bool indexAtTime(std::int64_t time, std::int64_t& index) override;
    using LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override;
    bool hasSamples() override;
    std::int64_t duration() override;
    bool timeWindow(std::int64_t&, std::int64_t&) override { return false; }
    // The shared part of every kind's read: the samples from the block's start, each with its
    // time when times are wanted. nextIndex stays at the start: the caller advances by the
    // count.
    std::int64_t readSamples(SampleBlock& block, std::int64_t& nextIndex) override;

    std::int64_t interval() const noexcept { return m_interval; }

    // The most samples an internal channel has, whatever length the source claims.
    static constexpr std::int64_t MaxSamples = MaxFixedRateSamples;

protected:
    InternalChannelFixedRate(LogDataSource& source, std::shared_ptr<LogChannelInfo> info);

    // The information an internal channel of that name builds: internal, 64-bit reals with a
    // sensor, fixed at the interval (off for 0), as many samples as the source's length holds, at most MaxSamples.
    static std::shared_ptr<LogChannelInfo> makeInfo(const LogDataSource& source, std::int64_t interval,
                                                    const kelm::String& name);

    // The values of out.size() samples, the first at firstTime, one interval apart.
    virtual void writeValues(std::span<Sample> out, std::int64_t firstTime) = 0;

private:
    std::int64_t m_interval;
    std::int64_t m_count;
};

// ":Time": the sample's time in seconds.
class InternalChannelTime : public InternalChannelFixedRate
{
public:
    static constexpr const wchar_t* Name = L":Time";
    InternalChannelTime(LogDataSource& source, std::int64_t interval);

protected:
    void writeValues(std::span<Sample> out, std::int64_t firstTime) override;
};

// ":LapTime": seconds since the start of the sample's lap (a time before the first lap from
// the first lap's start); the time itself without a lap table, 0 with an empty one.
class InternalChannelLapTime : public InternalChannelFixedRate
{
public:
    static constexpr const wchar_t* Name = L":LapTime";
    InternalChannelLapTime(LogDataSource& source, std::int64_t interval);

protected:
    void writeValues(std::span<Sample> out, std::int64_t firstTime) override;
};

// ":Lap": the number of the sample's lap as a signed integer: -1 without laps, else the last
// lap starting at or before it, 0 before the first.
class InternalChannelLap : public InternalChannelFixedRate
{
public:
    static constexpr const wchar_t* Name = L":Lap";
    InternalChannelLap(LogDataSource& source, std::int64_t interval);

protected:
    void writeValues(std::span<Sample> out, std::int64_t firstTime) override;
};

} // namespace vlx
