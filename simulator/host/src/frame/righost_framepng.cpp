#include "frame/righost_framepng.h"

#include "foundation/righost_log.h"

#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace righost {

namespace {

constexpr int RgbComponents = 3;

// The pixel words 0xAARRGGBB as rows of red, green, blue bytes.
std::vector<std::uint8_t> rgbRows(const FrameView& frame)
{
    std::vector<std::uint8_t> rgb(std::size_t{frame.width} * frame.height * RgbComponents);
    std::uint8_t* out = rgb.data();
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint32_t* row = frame.pixels + std::size_t{y} * frame.stridePixels;
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const std::uint32_t pixel = row[x];
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
    }
    return rgb;
}

} // namespace

bool writeFramePng(const FrameView& frame, const std::string& path)
{
    if (frame.width == 0 || frame.height == 0 || !frame.pixels)
        return false;
    const std::vector<std::uint8_t> rgb = rgbRows(frame);

    FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = frame.width;
    image.height = frame.height;
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(),
                                                  static_cast<png_int_32>(frame.width * RgbComponents), nullptr) != 0;
    png_image_free(&image);
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    ::unlink(path.c_str());
    return false;
}

FramePngWriter::FramePngWriter(const kelm::String& folder, kelm::ClockSource& clock, Encoder encode)
    : m_folder(folder), m_path(kelm::JoinPath(folder, FileName)), m_clock(clock), m_encode(std::move(encode)),
      m_thread([this] { run(); })
{
}

FramePngWriter::~FramePngWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool FramePngWriter::present(const FrameView& frame)
{
    const std::uint32_t now = m_clock.timerMilliseconds();
    // Unsigned difference: the 32-bit timer may wrap between two frames.
    if (m_lastTried && now - *m_lastTried < IntervalMilliseconds)
        return false;
    // A failed or skipped write waits its second too, rather than being retried at the frame
    // rate; a picture is never queued behind a busy writer.
    m_lastTried = now;
    {
        const std::lock_guard lock(m_mutex);
        if (m_busy)
            return false;
    }

    // The writer reads the buffer only while busy, and only this thread makes it busy.
    const std::size_t width = frame.pixels ? frame.width : 0;
    m_pixels.resize(width * frame.height);
    for (std::uint32_t y = 0; y < frame.height && width > 0; ++y)
        std::copy_n(frame.pixels + std::size_t{y} * frame.stridePixels, width, m_pixels.data() + y * width);

    {
        const std::lock_guard lock(m_mutex);
        m_frame = FrameView{frame.pixels ? m_pixels.data() : nullptr, frame.width, frame.height, frame.width};
        m_busy = true;
    }
    m_changed.notify_all();
    return true;
}

bool FramePngWriter::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    return m_lastSucceeded;
}

void FramePngWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_busy; });
        // A frame handed over is written even when the end comes first: the last picture of
        // a run stays, and no file is left half written.
        if (!m_busy)
            return;
        const FrameView frame = m_frame;
        lock.unlock();
        bool written = false;
        // Whatever else throws (the temporary's name, the warning) is a failed write too:
        // an escaping exception would end the process, and a writer left busy would hang the
        // waits.
        try {
            written = write(frame);
        } catch (...) {
            written = false;
        }
        lock.lock();
        m_busy = false;
        m_lastSucceeded = written;
        m_changed.notify_all();
    }
}

bool FramePngWriter::write(const FrameView& frame)
{
    std::string temporary = kelm::systemPath(kelm::JoinPath(m_folder, kelm::String(FileName) + ".XXXXXX"));
    bool written = false;
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        // Nothing may escape the writer thread: a throwing encode is one more failed write.
        try {
            // The temporary is owner-only; the picture takes a new file's usual mode.
            written = m_encode(frame, temporary) && kelm::FileMove(kelm::pathFromSystem(temporary), m_path, true);
        } catch (...) {
            written = false;
        }
        if (!written)
            ::unlink(temporary.c_str());
    }
    if (!written) {
        if (!m_failureLogged)
            logWarning("Failed to write the frame picture ", m_path);
        m_failureLogged = true;
        return false;
    }
    m_failureLogged = false;
    return true;
}

} // namespace righost
