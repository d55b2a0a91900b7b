// The command-record driver against simulated and scripted displays: the records and data
// phases of every operation byte by byte, the header patches and the pad byte, and answers
// that are short, long, missing or that announce more than they send.

#include "link/display_driverv1.h"

#include "display_fakelibusb.h"
#include "display_memorystream.h"
#include "link/display_clock.h"
#include "link/display_command.h"
#include "link/test_linkfixture.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {

using Display::CommandRecord;
using Display::Error;
using displaytest::bytesOf;
using displaytest::carryingModel;
using displaytest::MemoryStream;
using displaytest::pattern;
using displaytest::plainModel;
using displaytest::simulatedLink;
using testing::HasSubstr;

std::vector<std::uint8_t> recordBytes(std::uint8_t code, std::uint32_t length = 0)
{
    const CommandRecord record = Display::commandRecord(code, length);
    return std::vector<std::uint8_t>(record.begin(), record.end());
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count)
{
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::vector<std::uint8_t> le32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::vector<std::uint8_t> le16(std::uint16_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(DriverV1, UploadSendsTheRecordChunksAndThePadByte)
{
    struct Case
    {
        std::size_t size;
        std::uint32_t field;
        std::vector<std::size_t> chunks;
    } const cases[] = {
        {4096, 4097, {2048, 2048, 1}},
        {100, 100, {100}},
        {2049, 2049, {2048, 1}},
        {64, 65, {64, 1}},
        {0, 1, {1}},
    };
    for (const Case& c : cases) {
        auto link = simulatedLink(plainModel());
        const std::vector<std::uint8_t> data = pattern(c.size);
        EXPECT_EQ(link.driver->uploadSetup(std::make_shared<MemoryStream>(data)).code, Error::Succeeded) << c.size;
        const auto& writes = link.port->writes;
        ASSERT_EQ(writes.size(), c.chunks.size() + 1) << c.size;
        EXPECT_EQ(writes[0], recordBytes(Display::CommandCode::UploadSetup, c.field)) << c.size;
        std::size_t at = 0;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const std::vector<std::uint8_t>& chunk = writes[i + 1];
            ASSERT_EQ(chunk.size(), c.chunks[i]) << c.size;
            if (at + chunk.size() <= data.size())
                EXPECT_EQ(chunk, slice(data, at, chunk.size())) << c.size << " chunk " << i;
            else
                EXPECT_EQ(chunk, std::vector<std::uint8_t>{0}) << c.size;   // the pad byte
            at += chunk.size();
        }
        // The display took the whole data phase: the next record is recognised.
        EXPECT_EQ(link.port->engine().dataToSkip(), 0u);
        EXPECT_EQ(std::get<1>(link.driver->getBootCodeVersion()), "01B01");
    }
}

TEST(DriverV1, FirstChunkPatchesCarryTheLength)
{
    const std::vector<std::uint8_t> data = pattern(5000);
    const std::uint32_t size = 5000;
    struct Case
    {
        std::function<Error(Display::DriverV1&, const Display::StreamPtr&)> upload;
        Display::DriverInfoPtr model;
        std::uint8_t code;
        std::size_t patchAt;   // where S goes; SIZE_MAX: no patch
    } const cases[] = {
        {[](auto& d, const auto& s) { return d.uploadSetup(s); }, carryingModel(), 2, 10},
        {[](auto& d, const auto& s) { return d.uploadSetup(s); }, plainModel(), 2, SIZE_MAX},
        {[](auto& d, const auto& s) { return d.uploadOriginalSetup(s); }, plainModel(), 15, 0},
        {[](auto& d, const auto& s) { return d.uploadLoggerSetup(s); }, carryingModel(), 18, 0},
        {[](auto& d, const auto& s) { return d.uploadTrackDb(s); }, carryingModel(), 22, SIZE_MAX},
    };
    for (const Case& c : cases) {
        auto link = simulatedLink(c.model);
        ASSERT_EQ(c.upload(*link.driver, std::make_shared<MemoryStream>(data)).code, Error::Succeeded);
        const auto& writes = link.port->writes;
        ASSERT_EQ(writes.size(), 4u);
        EXPECT_EQ(writes[0], recordBytes(c.code, size)) << int(c.code);
        std::vector<std::uint8_t> expected = slice(data, 0, 2048);
        if (c.patchAt != SIZE_MAX)
            std::memcpy(expected.data() + c.patchAt, le32(size).data(), 4);
        EXPECT_EQ(writes[1], expected) << int(c.code);
        // Only the first chunk is patched.
        EXPECT_EQ(writes[2], slice(data, 2048, 2048));
        EXPECT_EQ(writes[3], slice(data, 4096, 904));
        // The 5000 bytes went in three writes and were all passed over: the next record is seen.
        EXPECT_EQ(std::get<1>(link.driver->getBootCodeVersion()), "01B01");
    }
}

TEST(DriverV1, AFileTooShortForItsPatchSendsNothing)
{
    struct Case
    {
        Display::DriverInfoPtr model;
        bool original;
        std::size_t size;
        bool refused;
    } const cases[] = {
        {carryingModel(), false, 13, true},
        {carryingModel(), false, 14, false},
        {plainModel(), false, 13, false},   // nothing to patch
        {plainModel(), true, 3, true},
        {plainModel(), true, 4, false},
        {plainModel(), true, 0, true},
    };
    for (const Case& c : cases) {
        auto link = simulatedLink(c.model);
        const auto stream = std::make_shared<MemoryStream>(pattern(c.size));
        const Error error = c.original ? link.driver->uploadOriginalSetup(stream) : link.driver->uploadSetup(stream);
        if (c.refused) {
            EXPECT_EQ(error.code, Error::Failed) << c.size;
            EXPECT_EQ(error.message, L"The file is too short to be sent to the display");
            EXPECT_TRUE(link.port->writes.empty());
        } else {
            EXPECT_EQ(error.code, Error::Succeeded) << c.size;
        }
    }
}

TEST(DriverV1, FirmwareRecordNamesTheImage)
{
    auto link = simulatedLink(carryingModel());
    const auto image = std::make_shared<MemoryStream>(pattern(300), L"/firmware/PX2-APP_16x01.bin");
    ASSERT_EQ(link.driver->uploadFirmware(image).code, Error::Succeeded);
    std::vector<std::uint8_t> expected = recordBytes(1, 300);
    std::memcpy(expected.data() + 1, "PX2-APP\0" "16x01", 13);
    EXPECT_EQ(link.port->writes[0], expected);

    auto unnamed = simulatedLink(carryingModel());
    ASSERT_EQ(unnamed.driver->uploadFirmware(std::make_shared<MemoryStream>(pattern(300), L"short.bin")).code,
              Error::Succeeded);
    EXPECT_EQ(unnamed.port->writes[0], recordBytes(1, 300));
}

TEST(DriverV1, BareCommandsSendOneRecordWithTheirParameters)
{
    const double value = -2.75;
    std::vector<std::uint8_t> command6 = recordBytes(6);
    std::memcpy(command6.data() + 1, &value, 8);
    std::vector<std::uint8_t> command4 = recordBytes(4);
    std::memcpy(command4.data() + 1, le32(0xFFFFFFFE).data(), 4);   // -2
    std::vector<std::uint8_t> command24 = recordBytes(24);
    std::memcpy(command24.data() + 1, le32(0x01020304).data(), 4);
    struct Case
    {
        std::function<Error(Display::DriverV1&)> call;
        std::vector<std::uint8_t> record;
    } const cases[] = {
        {[](auto& d) { return d.eraseLog(); }, recordBytes(11)},
        {[](auto& d) { return d.eraseOriginalSetup(); }, recordBytes(17)},
        {[&](auto& d) { return d.command6(value); }, command6},
        {[](auto& d) { return d.command5(); }, recordBytes(5)},
        {[](auto& d) { return d.command13(); }, recordBytes(13)},
        {[](auto& d) { return d.command4(-2); }, command4},
        {[](auto& d) { return d.command24(0x01020304); }, command24},
        {[](auto& d) { return d.command25(); }, recordBytes(25)},
    };
    for (const Case& c : cases) {
        auto link = simulatedLink(carryingModel());
        EXPECT_EQ(c.call(*link.driver).code, Error::Succeeded);
        ASSERT_EQ(link.port->writes.size(), 1u);
        EXPECT_EQ(link.port->writes[0], c.record);
    }
}

TEST(DriverV1, ClockRecordCarriesTheLocalTimeInBcd)
{
    auto link = simulatedLink(carryingModel());
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(link.driver->programClock().code, Error::Succeeded);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(link.port->writes.size(), 1u);
    const std::vector<std::uint8_t>& record = link.port->writes[0];
    EXPECT_EQ(record[0], 3);
    const std::vector<std::uint8_t> sent = slice(record, 1, 6);
    bool matched = false;
    for (std::time_t when = before; when <= after; ++when) {
        const auto bcd = toClockBcd(localClockFields(when));
        matched = matched || sent == std::vector<std::uint8_t>(bcd.begin(), bcd.end());
    }
    EXPECT_TRUE(matched);
    EXPECT_EQ(slice(record, 7, 13), std::vector<std::uint8_t>(13, 0));
}

TEST(DriverV1, SimulatedDisplayIdentifiesItsModel)
{
    auto link = simulatedLink(carryingModel());
    const auto [error, info] = link.driver->getDeviceInfo();
    EXPECT_EQ(error.code, Error::Succeeded);
    EXPECT_EQ(info.firmware, "PX4-68  02x00");
    EXPECT_EQ(info.serial, 1234u);
    EXPECT_EQ(info.pageSize, 2048u);
    EXPECT_EQ(info.bootVersion, "01B01");
    EXPECT_EQ(info.driverInfo, carryingModel());
    EXPECT_EQ(info.displayType(), carryingModel()->displayTypeId());
    EXPECT_FALSE(info.hasNoFirmwareVersion());
    EXPECT_EQ(link.port->writes[0], recordBytes(14));

    EXPECT_EQ(link.driver->getBootCodeVersion(), std::make_tuple(Error{}, std::string("01B01")));
    const auto [logError, runs] = link.driver->readLogDirectory();
    EXPECT_EQ(logError.code, Error::Succeeded);
    ASSERT_TRUE(runs);
    EXPECT_TRUE(runs->empty());
    EXPECT_EQ(std::get<1>(link.driver->isLogEmpty()), true);

    // Downloads find nothing, at once: the simulated port never waits.
    const auto target = std::make_shared<MemoryStream>();
    const Error download = link.driver->downloadOriginalSetup(target);
    EXPECT_EQ(download.code, Error::NoData);
    EXPECT_EQ(download.message, L"Nothing to download");
    EXPECT_TRUE(target->bytes().empty());
    EXPECT_EQ(target->size(), 0);

    // Without a model the port stands for a "PX4-68" all the same.
    auto anonymous = simulatedLink(nullptr);
    EXPECT_EQ(std::get<1>(anonymous.driver->getDeviceInfo()).firmware, "PX4-68  02x00");
    // A long model name is cut to the eight characters of the field.
    auto wheel = simulatedLink(Display::DriverInfo::findByName(L"Torvel France Wheel"));
    EXPECT_EQ(std::get<1>(wheel.driver->getDeviceInfo()).firmware, "Torvel F02x00");
}

TEST(DriverV1, AModelWithoutDeviceInformationIsNotAsked)
{
    auto link = simulatedLink(plainModel());
    const auto [error, info] = link.driver->getDeviceInfo();
    EXPECT_EQ(error.code, Error::Succeeded);
    EXPECT_TRUE(info.hasNoFirmwareVersion());
    EXPECT_EQ(info.firmware.substr(8, 1), "N");
    EXPECT_EQ(info.serial, 0u);
    EXPECT_EQ(info.driverInfo, plainModel());
    EXPECT_EQ(link.driver->waitForDeviceReady().code, Error::Succeeded);
    EXPECT_TRUE(link.port->writes.empty());
    EXPECT_EQ(link.port->timeout(), FakeDisplayPort::DefaultTimeoutMs);
}

TEST(DriverV1, UnhandledRecordFailsTheOperationOnTheSimulatedPort)
{
    auto link = simulatedLink(carryingModel());
    const std::vector<std::uint8_t> record = recordBytes(8);
    auto command = Display::makeCommand(
        [&] {
            link.port->lockedWrite(record);
            return Error{};
        },
        [](const Error&) {});
    command->run();
    EXPECT_EQ(command->result().code, Error::Failed);
    EXPECT_EQ(command->result().message, L"Unhandled command in fake port");
    // Every other code outside the driver's table is refused as well; known ones are taken.
    for (const int code : {10, 21, 26, 255}) {
        auto other = simulatedLink(carryingModel());
        EXPECT_THROW(other.port->lockedWrite(recordBytes(static_cast<std::uint8_t>(code))), kelm::InternalException);
    }
    for (const int code : {7, 12, 20, 23}) {
        auto taken = simulatedLink(carryingModel());
        EXPECT_TRUE(taken.port->lockedWrite(recordBytes(static_cast<std::uint8_t>(code))).isEmpty()) << code;
        EXPECT_TRUE(taken.port->answerQueue().empty());
    }
}

// ---- answers from a scripted display -------------------------------------------------

struct ScriptedLink
{
    kelm::RefCountedGuardedPtr<FakeDisplayPort> port;
    std::shared_ptr<Display::DriverV1> driver;
};

ScriptedLink scripted(const std::vector<std::uint8_t>& answer, const Display::DriverInfoPtr& model = carryingModel())
{
    ScriptedLink link;
    link.port = kelm::makePort<FakeDisplayPort>();
    link.port->appendAnswer(answer);
    link.driver = std::make_shared<Display::DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(link.port), model);
    return link;
}

