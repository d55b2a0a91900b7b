// The single-precision member conversion over each kind of archive: the plain text archives
// write their own short fixed form, the typed document archive keeps its typed form, binary
// archives move the four bytes; reading refuses text that is no number.
#include "data/kelm_archiveconvert.h"

#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_archivexmldoc.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::ArchiveXmlDoc;
using kelm::String;

namespace {

// Comparing bits tells -0 from 0 and lets a NaN equal itself, neither of which float comparison
// does.
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// The inner block closes the element before the text is collected, and the cut at the end drops
// whatever stands ahead of it.
String savedXml(float value)
{
    ArchiveXml archive(Archive::Save);
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        kelm::serializeFloat(archive, value);
    }
    String text;
    archive.toString(text, false);
    return text.mid(text.find(L"<v"));
}

// Writes through the reference, so a caller can check what a throwing read did to its member.
// loadedXml cannot show that, since it returns nothing when the read throws.
void loadXmlInto(const String& text, float& member)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(L"<v>" + text + L"</v>");
    kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
    kelm::serializeFloat(archive, member);
}

float loadedXml(const String& text, float start)
{
    loadXmlInto(text, start);
    return start;
}

std::string savedDoc(float value)
{
    ArchiveXmlDoc archive(Archive::Save);
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        kelm::serializeFloat(archive, value);
    }
    std::string text;
    archive.toUtf8(text);
    const std::size_t start = text.find("<v");
    // Keeps the element up to and including its closing tag, whose length is the 4, so the value
    // must have been written as element text.
    return text.substr(start, text.find("</v>") + 4 - start);
}

float loadedDoc(const std::string& text, float start)
{
    ArchiveXmlDoc archive(Archive::Load);
    const std::string document = "<v>" + text + "</v>";
    archive.parse(document.data(), document.data() + document.size());
    kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
    kelm::serializeFloat(archive, start);
    return start;
}

} // namespace

TEST(ArchiveFloat, PlainTextIsFixedWithEightDecimalsTrimmed)
{
    // Worked rows: 0.1f is about 0.10000000149, which gives 0.10000000 and, once trimmed, 0.1. The
    // float nearest 1.5e-8 lies just below it, so it rounds down to one unit in the eighth place
    // and not up to two.
    struct Case { float value; const wchar_t* text; } cases[] = {
        {1.5f, L"1.5"}, {2.0f, L"2"}, {0.1f, L"0.1"}, {-0.25f, L"-0.25"}, {0.0f, L"0"},
        {100.0f, L"100"},                 // zeros before the point stay
        {1e-9f, L"0"},                     // below the eighth decimal
        {0.123456789f, L"0.12345679"}, {1.5e-8f, L"0.00000001"},   // rounded at the eighth
        {123456.78125f, L"123456.78125"},     // the float's own digits, not six significant ones
        {16777216.0f, L"16777216"},
        {std::numeric_limits<float>::infinity(), L"inf"},
        {-std::numeric_limits<float>::infinity(), L"-inf"},
        {std::numeric_limits<float>::quiet_NaN(), L"nan"},
        {-std::numeric_limits<float>::quiet_NaN(), L"nan"},   // a stream would write "-nan"
    };
    for (const auto& c : cases)
        EXPECT_EQ(savedXml(c.value), String(L"<v>") + c.text + L"</v>") << String(c.text).toUtf8();
}

// The same serializeFloat calls give other results here: whole numbers keep one decimal, and an
// empty text leaves the 7 in place, where the plain archive raises an error.
TEST(ArchiveFloat, TypedDocumentArchiveKeepsItsOwnForm)
{
    EXPECT_EQ(savedDoc(2.0f), "<v>2.0</v>");
    EXPECT_EQ(savedDoc(1.5f), "<v>1.5</v>");
    EXPECT_EQ(loadedDoc("0.25", 0.0f), 0.25f);
    // Its typed read: a blank value is a missing one, a word that is no number its error.
    EXPECT_EQ(loadedDoc("", 7.0f), 7.0f);
    EXPECT_THROW(loadedDoc("abc", 7.0f), kelm::BadStringConversion);
}

