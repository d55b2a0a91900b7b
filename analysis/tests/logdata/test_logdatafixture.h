// A source that records what its channels tell it, and fixed-rate channels over samples in
// memory that belong to it: the small fixtures of the log-data tests.
#pragma once

#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatasource.h"
#include "support/quietlogdatasource.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace test {

using vlx::LogChannelInfo;
using vlx::Sample;

// A source that counts the limits notifications of its channels.
class RecordingSource : public test::QuietLogDataSource
{
public:
    explicit RecordingSource(vlx::LogDataSourceHost* host = nullptr) : test::QuietLogDataSource(host) {}

    kelm::RCPtr<vlx::LogChannel> channel(const kelm::String&) const override { return nullptr; }
    kelm::RCPtr<vlx::LogChannel> distanceChannel() const override { return nullptr; }
    void channels(std::vector<kelm::RCPtr<vlx::LogChannel>>&) const override {}
    kelm::RCPtr<vlx::LogDataLapInfo> lapTable() const override { return nullptr; }
    kelm::String filePath() const override { return path; }
    void getInfo(vlx::LogDataSourceInfo&, std::uint32_t) const override {}
    void channelLimitsChanged(vlx::LogChannel*) override { ++limitsChanges; }

    void channelPeakDataChanged(vlx::LogChannel*) override { ++peakChanges; }
    // The limits queue is recorded, never the process's scheduler.
    void queueLimits(const kelm::RCPtr<vlx::LogChannel>&) override { ++queued; }
    void prioritiseLimits(const kelm::RCPtr<vlx::LogChannel>&) override { ++prioritised; }
    void cancelLimits(const kelm::RCPtr<vlx::LogChannel>&) override { ++cancelled; }

    kelm::String path;
    int limitsChanges = 0;
    int peakChanges = 0;
    int queued = 0;
    int prioritised = 0;
    int cancelled = 0;
};

// A channel whose times follow its information's rate: what the tests' channels share. Only
// readSamples is left to them.
class RateChannel : public vlx::LogChannel
{
public:
    using vlx::LogChannel::LogChannel;
    using vlx::LogChannel::indexAtTime;

    bool indexAtTime(std::int64_t time, std::int64_t& index) override { return indexAtTimeByRate(time, index); }
    std::int64_t timeAtIndex(std::int64_t index) override { return timeAtIndexByRate(index); }
    bool hasSamples() override { return info()->sampleCount != 0; }
    bool onChannelChanged(vlx::LogChannel*) override { return false; }
    std::int64_t duration() override { return durationByRate(); }
    bool timeWindow(std::int64_t&, std::int64_t&) override { return false; }
    bool isComputed() override { return false; }
};

// Fixed-rate samples held in memory, with an optional source.
class MemoryChannel : public RateChannel
{
public:
    MemoryChannel(std::vector<Sample> samples, vlx::LogDataSource* source = nullptr, const kelm::String& name = L"Speed")
        : RateChannel(infoFor(samples.size(), name), source), m_samples(std::move(samples))
    {
    }

    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        const auto first = static_cast<std::size_t>(std::max<std::int64_t>(block.startIndex, 0));
        std::size_t written = 0;
        while (written < block.elementCount && written < block.values.size() && first + written < m_samples.size()) {
            block.values[written] = m_samples[first + written];
            ++written;
        }
        nextIndex = static_cast<std::int64_t>(first + written);
        return static_cast<std::int64_t>(written);
    }

private:
    static std::shared_ptr<LogChannelInfo> infoFor(std::size_t count, const kelm::String& name)
    {
        auto info = std::make_shared<LogChannelInfo>();
        info->name = name;
        info->flags |= LogChannelInfo::AutoRange;
        info->rate = vlx::RateSpec::fromNanoseconds(1000);
        info->sampleCount = static_cast<std::int64_t>(count);
        info->rawType = Sample::Real64;
        info->sampleWidth = 8;
        return info;
    }

    std::vector<Sample> m_samples;
};

inline std::vector<Sample> reals(std::initializer_list<double> values)
{
    std::vector<Sample> out;
    for (const double value : values)
        out.push_back(Sample::real(value));
    return out;
}

} // namespace test
