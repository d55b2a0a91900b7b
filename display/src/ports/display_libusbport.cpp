#include "ports/display_libusbport.h"

#include "base/kelm_codepage.h"
#include "base/kelm_logging.h"
#include "base/kelm_narrowcast.h"
#include "system/kelm_libusb.h"

#include <usb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>

namespace kelm {

namespace {

// String descriptors are read into a buffer of this size: the largest a descriptor's length
// byte can announce.
constexpr std::size_t DescriptorBufferSize = 255;
constexpr std::uint8_t StringDescriptorType = 3;
// A descriptor is its length byte, its type byte and UTF-16LE characters.
constexpr int StringDescriptorMinimum = 3;
// Descriptor 0 lists the languages; the first one reads the other strings.
constexpr int LanguageListMinimum = 4;
constexpr int NoLanguage = 0;

constexpr int FirstConfiguration = 0;
constexpr int DisplayConfiguration = 1;
constexpr int DisplayInterface = 0;

// Closes a handle opened during enumeration, whichever way the device is left.
class EnumerationHandle
{
public:
    EnumerationHandle(LibUsbBackend& backend, struct usb_device* device) : m_backend(backend), m_handle(backend.open(device)) {}
    ~EnumerationHandle()
    {
        if (m_handle != nullptr)
            m_backend.close(m_handle);
    }
    EnumerationHandle(const EnumerationHandle&) = delete;
    EnumerationHandle& operator=(const EnumerationHandle&) = delete;

    usb_dev_handle* get() const noexcept { return m_handle; }

private:
    LibUsbBackend& m_backend;
    usb_dev_handle* m_handle;
};

// The text of one string descriptor; nothing when the descriptor is not valid: fewer than
// three bytes, more bytes than the buffer holds, another type, or a length byte beyond what
// was returned. An odd count reads whole characters only.
std::optional<String> readStringDescriptor(LibUsbBackend& backend, usb_dev_handle* handle, int index, int language)
{
    std::array<std::uint8_t, DescriptorBufferSize> buffer{};
    const int returned = backend.getStringDescriptor(handle, index, language, buffer.data(), buffer.size());
    if (returned < StringDescriptorMinimum || returned > static_cast<int>(buffer.size()))
        return std::nullopt;
    if (buffer[1] != StringDescriptorType || buffer[0] > returned)
        return std::nullopt;
    const std::size_t units = static_cast<std::size_t>(returned) / 2 - 1;
    const std::wstring text =
        codePageToWide(reinterpret_cast<const char*>(buffer.data() + 2), units * 2, CodePage::Utf16LE);
    return String(text.data(), text.size());
}

std::optional<int> readLanguage(LibUsbBackend& backend, usb_dev_handle* handle)
{
    std::array<std::uint8_t, DescriptorBufferSize> buffer{};
    const int returned = backend.getStringDescriptor(handle, 0, NoLanguage, buffer.data(), buffer.size());
    if (returned < LanguageListMinimum || returned > static_cast<int>(buffer.size()))
        return std::nullopt;
    return buffer[2] | buffer[3] << 8;
}

std::optional<LibUsbDeviceRecord> inspect(LibUsbBackend& backend, struct usb_device* device)
{
    const usb_device_descriptor& descriptor = device->descriptor;
    if (descriptor.iManufacturer == 0 || descriptor.iProduct == 0)
        return std::nullopt;
    const EnumerationHandle handle(backend, device);
    if (handle.get() == nullptr)
        return std::nullopt;
    const std::optional<int> language = readLanguage(backend, handle.get());
    if (!language)
        return std::nullopt;
    const std::optional<String> manufacturer =
        readStringDescriptor(backend, handle.get(), descriptor.iManufacturer, *language);
    if (!manufacturer)
        return std::nullopt;
    if (descriptor.idVendor != LibUsbDisplayVendorId && *manufacturer != LibUsbManufacturer)
        return std::nullopt;
    const std::optional<String> product = readStringDescriptor(backend, handle.get(), descriptor.iProduct, *language);
    if (!product)
        return std::nullopt;
    LibUsbDeviceRecord record;
    record.device = device;
    record.product = *product;
    record.fileName = String(device->filename);
    if (descriptor.iSerialNumber != 0)
        record.serial = readStringDescriptor(backend, handle.get(), descriptor.iSerialNumber, *language).value_or(String());
    record.vendorId = descriptor.idVendor;
    record.productId = descriptor.idProduct;
    return record;
}

// Whether the entry is still in the bus list (and, given its record, still the device that was
// enumerated there): a device that left the buses has been freed by the list's refresh.
bool isListed(LibUsbBackend& backend, const struct usb_device* device, const LibUsbDeviceRecord* record)
{
    for (usb_bus* bus = backend.busses(); bus != nullptr; bus = bus->next) {
        for (const struct usb_device* listed = bus->devices; listed != nullptr; listed = listed->next) {
            if (listed != device)
                continue;
            return record == nullptr ||
                   (String(listed->filename) == record->fileName && listed->descriptor.idVendor == record->vendorId &&
                    listed->descriptor.idProduct == record->productId);
        }
    }
    return false;
}

int timeoutArgument(std::uint32_t ms)
{
    return static_cast<int>(std::min<std::uint32_t>(ms, INT_MAX));
}

void logError(const std::string& text)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(logging::Level::Error, text);
}

} // namespace

