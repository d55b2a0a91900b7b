#include "link/display_driverv1.h"

#include "link/display_clock.h"

#include "ports/display_displayporttcp.h"
#include "ports/display_libusbport.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Display {

namespace {

// The largest download any display may announce: the data length is a 32-bit field.
constexpr std::uint64_t LargestDownload = std::uint64_t{1} << 32;

Error failed(const wchar_t* text)
{
    return Error{Error::Failed, kelm::translate(text)};
}

Error nothingToDownload()
{
    return Error{Error::NoData, kelm::translate(L"Nothing to download")};
}

Error announcedTooMuch()
{
    return Error{Error::DeviceReadError,
                 kelm::translate(L"Error reading from device (%0)")
                     .arg(kelm::translate(L"the display announced more data than it sends"))};
}

// Puts the port's time-out back, however the exchange in between ended.
class TimeoutRestore
{
public:
    TimeoutRestore(kelm::PortBase& port, std::uint32_t ms) : m_port(port), m_previous(port.lockedTimeout())
    {
        m_port.lockedSetTimeout(ms);
    }
    ~TimeoutRestore() { m_port.lockedSetTimeout(m_previous); }
    TimeoutRestore(const TimeoutRestore&) = delete;
    TimeoutRestore& operator=(const TimeoutRestore&) = delete;

private:
    kelm::PortBase& m_port;
    std::uint32_t m_previous;
};

} // namespace

DriverV1::DriverV1(kelm::RefCountedGuardedPtr<kelm::PortBase> port, DriverInfoPtr driverInfo)
    : Driver(std::move(driverInfo)), m_port(std::move(port))
{
}

DriverV1::~DriverV1() = default;

// ---- sending and receiving ------------------------------------------------------------

Error DriverV1::sendFailure() const
{
    const kelm::String reason = m_port->failureText();
    if (reason.isEmpty())
        return Error{Error::DeviceWriteError, {}};
    return Error{Error::DeviceWriteError, kelm::translate(L"Error writing to device (%0)").arg(reason)};
}

Error DriverV1::receiveFailure() const
{
    const kelm::String reason = m_port->failureText();
    if (reason.isEmpty())
        return Error{Error::DeviceReadError, {}};
    return Error{Error::DeviceReadError, kelm::translate(L"Error reading from device (%0)").arg(reason)};
}

Error DriverV1::sendCommand()
{
    if (!m_port)
        return Error{Error::DriverNotOpen, {}};
    return m_port->lockedWrite(m_buffer).isEmpty() ? Error{} : sendFailure();
}

Error DriverV1::sendRecord(const CommandRecord& record)
{
    m_buffer.assign(record.begin(), record.end());
    return sendCommand();
}

Error DriverV1::receive(void* place, std::uint32_t count)
{
    if (!m_port)
        return Error{Error::DriverNotOpen, {}};
    kelm::PortCanRunCheckerAlways always;
    std::uint32_t received = 0;
    const kelm::PortStatus status = m_port->lockedRead(place, count, &received, always);
    // A port that reports success for fewer bytes has still not delivered them.
    return status.isEmpty() && received == count ? Error{} : receiveFailure();
}

bool DriverV1::answersDeviceInfo() const
{
    return !driverInfo() || driverInfo()->hasDeviceInfoCommand();
}

// ---- commands without data ------------------------------------------------------------

Error DriverV1::programClock()
{
    CommandRecord record = commandRecord(CommandCode::ProgramClock);
    const std::array<std::uint8_t, ClockFieldCount> clock = toClockBcd(localClockFields());
    std::copy(clock.begin(), clock.end(), record.begin() + RecordParameterOffset);
    return sendRecord(record);
}

Error DriverV1::eraseLog()
{
    return sendRecord(commandRecord(CommandCode::EraseLog));
}

Error DriverV1::eraseOriginalSetup()
{
    return sendRecord(commandRecord(CommandCode::EraseOriginalSetup));
}

