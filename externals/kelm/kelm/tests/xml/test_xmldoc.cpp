#include "xml/kelm_xmldoc.h"

#include "data/kelm_stream.h"
#include "system/kelm_path.h"
#include "xml/kelm_markuptokenizer.h"
#include "xml/kelm_parserexception.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using kelm::XmlDoc;
using kelm::XmlNodeIndex;
namespace Kind = kelm::XmlNodeKind;
namespace Flag = kelm::XmlNodeFlag;

namespace {

// The tree as one line: element(attributes){children}; attribute values show the flags
// (' single-quoted, ! no value, ~ escaped); texts decoded in quotes, CDATA as [..],
// comments as <!..>.
std::string dumpNode(const XmlDoc& doc, XmlNodeIndex node)
{
    std::string out;
    std::string text;
    switch (doc.kind(node)) {
    case Kind::Element: {
        out = doc.spanBytes(doc.nameSpan(node));
        std::vector<std::string> attributes;
        for (XmlNodeIndex a = doc.firstAttribute(node); a != 0; a = doc.nextSibling(a)) {
            std::string one = doc.spanBytes(doc.nameSpan(a));
            if ((doc.flags(a) & Flag::NoValue) != 0) {
                one += "!";
            } else {
                doc.readSpanUtf8(a, doc.attributeValueSpan(a), text);
                one += "=" + text;
                if ((doc.flags(a) & Flag::SingleQuoted) != 0)
                    one += "'";
            }
            attributes.insert(attributes.begin(), one);
        }
        if (!attributes.empty()) {
            out += "(";
            for (std::size_t i = 0; i < attributes.size(); ++i)
                out += (i == 0 ? "" : ",") + attributes[i];
            out += ")";
        }
        if (doc.firstChild(node) != 0) {
            out += "{";
            for (XmlNodeIndex c = doc.firstChild(node); c != 0; c = doc.nextSibling(c))
                out += (c == doc.firstChild(node) ? "" : ",") + dumpNode(doc, c);
            out += "}";
        }
        return out;
    }
    case Kind::Text:
        doc.readSpanUtf8(node, doc.textSpan(node), text);
        return "'" + text + "'";
    case Kind::CData:
        doc.readSpanUtf8(node, doc.textSpan(node), text);
        return "[" + text + "]";
    case Kind::Comment:
        return "<!" + doc.spanBytes(doc.textSpan(node)) + ">";
    default: return "?";
    }
}

std::string dump(const XmlDoc& doc)
{
    std::string out;
    for (XmlNodeIndex c = doc.firstChild(0); c != 0; c = doc.nextSibling(c))
        out += (out.empty() ? "" : ",") + dumpNode(doc, c);
    return out;
}

kelm::XmlParseResult parse(XmlDoc& doc, const std::string& text)
{
    return doc.parseBytes(text.data(), text.data() + text.size());
}

std::string written(const XmlDoc& doc, bool declaration = false, bool newlines = false, unsigned indentWidth = 0)
{
    kelm::TStdStringStream stream;
    kelm::XmlDocWriter writer(stream, 7);
    writer.declaration = declaration;
    writer.newlines = newlines;
    writer.indentWidth = indentWidth;
    writer.write(doc);
    return stream.takeString();
}

// A text that parses, with the tree dump gives of it.
struct ParsedTree
{
    const char* text;
    const char* tree;
};

void expectTrees(std::span<const ParsedTree> cases)
{
    for (const ParsedTree& c : cases) {
        XmlDoc doc;
        const kelm::XmlParseResult result = parse(doc, c.text);
        EXPECT_TRUE(result.ok) << c.text << ": " << result.message;
        EXPECT_EQ(dump(doc), c.tree) << c.text;
    }
}

// A text that does not parse, with the message and place the parser must report.
struct ParseFailure
{
    const char* text;
    const wchar_t* message;
    std::uint32_t offset;
    int line;
    int column;
};

void expectParseFailures(std::span<const ParseFailure> cases)
{
    for (const ParseFailure& c : cases) {
        SCOPED_TRACE(c.text);
        XmlDoc doc;
        const kelm::XmlParseResult result = parse(doc, c.text);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.offset, c.offset);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.column, c.column);
    }
}

} // namespace

TEST(XmlDoc, ParsesTheGrammar)
{
    const ParsedTree cases[] = {
        {R"(<a x="1" y='2'/>)", "a(x=1,y=2')"},
        {"<a><b>t</b><!-- c --><![CDATA[d]]>e</a>", "a{b{'t'},<! c >,[d],'e'}"},
        {"<a>x<!--c-->y</a>", "a{'x',<!c>,'y'}"},
        {"<a>  </a>", "a"},
        {"<pre>  </pre>", "pre{''}"},
        {"<a><![CDATA[x]]]></a>", "a{[x]]}"},
        {"<a><![CDATA[]]></a>", "a{[]}"},
        {"<a b ></a>", "a(b!)"},
        {R"(<a b c="1"/>)", "a(b!,c=1)"},
        {R"(<a x=1 y="2"/>)", "a(x=1,y=2)"},
        {R"(<?xml version="1.0" encoding="UTF-8"?><r/>)", "r"},
        {"<?pi?><r/>", "r"},
        {"<a/><b/>tail<!--c-->cut off", "a,b,'tail',<!c>"},
        {"<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>&xxe;</r>", "r{'&xxe;'}"},
        {"<r>&AMP;&#x41;&#65;&lt;&quot;&nbsp;&unknown;&#xD800;&#X41;&;</r>",
         "r{'&AA<\" &unknown;&#xD800;&#X41;&;'}"},
        {"<r> a \t\n b </r>", "r{'a b'}"},
    };
    expectTrees(cases);
}

// The shapes the reader's loop takes without stepping, and the ways out of them: references,
// sections, comments and processing instructions among texts, values quoted both ways and
// holding the other quote, blanks between and around attributes, blank texts dropped or kept,
// and tags that break off where a name, "=", a quote or ">" was due, with the place each
// failure names.
TEST(XmlDoc, ParsesTheReadersShortcutsAndTheirWaysOut)
{
    const ParsedTree trees[] = {
        {"<a b = \"1\" c=''d=\"\" e='&lt;'/>", "a(b=1,c=',d=,e=<')"},
        {"<a b='\"<' c=\"'>'\"/>", "a(b=\"<',c='>')"},
        {"<a\r\n\tb\r\n=\r\n'x'\r\n/>", "a(b=x')"},
        {"<r>a &amp; b&#x41;<b/>&#65;</r>", "r{'a & bA',b,'A'}"},
        {"<r><![CDATA[<b>&amp;</b>]]></r>", "r{[<b>&amp;</b>]}"},
        {"<r>one<!--c-->two<?p x='1'?>three</r>", "r{'one',<!c>,'twothree'}"},
        {"<r>\n\t<a> x </a>\n\t<pre> y </pre>\n\t<b>\t</b>\n</r>", "r{a{'x'},pre{'y'},b}"},
        {"<r>x > y<a/></r >", "r{'x > y',a}"},
        {"<a>&</a>", "a{'&'}"},
    };
    expectTrees(trees);

    const ParseFailure failures[] = {
        {"<1a/>", L"Parse Failure", 1, 1, 1},
        {"<a b\"c\"/>", L"Parse Failure", 4, 1, 4},
        {"<a b=<>", L"Parse Failure", 5, 1, 5},
        {"<a/ >", L"Parse Failure", 3, 1, 3},
        {"<a></1a>", L"Parse Failure", 5, 1, 5},
        {"<a></a b>", L"Parse Failure", 7, 1, 7},
        {"<a>\n\t<b c='1'>\n\t</c>\n</a>", L"End tag does not match start tag (c)", 18, 3, 4},
        {"<a b='1'/>\n</a>", L"Too many end tags (a)", 13, 2, 3},
    };
    expectParseFailures(failures);
}

TEST(XmlDoc, PreTextKeepsItsBlanksAsStored)
{
    XmlDoc doc;
    ASSERT_TRUE(parse(doc, "<pre>  </pre>").ok);
    const XmlNodeIndex text = doc.firstChild(doc.firstChild(0));
    EXPECT_EQ(doc.spanBytes(doc.textSpan(text)), "  ");
    std::string read;
    doc.readSpanUtf8(text, doc.textSpan(text), read, kelm::XmlReadFlag::NoNormalizing);
    EXPECT_EQ(read, "  ");
}

