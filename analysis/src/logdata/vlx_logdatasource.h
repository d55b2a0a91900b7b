// A source of logged data (a log file, or the global maths layer) as maths programs see it:
// its channels by name, its distance channel, its laps and its length.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_rwmutex.h"
#include "data/kelm_datetime.h"
#include "identity/kelmcom_ecuidentity.h"
#include "logdata/vlx_channelsstate.h"
#include "logdata/vlx_logdatachannel.h"
#include "maths/language/vlx_mathinfo.h"
#include "units/kelm_units.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vlx {

struct LogDataMarker;
class LogDataMarkerInfo;
class SetupAclInterface;

namespace stf {
class File;
}

using LogDataMarkerList = std::deque<LogDataMarker>;

// Where a lap split lies: its offset in metres from the lap's start and the time it is passed.
struct LapSplitPosition
{
    double offset = 0.0;
    std::int64_t time = 0;

    bool operator==(const LapSplitPosition&) const = default;
};

// One lap: its duration, start and end, in nanoseconds from the start of the log.
struct LogDataLap
{
    LogDataLap() = default;
    LogDataLap(std::int64_t duration, std::int64_t start, std::int64_t end, std::vector<std::int64_t> splitTimes = {})
        : duration(duration), start(start), end(end), splitTimes(std::move(splitTimes))
    {
    }

    std::int64_t duration = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t reserved1 = 0;   // 0 in every lap built from markers
    std::int64_t reserved2 = 0;
    std::vector<std::int64_t> splitTimes;          // the enabled split markers inside the lap
    std::vector<LapSplitPosition> splitPositions;  // filled by the log file from the distance

    bool operator==(const LogDataLap&) const = default;
};

// A snapshot of a source's lap table, in increasing order of start; entry 0 is the out lap.
// Counted: a new table replaces it while readers keep the one they took.
class LogDataLapInfo : public kelm::RCObject
{
public:
    LogDataLapInfo() = default;
    explicit LogDataLapInfo(std::vector<LogDataLap> laps, std::int64_t logDuration = 0, std::int64_t generation = 0)
        : m_laps(std::move(laps)), m_logDuration(logDuration), m_generation(generation),
          m_startsAscending(std::is_sorted(m_laps.begin(), m_laps.end(),
                                           [](const LogDataLap& a, const LogDataLap& b) { return a.start < b.start; }))
    {
    }

    std::int64_t count() const noexcept { return static_cast<std::int64_t>(m_laps.size()); }
    // index below count().
    const LogDataLap& lapAt(std::int64_t index) const { return m_laps[static_cast<std::size_t>(index)]; }
    const std::vector<LogDataLap>& laps() const noexcept { return m_laps; }
    std::int64_t logDuration() const noexcept { return m_logDuration; }
    // Counts up from 0 with every table that replaces this one.
    std::int64_t generation() const noexcept { return m_generation; }

    // The last lap in table order that starts at or before the time; 0 when none does, -1
    // without laps. A table handed in need not be in time order.
    std::int64_t lapIndexAt(std::int64_t time) const noexcept;
    // The times of a lap, the first not greater; -1 the whole log (0, duration); any index
    // that is no lap (0, 0).
    std::pair<std::int64_t, std::int64_t> range(std::int64_t index) const noexcept;

private:
    std::vector<LogDataLap> m_laps;
    std::int64_t m_logDuration = 0;
    std::int64_t m_generation = 0;
    bool m_startsAscending = true;   // then a binary search finds the lap
};

// What getInfo reports. The caller presets lapStartBeacon to 0xFF and valid to 1.
struct LogDataSourceInfo
{
    // Everything getInfo can fill; the maths compiler asks for all of it and reads the duration.
    static constexpr std::uint32_t AllParts = 0x1FF;

    std::uint32_t channelCount = 0;
    std::uint32_t mathsChannelCount = 0;
    std::int64_t logDuration = 0;
    std::uint8_t lapStartBeacon = 0xFF;
    std::uint8_t valid = 1;
};

class LogDataSourceHost;

