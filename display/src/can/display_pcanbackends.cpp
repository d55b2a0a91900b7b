/*
 * Implements the two backends of a PEAK port. LibraryBackend calls PCAN-Basic through a table of
 * function pointers, picks classic or FD calls when it opens, and sleeps on event descriptors when
 * the receive queue is empty. SocketCanBackend maps the channel handle to a kernel interface and
 * leaves the traffic to SocketCanChannel. In both, open closes the earlier channel before it looks
 * at the new one, so a failed open leaves the port closed. The factories at the end are how other
 * code gets either.
 */
#include "can/display_pcanbackends.h"

#include "can/display_canfdtiming.h"
#include "can/display_socketcanchannel.h"

#include "base/kelm_codepage.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kelm {

namespace {

constexpr std::uint8_t KindBits = PcanMessageType::Remote | PcanMessageType::Extended;

template <class... Args>
void logInfo(const Args&... args)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Info, args...);
}

CanStatus invalidChannel()
{
    logInfo("PCanPort open: channel is invalid.");
    return PcanStatus::IllParamVal;
}

// A text the library wrote into a zeroed buffer, up to its NUL or the buffer's end.
std::string bufferText(const char* buffer, std::size_t size)
{
    return std::string(buffer, strnlen(buffer, size));
}

// The library's texts are read in the ANSI code page, not as UTF-8.
String ansiText(const std::string& text)
{
    return String(AnsiToWide(text.data(), text.size()));
}

// Remote takes precedence over Extended: type 0x03 keeps the id under the extended mask, yet the
// kind becomes Remote.
void setFrameKind(CanPortFrame& frame, std::uint32_t id, std::uint8_t type)
{
    const bool extended = (type & PcanMessageType::Extended) != 0;
    frame.id = id & (extended ? CanExtendedIdMask : CanStandardIdMask);
    if ((type & PcanMessageType::Remote) != 0)
        frame.kind = CanFrameKind::Remote;
    else
        frame.kind = extended ? CanFrameKind::Extended : CanFrameKind::Standard;
}

// A channel is open exactly while m_handle is not 0. m_fd records which initialize call opened it,
// and readOnce and write must use the matching family of calls. m_receiveEvent lives as long as
// the object, across every open and close.
class LibraryBackend final : public PCanPort::Backend
{
public:
    // m_pcan is bound through m_library because the parameter has already been moved from. If
    // eventfd fails, m_receiveEvent is -1 and read no longer waits.
    LibraryBackend(std::shared_ptr<const PcanBasicLibrary> library, int channel, MonitoredPort& port)
        : m_library(std::move(library)), m_pcan(m_library->functions), m_channel(channel), m_port(port),
          m_receiveEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    ~LibraryBackend() override
    {
        close();
        if (m_receiveEvent >= 0)
            ::close(m_receiveEvent);
    }

    bool usesLibrary() const override { return true; }
    bool isOpen() const override { return m_handle != 0; }

