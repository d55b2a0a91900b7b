/*
 * Opens an ITLOG file, finds its records by number or time, and writes out subsets of it. Opening
 * reads the header through one stream, then derives the record layout, the time base and a sampled
 * time index. A view narrows a time with that index, bisects the rest and maps the window around
 * the record, while an export reads the records in order through the stream. The stream position
 * is shared, so stream reads of one file object must not overlap. A mapping generation tells a
 * view that its window went with an earlier mapping.
 */
#include "logfiles/vlx_itlogfile.h"

#include "logdata/vlx_logdatasource.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_winapiexception.h"

#include "crashrpt_guard.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

namespace vlx {

namespace {

constexpr int FromStart = 0;
// Records read through the stream at once by an export.
constexpr std::size_t ExportChunkRecords = 4096;

// Compares with the characters directly, so the locale has no influence and the negative char
// values of UTF-8 bytes are valid input.
bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text)
{
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first]))
        ++first;
    std::size_t last = text.size();
    // The test against first stops the scan in a text of nothing but white space, which then gives
    // an empty string.
    while (last > first && (isSpace(text[last - 1]) || text[last - 1] == '\0'))
        --last;
    return text.substr(first, last - first);
}

// Callers pass the file's big-endian flag as swap, so values come out right on a little-endian
// host.
std::uint16_t swapped(std::uint16_t value, bool swap) noexcept
{
    return swap ? __builtin_bswap16(value) : value;
}

std::uint32_t swapped(std::uint32_t value, bool swap) noexcept
{
    return swap ? __builtin_bswap32(value) : value;
}

// T has to be one of the two widths that swapped is overloaded for; single bytes go through
// readByte.
template <class T>
T readValue(kelm::TStream& stream, bool swap)
{
    T value{};
    stream.read(&value, sizeof value);
    return swapped(value, swap);
}

std::uint8_t readByte(kelm::TStream& stream)
{
    std::uint8_t value = 0;
    stream.read(&value, 1);
    return value;
}

// Takes the same flag as reading does, so an export keeps the byte order of its source.
template <class T>
void appendValue(std::vector<std::uint8_t>& out, T value, bool swap)
{
    value = swapped(value, swap);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

std::string narrowPath(const kelm::String& path)
{
    return path.toUtf8();
}

// A name beside the target that no other export picks.
kelm::String temporaryPathBeside(const kelm::String& target)
{
    // Exports of different file objects may run on several threads, and the generator has no
    // locking of its own.
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t value = 0;
    {
        const std::lock_guard guard(lock);
        value = generator();
    }
    // Sixteen hexadecimal digits and the terminating NUL.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    // The name extends the full target path, which keeps both files in one directory, where a
    // rename does not have to move data between volumes.
    return target + kelm::String(L".") + kelm::String::fromUtf8(digits) + kelm::String(L".tmp");
}

// Deletes the temporary file of an export unless it was renamed into place.
class TemporaryOutput
{
public:
    explicit TemporaryOutput(kelm::String path) : m_path(std::move(path)) {}
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    ~TemporaryOutput()
    {
        // The stream is closed before the file is removed, since an open handle can prevent the
        // deletion on some systems.
        m_stream.reset();
        if (!m_committed)
            std::remove(narrowPath(m_path).c_str());
    }

    void create() { m_stream = std::make_unique<kelm::TFileStream>(m_path, kelm::FileHandle::Write | kelm::FileHandle::Create); }
    kelm::TFileStream& stream() { return *m_stream; }
    // Closes the stream first, so that the file is complete before it takes the target's name.
    // When the rename fails, m_committed is still false and the destructor removes the temporary
    // file.
    void commitTo(const kelm::String& target)
    {
        m_stream.reset();
        if (std::rename(narrowPath(m_path).c_str(), narrowPath(target).c_str()) != 0)
            throw kelm::WinApiException(kelm::translate(L"Failed to open file '%0'").arg(target), errno);
        m_committed = true;
    }

private:
    kelm::String m_path;
    std::unique_ptr<kelm::TFileStream> m_stream;
    bool m_committed = false;
};

} // namespace