TEST(XmlDoc, ReportsWhereParsingFailed)
{
    const ParseFailure cases[] = {
        {"<a>", L"Parse Failure", 3, 1, 3},
        {"<a></b>", L"End tag does not match start tag (b)", 5, 1, 6},
        {"<a/></a>", L"Too many end tags (a)", 6, 1, 7},
        {"<a b>", L"Parse Failure", 4, 1, 4},
        {"<a x=1/>", L"Parse Failure", 7, 1, 7},
        {"<a\xC3/>", L"Parse Failure", 2, 1, 2},
        {"text<a/>", L"Parse Failure", 0, 1, 0},
        {"<a>\n <!-- x -- y --></a>", L"Parse Failure", 14, 2, 10},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", L"Parse Failure", 28, 1, 28},
        {"<![CDATX[x]]><a/>", L"Parse Failure", 8, 1, 8},
    };
    expectParseFailures(cases);
}

// Names, values, texts and comments run over many characters before the character that
// fails: the place reported counts every one of them, line breaks between them included.
TEST(XmlDoc, FailuresAfterLongRunsReportTheirPlace)
{
    const ParseFailure cases[] = {
        {"<r>\n<abcdef x=\"lmnop\" ?/></r>", L"Parse Failure", 22, 2, 18},
        {"<r>\r\n<!-- a long comment -->some words<a $/></r>", L"Parse Failure", 41, 2, 36},
        {"<r a=\"one two\">three four</r2>", L"End tag does not match start tag (r2)", 27, 1, 29},
        {"<r>\n<abc>x</abc>\n<def\n>y</def2 >", L"End tag does not match start tag (def2)", 26, 4, 8},
        {"<r>\n\t\t\n  \r\n\t<a $/></r>", L"Parse Failure", 15, 4, 4},
        {"<r><!-- one\ntwo\r\nthree  --><a $/></r>", L"Parse Failure", 30, 3, 13},
        {"<r v=\"a  \t b\">\n\n x  y\n<a $/></r>", L"Parse Failure", 25, 4, 3},
    };
    expectParseFailures(cases);
}

// Whether a parsed value or text must be decoded follows its every character, also where
// long runs of plain characters follow a blank or a reference; and a run that crosses the
// byte store's block boundary reads whole.
TEST(XmlDoc, ValuesAndTextsAfterBlanksAndAcrossBlocksKeepTheirBlankRule)
{
    struct Case
    {
        std::string content;
        bool escaped;
        std::string read;
    } cases[] = {
        {"plain", false, "plain"},          {"two words", false, "two words"},  {"a b c d e", false, "a b c d e"},
        {"two  words", true, "two words"},  {"word ", true, "word"},          {" word", true, "word"},
        {"x\tword", true, "x word"},        {"a&amp;bc de", true, "a&bc de"}, {"a &amp; bcd", true, "a & bcd"},
        {"'single' here", false, "'single' here"},   {"ab  \t  cd", true, "ab cd"},    {"ab \n", true, "ab"},
        {"a b\r\nc", true, "a b c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        XmlDoc doc;
        ASSERT_TRUE(parse(doc, "<a v=\"" + c.content + "\">" + c.content + "</a>").ok);
        const XmlNodeIndex a = doc.firstChild(0);
        const XmlNodeIndex value = doc.findAttribute(a, "v");
        const XmlNodeIndex text = doc.firstChild(a);
        ASSERT_NE(value, 0u);
        ASSERT_NE(text, 0u);
        EXPECT_EQ((doc.flags(value) & Flag::Escaped) != 0, c.escaped);
        EXPECT_EQ((doc.flags(text) & Flag::Escaped) != 0, c.escaped);
        std::string read;
        doc.readSpanUtf8(value, doc.attributeValueSpan(value), read);
        EXPECT_EQ(read, c.read);
        doc.readSpanUtf8(text, doc.textSpan(text), read);
        EXPECT_EQ(read, c.read);
    }

    // The value ends in the second block; the failure lies beyond it.
    const std::string value(XmlDoc::BytesPerBlock, 'v');
    XmlDoc doc;
    ASSERT_TRUE(parse(doc, "<name v=\"" + value + "\">text</name>").ok);
    const XmlNodeIndex a = doc.firstChild(0);
    std::string read;
    doc.readSpanUtf8(a, doc.attributeValueSpan(doc.findAttribute(a, "v")), read);
    EXPECT_EQ(read, value);
    EXPECT_EQ(dumpNode(doc, doc.firstChild(a)), "'text'");
    XmlDoc failing;
    const kelm::XmlParseResult result = parse(failing, "<name v=\"" + value + "\" ?/>");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.offset, XmlDoc::BytesPerBlock + 11);
    EXPECT_EQ(result.column, static_cast<int>(XmlDoc::BytesPerBlock + 11));
}

TEST(XmlDoc, RefusesNestingBeyondTheFixedDepth)
{
    std::string text;
    for (int i = 0; i < kelm::MaxMarkupDepth; ++i)
        text += "<a>";
    for (int i = 0; i < kelm::MaxMarkupDepth; ++i)
        text += "</a>";
    XmlDoc doc;
    EXPECT_TRUE(parse(doc, text).ok);
    const kelm::XmlParseResult deeper = parse(doc, "<b>" + text + "</b>");
    EXPECT_FALSE(deeper.ok);
    EXPECT_EQ(deeper.offset, 3u * kelm::MaxMarkupDepth + 2);
}

TEST(XmlDoc, FreshDocumentHoldsTheDocumentNodeOnly)
{
    XmlDoc doc;
    EXPECT_EQ(doc.nodeCount(), 1u);
    EXPECT_EQ(doc.kind(0), Kind::Document);
    EXPECT_EQ(doc.firstChild(0), 0u);
    EXPECT_EQ(doc.firstAttribute(0), 0u);
}

TEST(XmlDoc, BuildingStoresEscapedTextAndReadsItBack)
{
    XmlDoc doc;
    const XmlNodeIndex a = doc.addChild(0, Kind::Element);
    doc.setNameFromUtf8(a, "a");
    for (const char* name : {"a", "b", "c"}) {
        const XmlNodeIndex attribute = doc.addAttributeNamed(a, name);
        doc.setAttributeValue(attribute, doc.appendEscapedUtf8(attribute, name));
    }
    const XmlNodeIndex b = doc.findAttribute(a, "b");
    ASSERT_NE(b, 0u);

    struct Case
    {
        std::string text;
        std::string stored;
        bool escaped;
    } cases[] = {
        {"plain", "plain", false},
        {"a  b", "a &nbsp;b", true},
        {"a   b", "a &nbsp; b", true},
        {"line\nbreak\ttab\r", "line&#xA;break&#x9;tab&#xD;", true},
        {"<&>\"'", "&lt;&amp;&gt;\"'", true},
        {" edge ", "&#x20;edge&#x20;", true},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80", false},
    };
    for (const Case& c : cases) {
        const XmlNodeIndex text = doc.addChild(a, Kind::Text);
        doc.setName(text, doc.appendEscapedUtf8(text, c.text));
        EXPECT_EQ(doc.spanBytes(doc.textSpan(text)), c.stored) << c.text;
        EXPECT_EQ((doc.flags(text) & Flag::Escaped) != 0, c.escaped) << c.text;
        std::string read;
        doc.readSpanUtf8(text, doc.textSpan(text), read);
        EXPECT_EQ(read, c.text);
    }

    // Attribute values escape both quotes; pre text keeps blanks as they are.
    const XmlNodeIndex quoted = doc.addAttributeNamed(a, "q");
    doc.setAttributeValue(quoted, doc.appendEscapedUtf8(quoted, "\"'"));
    EXPECT_EQ(doc.spanBytes(doc.attributeValueSpan(quoted)), "&quot;&apos;");
    doc.setPreserveBlanks(true);
    const XmlNodeIndex pre = doc.addChild(a, Kind::Text);
    doc.setName(pre, doc.appendEscapedUtf8(pre, " a\n  b "));
    EXPECT_EQ(doc.spanBytes(doc.textSpan(pre)), " a\n  b ");

    EXPECT_EQ(doc.findAttribute(a, "zz"), 0u);
    EXPECT_THROW(doc.appendEscapedUtf8(pre, "\xC3("), kelm::Exception);
    EXPECT_THROW(doc.appendEscaped(pre, std::wstring(1, wchar_t(0xD800))), kelm::parsers::EncodingException);
    EXPECT_THROW(doc.addChild(b, Kind::Element), kelm::Exception);
    EXPECT_THROW(doc.setAttributeValue(a, {}), kelm::Exception);
}

TEST(XmlDoc, AttributesAreWrittenInCreationOrderAndTheNewestIsFound)
{
    XmlDoc doc;
    const XmlNodeIndex a = doc.addChild(0, Kind::Element);
    doc.setNameFromUtf8(a, "a");
    for (const char* name : {"a", "b", "c", "b"}) {
        const XmlNodeIndex attribute = doc.addAttributeNamed(a, name);
        doc.setAttributeValue(attribute, doc.appendEscapedUtf8(attribute, std::string(name) + "v"));
    }
    EXPECT_EQ(written(doc), R"(<a a="av" b="bv" c="cv" b="bv"/>)");
    EXPECT_EQ(doc.findAttribute(a, "b"), doc.firstAttribute(a));
}

