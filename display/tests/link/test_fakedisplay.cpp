// The command-record driver against the tests' fake display over a real loopback socket: what
// is sent comes back byte for byte; downloads that find nothing, displays that stay silent,
// drop the link, stall or are closed under by the user; a firmware image taken only whole;
// opening the Ethernet link; and the fake display's own discovery answer.

#include "link/display_driverv1.h"

#include "display_fakedisplay.h"
#include "display_memorystream.h"
#include "link/display_clock.h"
#include "link/test_linkfixture.h"

#include "testsupport.h"

#include <obsidia5/obsidia5.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

namespace {

using Display::Error;
using displaytest::carryingModel;
using displaytest::FakeDisplay;
using displaytest::MemoryStream;
using displaytest::pattern;
using displaytest::tcpDriver;
using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// Large enough that an upload cannot disappear into the socket buffers: the tests that cut, stall
// or close the stream need the driver to be still writing at that moment.
constexpr std::size_t TwoMegabytes = 2 * 1024 * 1024;

kelm::String pathText(const std::filesystem::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

// A store of the storage engine, as the designer saves a setup document.
void saveStore(const std::filesystem::path& path, std::size_t valueBytes)
{
    // The reference taken right after creation is held across the save and given back as the last
    // step, so the session and its root stay usable throughout.
    const OB5_Session session = OB5_newSession();
    OB5_addRefCount(session);
    const std::vector<std::uint8_t> value = pattern(valueBytes, 3);
    OB5_setValue(OB5_getRoot(session), 1, value.data(), value.size());
    // OB5_Location stores a bare pointer to the characters, so the wide string needs a name of its
    // own that lives until OB5_save has returned. Calling c_str() on the temporary from
    // path.wstring() would leave the pointer dangling.
    const std::wstring file = path.wstring();
    OB5_Location location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = file.c_str();
    // EXPECT, not ASSERT: a failed save is reported, but the function runs on and still releases
    // the session.
    EXPECT_EQ(OB5_save(session, &location, nullptr, 0), OB5_OK);
    OB5_remRefCount(session);
}

TEST(DriverV1OverTcp, OriginalSetupComesBackByteForByte)
{
    const testsupport::TempDir folder;
    saveStore(folder / "setup.ksm", 9000);
    const std::string sent = testsupport::readFile(folder / "setup.ksm");
    // rfind with start position 0 is a prefix test. It proves that the saved file begins with the
    // four header bytes that the display's copy will lack, so the comparisons below mean
    // something.
    ASSERT_EQ(sent.rfind("OBSI", 0), 0u);
    FakeDisplay display;
    const auto driver = tcpDriver(display);

    const auto upload = Display::makeFileReadStream(pathText(folder / "setup.ksm"), pathText(folder / "setup.ksm"));
    ASSERT_EQ(driver->uploadOriginalSetup(upload).code, Error::Succeeded);
    // Sent is not yet received: the protocol acknowledges nothing.
    ASSERT_TRUE(display.waitUntil([](const FakeDisplay& d) { return !d.originalSetup().empty(); }));
    // The display's copy carries the length where the file's header began.
    const std::vector<std::uint8_t> kept = display.originalSetup();
    // The kept copy may be longer than the file, so its size is checked as a lower bound, and the
    // content comparison runs from byte 4 up to the sent size. Bytes 0-3 are left out because the
    // length stands there.
    ASSERT_GE(kept.size(), sent.size());
    EXPECT_EQ(Display::readUint32(kept, 0), sent.size());
    EXPECT_EQ(std::string(kept.begin() + 4, kept.begin() + static_cast<std::ptrdiff_t>(sent.size())), sent.substr(4));

    const auto download = Display::makeFileWriteStream(pathText(folder / "downloaded.ksm"));
    ASSERT_EQ(driver->downloadOriginalSetup(download).code, Error::Succeeded);
    // The size must be the exact one sent, not that of the display's copy. As that copy has the
    // length in bytes 0-3, equality with the original file also shows that the driver puts the
    // header back.
    EXPECT_EQ(download->size(), static_cast<std::int64_t>(sent.size()));
    download->close();
    EXPECT_EQ(testsupport::readFile(folder / "downloaded.ksm"), sent);

    // Erased, there is nothing to download.
    EXPECT_EQ(driver->eraseOriginalSetup().code, Error::Succeeded);
    EXPECT_EQ(driver->downloadOriginalSetup(std::make_shared<MemoryStream>()).code, Error::NoData);
}

TEST(DriverV1OverTcp, EveryUploadIsKeptAsReceived)
{
    FakeDisplay display;
    const auto driver = tcpDriver(display);
    const std::vector<std::uint8_t> setup = pattern(4096, 1);
    const std::vector<std::uint8_t> logger = pattern(3000, 2);
    const std::vector<std::uint8_t> track = pattern(5000, 3);
    // The order of these three uploads fixes the lists checked below: records 2, 18 and 22, then
    // 14 for each of the two device-information requests.
    ASSERT_EQ(driver->uploadSetup(std::make_shared<MemoryStream>(setup)).code, Error::Succeeded);
    ASSERT_EQ(driver->uploadLoggerSetup(std::make_shared<MemoryStream>(logger)).code, Error::Succeeded);
    ASSERT_EQ(driver->uploadTrackDb(std::make_shared<MemoryStream>(track)).code, Error::Succeeded);
    ASSERT_EQ(std::get<0>(driver->getDeviceInfo()).code, Error::Succeeded);   // a round trip: the uploads have arrived
    ASSERT_EQ(std::get<0>(driver->getDeviceInfo()).code, Error::Succeeded);

    std::vector<std::uint8_t> expectedSetup = setup;
    // The setup carries its length at offset 10, so the four pattern bytes there are overwritten
    // in the expected copy. The logger setup carries its length at offset 0, and the track
    // database is kept unchanged.
    Display::putUint32(expectedSetup, 10, 4096);
    expectedSetup.push_back(0);   // 4096 is a whole number of USB packets
    EXPECT_EQ(display.setupBinary(), expectedSetup);
    std::vector<std::uint8_t> expectedLogger = logger;
    Display::putUint32(expectedLogger, 0, 3000);
    EXPECT_EQ(display.loggerSetup(), expectedLogger);
    EXPECT_EQ(display.trackDb(), track);
    EXPECT_EQ(display.recordCodes(), (std::vector<std::uint8_t>{2, 18, 22, 14, 14}));
    // 4096 bytes of setup plus the one padding byte give 4097. Neither 3000 nor 5000 is a multiple
    // of 64, so those two uploads get no extra byte.
    EXPECT_EQ(display.dataPhaseBytes(), (std::vector<std::uint64_t>{4097, 3000, 5000}));

    // The track database comes back in whole blocks.
    const auto back = std::make_shared<MemoryStream>();
    ASSERT_EQ(driver->downloadTrackDb(back).code, Error::Succeeded);
    std::vector<std::uint8_t> blocks = track;
    // 5000 bytes do not fit in two blocks of 2048 (4096), so three are sent: 6144 bytes, of which
    // the last 1144 are zeros. The driver passes the padding on, as this record holds no length to
    // cut it by.
    blocks.resize(3 * 2048, 0);
    EXPECT_EQ(back->bytes(), blocks);
}

TEST(DriverV1OverTcp, DownloadsWithoutBlocksOrAnswerFindNothing)
{
    FakeDisplay display;
    // The display does hold a setup here, so the empty results below come from the forced answer
    // and from the silence, not from missing data.
    display.setOriginalSetup(pattern(3000));
    // The short time-out of 300 ms is what the silent half of the test waits out.
    const auto driver = tcpDriver(display, carryingModel(), 300);
    display.answerDownloadsWith(displaytest::DownloadAnswer{0, 0});
    const auto empty = std::make_shared<MemoryStream>();
    const Error none = driver->downloadOriginalSetup(empty);
    EXPECT_EQ(none.code, Error::NoData);
    EXPECT_EQ(none.message, L"Nothing to download");
    EXPECT_TRUE(empty->bytes().empty());

    // The forced answer is taken back first, so that silence alone is tested. A download that gets
    // no answer ends as NoData with the same message as an empty one, unlike waitForDeviceReady,
    // which reports silence as a read error.
    display.answerDownloadsWith(std::nullopt);
    display.setSilent(true);
    const auto unanswered = std::make_shared<MemoryStream>();
    const Error silent = driver->downloadOriginalSetup(unanswered);
    EXPECT_EQ(silent.code, Error::NoData);
    EXPECT_EQ(silent.message, L"Nothing to download");
    EXPECT_TRUE(unanswered->bytes().empty());
    EXPECT_EQ(unanswered->size(), 0);
}

TEST(DriverV1OverTcp, AnnouncedLengthsBeyondTheBlocksAreRefused)
{
    FakeDisplay display;
    display.setOriginalSetup(pattern(3000));
    auto driver = tcpDriver(display);
    // Two blocks announced with a length of 5000: at 2048 bytes a block they hold 4096 at most,
    // 904 too few. The driver has to refuse before it writes anything, which is why the target
    // must stay empty.
    display.answerDownloadsWith(displaytest::DownloadAnswer{2, 5000});
    const auto target = std::make_shared<MemoryStream>();
    const Error error = driver->downloadOriginalSetup(target);
    EXPECT_EQ(error.code, Error::DeviceReadError);
    EXPECT_EQ(error.message, L"Error reading from device (the display announced more data than it sends)");
    EXPECT_TRUE(target->bytes().empty());
    // The rest of that answer is still on the link: the task gives this driver up.
    driver.reset();

    // The applet log carries its length at 40-43 when asked so.
    std::vector<std::uint8_t> log = pattern(3000);
    // The log is 3000 bytes long but states 2500, so the download must end there and drop the last
    // 500. The bytes before the length field and the field itself belong to the 2500.
    Display::putUint32(log, 40, 2500);
    display.answerDownloadsWith(std::nullopt);
    display.setAppletLog(log);
    // The count includes connections that have ended, so 1 stands for the driver just given up;
    // the fresh driver makes the second.
    ASSERT_TRUE(display.waitUntil([](const FakeDisplay& d) { return d.connections() == 1; }));
    const auto fresh = tcpDriver(display);
    const auto applet = std::make_shared<MemoryStream>();
    ASSERT_EQ(fresh->downloadAppletLog(applet, Display::AppletLogDownload::LengthInFirstBlock).code, Error::Succeeded);
    EXPECT_EQ(applet->bytes(), std::vector<std::uint8_t>(log.begin(), log.begin() + 2500));
}

TEST(DriverV1OverTcp, DeviceInformationAndTheWaitForAnAnswer)
{
    FakeDisplay display;
    display.setFirmware("PX4-68", "01x03");
    display.setBootCode("01B02");
    const auto driver = tcpDriver(display);
    const auto [error, info] = driver->getDeviceInfo();
    EXPECT_EQ(error.code, Error::Succeeded);
    // The display reports name and version as one text with two spaces between them;
    // firmwareVersion() and modelName() each take their part out of it.
    EXPECT_EQ(info.firmware, "PX4-68  01x03");
    EXPECT_EQ(info.firmwareVersion().text(), "01x03");
    EXPECT_EQ(info.modelName(), "PX4-68");
    EXPECT_EQ(info.serial, 1234u);
    EXPECT_EQ(std::get<1>(driver->getBootCodeVersion()), "01B02");

    // A longer answer than the record: the next exchange still finds its own answer.
    display.answerDeviceInfoWithLength(60);
    EXPECT_EQ(std::get<1>(driver->getDeviceInfo()).firmware, "PX4-68  01x03");
    EXPECT_EQ(std::get<1>(driver->getBootCodeVersion()), "01B02");
    // The normal answer length is restored so that the silence that follows is the one thing out
    // of the ordinary.
    display.answerDeviceInfoWithLength(std::nullopt);

    // Silent: the wait ends after the device wait with the read error, and the port's own
    // time-out is back.
    driver->setDeviceWaitMs(300);
    display.setSilent(true);
    const auto start = Clock::now();
    const Error wait = driver->waitForDeviceReady();
    const auto waited = Clock::now() - start;
    EXPECT_EQ(wait.code, Error::DeviceReadError);
    // The lower bound is 10 ms under the wait of 300 ms, to allow for timer granularity. The upper
    // bound is generous, for slow machines.
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(driver->port()->lockedTimeout(), Display::DisplayPortTCP::DefaultTimeoutMs);
}

TEST(DriverV1OverTcp, ClockAndLogDirectoryReachTheDisplay)
{
    FakeDisplay display;
    const Display::LogRun run{{0x24, 0x03, 0x09, 0x14, 0x05, 0x59}, 4096, 3};
    display.setLogDirectory({run, run, run});
    const auto driver = tcpDriver(display);
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(driver->programClock().code, Error::Succeeded);
    // Sending the clock is not acknowledged, so this exchange on the same connection serves as the
    // proof of arrival. The time after it is taken once the answer is in, which closes the
    // interval the clock can have been read in.
    const auto [countError, count] = driver->logRunCount();   // the clock record has arrived
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(countError.code, Error::Succeeded);
    EXPECT_EQ(count, 3);
    const std::vector<std::uint8_t> clock = display.clockBytes();
    bool withinASecond = false;
    // The second in which the driver read the clock is unknown, so each one in the interval is
    // tried, with one to spare at both ends. If before and after are both 100, the candidates are
    // 99, 100 and 101, and one match is enough.
    for (std::time_t when = before - 1; when <= after + 1; ++when) {
        const auto bcd = toClockBcd(localClockFields(when));
        withinASecond = withinASecond || clock == std::vector<std::uint8_t>(bcd.begin(), bcd.end());
    }
    EXPECT_TRUE(withinASecond);

    EXPECT_EQ(*std::get<1>(driver->readLogDirectory()), (Display::LogRunList{run, run, run}));
    EXPECT_EQ(std::get<1>(driver->isLogEmpty()), false);
    ASSERT_EQ(driver->eraseLog().code, Error::Succeeded);
    EXPECT_EQ(std::get<1>(driver->isLogEmpty()), true);
    EXPECT_TRUE(display.logDirectory().empty());
}

TEST(DriverV1OverTcp, ADroppedLinkFailsTheUploadAtOnceAndKeepsTheOldSetup)
{
    FakeDisplay display;
    const auto driver = tcpDriver(display);
    const std::vector<std::uint8_t> old = pattern(1000, 9);
    ASSERT_EQ(driver->uploadSetup(std::make_shared<MemoryStream>(old)).code, Error::Succeeded);
    // A successful upload may still be under way to the display. Without this wait the copy taken
    // next could be empty, and the later comparison would not show that the old setup survived.
    ASSERT_TRUE(display.waitUntil([](const FakeDisplay& d) { return !d.setupBinary().empty(); }));
    const std::vector<std::uint8_t> before = display.setupBinary();

    // Set after the first upload, so the limit applies to the second, whose data phase must end at
    // exactly 100000 bytes.
    display.closeAfterDataBytes(100000);
    const auto stream = std::make_shared<MemoryStream>(pattern(TwoMegabytes));
    const auto start = Clock::now();
    const Error error = driver->uploadSetup(stream);
    const auto took = Clock::now() - start;
    EXPECT_EQ(error.code, Error::DeviceWriteError);
    EXPECT_THAT(error.message.toUtf8(), HasSubstr("Error writing to device (the display closed the connection"));
    // A closed connection must be noticed as such; a driver that waited for a time-out instead
    // would exceed this bound.
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_LT(stream->position(), static_cast<std::int64_t>(TwoMegabytes));
    // Compared with the display's own earlier copy and not with the pattern, because the stored
    // binary has its length written into it.
    EXPECT_EQ(display.setupBinary(), before);
    EXPECT_EQ(display.dataPhaseBytes().back(), 100000u);
    // Nothing was retried: the display saw one record for the failed upload.
    EXPECT_EQ(display.recordCodes(), (std::vector<std::uint8_t>{2, 2}));
}

TEST(DriverV1OverTcp, FirmwareIsTakenOnlyWhenAllOfItArrived)
{
    FakeDisplay display;
    display.setFirmware("PX4-68", "01x00");
    // Larger than the socket buffers, so the upload is still being written when the link drops.
    const std::vector<std::uint8_t> image = pattern(TwoMegabytes);
    // The image is a plain byte pattern, so the new version 01x02 appears nowhere but in this file
    // name. The display's later report of 01x02 depends on it.
    const kelm::String name = L"/firmware/PX4-68_01x02.bin";
    // The link drops after 1048576 bytes, half of the image.
    display.closeAfterDataBytes(image.size() / 2);
    {
        const auto driver = tcpDriver(display);
        EXPECT_EQ(driver->uploadFirmware(std::make_shared<MemoryStream>(image, name)).code, Error::DeviceWriteError);
    }
    display.closeAfterDataBytes(std::nullopt);
    ASSERT_TRUE(display.waitUntil([](const FakeDisplay& d) { return d.connections() == 1; }));
    {
        const auto driver = tcpDriver(display);
        EXPECT_EQ(std::get<1>(driver->getDeviceInfo()).firmware, "PX4-68  01x00");
        ASSERT_EQ(driver->uploadFirmware(std::make_shared<MemoryStream>(image, name)).code, Error::Succeeded);
        const auto [error, info] = driver->getDeviceInfo();
        EXPECT_EQ(error.code, Error::Succeeded);
        EXPECT_EQ(info.firmware, "PX4-68  01x02");
        EXPECT_EQ(info.firmwareVersion().text(), "01x02");
        // One connection for the failed upload and one for this driver: the finished upload and
        // the request after it share the same link.
        EXPECT_EQ(display.connections(), 2u);
    }
}

TEST(DriverV1OverTcp, ClosingTheStreamAbortsTheUploadAtTheNextChunk)
{
    FakeDisplay display;
    // Slow enough that the upload is still running when the user closes.
    display.setByteRate(1024 * 1024);
    const auto driver = tcpDriver(display);
    const auto stream = std::make_shared<MemoryStream>(pattern(TwoMegabytes));
    Error error;
    // The thread writes error by reference. It is read after join(), which orders the two accesses
    // without a lock.
    std::thread service([&] { error = driver->uploadSetup(stream); });
    ASSERT_TRUE(display.waitUntil([](const FakeDisplay& d) {
        const auto phases = d.dataPhaseBytes();
        // The list is empty until the upload's data phase has begun, so back() may be called only
        // after the check.
        return !phases.empty() && phases.back() > 100000;
    }));
    stream->close();
    service.join();
    EXPECT_EQ(error.code, Error::Aborted);
    // The user's own abort carries no text, unlike the write errors of the other tests.
    EXPECT_TRUE(error.message.isEmpty());
    EXPECT_LT(display.dataPhaseBytes().back(), TwoMegabytes);
    EXPECT_TRUE(display.setupBinary().empty());
}

TEST(DriverV1OverTcp, AStalledDisplayFailsTheUploadAfterThePortsTimeout)
{
    FakeDisplay display;
    display.stallAfterDataBytes(10000);
    // The port waits 500 ms; the bounds below allow 10 ms less for timer granularity and several
    // seconds more for a slow machine.
    const auto driver = tcpDriver(display, carryingModel(), 500);
    const auto start = Clock::now();
    const Error error = driver->uploadSetup(std::make_shared<MemoryStream>(pattern(TwoMegabytes)));
    const auto took = Clock::now() - start;
    EXPECT_EQ(error.code, Error::DeviceWriteError);
    EXPECT_EQ(error.message, L"Error writing to device (the display stopped accepting data)");
    EXPECT_GE(took, std::chrono::milliseconds(490));
    EXPECT_LT(took, std::chrono::seconds(5));
    // The display took exactly its limit. Whatever else the driver wrote stayed in the socket
    // buffers, which is why the upload has to be larger than they are.
    EXPECT_EQ(display.dataPhaseBytes().back(), 10000u);
}

TEST(DriverV1OverTcp, OpeningTheEthernetLink)
{
    FakeDisplay display;
    {
        const auto [error, driver] = Display::openEthernetDriver(display.presence(), carryingModel());
        ASSERT_EQ(error.code, Error::Succeeded);
        EXPECT_EQ(std::get<1>(driver->getDeviceInfo()).firmware, "PX4-68  01x00");
        // openEthernetDriver returns the driver under a more general type, so the cast is needed
        // to reach port(). The link it opens waits 10 seconds for answers.
        EXPECT_EQ(static_cast<Display::DriverV1&>(*driver).port()->lockedTimeout(), 10000u);
    }
    ASSERT_TRUE(display.waitUntil([](const FakeDisplay& d) { return d.connections() == 1; }));

    // An answer announcing TCP port 0: no connection is tried.
    kelm::EthernetPresenceInfo noTcp = display.presence();
    // The raw discovery answer in the copy is replaced by one whose last argument, the TCP port,
    // is 0. The display itself still listens, so the refusal comes from the announcement alone.
    noTcp.raw = kelm::PresenceAnswer::fromTexts("PX4-68", "01x00", 1234, "", 0).bytes();
    const auto [unsupported, none] = Display::openEthernetDriver(noTcp, carryingModel());
    EXPECT_EQ(unsupported.code, Error::Failed);
    EXPECT_EQ(unsupported.message, L"Transport layer protocol not supported");
    EXPECT_FALSE(none);

    // Now the announcement is good and the connection attempt fails, which gives a different
    // message under the same code. The display accepts again afterwards, so the earlier refusal
    // leaves no lasting effect.
    display.refuseConnections(true);
    const auto [refused, nothing] = Display::openEthernetDriver(display.presence(), carryingModel());
    EXPECT_EQ(refused.code, Error::Failed);
    EXPECT_EQ(refused.message, L"Failed to open ethernet port");
    EXPECT_FALSE(nothing);
    display.refuseConnections(false);
    const auto [again, driver] = Display::openEthernetDriver(display.presence(), carryingModel());
    EXPECT_EQ(again.code, Error::Succeeded);
    // The second connection accepted: neither the attempt with port 0 nor the refused one is
    // counted.
    EXPECT_TRUE(display.waitUntil([](const FakeDisplay& d) { return d.connections() == 2; }));
}

TEST(FakeDisplay, AnswersDiscoveryWithItsTcpPort)
{
    FakeDisplay display;
    kelm::SocketPollSet set;
    kelm::UdpSocket socket(set);
    ASSERT_FALSE(socket.open().failed());
    // Bound to the loopback interface with port 0, which lets the system choose a free port for
    // the answer to come back to.
    ASSERT_FALSE(socket.bindTo(0x7F000001, 0).failed());
    const kelm::DiscoveryRequest request = kelm::discoveryRequest();
    socket.sendTo(request.data(), request.size(), kelm::ipv4SocketAddress(0x7F000001, display.discoveryPort()));
    ASSERT_TRUE(socket.waitReadable(5000));
    std::array<std::uint8_t, 1024> datagram{};
    const kelm::SocketResult received = socket.receiveFrom(datagram.data(), datagram.size());
    ASSERT_FALSE(received.failed());
    const auto answer =
        kelm::PresenceAnswer::parse(std::span<const std::uint8_t>(datagram.data(), static_cast<std::size_t>(received.value)));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->tcpPort, display.tcpPort());
    EXPECT_EQ(kelm::presenceFieldText(answer->modelName), "PX4-68");
    EXPECT_EQ(kelm::presenceFieldText(answer->modelSuffix), "01x00");
    EXPECT_EQ(answer->serialNumber, 1234u);
    // The presence the other tests connect with must name the same port as the answer that went
    // over the network.
    EXPECT_EQ(display.presence().tcpPort(), display.tcpPort());
}

} // namespace
