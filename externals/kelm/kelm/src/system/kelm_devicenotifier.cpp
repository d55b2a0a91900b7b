/*
 * Turns the differences between successive snapshots of USB devices and mounts into signals. A
 * ScanThread polls a DeviceSource, parks the newest changed snapshot under a mutex and posts a
 * signal; DeviceNotifier then collects it and compares it with the sets it kept from the previous
 * one. The first snapshot after create only sets the baseline. Registrations need a prior create
 * and decide whether USB changes are reported device by device, while mount changes are reported
 * regardless. Slots may close the notifier in the middle of a report, so the reporting loops check
 * m_created again before each item.
 */
#include "system/kelm_devicenotifier.h"

#include "base/kelm_logging.h"
#include "core/kelm_postsignal.h"
#include "text/kelm_stringconvert.h"
#include "system/kelm_libusb.h"
#include "system/kelm_thread.h"
#include "system/kelm_winapiexception.h"

#include <usb.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace kelm {

namespace {

constexpr std::size_t IdentifierDigits = 4;
// From a prefix to the end: the prefix and its four digits.
constexpr std::size_t MinimumIdentifierTail = 8;
constexpr std::size_t MinimumInstanceFields = 3;

// Mounts of these types count as network mounts; others are followed only when their device lies
// below /dev/, which leaves out entries such as proc or tmpfs.
constexpr const char* NetworkMountTypes[] = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};

// Reads the four characters after a prefix as hexadecimal: "VID_1234" gives 0x1234. Four digits
// cannot exceed 0xFFFF, so the narrowing cast loses nothing.
std::optional<std::uint16_t> readIdentifier(const String& upper, std::size_t prefixEnd)
{
    bool ok = false;
    const std::uint32_t value = StringToUInt32(upper.mid(prefixEnd, IdentifierDigits), &ok, 16);
    if (!ok)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Joins the first three '#' fields with backslashes and drops the class field:
// "\\?\USB#VID_1234&PID_0001#AB12#{...}" gives "USB\VID_1234&PID_0001\AB12". With fewer than three
// fields the result is empty.
String instanceFromFields(const String& name)
{
    const std::vector<String> fields = splitString(name, L'#', false);
    if (fields.size() < MinimumInstanceFields)
        return String();
    // A name without "?\" keeps its whole first field rather than losing its first unit.
    const std::size_t marker = fields[0].find(L"?\\");
    String instance = marker == String::npos ? fields[0] : fields[0].mid(marker + 2);
    instance += L"\\";
    instance += fields[1];
    instance += L"\\";
    instance += fields[2];
    return instance;
}

bool isNetworkMount(const std::string& type)
{
    for (const char* network : NetworkMountTypes)
        if (type == network)
            return true;
    return false;
}

bool isLocalVolume(const std::string& device)
{
    return device.rfind("/dev/", 0) == 0;
}

// Instance texts end up between '#' separators and inside registry-like paths.
std::string sanitisedSerial(const char* serial)
{
    std::string text;
    for (const char* p = serial; *p != '\0'; ++p) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and compare as control
        // characters. "AB 1#2" becomes "AB_1_2", so a serial cannot add a field to the interface
        // name.
        const unsigned char c = static_cast<unsigned char>(*p);
        text += (c <= ' ' || c >= 0x7F || c == '#' || c == '\\' || c == '/') ? '_' : static_cast<char>(c);
    }
    return text;
}

// libusb-0.1 keeps one process-wide device list, shared with every other user in the
// process, so every call goes through the process-wide lock.
class SystemDeviceSource final : public DeviceSource
{
public:
    int open() override
    {
        const std::lock_guard lock(libUsbBusListLock());
        initialiseLibUsb();
        const int found = usb_find_busses();
        // libusb reports failure as a negative error number and success as a count. -5 becomes 5
        // for the caller's error text, while counts such as 0 or 3 become 0.
        return found < 0 ? -found : 0;
    }

