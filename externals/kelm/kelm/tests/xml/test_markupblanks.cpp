// Whether a text or value the tokenizer reports holds anything but TAB, LF, CR and spaces, as
// every way of feeding it tells, against a look at its characters: the document drops texts of
// only those blanks between tags and keeps every other text, vertical tabs and form feeds too.
#include "xml/kelm_markuptokenizer.h"
#include "xml/kelm_xmldoc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

template <class Char>
struct SpanRecorder
{
    const std::basic_string<Char>* source = nullptr;
    // Per text and value reported: whether its flag and its characters disagree.
    std::vector<std::string> wrong;
    int spans = 0;

    void check(std::size_t b, std::size_t e, const kelm::MarkupSpanFlags& flags)
    {
        ++spans;
        bool nonBlank = false;
        for (std::size_t at = b; at < e; ++at) {
            const auto c = static_cast<std::uint32_t>((*source)[at]);
            nonBlank = nonBlank || !(c == 9 || c == 10 || c == 13 || c == 32);
        }
        if (nonBlank != flags.hasNonBlank)
            wrong.push_back(std::to_string(b) + ".." + std::to_string(e));
    }
    void pseudoAttribute(std::size_t, std::size_t, std::size_t, std::size_t) {}
    void startTag(std::size_t, std::size_t) {}
    void attributeName(std::size_t, std::size_t) {}
    void attributeWithoutValue() {}
    void attributeValue(std::size_t b, std::size_t e, const kelm::MarkupSpanFlags& flags) { check(b, e, flags); }
    void endTag(std::size_t, std::size_t) {}
    void text(std::size_t b, std::size_t e, const kelm::MarkupSpanFlags& flags) { check(b, e, flags); }
    void cdata(std::size_t, std::size_t) {}
    void comment(std::size_t, std::size_t) {}
};

// Texts and values of blanks of every kind, runs of them, and other characters now and then.
std::string randomDocument(std::mt19937& random)
{
    static const char pieces[] = {' ', '\t', '\n', '\r', '\v', '\f', 'a', '&', ';'};
    const auto span = [&random](std::string& out, char quote) {
        const int length = static_cast<int>(random() % 12);
        const bool blanksOnly = random() % 2 == 0;
        for (int i = 0; i < length; ++i) {
            char c = pieces[random() % (blanksOnly ? 6 : sizeof pieces)];
            if (c == quote)
                c = ' ';
            out.append(random() % 3 == 0 ? 3 : 1, c);
        }
    };
    std::string text = "<r>";
    const int children = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < children; ++i) {
        span(text, '<');
        text += "<e v=\"";
        span(text, '"');
        text += "\" w='";
        span(text, '\'');
        text += "'>";
        span(text, '<');
        text += "</e>";
    }
    span(text, '<');
    return text + "</r>";
}

} // namespace

TEST(MarkupBlanks, EveryFeedingTellsATextOfBlanksFromOthers)
{
    std::mt19937 random(20270103);
    for (int round = 0; round < 400; ++round) {
        const std::string text = randomDocument(random);
        SCOPED_TRACE(text);
        {
            // The document parser's feed, in pieces cut anywhere.
            SpanRecorder<char> recorder;
            recorder.source = &text;
            kelm::MarkupTokenizer<char, SpanRecorder<char>> tokenizer(recorder);
            std::uint64_t at = 0;
            while (at < text.size()) {
                const std::size_t piece = 1 + random() % 9;
                const std::size_t count = std::min<std::size_t>(piece, text.size() - at);
                ASSERT_TRUE(tokenizer.feed(text.data() + at, count, at));
            }
            EXPECT_EQ(recorder.wrong, std::vector<std::string>());
            EXPECT_GT(recorder.spans, 0);
        }
        {
            // One character at a time with its runs taken, as byte and as code points.
            SpanRecorder<char> bytes;
            bytes.source = &text;
            kelm::MarkupTokenizer<char, SpanRecorder<char>> byteTokenizer(bytes);
            const std::u32string points(text.begin(), text.end());
            SpanRecorder<char32_t> wide;
            wide.source = &points;
            kelm::MarkupTokenizer<char32_t, SpanRecorder<char32_t>> wideTokenizer(wide);
            for (std::size_t at = 0; at < text.size(); ++at) {
                ASSERT_TRUE(byteTokenizer.step(text[at], at));
                at += byteTokenizer.takeRun(text.data() + at + 1, text.size() - at - 1);
            }
            for (std::size_t at = 0; at < points.size(); ++at) {
                ASSERT_TRUE(wideTokenizer.step(points[at], at));
                at += wideTokenizer.takeRun(points.data() + at + 1, points.size() - at - 1);
            }
            EXPECT_EQ(bytes.wrong, std::vector<std::string>());
            EXPECT_EQ(wide.wrong, std::vector<std::string>());
        }
    }
}

// The texts of an element that is not "pre": TAB, LF, CR and spaces alone are dropped, a text
// holding anything else is kept, a vertical tab or form feed among many blanks included.
TEST(MarkupBlanks, DocumentKeepsEveryTextButTheMarkupBlanks)
{
    struct Case { std::string text; bool kept; } cases[] = {
        {" ", false}, {"\t\t\t\t", false}, {"\r\n\t ", false}, {"\n\n\n\n\n\n\n\n\n\n", false},
        {"\v", true}, {"\f", true}, {"\t\t\t\v", true}, {"\v\t\t\t", true}, {"\t\t\f\t\t", true},
        {"    \v    ", true}, {"x", true}, {"\t\tx", true}, {"&#x20;", true}, {"\t\t&amp;\t", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const std::string text = "<r><a/>" + c.text + "<b/></r>";
        kelm::XmlDoc document;
        ASSERT_TRUE(document.parseBytes(text.data(), text.data() + text.size()).ok);
        const kelm::XmlNodeIndex a = document.firstChild(document.firstChild(0));
        const kelm::XmlNodeIndex next = document.nextSibling(a);
        ASSERT_NE(next, 0u);
        EXPECT_EQ(document.kind(next) == kelm::XmlNodeKind::Text, c.kept);
        if (c.kept) {
            EXPECT_EQ(document.spanBytes(document.textSpan(next)), c.text);
        }
    }
}
