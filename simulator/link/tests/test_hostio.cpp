#include "simlink_hostio.h"

#include "test_linksupport.h"
#include "testsupport.h"
#include "testsupport_logging.h"

#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/write.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using linktest::DescribingHandler;
using linktest::RecordingStream;
using testing::ElementsAre;
using testing::HasSubstr;

std::vector<std::string> linesWith(const testsupport::RecordedLog& log, const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : log.lines) {
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

// A connected socket pair on one I/O context: the connection under test reads and writes
// `ours` through a recording stream, the test plays the other end on `theirs`.
struct Link
{
    Link() { boost::asio::local::connect_pair(ours, theirs); }

    boost::asio::io_context io;
    LocalSocket ours{io};
    LocalSocket theirs{io};
    RecordingStream stream{ours};
    DescribingHandler handler;
    HostIO<RecordingStream> connection{stream, handler};
};

Message::CanFrame canFrame(std::uint8_t n)
{
    return {0, 8, n, {n, 0, 0, 0, 0, 0, 0, n}};
}

// --- Reading ---------------------------------------------------------------------------------

TEST(HostIORead, FramesAreDispatchedOrEndTheLink)
{
    const std::string maxPlusOne = "060001000001";   // MaxBodyLength + 1
    struct Case
    {
        const char* what;
        std::string frames;
        std::vector<std::string> handled;
        std::string error;                 // what leaves the I/O run, if anything
        std::vector<std::size_t> reads;   // every read the connection started, in order
    } cases[] = {
        {"Start and Stop need no body read", "050000000000" "000000000000", {"Start", "Stop"}, "", {6, 6, 6}},
        {"a CanFrame of 20 bytes is read whole and used for its first 14",
         "070014000000" "01087856341201020304050607" "08" "ffffffffffff",
         {"CanFrame 1 8 305419896 0102030405060708"}, "", {6, 20, 6}},
        {"a zero-length CanFrame", "070000000000", {}, "Message Read Error", {6}},
        {"a StartupInfo without its zero byte", "030003000000" "616263", {}, "Message Read Error", {6, 3}},
        {"a SerialData announcing 10 bytes with 5", "080008000000" "00" "0a00" "0102030405", {},
         "Message Read Error", {6, 8}},
        {"an Alert", "010007000000" "2a000000" "686900", {"Alert 42 'hi'"}, "", {6, 7, 6}},
        {"one zero byte is the empty text", "020001000000" "00", {"SharedMemoryName ''"}, "", {6, 1, 6}},
        // Nothing is allocated or read for what such a header announces.
        {"a header announcing 0xFFFFFFFF bytes", "0600ffffffff" "0102030405", {}, "Body length exceeds limit", {6}},
        {"a header announcing one byte above the cap", maxPlusOne, {}, "Body length exceeds limit", {6}},
        // What an unknown identifier means is the receiver's to decide.
        {"identifier 13 reaches the handler", "0d0000000000", {"Unknown 13"}, "", {6, 6}},
        {"a frame that stops inside its header", "0500000000", {}, "", {6, 1}},
        {"a frame that stops inside its body", "070014000000" "0108", {}, "", {6, 20, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto log = std::make_shared<testsupport::RecordedLog>();
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        Link link;
        const std::vector<std::uint8_t> bytes = testsupport::fromHex(c.frames);
        boost::asio::write(link.theirs, boost::asio::buffer(bytes));
        link.theirs.close();   // the read after the last frame ends the loop
        link.connection.start();
        std::string error;
        try {
            link.io.run();
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(link.handler.lines, c.handled);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(link.stream.reads, c.reads);
        // Where the frames ran out, the end of the stream is the read error that ends the link.
        EXPECT_EQ(linesWith(*log, "Host IO read error:").size(), c.error.empty() ? 1u : 0u);
        EXPECT_EQ(link.connection.closed(), c.error.empty() || c.error == "Body length exceeds limit");
    }
}

TEST(HostIORead, ALargeBodyArrivesInReadsOfAtMost64KiBAndIsDispatchedOnce)
{
    Link link;
    const std::string text(99999, 'x');
    std::vector<MessageBuffer> frames;
    MessageWriter writer(frames);
    writer.writeStartupInfo(text);
    writer.writeStop();
    std::vector<boost::asio::const_buffer> gather;
    for (const MessageBuffer& b : frames)
        gather.emplace_back(b.data(), b.size());
    // Written as the connection reads, so that the reads see the body arrive in pieces.
    boost::asio::async_write(link.theirs, gather, [](const boost::system::error_code& error, std::size_t) {
        EXPECT_FALSE(error);
    });
    link.connection.start();
    ASSERT_TRUE(linktest::runUntil(link.io, [&] { return link.handler.lines.size() == 2; }));

    EXPECT_THAT(link.handler.lines, ElementsAre("StartupInfo 99999 bytes", "Stop"));
    const std::vector<std::size_t>& reads = link.stream.reads;
    ASSERT_GE(reads.size(), 4u);   // header, at least two body reads, the next header
    EXPECT_EQ(reads.front(), 6u);
    EXPECT_EQ(reads.back(), 6u);
    std::size_t largest = 0;
    for (std::size_t i = 1; i + 2 < reads.size(); ++i)
        largest = std::max(largest, reads[i]);
    EXPECT_EQ(largest, 65536u);
    EXPECT_TRUE(std::all_of(reads.begin(), reads.end(), [](std::size_t n) { return n <= 65536; }));
}

// --- Writing ---------------------------------------------------------------------------------

// The other end, read by a connection of its own.
struct Peer
{
    explicit Peer(LocalSocket& socket) : connection(socket, handler) { connection.start(); }

    DescribingHandler handler;
    HostIO<LocalSocket> connection;
};

TEST(HostIOWrite, MessagesSentWhileAWriteIsInFlightGoOutTogetherInTheNextWrite)
{
    Link link;
    Peer peer(link.theirs);
    link.connection.sendCanFrame(canFrame(1));   // starts the first write
    for (std::uint8_t n = 2; n <= 4; ++n)
        link.connection.sendCanFrame(canFrame(n));
    ASSERT_TRUE(linktest::runUntil(link.io, [&] { return peer.handler.lines.size() == 4; }));

    EXPECT_THAT(link.stream.writes, ElementsAre(20u, 60u));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_THAT(peer.handler.lines[i], HasSubstr("CanFrame 0 8 " + std::to_string(i + 1) + " "));
}

TEST(HostIOWrite, ACallbackClosesItsBatchAndRunsOnceItsMessageIsWritten)
{
    Link link;
    Peer peer(link.theirs);
    const Message::FileData block{0, 32768, std::vector<std::uint8_t>(1000, 0x5A)};
    const std::size_t blockFrame = 6 + 12 + 1000;
    std::vector<std::string> events;

    link.connection.sendCanFrame(canFrame(1));   // in flight
    link.connection.sendFileData(block, [&](const boost::system::error_code& error, std::size_t bytes) {
        EXPECT_FALSE(error);
        EXPECT_EQ(bytes, blockFrame);
        events.push_back("callback after " + std::to_string(link.stream.writes.size()) + " writes");
    });
    link.connection.sendCanFrame(canFrame(2));   // a new batch: the last one has a callback
    link.connection.sendCanFrame(canFrame(3));   // joins it
    // What a poller holding back for a busy pipe sees: the write in flight and two batches.
    EXPECT_EQ(link.connection.pendingWrites(), 3u);
    ASSERT_TRUE(linktest::runUntil(link.io, [&] { return peer.handler.lines.size() == 4; }));
    ASSERT_TRUE(linktest::runUntil(link.io, [&] { return link.connection.pendingWrites() == 0; }));

    EXPECT_THAT(link.stream.writes, ElementsAre(20u, blockFrame, 40u));
    EXPECT_THAT(events, ElementsAre("callback after 2 writes"));
    EXPECT_THAT(peer.handler.lines,
                ElementsAre(HasSubstr("CanFrame 0 8 1 "), "FileData 0 32768 1000 bytes", HasSubstr("CanFrame 0 8 2 "),
                            HasSubstr("CanFrame 0 8 3 ")));
}

TEST(HostIOWrite, AFailedWriteIsLoggedAndNothingQueuedIsWrittenOrCalledBack)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Link link;
    link.theirs.close();
    int callbacks = 0;
    const WriteCallback count = [&](const boost::system::error_code&, std::size_t) { ++callbacks; };
    link.connection.sendCanFrame(canFrame(1), count);
    link.connection.sendCanFrame(canFrame(2), count);
    link.io.run();

    EXPECT_EQ(callbacks, 0);
    EXPECT_THAT(link.stream.writes, ElementsAre(20u));
    EXPECT_THAT(linesWith(*log, "Host IO"), ElementsAre(HasSubstr("<Error> :Host IO write error:Broken pipe")));
    EXPECT_TRUE(link.connection.closed());
    EXPECT_EQ(link.stream.closes, 1);
}

// --- The end of the link ---------------------------------------------------------------------

TEST(HostIOLinkEnd, APeerThatClosesEndsReadingAndLaterSendsAreNeverAttempted)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Link link;
    link.connection.start();
    link.theirs.close();
    link.io.run();

    EXPECT_THAT(linesWith(*log, "Host IO"), ElementsAre(HasSubstr("<Error> :Host IO read error:End of file")));
    EXPECT_TRUE(link.connection.closed());
    EXPECT_EQ(link.stream.closes, 1);

    bool calledBack = false;
    link.connection.sendCanFrame(canFrame(1), [&](const boost::system::error_code&, std::size_t) { calledBack = true; });
    link.connection.start();
    link.io.restart();
    link.io.run();
    EXPECT_THAT(link.stream.reads, ElementsAre(6u));
    EXPECT_TRUE(link.stream.writes.empty());
    EXPECT_FALSE(calledBack);
    EXPECT_EQ(linesWith(*log, "Host IO").size(), 1u);
}

TEST(HostIOLinkEnd, ACancelWithAReadAndAWritePendingLogsNothing)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Link link;
    link.connection.start();
    // More than the socket's buffers hold while nobody reads the other end.
    bool calledBack = false;
    link.connection.sendStartupInfo(std::string(8 * 1024 * 1024, 'j'),
                                    [&](const boost::system::error_code&, std::size_t) { calledBack = true; });
    link.io.poll();
    ASSERT_FALSE(link.stream.writes.empty());

    link.connection.cancel();
    link.io.run();   // returns: both operations complete as aborted
    EXPECT_TRUE(log->lines.empty()) << log->lines.front();
    EXPECT_FALSE(calledBack);
    EXPECT_TRUE(link.connection.closed());
    EXPECT_THAT(link.stream.reads, ElementsAre(6u));
}

TEST(HostIOLinkEnd, ACancelDuringABodyReadStopsReadingWithoutALogLine)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Link link;
    // A header announcing 20 bytes, then only two of them: the body read waits.
    const std::vector<std::uint8_t> bytes = testsupport::fromHex("070014000000" "0108");
    boost::asio::write(link.theirs, boost::asio::buffer(bytes));
    link.connection.start();
    link.io.poll();
    ASSERT_THAT(link.stream.reads, ElementsAre(6u, 20u, 18u));

    link.connection.cancel();
    link.io.run();
    EXPECT_TRUE(log->lines.empty()) << log->lines.front();
    EXPECT_TRUE(link.connection.closed());
    EXPECT_TRUE(link.handler.lines.empty());
    // Stopped: a later start reads nothing more.
    link.connection.start();
    link.io.restart();
    link.io.run();
    EXPECT_THAT(link.stream.reads, ElementsAre(6u, 20u, 18u));
}

