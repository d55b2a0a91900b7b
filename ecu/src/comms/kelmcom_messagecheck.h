// The check bytes that ECU protocol requests carry and responses end with, chosen by the
// protocol option: 2 the additive sum, 3 the low byte of the CRC-16, 4 the whole CRC-16 high
// byte first (CRC-16/CCITT-FALSE); 0, 1 and anything above 4 carry none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelmcom {

using MessageBytes = std::span<const std::uint8_t>;

// Each checks the last one or two bytes of the message against the bytes before them; a
// message shorter than its check bytes fails.
bool messageSumCheck(MessageBytes message);
bool messageCrc8Check(MessageBytes message);
bool messageCrc16Check(MessageBytes message);

using MessageCheck = bool (*)(MessageBytes message);

// The check of a protocol option; null for an option without check bytes.
MessageCheck messageCheckOf(int option);
// How many check bytes the option appends: 0, 1 or 2.
std::size_t checkByteCount(int option);
// Appends the option's check bytes over everything already in the message.
void appendCheckBytes(int option, std::vector<std::uint8_t>& message);

} // namespace kelmcom
