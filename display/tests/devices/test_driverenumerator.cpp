// The enumerator over scripted USB devices, folders standing for drives and discovery answers:
// what it lists and in which order, what it leaves out and says, and the factories it makes:
// their names, descriptions, identity across enumerations and the drivers they open.

#include "devices/display_driverenumerator.h"

#include "devices/display_driverfactories.h"
#include "devices/test_devicesfixture.h"
#include "display_fakedisplay.h"
#include "display_fakelibusb.h"
#include "link/display_fakedisplayport.h"
#include "media/display_drivermedia.h"
#include "media/test_mediafixture.h"
#include "testsupport_logging.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Display::DefaultDriverEnumerator;
using Display::DriverFactory;
using Display::DriverFactoryPtr;
using Display::DriverInfo;
using Display::Error;
using displaytest::DriveFolder;
using displaytest::presenceOf;

// The listing tests expect a device with this id under vendor 0x1B5E to come out as PX4-68. The
// value therefore has to stay one that a registered model carries, unlike the 0x7777 used further
// down to get a device left out.
constexpr std::uint16_t Px468ProductId = 0x0037;

// Takes a complete display script with fixed vendor and texts, then overrides the product id and
// file name. The file name counts towards a display's identity, so two devices in one test get
// different ones, such as "004" and "005", and a display moved to another port is played by
// changing it alone.
displaytest::FakeUsbDeviceScript usbDisplay(std::uint16_t productId, std::u16string_view serial,
                                            const std::string& fileName = "004")
{
    displaytest::FakeUsbDeviceScript script = displaytest::displayScript(0x1B5E, u"KELM Ltd.", u"Display", serial);
    script.productId = productId;
    script.fileName = fileName;
    return script;
}

// An enumerator looking only where the test says.
class EnumeratorTest : public ::testing::Test
{
protected:
    // Cuts the enumerator off from the machine the test runs on: scripted USB, no drives, no
    // discovery. The presence source reads the member at the time of each enumeration, so a test
    // may assign presences at any point before it calls enumerate(). Devices added to usb later
    // are seen as well.
    EnumeratorTest()
    {
        enumerator.setLibUsbBackend(usb);
        enumerator.setMediaRoots({});
        enumerator.setPresenceSource([this] { return presences; });
    }

    // Puts the marker in a new folder and hands the enumerator the whole list of roots again,
    // since setMediaRoots replaces what was set before. Drives are thus listed in the order of the
    // calls, and drives[i] is the folder of call i, counted from 0.
    void addDrive(const std::string& marker)
    {
        drives.push_back(std::make_unique<DriveFolder>());
        drives.back()->put("ksm.nfo", marker);
        std::vector<kelm::String> roots;
        for (const auto& drive : drives)
            roots.push_back(drive->root());
        enumerator.setMediaRoots(roots);
    }

    // Members are destroyed in reverse order, so the enumerator goes before the USB script, the
    // folders and the presences it works on. Keep it declared after them.
    displaytest::FakeLibUsb usb;
    // Held by pointer, so a growing vector moves only the pointers and each folder object stays
    // where it is.
    std::vector<std::unique_ptr<DriveFolder>> drives;
    std::vector<kelm::EthernetPresenceInfo> presences;
    DefaultDriverEnumerator enumerator;
    std::shared_ptr<testsupport::RecordedLog> log = std::make_shared<testsupport::RecordedLog>();
    // Uses log in its initialiser and so has to be declared after it.
    testsupport::ScopedLogger logger{testsupport::recordingLogger(log)};
};