    CanStatus open(const CanBitTiming& timing) override
    {
        // Handle 0 asks about the library, not a channel, so the version is reported even when the
        // open then fails.
        char version[PcanVersionTextSize] = {};
        if (m_pcan.getValue(0, PcanParameters::ApiVersion, version, sizeof version) == 0) {
            const std::string text = bufferText(version, sizeof version);
            logInfo("PCAN API Version: ", text);
            m_port.recordText(translate(L"API: %0").arg(ansiText(text)), {});
        }
        close();
        if (m_channel < 0)
            return invalidChannel();
        // The negative test has to come first: cast to 16 bits, -1 would turn into the handle
        // 0xFFFF.
        const auto channel = static_cast<PcanHandle>(m_channel);

        std::uint32_t features = 0;
        if (m_pcan.getValue(channel, PcanParameters::ChannelFeatures, &features, sizeof features) == 0) {
            m_port.recordText(translate(L"Feature Flags: %0").argHex(static_cast<std::int64_t>(features)), {});
        } else {
            // A failed query may have left something in the variable. Cleared, the channel is
            // opened as a classic one.
            features = 0;
        }
        const bool fd = (features & PcanFeatureFdCapable) != 0;
        PcanResult result;
        if (fd) {
            // Not const, because the library takes the text as a plain char pointer.
            std::string bitRate = canFdBitRateText(solveCanFdTiming(timing.nominalBitRate, timing.dataBitRate,
                                                                    timing.nominalSamplePoint, timing.dataSamplePoint));
            result = m_pcan.initializeFd(channel, bitRate.data());
        } else {
            // A classic channel takes a register code, not a rate, so the nearest rate in the
            // table is used and the data bit rate is ignored.
            const auto code = static_cast<std::uint16_t>(nearestRate(pcanBitRates(), timing.nominalBitRate).code);
            result = m_pcan.initialize(channel, code, 0, 0, 0);
        }
        logInfo("CAN_Initialize result: ", result);
        // Caution still counts as opened: the text goes to the monitor and the set-up continues.
        // Any other result but Ok returns while m_handle is still 0, so close will not
        // uninitialize a channel that never started.
        if (result == PcanStatus::Caution)
            m_port.recordText(canCautionText(), monitorStatus(PcanStatus::Caution));
        else if (result != PcanStatus::Ok)
            return result;
        m_handle = channel;
        m_fd = fd;

        char driver[PcanVersionTextSize] = {};
        const PcanResult versionResult = m_pcan.getValue(channel, PcanParameters::ChannelVersion, driver, sizeof driver);
        if (versionResult == 0) {
            const std::string text = bufferText(driver, sizeof driver);
            logInfo("PCAN Driver Version: ", text);
            // Only the first line goes to the monitor, while the log above gets the full text.
            // Without a line break, find answers npos and substr keeps everything.
            m_port.recordText(translate(L"Driver: %0").arg(ansiText(text.substr(0, text.find('\n')))), {});
        } else {
            logInfo("CAN_GetValue(PCAN_CHANNEL_VERSION) failed with code: ", versionResult);
        }

        // A wake left from before would cut short the first wait on the new channel.
        drainWake();
        m_pcan.reset(channel);
        // The library hands out its receive event as a descriptor to wait on.
        std::uint32_t receiveDescriptor = 0;
        // Without a library event the value is -1, and waitForFrames then watches only our own
        // event, so a frame that arrives is noticed when the time is up.
        m_libraryEvent = m_pcan.getValue(channel, PcanParameters::ReceiveEvent, &receiveDescriptor,
                                         sizeof receiveDescriptor) == 0
                             ? static_cast<int>(receiveDescriptor)
                             : -1;
        // The results of both settings are ignored: a channel that refuses one is still open.
        std::uint32_t on = 1;
        m_pcan.setValue(channel, PcanParameters::BusOffAutoReset, &on, sizeof on);
        std::uint32_t filter = PcanMessageFilterOpen;
        m_pcan.setValue(channel, PcanParameters::MessageFilter, &filter, sizeof filter);
        return PcanStatus::Ok;
    }

    void close() override
    {
        if (m_handle == 0)
            return;
        // Must come before m_handle is cleared, as it needs the handle. The early return above
        // makes a second close harmless.
        m_pcan.uninitialize(m_handle);
        m_handle = 0;
        m_fd = false;
        m_libraryEvent = -1;
    }

    CanStatus flush() override { return m_pcan.reset(m_handle); }
    CanStatus status() override { return m_pcan.getStatus(m_handle); }

    CanStatus read(CanPortFrame& frame, std::uint64_t& timestamp, int timeoutMs) override
    {
        CanStatus result = readOnce(frame, timestamp);
        // Waits at most once and then tries once more, so a wake can make read answer QrcvEmpty
        // before the time is up. A timeout of 0 never waits; a negative one waits without limit.
        if (result == PcanStatus::QrcvEmpty && timeoutMs != 0 && m_receiveEvent >= 0) {
            waitForFrames(timeoutMs);
            result = readOnce(frame, timestamp);
        }
        return result;
    }

    CanStatus write(const CanPortFrame& frame) override
    {
        if (m_fd) {
            // FD messages carry a length code instead of a byte count. A length without a code is
            // refused before anything is copied.
            const std::optional<std::uint8_t> dlc = canFdDlc(frame.length);
            if (!dlc)
                return PcanStatus::IllParamVal;
            PcanMessageFd message{};
            message.id = frame.id;
            // The cast relies on the CanFrameKind values being the library's type bits, so
            // renumbering that enum would change what is sent.
            message.type = static_cast<std::uint8_t>(frame.kind);
            if (frame.isFd()) {
                message.type |= PcanMessageType::Fd;
                // Looked at only for FD frames: a classic frame on an FD channel goes out without
                // either bit, whatever its flags say.
                if ((frame.flags & CanFrameFlags::BitRateSwitch) != 0)
                    message.type |= PcanMessageType::BitRateSwitch;
            }
            message.dlc = *dlc;
            std::copy_n(frame.data.begin(), frame.length, message.data);
            return m_pcan.writeFd(m_handle, &message);
        }
        // A classic message holds 8 bytes: a longer length would have the library read past it.
        if (frame.length > CanClassicMaxLength)
            return PcanStatus::IllParamVal;
        PcanMessage message{};
        message.id = frame.id;
        message.type = static_cast<std::uint8_t>(frame.kind);
        message.length = frame.length;
        std::copy_n(frame.data.begin(), frame.length, message.data);
        return m_pcan.write(m_handle, &message);
    }

