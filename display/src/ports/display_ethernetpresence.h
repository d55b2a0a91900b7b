// The datagrams of Ethernet display discovery, on UDP port 37372, and the record one answer
// becomes. A search broadcasts the 24-byte request; each display answers with at least 100
// bytes, of which the first 100 count. Numbers are little-endian; texts are fixed-width
// narrow fields padded with NUL bytes, read up to their first NUL without white space at
// either end.
//
//   request                         answer
//   0-7    "DISCOVER"               0-7    "PRESENCE"
//   8-23   RequestIdentifier        8-23   AnswerIdentifier
//                                   24-55  model name (32)
//                                   56-63  model suffix (8)
//                                   64-67  serial number, uint32
//                                   68-83  serial text (16); replaces the number when not empty
//                                   84-89  (not read)
//                                   90-91  TCP port of the display's command stream, uint16
//                                   92-99  (not read)
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelm {

inline constexpr std::uint16_t DiscoveryPort = 37372;
inline constexpr std::size_t DiscoveryRequestSize = 24;
inline constexpr std::size_t PresenceAnswerSize = 100;

using DiscoveryRequest = std::array<std::uint8_t, DiscoveryRequestSize>;
using PresenceAnswerBytes = std::array<std::uint8_t, PresenceAnswerSize>;

inline constexpr std::array<std::uint8_t, 16> RequestIdentifier = {
    0xE0, 0x25, 0x75, 0xA2, 0x57, 0xB5, 0x4F, 0x03, 0x9F, 0xF5, 0xB0, 0xF3, 0x97, 0x1F, 0x6E, 0x68};
inline constexpr std::array<std::uint8_t, 16> AnswerIdentifier = {
    0x82, 0x9B, 0x6E, 0xD5, 0xA0, 0xB1, 0x4A, 0xE6, 0xB8, 0x26, 0xB7, 0x98, 0xAF, 0xFB, 0x58, 0x83};

// The request a search broadcasts.
DiscoveryRequest discoveryRequest();
// Whether a datagram begins with the request (what a display answers).
bool isDiscoveryRequest(std::span<const std::uint8_t> datagram);

// The fields of one answer, byte for byte: parse() and bytes() are each other's inverse on
// every accepted answer.
struct PresenceAnswer
{
    std::array<std::uint8_t, 32> modelName{};
    std::array<std::uint8_t, 8> modelSuffix{};
    std::uint32_t serialNumber = 0;
    std::array<std::uint8_t, 16> serialText{};
    std::array<std::uint8_t, 6> unreadBeforePort{};
    std::uint16_t tcpPort = 0;
    std::array<std::uint8_t, 8> unreadAfterPort{};

    // Nothing for a datagram shorter than 100 bytes or without the tag and identifier.
    static std::optional<PresenceAnswer> parse(std::span<const std::uint8_t> datagram);
    // The answer a display with these texts sends (texts longer than their field are cut,
    // the unread bytes zero).
    static PresenceAnswer fromTexts(std::string_view modelName, std::string_view modelSuffix,
                                    std::uint32_t serialNumber, std::string_view serialText, std::uint16_t tcpPort);

    PresenceAnswerBytes bytes() const;
};

// A fixed-width text field: up to its first NUL, without white space at either end.
std::string presenceFieldText(std::span<const std::uint8_t> field);

// One answer as received.
struct EthernetPresenceInfo
{
    PresenceAnswerBytes raw{};   // the answer's first 100 bytes
    std::string addressText;     // the sender's IPv4 address, "a.b.c.d"
    std::uint16_t senderPort = 0;   // the UDP port it came from
    std::uint64_t receivedMs = 0;   // milliseconds since the service began

    // The model name, as the display catalogue names the model.
    std::string modelName() const;
    std::string modelSuffix() const;
    std::uint32_t serialNumber() const;
    // The serial text when it is not empty, else the serial number in decimal.
    std::string serialText() const;
    // The port of the display's command stream.
    std::uint16_t tcpPort() const;
    // "<model> <suffix>, #<serial> on <address>", each part decoded from UTF-8 (invalid bytes
    // as U+FFFD) and not translated: log lines and device descriptions.
    String displayText() const;

    // The answer and its sender; the time is not compared.
    bool operator==(const EthernetPresenceInfo& other) const;
};

} // namespace kelm