// An empty result is still a list: the pointer is set and the vector behind it has no entries. The
// placeholder is not added by the enumerator, so it is made by hand here to check its texts.
TEST_F(EnumeratorTest, NothingConnectedListsNothing)
{
    const auto result = enumerator.enumerate();
    ASSERT_TRUE(result.factories);
    EXPECT_TRUE(result.factories->empty());
    EXPECT_TRUE(result.messages.empty());

    const Display::NoDriverFactory placeholder;
    EXPECT_EQ(placeholder.name(), L"No Displays Connected");
    EXPECT_EQ(placeholder.description(), L"Connect a display to the system.");
    EXPECT_EQ(placeholder.iconName(), L"warning.48x48.png");
    EXPECT_EQ(placeholder.serialNumber(), L"");
    EXPECT_FALSE(placeholder.isConnected());
    EXPECT_FALSE(placeholder.isFake());
    // Opening the placeholder fails with an empty message and a null driver; a caller has to look
    // at the code, not at the text.
    const auto [error, driver] = placeholder.open();
    EXPECT_EQ(error, (Error{Error::Failed, {}}));
    EXPECT_EQ(driver, nullptr);
    // Two separate placeholder objects count as the same device, which is what lets a list keep
    // one placeholder row when nothing is found twice running.
    EXPECT_TRUE(placeholder.isSameDevice(Display::NoDriverFactory()));
}

// Five candidates go in, two on USB, one drive and two discovery answers, and three come out. The
// device with product id 0x7777 and the answer from "Unheard Of" match no model. The positions
// checked below depend on the order USB, drives, Ethernet.
TEST_F(EnumeratorTest, ListsUsbThenDrivesThenEthernet)
{
    usb.addDevice(usbDisplay(Px468ProductId, u"0042"));
    usb.addDevice(usbDisplay(0x7777, u"0043", "005"));   // no model has these ids
    addDrive(displaytest::markerText("VZVE9", "03X03", "88"));
    const displaytest::FakeDisplay display;
    presences = {display.presence(), presenceOf("Unheard Of", 5)};

    const auto result = enumerator.enumerate();
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(result.factories->size(), 3u);
    const DriverFactory& usbEntry = *result.factories->at(0);
    const DriverFactory& driveEntry = *result.factories->at(1);
    const DriverFactory& ethernetEntry = *result.factories->at(2);

    // The cast tells which kind of factory stands at this place. The name alone would not do: the
    // USB entry and the Ethernet entry are both called PX4-68.
    ASSERT_NE(dynamic_cast<const Display::DriverFactoryLibUsb*>(&usbEntry), nullptr);
    EXPECT_EQ(usbEntry.name(), L"PX4-68");
    EXPECT_EQ(usbEntry.description(), L"Display Logger, serial: 0042");
    EXPECT_EQ(usbEntry.serialNumber(), L"0042");
    EXPECT_EQ(usbEntry.iconName(), L"display.48x48.png");
    EXPECT_TRUE(usbEntry.isConnected());

    ASSERT_NE(dynamic_cast<const Display::DriverFactoryMedia*>(&driveEntry), nullptr);
    EXPECT_EQ(driveEntry.name(), L"VZVE9");
    // The first word or words come from the model, "Display Logger" for PX4-68 and plain "Display"
    // for VZVE9. The serial number is the 88 written to the marker.
    EXPECT_EQ(driveEntry.description(), L"Display, serial: 88");
    EXPECT_EQ(driveEntry.driverInfo(), DriverInfo::findByName(L"VZVE9"));

    ASSERT_NE(dynamic_cast<const Display::DriverFactoryEthernet*>(&ethernetEntry), nullptr);
    EXPECT_EQ(ethernetEntry.name(), L"PX4-68");
    EXPECT_EQ(ethernetEntry.serialNumber(), L"1234");
    // Unlike the other two kinds, the text after the model's words is the whole display text of
    // the answer, which has the serial number and the address in it.
    EXPECT_EQ(ethernetEntry.description(), L"Display Logger: " + display.presence().displayText());
    EXPECT_EQ(display.presence().displayText(), L"PX4-68 01x00, #1234 on 127.0.0.1");
    for (const DriverFactoryPtr& factory : *result.factories)
        EXPECT_FALSE(factory->isFake());
    // Unknown models are left out without a word.
    EXPECT_TRUE(log->lines.empty());
}

