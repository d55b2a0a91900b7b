#include "xml/kelm_xmlescape.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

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
        // Numbers of surrogates stay as written; the two non-characters are taken, as files keep them.
        {L"&#xD800;&#57343;&#xDBFF;&#xFFFE;&#65535;", L"&#xD800;&#57343;&#xDBFF;\uFFFE\uFFFF"},
        {L"&#x1F600;&#128512;", L"\U0001F600\U0001F600"},
        {L"&#x00000000000000000000000000000000000000000000000000000000000000000000000041;", L"A"},
        // The codec's own names are not the table's.
        {L"&tab;&cr;&lf;", L"&tab;&cr;&lf;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlUnescape(c.text), c.unescaped) << String(c.text);
    EXPECT_EQ(xmlUnescape(L"&tab;&cr;&lf;&nbsp;&TAB;", XmlEntityNames::Codec), L"\t\r\n &TAB;");
}

// A NUL read from a reference would cut the text short for every reader that takes it as a C
// string, and a lone surrogate has no UTF-8 form: such references stay the text they are,
// for every reader and every set of names.
TEST(XmlReference, NumbersOfNoXmlCharacterStayAsWritten)
{
    const std::string_view refused[] = {"&#0;",     "&#x0;",    "&#x00;",    "&#xD800;",
                                        "&#57343;", "&#xDBFF;", "&#x110000;"};
    for (const std::string_view text : refused) {
        const String wide = String::fromUtf8(std::string(text));
        for (const XmlEntityNames names : {XmlEntityNames::Document, XmlEntityNames::Table, XmlEntityNames::Codec}) {
            EXPECT_FALSE(kelm::readXmlReference(text, names).has_value()) << text;
            EXPECT_FALSE(kelm::readXmlReference(std::wstring_view(wide.ToStdWstring()), names).has_value()) << text;
            EXPECT_EQ(xmlUnescape(L"a" + wide + L"b", names), L"a" + wide + L"b") << text;
        }
    }
    // The neighbours of the refused ones are characters; the controls and the two
    // non-characters too, which the writers write as references.
    const std::pair<std::string_view, char32_t> taken[] = {{"&#1;", 1},           {"&#xB;", 0xB},
                                                          {"&#xD7FF;", 0xD7FF},   {"&#xE000;", 0xE000},
                                                          {"&#xFFFD;", 0xFFFD},   {"&#xFFFE;", 0xFFFE},
                                                          {"&#65535;", 0xFFFF},   {"&#x10000;", 0x10000},
                                                          {"&#x10FFFF;", 0x10FFFF}};
    for (const auto& [text, character] : taken) {
        const std::optional<kelm::XmlReference> reference = kelm::readXmlReference(text, XmlEntityNames::Document);
        ASSERT_TRUE(reference.has_value()) << text;
        EXPECT_EQ(reference->character, character) << text;
        EXPECT_EQ(reference->length, text.size()) << text;
        EXPECT_EQ(xmlUnescape(String::fromUtf8(std::string(text))), String(std::wstring(1, wchar_t(character))));
    }
}

// Escaping writes a character no reference may name as a number too (a String holds it):
// reading it back gives that reference as text, never the character.
TEST(XmlEscape, EveryTextComesBackAsItselfButForItsUnreferableCharacters)
{
    std::wstring controls;
    for (wchar_t c = 1; c < 0x20; ++c)
        controls += c;
    const std::pair<String, String> texts[] = {
        {String(controls), String(controls)},
        {String(std::wstring(1, L'\0')), L"&#x0;"},
        {String(std::wstring{L' ', 0, L' ', 0}), L" &#x0; &#x0;"},
        {String(std::wstring{L'\xD800', L'\xDC00', L'\xDFFF', L'x', L'\xDBFF'}), L"&#xD800;&#xDC00;&#xDFFF;x&#xDBFF;"},
        {L"\uFFFE\uFFFF\u007F\uFFFD", L"\uFFFE\uFFFF\u007F\uFFFD"},
        {L"&#x0;&#0;&#xD800;", L"&#x0;&#0;&#xD800;"},   // typed as they stand
        {L"&amp;&lt;&", L"&amp;&lt;&"},
    };
    for (const auto& [text, back] : texts) {
        const String escaped = xmlEscape(text);
        EXPECT_EQ(escaped.find(L'\0'), String::npos) << escaped;
        for (const XmlEntityNames names : {XmlEntityNames::Table, XmlEntityNames::Codec})
            EXPECT_EQ(xmlUnescape(escaped, names), back) << escaped;
    }
}

// Markup for a reader that decodes every number (the HTML views) gets the "&" of each
// reference to no character escaped, and nothing else changed.
TEST(XmlReference, UnreferableNumbersAreProtectedForOtherReaders)
{
    struct Case
    {
        const wchar_t* markup;
        const wchar_t* protectedMarkup;
    } cases[] = {
        {L"<b>a&#0;b</b>", L"<b>a&amp;#0;b</b>"},
        {L"&#xD800;&#XDFFF;&#x110000;&#65535;", L"&amp;#xD800;&amp;#XDFFF;&amp;#x110000;&#65535;"},
        {L"&#65;&#x42;&#X43;&amp;&lt;&#x10FFFF;", L"&#65;&#x42;&#X43;&amp;&lt;&#x10FFFF;"},
        {L"&#;&#x;&#12a;", L"&amp;#;&amp;#x;&amp;#12a;"},
        {L"tail &#0", L"tail &#0"},
        {L"no references", L"no references"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::protectUnreferableReferences(c.markup), c.protectedMarkup) << String(c.markup);
}

TEST(XmlEscape, UnescapeUndoesEscapeForEveryTextWithoutNul)
{
    String everyNamed;
    for (const kelm::XmlEntity& entity : kelm::xmlEntityTable())
        everyNamed += static_cast<wchar_t>(entity.character);
    const String texts[] = {
        everyNamed,
        L"&amp;&lt;&#65;&unknown;&",
        L"\u0001\u001F\u007F\u0080\u00A0\u00FF\uFFFD",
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
