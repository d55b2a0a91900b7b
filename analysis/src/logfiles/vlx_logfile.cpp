/*
 * Loads a log file on a thread of its own and then keeps what is derived from it up to date: maths
 * channels, distance scale, channel names, cursor values and the lap table. Setters store their
 * input under m_lock, mark it dirty and wake that thread, whose service cycle recomputes in a
 * fixed order, because laps and cursor values are read off the distance scale. Finished work is
 * flagged rather than sent: one delegate posted to the GUI thread collects the flags, publishes
 * the results and calls signals and listeners. LogFile is the face to hosts and views and forwards
 * to LogFileImpl, which holds the state. The thread starts only once the file is held by a
 * reference, and it is stopped and joined before the source is closed.
 */
#include "logfiles/vlx_logfile.h"

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatamarker.h"
#include "logdata/vlx_setupaclinterface.h"
#include "logfiles/vlx_logdatasourceitlog.h"
#include "logfiles/vlx_logdatasourcestf.h"
#include "logfiles/vlx_logfiledetect.h"
#include "logsources/vlx_channelbuilding.h"
#include "logsources/vlx_logdatasourceglobal.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/machine/vlx_mathlibrary.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_criticalsection.h"
#include "core/kelm_eventhandler.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "system/kelm_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace vlx {

namespace {

constexpr int NormalPriority = 0;
constexpr int BelowNormalPriority = 10;   // a nice value
// The longest sleep of the loader when nothing is queued. It is also the interval at which an
// inactive source is asked again whether it has become active, since that change need not wake the
// thread.
constexpr auto IdleWait = std::chrono::milliseconds(2000);
// With the first pass this allows 101 preparations in one service cycle. Maths that ask for a
// recompute while they are being prepared would otherwise hold the cycle forever; a request left
// after the last pass waits for the next cycle.
constexpr int ExtraRecomputePasses = 100;
constexpr std::uint32_t ChannelFlagA = 1u << 1;
// A channel with this bit has one value for the whole cursor set: computeCursorData works it out
// for the first cursor and copies it to the later ones.
constexpr std::uint32_t ChannelFlagB = 1u << 6;
constexpr std::uint32_t MathsAllowedFlag = 1u << 17;

kelm::String fileNameOf(const kelm::String& path)
{
    return kelm::String::fromUtf8(std::filesystem::path(path.toUtf8()).filename().string());
}

// An unprivileged process may not raise a thread's priority back once lowered; then it stays
// lower, said once per process.
void setLoaderPriority(int nice)
{
    // A failed lowering is silent, because the load just runs at the priority it has; only a
    // failed return to normal goes on to the log line.
    if (kelm::setCurrentThreadPriority(nice) || nice != NormalPriority)
        return;
    static std::once_flag told;
    std::call_once(told, [] {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Info,
                        "The loader thread's priority could not be raised back to normal; it stays lower");
    });
}

// The raw bits travel with their type, so nothing is converted here; widened later decodes them by
// that type.
kelm::NumberValue numberOf(const Sample& sample)
{
    return kelm::NumberValue(sample.bits(), sample.type);
}

// Turns a value of whatever number type into a double for the scale and offset of a channel. The
// payload is 64 bits wide and holds the number's own bit pattern, so floating types are
// reinterpreted and only integers are converted arithmetically.
double widened(const kelm::NumberValue& value)
{
    switch (value.type()) {
    case kelm::NumberValue::Double:
        return std::bit_cast<double>(value.payload());
    case kelm::NumberValue::Float:
        return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(value.payload())));
    default:
        break;
    }
    if (kelm::NumberValue::isSignedType(value.type())) {
        // Narrow signed numbers are sign extended by hand, since the bits above their width can't
        // be relied on. With 16 bits and a payload ending in 0xFFFE, masked is 0xFFFE, the xor
        // with 0x8000 gives 0x7FFE, and subtracting 0x8000 gives -2. A positive 5 becomes 0x8005
        // and comes back as 5.
        const int bits = 8 * kelm::NumberValue::byteSize(value.type());
        std::int64_t raw = static_cast<std::int64_t>(value.payload());
        // A 64-bit value already fills the payload, and shifting 1 by 64 for the mask would be
        // undefined, so full-width numbers skip the extension.
        if (bits > 0 && bits < 64) {
            const std::uint64_t sign = 1ull << (bits - 1);
            const std::uint64_t masked = value.payload() & ((1ull << bits) - 1);
            raw = static_cast<std::int64_t>((masked ^ sign) - sign);
        }
        return static_cast<double>(raw);
    }
    // The remaining types are taken as unsigned. Integers above 2 to the power of 53 are rounded
    // to the nearest double.
    return static_cast<double>(value.payload());
}

} // namespace

// --- Requests -----------------------------------------------------------------------------

struct LogFileRequest
{
    // Distance reads t1 and t2, TimeRange adds the reference time, and DistanceRange reads the
    // reference with x1 and x2. Fields a kind does not read keep their zero.
    enum class Kind { Distance, TimeRange, DistanceRange };

    Kind kind = Kind::Distance;
    std::int64_t reference = 0;
    std::int64_t t1 = 0;
    std::int64_t t2 = 0;
    double x1 = 0.0;
    double x2 = 0.0;
    // Written by the loader under the file's lock before the request is marked done, and read by
    // the completion during delivery, so the two do not overlap.
    LogDataRequestResult result;
    // Owned by the request, while callers hold counted handles to it. Its address is how requestOf
    // finds the request again, so it has to live as long as the request does.
    std::unique_ptr<LogDataFuture> future;
};

// --- The implementation ---------------------------------------------------------------------

class LogFileImpl : public kelm::GuardedObject, private LogDataFuturePool
{
public:
    LogFileImpl(LogFile& owner, const kelm::String& path, LogFileOptions options);
    ~LogFileImpl() override;

    // An empty hook, called on the GUI thread just before the LogLoaded event.
    virtual void onLoaded() {}

    void start();
    void stop();
    void join();

    // The host face.
    kelm::RCPtr<MathInfo> getMathInfo();
    void requestMathsRecompute();
    void notifyChannelChanged(LogChannel* channel);
    void notifyBaseUnitsChanged();
    void notifyLimitsChanged();
    void notifyPeakDataChanged(LogChannel* channel);
    kelm::RCPtr<MathInfo> cachedMathInfo();
    kelm::RCPtr<LogDataLapInfo> lapInfo();

    kelm::RCPtr<LogChannel> findChannel(const kelm::String& name);
    void collectChannelInfos(std::vector<std::shared_ptr<LogChannelInfo>>& list);
    void collectChannels(std::vector<kelm::RCPtr<LogChannel>>& list);
    void onMathInfoChanged();
    kelm::RCPtr<LogDataSource> installedSource() const;
    // The source when it is installed and loaded.
    kelm::RCPtr<LogDataSource> loadedSource() const;

    LogDataRequestHandle queueRequest(std::unique_ptr<LogFileRequest> request, LogFile::RequestCompletion completion);
    void cancelRequest(LogDataFuture* future);

    void postNotify();

    // Setters of the analysis views.
    void setCursorSettings(const CursorSettings& settings);
    void setCursorDefinitions(std::vector<CursorDefinition> definitions);
    void setLapSplits(std::vector<double> offsets);
    void setPendingMarkers(LogDataMarkerList markers, std::int32_t mode);
    void setMathsSet(int set, const MathLibrary& library);
    void setDistanceSettings(const DistanceSettings& settings);

    void addListener(kelm::GuardedObject* listener);
    void removeListener(kelm::GuardedObject* listener);

    LogFile& m_owner;

    // Links.
    kelm::RCPtr<LogFile> m_globalLayer;
    // Not owned: the provider has to outlive this file's thread and its signal connection, which
    // the destructor cuts.
    MathInfoProvider* m_mathInfoProvider = nullptr;
    std::shared_ptr<const MathLibrary> m_sharedMathContext;
    AccessPrompt m_accessPrompt;
    std::function<kelm::RCPtr<LogDataSource>(LogDataSourceHost&)> m_makeSource;
    kelm::SignalConnection m_providerConnection;

    // Synchronisation.
    mutable kelm::CriticalSection m_lock;
    // One condition serves several waits: the idle loader, a worker waiting for maths information
    // and the loader waiting for an access answer. A wake-up therefore says nothing about its
    // cause, and a waiter has to test its own state again.
    std::condition_variable_any m_wake;
    std::atomic<bool> m_running{false};
    // Above zero during the load and while the service cycle applies maths or rebuilds the
    // distance scale. postNotify then does nothing; the change flags stay set and go out together
    // with the post that follows the work.
    std::atomic<int> m_busy{0};
    std::atomic<bool> m_lastCycleBusy{false};
    std::unique_ptr<std::thread> m_thread;

    // The source.
    const kelm::String m_path;
    kelm::RCPtr<LogDataSource> m_source;
    // The loader's last known answer of the source. While it is false the dirty flags are kept
    // rather than consumed, so the work is still there when the source becomes active.
    bool m_sourceActive = false;
    LogDataSourceInfo m_info;
    // Taken from the source's info at load. Without it the first maths set is skipped and the
    // second is applied without its scripts.
    bool m_fullMaths = false;

    // Options.
    const bool m_lowPriority;
    const std::int32_t m_lapStartBeacon;
    const bool m_suspend;
    const bool m_streaming;

    // Results.
    std::atomic<int> m_loaded{0};
    kelm::String m_errorText;
    // The text errorText hands out. Once filled it stays, whatever m_errorText becomes.
    mutable kelm::String m_displayedErrorText;