// Six roots are searched and one display is found. The other five cover a marker with an empty
// first line, one with an unknown model, a directory in the marker's place, a folder without a
// marker and a root that does not exist. None of them may stop the search of the rest.
TEST_F(EnumeratorTest, DrivesWithoutAUsableMarkerAreSkipped)
{
    addDrive("\nversion:1\n");                           // empty first line: silently
    addDrive(displaytest::markerText("Unheard Of"));     // no such model: a warning
    addDrive(displaytest::markerText("PX4-68"));
    drives.push_back(std::make_unique<DriveFolder>());   // no marker
    std::filesystem::create_directory(drives.back()->path() / "ksm.nfo");   // a folder for a marker
    // This fifth folder stays empty and is the one without a marker; the fourth, made two lines
    // up, got a directory called ksm.nfo instead.
    drives.push_back(std::make_unique<DriveFolder>());
    // The last two folders did not go through addDrive, so the enumerator does not know them yet
    // and the list is built again from all five.
    std::vector<kelm::String> roots;
    for (const auto& drive : drives)
        roots.push_back(drive->root());
    roots.push_back(L"/nonexistent/drive");   // gone since the scan
    enumerator.setMediaRoots(roots);

    const auto result = enumerator.enumerate();
    ASSERT_EQ(result.factories->size(), 1u);
    EXPECT_EQ(result.factories->at(0)->name(), L"PX4-68");
    const auto& media = dynamic_cast<const Display::DriverFactoryMedia&>(*result.factories->at(0));
    // Index 2 is the third addDrive call above. Adding or moving a drive before it changes this
    // index and the drives[1] used for the warning.
    EXPECT_EQ(media.rootPath(), drives[2]->root());
    // Exactly one line: the unknown model is the only one of the five skipped roots that is worth
    // a warning.
    ASSERT_EQ(log->lines.size(), 1u);
    const std::string expected =
        "Did not find driver for display info file: " + (drives[1]->root() + L"/ksm.nfo").toUtf8();
    EXPECT_NE(log->lines[0].find("Warning"), std::string::npos) << log->lines[0];
    EXPECT_TRUE(log->lines[0].ends_with(expected)) << log->lines[0];
}

// A USB failure takes away only the USB part of the list. The result then carries both a message
// and factories, so a message does not mean that the list is empty.
TEST_F(EnumeratorTest, AFailedUsbListingIsAMessageAndTheRestIsStillListed)
{
    struct Case
    {
        bool present;
        int findBusses;
        const wchar_t* text;
    };
    // In the first case the library is there but its bus search returns -1; in the second it is
    // not there at all, and the search result of 0 plays no part. Each has its own text.
    for (const Case c : {Case{true, -1, L"Libusb driver did not initialize"},
                         Case{false, 0, L"Libusb driver is not installed"}}) {
        // The log is shared by both rounds, so it is emptied for the search below to see this
        // round's lines only.
        log->lines.clear();
        displaytest::FakeLibUsb failing;
        failing.addDevice(usbDisplay(Px468ProductId, u"0042"));
        failing.present = c.present;
        failing.findBussesResult = c.findBusses;
        // A second enumerator with its own sources, so the fixture's USB script stays out of it.
        // It is declared after the failing backend and so is destroyed first.
        DefaultDriverEnumerator broken;
        broken.setLibUsbBackend(failing);
        DriveFolder drive;
        drive.put("ksm.nfo", displaytest::markerText("VZVE9"));
        broken.setMediaRoots({drive.root()});
        broken.setPresenceSource([] { return std::vector{presenceOf("PX4-68", 9)}; });

        const auto result = broken.enumerate();
        EXPECT_EQ(result.messages, std::vector<kelm::String>{c.text});
        // The scripted USB display is missing from the list, and the drive moves up to place 0
        // with the Ethernet display at 1.
        ASSERT_EQ(result.factories->size(), 2u);
        EXPECT_NE(dynamic_cast<const Display::DriverFactoryMedia*>(result.factories->at(0).get()), nullptr);
        EXPECT_NE(dynamic_cast<const Display::DriverFactoryEthernet*>(result.factories->at(1).get()), nullptr);
        // The log line has a prefix in front of the reason, whereas the message in the result is
        // the bare reason.
        const std::string line = "Libusb devices could not be enumerated: " + kelm::String(c.text).toUtf8();
        // Looks for one matching line among however many there are, so further log lines do not
        // fail the test.
        bool logged = false;
        for (const std::string& written : log->lines)
            logged = logged || (written.find("Error") != std::string::npos && written.ends_with(line));
        EXPECT_TRUE(logged) << line;
    }
}

