/*
 * Runs PXRigHost sessions against a FakePlugin that records its calls and answers ioctls as each
 * test tells it to. The clock and decoder tests call hostTimerTick() and handle() directly on the
 * test's thread with a ManualClock, so they do not depend on real time. The pipe test runs
 * hostRun() on a second thread and plays the designer's end over a real pipe. The standalone tests
 * let hostRun() take a setup file and stop the session's io context from the plug-in's update. The
 * plug-in is declared before the session in each test, so it outlives it.
 */
#include "startup/righost_pxrighost.h"

#include "plugin/fakeplugin.h"
#include "foundation/righost_json.h"
#include "frame/righost_framepng.h"
#include "startup/righost_hostlog.h"

#include "simlink_hostio.h"
#include "simlink_pipe.h"

#include "system/kelm_clock.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <png.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using righost::HostOptions;
using righost::PXRigHost;
using righost::testing::FakePlugin;

namespace {

// Time stands still until a test changes milliseconds, which makes the number of ticks exact. The
// field is unsigned, so adding to it wraps past 0xFFFFFFFF to 0 without undefined behaviour.
class ManualClock : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return milliseconds; }
    std::uint64_t counter() override { return 0; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }
    std::uint32_t milliseconds = 0;
};

long countOf(const std::vector<std::string>& calls, const std::string& what)
{
    return std::count(calls.begin(), calls.end(), what);
}

// A register file for the fake: writes of 9000 + n store, reads answer what was stored.
void giveRegisters(FakePlugin& plugin, std::map<std::int32_t, std::uint64_t>& registers)
{
    // The map is captured by reference and must live as long as the plug-in may be asked.
    // Returning false means that the plug-in refuses the request.
    plugin.onIoctl = [&registers](IoctlRequest& request) {
        if (request.code == IOCTL_SETUP_OFFSET && request.op == IoctlOpRead)
        {
            // Byte n of the setup data therefore lands at 16 + n in region 1.
            request.value[0] = 16;
            return true;
        }
        if (request.code < IOCTL_REGISTER_BASE || request.code >= IOCTL_REGISTER_BASE + 500)
            return false;
        if (request.op == IoctlOpWrite)
        {
            registers[request.code] = request.value[0];
            return true;
        }
        const auto found = registers.find(request.code);
        // A register never written is refused rather than read as 0; the pipe test relies on this
        // for its read of 9006.
        if (found == registers.end())
            return false;
        request.value[0] = found->second;
        return true;
    };
}

// A message with its body, which a Record only points into.
struct OwnedRecord
{
    OwnedRecord(MessageId id, std::vector<std::uint8_t> bytes)
        : body(std::move(bytes)), record(static_cast<std::uint16_t>(id), body)
    {
    }
    // Must stay declared before record, which is built from it. A copy of the whole object would
    // leave the new record pointing into the old body.
    std::vector<std::uint8_t> body;
    Message::Record record;
};

} // namespace

TEST(HostSimulationClock, TicksFollowTheMillisecondsUpToTwentyPerEvent)
{
    FakePlugin plugin;
    ManualClock clock;
    // 256 ms short of the wrap. The first five advances add up to 1 + 0 + 1 + 7 + 250 = 259, so
    // the source passes zero within the step of 250.
    clock.milliseconds = 0xFFFFFF00u;
    PXRigHost session(HostOptions{}, FakePlugin::entryPoints(), clock);
    session.hostStart();
    // Starting already gives one tick and one update, before any timer wait has ended.
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"start", "tick", "update"}));

    const struct
    {
        std::uint32_t advance;
        // Time beyond the limit is dropped, not saved up: 250 ms give 20 ticks, and the 20 ms and
        // 19 ms after them give 20 and 19. Had the other 230 been kept, the step of 19 would give
        // 20.
        long ticks;
    } steps[] = {
        {1, 1}, {0, 0}, {1, 1}, {7, 7}, {250, 20}, {20, 20}, {19, 19},
        {0xF0, 20},   // crosses the wrap of the 32-bit source
        {3, 3},
    };
    for (const auto& step : steps)
    {
        plugin.calls.clear();
        clock.milliseconds += step.advance;
        // An empty error code stands for a wait that ran to its end.
        session.hostTimerTick({});
        EXPECT_EQ(countOf(plugin.calls, "tick"), step.ticks) << step.advance;
        // Holds for the step of 0 ms as well: no tick is due, yet the plug-in is updated.
        EXPECT_EQ(countOf(plugin.calls, "update"), 1) << step.advance;
        EXPECT_EQ(plugin.calls.back(), "update");
    }
    // A cancelled wait does nothing.
    plugin.calls.clear();
    // Makes ticks due, so that the empty call list comes from the error code and not from a clock
    // that stood still.
    clock.milliseconds += 5;
    session.hostTimerTick(boost::asio::error::operation_aborted);
    EXPECT_TRUE(plugin.calls.empty());
}

