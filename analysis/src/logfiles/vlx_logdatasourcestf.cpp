#include "logfiles/vlx_logdatasourcestf.h"

#include "logdata/vlx_logdatamarker.h"
#include "logdata/vlx_samplecachestore.h"
#include "logsources/vlx_channelbuilding.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_rwmutex.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace vlx {

namespace {

constexpr std::int64_t NanosecondsPerMillisecond = 1000000;
constexpr std::int64_t NanosecondsPerDay = 86400LL * 1000000000LL;

// One budget and one lock for every STF source of the process.
struct MemoryBudget
{
    std::mutex lock;
    std::uint64_t limit = LogDataSourceStf::DefaultMemoryBudget;
    std::uint64_t inUse = 0;
};

MemoryBudget& memoryBudget()
{
    static MemoryBudget budget;
    return budget;
}

std::uint8_t markerKindOf(const stf::LapMarkRecord& record)
{
    if (record.extendedType >= 0)
        return static_cast<std::uint8_t>(record.extendedType);
    return record.code <= 3 ? record.code : 255;
}

// The data block of an output: its root source when that has samples bound.
stf::Source* blockOf(stf::File& file, std::uint32_t index)
{
    if (index >= file.outputCount())
        return nullptr;
    stf::Source* source = file.outputAt(index).rootSource();
    return source != nullptr && source->hasData() ? source : nullptr;
}

std::int64_t timeAt(const stf::TimeSource& times, std::uint64_t index)
{
    std::int64_t time = 0;
    times.readTimes(index, &time, 1, nullptr);
    return time;
}

std::uint64_t timeCount(const stf::TimeSource& times)
{
    if (!times.isUsable() || times.rawSize == 0)
        return 0;
    return times.inner->dataSize / times.rawSize;
}

std::int64_t blockOffset(const stf::Source& block)
{
    try
    {
        return ToTimestampChecked(block.startTime).nanoseconds;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

} // namespace

std::pair<std::int64_t, std::int64_t> lapMarkStamp(const stf::LapMarkRecord& record)
{
    const std::int64_t timeOfDay = ((std::int64_t{record.hours} * 60 + record.minutes) * 60 + record.seconds) *
                                       1000000000LL +
                                   std::int64_t{record.milliseconds} * NanosecondsPerMillisecond;
    if (record.month < 1 || record.month > 12)
        return {0, timeOfDay};
    std::int64_t year = record.year;
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;
    if (record.day < 1 || record.day > 31 || year < 1400 || year > 9999)
        return {0, timeOfDay};
    return {stf::gregorianDayNumber(year, record.month, record.day), timeOfDay};
}

LogDataSourceStf::LogDataSourceStf(LogDataSourceHost* host) : LogDataSource(host) {}

LogDataSourceStf::~LogDataSourceStf()
{
    freeMemoryCopies();
    m_pool.dropStreams();
    m_file.close();
}

void LogDataSourceStf::setMemoryBudget(std::uint64_t bytes)
{
    MemoryBudget& budget = memoryBudget();
    const std::lock_guard lock(budget.lock);
    budget.limit = bytes;
}

std::uint64_t LogDataSourceStf::memoryInUse()
{
    MemoryBudget& budget = memoryBudget();
    const std::lock_guard lock(budget.lock);
    return budget.inUse;
}

bool LogDataSourceStf::isStreamed() const
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    return m_file.isStreamed();
}

void LogDataSourceStf::notesText(kelm::String& out) const
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    out = m_file.notesText();
}

void LogDataSourceStf::notesDocumentText(kelm::String& out) const
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    m_file.notesDocumentText(out);
}

void LogDataSourceStf::setNotesText(const kelm::String& text)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    m_file.setNotesText(text);
}

void LogDataSourceStf::setNotesDocumentText(const kelm::String& text)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    m_file.setNotesDocumentText(text);
}

void LogDataSourceStf::setLoggerVersion(const kelm::String& value)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    m_file.setLoggerVersion(value);
}

void LogDataSourceStf::setLoggerSerial(const kelm::String& value)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    m_file.setLoggerSerial(value);
}