// Each enumeration makes new factory objects, so identity has to come from what they describe. The
// first result is kept throughout and later ones are compared with it, each after a change to the
// sources.
TEST_F(EnumeratorTest, TheSameDisplayIsTheSameDeviceAcrossEnumerations)
{
    usb.addDevice(usbDisplay(Px468ProductId, u"0042", "004"));
    addDrive(displaytest::markerText("VZVE9", "03X03", "88"));
    presences = {presenceOf("PX4-68", 1234)};
    const auto first = enumerator.enumerate();
    const auto second = enumerator.enumerate();
    ASSERT_EQ(first.factories->size(), 3u);
    ASSERT_EQ(second.factories->size(), 3u);
    // Equal places must match in both directions, and the six pairs of different places must not.
    // The USB and Ethernet displays share the model PX4-68, so the model alone cannot be what
    // makes two entries the same.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(first.factories->at(i)->isSameDevice(*second.factories->at(i))) << i;
        EXPECT_TRUE(second.factories->at(i)->isSameDevice(*first.factories->at(i))) << i;
        for (std::size_t j = 0; j < 3; ++j) {
            if (j != i) {
                EXPECT_FALSE(first.factories->at(i)->isSameDevice(*second.factories->at(j))) << i << " " << j;
            }
        }
    }

    // Moved to another port, the display is another device; so is a drive whose marker names
    // another serial number or version, and an answer from another address.
    displaytest::FakeLibUsb moved;
    // Serial number and product id are as before; only the file name goes from "004" to "009".
    moved.addDevice(usbDisplay(Px468ProductId, u"0042", "009"));
    enumerator.setLibUsbBackend(moved);
    // Rewriting the file is enough, as the marker is read again by each enumeration. The factory
    // in the first result still stands for serial 88.
    drives[0]->put("ksm.nfo", displaytest::markerText("VZVE9", "03X03", "89"));
    // Model, serial number and port are unchanged, which leaves the address as the only
    // difference.
    presences = {presenceOf("PX4-68", 1234, "", 5000, "127.0.0.2")};
    const auto changed = enumerator.enumerate();
    ASSERT_EQ(changed.factories->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(first.factories->at(i)->isSameDevice(*changed.factories->at(i))) << i;
    // The serial number is back to 88, so this time the version alone, 03X04 against 03X03, makes
    // it another device.
    drives[0]->put("ksm.nfo", displaytest::markerText("VZVE9", "03X04", "88"));
    EXPECT_FALSE(first.factories->at(1)->isSameDevice(*enumerator.enumerate().factories->at(1)));
    // The model text of the marker takes no part: the same root, version and serial.
    drives[0]->put("ksm.nfo", displaytest::markerText("VZVE9", "03X03", "88", "boot:other\n"));
    // The marker differs from the first one only by its added boot line; root, version and serial
    // number are equal, and so it is the same device again.
    EXPECT_TRUE(first.factories->at(1)->isSameDevice(*enumerator.enumerate().factories->at(1)));
}