LibUsbPort::LibUsbPort(LibUsbBackend& backend, ClockSource& clock) : PortBase(clock), m_backend(&backend)
{
    m_backend->initialise();
}

LibUsbPort::~LibUsbPort()
{
    close();
}

std::vector<LibUsbDeviceRecord> LibUsbPort::enumerate(LibUsbBackend& backend)
{
    if (!backend.isPresent())
        throw LibUsbEnumException(translate(L"Libusb driver is not installed"));
    backend.initialise();
    const std::lock_guard lock(libUsbBusListLock());
    if (backend.findBusses() < 0 || backend.findDevices() < 0)
        throw LibUsbEnumException(translate(L"Libusb driver did not initialize"));
    std::vector<LibUsbDeviceRecord> records;
    for (usb_bus* bus = backend.busses(); bus != nullptr; bus = bus->next) {
        for (struct usb_device* device = bus->devices; device != nullptr; device = device->next) {
            if (std::optional<LibUsbDeviceRecord> record = inspect(backend, device))
                records.push_back(std::move(*record));
        }
    }
    return records;
}

PortStatus LibUsbPort::open(const LibUsbDeviceRecord& record)
{
    return openListed(record.device, &record);
}

PortStatus LibUsbPort::open(struct usb_device* device)
{
    return openListed(device, nullptr);
}

PortStatus LibUsbPort::openListed(struct usb_device* device, const LibUsbDeviceRecord* record)
{
    const std::lock_guard guard(portLock());
    close();
    m_failure.clear();
    usb_dev_handle* handle = nullptr;
    {
        const std::lock_guard lock(libUsbBusListLock());
        if (device != nullptr && isListed(*m_backend, device, record))
            handle = m_backend->open(device);
    }
    if (handle == nullptr)
        return CommsError::OpenFailed;
    // The display keeps its settings only when it is configured afresh; neither result says
    // anything the claim below would not.
    m_backend->setConfiguration(handle, FirstConfiguration);
    m_backend->setConfiguration(handle, DisplayConfiguration);
    if (m_backend->claimInterface(handle, DisplayInterface) != 0) {
        m_failure.set(String::fromUtf8(m_backend->errorText()));
        m_backend->close(handle);
        return CommsError::IoError;
    }
    m_handle = handle;
    flush();
    return PortStatus();
}

void LibUsbPort::close()
{
    const std::lock_guard guard(portLock());
    if (m_handle == nullptr)
        return;
    // The handle is closed even when the halt cannot be cleared: one left open would keep the
    // interface claimed until the program ends, and the display could not be opened again.
    m_backend->clearHalt(m_handle, m_readEndpoint);
    m_backend->close(m_handle);
    m_handle = nullptr;
}

void LibUsbPort::setReadEndpoint()
{
    const std::lock_guard guard(portLock());
    m_readEndpoint = SecondReadEndpoint;
}

void LibUsbPort::setWriteEndpoint()
{
    const std::lock_guard guard(portLock());
    m_writeEndpoint = SecondWriteEndpoint;
}