// --- Sends the writer refuses ----------------------------------------------------------------

TEST(HostIOWrite, ASendTheWriterRefusesPutsNothingOnTheWire)
{
    Link link;
    Peer peer(link.theirs);
    const Message::FileData tooLong{0, 7, std::vector<std::uint8_t>(65536, 0xEE)};
    bool calledBack = false;
    const WriteCallback mark = [&](const boost::system::error_code&, std::size_t) { calledBack = true; };

    // Once with nothing in flight, once behind a write in flight.
    EXPECT_ANY_THROW(link.connection.sendFileData(tooLong, mark));
    link.connection.sendCanFrame(canFrame(1));
    EXPECT_ANY_THROW(link.connection.sendSerialData({0, std::vector<std::uint8_t>(70000, 0xEE)}, mark));
    link.connection.sendCanFrame(canFrame(2));
    link.connection.sendStop();
    ASSERT_TRUE(linktest::runUntil(link.io, [&] { return peer.handler.lines.size() >= 3; }));

    EXPECT_THAT(peer.handler.lines,
                ElementsAre(HasSubstr("CanFrame 0 8 1 "), HasSubstr("CanFrame 0 8 2 "), "Stop"));
    EXPECT_THAT(link.stream.writes, ElementsAre(20u, 26u));
    EXPECT_FALSE(calledBack);
}