// The five entries, by index: 0 the USB display that stays, 1 the one unplugged later, 2 the
// drive, 3 the display that answers, 4 an answer with TCP port 0. One of each is opened, and 1 and
// 4 must fail with their own messages.
TEST_F(EnumeratorTest, FactoriesOpenTheirDisplaysDrivers)
{
    struct usb_device* device = usb.addDevice(usbDisplay(Px468ProductId, u"0042"));
    struct usb_device* unplugged = usb.addDevice(usbDisplay(Px468ProductId, u"0043", "005"));
    addDrive(displaytest::markerText("VZVE9", "03X03", "88"));
    // The driver opened for entry 3 talks to this display, which has to live until the end of the
    // test. The driver is declared later and so is destroyed earlier.
    const displaytest::FakeDisplay display;
    presences = {display.presence(), presenceOf("PX4-68", 5, "", 0)};
    const auto result = enumerator.enumerate();
    ASSERT_EQ(result.factories->size(), 5u);
    // Done after the listing on purpose: the factory exists and its device does not, so the
    // failure comes from open() and not from the enumeration.
    usb.unplug(unplugged);   // since the listing

    // The listing opened each device to read its texts; the factory opens its own again.
    const std::size_t listed = usb.opened.size();
    const auto [usbError, usbDriver] = result.factories->at(0)->open();
    EXPECT_EQ(usbError, Error{});
    ASSERT_TRUE(usbDriver);
    EXPECT_EQ(usbDriver->driverInfo(), DriverInfo::findByName(L"PX4-68"));
    // One more entry, and it is the expected device: the factory opened its own display once and
    // did not touch the other.
    ASSERT_EQ(usb.opened.size(), listed + 1);
    EXPECT_EQ(usb.opened.back(), device);
    const auto [refusedError, refusedDriver] = result.factories->at(1)->open();
    EXPECT_EQ(refusedError, (Error{Error::Failed, L"Failed to open libusb port"}));
    EXPECT_EQ(refusedDriver, nullptr);

    const auto [mediaError, mediaDriver] = result.factories->at(2)->open();
    EXPECT_EQ(mediaError, Error{});
    const auto* media = dynamic_cast<const Display::DriverMedia*>(mediaDriver.get());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->rootPath(), drives[0]->root());
    EXPECT_EQ(media->mediaNfo().serial, L"88");
    EXPECT_EQ(mediaDriver->driverInfo(), DriverInfo::findByName(L"VZVE9"));

    const auto [ethernetError, ethernetDriver] = result.factories->at(3)->open();
    // An ASSERT, since the driver is used on the next line and would be null after a failure.
    ASSERT_EQ(ethernetError, Error{});
    const auto [infoError, info] = ethernetDriver->getDeviceInfo();
    EXPECT_EQ(infoError, Error{});
    EXPECT_EQ(info.serial, display.deviceInfo().serial);
    // TCP port 0 does not keep a display out of the list; it is refused only when opened.
    const auto [noTcpError, noTcpDriver] = result.factories->at(4)->open();
    EXPECT_EQ(noTcpError, (Error{Error::Failed, L"Transport layer protocol not supported"}));
    EXPECT_EQ(noTcpDriver, nullptr);
}

