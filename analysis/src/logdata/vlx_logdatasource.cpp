#include "logdata/vlx_logdatasource.h"

#include "logdata/vlx_limitsscheduler.h"
#include "logdata/vlx_logdatamarker.h"
#include "logdata/vlx_positionindex.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_datetime.h"
#include "system/kelm_fileinfo.h"
#include "units/kelm_unitsystem.h"

#include <algorithm>

namespace vlx {

std::int64_t LogDataLapInfo::lapIndexAt(std::int64_t time) const noexcept
{
    if (m_laps.empty())
        return -1;
    if (!m_startsAscending) {
        for (std::size_t i = m_laps.size(); i-- > 0;) {
            if (m_laps[i].start <= time)
                return static_cast<std::int64_t>(i);
        }
        return 0;
    }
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

LogDataSourceHostLink::Use::Use(const std::shared_ptr<LogDataSourceHostLink>& link)
{
    if (!link)
        return;
    const std::lock_guard lock(link->m_lock);
    if (!link->m_host)
        return;
    link->m_users.push_back(std::this_thread::get_id());
    m_link = link;
    m_host = link->m_host;
}

LogDataSourceHostLink::Use::~Use()
{
    if (!m_link)
        return;
    {
        const std::lock_guard lock(m_link->m_lock);
        auto& users = m_link->m_users;
        users.erase(std::find(users.begin(), users.end(), std::this_thread::get_id()));
    }
    m_link->m_idle.notify_all();
}

void LogDataSourceHostLink::detach()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_lock);
    m_host = nullptr;
    m_idle.wait(lock, [&] {
        return std::all_of(m_users.begin(), m_users.end(), [&](const std::thread::id& id) { return id == self; });
    });
}

namespace {

LogDataSourceInfo presetInfo()
{
    LogDataSourceInfo info;
    info.lapStartBeacon = 0xFF;
    info.valid = 1;
    return info;
}

} // namespace

LogDataSource::LogDataSource(LogDataSourceHost* host)
    : m_hostLink(host ? host->sourceLink() : nullptr), m_markerQueue(std::make_unique<std::deque<LogDataMarker>>())
{
    m_state.publish(kelm::makeRC<ChannelsStateImpl>());
}

LogDataSource::~LogDataSource() = default;

void LogDataSource::onFinalRelease()
{
    cancelAll();
    m_closing.store(true);
    // A worker reaches the source through its channel's plain pointer: none may still read it
    // once this returns and the source is destroyed.
    if (LimitsScheduler* scheduler = LimitsScheduler::existingInstance())
        scheduler->forgetSource(this);
    // Channels can outlive their source (whoever shows one may hold it): they stop reaching
    // it here, after the workers that match their tasks by source have gone.
    const auto state = acquireState();
    for (const auto& channel : state->allChannels)
        channel->forgetSource();
}

kelm::RCPtr<LogChannel> LogDataSource::channel(const kelm::String& name) const
{
    return findChannel(name);
}

kelm::RCPtr<LogChannel> LogDataSource::distanceChannel() const
{
    return distanceChannelOf();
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

void LogDataSource::channelChanged(LogChannel* channel)
{
    // The snapshot is held for the loop: a range over a member of the temporary would outlive
    // it, and another thread's publication may release the last other holder.
    const auto state = acquireState();
    for (const auto& each : state->allChannels)
        each->onChannelChanged(channel);
    if (const auto host = this->host())
        host->notifyChannelChanged(channel);
}

void LogDataSource::channelUnitsChanged(LogChannel* channel)
{
    const auto state = acquireState();
    for (const auto& each : state->allChannels)
        each->onChannelChanged(channel);
    if (const auto host = this->host())
        host->notifyBaseUnitsChanged(channel);
}

void LogDataSource::channelLimitsChanged(LogChannel* channel)
{
    if (const auto host = this->host())
        host->notifyLimitsChanged(channel);
}

void LogDataSource::channelPeakDataChanged(LogChannel* channel)
{
    if (const auto host = this->host())
        host->notifyPeakDataChanged(channel);
}

void LogDataSource::prioritiseLimits(const kelm::RCPtr<LogChannel>& channel)
{
    const auto held = holdForCall();
    LimitsScheduler::instance().prioritise(channel);
}

void LogDataSource::queueLimits(const kelm::RCPtr<LogChannel>& channel)
{
    const auto held = holdForCall();   // outlives the guard: the source may end with it
    kelm::RwMutexGuard guard(m_rwMutex, true);
    queueLimitsIfActive(channel);
}

void LogDataSource::cancelLimits(const kelm::RCPtr<LogChannel>& channel)
{
    const auto held = holdForCall();
    kelm::RwMutexGuard guard(m_rwMutex, true);
    LimitsScheduler::instance().remove(channel.get());
}

bool LogDataSource::hasChannelsWithoutLimits() const
{
    for (const auto& information : channelInfos()) {
        if (information && !(information->computedMinimum < information->computedMaximum))
            return true;
    }
    return false;
}

void LogDataSource::notesDates(kelm::DateTime& logged, kelm::DateTime& created) const
{
    logged = {};
    created = {};
}

kelm::DateTime LogDataSource::loggedDate() const
{
    kelm::DateTime logged;
    kelm::DateTime created;
    notesDates(logged, created);
    return logged;
}

kelm::DateTime LogDataSource::logDate() const
{
    kelm::DateTime logged;
    kelm::DateTime created;
    notesDates(logged, created);
    if (!logged.isEmpty())
        return logged;
    if (!created.isEmpty())
        return created;
    kelm::String path;
    {
        kelm::RwMutexGuard guard(m_rwMutex, false);
        path = filePath();
    }
    if (path.empty())
        return {};
    return kelm::fromFileTime(static_cast<std::int64_t>(kelm::FileModifiedTime(path)));
}

bool LogDataSource::saveCalibrationAs(const kelm::String&, std::uint32_t)
{
    return false;
}

bool LogDataSource::loadCalibration(const kelm::String&, kelm::String*)
{
    return false;
}

bool LogDataSource::save(const kelm::String& path, kelm::String* error)
{
    return saveAs(error, path);
}

kelmcom::EcuIdentity LogDataSource::ecuIdentity() const
{
    return {};
}

bool LogDataSource::openFileLocked(const kelm::String& path, kelm::String* error)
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

bool LogDataSource::openFile(const kelm::String& path, kelm::String* error)
{
    if (!openFileLocked(path, error))
        return false;
    resolveSourceLinks();
    rebindProxies();
    queueAllLimits();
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
        state->parameters.reset();
        publishState(state);
        close();
        snapshot = acquireState();
    }
    for (const auto& channel : snapshot->allChannels)
        channel->clearInputs();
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
    if (const auto host = this->host())
        host->requestMathsRecompute();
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
            std::erase(state->allChannels, channel);
            state->reindex();
            publishState(std::move(state));
        }
    }
    if (const auto host = this->host())
        host->requestMathsRecompute();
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