// What a source reaches its host through. A source may outlive its host (whoever shows a
// channel may hold the source, and its limits work runs on), so the host detaches the link
// when it goes: from then on every call through the link is skipped.
class LogDataSourceHostLink
{
public:
    // One call's hold on the host; empty once the host detached. Detaching waits until the
    // holds of other threads are let go. It keeps the link: the call may end the host and the
    // last holder of its source, the link's other owners.
    class Use
    {
    public:
        explicit Use(const std::shared_ptr<LogDataSourceHostLink>& link);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        explicit operator bool() const noexcept { return m_host != nullptr; }
        LogDataSourceHost* operator->() const noexcept { return m_host; }
        LogDataSourceHost* get() const noexcept { return m_host; }

    private:
        std::shared_ptr<LogDataSourceHostLink> m_link;
        LogDataSourceHost* m_host = nullptr;
    };

    explicit LogDataSourceHostLink(LogDataSourceHost* host) noexcept : m_host(host) {}

    // No new call reaches the host; returns once the calls of other threads have ended. A call
    // of this thread that is still running (the host going from inside one) is not waited for.
    void detach();

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    LogDataSourceHost* m_host;
    std::vector<std::thread::id> m_users;   // one entry per call in flight
};

// What a data source calls on the log file that hosts it. Every call is skipped when a source
// has no host, or its host went.
class LogDataSourceHost : public MathInfoProvider
{
public:
    LogDataSourceHost() : m_link(std::make_shared<LogDataSourceHostLink>(this)) {}
    // A last resort: a host must detach first in its own destructor, while it is whole.
    ~LogDataSourceHost() override { detachSources(); }
    LogDataSourceHost(const LogDataSourceHost&) = delete;
    LogDataSourceHost& operator=(const LogDataSourceHost&) = delete;

    virtual void requestMathsRecompute() = 0;
    virtual void notifyChannelChanged(LogChannel* channel) = 0;
    virtual void notifyBaseUnitsChanged(LogChannel* channel) = 0;
    virtual void notifyLimitsChanged(LogChannel* channel) = 0;
    virtual void notifyPeakDataChanged(LogChannel* channel) = 0;
    // The maths information the host keeps, else the same as getMathInfo.
    virtual kelm::RCPtr<MathInfo> cachedMathInfo() = 0;
    virtual kelm::RCPtr<LogDataLapInfo> lapInfo() = 0;
    virtual kelm::String filePath() = 0;

    // What the sources built for this host hold.
    const std::shared_ptr<LogDataSourceHostLink>& sourceLink() const noexcept { return m_link; }

protected:
    // Cuts every source off this host and waits for their calls in flight; every host calls it
    // first in its destructor.
    void detachSources() { m_link->detach(); }

private:
    const std::shared_ptr<LogDataSourceHostLink> m_link;
};

// Counted: layers of maths programs and the channels' owners hold it. The channel set lives in
// a published snapshot that any thread takes without locking; every change copies the
// snapshot under the exclusive lock and publishes the copy. A channel's lock comes before the
// source's lock: channel operations run on a snapshot after the lock is released.
//
// The file-specific operations (the file, samples by channel index, setups, what the file
// holds, open and close) are each concrete source's own.
class LogDataSource : public kelm::RCObject
{
public:
    explicit LogDataSource(LogDataSourceHost* host = nullptr);
    ~LogDataSource() override;
    LogDataSource(const LogDataSource&) = delete;
    LogDataSource& operator=(const LogDataSource&) = delete;

    // --- What the maths reads ------------------------------------------------------------
    // The channel of exactly that name or id text (case matters), or null.
    virtual kelm::RCPtr<LogChannel> channel(const kelm::String& name) const;
    // The channel that gives the distance travelled, or null.
    virtual kelm::RCPtr<LogChannel> distanceChannel() const;
    // Appends every channel by name, in key order.
    virtual void channels(std::vector<kelm::RCPtr<LogChannel>>& out) const;
    // The current lap table, or null: the host's when there is one.
    virtual kelm::RCPtr<LogDataLapInfo> lapTable() const;
    // The file's path; empty when the source has none.
    virtual kelm::String filePath() const;