// Names set on many nodes, repeated and colliding in their look-up (same length, same first,
// middle and last bytes), long ones, ones beyond ASCII or needing escapes, a name whose
// earlier copy crosses a byte block, and names set again after a reset and after a parse:
// each node reads and writes the name it was given.
TEST(XmlDoc, NamesSetAgainAndAgainReadAsGiven)
{
    std::mt19937 random(7);
    const std::string letters = "abxyz_:.-0";
    std::vector<std::string> pool = {"value", "vxlue", "vylue", "a", "b", std::string(64, 'q'), std::string(65, 'q'),
                                     "\xC3\xA9t\xC3\xA9", "a&b"};
    for (int n = 0; n < 40; ++n) {
        std::string name(1, letters[random() % 5]);
        const std::size_t length = random() % 70;
        for (std::size_t at = 0; at < length; ++at)
            name += letters[random() % letters.size()];
        pool.push_back(name);
    }
    const auto fill = [&](XmlDoc& doc, int count, std::string& expected) {
        const XmlNodeIndex root = doc.addChild(0, Kind::Element);
        doc.setNameFromUtf8(root, "r");
        expected = "<r>";
        for (int n = 0; n < count; ++n) {
            const std::string& name = pool[random() % pool.size()];
            const std::string& attribute = pool[random() % pool.size()];
            const XmlNodeIndex element = doc.addChild(root, Kind::Element);
            doc.setNameFromUtf8(element, name);
            const XmlNodeIndex a = doc.addAttributeNamed(element, attribute);
            doc.setAttributeValue(a, doc.appendEscapedUtf8(a, "v"));
            const auto escaped = [](const std::string& text) { return text == "a&b" ? std::string("a&amp;b") : text; };
            expected += "<" + escaped(name) + " " + escaped(attribute) + "=\"v\"/>";
        }
        expected += "</r>";
    };
    XmlDoc doc;
    std::string expected;
    fill(doc, 3000, expected);
    EXPECT_EQ(written(doc), expected);

    // An earlier copy of "value" across the first block's end is not taken for the next one.
    doc.reset();
    const XmlNodeIndex a = doc.addChild(0, Kind::Element);
    doc.setNameFromUtf8(a, "value");
    const std::string filler(XmlDoc::BytesPerBlock - doc.byteCount() - 2, 't');
    doc.setName(doc.addChild(a, Kind::Text), doc.appendRaw(filler));
    const XmlNodeIndex across = doc.addChild(a, Kind::Element);
    doc.setNameFromUtf8(across, "value");
    const XmlNodeIndex after = doc.addChild(a, Kind::Element);
    doc.setNameFromUtf8(after, "value");
    EXPECT_EQ(doc.spanBytes(doc.nameSpan(across)), "value");
    EXPECT_EQ(doc.spanBytes(doc.nameSpan(after)), "value");

    doc.reset();
    fill(doc, 500, expected);
    EXPECT_EQ(written(doc), expected);

    ASSERT_TRUE(parse(doc, "<p><value x=\"1\"/></p>").ok);
    std::string tail;
    fill(doc, 500, tail);
    EXPECT_EQ(written(doc), "<p><value x=\"1\"/></p>" + tail);
}

TEST(XmlDoc, CDataHoldingTheEndMarkerIsSplitAndJoinedAgain)
{
    XmlDoc doc;
    const XmlNodeIndex a = doc.addChild(0, Kind::Element);
    doc.setNameFromUtf8(a, "a");
    const XmlNodeIndex cdata = doc.addChild(a, Kind::CData);
    doc.setName(cdata, doc.appendEscapedUtf8(cdata, "x]]>y"));
    std::string read;
    doc.readSpanUtf8(cdata, doc.textSpan(cdata), read);
    EXPECT_EQ(read, "x]]>y");
    const std::string text = written(doc);
    EXPECT_EQ(text, "<a><![CDATA[x]]]]><![CDATA[>y]]></a>");

    XmlDoc parsed;
    ASSERT_TRUE(parse(parsed, text).ok);
    EXPECT_EQ(dump(parsed), "a{[x]]],[>y]}");
}

TEST(XmlDoc, WriterLayoutAndRoundTrip)
{
    const std::string source =
        R"(<a x="1" y='say "hi"'><b/>text<c flag /><!--note--><d>line&#xA;</d><![CDATA[<raw>]]></a>)";
    XmlDoc doc;
    ASSERT_TRUE(parse(doc, source).ok);
    EXPECT_EQ(written(doc), R"(<a x="1" y='say "hi"'><b/>text<c flag /><!--note--><d>line&#xA;</d><![CDATA[<raw>]]></a>)");
    EXPECT_EQ(written(doc, true, true),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
              "<a x=\"1\" y='say \"hi\"'>\n<b/>\ntext<c flag />\n<!--note-->\n<d>line&#xA;</d>\n<![CDATA[<raw>]]>\n</a>\n");

    XmlDoc again;
    ASSERT_TRUE(parse(again, written(doc, true, true, 1)).ok);
    EXPECT_EQ(dump(again), dump(doc));

    // A single text child ending in LF is followed by the indent of its element.
    XmlDoc nested;
    ASSERT_TRUE(parse(nested, "<r><a>x\n</a></r>").ok);
    EXPECT_EQ(written(nested, false, true, 1), "<r>\n\t<a>x\n\t</a>\n</r>\n");
}

// A copy writes as its original wherever it is put: attributes in their order with their
// quotes, bare names and empty values, escaped and kept-blank texts, sections, comments and
// nested elements.
TEST(XmlDoc, CopiedNodesWriteAsTheirOriginals)
{
    const std::string inner = R"(<x a="1" b='say "hi"' c e=""><y>5 &lt; 6&#xA;</y> text <![CDATA[<raw>]]><!--note--><z/></x>)";
    for (const bool keepBlanks : {false, true}) {
        XmlDoc doc;
        doc.setPreserveBlanks(keepBlanks);
        ASSERT_TRUE(parse(doc, "<r>" + inner + "<w/></r>").ok);
        const std::string before = written(doc);
        const XmlNodeIndex root = doc.firstChild(0);
        const XmlNodeIndex original = doc.firstChild(root);
        const XmlNodeIndex last = doc.nextSibling(original);
        doc.copyNode(doc.insertAfter(last, Kind::Element), original);
        const XmlNodeIndex text = doc.nextSibling(doc.firstChild(original));
        doc.copyNode(doc.addChild(last, Kind::Text), text);
        const std::string originalText = before.substr(3, before.size() - 3 - std::string_view("<w/></r>").size());
        const std::size_t textAt = before.find("</y>") + 4;
        const std::string textText = before.substr(textAt, before.find("<![CDATA[") - textAt);
        EXPECT_EQ(written(doc), "<r>" + originalText + "<w>" + textText + "</w>" + originalText + "</r>") << keepBlanks;
        EXPECT_EQ(dumpNode(doc, doc.nextSibling(last)), dumpNode(doc, original)) << keepBlanks;
    }
    XmlDoc doc;
    const XmlNodeIndex element = doc.addChild(0, Kind::Element);
    EXPECT_THROW(doc.copyNode(doc.addChild(element, Kind::Text), element), kelm::Exception);
}

// The buffer only gathers bytes: written straight, through a buffer smaller than one piece,
// or through one larger than the document, the text is the same.
TEST(XmlDoc, WrittenBytesDoNotDependOnTheBuffer)
{
    const std::string longText(5000, 'x');
    const std::string source = "<a x=\"1\" e=\"\" y='say \"hi\"'><b/>text<c flag /><!--note--><r><d>line&#xA;\n</d></r>"
                               "<![CDATA[<raw>]]><long v=\"" + longText + "\">" + longText + "</long></a>";
    XmlDoc doc;
    ASSERT_TRUE(parse(doc, source).ok);
    const auto writeThrough = [&doc](std::size_t capacity) {
        kelm::TStdStringStream stream;
        kelm::XmlDocWriter writer(stream, capacity);
        writer.indentWidth = 1;
        writer.write(doc);
        return stream.takeString();
    };
    const std::string straight = writeThrough(0);
    EXPECT_NE(straight.find("\t\t<d>line&#xA;\n\t\t</d>"), std::string::npos) << straight;
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20})
        EXPECT_EQ(writeThrough(capacity), straight) << capacity;
}