    // Each half can fail on its own. A missing half means "not read" and is skipped by apply,
    // whereas an empty list would be reported as everything having gone.
    DeviceSnapshot snapshot() override
    {
        DeviceSnapshot snapshot;
        snapshot.usbInterfaceNames = listUsb();
        snapshot.mounts = listMounts();
        return snapshot;
    }

private:
    std::optional<std::vector<String>> listUsb()
    {
        // Held for the whole walk, since a refresh by another user of the library may change or
        // free the bus and device nodes being followed.
        const std::lock_guard lock(libUsbBusListLock());
        initialiseLibUsb();
        if (usb_find_busses() < 0 || usb_find_devices() < 0)
            return std::nullopt;
        std::map<std::string, String> seen;
        std::vector<String> names;
        for (usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next) {
            for (struct usb_device* device = bus->devices; device != nullptr; device = device->next) {
                const std::string address = std::string(bus->dirname) + "-" + device->filename;
                const auto known = m_instances.find(address);
                // Reusing the known text avoids opening each device at every scan. It also keeps
                // the name steady: a serial read that failed only now and then would otherwise
                // look like a removal and an arrival.
                const String instance = known != m_instances.end() ? known->second : readInstance(*bus, *device);
                seen.emplace(address, instance);
                names.push_back(makeUsbInterfaceName(device->descriptor.idVendor,
                                                     device->descriptor.idProduct, instance));
            }
        }
        // Forgetting departed addresses makes a device that later reuses one read its serial anew.
        m_instances = std::move(seen);
        return names;
    }

    // Prefers the device's serial text and falls back to its bus position when there is none, when
    // the device cannot be opened or when the read fails. Bus "001" with device number 5 gives
    // "001-005".
    static String readInstance(const usb_bus& bus, struct usb_device& device)
    {
        if (device.descriptor.iSerialNumber != 0) {
            if (usb_dev_handle* handle = usb_open(&device)) {
                char serial[256] = {};
                // One byte is held back from the zeroed buffer, so the text stays terminated at
                // any length.
                const int length = usb_get_string_simple(handle, device.descriptor.iSerialNumber,
                                                         serial, sizeof serial - 1);
                usb_close(handle);
                if (length > 0) {
                    const std::string text = sanitisedSerial(serial);
                    if (!text.empty())
                        return String::fromUtf8(text);
                }
            }
        }
        char address[32];
        std::snprintf(address, sizeof address, "%03d-%03d", std::atoi(bus.dirname), int(device.devnum));
        return String::fromUtf8(address);
    }

    static std::optional<std::vector<MountEntry>> listMounts()
    {
        std::ifstream stream("/proc/mounts");
        if (!stream)
            return std::nullopt;
        std::ostringstream text;
        text << stream.rdbuf();
        // Only a read error counts as failure. Copying an empty table sets the fail state on text,
        // not on stream, so it still reaches the parser.
        if (stream.bad())
            return std::nullopt;
        return parseMountTable(text.str());
    }

    std::map<std::string, String> m_instances;   // by "<bus>-<device>"; under libUsbBusListLock
};

} // namespace

// The searches run on an upper-case copy, so "vid_" is found as well, while the instance is cut
// from the original name and keeps its case. A name with valid identifiers but too few fields
// still parses, with an empty instance.
std::optional<UsbInterfaceName> parseUsbInterfaceName(const String& name)
{
    const String upper = upperCaseCopy(name);
    const std::size_t usb = upper.find(L"\\USB");
    const std::size_t vid = upper.find(L"VID_");
    const std::size_t pid = upper.find(L"PID_");
    if (usb == String::npos || vid == String::npos || pid == String::npos)
        return std::nullopt;
    // Both positions lie inside the string, so the subtractions cannot wrap. The check makes sure
    // that four characters follow each prefix.
    if (upper.length() - vid < MinimumIdentifierTail || upper.length() - pid < MinimumIdentifierTail)
        return std::nullopt;
    const std::optional<std::uint16_t> vendor = readIdentifier(upper, vid + 4);
    if (!vendor)
        return std::nullopt;
    const std::optional<std::uint16_t> product = readIdentifier(upper, pid + 4);
    if (!product)
        return std::nullopt;
    return UsbInterfaceName{*vendor, *product, instanceFromFields(name)};
}

// Builds the form that parseUsbInterfaceName takes apart again, so separators and the four-digit
// padding must agree between the two.
String makeUsbInterfaceName(std::uint16_t vendorId, std::uint16_t productId, const String& instance)
{
    char ids[32];
    std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", unsigned(vendorId), unsigned(productId));
    String name(L"\\\\?\\USB#");
    name += String::fromUtf8(ids);
    name += L"#";
    name += instance;
    name += L"#{";
    name += String::fromUtf8(UsbDeviceInterfaceClass);
    name += L"}";
    return name;
}

std::shared_ptr<DeviceSource> makeSystemDeviceSource()
{
    return std::make_shared<SystemDeviceSource>();
}

// Snapshots the source at the scan interval and leaves the latest one for the GUI thread.
class DeviceNotifier::ScanThread final : public Thread
{
public:
    ScanThread(std::shared_ptr<DeviceSource> source, const Signal<>& ready)
        : m_source(std::move(source)), m_ready(ready.proxy())
    {
    }
    // Joining here, before the members go, keeps the mutex and condition alive for the running
    // loop and lets the call to stop() still reach this class.
    ~ScanThread() override { stopAndJoin(); }

