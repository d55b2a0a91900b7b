// The display USB link over the scripted libusb table: which devices the enumeration lists and
// which it never opens, the string descriptors it refuses, opening and closing, and the bulk
// transfers with their status words, monitor entries and log lines.

#include "ports/display_libusbport.h"

#include "display_fakelibusb.h"
#include "ports/test_portmonitorsink.h"

#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using displaytest::FakeBulkRead;
using displaytest::FakeLibUsb;
using displaytest::FakeStringDescriptor;
using displaytest::FakeUsbDeviceScript;
using displaytest::displayScript;
using displaytest::textDescriptor;
using kelm::CommsError;
using kelm::LibUsbPort;
using kelm::PortStatus;
using testing::HasSubstr;

// The vendor decides how strictly the manufacturer text is checked: with this one a readable text
// is enough, with the other it has to match exactly, down to case, full stop and trailing blank.
constexpr std::uint16_t Kelm = 0x1B5E;
constexpr std::uint16_t Ftdi = 0x0403;

std::vector<std::uint8_t> counting(std::size_t count, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> bytes(count);
    // Consecutive values make a lost or misplaced byte visible: counting(34, 30) gives 30 to 63
    // and continues counting(30). Beyond 255 the values wrap to 0.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

bool wasOpened(const FakeLibUsb& usb, const struct usb_device* device)
{
    // Compares addresses, not contents: the fake hands out the pointer in addDevice and notes the
    // same one when the device is opened.
    return std::find(usb.opened.begin(), usb.opened.end(), device) != usb.opened.end();
}

TEST(LibUsbEnumeration, ListsDisplaysByVendorOrByTheExactManufacturerText)
{
    struct Case
    {
        std::uint16_t vendor;
        const char16_t* manufacturer;
        bool listed;
    } const cases[] = {
        {Kelm, u"Anyone at all", true},
        // An empty text is a two-byte descriptor, which counts as unreadable.
        {Kelm, u"", false},
        {Ftdi, u"KELM Ltd.", true},
        {Ftdi, u"KELM Ltd", false},
        {Ftdi, u"kelm ltd.", false},
        {Ftdi, u"KELM Ltd. ", false},
        {Ftdi, u"FTDI", false},
    };
    for (const Case& c : cases) {
        // A new fake for each case, so its device list and its handle count start empty.
        FakeLibUsb usb;
        FakeUsbDeviceScript script = displayScript(c.vendor, c.manufacturer, u"PX4-68", u"A1234");
        script.productId = 0x0042;
        script.fileName = "007";
        struct usb_device* const device = usb.addDevice(script);

        const std::vector<kelm::LibUsbDeviceRecord> found = LibUsbPort::enumerate(usb);

        // Asserted, because found[0] is read below. The pointer difference gives the index of the
        // failing case.
        ASSERT_EQ(found.size(), c.listed ? 1u : 0u) << "case " << (&c - cases);
        // Holds for refused devices too: the manufacturer text can be read only from an open
        // device, so those were opened as well.
        EXPECT_EQ(usb.openHandles, 0) << "every handle of the enumeration is closed";
        if (!c.listed)
            continue;
        EXPECT_EQ(found[0].device, device);
        EXPECT_EQ(found[0].product, L"PX4-68");
        EXPECT_EQ(found[0].serial, L"A1234");
        EXPECT_EQ(found[0].fileName, L"007");
        EXPECT_EQ(found[0].vendorId, c.vendor);
        EXPECT_EQ(found[0].productId, 0x0042);
    }
}

TEST(LibUsbEnumeration, DevicesWithoutManufacturerOrProductTextAreNeverOpened)
{
    FakeLibUsb usb;
    FakeUsbDeviceScript noProduct = displayScript(Kelm, u"KELM Ltd.", u"X", u"1");
    // In USB an index of 0 means that the device has no such string. This is known from the device
    // descriptor, so the device can be passed over without opening it.
    noProduct.productIndex = 0;
    FakeUsbDeviceScript noManufacturer = displayScript(Kelm, u"KELM Ltd.", u"Y", u"2");
    noManufacturer.manufacturerIndex = 0;
    FakeUsbDeviceScript unopenable = displayScript(Kelm, u"KELM Ltd.", u"Z", u"3");
    unopenable.openFails = true;
    struct usb_device* const withoutProduct = usb.addDevice(noProduct);
    struct usb_device* const withoutManufacturer = usb.addDevice(noManufacturer);
    struct usb_device* const failing = usb.addDevice(unopenable);
    struct usb_device* const good = usb.addDevice(displayScript(Kelm, u"KELM Ltd.", u"PX2", u"4"));

    const std::vector<kelm::LibUsbDeviceRecord> found = LibUsbPort::enumerate(usb);

    // The good device comes last, so neither the skipped ones nor the one that fails to open may
    // end the enumeration.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].device, good);
    EXPECT_FALSE(wasOpened(usb, withoutProduct));
    EXPECT_FALSE(wasOpened(usb, withoutManufacturer));
    // The fake also notes attempts that fail, which tells "tried and failed" from "never tried".
    EXPECT_TRUE(wasOpened(usb, failing));
    EXPECT_EQ(usb.openHandles, 0);
}

TEST(LibUsbEnumeration, StringsAreReadInTheDevicesFirstLanguage)
{
    FakeLibUsb usb;
    FakeUsbDeviceScript script = displayScript(Kelm, u"KELM Ltd.", u"PX4", u"9");
    // A list of two languages: length 6, type 3, then 0x0407 and 0x0409 with the low byte first.
    // The first one is to be used, whatever follows it.
    script.strings[0] = {{6, 3, 0x07, 0x04, 0x09, 0x04}, 6};
    usb.addDevice(script);

    ASSERT_EQ(LibUsbPort::enumerate(usb).size(), 1u);
    // Descriptor 0 with language 0, then the three texts with the first language listed.
    EXPECT_EQ(usb.stringLanguages, std::vector<int>({0, 0x0407, 0x0407, 0x0407}));
}

// A descriptor scripted byte by byte, as a broken device may return it.
FakeStringDescriptor raw(std::vector<std::uint8_t> bytes, int returned)
{
    // The bytes and the returned count are given apart, so a script can claim more or less than it
    // delivers, or a negative count for an error.
    return {std::move(bytes), returned};
}

TEST(LibUsbEnumeration, BrokenStringDescriptorsSkipTheDeviceAndOddCountsReadWholeCharacters)
{
    // Two bytes of length and type, then two for each of the three characters.
    const FakeStringDescriptor good = textDescriptor(u"PX4");   // 8 bytes
    struct Case
    {
        const char* what;
        // The returned count decides how much is read, whole characters only: 7 bytes give (7 - 2)
        // / 2 = 2 characters, "PX", and the odd byte is dropped. A length byte above the count
        // refuses the text, one below it does not: length 2 with 6 bytes returned still gives
        // "PX".
        FakeStringDescriptor product;
        // Null and L"" differ: three bytes are enough for a descriptor, so that device is listed
        // with an empty product, while two bytes skip it. In the last case D83D DE00 is a
        // surrogate pair and becomes one character.
        const wchar_t* want;   // null: the device is skipped
    } const cases[] = {
        {"valid", good, L"PX4"},
        {"length byte beyond what was returned", raw(good.bytes, 7), nullptr},
        {"odd count inside the length byte", raw({7, 3, 'P', 0, 'X', 0, '4'}, 7), L"PX"},
        {"length byte smaller than the count", raw({2, 3, 'P', 0, 'X', 0}, 6), L"PX"},
        {"type is not a string", raw({8, 2, 'P', 0, 'X', 0, '4', 0}, 8), nullptr},
        {"three bytes: no character", raw({3, 3, 'P'}, 3), L""},
        {"two bytes", raw({2, 3}, 2), nullptr},
        {"a count beyond the buffer", raw(std::vector<std::uint8_t>(255, 3), 300), nullptr},
        {"a failed read", raw({}, -5), nullptr},
        {"a character beyond the plane", raw({6, 3, 0x3D, 0xD8, 0x00, 0xDE}, 6), L"\U0001F600"},
    };
    for (const Case& c : cases) {
        FakeLibUsb usb;
        FakeUsbDeviceScript script = displayScript(Kelm, u"KELM Ltd.", u"", u"1");
        // Replaces only the product text; manufacturer and languages stay valid, so the product
        // alone decides whether the device is listed.
        script.strings[script.productIndex] = c.product;
        usb.addDevice(script);

        const std::vector<kelm::LibUsbDeviceRecord> found = LibUsbPort::enumerate(usb);

        ASSERT_EQ(found.size(), c.want ? 1u : 0u) << c.what;
        if (c.want) {
            EXPECT_EQ(found[0].product, c.want) << c.what;
        }
        EXPECT_EQ(usb.openHandles, 0) << c.what;
    }
}

TEST(LibUsbEnumeration, ASerialNumberThatCannotBeReadIsEmptyAndTheLanguageListMustHoldOne)
{
    FakeLibUsb usb;
    FakeUsbDeviceScript brokenSerial = displayScript(Kelm, u"KELM Ltd.", u"A", u"1");
    // The length byte says 9 but only 2 bytes came. In a product text that would skip the device;
    // the serial number is optional and just stays empty.
    brokenSerial.strings[brokenSerial.serialIndex] = raw({9, 3}, 2);
    FakeUsbDeviceScript noSerial = displayScript(Kelm, u"KELM Ltd.", u"B", u"2");
    noSerial.serialIndex = 0;
    FakeUsbDeviceScript shortLanguages = displayScript(Kelm, u"KELM Ltd.", u"C", u"3");
    // One language needs four bytes, two of header and two for its number. With three there is no
    // language to ask for the other texts in, so the device is skipped.
    shortLanguages.strings[0] = raw({2, 3, 9}, 3);
    usb.addDevice(brokenSerial);
    usb.addDevice(noSerial);
    usb.addDevice(shortLanguages);

    const std::vector<kelm::LibUsbDeviceRecord> found = LibUsbPort::enumerate(usb);

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].product, L"A");
    EXPECT_EQ(found[0].serial, L"");
    EXPECT_EQ(found[1].product, L"B");
    EXPECT_EQ(found[1].serial, L"");
}