[[noreturn]] void throwMappedReadFault()
{
    // A faulting memory access leaves no errno of its own, so a fixed code goes into the
    // exception.
    throw kelm::WinApiException(kelm::String(L"Failed to map view of the log file."), EIO);
}

// For "Speed [km/h]" the brackets stand at 6 and 11, which gives "Speed" and the four characters
// "km/h". Because a text without '[' leaves the name empty, readHeader does not recognise a bare
// "TimeHigh" as a time channel.
void splitITLogRecordText(const std::string& text, std::string& name, std::string& units)
{
    name.clear();
    units.clear();
    const std::size_t open = text.find('[');
    if (open == std::string::npos)
        return;
    name = trimmed(text.substr(0, open));
    const std::size_t close = text.find(']', open + 1);
    units = trimmed(text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
}

// "A[b][c]" is cut into "A", "b]" and "c]", giving the name "A" and the units "b". In "[b]" the
// empty part before the bracket is dropped, so "b]" becomes the name and there are no units.
void splitITLogChannelText(const kelm::String& text, kelm::String& name, kelm::String& units, bool& hasUnits)
{
    std::vector<kelm::String> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t open = text.find(L'[', from);
        const std::size_t end = open == kelm::String::npos ? text.size() : open;
        if (end > from)
            parts.push_back(text.substr(from, end - from));
        if (open == kelm::String::npos)
            break;
        from = open + 1;
    }
    name.clear();
    units.clear();
    hasUnits = parts.size() > 1;
    if (!parts.empty()) {
        name = parts[0];
        name.trimBoth();
    }
    if (hasUnits) {
        const std::size_t close = parts[1].find(L']');
        units = close == kelm::String::npos ? parts[1] : parts[1].substr(0, close);
        units.trimBoth();
    }
}

// --- ITLogFile ------------------------------------------------------------------------------

ITLogFile::ITLogFile()
    : m_units(LogDataSource::builtinUnits()), m_granularity(kelm::allocationGranularity())
{
}

ITLogFile::~ITLogFile()
{
    close();
}

// A null model is allowed: describeChannels then keeps the unit texts unresolved. Channel infos
// that exist already are not changed.
void ITLogFile::setUnitsModel(std::shared_ptr<const kelm::units::UnitsModel> units)
{
    m_units = std::move(units);
}

// The path is stored last, so isOpen stays false when any step throws. The order of the steps
// matters: the layout needs the header, the times need the layout, and the index needs the start
// time.
bool ITLogFile::open(const kelm::String& path)
{
    close();
    m_stream = std::make_unique<kelm::TFileStream>(path, kelm::FileHandle::Read | kelm::FileHandle::Share);
    readHeader();
    describeChannels();

    // readHeader stops right behind the trailer, and describeChannels does not touch the stream,
    // so the position is that of the first record.
    m_dataOffset = m_stream->position();
    m_fileSize = m_stream->size();
    // Past this test the header holds at least two channels, so the record size is at least 8 and
    // the division below cannot be by zero.
    if (m_header.timeHighIndex == ITLogNoChannel || m_header.timeLowIndex == ITLogNoChannel)
        throw std::runtime_error("Failed to find time channels");
    m_timeHighOffset = 4u * m_header.timeHighIndex;
    m_timeLowOffset = 4u * m_header.timeLowIndex;
    m_recordSize = 4u * static_cast<std::uint32_t>(m_header.channels.size());
    const std::int64_t dataSize = std::max<std::int64_t>(m_fileSize - m_dataOffset, 0);
    // Rounds down, which leaves out an incomplete record at the end: 100 bytes of data in 12-byte
    // records count as 8 records.
    m_recordCount = static_cast<std::uint64_t>(dataSize) / m_recordSize;
    if (m_recordCount == 0)
        throw std::runtime_error("file has no data");

    // recordTime subtracts m_startTime, so it has to be zero while the first record's absolute
    // time is read. From then on times are relative, and so is m_endTime, while m_startTime stays
    // absolute.
    m_startTime = 0;
    m_startTime = recordTime(0);
    m_endTime = recordTime(m_recordCount - 1);
    for (const auto& info : m_infos)
        info->setSampleCount(static_cast<std::int64_t>(m_recordCount));
    // The result can be ignored: when the times fall somewhere the index stays empty, and seekTime
    // works without it.
    buildTimeIndex();
    m_path = path;
    return true;
}

