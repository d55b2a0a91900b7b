// The firmware's serial bytes to the simulated GPS receiver, in pieces of any size: every
// message a plain reading of the UBX framing finds complete with a good checksum is answered
// as its kind says (CFG-PRT with ACK-ACK and the configuration, the other CFG kinds with
// ACK-ACK, anything else with ACK-NAK), and nothing else is; the receiver's buffers stay
// below 64 KiB.
#include "fuzz_support.h"

#include "gps/simulator_gpsreceiver.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

class StillClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return 0; }
    std::uint64_t counter() override { return 0; }
    std::int64_t counterFrequency() override { return 1000000000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }
};

// The kinds of the answers due, from the framing read on its own terms: sync B5 62 (a second
// B5 is no 62), header and length, the whole message, its checksum.
std::vector<std::uint16_t> expectedAnswers(const fuzz::Bytes& input)
{
    std::vector<std::uint16_t> answers;
    std::size_t at = 0;
    while (at < input.size()) {
        // Find B5 followed at once by 62.
        int state = 0;
        while (at < input.size() && state != 2) {
            const std::uint8_t byte = input[at++];
            state = state == 0 ? (byte == 0xB5 ? 1 : 0) : (byte == 0x62 ? 2 : 0);
        }
        if (state != 2 || input.size() - at < 6)
            break;
        const std::size_t length = input[at + 2] | input[at + 3] << 8;
        if (length + 6 > 0xFFFF) {
            at += 6;
            continue;
        }
        if (input.size() - at < length + 6)
            break;
        const std::span<const std::uint8_t> message(input.data() + at, length + 6);
        at += length + 6;
        const std::array<std::uint8_t, 2> sum = ubx::checksum(message.first(length + 4));
        if (sum[0] != message[length + 4] || sum[1] != message[length + 5])
            continue;
        const auto kind = static_cast<std::uint16_t>(message[0] | message[1] << 8);
        switch (kind) {
        case ubx::CfgPrt:
            answers.push_back(ubx::AckAck);
            answers.push_back(ubx::CfgPrt);
            break;
        case ubx::CfgMsg:
        case ubx::CfgInf:
        case ubx::CfgRate:
        case ubx::CfgCfg:
            answers.push_back(ubx::AckAck);
            break;
        default:
            answers.push_back(ubx::AckNak);
            break;
        }
    }
    return answers;
}

std::vector<std::uint16_t> answerKinds(const fuzz::Bytes& sent)
{
    std::vector<std::uint16_t> kinds;
    for (std::size_t at = 0; at + 8 <= sent.size();) {
        FUZZ_CHECK(sent[at] == 0xB5 && sent[at + 1] == 0x62, "an answer without its sync bytes");
        const std::size_t length = sent[at + 4] | sent[at + 5] << 8;
        kinds.push_back(static_cast<std::uint16_t>(sent[at + 2] | sent[at + 3] << 8));
        at += length + 8;
    }
    return kinds;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {0x01, 0xB5, 0x62, 0x06, 0x01, 0x00, 0x00, 0x07, 0x1B},
        {0x03, 0xB5, 0xB5, 0x62, 0x06, 0x00, 0x00, 0x00, 0x06, 0x18, 0xB5, 0x62, 0x01, 0x07, 0x00, 0x00, 0x08, 0x19},
        {0x02, 0xB5, 0x62, 0x06, 0x01, 0xFA, 0xFF, 0xB5, 0x62, 0x06, 0x08, 0x00, 0x00, 0x0E, 0x30},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    // The first byte sizes the pieces the bytes arrive in.
    const std::size_t piece = input.byte() % 64 + 1;
    const std::span<const std::uint8_t> rest = input.rest();
    const fuzz::Bytes bytes(rest.begin(), rest.end());

    StillClock clock;
    SimGpsReceiver receiver(clock);
    fuzz::Bytes sent;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t end = std::min(bytes.size(), at + piece);
        receiver.receive(std::span<const std::uint8_t>(bytes.data() + at, end - at));
        FUZZ_CHECK(receiver.receivedBytes() < 65536, "the receive buffer grew past 64 KiB");
        FUZZ_CHECK(receiver.sendBuffer().size() < 65536, "the send buffer grew past 64 KiB");
        const std::vector<std::uint8_t> out = receiver.takeSendBuffer();
        sent.insert(sent.end(), out.begin(), out.end());
    }
    FUZZ_CHECK(answerKinds(sent) == expectedAnswers(bytes), "answers other than the messages ask: " + fuzz::hex(bytes));
    return 0;
}
