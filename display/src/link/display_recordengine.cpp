/*
 * Plays the display's end of the command-record protocol on bytes cut up in any way. feed
 * alternates between two states, filling a 20-byte record and counting down a data phase, and
 * keeps its place between calls. A completed record goes through takeRecord to onRecord, which
 * either starts a data phase, appends to the answer, or reports the code as unhandled. The owner
 * calls feed, then takeAnswer to collect what is to be sent back.
 */
#include "link/display_recordengine.h"

#include <algorithm>
#include <array>

namespace Display {

namespace {

constexpr std::uint16_t SimulatedBoardSerial = 1234;
constexpr std::uint32_t SimulatedPageSize = 2048;
constexpr const char* SimulatedBootVersion = "01B01";

bool announcesData(std::uint8_t code)
{
    switch (code) {
    case 0:
    case CommandCode::UploadFirmware:
    case CommandCode::UploadSetup:
    case CommandCode::UploadOriginalSetup:
    case CommandCode::DownloadOriginalSetup:
    case CommandCode::EraseOriginalSetup:
    case CommandCode::UploadLoggerSetup:
    case CommandCode::UploadTrackDb:
        return true;
    default:
        return false;
    }
}

// True keeps the record out of the unhandled count although no bytes are sent back, so a driver
// that reads after such a record gets nothing.
bool takenWithoutAnswer(std::uint8_t code)
{
    switch (code) {
    case CommandCode::ProgramClock:
    case CommandCode::Command4:
    case CommandCode::Command5:
    case CommandCode::Command6:
    case 7:
    case CommandCode::EraseLog:
    case 12:
    case CommandCode::Command13:
    case CommandCode::DownloadAppletLog:
    case CommandCode::DownloadTrackDb:
    case CommandCode::Command24:
    case CommandCode::Command25:
        return true;
    default:
        return false;
    }
}

} // namespace

DisplayRecordEngine::DisplayRecordEngine(const DeviceInfoRecord& deviceInfo) : m_deviceInfo(deviceInfo) {}

DisplayRecordEngine::~DisplayRecordEngine() = default;

// A chunk may end anywhere. A record announcing 300 bytes, fed in chunks of 128, uses 20 bytes of
// the first chunk and leaves 300 - 108 = 192 to skip, then 64, and the third chunk's 64 end the
// phase.
std::size_t DisplayRecordEngine::feed(std::span<const std::uint8_t> bytes)
{
    const std::uint64_t unhandledBefore = m_unhandled;
    while (!bytes.empty()) {
        if (m_dataToSkip > 0) {
            // The minimum is taken in 64 bits, so a large announced length is not truncated before
            // the comparison; the result fits since it is at most the chunk size.
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(m_dataToSkip, bytes.size()));
            // Lowered before onData, so an override that asks dataToSkip sees what is left after
            // these bytes.
            m_dataToSkip -= count;
            onData(bytes.first(count));
            bytes = bytes.subspan(count);
            if (m_dataToSkip == 0)
                onDataEnd();
            continue;
        }
        const std::size_t count = std::min(CommandRecordSize - m_recordFill, bytes.size());
        std::copy_n(bytes.begin(), count, m_record.begin() + static_cast<std::ptrdiff_t>(m_recordFill));
        m_recordFill += count;
        bytes = bytes.subspan(count);
        if (m_recordFill == CommandRecordSize)
            takeRecord();
    }
    // The difference, not the running total, so a record refused in an earlier call is not
    // reported again.
    return static_cast<std::size_t>(m_unhandled - unhandledBefore);
}

void DisplayRecordEngine::takeRecord()
{
    // The fill and the record count are updated before the hook runs, so an override sees an empty
    // buffer and a count that includes this record.
    m_recordFill = 0;
    ++m_records;
    if (!onRecord(m_record))
        ++m_unhandled;
}

// The record counters and the device information stay as well; they span connections.
void DisplayRecordEngine::reset()
{
    m_recordFill = 0;
    m_dataToSkip = 0;
}

std::vector<std::uint8_t> DisplayRecordEngine::takeAnswer()
{
    std::vector<std::uint8_t> answer;
    // The swap leaves the member empty, so the same bytes are not handed out twice.
    answer.swap(m_answer);
    return answer;
}

bool DisplayRecordEngine::onRecord(const CommandRecord& record)
{
    const std::uint8_t code = record[0];
    if (announcesData(code)) {
        startDataPhase(recordLength(record));
        return true;
    }
    switch (code) {
    case CommandCode::LogDirectory: {
        const std::array<std::uint8_t, 2> empty{};
        appendAnswer(empty);
        return true;
    }
    case CommandCode::DeviceInformation: {
        std::array<std::uint8_t, 2> length{};
        putUint16(length, 0, static_cast<std::uint16_t>(DeviceInfoRecordSize));
        appendAnswer(length);
        appendAnswer(m_deviceInfo);
        return true;
    }
    case CommandCode::BootCodeVersion:
        // Cut from the same record that code 14 sends, so setDeviceInfo changes both answers
        // together.
        appendAnswer(std::span<const std::uint8_t>(m_deviceInfo).subspan(DeviceInfoBootOffset, DeviceInfoBootSize));
        return true;
    default:
        return takenWithoutAnswer(code);
    }
}

void DisplayRecordEngine::onData(std::span<const std::uint8_t>) {}

void DisplayRecordEngine::onDataEnd() {}

// feed reports the end only after consuming data bytes, so a phase of length 0 has to be ended
// here or onDataEnd would not be called for it.
void DisplayRecordEngine::startDataPhase(std::uint64_t length)
{
    m_dataToSkip = length;
    if (length == 0)
        onDataEnd();
}

void DisplayRecordEngine::appendAnswer(std::span<const std::uint8_t> bytes)
{
    m_answer.insert(m_answer.end(), bytes.begin(), bytes.end());
}

void DisplayRecordEngine::appendAnswer(std::string_view bytes)
{
    m_answer.insert(m_answer.end(), bytes.begin(), bytes.end());
}

DeviceInfoRecord simulatedDeviceInfo(std::string_view model, std::string_view version)
{
    DeviceInfo info;
    info.serial = SimulatedBoardSerial;
    info.pageSize = SimulatedPageSize;
    info.bootVersion = SimulatedBootVersion;
    info.firmware = firmwareText(model, version);
    return deviceInfoRecord(info);
}

} // namespace Display

FakeDisplayEngine::FakeDisplayEngine()
    : Display::DisplayRecordEngine(Display::simulatedDeviceInfo(Display::SimulatedModelName, Version))
{
}