std::vector<std::uint8_t> identityRecord(const std::string& firmware)
{
    Display::DeviceInfo info;
    info.serial = 77;
    info.bootVersion = "02B00";
    info.firmware = firmware;
    const Display::DeviceInfoRecord record = Display::deviceInfoRecord(info);
    return std::vector<std::uint8_t>(record.begin(), record.end());
}

TEST(DriverV1, DeviceInformationOfAnyAnnouncedLength)
{
    const std::vector<std::uint8_t> record = identityRecord("QMB255  01x04");
    const std::vector<std::uint8_t> boot = bytesOf("01B07");
    {
        // A longer answer is read to its end: the next exchange starts at its own answer.
        auto link = scripted(joined({le16(60), record, std::vector<std::uint8_t>(14, 0xEE), boot}));
        const auto [error, info] = link.driver->getDeviceInfo();
        EXPECT_EQ(error.code, Error::Succeeded);
        EXPECT_EQ(info.firmware, "QMB255  01x04");
        EXPECT_EQ(info.serial, 77u);
        EXPECT_EQ(link.driver->getBootCodeVersion(), std::make_tuple(Error{}, std::string("01B07")));
    }
    {
        // A shorter one fills what it brings; the rest keeps the no-version mark.
        auto link = scripted(joined({le16(10), slice(record, 0, 10)}));
        const auto [error, info] = link.driver->getDeviceInfo();
        EXPECT_EQ(error.code, Error::Succeeded);
        EXPECT_EQ(info.serial, 77u);
        EXPECT_TRUE(info.hasNoFirmwareVersion());
    }
    {
        auto link = scripted(le16(0));
        const auto [error, info] = link.driver->getDeviceInfo();
        EXPECT_EQ(error.code, Error::Succeeded);
        EXPECT_TRUE(info.hasNoFirmwareVersion());
    }
    {
        // Announced and not delivered.
        auto link = scripted(joined({le16(46), slice(record, 0, 20)}));
        const auto [error, info] = link.driver->getDeviceInfo();
        EXPECT_EQ(error.code, Error::DeviceReadError);
        EXPECT_TRUE(error.message.isEmpty());   // the simulated port knows no reason
        auto silent = scripted({});
        EXPECT_EQ(std::get<0>(silent.driver->getDeviceInfo()).code, Error::DeviceReadError);
    }
}