    // Notification.
    std::vector<kelm::GuardedPtr<kelm::GuardedObject>> m_listeners;
    // Depth of nested dispatch calls, since a listener may cause another event. While it is above
    // zero the listener list must not shrink, so removal blanks the entry instead.
    int m_dispatching = 0;
    kelm::Signal<bool, kelm::String, kelm::RCPtr<LogFile>> m_logLoadedSignal;
    kelm::Signal<LogFile*> m_distanceScaleChangedSignal;
    kelm::Signal<LogFile*> m_cursorDataSignal;
    kelm::Signal<LogFile*> m_lapDataChangedSignal;
    kelm::Signal<LogChannel*> m_channelChangedSignal;
    kelm::Signal<LogChannel*> m_peakDataChangedSignal;
    kelm::Signal<LogFile*> m_baseUnitsChangedSignal;
    kelm::Signal<LogFile*> m_channelsChangedSignal;
    kelm::Signal<> m_limitsChangedSignal;
    kelm::Signal<> m_mathInfoChangedSignal;
    // Set while a delivery is posted and has not begun, so that a burst of changes shares one
    // delegate.
    bool m_notifyPending = false;
    bool m_loadFinished = false;
    bool m_baseUnitsChanged = false;
    bool m_limitsChanged = false;
    bool m_lapDataChanged = false;
    bool m_distanceScaleChanged = false;
    // Holds references, so a channel dropped by its source in the meantime still exists when its
    // listeners are told.
    std::vector<kelm::RCPtr<LogChannel>> m_channelChangedQueue;
    std::vector<kelm::RCPtr<LogChannel>> m_peakDataQueue;

    // Channel names.
    std::vector<kelm::String> m_workerNames;
    // The copy that channelNames returns. It follows m_workerNames at delivery, so a view sees the
    // new names together with the event that announces them.
    std::vector<kelm::String> m_publishedNames;
    // Set to 1 when maths or the distance scale may have changed the channels, and back to 0 by
    // rebuildChannelNames.
    std::atomic<int> m_rebuildChannels{0};
    std::atomic<int> m_channelsChanged{0};

    // Maths.
    bool m_mathInfoDirty = true;
    // Set while a build is already posted to the GUI thread, so that repeated waits of a worker do
    // not post another one.
    bool m_mathInfoRequested = false;
    kelm::RCPtr<MathInfo> m_cachedMathInfo;
    bool m_mathsRecompute = false;
    // Indexed from 0, while setMathsSet takes 1 to 3: set 2 is stored at index 1 and applied by
    // applyMathsSet2.
    std::unique_ptr<MathLibrary> m_mathsSets[3];
    bool m_mathsSetChanged[3] = {false, false, false};

    // Distance scale.
    DistanceSettings m_distanceSettings;
    kelm::RCPtr<LogChannel> m_distanceBase;
    // The compiled revision of m_distanceBase when the scale was built. The same channel with
    // another revision has a new formula, and the scale is rebuilt.
    std::uint32_t m_distanceRevision = 0;
    bool m_distanceScaleDirty = false;
    // Used by the loader thread without a lock through dist and timeOf. Other threads must not
    // touch it; the swap under m_lock in rebuildDistanceScale does not protect a reader that takes
    // no lock.
    std::unique_ptr<CursorPair> m_converter = std::make_unique<CursorPair>();
    mutable std::mutex m_guardedConverterLock;
    std::unique_ptr<CursorPair> m_guardedConverter = std::make_unique<CursorPair>();

    // Laps and markers.
    std::vector<double> m_lapSplits;
    std::vector<double> m_workerLapSplits;
    std::vector<LapSplitPosition> m_splitWork;
    bool m_lapsDirty = false;
    LogDataMarkerList m_pendingMarkers;
    bool m_markersPending = false;
    std::int32_t m_markerMode = 0;

    // Cursors.
    CursorSettings m_cursorSettings;
    std::vector<CursorDefinition> m_cursorDefinitions;
    bool m_definitionsChanged = false;
    std::vector<CursorDefinition> m_workerDefinitions;
    // Cursor results pass through three copies. The loader fills this one without a lock, copies
    // it to m_handedResults under m_lock, and the delivery copies that to m_publishedResults,
    // which is what callers get. A view therefore keeps a steady set between two events.
    CursorResults m_workerResults;
    CursorResults m_handedResults;
    CursorResults m_publishedResults;
    // Distances already looked up for cursor times, valid for one distance scale. It belongs to
    // the loader and is emptied when the base channel or its data changes.
    std::map<std::int64_t, double> m_timeToDistance;
    std::map<const LogChannel*, std::unique_ptr<ChannelSampleCursor>> m_cursorCache;
    bool m_clearDistanceCache = false;
    bool m_clearCursorCache = false;
    bool m_cursorDataDirty = false;
    bool m_cursorDataReady = false;

    // Requests.
    std::list<std::unique_ptr<LogFileRequest>> m_requestsInUse;
    // Finished requests are parked here instead of being destroyed on the spot, because the code
    // that lets one go may still be working with its future. queueRequest drops one of them for
    // each new request.
    std::list<std::unique_ptr<LogFileRequest>> m_freeRequests;
    // A request stays in this queue while it is being worked out and leaves it in markDone, so
    // cancelRequest sees a running one as still queued.
    std::deque<LogFileRequest*> m_pendingRequests;
    std::vector<LogFileRequest*> m_completedRequests;
    // Taken by the delivery running now: it frees them, even when their answer lets them go.
    std::vector<LogFileRequest*> m_deliveringRequests;

private:
    void threadMain();
    bool load();
    void serviceCycle();
    enum class Access
    {
        Granted,
        Refused,
        Abandoned,   // stopped while the GUI thread had not answered
    };
    // acl belongs to source, which a prompt still running after an abandon keeps alive.
    Access syncMainThreadGrantAccess(const kelm::RCPtr<LogDataSource>& source, SetupAclInterface& acl,
                                     const std::string& right);
    kelm::RCPtr<MathInfo> buildMathInfoOnGuiThread();
    void applyPendingMarkers(LogDataSource& source);
    void applyMathsSet(int set, LogDataSource& source);
    void rebuildDistanceScale();
    void rebuildChannelNames();
    void rebuildLapTable();
    void computeCursorData();
    ChannelSampleCursor& cursorFor(const kelm::RCPtr<LogChannel>& channel);
    double dist(std::int64_t time) { return m_converter->valueAtTime(time); }
    std::int64_t timeOf(double value) { return m_converter->timeAtValue(value); }
    void runRequest(LogFileRequest& request);
    void markDone(LogFileRequest& request);
    void deliverNotifications();
    template <class Event>
    void dispatch(const Event& event);
    void release(LogDataFuture* future) override;
    LogFileRequest* requestOf(const LogDataFuture* future) const;
};

// Only stores the options and makes the three maths sets, so they are never null. Nothing runs
// yet: start needs an owner that is already held by a reference.
LogFileImpl::LogFileImpl(LogFile& owner, const kelm::String& path, LogFileOptions options)
    : m_owner(owner), m_globalLayer(std::move(options.globalLayer)), m_mathInfoProvider(options.mathInfoProvider),
      m_sharedMathContext(std::move(options.sharedMathContext)), m_accessPrompt(std::move(options.accessPrompt)),
      m_makeSource(std::move(options.makeSource)),
      m_path(path), m_lowPriority(options.lowPriority), m_lapStartBeacon(options.lapStartBeacon),
      m_suspend(options.suspend), m_streaming(options.streaming)
{
    for (auto& set : m_mathsSets)
        set = std::make_unique<MathLibrary>();
}

// The order matters: the thread ends first, as it uses the source without holding the lock, then
// the provider can no longer call into this object, and then the file is closed.
LogFileImpl::~LogFileImpl()
{
    stop();
    join();
    m_providerConnection.disconnect();
    if (m_source) {
        m_source->closeFile();
        m_source = nullptr;
        m_sourceActive = false;
    }
}

void LogFileImpl::start()
{
    if (m_mathInfoProvider)
        m_providerConnection = m_mathInfoProvider->mathInfoChanged().connect([this] { onMathInfoChanged(); });
    // Set before the thread exists. A loader that saw false would take the load for aborted.
    m_running.store(true);
    m_thread = std::make_unique<std::thread>([this] { threadMain(); });
}

// Asks the loader to end without waiting for it; join waits. It may be called more than once.
void LogFileImpl::stop()
{
    {
        const std::lock_guard lock(m_lock);
        // Changed under the lock although it is atomic: a thread that has just tested it and is
        // about to sleep holds the lock, so the wake-up below can't fall between its test and its
        // wait.
        m_running.store(false);
    }
    m_wake.notify_all();
    // The copied reference keeps the source alive while it is cancelled outside the lock, so
    // source code that calls back into this file does not find the lock held here.
    kelm::RCPtr<LogDataSource> source;
    {
        const std::lock_guard lock(m_lock);
        source = m_source;
    }
    if (source)
        source->cancelAll();
}

// Does nothing when the thread was not started or has already been joined, so stop followed by
// destruction is fine.
void LogFileImpl::join()
{
    if (!m_thread)
        return;
    if (m_thread->get_id() == std::this_thread::get_id())
        m_thread->detach();   // the loader dropping the last reference cannot wait for itself
    else if (m_thread->joinable())
        m_thread->join();
    // By now the thread is joined or detached; destroying a std::thread that is still joinable
    // would end the process.
    m_thread.reset();
}

// --- The loader thread ------------------------------------------------------------------------

