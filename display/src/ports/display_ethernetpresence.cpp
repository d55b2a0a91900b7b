#include "ports/display_ethernetpresence.h"

#include <algorithm>

namespace kelm {

namespace {

constexpr std::string_view RequestTag = "DISCOVER";
constexpr std::string_view AnswerTag = "PRESENCE";
constexpr std::size_t TagSize = 8;
constexpr std::size_t IdentifierEnd = TagSize + 16;

constexpr std::size_t ModelNameAt = 24;
constexpr std::size_t ModelSuffixAt = 56;
constexpr std::size_t SerialNumberAt = 64;
constexpr std::size_t SerialTextAt = 68;
constexpr std::size_t UnreadBeforePortAt = 84;
constexpr std::size_t TcpPortAt = 90;
constexpr std::size_t UnreadAfterPortAt = 92;

static_assert(IdentifierEnd == ModelNameAt);
static_assert(UnreadAfterPortAt + 8 == PresenceAnswerSize);

bool isBlank(std::uint8_t byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view tag, std::span<const std::uint8_t> identifier)
{
    return bytes.size() >= IdentifierEnd && std::equal(tag.begin(), tag.end(), bytes.begin()) &&
           std::equal(identifier.begin(), identifier.end(), bytes.begin() + TagSize);
}

template <std::size_t N>
void copyFrom(std::span<const std::uint8_t> bytes, std::size_t at, std::array<std::uint8_t, N>& field)
{
    std::copy_n(bytes.begin() + at, N, field.begin());
}

template <std::size_t N>
void copyTo(const std::array<std::uint8_t, N>& field, PresenceAnswerBytes& bytes, std::size_t at)
{
    std::copy(field.begin(), field.end(), bytes.begin() + at);
}

template <std::size_t N>
std::array<std::uint8_t, N> textField(std::string_view text)
{
    std::array<std::uint8_t, N> field{};
    std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
    return field;
}

std::uint32_t readUInt32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::uint16_t readUInt16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::span<const std::uint8_t> fieldOf(const PresenceAnswerBytes& raw, std::size_t at, std::size_t size)
{
    return std::span<const std::uint8_t>(raw).subspan(at, size);
}

} // namespace

DiscoveryRequest discoveryRequest()
{
    DiscoveryRequest request{};
    std::copy(RequestTag.begin(), RequestTag.end(), request.begin());
    std::copy(RequestIdentifier.begin(), RequestIdentifier.end(), request.begin() + TagSize);
    return request;
}

bool isDiscoveryRequest(std::span<const std::uint8_t> datagram)
{
    return startsWith(datagram, RequestTag, RequestIdentifier);
}

std::optional<PresenceAnswer> PresenceAnswer::parse(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < PresenceAnswerSize || !startsWith(datagram, AnswerTag, AnswerIdentifier))
        return std::nullopt;
    PresenceAnswer answer;
    copyFrom(datagram, ModelNameAt, answer.modelName);
    copyFrom(datagram, ModelSuffixAt, answer.modelSuffix);
    answer.serialNumber = readUInt32(datagram, SerialNumberAt);
    copyFrom(datagram, SerialTextAt, answer.serialText);
    copyFrom(datagram, UnreadBeforePortAt, answer.unreadBeforePort);
    answer.tcpPort = readUInt16(datagram, TcpPortAt);
    copyFrom(datagram, UnreadAfterPortAt, answer.unreadAfterPort);
    return answer;
}

PresenceAnswer PresenceAnswer::fromTexts(std::string_view modelName, std::string_view modelSuffix,
                                         std::uint32_t serialNumber, std::string_view serialText,
                                         std::uint16_t tcpPort)
{
    PresenceAnswer answer;
    answer.modelName = textField<32>(modelName);
    answer.modelSuffix = textField<8>(modelSuffix);
    answer.serialNumber = serialNumber;
    answer.serialText = textField<16>(serialText);
    answer.tcpPort = tcpPort;
    return answer;
}

PresenceAnswerBytes PresenceAnswer::bytes() const
{
    PresenceAnswerBytes bytes{};
    std::copy(AnswerTag.begin(), AnswerTag.end(), bytes.begin());
    std::copy(AnswerIdentifier.begin(), AnswerIdentifier.end(), bytes.begin() + TagSize);
    copyTo(modelName, bytes, ModelNameAt);
    copyTo(modelSuffix, bytes, ModelSuffixAt);
    for (int i = 0; i < 4; ++i)
        bytes[SerialNumberAt + i] = static_cast<std::uint8_t>(serialNumber >> (8 * i));
    copyTo(serialText, bytes, SerialTextAt);
    copyTo(unreadBeforePort, bytes, UnreadBeforePortAt);
    bytes[TcpPortAt] = static_cast<std::uint8_t>(tcpPort);
    bytes[TcpPortAt + 1] = static_cast<std::uint8_t>(tcpPort >> 8);
    copyTo(unreadAfterPort, bytes, UnreadAfterPortAt);
    return bytes;
}

std::string presenceFieldText(std::span<const std::uint8_t> field)
{
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    const auto first = std::find_if_not(field.begin(), end, isBlank);
    auto last = end;
    while (last != first && isBlank(*(last - 1)))
        --last;
    return std::string(first, last);
}

std::string EthernetPresenceInfo::modelName() const
{
    return presenceFieldText(fieldOf(raw, ModelNameAt, 32));
}

std::string EthernetPresenceInfo::modelSuffix() const
{
    return presenceFieldText(fieldOf(raw, ModelSuffixAt, 8));
}

std::uint32_t EthernetPresenceInfo::serialNumber() const
{
    return readUInt32(raw, SerialNumberAt);
}

std::string EthernetPresenceInfo::serialText() const
{
    std::string text = presenceFieldText(fieldOf(raw, SerialTextAt, 16));
    return text.empty() ? std::to_string(serialNumber()) : text;
}

std::uint16_t EthernetPresenceInfo::tcpPort() const
{
    return readUInt16(raw, TcpPortAt);
}

String EthernetPresenceInfo::displayText() const
{
    return String(L"%0 %1, #%2 on %3")
        .argUtf8(modelName())
        .argUtf8(modelSuffix())
        .argUtf8(serialText())
        .argUtf8(addressText);
}

bool EthernetPresenceInfo::operator==(const EthernetPresenceInfo& other) const
{
    return raw == other.raw && addressText == other.addressText && senderPort == other.senderPort;
}

} // namespace kelm