TEST(XmlDoc, LoadsFilesByTheirMark)
{
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain.xml", "<r>1</r>");
    testsupport::writeFile(dir / "marked.xml", "\xEF\xBB\xBF<r>2</r>");
    testsupport::writeFile(dir / "wide.xml", std::string("\xFF\xFE<\0r\0/\0>\0", 10));
    XmlDoc doc;
    ASSERT_TRUE(doc.loadFile(kelm::pathFromFs(dir / "plain.xml")).ok);
    EXPECT_EQ(dump(doc), "r{'1'}");
    ASSERT_TRUE(doc.loadFile(kelm::pathFromFs(dir / "marked.xml")).ok);
    EXPECT_EQ(dump(doc), "r{'2'}");

    const kelm::String wide = kelm::pathFromFs(dir / "wide.xml");
    const kelm::XmlParseResult refused = doc.loadFile(wide);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, L"Unsupported character encoding in file \"" + wide + L"\"");
    const kelm::XmlParseResult missing = doc.loadFile(kelm::pathFromFs(dir / "missing.xml"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.message.empty());
    EXPECT_EQ(doc.nodeCount(), 1u);
}

TEST(XmlDoc, InvalidUtf8IsReportedWhenAnEscapedTextIsRead)
{
    XmlDoc doc;
    ASSERT_TRUE(parse(doc, "<r>&amp;\xC3(</r>").ok);
    const XmlNodeIndex text = doc.firstChild(doc.firstChild(0));
    std::string read;
    EXPECT_EQ(testsupport::thrownMessage([&] { doc.readSpanUtf8(text, doc.textSpan(text), read); }),
              L"Failed to read token (invalid UTF-8)");
}

TEST(XmlDoc, SpansCrossingBlocksReadWhole)
{
    XmlDoc doc;
    const XmlNodeIndex a = doc.addChild(0, Kind::Element);
    doc.setName(a, doc.appendRaw(std::string(XmlDoc::BytesPerBlock - 2, 'n')));
    const XmlNodeIndex text = doc.addChild(a, Kind::Text);
    doc.setName(text, doc.appendEscapedUtf8(text, "abcdef"));
    EXPECT_TRUE(doc.spanView(text, doc.textSpan(text)).empty());
    EXPECT_EQ(doc.spanBytes(doc.textSpan(text)), "abcdef");
    EXPECT_TRUE(doc.spanEquals(doc.textSpan(text), "abcdef"));
    std::string read;
    doc.readSpanUtf8(text, doc.textSpan(text), read);
    EXPECT_EQ(read, "abcdef");
}

TEST(XmlDoc, ParsedValuesSurviveTheWriter)
{
    // Each parsed document written and parsed again reads the same; values quoted with
    // apostrophes may hold double quotes, which the writer must not put between double quotes.
    const char* texts[] = {
        R"(<a x='say "hi"' y="it's"/>)",
        R"(<a x='&apos;"' y='' z="&quot;'"/>)",
        "<a>AT&amp;T &#x1F600; &#xD800; &#x110000; &#99999999999;</a>",
        "<a><![CDATA[]]]]><![CDATA[>]]><![CDATA[x]]></a>",
    };
    for (const char* text : texts) {
        XmlDoc doc;
        ASSERT_TRUE(parse(doc, text).ok) << text;
        const std::string once = written(doc);
        XmlDoc again;
        const kelm::XmlParseResult result = parse(again, once);
        EXPECT_TRUE(result.ok) << text << " written as " << once;
        EXPECT_EQ(dump(again), dump(doc)) << text << " written as " << once;
    }
}

TEST(XmlDoc, ReferencesToNoCharacterAndUnknownNamesStayAsWritten)
{
    struct Case
    {
        const char* text;
        const char* read;
    } cases[] = {
        {"<r>AT&T</r>", "AT&T"},
        {"<r>a & b</r>", "a & b"},
        {"<r>&averyveryverylongname;</r>", "&averyveryverylongname;"},
        {"<r>&#x110000;</r>", "&#x110000;"},
        {"<r>&#xDFFF;</r>", "&#xDFFF;"},
        // No NUL comes out of a reference; the two non-characters do, as files keep them.
        {"<r>a&#0;b&#x0;c</r>", "a&#0;b&#x0;c"},
        {"<r>&#xFFFE;&#65535;&#xFFFD;</r>", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"},
        {"<r>&#99999999999;</r>", "&#99999999999;"},
        {"<r>&#x1F600;&#128512;</r>", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"<r>&#x;&#;</r>", "&#x;&#;"},
    };
    for (const Case& c : cases) {
        XmlDoc doc;
        ASSERT_TRUE(parse(doc, c.text).ok) << c.text;
        const XmlNodeIndex text = doc.firstChild(doc.firstChild(0));
        std::string read;
        EXPECT_NO_THROW(doc.readSpanUtf8(text, doc.textSpan(text), read)) << c.text;
        EXPECT_EQ(read, c.read) << c.text;
    }
}

TEST(XmlDoc, StoredTextOfEveryCharacterClassSurvivesAFileRoundTrip)
{
    const std::wstring samples[] = {
        L" lead", L"trail ", L" ", L"  ", L"a   b", L"\t\n\r", L"a\v\fb", L"<&>\"'", L"\x01\x1F\x7F",
        L"\U0001F600 \u00E9", L"]]>",
    };
    for (const std::wstring& sample : samples) {
        XmlDoc doc;
        const XmlNodeIndex a = doc.addChild(0, Kind::Element, doc.appendRaw("a"));
        const XmlNodeIndex attribute = doc.addAttributeNamed(a, "v");
        doc.setAttributeValue(attribute, doc.appendEscaped(attribute, sample));
        const XmlNodeIndex text = doc.addChild(a, Kind::Text);
        doc.setName(text, doc.appendEscaped(text, sample));

        XmlDoc again;
        const std::string bytes = written(doc);
        ASSERT_TRUE(parse(again, bytes).ok) << bytes;
        const XmlNodeIndex a2 = again.firstChild(0);
        const XmlNodeIndex v2 = again.findAttribute(a2, "v");
        kelm::String read;
        again.readSpanString(v2, again.attributeValueSpan(v2), read);
        EXPECT_EQ(read, sample) << bytes;
        const XmlNodeIndex t2 = again.firstChild(a2);
        ASSERT_NE(t2, 0u) << bytes;
        again.readSpanString(t2, again.textSpan(t2), read);
        EXPECT_EQ(read, sample) << bytes;
    }
}

TEST(XmlDoc, ParsedTextsReadTheSameBeforeAndAfterAWrite)
{
    // Texts that need no reference but change when read (a form feed or vertical tab, which
    // reading takes for blanks; a last blank, which it drops) must read the same from the
    // parsed bytes as from the written ones.
    const std::string texts[] = {"x\fy", "x\vy", "x ", "a\tb", "a\nb", ">![CDATA[d\f\x01]]>e"};
    const auto read = [](const XmlDoc& d) {
        const XmlNodeIndex a = d.firstChild(0);
        const XmlNodeIndex v = d.findAttribute(a, "v");
        const XmlNodeIndex t = d.firstChild(a);
        kelm::String attributeText;
        kelm::String childText;
        d.readSpanString(v, d.attributeValueSpan(v), attributeText);
        if (t != 0)
            d.readSpanString(t, d.textSpan(t), childText);
        return std::make_pair(attributeText, childText);
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        XmlDoc doc;
        ASSERT_TRUE(parse(doc, "<a v=\"" + text + "\"><!-- c -->" + text + "</a>").ok);
        for (const bool newlines : {false, true}) {
            XmlDoc again;
            const std::string bytes = written(doc, false, newlines, 2);
            ASSERT_TRUE(parse(again, bytes).ok) << bytes;
            EXPECT_EQ(read(doc), read(again)) << bytes;
        }
    }
}

// What the store skips (a declaration, a processing instruction) leaves no trace in the
// content: the texts on either side are one text, as the written document reads it back.
TEST(XmlDoc, TextsSplitBySkippedMarkupAreOneText)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<a>Oil<!x> Pressure</a>", "a{'Oil Pressure'}"},
        {"<a>Oil<?p?> Pressure</a>", "a{'Oil Pressure'}"},
        {"<a>Oil<!x><?p a='1'?>Pressure</a>", "a{'OilPressure'}"},
        {"<a>Oil<!x> <?p?>Pressure</a>", "a{'Oil Pressure'}"},
        {"<a>Oil <!x>  <!y> Pressure</a>", "a{'Oil Pressure'}"},
        {"<a>AT&amp;<!x>T</a>", "a{'AT&T'}"},
        {"<a> <!x>Oil</a>", "a{'Oil'}"},
        {"<a>Oil<!x> </a>", "a{'Oil'}"},
        {"<a><b/>Oil<!x>Pressure<c/>x<?p?>y</a>", "a{b,'OilPressure',c,'xy'}"},
        {"<a>x<!--c-->y<![CDATA[z]]>w</a>", "a{'x',<!c>,'y',[z],'w'}"},
        {"<pre>a<!x> <?p?> b</pre>", "pre{'a b'}"},
        {"<a/>tail<!x>end<b/>", "a,'tailend',b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XmlDoc doc;
        ASSERT_TRUE(parse(doc, c.text).ok);
        EXPECT_EQ(dump(doc), c.tree);
        XmlDoc again;
        const std::string bytes = written(doc);
        ASSERT_TRUE(parse(again, bytes).ok) << bytes;
        EXPECT_EQ(dump(again), c.tree) << bytes;
    }

    // However often a text is split it is one text, and parsing the same bytes again reads the
    // same tree.
    std::string pieces = "<a>";
    for (int i = 0; i < 10000; ++i)
        pieces += i % 2 == 0 ? "x<?p?>" : "&amp;<!x>";
    pieces += "</a>";
    std::string joined;
    for (int i = 0; i < 5000; ++i)
        joined += "x&";
    XmlDoc split;
    ASSERT_TRUE(parse(split, pieces).ok);
    EXPECT_EQ(dump(split), "a{'" + joined + "'}");
    const std::uint64_t bytes = split.byteCount();
    ASSERT_TRUE(split.parse().ok);
    EXPECT_EQ(dump(split), "a{'" + joined + "'}");
    EXPECT_EQ(split.byteCount(), bytes);

    // Preserved blanks are kept in the joined text too.
    XmlDoc preserving;
    preserving.setPreserveBlanks(true);
    ASSERT_TRUE(parse(preserving, "<a> Oil <!x> <?p?>\tPressure </a>").ok);
    const XmlNodeIndex text = preserving.firstChild(preserving.firstChild(0));
    EXPECT_EQ(preserving.nextSibling(text), 0u);
    std::string read;
    preserving.readSpanUtf8(text, preserving.textSpan(text), read);
    EXPECT_EQ(read, " Oil  \tPressure ");
}

