/*
 * Pins down the text, bit patterns and errors of kelm::serializeFloat in plain XML, typed
 * document, stream text and binary archives. Small helpers write or read one float through a fresh
 * archive, and a shared table of expected texts is run both under the usual locale and under a
 * German one. Results are compared by bits where ordinary equality would hide a difference, as
 * with NaN and negative zero. Tests of failing reads call serializeFloat on a local member, so
 * they can also check that the member was left alone.
 */
#include "data/kelm_archiveconvert.h"

#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_archivexmldoc.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::ArchiveXmlDoc;
using kelm::String;

namespace {

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }
// The inverse of bitsOf, for values that no literal can spell, such as a NaN with a chosen
// payload.
float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A German process locale for the duration of a test: a comma decimal point in every stream
// and printf that does not fix its own locale. Restored afterwards, whatever the test did.
class GermanLocale
{
public:
    // Default construction of std::locale copies the current global locale, which the destructor
    // needs later.
    GermanLocale() : m_previous(std::locale())
    {
        // A null locale argument asks for the current name without changing anything. The returned
        // pointer may be overwritten by a later setlocale call, so the name is copied into a
        // string before the switch.
        const char* cPrevious = std::setlocale(LC_ALL, nullptr);
        m_cPrevious = cPrevious != nullptr ? cPrevious : "C";
        try {
            // Making a named locale global also sets the C locale, so both printf and newly made
            // streams are affected. The constructor of std::locale throws runtime_error when the
            // system lacks the name; the process then stays as it was and m_active stays false.
            std::locale::global(std::locale("de_DE.utf8"));
            m_active = true;
        } catch (const std::runtime_error&) {
            m_active = false;
        }
    }
    // A copy would restore the locale a second time, at the end of its own lifetime.
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;
    ~GermanLocale()
    {
        // The C locale is restored last because setting the global C++ locale can change it too;
        // the saved name has the final word.
        std::locale::global(m_previous);
        std::setlocale(LC_ALL, m_cPrevious.c_str());
    }

    // Has to be checked before relying on the comma: when it is false, the test would merely run
    // under the locale that was already in force.
    bool active() const { return m_active; }

private:
    std::locale m_previous;
    std::string m_cPrevious;
    bool m_active = false;
};

// <v>text</v> as the plain XML archive writes a float member.
String plainText(float value)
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

// Reads from an element nested in a root. The scopes end in reverse order of declaration, so v is
// closed before r, and both before the archive goes. start is a copy, returned with whatever the
// read left in it.
float plainRead(const String& text, float start)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(String(L"<r><v>") + text + L"</v></r>");
    kelm::ArchiveElementScope root(archive, archive.beginElement(L"r"));
    kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
    kelm::serializeFloat(archive, start);
    return start;
}

std::string typedBody(float value)
{
    ArchiveXmlDoc archive(Archive::Save);
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        kelm::serializeFloat(archive, value);
    }
    std::string text;
    archive.toUtf8(text);
    text = text.substr(text.find("<v"));
    // The document may end in line breaks, which would spoil an exact comparison.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

float typedRead(const std::string& text)
{
    const std::string xml = "<r><v>" + text + "</v></r>";
    ArchiveXmlDoc archive(Archive::Load);
    archive.parse(xml.data(), xml.data() + xml.size());
    kelm::ArchiveElementScope root(archive, archive.beginElement(L"r"));
    kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
    // A start value that no caller expects, so a read that leaves it untouched is noticed.
    float value = -1;
    kelm::serializeFloat(archive, value);
    return value;
}

// One row of the table shared by the default-locale and German-locale tests, so both demand
// identical text.
struct TextCase
{
    float value;
    const wchar_t* text;
};

