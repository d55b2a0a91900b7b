// The trace playback into a port that records when each frame came: the trace's timing from
// the start, frames of one time stamp, pause, looping, restart, a port that throws, traces
// without frames, and a stop while the playback waits.

#include "can/display_canascfileplayback.h"

#include "can/test_recordingcanport.h"

#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using displaytest::RecordingCanPort;
using displaytest::WrittenFrame;
using kelm::CanAscFile;
using kelm::CanAscFilePlayback;
using kelm::CanFrameKind;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Deadline for waiting on the playback thread. waitUntilStopped returns as soon as the playback
// ends, so a generous value costs a passing run nothing.
constexpr auto Plenty = 10000ms;

class CanAscFilePlaybackTest : public testing::Test
{
protected:
    // The counter gives each call its own file name, so a second trace in one test does not
    // overwrite one that a reader may still hold open. The reader comes back already opened, and
    // start takes it over.
    std::unique_ptr<CanAscFile> trace(const std::string& text)
    {
        const std::filesystem::path file = dir / ("trace" + std::to_string(++files) + ".asc");
        std::ofstream(file, std::ios::binary) << text;
        auto reader = std::make_unique<CanAscFile>();
        reader->open(kelm::pathFromFs(file));
        return reader;
    }

    // Polls, because the playback ends by itself on its own thread. The result is read afresh
    // after the loop, so an end right at the deadline still counts as stopped.
    bool waitUntilStopped()
    {
        const auto deadline = Clock::now() + Plenty;
        while (playback.isRunning() && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return !playback.isRunning();
    }

    std::vector<std::uint32_t> ids() const
    {
        std::vector<std::uint32_t> out;
        for (const WrittenFrame& w : port->written())
            out.push_back(w.frame.id);
        return out;
    }

    testsupport::TempDir dir;
    int files = 0;
    kelm::RefCountedGuardedPtr<RecordingCanPort> port = kelm::makePort<RecordingCanPort>();
    // Declared last so that it is destroyed first: its destructor ends the thread while the port
    // and the directory still exist, also when a failed ASSERT leaves a test early.
    CanAscFilePlayback playback;
};

TEST_F(CanAscFilePlaybackTest, FramesGoOutInOrderAndNoneBeforeItsOffset)
{
    auto reader = trace("// recorded on the bench\n"
                        "  10.000000 1 100 Rx d 2 01 02\n"
                        "  10.050000 1 18FF50E5 Rx d 1 03\n"
                        "  10.100000 1 102 Rx d 0\n");
    // Taken before start, so scheduling delays can only lengthen the measured gaps and the lower
    // bounds stay valid. Offsets count from the first frame's time stamp: 10.05 s is due after 50
    // ms, not after ten seconds.
    const Clock::time_point before = Clock::now();
    playback.start(std::move(reader), port);
    ASSERT_TRUE(port->waitFor(3, Plenty));
    const std::vector<WrittenFrame> written = port->written();
    EXPECT_THAT(ids(), testing::ElementsAre(0x100u, 0x18FF50E5u, 0x102u));
    EXPECT_GE(written[1].at - before, 50ms);
    EXPECT_GE(written[2].at - before, 100ms);
    EXPECT_EQ(written[0].frame.kind, CanFrameKind::Standard);
    EXPECT_EQ(written[0].frame.length, 2);
    EXPECT_EQ(written[0].frame.data[1], 2);
    EXPECT_EQ(written[1].frame.kind, CanFrameKind::Extended);
    ASSERT_TRUE(waitUntilStopped());
    EXPECT_EQ(playback.currentLine(), 4u);
}

TEST_F(CanAscFilePlaybackTest, FramesOfOneTimeStampGoOutBackToBack)
{
    std::string text = " 0.0 1 1 Rx d 0\n";
    for (int i = 0; i < 5; ++i)
        text += " 0.2 1 " + std::to_string(10 + i) + " Rx d 0\n";
    const Clock::time_point before = Clock::now();
    playback.start(trace(text), port);
    ASSERT_TRUE(port->waitFor(6, Plenty));
    const std::vector<WrittenFrame> written = port->written();
    EXPECT_GE(written[1].at - before, 200ms);
    // Five frames share the stamp 0.2, and the four gaps between them together must stay below a
    // single LongestWait.
    EXPECT_LT(written[5].at - written[1].at, CanAscFilePlayback::LongestWait) << "no wait between them";
}

TEST_F(CanAscFilePlaybackTest, PauseHoldsTheNextFrameAndItsTimeIsLeftOut)
{
    // Paused before start, so that even the first frame, which is due at once, is held back.
    playback.setPaused(true);
    EXPECT_TRUE(playback.isPaused());
    playback.start(trace(" 1.0 1 1 Rx d 0\n 1.2 1 2 Rx d 0\n"), port);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(port->written().empty());
    EXPECT_TRUE(playback.isRunning());
    const Clock::time_point resumed = Clock::now();
    playback.setPaused(false);
    ASSERT_TRUE(port->waitFor(2, Plenty));
    // The frames lie 200 ms apart; the bound leaves 10 ms of slack. If the pause counted as trace
    // time, the second frame would already be overdue on resuming and would follow the first at
    // once.
    EXPECT_GE(port->written()[1].at - resumed, 190ms) << "the 300 ms paused do not count as trace time";
}

TEST_F(CanAscFilePlaybackTest, LoopingStartsAgainFromTheFirstFrame)
{
    playback.setLooping(true);
    playback.start(trace("header\n 0.0 1 1 Rx d 0\n 0.01 1 2 Rx d 0\n"), port);
    ASSERT_TRUE(port->waitFor(6, Plenty));
    // More than six frames may have gone out by now, so the check below looks at the first six
    // instead of the whole list.
    playback.stop();
    EXPECT_FALSE(playback.isRunning());
    const std::vector<std::uint32_t> seen = ids();
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(seen[i], i % 2 == 0 ? 1u : 2u) << i;
}

TEST_F(CanAscFilePlaybackTest, RestartAfterTheEndPlaysAgain)
{
    playback.start(trace(" 0.0 1 7 Rx d 0\n"), port);
    ASSERT_TRUE(port->waitFor(1, Plenty));
    ASSERT_TRUE(waitUntilStopped());
    // No new reader is handed over: the trace given to start has to be read again from its
    // beginning.
    playback.restart();
    ASSERT_TRUE(port->waitFor(2, Plenty));
    EXPECT_THAT(ids(), testing::ElementsAre(7u, 7u));
}

TEST_F(CanAscFilePlaybackTest, AnExceptionFromThePortEndsThePlaybackWithALogLine)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    port->throwAt = 2;
    // With looping on, the playback stops only if the exception ends it for good; otherwise a new
    // pass would begin. The second write throws, so only frame 1 is recorded.
    playback.setLooping(true);
    playback.start(trace(" 0.0 1 1 Rx d 0\n 0.0 1 2 Rx d 0\n 0.0 1 3 Rx d 0\n"), port);
    ASSERT_TRUE(waitUntilStopped());
    playback.stop();
    EXPECT_THAT(ids(), testing::ElementsAre(1u));
    EXPECT_THAT(log->lines, testing::Contains(testing::HasSubstr("<Error> :CanAscFilePlayback::threadproc: the adapter fell over")));
}