TEST(LibUsbEnumeration, AMissingOrFailingLibraryThrowsItsText)
{
    FakeLibUsb missing;
    missing.present = false;
    EXPECT_EQ(testsupport::thrownMessage([&] { LibUsbPort::enumerate(missing); }), L"Libusb driver is not installed");

    FakeLibUsb busses;
    busses.findBussesResult = -1;
    // A failing search for busses and a failing search for devices give the same text, so the
    // message does not tell which step it was.
    EXPECT_EQ(testsupport::thrownMessage([&] { LibUsbPort::enumerate(busses); }), L"Libusb driver did not initialize");

    FakeLibUsb devices;
    devices.findDevicesResult = -12;
    EXPECT_EQ(testsupport::thrownMessage([&] { LibUsbPort::enumerate(devices); }), L"Libusb driver did not initialize");

    // The checks above compare only the text; this one fixes the type that callers catch.
    EXPECT_THROW(LibUsbPort::enumerate(missing), kelm::LibUsbEnumException);
}

// A port opened on one scripted display.
class LibUsbPortTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so no script, handle or list is carried over
    // from one test to the next.
    LibUsbPortTest()
    {
        m_device = m_usb.addDevice(displayScript(Kelm, u"KELM Ltd.", u"PX4", u"1"));
        const auto found = LibUsbPort::enumerate(m_usb);
        // An ASSERT cannot be used in a constructor. If the list were empty, at(0) below would
        // throw instead of reading past the end.
        EXPECT_EQ(found.size(), 1u);
        m_record = found.at(0);
        // The enumeration has opened the device itself; clearing the list leaves only the openings
        // of the test to be seen.
        m_usb.opened.clear();
    }

    // Outlives the ports, which are locals of the test bodies: their destructors still close the
    // device through this fake.
    FakeLibUsb m_usb;
    struct usb_device* m_device = nullptr;
    kelm::LibUsbDeviceRecord m_record;
    kelm::PortCanRunCheckerAlways m_always;
};