// Reading normalizes blanks by one rule, whether the text needs decoding for a reference or
// not: TAB, LF, CR, VT and FF are blanks like the space, wherever they stand.
TEST(XmlDoc, OneBlankRuleWithAndWithoutReferences)
{
    struct Case
    {
        std::string text;
        std::string read;   // also of the text followed by "&amp;", with "&" after it
    } cases[] = {
        {"x\ty", "x y"}, {"x\ny", "x y"},  {"x\ry", "x y"},  {"x\vy", "x y"},   {"x\fy", "x y"},
        {"x y", "x y"},  {"x \ty", "x y"}, {"x\r\ny", "x y"}, {"\tx", "x"},      {"a b\tc d", "a b c d"},
    };
    const auto textOf = [](const std::string& element) {
        XmlDoc doc;
        EXPECT_TRUE(parse(doc, element).ok) << element;
        const XmlNodeIndex a = doc.firstChild(0);
        std::string text;
        std::string value;
        if (const XmlNodeIndex t = doc.firstChild(a))
            doc.readSpanUtf8(t, doc.textSpan(t), text);
        if (const XmlNodeIndex v = doc.findAttribute(a, "v"))
            doc.readSpanUtf8(v, doc.attributeValueSpan(v), value);
        return std::make_pair(text, value);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textOf("<a v=\"" + c.text + "\">" + c.text + "</a>"), std::make_pair(c.read, c.read));
        EXPECT_EQ(textOf("<a v=\"" + c.text + "&amp;\">" + c.text + "&amp;</a>"),
                  std::make_pair(c.read + "&", c.read + "&"));
    }
    // A last blank goes, also before a reference it is no longer last.
    EXPECT_EQ(textOf("<a v=\"x\n\">x\n</a>"), std::make_pair(std::string("x"), std::string("x")));
    EXPECT_EQ(textOf("<a v=\"x\n&amp;\">x\n&amp;</a>"), std::make_pair(std::string("x &"), std::string("x &")));
    // An unquoted value ends at a blank, but vertical tab and form feed are no blanks there.
    EXPECT_EQ(textOf("<a v=x\vy\fz />").second, "x y z");

    // A text stored with its blanks kept reads by the same rule: normalized, unless the
    // document keeps its blanks.
    for (const bool preserving : {false, true}) {
        for (const std::wstring& stored : {std::wstring(L"x\ty"), std::wstring(L"x\ty&")}) {
            XmlDoc built;
            built.setPreserveBlanks(preserving);
            const XmlNodeIndex a = built.addChild(0, Kind::Element, built.appendRaw("a"));
            const XmlNodeIndex t = built.addChild(a, Kind::Text);
            built.setFlags(t, Flag::Pre);
            built.setName(t, built.appendEscaped(t, stored));
            std::string read;
            built.readSpanUtf8(t, built.textSpan(t), read);
            const std::string tail = stored.size() == 4 ? "&" : "";
            EXPECT_EQ(read, (preserving ? "x\ty" : "x y") + tail) << preserving;
        }
    }

    // Without normalizing, every text reads as it stands.
    XmlDoc doc;
    ASSERT_TRUE(parse(doc, "<a>x\ty</a>").ok);
    const XmlNodeIndex text = doc.firstChild(doc.firstChild(0));
    std::string raw;
    doc.readSpanUtf8(text, doc.textSpan(text), raw, kelm::XmlReadFlag::NoNormalizing);
    EXPECT_EQ(raw, "x\ty");
}

// Lines count the line feeds before a node's name in the parsed bytes: CR LF is one line end,
// texts count from their first byte, and every node a parse did not make answers 0.
TEST(XmlDoc, LineOfCountsLineFeedsBeforeTheNode)
{
    XmlDoc doc;
    ASSERT_TRUE(parse(doc, "<r>\r\n <a/>\r\n\r\n<b\nx=\"1\">t\nu</b>\n<c/></r>").ok);
    const XmlNodeIndex r = doc.firstChild(0);
    EXPECT_EQ(doc.lineOf(r), 1);
    std::vector<int> lines;
    for (XmlNodeIndex c = doc.firstChild(r); c != 0; c = doc.nextSibling(c))
        if (doc.kind(c) == Kind::Element)
            lines.push_back(doc.lineOf(c));
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 7}));
    XmlNodeIndex b = doc.firstChild(r);
    while (b != 0 && !(doc.kind(b) == Kind::Element && doc.nameEquals(b, std::string_view("b"))))
        b = doc.nextSibling(b);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(doc.lineOf(doc.firstAttribute(b)), 5);
    EXPECT_EQ(doc.lineOf(doc.firstChild(b)), 5);
    EXPECT_EQ(doc.lineOf(0), 0);
    EXPECT_EQ(doc.lineOf(12345), 0);
    // Added after the parse: no line.
    const XmlNodeIndex added = doc.addChild(r, Kind::Element);
    doc.setNameFromUtf8(added, "d");
    EXPECT_EQ(doc.lineOf(added), 0);

    // Parsing again, or building afresh, drops the old table.
    ASSERT_TRUE(parse(doc, "\n\n<s/>").ok);
    EXPECT_EQ(doc.lineOf(doc.firstChild(0)), 3);
    doc.reset();
    const XmlNodeIndex built = doc.addChild(0, Kind::Element);
    doc.setNameFromUtf8(built, "s");
    EXPECT_EQ(doc.lineOf(built), 0);
}

TEST(XmlDoc, UTF8TextIsEscapedAsTheSameCodePointsAre)
{
    // Every ASCII character alone, inside a word, at either end and doubled, and a few
    // beyond ASCII, for every kind that stores text: the UTF-8 form and the code points give
    // the same stored bytes and the same Escaped flag.
    std::vector<std::string> texts{"", "plain_name", "250.0", "-1e+300"};
    for (int c = 1; c < 0x80; ++c) {
        const std::string one(1, static_cast<char>(c));
        for (const std::string& text : {one, "a" + one + "b", one + "ab", "ab" + one, one + one})
            texts.push_back(text);
    }
    for (const char* other : {"\xC2\xB0" "C", "x\xF0\x9F\x98\x80", "]]>", "]]", "a]b"})
        texts.emplace_back(other);
    for (const std::uint8_t kind : {Kind::Element, Kind::Attribute, Kind::Text, Kind::CData, Kind::Comment}) {
        for (const std::string& text : texts) {
            XmlDoc doc;
            const XmlNodeIndex element = doc.addChild(0, Kind::Element);
            const auto make = [&] {
                return kind == Kind::Attribute ? doc.addAttribute(element)
                       : kind == Kind::Element ? doc.addChild(element, Kind::Element)
                                               : doc.addChild(element, kind);
            };
            const XmlNodeIndex fromUtf8 = make();
            const XmlNodeIndex fromPoints = make();
            const std::wstring points = kelm::String::fromUtf8(text).ToStdWstring();
            EXPECT_EQ(doc.spanBytes(doc.appendEscapedUtf8(fromUtf8, text)),
                      doc.spanBytes(doc.appendEscaped(fromPoints, points)))
                << int{kind} << " '" << text << "'";
            EXPECT_EQ(doc.flags(fromUtf8), doc.flags(fromPoints)) << int{kind} << " '" << text << "'";
        }
    }
}