std::vector<std::shared_ptr<LogChannelInfo>> LogDataSource::channelInfos() const
{
    const auto state = acquireState();
    std::vector<std::shared_ptr<LogChannelInfo>> out;
    out.reserve(state->byName.size());
    for (const auto& entry : state->byName)
        out.push_back(entry.second->info());
    return out;
}

void LogDataSource::resolveSourceLinks()
{
    const auto state = acquireState();
    for (const auto& channel : state->allChannels) {
        const auto information = channel->info();
        const kelm::Uuid link = information ? information->sourceGuid() : kelm::Uuid();
        if (link.isNull())
            continue;
        const auto target = std::find_if(state->allChannels.begin(), state->allChannels.end(),
                                         [&link](const kelm::RCPtr<LogChannel>& c) { return c->identifier() == link; });
        if (target != state->allChannels.end() && *target != channel)
            channel->bindSource(**target);
    }
}

void LogDataSource::rebindProxies()
{
    const auto state = acquireState();
    for (const auto& proxy : state->proxyChannels)
        proxy->invalidate();
}

void LogDataSource::setSuspended(bool suspended)
{
    kelm::RwMutexGuard guard(m_rwMutex, true);
    m_suspended.store(suspended);
}

void LogDataSource::setStreamingFlag(bool streaming)
{
    kelm::RwMutexGuard guard(m_rwMutex, true);
    m_streaming.store(streaming);
    setStreaming(streaming);
}

bool LogDataSource::changeLapStartBeacon(std::uint8_t beacon)
{
    kelm::RwMutexGuard guard(m_rwMutex, true);
    return m_lapStartBeacon.exchange(beacon) != beacon;
}

void LogDataSource::readInfo(LogDataSourceInfo& info) const
{
    kelm::RwMutexGuard guard(m_rwMutex, false);
    getInfo(info, LogDataSourceInfo::AllParts);
}

void LogDataSource::updateActive()
{
    kelm::RCPtr<ChannelsStateImpl> snapshot;
    bool active = false;
    {
        kelm::RwMutexGuard guard(m_rwMutex, true);
        if (m_active.load() == !m_suspended.load())
            return;
        active = !m_suspended.load() && !m_closing.load();
        m_active.store(active);
        snapshot = acquireState();
    }
    setDataInMemory(active);
    if (active) {
        prepareActive();
        for (const auto& channel : snapshot->allChannels)
            queueLimits(channel);
    } else {
        for (const auto& channel : snapshot->allChannels) {
            cancelLimits(channel);
            channel->resetEvaluation();
        }
    }
}

void LogDataSource::prepareActive()
{
    {
        kelm::RwMutexGuard guard(m_rwMutex, false);
        if (!m_active.load() && m_suspended.load())
            return;
    }
    const auto state = acquireState();
    for (const auto& channel : state->allChannels)
        channel->compile();
    if (const auto& distance = state->distanceChannel) {
        distance->requestLimits();
        distance->computeLimits();
        PositionIndex index;
        buildStepIndex(index, distance);
        distance->setPositionIndex(index);
    }
}

