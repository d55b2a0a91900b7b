// ITLog log files: a short header that names the channels, then fixed-size records of one
// 4-byte cell per channel, two of which ("TimeHigh" and "TimeLow") make each record's time.
// The file object checks and describes the file, computes record times, keeps a time index and
// exports a subset of the file; views read the records through memory-mapped windows.
#pragma once

#include "logdata/vlx_logdatachannelinfo.h"

#include "base/kelm_string.h"
#include "core/kelm_criticalsection.h"
#include "system/kelm_filestream.h"
#include "system/kelm_memorymappedfile.h"
#include "units/kelm_units.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlx {

inline constexpr std::uint32_t ITLogVersion = 516;
inline constexpr std::uint16_t ITLogNoChannel = 0xFFFF;
inline constexpr char ITLogMagicLittle[4] = {'L', '-', 'L', 'E'};
inline constexpr char ITLogMagicBig[4] = {'E', 'L', '-', 'L'};

struct ITLogChannelRecord
{
    static constexpr std::int32_t FloatType = 68;
    static constexpr std::int32_t UnsignedType = 4;
    static constexpr std::int32_t NoTime = 0;
    static constexpr std::int32_t TimeHigh = 1;
    static constexpr std::int32_t TimeLow = 2;

    std::string rawText;
    // The name and units of the header record: only the time-channel test reads them.
    std::string name;
    std::string units;
    std::int32_t sampleType = FloatType;
    std::int32_t timeRole = NoTime;
    std::uint8_t sampleSize = 4;
};

struct ITLogHeader
{
    bool isBigEndian = false;
    std::uint32_t version = 0;
    std::uint16_t headerWord = 0;
    std::vector<ITLogChannelRecord> channels;
    std::vector<std::uint8_t> trailer;
    std::uint16_t timeHighIndex = ITLogNoChannel;
    std::uint16_t timeLowIndex = ITLogNoChannel;
};

// The header record's split of a channel text: before the first '[' the name, after it up to
// the next ']' (or the end) the units; both trimmed of white space, and at the end of NULs.
// Without '[' both are empty.
void splitITLogRecordText(const std::string& text, std::string& name, std::string& units);

// The channel information's split: the text cut at every '[' with empty parts dropped; the
// first part trimmed is the name, the second cut at its first ']' and trimmed the units.
// hasUnits tells whether there was a second part.
void splitITLogChannelText(const kelm::String& text, kelm::String& name, kelm::String& units, bool& hasUnits);

// What an export writes: the named channels (with the two time channels) of the records whose
// times, relative to the first record, lie in [start, end].
struct ITLogExportRequest
{
    std::vector<kelm::String> channelNames;
    std::int64_t start = 0;
    std::int64_t end = 0;
    kelm::String outputPath;
};

using ITLogProgress = void (*)(void* userData, double fraction);

class ITLogFile
{
public:
    ITLogFile();
    ~ITLogFile();
    ITLogFile(const ITLogFile&) = delete;
    ITLogFile& operator=(const ITLogFile&) = delete;

    // The units the next open resolves channel units with.
    void setUnitsModel(std::shared_ptr<const kelm::units::UnitsModel> units);

    // Closes, then reads and checks the file. Throws the stream's errors and std::runtime_error
    // "unrecognised file type", "Unrecognised ITLOG version", "Failed to find time channels"
    // and "file has no data".
    bool open(const kelm::String& path);
    // The header and the time-channel values stay until the next open.
    void close();
    bool isOpen() const noexcept { return !m_path.empty(); }

    // Writes the requested channels of the records in the time range to the output path. The
    // records go to a temporary file beside it, renamed into place when every record is
    // written: a cleared keep-going flag answers false and a failed read or write throws, and
    // both delete the temporary file and leave the target as it was. A closed file gives false.
    bool exportSubset(const ITLogExportRequest& request, ITLogProgress progress, void* userData,
                      const std::atomic<bool>& keepGoing);

    // The time of a record, read through the stream.
    std::int64_t recordTime(std::uint64_t record);
    // The time of a record from its bytes.
    std::int64_t timeOfRecord(const std::uint8_t* record) const noexcept;
    std::uint32_t cell(const std::uint8_t* record, std::uint32_t channel) const noexcept;

    // At open: record times at a fixed step; empty (and false) when a time falls.
    bool buildTimeIndex();
    const std::vector<std::int64_t>& timeIndex() const noexcept { return m_timeIndex; }
    std::uint64_t indexStep() const noexcept { return m_indexStep; }