TEST(XmlDoc, MixedAsciiTextIsEscapedAsTheSameCodePointsAre)
{
    // ASCII with blanks, markup characters and controls is escaped from its bytes: runs of
    // mixed blanks, references next to blanks, NUL and the section end, kept blanks or not,
    // give the stored bytes and the Escaped flag of the code points.
    constexpr std::string_view Alphabet{"  \t\n\r\v\f&<>\"']]a9_\x01\x7F\0", 20};
    std::mt19937 engine(20260101);
    for (const bool keepBlanks : {false, true}) {
        XmlDoc doc;
        doc.setPreserveBlanks(keepBlanks);
        const XmlNodeIndex element = doc.addChild(0, Kind::Element);
        for (int round = 0; round < 2000; ++round) {
            std::string text(engine() % 12, ' ');
            for (char& c : text)
                c = Alphabet[engine() % Alphabet.size()];
            const std::uint8_t kind = std::array{Kind::Attribute, Kind::Text, Kind::CData, Kind::Comment}[round % 4];
            const auto make = [&] { return kind == Kind::Attribute ? doc.addAttribute(element) : doc.addChild(element, kind); };
            const XmlNodeIndex fromUtf8 = make();
            const XmlNodeIndex fromPoints = make();
            const std::wstring points(text.begin(), text.end());
            const std::string stored = doc.spanBytes(doc.appendEscapedUtf8(fromUtf8, text));
            EXPECT_EQ(stored, doc.spanBytes(doc.appendEscaped(fromPoints, points))) << int{kind} << " '" << text << "'";
            EXPECT_EQ(doc.flags(fromUtf8), doc.flags(fromPoints)) << int{kind} << " '" << text << "'";
        }
    }
}

namespace {

// Random documents of every construct the parser reads, written as a byte generator that
// gives the same documents on every platform (the engine's raw output, no distributions).
class RandomXml
{
public:
    explicit RandomXml(std::uint32_t seed) : m_random(seed) {}

    std::string document(std::size_t atLeast)
    {
        std::string out;
        if (below(2) == 0)
            out += "<?xml version=\"1.0\" encoding='UTF-8'?>";
        out += pick({"", "\n", "\r\n", " \t"});
        if (below(3) == 0)
            out += "<!-- prolog -->\n";
        m_budget = atLeast;
        element(out, 0);
        out += pick({"", "\n", " \r\n"});
        return out;
    }

    // A copy with one damage: cut short, a byte replaced by markup, or an end tag too many.
    std::string damaged(std::string text)
    {
        // Only ASCII is damaged: the texts stay valid UTF-8 and readable.
        std::size_t at = below(static_cast<std::uint32_t>(text.size()));
        while (at > 0 && static_cast<unsigned char>(text[at]) >= 0x80)
            --at;
        switch (below(3)) {
        case 0: text.resize(at); break;
        case 1: text[at] = pick({"<", ">", "&", "\"", "'", "/", "=", "!", "?", "]", "-"})[0]; break;
        default: text += "</x>"; break;
        }
        return text;
    }

private:
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(m_random() % n); }

    std::string_view pick(std::initializer_list<std::string_view> choices)
    {
        return choices.begin()[below(static_cast<std::uint32_t>(choices.size()))];
    }

    std::string name()
    {
        if (below(4) != 0)
            return std::string(pick({"a", "pre", "b:c", "_x", "item-1", "node.2", "display_setup", "value"}));
        static constexpr std::string_view first = "abcxyzABC_:";
        static constexpr std::string_view rest = "abcxyzABC_:-.0123456789";
        std::string out(1, first[below(static_cast<std::uint32_t>(first.size()))]);
        for (std::uint32_t n = below(80); n > 0; --n)
            out += rest[below(static_cast<std::uint32_t>(rest.size()))];
        return out;
    }

    // Text between markup, or a value between quote characters (0 for a text).
    std::string chars(char quote, std::size_t longest)
    {
        std::string out;
        for (std::uint32_t n = below(static_cast<std::uint32_t>(longest) + 1); n > 0; --n) {
            if (below(8) == 0) {
                out.append(below(300), pick({"x", " ", "\t"})[0]);
                continue;
            }
            out += pick({"Oil", "25.0", " ", "  ", "\t", "\n", "\r\n", "\r", "\f", "\v", "&amp;", "&lt;", "&gt;",
                         "&#x20;", "&#233;", "&#xD;", "&nbsp;", "&bogus;", "&#0;", "&", "\xC3\xA9", "\xE4\xB8\xAD",
                         "\xF0\x9F\x98\x80", ">", "]]", "]", "-", "="});
            if (quote != 0 && below(4) == 0)
                out += quote == '"' ? "'<" : "\"<";
        }
        return out;
    }

    std::string plainValue()
    {
        std::string out(1, 'v');
        for (std::uint32_t n = below(6); n > 0; --n)
            out += pick({"1", "x", ".", "-", ";", "\xC3\xA9"});
        return out;
    }

    void attributes(std::string& out)
    {
        for (std::uint32_t n = below(5); n > 0; --n) {
            out += pick({" ", "  ", "\t", "\n", "\r\n"});
            out += name();
            switch (below(6)) {
            case 0: out += "='" + chars('\'', 6) + "'"; break;
            case 1: out += " = \"" + chars('"', 6) + "\""; break;
            case 2: out += "=" + plainValue() + " "; break;
            case 3: out += " "; break;   // no value: a blank must follow
            default: out += "=\"" + chars('"', 6) + "\""; break;
            }
        }
    }

    void element(std::string& out, int depth)
    {
        const std::string tag = name();
        out += "<" + tag;
        attributes(out);
        if (below(5) == 0 && depth > 0) {
            out += pick({"/>", " />"});
            return;
        }
        out += ">";
        const bool root = depth == 0;
        for (std::uint32_t n = root ? 1 : below(6); n > 0 || (root && out.size() < m_budget); n = n == 0 ? 0 : n - 1) {
            switch (below(root && out.size() < m_budget ? 3 : 9)) {
            case 0:
            case 1:
                if (depth < 12)
                    element(out, depth + 1);
                break;
            case 2: out += chars(0, root ? 4000 : 8); break;
            case 3: out += "<![CDATA[" + chars(0, 5) + std::string(pick({"", "]", "]]", "]]]"})) + "]]>"; break;
            case 4: out += "<!--" + std::string(pick({"", " c ", "a-b", "-x", "\xC3\xA9"})) + "-->"; break;
            case 5: out += pick({"<?p a='1' b=\"2\"?>", "<!x y>", "<?q?>"}); break;
            default: out += chars(0, 8); break;
            }
        }
        out += "</" + tag;
        out += pick({">", " >", "\t\n>"});
    }

    std::mt19937 m_random;
    std::size_t m_budget = 0;
};

// FNV-1a over everything a parse and a write give back.
class Fingerprint
{
public:
    void add(std::string_view bytes)
    {
        for (const char c : bytes)
            m_hash = (m_hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
        m_hash = (m_hash ^ 0xFF) * 0x100000001B3ULL;
    }
    void add(std::uint64_t value) { add(std::to_string(value)); }
    std::uint64_t value() const noexcept { return m_hash; }

private:
    std::uint64_t m_hash = 0xCBF29CE484222325ULL;
};

// Every record as stored: kind, flags, name or text bytes, value bytes, links and line.
void addRecords(const XmlDoc& doc, Fingerprint& print)
{
    for (XmlNodeIndex node = 1; node < doc.nodeCount(); ++node) {
        print.add(doc.kind(node));
        print.add(doc.flags(node));
        print.add(doc.spanBytes(doc.nameSpan(node)));
        print.add(doc.spanBytes(doc.textSpan(node)));
        print.add(doc.spanBytes(doc.attributeValueSpan(node)));
        print.add(doc.nextSibling(node));
        print.add(doc.firstChild(node));
        print.add(doc.firstAttribute(node));
        print.add(static_cast<std::uint64_t>(doc.lineOf(node)));
    }
}

// The same tree built through the building calls from what the parsed one reads.
void rebuild(const XmlDoc& from, XmlNodeIndex node, XmlDoc& to, XmlNodeIndex parent)
{
    std::string text;
    for (XmlNodeIndex child = from.firstChild(node); child != 0; child = from.nextSibling(child)) {
        const std::uint8_t kind = from.kind(child);
        const XmlNodeIndex made = to.addChild(parent, kind);
        if (kind == Kind::Element) {
            to.setNameFromUtf8(made, from.spanBytes(from.nameSpan(child)));
            std::vector<XmlNodeIndex> attributes;
            for (XmlNodeIndex a = from.firstAttribute(child); a != 0; a = from.nextSibling(a))
                attributes.insert(attributes.begin(), a);
            for (const XmlNodeIndex a : attributes) {
                const XmlNodeIndex attribute = to.addAttributeNamed(made, from.spanBytes(from.nameSpan(a)));
                if ((from.flags(a) & Flag::NoValue) == 0) {
                    from.readSpanUtf8(a, from.attributeValueSpan(a), text);
                    to.setAttributeValue(attribute, to.appendEscapedUtf8(attribute, text));
                }
            }
            rebuild(from, child, to, made);
        } else {
            from.readSpanUtf8(child, from.textSpan(child), text);
            to.setName(made, to.appendEscapedUtf8(made, text));
        }
    }
}

} // namespace

