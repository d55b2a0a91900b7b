// The log file: the one object through which the analysis side opens a logged-data file or the
// global maths layer. It owns the data source, loads it on its own loader thread, keeps
// servicing recomputation there (maths sets, channel names, distance scale, laps, cursor values,
// queued data requests), asks the GUI thread for what only it can give (maths information, a
// password) and reports every change on the GUI thread in a fixed order.
#pragma once

#include "logdata/vlx_logdatafuture.h"
#include "logdata/vlx_logdatasource.h"
#include "logsources/vlx_distance.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlx {

class LogFile;
class LogFileImpl;
class MathLibrary;
class SetupAclInterface;

// The path that names the global maths layer instead of a file.
inline constexpr const wchar_t* GlobalLayerPath = L"vlx:/global_layer";

namespace events {

struct LogLoaded
{
    bool success = false;
    kelm::String message;
    kelm::GuardedPtr<LogFile> logFile;
};
struct DistanceScaleChanged
{
    kelm::GuardedPtr<LogFile> logFile;
};
struct CursorData
{
    kelm::GuardedPtr<LogFile> logFile;
};
struct LapDataChanged
{
    kelm::GuardedPtr<LogFile> logFile;
};
struct ChannelChanged
{
    kelm::RCPtr<LogChannel> channel;
};
struct PeakDataChanged
{
    kelm::RCPtr<LogChannel> channel;
};
struct BaseUnitsChanged
{
    kelm::GuardedPtr<LogFile> logFile;
};
struct ChannelsChanged
{
    kelm::GuardedPtr<LogFile> logFile;
};
struct LimitsChanged
{
    kelm::GuardedPtr<LogFile> logFile;
};

} // namespace events

// Runs on the GUI thread when a protected file lacks a right: asks the user and answers
// whether the right is now held (tryPassword keeps the grant). The password dialog installs it.
using AccessPrompt =
    std::function<bool(const SetupAclInterface& acl, const std::string& right, const kelm::String& message)>;

struct LogFileOptions
{
    // The load runs below normal thread priority.
    bool lowPriority = false;
    // -1 keeps the source's own beacon.
    std::int32_t lapStartBeacon = -1;
    bool suspend = false;
    bool streaming = true;
    // The global layer behind this file; empty for the global layer itself.
    kelm::RCPtr<LogFile> globalLayer;
    // Whose maths information this file's extends; not owned, must outlive the log file.
    MathInfoProvider* mathInfoProvider = nullptr;
    // Handed to every maths information built here.
    std::shared_ptr<const MathLibrary> sharedMathContext;
    // Without one a right that is not held already is refused.
    AccessPrompt accessPrompt;
    // Builds the source for the path instead of the detection (a kind it does not know, data
    // held elsewhere); a null answer fails the load as an unrecognised file.
    std::function<kelm::RCPtr<LogDataSource>(LogDataSourceHost& host)> makeSource;
};

// How the cursors of a set find their targets.
struct CursorSettings
{
    bool timeMode = true;              // clear: distance mode
    std::int64_t referenceTime = 0;    // R, time mode
    double referenceDistance = 0.0;    // E, distance mode: a distance from the start time
    std::int64_t startTime = 0;        // S, where the set's distances are measured from
};

struct CursorDefinition
{
    std::int32_t key = 0;
    std::int64_t firstTimeOffset = 0;
    std::int64_t cursorTime = 0;
    std::int64_t secondTimeOffset = 0;
    double distanceOffset = 0.0;
};

// One channel at one cursor.
struct CursorValue
{
    kelm::String channelName;
    kelm::NumberValue lastSample;
    kelm::NumberValue valueAtTarget;
    kelm::NumberValue scaledValue;
    std::int64_t precision = 4;
    bool flagA = false;   // flag bit 1 of the channel's information
    bool flagB = false;   // flag bit 6: every cursor shows the first cursor's values
};

struct CursorResult
{
    std::int32_t key = 0;
    double cursorDistance = 0.0;
    double offsetDistance = 0.0;
    double lapDistance = 0.0;
    std::int64_t targetTime = 0;
    std::int64_t targetOffset = 0;   // target time minus cursor time
    std::int64_t cursorTime = 0;
    std::vector<CursorValue> values;
    kelm::GuardedPtr<LogFile> logFile;
};

struct CursorResults
{
    std::int64_t referenceTime = 0;
    double referenceDistance = 0.0;
    std::vector<CursorResult> results;
};

// The answer of a data request, read in its future's completion function on the GUI thread.
struct LogDataRequestResult
{
    // The distance between two times, or the first of a converted pair.
    double distance = 0.0;
    // A converted time range: its distances (low, high).
    double distances[2] = {0.0, 0.0};
    // A converted distance range: its times (low, high).
    std::int64_t times[2] = {0, 0};
};

// A caller's hold on a request: while one is held the completion runs; letting the last go
// cancels it.
class LogDataRequestHandle
{
public:
    LogDataRequestHandle() = default;
    explicit LogDataRequestHandle(LogDataFuture* future);
    LogDataRequestHandle(const LogDataRequestHandle& other);
    LogDataRequestHandle& operator=(const LogDataRequestHandle& other);
    ~LogDataRequestHandle();

