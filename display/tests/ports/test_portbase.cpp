// The port base: traffic monitor entries, readVector's assembly of partial reads, the locked
// operations and the serial byte time.

#include "ports/display_portbase.h"
#include "ports/display_serialportbase.h"

#include "ports/test_portmonitorsink.h"
#include "ports/test_scriptedport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using displaytest::RecordingSink;
using displaytest::ScriptedPort;
using kelm::CommsError;
using kelm::PortMonitorKind;
using kelm::PortStatus;

// Takes ints so that the tests can list plain numbers; the cast keeps the low eight bits of each,
// so values are expected to lie in 0 to 255.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (const int value : values)
        out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

// A high-resolution counter the test moves: one tick per microsecond.
class MicrosecondClock final : public kelm::ClockSource
{
public:
    // Derived from the same counter, so both clocks move together when a test changes micros: 5000
    // gives 5 ms, and 7500 gives 7 ms because the division drops the rest.
    std::uint32_t timerMilliseconds() override { return static_cast<std::uint32_t>(micros / 1000); }
    std::uint64_t counter() override { return micros; }
    std::int64_t counterFrequency() override { return 1000000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 3600000; }

    // Starts away from zero on purpose of the comparison in the clock test: the first entry there
    // must read exactly one hour, so a counter value leaking into the start time would show as
    // 5000 too much.
    std::uint64_t micros = 5000;
};

// Successful traffic keeps its channel and its bytes, while a failed transfer is expected on
// channel 3 with the payload "ERROR", whatever channel or data was passed in. The wanted table
// lists the six entries in the order of the six calls, so the two must be changed together.
TEST(PortMonitor, TrafficAndErrorEntriesFollowTheStatus)
{
    ScriptedPort port;
    port.setNumber(7);
    const auto sink = std::make_shared<RecordingSink>();
    port.setMonitor(sink);
    kelm::PortFrameInfo frame{};
    frame[0] = 0x12;
    frame[16] = 0x34;
    const char data[] = "abc";

    port.recordFrame(9, frame, kelm::PortDirection::Sent, data, 3, {});
    port.recordFrame(9, frame, kelm::PortDirection::Received, data, 2, {});
    port.recordFrame(9, frame, kelm::PortDirection::Sent, data, 3, CommsError::IoError);
    port.recordFrame(9, frame, kelm::PortDirection::Received, data, 3, CommsError::Timeout);
    // This call passes neither a channel nor a frame, so the entry takes the port's own number, 7,
    // and a zero-filled frame.
    port.recordTraffic(kelm::PortDirection::Sent, data, 3, {});
    // Two error bits at once still make one error entry, and the one data byte does not appear in
    // it.
    port.recordTraffic(kelm::PortDirection::Received, data, 1, CommsError::Timeout | CommsError::Partial);

    struct Want
    {
        PortMonitorKind kind;
        std::uint16_t channel;
        const char* payload;
        bool frameKept;
    } const wanted[] = {
        {PortMonitorKind::Sent, 9, "abc", true},
        {PortMonitorKind::Received, 9, "ab", true},
        {PortMonitorKind::SendError, 3, "ERROR", true},
        {PortMonitorKind::ReceiveError, 3, "ERROR", true},
        {PortMonitorKind::Sent, 7, "abc", false},
        {PortMonitorKind::ReceiveError, 3, "ERROR", false},
    };
    const auto entries = sink->entries();
    // Must be an ASSERT: the loop below indexes wanted with the position in entries, and a longer
    // list would read past the table.
    ASSERT_EQ(entries.size(), std::size(wanted));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].record.kind, wanted[i].kind);
        EXPECT_EQ(entries[i].record.channel, wanted[i].channel);
        EXPECT_EQ(entries[i].payload, wanted[i].payload);
        EXPECT_EQ(entries[i].parts, 1u);
        EXPECT_EQ(entries[i].record.frameInfo == frame, wanted[i].frameKept);
        // Being different from frame is not enough here; the frame information has to be all zero,
        // so leftovers of an earlier entry would fail.
        if (!wanted[i].frameKept) {
            EXPECT_EQ(entries[i].record.frameInfo, kelm::PortFrameInfo{});
        }
    }
}

