// A session against the stand-in host: the host's command line, the setup delivered in blocks
// or copied to the host's own path (inside the run's folder only), the initial state in its
// order, the controls and beacons, the input tick's frames and registers, the host's own
// messages, service errors, and the texts of the host's end.
#include "session/test_simsessionsupport.h"

#include "storage_ids.h"

#include "data/kelm_variant.h"
#include "model/kelm_setupundoscope.h"

#include <wx/colour.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using simtest::Received;
using Bytes = std::vector<std::uint8_t>;

std::uint64_t word(const Message::RegisterValue& value, std::size_t at)
{
    std::uint64_t out = 0;
    // The lowest byte comes first, so 96 00 followed by zeros reads as 150. Each byte is widened
    // to 64 bits before the shift, because shifting a promoted int by 32 or more is undefined.
    // Eight bytes must be there from the given position on.
    for (std::size_t i = 0; i < 8; ++i)
        out |= std::uint64_t{value.value[at + i]} << (8 * i);
    return out;
}

// Picks the register messages with one code and keeps them in the order they were sent, which lets
// the tests compare from the end of the list.
std::vector<Message::RegisterValue> registers(const std::vector<Received>& messages, std::int32_t code)
{
    std::vector<Message::RegisterValue> kept;
    for (const Received& message : messages) {
        if (message.id != static_cast<std::uint16_t>(MessageId::RegisterValue))
            continue;
        // A new Record is made for each message, so decoding works on a local object and the
        // recorded list can be read again for another code.
        Message::Record record = message.record();
        const Message::RegisterValue value = Message::readRegisterValue(record);
        if (value.code == code)
            kept.push_back(value);
    }
    return kept;
}

class SimulatorTest : public simtest::SimSessionTest
{
protected:
    // Byte i holds i * 7 + 1 cut to 8 bits, a pattern that repeats only after 256 bytes, so data
    // shifted by less than that shows up. The size is part of the name, which keeps files of
    // different sizes apart. The stream closes on return, before the caller uses the path.
    fs::path binary(std::size_t size)
    {
        const fs::path path = folder() / ("setup-" + std::to_string(size) + ".bin");
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7 + 1));
        return path;
    }

    // Started, running, then stopped; what the host was sent.
    std::vector<Received> runOnce(const std::vector<std::string>& script)
    {
        // hostExits must be 0 on entry, since exactly one end is expected below. A test that runs
        // several sessions resets it first.
        startStandIn(script);
        EXPECT_TRUE(pollUntil([&] { return simulator().running(); })) << simulator().messageText().toUtf8();
        // Nothing polls between this and the check of hostExits, so stop() itself has to wait for
        // the host and report its end. Only then may the record be read.
        simulator().stop();
        EXPECT_EQ(hostExits, 1) << "the host ended within the stop's wait";
        return received();
    }
};

TEST_F(SimulatorTest, TheHostIsStartedWithThePipeThePluginAndItsFolder)
{
    // The delay is a setting outside the session and is read when the host starts. It goes back to
    // 0 right after the start, so a failed assertion further down cannot leave later tests with a
    // delay.
    setSimulatorStartupDelay(250);
    startStandIn({});
    setSimulatorStartupDelay(0);
    EXPECT_TRUE(simulator().starting());
    EXPECT_TRUE(simulator().pipeOpen());
    // Taken while the session is up, because stop() empties the path.
    const std::string pipe = simulator().pipePath();
    // The file can exist before all its lines are written, so the wait is for five lines and not
    // just for the file.
    ASSERT_TRUE(pollUntil([&] { return fs::exists(argsPath()) && hostArguments().size() >= 5; }));
    const std::vector<std::string> arguments = hostArguments();
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_EQ(arguments[1], pipe);
    EXPECT_TRUE(fs::path(arguments[1]).is_absolute());
    EXPECT_EQ(arguments[2], (folder() / "script.txt").string());
    EXPECT_EQ(arguments[3], "--startup-delay=250");
    EXPECT_EQ(arguments[4], "--fsroot=" + simulatorFileSystemRoot().toUtf8());
    const fs::path root(simulatorFileSystemRoot().toUtf8());
    EXPECT_EQ(root.parent_path().filename(), "pxsim");
    // Exactly owner read, write and search: a bit for group or others, or a set-id or sticky bit,
    // would make the comparison fail.
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
    simulator().stop();
    EXPECT_FALSE(simulator().pipeOpen());
    EXPECT_FALSE(simulator().starting());
    EXPECT_TRUE(simulator().pipePath().empty());
}

