// A libusb-0.1 table of scripted devices and transfers for the tests, fuzz harnesses and
// benchmarks of the display ports: devices with their descriptors and string descriptors on
// one bus, the results open, claim and clear-halt give, the bulk reads and writes in turn, and
// a journal of every call. One thread at a time.
#pragma once

#include "ports/display_libusbbackend.h"

#include <usb.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace displaytest {

// What a device puts into the caller's buffer for one string descriptor, and the count its
// call returns, which a broken device may set to anything.
struct FakeStringDescriptor
{
    std::vector<std::uint8_t> bytes;
    int returned = 0;
};

// A valid descriptor of the text: length byte, type 3, UTF-16LE characters.
FakeStringDescriptor textDescriptor(std::u16string_view text);
// Descriptor 0: the one language the device speaks.
FakeStringDescriptor languageList(std::uint16_t language = 0x0409);

struct FakeUsbDeviceScript
{
    std::uint16_t vendorId = 0x1B5E;
    std::uint16_t productId = 0x0001;
    std::uint8_t manufacturerIndex = 1;
    std::uint8_t productIndex = 2;
    std::uint8_t serialIndex = 3;
    // By index; a missing index fails with -1. Index 0 is the language list.
    std::map<int, FakeStringDescriptor> strings;
    std::string fileName = "001";
    bool openFails = false;
};

// A device of the given vendor with the usual three texts and a language list.
FakeUsbDeviceScript displayScript(std::uint16_t vendorId, std::u16string_view manufacturer, std::u16string_view product,
                              std::u16string_view serial);

// One bulk read: the bytes handed over (as many as fit) and their count, or a negative result.
struct FakeBulkRead
{
    std::vector<std::uint8_t> bytes;
    int result = 0;

    static FakeBulkRead data(std::vector<std::uint8_t> bytes);
    static FakeBulkRead failure(int result);
};

class FakeLibUsb final : public kelm::LibUsbBackend
{
public:
    FakeLibUsb();
    ~FakeLibUsb() override;
    FakeLibUsb(const FakeLibUsb&) = delete;
    FakeLibUsb& operator=(const FakeLibUsb&) = delete;

    // Appends a device to the bus; the entry stays valid as long as the table.
    struct usb_device* addDevice(const FakeUsbDeviceScript& script);
    // Takes a device off the bus list, as a refresh does when it was unplugged.
    void unplug(struct usb_device* device);

    bool isPresent() override { return present; }
    void initialise() override { ++initialisations; }
    int findBusses() override { return findBussesResult; }
    int findDevices() override { return findDevicesResult; }
    usb_bus* busses() override;
    usb_dev_handle* open(struct usb_device* device) override;
    int close(usb_dev_handle* handle) override;
    int getStringDescriptor(usb_dev_handle* handle, int index, int language, void* buffer,
                            std::size_t size) override;
    int setConfiguration(usb_dev_handle* handle, int configuration) override;
    int claimInterface(usb_dev_handle* handle, int interfaceNumber) override;
    int bulkRead(usb_dev_handle* handle, int endpoint, char* bytes, int size, int timeoutMs) override;
    int bulkWrite(usb_dev_handle* handle, int endpoint, const char* bytes, int size, int timeoutMs) override;
    int clearHalt(usb_dev_handle* handle, unsigned int endpoint) override;
    std::string errorText() override { return libraryText; }

    // Script.
    bool present = true;
    int findBussesResult = 0;
    int findDevicesResult = 0;
    int claimResult = 0;
    int clearHaltResult = 0;
    std::deque<FakeBulkRead> reads;   // empty: every read times out with -110
    std::deque<int> writeResults;     // empty: every byte goes
    std::string libraryText = "Connection timed out";

    // Journal.
    int initialisations = 0;
    std::vector<const struct usb_device*> opened;   // every open asked for, in order
    int openHandles = 0;                     // opened and not yet closed
    int closes = 0;
    std::vector<int> configurations;
    std::vector<int> claimedInterfaces;
    std::vector<unsigned> clearedHalts;
    std::vector<int> readEndpoints;
    std::vector<int> readSizes;
    std::vector<int> timeouts;
    std::vector<int> writeEndpoints;
    std::vector<std::vector<std::uint8_t>> written;
    std::vector<int> stringLanguages;   // the language of every string read

private:
    struct Device;
    struct Handle;

    Device* deviceOf(usb_dev_handle* handle);

    usb_bus m_bus{};
    std::deque<Device> m_devices;   // stable addresses
    std::deque<Handle> m_handles;
};

} // namespace displaytest
