// The discovery datagrams byte by byte, and the texts of a presence record.

#include "ports/display_ethernetpresence.h"

#include "base/kelm_stringarg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kelm::EthernetPresenceInfo;
using kelm::PresenceAnswer;

// 24 bytes: a tag of 8 letters and an identifier of 16 bytes. A datagram has to begin with both to
// count as an answer.
const std::vector<std::uint8_t> AnswerHead = [] {
    std::vector<std::uint8_t> head = {'P', 'R', 'E', 'S', 'E', 'N', 'C', 'E'};
    for (const int byte : {0x82, 0x9B, 0x6E, 0xD5, 0xA0, 0xB1, 0x4A, 0xE6, 0xB8, 0x26, 0xB7, 0x98, 0xAF, 0xFB, 0x58, 0x83})
        head.push_back(static_cast<std::uint8_t>(byte));
    return head;
}();

// An answer laid out by hand: each field written at its offset.
std::vector<std::uint8_t> handMadeAnswer(const std::string& model, const std::string& suffix, std::uint32_t serial,
                                         const std::string& serialText, std::uint16_t port, std::size_t size = 100)
{
    // The fields by offset: head 0, model 24 (32 bytes), suffix 56 (8), serial number 64 (4),
    // serial text 68 (16), unread 84 (6), port 90 (2), unread 92 (8), 100 in all. Nothing is cut
    // here: a text longer than its field would run into the next one, and size must be at least
    // 92.
    std::vector<std::uint8_t> bytes(size, 0);
    std::copy(AnswerHead.begin(), AnswerHead.end(), bytes.begin());
    std::copy(model.begin(), model.end(), bytes.begin() + 24);
    std::copy(suffix.begin(), suffix.end(), bytes.begin() + 56);
    // Lowest byte first: 0x04030201 is stored as 01 02 03 04, and the port 0xBEEF below as EF BE.
    for (int i = 0; i < 4; ++i)
        bytes[64 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
    std::copy(serialText.begin(), serialText.end(), bytes.begin() + 68);
    bytes[90] = static_cast<std::uint8_t>(port);
    bytes[91] = static_cast<std::uint8_t>(port >> 8);
    return bytes;
}

EthernetPresenceInfo infoOf(const std::vector<std::uint8_t>& bytes, const std::string& address = "127.0.0.1")
{
    EthernetPresenceInfo info;
    // Takes exactly 100 bytes, so a shorter vector must not be passed; what a longer one holds
    // beyond them is ignored.
    std::copy_n(bytes.begin(), 100, info.raw.begin());
    info.addressText = address;
    info.senderPort = 37372;
    return info;
}

TEST(DiscoveryDatagrams, TheRequestIsTheTagAndItsIdentifier)
{
    const std::vector<std::uint8_t> want = {'D',  'I',  'S',  'C',  'O',  'V',  'E',  'R',  0xE0, 0x25, 0x75, 0xA2,
                                            0x57, 0xB5, 0x4F, 0x03, 0x9F, 0xF5, 0xB0, 0xF3, 0x97, 0x1F, 0x6E, 0x68};
    const kelm::DiscoveryRequest request = kelm::discoveryRequest();

    EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()), want);
    EXPECT_TRUE(kelm::isDiscoveryRequest(want));
    std::vector<std::uint8_t> longer = want;
    longer.push_back(0);
    // Bytes after the first 24 are tolerated, but one byte less is refused, so the length is a
    // minimum and not an exact match.
    EXPECT_TRUE(kelm::isDiscoveryRequest(longer));
    EXPECT_FALSE(kelm::isDiscoveryRequest(std::span(want).first(23)));
    std::vector<std::uint8_t> otherIdentifier = want;
    // Changes a bit of the last byte, which shows that the identifier is compared to its end.
    otherIdentifier[23] ^= 1;
    EXPECT_FALSE(kelm::isDiscoveryRequest(otherIdentifier));
    EXPECT_FALSE(kelm::isDiscoveryRequest(AnswerHead));
}