void LogFileImpl::threadMain()
{
    kelm::setCurrentThreadName(m_globalLayer ? L"LogFile Thread" : L"Global Layer Thread");
    bool loaded = false;
    try {
        loaded = load();
    } catch (...) {
        loaded = false;
    }
    // A failed load ends the thread. The failure has already been posted by load, and later
    // setters store their input without anyone to act on it.
    if (!loaded)
        return;
    while (m_running.load()) {
        try {
            serviceCycle();
        } catch (const std::exception& error) {
            // A fault of one cycle must not end the process from a worker; the next one retries.
            if (const auto logger = kelm::logging::Logger::instance())
                logger->log(kelm::logging::Level::Error, "Log file service cycle: ", error.what());
            // The pause keeps a cycle that fails again and again from spinning. The wait is handed
            // m_lock itself, which it releases and takes back, while the guard goes on owning it;
            // testing m_running first under the lock keeps a stop from being slept through.
            const std::unique_lock lock(m_lock);
            if (m_running.load())
                m_wake.wait_for(m_lock, IdleWait);
        } catch (...) {
            const std::unique_lock lock(m_lock);
            if (m_running.load())
                m_wake.wait_for(m_lock, IdleWait);
        }
    }
}

// Opens the source, asks for access where the file has access control, installs the source and
// runs the first round of derived work. A failure ends as a text in m_errorText, never as an
// exception, and success or failure is posted through the same LogLoaded event. Returns whether
// the service loop may start.
bool LogFileImpl::load()
{
    m_busy.fetch_add(1);
    setLoaderPriority(m_lowPriority ? BelowNormalPriority : NormalPriority);
    bool suspend = false;
    {
        const std::lock_guard lock(m_lock);
        suspend = m_suspend;
    }
    kelm::String error;
    bool success = false;
    kelm::RCPtr<LogDataSource> source;
    try {
        // The global layer is a source without a file on disk, so it is known by its path and
        // skips file type detection.
        if (m_path == kelm::String(GlobalLayerPath)) {
            source = kelm::makeRC<LogDataSourceGlobal>(&m_owner);
            source->setGlobalLayer(true);
        } else {
            kelm::setCurrentThreadName(kelm::String(L"LogFile Thread: ") + fileNameOf(m_path));
            // A source factory given in the options replaces detection altogether; when it returns
            // null the file counts as unrecognised.
            if (m_makeSource) {
                source = m_makeSource(m_owner);
            } else {
                const LogFileKind kind = detectLogFileKind(m_path);
                if (kind.kind == LogFileKind::OwnWithData || kind.kind == LogFileKind::PartnerWithData)
                    source = kelm::makeRC<LogDataSourceStf>(&m_owner);
                else if (kind.kind == LogFileKind::ITLog)
                    source = kelm::makeRC<LogDataSourceITLog>(&m_owner);
            }
            if (!source)
                error = kelm::translate(L"Unrecognised file type for '%1'").arg(m_path);
        }
        if (source) {
            source->setSuspended(suspend);
            // The file is opened with the flag on whatever the options say. The caller's choice
            // replaces it further down, once access is granted.
            source->setStreamingFlag(true);
            kelm::String openError;
            if (!source->openFile(m_path, &openError)) {
                error = openError;
                source = nullptr;
            }
        }
        if (source) {
            // Only a source that has an access control list asks for the right to view it; the
            // others go straight on.
            SetupAclInterface* acl = source->aclInterface();
            if (acl && acl->hasAcl()) {
                switch (syncMainThreadGrantAccess(source, *acl, "view_log")) {
                case Access::Granted:
                    break;
                case Access::Refused:
                    source->closeFile();
                    source = nullptr;
                    error = kelm::translate(L"Access denied");
                    break;
                case Access::Abandoned:
                    // The prompt may still be reading the file's access control: the source
                    // is left to it and closes when its last holder lets it go.
                    source = nullptr;
                    break;
                }
            }
        }
        // A stop during the open or the prompt is noticed here. The branch below then closes the
        // opened source without installing it.
        if (source && m_running.load()) {
            if (m_lapStartBeacon != -1)
                source->changeLapStartBeacon(static_cast<std::uint8_t>(m_lapStartBeacon));
            // The source takes its own lock here and asks this file for its maths information
            // under it, so it is prepared before it is installed under ours: no other thread
            // sees it yet.
            source->setSuspended(suspend);
            source->setStreamingFlag(m_streaming);
            LogDataSourceInfo info;
            info.lapStartBeacon = 0xFF;
            info.valid = 1;
            source->readInfo(info);
            const bool active = source->isActive();
            {
                const std::lock_guard lock(m_lock);
                m_source = source;
                m_sourceActive = active;
                m_info = info;
                m_lapsDirty = true;
                m_fullMaths = info.valid != 0;
            }
            // The same order as in the service cycle: maths first, because the distance channel is
            // built from what the source then holds, and the names last, because the steps before
            // may add channels. The third maths set is not applied here; its changed flag brings
            // it into the first service cycle.
            applyPendingMarkers(*source);
            applyMathsSet(0, *source);
            applyMathsSet(1, *source);
            rebuildDistanceScale();
            source->prepareActive();
            rebuildChannelNames();
            setLoaderPriority(NormalPriority);
            {
                // Success is decided after the derived work. An exception in one of the steps
                // above leaves the source installed but the file not loaded, and loadedSource then
                // keeps it from callers.
                const std::lock_guard lock(m_lock);
                success = m_source != nullptr;
            }
            if (success) {
                // The limits are read while the file still counts as busy, so changes they report
                // are told after the load and not in the middle of it. The list includes the
                // channels of the layers below.
                std::vector<kelm::RCPtr<LogChannel>> channels;
                collectChannels(channels);
                for (const auto& channel : channels)
                    channel->loadLimitsCache();
            }
        } else if (source) {
            source->closeFile();
            source = nullptr;
        }
    } catch (const kelm::Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = kelm::String::fromUtf8(e.what());
    } catch (...) {
        error.clear();
    }
    bool installed = false;
    {
        const std::lock_guard lock(m_lock);
        installed = m_source != nullptr;
    }
    // A stop outranks other reasons, so an aborted load says so even when the abort made the open
    // fail. Otherwise the text found above stands, and an empty one is replaced by a general
    // message.
    if (!installed) {
        success = false;
        if (!m_running.load())
            error = kelm::translate(L"Aborted loading");
        else if (error.isEmpty())
            error = kelm::translate(L"Failed to load file");
    }
    source = nullptr;
    // Lowered before the post below, since postNotify returns at once while work is under way.
    m_busy.fetch_sub(1);
    {
        const std::lock_guard lock(m_lock);
        // Set together with the text and the finished flag, so that the delivery can't pair this
        // load's result with an older text.
        m_loaded.store(success ? 1 : 0);
        m_errorText = error;
        m_loadFinished = true;
    }
    postNotify();
    return success;
}

// One round of the loader: take the dirty flags under the lock, work without it, then post what
// became ready. A change that arrives during the work sets its flag again and is met by the next
// round, so nothing is lost by clearing the flags early.
void LogFileImpl::serviceCycle()
{
    std::unique_lock lock(m_lock);
    if (!m_source)
        return;
    // A recompiled base channel keeps its identity, so only the revision tells that the distances
    // have changed.
    if (m_distanceBase && m_distanceBase->compiledRevision() != m_distanceRevision)
        m_distanceScaleDirty = true;
    const bool clearDistanceCache = std::exchange(m_clearDistanceCache, false);
    const bool anySetChanged = m_mathsSetChanged[0] || m_mathsSetChanged[1] || m_mathsSetChanged[2];
    const bool workPending = m_distanceScaleDirty || m_cursorDataDirty || m_lapsDirty || anySetChanged ||
                             m_mathsRecompute || clearDistanceCache || m_rebuildChannels.load() == 1;
    LogFileRequest* request = nullptr;
    // With work pending and an active source there is no sleep and no request is taken. Requests
    // are answered from distances, so they wait until the scale they would read is up to date.
    if (!workPending || !m_sourceActive) {
        if (m_pendingRequests.empty() || !m_sourceActive)
            m_wake.wait_for(lock, IdleWait);
        if (!m_source)
            return;
        m_sourceActive = m_source->isActive();
        // The request is only looked at and stays at the front until markDone removes it. Should
        // its calculation throw, the next idle cycle takes it again.
        if (!m_pendingRequests.empty())
            request = m_pendingRequests.front();
    }
    // Read after the sleep, so work that ended the sleep is done in this cycle and not one later.
    bool distanceDirty = m_distanceScaleDirty;
    bool cursorDirty = m_cursorDataDirty;
    const bool lapsDirty = m_lapsDirty;
    bool setChanged[3] = {m_mathsSetChanged[0], m_mathsSetChanged[1], m_mathsSetChanged[2]};
    const bool recompute = std::exchange(m_mathsRecompute, false);
    const bool anySet = setChanged[0] || setChanged[1] || setChanged[2];
    if (anySet && !m_distanceBase)
        distanceDirty = true;
    const bool active = m_sourceActive;
    // For an inactive source the flags stay set, as the steps that would use them are skipped
    // below.
    if (active) {
        m_cursorDataDirty = false;
        m_lapsDirty = false;
    }
    kelm::RCPtr<LogDataSource> source = m_source;
    lock.unlock();

    if (clearDistanceCache) {
        // Emptied here as well, because rebuildDistanceScale returns early when channel and
        // revision are the same, although the samples behind them may have changed.
        m_timeToDistance.clear();
        rebuildDistanceScale();
    }
    bool busy = false;
    if (active) {
        bool ranA = false;
        bool ranB = false;
        if (anySet || distanceDirty) {
            ranA = true;
            m_busy.fetch_add(1);
            for (int set = 0; set < 3; ++set) {
                // A stop is honoured between sets, so closing a file does not wait for the sets
                // that are left.
                if (setChanged[set] && m_running.load()) {
                    applyMathsSet(set, *source);
                    cursorDirty = true;
                    distanceDirty = true;
                }
            }
            if (distanceDirty)
                rebuildDistanceScale();
            // Asked for even when the sets changed nothing, so the names and the maths information
            // are brought up to date below in the same cycle.
            m_rebuildChannels.store(1);
            m_busy.fetch_sub(1);
        }
        if (recompute || m_rebuildChannels.load() == 1) {
            ranB = true;
            source->prepareActive();
            rebuildChannelNames();
            // Preparing maths can itself ask for another recompute, for example when one channel
            // feeds another. Repeating here lets such chains settle before the cursor values are
            // read.
            for (int pass = 0; pass < ExtraRecomputePasses; ++pass) {
                bool again = false;
                {
                    const std::lock_guard relock(m_lock);
                    again = std::exchange(m_mathsRecompute, false);
                }
                if (!again)
                    break;
                source->prepareActive();
                rebuildChannelNames();
            }
        }
        if (cursorDirty && m_running.load())
            computeCursorData();
        if (lapsDirty && m_running.load())
            rebuildLapTable();
        if (request && m_running.load()) {
            if (request->future->isCancelled())
                markDone(*request);
            else
                runRequest(*request);
        }
        // Tells lastCycleBusy whether there was real work or channel limits are still outstanding.
        // A cycle that only refreshed cursor values does not count.
        busy = ranA || ranB || lapsDirty || source->hasChannelsWithoutLimits();
        // The steps above raise flags, some while postNotify was held back, and this one call
        // sends them.
        if (m_running.load())
            postNotify();
    }
    m_lastCycleBusy.store(busy);
}