Error DriverV1::command6(double value)
{
    CommandRecord record = commandRecord(CommandCode::Command6);
    std::memcpy(record.data() + RecordParameterOffset, &value, sizeof value);
    return sendRecord(record);
}

Error DriverV1::command5()
{
    return sendRecord(commandRecord(CommandCode::Command5));
}

Error DriverV1::command13()
{
    return sendRecord(commandRecord(CommandCode::Command13));
}

Error DriverV1::command4(std::int32_t value)
{
    CommandRecord record = commandRecord(CommandCode::Command4);
    putUint32(record, RecordParameterOffset, static_cast<std::uint32_t>(value));
    return sendRecord(record);
}

Error DriverV1::command24(std::int32_t value)
{
    CommandRecord record = commandRecord(CommandCode::Command24);
    putUint32(record, RecordParameterOffset, static_cast<std::uint32_t>(value));
    return sendRecord(record);
}

Error DriverV1::command25()
{
    return sendRecord(commandRecord(CommandCode::Command25));
}

// ---- uploads --------------------------------------------------------------------------

Error DriverV1::uploadSetup(const StreamPtr& stream)
{
    const bool carriesLength = driverInfo() && driverInfo()->sendsTransferLength();
    return upload(commandRecord(CommandCode::UploadSetup), stream,
                  carriesLength ? HeaderPatch::SetupLength : HeaderPatch::None);
}

Error DriverV1::uploadFirmware(const StreamPtr& stream)
{
    CommandRecord record = commandRecord(CommandCode::UploadFirmware);
    if (stream)
        putFirmwareFields(record, parseFirmwareFileName(stream->name()));
    return upload(record, stream, HeaderPatch::None);
}

Error DriverV1::uploadOriginalSetup(const StreamPtr& stream)
{
    return upload(commandRecord(CommandCode::UploadOriginalSetup), stream, HeaderPatch::LeadingLength);
}

Error DriverV1::uploadLoggerSetup(const StreamPtr& stream)
{
    return upload(commandRecord(CommandCode::UploadLoggerSetup), stream, HeaderPatch::LeadingLength);
}

Error DriverV1::uploadTrackDb(const StreamPtr& stream)
{
    return upload(commandRecord(CommandCode::UploadTrackDb), stream, HeaderPatch::None);
}

Error DriverV1::upload(CommandRecord record, const StreamPtr& stream, HeaderPatch patch)
{
    if (!stream)
        return Error{Error::Failed, {}};
    const std::int64_t size = std::max<std::int64_t>(stream->size(), 0);
    const std::uint64_t toSend = static_cast<std::uint64_t>(std::max<std::int64_t>(stream->remaining(), 0));
    const std::uint64_t lengthField = uploadLengthField(static_cast<std::uint64_t>(size));
    if (lengthField > std::numeric_limits<std::uint32_t>::max())
        return failed(L"The file is too large to be sent to the display");
    // The patch writes into the first chunk: one too short for it is refused before anything
    // goes, so the display is never left with half a transfer.
    const std::size_t firstChunk = static_cast<std::size_t>(std::min<std::uint64_t>(toSend, BlockSize));
    const std::size_t patchEnd = patch == HeaderPatch::SetupLength     ? SetupLengthPatchEnd
                                 : patch == HeaderPatch::LeadingLength ? LeadingLengthPatchEnd
                                                                       : 0;
    if (firstChunk < patchEnd)
        return failed(L"The file is too short to be sent to the display");

    putUint32(record, RecordLengthOffset, static_cast<std::uint32_t>(lengthField));
    if (Error error = sendRecord(record); !error.succeeded())
        return error;

    const auto sizeField = static_cast<std::uint32_t>(size);
    std::uint64_t left = toSend;
    bool first = true;
    // Counted here, not from the stream: a stream closed meanwhile has nothing remaining, and
    // must end the upload with its read's code 1 rather than as a finished transfer.
    while (left > 0) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, BlockSize));
        m_buffer.resize(chunk);
        if (Error error = stream->read(m_buffer.data(), chunk); !error.succeeded())
            return error;
        if (first) {
            if (patch == HeaderPatch::SetupLength)
                putUint32(m_buffer, SetupLengthPatchOffset, sizeField);
            else if (patch == HeaderPatch::LeadingLength)
                putUint32(m_buffer, 0, sizeField);
            first = false;
        }
        if (Error error = sendCommand(); !error.succeeded())
            return error;
        left -= chunk;
    }
    if (lengthField > static_cast<std::uint64_t>(size)) {
        m_buffer.assign(static_cast<std::size_t>(lengthField - static_cast<std::uint64_t>(size)), 0);
        return sendCommand();
    }
    return {};
}