TEST_F(LibUsbPortTest, OpenConfiguresTheDeviceAndClaimsInterfaceZero)
{
    LibUsbPort port(m_usb);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.status(), PortStatus(CommsError::NotOpen));

    ASSERT_EQ(port.open(m_record), PortStatus());

    EXPECT_TRUE(port.isOpen());
    // Configuration 0 is set before 1, and the order is part of what is checked.
    EXPECT_EQ(m_usb.configurations, std::vector<int>({0, 1}));
    EXPECT_EQ(m_usb.claimedInterfaces, std::vector<int>({0}));
    EXPECT_EQ(m_usb.openHandles, 1);
    std::uint32_t available = 99;
    EXPECT_EQ(port.poll(available), PortStatus());
    EXPECT_EQ(available, 0u);
    EXPECT_EQ(port.byteTimeMs(), 5.0);

    // Opening again closes the first handle.
    ASSERT_EQ(port.open(m_device), PortStatus());
    // A second open, here by pointer instead of by record, replaces the first handle; a leaked one
    // would make this 2.
    EXPECT_EQ(m_usb.openHandles, 1);
}

TEST_F(LibUsbPortTest, FailuresToOpenOrClaimLeaveThePortClosed)
{
    LibUsbPort port(m_usb);
    // The device opens and only the claim fails, so the port already holds a handle and has to
    // give it back. The result is IoError, while a device that does not open at all gives
    // OpenFailed.
    m_usb.claimResult = -16;
    EXPECT_EQ(port.open(m_record), PortStatus(CommsError::IoError));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(m_usb.openHandles, 0);

    FakeLibUsb other;
    FakeUsbDeviceScript script = displayScript(Kelm, u"KELM Ltd.", u"PX4", u"1");
    script.openFails = true;
    LibUsbPort otherPort(other);
    EXPECT_EQ(otherPort.open(other.addDevice(script)), PortStatus(CommsError::OpenFailed));
    EXPECT_FALSE(otherPort.isOpen());
}