bool LogDataSourceStf::saveAs(kelm::String* error, const kelm::String& path)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    kelm::String target = path;
    try
    {
        setStorageTempFolder();
        if (target.empty())
            target = m_file.path();
        if (target.empty())
        {
            if (error != nullptr)
                *error = kelm::translate(L"Invalid filename");
            return false;
        }
        const kelm::RCPtr<LogDataMarkerInfo> markers = markerInfo();
        m_file.writeMarkers(markers ? markers->markers() : LogDataMarkerList(), fileLapStartBeacon());
        if (m_file.saveAs(target))
            return true;
        if (error != nullptr)
        {
            error->clear();
            if (stf::isReadOnlyTarget(target))
                *error = kelm::translate(L"'%0' is read only.").arg(target);
            if (error->empty())
                *error = kelm::translate(L"Failed to save '%0'").arg(target);
        }
        return false;
    }
    catch (const kelm::Exception& failure)
    {
        if (error != nullptr)
            *error = failure.message();
    }
    catch (const std::exception& failure)
    {
        if (error != nullptr)
            *error = kelm::String::fromUtf8(failure.what());
    }
    return false;
}

void LogDataSourceStf::addMathsChannel(std::shared_ptr<LogChannelInfo> info)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    if (info)
        m_file.addMathsChannel(std::make_shared<LogChannelInfo>(*info));
}

std::int64_t LogDataSourceStf::readSamples(std::uint32_t channelIndex, SampleBlock& block, std::int64_t& nextIndex)
{
    kelm::RwMutexGuard hold(rwMutex(), false);
    if (!isOpen() || channelIndex >= m_file.outputCount())
        return 0;
    StfChannelReader reader(m_file, channelIndex, m_pool, hold, m_streamsAllowed);
    if (!reader.open())
        return 0;
    std::uint64_t next = 0;
    const std::uint64_t delivered = reader.read(block, next);
    nextIndex = static_cast<std::int64_t>(next);
    return static_cast<std::int64_t>(delivered);
}

bool LogDataSourceStf::sampleIndexAt(std::uint32_t channelIndex, std::int64_t time, std::int64_t& sampleIndex)
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    if (!isOpen())
        return false;
    stf::Source* block = blockOf(m_file, channelIndex);
    if (block == nullptr)
        return false;
    const RateSpec rate = block->info()->rate;
    if (rate.kind == RateSpec::Variable)
    {
        if (!block->timeSource)
            return false;
        const stf::TimeSource& times = *block->timeSource;
        const std::uint64_t count = timeCount(times);
        if (count == 0)
            return false;
        // The last sample not after the time; before the first, the first.
        std::uint64_t low = 0;
        std::uint64_t high = count;
        while (high - low > 1)
        {
            const std::uint64_t middle = low + (high - low) / 2;
            if (timeAt(times, middle) <= time)
                low = middle;
            else
                high = middle;
        }
        sampleIndex = static_cast<std::int64_t>(low);
        return true;
    }
    const std::int64_t interval = rate.toNanoseconds();
    if (interval <= 0)
        return false;
    const std::int64_t offset = blockOffset(*block);
    if (time < offset)
        return false;
    sampleIndex = static_cast<std::int64_t>((static_cast<__int128>(time) - offset) / interval);
    return true;
}

void LogDataSourceStf::sampleTimeAt(std::int64_t& time, std::uint32_t channelIndex, std::int64_t sampleIndex)
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    time = 0;
    if (!isOpen())
        return;
    stf::Source* block = blockOf(m_file, channelIndex);
    if (block == nullptr)
        return;
    const RateSpec rate = block->info()->rate;
    if (rate.kind == RateSpec::Variable)
    {
        if (!block->timeSource)
            return;
        const std::uint64_t count = timeCount(*block->timeSource);
        if (count == 0)
            return;
        const std::uint64_t index = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(sampleIndex, 0)),
                                                            count - 1);
        time = timeAt(*block->timeSource, index);
        return;
    }
    const __int128 value = static_cast<__int128>(blockOffset(*block)) +
                           static_cast<__int128>(sampleIndex) * rate.toNanoseconds();
    time = value > INT64_MAX ? INT64_MAX : value < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(value);
}

