#include "xml/kelm_xmlescape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

using kelm::String;
using kelm::xmlEscape;
using kelm::xmlUnescape;
using kelm::XmlEntityNames;

namespace {

TEST(XmlEntityTable, HoldsTheHtmlNamesWithDollarAndAposAndTheBlankAsNbsp)
{
    const auto table = kelm::xmlEntityTable();
    ASSERT_EQ(table.size(), 254u);
    EXPECT_EQ(table[0].name, "quot");
    EXPECT_EQ(table[6].name, "nbsp");
    EXPECT_EQ(table[6].character, U' ');
    EXPECT_EQ(table[7].name, "iexcl");
    EXPECT_EQ(table.back().name, "euro");
    EXPECT_EQ(table.back().character, U'\u20AC');
    std::set<std::string_view> names;
    std::set<char32_t> characters;
    for (const kelm::XmlEntity& entity : table) {
        names.insert(entity.name);
        characters.insert(entity.character);
    }
    EXPECT_EQ(names.size(), table.size());
    EXPECT_EQ(characters.size(), table.size());
    EXPECT_EQ(characters.count(U'\u00A0'), 0u);
}

TEST(XmlEscape, ReplacesByNameWhereTheTableHasOneElseByHexNumber)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* keep;
        const wchar_t* escaped;
    } cases[] = {
        {L"<&\"", L"", L"&lt;&amp;&quot;"},
        {L"<&\"", L"\"", L"&lt;&amp;\""},
        {L"'>", L"", L"&apos;&gt;"},
        {L"\u00A0", L"", L"&#xA0;"},
        {L"\u0001", L"", L"&#x1;"},
        {L"\u007F", L"", L"&#x7F;"},
        {L"\u20AC", L"", L"&euro;"},
        {L"caf\u00E9 \u03B1\u2192\u0152", L"", L"caf&eacute; &alpha;&rarr;&OElig;"},
        {L"line\nand\ttab\r", L"", L"line\nand\ttab\r"},
        {L"$ plain ~", L"", L"$ plain ~"},
        {L"\U0001F600", L"", L"&#x1F600;"},
        {L"\u00E9", L"\u00E9", L"\u00E9"},
        {L"", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlEscape(c.text, c.keep), c.escaped) << String(c.text);
}

TEST(XmlUnescape, DecodesOnePassAndLeavesWhatItCannotReadAsWritten)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* unescaped;
    } cases[] = {
        {L"&amp;lt;", L"&lt;"},
        {L"&#65;&#x42;", L"AB"},
        {L"&nbsp;", L" "},
        {L"&euro;&alpha;&Alpha;&eacute;&dollar;&apos;", L"\u20AC\u03B1\u0391\u00E9$'"},
        {L"&unknown;|&#xZZ;|&#x;|&#;|&;|&AMP;|&#X41;", L"&unknown;|&#xZZ;|&#x;|&#;|&;|&AMP;|&#X41;"},
        {L"a & b", L"a & b"},
        {L"tail &amp", L"tail &amp"},
        // From "&" to the next ";" is one reference, whatever lies between.
        {L"AT&T &amp; co", L"AT&T &amp; co"},
        // Numbers beyond the last code point stay as written.
        {L"&#x110000;&#1114112;&#99999999999999999999;", L"&#x110000;&#1114112;&#99999999999999999999;"},
        // Units a String holds though UTF-8 cannot, as escaping writes them.
        {L"&#xD800;&#57343;&#xDBFF;", L"\xD800\xDFFF\xDBFF"},
        {L"&#x1F600;&#128512;", L"\U0001F600\U0001F600"},
        {L"&#x00000000000000000000000000000000000000000000000000000000000000000000000041;", L"A"},
        // The codec's own names are not the table's.
        {L"&tab;&cr;&lf;", L"&tab;&cr;&lf;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlUnescape(c.text), c.unescaped) << String(c.text);
    EXPECT_EQ(xmlUnescape(L"&tab;&cr;&lf;&nbsp;&TAB;", XmlEntityNames::Codec), L"\t\r\n &TAB;");
    for (const XmlEntityNames names : {XmlEntityNames::Table, XmlEntityNames::Codec})
        EXPECT_EQ(xmlUnescape(L"a&#0;b&#x0;c&#x00;", names), String(std::wstring{L'a', 0, L'b', 0, L'c', 0}));
}

// A single reference read into UTF-8 text has no form for 0 or a surrogate: it stays as
// written there.
TEST(XmlReference, NumbersUtf8CannotHoldAreNoReference)
{
    for (const std::string_view text : {"&#0;", "&#x0;", "&#xD800;", "&#57343;", "&#x110000;"}) {
        EXPECT_FALSE(kelm::readXmlReference(text, XmlEntityNames::Table).has_value()) << text;
        EXPECT_FALSE(kelm::readXmlReference(text, XmlEntityNames::Document).has_value()) << text;
    }
    ASSERT_TRUE(kelm::readXmlReference(std::string_view("&#xFFFF;"), XmlEntityNames::Table).has_value());
}

TEST(XmlEscape, EveryUnitAStringHoldsComesBackAsItself)
{
    std::wstring controls;
    for (wchar_t c = 0; c < 0x20; ++c)
        controls += c;
    const String texts[] = {
        String(controls),
        String(std::wstring(1, L'\0')),
        String(std::wstring{L' ', 0, L' ', 0}),
        String(std::wstring{L'\xD800', L'\xDC00', L'\xDFFF', L'x', L'\xDBFF'}),
        L"\uFFFE\uFFFF\u007F",
        L"&#x0;&#0;&#xD800;",   // typed as they stand
        L"&amp;&lt;&",
    };
    for (const String& text : texts) {
        const String escaped = xmlEscape(text);
        EXPECT_EQ(escaped.find(L'\0'), String::npos) << escaped;
        for (const XmlEntityNames names : {XmlEntityNames::Table, XmlEntityNames::Codec})
            EXPECT_EQ(xmlUnescape(escaped, names), text) << escaped;
    }
}

TEST(XmlEscape, UnescapeUndoesEscapeForEveryTextWithoutNul)
{
    String everyNamed;
    for (const kelm::XmlEntity& entity : kelm::xmlEntityTable())
        everyNamed += static_cast<wchar_t>(entity.character);
    const String texts[] = {
        everyNamed,
        L"&amp;&lt;&#65;&unknown;&",
        L"\u0001\u001F\u007F\u0080\u00A0\u00FF\uFFFE\uFFFF",
        L"\U0001F600\U0010FFFF",
        L";;&;&&;",
        L"\t\n\r  ",
        L"",
    };
    for (const String& text : texts) {
        const String escaped = xmlEscape(text);
        EXPECT_EQ(xmlUnescape(escaped), text) << escaped;
        EXPECT_EQ(escaped.find(L'\u00A0'), String::npos);
    }
}

} // namespace
