#include "frame/righost_framepng.h"

#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using righost::FramePngWriter;
using righost::FrameView;

namespace {

// A clock whose millisecond timer the test sets.
class ManualClock : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return now; }
    std::uint64_t counter() override { return now; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return now; }

    std::uint32_t now = 0;
};

struct Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

Picture readPng(const std::filesystem::path& path)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0)
        return {};
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

// A 3 x 2 frame inside a stride of 4 pixels; the fourth word of each row must not show.
struct SampleFrame
{
    std::vector<std::uint32_t> words = {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xDEADBEEF,
                                        0x00102030, 0x00405060, 0x00708090, 0xDEADBEEF};
    FrameView view() const { return FrameView{words.data(), 3, 2, 4}; }
};

// An encoder that stops inside the write until the test lets it go on: it has then already
// put the first bytes of a picture into the temporary file, as a real encoder would.
struct HeldEncoder
{
    std::binary_semaphore entered{0};
    std::binary_semaphore release{0};
    std::atomic<int> calls{0};
    std::atomic<bool> succeed{true};

    FramePngWriter::Encoder encoder()
    {
        return [this](const FrameView& frame, const std::string& path) {
            ++calls;
            std::ofstream(path, std::ios::binary) << "\x89PNG\r\n";
            entered.release();
            release.acquire();
            return succeed && righost::writeFramePng(frame, path);
        };
    }
};

// The red byte of the top left pixel, which the tests vary to tell pictures apart.
int firstRed(const std::filesystem::path& path)
{
    const Picture picture = readPng(path);
    return picture.rgba.empty() ? -1 : picture.rgba[0];
}

} // namespace

TEST(FramePng, OpaqueRgbOfTheFrame)
{
    testsupport::TempDir dir;
    const SampleFrame frame;
    const auto path = dir / "frame.png";
    ASSERT_TRUE(righost::writeFramePng(frame.view(), path.string()));
    const Picture picture = readPng(path);
    ASSERT_EQ(picture.width, 3u);
    ASSERT_EQ(picture.height, 2u);
    const std::vector<std::uint8_t> expected = {
        0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
        0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0x70, 0x80, 0x90, 0xFF,
    };
    EXPECT_EQ(picture.rgba, expected);

    EXPECT_FALSE(righost::writeFramePng(frame.view(), (dir / "missing" / "frame.png").string()));
    EXPECT_FALSE(righost::writeFramePng(FrameView{frame.words.data(), 0, 2, 4}, (dir / "empty.png").string()));
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
}

TEST(FramePngWriter, AtMostOnceASecondAndReplacedWhole)
{
    testsupport::TempDir dir;
    ManualClock clock;
    clock.now = 0xFFFFFF00;   // the timer wraps between the writes below
    FramePngWriter writer(kelm::pathFromFs(dir.path()), clock);
    EXPECT_EQ(writer.path(), kelm::pathFromFs(dir / "frame.png"));

    SampleFrame frame;
    EXPECT_TRUE(writer.present(frame.view()));
    EXPECT_TRUE(writer.waitUntilIdle());
    frame.words[0] = 0x00000001;
    clock.now += 999;
    EXPECT_FALSE(writer.present(frame.view()));
    EXPECT_TRUE(writer.waitUntilIdle());
    EXPECT_EQ(readPng(dir / "frame.png").rgba[2], 0x00);   // still the first frame (red 0xFF, blue 0)
    clock.now += 1;
    EXPECT_TRUE(writer.present(frame.view()));
    EXPECT_TRUE(writer.waitUntilIdle());
    EXPECT_EQ(readPng(dir / "frame.png").rgba[2], 0x01);
    // Only the picture stays in the folder: the temporary file became it.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
    // ...but not with the temporary's owner-only mode: the picture is any new file of the user.
    std::ofstream(dir / "plain") << "x";
    EXPECT_EQ(std::filesystem::status(dir / "frame.png").permissions(),
              std::filesystem::status(dir / "plain").permissions());
}

TEST(FramePngWriter, AFolderThatCannotTakeItWarnsOnce)
{
    testsupport::TempDir dir;
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    ManualClock clock;
    FramePngWriter writer(kelm::pathFromFs(dir / "missing"), clock);
    const SampleFrame frame;
    for (int second = 0; second < 3; ++second) {
        // Handed over at once; the writer finds the failure.
        EXPECT_TRUE(writer.present(frame.view()));
        EXPECT_FALSE(writer.waitUntilIdle());
        clock.now += 1000;
    }
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("<Warning> :Failed to write the frame picture "), std::string::npos);
    EXPECT_TRUE(testsupport::folderEntries(dir.path()).empty());
}