std::uint8_t LibUsbPort::readEndpoint() const
{
    const std::lock_guard guard(portLock());
    return m_readEndpoint;
}

std::uint8_t LibUsbPort::writeEndpoint() const
{
    const std::lock_guard guard(portLock());
    return m_writeEndpoint;
}

bool LibUsbPort::isOpen() const
{
    return m_handle != nullptr;
}

PortStatus LibUsbPort::status()
{
    std::uint32_t available = 0;
    return poll(available);
}

PortStatus LibUsbPort::poll(std::uint32_t& available)
{
    if (!isOpen())
        return CommsError::NotOpen;
    available = 0;
    return PortStatus();
}

void LibUsbPort::flush() {}

PortStatus LibUsbPort::read(void* data, std::uint32_t length, std::uint32_t* received, PortCanRunChecker& checker)
{
    if (!isOpen())
        return CommsError::NotOpen;
    m_failure.clear();
    PortStatus status = this->status();
    if (!status.isEmpty()) {
        flush();
        if (received != nullptr)
            *received = 0;
        recordTraffic(PortDirection::Received, data, 0, status);
        return status;
    }
    auto* const bytes = static_cast<std::uint8_t*>(data);
    std::uint32_t arrived = 0;
    while (arrived < length) {
        if (!checker.canRun())
            break;
        const int wanted = narrow_cast<int>(length - arrived);
        const int result = m_backend->bulkRead(m_handle, m_readEndpoint, reinterpret_cast<char*>(bytes + arrived),
                                               wanted, timeoutArgument(m_timeoutMs));
        if (result > 0)
            arrived += static_cast<std::uint32_t>(std::min(result, wanted));
        status = this->status();
        if (result < 0) {
            m_failure.set(String::fromUtf8(m_backend->errorText()));
            m_backend->clearHalt(m_handle, m_readEndpoint);
            status |= CommsError::Timeout;
        }
        if (!status.isEmpty())
            break;
    }
    if (status.isEmpty() && arrived == length) {
        recordTraffic(PortDirection::Received, data, length, status);
        if (received != nullptr)
            *received = length;
        return status;
    }
    if (status.isEmpty()) {
        // The checker stopped the loop.
        status = CommsError::Timeout;
    } else {
        flush();
    }
    if (arrived > 0)
        status |= CommsError::Partial;
    // The bytes that did arrive are reported: the link has consumed them either way.
    if (received != nullptr)
        *received = arrived;
    recordTraffic(PortDirection::Received, data, arrived, status);
    return status;
}

PortStatus LibUsbPort::write(const void* data, std::uint32_t length, std::uint32_t* sent)
{
    if (sent != nullptr)
        *sent = 0;
    if (!isOpen())
        return CommsError::NotOpen;
    m_failure.clear();
    if (length == 0)
        return PortStatus();
    const int result = m_backend->bulkWrite(m_handle, m_writeEndpoint, static_cast<const char*>(data),
                                            narrow_cast<int>(length), timeoutArgument(m_timeoutMs));
    if (result > 0) {
        const std::uint32_t moved = std::min(static_cast<std::uint32_t>(result), length);
        recordTraffic(PortDirection::Sent, data, moved, PortStatus());
        if (sent != nullptr)
            *sent = moved;
        return PortStatus();
    }
    // The library's text is read before the halt is cleared, which would replace it.
    const std::string libraryText = m_backend->errorText();
    recordTraffic(PortDirection::Sent, data, length, CommsError::IoError);
    m_backend->clearHalt(m_handle, m_writeEndpoint);
    if (result < 0) {
        const std::string line = "usb_bulk_write failed: " + std::to_string(result) + ": " + libraryText;
        logError(line);
        m_failure.set(String::fromUtf8(line));
    } else {
        // Nothing went: reporting success would let the caller wait for an answer to a
        // command the display never received.
        m_failure.set(translate(L"the display accepted no data"));
    }
    return CommsError::IoError;
}

PortStatus LibUsbPort::setTimeout(std::uint32_t ms)
{
    m_timeoutMs = ms;
    return PortStatus();
}

std::uint32_t LibUsbPort::timeout() const
{
    return m_timeoutMs;
}

} // namespace kelm
