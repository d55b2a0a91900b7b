#include "xml/kelm_markuptokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Every operation the tokenizer reports, in order, as one line each.
struct Recorder
{
    std::vector<std::string> events;
    // Where the feeding loop stands, shown with every event when set.
    const std::uint64_t* at = nullptr;

    void push(std::string event)
    {
        if (at != nullptr)
            event += " @" + std::to_string(*at);
        events.push_back(std::move(event));
    }

    static std::string span(std::size_t begin, std::size_t end)
    {
        return std::to_string(begin) + ".." + std::to_string(end);
    }
    static std::string flagsOf(const kelm::MarkupSpanFlags& flags)
    {
        return std::string(flags.hasReference ? "&" : "") + (flags.needsNormalizing ? "~" : "") +
               (flags.singleQuoted ? "'" : "");
    }

    void pseudoAttribute(std::size_t nb, std::size_t ne, std::size_t vb, std::size_t ve)
    {
        push("pi " + span(nb, ne) + " " + span(vb, ve));
    }
    void startTag(std::size_t b, std::size_t e) { push("start " + span(b, e)); }
    void attributeName(std::size_t b, std::size_t e) { push("name " + span(b, e)); }
    void attributeWithoutValue() { push("novalue"); }
    void attributeValue(std::size_t b, std::size_t e, const kelm::MarkupSpanFlags& flags)
    {
        push("value " + span(b, e) + flagsOf(flags));
    }
    void endTag(std::size_t b, std::size_t e) { push("end " + span(b, e)); }
    void text(std::size_t b, std::size_t e, const kelm::MarkupSpanFlags& flags)
    {
        push("text " + span(b, e) + flagsOf(flags));
    }
    void cdata(std::size_t b, std::size_t e) { push("cdata " + span(b, e)); }
    void comment(std::size_t b, std::size_t e) { push("comment " + span(b, e)); }
};

using ByteTokenizer = kelm::MarkupTokenizer<char, Recorder>;

// The events of text fed one character at a time, or with the runs taken in one call as the
// document parser feeds it (pieces of at most piece bytes, as blocks cut the input); the
// last event says where feeding stopped and whether every tag was closed.
std::vector<std::string> tokenize(const std::string& text, bool runs, std::size_t piece = std::string::npos)
{
    Recorder recorder;
    ByteTokenizer tokenizer(recorder);
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        if (!tokenizer.step(text[at], at))
            break;
        const std::size_t next = at + 1;
        const std::size_t pieceEnd = std::min(text.size(), (next / piece + 1) * piece);
        if (runs && next < pieceEnd)
            at += tokenizer.takeRun(text.data() + next, pieceEnd - next);
    }
    recorder.events.push_back("stop " + std::to_string(at) + " open " + std::to_string(tokenizer.openCount()));
    return recorder.events;
}

// The events of text fed one character at a time, each with the position of the character
// being read; or as the document reader feeds it, a piece of at most piece bytes per call
// (as blocks cut the input), each event with the position the reader holds when it is told:
// a handler that throws is placed by it.
std::vector<std::string> steppedOrFed(const std::string& text, bool fed, std::size_t piece = std::string::npos)
{
    Recorder recorder;
    std::uint64_t at = 0;
    recorder.at = &at;
    ByteTokenizer tokenizer(recorder);
    if (fed) {
        while (at < text.size()) {
            const std::size_t end = std::min<std::size_t>(text.size(), (at / piece + 1) * piece);
            if (!tokenizer.feed(text.data() + at, end - at, at))
                break;
        }
    } else {
        for (; at < text.size(); ++at)
            if (!tokenizer.step(text[at], at))
                break;
    }
    recorder.events.push_back("stop " + std::to_string(at) + " open " + std::to_string(tokenizer.openCount()));
    return recorder.events;
}

// Inputs of the usual shapes: both quotes, references, blanks of every kind, declarations,
// comments and CDATA, unquoted and bare attributes, names of every character class, an end
// tag with an attribute and a value left open.
const std::vector<std::string>& usualShapes()
{
    static const std::vector<std::string> texts = {
        "<a b=\"1\" c='x \"y\"'>text &amp; more</a>",
        "<r>\n\t\t<name value=\"Channel 1\"/>\n\t\t<v>  two  blanks </v>\n</r>",
        "<r><t>a\vb\fc\rd</t><t>\t</t><t>&#x20;x&#x20;</t></r>",
        "<?xml version=\"1.0\" encoding='UTF-8'?><!-- a - comment --><x><![CDATA[a]]b]]]>]]></x>",
        "<x a=unquoted b>  </x  >",
        "<x:y-z.0 _q=\"\xC3\xA9\xE2\x82\xAC\"/>\xC3\xA9",
        "<a><b c=\"1\"></b d></a>",
        "<a b=\"open",
    };
    return texts;
}

} // namespace