TEST(FramePngWriter, AFolderThatChangesUnderTheWriterFailsCleanlyAndRecovers)
{
    struct Case
    {
        const char* name;
        // Takes the folder away from the writer; the folder itself must stay usable.
        void (*breakFolder)(const std::filesystem::path& folder);
        void (*mendFolder)(const std::filesystem::path& folder);
        std::vector<std::string> entriesWhileBroken;
    };
    const Case cases[] = {
        {"the folder is removed",
         [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder); },
         [](const std::filesystem::path& folder) { std::filesystem::create_directory(folder); },
         {}},
        // The encode succeeds; only the replacing fails, and its temporary must go.
        {"a folder takes the picture's name",
         [](const std::filesystem::path& folder) {
             std::filesystem::remove(folder / "frame.png");
             std::filesystem::create_directory(folder / "frame.png");
         },
         [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "frame.png"); },
         {"frame.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::filesystem::path folder = dir / "log";
        std::filesystem::create_directory(folder);
        auto log = std::make_shared<testsupport::RecordedLog>();
        testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        ManualClock clock;
        FramePngWriter writer(kelm::pathFromFs(folder), clock);
        SampleFrame frame;
        const auto presentNextSecond = [&](std::uint32_t red) {
            frame.words[0] = red << 16;
            clock.now += 1000;
            EXPECT_TRUE(writer.present(frame.view()));
            return writer.waitUntilIdle();
        };

        EXPECT_TRUE(presentNextSecond(0x01));
        c.breakFolder(folder);
        EXPECT_FALSE(presentNextSecond(0x02));
        EXPECT_FALSE(presentNextSecond(0x03));
        if (std::filesystem::exists(folder)) {
            EXPECT_EQ(testsupport::folderEntries(folder), c.entriesWhileBroken);
        }
        EXPECT_EQ(log->lines.size(), 1u);

        c.mendFolder(folder);
        EXPECT_TRUE(presentNextSecond(0x04));
        EXPECT_EQ(firstRed(folder / "frame.png"), 0x04);
        EXPECT_EQ(testsupport::folderEntries(folder), std::vector<std::string>{"frame.png"});
        // A success ends the quiet: the next failure is logged again.
        c.breakFolder(folder);
        EXPECT_FALSE(presentNextSecond(0x05));
        EXPECT_EQ(log->lines.size(), 2u);
    }
}

TEST(FramePngWriter, PresentingCopiesAndReturnsWhileTheWriterIsBusyThenSkips)
{
    testsupport::TempDir dir;
    ManualClock clock;
    HeldEncoder held;
    FramePngWriter writer(kelm::pathFromFs(dir.path()), clock, held.encoder());

    SampleFrame frame;
    // Returns with the encoder still held: presenting never waits for it.
    ASSERT_TRUE(writer.present(frame.view()));
    held.entered.acquire();
    // The host draws on into its buffer: the picture must be the frame as presented.
    frame.words[0] = 0x00110000;
    clock.now += 1000;
    EXPECT_FALSE(writer.present(frame.view()));   // busy: this second is skipped...
    clock.now += 999;
    EXPECT_FALSE(writer.present(frame.view()));   // ...not retried at the frame rate
    held.release.release();
    EXPECT_TRUE(writer.waitUntilIdle());
    EXPECT_EQ(held.calls, 1);   // nothing was queued behind the busy writer
    EXPECT_EQ(firstRed(dir / "frame.png"), 0xFF);

    clock.now += 1;
    held.release.release();
    ASSERT_TRUE(writer.present(frame.view()));
    EXPECT_TRUE(writer.waitUntilIdle());
    EXPECT_EQ(held.calls, 2);
    EXPECT_EQ(firstRed(dir / "frame.png"), 0x11);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
}