TEST(HostSimulationClock, ASecondStartRestartsThePluginWithOneWaitPending)
{
    FakePlugin plugin;
    ManualClock clock;
    PXRigHost session(HostOptions{}, FakePlugin::entryPoints(), clock);
    session.hostStart();
    // Enough to reach the limit of 20 ticks if the second start kept the old time.
    clock.milliseconds += 50;
    session.hostStart();
    EXPECT_EQ(countOf(plugin.calls, "start"), 2);
    // The restart reset the clock: the pause before it gives no ticks.
    plugin.calls.clear();
    session.io().poll();   // runs the cancelled first wait
    // The first start's wait is cancelled but stays counted until its handler has run; without the
    // poll() above it would still be included.
    EXPECT_EQ(session.pendingTimerWaits(), 1);
    clock.milliseconds += 2;
    session.hostTimerTick({});
    // Two, for the 2 ms since the restart; counted from the first start it would be 52 ms, cut to
    // 20 ticks.
    EXPECT_EQ(countOf(plugin.calls, "tick"), 2);
}

TEST(HostMessageDecoder, MessagesReachThePluginAndMemory)
{
    FakePlugin plugin;
    std::map<std::int32_t, std::uint64_t> registers;
    giveRegisters(plugin, registers);
    ManualClock clock;
    PXRigHost session(HostOptions{}, FakePlugin::entryPoints(), clock);
    // Filled with 0xFF so that bytes no message wrote can be told from those one did.
    session.host().memory().region(1).create(64, 0xFF);

    // KeyEvent 5: ioctl write 20001 with value words 5 and 0.
    OwnedRecord key(MessageId::KeyEvent, {5, 0});
    session.handle(key.record);
    ASSERT_FALSE(plugin.ioctls.empty());
    EXPECT_EQ(plugin.ioctls.back().op, IoctlOpWrite);
    EXPECT_EQ(plugin.ioctls.back().code, IOCTL_KEY_EVENT);
    EXPECT_EQ(plugin.ioctls.back().value[0], 5u);
    EXPECT_EQ(plugin.ioctls.back().value[1], 0u);

    // RegisterValue 9005 = 7.
    std::vector<std::uint8_t> value(20, 0);
    const std::int32_t code = 9005;
    // The body opens with the four-byte code, and the value follows from byte 4.
    std::memcpy(value.data(), &code, 4);
    value[4] = 7;
    OwnedRecord write(MessageId::RegisterValue, value);
    session.handle(write.record);
    EXPECT_EQ(registers[9005], 7u);

    // FileData target 0 at offset 4 goes to the setup offset (16) plus 4; target 1 is ignored.
    std::vector<std::uint8_t> fileData = {0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0xA1, 0xA2, 0xA3};
    // The body is a two-byte target, an eight-byte offset, a two-byte length and then the data,
    // numbers low byte first: target 0, offset 4, length 3.
    OwnedRecord setup(MessageId::FileData, fileData);
    session.handle(setup.record);
    fileData[0] = 1;
    // Byte 12 is the first data byte. Changing it makes a wrongly accepted target 1 visible, as
    // 0x55 would replace 0xA1 at position 20.
    fileData[12] = 0x55;
    OwnedRecord other(MessageId::FileData, fileData);
    session.handle(other.record);
    std::array<std::uint8_t, 4> read{};
    // Starts one byte before 16 + 4 = 20, so the 0xFF in front shows that the block does not begin
    // too early.
    session.host().memory().region(1).read(19, read.data(), 4);
    EXPECT_EQ(read, (std::array<std::uint8_t, 4>{0xFF, 0xA1, 0xA2, 0xA3}));

    // CanFrame and SerialData are queued for the plug-in.
    OwnedRecord can(MessageId::CanFrame, {0, 8, 0x23, 0x01, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0});
    session.handle(can.record);
    EXPECT_EQ(session.host().queuedFrames(), 1u);
    OwnedRecord serial(MessageId::SerialData, {2, 2, 0, 'o', 'k'});
    session.handle(serial.record);
    // The first byte of the body names the port, 2, and the next two hold the length, also 2, for
    // "ok".
    EXPECT_EQ(session.host().serialWaiting(2), 2u);
}

