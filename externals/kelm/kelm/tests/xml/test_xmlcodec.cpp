/*
 * Exercises XmlCodec in both directions: DOM trees are written to strings and byte streams, and
 * XML text or bytes are read back into trees. The helper written turns a tree into text, and
 * readBack turns text into the first text or section below a root named "a", so many cases are a
 * single comparison. Most round trips run a text through an attribute value and a text node alike,
 * since both must come back unchanged. The remaining tests pin the exact layout, the escapes, the
 * place of parse errors, the handling of encodings and the characters that are refused.
 */
#include "xml/kelm_xmlcodec.h"

#include "base/kelm_miscexceptions.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_markuptokenizer.h"
#include "xml/kelm_xmlescape.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

using kelm::Dom;
using kelm::DomElement;
using kelm::String;
using kelm::XmlCodec;

namespace {

// The codec comes by value with a default, so callers that only want the standard layout pass the
// tree alone.
String written(const Dom& dom, XmlCodec codec = {})
{
    String out;
    codec.writeToString(dom, out);
    return out;
}

// The first text of the root element, after reading text with a default codec.
String readBack(const String& xml)
{
    Dom dom;
    // ASSERT_TRUE cannot stand in a function that returns a value. A failed parse is therefore
    // only recorded here, and the lookups below must cope with a tree that has no root.
    EXPECT_TRUE(XmlCodec().parseString(dom, xml).ok) << xml;
    const DomElement* root = dom.document().findChildElement(L"a");
    // The markers in angle brackets turn a missing root, an empty root or an unexpected node kind
    // into a readable mismatch instead of a null dereference.
    if (root == nullptr || !root->hasChildren())
        return L"<none>";
    // Only the first child counts. An expected text that the XML spreads over several pieces, such
    // as two adjacent sections, matches only if the reader joined them into one node.
    const kelm::DomNode& first = *root->children().front();
    if (first.asText() != nullptr)
        return first.asText()->text();
    return first.asCDATA() != nullptr ? first.asCDATA()->text() : String(L"<other>");
}

} // namespace

