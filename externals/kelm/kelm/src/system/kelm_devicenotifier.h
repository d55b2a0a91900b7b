// Device arrival and removal as signals. Linux broadcasts nothing a program can simply
// receive, so the notifier scans: a worker thread snapshots the USB devices and the mount
// table at a fixed interval, and the GUI thread compares each snapshot with the last one
// and emits what changed. USB devices are reported under their Windows device interface
// names, so receivers keep one way of reading vendor, product and instance.
#pragma once

#include "system/kelm_mounttable.h"
#include "core/kelm_signal.h"
#include "base/kelm_string.h"
#include "data/kelm_uuid.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kelm {

// The parts of a USB device interface name
// ('\\?\USB#VID_0403&PID_6001#A1B2C3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}').
struct UsbInterfaceName
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    String instanceId;   // 'USB\VID_0403&PID_6001\A1B2C3', in the case of the name
};

// Empty when the name is not a USB interface name: "\USB", "VID_" or "PID_" missing (in
// any letter case), fewer than 8 characters from either prefix to the end, or identifiers
// that are no hexadecimal numbers. Fewer than three '#' fields give an empty instance.
std::optional<UsbInterfaceName> parseUsbInterfaceName(const String& name);

// The interface class of USB devices.
inline constexpr const char* UsbDeviceInterfaceClass = "a5dcbf10-6530-11d2-901f-00c04fb951ed";

// "\\?\USB#VID_xxxx&PID_xxxx#<instance>#{<USB device class>}", identifiers in upper-case
// hexadecimal.
String makeUsbInterfaceName(std::uint16_t vendorId, std::uint16_t productId, const String& instance);

// One look at the system. A part the source could not read stays empty; the notifier then
// keeps its previous picture of that part.
struct DeviceSnapshot
{
    std::optional<std::vector<String>> usbInterfaceNames;
    std::optional<std::vector<MountEntry>> mounts;

    bool operator==(const DeviceSnapshot&) const = default;
};

// Where the notifier looks. snapshot() runs on the scanning thread, the rest on the GUI
// thread; implementations serialise their own state.
class DeviceSource
{
public:
    virtual ~DeviceSource() = default;
    // 0 when the source can report devices; else an errno value for the log.
    virtual int open() = 0;
    virtual DeviceSnapshot snapshot() = 0;

protected:
    DeviceSource() = default;
    DeviceSource(const DeviceSource&) = default;
    DeviceSource& operator=(const DeviceSource&) = default;
};

// USB devices through libusb-0.1 (the serial number read once per new device, else the
// bus and device numbers as "001-007") and the mounts of /proc/mounts.
std::shared_ptr<DeviceSource> makeSystemDeviceSource();

class DeviceNotifier
{
public:
    static constexpr std::chrono::milliseconds ScanInterval{1000};

    enum class Scanning
    {
        Periodic,   // create() starts the scanning thread
        Manual,     // only scanNow() scans
    };

    // The system source, scanning periodically.
    DeviceNotifier();
    explicit DeviceNotifier(std::shared_ptr<DeviceSource> source, Scanning scanning = Scanning::Periodic);
    ~DeviceNotifier();
    DeviceNotifier(const DeviceNotifier&) = delete;
    DeviceNotifier& operator=(const DeviceNotifier&) = delete;

    // Starts over (close first) and starts watching; the next snapshot is a silent baseline.
    // Throws std::system_error when the scanning thread cannot be created.
    void create();
    // One registration for every interface class. False before create, when already
    // registered, or when the source fails (logged as an Error line).
    bool registerNotifyAllInterfaces();
    // One registration for one interface class; false as above.
    bool registerNotifyInterfaceGUID(const Uuid& interfaceClass);
    // Stops scanning and forgets the registrations; nothing without create.
    void close();

    // Takes a snapshot on the calling thread and emits what changed. Does nothing before
    // create. GUI thread only.
    void scanNow();

    bool isCreated() const noexcept { return m_created; }
    std::size_t registrationCount() const noexcept { return m_registrations.size(); }

    Signal<> devNodesChanged;
    Signal<> deviceArrived;
    Signal<std::uint16_t, std::uint16_t, const String&, Uuid> interfaceArrived;
    // Nothing a scan sees announces a removal beforehand, so this is never emitted.
    Signal<> removePending;
    // Always the invalid-handle value: a scan has no file handles to report.
    Signal<void*> removeComplete;
    Signal<std::uint16_t, std::uint16_t, const String&, Uuid> interfaceRemoved;
    // The mount point: Linux has no drive letters.
    Signal<const String&> volumeArrived;
    Signal<const String&> volumeRemoved;

    // The handle value removeComplete carries: all bits set.
    static void* invalidHandle() noexcept;

private:
    using NotificationHandle = std::uint64_t;
    class ScanThread;
    struct MountKey
    {
        std::string device;
        std::string mountPoint;
        bool network = false;
        friend auto operator<=>(const MountKey&, const MountKey&) = default;
    };

    bool registerKey(const Uuid& key, const char* caller);
    bool usbReported() const;
    void takePendingSnapshot();
    void apply(const DeviceSnapshot& snapshot);
    bool applyUsb(const std::vector<String>& names);
    void applyMounts(const std::vector<MountEntry>& mounts);
    void emitUsb(const String& name, bool arrived);
    void emitMount(const MountKey& mount, bool arrived);

    std::shared_ptr<DeviceSource> m_source;
    Scanning m_scanning;
    bool m_created = false;
    std::map<Uuid, NotificationHandle> m_registrations;
    NotificationHandle m_nextHandle = 1;

    std::optional<std::set<String>> m_usb;        // empty until the first USB listing
    std::optional<std::set<MountKey>> m_mounts;   // empty until the first mount listing

    Signal<> m_snapshotReady;   // posted by the scanning thread
    std::unique_ptr<ScanThread> m_thread;
};

} // namespace kelm