TEST(PortMonitor, TextsAreInformationOrErrorOnTheTextChannelInUtf8)
{
    ScriptedPort port;
    port.setNumber(1);
    const auto sink = std::make_shared<RecordingSink>();
    port.setMonitor(sink);

    // Covers a two-byte and a three-byte UTF-8 sequence: U+00E4 becomes C3 A4 and U+20AC becomes
    // E2 82 AC in the expected payload. The port number 1 must not show up as the channel of
    // either text.
    port.recordText(L"Ger\u00e4t bereit \u20ac", {});
    port.recordText(L"Verbindung verloren", CommsError::IoError);

    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].record.kind, PortMonitorKind::Information);
    EXPECT_EQ(entries[0].record.channel, kelm::PortMonitorTextChannel);
    EXPECT_EQ(entries[0].payload, "Ger\xC3\xA4t bereit \xE2\x82\xAC");
    EXPECT_EQ(entries[1].record.kind, PortMonitorKind::ErrorText);
    EXPECT_EQ(entries[1].record.channel, kelm::PortMonitorTextChannel);
    EXPECT_EQ(entries[1].payload, "Verbindung verloren");
}

TEST(PortMonitor, EntriesCarryThePortClockInMicroseconds)
{
    // Declared before the port, so it is destroyed after it.
    MicrosecondClock clock;
    ScriptedPort port(clock);
    const auto sink = std::make_shared<RecordingSink>();
    port.setMonitor(sink);

    port.recordText(L"first", {});
    // Not a whole number of milliseconds, so a time taken from timerMilliseconds would fail: that
    // clock goes from 5 to 7, a step of 2000 microseconds instead of 2500.
    clock.micros += 2500;
    port.recordText(L"second", {});

    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 2u);
    // The clock starts at the local time of day (one hour here).
    EXPECT_EQ(entries[0].record.time, 3600000000u);
    EXPECT_EQ(entries[1].record.time - entries[0].record.time, 2500u);
}

// Two ports get the same script and run the same transfers, one with a sink and one without; equal
// outcomes show that monitoring changes neither bytes nor statuses.
TEST(PortMonitor, WithoutASinkNothingIsRecordedAndTransfersAreUnchanged)
{
    ScriptedPort withSink;
    ScriptedPort without;
    const auto sink = std::make_shared<RecordingSink>();
    withSink.setMonitor(sink);
    for (ScriptedPort* port : {&withSink, &without}) {
        port->reads = {{bytes({1, 2, 3}), {}}, {bytes({4}), CommsError::Timeout}};
        port->writes = {{5, {}}, {0, CommsError::IoError}};
    }
    struct Outcome
    {
        std::vector<std::uint8_t> read;
        PortStatus readStatus;
        PortStatus writeStatus;
        PortStatus failedWriteStatus;
        bool operator==(const Outcome&) const = default;
    };
    // The script is used up in order: the read of 8 gets 3 bytes, then 1 byte with a time-out,
    // which ends it at 4. The first write takes all 5 bytes, the second takes none and fails.
    auto transfer = [](ScriptedPort& port) {
        Outcome outcome;
        kelm::PortCanRunCheckerAlways always;
        outcome.readStatus = port.readVector(outcome.read, 8, always);
        const std::vector<std::uint8_t> data = bytes({9, 8, 7, 6, 5});
        outcome.writeStatus = port.lockedWrite(data);
        outcome.failedWriteStatus = port.lockedWrite(data);
        return outcome;
    };
    const Outcome monitored = transfer(withSink);
    const Outcome plain = transfer(without);

    EXPECT_EQ(monitored, plain);
    EXPECT_EQ(plain.read, bytes({1, 2, 3, 4}));
    // Two reads and two writes make four entries, so each partial read is recorded by itself
    // rather than once per readVector call.
    EXPECT_EQ(sink->entries().size(), 4u);
    // Removing the sink stops the entries.
    withSink.setMonitor(nullptr);
    withSink.recordText(L"after", {});
    EXPECT_EQ(sink->entries().size(), 4u);
}

// A sink that removes itself from its port during an entry and says, through the test's own
// variables, whether it was still alive then.
class SelfRemovingSink final : public kelm::PortMonitorSink
{
public:
    // Keeps references to the test's variables, because the results have to be readable after the
    // sink is gone.
    SelfRemovingSink(kelm::PortBase& port, std::atomic<int>& alive, int& aliveDuringWrite)
        : m_port(port), m_alive(alive), m_aliveDuringWrite(aliveDuringWrite)
    {
        ++m_alive;
    }
    ~SelfRemovingSink() override { --m_alive; }