void LogDataSourceStf::channelSpan(std::int64_t& time, const LogChannel& channel)
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    time = 0;
    if (!isOpen())
        return;
    const std::shared_ptr<const LogChannelInfo> info = channel.info();
    if (info && info->rateSpec().kind == RateSpec::Fixed && info->sampleCount == 0)
        return;
    time = m_file.runTimeNs();
}

bool LogDataSourceStf::extractSetup(stf::File& target)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    return m_file.extractSetup(target);
}

void LogDataSourceStf::createLoggerSetup()
{
    throw kelm::Exception(kelm::translate(L"Could not create new setup of type %0").arg(m_file.equipmentKind()));
}

bool LogDataSourceStf::exportRange(const stf::ExportRequest& request, const stf::ExportProgress& progress,
                                   const std::atomic<bool>* keepGoing)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    return m_file.exportCopy(request, progress, keepGoing);
}

kelm::String LogDataSourceStf::fileExtension() const
{
    const kelm::String extension = m_file.path().empty() ? kelm::String() : kelm::FileExtensionWithDot(m_file.path());
    return extension.empty() ? kelm::String(L".stf") : extension;
}

bool LogDataSourceStf::isEcuLog() const
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    return m_file.isEcuLog();
}

bool LogDataSourceStf::loadCalibration(const kelm::String& path, kelm::String* error)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    return m_file.loadCalibration(path, error);
}

bool LogDataSourceStf::save(const kelm::String& path, kelm::String* error)
{
    // The metadata save writes the notes items into the session before saving it: a change of
    // the file, so it excludes readers and other saves like every other change.
    const kelm::RwMutexGuard lock(rwMutex(), true);
    return m_file.save(path, error);
}

kelmcom::EcuIdentity LogDataSourceStf::ecuIdentity() const
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    return m_file.ecuIdentity();
}

void LogDataSourceStf::getInfo(LogDataSourceInfo& info, std::uint32_t) const
{
    info.channelCount = static_cast<std::uint32_t>(m_file.outputCount());
    info.mathsChannelCount = static_cast<std::uint32_t>(m_file.mathsChannelCount());
    info.logDuration = m_file.runTimeNs();
    info.lapStartBeacon = fileLapStartBeacon();
    info.valid = 1;
}

std::shared_ptr<LogChannelInfo> LogDataSourceStf::channelInfo(std::uint32_t index) const
{
    if (index >= m_file.outputCount())
        return nullptr;
    const stf::Output& output = m_file.outputAt(index);
    std::shared_ptr<LogChannelInfo> info = LogChannelInfo::clone(*output.info());
    if (stf::Source* block = const_cast<stf::Output&>(output).rootSource(); block != nullptr && block->hasData())
    {
        info->rate = block->info()->rate;
        const std::uint32_t size = block->sampleSize();
        info->sampleCount = size != 0 ? static_cast<std::int64_t>(block->dataSize / size) : 0;
    }
    return info;
}

std::shared_ptr<LogChannelInfo> LogDataSourceStf::mathsChannelInfo(std::uint32_t index) const
{
    if (index >= m_file.mathsChannelCount())
        return nullptr;
    return m_file.mathsChannelAt(index);
}

void LogDataSourceStf::setDataInMemory(bool active)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    OB5_Session session = m_file.sessionHandle();
    if (!active || session == nullptr)
    {
        freeMemoryCopies();
        return;
    }
    MemoryBudget& budget = memoryBudget();
    for (std::size_t i = 0; i < m_file.dataBlockCount(); ++i)
    {
        stf::Source& block = m_file.dataBlockAt(i);
        if (block.valueHandle == nullptr || block.memoryCopy != nullptr || block.dataSize == 0)
            continue;
        {
            const std::lock_guard guard(budget.lock);
            if (budget.inUse + block.dataSize > budget.limit)
                continue;
            budget.inUse += block.dataSize;
        }
        MemoryCopy copy;
        copy.source = stf::SourcePtr(&block);
        copy.size = block.dataSize;
        copy.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(copy.size);
        const std::uint32_t got = OB5_readValue(session, block.valueHandle, 0, copy.bytes.get(), copy.size);
        if (got < copy.size)
            std::memset(copy.bytes.get() + got, 0, copy.size - got);
        block.memoryCopy = copy.bytes.get();
        block.memoryCopySize = copy.size;
        block.dataPointer = copy.bytes.get();
        m_memoryCopies.push_back(std::move(copy));
    }
}

