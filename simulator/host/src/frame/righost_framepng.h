// The standalone run's view of the simulated screen: without a designer to show it, the
// presented frame is written as "frame.png" in the log folder, at most once a second and
// replaced whole (a temporary file beside it, then a rename), so a viewer never reads half a
// picture.
//
// Encoding a large frame takes longer than a frame period, so the host thread only copies the
// pixels; one writer thread of the FramePngWriter encodes and replaces the file.
#pragma once

#include "frame/righost_sharedframememory.h"

#include "base/kelm_string.h"
#include "system/kelm_clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace righost {

// The frame as an opaque 8-bit RGB PNG file (alpha is dropped, as the screen shows it).
// False when the file cannot be written; nothing is left behind then.
bool writeFramePng(const FrameView& frame, const std::string& path);

class FramePngWriter
{
public:
    static constexpr std::uint32_t IntervalMilliseconds = 1000;
    static constexpr char FileName[] = "frame.png";

    // Writes a frame into the file at a path (native, UTF-8); false on failure. The writer
    // removes the file after a failure.
    using Encoder = std::function<bool(const FrameView& frame, const std::string& path)>;

    // Writes into folder; the clock paces the writes. encode runs on the writer thread.
    explicit FramePngWriter(const kelm::String& folder, kelm::ClockSource& clock = kelm::systemClockSource(),
                            Encoder encode = writeFramePng);
    // Ends the writer thread once the frame handed over, if any, is written (its file whole, or
    // removed on failure).
    ~FramePngWriter();

    FramePngWriter(const FramePngWriter&) = delete;
    FramePngWriter& operator=(const FramePngWriter&) = delete;

    // Host thread. When no write was tried yet or the last try is at least a second old, copies
    // the frame and hands it to the writer thread, without waiting for it; true when handed
    // over. A writer still busy with an earlier frame skips this second's picture. A failed
    // write is logged once, as a Warning, until a write succeeds.
    bool present(const FrameView& frame);

    // Waits until the writer has finished the frame handed over last; true when that write
    // succeeded (or nothing was handed over).
    bool waitUntilIdle();

    const kelm::String& path() const { return m_path; }

private:
    void run();
    bool write(const FrameView& frame);

    const kelm::String m_folder;
    const kelm::String m_path;
    kelm::ClockSource& m_clock;
    const Encoder m_encode;
    std::optional<std::uint32_t> m_lastTried;   // host thread only

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The copied frame, tightly packed; the host thread fills it only while the writer is idle.
    std::vector<std::uint32_t> m_pixels;
    FrameView m_frame;
    bool m_busy = false;
    bool m_lastSucceeded = true;
    bool m_stopping = false;

    bool m_failureLogged = false;   // writer thread only
    std::thread m_thread;           // last: started after everything it uses
};

} // namespace righost