// Reads 12 fixed bytes, then for each channel a length byte and its text, then a length byte and
// the trailer. Two texts of 12 and 11 bytes with an empty trailer put the data at 12 + 13 + 12 + 1
// = 38.
void ITLogFile::readHeader()
{
    m_header = ITLogHeader{};
    char magic[4];
    m_stream->read(magic, sizeof magic);
    // The magic is compared as raw bytes, since it is what decides the byte order of every later
    // number.
    if (std::memcmp(magic, ITLogMagicBig, 4) == 0)
        m_header.isBigEndian = true;
    else if (std::memcmp(magic, ITLogMagicLittle, 4) != 0)
        throw std::runtime_error("unrecognised file type");
    const bool swap = m_header.isBigEndian;
    m_header.version = readValue<std::uint32_t>(*m_stream, swap);
    const std::uint16_t count = readValue<std::uint16_t>(*m_stream, swap);
    m_header.headerWord = readValue<std::uint16_t>(*m_stream, swap);
    if (m_header.version != ITLogVersion)
        throw std::runtime_error("Unrecognised ITLOG version");

    // A count the file cannot hold ends with the stream's error before it costs memory.
    m_header.channels.reserve(std::min<std::size_t>(count, static_cast<std::size_t>(std::max<std::int64_t>(m_stream->size(), 0))));
    // The count is at most 65535, so the highest index is 65534 and ITLogNoChannel cannot be the
    // index of a real channel.
    for (std::uint16_t k = 0; k < count; ++k) {
        ITLogChannelRecord record;
        const std::uint8_t length = readByte(*m_stream);
        record.rawText.resize(length);
        if (length > 0)
            m_stream->read(record.rawText.data(), length);
        splitITLogRecordText(record.rawText, record.name, record.units);
        // When a time name occurs more than once, the last channel of that name supplies the
        // index.
        if (record.name == "TimeHigh") {
            record.timeRole = ITLogChannelRecord::TimeHigh;
            record.sampleType = ITLogChannelRecord::UnsignedType;
            m_header.timeHighIndex = k;
        } else if (record.name == "TimeLow") {
            record.timeRole = ITLogChannelRecord::TimeLow;
            record.sampleType = ITLogChannelRecord::UnsignedType;
            m_header.timeLowIndex = k;
        }
        m_header.channels.push_back(std::move(record));
    }
    const std::uint8_t trailer = readByte(*m_stream);
    m_header.trailer.resize(trailer);
    if (trailer > 0)
        m_stream->read(m_header.trailer.data(), trailer);
}

// Splits the raw text anew instead of taking the record's name, because this split also names
// channels without brackets. The sample counts are filled in by open once the record count is
// known.
void ITLogFile::describeChannels()
{
    m_infos.clear();
    for (std::size_t k = 0; k < m_header.channels.size(); ++k) {
        const ITLogChannelRecord& record = m_header.channels[k];
        auto info = std::make_shared<LogChannelInfo>();
        kelm::String name;
        kelm::String units;
        bool hasUnits = false;
        splitITLogChannelText(kelm::String::fromUtf8(record.rawText), name, units, hasUnits);
        info->name = name;
        if (hasUnits) {
            // Units with a ':' are taken as they stand; others are looked up in the units model.
            kelm::units::UnitID id(units);
            if (units.find(L':') == kelm::String::npos && m_units)
                m_units->resolve(id);
            info->setUnits(id);
        }
        info->rawType = record.sampleType;
        info->sampleWidth = record.sampleSize;
        info->rate = RateSpec{RateSpec::Variable, 1, 1};
        info->flags |= LogChannelInfo::RawSamples;
        if (m_header.isBigEndian)
            info->flags |= LogChannelInfo::BigEndianSamples;
        // The position in the header is also the column of the channel's cell in each record, as
        // cell expects it.
        info->fileChannelIndex = static_cast<std::int32_t>(k);
        m_infos.push_back(std::move(info));
    }
}

