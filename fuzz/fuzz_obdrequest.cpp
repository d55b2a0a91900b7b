// Frames the firmware sends on an OBDII bus, as the link's CanFrame bodies, to a responder of
// two ECUs: every answer is a full frame of mode 0x41 on the answer identifier of an ECU the
// responder knows.
#include "fuzz_support.h"

#include "can/simulator_obdresponder.h"

#include "simlink_protocol.h"

#include <algorithm>
#include <vector>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Each row is a 14-byte frame body: two leading bytes, the second being the data length 8,
    // then the identifier with its low byte first, then eight data bytes. DF 07 00 00 reads as
    // 0x7DF, and F1 33 DB 38 as 0x18DB33F1 with bit 29 set. The last seed holds two frames, so the
    // loop runs twice.
    return {
        {0, 8, 0xDF, 0x07, 0, 0, 0x02, 0x01, 0x0C, 0, 0, 0, 0, 0},
        {1, 8, 0xF1, 0x33, 0xDB, 0x38, 0x07, 0x01, 0x00, 0x0C, 0x20, 0x05, 0x40, 0x8C},
        {0, 8, 0xE0, 0x07, 0, 0, 0x03, 0x01, 0x00, 0x05, 0, 0, 0, 0, 0, 8, 0xE0, 0x07, 0, 0, 0x02, 0x02, 0x0C, 0, 0, 0, 0, 0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint32_t Standard = 0x7E0;
    constexpr std::uint32_t Extended = 0x18DA10F1 | 0x20000000;
    const CanDbcData twoBytes{32, 16, CanDbcData::UnsignedInteger, false, 0};
    // Built anew for each input, so a failure replays from its bytes alone, yet kept across the
    // frames of one input.
    SimObdResponder responder;
    responder.addSignal(0x0C, Standard, {twoBytes, {}});
    responder.addSignal(0x0D, Standard, {twoBytes, {}});
    responder.addSignal(0x05, Extended, {twoBytes, {}});
    responder.addSignal(0x21, Extended, {twoBytes, {}});
    const std::vector<std::uint32_t> answerIds{SimObdResponder::answerIdentifier(Standard),
                                               SimObdResponder::answerIdentifier(Extended)};

    // A tail shorter than one frame is ignored, so an input below that size sends nothing.
    for (std::size_t at = 0; at + Message::CanFrameSize <= size; at += Message::CanFrameSize) {
        Message::Record record(static_cast<std::uint16_t>(MessageId::CanFrame),
                               std::span<const std::uint8_t>(data + at, Message::CanFrameSize));
        responder.onFrame(Message::readCanFrame(record));
        // Answers are taken after every frame, so a failure can print the request just sent.
        for (const Message::CanFrame& answer : responder.takeAnswers()) {
            FUZZ_CHECK(answer.length == 8, "an answer shorter than a frame");
            // Byte 0 holds the payload length, so the mode is in byte 1.
            FUZZ_CHECK(answer.data[1] == SimObdResponder::AnswerMode, "an answer of another mode");
            FUZZ_CHECK(std::find(answerIds.begin(), answerIds.end(), answer.identifier) != answerIds.end(),
                       "an answer from no known ECU: " + fuzz::hex(std::span<const std::uint8_t>(data + at, 14)));
        }
    }
    return 0;
}