    CanStatus resetBus() override
    {
        if (m_handle == 0)
            return PcanStatus::IllMode;
        // The switch turns the next reset into one of the hardware. It is switched off again
        // afterwards because flush calls the same reset and should only clear the queues.
        std::uint32_t on = 1;
        m_pcan.setValue(m_handle, PcanParameters::HardResetStatus, &on, sizeof on);
        const CanStatus result = m_pcan.reset(m_handle);
        std::uint32_t off = 0;
        m_pcan.setValue(m_handle, PcanParameters::HardResetStatus, &off, sizeof off);
        return result;
    }

    void wakeReader() override
    {
        if (m_receiveEvent < 0)
            return;
        // An eventfd takes exactly 8 bytes and adds them to its counter. The counter stays
        // readable until drained, so a wake sent before the reader starts to wait is not lost, and
        // several wakes merge into one.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_receiveEvent, &one, sizeof one);
    }

    bool isBusOk() override
    {
        std::uint32_t condition = 0;
        return m_pcan.getValue(m_handle, PcanParameters::ChannelCondition, &condition, sizeof condition) == 0 &&
               condition != 0;
    }

private:
    // frame and timestamp are written only when the answer is Ok.
    CanStatus readOnce(CanPortFrame& frame, std::uint64_t& timestamp)
    {
        if (m_fd) {
            PcanMessageFd message{};
            PcanTimestampFd micros = 0;
            const PcanResult result = m_pcan.readFd(m_handle, &message, &micros);
            if (result != PcanStatus::Ok)
                return result;
            // Starts from an empty frame so that no flags or data bytes of the caller's previous
            // frame remain.
            frame = CanPortFrame{};
            setFrameKind(frame, message.id, message.type);
            if ((message.type & PcanMessageType::Fd) != 0)
                frame.flags |= CanFrameFlags::Fd;
            if ((message.type & PcanMessageType::BitRateSwitch) != 0)
                frame.flags |= CanFrameFlags::BitRateSwitch;
            // Above 8 the code is no longer the byte count: in CAN FD, code 9 means 12 bytes and
            // code 13 means 32.
            frame.length = canFdLengthOfDlc(message.dlc);
            std::copy_n(message.data, frame.length, frame.data.begin());
            // Microseconds to nanoseconds, the unit the classic branch below produces too.
            timestamp = micros * 1000;
            return PcanStatus::Ok;
        }
        PcanMessage message{};
        PcanTimestamp time{};
        const PcanResult result = m_pcan.read(m_handle, &message, &time);
        if (result != PcanStatus::Ok)
            return result;
        frame = CanPortFrame{};
        setFrameKind(frame, message.id, message.type & KindBits);
        // Capped at 8 so that the copy stays inside the message's data array, whatever length is
        // reported.
        frame.length = std::min<std::uint8_t>(message.length, CanClassicMaxLength);
        std::copy_n(message.data, frame.length, frame.data.begin());
        // The overflow count is the upper part of the milliseconds: overflow 1 with millis 5 gives
        // 4294967301. It is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. With 2 ms and 500 micros the stamp is 2500000 ns.
        const std::uint64_t millis = (static_cast<std::uint64_t>(time.millisOverflow) << 32) + time.millis;
        timestamp = static_cast<std::uint64_t>(time.micros) * 1000 + millis * 1000000;
        return PcanStatus::Ok;
    }

