#include "comms/kelmcom_messagecheck.h"

#include "codec/kelm_crc.h"

#include <array>

namespace kelmcom {

namespace {

constexpr int SumOption = 2;
constexpr int Crc8Option = 3;
constexpr int Crc16Option = 4;

std::uint8_t sumOf(MessageBytes bytes)
{
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : bytes)
        sum = static_cast<std::uint8_t>(sum + byte);
    return sum;
}

std::uint16_t crcOf(MessageBytes bytes)
{
    return kelm::crc16(bytes.data(), bytes.size());
}

// Indexed by option.
constexpr std::array<MessageCheck, 5> Checks{nullptr, nullptr, &messageSumCheck, &messageCrc8Check, &messageCrc16Check};

} // namespace

bool messageSumCheck(MessageBytes message)
{
    if (message.empty())
        return false;
    return sumOf(message.first(message.size() - 1)) == message.back();
}

bool messageCrc8Check(MessageBytes message)
{
    if (message.empty())
        return false;
    return (crcOf(message.first(message.size() - 1)) & 0xFF) == message.back();
}

bool messageCrc16Check(MessageBytes message)
{
    if (message.size() < 2)
        return false;
    const std::size_t checked = message.size() - 2;
    const auto stored = static_cast<std::uint16_t>((message[checked] << 8) | message[checked + 1]);
    return crcOf(message.first(checked)) == stored;
}

MessageCheck messageCheckOf(int option)
{
    return option >= 0 && option < static_cast<int>(Checks.size()) ? Checks[static_cast<std::size_t>(option)] : nullptr;
}

std::size_t checkByteCount(int option)
{
    switch (option) {
    case SumOption:
    case Crc8Option:
        return 1;
    case Crc16Option:
        return 2;
    default:
        return 0;
    }
}

void appendCheckBytes(int option, std::vector<std::uint8_t>& message)
{
    switch (option) {
    case SumOption:
        message.push_back(sumOf(message));
        break;
    case Crc8Option:
        message.push_back(static_cast<std::uint8_t>(crcOf(message) & 0xFF));
        break;
    case Crc16Option: {
        const std::uint16_t crc = crcOf(message);
        message.push_back(static_cast<std::uint8_t>(crc >> 8));
        message.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        break;
    }
    default:
        break;
    }
}

} // namespace kelmcom
