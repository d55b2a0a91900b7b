#include "xml/kelm_markuptokenizer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// Every operation the tokenizer reports, in order, as one line each.
struct Recorder
{
    std::vector<std::string> events;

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
        events.push_back("pi " + span(nb, ne) + " " + span(vb, ve));
    }
    void startTag(std::size_t b, std::size_t e) { events.push_back("start " + span(b, e)); }
    void attributeName(std::size_t b, std::size_t e) { events.push_back("name " + span(b, e)); }
    void attributeWithoutValue() { events.push_back("novalue"); }
    void attributeValue(std::size_t b, std::size_t e, const kelm::MarkupSpanFlags& flags)
    {
        events.push_back("value " + span(b, e) + flagsOf(flags));
    }
    void endTag(std::size_t b, std::size_t e) { events.push_back("end " + span(b, e)); }
    void text(std::size_t b, std::size_t e, const kelm::MarkupSpanFlags& flags)
    {
        events.push_back("text " + span(b, e) + flagsOf(flags));
    }
    void cdata(std::size_t b, std::size_t e) { events.push_back("cdata " + span(b, e)); }
    void comment(std::size_t b, std::size_t e) { events.push_back("comment " + span(b, e)); }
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
    const std::vector<std::string> texts = {
        "<a b=\"1\" c='x \"y\"'>text &amp; more</a>",
        "<r>\n\t\t<name value=\"Channel 1\"/>\n\t\t<v>  two  blanks </v>\n</r>",
        "<r><t>a\vb\fc\rd</t><t>\t</t><t>&#x20;x&#x20;</t></r>",
        "<?xml version=\"1.0\" encoding='UTF-8'?><!-- a - comment --><x><![CDATA[a]]b]]]>]]></x>",
        "<x a=unquoted b>  </x  >",
        "<x:y-z.0 _q=\"\xC3\xA9\xE2\x82\xAC\"/>\xC3\xA9",
        "<a><b c=\"1\"></b d></a>",
        "<a b=\"open",
    };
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