// The time-out in force at each read.
class TimeoutWatchingPort final : public FakeDisplayPort
{
public:
    kelm::PortStatus read(void* data, std::uint32_t length, std::uint32_t* received,
                          kelm::PortCanRunChecker& checker) override
    {
        timeoutsAtRead.push_back(timeout());
        return FakeDisplayPort::read(data, length, received, checker);
    }

    std::vector<std::uint32_t> timeoutsAtRead;
};

TEST(DriverV1, WaitForDeviceReadyPutsTheTimeoutBackAfterEveryOutcome)
{
    for (const bool answers : {true, false}) {
        auto port = kelm::makePort<TimeoutWatchingPort>();
        if (answers)
            port->appendAnswer(joined({le16(46), identityRecord("PX4-68  01x00")}));
        Display::DriverV1 driver(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), carryingModel());
        port->lockedSetTimeout(15000);
        driver.setDeviceWaitMs(300);
        const Error error = driver.waitForDeviceReady();
        EXPECT_EQ(error.code, answers ? Error::Succeeded : Error::DeviceReadError);
        ASSERT_FALSE(port->timeoutsAtRead.empty());
        for (const std::uint32_t ms : port->timeoutsAtRead)
            EXPECT_EQ(ms, 300u);
        EXPECT_EQ(port->timeout(), 15000u);
    }
    EXPECT_EQ(Display::DriverV1::DefaultDeviceWaitMs, 120000u);
}