// Help-generation mode replaces the real search. A USB display is plugged in and a presence source
// is set, and the checks show that neither is even asked: USB is not initialised and the flag
// stays false.
TEST(FakeDriverFactory, WhileWritingTheHelpTheListIsOneSimulatedDisplay)
{
    displaytest::FakeLibUsb usb;
    usb.addDevice(usbDisplay(Px468ProductId, u"0042"));
    DefaultDriverEnumerator enumerator;
    enumerator.setLibUsbBackend(usb);
    enumerator.setMediaRoots({});
    bool presencesAsked = false;
    enumerator.setPresenceSource([&] {
        presencesAsked = true;
        return std::vector<kelm::EthernetPresenceInfo>{};
    });
    // The application's answer with a setup of display type 21 open.
    const displaytest::ScopedHelpGeneration help(true, [] { return DriverInfo::findByDisplayType(21); });

    const auto result = enumerator.enumerate();
    ASSERT_EQ(result.factories->size(), 1u);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(usb.initialisations, 0);
    EXPECT_FALSE(presencesAsked);
    const DriverFactory& fake = *result.factories->at(0);
    EXPECT_TRUE(fake.isFake());
    EXPECT_TRUE(fake.isConnected());
    // The model comes from the source set above, type 21 being PX4-68 here. In this mode the name
    // has no "Fake" in front and the description no warning, so the help shows it like a real
    // display.
    EXPECT_EQ(fake.name(), L"PX4-68");
    EXPECT_EQ(fake.description(), L"Display Logger");

    const auto [error, driver] = fake.open();
    EXPECT_EQ(error, Error{});
    ASSERT_TRUE(driver);
    // Although the texts look real, the driver itself still says that it is simulated.
    EXPECT_TRUE(driver->simulated());
    const auto [infoError, info] = driver->getDeviceInfo();
    EXPECT_EQ(infoError, Error{});
    EXPECT_EQ(info.modelName(), "PX4-68");
    EXPECT_EQ(info.firmwareVersion().text(), Display::SimFakeDisplayPort::Version);
    // The same model object is the same simulated display; another is not.
    EXPECT_TRUE(fake.isSameDevice(Display::FakeDriverFactory(DriverInfo::findByDisplayType(21))));
    // Both sides are fake factories, so being fake is not enough: the models have to agree as
    // well.
    EXPECT_FALSE(fake.isSameDevice(Display::FakeDriverFactory(DriverInfo::findByName(L"VZVE9"))));
    EXPECT_FALSE(fake.isSameDevice(Display::NoDriverFactory()));
}

// Relies on the mode being off. It is global state, so a test that switches it on has to put it
// back, which ScopedHelpGeneration does when it goes out of scope.
TEST(FakeDriverFactory, OutsideHelpGenerationItSaysItIsFake)
{
    const Display::FakeDriverFactory fake(DriverInfo::findByName(L"PX4-68"));
    EXPECT_EQ(fake.name(), L"Fake PX4-68");
    EXPECT_EQ(fake.description(), L"Fake display driver, should not be present in release build.");
    // Without the application's answer the simulated display is the placeholder model.
    EXPECT_EQ(Display::fakeDisplayModel()->name(), L"No Displays Connected");

    // Without a model it is no display, and what needs the model says so.
    const Display::FakeDriverFactory empty(nullptr);
    // A null model is allowed at construction and reported as not connected; name() and iconName()
    // throw instead of reading through the null pointer.
    EXPECT_FALSE(empty.isConnected());
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not stand in one braced list.
    for (const auto& call : {+[](const DriverFactory& f) { (void)f.name(); },
                             +[](const DriverFactory& f) { (void)f.iconName(); }}) {
        try {
            call(empty);
            ADD_FAILURE() << "no exception";
        } catch (const kelm::Exception& e) {
            EXPECT_EQ(e.message(), L"Driver Info not valid");
        }
    }
}

// Four of the eight lines give a root, in the order of the table. /mnt/stick is there because its
// device is removable, and once although it is mounted twice. The other three count by their place
// under /run/media or /media, even the network share. /mediaplayer only begins with the same
// letters and is left out, as are / and /run.
TEST(RemovableMediaRoots, RemovableDevicesAndWhatTheDesktopMounts)
{
    const std::string table = "/dev/sda1 / ext4 rw 0 0\n"
                              "/dev/sdb1 /mnt/stick vfat rw 0 0\n"
                              "/dev/sdc1 /run/media/me/DISPLAY vfat rw 0 0\n"
                              "/dev/sdd1 /media/me/CARD exfat rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/sde1 /mediaplayer ext4 rw 0 0\n"
                              "/dev/sdb1 /mnt/stick vfat rw 0 0\n"
                              "server:/x /media/share nfs rw 0 0\n";
    // The question whether a device is removable is passed in as a function, so the result does
    // not depend on the disks of the machine.
    const auto roots = Display::removableMediaRoots(kelm::parseMountTable(table),
                                                    [](const std::string& device) { return device == "/dev/sdb1"; });
    EXPECT_EQ(roots, (std::vector<kelm::String>{L"/mnt/stick", L"/run/media/me/DISPLAY", L"/media/me/CARD",
                                                L"/media/share"}));
}

} // namespace