TEST_F(LibUsbPortTest, ADeviceThatLeftTheBusListIsNotOpened)
{
    LibUsbPort port(m_usb);
    // The record and the test still hold the pointer, but the bus list no longer has it. Both
    // forms of open must look for it in the list before using it.
    m_usb.unplug(m_device);

    EXPECT_EQ(port.open(m_record), PortStatus(CommsError::OpenFailed));
    EXPECT_EQ(port.open(m_device), PortStatus(CommsError::OpenFailed));
    // Not even an attempt was made, so the result comes from the search and not from a failed
    // open.
    EXPECT_TRUE(m_usb.opened.empty());

    // A record whose entry now holds another device is not opened either.
    FakeLibUsb usb;
    struct usb_device* const device = usb.addDevice(displayScript(Kelm, u"KELM Ltd.", u"PX4", u"1"));
    kelm::LibUsbDeviceRecord stale = LibUsbPort::enumerate(usb).at(0);
    // Device pointer and file name no longer belong together, as when the library reuses an entry
    // for another device. The pointer alone carries no name to compare, so the open by pointer
    // below succeeds.
    stale.fileName = L"012";
    LibUsbPort other(usb);
    EXPECT_EQ(other.open(stale), PortStatus(CommsError::OpenFailed));
    EXPECT_EQ(other.open(device), PortStatus());
}

