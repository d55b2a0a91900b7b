// Logged data held in memory, for tests of code that reads log data: channels of a fixed rate
// or with explicit times, a distance channel, a lap table and a length.
#pragma once

#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatasource.h"
#include "support/quietlogdatasource.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/machine/vlx_mathprogram.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

namespace test {

// Samples kept in memory; times are computed for a fixed rate, else taken from the list.
class InMemoryChannel : public vlx::LogChannel
{
public:
    InMemoryChannel(std::shared_ptr<vlx::LogChannelInfo> info, std::vector<vlx::Sample> samples,
                    std::vector<std::int64_t> times);

    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override;
    std::span<const vlx::Sample> samplesInPlace(std::int64_t start, std::int64_t count) override;
    bool indexAtTime(std::int64_t time, std::int64_t& index) override { return indexAtTimeByRate(time, index); }
    using vlx::LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override { return timeAtIndexByRate(index); }
    bool hasSamples() override { return info()->sampleCount != 0; }
    bool onChannelChanged(vlx::LogChannel*) override { return false; }
    std::int64_t duration() override { return durationByRate(); }
    bool timeWindow(std::int64_t&, std::int64_t&) override { return false; }
    bool isComputed() override { return false; }

    // How often readSamples and samplesInPlace were called; several threads read at once.
    std::atomic<int> reads{0};

private:
    std::vector<vlx::Sample> m_samples;
    std::vector<std::int64_t> m_times;
};

class InMemoryLogDataSource;

// A maths channel that compiles its own expression against its source when it is asked to,
// the way the maths channels of log data do; it delivers no samples and keeps no program (the
// program would hold the source that holds the channel).
class InMemoryMathChannel : public vlx::LogChannel
{
public:
    // source owns the channel and must outlive it; it is held by a counted reference, which
    // compiling takes for a moment.
    InMemoryMathChannel(std::shared_ptr<vlx::LogChannelInfo> info, InMemoryLogDataSource& source,
                        kelm::RCPtr<vlx::MathInfo> mathInfo);

    std::int64_t readSamples(vlx::SampleBlock& block, std::int64_t& nextIndex) override;
    // Parses and compiles the expression when it changed since the last compile; throws
    // "Recursive channel reference [name]" when this thread is compiling it already.
    vlx::MathParseResult compile() override;
    bool isStale() const override { return m_changed; }
    bool indexAtTime(std::int64_t time, std::int64_t& index) override { return indexAtTimeByRate(time, index); }
    using vlx::LogChannel::indexAtTime;
    std::int64_t timeAtIndex(std::int64_t index) override { return timeAtIndexByRate(index); }
    bool hasSamples() override { return info()->sampleCount != 0; }
    bool onChannelChanged(vlx::LogChannel*) override { return false; }
    std::int64_t duration() override { return durationByRate(); }
    bool timeWindow(std::int64_t&, std::int64_t&) override { return false; }
    bool isComputed() override { return true; }

    void setExpression(const kelm::String& text);
    int compiles = 0;

private:
    InMemoryLogDataSource& m_source;
    kelm::RCPtr<vlx::MathInfo> m_mathInfo;
    std::thread::id m_compilingOn;
    bool m_changed = true;
};

class InMemoryLogDataSource : public test::QuietLogDataSource
{
public:
    static std::vector<vlx::Sample> reals(std::initializer_list<double> values);
    // count samples 0.0, 1.0, 2.0, ...
    static std::vector<vlx::Sample> ramp(std::size_t count);

    // A channel with a sample every interval nanoseconds.
    kelm::RCPtr<InMemoryChannel> addFixedRate(const kelm::String& name, std::int64_t interval,
                                              std::vector<vlx::Sample> samples);
    // A channel of variable rate with one time per sample.
    kelm::RCPtr<InMemoryChannel> addTimed(const kelm::String& name, std::vector<std::int64_t> times,
                                          std::vector<vlx::Sample> samples);
    // A maths channel with a fixed-rate information of that interval and count.
    kelm::RCPtr<InMemoryMathChannel> addMaths(const kelm::String& name, const kelm::String& expression,
                                              const kelm::RCPtr<vlx::MathInfo>& mathInfo,
                                              std::int64_t interval = 1000000, std::int64_t count = 10);
    // Any channel, appended to the source's order.
    void addChannel(const kelm::RCPtr<vlx::LogChannel>& channel);
    void setDistanceChannel(const kelm::String& name);
    void setLaps(std::vector<vlx::LogDataLap> laps);
    void setDuration(std::int64_t duration) { m_duration = duration; }
    void setFilePath(const kelm::String& path) { m_path = path; }

    kelm::RCPtr<vlx::LogChannel> channel(const kelm::String& name) const override;
    kelm::RCPtr<vlx::LogChannel> distanceChannel() const override { return m_distance; }
    void channels(std::vector<kelm::RCPtr<vlx::LogChannel>>& out) const override;
    kelm::RCPtr<vlx::LogDataLapInfo> lapTable() const override { return m_laps; }
    kelm::String filePath() const override { return m_path; }
    void getInfo(vlx::LogDataSourceInfo& info, std::uint32_t mask) const override;

private:
    std::vector<kelm::RCPtr<vlx::LogChannel>> m_channels;
    kelm::RCPtr<vlx::LogChannel> m_distance;
    kelm::RCPtr<vlx::LogDataLapInfo> m_laps;
    std::int64_t m_duration = 0;
    kelm::String m_path;
};

} // namespace test
