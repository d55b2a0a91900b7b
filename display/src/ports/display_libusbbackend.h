// The libusb-0.1 calls the display USB link makes, as one replaceable table: the system's
// table calls the library, the tests' table plays scripted devices and transfers. The types
// are the library's own (usb.h), so a table of either kind hands the port real bus and device
// records.
#pragma once

#include <cstddef>
#include <string>

struct usb_bus;
struct usb_device;
struct usb_dev_handle;

namespace kelm {

class LibUsbBackend
{
public:
    virtual ~LibUsbBackend() = default;

    // Whether the library is there at all. The system's is linked, so only a test's table
    // can say no.
    virtual bool isPresent() = 0;
    // usb_init, once per process.
    virtual void initialise() = 0;
    // Rebuild the bus list: negative on failure.
    virtual int findBusses() = 0;
    virtual int findDevices() = 0;
    virtual usb_bus* busses() = 0;

    virtual usb_dev_handle* open(struct usb_device* device) = 0;
    virtual int close(usb_dev_handle* handle) = 0;
    // A raw string descriptor; the bytes the device returned, or negative.
    virtual int getStringDescriptor(usb_dev_handle* handle, int index, int language, void* buffer,
                                    std::size_t size) = 0;
    virtual int setConfiguration(usb_dev_handle* handle, int configuration) = 0;
    virtual int claimInterface(usb_dev_handle* handle, int interfaceNumber) = 0;
    // Bytes moved, or negative (an error or the time-out).
    virtual int bulkRead(usb_dev_handle* handle, int endpoint, char* bytes, int size, int timeoutMs) = 0;
    virtual int bulkWrite(usb_dev_handle* handle, int endpoint, const char* bytes, int size, int timeoutMs) = 0;
    virtual int clearHalt(usb_dev_handle* handle, unsigned int endpoint) = 0;
    // The library's text for its last error.
    virtual std::string errorText() = 0;

protected:
    LibUsbBackend() = default;
    LibUsbBackend(const LibUsbBackend&) = default;
    LibUsbBackend& operator=(const LibUsbBackend&) = default;
};

// libusb-0.1 itself, sharing the process-wide initialisation and bus-list lock
// (system/kelm_libusb.h) with the device arrival scan.
LibUsbBackend& systemLibUsbBackend();

} // namespace kelm
