#include "xml/kelm_xmlescape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
        // Numbers of no character stay as written.
        {L"&#0;&#xD800;&#x110000;&#99999999999999999999;", L"&#0;&#xD800;&#x110000;&#99999999999999999999;"},
        {L"&#x1F600;&#128512;", L"\U0001F600\U0001F600"},
        {L"&#x00000000000000000000000000000000000000000000000000000000000000000000000041;", L"A"},
        // The codec's own names are not the table's.
        {L"&tab;&cr;&lf;", L"&tab;&cr;&lf;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlUnescape(c.text), c.unescaped) << String(c.text);
    EXPECT_EQ(xmlUnescape(L"&tab;&cr;&lf;&nbsp;&TAB;", XmlEntityNames::Codec), L"\t\r\n &TAB;");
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