// Fixed notation with eight decimals, then trailing zeros, then a trailing point, removed.
// The rows a trim or a precision slip would break: whole numbers keep their own zeros, eight
// decimals and not six significant digits, values too small for eight decimals become "0".
const TextCase PlainCases[] = {
    {1.5f, L"1.5"},
    {2.0f, L"2"},
    {0.1f, L"0.1"},
    {100.0f, L"100"},
    {1000000.0f, L"1000000"},
    {-2.5f, L"-2.5"},
    {0.3f, L"0.30000001"},
    {1.1f, L"1.10000002"},
    {123.456f, L"123.45600128"},
    {16777216.0f, L"16777216"},
    {1e-8f, L"0.00000001"},
    {1e-9f, L"0"},
    {std::numeric_limits<float>::denorm_min(), L"0"},
    {1e20f, L"100000002004087734272"},
    {std::numeric_limits<float>::max(), L"340282346638528859811704183484516925440"},
    {-0.0f, L"-0"},
    {-1e-9f, L"-0"},
};

} // namespace

TEST(ArchiveFloatRules, PlainTextIsFixedWithEightDecimalsTrimmed)
{
    // Two rows traced: 0.3f is about 0.3000000119, so eight decimals give 0.30000001 with nothing
    // to trim. -1e-9f becomes -0.00000000, loses its zeros and then the point, and keeps the sign
    // as -0.
    for (const TextCase& c : PlainCases)
        EXPECT_EQ(plainText(c.value), String(L"<v>") + c.text + L"</v>") << c.text;
}

TEST(ArchiveFloatRules, PlainTextKeepsTheClassicPointUnderAGermanLocale)
{
    // Must exist before the archives and streams of this test are made, since a standard stream
    // takes the global locale at its construction. Its destructor also runs when the test is
    // skipped or an assertion returns early.
    const GermanLocale german;
    if (!german.active())
        GTEST_SKIP() << "no German locale installed";
    std::wostringstream probe;
    probe << 1.5;
    // Without this check a locale that loads but still uses a point would let the rest pass
    // without proving anything.
    ASSERT_EQ(probe.str(), L"1,5");   // the locale really is in force

    for (const TextCase& c : PlainCases)
        EXPECT_EQ(plainText(c.value), String(L"<v>") + c.text + L"</v>") << c.text;
    // Reading has to ignore the locale as well: a parser expecting a comma would stop at the point
    // and turn 1.5 into 1.
    EXPECT_EQ(plainRead(L"1.5", 0), 1.5f);
    EXPECT_EQ(plainRead(L"-0.25", 0), -0.25f);
    EXPECT_EQ(typedBody(2.0f), "<v>2.0</v>");
    EXPECT_EQ(typedRead("2.5"), 2.5f);
}