// ---- downloads ------------------------------------------------------------------------

Error DriverV1::downloadOriginalSetup(const StreamPtr& stream)
{
    return download(commandRecord(CommandCode::DownloadOriginalSetup), stream, LengthSource::LeadingLength);
}

Error DriverV1::downloadAppletLog(const StreamPtr& stream, AppletLogDownload kind)
{
    const bool lengthInFirstBlock = kind == AppletLogDownload::LengthInFirstBlock;
    return download(commandRecord(CommandCode::DownloadAppletLog, lengthInFirstBlock ? AppletLogLengthSelector : 0),
                    stream, lengthInFirstBlock ? LengthSource::AppletLength : LengthSource::Blocks);
}

Error DriverV1::downloadTrackDb(const StreamPtr& stream)
{
    return download(commandRecord(CommandCode::DownloadTrackDb), stream, LengthSource::Blocks);
}

Error DriverV1::download(const CommandRecord& record, const StreamPtr& stream, LengthSource source)
{
    if (!stream)
        return Error{Error::Failed, {}};
    if (Error error = sendRecord(record); !error.succeeded())
        return error;

    std::array<std::uint8_t, 4> countBytes{};
    if (!receive(countBytes.data(), countBytes.size()).succeeded())
        return nothingToDownload();
    const std::uint32_t blocks = readUint32(countBytes, 0);
    if (blocks == 0)
        return nothingToDownload();
    const std::uint64_t total = std::uint64_t{blocks} * BlockSize;
    if (total > LargestDownload)
        return announcedTooMuch();

    m_buffer.assign(BlockSize, 0);
    if (Error error = receive(m_buffer.data(), BlockSize); !error.succeeded())
        return error;
    std::uint64_t length = total;
    if (source == LengthSource::LeadingLength) {
        length = readUint32(m_buffer, 0);
        std::copy(StorageFileMagic.begin(), StorageFileMagic.end(), m_buffer.begin());
    } else if (source == LengthSource::AppletLength) {
        length = readUint32(m_buffer, AppletLogLengthOffset);
    }
    // Announced bytes beyond the blocks would never come: the file would be short of what
    // the display claimed, and reported whole.
    if (length > total)
        return announcedTooMuch();

    stream->setSize(static_cast<std::int64_t>(length));
    std::uint64_t missing = length;
    for (std::uint32_t block = 0; block < blocks; ++block) {
        if (block > 0) {
            if (Error error = receive(m_buffer.data(), BlockSize); !error.succeeded())
                return error;
        }
        const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(missing, BlockSize));
        if (part > 0) {
            if (Error error = stream->write(m_buffer.data(), part); !error.succeeded())
                return error;
            missing -= part;
        }
    }
    return {};
}

// ---- answers --------------------------------------------------------------------------

Error DriverV1::exchangeDeviceInfo(DeviceInfoRecord& record)
{
    record = unfilledDeviceInfoRecord();
    if (!answersDeviceInfo())
        return {};
    if (Error error = sendRecord(commandRecord(CommandCode::DeviceInformation)); !error.succeeded())
        return error;
    std::array<std::uint8_t, 2> lengthBytes{};
    if (Error error = receive(lengthBytes.data(), lengthBytes.size()); !error.succeeded())
        return error;
    const std::uint16_t length = readUint16(lengthBytes, 0);
    if (length == 0)
        return {};
    const auto kept = static_cast<std::uint32_t>(std::min<std::size_t>(length, DeviceInfoRecordSize));
    if (Error error = receive(record.data(), kept); !error.succeeded())
        return error;
    // The rest of a longer answer is read and dropped, so the next exchange starts at a
    // record boundary.
    std::uint32_t extra = length - kept;
    while (extra > 0) {
        const auto part = static_cast<std::uint32_t>(std::min<std::size_t>(extra, BlockSize));
        m_buffer.resize(part);
        if (Error error = receive(m_buffer.data(), part); !error.succeeded())
            return error;
        extra -= part;
    }
    return {};
}