TEST(HostMessageDecoder, RefusalsEndTheRunWithTheirText)
{
    FakePlugin plugin;
    ManualClock clock;
    PXRigHost session(HostOptions{}, FakePlugin::entryPoints(), clock);
    // Only 8 bytes: a block of 3 at offset 6 would end at 9, past the region even before a setup
    // offset is added.
    session.host().memory().region(1).create(8, 0xFF);
    const struct
    {
        const char* what;
        std::uint16_t id;
        // The short FileData names target 1, which is ignored when the message is whole; it is
        // refused all the same, so the length is checked whatever the target. It announces 3 bytes
        // and brings 1.
        std::vector<std::uint8_t> body;
        const char* text;
    } cases[] = {
        {"identifier 13", 13, {}, "Unknown message ID"},
        {"FileData past region 1", 6, {0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3}, "SimMemory::write overrun"},
        {"FileData shorter than its length", 6, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1}, "Message Read Error"},
        {"SerialData shorter than its length", 8, {0, 9, 0, 1}, "Message Read Error"},
        {"short CanFrame", 7, {0, 8, 1}, "Message Read Error"},
        {"Alert without its zero byte", 1, {1, 0, 0, 0, 'x'}, "Message Read Error"},
    };
    // One session takes all the cases, so a refused message must also leave it able to judge the
    // next one.
    for (const auto& c : cases)
    {
        Message::Record message(c.id, c.body);
        try
        {
            session.handle(message);
            // Reached only if handle() returns; without it an accepted message would pass
            // unnoticed.
            ADD_FAILURE() << c.what << ": accepted";
        }
        catch (const std::exception& error)
        {
            EXPECT_STREQ(error.what(), c.text) << c.what;
        }
    }
}