TEST(XmlCodec, WritesTheDefaultLayout)
{
    Dom dom;
    DomElement* a = dom.document().addChildElement(L"a");
    a->setAttribute(L"b", L"x\"y");
    a->addChildElement(L"c");
    a->appendChild(std::make_unique<kelm::DomText>(L"t"));
    EXPECT_EQ(written(dom), L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><a b=\"x&quot;y\"><c/>t</a>");

    Dom nested;
    nested.document().addChildElement(L"a")->addChildElement(L"b");
    XmlCodec layout;
    // Line breaks bring indentation with them: one tab per level by default, and a line feed after
    // the declaration and after the closing root tag.
    layout.setNewlines(true);
    EXPECT_EQ(written(nested, layout),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<a>\n\t<b/>\n</a>\n");
    // These settings add to the newlines set above. With tabs off, the step counts blanks per
    // level, so 2 puts two blanks before the nested element.
    layout.setUseTabs(false);
    layout.setIndentStep(2);
    // In string output the code page shows only in the declared encoding name; the markup after it
    // stays as it was.
    layout.setCodePage(1200);
    EXPECT_EQ(written(nested, layout), L"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?>\n<a>\n  <b/>\n</a>\n");
}

TEST(XmlCodec, EscapesTextAndBlanks)
{
    const XmlCodec codec;
    struct Case
    {
        const wchar_t* text;
        // Attribute mode adds the escape of the double quote. The apostrophe stays plain in both
        // modes.
        bool attributeMode;
        // With protection, a blank becomes "&nbsp;" at the start, at the end and after another
        // blank, and line feed, tab and carriage return get names. In " a  b " the first blank
        // after "a" stays plain and the second is named, which gives " &nbsp;" between the
        // letters.
        bool protectBlanks;
        const wchar_t* escaped;
    } cases[] = {
        {L" a  b ", false, true, L"&nbsp;a &nbsp;b&nbsp;"},
        {L" a  b ", false, false, L" a  b "},
        {L"x\"y'<&>", false, true, L"x\"y'&lt;&amp;&gt;"},
        {L"x\"y'", true, true, L"x&quot;y'"},
        {L"caf\u00E9 \U0001F600\u0001", false, false, L"caf&eacute; &#x1F600;&#x1;"},
        {L"two\nlines\tand\r", false, true, L"two&lf;lines&tab;and&cr;"},
        {L"two\nlines", false, false, L"two\nlines"},
        {L"", false, true, L""},
    };
    for (const Case& c : cases) {
        // A new string for each case keeps the outcome independent of what an earlier case left in
        // it.
        String out;
        codec.escapeText(c.text, out, c.attributeMode, c.protectBlanks);
        EXPECT_EQ(out, c.escaped) << String(c.text);
    }
}

TEST(XmlCodec, DisplayTextKeepsLineBreaksTabsAndQuotes)
{
    XmlCodec codec;
    // With this option off, escape still protects edge and repeated blanks but leaves line feeds,
    // tabs and carriage returns standing. In " \n " both blanks lie at an edge, so both are named
    // around a bare line feed.
    codec.setProtectedText(false);
    struct Case
    {
        const wchar_t* text;
        const wchar_t* escaped;
    } cases[] = {
        {L"two\nlines\tand\r", L"two\nlines\tand\r"},
        {L"a < b & c\nd", L"a &lt; b &amp; c\nd"},
        {L"\"q\" 'a'", L"\"q\" 'a'"},
        {L"x  y", L"x &nbsp;y"},
        {L" \n ", L"&nbsp;\n&nbsp;"},
        {L" ", L"&nbsp;"},
        {L"\u0001\u00E9\u20AC", L"&#x1;&eacute;&euro;"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec.escape(c.text), c.escaped) << String(c.text);
        // The table reads "&nbsp;" as the ordinary blank, so the display text reads back whole.
        EXPECT_EQ(kelm::xmlUnescape(codec.escape(c.text)), c.text) << String(c.text);
    }
    // The option is the codec's only difference: protected text still names the controls.
    codec.setProtectedText(true);
    EXPECT_EQ(codec.escape(L"a\nb"), L"a&lf;b");
}

TEST(XmlCodec, ReadsTextsThroughTheUnescaper)
{
    // References are decoded once: "&amp;lt;" gives the text "&lt;", not "<". Blanks written as
    // references survive, while a raw CR LF folds into one blank. Names without a known meaning
    // stay as written, including one that a DOCTYPE might have been expected to supply.
    struct Case
    {
        const wchar_t* xml;
        const wchar_t* text;
    } cases[] = {
        {L"<a>a&amp;lt;b</a>", L"a&lt;b"},
        {L"<a>a&#xA;b</a>", L"a\nb"},
        {L"<a>a\r\nb</a>", L"a b"},
        {L"<a>&nbsp;a &nbsp;b&nbsp;</a>", L" a  b "},
        {L"<a>two&lf;lines&tab;and&cr;</a>", L"two\nlines\tand\r"},
        {L"<a>&eacute;&dollar;&#233;&unknown;&#xD800;&#x110000;&;</a>", L"\u00E9$\u00E9&unknown;&#xD800;&#x110000;&;"},
        {L"<a><![CDATA[x]]]]><![CDATA[>y]]></a>", L"x]]>y"},
        {L"<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><a>&xxe;</a>", L"&xxe;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBack(c.xml), c.text) << String(c.xml);
}

TEST(XmlCodec, RoundTripsEveryCharacterAndBlank)
{
    const String texts[] = {L" lead", L"trail ", L"a   b", L"x]]>y", L"\u00E9\u4E2D\U0001F600", L"line\nbreak\ttab",
                            L"<&\"'>"};
    for (const String& text : texts) {
        Dom dom;
        DomElement* a = dom.document().addChildElement(L"a");
        a->setAttribute(L"v", text);
        a->appendChild(std::make_unique<kelm::DomText>(text));
        Dom back;
        ASSERT_TRUE(XmlCodec().parseString(back, written(dom)).ok) << text;
        const DomElement* b = back.document().findChildElement(L"a");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->attribute(L"v"), text);
        EXPECT_EQ(b->children().front()->asText()->text(), text);
    }

    // A section cannot contain its own end marker, so the writer closes it after "]]" and opens a
    // second one that starts with ">". The reader has to join the two again.
    Dom cdata;
    cdata.document().addChildElement(L"a")->appendChild(std::make_unique<kelm::DomCDATA>(L"x]]>y"));
    const String text = written(cdata);
    EXPECT_NE(text.find(L"<![CDATA[x]]]]><![CDATA[>y]]>"), String::npos);
    EXPECT_EQ(readBack(text), L"x]]>y");
}

TEST(XmlCodec, ParsesTheTreeAndDropsBlankText)
{
    Dom dom;
    ASSERT_TRUE(XmlCodec().parseString(dom, L"<a> <b/> <!--c--> </a>").ok);
    const DomElement* a = dom.document().findChildElement(L"a");
    ASSERT_NE(a, nullptr);
    // The root holds three runs of blanks around its element and comment. None of them becomes a
    // node, which leaves two children.
    ASSERT_EQ(a->childCount(), 2u);
    EXPECT_NE(a->findChildElement(L"b"), nullptr);
    EXPECT_EQ(a->children().back()->asComment()->text(), L"c");

    // A name outside ASCII: the wide tokenizer reads names by code point.
    ASSERT_TRUE(XmlCodec().parseString(dom, L"<\u00E9l\u00E8ve \U00010000=\"1\"/>").ok);
    EXPECT_EQ(dom.document().findChildElement(L"\u00E9l\u00E8ve")->attribute(L"\U00010000"), L"1");
}

TEST(XmlCodec, ReportsParseErrorsWithTheirPlace)
{
    struct Case
    {
        const wchar_t* xml;
        // Lines count from 1, while the column is the number of characters on that line before the
        // point of failure. For "<a/></a>" that is 7, the length of "<a/></a"; for text that
        // breaks off inside markup it is the whole length of the last line.
        int line;
        int column;
    } cases[] = {
        {L"<a>", 1, 3},
        {L"<a>\n<b></a>", 2, 6},
        {L"<a/></a>", 1, 7},
        {L"<a b>", 1, 4},
        {L"<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", 1, 28},
        // Text that ends inside markup.
        {L"<a b=\"1></a>", 1, 12},
        {L"<a/><b", 1, 6},
        {L"<a/><!-- c", 1, 10},
        {L"<a><![CDATA[x", 1, 13},
        {L"<?xml version=\"1.0\"", 1, 19},
    };
    for (const Case& c : cases) {
        Dom dom;
        const kelm::DomParseResult result = XmlCodec().parseString(dom, c.xml);
        EXPECT_FALSE(result.ok) << String(c.xml);
        EXPECT_EQ(result.line, c.line) << String(c.xml);
        EXPECT_EQ(result.column, c.column) << String(c.xml);
    }

    std::wstring deep;
    // The inclusive bound opens one element more than MaxMarkupDepth.
    for (int i = 0; i <= kelm::MaxMarkupDepth; ++i)
        deep += L"<a>";
    Dom dom;
    EXPECT_FALSE(XmlCodec().parseString(dom, deep).ok);
}

TEST(XmlCodec, ReadsStreamsByTheirDeclaration)
{
    struct Case
    {
        // The expected characters depend on the declared encoding being used: byte A4 is the euro
        // sign in ISO-8859-15 but a different character in ISO-8859-1, and B1 gives U+0105 only in
        // ISO-8859-2.
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {"<a>caf\xC3\xA9</a>", L"caf\u00E9"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xC3\xA9</a>", L"caf\u00E9"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>", L"caf\u00E9"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><a>\xA4</a>", L"\u20AC"},
        {"<?xml version='1.0' encoding='ISO-8859-2'?>\n<a>\xB1</a>", L"\u0105"},
        // An undeclared Latin-1 byte is not UTF-8: the whole text falls back to Windows-1252.
        {"<a>caf\xE9</a>", L"caf\u00E9"},
        {"<?x", L"<none>"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        Dom dom;
        XmlCodec codec;
        // The broken "<?x" case must leave a tree without a root to inspect; with the default
        // setting readStream would throw, as the block after the loop expects.
        codec.setThrowOnError(false);
        codec.readStream(dom, in);
        const DomElement* a = dom.document().findChildElement(L"a");
        const String text = a == nullptr || !a->hasChildren() ? String(L"<none>") : a->children().front()->asText()->text();
        EXPECT_EQ(text, c.text) << c.bytes;
    }

    std::istringstream broken("<?xml version=\"1.0\"?>\n<a><b></a>");
    Dom dom;
    try {
        XmlCodec().readStream(dom, broken);
        // Reached only if readStream returns normally, which would otherwise let the test pass
        // without checking the message.
        ADD_FAILURE() << "no exception";
    } catch (const kelm::DomXmlException& e) {
        EXPECT_EQ(e.message(), L"Parse failed at line: 2, column: 9");
    }
}

TEST(XmlCodec, WritesEncodedBytes)
{
    Dom dom;
    dom.document().addChildElement(L"a")->appendChild(std::make_unique<kelm::DomText>(L"\u00E9"));
    XmlCodec codec;
    // Without a declaration the text names no encoding, so the UTF-8 and UTF-16 outputs hold the
    // same characters and can be compared.
    codec.setDeclaration(false);
    std::ostringstream utf8;
    codec.writeToStream(dom, utf8);
    EXPECT_EQ(utf8.str(), "<a>&eacute;</a>");
    codec.setCodePage(1200);
    std::ostringstream utf16;
    codec.writeToStream(dom, utf16);
    // Since the accented letter is written as a named reference, the output is pure ASCII, and its
    // UTF-16 form is each byte followed by a zero. The exact match also requires that no byte
    // order mark comes first.
    std::string littleEndian;
    for (const char c : utf8.str())
        littleEndian += std::string{c, '\0'};
    EXPECT_EQ(utf16.str(), littleEndian);
    codec.setCodePage(437);
    std::ostringstream other;
    EXPECT_THROW(codec.writeToStream(dom, other), kelm::Exception);
}

// A character no reference may name (0, a surrogate) is written as its number and reads back
// as that text: a NUL never comes out of a file. U+FFFE and U+FFFF travel as themselves.
TEST(XmlCodec, RoundTripsControlCharactersLoneBlanksAndLiteralReferencesThroughBytes)
{
    // The second string is what must be read, which differs from the first only for NUL and lone
    // surrogates. Strings holding a NUL are built from a wstring list because a literal would end
    // at it. U+00A0 must not be written as "&nbsp;", which reads back as an ordinary blank.
    const std::pair<String, String> texts[] = {
        {L" ", L" "},
        {L"  ", L"  "},
        {L"\x01\x1F\x7F", L"\x01\x1F\x7F"},
        {L"a\rb", L"a\rb"},
        {L"&#xD800;&#x110000;&amp;", L"&#xD800;&#x110000;&amp;"},
        {L"\u00A0nbsp", L"\u00A0nbsp"},
        {L"\U0001F600", L"\U0001F600"},
        {L"&#x0;&#0;", L"&#x0;&#0;"},
        {String(std::wstring{0, L' ', 0, L'a', 0}), L"&#x0; &#x0;a&#x0;"},
        {String(std::wstring{L'\xD800', L' ', L'\xDFFF'}), L"&#xD800; &#xDFFF;"},
        {L"\uFFFE\uFFFF\uFFFD", L"\uFFFE\uFFFF\uFFFD"},
    };
    for (const auto& [text, readText] : texts) {
        Dom dom;
        DomElement* a = dom.document().addChildElement(L"a");
        a->setAttribute(L"v", text);
        a->appendChild(std::make_unique<kelm::DomText>(text));
        std::ostringstream out;
        XmlCodec().writeToStream(dom, out);
        Dom back;
        std::istringstream in(out.str());
        ASSERT_TRUE(XmlCodec().readStream(back, in).ok) << out.str();
        const DomElement* b = back.document().findChildElement(L"a");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->attribute(L"v"), readText) << out.str();
        // A text of blanks alone would be dropped as layout if it were written raw, so the child's
        // existence is checked before its content.
        ASSERT_TRUE(b->hasChildren()) << out.str();
        ASSERT_NE(b->children().front()->asText(), nullptr) << out.str();
        EXPECT_EQ(b->children().front()->asText()->text(), readText) << out.str();
    }
}

TEST(XmlCodec, CDataEndMarkersAnywhereComeBackWhole)
{
    // Texts that end in "]" run into the closing marker: "]]" makes the markup end in "]]]]>", and
    // the reader must give the first two brackets to the text. "]]>]]>" needs more than one split.
    for (const String& text : {String(L"]]>"), String(L"]]]>"), String(L"]]>]]>"), String(L"a]]>"), String(L"]"),
                               String(L"]]"), String(L">"), String(L"x]]>y]]>z")}) {
        Dom dom;
        dom.document().addChildElement(L"a")->appendChild(std::make_unique<kelm::DomCDATA>(text));
        const String xml = written(dom);
        EXPECT_EQ(readBack(xml), text) << xml;
    }
}

TEST(XmlCodec, ReferencesToNoCharacterStayAsWritten)
{
    // 110000 is one past the last code point, the long decimal does not fit 32 bits and must not
    // wrap into a valid character, and "&#x;" has no digits.
    EXPECT_EQ(readBack(L"<a>&#x110000;|&#99999999999;|&#x;|&xxe;|AT&T</a>"),
              L"&#x110000;|&#99999999999;|&#x;|&xxe;|AT&T");
    // No NUL or surrogate comes out of a reference, in a text or a value.
    EXPECT_EQ(readBack(L"<a>&#xD800;|&#0;|&#x0;|&#xFFFE;|&#65535;</a>"), L"&#xD800;|&#0;|&#x0;|\uFFFE|\uFFFF");
    // readBack sees child nodes only, so the same rule is checked separately for an attribute
    // value.
    Dom dom;
    ASSERT_TRUE(XmlCodec().parseString(dom, L"<a v=\"x&#0;y&#xDFFF;\"/>").ok);
    EXPECT_EQ(dom.document().findChildElement(L"a")->attribute(L"v"), L"x&#0;y&#xDFFF;");
    EXPECT_EQ(readBack(L"<a>&#x1F600;&#128512;&eacute;&yuml;&dollar;</a>"), L"\U0001F600\U0001F600\u00E9\u00FF$");
}

// A NUL or a lone surrogate standing in a text or a value would come back from a write as a
// reference, which reads as text: the document is refused, with where it stopped. A section
// carries it as it stands.
TEST(XmlCodec, RawCharactersNoReferenceMayNameAreRefusedOutsideSections)
{
    const std::wstring refused[] = {std::wstring{L'<', L'a', L'>', L'x', 0, L'y', L'<', L'/', L'a', L'>'},
                                    std::wstring(L"<a v=\"") + L'\xD800' + L"\"/>",
                                    std::wstring(L"<a>\n") + L'\xDFFF' + L"</a>"};
    for (const std::wstring& text : refused) {
        Dom dom;
        const kelm::DomParseResult result = XmlCodec().parseString(dom, String(text));
        EXPECT_FALSE(result.ok) << String(text).ToStdString();
    }
    Dom stopped;
    // The surrogate stands after a line feed, so the reported line has to be 2.
    EXPECT_EQ(XmlCodec().parseString(stopped, String(std::wstring(L"<a>\n") + L'\xDFFF' + L"</a>")).line, 2);
    Dom dom;
    ASSERT_TRUE(XmlCodec().parseString(dom, String(std::wstring{L'<', L'a', L'>', L'<', L'!', L'[', L'C', L'D', L'A', L'T',
                                                                L'A', L'[', 0, L']', L']', L'>', L'<', L'/', L'a', L'>'}))
                    .ok);
    const auto* section = dom.document().findChildElement(L"a")->children().front()->asCDATA();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->text(), String(std::wstring(1, L'\0')));
}

TEST(XmlCodec, TextsSplitBySkippedMarkupAreOneText)
{
    // The blank before "Pressure" starts its piece but lies inside the joined text. Trimming each
    // piece before joining would lose it and give "OilPressure".
    for (const String& xml : {String(L"<a>Oil<!x> Pressure</a>"), String(L"<a>Oil<?p?> Pressure</a>"),
                              String(L"<a>Oil<!x><?p?> Pressure</a>")}) {
        Dom dom;
        ASSERT_TRUE(XmlCodec().parseString(dom, xml).ok) << xml;
        const DomElement* a = dom.document().findChildElement(L"a");
        ASSERT_NE(a, nullptr);
        // One child is required because readBack looks no further than the first and would miss a
        // leftover second text.
        ASSERT_EQ(a->childCount(), 1u) << xml;
        EXPECT_EQ(readBack(xml), L"Oil Pressure") << xml;

        // What is written reads back as the same tree.
        Dom again;
        ASSERT_TRUE(XmlCodec().parseString(again, written(dom)).ok);
        EXPECT_EQ(written(again), written(dom)) << xml;
        EXPECT_EQ(again.document().findChildElement(L"a")->childCount(), 1u) << xml;
    }
}
