#include "system/kelm_devicenotifier.h"

#include "system/kelm_winapiexception.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kelm::DeviceNotifier;
using kelm::DeviceSnapshot;
using kelm::MountEntry;
using kelm::String;
using kelm::Uuid;

namespace {

const String AdapterName = L"\\\\?\\USB#VID_0403&PID_6001#A1B2C3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

TEST(DeviceNotifierParse, UsbInterfaceNames)
{
    struct Case
    {
        const wchar_t* name;
        bool parses;
        std::uint16_t vendor;
        std::uint16_t product;
        const wchar_t* instance;
    } cases[] = {
        {L"\\\\?\\USB#VID_0403&PID_6001#A1B2C3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true, 0x0403, 0x6001,
         L"USB\\VID_0403&PID_6001\\A1B2C3"},
        {L"\\\\?\\usb#vid_04d8&pid_000a#5&1234#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true, 0x04D8, 0x000A,
         L"usb\\vid_04d8&pid_000a\\5&1234"},
        {L"\\\\?\\USB#VID_0403#A1B2C3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", false, 0, 0, L""},
        {L"\\\\?\\USB#VID_0403&PID_600", false, 0, 0, L""},
        {L"\\\\?\\USB#VID_0403&PID_6001", true, 0x0403, 0x6001, L""},
        {L"\\\\?\\HID#VID_0403&PID_6001#A1B2C3#{4d1e55b2-f16f-11cf-88cb-001111000030}", false, 0, 0, L""},
        {L"\\\\?\\USB#VID_zzzz&PID_6001#A1B2C3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", false, 0, 0, L""},
        {L"", false, 0, 0, L""},
    };
    for (const Case& c : cases) {
        const std::optional<kelm::UsbInterfaceName> parsed = kelm::parseUsbInterfaceName(c.name);
        ASSERT_EQ(parsed.has_value(), c.parses) << String(c.name).toUtf8();
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->vendorId, c.vendor) << String(c.name).toUtf8();
        EXPECT_EQ(parsed->productId, c.product) << String(c.name).toUtf8();
        EXPECT_EQ(parsed->instanceId, String(c.instance)) << String(c.name).toUtf8();
    }
}