// --- The GUI thread's answers -----------------------------------------------------------------

LogFileImpl::Access LogFileImpl::syncMainThreadGrantAccess(const kelm::RCPtr<LogDataSource>& source,
                                                            SetupAclInterface& acl, const std::string& right)
{
    if (acl.hasRight(right))
        return Access::Granted;
    struct Answer
    {
        bool done = false;
        bool granted = false;
    };
    // Shared, because the loader may have gone when the prompt returns; the late answer is then
    // written to memory the delegate still owns. The fields are read and written under m_lock.
    auto answer = std::make_shared<Answer>();
    const kelm::String message = kelm::translate(L"A password is required to open %0").arg(fileNameOf(m_path));
    std::unique_lock lock(m_lock);
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate(
        // The prompt pumps events: the file may be destroyed before it returns, so the prompt
        // runs from a copy and the file is looked up again afterwards. The delegate holds the
        // source, which owns the access control the prompt reads, for as long as it runs.
        [self = kelm::GuardedPtr<LogFileImpl>(this), answer, source, &acl, right, message] {
            LogFileImpl* impl = self.get();
            if (!impl)
                return;
            bool granted = false;
            // Without a prompt, or after a stop, granted stays false, so a file that needs a
            // password is refused when nobody can ask for it.
            if (impl->m_accessPrompt && impl->m_running.load()) {
                const AccessPrompt prompt = impl->m_accessPrompt;
                try {
                    granted = prompt(acl, right, message);
                } catch (...) {
                    granted = false;   // a failing prompt refuses
                }
                impl = self.get();
                if (!impl)
                    return;
            }
            {
                const std::lock_guard relock(impl->m_lock);
                answer->granted = granted;
                answer->done = true;
            }
            impl->m_wake.notify_all();
        }));
    m_wake.wait(lock, [&] { return answer->done || !m_running.load(); });
    if (!answer->done)
        return Access::Abandoned;
    return answer->granted ? Access::Granted : Access::Refused;
}

// Must run on the GUI thread. Builds the table of units, functions, shared library and channels
// that maths are compiled against, or returns the cached one while it is current, and in both
// cases wakes the workers waiting in getMathInfo.
kelm::RCPtr<MathInfo> LogFileImpl::buildMathInfoOnGuiThread()
{
    kelm::RCPtr<MathInfo> result;
    bool dirty = false;
    {
        const std::lock_guard lock(m_lock);
        dirty = m_mathInfoDirty || !m_cachedMathInfo;
        result = m_cachedMathInfo;
    }
    if (dirty) {
        // Built in a new object without the lock and exchanged at the end, so holders of the older
        // table keep a consistent one.
        auto info = kelm::makeRC<MathInfo>();
        if (m_mathInfoProvider) {
            // A provider that has nothing to give leaves units and functions unset, but the result
            // is still an object and not null, so a waiting worker gets on.
            if (const kelm::RCPtr<MathInfo> base = m_mathInfoProvider->getMathInfo()) {
                info->setUnits(base->units());
                info->setFunctions(base->functions());
                info->setSharedLibrary(base->sharedLibrary());
            }
        } else {
            info->setFunctions(mathFunctionList());
            info->setUnits(LogDataSource::builtinUnits());
            info->setSharedLibrary(m_sharedMathContext);
        }
        std::vector<std::shared_ptr<LogChannelInfo>> channels;
        // The channels come from this file and its layers even when a provider supplies the rest;
        // the provider's own channel list is not taken over.
        collectChannelInfos(channels);
        info->setChannels(std::move(channels));
        {
            const std::lock_guard lock(m_lock);
            m_cachedMathInfo = info;
            m_mathInfoRequested = false;
            m_mathInfoDirty = false;
        }
        result = info;
    } else {
        const std::lock_guard lock(m_lock);
        // The request is settled although nothing was built. If the flag stayed set, a later
        // worker would wait for a post that nobody makes.
        m_mathInfoRequested = false;
    }
    m_wake.notify_all();
    return result;
}

// On the GUI thread the table is built directly, as waiting there for a posted delegate would
// block the thread that has to run it. A worker takes the cached table even when it is marked
// dirty and waits only when there is none yet. Null means the file was stopped.
kelm::RCPtr<MathInfo> LogFileImpl::getMathInfo()
{
    if (kelm::IsMainThread())
        return buildMathInfoOnGuiThread();
    const kelm::GuardedPtr<LogFileImpl> self(this);
    std::unique_lock lock(m_lock);
    kelm::RCPtr<MathInfo> info = m_cachedMathInfo;
    while (m_running.load() && !info) {
        if (!m_mathInfoRequested) {
            m_mathInfoRequested = true;
            kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([self] {
                if (LogFileImpl* impl = self.get())
                    impl->buildMathInfoOnGuiThread();
            }));
        }
        // There is no predicate because m_wake is shared; the loop reads the cache and the running
        // flag again after each wake-up.
        m_wake.wait(lock);
        info = m_cachedMathInfo;
    }
    return m_running.load() ? info : kelm::RCPtr<MathInfo>();
}

// Unlike getMathInfo this accepts a dirty table on the GUI thread too, which spares a rebuild when
// a slightly older one will do.
kelm::RCPtr<MathInfo> LogFileImpl::cachedMathInfo()
{
    {
        const std::lock_guard lock(m_lock);
        if (m_cachedMathInfo)
            return m_cachedMathInfo;
    }
    return getMathInfo();
}

// The table is marked dirty before anyone is told, so a channel or slot that asks for it on the
// GUI thread gets a rebuilt one.
void LogFileImpl::onMathInfoChanged()
{
    {
        const std::lock_guard lock(m_lock);
        m_mathInfoDirty = true;
    }
    m_mathInfoChangedSignal.emit();
    std::vector<kelm::RCPtr<LogChannel>> channels;
    collectChannels(channels);
    for (const auto& channel : channels)
        channel->refreshMathInfo();
}

// --- Host face ----------------------------------------------------------------------------------

void LogFileImpl::requestMathsRecompute()
{
    {
        const std::lock_guard lock(m_lock);
        m_mathsRecompute = true;
    }
    m_wake.notify_all();
}

// Queues the channel once, however often it changes before the delivery. When it is the base of
// the distance scale, the looked-up distances are dropped as well and a scale event goes out with
// the channel event.
void LogFileImpl::notifyChannelChanged(LogChannel* channel)
{
    if (!channel)
        return;
    {
        const std::lock_guard lock(m_lock);
        const auto found = std::find_if(m_channelChangedQueue.begin(), m_channelChangedQueue.end(),
                                        [channel](const auto& queued) { return queued.get() == channel; });
        if (found == m_channelChangedQueue.end())
            m_channelChangedQueue.emplace_back(channel);
        if (m_distanceBase.get() == channel) {
            m_distanceScaleChanged = true;
            m_clearDistanceCache = true;
        }
    }
    m_wake.notify_all();
    postNotify();
}

void LogFileImpl::notifyBaseUnitsChanged()
{
    bool was = false;
    {
        const std::lock_guard lock(m_lock);
        // The post is skipped when the flag was already up, since an earlier call has then posted
        // or a later post will find it.
        was = std::exchange(m_baseUnitsChanged, true);
    }
    if (!was)
        postNotify();
}

void LogFileImpl::notifyLimitsChanged()
{
    bool was = false;
    {
        const std::lock_guard lock(m_lock);
        was = std::exchange(m_limitsChanged, true);
    }
    // The loader is woken in any case, because it looks at the channels that still lack limits.
    m_wake.notify_all();
    if (!was)
        postNotify();
}

void LogFileImpl::notifyPeakDataChanged(LogChannel* channel)
{
    if (!channel)
        return;
    bool queued = false;
    {
        const std::lock_guard lock(m_lock);
        const auto found = std::find_if(m_peakDataQueue.begin(), m_peakDataQueue.end(),
                                        [channel](const auto& entry) { return entry.get() == channel; });
        if (found == m_peakDataQueue.end()) {
            m_peakDataQueue.emplace_back(channel);
            queued = true;
        }
    }
    if (queued)
        postNotify();
}

kelm::RCPtr<LogDataLapInfo> LogFileImpl::lapInfo()
{
    const kelm::RCPtr<LogDataSource> source = loadedSource();
    return source ? source->publishedLapInfo() : kelm::RCPtr<LogDataLapInfo>();
}

kelm::RCPtr<LogDataSource> LogFileImpl::installedSource() const
{
    const std::lock_guard lock(m_lock);
    return m_source;
}

// Stricter than installedSource: during the load, and after a load that failed late, the source is
// installed but not returned here.
kelm::RCPtr<LogDataSource> LogFileImpl::loadedSource() const
{
    const std::lock_guard lock(m_lock);
    return m_loaded.load() == 1 ? m_source : kelm::RCPtr<LogDataSource>();
}