void ITLogFile::close()
{
    // Dropping the mapping moves the generation on, by which attached views learn that their
    // windows are gone.
    closeMapping();
    m_stream.reset();
    m_path.clear();
    m_infos.clear();
    m_startTime = 0;
    m_endTime = 0;
    m_dataOffset = 0;
    m_fileSize = 0;
    m_recordCount = 0;
    m_recordSize = 0;
    m_timeIndex.clear();
}

void ITLogFile::closeMapping() noexcept
{
    const std::lock_guard guard(m_mappingLock);
    m_mapping.reset();
    ++m_generation;
}

// Joins the halves into one 64-bit count and scales it by 100: high 1 and low 0 give 429496729600.
// The arithmetic is unsigned, so an overflow wraps instead of being undefined.
std::uint64_t ITLogFile::rawTime(std::uint32_t high, std::uint32_t low) const noexcept
{
    return ((std::uint64_t{high} << 32) | low) * 100u;
}

std::uint32_t ITLogFile::cell(const std::uint8_t* record, std::uint32_t channel) const noexcept
{
    std::uint32_t value = 0;
    // Copied rather than read through a pointer, since texts of any length precede the records and
    // a cell need not lie on a 4-byte boundary.
    std::memcpy(&value, record + 4u * channel, sizeof value);
    return swapped(value, m_header.isBigEndian);
}

// Subtracts without sign and converts afterwards, so a record earlier than the first one gets a
// negative time. It touches the record bytes directly, so callers with mapped memory have to guard
// the call.
std::int64_t ITLogFile::timeOfRecord(const std::uint8_t* record) const noexcept
{
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    std::memcpy(&high, record + m_timeHighOffset, 4);
    std::memcpy(&low, record + m_timeLowOffset, 4);
    const bool swap = m_header.isBigEndian;
    return static_cast<std::int64_t>(rawTime(swapped(high, swap), swapped(low, swap)) -
                                     static_cast<std::uint64_t>(m_startTime));
}

// Leaves the stream inside the record, so sequential readers have to seek again afterwards. The
// record number is not checked here; it has to be below the record count.
std::int64_t ITLogFile::recordTime(std::uint64_t record)
{
    if (!m_stream)
        return 0;
    const std::int64_t base = m_dataOffset + static_cast<std::int64_t>(record * m_recordSize);
    const bool swap = m_header.isBigEndian;
    m_stream->seek(base + m_timeHighOffset, FromStart);
    const auto high = readValue<std::uint32_t>(*m_stream, swap);
    m_stream->seek(base + m_timeLowOffset, FromStart);
    const auto low = readValue<std::uint32_t>(*m_stream, swap);
    return static_cast<std::int64_t>(rawTime(high, low) - static_cast<std::uint64_t>(m_startTime));
}

// Samples at most 8192 records, so the index stays small for any file size. For 20000 records the
// step is 20000 >> 13 = 2 and the entries cover records 0 to 16382; seekTime searches the rest as
// a tail.
bool ITLogFile::buildTimeIndex()
{
    m_timeIndex.clear();
    m_indexStep = 1;
    if (m_recordCount == 0)
        return false;
    std::uint64_t entries = 8192;
    m_indexStep = m_recordCount >> 13;
    if (m_recordCount <= 8191) {
        m_indexStep = 1;
        entries = m_recordCount;
    }
    m_timeIndex.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::int64_t time = recordTime(i * m_indexStep);
        // Equal neighbours are accepted, but a falling time would make the binary search over the
        // index invalid, so the whole index is dropped.
        if (!m_timeIndex.empty() && time < m_timeIndex.back()) {
            m_timeIndex.clear();
            return false;
        }
        m_timeIndex.push_back(time);
    }
    return true;
}