TEST(DriverV1, LogDirectoryKeepsTheEntriesReadBeforeAFailure)
{
    const Display::LogRun first{{1, 2, 3, 4, 5, 6}, 100, 7};
    const Display::LogRun second{{6, 5, 4, 3, 2, 1}, 0xFFFFFFFF, 0xFFFF};
    const auto entry = [](const Display::LogRun& run) {
        const Display::LogRunEntry bytes = Display::logRunEntry(run);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    {
        auto link = scripted(joined({le16(2), entry(first), entry(second)}));
        const auto [error, runs] = link.driver->readLogDirectory();
        EXPECT_EQ(error.code, Error::Succeeded);
        EXPECT_EQ(*runs, (Display::LogRunList{first, second}));
    }
    {
        // Three announced, two delivered and half of the third: never more than announced,
        // never more than arrived.
        auto link = scripted(joined({le16(3), entry(first), entry(second), slice(entry(first), 0, 6)}));
        const auto [error, runs] = link.driver->readLogDirectory();
        EXPECT_EQ(error.code, Error::DeviceReadError);
        EXPECT_EQ(*runs, (Display::LogRunList{first, second}));
    }
    {
        auto link = scripted(joined({le16(3), entry(first), entry(second)}));
        const auto [error, count] = link.driver->logRunCount();
        EXPECT_EQ(error.code, Error::DeviceReadError);
        EXPECT_EQ(count, 2);
    }
    {
        // A count of 65535 with nothing behind it allocates nothing for it and fails.
        auto link = scripted(le16(0xFFFF));
        const auto [error, runs] = link.driver->readLogDirectory();
        EXPECT_EQ(error.code, Error::DeviceReadError);
        EXPECT_TRUE(runs->empty());
        auto none = scripted({});
        EXPECT_EQ(std::get<0>(none.driver->isLogEmpty()).code, Error::DeviceReadError);
    }
}

TEST(DriverV1, BootCodeVersionIsExactlyFiveBytes)
{
    auto link = scripted(bytesOf("01B01extra"));
    EXPECT_EQ(link.driver->getBootCodeVersion(), std::make_tuple(Error{}, std::string("01B01")));
    auto shortAnswer = scripted(bytesOf("01B"));
    const auto [error, text] = shortAnswer.driver->getBootCodeVersion();
    EXPECT_EQ(error.code, Error::DeviceReadError);
    EXPECT_EQ(text, "");
}

std::vector<std::uint8_t> block(const std::vector<std::uint8_t>& start)
{
    std::vector<std::uint8_t> bytes = start;
    bytes.resize(Display::BlockSize, 0xAB);
    return bytes;
}

TEST(DriverV1, DownloadWritesTheAnnouncedLengthOfTheBlocks)
{
    std::vector<std::uint8_t> appletFirst(44, 0x11);
    std::memcpy(appletFirst.data() + 40, le32(2100).data(), 4);
    struct Case
    {
        const char* what;
        std::function<Error(Display::DriverV1&, const Display::StreamPtr&)> download;
        std::vector<std::uint8_t> answer;
        std::size_t written;
        std::vector<std::uint8_t> first4;
    } const cases[] = {
        {"original setup", [](auto& d, const auto& s) { return d.downloadOriginalSetup(s); },
         joined({le32(2), block(le32(3000)), block({})}), 3000, bytesOf("OBSI")},
        {"applet log with its length", [](auto& d, const auto& s) {
             return d.downloadAppletLog(s, Display::AppletLogDownload::LengthInFirstBlock); },
         joined({le32(2), block(appletFirst), block({})}), 2100, {0x11, 0x11, 0x11, 0x11}},
        {"applet log of whole blocks", [](auto& d, const auto& s) {
             return d.downloadAppletLog(s, Display::AppletLogDownload::WholeBlocks); },
         joined({le32(2), block(appletFirst), block({})}), 4096, {0x11, 0x11, 0x11, 0x11}},
        {"track database", [](auto& d, const auto& s) { return d.downloadTrackDb(s); },
         joined({le32(1), block(bytesOf("TRACKDB01V00"))}), 2048, bytesOf("TRAC")},
        {"an empty original setup", [](auto& d, const auto& s) { return d.downloadOriginalSetup(s); },
         joined({le32(1), block(le32(0))}), 0, {}},
    };
    for (const Case& c : cases) {
        auto link = scripted(c.answer);
        const auto target = std::make_shared<MemoryStream>();
        const Error error = c.download(*link.driver, target);
        EXPECT_EQ(error.code, Error::Succeeded) << c.what;
        EXPECT_EQ(target->bytes().size(), c.written) << c.what;
        EXPECT_EQ(target->size(), static_cast<std::int64_t>(c.written)) << c.what;
        if (!c.first4.empty())
            EXPECT_EQ(slice(target->bytes(), 0, 4), c.first4) << c.what;
        // Every block was taken off the link.
        EXPECT_TRUE(link.port->answerQueue().empty()) << c.what;
    }
    // The record's selector names the kind; the others carry nothing.
    struct Record
    {
        std::function<Error(Display::DriverV1&, const Display::StreamPtr&)> download;
        std::vector<std::uint8_t> record;
    } const records[] = {
        {[](auto& d, const auto& s) { return d.downloadAppletLog(s, Display::AppletLogDownload::LengthInFirstBlock); },
         recordBytes(20, 0xFFFF)},
        {[](auto& d, const auto& s) { return d.downloadAppletLog(s, Display::AppletLogDownload::WholeBlocks); },
         recordBytes(20)},
        {[](auto& d, const auto& s) { return d.downloadOriginalSetup(s); }, recordBytes(16)},
        {[](auto& d, const auto& s) { return d.downloadTrackDb(s); }, recordBytes(23)},
    };
    for (const Record& r : records) {
        auto link = simulatedLink(carryingModel());
        EXPECT_EQ(r.download(*link.driver, std::make_shared<MemoryStream>()).code, Error::NoData);
        ASSERT_EQ(link.port->writes.size(), 1u);
        EXPECT_EQ(link.port->writes[0], r.record);
    }
}

TEST(DriverV1, DownloadAnswersThatCannotBeTrustedWriteNothing)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> answer;
        std::int32_t code;
        const wchar_t* message;
    } const cases[] = {
        {"no block", le32(0), Error::NoData, L"Nothing to download"},
        {"no answer", {}, Error::NoData, L"Nothing to download"},
        {"half a count", {1, 0}, Error::NoData, L"Nothing to download"},
        {"more announced than the blocks hold", joined({le32(1), block(le32(2049))}), Error::DeviceReadError,
         L"Error reading from device (the display announced more data than it sends)"},
        {"more blocks than any display holds", joined({le32(0x00200001), block(le32(10))}), Error::DeviceReadError,
         L"Error reading from device (the display announced more data than it sends)"},
        {"the first block cut short", joined({le32(1), slice(block(le32(10)), 0, 100)}), Error::DeviceReadError, L""},
    };
    for (const Case& c : cases) {
        auto link = scripted(c.answer);
        const auto target = std::make_shared<MemoryStream>();
        const Error error = link.driver->downloadOriginalSetup(target);
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.message, c.message) << c.what;
        EXPECT_TRUE(target->bytes().empty()) << c.what;
        EXPECT_EQ(target->size(), 0) << c.what;
    }
    // A block missing later: the data before it stay, and the error says the link failed.
    auto link = scripted(joined({le32(3), block(le32(5000)), block({})}));
    const auto target = std::make_shared<MemoryStream>();
    EXPECT_EQ(link.driver->downloadOriginalSetup(target).code, Error::DeviceReadError);
    EXPECT_EQ(target->bytes().size(), 4096u);
}