TEST_F(SimulatorTest, TheSetupGoesInBlocksAndTheFirstCarriesTheFileSize)
{
    // A block holds at most 32768 bytes. A file of that size fits in one block, one byte more
    // makes a second block of length 1, and an empty file still sends one block without data.
    const struct
    {
        std::size_t size;
        std::vector<std::size_t> lengths;
    } cases[] = {{32768, {32768}}, {32769, {32768, 1}}, {0, {0}}, {20, {20}}};
    for (const auto& c : cases) {
        // The old record and the exit count are cleared for each size, and endSimulator() at the
        // end of the round makes the next simulator() call build a new session.
        fs::remove(recordPath());
        hostExits = 0;
        simulator().setSetupBinaryPath(simtest::utf8(binary(c.size)));
        const std::vector<Received> messages = runOnce({"startup {}"});
        const std::vector<Received> blocks = only(messages, MessageId::FileData);
        ASSERT_EQ(blocks.size(), c.lengths.size()) << c.size;
        std::uint64_t offset = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            Message::Record record = blocks[b].record();
            const Message::FileData data = Message::readFileData(record);
            EXPECT_EQ(data.target, 0);
            EXPECT_EQ(data.offset, offset);
            ASSERT_EQ(data.data.size(), c.lengths[b]) << c.size;
            for (std::size_t i = 0; i < data.data.size(); ++i) {
                const std::size_t at = offset + i;
                // Bytes 10 to 13 carry the file size, lowest byte first: 32769 is 0x8001, so they
                // are 01 80 00 00. Other bytes follow the pattern of binary(). The position counts
                // through the whole file, so only the first block differs from the source.
                const auto expected = at >= 10 && at < 14 ? static_cast<std::uint8_t>(c.size >> (8 * (at - 10)))
                                                          : static_cast<std::uint8_t>(at * 7 + 1);
                ASSERT_EQ(data.data[i], expected) << c.size << " at " << at;
            }
            offset += data.data.size();
        }
        // The initial state follows the last block.
        const auto lastBlock = std::find_if(messages.rbegin(), messages.rend(), [](const Received& m) {
            return m.id == static_cast<std::uint16_t>(MessageId::FileData);
        });
        const auto start = std::find_if(messages.begin(), messages.end(), [](const Received& m) {
            return m.id == static_cast<std::uint16_t>(MessageId::Start);
        });
        ASSERT_NE(start, messages.end());
        // Turns the reverse iterator into an index from the front: for an element at index k,
        // rend() minus the iterator is k + 1.
        EXPECT_LT(messages.rend() - lastBlock - 1, start - messages.begin());
        endSimulator();
    }
}

TEST_F(SimulatorTest, TheInitialStateComesInItsOrderAndTheRunStopsCleanly)
{
    // Three different channel values, so swapped channels would show in the 0x123456 read back
    // below. Red is the highest byte.
    simulator().setBackgroundColour(wxColour(0x12, 0x34, 0x56));
    const std::vector<Received> messages = runOnce({"startup {}"});
    EXPECT_EQ(startups, 1);
    ASSERT_GE(messages.size(), 8u);
    std::vector<std::uint16_t> ids;
    for (const Received& message : messages)
        ids.push_back(message.id);
    // Colour, the two standard controls (a state, then an a2d code each), Start, the controls
    // again; the input tick's messages may follow; Stop last.
    const std::vector<std::uint16_t> head{4, 9, 9, 9, 9, 5, 9, 9, 9, 9};
    // One more than the head, so that the closing Stop cannot be one of the messages compared as
    // the head.
    ASSERT_GE(ids.size(), head.size() + 1);
    EXPECT_EQ(std::vector<std::uint16_t>(ids.begin(), ids.begin() + head.size()), head);
    EXPECT_EQ(ids.back(), 0) << "Stop";
    Message::Record colour = messages[0].record();
    EXPECT_EQ(Message::readBackgroundColour(colour), 0x123456);
    // An end brought about by stop() is no failure and leaves no text for the user.
    EXPECT_TRUE(simulator().messageText().empty()) << simulator().messageText().toUtf8();
    EXPECT_FALSE(simulator().pipeOpen());
    EXPECT_TRUE(simulator().running()) << "running stays set after the end";
}

