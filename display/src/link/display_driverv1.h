// The driver of the displays reached over a byte-stream port (the USB bulk link, a TCP
// connection, a simulated display): it speaks the command-record protocol of
// link/display_commandrecord.h. Every exchange is one record and its data phase; the first
// failure ends the operation and nothing is retried, since the display may already hold part
// of the data. Link failures never throw: a failed send is code 4, a failed or timed-out
// receive code 3, each with the port's reason in its message when the port knows one.
#pragma once

#include "link/display_commandrecord.h"
#include "link/display_driver.h"

#include "ports/display_ethernetpresence.h"
#include "ports/display_libusbbackend.h"
#include "ports/display_portbase.h"

#include "core/kelm_rcobject.h"

#include <cstdint>
#include <utility>
#include <vector>

struct usb_device;

namespace Display {

class DriverV1 final : public Driver
{
public:
    // How long waitForDeviceReady waits for the display's answer.
    static constexpr std::uint32_t DefaultDeviceWaitMs = 120000;

    // Over an open port, shared with whoever else holds it.
    DriverV1(kelm::RefCountedGuardedPtr<kelm::PortBase> port, DriverInfoPtr driverInfo);
    ~DriverV1() override;

    Error programClock() override;
    Error eraseLog() override;
    Error eraseOriginalSetup() override;
    Error uploadSetup(const StreamPtr& stream) override;
    Error uploadFirmware(const StreamPtr& stream) override;
    Error uploadOriginalSetup(const StreamPtr& stream) override;
    Error uploadLoggerSetup(const StreamPtr& stream) override;
    // Code 8 "Nothing to download" when the display announces no block or does not answer.
    Error downloadOriginalSetup(const StreamPtr& stream) override;
    Error downloadAppletLog(const StreamPtr& stream, AppletLogDownload kind) override;
    Error uploadTrackDb(const StreamPtr& stream) override;
    Error downloadTrackDb(const StreamPtr& stream) override;
    Error command6(double value) override;
    Error command5() override;
    Error command13() override;
    Error command4(std::int32_t value) override;
    Error command24(std::int32_t value) override;
    Error command25() override;
    // One device-information exchange with the port's time-out set to the device wait; the
    // time-out is put back afterwards in every case.
    Error waitForDeviceReady() override;
    // Sends nothing, and succeeds, for a model without the command.
    std::tuple<Error, DeviceInfo> getDeviceInfo() override;
    std::tuple<Error, std::int32_t> logRunCount() override;
    std::tuple<Error, std::shared_ptr<LogRunList>> readLogDirectory() override;
    std::tuple<Error, std::string> getBootCodeVersion() override;

    void setDeviceWaitMs(std::uint32_t ms) { m_deviceWaitMs = ms; }
    std::uint32_t deviceWaitMs() const { return m_deviceWaitMs; }
    const kelm::RefCountedGuardedPtr<kelm::PortBase>& port() const { return m_port; }

private:
    enum class HeaderPatch
    {
        None,
        SetupLength,     // bytes 10-13, for models whose binaries carry their length
        LeadingLength,   // bytes 0-3
    };
    enum class LengthSource
    {
        Blocks,           // N * 2048
        LeadingLength,    // bytes 0-3 of the first block, which become "OBSI" again
        AppletLength,     // bytes 40-43 of the first block
    };

    Error sendCommand();
    Error sendRecord(const CommandRecord& record);
    Error receive(void* place, std::uint32_t count);
    Error sendFailure() const;
    Error receiveFailure() const;
    Error upload(CommandRecord record, const StreamPtr& stream, HeaderPatch patch);
    Error download(const CommandRecord& record, const StreamPtr& stream, LengthSource source);
    Error exchangeDeviceInfo(DeviceInfoRecord& record);
    Error exchangeLogDirectory(LogRunList& runs);
    bool answersDeviceInfo() const;

    kelm::RefCountedGuardedPtr<kelm::PortBase> m_port;
    // Every record, chunk and answer passes through this one buffer.
    std::vector<std::uint8_t> m_buffer;
    std::uint32_t m_deviceWaitMs = DefaultDeviceWaitMs;
};

inline constexpr std::uint32_t UsbExchangeTimeoutMs = 15000;

// A driver on the USB display: bulk endpoints 0x82 in and 0x01 out, 15000 ms per exchange.
// Code 2 "Failed to open libusb port" and no driver when the device does not open.
std::pair<Error, DriverPtr> openLibUsbDriver(struct usb_device* device, DriverInfoPtr driverInfo,
                                             kelm::LibUsbBackend& backend = kelm::systemLibUsbBackend());
// A driver on a TCP connection to the display of a discovery answer. Code 2 "Transport layer
// protocol not supported", without a connection attempt, when the answer announced TCP port
// 0; code 2 "Failed to open ethernet port" when the connection fails.
std::pair<Error, DriverPtr> openEthernetDriver(const kelm::EthernetPresenceInfo& presence, DriverInfoPtr driverInfo);

} // namespace Display