// --- Batches sent one after the other from their callbacks ------------------------------------

TEST(HostIOWrite, BlocksSentFromThePreviousCallbackGoOutInOrderOnePerWrite)
{
    Link link;
    Peer peer(link.theirs);
    constexpr std::size_t blockSize = 32768;
    constexpr std::uint64_t blocks = 4;
    std::vector<std::size_t> calledBack;
    std::function<void(std::uint64_t)> sendBlock = [&](std::uint64_t n) {
        const Message::FileData block{0, n * blockSize,
                                      std::vector<std::uint8_t>(blockSize, static_cast<std::uint8_t>(n))};
        link.connection.sendFileData(block, [&, n](const boost::system::error_code& error, std::size_t bytes) {
            EXPECT_FALSE(error);
            calledBack.push_back(bytes);
            if (n + 1 < blocks)
                sendBlock(n + 1);
        });
    };
    sendBlock(0);
    // Sent while the first block is in flight: a batch of its own behind the block's.
    link.connection.sendCanFrame(canFrame(9));
    ASSERT_TRUE(linktest::runUntil(link.io, [&] { return peer.handler.lines.size() == blocks + 1; }));

    // The second block joined the frame's batch, which had no callback: its callback counts both.
    const std::size_t blockFrame = 6 + 12 + blockSize;
    EXPECT_THAT(calledBack, ElementsAre(blockFrame, 20 + blockFrame, blockFrame, blockFrame));
    EXPECT_THAT(peer.handler.lines,
                ElementsAre("FileData 0 0 32768 bytes", HasSubstr("CanFrame 0 8 9 "), "FileData 0 32768 32768 bytes",
                            "FileData 0 65536 32768 bytes", "FileData 0 98304 32768 bytes"));
}

