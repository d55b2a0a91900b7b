#include "can/simulator_obdresponder.h"

#include "can/simulator_canframes.h"
#include "channels/setup_setupchannel.h"

#include "data/kelm_variant.h"

#include <algorithm>

namespace {

// The data bytes of each mode 01 PID from 0x00 to 0x83, as SAE J1979 gives them.
constexpr std::array<std::uint8_t, 0x84> PidDataLengths{
    // 0x00
    4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1,
    // 0x10
    2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2,
    // 0x20
    4, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1, 1,
    // 0x30
    1, 2, 2, 1, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2,
    // 0x40
    4, 4, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 4,
    // 0x50
    4, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 2, 1,
    // 0x60
    4, 1, 1, 2, 5, 2, 5, 3, 7, 7, 5, 5, 5, 6, 5, 3,
    // 0x70
    9, 5, 5, 5, 5, 7, 7, 5, 9, 9, 7, 7, 9, 1, 1, 13,
    // 0x80
    4, 21, 21, 5,
};

constexpr std::uint8_t PidsPerRange = 0x20;
// The supported-PIDs answer always carries four bitmap bytes.
constexpr std::uint8_t SupportedAnswerLength = 6;
constexpr std::uint8_t SupportedAnswerPadding = 0x55;
// No range is announced after the one that starts here.
constexpr std::uint8_t LastRangeWithSuccessor = 0xC0;
constexpr std::uint8_t MinRequestLength = 2;
constexpr std::uint8_t MaxRequestLength = 7;
constexpr std::uint32_t StandardIdMask = 0x7FF;
constexpr std::uint32_t ExtendedIdMask = 0x1FFFFFFF;
constexpr std::uint32_t AnswerIdMask = 0x3FFFFFFF;
constexpr std::uint32_t StandardAnswerOffset = 8;

bool isExtended(std::uint32_t identifier)
{
    return (identifier & SimCanExtendedBit) != 0;
}

Message::CanFrame answerFrame(std::uint32_t ecu)
{
    Message::CanFrame frame;
    frame.length = 8;
    frame.identifier = SimObdResponder::answerIdentifier(ecu);
    return frame;
}

} // namespace

std::uint8_t SimObdResponder::pidDataLength(std::uint8_t pid)
{
    return pid < PidDataLengths.size() ? PidDataLengths[pid] : 0;
}

std::uint32_t SimObdResponder::answerIdentifier(std::uint32_t ecu)
{
    if (!isExtended(ecu))
        return ((ecu & StandardIdMask) + StandardAnswerOffset) & AnswerIdMask;
    // Target and source address exchange places.
    const std::uint32_t swapped = (ecu & 0xFFFF0000) | (ecu & 0xFF) << 8 | (ecu >> 8 & 0xFF);
    return swapped & AnswerIdMask;
}

bool SimObdResponder::isFunctional(std::uint32_t identifier)
{
    return identifier == FunctionalStandardId || identifier == (FunctionalExtendedId | SimCanExtendedBit);
}

void SimObdResponder::addChannel(SetupChannel& channel)
{
    const kelm::RCPtr<SetupItem> item = channel.item();
    if (!item)
        return;
    CanFrameLayout layout;
    if (!layout.readAny(*item) || !layout.hasObdiiPid || layout.signals.empty())
        return;
    addSignal(layout.obdiiPid, layout.canIdWord, {layout.signals.front(), kelm::GuardedPtr<SetupChannel>(&channel)});
}

void SimObdResponder::addSignal(std::uint8_t pid, std::uint32_t ecu, const Signal& signal)
{
    std::vector<Entry>& entries = m_entries[pid];
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.ecu == ecu; });
    if (entry == entries.end()) {
        entries.push_back({ecu, {}});
        entry = entries.end() - 1;
    }
    entry->signals.push_back(signal);
    if (std::find(m_ecus.begin(), m_ecus.end(), ecu) == m_ecus.end())
        m_ecus.push_back(ecu);
}

void SimObdResponder::onFrame(const Message::CanFrame& frame)
{
    const std::uint8_t length = frame.data[0];
    if (length < MinRequestLength || length > MaxRequestLength || frame.data[1] != CurrentDataMode)
        return;
    const std::uint32_t requester = frame.identifier;
    const bool functional = isFunctional(requester);
    for (std::uint8_t at = 2; at <= length; ++at) {
        const std::uint8_t pid = frame.data[at];
        if (pid % PidsPerRange == 0) {
            // Only ECUs the setup has answer: a request to any other identifier finds none.
            for (const std::uint32_t ecu : m_ecus) {
                if (functional || ecu == requester)
                    answerSupported(pid, ecu);
            }
            continue;
        }
        const auto served = m_entries.find(pid);
        if (served == m_entries.end())
            continue;
        for (const Entry& entry : served->second) {
            if (functional || entry.ecu == requester)
                answerValue(pid, entry);
        }
    }
}

void SimObdResponder::answerSupported(std::uint8_t pid, std::uint32_t ecu)
{
    std::uint32_t bitmap = 0;
    for (unsigned k = 1; k < PidsPerRange; ++k) {
        const unsigned asked = pid + k;
        if (asked > 0xFF)
            break;
        const auto served = m_entries.find(static_cast<std::uint8_t>(asked));
        if (served == m_entries.end())
            continue;
        const bool byThisEcu = std::any_of(served->second.begin(), served->second.end(),
                                           [&](const Entry& e) { return e.ecu == ecu; });
        if (byThisEcu)
            bitmap |= 0x80000000u >> ((asked - 1) % 32);
    }
    if (pid < LastRangeWithSuccessor)
        bitmap |= 1;
    Message::CanFrame answer = answerFrame(ecu);
    answer.data = {SupportedAnswerLength,
                   AnswerMode,
                   pid,
                   static_cast<std::uint8_t>(bitmap >> 24),
                   static_cast<std::uint8_t>(bitmap >> 16),
                   static_cast<std::uint8_t>(bitmap >> 8),
                   static_cast<std::uint8_t>(bitmap),
                   SupportedAnswerPadding};
    queue(answer);
}

void SimObdResponder::answerValue(std::uint8_t pid, const Entry& entry)
{
    const std::uint8_t length = pidDataLength(pid);
    if (pid >= FirstUnansweredPid || length >= MaxValueLength)
        return;
    std::uint64_t payload = static_cast<std::uint64_t>(length + 2) | std::uint64_t{AnswerMode} << 8 |
                            std::uint64_t{pid} << 16;
    for (const Signal& signal : entry.signals) {
        if (SetupChannel* channel = signal.channel.get())
            signal.layout.packRaw(payload, signal.layout.rawFromValue(simulatedRawValue(*channel)));
    }
    Message::CanFrame answer = answerFrame(entry.ecu);
    for (std::size_t i = 0; i < answer.data.size(); ++i)
        answer.data[i] = static_cast<std::uint8_t>(payload >> (8 * i));
    queue(answer);
}

void SimObdResponder::queue(const Message::CanFrame& answer)
{
    if (m_count == QueueSize) {
        m_ring[m_first] = answer;
        m_first = (m_first + 1) % QueueSize;
        return;
    }
    m_ring[(m_first + m_count) % QueueSize] = answer;
    ++m_count;
}

std::vector<Message::CanFrame> SimObdResponder::takeAnswers()
{
    std::vector<Message::CanFrame> answers;
    answers.reserve(m_count);
    for (std::size_t i = 0; i < m_count; ++i)
        answers.push_back(m_ring[(m_first + i) % QueueSize]);
    m_first = 0;
    m_count = 0;
    return answers;
}