    // Empties the slot as it reads. When two snapshots were posted before the GUI thread got round
    // to them, the first signal takes the newer one and the second finds nothing.
    std::optional<DeviceSnapshot> takePending()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_pending, std::nullopt);
    }

    void begin()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_wake = false;
        }
        start();
    }

protected:
    void run() override
    {
        setCurrentThreadName(L"DeviceNotifier");
        // The GUI thread is woken only for a snapshot that differs from the last one it was
        // given: an idle designer's devices rarely change, and each wake-up costs a battery.
        std::optional<DeviceSnapshot> posted;
        while (isRunning()) {
            DeviceSnapshot snapshot = m_source->snapshot();
            // posted starts empty, so the first snapshot is handed over even when it holds no
            // devices; the notifier needs it as its baseline.
            if (snapshot != posted) {
                posted = snapshot;
                {
                    const std::lock_guard lock(m_mutex);
                    m_pending = std::move(snapshot);
                }
                postSignal(m_ready);
            }
            std::unique_lock lock(m_mutex);
            // A stop that came while the snapshot was being taken has already set m_wake, so the
            // wait returns at once. The predicate also absorbs spurious wake-ups.
            m_condition.wait_for(lock, ScanInterval, [this] { return m_wake; });
        }
    }

    void stop() override
    {
        {
            // Setting the flag under the mutex keeps it from falling between the thread's check
            // and its sleep, where the notification would be lost and the join would wait out the
            // interval.
            const std::lock_guard lock(m_mutex);
            m_wake = true;
        }
        m_condition.notify_all();
    }

private:
    std::shared_ptr<DeviceSource> m_source;
    SignalProxy<Signal<>> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::optional<DeviceSnapshot> m_pending;   // under m_mutex
    bool m_wake = false;                       // under m_mutex
};

DeviceNotifier::DeviceNotifier() : DeviceNotifier(makeSystemDeviceSource(), Scanning::Periodic) {}

DeviceNotifier::DeviceNotifier(std::shared_ptr<DeviceSource> source, Scanning scanning)
    : m_source(std::move(source)), m_scanning(scanning)
{
    // The signal belongs to this object, so a post arriving after its destruction is dropped.
    m_snapshotReady.connect([this] { takePendingSnapshot(); });
}

DeviceNotifier::~DeviceNotifier()
{
    close();
}

// All bits set, the value Windows uses for INVALID_HANDLE_VALUE. The removal signals pass it
// because no device handle exists here.
void* DeviceNotifier::invalidHandle() noexcept
{
    return reinterpret_cast<void*>(~std::uintptr_t(0));
}

// Starts from a closed state, so registrations and baselines of an earlier run are dropped. In
// manual mode no thread is made and scanNow drives the comparison. If the thread cannot start, the
// notifier is left closed and the exception goes on to the caller.
void DeviceNotifier::create()
{
    close();
    m_created = true;
    if (m_scanning == Scanning::Manual)
        return;
    m_thread = std::make_unique<ScanThread>(m_source, m_snapshotReady);
    try {
        m_thread->begin();
    } catch (...) {
        m_thread.reset();
        m_created = false;
        throw;
    }
}

bool DeviceNotifier::registerNotifyAllInterfaces()
{
    return registerKey(Uuid("00000000-0000-0000-0000-000000000000"), "registerNotifyAllInterfaces");
}

bool DeviceNotifier::registerNotifyInterfaceGUID(const Uuid& interfaceClass)
{
    return registerKey(interfaceClass, "registerNotifyInterfaceGUID");
}

// Refuses a key before create and a key already registered. The handle is given out only after the
// source has opened, so a failed attempt leaves no entry and can be repeated.
bool DeviceNotifier::registerKey(const Uuid& key, const char* caller)
{
    if (!m_created || m_registrations.contains(key))
        return false;
    const int error = m_source->open();
    if (error != 0) {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Error, caller, ": RegisterDeviceNotification failed: ",
                        SystemErrorText(error));
        return false;
    }
    m_registrations.emplace(key, m_nextHandle++);
    return true;
}

void DeviceNotifier::close()
{
    if (!m_created)
        return;
    // The thread is joined first, so no scan is running while the rest is cleared. A signal
    // already posted then finds m_thread null and does nothing. Dropping both sets makes the next
    // scan after create a baseline again.
    m_thread.reset();
    m_registrations.clear();
    m_usb.reset();
    m_mounts.reset();
    m_created = false;
}

// Takes the snapshot and emits its signals on the calling thread before returning.
void DeviceNotifier::scanNow()
{
    if (!m_created)
        return;
    apply(m_source->snapshot());
}

