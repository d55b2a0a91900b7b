// The simulated displays' side of the protocol: records cut from bytes however they arrive,
// data phases dropped by count, the fixed answers, and the codes without an action.

#include "link/display_recordengine.h"

#include "link/test_linkfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Display::DisplayRecordEngine;

std::vector<std::uint8_t> record(std::uint8_t code, std::uint32_t length = 0)
{
    const Display::CommandRecord bytes = Display::commandRecord(code, length);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> append(std::vector<std::uint8_t> all, const std::vector<std::uint8_t>& more)
{
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

TEST(DisplayRecordEngine, AnswersTheFixedRecordsAndDropsDataPhases)
{
    DisplayRecordEngine engine(Display::simulatedDeviceInfo("PX4-68", "02x00"));
    std::vector<std::uint8_t> input = record(2, 5000);
    input = append(input, displaytest::pattern(5000));
    input = append(input, record(19));
    input = append(input, record(9));
    input = append(input, record(14));
    EXPECT_EQ(engine.feed(input), 0u);
    const std::vector<std::uint8_t>& answer = engine.answer();
    ASSERT_EQ(answer.size(), 5u + 2u + 2u + 46u);
    EXPECT_EQ(std::string(answer.begin(), answer.begin() + 5), "01B01");
    EXPECT_EQ(answer[5], 0);
    EXPECT_EQ(answer[6], 0);
    EXPECT_EQ(answer[7], 46);
    EXPECT_EQ(answer[8], 0);
    Display::DeviceInfoRecord info{};
    std::copy(answer.begin() + 9, answer.end(), info.begin());
    const Display::DeviceInfo identity = Display::deviceInfoFromRecord(info);
    EXPECT_EQ(identity.firmware, "PX4-68  02x00");
    EXPECT_EQ(identity.serial, 1234u);
    EXPECT_EQ(identity.pageSize, 2048u);
    EXPECT_EQ(engine.records(), 4u);
    EXPECT_EQ(engine.takeAnswer().size(), 55u);
    EXPECT_TRUE(engine.answer().empty());
}

TEST(DisplayRecordEngine, BytesInAnyPiecesGiveTheSameAnswer)
{
    std::vector<std::uint8_t> input = record(15, 3000);
    input = append(input, displaytest::pattern(3000));
    input = append(input, record(14));
    input = append(input, record(22, 0));
    input = append(input, record(19));
    input = append(input, record(2, 70));   // its data not all here yet
    input = append(input, displaytest::pattern(30));

    DisplayRecordEngine whole(Display::simulatedDeviceInfo("PX4-68", "02x00"));
    whole.feed(input);
    for (const std::size_t piece : {1u, 7u, 19u, 20u, 21u, 2048u}) {
        DisplayRecordEngine pieces(Display::simulatedDeviceInfo("PX4-68", "02x00"));
        for (std::size_t at = 0; at < input.size(); at += piece)
            pieces.feed(std::span<const std::uint8_t>(input).subspan(at, std::min(piece, input.size() - at)));
        EXPECT_EQ(pieces.answer(), whole.answer()) << piece;
        EXPECT_EQ(pieces.dataToSkip(), 40u) << piece;
        EXPECT_EQ(pieces.records(), whole.records()) << piece;
    }
}

TEST(DisplayRecordEngine, CodesWithoutAnActionAreCountedNeverThrown)
{
    DisplayRecordEngine engine(Display::simulatedDeviceInfo("PX4-68", "02x00"));
    for (const int code : {8, 10, 21, 26, 100, 255})
        EXPECT_EQ(engine.feed(record(static_cast<std::uint8_t>(code))), 1u) << code;
    for (const int code : {3, 4, 5, 6, 7, 11, 12, 13, 20, 23, 24, 25})
        EXPECT_EQ(engine.feed(record(static_cast<std::uint8_t>(code))), 0u) << code;
    EXPECT_EQ(engine.unhandledRecords(), 6u);
    EXPECT_TRUE(engine.answer().empty());
    // An announced length is only a count: four gigabytes cost nothing.
    engine.feed(record(0, 0xFFFFFFFF));
    EXPECT_EQ(engine.dataToSkip(), 0xFFFFFFFFu);
    engine.reset();
    EXPECT_EQ(engine.dataToSkip(), 0u);
    engine.feed(std::vector<std::uint8_t>(7, 19));
    EXPECT_EQ(engine.bufferedBytes(), 7u);
    engine.reset();
    EXPECT_EQ(engine.bufferedBytes(), 0u);
}

TEST(DisplayRecordEngine, TheEthernetSimulatorHasItsOwnIdentity)
{
    FakeDisplayEngine engine;
    engine.feed(record(14));
    const std::vector<std::uint8_t> answer = engine.takeAnswer();
    ASSERT_EQ(answer.size(), 48u);
    EXPECT_EQ(std::string(answer.begin() + 2 + 29, answer.begin() + 2 + 42), "PX4-68  01X00");
    EXPECT_EQ(std::string(answer.begin() + 2 + 24, answer.begin() + 2 + 29), "01B01");
}

} // namespace
