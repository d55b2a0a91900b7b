// The standalone run's view of the simulated screen: without a designer to show it, the
// presented frame is written as "frame.png" in the log folder, at most once a second and
// replaced whole (a temporary file beside it, then a rename), so a viewer never reads half a
// picture.
#pragma once

#include "frame/righost_sharedframememory.h"

#include "base/kelm_string.h"
#include "system/kelm_clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace righost {

// The frame as an opaque 8-bit RGB PNG file (alpha is dropped, as the screen shows it).
// False when the file cannot be written; nothing is left behind then.
bool writeFramePng(const FrameView& frame, const std::string& path);

class FramePngWriter
{
public:
    static constexpr std::uint32_t IntervalMilliseconds = 1000;
    static constexpr char FileName[] = "frame.png";

    // Writes into folder; the clock paces the writes.
    explicit FramePngWriter(const kelm::String& folder, kelm::ClockSource& clock = kelm::systemClockSource());

    // Writes the frame when no write was tried yet or the last try is at least a second old;
    // true when it wrote. A failure is logged once, as a Warning, until a write succeeds.
    bool present(const FrameView& frame);

    const kelm::String& path() const { return m_path; }

private:
    kelm::String m_folder;
    kelm::String m_path;
    kelm::ClockSource& m_clock;
    std::optional<std::uint32_t> m_lastWritten;
    bool m_failureLogged = false;
};

} // namespace righost
