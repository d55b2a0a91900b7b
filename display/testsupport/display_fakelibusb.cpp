#include "display_fakelibusb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace displaytest {

namespace {

constexpr int TimedOut = -110;
constexpr int NoSuchString = -1;
constexpr std::uint8_t StringType = 3;

} // namespace

struct FakeLibUsb::Device
{
    struct usb_device entry{};
    FakeUsbDeviceScript script;
};

struct FakeLibUsb::Handle
{
    Device* device = nullptr;
    bool open = false;
};

FakeStringDescriptor textDescriptor(std::u16string_view text)
{
    FakeStringDescriptor descriptor;
    descriptor.bytes.push_back(static_cast<std::uint8_t>(2 + 2 * text.size()));
    descriptor.bytes.push_back(StringType);
    for (const char16_t unit : text) {
        descriptor.bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        descriptor.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    descriptor.returned = static_cast<int>(descriptor.bytes.size());
    return descriptor;
}

FakeStringDescriptor languageList(std::uint16_t language)
{
    return {{4, StringType, static_cast<std::uint8_t>(language & 0xFF), static_cast<std::uint8_t>(language >> 8)}, 4};
}

FakeUsbDeviceScript displayScript(std::uint16_t vendorId, std::u16string_view manufacturer, std::u16string_view product,
                              std::u16string_view serial)
{
    FakeUsbDeviceScript script;
    script.vendorId = vendorId;
    script.strings[0] = languageList();
    script.strings[script.manufacturerIndex] = textDescriptor(manufacturer);
    script.strings[script.productIndex] = textDescriptor(product);
    script.strings[script.serialIndex] = textDescriptor(serial);
    return script;
}

FakeBulkRead FakeBulkRead::data(std::vector<std::uint8_t> bytes)
{
    const int count = static_cast<int>(bytes.size());
    return {std::move(bytes), count};
}

FakeBulkRead FakeBulkRead::failure(int result)
{
    return {{}, result};
}

FakeLibUsb::FakeLibUsb()
{
    std::strcpy(m_bus.dirname, "001");
}

FakeLibUsb::~FakeLibUsb() = default;

struct usb_device* FakeLibUsb::addDevice(const FakeUsbDeviceScript& script)
{
    Device& device = m_devices.emplace_back();
    device.script = script;
    struct usb_device& entry = device.entry;
    std::snprintf(entry.filename, sizeof entry.filename, "%s", script.fileName.c_str());
    entry.bus = &m_bus;
    entry.descriptor.bDescriptorType = USB_DT_DEVICE;
    entry.descriptor.idVendor = script.vendorId;
    entry.descriptor.idProduct = script.productId;
    entry.descriptor.iManufacturer = script.manufacturerIndex;
    entry.descriptor.iProduct = script.productIndex;
    entry.descriptor.iSerialNumber = script.serialIndex;
    // Appended at the end of the bus's list.
    struct usb_device** link = &m_bus.devices;
    struct usb_device* previous = nullptr;
    while (*link != nullptr) {
        previous = *link;
        link = &(*link)->next;
    }
    entry.prev = previous;
    *link = &entry;
    return &entry;
}

void FakeLibUsb::unplug(struct usb_device* device)
{
    for (struct usb_device** link = &m_bus.devices; *link != nullptr; link = &(*link)->next) {
        if (*link == device) {
            *link = device->next;
            if (device->next != nullptr)
                device->next->prev = device->prev;
            device->next = device->prev = nullptr;
            return;
        }
    }
}

usb_bus* FakeLibUsb::busses()
{
    return &m_bus;
}

FakeLibUsb::Device* FakeLibUsb::deviceOf(usb_dev_handle* handle)
{
    auto* const fake = reinterpret_cast<Handle*>(handle);
    return fake != nullptr && fake->open ? fake->device : nullptr;
}

usb_dev_handle* FakeLibUsb::open(struct usb_device* device)
{
    opened.push_back(device);
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [&](const Device& candidate) { return &candidate.entry == device; });
    if (found == m_devices.end() || found->script.openFails)
        return nullptr;
    Handle& handle = m_handles.emplace_back();
    handle.device = &*found;
    handle.open = true;
    ++openHandles;
    return reinterpret_cast<usb_dev_handle*>(&handle);
}

int FakeLibUsb::close(usb_dev_handle* handle)
{
    ++closes;
    auto* const fake = reinterpret_cast<Handle*>(handle);
    if (fake == nullptr || !fake->open)
        return -1;
    fake->open = false;
    --openHandles;
    return 0;
}

int FakeLibUsb::getStringDescriptor(usb_dev_handle* handle, int index, int language, void* buffer, std::size_t size)
{
    stringLanguages.push_back(language);
    const Device* device = deviceOf(handle);
    if (device == nullptr)
        return -1;
    const auto found = device->script.strings.find(index);
    if (found == device->script.strings.end())
        return NoSuchString;
    const std::vector<std::uint8_t>& bytes = found->second.bytes;
    std::copy_n(bytes.begin(), std::min(bytes.size(), size), static_cast<std::uint8_t*>(buffer));
    return found->second.returned;
}

int FakeLibUsb::setConfiguration(usb_dev_handle*, int configuration)
{
    configurations.push_back(configuration);
    return 0;
}

int FakeLibUsb::claimInterface(usb_dev_handle*, int interfaceNumber)
{
    claimedInterfaces.push_back(interfaceNumber);
    return claimResult;
}

int FakeLibUsb::bulkRead(usb_dev_handle*, int endpoint, char* bytes, int size, int timeoutMs)
{
    readEndpoints.push_back(endpoint);
    readSizes.push_back(size);
    timeouts.push_back(timeoutMs);
    if (reads.empty())
        return TimedOut;
    FakeBulkRead next = std::move(reads.front());
    reads.pop_front();
    if (next.result <= 0)
        return next.result;
    const int count = std::min({next.result, size, static_cast<int>(next.bytes.size())});
    std::copy_n(next.bytes.begin(), count, bytes);
    return count;
}

int FakeLibUsb::bulkWrite(usb_dev_handle*, int endpoint, const char* bytes, int size, int timeoutMs)
{
    writeEndpoints.push_back(endpoint);
    timeouts.push_back(timeoutMs);
    written.emplace_back(reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<const std::uint8_t*>(bytes) + size);
    if (writeResults.empty())
        return size;
    const int result = writeResults.front();
    writeResults.pop_front();
    return result;
}

int FakeLibUsb::clearHalt(usb_dev_handle*, unsigned int endpoint)
{
    clearedHalts.push_back(endpoint);
    return clearHaltResult;
}

} // namespace displaytest