TEST(DeviceNotifierParse, BuiltNamesParseBack)
{
    EXPECT_EQ(kelm::makeUsbInterfaceName(0x0403, 0x6001, L"A1B2C3"), AdapterName);
    const auto parsed = kelm::parseUsbInterfaceName(kelm::makeUsbInterfaceName(0xABCD, 0x00EF, L"001-007"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->vendorId, 0xABCD);
    EXPECT_EQ(parsed->productId, 0x00EF);
    EXPECT_EQ(parsed->instanceId, String(L"USB\\VID_ABCD&PID_00EF\\001-007"));
}

// A source whose picture the test sets; safe to read from the scanning thread.
class FakeSource final : public kelm::DeviceSource
{
public:
    int open() override
    {
        const std::lock_guard lock(m_mutex);
        ++opens;
        return openError;
    }

    DeviceSnapshot snapshot() override
    {
        const std::lock_guard lock(m_mutex);
        ++m_snapshots;
        return m_next;
    }

    void set(std::vector<String> usb, const std::string& mountTable)
    {
        const std::lock_guard lock(m_mutex);
        m_next.usbInterfaceNames = std::move(usb);
        m_next.mounts = kelm::parseMountTable(mountTable);
    }

    void fail()
    {
        const std::lock_guard lock(m_mutex);
        m_next = DeviceSnapshot{};
    }

    int snapshotCount()
    {
        const std::lock_guard lock(m_mutex);
        return m_snapshots;
    }

    int openError = 0;
    int opens = 0;

private:
    std::mutex m_mutex;
    DeviceSnapshot m_next;
    int m_snapshots = 0;
};

const std::string SystemMounts = "proc /proc proc rw 0 0\n"
                                 "/dev/sda1 / ext4 rw 0 0\n"
                                 "tmpfs /run tmpfs rw 0 0\n";
const std::string UsbStickMount = "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n";
const std::string NfsMount = "server:/export /mnt/share nfs4 rw 0 0\n";
const String KeyboardName = kelm::makeUsbInterfaceName(0x046D, 0xC31C, L"001-003");

// Every emission of the notifier as one line, in order.
class Recorder
{
public:
    explicit Recorder(DeviceNotifier& notifier)
    {
        notifier.devNodesChanged.connect([this] { events.push_back("devNodesChanged"); });
        notifier.deviceArrived.connect([this] { events.push_back("deviceArrived"); });
        notifier.removePending.connect([this] { events.push_back("removePending"); });
        notifier.removeComplete.connect([this](void* handle) {
            events.push_back(handle == DeviceNotifier::invalidHandle() ? "removeComplete" : "removeComplete?");
        });
        notifier.interfaceArrived.connect([this](std::uint16_t vendor, std::uint16_t product, const String& instance,
                                                 Uuid interfaceClass) {
            events.push_back(usbLine("interfaceArrived", vendor, product, instance, interfaceClass));
        });
        notifier.interfaceRemoved.connect([this](std::uint16_t vendor, std::uint16_t product, const String& instance,
                                                 Uuid interfaceClass) {
            events.push_back(usbLine("interfaceRemoved", vendor, product, instance, interfaceClass));
        });
        notifier.volumeArrived.connect(
            [this](const String& mountPoint) { events.push_back("volumeArrived " + mountPoint.toUtf8()); });
        notifier.volumeRemoved.connect(
            [this](const String& mountPoint) { events.push_back("volumeRemoved " + mountPoint.toUtf8()); });
    }

    std::vector<std::string> take() { return std::exchange(events, {}); }

    std::vector<std::string> events;

private:
    static std::string usbLine(const char* what, std::uint16_t vendor, std::uint16_t product, const String& instance,
                               const Uuid& interfaceClass)
    {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x %04x", unsigned(vendor), unsigned(product));
        return std::string(what) + " " + ids + " " + instance.toUtf8() + " " + interfaceClass.toNarrowString();
    }
};

using Events = std::vector<std::string>;

class DeviceNotifierScan : public ::testing::Test
{
protected:
    DeviceNotifierScan() : m_recorder(m_notifier) {}

    // Created, registered for every class, baseline taken with the keyboard and the system mounts.
    void startWatching()
    {
        m_notifier.create();
        ASSERT_TRUE(m_notifier.registerNotifyAllInterfaces());
        m_source->set({KeyboardName}, SystemMounts);
        m_notifier.scanNow();
    }

    std::shared_ptr<FakeSource> m_source = std::make_shared<FakeSource>();
    DeviceNotifier m_notifier{m_source, DeviceNotifier::Scanning::Manual};
    Recorder m_recorder;
};

TEST_F(DeviceNotifierScan, BaselineIsSilentThenChangesComeInOrder)
{
    startWatching();
    EXPECT_EQ(m_recorder.take(), Events{});

    m_source->set({KeyboardName, AdapterName}, SystemMounts);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"interfaceArrived 0403 6001 USB\\VID_0403&PID_6001\\A1B2C3 "
                                       "a5dcbf10-6530-11d2-901f-00c04fb951ed",
                                       "deviceArrived", "devNodesChanged"}));

    m_source->set({KeyboardName}, SystemMounts);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"interfaceRemoved 0403 6001 USB\\VID_0403&PID_6001\\A1B2C3 "
                                       "a5dcbf10-6530-11d2-901f-00c04fb951ed",
                                       "removeComplete", "devNodesChanged"}));

    m_source->set({KeyboardName}, SystemMounts + UsbStickMount);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"volumeArrived /media/usb stick", "deviceArrived"}));

    m_source->set({KeyboardName}, SystemMounts + UsbStickMount + NfsMount);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"deviceArrived"}));

    m_source->set({KeyboardName}, SystemMounts + "tmpfs /tmp/extra tmpfs rw 0 0\n");
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"volumeRemoved /media/usb stick", "removeComplete", "removeComplete"}));

    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), Events{}) << "an unchanged picture emits nothing";
}

TEST_F(DeviceNotifierScan, UnparsableNameGivesOnlyTheGeneralSignals)
{
    startWatching();
    const String hid = L"\\\\?\\USB#VID_046D#serial#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

    m_source->set({KeyboardName, hid}, SystemMounts);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"deviceArrived", "devNodesChanged"}));

    m_source->set({KeyboardName}, SystemMounts);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"removeComplete", "devNodesChanged"}));
}

TEST_F(DeviceNotifierScan, FailingSourceLogsAndRefusesRegistration)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    m_source->openError = EACCES;
    m_notifier.create();
    m_source->set({KeyboardName}, SystemMounts);
    m_notifier.scanNow();

    EXPECT_FALSE(m_notifier.registerNotifyAllInterfaces());
    EXPECT_FALSE(m_notifier.registerNotifyInterfaceGUID(Uuid(kelm::UsbDeviceInterfaceClass)));
    EXPECT_EQ(m_notifier.registrationCount(), 0u);

    ASSERT_EQ(log->lines.size(), 2u);
    const std::string errorText = kelm::SystemErrorText(EACCES).toAnsi();
    EXPECT_NE(log->lines[0].find("<Error> :registerNotifyAllInterfaces: RegisterDeviceNotification failed: " +
                                 errorText),
              std::string::npos)
        << log->lines[0];
    EXPECT_NE(log->lines[1].find("<Error> :registerNotifyInterfaceGUID: RegisterDeviceNotification failed: " +
                                 errorText),
              std::string::npos)
        << log->lines[1];

    m_source->set({KeyboardName, AdapterName}, SystemMounts);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"devNodesChanged"})) << "no USB signals without a registration";
}

