// The detector over a device source the test sets and scans by hand, and a discovery service
// whose signals the test emits: which arrivals and departures become deviceArrived and
// deviceRemoved, with which model, and how often.

#include "devices/display_detector.h"

#include "devices/display_driverinfowrappers.h"
#include "devices/test_devicesfixture.h"
#include "media/test_mediafixture.h"

#include "discovery/display_discoveryendpoints.h"
#include "discovery/test_discoveryfixture.h"
#include "system/kelm_clock.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Display::DriverInfo;
using Display::DriverInfoPtr;
using displaytest::presenceOf;

// Stands in for the system's device source. The mutex covers the snapshot and the refusal count,
// as the notifier may call from a thread other than the test's.
class FakeSource final : public kelm::DeviceSource
{
public:
    int open() override
    {
        const std::lock_guard lock(m_mutex);
        // Each refusal is used up by one open. With refusals at 1, the first call returns EACCES
        // and the calls after it return 0.
        if (refusals > 0) {
            --refusals;
            return EACCES;
        }
        return 0;
    }
    kelm::DeviceSnapshot snapshot() override
    {
        const std::lock_guard lock(m_mutex);
        return m_next;
    }
    // Replaces both lists whole. A name or mount left out of the next call counts as gone at the
    // next scan, so a test must repeat what is to stay.
    void set(std::vector<kelm::String> usb, std::vector<kelm::MountEntry> mounts)
    {
        const std::lock_guard lock(m_mutex);
        m_next.usbInterfaceNames = std::move(usb);
        m_next.mounts = std::move(mounts);
    }

    // Set before the detector receives the source, because it is written without the lock.
    int refusals = 0;

private:
    std::mutex m_mutex;
    kelm::DeviceSnapshot m_next;
};

// Time stands still, so no display ages out by itself in the fixture's tests. Presence changes
// when a test emits the signal.
class FixedClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return 0; }
    std::uint64_t counter() override { return 0; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }
};

// The mount point is a real temporary folder presented as a vfat drive, so the marker file in it
// can be read. Tests with several drives give each its own device path.
kelm::MountEntry mountOf(const kelm::String& mountPoint, const std::string& device = "/dev/sdz1")
{
    return kelm::MountEntry{device, mountPoint.toUtf8(), "vfat", "rw"};
}

// Also a GuardedObject because the connections in start name the fixture as their receiver.
class DetectorTest : public ::testing::Test, public kelm::GuardedObject
{
protected:
    void SetUp() override { start(0); }

    // The refusals and the empty snapshot are put in place before the detector is built on the
    // source. The signals are connected before the first scan, so an arrival wrongly reported for
    // the baseline would be recorded too.
    void start(int refusals)
    {
        source = std::make_shared<FakeSource>();
        source->refusals = refusals;
        source->set({}, {});
        detector = std::make_unique<Display::Detector>(source, kelm::DeviceNotifier::Scanning::Manual, discovery);
        detector->deviceArrived.connect(this, [this](const DriverInfoPtr& info) { arrived.push_back(info); });
        detector->deviceRemoved.connect(this, [this](const DriverInfoPtr& info) { removed.push_back(info); });
        detector->message.connect(this, [this](const kelm::String& text) { messages.push_back(text); });
        // The first scan is the baseline.
        detector->notifier().scanNow();
    }

    // The scan runs within the call, so the tests check arrivals and removals right after it
    // without running the event loop.
    void see(std::vector<kelm::String> usb, std::vector<kelm::MountEntry> mounts = {})
    {
        source->set(std::move(usb), std::move(mounts));
        detector->notifier().scanNow();
    }

    // The clock is declared before the service that refers to it, and the service before the
    // detector, so each outlives what uses it.
    FixedClock clock;
    kelm::EthernetDiscoveryService discovery{kelm::discoveryOff(), clock, kelm::EthernetDiscoveryService::Worker::Manual};
    std::shared_ptr<FakeSource> source;
    std::unique_ptr<Display::Detector> detector;
    std::vector<DriverInfoPtr> arrived;
    std::vector<DriverInfoPtr> removed;
    std::vector<kelm::String> messages;
};