TEST_F(CanAscFilePlaybackTest, TracesWithoutFramesEndAtOnceOnTheirLastLine)
{
    // Looping must not keep a trace without frames going, or it would be read over and over with
    // nothing to wait for. The second start follows on the same object without a stop between
    // them.
    playback.setLooping(true);
    playback.start(trace("// one\n// two\nthree\n"), port);
    ASSERT_TRUE(waitUntilStopped());
    EXPECT_EQ(playback.currentLine(), 3u);
    playback.start(trace(""), port);
    ASSERT_TRUE(waitUntilStopped());
    EXPECT_EQ(playback.currentLine(), 0u);
    EXPECT_TRUE(port->written().empty());
}

TEST_F(CanAscFilePlaybackTest, StopEndsAWaitAtOnceAndFramesAreCut)
{
    std::string bytes;
    for (int i = 0; i < 70; ++i)
        bytes += " 5A";
    // The identifier keeps its low 29 bits, FFFFFFFF becoming 1FFFFFFF, and 70 data bytes are cut
    // to 64. The second frame is due 100 s later, so the playback is certain to be waiting when it
    // is stopped.
    playback.start(trace(" 0.0 1 FFFFFFFF Rx d 70" + bytes + "\n 100.0 1 2 Rx d 0\n"), port);
    ASSERT_TRUE(port->waitFor(1, Plenty));
    const WrittenFrame first = port->written()[0];
    EXPECT_EQ(first.frame.id, 0x1FFFFFFFu);
    EXPECT_EQ(first.frame.kind, CanFrameKind::Extended);
    EXPECT_EQ(first.frame.length, 64);
    // Once the frame went, the playback reads on to the next one and waits on its line.
    const auto deadline = Clock::now() + Plenty;
    while (playback.currentLine() != 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(playback.currentLine(), 2u) << "the line of the frame it waits to send";
    const Clock::time_point stopping = Clock::now();
    playback.stop();
    // Far less than the 100 s still to wait, so returning in time proves that stop interrupts the
    // wait.
    EXPECT_LT(Clock::now() - stopping, 5s);
    EXPECT_FALSE(playback.isRunning());
    EXPECT_EQ(port->written().size(), 1u);
}

TEST_F(CanAscFilePlaybackTest, DestroyingARunningPlaybackJoinsIt)
{
    {
        CanAscFilePlayback local;
        local.setLooping(true);
        local.start(trace(" 0.0 1 1 Rx d 0\n 0.001 1 2 Rx d 0\n"), port);
        ASSERT_TRUE(port->waitFor(4, Plenty));
    }
    // Counted after the closing brace has run the destructor; a thread that outlived it would add
    // frames, 1 ms apart, during the sleep.
    const std::size_t after = port->written().size();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(port->written().size(), after);
}

} // namespace