TEST_F(LibUsbPortTest, CloseClearsTheReadHaltAndClosesEvenWhenThatFails)
{
    LibUsbPort port(m_usb);
    ASSERT_EQ(port.open(m_record), PortStatus());
    // The halt cannot be cleared, as with a device that was pulled out, and the handle must be
    // closed regardless.
    m_usb.clearHaltResult = -1;

    port.close();
    port.close();

    EXPECT_FALSE(port.isOpen());
    // One entry for two calls: the second close finds the port closed and does nothing.
    EXPECT_EQ(m_usb.clearedHalts, std::vector<unsigned>({0x81}));
    EXPECT_EQ(m_usb.openHandles, 0);
    std::uint8_t byte = 0;
    std::uint32_t received = 1234;
    EXPECT_EQ(port.read(&byte, 1, &received, m_always), PortStatus(CommsError::NotOpen));
    // A read on a closed port leaves the count untouched, so a caller must check the status before
    // using it.
    EXPECT_EQ(received, 1234u);
    EXPECT_EQ(port.write(&byte, 1, nullptr), PortStatus(CommsError::NotOpen));
}

TEST_F(LibUsbPortTest, TheDestructorClosesTheDevice)
{
    {
        LibUsbPort port(m_usb);
        ASSERT_EQ(port.open(m_record), PortStatus());
    }
    EXPECT_EQ(m_usb.openHandles, 0);
}

TEST_F(LibUsbPortTest, WritesReportWhatWentAndFailuresAsIoError)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    LibUsbPort port(m_usb);
    ASSERT_EQ(port.open(m_record), PortStatus());
    const std::vector<std::uint8_t> data = counting(20);
    // One result for each write below: a short one, an error and an empty one.
    m_usb.writeResults = {10, -110, 0};
    m_usb.libraryText = "error sending control message: Connection timed out";

    std::uint32_t sent = 99;
    // 10 of 20 bytes is a success without the Partial flag; only sent tells the caller that the
    // rest has not gone.
    EXPECT_EQ(port.write(data.data(), 20, &sent), PortStatus());
    EXPECT_EQ(sent, 10u);
    EXPECT_TRUE(port.failureText().empty());
    EXPECT_TRUE(m_usb.clearedHalts.empty());

    EXPECT_EQ(port.write(data.data(), 20, &sent), PortStatus(CommsError::IoError));
    EXPECT_EQ(sent, 0u);
    // After the error the halt of the write endpoint is cleared, so that a later write can get
    // through.
    EXPECT_EQ(m_usb.clearedHalts, std::vector<unsigned>({0x02}));
    // The same line goes to the log and to failureText. On Linux 110 is ETIMEDOUT, yet a write
    // reports it as IoError, while a read with the same code gives Timeout.
    const std::string line = "usb_bulk_write failed: -110: error sending control message: Connection timed out";
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_THAT(log->lines[0], HasSubstr("<Error> :" + line));
    EXPECT_EQ(port.failureText().toUtf8(), line);

    // Nothing sent is a failure too, but no library error to log.
    EXPECT_EQ(port.write(data.data(), 20, &sent), PortStatus(CommsError::IoError));
    EXPECT_EQ(sent, 0u);
    EXPECT_EQ(m_usb.clearedHalts, std::vector<unsigned>({0x02, 0x02}));
    // Still the one line of the write before.
    EXPECT_EQ(log->lines.size(), 1u);
    EXPECT_EQ(port.failureText(), L"the display accepted no data");

    // Each write is one bulk transfer of the whole buffer.
    ASSERT_EQ(m_usb.written.size(), 3u);
    // After the short write the port did not send the missing 10 bytes by itself; the next call
    // passed the whole buffer again.
    for (const auto& written : m_usb.written)
        EXPECT_EQ(written, data);
}