// Parsing and writing random documents gives what it gave when this fingerprint was taken:
// every record, flag, span, line, failure and written byte. A change meant to make parsing
// or writing cheaper must leave it as it is; a deliberate change of behaviour takes a new
// one, with the reason in its commit.
TEST(XmlDoc, RandomDocumentsParseAndWriteAsBefore)
{
    RandomXml generator(20261231);
    Fingerprint print;
    std::size_t failures = 0;
    for (int round = 0; round < 300; ++round) {
        // A few documents past the byte store's block, so that names, values and texts
        // cross from one block into the next.
        const std::string text = generator.document(round % 150 == 7 ? 2'300'000 : 600);
        for (const bool damage : {false, true}) {
            const std::string input = damage ? generator.damaged(text) : text;
            for (const bool preserve : {false, true}) {
                XmlDoc doc;
                doc.setPreserveBlanks(preserve);
                const kelm::XmlParseResult result = parse(doc, input);
                print.add(result.ok ? 1 : 0);
                print.add(result.message.toUtf8());
                print.add(result.offset);
                print.add(static_cast<std::uint64_t>(result.line));
                print.add(static_cast<std::uint64_t>(result.column));
                if (!result.ok) {
                    ++failures;
                    continue;
                }
                print.add(dump(doc));
                addRecords(doc, print);
                const std::string plain = written(doc);
                const std::string laidOut = written(doc, true, true, 2);
                print.add(plain);
                print.add(laidOut);
                // Written into a string, after what it held, twice over: the same bytes.
                std::string appended = "head";
                kelm::XmlDocWriter into(appended);
                into.declaration = true;
                into.indentWidth = 2;
                into.write(doc);
                into.write(doc);
                EXPECT_EQ(appended, "head" + laidOut + laidOut) << round;
                XmlDoc built;
                built.setPreserveBlanks(preserve);
                rebuild(doc, 0, built, 0);
                addRecords(built, print);
                print.add(written(built, true, true, 1));
            }
        }
    }
    // The damage must reach the failure paths often enough to count.
    EXPECT_GT(failures, 200u);
    EXPECT_EQ(print.value(), 10094440666423246918ULL);
}

namespace {

// The layout the writer keeps, written the plain way: every piece appended from the span's
// bytes as the store copies them, attributes collected and written from the list's end.
struct Layout
{
    bool declaration = false;
    bool newlines = false;
    unsigned indentWidth = 0;
};

void writePlainly(const XmlDoc& doc, XmlNodeIndex node, const Layout& layout, std::string& indent, std::string& out)
{
    const std::uint8_t kind = doc.kind(node);
    if (kind == Kind::Text) {
        out += doc.spanBytes(doc.textSpan(node));
        return;
    }
    if (kind == Kind::CData || kind == Kind::Comment) {
        out += indent + (kind == Kind::CData ? "<![CDATA[" : "<!--") + doc.spanBytes(doc.textSpan(node)) +
               (kind == Kind::CData ? "]]>" : "-->") + (layout.newlines ? "\n" : "");
        return;
    }
    if (kind != Kind::Element)
        return;
    const std::string name = doc.spanBytes(doc.nameSpan(node));
    out += indent + "<" + name;
    std::vector<XmlNodeIndex> attributes;
    for (XmlNodeIndex a = doc.firstAttribute(node); a != 0; a = doc.nextSibling(a))
        attributes.insert(attributes.begin(), a);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const XmlNodeIndex a = attributes[i];
        out += " " + doc.spanBytes(doc.nameSpan(a));
        const kelm::XmlSpan value = doc.attributeValueSpan(a);
        if (value.offset == 0) {
            out += i + 1 == attributes.size() ? " " : "";
            continue;
        }
        const std::string quote = (doc.flags(a) & Flag::SingleQuoted) != 0 ? "'" : "\"";
        out += "=" + quote + doc.spanBytes(value) + quote;
    }
    const XmlNodeIndex first = doc.firstChild(node);
    if (first == 0) {
        out += "/>";
    } else if (doc.nextSibling(first) == 0 && doc.kind(first) == Kind::Text) {
        const std::string text = doc.spanBytes(doc.textSpan(first));
        out += ">" + text;
        if (layout.newlines && layout.indentWidth != 0 && !text.empty() && text.back() == '\n')
            out += indent;
        out += "</" + name + ">";
    } else {
        out += ">";
        if (layout.newlines) {
            out += "\n";
            indent.append(layout.indentWidth, '\t');
        }
        for (XmlNodeIndex child = first; child != 0; child = doc.nextSibling(child))
            writePlainly(doc, child, layout, indent, out);
        if (layout.newlines) {
            indent.resize(indent.size() - layout.indentWidth);
            out += indent;
        }
        out += "</" + name + ">";
    }
    if (layout.newlines)
        out += "\n";
}

std::string writtenPlainly(const XmlDoc& doc, const Layout& layout)
{
    std::string out = layout.declaration ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>" : "";
    if (layout.declaration && layout.newlines)
        out += "\n";
    std::string indent;
    for (XmlNodeIndex child = doc.firstChild(0); child != 0; child = doc.nextSibling(child))
        writePlainly(doc, child, layout, indent, out);
    return out;
}

// Random trees made by the building calls: names of every length the writer copies
// differently (1 to 3 bytes, 4 to 7, 8 to 16, longer), elements without attributes and with
// more than a stack's worth, bare, empty, quoted and apostrophe values, texts of every
// character class (markup, quotes, blanks, line ends, multi-byte UTF-8), texts ending in a
// line feed, sections, comments, deep chains and copies sharing their original's bytes.
class RandomTree
{
public:
    explicit RandomTree(std::uint32_t seed) : m_random(seed) {}

    void build(XmlDoc& doc, std::size_t elements)
    {
        const XmlNodeIndex root = doc.addChild(0, Kind::Element);
        doc.setNameFromUtf8(root, name());
        std::vector<XmlNodeIndex> open{root};
        for (std::size_t made = 0; made < elements; ++made) {
            const XmlNodeIndex parent = open[below(static_cast<std::uint32_t>(open.size()))];
            switch (below(10)) {
            case 0: addText(doc, doc.addChild(parent, Kind::Text)); break;
            case 1: {
                const XmlNodeIndex section = doc.addChild(parent, below(2) == 0 ? Kind::CData : Kind::Comment);
                doc.setName(section, doc.appendRaw(below(3) == 0 ? std::string() : "raw <" + name() + "> & \"q\""));
                break;
            }
            case 2:
                // A copy of an element made before, with everything below it.
                if (open.size() > 2) {
                    const XmlNodeIndex source = open[1 + below(static_cast<std::uint32_t>(open.size() - 1))];
                    const XmlNodeIndex target = doc.addChild(0, Kind::Element);
                    doc.copyNode(target, source);
                    break;
                }
                [[fallthrough]];
            default: {
                const XmlNodeIndex element = doc.addChild(below(4) == 0 ? open.back() : parent, Kind::Element);
                doc.setNameFromUtf8(element, name());
                addAttributes(doc, element);
                if (below(3) == 0)
                    addText(doc, doc.addChild(element, Kind::Text));
                open.push_back(element);
                break;
            }
            }
        }
    }

private:
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(m_random() % n); }

    std::string name()
    {
        static constexpr std::string_view letters = "abcxyzABC_:-.0123456789";
        static constexpr std::uint32_t lengths[] = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 40, 120};
        std::string out(1, 'n');
        for (std::uint32_t n = lengths[below(std::size(lengths))]; n > 1; --n)
            out += letters[below(static_cast<std::uint32_t>(letters.size()))];
        return out;
    }

    std::string text()
    {
        std::string out;
        for (std::uint32_t n = below(12); n > 0; --n)
            out += std::string_view(std::initializer_list<std::string_view>{
                "Oil", "25.0", " ", "\t", "\n", "\r\n", "\r", "<", ">", "&", "\"", "'", "]]>", "--", "=",
                "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\x01", "0123456789abcdefXYZ"}.begin()[below(20)]);
        if (below(4) == 0)
            out += "\n";
        return out;
    }

    void addText(XmlDoc& doc, XmlNodeIndex node) { doc.setName(node, doc.appendEscapedUtf8(node, text())); }

    void addAttributes(XmlDoc& doc, XmlNodeIndex element)
    {
        const std::uint32_t count = below(6) == 0 ? 17 + below(8) : below(4);
        for (std::uint32_t n = 0; n < count; ++n) {
            const XmlNodeIndex attribute = doc.addAttributeNamed(element, name());
            switch (below(5)) {
            case 0: break;   // bare
            case 1: doc.setAttributeValue(attribute, doc.appendEscapedUtf8(attribute, "")); break;
            case 2:
                doc.setAttributeValue(attribute, doc.appendRaw("say \"" + name() + "\""));
                doc.setFlags(attribute, Flag::SingleQuoted);
                break;
            default: doc.setAttributeValue(attribute, doc.appendEscapedUtf8(attribute, text())); break;
            }
        }
    }

    std::mt19937 m_random;
};

} // namespace