TEST_F(DeviceNotifierScan, UnreadablePartsKeepThePreviousPicture)
{
    startWatching();
    m_source->fail();
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), Events{}) << "a failed snapshot is no removal";

    m_source->set({KeyboardName}, SystemMounts);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), Events{}) << "recovery is no arrival";
}

TEST_F(DeviceNotifierScan, UsbSignalsOnlyWhileTheUsbClassIsRegistered)
{
    m_notifier.create();
    m_source->set({KeyboardName}, SystemMounts);
    m_notifier.scanNow();

    m_source->set({KeyboardName, AdapterName}, SystemMounts + UsbStickMount);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"volumeArrived /media/usb stick", "deviceArrived", "devNodesChanged"}))
        << "volumes are reported without registration";

    ASSERT_TRUE(m_notifier.registerNotifyInterfaceGUID(Uuid("86e0d1e0-8089-11d0-9ce4-08003e301f73")));
    m_source->set({KeyboardName}, SystemMounts + UsbStickMount);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"devNodesChanged"})) << "another class does not cover USB devices";

    EXPECT_TRUE(m_notifier.registerNotifyInterfaceGUID(Uuid(kelm::UsbDeviceInterfaceClass)));
    EXPECT_FALSE(m_notifier.registerNotifyInterfaceGUID(Uuid(kelm::UsbDeviceInterfaceClass)));
    EXPECT_EQ(m_notifier.registrationCount(), 2u);
    EXPECT_EQ(m_source->opens, 2) << "a refused duplicate never reaches the source";

    m_source->set({KeyboardName, AdapterName}, SystemMounts + UsbStickMount);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take().size(), 3u) << "interfaceArrived, deviceArrived, devNodesChanged";
}

TEST_F(DeviceNotifierScan, RegistrationNeedsCreateAndCloseForgetsIt)
{
    EXPECT_FALSE(m_notifier.registerNotifyAllInterfaces()) << "before create";
    m_notifier.close();   // without create: nothing

    startWatching();
    EXPECT_FALSE(m_notifier.registerNotifyAllInterfaces()) << "already registered";
    EXPECT_EQ(m_notifier.registrationCount(), 1u);

    m_notifier.close();
    EXPECT_FALSE(m_notifier.isCreated());
    EXPECT_EQ(m_notifier.registrationCount(), 0u);
    EXPECT_FALSE(m_notifier.registerNotifyAllInterfaces()) << "after close";
    m_source->set({KeyboardName, AdapterName}, SystemMounts + UsbStickMount);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), Events{}) << "a closed notifier does not scan";

    m_notifier.create();
    m_notifier.create();
    EXPECT_EQ(m_notifier.registrationCount(), 0u);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), Events{}) << "a new create takes a new silent baseline";
    m_source->set({KeyboardName}, SystemMounts + UsbStickMount);
    m_notifier.scanNow();
    EXPECT_EQ(m_recorder.take(), (Events{"devNodesChanged"})) << "the registrations were forgotten";
}

TEST(DeviceNotifierPeriodic, WorkerSnapshotsAreDiffedOnTheGuiThread)
{
    const auto source = std::make_shared<FakeSource>();
    source->set({KeyboardName}, SystemMounts);
    DeviceNotifier notifier(source);
    Recorder recorder(notifier);
    notifier.create();
    ASSERT_TRUE(notifier.registerNotifyAllInterfaces());
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return source->snapshotCount() >= 2; }));

    source->set({KeyboardName, AdapterName}, SystemMounts);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return recorder.events.size() >= 3; }));
    EXPECT_EQ(recorder.events[1], "deviceArrived");
    EXPECT_EQ(recorder.events[2], "devNodesChanged");

    notifier.close();
    const int snapshotsAtClose = source->snapshotCount();
    testsupport::runPendingEvents();
    EXPECT_EQ(source->snapshotCount(), snapshotsAtClose) << "close stops the worker";
}

// The system source opens, or reports why not, and always reads the mount table, which
// holds at least the root folder. The USB part may be unreadable here (no USB file system in
// a container); whatever it does list must be names the notifier can take apart.
TEST(DeviceNotifierSystem, SourceReadsTheMountTableAndParsableUsbNames)
{
    const std::shared_ptr<kelm::DeviceSource> source = kelm::makeSystemDeviceSource();
    EXPECT_GE(source->open(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const DeviceSnapshot snapshot = source->snapshot();
        ASSERT_TRUE(snapshot.mounts.has_value());
        EXPECT_TRUE(std::any_of(snapshot.mounts->begin(), snapshot.mounts->end(),
                                [](const MountEntry& entry) { return entry.mountPoint == "/"; }));
        for (const String& name : snapshot.usbInterfaceNames.value_or(std::vector<String>{}))
            EXPECT_TRUE(kelm::parseUsbInterfaceName(name).has_value()) << name.toUtf8();
    }
}

} // namespace
