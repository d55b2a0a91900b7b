// A file-like data source for the tests of the channel kinds and of the steps that make them:
// a list of channel informations and stored maths informations, a length, and samples whose
// values tell which file channel and which index they came from.
#pragma once

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatasource.h"
#include "logsources/vlx_channelbuilding.h"
#include "support/quietlogdatasource.h"

#include "core/kelm_signal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace test {

// A log file for sources: the maths information it is given, laps of its own, counted calls.
class TestHost : public vlx::LogDataSourceHost
{
public:
    ~TestHost() override { detachSources(); }
    kelm::RCPtr<vlx::MathInfo> getMathInfo() override { return maths; }
    void collectLogFiles(std::vector<vlx::LogFile*>&) override {}
    kelm::Signal<>& mathInfoChanged() override { return m_changed; }
    void requestMathsRecompute() override { ++recomputes; }
    void notifyChannelChanged(vlx::LogChannel*) override { ++channelChanges; }
    void notifyBaseUnitsChanged(vlx::LogChannel*) override {}
    void notifyLimitsChanged(vlx::LogChannel*) override {}
    void notifyPeakDataChanged(vlx::LogChannel*) override {}
    kelm::RCPtr<vlx::MathInfo> cachedMathInfo() override { return maths; }
    kelm::RCPtr<vlx::LogDataLapInfo> lapInfo() override { return laps; }
    kelm::String filePath() override { return {}; }

    kelm::RCPtr<vlx::MathInfo> maths;
    kelm::RCPtr<vlx::LogDataLapInfo> laps;
    std::atomic<int> recomputes{0};
    std::atomic<int> channelChanges{0};

private:
    kelm::Signal<> m_changed;
};

class FileSource : public QuietLogDataSource
{
public:
    using QuietLogDataSource::QuietLogDataSource;

    // The value file channel index has at a sample.
    static double valueOf(std::uint32_t index, std::int64_t sample)
    {
        return static_cast<double>(index) * 1000.0 + static_cast<double>(sample);
    }

    std::int64_t readSamples(std::uint32_t index, vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        ++reads;
        lastIndex = index;
        nextIndex = block.startIndex;
        const auto info = index < channelInfos.size() ? channelInfos[index] : nullptr;
        if (!info || block.startIndex < 0)
            return 0;
        std::int64_t n = 0;
        for (std::int64_t i = block.startIndex; i < info->sampleCount && static_cast<std::uint64_t>(n) < block.elementCount &&
                                                 static_cast<std::size_t>(n) < block.values.size();
             ++i, ++n) {
            block.values[static_cast<std::size_t>(n)] = vlx::Sample::real(valueOf(index, i));
            if (static_cast<std::size_t>(n) < block.times.size())
                block.times[static_cast<std::size_t>(n)] = i * 7;
        }
        nextIndex = block.startIndex + n;
        return n;
    }
    bool sampleIndexAt(std::uint32_t index, std::int64_t time, std::int64_t& sampleIndex) override
    {
        lastIndex = index;
        sampleIndex = time / 7;
        return true;
    }
    void sampleTimeAt(std::int64_t& time, std::uint32_t index, std::int64_t sampleIndex) override
    {
        lastIndex = index;
        time = sampleIndex * 7;
    }
    bool channelTimeWindow(const vlx::LogChannel& channel, std::int64_t& first, std::int64_t& last) override
    {
        lastChannel = &channel;
        first = 3;
        last = 4;
        return true;
    }
    void channelSpan(std::int64_t& time, const vlx::LogChannel& channel) override
    {
        lastChannel = &channel;
        time = 77;
    }

    void getInfo(vlx::LogDataSourceInfo& info, std::uint32_t) const override
    {
        info.channelCount = static_cast<std::uint32_t>(channelInfos.size());
        info.mathsChannelCount = static_cast<std::uint32_t>(mathsInfos.size());
        info.logDuration = duration;
    }
    std::shared_ptr<vlx::LogChannelInfo> channelInfo(std::uint32_t index) const override
    {
        return index < channelInfos.size() ? channelInfos[index] : nullptr;
    }
    std::shared_ptr<vlx::LogChannelInfo> mathsChannelInfo(std::uint32_t index) const override
    {
        return index < mathsInfos.size() ? mathsInfos[index] : nullptr;
    }

    // The limits queue is counted, never the process's scheduler.
    void queueLimits(const kelm::RCPtr<vlx::LogChannel>&) override { ++queued; }
    void cancelLimits(const kelm::RCPtr<vlx::LogChannel>&) override {}

    std::vector<std::shared_ptr<vlx::LogChannelInfo>> channelInfos;
    std::vector<std::shared_ptr<vlx::LogChannelInfo>> mathsInfos;
    std::int64_t duration = 0;
    std::atomic<int> reads{0};
    std::atomic<std::uint32_t> lastIndex{~0u};   // readers on several threads set it
    const vlx::LogChannel* lastChannel = nullptr;
    std::atomic<int> queued{0};

protected:
    // What every concrete source does.
    bool open(const kelm::String&, kelm::String*, vlx::ChannelsStateImpl& state) override
    {
        vlx::buildChannels(*this, state);
        state.reindex();
        rebuildLapInfo();
        return true;
    }
};

// A data channel's information: fixed at the interval (ns) with that many samples.
inline std::shared_ptr<vlx::LogChannelInfo> dataInfo(const wchar_t* name, std::int64_t interval, std::int64_t count)
{
    auto info = std::make_shared<vlx::LogChannelInfo>();
    info->name = name;
    info->rate = vlx::RateSpec::fromNanoseconds(interval);
    info->sampleCount = count;
    info->rawType = vlx::LogChannelInfo::RawReal64;
    info->sampleWidth = 8;
    return info;
}

// A block asking for count samples from first, with times when wanted.
inline vlx::SampleBlock blockOf(std::int64_t first, std::size_t count, bool withTimes)
{
    vlx::SampleBlock block;
    block.startIndex = first;
    block.elementCount = count;
    block.values.assign(count, vlx::Sample::make(0xEE, ~std::uint64_t{0}));
    block.times.assign(withTimes ? count : 0, -1);
    return block;
}

} // namespace test
