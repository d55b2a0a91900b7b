// A log file's source built in memory, for what the files on disk do not reach: a file that
// does not allow full maths, names listed without a channel behind them, and a log whose
// source opens without a lap table. A log file takes it through its options' makeSource.
#pragma once

#include "logdata/vlx_channelsstate.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatarate.h"
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_logdatasource.h"
#include "support/inmemorylogdatasource.h"
#include "support/quietlogdatasource.h"

#include "core/kelm_rwmutex.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace test {

class MemoryFileSource : public QuietLogDataSource
{
public:
    struct Channel
    {
        kelm::String name;
        std::int64_t interval = 0;   // ns between samples, the first at time 0
        std::vector<double> values;
    };

    struct Contents
    {
        std::vector<Channel> channels;
        // Listed after the channels' names by listNamesWithoutChannel; no channel answers them.
        std::vector<kelm::String> namesWithoutChannel;
        bool fullMaths = true;
        std::int64_t duration = 0;
        // When valid, opening waits for it (a few seconds at most), so that a test sets up the
        // log file before its load goes on.
        std::shared_future<void> openGate;
    };

    MemoryFileSource(vlx::LogDataSourceHost* host, Contents contents)
        : QuietLogDataSource(host), m_contents(std::move(contents))
    {
    }

    // Every reindex of the state (building the distance channel, a maths set) lists the
    // channels' names only: the names without a channel are listed again here.
    void listNamesWithoutChannel()
    {
        const kelm::RwMutexGuard lock(rwMutex(), true);
        auto state = copyState();
        for (const kelm::String& name : m_contents.namesWithoutChannel)
            state->names.push_back(name);
        publishState(std::move(state));
    }

    void getInfo(vlx::LogDataSourceInfo& info, std::uint32_t) const override
    {
        info.channelCount = static_cast<std::uint32_t>(m_contents.channels.size());
        info.logDuration = m_contents.duration;
        info.valid = m_contents.fullMaths ? 1 : 0;
    }

protected:
    bool open(const kelm::String&, kelm::String*, vlx::ChannelsStateImpl& state) override
    {
        if (m_contents.openGate.valid())
            m_contents.openGate.wait_for(std::chrono::seconds(10));
        for (const Channel& channel : m_contents.channels) {
            std::vector<vlx::Sample> samples;
            for (const double value : channel.values)
                samples.push_back(vlx::Sample::real(value));
            auto info = std::make_shared<vlx::LogChannelInfo>();
            info->name = channel.name;
            info->flags |= vlx::LogChannelInfo::OwnRate;
            info->rate = vlx::RateSpec::fromNanoseconds(channel.interval);
            info->sampleCount = static_cast<std::int64_t>(samples.size());
            info->rawType = vlx::Sample::Real64;
            info->sampleWidth = vlx::Sample::Real64 & 0x0F;
            state.dataChannels.push_back(
                kelm::makeRC<InMemoryChannel>(std::move(info), std::move(samples), std::vector<std::int64_t>{}));
        }
        // No lap table: the log file builds the first one after the load.
        state.reindex();
        return true;
    }

private:
    Contents m_contents;
};

} // namespace test