// Into a stream through buffers of every size, and into a string after what it held, each
// layout writes the bytes of the plain reference writer; a deep chain with wide indents
// writes more than the string writer first makes room for.
TEST(XmlDoc, WriterGivesThePlainWritersBytes)
{
    const Layout layouts[] = {{false, false, 0}, {true, true, 0}, {true, true, 1}, {false, true, 3}};
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        XmlDoc doc;
        RandomTree(seed).build(doc, seed * 7);
        if (seed % 10 == 0) {
            XmlNodeIndex deepest = doc.firstChild(0);
            for (int depth = 0; depth < 200; ++depth) {
                deepest = doc.addChild(deepest, Kind::Element);
                doc.setNameFromUtf8(deepest, "d");
            }
        }
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " indent " << layout.indentWidth);
            const std::string expected = writtenPlainly(doc, layout);
            for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{13}, std::size_t{4096}}) {
                kelm::TStdStringStream stream;
                kelm::XmlDocWriter writer(stream, capacity);
                writer.declaration = layout.declaration;
                writer.newlines = layout.newlines;
                writer.indentWidth = layout.indentWidth;
                writer.write(doc);
                EXPECT_EQ(stream.takeString(), expected) << capacity;
            }
            std::string out = "held";
            kelm::XmlDocWriter writer(out);
            writer.declaration = layout.declaration;
            writer.newlines = layout.newlines;
            writer.indentWidth = layout.indentWidth;
            writer.write(doc);
            writer.write(doc);
            EXPECT_EQ(out, "held" + expected + expected);
        }
    }
}

namespace {

// The two children of the parsed text's root, as sameSubtree sees them.
bool sameChildren(const std::string& text)
{
    XmlDoc doc;
    EXPECT_TRUE(parse(doc, text).ok) << text;
    const XmlNodeIndex first = doc.firstChild(doc.firstChild(0));
    const XmlNodeIndex second = doc.nextSibling(first);
    EXPECT_NE(second, 0u) << text;
    return second != 0 && doc.sameSubtree(first, second) && doc.sameSubtree(second, first);
}

} // namespace

TEST(XmlDoc, SameSubtreeComparesEveryByteAndOrder)
{
    struct Case
    {
        const char* text;
        bool same;
    };
    const Case cases[] = {
        {"<r><x/><x/></r>", true},
        {"<r><x a=\"1\" b=\"2\"><y>t</y><z/></x><x a=\"1\" b=\"2\"><y>t</y><z/></x></r>", true},
        {"<r>\n\t<x>\n\t\t<y>t</y>\n\t</x>\n<x><y>t</y></x></r>", true},
        {"<r><x/><y/></r>", false},
        {"<r><x/><xx/></r>", false},
        {"<r><x>t</x><x>u</x></r>", false},
        {"<r><x>t</x><x>tt</x></r>", false},
        {"<r><x>t</x><x/></r>", false},
        {"<r><x a=\"1\"/><x a=\"2\"/></r>", false},
        {"<r><x a=\"1\"/><x b=\"1\"/></r>", false},
        {"<r><x a=\"1\" b=\"2\"/><x b=\"2\" a=\"1\"/></r>", false},
        {"<r><x a=\"1\"/><x a=\"1\" b=\"2\"/></r>", false},
        {"<r><x a=\"1\"/><x a='1'/></r>", false},
        {"<r><x/><x></x></r>", true},
        {"<r><x><y/><z/></x><x><z/><y/></x></r>", false},
        {"<r><x><y/></x><x><y/><y/></x></r>", false},
        {"<r><x><y><z>1</z></y></x><x><y><z>2</z></y></x></r>", false},
        {"<r><x>A</x><x>&#65;</x></r>", false},
        {"<r><x>t</x><x><![CDATA[t]]></x></r>", false},
        {"<r><x><!--c--></x><x><!--d--></x></r>", false},
        {"<r><x><!--c--></x><x/></r>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameChildren(c.text), c.same) << c.text;
}

// Never the same where the trees differ: a false answer only reads a list again, a true one
// would leave it unread.
TEST(XmlDoc, SameSubtreeOfRandomTreesAgreesWithTheirDumps)
{
    std::mt19937 random(20270101);
    const auto pick = [&random](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    const std::function<std::string(int)> tree = [&](int depth) {
        const std::string name = pick(4) == 0 ? "b" : "a";
        std::string out = "<" + name;
        for (int attribute = pick(3); attribute > 0; --attribute)
            out += std::string(" ") + "pq"[pick(2)] + std::to_string(attribute) + "=\"" + "01"[pick(2)] + "\"";
        out += ">";
        for (int child = depth > 0 ? pick(3) : 0; child > 0; --child)
            out += pick(3) == 0 ? std::string(pick(2) ? "t" : "&#116;") : tree(depth - 1);
        return out + "</" + name + ">";
    };
    int same = 0;
    for (int round = 0; round < 2000; ++round) {
        const std::string left = tree(3);
        const std::string right = pick(3) == 0 ? left : tree(3);
        XmlDoc doc;
        ASSERT_TRUE(parse(doc, "<r>" + left + right + "</r>").ok) << left << right;
        const XmlNodeIndex first = doc.firstChild(doc.firstChild(0));
        const XmlNodeIndex second = doc.nextSibling(first);
        const bool answer = doc.sameSubtree(first, second);
        if (left == right)
            EXPECT_TRUE(answer) << left;
        if (answer)
            EXPECT_EQ(dumpNode(doc, first), dumpNode(doc, second)) << left << " " << right;
        same += answer ? 1 : 0;
    }
    EXPECT_GT(same, 500);
}

TEST(XmlDoc, SameSubtreeAcrossBlocksAndDeepTrees)
{
    XmlDoc doc;
    const auto build = [&doc](XmlNodeIndex parent) {
        const XmlNodeIndex x = doc.addChild(parent, Kind::Element);
        doc.setNameFromUtf8(x, "x");
        const XmlNodeIndex text = doc.addChild(x, Kind::Text);
        doc.setName(text, doc.appendEscapedUtf8(text, "abcdef"));
        return x;
    };
    const XmlNodeIndex root = doc.addChild(0, Kind::Element);
    doc.setNameFromUtf8(root, "r");
    const XmlNodeIndex near = build(root);
    const XmlNodeIndex filler = doc.addChild(root, Kind::Element);
    doc.setName(filler, doc.appendRaw(std::string(XmlDoc::BytesPerBlock - 2 - doc.byteCount() % XmlDoc::BytesPerBlock, 'n')));
    const XmlNodeIndex across = build(root);
    ASSERT_TRUE(doc.spanView(doc.firstChild(across), doc.textSpan(doc.firstChild(across))).empty());
    EXPECT_TRUE(doc.sameSubtree(near, across));
    EXPECT_TRUE(doc.sameSubtree(across, near));

    // Built deeper than any parse allows: the comparison takes no stack frame per level.
    XmlNodeIndex left = root;
    XmlNodeIndex right = root;
    std::array<XmlNodeIndex, 2> tops{};
    for (int level = 0; level < 100000; ++level) {
        left = doc.addChild(left, Kind::Element);
        doc.setNameFromUtf8(left, "d");
        right = doc.addChild(right == root ? filler : right, Kind::Element);
        doc.setNameFromUtf8(right, "d");
        if (level == 0)
            tops = {left, right};
    }
    EXPECT_TRUE(doc.sameSubtree(tops[0], tops[1]));
    doc.setNameFromUtf8(doc.addChild(right, Kind::Element), "e");
    EXPECT_FALSE(doc.sameSubtree(tops[0], tops[1]));
}
