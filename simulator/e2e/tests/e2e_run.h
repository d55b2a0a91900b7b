// One run of the host program with the real plug-in, as the designer drives it: RigHost started
// on a pipe of its own, the setup binary uploaded in the designer's blocks, the run started,
// CAN values sent, frames copied from the shared memory once values have arrived, and the run
// stopped; and the copied frame written as a PNG for a person to look at and compared with its
// golden, exactly outside loose boxes. Every page of the end-to-end tests runs through here.
#pragma once

#include "e2e_designer.h"
#include "e2e_frame.h"

#include "simlink_framememory.h"
#include "simlink_protocol.h"

#include "base/kelm_string.h"
#include "system/kelm_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace e2e {

// The largest FileData block the designer sends.
inline constexpr std::size_t BlockSize = 32768;

// The setup binary as FileData blocks for the setup memory; the first carries the file's
// size, little-endian, in bytes 10 to 13 over what the file holds there.
inline std::vector<Message::FileData> uploadBlocks(const std::vector<std::uint8_t>& binary)
{
    std::vector<Message::FileData> blocks;
    std::size_t at = 0;
    do
    {
        Message::FileData block;
        block.target = 0;
        block.offset = at;
        const std::size_t length = std::min(BlockSize, binary.size() - at);
        block.data.assign(binary.begin() + static_cast<std::ptrdiff_t>(at),
                          binary.begin() + static_cast<std::ptrdiff_t>(at + length));
        blocks.push_back(std::move(block));
        at += length;
    } while (at < binary.size());
    std::vector<std::uint8_t>& first = blocks.front().data;
    if (first.size() >= 14)
    {
        const auto size = static_cast<std::uint32_t>(binary.size());
        for (int i = 0; i < 4; ++i)
            first[10 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    return blocks;
}

class Run
{
public:
    static constexpr std::chrono::seconds Patience{10};

    // Opens the pipe and starts RigHost with the plug-in on it; the host's files go under
    // fsRoot.
    Run(const std::string& pipeName, const std::string& hostPath, const std::string& pluginPath,
        const std::filesystem::path& fsRoot)
        : m_designer(pipeName)
    {
        const std::vector<kelm::String> argv = {kelm::String::fromUtf8(pipeName), kelm::String::fromUtf8(pluginPath),
                                                kelm::String::fromUtf8("--fsroot=" + fsRoot.string())};
        m_process.startAsync(kelm::String::fromUtf8(hostPath), argv);
    }

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Designer& designer() { return m_designer; }
    kelm::Process& process() { return m_process; }

    // The host connected and named its shared memory, which is then opened. False (with the
    // reason) when the host does not come up.
    bool connect()
    {
        if (m_reader)
            return true;
        if (!m_designer.waitFor([](const auto& messages) { return messages.size() >= 2; }, Patience))
        {
            ADD_FAILURE() << "RigHost sent no start-up messages";
            return false;
        }
        const std::vector<ReceivedMessage> startup = m_designer.received();
        if (startup[0].id != static_cast<std::uint16_t>(MessageId::SharedMemoryName))
        {
            ADD_FAILURE() << "the first message is " << startup[0].id << ", not the shared memory's name";
            return false;
        }
        m_memoryName.assign(startup[0].body.begin(), startup[0].body.end());
        if (!m_memoryName.empty() && m_memoryName.back() == '\0')
            m_memoryName.pop_back();
        m_reader = std::make_unique<SharedFrameReader>(m_memoryName);
        return true;
    }

    // Once connected, the binary is uploaded, the background made black and the run started.
    bool start(const std::vector<std::uint8_t>& binary)
    {
        if (!connect())
            return false;
        for (const Message::FileData& block : uploadBlocks(binary))
            m_designer.send([block](HostIO<PipeServer>& link) { link.sendFileData(block); });
        return startAsUploaded();
    }

    // Once connected, the background made black and the run started with what the display's
    // flash holds: nothing, on a display never programmed.
    bool startAsUploaded()
    {
        if (!connect())
            return false;
        m_designer.send([](HostIO<PipeServer>& link) { link.sendBackgroundColour(0); });
        m_designer.send([](HostIO<PipeServer>& link) { link.sendStart(); });
        return true;
    }

    // The name RigHost gave its frame memory; empty until connected.
    const std::string& memoryName() const { return m_memoryName; }

    // The frames, sent in order; true once the last is written to the pipe.
    bool send(const std::vector<Message::CanFrame>& frames)
    {
        auto written = std::make_shared<std::promise<void>>();
        std::future<void> done = written->get_future();
        m_designer.send([frames, written](HostIO<PipeServer>& link) {
            for (std::size_t i = 0; i + 1 < frames.size(); ++i)
                link.sendCanFrame(frames[i]);
            if (frames.empty())
            {
                written->set_value();
                return;
            }
            link.sendCanFrame(frames.back(), [written](const boost::system::error_code&, std::size_t) {
                written->set_value();
            });
        });
        if (done.wait_for(Patience) != std::future_status::ready)
        {
            ADD_FAILURE() << "the CAN frames were not written";
            return false;
        }
        return true;
    }

    // A frame copied after at least `presents` more frames were presented than at the call:
    // frames drawn before values sent just before do not count. None after the patience.
    std::optional<SharedFrame> frameAfter(std::uint32_t presents = 4)
    {
        if (!m_reader)
        {
            ADD_FAILURE() << "no shared memory to copy from";
            return std::nullopt;
        }
        SharedFrame frame;
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        // The count starts at a frame copied now: a copy that found the lock held would
        // leave the counter at 0, and frames drawn before the values would count.
        while (m_reader->copyFrame(frame) != SharedFrameReader::Result::Copied && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (frame.pixels.empty())
        {
            ADD_FAILURE() << "no frame to start counting from";
            return std::nullopt;
        }
        const std::uint32_t baseline = frame.counter;
        while (frame.counter - baseline < presents && std::chrono::steady_clock::now() < deadline)
        {
            if (m_reader->copyFrame(frame) != SharedFrameReader::Result::Copied)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (frame.counter - baseline < presents)
        {
            ADD_FAILURE() << frame.counter - baseline << " frames presented after the values arrived";
            return std::nullopt;
        }
        return frame;
    }

    // Stop sent; true when the host ended within the patience with exit code 0.
    bool stop()
    {
        m_designer.send([](HostIO<PipeServer>& link) { link.sendStop(); });
        return endedWell("Stop");
    }

    // The signal sent to the host, as a desktop's session end or Ctrl+C sends it; true when
    // the host ended within the patience with exit code 0.
    bool endBy(int signal)
    {
        if (::kill(m_process.childProcessId(), signal) != 0)
        {
            ADD_FAILURE() << "signal " << signal << " not sent";
            return false;
        }
        return endedWell("signal " + std::to_string(signal));
    }

private:
    bool endedWell(const std::string& after)
    {
        // Bounded: a host that does not end fails the run instead of hanging it.
        bool ended = false;
        for (int poll = 0; poll < 50 && !ended; ++poll)
            ended = m_process.pollEnd();
        if (!ended)
        {
            ADD_FAILURE() << "RigHost still running 10 s after " << after;
            return false;
        }
        if (m_process.exitCode() != 0u)
        {
            ADD_FAILURE() << "RigHost ended with " << m_process.exitCode() << "\n"
                          << m_process.readStandardOutput() << m_process.readStandardError();
            return false;
        }
        return true;
    }

    // The designer first: its pipe is open before the host starts, and it outlives the host.
    Designer m_designer;
    kelm::Process m_process;
    std::string m_memoryName;
    std::unique_ptr<SharedFrameReader> m_reader;
};

// The picture written as name into the folder of copied frames, then compared with the
// golden of that name in the data folder (written instead when E2E_WRITE_GOLDEN is set):
// the same size, every pixel outside the loose boxes equal, and at least `fraction` of those
// inside within the tolerance. The differences are written beside the frame when it fails.
inline bool matchesGolden(const Picture& picture, const std::string& name, const std::vector<Box>& looseBoxes,
                          int tolerance, double fraction)
{
    const std::filesystem::path folder(E2E_FRAME_FOLDER);
    std::filesystem::create_directories(folder);
    const std::filesystem::path copied = folder / name;
    if (!writePicture(picture, copied))
    {
        ADD_FAILURE() << "cannot write " << copied;
        return false;
    }
    std::cout << "frame written to " << copied.string() << std::endl;
    const std::filesystem::path golden = std::filesystem::path(E2E_DATA_FOLDER) / name;
    if (std::getenv("E2E_WRITE_GOLDEN") && !writePicture(picture, golden))
    {
        ADD_FAILURE() << "cannot write " << golden;
        return false;
    }
    const std::optional<Picture> expected = readPicture(golden);
    if (!expected)
    {
        ADD_FAILURE() << "no golden " << golden;
        return false;
    }
    const Comparison comparison = compare(*expected, picture, looseBoxes, tolerance);
    EXPECT_TRUE(comparison.sameSize) << expected->width << " x " << expected->height << " against " << picture.width
                                     << " x " << picture.height;
    EXPECT_EQ(comparison.exactMismatches, 0u) << "pixels outside the loose boxes";
    EXPECT_GE(comparison.looseFraction(), fraction) << "pixels inside the loose boxes within " << tolerance;
    if (!comparison.passes(fraction) && comparison.sameSize)
    {
        const std::filesystem::path diff = folder / (copied.stem().string() + "_diff.png");
        writePicture(comparison.diff, diff);
        std::cout << "differences written to " << diff.string() << std::endl;
    }
    return comparison.passes(fraction);
}

} // namespace e2e
