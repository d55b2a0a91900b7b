// The byte-stream port to a display on USB: finds the displays on the buses, opens one (first
// configuration, interface 0) and moves bytes with bulk transfers. Every library call goes
// through a LibUsbBackend; the system's is the default.
#pragma once

#include "ports/display_libusbbackend.h"
#include "ports/display_portbase.h"

#include "base/kelm_exception.h"

#include <cstdint>
#include <vector>

namespace kelm {

// The vendor id of the displays; a device of another vendor is one when its manufacturer text
// is exactly LibUsbManufacturer.
inline constexpr std::uint16_t LibUsbDisplayVendorId = 0x1B5E;
inline constexpr const wchar_t* LibUsbManufacturer = L"KELM Ltd.";

// One display found on the buses.
struct LibUsbDeviceRecord
{
    struct usb_device* device = nullptr;   // the bus list's entry, as open takes it
    String product;                 // the product string descriptor
    String fileName;                // the library's device file name
    String serial;                  // the serial-number string; empty when none or unreadable
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// What enumerate throws, with its translated text.
KELM_DECLARE_EXCEPTION(LibUsbEnumException, Exception);

class LibUsbPort : public PortBase
{
public:
    static constexpr std::uint32_t DefaultTimeoutMs = 100;
    static constexpr std::uint8_t DefaultReadEndpoint = 0x81;
    static constexpr std::uint8_t DefaultWriteEndpoint = 0x02;
    static constexpr std::uint8_t SecondReadEndpoint = 0x82;
    static constexpr std::uint8_t SecondWriteEndpoint = 0x01;

    // A closed port; the library is initialised on the first port or enumeration.
    explicit LibUsbPort(LibUsbBackend& backend = systemLibUsbBackend(), ClockSource& clock = systemClockSource());
    ~LibUsbPort() override;

    // The displays on the buses, in bus and device order. A device that cannot be opened, or
    // whose strings cannot be read, is left out. Throws LibUsbEnumException when the library is
    // missing ("Libusb driver is not installed") or cannot list the buses ("Libusb driver did
    // not initialize").
    static std::vector<LibUsbDeviceRecord> enumerate(LibUsbBackend& backend = systemLibUsbBackend());

    // OpenFailed when the device cannot be opened (or has left the bus list since it was
    // enumerated), IoError when interface 0 cannot be claimed; the port is then closed.
    PortStatus open(const LibUsbDeviceRecord& record);
    PortStatus open(struct usb_device* device);
    // Clears the read endpoint's halt state and closes the device.
    void close();

    // The second endpoint pair, 0x82 in and 0x01 out, for the displays that use it.
    void setReadEndpoint();
    void setWriteEndpoint();

    bool isOpen() const override;
    PortStatus status() override;
    // USB has no receive queue to ask: available is always 0.
    PortStatus poll(std::uint32_t& available) override;
    void flush() override;
    PortStatus read(void* data, std::uint32_t length, std::uint32_t* received, PortCanRunChecker& checker) override;
    PortStatus write(const void* data, std::uint32_t length, std::uint32_t* sent) override;
    double byteTimeMs() const override { return 5.0; }
    PortStatus setTimeout(std::uint32_t ms) override;
    std::uint32_t timeout() const override;
    String failureText() const override { return m_failure.text(); }

    std::uint8_t readEndpoint() const;
    std::uint8_t writeEndpoint() const;

private:
    PortStatus openListed(struct usb_device* device, const LibUsbDeviceRecord* record);

    LibUsbBackend* m_backend;
    usb_dev_handle* m_handle = nullptr;   // null when closed
    std::uint32_t m_timeoutMs = DefaultTimeoutMs;
    std::uint8_t m_readEndpoint = DefaultReadEndpoint;
    std::uint8_t m_writeEndpoint = DefaultWriteEndpoint;
    PortFailureReason m_failure;
};

} // namespace kelm