TEST_F(DetectorTest, UsbDisplaysOfKnownModelsComeAndGo)
{
    // One registration covers all classes when the source accepts the first open. The last test of
    // this file shows the other case.
    EXPECT_EQ(detector->notifier().registrationCount(), 1u);
    see({kelm::makeUsbInterfaceName(0x1B5E, 0x7777, L"A1")});   // no model has these ids
    EXPECT_TRUE(arrived.empty());
    // The unknown device is repeated so that it stays plugged in. Only the newly added name is
    // looked up as an arrival, and its ids lead to the PX4-68.
    see({kelm::makeUsbInterfaceName(0x1B5E, 0x7777, L"A1"), kelm::makeUsbInterfaceName(0x1B5E, 0x0037, L"B2")});
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], DriverInfo::findByName(L"PX4-68"));
    // Two devices leave but one removal is reported, because the unknown one never counted as
    // arrived.
    see({});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], DriverInfo::findByName(L"PX4-68"));
}

// A drive counts as a display by its marker file. Its removal must hand out the object of its
// arrival, as by then the drive is gone and the marker can no longer be read.
TEST_F(DetectorTest, ADriveWithAMarkerComesAndGoesAsOneModelObject)
{
    const displaytest::DriveFolder marked;
    marked.put("ksm.nfo", displaytest::markerText("VZVE9", "03X03", "88"));
    const displaytest::DriveFolder unmarked;
    // This marker exists but its first line is empty, so it names no model and the drive is
    // treated like one without a marker.
    const displaytest::DriveFolder blank;
    blank.put("ksm.nfo", "\nversion:1\n");

    see({}, {mountOf(unmarked.root(), "/dev/sdy1"), mountOf(blank.root(), "/dev/sdx1")});
    EXPECT_TRUE(arrived.empty());
    see({}, {mountOf(unmarked.root(), "/dev/sdy1"), mountOf(blank.root(), "/dev/sdx1"), mountOf(marked.root())});
    ASSERT_EQ(arrived.size(), 1u);
    // A plain pointer into an object that the arrived list keeps alive, so it stays valid to the
    // end of the test.
    const auto* media = dynamic_cast<const Display::MediaDriverInfo*>(arrived[0].get());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->name(), L"VZVE9");
    EXPECT_EQ(media->mediaInfo().serial, L"88");
    // The drive's own info object wraps the catalogue's entry: the name leads to the model, while
    // the serial belongs to this one drive.
    EXPECT_EQ(media->model(), DriverInfo::findByName(L"VZVE9"));

    see({}, {mountOf(marked.root())});   // the two without a display go
    EXPECT_TRUE(removed.empty());
    see({}, {});
    ASSERT_EQ(removed.size(), 1u);
    // Compares pointers, so an equal but newly made object would not pass.
    EXPECT_EQ(removed[0], arrived[0]);
    EXPECT_EQ(arrived.size(), 1u);
}

TEST_F(DetectorTest, AMarkerOfAnUnknownModelStillArrives)
{
    const displaytest::DriveFolder drive;
    drive.put("ksm.nfo", displaytest::markerText("Unheard Of"));
    see({}, {mountOf(drive.root())});
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0]->name(), L"Unheard Of");
    // The name from the marker is kept even though no catalogue entry matches, so code using
    // model() has to expect null. The cast to a reference throws, and so fails the test, if the
    // arrival is of another type.
    EXPECT_EQ(dynamic_cast<const Display::MediaDriverInfo&>(*arrived[0]).model(), nullptr);
}

// Added and changed signals both lead to an arrival, but once per display. The serial text
// identifies it, so a new address does not make it a second one.
TEST_F(DetectorTest, AnEthernetDisplayArrivesOnceAndLeavesOnce)
{
    const kelm::EthernetPresenceInfo presence = presenceOf("PX4-68", 1234);
    discovery.presenceAdded.emit(presence);
    discovery.presenceChanged.emit(presence);
    kelm::EthernetPresenceInfo moved = presence;
    moved.addressText = "127.0.0.9";
    discovery.presenceChanged.emit(moved);   // the same serial text: still the one display
    ASSERT_EQ(arrived.size(), 1u);
    const auto* ethernet = dynamic_cast<const Display::EthernetDriverInfo*>(arrived[0].get());
    ASSERT_NE(ethernet, nullptr);
    // The info keeps the presence it arrived with. The later change of address does not alter the
    // object already handed out.
    EXPECT_EQ(ethernet->presence(), presence);
    EXPECT_EQ(ethernet->name(), L"PX4-68");

    discovery.presenceLost.emit(presence);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], arrived[0]);
    // The display is already forgotten, so a second loss finds nothing to remove.
    discovery.presenceLost.emit(presence);
    EXPECT_EQ(removed.size(), 1u);

    // First heard of as changed: that is its arrival.
    discovery.presenceChanged.emit(presenceOf("VZVE9", 5, "SN-5"));
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[1]->name(), L"VZVE9");
    // Unlike a marked drive, a network display of an unknown model is not reported, neither when
    // it comes nor when it goes.
    discovery.presenceAdded.emit(presenceOf("Unheard Of", 6));
    discovery.presenceLost.emit(presenceOf("Unheard Of", 6));
    EXPECT_EQ(arrived.size(), 2u);
    EXPECT_EQ(removed.size(), 1u);
}