// A port that refuses every write and says why.
class RefusingPort final : public FakeDisplayPort
{
public:
    kelm::PortStatus write(const void*, std::uint32_t, std::uint32_t* sent) override
    {
        if (sent != nullptr)
            *sent = 0;
        return kelm::CommsError::IoError;
    }
    kelm::String failureText() const override { return reason; }

    kelm::String reason;
};

TEST(DriverV1, LinkFailuresSayWhyWhenThePortKnows)
{
    for (const wchar_t* reason : {L"the display closed the connection", L""}) {
        auto port = kelm::makePort<RefusingPort>();
        port->reason = reason;
        Display::DriverV1 driver(kelm::RefCountedGuardedPtr<kelm::PortBase>(port), carryingModel());
        const Error error = driver.eraseLog();
        EXPECT_EQ(error.code, Error::DeviceWriteError);
        EXPECT_EQ(error.message, std::wstring(reason).empty() ? kelm::String()
                                                             : kelm::String(L"Error writing to device (") + reason + L")");
        // Nothing goes after the failed record, and nothing is retried.
        const auto stream = std::make_shared<MemoryStream>(pattern(5000));
        EXPECT_EQ(driver.uploadSetup(stream).code, Error::DeviceWriteError);
        EXPECT_EQ(stream->position(), 0);
    }
}