// The file's own channel wins over one of the same name in the global layer. The layer is asked
// while this file's lock is held, so locks are taken from the file down to its layers and must not
// be taken the other way round.
kelm::RCPtr<LogChannel> LogFileImpl::findChannel(const kelm::String& name)
{
    const std::lock_guard lock(m_lock);
    if (m_source && m_loaded.load() == 1)
        if (kelm::RCPtr<LogChannel> channel = m_source->findChannel(name))
            return channel;
    return m_globalLayer ? m_globalLayer->findChannel(name) : kelm::RCPtr<LogChannel>();
}

// The file's own source counts as soon as it is installed, because the maths information is needed
// during the load. The layers have to be loaded, and the walk ends at the first that is not, even
// if a lower one is. Names that occur in several layers are listed more than once.
void LogFileImpl::collectChannelInfos(std::vector<std::shared_ptr<LogChannelInfo>>& list)
{
    if (const auto source = installedSource()) {
        const auto infos = source->channelInfos();
        list.insert(list.end(), infos.begin(), infos.end());
    }
    for (LogFile* layer = m_globalLayer.get(); layer;) {
        const auto source = layer->impl().loadedSource();
        if (!source)
            break;
        const auto infos = source->channelInfos();
        list.insert(list.end(), infos.begin(), infos.end());
        layer = layer->impl().m_globalLayer.get();
    }
}

void LogFileImpl::collectChannels(std::vector<kelm::RCPtr<LogChannel>>& list)
{
    if (const auto source = installedSource())
        source->channels(list);
    for (LogFile* layer = m_globalLayer.get(); layer;) {
        const auto source = layer->impl().loadedSource();
        if (!source)
            break;
        source->channels(list);
        layer = layer->impl().m_globalLayer.get();
    }
}

// --- Loader steps -----------------------------------------------------------------------------

void LogFileImpl::applyPendingMarkers(LogDataSource& source)
{
    LogDataMarkerList pending;
    std::int32_t mode = 0;
    {
        const std::lock_guard lock(m_lock);
        if (!m_markersPending)
            return;
        // Taken out under the lock and applied without it, so a list set in the meantime is kept
        // for the next round.
        pending = std::move(m_pendingMarkers);
        mode = m_markerMode;
        m_pendingMarkers.clear();
        m_markersPending = false;
    }
    if (mode > 0) {
        source.setMarkers(pending);
        return;
    }
    LogDataMarkerList merged;
    if (const auto current = source.markerInfo())
        merged = current->markers();
    for (const LogDataMarker& marker : pending) {
        const auto found = std::find_if(merged.begin(), merged.end(), [&marker](const LogDataMarker& m) {
            return m.id == marker.id && m.time == marker.time && m.kind == marker.kind;
        });
        if (found == merged.end())
            continue;
        found->enabled = marker.enabled;
        found->flag3 = marker.flag3;
        found->split = marker.split;
    }
    source.setMarkers(merged);
}

// Applies one maths set, counted from 0, to the source. The set is copied under the lock, so a
// caller may replace it while it is being compiled.
void LogFileImpl::applyMathsSet(int set, LogDataSource& source)
{
    auto copy = std::make_unique<MathLibrary>();
    bool full = true;
    {
        const std::lock_guard lock(m_lock);
        full = m_fullMaths;
        if (set == 0 && !full) {
            // Cleared although nothing is applied. Left set, it would count as pending work, and
            // the loader would neither sleep nor answer requests.
            m_mathsSetChanged[0] = false;
            return;
        }
        if (set == 1 && !full) {
            // The channels of this copy are edited below, so they are cloned; the stored set must
            // keep its scripts and flags.
            copy->assignCloned(*m_mathsSets[1]);
        } else {
            copy->assign(*m_mathsSets[set]);
        }
        // Cleared before the set is applied: a newer set that arrives during the work raises it
        // again and is applied in the next cycle.
        m_mathsSetChanged[set] = false;
    }
    if (set == 1 && !full) {
        // Without full maths only the reduced form is applied: no expressions, maths not allowed.
        for (const auto& channel : copy->channels()) {
            channel->script.clear();
            channel->flags &= ~MathsAllowedFlag;
        }
    }
    // May block until the GUI thread has built the table, so this method must not be called with
    // m_lock held.
    const kelm::RCPtr<MathInfo> context = getMathInfo();
    if (!m_running.load())
        return;
    bool changed = false;
    switch (set) {
    case 0:
        changed = applyMathsSet1(source, *copy, context);
        break;
    case 1:
        changed = applyMathsSet2(source, *copy, context);
        break;
    default:
        changed = applyMathsSet3(source, *copy, context);
        break;
    }
    if (changed) {
        // New maths channels start without a context; the ones that have one keep it.
        std::vector<kelm::RCPtr<LogChannel>> channels;
        source.channels(channels);
        for (const auto& channel : channels)
            channel->refreshMathInfo();
        m_rebuildChannels.store(1);
    }
}

// Builds the channel that maps time to distance and, when it differs from the present one,
// exchanges the converters and marks what depends on it as dirty. Runs on the loader, the only
// thread that may clear the looked-up distances.
void LogFileImpl::rebuildDistanceScale()
{
    kelm::RCPtr<LogChannel> current;
    std::uint32_t revision = 0;
    kelm::RCPtr<LogDataSource> source;
    DistanceSettings settings;
    {
        const std::lock_guard lock(m_lock);
        current = m_distanceBase;
        revision = m_distanceRevision;
        source = m_source;
        settings = m_distanceSettings;
    }
    if (!source)
        return;
    kelm::RCPtr<LogChannel> channel = buildDistanceChannel(*source, settings);
    const std::uint32_t newRevision = channel ? channel->compiledRevision() : 0;
    // New settings that lead to the same channel and revision change nothing, so laps, cursors and
    // listeners are left alone. A missing channel has revision 0 and compares equal to an earlier
    // missing one.
    if (channel == current && newRevision == revision) {
        const std::lock_guard lock(m_lock);
        m_distanceScaleDirty = false;
        return;
    }
    m_timeToDistance.clear();
    auto converter = std::make_unique<CursorPair>();
    auto guardedCopy = std::make_unique<CursorPair>();
    if (channel) {
        converter->setSource(channel);
        guardedCopy->setSource(channel);
    }
    {
        const std::lock_guard lock(m_lock);
        m_distanceRevision = newRevision;
        // After the swaps the older converters sit in the local pointers, which go at the end of
        // the method, so they are destroyed after the lock is released.
        m_converter.swap(converter);
        {
            const std::lock_guard copyLock(m_guardedConverterLock);
            m_guardedConverter.swap(guardedCopy);
        }
        m_distanceBase = channel;
        // The sample cursors go with the scale, so the next cursor calculation opens fresh ones.
        m_cursorCache.clear();
        m_distanceScaleDirty = false;
        m_rebuildChannels.store(1);
        m_cursorDataDirty = true;
        // Split times and lap distances are read off the scale, so a new scale makes the lap table
        // out of date as well as the cursor values.
        m_lapsDirty = true;
        m_distanceScaleChanged = true;
    }
    postNotify();
}

// Collects the source's names followed by those of the global layer it lacks: a source with A and
// B over a layer with B and C gives A, B, C. The cursor values are stored in this order, so a new
// list also marks them dirty.
void LogFileImpl::rebuildChannelNames()
{
    {
        const std::lock_guard lock(m_lock);
        m_workerNames.clear();
        if (m_source)
            m_workerNames = m_source->channelNames();
        if (m_globalLayer) {
            if (const auto global = m_globalLayer->impl().loadedSource()) {
                for (const kelm::String& name : global->channelNames())
                    if (std::find(m_workerNames.begin(), m_workerNames.end(), name) == m_workerNames.end())
                        m_workerNames.push_back(name);
            }
        }
        m_rebuildChannels.store(0);
        m_channelsChanged.store(1);
        // The maths information lists the channels too, so it has to be rebuilt on the next
        // request from the GUI thread.
        m_mathInfoDirty = true;
        m_clearCursorCache = true;
        m_cursorDataDirty = true;
    }
    postNotify();
}

// Builds the laps from the markers and finds for each lap the times at which its split distances
// are reached. Needs a current distance scale, which is why the service cycle calls it after the
// scale is rebuilt.
void LogFileImpl::rebuildLapTable()
{
    kelm::RCPtr<LogDataSource> source;
    {
        const std::lock_guard lock(m_lock);
        m_workerLapSplits = m_lapSplits;
        source = m_source;
    }
    if (!source)
        return;
    // Markers set after the load come with the lap table they change.
    applyPendingMarkers(*source);
    m_splitWork.assign(m_workerLapSplits.size(), LapSplitPosition{});
    for (std::size_t i = 0; i < m_workerLapSplits.size(); ++i)
        m_splitWork[i].offset = m_workerLapSplits[i];
    LogDataMarkerList markers;
    if (const auto info = source->markerInfo())
        markers = info->markers();
    LogDataSourceInfo info;
    info.lapStartBeacon = 0xFF;
    info.valid = 1;
    source->readInfo(info);
    std::vector<LogDataLap> laps = buildLapTable(markers, source->lapStartBeacon(), info.logDuration);
    for (LogDataLap& lap : laps) {
        const double startDistance = dist(lap.start);
        // Offsets count from the start of the lap. A lap that starts at distance 1200 with a split
        // offset of 300 gets the time at which the scale reaches 1500.
        for (LapSplitPosition& split : m_splitWork)
            split.time = m_converter->timeAtValueStep(startDistance + split.offset);
        lap.splitPositions = m_splitWork;
    }
    // The finished laps are handed over before the changed flag is raised, so a listener that asks
    // for the laps on the event finds the new ones.
    source->setLaps(laps);
    const std::lock_guard lock(m_lock);
    m_lapDataChanged = true;
}