const std::uint8_t* ITLogFile::mapWindow(const std::uint8_t* oldBase, std::uint64_t offset, std::uint64_t size)
{
    const std::lock_guard guard(m_mappingLock);
    // The file is mapped on first use. The generation moves on here too, so a caller has to read
    // it after this call and not before.
    if (!m_mapping) {
        try {
            m_mapping = std::make_unique<kelm::MemoryMappedFile>(m_path);
        } catch (const kelm::Exception&) {
            // Saved at once, because building the message may change errno.
            const int error = errno;
            throw kelm::WinApiException(kelm::translate(L"Failed to create file mapping for log file"), error);
        }
        ++m_generation;
    }
    if (oldBase) {
        try {
            m_mapping->unmap(oldBase);
        } catch (const kelm::Exception&) {
            // A window of an earlier mapping: nothing of it is left to unmap.
        }
    }
    try {
        return static_cast<const std::uint8_t*>(m_mapping->map(offset, size));
    } catch (const kelm::Exception&) {
        // The file shrank to nothing since it was mapped.
        errno = EINVAL;
        return nullptr;
    }
}

void ITLogFile::unmapWindow(const std::uint8_t* base, std::uint64_t generation) noexcept
{
    const std::lock_guard guard(m_mappingLock);
    // With another generation the base belonged to a dropped mapping, and its address may since
    // have been given to a different window.
    if (!base || !m_mapping || generation != m_generation)
        return;
    try {
        m_mapping->unmap(base);
    } catch (const kelm::Exception&) {
    }
}

