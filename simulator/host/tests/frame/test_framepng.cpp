#include "frame/righost_framepng.h"

#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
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
    frame.words[0] = 0x00000001;
    clock.now += 999;
    EXPECT_FALSE(writer.present(frame.view()));
    EXPECT_EQ(readPng(dir / "frame.png").rgba[2], 0x00);   // still the first frame (red 0xFF, blue 0)
    clock.now += 1;
    EXPECT_TRUE(writer.present(frame.view()));
    EXPECT_EQ(readPng(dir / "frame.png").rgba[2], 0x01);
    // Only the picture stays in the folder: the temporary file became it.
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"frame.png"});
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
        EXPECT_FALSE(writer.present(frame.view()));
        clock.now += 1000;
    }
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("<Warning> :Failed to write the frame picture "), std::string::npos);
    EXPECT_TRUE(testsupport::folderEntries(dir.path()).empty());
}