    void write(const kelm::PortMonitorRecord&, const kelm::ByteSpan*, std::size_t) override
    {
        // Drops the port's reference while the port is still inside this call. Without another
        // reference held for the length of the entry, the sink would be destroyed here and the
        // next line would use a dead object. It also means setMonitor must not wait for the
        // running entry to end, or this would never return.
        m_port.setMonitor(nullptr);
        m_aliveDuringWrite = m_alive.load();
    }

private:
    kelm::PortBase& m_port;
    std::atomic<int>& m_alive;
    int& m_aliveDuringWrite;
};

TEST(PortMonitor, ASinkDroppedDuringItsEntryLastsUntilTheEntryReturns)
{
    ScriptedPort port;
    std::atomic<int> alive{0};
    int aliveDuringWrite = 0;
    // The test keeps no pointer of its own, so the sink's life depends on the port alone: 1 during
    // the write and 0 once recordText has returned.
    port.setMonitor(std::make_shared<SelfRemovingSink>(port, alive, aliveDuringWrite));
    ASSERT_EQ(alive.load(), 1);

    port.recordText(L"bye", {});

    EXPECT_EQ(aliveDuringWrite, 1);
    EXPECT_EQ(alive.load(), 0);
    port.recordText(L"nobody listens", {});
}

TEST(PortMonitorThreads, EntriesFromManyThreadsWhileTheSinkIsReplaced)
{
    ScriptedPort port;
    constexpr int Threads = 4;
    constexpr int EntriesPerThread = 500;
    std::vector<std::shared_ptr<RecordingSink>> sinks;
    for (int i = 0; i < 8; ++i)
        sinks.push_back(std::make_shared<RecordingSink>());
    std::atomic<bool> writing{true};
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([&port] {
            const char data[] = "0123456789";
            for (int i = 0; i < EntriesPerThread; ++i)
                port.recordTraffic(kelm::PortDirection::Sent, data, 10, {});
        });
    }
    // Replaces the sink without pause, going round the eight of them, while the writers record.
    // The flag is cleared only after the writers are joined, so replacement can go on for as long
    // as entries are being made.
    std::thread swapper([&] {
        std::size_t next = 0;
        while (writing.load())
            port.setMonitor(sinks[next++ % sinks.size()]);
    });
    for (std::thread& writer : writers)
        writer.join();
    writing = false;
    swapper.join();
    port.setMonitor(nullptr);

    std::size_t total = 0;
    for (const auto& sink : sinks) {
        for (const auto& entry : sink->entries()) {
            EXPECT_EQ(entry.payload, "0123456789");
            EXPECT_EQ(entry.record.kind, PortMonitorKind::Sent);
        }
        total += sink->entries().size();
    }
    // An upper bound of 4 * 500 = 2000, not an equality: entries made before the swapper first
    // sets a sink go nowhere. More than 2000 would mean that an entry was delivered twice.
    EXPECT_LE(total, static_cast<std::size_t>(Threads * EntriesPerThread));
}

// A count of zero neither calls read nor clears the buffer.
TEST(ReadVector, CountZeroLeavesTheBufferAsItWas)
{
    ScriptedPort port;
    std::vector<std::uint8_t> buffer = bytes({1, 2, 3});
    kelm::PortCanRunCheckerAlways always;

    EXPECT_EQ(port.readVector(buffer, 0, always), PortStatus());
    EXPECT_EQ(buffer, bytes({1, 2, 3}));
    EXPECT_TRUE(port.readLengths.empty());
}

// New bytes are appended, never written over the old ones: 2 old and 3 new give 5. The time-out
// ends the call although 7 of the 10 bytes are missing, so only one read is made.
TEST(ReadVector, AFailedReadKeepsTheOldBytesAndWhatItBrought)
{
    ScriptedPort port;
    port.reads = {{bytes({0xA, 0xB, 0xC}), CommsError::Timeout}};
    std::vector<std::uint8_t> buffer = bytes({9, 9});
    kelm::PortCanRunCheckerAlways always;

    EXPECT_EQ(port.readVector(buffer, 10, always), PortStatus(CommsError::Timeout));
    EXPECT_EQ(buffer, bytes({9, 9, 0xA, 0xB, 0xC}));
    EXPECT_EQ(port.readLengths, std::vector<std::uint32_t>({10}));
}