TEST(DriverV1, OpenLibUsbDriverUsesTheSecondEndpointsAndItsTimeout)
{
    displaytest::FakeLibUsb usb;
    struct usb_device* device = usb.addDevice(displaytest::displayScript(0x1B5E, u"KELM Ltd.", u"PX4-68", u"S1"));
    usb.reads.push_back(displaytest::FakeBulkRead::data(bytesOf("01B01")));
    const auto [error, driver] = Display::openLibUsbDriver(device, carryingModel(), usb);
    ASSERT_EQ(error.code, Error::Succeeded);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->driverInfo(), carryingModel());
    EXPECT_FALSE(driver->simulated());
    EXPECT_EQ(driver->getBootCodeVersion(), std::make_tuple(Error{}, std::string("01B01")));
    EXPECT_EQ(usb.writeEndpoints, std::vector<int>{0x01});
    EXPECT_EQ(usb.written, std::vector<std::vector<std::uint8_t>>{recordBytes(19)});
    ASSERT_EQ(usb.readEndpoints.size(), 1u);
    EXPECT_EQ(usb.readEndpoints[0], 0x82);
    ASSERT_FALSE(usb.timeouts.empty());
    EXPECT_EQ(usb.timeouts.back(), 15000);

    displaytest::FakeUsbDeviceScript script = displaytest::displayScript(0x1B5E, u"KELM Ltd.", u"PX4-68", u"S2");
    script.openFails = true;
    script.fileName = "002";
    struct usb_device* broken = usb.addDevice(script);
    const auto [failure, none] = Display::openLibUsbDriver(broken, carryingModel(), usb);
    EXPECT_EQ(failure.code, Error::Failed);
    EXPECT_EQ(failure.message, L"Failed to open libusb port");
    EXPECT_FALSE(none);
}

} // namespace