// --- Cursor values ------------------------------------------------------------------------------

ChannelSampleCursor& LogFileImpl::cursorFor(const kelm::RCPtr<LogChannel>& channel)
{
    if (std::exchange(m_clearCursorCache, false))
        m_cursorCache.clear();
    auto& slot = m_cursorCache[channel.get()];
    // Two samples a block: a cursor value needs the samples around one time only.
    if (!slot || !slot->channel() || slot->channel()->isClosed())
        slot = std::make_unique<ChannelSampleCursor>(channel, 2);
    return *slot;
}

// Works out, for each cursor definition, the target time, its distances and the value of each
// named channel there. Without definitions an empty result is published, which clears what views
// showed before.
void LogFileImpl::computeCursorData()
{
    CursorSettings settings;
    {
        const std::lock_guard lock(m_lock);
        settings = m_cursorSettings;
        if (std::exchange(m_definitionsChanged, false))
            m_workerDefinitions = m_cursorDefinitions;
    }
    if (m_workerDefinitions.empty()) {
        m_workerResults = CursorResults{};
    } else {
        const std::int64_t startTime = settings.startTime;
        const double startDistance = dist(startTime);
        // The reference is given as a time or as a distance from the start, and the other form is
        // derived. With a start distance of 1000 and a reference distance of 250, the reference
        // time is the one at which the scale reads 1250.
        if (settings.timeMode) {
            m_workerResults.referenceTime = settings.referenceTime;
            m_workerResults.referenceDistance = dist(settings.referenceTime) - startDistance;
        } else {
            m_workerResults.referenceTime = timeOf(startDistance + settings.referenceDistance);
            m_workerResults.referenceDistance = settings.referenceDistance;
        }
        std::vector<kelm::String> names;
        {
            const std::lock_guard lock(m_lock);
            names = m_workerNames;
        }
        const kelm::RCPtr<LogDataLapInfo> laps = lapInfo();
        // The records of the last round are taken over to reuse their buffers, so every field is
        // written again below, lapDistance being set to 0 first.
        std::vector<CursorResult> results = std::move(m_workerResults.results);
        results.resize(m_workerDefinitions.size());
        for (std::size_t k = 0; k < m_workerDefinitions.size(); ++k) {
            const CursorDefinition& def = m_workerDefinitions[k];
            CursorResult& record = results[k];
            if (record.logFile.get() != &m_owner)
                record.logFile = &m_owner;
            record.key = def.key;
            const std::int64_t c = def.cursorTime;
            double d = 0.0;
            if (const auto hit = m_timeToDistance.find(c); hit != m_timeToDistance.end()) {
                d = hit->second;
            } else {
                d = dist(c);
                m_timeToDistance.emplace(c, d);
            }
            record.cursorDistance = d;
            record.values.resize(names.size());
            std::int64_t target = 0;
            double distance = 0.0;
            // In time mode the target starts from the reference time and not from the cursor. In
            // distance mode it starts from the cursor's distance: with a cursor at 500, an offset
            // of 20 and a reference of 250, the target is where the scale reads 770.
            if (settings.timeMode) {
                target = settings.referenceTime + def.firstTimeOffset + def.secondTimeOffset;
                // A distance offset is turned into a time at the cursor. If the cursor is at time
                // 10000 and distance 500, and 520 is reached at 10400, an offset of 20 adds 400.
                // Zero is left out because going to distance and back need not return the same
                // time.
                if (def.distanceOffset != 0.0 || std::isnan(def.distanceOffset))
                    target += timeOf(d + def.distanceOffset) - c;
                distance = dist(target);
                record.offsetDistance = distance - d;
            } else {
                distance = def.secondTimeOffset != 0 ? dist(c + def.secondTimeOffset) : d;
                distance = distance + def.distanceOffset + settings.referenceDistance;
                target = timeOf(distance);
                record.offsetDistance = settings.referenceDistance;
            }
            record.targetTime = target;
            record.targetOffset = target - c;
            record.cursorTime = c;
            record.lapDistance = 0.0;
            // Stays 0 when there is no lap table yet or the target lies outside the laps.
            if (laps) {
                const std::int64_t lap = laps->lapIndexAt(target);
                if (lap >= 0 && lap < laps->count())
                    record.lapDistance = distance - dist(laps->lapAt(lap).start);
            }
            for (std::size_t i = 0; i < names.size(); ++i) {
                CursorValue& value = record.values[i];
                const kelm::RCPtr<LogChannel> channel = m_owner.findChannel(names[i]);
                if (!channel) {
                    value = CursorValue{};
                    value.channelName = names[i];
                    continue;
                }
                const std::shared_ptr<LogChannelInfo> info = channel->info();
                // The first cursor has been worked out by now with the same names, so index i
                // refers to the same channel in its record.
                if (k > 0 && info && (info->flags & ChannelFlagB) != 0) {
                    value = results[0].values[i];
                    continue;
                }
                value = CursorValue{};
                value.channelName = names[i];
                ChannelSampleCursor& cursor = cursorFor(channel);
                if (cursor.seekTime(target)) {
                    value.lastSample = cursor.currentConverted();
                    value.valueAtTarget = numberOf(cursor.valueAt(target));
                    // The last sample whose time is not after the target.
                    if (cursor.seekTime(target)) {
                        // Samples at 10, 20 and 30 with a target of 25: the walk takes 20, steps
                        // to 30 and stops there. If the first sample found is already after the
                        // target, the value stored before the walk stands.
                        while (cursor.position() >= 0 && cursor.currentTime() <= target) {
                            value.lastSample = cursor.currentConverted();
                            if (!cursor.advance(1))
                                break;
                        }
                    }
                } else if (cursor.seekLast()) {
                    value.lastSample = cursor.currentConverted();
                    value.valueAtTarget = numberOf(cursor.currentRaw());
                }
                if (info) {
                    value.scaledValue =
                        kelm::NumberValue::fromDouble(widened(value.valueAtTarget) * info->scale + info->offset);
                    std::int64_t precision = info->decimals;
                    // Zero decimals count as not set, and the channel this one is derived from is
                    // asked instead.
                    if (precision == 0)
                        if (const auto sourceInfo = info->sourceChannel())
                            precision = sourceInfo->decimals;
                    value.precision = precision;
                    value.flagA = (info->flags & ChannelFlagA) != 0;
                    value.flagB = (info->flags & ChannelFlagB) != 0;
                }
            }
        }
        m_workerResults.results.swap(results);
    }
    const std::lock_guard lock(m_lock);
    // Only flagged here; the service cycle posts after its last step, so cursor values and laps of
    // one cycle arrive in the same delivery.
    m_cursorDataReady = true;
    m_handedResults = m_workerResults;
}

// --- Requests -----------------------------------------------------------------------------------

LogDataRequestHandle LogFileImpl::queueRequest(std::unique_ptr<LogFileRequest> request,
                                               LogFile::RequestCompletion completion)
{
    LogFileRequest* raw = request.get();
    // The plain pointer is good for the life of the callback, because the request owns the future
    // that holds it.
    raw->future = std::make_unique<LogDataFuture>(
        [raw, completion = std::move(completion)](LogDataFuture&) {
            if (completion)
                completion(raw->result);
        },
        static_cast<LogDataFuturePool*>(this));
    // Made before the request is queued, so that the count is above zero by the time the loader or
    // a delivery can look at it. At zero the completion would be skipped.
    LogDataRequestHandle handle(raw->future.get());
    {
        const std::lock_guard lock(m_lock);
        if (!m_freeRequests.empty())
            m_freeRequests.pop_front();   // one slot taken from the free list for the new one
        m_requestsInUse.push_back(std::move(request));
        m_pendingRequests.push_back(raw);
    }
    m_wake.notify_all();
    return handle;
}

// The caller must hold m_lock. The future is compared by address and not read, so a pointer to one
// that has gone simply finds nothing.
LogFileRequest* LogFileImpl::requestOf(const LogDataFuture* future) const
{
    for (const auto& request : m_requestsInUse)
        if (request->future.get() == future)
            return request.get();
    return nullptr;
}

// Marks the future as cancelled and frees its request once no handle is left and nobody else has
// it in hand. With handles remaining the request stays, and releasing the last one leads to the
// same check.
void LogFileImpl::cancelRequest(LogDataFuture* future)
{
    if (!future)
        return;
    future->cancel();
    const std::lock_guard lock(m_lock);
    if (future->pendingCount() > 0)
        return;
    LogFileRequest* request = requestOf(future);
    if (!request)
        return;
    // Still queued or completed: the loader or the delivery drops it; otherwise free it now.
    const bool queued = std::find(m_pendingRequests.begin(), m_pendingRequests.end(), request) !=
                        m_pendingRequests.end();
    const bool completed = std::find(m_completedRequests.begin(), m_completedRequests.end(), request) !=
                           m_completedRequests.end();
    const bool delivering = std::find(m_deliveringRequests.begin(), m_deliveringRequests.end(), request) !=
                            m_deliveringRequests.end();
    if (queued || completed || delivering)
        return;
    for (auto it = m_requestsInUse.begin(); it != m_requestsInUse.end(); ++it) {
        if (it->get() == request) {
            // Parked, not destroyed: the request owns the future this call was made for, and a
            // caller may still be inside it.
            m_freeRequests.push_back(std::move(*it));
            m_requestsInUse.erase(it);
            break;
        }
    }
}

void LogFileImpl::release(LogDataFuture* future)
{
    cancelRequest(future);
}

