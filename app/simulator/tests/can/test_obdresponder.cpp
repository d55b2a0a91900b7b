// The OBDII responder of a bus: which requests it answers, the identifiers of its answers, the
// supported-PIDs bitmaps per ECU, the value answers from channel values, the PIDs it never
// answers with a value, and the ring its answers wait in.
#include "can/simulator_canbus.h"
#include "can/simulator_obdresponder.h"

#include "support/test_simsupport.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

namespace {

using simtest::bytesOf;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t Extended = SimCanExtendedBit;
// RPM's two bytes A B in data bytes 3 and 4, big-endian: the least significant bit at 32.
const CanDbcData RpmLayout{32, 16, CanDbcData::UnsignedInteger, false, 0};

Message::CanFrame request(std::uint32_t identifier, Bytes data)
{
    Message::CanFrame frame;
    frame.identifier = identifier;
    frame.length = 8;
    std::copy(data.begin(), data.end(), frame.data.begin());
    return frame;
}

class SimObdResponderTest : public simtest::SimSetupTest
{
protected:
    // A raw channel of the setup whose simulated value the tests set.
    SetupChannel& valueChannel()
    {
        if (!m_signal)
            m_signal = receiveSignal(1, L"Rpm", 0x500, {0, 16, false, 1});
        return rawChannel(*m_signal);
    }

    SimObdResponder responder;

private:
    std::optional<CanSetupSignal> m_signal;
};

TEST_F(SimObdResponderTest, AFunctionalRequestForAValueIsAnsweredByTheServingEcu)
{
    SetupChannel& rpm = valueChannel();
    rpm.setSimulatedInputValue(kelm::Variant(std::uint32_t{0x1AF8}));
    responder.addSignal(0x0C, 0x7E0, {RpmLayout, kelm::GuardedPtr<SetupChannel>(&rpm)});
    responder.onFrame(request(0x7DF, {0x02, 0x01, 0x0C}));
    const std::vector<Message::CanFrame> answers = responder.takeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].identifier, 0x7E8u);
    EXPECT_EQ(answers[0].length, 8);
    EXPECT_EQ(bytesOf(answers[0]), (Bytes{0x04, 0x41, 0x0C, 0x1A, 0xF8, 0, 0, 0}));
    EXPECT_EQ(responder.queuedAnswers(), 0u);
}

TEST_F(SimObdResponderTest, RequestsItDoesNotServeGetNoAnswer)
{
    SetupChannel& rpm = valueChannel();
    responder.addSignal(0x0C, 0x7E0, {RpmLayout, kelm::GuardedPtr<SetupChannel>(&rpm)});
    responder.addSignal(0x8C, 0x7E0, {RpmLayout, kelm::GuardedPtr<SetupChannel>(&rpm)});
    responder.addSignal(0x64, 0x7E0, {RpmLayout, kelm::GuardedPtr<SetupChannel>(&rpm)});   // 5 bytes
    responder.addSignal(0x6D, 0x7E0, {RpmLayout, kelm::GuardedPtr<SetupChannel>(&rpm)});   // 6 bytes
    const struct
    {
        const char* what;
        Message::CanFrame frame;
    } ignored[] = {
        {"mode 02", request(0x7DF, {0x02, 0x02, 0x0C})},
        {"length 8", request(0x7DF, {0x08, 0x01, 0x0C})},
        {"length 1", request(0x7DF, {0x01, 0x01, 0x0C})},
        {"PID 0x8C", request(0x7DF, {0x02, 0x01, 0x8C})},
        {"a 6-byte PID", request(0x7DF, {0x02, 0x01, 0x6D})},
        {"another ECU", request(0x7E1, {0x02, 0x01, 0x0C})},
        {"the supported PIDs of an ECU the setup lacks", request(0x7E5, {0x02, 0x01, 0x00})},
        {"an unserved PID", request(0x7DF, {0x02, 0x01, 0x0D})},
    };
    for (const auto& c : ignored) {
        responder.onFrame(c.frame);
        EXPECT_EQ(responder.takeAnswers().size(), 0u) << c.what;
    }
    // A 5-byte value still fits.
    responder.onFrame(request(0x7E0, {0x02, 0x01, 0x64}));
    const std::vector<Message::CanFrame> answers = responder.takeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].data[0], 7);
}