TEST_F(SimulatorTest, AHostSetupPathInsideTheRunsFolderGetsTheBinaryCopied)
{
    const fs::path source = binary(5000);
    simulator().setSetupBinaryPath(simtest::utf8(source));
    // $FSROOT stands for the run's folder, so the copy lands in setups/run.bin below it. The copy
    // takes the place of the upload, which is why no FileData message may follow.
    const std::vector<Received> messages = runOnce({R"(startup {"setup_path":"$FSROOT/setups/run.bin"})"});
    EXPECT_TRUE(only(messages, MessageId::FileData).empty());
    EXPECT_FALSE(only(messages, MessageId::Start).empty());
    const fs::path copied = fs::path(simulatorFileSystemRoot().toUtf8()) / "setups" / "run.bin";
    ASSERT_TRUE(fs::exists(copied));
    EXPECT_EQ(fs::file_size(copied), 5000u);
    // The session reports the path with $FSROOT already replaced, not the text the host sent.
    EXPECT_EQ(simulator().hostSetupPath(), simtest::utf8(copied));
}

TEST_F(SimulatorTest, AHostSetupPathOutsideTheRunsFolderIsIgnoredAndTheSetupUploaded)
{
    const fs::path outside = folder() / "elsewhere" / "run.bin";
    simulator().setSetupBinaryPath(simtest::utf8(binary(100)));
    // Created before the run, so that it is there when the message is logged.
    simtest::LogLines log;
    const std::vector<Received> messages = runOnce({"startup {\"setup_path\":\"" + outside.string() + "\"}"});
    EXPECT_FALSE(fs::exists(outside.parent_path())) << "no folder made outside";
    // A refused path does not cost the host its setup: the 100 bytes go out as one ordinary block.
    EXPECT_EQ(only(messages, MessageId::FileData).size(), 1u);
    EXPECT_TRUE(log.contains("setup path outside")) << log.text();
    // A way out through "..".
    EXPECT_FALSE(pathLiesInside(simulatorFileSystemRoot() + L"/../x.bin", simulatorFileSystemRoot()));
    EXPECT_FALSE(pathLiesInside(simulatorFileSystemRoot(), simulatorFileSystemRoot()));
    EXPECT_TRUE(pathLiesInside(simulatorFileSystemRoot() + L"/a/../b.bin", simulatorFileSystemRoot()));
}

TEST_F(SimulatorTest, ASetupThatCannotBeDeliveredIsReportedAndTheRunStartsWithoutIt)
{
    simulator().setSetupBinaryPath(simtest::utf8(folder() / "missing.bin"));
    const std::vector<Received> messages = runOnce({"startup {}"});
    EXPECT_TRUE(only(messages, MessageId::FileData).empty());
    EXPECT_FALSE(only(messages, MessageId::Start).empty());
    // Only the fixed part of the message is looked for, as the reason follows it.
    EXPECT_NE(simulator().messageText().toUtf8().find("Simulator: the setup could not be delivered: "), std::string::npos)
        << simulator().messageText().toUtf8();
}