// --- The end of the link, continued ----------------------------------------------------------

TEST(HostIOLinkEnd, APeerThatClosesWhileAWriteIsInFlightEndsTheLinkWithOneLine)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Link link;
    link.connection.start();
    // More than the socket holds while nobody reads: the write stays in flight.
    int callbacks = 0;
    const WriteCallback count = [&](const boost::system::error_code&, std::size_t) { ++callbacks; };
    link.connection.sendStartupInfo(std::string(8 * 1024 * 1024, 'j'), count);
    link.connection.sendCanFrame(canFrame(1), count);
    link.connection.sendCanFrame(canFrame(2), count);
    link.io.poll();
    ASSERT_FALSE(link.stream.writes.empty());

    link.theirs.close();
    link.io.run();
    EXPECT_EQ(linesWith(*log, "Host IO").size(), 1u) << testing::PrintToString(log->lines);
    EXPECT_THAT(linesWith(*log, "Host IO"), ElementsAre(HasSubstr("<Error> :Host IO ")));
    EXPECT_TRUE(link.connection.closed());
    EXPECT_EQ(callbacks, 0);
    EXPECT_THAT(link.stream.reads, ElementsAre(6u));
    // Every write was a part of the first batch: the queued frames were never attempted.
    for (const std::size_t size : link.stream.writes)
        EXPECT_GT(size, 40u);
}

// A receiver that ends the link when the other end sends Stop, as the host does.
struct StoppingHandler : Message::Handler
{
    void handle(Message::Record& record) override
    {
        lines.push_back(linktest::describe(record));
        if (record.identifier() == static_cast<std::uint16_t>(MessageId::Stop))
            connection->cancel();
    }
    HostIO<RecordingStream>* connection = nullptr;
    std::vector<std::string> lines;
};

TEST(HostIOLinkEnd, AStopThatCancelsWhileAWriteIsPendingEndsQuietly)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    boost::asio::io_context io;
    LocalSocket ours(io);
    LocalSocket theirs(io);
    boost::asio::local::connect_pair(ours, theirs);
    RecordingStream stream(ours);
    StoppingHandler handler;
    HostIO<RecordingStream> connection(stream, handler);
    handler.connection = &connection;

    bool calledBack = false;
    connection.sendStartupInfo(std::string(8 * 1024 * 1024, 'j'),
                               [&](const boost::system::error_code&, std::size_t) { calledBack = true; });
    connection.start();
    io.poll();
    const std::vector<std::uint8_t> frames = testsupport::fromHex("050000000000" "000000000000" "050000000000");
    boost::asio::write(theirs, boost::asio::buffer(frames));
    io.run();   // returns: the pending write completes as aborted

    EXPECT_THAT(handler.lines, ElementsAre("Start", "Stop"));
    EXPECT_THAT(stream.reads, ElementsAre(6u, 6u));
    EXPECT_TRUE(connection.closed());
    EXPECT_FALSE(calledBack);
    EXPECT_TRUE(log->lines.empty()) << log->lines.front();
}

TEST(HostIORead, ABodyOfExactlyTheCapIsReadNotRefused)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    Link link;
    const MessageHeader header{static_cast<std::uint16_t>(MessageId::FileData), MaxBodyLength};
    const auto bytes = header.encode();
    boost::asio::write(link.theirs, boost::asio::buffer(bytes));
    link.theirs.close();
    link.connection.start();
    EXPECT_NO_THROW(link.io.run());
    // The body read began and met the end of the stream.
    ASSERT_GE(link.stream.reads.size(), 2u);
    EXPECT_EQ(link.stream.reads[1], 65536u);
    EXPECT_THAT(linesWith(*log, "Host IO"), ElementsAre(HasSubstr("Host IO read error:End of file")));
    EXPECT_TRUE(link.handler.lines.empty());
}

} // namespace