TEST(FramePngWriter, AViewerReadingAlongOnlyEverSeesWholeFramesAsPresented)
{
    testsupport::TempDir dir;
    ManualClock clock;
    FramePngWriter writer(kelm::pathFromFs(dir.path()), clock);
    constexpr std::uint32_t Side = 48;
    std::vector<std::uint32_t> words(Side * Side);
    const FrameView view{words.data(), Side, Side, Side};

    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    std::thread viewer([&] {
        while (!done) {
            const Picture picture = readPng(dir / "frame.png");
            if (seen > 0) {
                ASSERT_EQ(picture.rgba.size(), std::size_t{Side} * Side * 4) << "the picture was not whole";
            }
            if (picture.rgba.empty())
                continue;
            ++seen;
            // Every frame is one grey; the host's drawing after the hand-over is black.
            for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
                ASSERT_TRUE(picture.rgba[i] == picture.rgba[0] && picture.rgba[i + 1] == picture.rgba[0]
                            && picture.rgba[i + 2] == picture.rgba[0] && picture.rgba[i + 3] == 0xFF)
                    << "pixel " << i / 4 << " of a picture of grey " << int(picture.rgba[0]);
        }
    });

    int lastHandedOver = -1;
    for (std::uint32_t grey = 1; grey < 120; ++grey) {
        std::fill(words.begin(), words.end(), grey << 16 | grey << 8 | grey);
        clock.now += 1000;
        if (writer.present(view))
            lastHandedOver = static_cast<int>(grey);
        // The host draws its next frame at once, while the writer may still be encoding.
        std::fill(words.begin(), words.begin() + words.size() / 2, 0);
    }
    EXPECT_TRUE(writer.waitUntilIdle());
    done = true;
    viewer.join();
    EXPECT_EQ(firstRed(dir / "frame.png"), lastHandedOver);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
}

TEST(FramePngWriter, EndingDuringAWriteLeavesOneWholePicture)
{
    struct Case
    {
        const char* name;
        bool encodeSucceeds;
        int red;   // the old picture's 0x22 or the new one's 0xFF
    };
    const Case cases[] = {
        {"a write that completes", true, 0xFF},
        {"a write that fails", false, 0x22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        auto log = std::make_shared<testsupport::RecordedLog>();
        testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        SampleFrame old;
        old.words[0] = 0x00220000;
        ASSERT_TRUE(righost::writeFramePng(old.view(), (dir / "frame.png").string()));

        ManualClock clock;
        HeldEncoder held;
        held.succeed = c.encodeSucceeds;
        auto writer = std::make_unique<FramePngWriter>(kelm::pathFromFs(dir.path()), clock, held.encoder());
        const SampleFrame frame;
        ASSERT_TRUE(writer->present(frame.view()));
        held.entered.acquire();
        // Mid-write the old picture is still whole under its name.
        EXPECT_EQ(firstRed(dir / "frame.png"), 0x22);
        // Ending waits for the held write to end, whichever of the two comes first.
        std::thread ending([&] { writer.reset(); });
        held.release.release();
        ending.join();

        EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
        EXPECT_EQ(firstRed(dir / "frame.png"), c.red);
    }

    // Ending right after handing a frame over, before the writer may have begun it.
    testsupport::TempDir dir;
    ManualClock clock;
    auto writer = std::make_unique<FramePngWriter>(kelm::pathFromFs(dir.path()), clock);
    ASSERT_TRUE(writer->present(SampleFrame().view()));
    writer.reset();
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
    EXPECT_EQ(firstRed(dir / "frame.png"), 0xFF);
}

TEST(FramePngWriter, FailuresAreLoggedOnceUntilAWriteSucceeds)
{
    // ThrowsOther throws what is no std::exception: nothing at all may leave the writer thread.
    enum class Outcome { Fails, Throws, ThrowsOther, Succeeds };
    testsupport::TempDir dir;
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    ManualClock clock;
    std::atomic<Outcome> next{Outcome::Fails};
    FramePngWriter writer(kelm::pathFromFs(dir.path()), clock,
                          [&](const FrameView& frame, const std::string& path) {
                              // A failing encoder leaves a partial file for the writer to remove.
                              const bool written = righost::writeFramePng(frame, path);
                              if (next == Outcome::Throws)
                                  throw std::runtime_error("encoder out of memory");
                              if (next == Outcome::ThrowsOther)
                                  throw 42;
                              return written && next == Outcome::Succeeds;
                          });
    const SampleFrame frame;
    const Outcome outcomes[] = {Outcome::Fails,       Outcome::Throws, Outcome::ThrowsOther, Outcome::Succeeds,
                                Outcome::ThrowsOther, Outcome::Throws, Outcome::Fails};
    for (const Outcome outcome : outcomes) {
        next = outcome;
        ASSERT_TRUE(writer.present(frame.view()));
        EXPECT_EQ(writer.waitUntilIdle(), outcome == Outcome::Succeeds);
        clock.now += 1000;
    }
    // The first failure and the first after the success.
    ASSERT_EQ(log->lines.size(), 2u);
    for (const std::string& line : log->lines)
        EXPECT_NE(line.find("<Warning> :Failed to write the frame picture "), std::string::npos);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
}