TEST_F(SimulatorTest, ControlsSendTheirStateAndTheirA2dCode)
{
    // One control of each sort: a rotary switch with breakpoints, a button whose a2d code has a
    // register of its own, and one whose code 7 does not. With three buttons the two-button rule
    // stays out of the way.
    startStandIn({R"(startup {"layout":{"buttons":[{"name":"Mode","states":4,"rotary_breakpoints":[0,100,200]},)"
                  R"({"name":"Page","a2d":1002},{"name":"Plain","a2d":7}]}})"});
    ASSERT_TRUE(pollUntil([&] { return simulator().running(); }));
    EXPECT_EQ(simulator().buttonName(1), kelm::String(L"Page"));
    EXPECT_EQ(simulator().buttonName(3), kelm::String());
    for (int press = 0; press < 4; ++press) {
        simulator().setButtonState(0, true);
        simulator().setButtonState(0, false);
    }
    simulator().setButtonState(1, true);
    simulator().setButtonState(1, false);
    simulator().setButtonState(2, true);
    // There is no control 9. The call must be harmless and send nothing, so the expected list ends
    // with control 2.
    simulator().setButtonState(9, true);
    simulator().sendBeacon(1);
    simulator().safePumpIo();
    simulator().stop();
    const std::vector<Received> messages = received();

    std::vector<std::pair<std::uint64_t, std::uint64_t>> pressed;
    // A button message carries two words, the control's index and then its value: the rotary
    // switch after its first press is {0, 150}.
    for (const Message::RegisterValue& value : registers(messages, Simulator::ButtonRegister))
        pressed.emplace_back(word(value, 0), word(value, 8));
    // After the two rounds of the initial state: the rotary switch's values, the push button.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected{
        {0, 150}, {0, 150}, {0, 200}, {0, 200}, {0, 200}, {0, 200}, {0, 50}, {0, 50}, {1, 1}, {1, 0}, {2, 1}};
    // The 6 are the initial state: three controls, each sent once before Start and once after it.
    ASSERT_GE(pressed.size(), 6 + expected.size());
    using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // Compared from the end, which skips the initial state. The rotary switch appears twice for
    // each press because the release sends its unchanged value again.
    EXPECT_EQ(Pairs(pressed.end() - static_cast<std::ptrdiff_t>(expected.size()), pressed.end()), expected);
    const std::vector<Message::RegisterValue> page = registers(messages, 1002);
    // The Page button also reports to its own register 1002. The last two entries are its press
    // and its release.
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(word(page[page.size() - 2], 0), 1u);
    EXPECT_EQ(word(page.back(), 0), 0u);
    EXPECT_TRUE(registers(messages, 7).empty()) << "an a2d code outside 1000 to 1999 has no register of its own";
    const std::vector<Message::RegisterValue> beacon = registers(messages, 1);
    ASSERT_EQ(beacon.size(), 1u) << "the default beacon's msgid";
    EXPECT_EQ(word(beacon[0], 0), 1u);

    // Without a host the state still changes, but nothing is sent.
    const SimulatorButton before = simulator().buttons()[0];
    simulator().setButtonState(0, true);
    EXPECT_EQ(simulator().buttons()[0].state, static_cast<std::uint16_t>((before.state + 1) % 4));
}

TEST_F(SimulatorTest, TheInputTickSendsTheChannelsFramesAndTheListedA2dInputs)
{
    const CanSetupSignal a = receiveSignal(0, L"A", 0x123, {0, 8, false, 1});
    // The raw value 7 is set before the start and is what the first data byte of each frame must
    // show.
    setRaw(a, kelm::Variant(std::uint32_t{7}));
    startStandIn({"startup {}"});
    ASSERT_TRUE(pollUntil([&] { return simulator().running(); }));
    // Long enough for two marks of the 100 ms period.
    pollUntil([] { return false; }, std::chrono::milliseconds(350));
    simulator().stop();
    std::size_t sent = 0;
    for (const Received& message : only(received(), MessageId::CanFrame)) {
        Message::Record record = message.record();
        const Message::CanFrame frame = Message::readCanFrame(record);
        if (frame.identifier != 0x123)
            continue;
        ++sent;
        EXPECT_EQ(frame.bus, 0);
        EXPECT_EQ(frame.data[0], 7);
    }
    // Only a lower bound, because how many ticks fit into 350 ms depends on how the machine
    // schedules the test.
    EXPECT_GE(sent, 2u) << "the first tick, then again at each 100 ms mark";
}