TEST_F(LibUsbPortTest, AFailedWriteGivesOneSendErrorEntryAndNoTraffic)
{
    LibUsbPort port(m_usb);
    ASSERT_EQ(port.open(m_record), PortStatus());
    const auto sink = std::make_shared<displaytest::RecordingSink>();
    port.setMonitor(sink);
    m_usb.writeResults = {-5};
    const std::vector<std::uint8_t> data = counting(8);

    EXPECT_EQ(port.write(data.data(), 8, nullptr), PortStatus(CommsError::IoError));

    const auto entries = sink->entries();
    // The failed write leaves one entry of kind SendError, and no Sent entry claims that the data
    // went out.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.kind, kelm::PortMonitorKind::SendError);
    EXPECT_EQ(entries[0].record.channel, 3);
    // The entry carries this fixed word, not the eight bytes that failed.
    EXPECT_EQ(entries[0].payload, "ERROR");
}

TEST_F(LibUsbPortTest, ReadsStoppedByTheCheckerOrByAnErrorKeepTheBytesThatArrived)
{
    LibUsbPort port(m_usb);
    ASSERT_EQ(port.open(m_record), PortStatus());
    std::vector<std::uint8_t> buffer(64, 0xEE);
    std::uint32_t received = 0;

    // The checker says stop after the first bulk read.
    class OneRound final : public kelm::PortCanRunChecker
    {
    public:
        // Counts its calls: true for the first, false from the second on. The port asks before
        // each bulk read, so exactly one takes place.
        bool canRun() override { return m_rounds++ == 0; }

    private:
        int m_rounds = 0;
    } oneRound;
    m_usb.reads = {FakeBulkRead::data(counting(20, 1))};
    // Stopped by the checker with 20 of 64 bytes there: the same word as for the time-out with
    // Partial further down. The TCP port reports a cancelled read as IoError instead.
    EXPECT_EQ(port.read(buffer.data(), 64, &received, oneRound).word(), 0x81000000u);
    EXPECT_EQ(received, 20u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 20, counting(20, 1).begin()));
    // Nothing went wrong on the endpoint, so there is no halt to clear; only the failed transfer
    // below clears one.
    EXPECT_TRUE(m_usb.clearedHalts.empty());

    // An error after 20 bytes: a time-out with Partial, the halt cleared, the 20 bytes reported.
    m_usb.reads = {FakeBulkRead::data(counting(20, 1)), FakeBulkRead::failure(-110)};
    EXPECT_EQ(port.read(buffer.data(), 64, &received, m_always).word(), 0x81000000u);
    EXPECT_EQ(received, 20u);
    EXPECT_EQ(m_usb.clearedHalts, std::vector<unsigned>({0x81}));
    EXPECT_EQ(port.failureText(), L"Connection timed out");

    // Nothing at all: a plain time-out.
    m_usb.reads = {FakeBulkRead::failure(-110)};
    EXPECT_EQ(port.read(buffer.data(), 64, &received, m_always), PortStatus(CommsError::Timeout));
    // The count is set anew by each read on an open port; the 20 of the read before does not
    // remain.
    EXPECT_EQ(received, 0u);
}

TEST_F(LibUsbPortTest, AReadJoinsBulkTransfersUntilTheLengthArrived)
{
    LibUsbPort port(m_usb);
    ASSERT_EQ(port.open(m_record), PortStatus());
    const auto sink = std::make_shared<displaytest::RecordingSink>();
    port.setMonitor(sink);
    // The empty transfer in the middle is no error and no end: the read goes on, and 30 + 0 + 34
    // gives the 64 bytes.
    m_usb.reads = {FakeBulkRead::data(counting(30, 0)), FakeBulkRead::data({}), FakeBulkRead::data(counting(34, 30))};
    std::vector<std::uint8_t> buffer(64);
    std::uint32_t received = 0;

    EXPECT_EQ(port.read(buffer.data(), 64, &received, m_always), PortStatus());

    EXPECT_EQ(received, 64u);
    EXPECT_EQ(buffer, counting(64));
    // Each bulk read asks for what is still missing, from the read endpoint, with the time-out.
    EXPECT_EQ(m_usb.readSizes, std::vector<int>({64, 34, 34}));
    EXPECT_EQ(m_usb.readEndpoints, std::vector<int>(3, 0x81));
    EXPECT_EQ(m_usb.timeouts, std::vector<int>(3, 100));
    const auto entries = sink->entries();
    // Three bulk transfers, but one entry: the monitor sees the finished read and not its pieces.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.kind, kelm::PortMonitorKind::Received);
    EXPECT_EQ(entries[0].payload, std::string(buffer.begin(), buffer.end()));
}