    // A read-only view of size bytes at offset (a multiple of the allocation granularity),
    // after unmapping oldBase; null, with errno, when the system refuses. Throws
    // kelm::WinApiException "Failed to create file mapping for log file" when the file cannot
    // be mapped at all.
    const std::uint8_t* mapWindow(const std::uint8_t* oldBase, std::uint64_t offset, std::uint64_t size);
    void unmapWindow(const std::uint8_t* base, std::uint64_t generation) noexcept;
    // Moves on with every mapping: a view of an older one has nothing to unmap.
    std::uint64_t mappingGeneration() const noexcept { return m_generation; }

    const ITLogHeader& header() const noexcept { return m_header; }
    const std::vector<std::shared_ptr<LogChannelInfo>>& channelInfos() const noexcept { return m_infos; }
    const kelm::String& path() const noexcept { return m_path; }
    std::int64_t dataOffset() const noexcept { return m_dataOffset; }
    std::int64_t fileSize() const noexcept { return m_fileSize; }
    std::uint32_t recordSize() const noexcept { return m_recordSize; }
    std::uint64_t recordCount() const noexcept { return m_recordCount; }
    std::int64_t startTime() const noexcept { return m_startTime; }
    std::int64_t endTime() const noexcept { return m_endTime; }
    bool isBigEndian() const noexcept { return m_header.isBigEndian; }
    std::uint64_t allocationGranularity() const noexcept { return m_granularity; }

private:
    void readHeader();
    void describeChannels();
    std::uint64_t rawTime(std::uint32_t high, std::uint32_t low) const noexcept;
    void closeMapping() noexcept;

    std::unique_ptr<kelm::TFileStream> m_stream;
    kelm::String m_path;
    ITLogHeader m_header;
    std::vector<std::shared_ptr<LogChannelInfo>> m_infos;
    std::shared_ptr<const kelm::units::UnitsModel> m_units;
    std::uint32_t m_timeHighOffset = 0;
    std::uint32_t m_timeLowOffset = 0;
    std::int64_t m_dataOffset = 0;
    std::int64_t m_fileSize = 0;
    std::uint32_t m_recordSize = 0;
    std::uint64_t m_recordCount = 0;
    std::int64_t m_startTime = 0;
    std::int64_t m_endTime = 0;

    std::vector<std::int64_t> m_timeIndex;
    std::uint64_t m_indexStep = 1;
    kelm::CriticalSection m_mappingLock;
    std::unique_ptr<kelm::MemoryMappedFile> m_mapping;
    std::uint64_t m_generation = 0;
    const std::uint64_t m_granularity;
};

// Stands on one record of a file at a time, through a window of up to 1 MiB of whole records.
// Belongs to one thread at a time. Every read of mapped bytes runs guarded: a file that shrinks
// under the window raises kelm::WinApiException "Failed to map view of the log file.".
class MappedLogView
{
public:
    static constexpr std::uint64_t MaxWindow = 1048576;

    MappedLogView() = default;
    ~MappedLogView() { unmap(); }
    MappedLogView(const MappedLogView&) = delete;
    MappedLogView& operator=(const MappedLogView&) = delete;

    // Nothing changes for the file it reads already; else it stands past the last record.
    void attach(ITLogFile& file);
    // False, past the end, for a record at or after the count.
    bool seekRecord(std::uint64_t record);
    // The first record of that time, else the last one before it; record 0 for a time before
    // every record, past the end for a time after the last one.
    void seekTime(std::int64_t time);
    // Bisection over records first .. end - 1.
    void searchTime(std::int64_t time, std::uint64_t first, std::uint64_t end);
    void unmap() noexcept;

    const std::uint8_t* record() const noexcept { return m_record; }
    std::int64_t currentTime() const noexcept { return m_time; }
    std::uint64_t currentIndex() const noexcept { return m_index; }
    std::uint32_t windowSize() const noexcept { return m_windowSize; }
    std::uint64_t windowStart() const noexcept { return m_windowStart; }
    // Whole records of the window from the current one on (0 past the end).
    std::uint64_t recordsInWindow() const noexcept;
    ITLogFile* file() const noexcept { return m_file; }

private:
    ITLogFile* m_file = nullptr;
    const std::uint8_t* m_base = nullptr;
    std::uint64_t m_mapped = 0;
    std::uint64_t m_generation = 0;
    const std::uint8_t* m_record = nullptr;
    std::uint64_t m_windowStart = 0;
    std::uint32_t m_windowSize = 0;
    std::uint64_t m_dataSize = 0;
    std::int64_t m_time = 0;
    std::uint64_t m_index = 0;
};

// The error of a mapped read that faulted: the file shrank under the window.
[[noreturn]] void throwMappedReadFault();

} // namespace vlx