TEST(ArchiveFloat, TextReadsNumbersAndTheSpecialWords)
{
    // The start value 42 occurs in no row, so a read that did nothing would fail. A leading blank
    // and trailing letters are accepted around a number: 2.5abc reads as 2.5, which is 0x40200000.
    // The special words ignore case, and inf may carry either sign.
    struct Case { const wchar_t* text; std::uint32_t bits; } cases[] = {
        {L"1.5", 0x3FC00000}, {L"-2", 0xC0000000}, {L"0.1", 0x3DCCCCCD}, {L" 3", 0x40400000},
        {L"1e2", 0x42C80000}, {L"-0", 0x80000000}, {L"2.5abc", 0x40200000},
        {L"nan", 0x7FC00000}, {L"NaN", 0x7FC00000}, {L"inf", 0x7F800000}, {L"Inf", 0x7F800000},
        {L"+INF", 0x7F800000}, {L"-INF", 0xFF800000}, {L"-inf", 0xFF800000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(loadedXml(c.text, 42.0f)), c.bits) << String(c.text).toUtf8();
}

TEST(ArchiveFloat, TextThatIsNoNumberRaisesNamingItAndLeavesTheMember)
{
    // Just the short words count, so infinity and a signed nan are refused. 1e39 is well formed
    // but exceeds the largest float, about 3.4e38.
    for (const wchar_t* text : {L"abc", L"", L"-", L".", L"infinity", L"-nan", L"1e39"}) {
        float member = 42.0f;
        EXPECT_THROW(loadXmlInto(text, member), kelm::BadStringConversion) << String(text).toUtf8();
        // A second failing read of the same member, this time for the message, which quotes the
        // whole text even when it is empty. The 42 has to survive both.
        EXPECT_EQ(testsupport::thrownMessage([&] { loadXmlInto(text, member); }),
                  String(L"Converting: \"") + text + L"\" to type: float");
        EXPECT_EQ(member, 42.0f);
    }
}

TEST(ArchiveFloat, PlainTextRoundTripsEveryClassOfValue)
{
    // Among the values are the largest float, the smallest normal one, which is written as 0 and
    // read back as 0, and a negative zero.
    for (const float value : {0.1f, -1.0f / 3, 3.4028235e38f, 1.17549435e-38f, -0.0f, 65504.5f,
                              std::numeric_limits<float>::infinity()}) {
        const String text = savedXml(value);
        // Cuts off the 3 characters of the opening tag and the 4 of the closing one: a
        // 10-character text around 0.1 leaves 3.
        const String inner = text.mid(3, text.length() - 7);
        const float back = loadedXml(inner, 42.0f);
        // Eight decimals keep every float from 2^-4 up exactly and the smaller ones to 5e-9.
        if (std::fabs(value) >= 0.0625f || std::isinf(value))
            EXPECT_EQ(bitsOf(back), bitsOf(value)) << text.toUtf8();
        else
            EXPECT_NEAR(back, value, 5e-9) << text.toUtf8();
        // Writing the value read back must give the same text. For -0 this is also what checks the
        // sign, since the tolerance above would accept a plain 0.
        EXPECT_EQ(savedXml(back), text) << "a second trip changes the text";
    }
}

TEST(ArchiveFloat, StreamTextArchiveWritesTheSameForm)
{
    std::ostringstream out;
    {
        // The Text flag is what turns a stream archive from raw bytes to text.
        Archive archive(out, Archive::Save | Archive::Text);
        float a = 0.1f;
        float b = -std::numeric_limits<float>::infinity();
        kelm::serializeFloat(archive, a);
        kelm::serializeFloat(archive, L"ignored", b);   // no attributes here: the plain value
    }
    std::istringstream in(out.str());
    Archive archive(in, Archive::Load | Archive::Text);
    // Reading the values back as strings shows the written text itself, before any number
    // conversion.
    String a;
    String b;
    archive.read(a);
    archive.read(b);
    EXPECT_EQ(a, L"0.1");
    EXPECT_EQ(b, L"-inf");

    // A second reader over the same text now goes through serializeFloat. The named form returns
    // true although the stream stores no name, because the next plain value serves as its value.
    std::istringstream again(out.str());
    Archive reader(again, Archive::Load | Archive::Text);
    float x = 0;
    float y = 0;
    kelm::serializeFloat(reader, x);
    EXPECT_TRUE(kelm::serializeFloat(reader, L"ignored", y));
    EXPECT_EQ(x, 0.1f);
    EXPECT_EQ(bitsOf(y), 0xFF800000u);
}

TEST(ArchiveFloat, BinaryArchivesMoveTheFourBytes)
{
    // 0xFFC12345 is the sign bit, an exponent of all ones, the quiet bit and the payload 0x12345.
    // Any detour through text would lose the payload.
    const float nan = std::bit_cast<float>(std::uint32_t{0xFFC12345});   // sign and payload set
    for (const float value : {nan, -0.0f, 1.5f, std::numeric_limits<float>::denorm_min()}) {
        std::ostringstream out;
        {
            Archive archive(out, Archive::Save);
            float copy = value;
            kelm::serializeFloat(archive, copy);
            kelm::serializeFloat(archive, L"named", copy);
        }
        const std::string bytes = out.str();
        // Two floats of four bytes: the named form adds nothing for its name, so both halves must
        // be equal.
        ASSERT_EQ(bytes.size(), 8u);
        EXPECT_EQ(bytes.substr(0, 4), bytes.substr(4));
        std::istringstream in(bytes);
        Archive archive(in, Archive::Load);
        float back = 0;
        float named = 0;
        kelm::serializeFloat(archive, back);
        EXPECT_TRUE(kelm::serializeFloat(archive, L"named", named));
        EXPECT_EQ(bitsOf(back), bitsOf(value));
        EXPECT_EQ(bitsOf(named), bitsOf(value));
    }
}

TEST(ArchiveFloat, NamedValueIsOneAttribute)
{
    ArchiveXml saving(Archive::Save);
    {
        kelm::ArchiveElementScope scope(saving, saving.beginElement(L"knob"));
        float gain = 2.0f;
        float offset = -0.5f;
        kelm::serializeFloat(saving, L"gain", gain);
        kelm::serializeFloat(saving, L"offset", offset);
    }
    String xml;
    saving.toString(xml, false);
    // Attributes appear in the order of the calls. The match stops after the last value, so the
    // way the element is closed does not matter here.
    EXPECT_NE(xml.find(L"<knob gain=\"2\" offset=\"-0.5\""), String::npos) << xml.toUtf8();

    ArchiveXmlDoc doc(Archive::Save);
    {
        kelm::ArchiveElementScope scope(doc, doc.beginElement(L"knob"));
        float gain = 2.0f;
        kelm::serializeFloat(doc, L"gain", gain);
    }
    std::string docText;
    doc.toUtf8(docText);
    EXPECT_NE(docText.find("<knob gain=\"2.0\""), std::string::npos) << docText;

    ArchiveXml loading(Archive::Load);
    loading.parse(L"<knob gain=\"Inf\" bad=\"x\"/>");
    kelm::ArchiveElementScope scope(loading, loading.beginElement(L"knob"));
    float gain = 0;
    float missing = 9.0f;
    float bad = 9.0f;
    EXPECT_TRUE(kelm::serializeFloat(loading, L"gain", gain));
    EXPECT_EQ(bitsOf(gain), 0x7F800000u);
    // A missing attribute is no error: the call returns false and the member keeps its 9. An
    // attribute that is present but holds no number throws instead.
    EXPECT_FALSE(kelm::serializeFloat(loading, L"missing", missing));
    EXPECT_EQ(missing, 9.0f);
    EXPECT_THROW(kelm::serializeFloat(loading, L"bad", bad), kelm::BadStringConversion);
    EXPECT_EQ(bad, 9.0f);
    // The failed attribute was ended: the next one reads.
    EXPECT_TRUE(kelm::serializeFloat(loading, L"gain", gain));
}