TEST_F(LibUsbPortTest, TheSecondEndpointPairAndTheTimeOutApplyToLaterTransfers)
{
    LibUsbPort port(m_usb);
    EXPECT_EQ(port.timeout(), 100u);
    EXPECT_EQ(port.readEndpoint(), 0x81);
    EXPECT_EQ(port.writeEndpoint(), 0x02);
    // The two setters take no value; they switch to the second pair, 0x82 for reading and 0x01 for
    // writing. They are called before open, which must not reset them.
    port.setReadEndpoint();
    port.setWriteEndpoint();
    EXPECT_EQ(port.setTimeout(15000), PortStatus());
    ASSERT_EQ(port.open(m_record), PortStatus());
    m_usb.reads = {FakeBulkRead::data(counting(4))};
    std::uint8_t buffer[4];

    // The count pointer may be null, for read and for write alike.
    EXPECT_EQ(port.read(buffer, 4, nullptr, m_always), PortStatus());
    EXPECT_EQ(port.write(buffer, 4, nullptr), PortStatus());
    port.close();

    EXPECT_EQ(m_usb.readEndpoints, std::vector<int>({0x82}));
    EXPECT_EQ(m_usb.writeEndpoints, std::vector<int>({0x01}));
    EXPECT_EQ(m_usb.timeouts, std::vector<int>({15000, 15000}));
    // close clears the halt of the endpoint chosen for reading, not of the default one.
    EXPECT_EQ(m_usb.clearedHalts, std::vector<unsigned>({0x82}));
    EXPECT_EQ(port.timeout(), 15000u);
}

TEST_F(LibUsbPortTest, APortWithoutASinkTransfersByteForByteAsOneWithASink)
{
    // Runs the same script on a fake and a port of its own each time, so the monitor is the only
    // difference between the two runs.
    auto transfer = [this](bool monitored) {
        FakeLibUsb usb;
        LibUsbPort port(usb);
        if (monitored)
            port.setMonitor(std::make_shared<displaytest::RecordingSink>());
        EXPECT_EQ(port.open(usb.addDevice(displayScript(Kelm, u"KELM Ltd.", u"PX4", u"1"))), PortStatus());
        // The first read joins 5 and 3 bytes into the 8 it wants, and the second fails; the first
        // write succeeds, and the second fails. Both outcomes are thus compared in both
        // directions.
        usb.reads = {FakeBulkRead::data(counting(5, 10)), FakeBulkRead::data(counting(3, 40)), FakeBulkRead::failure(-110)};
        usb.writeResults = {6, -1};
        std::vector<std::uint8_t> buffer(16, 0);
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        std::vector<std::uint32_t> words;
        words.push_back(port.read(buffer.data(), 8, &first, m_always).word());
        words.push_back(port.read(buffer.data() + 8, 8, &second, m_always).word());
        const std::vector<std::uint8_t> data = counting(6, 100);
        std::uint32_t sent = 0;
        words.push_back(port.write(data.data(), 6, &sent).word());
        words.push_back(port.write(data.data(), 6, &sent).word());
        // The counts join the status words, so the comparison covers data, results and received
        // lengths at once.
        words.push_back(first);
        words.push_back(second);
        return std::make_pair(buffer, words);
    };
    EXPECT_EQ(transfer(true), transfer(false));
}

} // namespace
