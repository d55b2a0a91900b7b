#include "logfiles/vlx_logdatasourceitlog.h"

#include "logdata/vlx_logdatamarker.h"
#include "logsources/vlx_channelbuilding.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_rwmutex.h"
#include "system/kelm_path.h"

#include "crashrpt_guard.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace vlx {

namespace {

constexpr std::uint8_t ITLogLapStartBeacon = 32;

} // namespace

// A view taken from the pool for one call and given back at its end.
class LogDataSourceITLog::ViewLease
{
public:
    explicit ViewLease(LogDataSourceITLog& source) : m_source(source), m_view(source.takeView())
    {
        m_view->attach(source.m_file);
    }
    ~ViewLease() { m_source.returnView(std::move(m_view)); }
    ViewLease(const ViewLease&) = delete;
    ViewLease& operator=(const ViewLease&) = delete;

    MappedLogView& operator*() const noexcept { return *m_view; }
    MappedLogView* operator->() const noexcept { return m_view.get(); }

private:
    LogDataSourceITLog& m_source;
    std::unique_ptr<MappedLogView> m_view;
};

LogDataSourceITLog::LogDataSourceITLog(LogDataSourceHost* host) : LogDataSource(host)
{
    m_freeViews.push_back(std::make_unique<MappedLogView>());
}

LogDataSourceITLog::~LogDataSourceITLog()
{
    destroyViews();
    m_file.close();
}

std::unique_ptr<MappedLogView> LogDataSourceITLog::takeView()
{
    const std::lock_guard guard(m_poolLock);
    std::unique_ptr<MappedLogView> view;
    if (m_freeViews.empty()) {
        view = std::make_unique<MappedLogView>();
    } else {
        view = std::move(m_freeViews.back());
        m_freeViews.pop_back();
    }
    m_viewsInUse.push_back(view.get());
    return view;
}

void LogDataSourceITLog::returnView(std::unique_ptr<MappedLogView> view)
{
    const std::lock_guard guard(m_poolLock);
    std::erase(m_viewsInUse, view.get());
    m_freeViews.push_back(std::move(view));
}

void LogDataSourceITLog::destroyViews()
{
    const std::lock_guard guard(m_poolLock);
    m_freeViews.clear();
}

std::size_t LogDataSourceITLog::freeViewCount() const
{
    const std::lock_guard guard(m_poolLock);
    return m_freeViews.size();
}

bool LogDataSourceITLog::saveAs(kelm::String* error, const kelm::String&)
{
    if (error)
        *error = kelm::translate(L"Cannot save ITLog files.");
    return false;
}

void LogDataSourceITLog::createLoggerSetup()
{
    throw kelm::Exception(kelm::translate(L"Not supported for this log file type."));
}

std::int64_t LogDataSourceITLog::readSamples(std::uint32_t channelIndex, SampleBlock& block, std::int64_t& nextIndex)
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    if (!m_file.isOpen() || channelIndex >= m_file.header().channels.size())
        return 0;
    const std::uint64_t count = m_file.recordCount();
    const auto wanted = static_cast<std::uint64_t>(std::min<std::uint64_t>(block.elementCount, block.values.size()));
    ViewLease view(*this);
    if (block.startIndex < 0 || static_cast<std::uint64_t>(block.startIndex) >= count) {
        nextIndex = static_cast<std::int64_t>(count);
        return 0;
    }
    view->seekRecord(static_cast<std::uint64_t>(block.startIndex));

    const bool integer = m_file.header().channels[channelIndex].sampleType == ITLogChannelRecord::UnsignedType;
    const bool swap = m_file.isBigEndian();
    const bool rawRoom = integer && block.hasRawCells() && block.elementSize == 4;
    const std::uint32_t recordSize = m_file.recordSize();
    const std::size_t cellOffset = 4u * channelIndex;
    Sample* const values = block.values.data();
    std::int64_t* const times = block.times.data();
    const std::size_t timeRoom = block.times.size();
    std::uint8_t* const raw = block.raw.data();
    const std::size_t rawRoomBytes = block.raw.size();
    const ITLogFile& file = m_file;

    std::uint64_t done = 0;
    while (done < wanted && view->currentIndex() < count) {
        const std::uint64_t run = std::min(wanted - done, view->recordsInWindow());
        const std::uint8_t* const first = view->record();
        // Nothing in here owns anything: a fault leaves it without unwinding.
        const auto copy = [&] {
            for (std::uint64_t i = 0; i < run; ++i) {
                const std::uint8_t* const record = first + i * recordSize;
                std::uint32_t cell = 0;
                std::memcpy(&cell, record + cellOffset, sizeof cell);
                if (swap)
                    cell = __builtin_bswap32(cell);
                const std::size_t at = static_cast<std::size_t>(done + i);
                if (integer) {
                    values[at] = Sample::unsignedInteger(cell);
                    if (rawRoom && (at + 1) * 4 <= rawRoomBytes)
                        std::memcpy(raw + at * 4, &cell, sizeof cell);
                } else {
                    values[at] = Sample::real(static_cast<double>(std::bit_cast<float>(cell)));
                }
                if (at < timeRoom)
                    times[at] = file.timeOfRecord(record);
            }
        };
        if (!crashrpt::guardedRead(first, static_cast<std::size_t>(run * recordSize), copy))
            throwMappedReadFault();
        done += run;
        view->seekRecord(view->currentIndex() + run);
    }
    nextIndex = static_cast<std::int64_t>(view->currentIndex());
    return static_cast<std::int64_t>(done);
}