TEST(DiscoveryDatagrams, AnAnswerIsReadFieldByFieldAndWrittenBackTheSame)
{
    // The bytes of the serial number and of the port all differ, so a swapped order could not go
    // unnoticed.
    std::vector<std::uint8_t> bytes = handMadeAnswer("PX4-68", "01X00", 0x04030201, "SN-77", 0xBEEF);
    for (std::size_t i = 84; i < 90; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    // These bytes depend on their position, so a shifted copy shows. The cast wraps: 0xB0 + 99 is
    // 275 and is stored as 19.
    for (std::size_t i = 92; i < 100; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xB0 + i);

    const std::optional<PresenceAnswer> answer = PresenceAnswer::parse(bytes);

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->serialNumber, 0x04030201u);
    EXPECT_EQ(answer->tcpPort, 0xBEEF);
    EXPECT_EQ(answer->modelName[0], 'P');
    EXPECT_EQ(answer->serialText[4], '7');
    EXPECT_EQ(answer->unreadBeforePort[0], static_cast<std::uint8_t>(0xA0 + 84));
    EXPECT_EQ(answer->unreadAfterPort[7], static_cast<std::uint8_t>(0xB0 + 99));
    // Writing returns the unread bytes as well, so an answer passes through parse and bytes
    // without loss.
    const kelm::PresenceAnswerBytes written = answer->bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), bytes);

    const EthernetPresenceInfo info = infoOf(bytes);
    EXPECT_EQ(info.serialNumber(), 0x04030201u);
    EXPECT_EQ(info.tcpPort(), 0xBEEF);
}

TEST(DiscoveryDatagrams, OnlyFullAnswersWithTheTagAndIdentifierAreRead)
{
    // 1024 bytes with a valid answer in the first 100: the rest does not disturb the parsing,
    // while 99 bytes are too few.
    const std::vector<std::uint8_t> full = handMadeAnswer("PX4", "A", 1, "", 2, 1024);
    EXPECT_TRUE(PresenceAnswer::parse(full));
    EXPECT_TRUE(PresenceAnswer::parse(std::span(full).first(100)));
    EXPECT_FALSE(PresenceAnswer::parse(std::span(full).first(99)));
    EXPECT_FALSE(PresenceAnswer::parse({}));

    std::vector<std::uint8_t> otherIdentifier = full;
    // Byte 8 is the first of the identifier, directly behind the tag.
    otherIdentifier[8] ^= 0x80;
    EXPECT_FALSE(PresenceAnswer::parse(otherIdentifier));
    std::vector<std::uint8_t> otherTag = full;
    otherTag[0] = 'p';
    EXPECT_FALSE(PresenceAnswer::parse(otherTag));
}

