#include "logdata/vlx_logdatasource.h"

#include "logdata/vlx_limitsscheduler.h"

#include "base/kelm_stringarg.h"

#include <algorithm>

namespace vlx {

std::int64_t LogDataLapInfo::lapIndexAt(std::int64_t time) const noexcept
{
    if (m_laps.empty())
        return -1;
    const auto after = std::upper_bound(m_laps.begin(), m_laps.end(), time,
                                        [](std::int64_t t, const LogDataLap& lap) { return t < lap.start; });
    if (after == m_laps.begin())
        return 0;
    return static_cast<std::int64_t>(after - m_laps.begin()) - 1;
}

std::pair<std::int64_t, std::int64_t> LogDataLapInfo::range(std::int64_t index) const noexcept
{
    if (index == -1)
        return {0, m_logDuration};
    if (index < 0 || index >= count())
        return {0, 0};
    const LogDataLap& lap = lapAt(index);
    return std::minmax(lap.start, lap.end);
}

} // namespace vlx

namespace vlx {

LogDataSource::LogDataSource(LogDataSourceHost* host) : m_host(host)
{
    m_state.publish(kelm::makeRC<ChannelsStateImpl>());
}

kelm::RCPtr<LogChannel> LogDataSource::channel(const kelm::String& name) const
{
    return findChannel(name);
}

kelm::RCPtr<LogChannel> LogDataSource::distanceChannel() const
{
    return acquireState()->distanceChannel;
}

void LogDataSource::channels(std::vector<kelm::RCPtr<LogChannel>>& out) const
{
    const auto state = acquireState();
    for (const auto& entry : state->byName)
        out.push_back(entry.second);
}

kelm::RCPtr<LogDataLapInfo> LogDataSource::lapTable() const
{
    return lapInfoForChannels();
}

kelm::String LogDataSource::filePath() const
{
    const std::lock_guard lock(m_pathLock);
    return m_path;
}

void LogDataSource::getInfo(LogDataSourceInfo&, std::uint32_t) const
{
}

void LogDataSource::channelLimitsChanged(LogChannel* channel)
{
    if (m_host)
        m_host->notifyLimitsChanged(channel);
}

void LogDataSource::channelPeakDataChanged(LogChannel* channel)
{
    if (m_host)
        m_host->notifyPeakDataChanged(channel);
}

void LogDataSource::channelChanged(LogChannel* channel)
{
    if (m_host)
        m_host->notifyChannelChanged(channel);
}

void LogDataSource::queueLimits(const kelm::RCPtr<LogChannel>& channel)
{
    LimitsScheduler::instance().enqueue(channel);
}

void LogDataSource::prioritiseLimits(const kelm::RCPtr<LogChannel>& channel)
{
    LimitsScheduler::instance().prioritise(channel);
}

void LogDataSource::cancelLimits(const kelm::RCPtr<LogChannel>& channel)
{
    LimitsScheduler::instance().remove(channel.get());
}

bool LogDataSource::open(const kelm::String&, kelm::String*, ChannelsStateImpl&)
{
    return false;
}

bool LogDataSource::openFile(const kelm::String& path, kelm::String* error)
{
    kelm::RwMutexGuard guard(m_rwMutex, true);
    if (m_open.load()) {
        if (error)
            *error = kelm::translate(L"File is already open.");
        return false;
    }
    m_open.store(true);
    auto state = copyState();
    bool opened = false;
    try {
        opened = open(path, error, *state);
    } catch (...) {
        m_open.store(false);
        throw;
    }
    if (!opened) {
        m_open.store(false);
        return false;
    }
    publishState(std::move(state));
    const std::lock_guard lock(m_pathLock);
    m_path = path;
    return true;
}

void LogDataSource::closeFile()
{
    kelm::RCPtr<ChannelsStateImpl> snapshot;
    {
        kelm::RwMutexGuard guard(m_rwMutex, true);
        m_open.store(false);
        auto state = copyState();
        for (const auto& channel : state->allChannels)
            channel->close();
        state->parametersRevision = 0;
        publishState(state);
        close();
        snapshot = acquireState();
    }
    updateActive();
}

void LogDataSource::addChannel(const kelm::RCPtr<LogChannel>& channel)
{
    if (channel) {
        kelm::RwMutexGuard guard(m_rwMutex, true);
        const auto current = acquireState();
        const auto& added = current->addedChannels;
        if (std::find(added.begin(), added.end(), channel) == added.end()) {
            auto state = current->copy();
            state->addedChannels.push_back(channel);
            state->reindex();
            publishState(std::move(state));
        }
    }
    if (m_host)
        m_host->requestMathsRecompute();
}

void LogDataSource::removeChannel(const kelm::RCPtr<LogChannel>& channel)
{
    if (channel) {
        channel->close();
        kelm::RwMutexGuard guard(m_rwMutex, true);
        const auto current = acquireState();
        const auto& added = current->addedChannels;
        if (std::find(added.begin(), added.end(), channel) != added.end()) {
            auto state = current->copy();
            std::erase(state->addedChannels, channel);
            state->reindex();
            publishState(std::move(state));
        }
    }
    if (m_host)
        m_host->requestMathsRecompute();
}

kelm::RCPtr<LogChannel> LogDataSource::findChannel(const kelm::String& name) const
{
    const auto state = acquireState();
    const auto found = state->byName.find(name);
    return found == state->byName.end() ? nullptr : found->second;
}

kelm::RCPtr<LogChannel> LogDataSource::findChannelById(const kelm::Uuid& id) const
{
    const auto state = acquireState();
    const auto found = state->byId.find(id);
    return found == state->byId.end() ? nullptr : found->second;
}

kelm::String LogDataSource::matchName(const std::vector<kelm::String>& candidates) const
{
    const auto state = acquireState();
    for (const auto& candidate : candidates) {
        for (const auto& name : state->names) {
            if (name.CmpNoCase(candidate) == 0)
                return name;
        }
    }
    return {};
}

kelm::RCPtr<LogChannel> LogDataSource::findFirstChannel(const std::vector<kelm::String>& candidates) const
{
    const kelm::String name = matchName(candidates);
    return name.empty() ? nullptr : findChannel(name);
}

void LogDataSource::setSuspended(bool suspended)
{
    kelm::RwMutexGuard guard(m_rwMutex, true);
    m_suspended.store(suspended);
}

void LogDataSource::updateActive()
{
    kelm::RCPtr<ChannelsStateImpl> snapshot;
    {
        kelm::RwMutexGuard guard(m_rwMutex, true);
        if (m_active.load() == !m_suspended.load())
            return;
        m_active.store(!m_suspended.load() && !m_closing.load());
        snapshot = acquireState();
    }
    // The limits scheduling of an activated source belongs to the log file that hosts it.
}

void LogDataSource::setLaps(const std::vector<LogDataLap>& laps)
{
    bool published = false;
    {
        kelm::RwMutexGuard guard(m_rwMutex, true);
        const auto current = m_lapInfo.acquire();
        const bool same = current ? current->laps() == laps : laps.empty();
        if (!same) {
            const std::int64_t generation = current ? current->generation() + 1 : 0;
            m_lapInfo.publish(kelm::makeRC<LogDataLapInfo>(laps, logDuration(), generation));
            published = true;
        }
    }
    if (!published)
        return;
    const auto state = acquireState();
    for (const auto& channel : state->allChannels)
        channel->needsRefresh();
}

kelm::RCPtr<LogDataLapInfo> LogDataSource::lapInfoForChannels() const
{
    if (m_host)
        return m_host->lapInfo();
    return m_lapInfo.acquire();
}

void LogDataSource::cancelAll()
{
    const auto state = acquireState();
    for (const auto& channel : state->allChannels)
        channel->close();
}

} // namespace vlx