std::tuple<Error, DeviceInfo> DriverV1::getDeviceInfo()
{
    DeviceInfoRecord record{};
    const Error error = exchangeDeviceInfo(record);
    DeviceInfo info = deviceInfoFromRecord(record);
    info.driverInfo = driverInfo();
    return {error, info};
}

Error DriverV1::waitForDeviceReady()
{
    if (!m_port)
        return Error{Error::DriverNotOpen, {}};
    const TimeoutRestore restore(*m_port, m_deviceWaitMs);
    return std::get<0>(getDeviceInfo());
}

Error DriverV1::exchangeLogDirectory(LogRunList& runs)
{
    if (Error error = sendRecord(commandRecord(CommandCode::LogDirectory)); !error.succeeded())
        return error;
    std::array<std::uint8_t, 2> countBytes{};
    if (Error error = receive(countBytes.data(), countBytes.size()); !error.succeeded())
        return error;
    const std::uint16_t count = readUint16(countBytes, 0);
    LogRunEntry entry{};
    for (std::uint16_t i = 0; i < count; ++i) {
        if (Error error = receive(entry.data(), entry.size()); !error.succeeded())
            return error;
        runs.push_back(logRunFromEntry(entry));
    }
    return {};
}

std::tuple<Error, std::int32_t> DriverV1::logRunCount()
{
    LogRunList runs;
    const Error error = exchangeLogDirectory(runs);
    return {error, static_cast<std::int32_t>(runs.size())};
}

std::tuple<Error, std::shared_ptr<LogRunList>> DriverV1::readLogDirectory()
{
    auto runs = std::make_shared<LogRunList>();
    const Error error = exchangeLogDirectory(*runs);
    return {error, runs};
}

std::tuple<Error, std::string> DriverV1::getBootCodeVersion()
{
    if (Error error = sendRecord(commandRecord(CommandCode::BootCodeVersion)); !error.succeeded())
        return {error, std::string()};
    m_buffer.assign(BootCodeVersionSize, 0);
    if (Error error = receive(m_buffer.data(), BootCodeVersionSize); !error.succeeded())
        return {error, std::string()};
    return {Error{}, std::string(m_buffer.begin(), m_buffer.end())};
}

// ---- opening --------------------------------------------------------------------------

std::pair<Error, DriverPtr> openLibUsbDriver(struct usb_device* device, DriverInfoPtr driverInfo,
                                             kelm::LibUsbBackend& backend)
{
    auto port = kelm::makePort<kelm::LibUsbPort>(backend);
    port->setReadEndpoint();
    port->setWriteEndpoint();
    port->lockedSetTimeout(UsbExchangeTimeoutMs);
    if (!port->open(device).isEmpty())
        return {failed(L"Failed to open libusb port"), nullptr};
    return {Error{}, std::make_shared<DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), std::move(driverInfo))};
}

std::pair<Error, DriverPtr> openEthernetDriver(const kelm::EthernetPresenceInfo& presence, DriverInfoPtr driverInfo)
{
    if (presence.tcpPort() == 0)
        return {failed(L"Transport layer protocol not supported"), nullptr};
    auto port = kelm::makePort<DisplayPortTCP>(presence);
    if (!port->lockedStatus().isEmpty())
        return {failed(L"Failed to open ethernet port"), nullptr};
    return {Error{}, std::make_shared<DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), std::move(driverInfo))};
}

} // namespace Display