TEST(ReadVector, PartialReadsAreJoinedAndAskOnlyForWhatIsMissing)
{
    ScriptedPort port;
    port.reads = {{bytes({1, 2, 3, 4}), {}}, {bytes({5, 6}), {}}, {bytes({7, 8, 9, 10}), {}}};
    std::vector<std::uint8_t> buffer = bytes({0});
    kelm::PortCanRunCheckerAlways always;

    EXPECT_EQ(port.readVector(buffer, 10, always), PortStatus());
    EXPECT_EQ(buffer, bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Each request is the count less what has arrived: 10, then 10 - 4 = 6, then 6 - 2 = 4. The
    // byte already in the buffer does not count towards the 10.
    EXPECT_EQ(port.readLengths, std::vector<std::uint32_t>({10, 6, 4}));
}

// Lets the given number of rounds run, then says stop.
class AllowedRounds final : public kelm::PortCanRunChecker
{
public:
    explicit AllowedRounds(int rounds) : m_left(rounds) {}
    // The test is made before the decrement, so a start value of 1 answers true once and false
    // from then on.
    bool canRun() override { return m_left-- > 0; }

private:
    int m_left;
};

TEST(ReadVector, TheCheckerEndsItBetweenReadsWithTheBytesSoFar)
{
    ScriptedPort port;
    port.reads = {{bytes({1, 2, 3, 4}), {}}, {bytes({5, 6}), {}}};
    AllowedRounds once(1);
    std::vector<std::uint8_t> buffer = bytes({0});

    // Being stopped is not an error: the status is success with 4 of 10 bytes, so a caller has to
    // look at the size to notice it.
    EXPECT_EQ(port.readVector(buffer, 10, once), PortStatus());
    EXPECT_EQ(buffer, bytes({0, 1, 2, 3, 4}));
    EXPECT_EQ(port.readLengths.size(), 1u);

    // A flag cleared before the read starts stops it before the first read.
    std::atomic<bool> running{false};
    // The script still holds the read of 5 and 6, so a read made in spite of the cleared flag
    // would show in the buffer and in readLengths.
    kelm::PortCanRunCheckerBool stopped(running);
    EXPECT_EQ(port.readVector(buffer, 10, stopped), PortStatus());
    EXPECT_EQ(buffer, bytes({0, 1, 2, 3, 4}));
    EXPECT_EQ(port.readLengths.size(), 1u);
}

// The number of bytes written decides first. 19 of 20 is Partial although the write reported
// success, and 0 of 20 is Partial too, which hides the NotOpen it reported.
TEST(LockedOperations, ShortWritesArePartialWhateverTheWriteSaid)
{
    ScriptedPort port;
    port.probeLock = true;
    port.writes = {{19, {}}, {20, {}}, {0, CommsError::NotOpen}, {20, CommsError::IoError}};
    const std::vector<std::uint8_t> data(20, 0x55);

    EXPECT_EQ(port.lockedWrite(data), PortStatus(CommsError::Partial));
    EXPECT_EQ(port.lockedWrite(data), PortStatus());
    EXPECT_EQ(port.lockedWrite(data), PortStatus(CommsError::Partial));
    // Every byte went, so the write's own status stands.
    EXPECT_EQ(port.lockedWrite(data), PortStatus(CommsError::IoError));
    // Four calls of 20 bytes each: the byte missing from the first write is not sent again by
    // lockedWrite.
    EXPECT_EQ(port.writeLengths, std::vector<std::uint32_t>(4, 20));
    EXPECT_EQ(port.lockedDuringTransfer, std::vector<bool>(4, true));

    // An empty vector writes from no buffer at all.
    EXPECT_EQ(port.lockedWrite({}), PortStatus());
    EXPECT_EQ(port.writeData.back(), nullptr);
    EXPECT_EQ(port.writeLengths.back(), 0u);
}

TEST(LockedOperations, EachTakesThePortLockAroundItsOperation)
{
    ScriptedPort port;
    port.probeLock = true;
    port.reads = {{bytes({1, 2}), {}}};
    kelm::PortCanRunCheckerAlways always;
    std::uint8_t buffer[2] = {};
    std::uint32_t received = 0;

    EXPECT_EQ(port.lockedRead(buffer, 2, &received, always), PortStatus());
    EXPECT_EQ(received, 2u);
    kelm::PortRecord19 record{};
    // Marks the last of the 19 bytes; the expected length of 19 below shows that the record is
    // written whole.
    record[18] = 0x77;
    std::uint32_t sent = 0;
    EXPECT_EQ(port.lockedWriteRecord(record, &sent), PortStatus());
    EXPECT_EQ(sent, 19u);
    EXPECT_EQ(port.writeLengths.back(), 19u);
    // One probe for the read and one for the record write, both made with the lock held.
    EXPECT_EQ(port.lockedDuringTransfer, std::vector<bool>({true, true}));

    EXPECT_EQ(port.lockedSetTimeout(1234), PortStatus());
    EXPECT_EQ(port.lockedTimeout(), 1234u);
    port.open = false;
    EXPECT_EQ(port.lockedStatus(), PortStatus(CommsError::NotOpen));
}

// Makes the abstract serial base constructible. The overrides are inert answers, since the tests
// use only what the base works out from its settings.
class SerialStub final : public kelm::SerialPortBase
{
public:
    explicit SerialStub(const kelm::SerialPortSettings& settings) : SerialPortBase(settings) {}
    bool isOpen() const override { return false; }
    PortStatus status() override { return CommsError::NotOpen; }
    PortStatus poll(std::uint32_t&) override { return CommsError::NotOpen; }
    void flush() override {}
    PortStatus read(void*, std::uint32_t, std::uint32_t*, kelm::PortCanRunChecker&) override { return CommsError::NotOpen; }
    PortStatus write(const void*, std::uint32_t, std::uint32_t*) override { return CommsError::NotOpen; }
    PortStatus setTimeout(std::uint32_t) override { return CommsError::NotOpen; }
    std::uint32_t timeout() const override { return 0; }
    PortStatus configure(const kelm::SerialPortSettings&) override { return CommsError::NotOpen; }
    PortStatus setLine(kelm::LineFunction) override { return CommsError::NotOpen; }
    std::uint32_t modemStatus() override { return 0; }
};

// The bits are one start bit, the data bits, one parity bit if parity is not 0, and the stop bits;
// the time is bits * 1000 / baud with the fraction cut off, not rounded. For 6O1 at 110 baud that
// is 1 + 6 + 1 + 1 = 9 bits, and 9000 / 110 = 81.8 gives 81.
TEST(SerialPortBase, ByteTimeIsWholeMillisecondsOfTheCharacterBits)
{
    struct Case
    {
        // These are codes, not counts: dataBits 0 to 3 stand for 5 to 8 bits, and stopBits 0
        // stands for one stop bit.
        std::uint32_t baud, dataBits, parity, stopBits;
        double want;
    } const cases[] = {
        {9600, 3, 0, 0, 1.0},        // 8N1: ten bits
        {2000000, 3, 0, 0, 0.0},     // below a millisecond
        {1200, 2, 2, 2, 9.0},        // 7E2: eleven bits, 11000 / 1200
        {300, 0, 0, 1, 26.0},        // 5N1.5 counts two stop bits: 8000 / 300
        {110, 1, 1, 0, 81.0},        // 6O1: nine bits
        {19200, 7, 5, 0, 0.0},       // any other data code is eight bits: 11000 / 19200
        {0, 3, 0, 0, 0.0},           // no baud rate
    };
    for (const Case& c : cases) {
        kelm::SerialPortSettings settings;
        settings.baudRate = c.baud;
        settings.dataBits = c.dataBits;
        settings.parity = c.parity;
        settings.stopBits = c.stopBits;
        // Exact comparison of doubles works here because each expected value is a whole number.
        EXPECT_EQ(SerialStub(settings).byteTimeMs(), c.want) << c.baud << " " << c.dataBits;
    }
}

TEST(SerialPortBase, DefaultSettingsAreEightBitsAndFortyPlusThreeMilliseconds)
{
    const kelm::SerialPortSettings settings;
    // With no baud rate set, the byte time is 0, as in the last case of the table above.
    EXPECT_EQ(settings.baudRate, 0u);
    EXPECT_EQ(settings.dataBits, 3u);
    EXPECT_EQ(settings.parity, 0u);
    EXPECT_EQ(settings.stopBits, 0u);
    EXPECT_EQ(settings.flowControl, 0u);
    EXPECT_EQ(settings.readTimeoutMs, 40u);
    EXPECT_EQ(settings.readTimeoutPerByteMs, 3u);
    EXPECT_EQ(settings.writeTimeoutMs, 40u);
    EXPECT_EQ(settings.writeTimeoutPerByteMs, 3u);
    EXPECT_FALSE(settings.rtsPulseAfterWrite);
    EXPECT_FALSE(SerialStub(settings).rtsPulseAfterWrite());
}

} // namespace