TEST_F(SimulatorTest, TheHostsCanAndSerialDataReachTheBusesAndTheGpsReceiver)
{
    auto adapter = kelm::makePort<simtest::FakeCanPort>();
    simulator().peripherals().can().bind(1, adapter, {true, false});
    // The identifier is hexadecimal and 0x20000000 in it marks an extended frame, so 20012345
    // reaches the adapter as extended 0x12345. The frame for bus 3 has no adapter here and must
    // not turn up in the written list.
    startStandIn({"startup {}", "can 1 20012345 3 01 02 03", "can 3 123 1 09",
                  "serial 0 b5 62 06 01 00 00 07 1b", "serial 1 b5 62 06 01 00 00 07 1b"});
    ASSERT_TRUE(pollUntil([&] { return !adapter->written().empty(); }));
    // The adapter's frame arrives first; this gives the serial lines after it in the script, and
    // the receiver's answer, time to pass.
    pollUntil([] { return false; }, std::chrono::milliseconds(250));
    simulator().stop();
    simulator().peripherals().can().bind(1, nullptr, {true, true});
    const std::vector<kelm::CanPortFrame> written = adapter->written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].kind, kelm::CanFrameKind::Extended);
    EXPECT_EQ(written[0].id, 0x12345u);
    const std::vector<Received> serial = only(received(), MessageId::SerialData);
    ASSERT_FALSE(serial.empty());
    Message::Record record = serial[0].record();
    const Message::SerialData data = Message::readSerialData(record);
    EXPECT_EQ(data.port, 0);
    // The last two bytes are the UBX checksum, two running sums over 05 01 00 00. The first sum
    // ends at 06; the second goes 05, 0B, 11, 17. The request in the script ends in 07 1B by the
    // same rule.
    EXPECT_EQ((Bytes(data.data.begin(), data.data.begin() + 8)), (Bytes{0xB5, 0x62, 0x05, 0x01, 0x00, 0x00, 0x06, 0x17}))
        << "one ACK-ACK: port 1's bytes are not the receiver's";
    EXPECT_TRUE(simulator().peripherals().gps().navigationOutputEnabled());
}

TEST_F(SimulatorTest, AlertsAreLoggedAndKept)
{
    simtest::LogLines log;
    // The alert follows the start-up message: the run is stopped only once it has arrived, or
    // the host would write it into a closed pipe.
    startStandIn({"startup {}", "alert 7 Low fuel"});
    ASSERT_TRUE(pollUntil([&] { return !simulator().messageText().empty(); }));
    simulator().stop();
    EXPECT_EQ(hostExits, 1) << "the host ended within the stop's wait";
    EXPECT_EQ(simulator().messageText(), kelm::String(L"Simulator host sent alert code 7:\nLow fuel\n"));
    EXPECT_TRUE(log.contains("Received Alert:7Low fuel")) << log.text();
}

TEST_F(SimulatorTest, MalformedStartupAndAnUnknownFrameMemoryAreServiceErrors)
{
    // Broken JSON, a document that is no object, and a number of 2^64, one more than 64 unsigned
    // bits can hold, all have to end in the same kind of error.
    const struct
    {
        std::vector<std::string> script;
        const char* text;
    } cases[] = {
        {{"startup {broken"}, "Simulator service exception: "},
        {{"startup [1,2]"}, "Simulator service exception: "},
        {{R"(startup {"layout":{"buttons":[{"x":)" + std::string("18446744073709551616") + "}]}}"},
         "Simulator service exception: "},
    };
    for (const auto& c : cases) {
        hostExits = 0;
        startStandIn(c.script);
        // The test does not call stop() here: the service error alone has to bring the host to its
        // end.
        ASSERT_TRUE(pollUntil([&] { return hostExits == 1; })) << c.script[0];
        const std::string text = simulator().messageText().toUtf8();
        // rfind from position 0 can only match at the very start, so this is a test for the
        // beginning of the text. What follows it is the particular error.
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        EXPECT_FALSE(simulator().running());
        endSimulator();
    }
}

TEST_F(SimulatorTest, AStopFromTheHostClosesTheConnectionAndTheRunEndsOnItsClose)
{
    startStandIn({"startup {}", "stop"});
    ASSERT_TRUE(pollUntil([&] { return simulator().running(); }));
    // Gives the host's own stop time to arrive, so that the call below meets a connection already
    // being closed.
    pollUntil([] { return false; }, std::chrono::milliseconds(100));
    simulator().stop();
    // Two stops, one from each side, still count as a single end of the host.
    EXPECT_EQ(hostExits, 1);
    EXPECT_TRUE(simulator().messageText().empty()) << simulator().messageText().toUtf8();
}