// Columns appear in the order requested, and header word, trailer and byte order are carried over
// from the source. Each early return or exception destroys output, which removes the temporary
// file.
bool ITLogFile::exportSubset(const ITLogExportRequest& request, ITLogProgress progress, void* userData,
                             const std::atomic<bool>& keepGoing)
{
    if (!isOpen())
        return false;
    TemporaryOutput output(temporaryPathBeside(request.outputPath));
    output.create();

    std::map<kelm::String, std::uint32_t> byName;
    // For channels that share a name the last one is kept.
    for (std::size_t k = 0; k < m_infos.size(); ++k)
        byName[m_infos[k]->name] = static_cast<std::uint32_t>(k);
    std::vector<std::uint32_t> listed;
    // Names the file does not have are skipped without an error.
    for (const kelm::String& name : request.channelNames)
        if (const auto found = byName.find(name); found != byName.end())
            listed.push_back(found->second);
    const auto ensure = [&listed](std::uint32_t index) {
        // Missing time channels go to the front. Their place does not matter to a reader such as
        // readHeader, which finds them by name.
        if (std::find(listed.begin(), listed.end(), index) == listed.end())
            listed.insert(listed.begin(), index);
    };
    ensure(m_header.timeHighIndex);
    ensure(m_header.timeLowIndex);
    // The header stores the channel count in 16 bits. The cut is made at the back, so time
    // channels inserted in front survive it.
    if (listed.size() > std::numeric_limits<std::uint16_t>::max())
        listed.resize(std::numeric_limits<std::uint16_t>::max());

    const bool swap = m_header.isBigEndian;
    std::vector<std::uint8_t> out;
    out.insert(out.end(), swap ? ITLogMagicBig : ITLogMagicLittle, (swap ? ITLogMagicBig : ITLogMagicLittle) + 4);
    appendValue(out, m_header.version, swap);
    appendValue(out, static_cast<std::uint16_t>(listed.size()), swap);
    appendValue(out, m_header.headerWord, swap);
    for (const std::uint32_t index : listed) {
        const std::string& text = m_header.channels[index].rawText;
        // The length fits in one byte because the text was itself read with a one-byte length.
        out.push_back(static_cast<std::uint8_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    out.push_back(static_cast<std::uint8_t>(m_header.trailer.size()));
    out.insert(out.end(), m_header.trailer.begin(), m_header.trailer.end());

    std::vector<std::uint8_t> chunk;
    // Needed because the last recordTime call left the stream somewhere else; from here the chunks
    // follow one another.
    m_stream->seek(m_dataOffset, FromStart);
    // The inner loop advances i, so there is no step here. For 10000 records the chunks hold 4096,
    // 4096 and 1808.
    for (std::uint64_t i = 0; i < m_recordCount;) {
        const std::uint64_t count = std::min<std::uint64_t>(ExportChunkRecords, m_recordCount - i);
        chunk.resize(static_cast<std::size_t>(count * m_recordSize));
        m_stream->read(chunk.data(), chunk.size());
        for (std::uint64_t r = 0; r < count; ++r, ++i) {
            const std::uint8_t* record = chunk.data() + r * m_recordSize;
            const std::int64_t time = timeOfRecord(record);
            if (request.start <= time && time <= request.end)
                for (const std::uint32_t index : listed)
                    out.insert(out.end(), record + 4u * index, record + 4u * index + 4u);
            if (!keepGoing.load())
                return false;
            // Uses the number of records before this one, so the fraction stays below 1 until the
            // final call. The callback runs for every record from the first full percent on.
            const std::uint64_t percent = i * 100 / m_recordCount;
            if (percent != 0 && progress)
                progress(userData, static_cast<double>(percent) / 100.0);
        }
        // The limit is checked after a whole chunk, so the buffer may grow beyond it. The header
        // is still in the buffer and goes out with the first write.
        if (out.size() >= MappedLogView::MaxWindow) {
            output.stream().write(out.data(), out.size());
            out.clear();
        }
    }
    if (!out.empty())
        output.stream().write(out.data(), out.size());
    if (progress)
        progress(userData, 1.0);
    // The last chance to cancel: after this the target is replaced.
    if (!keepGoing.load())
        return false;
    output.commitTo(request.outputPath);
    return true;
}

// --- MappedLogView ------------------------------------------------------------------------

void MappedLogView::attach(ITLogFile& file)
{
    if (m_file == &file)
        return;
    // Has to come before m_file changes, since the old window must be returned to the file it came
    // from.
    unmap();
    m_file = &file;
    m_dataSize = static_cast<std::uint64_t>(std::max<std::int64_t>(file.fileSize() - file.dataOffset(), 0));
    const std::uint64_t recordSize = std::max<std::uint32_t>(file.recordSize(), 1);
    // Rounds down to whole records: 12-byte records give 1048576 / 12 * 12 = 1048572 bytes.
    const std::uint64_t window = std::min(m_dataSize, MaxWindow) / recordSize * recordSize;
    m_windowSize = static_cast<std::uint32_t>(std::max(window, recordSize));
    // Index and time are those seekRecord sets past the end, so the first seekTime treats a new
    // view like one that ran off the end.
    m_index = file.recordCount();
    m_time = file.endTime();
    m_record = nullptr;
}

void MappedLogView::unmap() noexcept
{
    if (m_file && m_base)
        m_file->unmapWindow(m_base, m_generation);
    m_base = nullptr;
    m_record = nullptr;
    m_mapped = 0;
}

// A seek past the end leaves m_record set, so the index test is what gives 0 there. The second
// limit keeps an incomplete record at the end of the file from being counted.
std::uint64_t MappedLogView::recordsInWindow() const noexcept
{
    if (!m_record || !m_file || m_index >= m_file->recordCount())
        return 0;
    const std::uint64_t left = m_mapped - static_cast<std::uint64_t>(m_record - m_base);
    return std::min(left / m_file->recordSize(), m_file->recordCount() - m_index);
}

// Needs an attached file. The window is kept while the whole record lies in it, which makes
// neighbouring seeks cheap.
bool MappedLogView::seekRecord(std::uint64_t record)
{
    ITLogFile& file = *m_file;
    if (record >= file.recordCount()) {
        m_index = file.recordCount();
        m_time = file.endTime();
        return false;
    }
    const std::uint64_t size = file.recordSize();
    const std::uint64_t offset = record * size + static_cast<std::uint64_t>(file.dataOffset());
    if (m_base && m_generation != file.mappingGeneration()) {
        // The file was mapped again: the old window went with the old mapping.
        m_base = nullptr;
        m_mapped = 0;
    }
    if (!m_base || offset < m_windowStart || offset + size > m_windowStart + m_mapped) {
        const auto fileSize = static_cast<std::uint64_t>(file.fileSize());
        std::uint64_t from = offset;
        // Near the end the window slides back to finish at the end of the file. The record is
        // still inside, and the subtraction cannot wrap because the window is no larger than the
        // data.
        if (offset + m_windowSize > fileSize)
            from = fileSize - m_windowSize;
        // A mapping has to start on a multiple of the granularity. With 65536, a window from
        // 1048610 starts at 1048576 and is 34 bytes longer, so it still reaches as far.
        const std::uint64_t start = from - from % file.allocationGranularity();
        const std::uint64_t length = m_windowSize + (from - start);
        const std::uint8_t* old = m_base;
        // Cleared before the call, so that an exception leaves a view without a window instead of
        // pointers into an unmapped one.
        m_base = nullptr;
        m_mapped = 0;
        m_record = nullptr;
        const std::uint8_t* base = file.mapWindow(old, start, length);
        m_generation = file.mappingGeneration();
        if (!base)
            throw kelm::WinApiException(kelm::String(L"Failed to map view of the log file."), errno);
        m_base = base;
        m_mapped = length;
        m_windowStart = start;
    }
    const std::uint8_t* at = m_base + (offset - m_windowStart);
    std::int64_t time = 0;
    // The position fields change only after this read has succeeded, so index and time still
    // describe the former record when it faults.
    if (!crashrpt::guardedRead(at, size, [&] { time = file.timeOfRecord(at); }))
        throwMappedReadFault();
    m_record = at;
    m_time = time;
    m_index = record;
    return true;
}

// Finds the first record not earlier than the time, and steps back one if that record is later.
// With times 0, 10, 10, 20, a search for 10 ends on record 1, for 15 on record 2, and for 25 past
// the end. The times in the range must not fall.
void MappedLogView::searchTime(std::int64_t time, std::uint64_t first, std::uint64_t end)
{
    std::uint64_t low = first;
    std::uint64_t high = end;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        seekRecord(middle);
        if (m_time < time)
            low = middle + 1;
        else
            high = middle;
    }
    if (!seekRecord(low))
        return;
    // The test against first keeps a time before all records on the first one, where low - 1 would
    // wrap for record 0.
    if (time < m_time && low > first)
        seekRecord(low - 1);
}

void MappedLogView::seekTime(std::int64_t time)
{
    ITLogFile& file = *m_file;
    const std::uint64_t count = file.recordCount();
    // Only a view standing on the first record is surely there: records before any other may
    // share its time, and past the end the last record, whose time is the end time, is still
    // to be found.
    if (m_index == 0 && m_index < count && m_record && time == m_time)
        return;
    if (count <= 1) {
        seekRecord(0);
        return;
    }
    const std::vector<std::int64_t>& index = file.timeIndex();
    const std::uint64_t step = file.indexStep();
    std::uint64_t first = 0;
    std::uint64_t end = count;
    if (!index.empty()) {
        const std::uint64_t entries = index.size();
        // Capped because the records behind the last entry, and the position past the end, have no
        // entry of their own.
        const std::uint64_t current = std::min<std::uint64_t>(m_index / step, entries - 1);
        // A time equal to the current one searches back too: earlier records may share it.
        const bool backwards = time <= m_time;
        // The current position halves the work: going back only entries up to the current one can
        // match, going forward only those from it on.
        const auto from = index.begin() + static_cast<std::ptrdiff_t>(backwards ? 0 : current);
        const auto to = index.begin() + static_cast<std::ptrdiff_t>(backwards ? current + 1 : entries);
        const auto found = std::lower_bound(from, to, time);
        if (found != to) {
            const auto entry = static_cast<std::uint64_t>(found - index.begin());
            // The entry before the one found is still earlier than the time, so the answer lies
            // from its record on. With step 2 and entry 5, records 8 to 11 are searched, which
            // include record 10 of the entry itself.
            first = entry == 0 ? 0 : (entry - 1) * step;
            end = std::min(first + 2 * step, count);
        } else if (backwards) {
            // Between the current entry's record and the current record.
            first = step * current;
            end = std::min(m_index + 1, count);
        } else {
            // Later than every entry, so only the tail is left: with 20000 records and step 2,
            // records 16382 to 19999.
            first = step * (entries - 1);
            end = count;
        }
    } else if (time <= m_time) {
        end = std::min(m_index + 1, count);
    } else {
        // Past the end this makes first equal to end, and searchTime stays past the end without
        // bisecting.
        first = std::min(m_index, count);
    }
    searchTime(time, first, end);
}

} // namespace vlx