    // Null once the log file that answers it went.
    LogDataFuture* future() const noexcept { return m_future.get(); }
    explicit operator bool() const noexcept { return future() != nullptr; }
    void reset();

private:
    // Guarded: a handle may outlive the log file that owns the future.
    kelm::GuardedPtr<LogDataFuture> m_future;
};

// Counted; watched by guarded pointers. Create it with create.
class LogFile : public kelm::RefCountedGuardedObject, public LogDataSourceHost
{
public:
    using RequestCompletion = std::function<void(const LogDataRequestResult&)>;

    // A log file for the path (or GlobalLayerPath) whose loader thread starts once it is
    // complete.
    static kelm::RCPtr<LogFile> create(const kelm::String& path, LogFileOptions options = {});
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // --- The host face ---------------------------------------------------------------------
    kelm::RCPtr<MathInfo> getMathInfo() override;
    void collectLogFiles(std::vector<LogFile*>& files) override;
    kelm::Signal<>& mathInfoChanged() override;
    void requestMathsRecompute() override;
    void notifyChannelChanged(LogChannel* channel) override;
    void notifyBaseUnitsChanged(LogChannel* channel) override;
    void notifyLimitsChanged(LogChannel* channel) override;
    void notifyPeakDataChanged(LogChannel* channel) override;
    kelm::RCPtr<MathInfo> cachedMathInfo() override;
    kelm::RCPtr<LogDataLapInfo> lapInfo() override;
    kelm::String filePath() override;

    // --- Channels --------------------------------------------------------------------------
    // This file's channel of the name when it is loaded, else the global layer's; null when
    // neither has one.
    kelm::RCPtr<LogChannel> findChannel(const kelm::String& name);
    // This file's, then each global layer's with a loaded source.
    void collectChannelInfos(std::vector<std::shared_ptr<LogChannelInfo>>& list);
    void collectChannels(std::vector<kelm::RCPtr<LogChannel>>& list);
    // The published channel names (GUI thread).
    std::vector<kelm::String> channelNames() const;
    kelm::RCPtr<LogDataSource> dataSource() const;

    // Marks the maths information dirty, tells the mathInfoChanged listeners and has every
    // channel read its maths information again. Bound to the provider's signal.
    void onMathInfoChanged();

    // --- State -----------------------------------------------------------------------------
    bool isLoaded() const;
    kelm::String errorText() const;
    // Clears running, wakes every waiter and cancels the source's channels; then joins.
    void stop();
    // Whether the last service cycle counted as busy.
    bool lastCycleBusy() const;

    // --- What the analysis views set -------------------------------------------------------
    void setCursorSettings(const CursorSettings& settings);
    void setCursorDefinitions(std::vector<CursorDefinition> definitions);
    // Offsets in metres from each lap's start.
    void setLapSplits(std::vector<double> offsets);
    // mode 0 or less merges into the source's markers, above 0 replaces them.
    void setPendingMarkers(LogDataMarkerList markers, std::int32_t mode);
    // set 1, 2 or 3; the library is copied.
    void setMathsSet(int set, const MathLibrary& library);
    void setDistanceSettings(const DistanceSettings& settings);

    // The published cursor values (GUI thread).
    CursorResults cursorResults() const;

    // --- Requests --------------------------------------------------------------------------
    // dist(second) - dist(first).
    LogDataRequestHandle requestDistance(std::int64_t first, std::int64_t second, RequestCompletion completion);
    // (dist(t1) - dist(r), dist(t2) - dist(r)), low to high.
    LogDataRequestHandle requestTimeRangeToDistances(std::int64_t reference, std::int64_t t1, std::int64_t t2,
                                                     RequestCompletion completion);
    // (time(x1 + dist(r)), time(x2 + dist(r))), low to high.
    LogDataRequestHandle requestDistanceRangeToTimes(std::int64_t reference, double x1, double x2,
                                                     RequestCompletion completion);
    // Marks the future cancelled; its slot is freed when nobody holds it.
    void cancelRequest(LogDataFuture* future);

    // --- Notification ----------------------------------------------------------------------
    // A guarded reference to an object implementing kelm::EventHandler for some events.
    void addListener(kelm::GuardedObject* listener);
    void removeListener(kelm::GuardedObject* listener);

    kelm::Signal<bool, kelm::String, kelm::RCPtr<LogFile>>& logLoaded();
    kelm::Signal<LogFile*>& distanceScaleChanged();
    kelm::Signal<LogFile*>& cursorData();
    kelm::Signal<LogFile*>& lapDataChanged();
    kelm::Signal<LogChannel*>& channelChanged();
    kelm::Signal<LogChannel*>& peakDataChanged();
    kelm::Signal<LogFile*>& baseUnitsChanged();
    kelm::Signal<LogFile*>& channelsChanged();
    kelm::Signal<>& limitsChanged();

    LogFileImpl& impl() noexcept { return *m_impl; }

private:
    LogFile(const kelm::String& path, LogFileOptions options);

    std::unique_ptr<LogFileImpl> m_impl;
};

} // namespace vlx