void DeviceNotifier::takePendingSnapshot()
{
    if (!m_thread)
        return;
    if (std::optional<DeviceSnapshot> snapshot = m_thread->takePending())
        apply(*snapshot);
}

// Only these two keys turn on signals for single USB devices; a registration for another class is
// accepted but does not.
bool DeviceNotifier::usbReported() const
{
    return m_registrations.contains(Uuid()) || m_registrations.contains(Uuid(UsbDeviceInterfaceClass));
}

void DeviceNotifier::apply(const DeviceSnapshot& snapshot)
{
    // A slot may close this notifier; what is left of the scan is then dropped.
    bool usbChanged = false;
    if (snapshot.usbInterfaceNames)
        usbChanged = applyUsb(*snapshot.usbInterfaceNames);
    if (snapshot.mounts && m_created)
        applyMounts(*snapshot.mounts);
    // Sent at most once per snapshot, after the signals for single devices and mounts, and only
    // for USB changes.
    if (usbChanged && m_created)
        devNodesChanged.emit();
}

bool DeviceNotifier::applyUsb(const std::vector<String>& names)
{
    // The sorted set is what set_difference needs, and it merges equal names. Going from {A, B} to
    // {B, C} gives A as removed and C as arrived.
    std::set<String> current(names.begin(), names.end());
    if (!m_usb) {
        m_usb = std::move(current);
        return false;
    }
    std::vector<String> removed;
    std::vector<String> arrived;
    std::set_difference(m_usb->begin(), m_usb->end(), current.begin(), current.end(), std::back_inserter(removed));
    std::set_difference(current.begin(), current.end(), m_usb->begin(), m_usb->end(), std::back_inserter(arrived));
    // Stored before any signal goes out, so a slot that scans again compares with the new state
    // and does not repeat the changes. It also keeps a close() made by a slot from being undone
    // afterwards.
    m_usb = std::move(current);
    // Without a matching registration the state still moves on, and the change shows only through
    // devNodesChanged.
    if (!usbReported())
        return !removed.empty() || !arrived.empty();
    for (const String& name : removed) {
        if (!m_created)
            return true;
        emitUsb(name, false);
    }
    for (const String& name : arrived) {
        if (!m_created)
            return true;
        emitUsb(name, true);
    }
    return !removed.empty() || !arrived.empty();
}

// Compares mounts by device, mount point and network flag together, so a volume that moves to
// another mount point is a removal followed by an arrival.
void DeviceNotifier::applyMounts(const std::vector<MountEntry>& mounts)
{
    std::set<MountKey> current;
    for (const MountEntry& entry : mounts) {
        const bool network = isNetworkMount(entry.type);
        if (network || isLocalVolume(entry.device))
            current.insert(MountKey{entry.device, entry.mountPoint, network});
    }
    if (!m_mounts) {
        m_mounts = std::move(current);
        return;
    }
    std::vector<MountKey> removed;
    std::vector<MountKey> arrived;
    std::set_difference(m_mounts->begin(), m_mounts->end(), current.begin(), current.end(), std::back_inserter(removed));
    std::set_difference(current.begin(), current.end(), m_mounts->begin(), m_mounts->end(), std::back_inserter(arrived));
    m_mounts = std::move(current);
    for (const MountKey& mount : removed) {
        if (!m_created)
            return;
        emitMount(mount, false);
    }
    for (const MountKey& mount : arrived) {
        if (!m_created)
            return;
        emitMount(mount, true);
    }
}

// A name that does not parse loses only the detailed signal; the general one is sent either way,
// after the detailed one.
void DeviceNotifier::emitUsb(const String& name, bool arrived)
{
    const std::optional<UsbInterfaceName> parsed = parseUsbInterfaceName(name);
    const Uuid interfaceClass(UsbDeviceInterfaceClass);
    if (arrived) {
        if (parsed)
            interfaceArrived.emit(parsed->vendorId, parsed->productId, parsed->instanceId, interfaceClass);
        deviceArrived.emit();
        return;
    }
    if (parsed)
        interfaceRemoved.emit(parsed->vendorId, parsed->productId, parsed->instanceId, interfaceClass);
    removeComplete.emit(invalidHandle());
}

void DeviceNotifier::emitMount(const MountKey& mount, bool arrived)
{
    const String mountPoint = String::fromUtf8(mount.mountPoint);
    if (arrived) {
        // Network mounts give only the general signals, without the volume signal that carries the
        // mount point.
        if (!mount.network)
            volumeArrived.emit(mountPoint);
        deviceArrived.emit();
        return;
    }
    if (!mount.network)
        volumeRemoved.emit(mountPoint);
    removeComplete.emit(invalidHandle());
}

} // namespace kelm