TEST(MarkupTokenizer, ByteClassesAgreeWithThePredicates)
{
    for (std::uint32_t c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const std::uint8_t bits = ByteTokenizer::byteClassOf(c);
        EXPECT_EQ((bits & ByteTokenizer::NameCharClass) != 0, ByteTokenizer::isNameChar(c));
        EXPECT_EQ((bits & ByteTokenizer::ReadBlankClass) != 0, kelm::isReadBlank(c));
        EXPECT_EQ((bits & ByteTokenizer::ReferenceClass) != 0, c == '&');
        EXPECT_EQ((bits & ByteTokenizer::TagOpenClass) != 0, c == '<');
        EXPECT_EQ((bits & ByteTokenizer::QuoteClass) != 0, c == '"');
        EXPECT_EQ((bits & ByteTokenizer::ApostropheClass) != 0, c == '\'');
    }
}

// Taking runs in one call is a shortcut: spans, flags and the stopping place must be those of
// feeding one character at a time, wherever the input is cut.
TEST(MarkupTokenizer, RunsReportWhatSingleStepsReport)
{
    const std::vector<std::string>& texts = usualShapes();
    for (const std::string& text : texts)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::string::npos}) {
            SCOPED_TRACE(text + " / " + std::to_string(piece));
            EXPECT_EQ(tokenize(text, true, piece), tokenize(text, false));
        }

    // Random markup of pieces of tags and of the characters the runs treat apart.
    const std::vector<std::string> pieces = {
        "<a", "</a>", "<b ", " c=\"", "\"", "'", " d='", ">", "/>", "&amp;", "&", " ", "  ", "\t", "\n", "\r",
        "\v", "\f", "x", "yz", "-", ".", "_", ":", "9", "\x80", "\xC3\xA9", "<!--", "-->", "<![CDATA[", "]]>", "=",
    };
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> length(1, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text = "<r>";
        for (std::size_t n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        SCOPED_TRACE(text);
        ASSERT_EQ(tokenize(text, true, 5), tokenize(text, false));
        ASSERT_EQ(tokenize(text, true), tokenize(text, false));
    }
}

// The reader's loop takes the usual transitions without step: every event, its place, the
// place held while it is told, and where feeding stops must be those of feeding one
// character at a time, wherever the input is cut; inputs that leave the usual shapes at each
// point where the loop takes a shortcut.
TEST(MarkupTokenizer, FeedingReportsWhatSingleStepsReport)
{
    std::vector<std::string> texts = usualShapes();
    texts.insert(texts.end(), {
        // Blanks around "=", an empty value each way, attributes with no blank between them.
        "<a b = \"1\" c=''d=\"\"e='&lt;'/>",
        // A value holding the other quote, "<" and ">"; a text holding ">".
        "<a b='\"<'/>",
        "<a b=\"'>'\">x > y</a>",
        // Tags that break off where the loop expects a name, "=", a quote or ">".
        "<1a/>",
        "</a>",
        "<a></1a>",
        "<a b=c/>",
        "<a b/>",
        "<a b\"c\"/>",
        "<a/ >",
        "<a></a\t>",
        "<a></a b>",
        "<a>\n<!--x-->\n<?p a='1'?>\n<![CDATA[ <b> ]]>\n</a>",
        "<r>&amp;<a/>&#65;</r>&",
        "  \r\n<r\r\n\ta\r\n=\r\n'x'\r\n/>\r\n",
    });
    for (const std::string& text : texts)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::string::npos}) {
            SCOPED_TRACE(text + " / " + std::to_string(piece));
            EXPECT_EQ(steppedOrFed(text, true, piece), steppedOrFed(text, false));
        }

    // Nesting to the fixed depth and one past it: the tag that goes past it is refused.
    for (const int depth : {kelm::MaxMarkupDepth, kelm::MaxMarkupDepth + 1}) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a x='1'>";
        SCOPED_TRACE(depth);
        EXPECT_EQ(steppedOrFed(text, true), steppedOrFed(text, false));
    }

    // Random markup of pieces of tags and of the characters the loop treats apart.
    const std::vector<std::string> pieces = {
        "<a", "</a>", "</a", "<b ", " c=\"", "\"", "'", " d='", "=", "='", "=\"", ">", "/>", "/", "&amp;", "&",
        " ", "  ", "\t", "\n", "\r", "\v", "\f", "x", "yz", "-", ".", "_", ":", "9", "\x80", "\xC3\xA9", "<!--",
        "-->", "<![CDATA[", "]]>", "<?p", "?>", "<", "e=\"1\"", " f='2'",
    };
    std::mt19937 random(20261231);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> length(1, 48);
    std::uniform_int_distribution<std::size_t> cut(1, 9);
    for (int round = 0; round < 4000; ++round) {
        std::string text = round % 2 == 0 ? "<r>" : "";
        for (std::size_t n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        SCOPED_TRACE(text);
        const std::vector<std::string> stepped = steppedOrFed(text, false);
        ASSERT_EQ(steppedOrFed(text, true, cut(random)), stepped);
        ASSERT_EQ(steppedOrFed(text, true), stepped);
    }
}
