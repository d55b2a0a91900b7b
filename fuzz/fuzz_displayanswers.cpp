// Every byte a display answers comes from outside: the device-information record and its
// length, the log directory's count, the boot code, a download's block count and the lengths
// in its first block. The input is those answer bytes, behind a scripted port, for each
// exchange on a fresh driver and for all of them in turn on one. No exception leaves a driver
// operation; a download that succeeds wrote exactly its announced length L, with L at most
// the blocks' N * 2048, and the bytes it wrote are the blocks' bytes; the log entries never
// outnumber the announced count, and a record or entry read back through the writer gives
// the bytes that came.
#include "fuzz_support.h"

#include "display_memorystream.h"
#include "link/display_commandrecord.h"
#include "link/display_driverv1.h"
#include "link/display_fakedisplayport.h"

#include "catalogue/setup_driverinfo.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using Display::Error;

struct Link
{
    kelm::RefCountedGuardedPtr<FakeDisplayPort> port;
    std::shared_ptr<Display::DriverV1> driver;
};

Link linkWith(std::span<const std::uint8_t> answer, const Display::DriverInfoPtr& model)
{
    Link link;
    link.port = kelm::makePort<FakeDisplayPort>();
    link.port->setRecordWrites(false);
    link.port->appendAnswer(answer);
    link.driver = std::make_shared<Display::DriverV1>(kelm::RefCountedGuardedPtr<kelm::PortBase>(link.port), model);
    return link;
}

template <class F>
auto guarded(const char* what, F&& call)
{
    try {
        return call();
    } catch (...) {
        ::fuzz::fail(__FILE__, __LINE__, "no exception", std::string("an exception left ") + what);
    }
}

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return offset + 4 <= bytes.size() ? Display::readUint32(bytes, offset) : 0;
}

void checkDeviceInfo(std::span<const std::uint8_t> answer, const Display::DriverInfoPtr& model)
{
    Link link = linkWith(answer, model);
    const auto [error, info] = guarded("getDeviceInfo", [&] { return link.driver->getDeviceInfo(); });
    FUZZ_CHECK(info.driverInfo == model, "the device information lost its model");
    if (!error.succeeded())
        return;
    Display::DeviceInfoRecord expected = Display::unfilledDeviceInfoRecord();
    // A model that has no such command is not asked; without a model the display is.
    if (!model || model->hasDeviceInfoCommand()) {
        FUZZ_CHECK(answer.size() >= 2, "device information without a length");
        const std::size_t length = Display::readUint16(answer, 0);
        FUZZ_CHECK(answer.size() >= 2 + length, "device information of bytes that never came");
        std::copy_n(answer.begin() + 2, std::min<std::size_t>(length, expected.size()), expected.begin());
    }
    FUZZ_CHECK(Display::deviceInfoRecord(info) == expected,
               "the record read back through the writer differs: " + fuzz::hex(answer));
}

void checkLogDirectory(std::span<const std::uint8_t> answer)
{
    Link link = linkWith(answer, nullptr);
    const auto [error, runs] = guarded("readLogDirectory", [&] { return link.driver->readLogDirectory(); });
    FUZZ_CHECK(runs != nullptr, "no list");
    const std::size_t announced = answer.size() >= 2 ? Display::readUint16(answer, 0) : 0;
    FUZZ_CHECK(runs->size() <= announced, "more entries than announced: " + std::to_string(runs->size()));
    FUZZ_CHECK(runs->size() * Display::LogRunEntrySize + 2 <= std::max<std::size_t>(answer.size(), 2),
               "entries that never came");
    if (error.succeeded())
        FUZZ_CHECK(runs->size() == announced, "a successful directory short of its count");
    for (std::size_t i = 0; i < runs->size(); ++i) {
        const Display::LogRunEntry entry = Display::logRunEntry((*runs)[i]);
        FUZZ_CHECK(std::equal(entry.begin(), entry.end(), answer.begin() + 2 + i * Display::LogRunEntrySize),
                   "an entry read back through the writer differs");
    }
    Link count = linkWith(answer, nullptr);
    const auto [countError, counted] = guarded("logRunCount", [&] { return count.driver->logRunCount(); });
    FUZZ_CHECK(countError.code == error.code && static_cast<std::size_t>(counted) == runs->size(),
               "the count and the directory disagree");
}