bool LogDataSourceITLog::sampleIndexAt(std::uint32_t, std::int64_t time, std::int64_t& sampleIndex)
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    if (!m_file.isOpen())
        return false;
    ViewLease view(*this);
    view->seekTime(std::max<std::int64_t>(time, 0));
    sampleIndex = static_cast<std::int64_t>(view->currentIndex());
    return true;
}

void LogDataSourceITLog::sampleTimeAt(std::int64_t& time, std::uint32_t, std::int64_t sampleIndex)
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    if (!m_file.isOpen()) {
        time = 0;
        return;
    }
    ViewLease view(*this);
    view->seekRecord(static_cast<std::uint64_t>(std::max<std::int64_t>(sampleIndex, 0)));
    time = view->currentTime();
}

void LogDataSourceITLog::channelSpan(std::int64_t& time, const LogChannel&)
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    time = m_file.isOpen() ? m_file.endTime() : 0;
}

bool LogDataSourceITLog::exportRange(const ITLogExportRequest& request, ITLogProgress progress, void* userData,
                                     const std::atomic<bool>& keepGoing)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    return m_file.exportSubset(request, progress, userData, keepGoing);
}

kelm::String LogDataSourceITLog::fileExtension() const
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    if (m_file.path().empty())
        return kelm::String(L".itlog");
    return kelm::FileExtensionWithDot(m_file.path());
}

void LogDataSourceITLog::getInfo(LogDataSourceInfo& info, std::uint32_t) const
{
    info.channelCount = static_cast<std::uint32_t>(m_file.channelInfos().size());
    info.logDuration = m_file.endTime();
    if (m_file.isOpen())
        info.lapStartBeacon = ITLogLapStartBeacon;
}

std::shared_ptr<LogChannelInfo> LogDataSourceITLog::channelInfo(std::uint32_t index) const
{
    const auto& infos = m_file.channelInfos();
    if (index >= infos.size())
        return nullptr;
    return LogChannelInfo::makeShared(*infos[index]);
}

bool LogDataSourceITLog::open(const kelm::String& path, kelm::String* error, ChannelsStateImpl& state)
{
    destroyViews();
    m_file.setUnitsModel(unitSystem());
    try {
        m_file.open(path);
    } catch (const kelm::Exception& failure) {
        if (error)
            *error = failure.message();
        return false;
    } catch (const std::runtime_error& failure) {
        if (error)
            *error = kelm::String::fromUtf8(failure.what());
        return false;
    }
    // ITLog files carry no markers: the lap table is cut from none.
    clearMarkersLocked();
    buildChannels(*this, state);
    state.reindex();
    rebuildLapInfo();
    // The beacon in use is the base's to change under its own lock; the laps are cut by the
    // one getInfo reports.
    setFileLapStartBeacon(ITLogLapStartBeacon);
    return true;
}

void LogDataSourceITLog::close()
{
    destroyViews();
    m_file.close();
}

} // namespace vlx