    // --- The file ------------------------------------------------------------------------
    virtual bool isStreamed() const = 0;
    virtual void notesText(kelm::String& out) const = 0;
    virtual void notesDocumentText(kelm::String& out) const = 0;
    virtual void setNotesText(const kelm::String& text) = 0;
    virtual void setNotesDocumentText(const kelm::String& text) = 0;
    virtual void setLoggerVersion(const kelm::String& value) = 0;
    virtual void setLoggerSerial(const kelm::String& value) = 0;
    virtual bool saveAs(kelm::String* error, const kelm::String& path) = 0;
    virtual void addMathsChannel(std::shared_ptr<LogChannelInfo> info) = 0;

    // --- Samples by channel index ----------------------------------------------------------
    // Samples of the file's channel at that index from the block's start index; the count
    // delivered.
    virtual std::int64_t readSamples(std::uint32_t channelIndex, SampleBlock& block, std::int64_t& nextIndex) = 0;
    virtual bool sampleIndexAt(std::uint32_t channelIndex, std::int64_t time, std::int64_t& sampleIndex) = 0;
    virtual void sampleTimeAt(std::int64_t& time, std::uint32_t channelIndex, std::int64_t sampleIndex) = 0;
    virtual bool channelTimeWindow(const LogChannel& channel, std::int64_t& first, std::int64_t& last) = 0;
    virtual void channelSpan(std::int64_t& time, const LogChannel& channel) = 0;

    // --- What channels tell their source ---------------------------------------------------
    // A channel's information, units, limits or peak data changed: the host is told.
    virtual void channelChanged(LogChannel* channel);
    virtual void channelUnitsChanged(LogChannel* channel);
    virtual void channelLimitsChanged(LogChannel* channel);
    virtual void channelPeakDataChanged(LogChannel* channel);
    // Moves the channel to the front of the process's limits queue.
    virtual void prioritiseLimits(const kelm::RCPtr<LogChannel>& channel);

    // --- Setups and exports ----------------------------------------------------------------
    virtual bool extractSetup(stf::File& target) = 0;
    // The extension of the file's kind, with its dot.
    virtual kelm::String fileExtension() const = 0;

    // --- Limits ------------------------------------------------------------------------------
    // Under the exclusive lock: the channel is queued when the source is open and active, or
    // dropped from the queue (and a running computation of it stopped).
    virtual void queueLimits(const kelm::RCPtr<LogChannel>& channel);
    virtual void cancelLimits(const kelm::RCPtr<LogChannel>& channel);
    // Some channel's computed range is still empty.
    virtual bool hasChannelsWithoutLimits() const;

    // --- Dates ---------------------------------------------------------------------------------
    // The notes document's logged date; empty without one.
    virtual kelm::DateTime loggedDate() const;
    // The logged date, else the notes document's created date, else the file's last write.
    virtual kelm::DateTime logDate() const;

    // --- ECU logs and calibrations -------------------------------------------------------------
    virtual bool isEcuLog() const { return false; }
    virtual bool hasCalibration() const { return false; }
    virtual bool saveCalibrationAs(const kelm::String& path, std::uint32_t options);
    virtual bool isEcuData() const { return false; }
    virtual bool loadCalibration(const kelm::String& path, kelm::String* error);
    // Saves under a path: saveAs here.
    virtual bool save(const kelm::String& path, kelm::String* error);
    virtual kelmcom::EcuIdentity ecuIdentity() const;
    // The access control of a protected file; null for a file without one.
    virtual SetupAclInterface* aclInterface() { return nullptr; }

    // --- What the file holds ---------------------------------------------------------------------
    // Fills the parts of info that mask asks for; callers preset lapStartBeacon 0xFF and valid 1.
    virtual void getInfo(LogDataSourceInfo& info, std::uint32_t mask) const = 0;
    // The information of the file's channel or stored maths channel at that index.
    virtual std::shared_ptr<LogChannelInfo> channelInfo(std::uint32_t index) const = 0;
    virtual std::shared_ptr<LogChannelInfo> mathsChannelInfo(std::uint32_t index) const = 0;
    // Told when the source becomes active (samples in memory) or inactive; under the
    // exclusive lock for setStreaming.
    virtual void setDataInMemory(bool) {}
    virtual void setStreaming(bool) {}