TEST(ArchiveFloatRules, PlainTextReadsBackEveryWrittenValue)
{
    const float values[] = {
        1.5f, 0.1f, 0.3f, -2.5f, 1e20f, 16777216.0f, 123.456f, std::numeric_limits<float>::max(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    };
    for (const float value : values) {
        const String xml = plainText(value);
        // The opening tag has 3 characters and the closing one 4, so length - 7 characters from
        // position 3 are the number alone.
        const String inner = xml.mid(3, xml.length() - 7);
        // Plain equality suffices for these values, the infinities included. NaN and negative zero
        // follow separately, because NaN equals nothing and -0 equals 0.
        EXPECT_EQ(plainRead(inner, 0), value) << inner.toUtf8();
    }
    const String nanXml = plainText(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(plainRead(nanXml.mid(3, nanXml.length() - 7), 0))) << nanXml.toUtf8();
    const String negativeZero = plainText(-0.0f);
    // The start value 1 rules out an untouched member, and the bits rule out a positive zero.
    EXPECT_EQ(bitsOf(plainRead(negativeZero.mid(3, negativeZero.length() - 7), 1)), 0x80000000u);
}

TEST(ArchiveFloatRules, PlainTextReadsNumbersAndTheSpecialWordsByTheirBits)
{
    // Reading is not bound to the eight decimals of writing: 1e-9 comes back in full, although the
    // same value would be written as 0. The words for NaN all give the one pattern 0x7FC00000.
    struct Case
    {
        const wchar_t* text;
        std::uint32_t bits;
    } cases[] = {
        {L"1.5", bitsOf(1.5f)},
        {L"0.1", bitsOf(0.1f)},
        {L"2", bitsOf(2.0f)},
        {L"-0", 0x80000000u},
        {L"1e20", bitsOf(1e20f)},
        {L"1e-9", bitsOf(1e-9f)},
        {L"3.4028235e38", bitsOf(std::numeric_limits<float>::max())},
        {L"nan", 0x7FC00000u},
        {L"NaN", 0x7FC00000u},
        {L"NAN", 0x7FC00000u},
        {L"inf", 0x7F800000u},
        {L"Inf", 0x7F800000u},
        {L"+inf", 0x7F800000u},
        {L"+INF", 0x7F800000u},
        {L"-inf", 0xFF800000u},
        {L"-INF", 0xFF800000u},
        {L"-Inf", 0xFF800000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsOf(plainRead(c.text, 42)), c.bits) << String(c.text).toUtf8();
}

TEST(ArchiveFloatRules, TextThatIsNoNumberRaisesTheConversionErrorNamingIt)
{
    // Out of a float's range the stream fails too: no clamped infinity comes back silently.
    const wchar_t* texts[] = {L"abc", L"", L"-", L".", L"e5", L"infinity", L"nanx", L"in f", L"1e39", L"x1"};
    // The read is made by hand instead of through plainRead, so that value stays visible after the
    // throw and the error's message can be kept for the checks below.
    for (const wchar_t* text : texts) {
        float value = 42;
        ArchiveXml archive(Archive::Load);
        archive.parse(String(L"<r><v>") + text + L"</v></r>");
        kelm::ArchiveElementScope root(archive, archive.beginElement(L"r"));
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        String message;
        try {
            kelm::serializeFloat(archive, value);
            // Reached only when the read did not throw. The message then stays empty, so the check
            // below fails as well.
            ADD_FAILURE() << "no error for \"" << String(text).toUtf8() << "\"";
        } catch (const kelm::BadStringConversion& e) {
            message = e.message();
        }
        // Looks just for the offending text in quotes, so the wording around it may change without
        // breaking this test.
        EXPECT_NE(message.find(String(L"\"") + text + L"\""), String::npos) << message.toUtf8();
        EXPECT_EQ(value, 42.0f) << String(text).toUtf8();
    }
}

TEST(ArchiveFloatRules, TextAroundANumberNeverReadsAsAnotherValue)
{
    // Whether a stream's leading blanks and trailing characters are taken is the stream's
    // affair; what must not happen is a value other than the number, or a silent 0.
    const wchar_t* texts[] = {L" 1", L"1x", L"1 ", L"1.0.0"};
    // Two outcomes pass for each text: the value 1, or an error that quotes the text and leaves
    // the 42. 1.0.0 may thus read as 1 up to its second point, but a result of 0 or 42 without an
    // error fails.
    for (const wchar_t* text : texts) {
        float value = 42;
        try {
            value = plainRead(text, 42);
            EXPECT_EQ(value, 1.0f) << String(text).toUtf8();
        } catch (const kelm::BadStringConversion& e) {
            EXPECT_NE(e.message().find(String(L"\"") + text + L"\""), String::npos) << e.message().toUtf8();
            EXPECT_EQ(value, 42.0f);
        }
    }
}

TEST(ArchiveFloatRules, TypedArchivesKeepTheirOwnForm)
{
    // The typed form keeps at least one decimal, as in 2.0. 0.1f is about 0.10000000149, so its
    // ninth decimal is the 1 that eight decimals would round away.
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {
        {2.0f, "2.0"},
        {1.5f, "1.5"},
        // The typed form's nine decimals, where the member's own text would say "0.1".
        {0.1f, "0.100000001"},
        {-3.0f, "-3.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typedBody(c.value), std::string("<v>") + c.text + "</v>") << c.text;
        EXPECT_EQ(typedRead(c.text), c.value) << c.text;
    }
}

TEST(ArchiveFloatRules, NamedValueIsOneAttributeOfThatName)
{
    {
        ArchiveXml archive(Archive::Save);
        {
            kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
            float gain = 1.5f;
            float bias = -0.0f;
            EXPECT_TRUE(kelm::serializeFloat(archive, L"gain", gain));
            EXPECT_TRUE(kelm::serializeFloat(archive, L"bias", bias));
        }
        String text;
        archive.toString(text, false);
        // Attributes stand in the order of the calls, and an element that received nothing else is
        // written in its short, self-closed form.
        EXPECT_EQ(text.mid(text.find(L"<v")), L"<v gain=\"1.5\" bias=\"-0\"/>");
    }
    {
        ArchiveXmlDoc archive(Archive::Save);
        {
            kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
            float gain = 2.0f;
            kelm::serializeFloat(archive, L"gain", gain);
        }
        std::string text;
        archive.toUtf8(text);
        EXPECT_NE(text.find("<v gain=\"2.0\"/>"), std::string::npos) << text;

        ArchiveXmlDoc loading(Archive::Load);
        // The text just written is the input here, so the attribute makes a full round trip
        // through the typed archive.
        loading.parse(text.data(), text.data() + text.size());
        kelm::ArchiveElementScope scope(loading, loading.beginElement(L"v"));
        float gain = 0;
        EXPECT_TRUE(kelm::serializeFloat(loading, L"gain", gain));
        EXPECT_EQ(gain, 2.0f);
    }
    {
        ArchiveXml archive(Archive::Load);
        // The element has two attributes and a text of its own, so that a mix-up between the named
        // and the unnamed form would show.
        archive.parse(L"<r><v gain=\"-INF\" bias=\"0.25\">7</v></r>");
        kelm::ArchiveElementScope root(archive, archive.beginElement(L"r"));
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        float gain = 0;
        float bias = 0;
        EXPECT_TRUE(kelm::serializeFloat(archive, L"gain", gain));
        EXPECT_TRUE(kelm::serializeFloat(archive, L"bias", bias));
        EXPECT_EQ(bitsOf(gain), 0xFF800000u);
        EXPECT_EQ(bias, 0.25f);
        // The attributes were read inside their own scopes: the element's text is still its own.
        float content = 0;
        kelm::serializeFloat(archive, content);
        EXPECT_EQ(content, 7.0f);
    }
    {
        ArchiveXml archive(Archive::Load);
        archive.parse(L"<r><v gain=\"loud\"/></r>");
        kelm::ArchiveElementScope root(archive, archive.beginElement(L"r"));
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        float gain = 3;
        EXPECT_THROW(kelm::serializeFloat(archive, L"gain", gain), kelm::BadStringConversion);
        // The second attempt has to fail the same way as the first, which also shows that the
        // failed read left the archive in a usable state. The 3 must outlast both.
        EXPECT_NE(testsupport::thrownMessage([&] { kelm::serializeFloat(archive, L"gain", gain); }).find(L"\"loud\""),
                  String::npos);
        EXPECT_EQ(gain, 3.0f);
    }
}

TEST(ArchiveFloatRules, BinaryArchivesHoldTheFourRawBytes)
{
    // The signalling pattern has its quiet bit, 0x400000, clear; if anything set it on the way,
    // 0x7FA00001 would turn into 0x7FE00001 and both the byte and the bit checks would fail.
    struct Case
    {
        std::uint32_t bits;
        unsigned char bytes[4];   // little-endian, as the archive stores every value
    } cases[] = {
        {0x80000000u, {0x00, 0x00, 0x00, 0x80}},   // -0
        {0x7FC12345u, {0x45, 0x23, 0xC1, 0x7F}},   // quiet NaN with a payload
        {0x7FA00001u, {0x01, 0x00, 0xA0, 0x7F}},   // signalling NaN: no arithmetic may quiet it
        {0xFFC00000u, {0x00, 0x00, 0xC0, 0xFF}},   // NaN with its sign bit
        {0xFF800000u, {0x00, 0x00, 0x80, 0xFF}},   // -infinity
        {0x00000001u, {0x01, 0x00, 0x00, 0x00}},   // the smallest denormal
        {0x3FC00000u, {0x00, 0x00, 0xC0, 0x3F}},   // 1.5
    };
    for (const Case& c : cases) {
        std::stringstream bytes;
        {
            Archive archive(static_cast<std::ostream&>(bytes), Archive::Save);
            float value = floatOf(c.bits);
            kelm::serializeFloat(archive, value);
            float named = floatOf(c.bits);
            // Archives without structure have no attributes: the plain value again.
            EXPECT_TRUE(kelm::serializeFloat(archive, L"ignored", named));
        }
        const std::string written = bytes.str();
        // The length is given because several patterns contain zero bytes, at which a plain C
        // string would end.
        const std::string one(reinterpret_cast<const char*>(c.bytes), 4);
        EXPECT_EQ(written, one + one) << std::hex << c.bits;

        // No rewind is needed: a stringstream keeps separate read and write positions, and nothing
        // has been read so far.
        Archive archive(static_cast<std::istream&>(bytes), Archive::Load);
        float first = 0;
        float second = 0;
        kelm::serializeFloat(archive, first);
        kelm::serializeFloat(archive, L"ignored", second);
        EXPECT_EQ(bitsOf(first), c.bits) << std::hex << c.bits;
        EXPECT_EQ(bitsOf(second), c.bits) << std::hex << c.bits;
    }
}

TEST(ArchiveFloatRules, StreamTextArchiveWritesTheMemberTextAndReadsItBack)
{
    std::stringstream bytes;
    {
        Archive archive(static_cast<std::ostream&>(bytes), Archive::Save | Archive::Text);
        float values[] = {1.5f, 2.0f, 0.1f, -0.0f};
        for (float& value : values)
            kelm::serializeFloat(archive, value);
        // Words that the loop above does not produce, written as plain strings so that the float
        // reader meets a special word and then a text that is no number.
        String text = L"-INF";
        archive.write(text);
        text = L"abc";
        archive.write(text);
    }
    {
        // This reader takes the first four entries as strings, to check the text itself and not
        // the converted value.
        Archive archive(static_cast<std::istream&>(bytes), Archive::Load | Archive::Text);
        const wchar_t* texts[] = {L"1.5", L"2", L"0.1", L"-0"};
        for (const wchar_t* want : texts) {
            String text;
            archive.read(text);
            EXPECT_EQ(text, want);
        }
    }
    // The first reader has moved the read position, so the stream goes back to its start before
    // the floats are read.
    bytes.seekg(0);
    Archive archive(static_cast<std::istream&>(bytes), Archive::Load | Archive::Text);
    float values[4] = {};
    for (float& value : values)
        kelm::serializeFloat(archive, value);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 0.1f);
    // Equality would accept a positive zero here, so the sign is checked by bits.
    EXPECT_EQ(bitsOf(values[3]), 0x80000000u);
    float special = 0;
    kelm::serializeFloat(archive, special);
    EXPECT_EQ(bitsOf(special), 0xFF800000u);
    float bad = 5;
    // abc is the last entry and the stream holds nothing after it. The failed conversion must
    // leave the 5 in place.
    EXPECT_THROW(kelm::serializeFloat(archive, bad), kelm::BadStringConversion);
    EXPECT_EQ(bad, 5.0f);
}