// Answers one request from the distance scale on the loader, the thread that owns the converter.
// Ranges are sorted, so the caller may give their ends in either order.
void LogFileImpl::runRequest(LogFileRequest& request)
{
    LogDataRequestResult result;
    switch (request.kind) {
    case LogFileRequest::Kind::Distance:
        // Signed: when the second time lies before the first along the scale, the distance is
        // negative.
        result.distance = dist(request.t2) - dist(request.t1);
        break;
    case LogFileRequest::Kind::TimeRange: {
        // If the scale reads 1000 at the reference, 1300 at t1 and 1100 at t2, the offsets are 300
        // and 100 and the result is the range 100 to 300.
        const double base = dist(request.reference);
        const double a = dist(request.t1) - base;
        const double b = dist(request.t2) - base;
        result.distances[0] = std::min(a, b);
        result.distances[1] = std::max(a, b);
        result.distance = result.distances[0];
        break;
    }
    case LogFileRequest::Kind::DistanceRange: {
        // The way back: offsets 100 and 300 from a reference at 1000 give the times at which the
        // scale reads 1100 and 1300.
        const double base = dist(request.reference);
        const std::int64_t a = timeOf(request.x1 + base);
        const std::int64_t b = timeOf(request.x2 + base);
        result.times[0] = std::min(a, b);
        result.times[1] = std::max(a, b);
        break;
    }
    }
    {
        const std::lock_guard lock(m_lock);
        request.result = result;
    }
    markDone(request);
}

// Moves the request from pending to completed under one lock, so cancelRequest finds it in one of
// the lists at each moment and does not free it in between. Cancelled requests pass through here
// as well, for the delivery to free them.
void LogFileImpl::markDone(LogFileRequest& request)
{
    const std::lock_guard lock(m_lock);
    const auto found = std::find(m_pendingRequests.begin(), m_pendingRequests.end(), &request);
    if (found != m_pendingRequests.end())
        m_pendingRequests.erase(found);
    m_completedRequests.push_back(&request);
}

// --- Notifications ------------------------------------------------------------------------------

void LogFileImpl::postNotify()
{
    if (m_busy.load() > 0)
        return;
    const std::lock_guard lock(m_lock);
    if (m_notifyPending)
        return;
    // A changed distance scale is not asked for on its own: the places that raise it also queue a
    // channel or have the names rebuilt, and the event goes out with those.
    const bool due = m_cursorDataReady || m_lapDataChanged || m_limitsChanged || m_loadFinished ||
                     !m_channelChangedQueue.empty() || !m_peakDataQueue.empty() || m_baseUnitsChanged ||
                     m_channelsChanged.load() == 1 || !m_completedRequests.empty();
    if (!due)
        return;
    m_notifyPending = true;
    kelm::MessageDelegateServer::instance().post(
        kelm::makeMessageDelegate([self = kelm::GuardedPtr<LogFileImpl>(this)] {
            if (LogFileImpl* impl = self.get())
                impl->deliverNotifications();
        }));
}

template <class Event>
void LogFileImpl::dispatch(const Event& event)
{
    // The walk goes by index because a listener may add another, and growth of the vector would
    // invalidate iterators.
    ++m_dispatching;
    // Listeners added during the walk wait for the next event.
    const std::size_t count = m_listeners.size();
    for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        // Null for a listener that was removed or destroyed. The cast of null is null, as is the
        // cast of a listener that has no handler for this event, so both are passed over.
        kelm::GuardedObject* object = m_listeners[i].get();
        if (auto* handler = dynamic_cast<kelm::EventHandler<Event>*>(object))
            handler->handle(event);
    }
    // Blank entries are erased only after the outermost walk; erasing inside a nested one would
    // shift the entries the outer walk has still to visit.
    if (--m_dispatching == 0)
        std::erase_if(m_listeners, [](const auto& listener) { return !listener.get(); });
}

// Runs on the GUI thread. It takes all the flags and queues in one locked step and then calls out
// without the lock, so listeners may use the file's methods freely. The load event comes first, so
// that a listener hears of the file before it hears of its laps or cursors.
void LogFileImpl::deliverNotifications()
{
    // A listener may drop the last reference meanwhile: the log file stays until the end.
    const kelm::RCPtr<LogFile> hold(&m_owner);
    bool cursorReady = false;
    bool lapChanged = false;
    bool channelsChanged = false;
    bool baseUnits = false;
    bool limits = false;
    bool loadFinished = false;
    bool distanceScale = false;
    bool success = false;
    kelm::String message;
    std::vector<kelm::RCPtr<LogChannel>> changed;
    std::vector<kelm::RCPtr<LogChannel>> peaks;
    std::vector<LogFileRequest*> completed;
    {
        const std::lock_guard lock(m_lock);
        // Lowered before anything is sent, so that a change made by a listener posts a further
        // delivery.
        m_notifyPending = false;
        cursorReady = std::exchange(m_cursorDataReady, false);
        // The results become visible here, before the event, so a listener that asks for them on
        // the event gets the ones it was told about.
        if (cursorReady)
            m_publishedResults = m_handedResults;
        lapChanged = std::exchange(m_lapDataChanged, false);
        channelsChanged = m_channelsChanged.exchange(0) == 1;
        if (channelsChanged)
            m_publishedNames = m_workerNames;
        changed.swap(m_channelChangedQueue);
        peaks.swap(m_peakDataQueue);
        completed.swap(m_completedRequests);
        // Entered in the same locked step that empties the completed list. Without it a cancel
        // from a listener would find the request in no list and free it while it is still used
        // below.
        m_deliveringRequests.insert(m_deliveringRequests.end(), completed.begin(), completed.end());
        baseUnits = std::exchange(m_baseUnitsChanged, false);
        limits = std::exchange(m_limitsChanged, false);
        loadFinished = std::exchange(m_loadFinished, false);
        distanceScale = std::exchange(m_distanceScaleChanged, false);
        success = m_loaded.load() == 1;
        message = m_errorText;
    }
    LogFile* const file = &m_owner;
    if (loadFinished) {
        if (!success && message.isEmpty())
            message = kelm::translate(L"Failed to load.");
        onLoaded();
        m_logLoadedSignal.emit(success, message, hold);
        dispatch(events::LogLoaded{success, message, kelm::GuardedPtr<LogFile>(file)});
    }
    if (distanceScale) {
        m_distanceScaleChangedSignal.emit(file);
        dispatch(events::DistanceScaleChanged{file});
    }
    if (cursorReady) {
        m_cursorDataSignal.emit(file);
        dispatch(events::CursorData{file});
    }
    if (lapChanged) {
        m_lapDataChangedSignal.emit(file);
        dispatch(events::LapDataChanged{file});
    }
    for (const auto& channel : changed) {
        m_channelChangedSignal.emit(channel.get());
        dispatch(events::ChannelChanged{channel});
    }
    for (const auto& channel : peaks) {
        m_peakDataChangedSignal.emit(channel.get());
        dispatch(events::PeakDataChanged{channel});
    }
    if (baseUnits) {
        m_baseUnitsChangedSignal.emit(file);
        dispatch(events::BaseUnitsChanged{file});
    }
    if (channelsChanged) {
        m_channelsChangedSignal.emit(file);
        dispatch(events::ChannelsChanged{file});
    }
    for (LogFileRequest* request : completed) {
        LogDataFuture& future = *request->future;
        // Without a handle nobody waits for the answer, and the callback is skipped.
        if (future.pendingCount() > 0) {
            future.markCompleted();
            future.fireCallback();
        }
        const std::lock_guard lock(m_lock);
        std::erase(m_deliveringRequests, request);
        // Asked again after the callback, which may have dropped the last handle. While a handle
        // remains the request is kept, and the release of that handle frees it later.
        if (future.pendingCount() == 0) {
            for (auto it = m_requestsInUse.begin(); it != m_requestsInUse.end(); ++it) {
                if (it->get() == request) {
                    m_freeRequests.push_back(std::move(*it));
                    m_requestsInUse.erase(it);
                    break;
                }
            }
        }
    }
    if (limits) {
        m_limitsChangedSignal.emit();
        dispatch(events::LimitsChanged{file});
    }
}

// --- Setters ------------------------------------------------------------------------------------

void LogFileImpl::setCursorSettings(const CursorSettings& settings)
{
    {
        const std::lock_guard lock(m_lock);
        m_cursorSettings = settings;
        m_cursorDataDirty = true;
    }
    m_wake.notify_all();
}

// The flag makes the loader copy the definitions once, and later rounds with the same definitions
// work from its own copy.
void LogFileImpl::setCursorDefinitions(std::vector<CursorDefinition> definitions)
{
    {
        const std::lock_guard lock(m_lock);
        m_cursorDefinitions = std::move(definitions);
        m_definitionsChanged = true;
        m_cursorDataDirty = true;
    }
    m_wake.notify_all();
}

void LogFileImpl::setLapSplits(std::vector<double> offsets)
{
    {
        const std::lock_guard lock(m_lock);
        m_lapSplits = std::move(offsets);
        m_lapsDirty = true;
    }
    m_wake.notify_all();
}

// The lap flag is raised with the markers because rebuildLapTable applies them. A second call
// before that replaces the first list and its mode.
void LogFileImpl::setPendingMarkers(LogDataMarkerList markers, std::int32_t mode)
{
    kelm::RCPtr<LogDataSource> source;
    {
        const std::lock_guard lock(m_lock);
        m_pendingMarkers = std::move(markers);
        m_markerMode = mode;
        m_markersPending = true;
        m_lapsDirty = true;
        source = m_source;
    }
    // After the load the service cycle applies them with the lap table.
    m_wake.notify_all();
}

// The library is cloned, so the caller may go on editing it. Numbers outside 1 to 3 throw before
// anything is stored.
void LogFileImpl::setMathsSet(int set, const MathLibrary& library)
{
    if (set < 1 || set > 3)
        throw kelm::Exception(kelm::String(L"Invalid maths set"));
    {
        const std::lock_guard lock(m_lock);
        auto copy = std::make_unique<MathLibrary>();
        copy->assignCloned(library);
        m_mathsSets[set - 1] = std::move(copy);
        m_mathsSetChanged[set - 1] = true;
    }
    m_wake.notify_all();
}