TEST_F(SimulatorTest, TheTextsOfTheHostsEnd)
{
    // A code of -1 is shown as such, an exit with 0 leaves no text even before start-up, and what
    // the host printed follows the exit line. A host ended by a signal gives 0x80000000 plus the
    // signal number: 11 for a segmentation fault makes 0x8000000B.
    const struct
    {
        std::vector<std::string> script;
        const wchar_t* text;
    } cases[] = {
        {{"startup {}", "exit -1"}, L"Simulator host exited with code -1\n"},
        {{"exit 0"}, L""},
        {{"print hello", "exit 3"}, L"Simulator host exited with code 3\nhello\n"},
        {{"segv"}, L"Simulator host exited unexpectedly\nError code 0x8000000B"},
    };
    for (const auto& c : cases) {
        hostExits = 0;
        simtest::LogLines log;
        startStandIn(c.script);
        ASSERT_TRUE(pollUntil([&] { return hostExits == 1; })) << kelm::String(c.text).toUtf8();
        EXPECT_EQ(simulator().messageText(), kelm::String(c.text));
        EXPECT_FALSE(simulator().starting());
        EXPECT_FALSE(simulator().pipeOpen());
        // The log line is written for every case in the table, the exit with code 0 included,
        // although that one gives the user no text.
        EXPECT_TRUE(log.contains("RigHost finished with errors:")) << log.text();
        endSimulator();
    }
}

TEST_F(SimulatorTest, AHostThatIgnoresStopIsAskedToClose)
{
    startStandIn({"startup {}", "ignore-stop", "code 5"});
    ASSERT_TRUE(pollUntil([&] { return simulator().running(); }));
    simulator().stop();
    // stop() may return before a host that ignores it has gone, so the end is awaited only if it
    // has not been counted yet.
    if (hostExits == 0) {
        ASSERT_TRUE(pollUntil([&] { return hostExits == 1; }));
    }
    // The end counts as unexpected although a stop was asked for, and the 5 comes from the
    // script's code line.
    EXPECT_EQ(simulator().messageText(), kelm::String(L"Simulator host exited unexpectedly\nError code 5"));
}

TEST_F(SimulatorTest, AMissingHostProgramFailsToStart)
{
    // A failed start is told twice: the caller gets the exception, and hostExited fires as it does
    // for a host that ran, so listeners need no separate path.
    EXPECT_ANY_THROW(simulator().start(simtest::utf8(folder() / "no-such-host"), L"plugin.so"));
    EXPECT_EQ(hostExits, 1);
    EXPECT_EQ(simulator().messageText(), kelm::String(L"Simulator host failed to start\n"));
    EXPECT_FALSE(simulator().pipeOpen());
}

TEST(SimHostExitReport, CodesInDecimalUpToAHundredElseInHexadecimal)
{
    using kelm::ProcessStatus;
    // Codes from -100 to 100 are shown in decimal, others as eight hexadecimal digits: 101 is
    // 0x00000065 and -101 is 0xFFFFFF9B in two's complement. An exit code of 255 is read as -1,
    // the way a process returning -1 appears on POSIX. The status picks the wording, and code 0
    // gives no text for a normal exit or one after a close, while a failed start is reported even
    // with code 0.
    const struct
    {
        int code;
        ProcessStatus status;
        const wchar_t* text;
    } cases[] = {
        {0, ProcessStatus::Exited, L""},
        {100, ProcessStatus::Exited, L"Simulator host exited with code 100\n"},
        {101, ProcessStatus::Exited, L"Simulator host exited with code 0x00000065\n"},
        {-100, ProcessStatus::Exited, L"Simulator host exited with code -100\n"},
        {-101, ProcessStatus::Exited, L"Simulator host exited with code 0xFFFFFF9B\n"},
        {255, ProcessStatus::Exited, L"Simulator host exited with code -1\n"},
        {static_cast<int>(0xC0000005u), ProcessStatus::Crashed, L"Simulator host exited unexpectedly\nError code 0xC0000005"},
        {0, ProcessStatus::StartFailed, L"Simulator host failed to start\n"},
        {0, ProcessStatus::EndedAfterClose, L""},
        {static_cast<int>(0x8000000Fu), ProcessStatus::EndedAfterClose, L"Simulator host exited unexpectedly\nError code 0x8000000F"},
        {64206, ProcessStatus::EndedAfterTerminate, L"Simulator host exited unexpectedly\nError code 0x0000FACE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostExitReport(c.code, c.status), kelm::String(c.text)) << c.code;
}

} // namespace
