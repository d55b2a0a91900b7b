// Discovery answers as any sender may send them: a datagram of any length is dropped or
// becomes a presence record whose texts hold no NUL, are trimmed and fit their fields, and
// whose description is valid UTF-8 made of exactly those texts. An accepted answer's bytes
// rebuilt from its fields give an equal record, and its texts written by the display side's
// writer read back the same. The address text is parsed as the TCP port parses it.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "ports/display_displayporttcp.h"
#include "ports/display_ethernetpresence.h"
#include "ports/display_socket.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr std::uint8_t Head[24] = {'P',  'R',  'E',  'S',  'E',  'N',  'C',  'E',  0x82, 0x9B, 0x6E, 0xD5,
                                   0xA0, 0xB1, 0x4A, 0xE6, 0xB8, 0x26, 0xB7, 0x98, 0xAF, 0xFB, 0x58, 0x83};

bool isBlank(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

void checkField(const std::string& text, std::size_t width, const char* name)
{
    FUZZ_CHECK(text.size() <= width, std::string(name) + " is wider than its field: " + fuzz::hex(text));
    FUZZ_CHECK(text.find('\0') == std::string::npos, std::string(name) + " holds a NUL: " + fuzz::hex(text));
    FUZZ_CHECK(text.empty() || (!isBlank(text.front()) && !isBlank(text.back())),
               std::string(name) + " is not trimmed: " + fuzz::hex(text));
}

// Four decimal parts of one to three digits, each below 256, and nothing else.
bool isDottedAddress(const std::string& text)
{
    std::size_t parts = 0;
    std::size_t at = 0;
    while (true) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255)
            return false;
        if (++parts == 4)
            return at == text.size();
        if (at >= text.size() || text[at++] != '.')
            return false;
    }
}

void checkAddress(const std::string& text)
{
    const std::uint32_t address = Display::parseDisplayAddress(text);
    if (address != 0)
        FUZZ_CHECK(isDottedAddress(text), "a text that is no address was read as one: " + fuzz::hex(text));
    else
        FUZZ_CHECK(!isDottedAddress(text) || text.find_first_not_of("0.") == std::string::npos,
                   "an address text was refused: " + fuzz::hex(text));
    // The address's own text reads back as the address.
    FUZZ_CHECK(Display::parseDisplayAddress(kelm::ipv4AddressText(address)) == address,
               "the text of an address reads back as another: " + kelm::ipv4AddressText(address));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    auto answer = [](const char* model, const char* suffix, std::uint32_t serial, const char* serialText,
                     std::uint16_t port, const char* address) {
        const kelm::PresenceAnswerBytes bytes =
            kelm::PresenceAnswer::fromTexts(model, suffix, serial, serialText, port).bytes();
        fuzz::Bytes seed{static_cast<std::uint8_t>(std::string(address).size())};
        seed.insert(seed.end(), address, address + std::string(address).size());
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        return seed;
    };
    fuzz::Bytes longAnswer = answer("PX2-35", "02x00", 77, " Pit car ", 40000, "192.168.1.20");
    longAnswer.resize(1024, 0xAB);
    fuzz::Bytes shortAnswer = answer("PX4-68", "01X00", 1234, "", 5000, "127.0.0.1");
    shortAnswer.pop_back();
    return {answer("PX4-68", "01X00", 1234, "", 5000, "127.0.0.1"),
            answer("  Caf\xC3\xA9 \xFF", "%1", 0, "\t", 1, "10.1.1.256"),
            longAnswer,
            shortAnswer,
            fuzz::Bytes{3, '1', '.', '2', 'D', 'I', 'S', 'C', 'O', 'V', 'E', 'R'}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::string addressText = input.text(24);
    const std::span<const std::uint8_t> datagram = input.rest();
    checkAddress(addressText);

    const std::optional<kelm::PresenceAnswer> answer = kelm::PresenceAnswer::parse(datagram);
    const bool wellFormed = datagram.size() >= kelm::PresenceAnswerSize && std::equal(Head, Head + 24, datagram.begin());
    FUZZ_CHECK(answer.has_value() == wellFormed, "accepted or refused against the layout: " + fuzz::hex(datagram));
    if (!answer)
        return 0;

    kelm::EthernetPresenceInfo info;
    std::copy_n(datagram.begin(), kelm::PresenceAnswerSize, info.raw.begin());
    info.addressText = addressText;
    info.senderPort = 37372;

    // The fields rebuild the very bytes.
    kelm::EthernetPresenceInfo rebuilt = info;
    rebuilt.raw = answer->bytes();
    rebuilt.receivedMs = 99;
    FUZZ_CHECK(rebuilt == info, "the answer rebuilt from its fields differs: " + fuzz::hex(datagram));

    const std::string model = info.modelName();
    const std::string suffix = info.modelSuffix();
    const std::string serialField = kelm::presenceFieldText(std::span(info.raw).subspan(68, 16));
    const std::string serial = info.serialText();
    checkField(model, 32, "the model name");
    checkField(suffix, 8, "the model suffix");
    checkField(serialField, 16, "the serial text");
    FUZZ_CHECK(serial == (serialField.empty() ? std::to_string(info.serialNumber()) : serialField),
               "the serial text is neither the field nor the number: " + fuzz::hex(serial));
    FUZZ_CHECK(info.tcpPort() == (datagram[90] | datagram[91] << 8), "the TCP port is not bytes 90-91");

    const kelm::String description = info.displayText();
    const std::string utf8 = description.toUtf8();
    FUZZ_CHECK(fuzz::strictUtf8(utf8).has_value(), "the description is no valid UTF-8: " + fuzz::hex(utf8));
    const kelm::String want = kelm::String::fromUtf8(model) + L" " + kelm::String::fromUtf8(suffix) + L", #" +
                              kelm::String::fromUtf8(serial) + L" on " + kelm::String::fromUtf8(addressText);
    FUZZ_CHECK(description == want, "the description is not its four texts: " + utf8);

    // The writer of the display side: the texts it writes read back as they were.
    const kelm::PresenceAnswer written =
        kelm::PresenceAnswer::fromTexts(model, suffix, info.serialNumber(), serialField, info.tcpPort());
    kelm::EthernetPresenceInfo again = info;
    again.raw = written.bytes();
    FUZZ_CHECK(again.modelName() == model && again.modelSuffix() == suffix && again.serialText() == serial &&
                   again.tcpPort() == info.tcpPort(),
               "texts written by the writer read back as others: " + fuzz::hex(datagram));
    return 0;
}