TEST(DiscoveryDatagrams, TextsAreWrittenIntoTheirFieldsAndCutToTheirWidth)
{
    const PresenceAnswer answer =
        PresenceAnswer::fromTexts(std::string(40, 'M'), "SUFFIX-TOO-LONG", 77, "0123456789ABCDEFGH", 4000);
    const kelm::PresenceAnswerBytes bytes = answer.bytes();
    const EthernetPresenceInfo info = infoOf(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    // 40 letters are cut to 32, the suffix of 15 characters to 8 and the serial text of 18 to 16.
    // A cut text fills its field without a closing NUL, so a reader must stop at the width of the
    // field.
    EXPECT_EQ(info.modelName(), std::string(32, 'M'));
    EXPECT_EQ(info.modelSuffix(), "SUFFIX-T");
    EXPECT_EQ(info.serialText(), "0123456789ABCDEF");
    // Number and port lie next to the cut texts; their right values show that no text ran over
    // into them.
    EXPECT_EQ(info.serialNumber(), 77u);
    EXPECT_EQ(info.tcpPort(), 4000);
    EXPECT_TRUE(PresenceAnswer::parse(bytes));
}

TEST(PresenceTexts, FieldsEndAtTheirFirstNulWithoutBlanksAtEitherEnd)
{
    struct Case
    {
        // Built with an explicit length, because a plain literal would end at its first NUL and
        // lose what stands behind it.
        std::string field;
        std::string want;
    } const cases[] = {
        {std::string("PX4-68\0\0", 8), "PX4-68"},
        {std::string("  PX4 68 \t\0junk", 16), "PX4 68"},
        {std::string("\0PX4", 4), ""},
        {std::string(" \r\n\v\f", 5), ""},
        {std::string("\xC3\xA9t\xC3\xA9 \0", 7), "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> field(c.field.begin(), c.field.end());
        EXPECT_EQ(kelm::presenceFieldText(field), c.want) << c.field;
    }
    // A model field without any NUL uses all 32 bytes.
    const EthernetPresenceInfo full = infoOf(handMadeAnswer(std::string(32, 'Q'), "", 0, "", 0));
    EXPECT_EQ(full.modelName(), std::string(32, 'Q'));
}

TEST(PresenceTexts, TheSerialTextReplacesTheNumberUnlessItIsBlank)
{
    EXPECT_EQ(infoOf(handMadeAnswer("PX4", "A", 1234, "", 0)).serialText(), "1234");
    EXPECT_EQ(infoOf(handMadeAnswer("PX4", "A", 1234, "      ", 0)).serialText(), "1234");
    // The text ends at its leading NUL, so it counts as blank and the XYZ behind it is ignored.
    EXPECT_EQ(infoOf(handMadeAnswer("PX4", "A", 1234, std::string("\0XYZ", 4), 0)).serialText(), "1234");
    EXPECT_EQ(infoOf(handMadeAnswer("PX4", "A", 0, "", 0)).serialText(), "0");
    // The largest 32-bit value has to be printed unsigned; as a signed number it would read -1.
    EXPECT_EQ(infoOf(handMadeAnswer("PX4", "A", 4294967295u, "", 0)).serialText(), "4294967295");
    EXPECT_EQ(infoOf(handMadeAnswer("PX4", "A", 1234, " Pit car ", 0)).serialText(), "Pit car");
}

TEST(PresenceTexts, TheDescriptionNamesModelSuffixSerialAndAddress)
{
    // The answer of the simulated Ethernet display.
    const EthernetPresenceInfo simulated = infoOf(handMadeAnswer("PX4-68", "01X00", 1234, "", 5000));
    EXPECT_EQ(simulated.displayText(), L"PX4-68 01X00, #1234 on 127.0.0.1");

    // Placeholders inside the texts stay as they are.
    EXPECT_EQ(infoOf(handMadeAnswer("%1", "%0", 7, "%3", 0), "%2").displayText(), L"%1 %0, #%3 on %2");
    // Each part is decoded from UTF-8; invalid bytes become U+FFFD.
    EXPECT_EQ(infoOf(handMadeAnswer("Caf\xC3\xA9", "\xFF", 7, "", 0), "10.0.0.9").displayText(),
              L"Caf\u00e9 \ufffd, #7 on 10.0.0.9");

    // Not passed through the text hook.
    kelm::textHookInstance().install(nullptr, [](void*, const kelm::String& text) -> kelm::String { return L"de:" + text; });
    // The text is made while the hook is installed, and the hook goes before anything is checked.
    // It is shared by the whole process, so left in place it would reach into later tests.
    const kelm::String hooked = simulated.displayText();
    kelm::textHookInstance().remove();
    EXPECT_EQ(hooked, L"PX4-68 01X00, #1234 on 127.0.0.1");
}

TEST(PresenceTexts, RecordsAreEqualByAnswerAddressAndPortButNotByTime)
{
    const EthernetPresenceInfo first = infoOf(handMadeAnswer("PX4", "A", 1, "", 2));
    EthernetPresenceInfo later = first;
    // A display that announces itself again a minute later is still the same record.
    later.receivedMs = first.receivedMs + 60000;
    EXPECT_EQ(first, later);

    EthernetPresenceInfo otherAddress = first;
    otherAddress.addressText = "127.0.0.2";
    EXPECT_FALSE(first == otherAddress);
    EthernetPresenceInfo otherPort = first;
    otherPort.senderPort = 1;
    EXPECT_FALSE(first == otherPort);
    EthernetPresenceInfo otherByte = first;
    // The last byte belongs to a part of the answer that is kept but not interpreted, and it still
    // counts for equality.
    otherByte.raw[99] = 1;
    EXPECT_FALSE(first == otherByte);
}

} // namespace
