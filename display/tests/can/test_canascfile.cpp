// ASC trace lines against the table of what each reads as, files read line by line with
// their line numbers, rewinds, files that cannot be opened and lines too long to be frames.

#include "can/display_canascfile.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using kelm::CanAscFile;
using kelm::CanAscFrame;
using Bytes = std::vector<std::uint8_t>;

TEST(CanAscFileLines, EachLineReadsAsTheTableSays)
{
    const struct
    {
        const char* line;
        bool frame;
        std::uint64_t time;
        std::uint32_t id;
        bool extended;
        Bytes data;
    } cases[] = {
        {"   0.001000 1  1A2             Rx   d 3 01 02 03", true, 1000, 0x1A2, false, {1, 2, 3}},
        {"\t12.500000 2  18FF50E5        tx   d 2 AA bb", true, 12500000, 0x18FF50E5, true, {0xAA, 0xBB}},
        {" 1.000000 1 7FFF Rx d 0", true, 1000000, 0x7FF, false, {}},            // four characters: masked
        {" 1.000000 1 00123 Rx d 0", true, 1000000, 0x123, true, {}},           // five characters: extended
        {" 3.1234567 1 100 RX d 1 ff", true, 3123456, 0x100, false, {0xFF}},     // seventh decimal cut
        {" 3.12 1 100 tX d 1 0", true, 3120000, 0x100, false, {0}},              // two decimals scaled
        {" 7 1 100 Rx d 1 0 Length = 1 BitCount = 64", true, 7000000, 0x100, false, {0}},   // no fraction; the rest is not read
        {" 1.5 1 100 Rx d 3 01 02", false, 0, 0, false, {}},         // missing a data byte
        {" 1.5 1 100 Rx d 3", false, 0, 0, false, {}},               // missing the data bytes
        {"// 1.5 1 100 Rx d 0", false, 0, 0, false, {}},             // comment
        {"1.5 1 100 Rx d 0", false, 0, 0, false, {}},                // not indented
        {"", false, 0, 0, false, {}},
        {"   ", false, 0, 0, false, {}},
        {" 1.5 1 100 Rxx d 0", false, 0, 0, false, {}},              // direction of three characters
        {" 1.5 1 100 Ab d 0", false, 0, 0, false, {}},
        {" 1.5 1 100 Rx dd 0", false, 0, 0, false, {}},              // type of two characters
        {" 1.5 1 100 Rx d 1 100", false, 0, 0, false, {}},           // a byte above 0xFF
        {" 1.5 1 10G Rx d 0", false, 0, 0, false, {}},               // not hexadecimal
        {" 1.5 1 100000000 Rx d 0", false, 0, 0, false, {}},         // beyond 32 bits
        {" -1.5 1 100 Rx d 0", false, 0, 0, false, {}},
        {" 1.5x 1 100 Rx d 0", false, 0, 0, false, {}},
        {" 1.5 x 100 Rx d 0", false, 0, 0, false, {}},
        {" 1.5 1 100 Rx d 99999999999", false, 0, 0, false, {}},
        {" 18446744073710.0 1 100 Rx d 0", false, 0, 0, false, {}},  // seconds beyond 64 bits of microseconds
        {"date Mon Mar 4 10:00:00 am 2024", false, 0, 0, false, {}},
        {" 1.5 1 +1 Rx d 0", false, 0, 0, false, {}},
    };
    for (const auto& c : cases) {
        const std::optional<CanAscFrame> frame = CanAscFile::parseLine(c.line);
        ASSERT_EQ(frame.has_value(), c.frame) << c.line;
        if (!frame)
            continue;
        EXPECT_EQ(frame->time, c.time) << c.line;
        EXPECT_EQ(frame->id, c.id) << c.line;
        EXPECT_EQ(frame->extended, c.extended) << c.line;
        EXPECT_EQ(frame->data, c.data) << c.line;
    }
    const std::optional<CanAscFrame> tx = CanAscFile::parseLine("\t12.5 2 18FF50E5 tx r 2 AA bb");
    ASSERT_TRUE(tx);
    EXPECT_TRUE(tx->transmitted);
    EXPECT_EQ(tx->channel, 2u);
    EXPECT_EQ(tx->type, 'r');
}

class CanAscFileReading : public testing::Test
{
protected:
    kelm::String write(const std::string& text)
    {
        const std::filesystem::path file = dir / "trace.asc";
        std::ofstream(file, std::ios::binary) << text;
        return kelm::pathFromFs(file);
    }

    testsupport::TempDir dir;
};

TEST_F(CanAscFileReading, FramesWithTheirLineNumbersAndRewind)
{
    CanAscFile file;
    file.open(write("date Mon Mar 4 10:00:00 am 2024\r\n"
                    "base hex  timestamps absolute\r\n"
                    "// a comment\r\n"
                    "   0.000000 1  100 Rx d 1 01\r\n"
                    "   0.050000 1  101 Rx d 1 02\r\n"
                    " broken line\r\n"
                    "   0.100000 1  102 Tx d 1 03\r\n"
                    "End TriggerBlock"));
    EXPECT_EQ(file.lineNumber(), 0u);
    CanAscFrame frame;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> read;
    while (file.readFrame(frame))
        read.emplace_back(file.lineNumber(), frame.id);
    EXPECT_THAT(read, testing::ElementsAre(std::pair{4u, 0x100u}, std::pair{5u, 0x101u}, std::pair{7u, 0x102u}));
    EXPECT_EQ(file.lineNumber(), 8u) << "the last line was read to look for a frame";
    EXPECT_FALSE(file.readFrame(frame));

    file.rewind();
    EXPECT_EQ(file.lineNumber(), 0u);
    ASSERT_TRUE(file.readFrame(frame));
    EXPECT_EQ(frame.id, 0x100u);
    EXPECT_EQ(file.lineNumber(), 4u);
}

TEST_F(CanAscFileReading, EmptyFilesAndLinesTooLongToBeFrames)
{
    CanAscFile empty;
    empty.open(write(""));
    CanAscFrame frame;
    EXPECT_FALSE(empty.readFrame(frame));
    EXPECT_EQ(empty.lineNumber(), 0u);

    // A line far beyond any frame line counts as one line and is skipped whole, without being
    // kept: what looks like a frame after its limit is not one.
    std::string huge = " 1.0 1 100 Rx d 1 01" + std::string(CanAscFile::MaxLineLength * 4, ' ') + "\n";
    huge += std::string(CanAscFile::MaxLineLength + 10, 'x') + " 1.0 1 101 Rx d 1 01\n";
    huge += " 2.0 1 102 Rx d 1 02";
    CanAscFile file;
    file.open(write(huge));
    ASSERT_TRUE(file.readFrame(frame));
    EXPECT_EQ(frame.id, 0x102u);
    EXPECT_EQ(file.lineNumber(), 3u);
}

TEST_F(CanAscFileReading, AFileThatCannotBeOpened)
{
    CanAscFile file;
    const kelm::String path = kelm::pathFromFs(dir / "missing.asc");
    try {
        file.open(path);
        FAIL() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), kelm::String(L"Failed to open file: ") + path);
    }
    EXPECT_FALSE(file.isOpen());
    CanAscFrame frame;
    EXPECT_FALSE(file.readFrame(frame));
}

} // namespace