// A display the search found before the detector started (the search is the process's and
// may start first) leaves through the detector like any other.
TEST(DetectorStartTest, ADisplayFoundBeforeTheStartStillLeaves)
{
    displaytest::ManualClock clock;
    displaytest::Responder responder;
    kelm::DiscoveryEndpoints endpoints;
    endpoints.adapters = displaytest::loopbackAdapters({displaytest::Host1}, 0xFF000000);
    endpoints.targetAddress = displaytest::Host1;
    endpoints.targetPort = responder.port();
    kelm::EthernetDiscoveryService discovery(std::move(endpoints), clock, kelm::EthernetDiscoveryService::Worker::Manual);
    // Moves the clock, steps the service by hand and then delivers the queued events. Several
    // steps per moment let sending, receiving and follow-up work finish before the time moves on.
    const auto runAt = [&](std::uint32_t ms) {
        clock.set(ms);
        for (int i = 0; i < 3; ++i)
            discovery.step();
        testsupport::runPendingEvents();
    };
    runAt(1000);
    // Answers each request the first search sent. The service reads the answers in the run at
    // 1100.
    for (const displaytest::Datagram& request : responder.take())
        responder.send(displaytest::answerBytes("PX4-68", 1234), request.address, request.port);
    runAt(1100);
    // Makes sure the display is known before the detector exists. Otherwise the rest would test an
    // ordinary arrival.
    ASSERT_EQ(discovery.presentSnapshot().size(), 1u);

    auto source = std::make_shared<FakeSource>();
    source->set({}, {});
    // Built after the display was found, so it gets no added signal for it. It must take the
    // displays already present from the service, or the later loss would match nothing.
    Display::Detector detector(source, kelm::DeviceNotifier::Scanning::Manual, discovery);
    std::vector<DriverInfoPtr> removed;
    detector.deviceRemoved.connect(&detector, [&removed](const DriverInfoPtr& info) { removed.push_back(info); });
    detector.notifier().scanNow();

    // The first search ends; a second one goes unanswered and lets the display go 5 s after
    // its last broadcast.
    for (std::uint32_t ms = 2000; ms <= 15000; ms += 1000)
        runAt(ms);
    // Up to 15000 the display stays although it no longer answers: without a running search,
    // silence does not count as leaving.
    EXPECT_TRUE(removed.empty());
    // The clock is moved before the refresh, so the second search begins at 20000. The loop then
    // runs to 30000, well past the 5 s.
    clock.set(20000);
    discovery.refresh();
    for (std::uint32_t ms = 21000; ms <= 30000; ms += 1000)
        runAt(ms);
    // Checked first, so that a missing removal below points to the detector and not to a service
    // that still lists the display.
    ASSERT_TRUE(discovery.presentSnapshot().empty());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]->name(), L"PX4-68");
}

TEST_F(DetectorTest, DiscoveryMessagesArePassedOn)
{
    discovery.discoveryMessage.emit(L"Failed to open discovery socket");
    EXPECT_EQ(messages, std::vector<kelm::String>{L"Failed to open discovery socket"});
}

TEST_F(DetectorTest, WhenEveryClassAtOnceIsRefusedTheClassesAreAskedOneByOne)
{
    // SetUp has already built a detector that was not refused. It is dropped first, so that two
    // never listen to the same discovery service.
    detector.reset();
    // One refusal is enough: the open for all classes at once takes it, and the opens for the
    // single classes succeed.
    start(1);
    // One registration for each class of the fallback list, against the single one in the normal
    // case.
    EXPECT_EQ(detector->notifier().registrationCount(), Display::Detector::fallbackInterfaceClasses().size());
    see({kelm::makeUsbInterfaceName(0x1B5E, 0x0037, L"B2")});
    // Several registrations watch the same source, yet one display must still give one arrival.
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], DriverInfo::findByName(L"PX4-68"));
}

} // namespace