TEST_F(SimObdResponderTest, SupportedPidsAreAnsweredPerEcuWithTheContinuationBit)
{
    responder.addSignal(0x01, 0x7E0, {RpmLayout, {}});
    responder.addSignal(0x0C, 0x7E0, {RpmLayout, {}});
    responder.addSignal(0x20, 0x7E0, {RpmLayout, {}});   // announced in the range below
    responder.addSignal(0x0D, 0x18DA10F1 | Extended, {RpmLayout, {}});
    responder.onFrame(request(0x7DF, {0x02, 0x01, 0x00}));
    std::vector<Message::CanFrame> answers = responder.takeAnswers();
    ASSERT_EQ(answers.size(), 2u) << "one per known ECU";
    EXPECT_EQ(answers[0].identifier, 0x7E8u);
    // PIDs 1 and 0x0C: bits 0 and 11 from the top; 0x20: bit 31 from the top, the last.
    EXPECT_EQ(bytesOf(answers[0]), (Bytes{0x06, 0x41, 0x00, 0x80, 0x10, 0x00, 0x01, 0x55}));
    EXPECT_EQ(answers[1].identifier, 0x18DAF110u | Extended) << "the two low bytes swapped";
    EXPECT_EQ(bytesOf(answers[1]), (Bytes{0x06, 0x41, 0x00, 0x00, 0x08, 0x00, 0x01, 0x55}));

    // A physical request of one ECU, and the last range, which announces no next one.
    responder.onFrame(request(0x7E0, {0x03, 0x01, 0x20, 0xC0}));
    answers = responder.takeAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(bytesOf(answers[0]), (Bytes{0x06, 0x41, 0x20, 0x00, 0x00, 0x00, 0x01, 0x55}));
    EXPECT_EQ(bytesOf(answers[1]), (Bytes{0x06, 0x41, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x55}));
}

TEST_F(SimObdResponderTest, TheAnswerRingKeepsTheNewestThousandAndTwentyFour)
{
    responder.addSignal(0x0D, 0x7E0, {RpmLayout, {}});
    for (std::size_t i = 0; i < SimObdResponder::QueueSize + 3; ++i)
        responder.onFrame(request(0x7DF, {0x02, 0x01, static_cast<std::uint8_t>(i % 2 == 0 ? 0x0D : 0x00)}));
    const std::vector<Message::CanFrame> answers = responder.takeAnswers();
    ASSERT_EQ(answers.size(), SimObdResponder::QueueSize);
    // The first three answers (0x0D, 0x00, 0x0D) were overwritten: the oldest kept is the 4th.
    EXPECT_EQ(answers.front().data[2], 0x00);
    EXPECT_EQ(answers.back().data[2], 0x0D);
}

TEST_F(SimObdResponderTest, AnObdPortOfTheSetupAnswersFromItsChannels)
{
    setObdPort(0);
    CanSetupSignal rpm = receiveSignal(0, L"EngineSpeed", 0x7E0, {32, 16, true, 1});
    {
        const kelm::SetupUndoScope scope(setup(), kelm::String(L"OBDII PID"));
        rpm.sourceItem()->insertValueT(VID_OBDII_PID, std::uint8_t{0x0C});
    }
    setup().flushNodeEvents();
    setRaw(rpm, kelm::Variant(std::uint32_t{0x0BB8}));
    SimCanBusPair pair;
    pair.rebuild(setup());
    ASSERT_TRUE(pair.bus(0).responder);
    EXPECT_FALSE(pair.bus(1).responder);
    EXPECT_TRUE(pair.bus(0).templates.empty()) << "an OBDII port sends answers only";
    ASSERT_EQ(pair.bus(0).responder->ecus(), std::vector<std::uint32_t>{0x7E0});

    Message::CanFrame asked = request(0x7DF, {0x02, 0x01, 0x0C});
    asked.bus = 0;
    pair.bus(0).fromHost(asked);
    simtest::RecordingLink link;
    pair.step(link);
    ASSERT_EQ(link.canFrames.size(), 1u);
    EXPECT_EQ(link.canFrames[0].bus, 0);
    EXPECT_EQ(link.canFrames[0].identifier, 0x7E8u);
    EXPECT_EQ(bytesOf(link.canFrames[0]), (Bytes{0x04, 0x41, 0x0C, 0x0B, 0xB8, 0, 0, 0}));
}

TEST(SimObdResponderTables, LengthsAndAnswerIdentifiers)
{
    const struct
    {
        std::uint8_t pid;
        std::uint8_t length;
    } lengths[] = {{0x00, 4}, {0x01, 4}, {0x0C, 2}, {0x0D, 1}, {0x1F, 2}, {0x64, 5}, {0x7F, 13}, {0x83, 5}, {0x84, 0}, {0xFF, 0}};
    for (const auto& c : lengths)
        EXPECT_EQ(SimObdResponder::pidDataLength(c.pid), c.length) << std::hex << int(c.pid);
    EXPECT_EQ(SimObdResponder::answerIdentifier(0x7E0), 0x7E8u);
    EXPECT_EQ(SimObdResponder::answerIdentifier(0x7E7), 0x7EFu);
    EXPECT_EQ(SimObdResponder::answerIdentifier(0x18DA10F1 | Extended), 0x18DAF110u | Extended);
    EXPECT_TRUE(SimObdResponder::isFunctional(0x7DF));
    EXPECT_TRUE(SimObdResponder::isFunctional(0x18DB33F1 | Extended));
    EXPECT_FALSE(SimObdResponder::isFunctional(0x18DB33F1)) << "a standard identifier cannot be it";
}

} // namespace