void LogFileImpl::setDistanceSettings(const DistanceSettings& settings)
{
    {
        const std::lock_guard lock(m_lock);
        m_distanceSettings = settings;
        m_distanceScaleDirty = true;
    }
    m_wake.notify_all();
}

// The listener list and the dispatch depth have no lock, so listeners are added and removed on the
// GUI thread, where the events are sent. One that is added twice is called twice.
void LogFileImpl::addListener(kelm::GuardedObject* listener)
{
    if (listener)
        m_listeners.emplace_back(listener);
}

// Blanks each entry of this listener, including duplicates, so it gets no further call even when
// it removes itself in the middle of an event.
void LogFileImpl::removeListener(kelm::GuardedObject* listener)
{
    for (auto& entry : m_listeners)
        if (entry.get() == listener)
            entry = nullptr;
    if (m_dispatching == 0)
        std::erase_if(m_listeners, [](const auto& entry) { return !entry.get(); });
}

// --- LogDataRequestHandle -------------------------------------------------------------------

LogDataRequestHandle::LogDataRequestHandle(LogDataFuture* future) : m_future(future)
{
    if (future)
        future->addPending();
}

LogDataRequestHandle::LogDataRequestHandle(const LogDataRequestHandle& other) : m_future(other.m_future)
{
    if (LogDataFuture* future = m_future.get())
        future->addPending();
}

LogDataRequestHandle& LogDataRequestHandle::operator=(const LogDataRequestHandle& other)
{
    // Assigning a handle to itself would clear its pointer in reset and leave its count behind.
    if (this != &other) {
        // Counted before the present future is released: when both handles share one future, the
        // count goes from 2 to 3 and back instead of risking zero on the way.
        if (LogDataFuture* future = other.m_future.get())
            future->addPending();
        reset();
        m_future = other.m_future;
    }
    return *this;
}

LogDataRequestHandle::~LogDataRequestHandle()
{
    reset();
}

void LogDataRequestHandle::reset()
{
    LogDataFuture* future = m_future.get();
    // Cleared first, so the handle no longer refers to the future while releasePending runs, which
    // may lead to the request being let go.
    m_future = nullptr;
    if (future)
        future->releasePending();
}

// --- LogFile ----------------------------------------------------------------------------------

LogFile::LogFile(const kelm::String& path, LogFileOptions options)
    : m_impl(std::make_unique<LogFileImpl>(*this, path, std::move(options)))
{
}

// The thread is started only after a reference holds the file, since the loader and its deliveries
// take references of their own. Started from the constructor, the first one to be released could
// destroy the file.
kelm::RCPtr<LogFile> LogFile::create(const kelm::String& path, LogFileOptions options)
{
    kelm::RCPtr<LogFile> file(new LogFile(path, std::move(options)));
    file->m_impl->start();
    return file;
}

LogFile::~LogFile()
{
    // The thread and the source reach the implementation through this object until they end:
    // both end before the implementation goes, which the member's destruction then deletes.
    // A source someone still holds answers as one without a host from here on.
    m_impl->stop();
    m_impl->join();
    detachSources();
}

kelm::RCPtr<MathInfo> LogFile::getMathInfo() { return m_impl->getMathInfo(); }
void LogFile::collectLogFiles(std::vector<LogFile*>& files) { files.push_back(this); }
kelm::Signal<>& LogFile::mathInfoChanged() { return m_impl->m_mathInfoChangedSignal; }
void LogFile::requestMathsRecompute() { m_impl->requestMathsRecompute(); }
void LogFile::notifyChannelChanged(LogChannel* channel) { m_impl->notifyChannelChanged(channel); }
void LogFile::notifyBaseUnitsChanged(LogChannel*) { m_impl->notifyBaseUnitsChanged(); }
void LogFile::notifyLimitsChanged(LogChannel*) { m_impl->notifyLimitsChanged(); }
void LogFile::notifyPeakDataChanged(LogChannel* channel) { m_impl->notifyPeakDataChanged(channel); }
kelm::RCPtr<MathInfo> LogFile::cachedMathInfo() { return m_impl->cachedMathInfo(); }
kelm::RCPtr<LogDataLapInfo> LogFile::lapInfo() { return m_impl->lapInfo(); }
kelm::String LogFile::filePath() { return m_impl->m_path; }

kelm::RCPtr<LogChannel> LogFile::findChannel(const kelm::String& name) { return m_impl->findChannel(name); }
void LogFile::collectChannelInfos(std::vector<std::shared_ptr<LogChannelInfo>>& list)
{
    m_impl->collectChannelInfos(list);
}
void LogFile::collectChannels(std::vector<kelm::RCPtr<LogChannel>>& list) { m_impl->collectChannels(list); }
std::vector<kelm::String> LogFile::channelNames() const
{
    const std::lock_guard lock(m_impl->m_lock);
    return m_impl->m_publishedNames;
}
kelm::RCPtr<LogDataSource> LogFile::dataSource() const { return m_impl->installedSource(); }
void LogFile::onMathInfoChanged() { m_impl->onMathInfoChanged(); }

bool LogFile::isLoaded() const
{
    const std::lock_guard lock(m_impl->m_lock);
    // Both are needed: the source is installed before the load has finished, and it stays
    // installed when a later step fails.
    return m_impl->m_source && m_impl->m_loaded.load() == 1;
}

kelm::String LogFile::errorText() const
{
    const std::lock_guard lock(m_impl->m_lock);
    // The first text that is not empty is kept, so repeated calls agree with each other. Before
    // the load has finished the text is still empty and nothing is fixed yet.
    if (m_impl->m_displayedErrorText.isEmpty())
        m_impl->m_displayedErrorText = m_impl->m_errorText;
    return m_impl->m_displayedErrorText;
}

// Waits for the loader to end, which can take as long as the step it is in. The source stays
// installed, so data already loaded can still be read.
void LogFile::stop()
{
    m_impl->stop();
    m_impl->join();
}

bool LogFile::lastCycleBusy() const { return m_impl->m_lastCycleBusy.load(); }

void LogFile::setCursorSettings(const CursorSettings& settings) { m_impl->setCursorSettings(settings); }
void LogFile::setCursorDefinitions(std::vector<CursorDefinition> definitions)
{
    m_impl->setCursorDefinitions(std::move(definitions));
}
void LogFile::setLapSplits(std::vector<double> offsets) { m_impl->setLapSplits(std::move(offsets)); }
void LogFile::setPendingMarkers(LogDataMarkerList markers, std::int32_t mode)
{
    m_impl->setPendingMarkers(std::move(markers), mode);
}
void LogFile::setMathsSet(int set, const MathLibrary& library) { m_impl->setMathsSet(set, library); }
void LogFile::setDistanceSettings(const DistanceSettings& settings) { m_impl->setDistanceSettings(settings); }

CursorResults LogFile::cursorResults() const
{
    const std::lock_guard lock(m_impl->m_lock);
    return m_impl->m_publishedResults;
}

// Asks for the distance from first to second; the answer arrives in the completion on the GUI
// thread. Dropping the returned handle, or the last copy of it, gives the answer up.
LogDataRequestHandle LogFile::requestDistance(std::int64_t first, std::int64_t second, RequestCompletion completion)
{
    auto request = std::make_unique<LogFileRequest>();
    request->kind = LogFileRequest::Kind::Distance;
    request->t1 = first;
    request->t2 = second;
    return m_impl->queueRequest(std::move(request), std::move(completion));
}

LogDataRequestHandle LogFile::requestTimeRangeToDistances(std::int64_t reference, std::int64_t t1, std::int64_t t2,
                                                          RequestCompletion completion)
{
    auto request = std::make_unique<LogFileRequest>();
    request->kind = LogFileRequest::Kind::TimeRange;
    request->reference = reference;
    request->t1 = t1;
    request->t2 = t2;
    return m_impl->queueRequest(std::move(request), std::move(completion));
}

LogDataRequestHandle LogFile::requestDistanceRangeToTimes(std::int64_t reference, double x1, double x2,
                                                          RequestCompletion completion)
{
    auto request = std::make_unique<LogFileRequest>();
    request->kind = LogFileRequest::Kind::DistanceRange;
    request->reference = reference;
    request->x1 = x1;
    request->x2 = x2;
    return m_impl->queueRequest(std::move(request), std::move(completion));
}

void LogFile::cancelRequest(LogDataFuture* future) { m_impl->cancelRequest(future); }

void LogFile::addListener(kelm::GuardedObject* listener) { m_impl->addListener(listener); }
void LogFile::removeListener(kelm::GuardedObject* listener) { m_impl->removeListener(listener); }

kelm::Signal<bool, kelm::String, kelm::RCPtr<LogFile>>& LogFile::logLoaded() { return m_impl->m_logLoadedSignal; }
kelm::Signal<LogFile*>& LogFile::distanceScaleChanged() { return m_impl->m_distanceScaleChangedSignal; }
kelm::Signal<LogFile*>& LogFile::cursorData() { return m_impl->m_cursorDataSignal; }
kelm::Signal<LogFile*>& LogFile::lapDataChanged() { return m_impl->m_lapDataChangedSignal; }
kelm::Signal<LogChannel*>& LogFile::channelChanged() { return m_impl->m_channelChangedSignal; }
kelm::Signal<LogChannel*>& LogFile::peakDataChanged() { return m_impl->m_peakDataChangedSignal; }
kelm::Signal<LogFile*>& LogFile::baseUnitsChanged() { return m_impl->m_baseUnitsChangedSignal; }
kelm::Signal<LogFile*>& LogFile::channelsChanged() { return m_impl->m_channelsChangedSignal; }
kelm::Signal<>& LogFile::limitsChanged() { return m_impl->m_limitsChangedSignal; }

} // namespace vlx