void LogDataSourceStf::freeMemoryCopies()
{
    MemoryBudget& budget = memoryBudget();
    for (MemoryCopy& copy : m_memoryCopies)
    {
        {
            const std::lock_guard guard(budget.lock);
            budget.inUse -= std::min(budget.inUse, copy.size);
        }
        stf::Source& block = *copy.source;
        if (block.dataPointer == copy.bytes.get())
            block.dataPointer = nullptr;
        if (block.memoryCopy == copy.bytes.get())
        {
            block.memoryCopy = nullptr;
            block.memoryCopySize = 0;
        }
    }
    m_memoryCopies.clear();
}

void LogDataSourceStf::setStreaming(bool on)
{
    if (on)
        return;
    m_pool.dropStreams();
    m_file.moveToMemory();
}

void LogDataSourceStf::setLapStartBeacon(std::uint8_t beacon)
{
    const kelm::RwMutexGuard lock(rwMutex(), true);
    setFileLapStartBeacon(beacon);
}

bool LogDataSourceStf::open(const kelm::String& path, kelm::String* error, ChannelsStateImpl& state)
{
    m_channelSlots.clear();
    clearActiveIfSuspended();
    freeMemoryCopies();
    m_pool.dropStreams();
    // A stream that failed on the previous file says nothing about this one.
    m_streamsAllowed.store(true);
    if (std::shared_ptr<const kelm::units::UnitsModel> units = unitSystem())
        // The file only resolves units through it, which leaves the model as it is.
        m_file.setUnitSystem(std::const_pointer_cast<kelm::units::UnitsModel>(units));
    const bool opened = isStreaming() ? m_file.openStreamed(path) : m_file.open(path);
    if (!opened)
    {
        if (error != nullptr)
            *error = m_file.errorText();
        return false;
    }
    m_channelSlots.resize(m_file.outputCount(), nullptr);
    setFileLapStartBeacon(m_file.lapStartBeacon());
    importMarkers();
    buildChannels(*this, state);
    state.reindex();
    rebuildLapInfo();
    return true;
}

void LogDataSourceStf::importMarkers()
{
    auto info = kelm::makeRC<LogDataMarkerInfo>();
    for (const stf::LapMarkRecord& record : m_file.markerRecords())
    {
        LogDataMarker marker;
        marker.kind = markerKindOf(record);
        marker.time = std::int64_t{record.runTime} * NanosecondsPerMillisecond;
        std::memcpy(marker.extraBytes.data(), record.identifier.data(), kelm::Uuid::Size);
        marker.id = record.code;
        marker.enabled = record.enabled;
        marker.flag3 = record.visible;
        marker.split = record.lapFlag;
        marker.text1 = record.name;
        marker.text2 = record.description;
        const auto [day, timeOfDay] = lapMarkStamp(record);
        marker.extra1 = day;
        marker.extra2 = timeOfDay % NanosecondsPerDay;
        info->markers().push_back(std::move(marker));
    }
    sortMarkers(info->markers());
    // Published markers carry their lap and split times, as those of setMarkers do.
    computeLapTimes(info->markers(), fileLapStartBeacon());
    markerQueue().assign(info->markers().begin(), info->markers().end());
    publishMarkersLocked(std::move(info));
}

void LogDataSourceStf::close()
{
    freeMemoryCopies();
    m_pool.dropStreams();
    m_file.close();
}

void LogDataSourceStf::notesDates(kelm::DateTime& logged, kelm::DateTime& created) const
{
    const kelm::RwMutexGuard lock(rwMutex(), false);
    logged = m_file.notes().loggedDate();
    created = m_file.notes().createdDate();
}

} // namespace vlx