void LogDataSource::queueLimitsIfActive(const kelm::RCPtr<LogChannel>& channel)
{
    if ((m_active.load() || !m_suspended.load()) && m_open.load())
        LimitsScheduler::instance().enqueue(channel);
}

void LogDataSource::queueAllLimits()
{
    const auto held = holdForCall();
    kelm::RwMutexGuard guard(m_rwMutex, true);
    const auto state = acquireState();
    for (const auto& channel : state->allChannels)
        queueLimitsIfActive(channel);
}

kelm::RCPtr<LogDataSource> LogDataSource::holdForCall()
{
    // Tested and counted in one step: a test and a separate count could count a source whose
    // last release another thread had just begun, and end it twice.
    return kelm::retainIfAlive(this);
}

void LogDataSource::publishLapInfo(std::vector<LogDataLap> laps, std::int64_t logDuration)
{
    const auto current = m_lapInfo.acquire();
    const std::int64_t generation = current ? current->generation() + 1 : 0;
    m_lapInfo.publish(kelm::makeRC<LogDataLapInfo>(std::move(laps), logDuration, generation));
}

void LogDataSource::setLaps(const std::vector<LogDataLap>& laps)
{
    bool published = false;
    {
        kelm::RwMutexGuard guard(m_rwMutex, true);
        const auto current = m_lapInfo.acquire();
        const bool same = current ? current->laps() == laps : laps.empty();
        if (!same) {
            std::int64_t duration = 0;
            if (current) {
                duration = current->logDuration();
            } else {
                LogDataSourceInfo info = presetInfo();
                getInfo(info, LogDataSourceInfo::AllParts);
                duration = info.logDuration;
            }
            publishLapInfo(laps, duration);
            published = true;
        }
    }
    if (!published)
        return;
    const auto state = acquireState();
    for (const auto& channel : state->allChannels)
        channel->needsRefresh();
}

void LogDataSource::setMarkers(const LogDataMarkerList& markers)
{
    kelm::RwMutexGuard guard(m_rwMutex, true);
    LogDataSourceInfo info = presetInfo();
    getInfo(info, LogDataSourceInfo::AllParts);
    auto markerInfo = kelm::makeRC<LogDataMarkerInfo>(markers);
    computeLapTimes(markerInfo->markers(), info.lapStartBeacon);
    m_markerInfo.publish(std::move(markerInfo));
    rebuildLapInfo();
}

void LogDataSource::clearMarkersLocked()
{
    m_markerQueue->clear();
    m_markerInfo.publish(kelm::makeRC<LogDataMarkerInfo>());
}

void LogDataSource::publishMarkersLocked(kelm::RCPtr<LogDataMarkerInfo> markers)
{
    m_markerInfo.publish(std::move(markers));
}

kelm::RCPtr<LogDataMarkerInfo> LogDataSource::markerInfo() const
{
    return m_markerInfo.acquire();
}

void LogDataSource::rebuildLapInfo()
{
    LogDataSourceInfo info = presetInfo();
    getInfo(info, LogDataSourceInfo::AllParts);
    const auto markers = m_markerInfo.acquire();
    std::vector<LogDataLap> laps =
        buildLapTable(markers ? markers->markers() : LogDataMarkerList(), info.lapStartBeacon, info.logDuration);
    publishLapInfo(std::move(laps), info.logDuration);
}

kelm::RCPtr<LogDataLapInfo> LogDataSource::lapInfoForChannels() const
{
    // A source whose host went answers as one without a host.
    if (const auto host = this->host())
        return host->lapInfo();
    return m_lapInfo.acquire();
}

std::pair<std::int64_t, std::int64_t> LogDataSource::lapRange(std::int64_t lap) const
{
    const auto laps = lapInfoForChannels();
    return laps ? laps->range(lap) : std::pair<std::int64_t, std::int64_t>{0, 0};
}

kelm::RCPtr<MathInfo> LogDataSource::mathInfo() const
{
    const auto host = this->host();
    return host ? host->cachedMathInfo() : nullptr;
}

kelm::RCPtr<MathInfo> LogDataSource::buildMathInfo() const
{
    const auto host = this->host();
    return host ? host->getMathInfo() : nullptr;
}

std::shared_ptr<const kelm::units::UnitsModel> LogDataSource::unitSystem() const
{
    if (const auto information = mathInfo(); information && information->units())
        return information->units();
    return builtinUnits();
}

std::shared_ptr<const kelm::units::UnitsModel> LogDataSource::builtinUnits()
{
    // Built once: the built-in units never change and are only read.
    static const std::shared_ptr<const kelm::units::UnitsModel> defaults = [] {
        const std::shared_ptr<kelm::units::UnitSystem> system = kelm::units::makeUnitSystem();
        return std::shared_ptr<const kelm::units::UnitsModel>(system, &system->units());
    }();
    return defaults;
}

kelm::String LogDataSource::hostFilePath() const
{
    const auto host = this->host();
    return host ? host->filePath() : kelm::String();
}

void LogDataSource::cancelAll()
{
    const auto state = acquireState();
    for (const auto& channel : state->allChannels)
        channel->close();
}

} // namespace vlx