void checkBootCode(std::span<const std::uint8_t> answer)
{
    Link link = linkWith(answer, nullptr);
    const auto [error, text] = guarded("getBootCodeVersion", [&] { return link.driver->getBootCodeVersion(); });
    if (error.succeeded())
        FUZZ_CHECK(text.size() == 5 && answer.size() >= 5 &&
                       std::equal(text.begin(), text.end(), answer.begin(),
                                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }),
                   "not the five bytes");
    else
        FUZZ_CHECK(text.empty(), "a text from a failed exchange");
}

// lengthAt: where the first block holds L; none for whole blocks.
void checkDownload(std::span<const std::uint8_t> answer, bool originalSetup)
{
    Link link = linkWith(answer, nullptr);
    const auto target = std::make_shared<displaytest::MemoryStream>();
    const Error error = guarded("a download", [&] {
        return originalSetup ? link.driver->downloadOriginalSetup(target)
                             : link.driver->downloadAppletLog(target, Display::AppletLogDownload::LengthInFirstBlock);
    });
    const std::vector<std::uint8_t>& written = target->bytes();
    if (!error.succeeded()) {
        if (error.code == Error::NoData || error.code == Error::DeviceReadError)
            FUZZ_CHECK(written.size() <= answer.size(), "more written than came");
        return;
    }
    const std::uint64_t blocks = u32At(answer, 0);
    const std::span<const std::uint8_t> data = answer.subspan(std::min<std::size_t>(answer.size(), 4));
    const std::uint64_t length = u32At(data, originalSetup ? 0 : Display::AppletLogLengthOffset);
    FUZZ_CHECK(blocks > 0 && length <= blocks * Display::BlockSize, "a download beyond its blocks");
    FUZZ_CHECK(data.size() >= blocks * Display::BlockSize, "a download of blocks that never came");
    FUZZ_CHECK(written.size() == length && target->size() == static_cast<std::int64_t>(length),
               "a download wrote " + std::to_string(written.size()) + " bytes of " + std::to_string(length));
    std::vector<std::uint8_t> expected(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    if (originalSetup)
        std::copy_n(Display::StorageFileMagic.begin(), std::min<std::size_t>(4, expected.size()), expected.begin());
    FUZZ_CHECK(written == expected, "the download's bytes are not the blocks' bytes");
}

// Everything on one link, one answer after the other.
void runInTurn(std::span<const std::uint8_t> answer, const Display::DriverInfoPtr& model)
{
    Link link = linkWith(answer, model);
    const auto stream = std::make_shared<displaytest::MemoryStream>();
    guarded("the exchanges in turn", [&] {
        link.driver->getDeviceInfo();
        link.driver->waitForDeviceReady();
        link.driver->isLogEmpty();
        link.driver->getBootCodeVersion();
        link.driver->downloadTrackDb(stream);
        link.driver->downloadAppletLog(stream, Display::AppletLogDownload::WholeBlocks);
        return 0;
    });
    FUZZ_CHECK(stream->bytes().size() <= answer.size(), "more written than came");
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    fuzz::Bytes info{0, 46, 0};
    const Display::DeviceInfoRecord record = Display::simulatedDeviceInfo("PX4-68", "02x00");
    info.insert(info.end(), record.begin(), record.end());
    fuzz::Bytes log{2, 2, 0};
    log.resize(3 + 24, 7);
    fuzz::Bytes download{1, 2, 0, 0, 0};
    download.resize(5 + 4096, 0x5A);
    download[5] = 0xB8;   // L = 3000
    download[6] = 0x0B;
    download[5 + 40] = 0xC4;   // applet length 2500
    download[5 + 41] = 0x09;
    fuzz::Bytes lying{0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    lying.resize(5 + 2048, 1);
    return {info, log, download, lying, fuzz::Bytes{2, '0', '1', 'B', '0', '1'}, fuzz::Bytes{1, 0xFF, 0xFF}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    // The model decides whether device information is asked at all.
    const std::uint8_t choice = input.byte();
    const Display::DriverInfoPtr model = choice % 3 == 0   ? Display::DriverInfo::findByName(L"PX4-68")
                                         : choice % 3 == 1 ? Display::DriverInfo::findByName(L"PX76")
                                                           : nullptr;
    const std::span<const std::uint8_t> answer = input.rest();
    checkDeviceInfo(answer, model);
    checkLogDirectory(answer);
    checkBootCode(answer);
    checkDownload(answer, true);
    checkDownload(answer, false);
    runInTurn(answer, model);
    return 0;
}