    // Guards every change of the source; a channel's lock comes before it.
    kelm::RwMutex& rwMutex() const noexcept { return m_rwMutex; }
    // The host for the length of one call; empty without one or once it went.
    LogDataSourceHostLink::Use host() const { return LogDataSourceHostLink::Use(m_hostLink); }

    // --- Snapshots -----------------------------------------------------------------------
    kelm::RCPtr<ChannelsStateImpl> acquireState() const { return m_state.acquire(); }
    kelm::RCPtr<ChannelsStateImpl> copyState() const { return acquireState()->copy(); }
    // Under the exclusive lock.
    void publishState(kelm::RCPtr<ChannelsStateImpl> state) { m_state.publish(std::move(state)); }

    // --- Opening and closing -----------------------------------------------------------------
    // False with "File is already open." when a file is open; an exception of open() clears the
    // open flag and passes. After success the channels' source links are bound, the proxies
    // refreshed and every channel's limits queued.
    bool openFile(const kelm::String& path, kelm::String* error = nullptr);
    // Cancels every channel and empties the maths parameters; the lists stay.
    void closeFile();
    bool isOpen() const noexcept { return m_open.load(); }
    bool isClosing() const noexcept { return m_closing.load(); }
    bool isGlobalLayer() const noexcept { return m_globalLayer.load(); }
    // The loader marks the global maths layer's source before it opens it.
    void setGlobalLayer(bool global) noexcept { m_globalLayer.store(global); }

    // --- Channels ----------------------------------------------------------------------------
    void addChannel(const kelm::RCPtr<LogChannel>& channel);
    void removeChannel(const kelm::RCPtr<LogChannel>& channel);
    kelm::RCPtr<LogChannel> findChannel(const kelm::String& name) const;
    kelm::RCPtr<LogChannel> findChannelById(const kelm::Uuid& id) const;
    // The first candidate that names a channel, compared without regard to case, written as
    // the channel writes it; empty when none does.
    kelm::String matchName(const std::vector<kelm::String>& candidates) const;
    kelm::RCPtr<LogChannel> findFirstChannel(const std::vector<kelm::String>& candidates) const;
    std::vector<kelm::String> channelNames() const { return acquireState()->names; }
    // The information of every channel that channels() lists, in its order.
    std::vector<std::shared_ptr<LogChannelInfo>> channelInfos() const;
    kelm::RCPtr<LogChannel> distanceChannelOf() const { return acquireState()->distanceChannel; }
    // Binds every channel whose information links to a source channel to that channel.
    void resolveSourceLinks();
    // Invalidates every proxy channel, so that it takes its current channel again.
    void rebindProxies();

    // --- Activity ------------------------------------------------------------------------------
    void setSuspended(bool suspended);
    bool isSuspended() const noexcept { return m_suspended.load(); }
    // Sets the flag and hands it to setStreaming, both under the exclusive lock.
    void setStreamingFlag(bool streaming);
    bool isStreaming() const noexcept { return m_streaming.load(); }
    bool isActive() const noexcept { return m_active.load(); }
    // Active becomes not suspended (and not closing) when it differs from not suspended; then,
    // outside the lock, the source is told, and the channels are prepared and their limits
    // queued, or their limits cancelled.
    void updateActive();
    // For an active source: every channel compiled, the distance channel's limits computed at
    // once and its position index built.
    void prepareActive();
    // Queued only when the source is open and active or not suspended; the caller holds the
    // exclusive lock.
    void queueLimitsIfActive(const kelm::RCPtr<LogChannel>& channel);
    // Under the exclusive lock, every channel of the current state.
    void queueAllLimits();
    // A reference held for one call: a channel reaches its source through a plain pointer,
    // and the limits work the call starts may drop the source's last holder on a worker
    // before the call returns. Null during the final release (the count is 0 there).
    kelm::RCPtr<LogDataSource> holdForCall();