    // Until the library's event says frames came, a wake arrived, or the time is up.
    void waitForFrames(int timeoutMs)
    {
        pollfd waits[2] = {{m_receiveEvent, POLLIN, 0}, {m_libraryEvent, POLLIN, 0}};
        const int ready = ::poll(waits, m_libraryEvent >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
        // Only our own event is drained; the library's is left alone, and the read that follows
        // fetches the frames.
        if (ready > 0 && (waits[0].revents & POLLIN) != 0)
            drainWake();
    }

    void drainWake()
    {
        std::uint64_t count = 0;
        // One read returns the whole count and sets it to 0, so the next one fails and ends the
        // loop. This depends on EFD_NONBLOCK: a blocking descriptor would hang here.
        while (m_receiveEvent >= 0 && ::read(m_receiveEvent, &count, sizeof count) == sizeof count) {
        }
    }

    // Keeps the library loaded while m_pcan points into it. It must stay declared before m_pcan,
    // because members are initialized in the order of declaration.
    const std::shared_ptr<const PcanBasicLibrary> m_library;
    const PcanBasicFunctions& m_pcan;
    const int m_channel;
    // Not owned: the port must outlive its backend.
    MonitoredPort& m_port;
    PcanHandle m_handle = 0;
    bool m_fd = false;
    // Ours, auto-reset: wakeReader signals it.
    const int m_receiveEvent;
    // The library's; not ours to close.
    int m_libraryEvent = -1;
};

class SocketCanBackend final : public PCanPort::Backend
{
public:
    SocketCanBackend(int channel, MonitoredPort& port) : m_channel(channel), m_port(port) {}

    bool usesLibrary() const override { return false; }
    bool isOpen() const override { return m_can.isOpen(); }

    CanStatus open(const CanBitTiming& timing) override
    {
        close();
        if (m_channel < 0)
            return invalidChannel();
        const std::optional<SocketCanInterface> target = pcanSocketCanInterface(m_channel);
        if (!target)
            return PcanStatus::IllHw;
        // An FD interface is expected to run at exactly the requested rate, a classic one at the
        // table rate that LibraryBackend would have chosen for the same request.
        const std::uint64_t expected =
            target->fdCapable() ? timing.nominalBitRate : nearestRate(pcanBitRates(), timing.nominalBitRate).bitRate;
        return m_can.open(*target, expected, m_port);
    }

    void close() override { m_can.close(); }
    CanStatus flush() override { return m_can.flush(); }
    CanStatus status() override { return m_can.status(); }

    CanStatus read(CanPortFrame& frame, std::uint64_t& timestamp, int timeoutMs) override
    {
        return m_can.read(frame, timestamp, timeoutMs);
    }

    CanStatus write(const CanPortFrame& frame) override { return m_can.write(frame); }

    // Recovery from bus-off is the kernel's (its restart time); what is left here is the
    // queue.
    CanStatus resetBus() override
    {
        if (!m_can.isOpen())
            return PcanStatus::IllMode;
        m_can.flush();
        return PcanStatus::Ok;
    }

    void wakeReader() override { m_can.wakeReader(); }

    bool isBusOk() override
    {
        // Looks the interface up again instead of relying on what open found. BusOff is tested as
        // a bit because the status may carry others.
        const std::optional<SocketCanInterface> target = pcanSocketCanInterface(m_channel);
        return target && target->up && (m_can.status() & PcanStatus::BusOff) == 0;
    }

private:
    const int m_channel;
    MonitoredPort& m_port;
    SocketCanChannel m_can;
};

} // namespace

std::unique_ptr<PCanPort::Backend> makePcanLibraryBackend(std::shared_ptr<const PcanBasicLibrary> library, int channel,
                                                          MonitoredPort& port)
{
    return std::make_unique<LibraryBackend>(std::move(library), channel, port);
}

std::unique_ptr<PCanPort::Backend> makePcanSocketCanBackend(int channel, MonitoredPort& port)
{
    return std::make_unique<SocketCanBackend>(channel, port);
}

std::optional<SocketCanInterface> pcanSocketCanInterface(int handle)
{
    std::vector<SocketCanInterface> candidates;
    int position = 0;
    // Handle 0x53 gives position 2, the third peak_usb interface. With only two present, the size
    // check below answers nullopt.
    if (handle >= PcanUsbFirstHandle && handle < PcanUsbFirstHandle + PcanChannelsPerBus) {
        candidates = socketCanInterfacesOf({"peak_usb"});
        position = handle - PcanUsbFirstHandle;
    } else if (handle >= PcanPciFirstHandle && handle < PcanPciFirstHandle + PcanChannelsPerBus) {
        candidates = socketCanInterfacesOf({"peak_pci", "peak_pciefd"});
        position = handle - PcanPciFirstHandle;
    } else {
        return std::nullopt;
    }
    if (position >= static_cast<int>(candidates.size()))
        return std::nullopt;
    return candidates[static_cast<std::size_t>(position)];
}

} // namespace kelm