// The setup offset plus the block's offset is a position in region 1, not a 32-bit sum that
// may wrap back into it.
TEST(HostMessageDecoder, FileDataOffsetsAreTakenFromTheirLowWordWithoutWrapping)
{
    FakePlugin plugin;
    std::map<std::int32_t, std::uint64_t> registers;
    giveRegisters(plugin, registers);   // setup offset 16
    ManualClock clock;
    PXRigHost session(HostOptions{}, FakePlugin::entryPoints(), clock);
    session.host().memory().region(1).create(64, 0xFF);
    const struct
    {
        const char* what;
        // With the setup offset of 16, offset 45 puts the three bytes at 61 to 63, the last of the
        // 64, and 46 would need position 64. In 32 bits, 0xFFFFFFF0 + 16 would wrap to 0 and
        // 0xFFFFFFF8 + 16 to 8, both inside the region, yet both must be refused.
        std::uint64_t offset;
        bool accepted;
        std::uint32_t at;   // where an accepted block lands
    } cases[] = {
        {"high word ignored", 0x0000000100000004ull, true, 20},
        {"last bytes of the region", 45, true, 61},
        {"one past the end", 46, false, 0},
        {"sum wraps to the start", 0xFFFFFFF0ull, false, 0},
        {"sum wraps just inside", 0xFFFFFFF8ull, false, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> body = {0, 0};
        // Writes the offset low byte first, all eight bytes of it, so the high word of the first
        // case really is in the message.
        for (int i = 0; i < 8; ++i)
            body.push_back(static_cast<std::uint8_t>(c.offset >> (8 * i)));
        body.insert(body.end(), {3, 0, 0xA1, 0xA2, 0xA3});
        // The cases share a session; without this, the block of an accepted case would still be
        // there when the next image is compared.
        session.host().memory().region(1).set(0, 0xFF, 64);
        Message::Record message(static_cast<std::uint16_t>(MessageId::FileData), body);
        try
        {
            session.handle(message);
            EXPECT_TRUE(c.accepted) << c.what << ": accepted";
        }
        catch (const std::exception& error)
        {
            EXPECT_FALSE(c.accepted) << c.what << ": " << error.what();
            EXPECT_STREQ(error.what(), "SimMemory::write overrun") << c.what;
        }
        std::array<std::uint8_t, 64> image{};
        // The whole region is compared after a refusal too, so a block written in part before the
        // error would show.
        session.host().memory().region(1).read(0, image.data(), 64);
        std::array<std::uint8_t, 64> expected{};
        expected.fill(0xFF);
        if (c.accepted)
        {
            expected[c.at] = 0xA1;
            expected[c.at + 1] = 0xA2;
            expected[c.at + 2] = 0xA3;
        }
        EXPECT_EQ(image, expected) << c.what;
    }
}

// --- Pipe mode: the session on its own thread, the designer's end here. ---

namespace {

// The designer's side of the link: it keeps the identifiers in order of arrival and decodes the
// two kinds of message the test looks into. It is called from the io context that runUntil()
// drives on the test's own thread, so it needs no lock.
struct Received : Message::Handler
{
    void handle(Message::Record& record) override
    {
        ids.push_back(record.identifier());
        if (record.identifier() == static_cast<std::uint16_t>(MessageId::StartupInfo))
            startupInfo = Message::readStartupInfo(record);
        else if (record.identifier() == static_cast<std::uint16_t>(MessageId::RegisterValue))
            registerValues.push_back(Message::readRegisterValue(record));
    }
    std::vector<std::uint16_t> ids;
    std::string startupInfo;
    std::vector<Message::RegisterValue> registerValues;
};

// Drives io on the calling thread until done() holds, and gives up with false after about ten
// seconds so that a lost message cannot hang the test. The condition is looked at again after each
// slice of at most 5 ms, which also lets it depend on another thread, as with returned.
template <class Done>
bool runUntil(boost::asio::io_context& io, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // An io context that ran out of work counts as stopped, and run_for() would return at once
        // until it is restarted.
        io.restart();
        io.run_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(HostPipeSession, ServesTheDesignerUntilStopWhileItsEndStaysOpen)
{
    FakePlugin plugin;
    std::map<std::int32_t, std::uint64_t> registers;
    giveRegisters(plugin, registers);
    // Static, because its address leaves the handler as a plain number in the reply and must stay
    // valid after the handler returns.
    static const char extras[] = "{\"name\":\"X\",\"extra\":1}";
    // A copy of the register handler, taken before onIoctl is replaced; the new handler passes on
    // the codes it does not answer itself.
    const auto registerFile = plugin.onIoctl;
    plugin.onIoctl = [registerFile](IoctlRequest& request) {
        if (request.code == IOCTL_STARTUP_JSON)
        {
            request.value[0] = reinterpret_cast<std::uintptr_t>(extras);
            return true;
        }
        if (request.code == IOCTL_PAGE_SIZE)
        {
            request.value[0] = 2048;
            return true;
        }
        return registerFile(request);
    };

    boost::asio::io_context io;
    // The process id keeps test programs running side by side from meeting on the same pipe.
    const std::string pipeName = "righost-session-" + std::to_string(::getpid());
    PipeServer server(io, pipeName);
    server.acceptor().open();
    bool accepted = false;
    // The server is open and accepting before the session's thread starts, so the session finds a
    // pipe to connect to.
    server.acceptor().do_async_accept(server.socket(), [&](const boost::system::error_code& error) {
        EXPECT_FALSE(error) << error.message();
        accepted = true;
    });

    HostOptions options;
    options.pipeName = pipeName;
    PXRigHost session(options, FakePlugin::entryPoints());
    std::exception_ptr failure;
    std::atomic<bool> returned{false};
    std::thread runner([&] {
        try
        {
            // An exception leaving a thread's function would end the program, so it is kept in
            // failure and checked after join().
            session.hostRun();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        // Set after failure on both ways out. The flag is atomic because the test's thread polls
        // it while this one runs.
        returned = true;
    });

    Received received;
    ASSERT_TRUE(runUntil(io, [&] { return accepted; }));
    HostIO<PipeServer> link(server, received);
    link.start();
    ASSERT_TRUE(runUntil(io, [&] { return received.ids.size() == 2; }));
    // The session speaks first: these two messages arrive before the designer has sent a request.
    EXPECT_EQ(received.ids, (std::vector<std::uint16_t>{2, 3}));
    // The layout first, the plug-in's name replaced in place by its extras, "extra" appended.
    righost::json::JsonObject info;
    ASSERT_TRUE(info.parse(received.startupInfo)) << received.startupInfo;
    std::vector<std::string> keys;
    // Walks the members in their order in the text, which the comparison needs: "name" keeps its
    // place while its value comes from the extras.
    for (const auto& member : info)
        keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"layout", "name", "version", "logging_version", "page_size",
                                               "ecc_size", "extra"}));
    EXPECT_EQ(info["name"].asString(), "X");
    EXPECT_EQ(info["page_size"].asNumber(), 2048);
    EXPECT_EQ(info["extra"].asNumber(), 1);
    const auto& panel = info["layout"].asObject().find("panel_rect")->value.asObject();
    EXPECT_EQ(panel.find("w")->value.asNumber(), 800);
    EXPECT_EQ(panel.find("h")->value.asNumber(), 480);

    // A read the plug-in refuses gets no answer; the one after it does.
    Message::RegisterValue seven;
    seven.code = 9005;
    seven.value[0] = 7;
    bool written = false;
    link.sendRegisterValue(seven, [&](const boost::system::error_code&, std::size_t) { written = true; });
    // Both writes use the same pipe, so the first must be complete before the raw messages start;
    // otherwise their bytes could mix.
    ASSERT_TRUE(runUntil(io, [&] { return written; }));
    // The designer's link sends no reads; they go out as raw messages behind the write.
    std::vector<MessageBuffer> reads;
    MessageWriter writer(reads);
    // Nothing wrote 9006, so the fake refuses it, while 9005 holds the 7 just sent. Asking for the
    // refused one first means that an answer to it would arrive ahead of the awaited one.
    writer.writeRegisterRead(9006);
    writer.writeRegisterRead(9005);
    std::vector<boost::asio::const_buffer> gathered;
    for (const MessageBuffer& buffer : reads)
        gathered.push_back(boost::asio::buffer(buffer));
    written = false;
    boost::asio::async_write(server, gathered, [&](const boost::system::error_code& error, std::size_t) {
        EXPECT_FALSE(error);
        written = true;
    });
    ASSERT_TRUE(runUntil(io, [&] { return received.registerValues.size() == 1; }));
    EXPECT_EQ(received.registerValues[0].code, 9005);
    EXPECT_EQ(received.registerValues[0].value[0], 7);
    // The two opening messages and one answer; a reply to 9006 would make it four.
    EXPECT_EQ(received.ids.size(), 3u);

    link.sendStop();
    ASSERT_TRUE(runUntil(io, [&] { return returned.load(); })) << "Stop must end the run";
    // Only after join() may failure be read without a lock, since the other thread writes it.
    runner.join();
    EXPECT_FALSE(failure);
    EXPECT_TRUE(session.stopped());
    EXPECT_TRUE(server.is_open()) << "the designer kept its end";
    link.cancel();
    io.restart();
    // Runs the handlers that cancel() ended while link, received and server still exist, as they
    // may refer to them.
    io.poll();
}

TEST(HostStandaloneRun, ASetupFileIsStampedWithItsLengthAndStarted)
{
    testsupport::TempDir dir;
    const struct
    {
        std::size_t size;
        // 15 bytes is the shortest file that starts the plug-in; one byte less is turned away and
        // leaves memory as it was.
        bool starts;
    } cases[] = {{14, false}, {15, true}, {40, true}};
    for (const auto& c : cases)
    {
        FakePlugin plugin;
        std::map<std::int32_t, std::uint64_t> registers;
        giveRegisters(plugin, registers);   // setup offset 16
        // One repeated filler byte, so the bytes the host stamps stand out from those it copies.
        std::string bytes(c.size, '\x5A');
        testsupport::writeFile(dir / "setup.bin", bytes);
        HostOptions options;
        options.setupName = (dir / "setup.bin").string();
        ManualClock clock;
        PXRigHost session(options, FakePlugin::entryPoints(), clock);
        session.host().memory().region(1).create(64, 0xFF);
        // The standalone timer runs until the process ends; the first update ends it here.
        plugin.onUpdate = [&] { session.io().stop(); };
        session.hostRun();
        EXPECT_TRUE(session.standalone());
        EXPECT_EQ(countOf(plugin.calls, "start"), c.starts ? 1 : 0) << c.size;
        std::array<std::uint8_t, 20> region{};
        // Index i is position 14 + i: region[2] is position 16, the file's first byte, region[12]
        // is its byte 10 and region[16] its byte 14, the last one of the shortest accepted file.
        session.host().memory().region(1).read(14, region.data(), region.size());
        if (!c.starts)
        {
            EXPECT_EQ(region[2], 0xFF) << "nothing written";
            continue;
        }
        // Byte 10 of the file lands at 16 + 10: the length, little-endian.
        EXPECT_EQ(region[2], 0x5A);
        // 15 is stamped as 0x0F and 40 as 0x28, each followed by a zero byte.
        EXPECT_EQ(region[12], static_cast<std::uint8_t>(c.size));
        EXPECT_EQ(region[13], 0);
        EXPECT_EQ(region[16], 0x5A);
    }
}

TEST(HostStandaloneRun, APresentedFrameBecomesThePictureInTheLogFolder)
{
    testsupport::TempDir dir;
    const std::filesystem::path picture =
        kelm::fsPath(kelm::JoinPath(righost::logFolder(), righost::FramePngWriter::FileName));
    // A picture left by an earlier run would otherwise satisfy the checks below.
    std::filesystem::remove(picture);
    {
        FakePlugin plugin;
        // A panel of 4 by 3 pixels, set before the session is built, gives a size that the picture
        // can be checked against.
        plugin.panelWidth = 4;
        plugin.panelHeight = 3;
        std::map<std::int32_t, std::uint64_t> registers;
        giveRegisters(plugin, registers);
        testsupport::writeFile(dir / "setup.bin", std::string(40, '\x5A'));
        HostOptions options;
        options.setupName = (dir / "setup.bin").string();
        ManualClock clock;
        PXRigHost session(options, FakePlugin::entryPoints(), clock);
        session.host().memory().region(1).create(64, 0xFF);
        plugin.onUpdate = [&] {
            std::uint32_t stride = 0;
            std::uint32_t* pixels = plugin.table().lcd_get_frame_buffer(plugin.host, &stride);
            // The pixel holds red, green and blue from the high end down below an unused top byte:
            // C0, 10 and 20, the order in which the picture's first three bytes are expected.
            pixels[0] = 0x00C01020;
            // Presented before the stop, while the session is still running; the inner block then
            // destroys the session before the file is read.
            plugin.table().lcd_present(plugin.host);
            session.io().stop();
        };
        session.hostRun();
    }
    // The session's end waited for the writer: the picture is there, whole.
    png_image image{};
    // libpng's simplified reading calls need a zeroed structure with this field set, and refuse it
    // otherwise.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, picture.c_str()), 0) << picture;
    // Chosen between the two reading calls: the first fills in the picture's size, the second
    // converts to this format. The buffer then takes 4 x 3 pixels of 3 bytes, 36 in all.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows without gaps, which is how PNG_IMAGE_SIZE measured the
    // buffer.
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ((std::vector<std::uint8_t>{rgb[0], rgb[1], rgb[2]}), (std::vector<std::uint8_t>{0xC0, 0x10, 0x20}));
    // The picture lies in the log folder, not in dir, so the temporary folder's end would not
    // remove it.
    std::filesystem::remove(picture);
}