    // --- Laps and markers --------------------------------------------------------------------------
    std::uint8_t lapStartBeacon() const noexcept { return m_lapStartBeacon.load(); }
    // True when the beacon changed.
    bool changeLapStartBeacon(std::uint8_t beacon);
    // getInfo under the shared lock, with the caller's presets.
    void readInfo(LogDataSourceInfo& info) const;
    // Publishes a new table only when it differs; then asks every channel whether it needs
    // a refresh.
    void setLaps(const std::vector<LogDataLap>& laps);
    // A copy of the markers becomes the marker snapshot, its lap and split times computed for
    // the beacon; then the lap table is cut from them.
    void setMarkers(const LogDataMarkerList& markers);
    kelm::RCPtr<LogDataMarkerInfo> markerInfo() const;
    // Cuts a new lap table from the current markers and the log's length, one generation on.
    void rebuildLapInfo();
    kelm::RCPtr<LogDataLapInfo> lapInfoForChannels() const;
    // The table this source published, without asking the host (which answers with it).
    kelm::RCPtr<LogDataLapInfo> publishedLapInfo() const { return m_lapInfo.acquire(); }
    // The first and last time of a lap of lapInfoForChannels; {0, 0} without one.
    std::pair<std::int64_t, std::int64_t> lapRange(std::int64_t lap) const;

    // --- Maths and units -----------------------------------------------------------------------
    // The host's kept maths information, or null.
    kelm::RCPtr<MathInfo> mathInfo() const;
    // The host's maths information built afresh, or null.
    kelm::RCPtr<MathInfo> buildMathInfo() const;
    // The units of mathInfo, else one shared set of the built-in units.
    std::shared_ptr<const kelm::units::UnitsModel> unitSystem() const;
    // The built-in units, one shared set; what a channel without a source converts with.
    static std::shared_ptr<const kelm::units::UnitsModel> builtinUnits();
    kelm::String hostFilePath() const;

    // Cancels every channel of the current state.
    void cancelAll();

protected:
    // The release hook: every channel cancelled, then the source counts as closing.
    void onFinalRelease() override;

    // Fills the state copy with the file's channels (and calls reindex and rebuildLapInfo);
    // false with an error text when the file cannot be read. Called under the exclusive lock.
    virtual bool open(const kelm::String& path, kelm::String* error, ChannelsStateImpl& state) = 0;
    // Called under the exclusive lock.
    virtual void close() = 0;
    // The logged and created dates of the file's notes document; empty when it has none.
    virtual void notesDates(kelm::DateTime& logged, kelm::DateTime& created) const;

    // The beacon the file itself names, beside the one in use.
    std::uint8_t fileLapStartBeacon() const noexcept { return m_fileLapStartBeacon.load(); }
    void setFileLapStartBeacon(std::uint8_t beacon) noexcept { m_fileLapStartBeacon.store(beacon); }
    // Markers a concrete source collects while it reads; the base keeps it only.
    std::deque<LogDataMarker>& markerQueue() noexcept { return *m_markerQueue; }
    // An empty marker record published and the marker queue emptied, for a caller that
    // already holds the exclusive lock (an open); the lap table is left to the caller.
    void clearMarkersLocked();
    // The markers published as they are, for a caller that already holds the exclusive lock
    // (an open); the lap table is left to the caller.
    void publishMarkersLocked(kelm::RCPtr<LogDataMarkerInfo> markers);
    // An open of a suspended source starts inactive; updateActive makes it active later.
    void clearActiveIfSuspended() noexcept
    {
        if (m_suspended.load())
            m_active.store(false);
    }

private:
    bool openFileLocked(const kelm::String& path, kelm::String* error);
    // Called while the caller holds the exclusive lock.
    void publishLapInfo(std::vector<LogDataLap> laps, std::int64_t logDuration);

    const std::shared_ptr<LogDataSourceHostLink> m_hostLink;
    SnapshotSlot<LogDataLapInfo> m_lapInfo;
    SnapshotSlot<LogDataMarkerInfo> m_markerInfo;
    std::unique_ptr<std::deque<LogDataMarker>> m_markerQueue;
    std::atomic<std::uint8_t> m_lapStartBeacon{0};
    std::atomic<std::uint8_t> m_fileLapStartBeacon{0};
    mutable kelm::RwMutex m_rwMutex;
    std::atomic<bool> m_suspended{true};
    std::atomic<bool> m_streaming{true};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_globalLayer{false};
    SnapshotSlot<ChannelsStateImpl> m_state;
    std::atomic<bool> m_closing{false};
    mutable std::mutex m_pathLock;
    kelm::String m_path;
};

} // namespace vlx
