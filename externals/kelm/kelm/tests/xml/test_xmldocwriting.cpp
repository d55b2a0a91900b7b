// Building a document the way a saving archive does: names set again and again from the same
// buffers, texts of words and blanks, and an archive's cursor as it saves.
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

#include "data/kelm_stream.h"
#include "text/kelm_numbertext.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using kelm::XmlDoc;
using kelm::XmlNodeIndex;
namespace Kind = kelm::XmlNodeKind;
namespace Flag = kelm::XmlNodeFlag;

namespace {

std::string written(const XmlDoc& doc)
{
    std::string out;
    kelm::XmlDocWriter writer(out);
    writer.declaration = false;
    writer.newlines = false;
    writer.write(doc);
    return out;
}

// The name as the writer gives it back, escaped as the store escapes an element's name.
std::string writtenName(const std::string& name)
{
    std::string out;
    for (const char c : name)
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

} // namespace

TEST(XmlDocWriting, NamesFromABufferRewrittenInPlaceReadAsGiven)
{
    // One buffer, the same address every time, its bytes changed between the names: each
    // node must carry the bytes it was given, whatever a name set earlier from there held.
    const char* const contents[] = {"value", "vxlue", "value", "valu", "values", "a b", "value",
                                    "a&b",   "v",     "value", "",     "value"};
    std::array<char, 80> buffer{};
    XmlDoc doc;
    const XmlNodeIndex root = doc.addChild(0, Kind::Element);
    doc.setNameFromUtf8(root, "r");
    std::string expected = "<r>";
    std::vector<XmlNodeIndex> nodes;
    for (const char* const text : contents) {
        const std::size_t length = std::strlen(text);
        std::memcpy(buffer.data(), text, length);
        const XmlNodeIndex element = doc.addChild(root, Kind::Element);
        doc.setNameFromUtf8(element, std::string_view(buffer.data(), length));
        nodes.push_back(element);
        expected += "<" + writtenName(text) + "/>";
    }
    expected += "</r>";
    for (std::size_t at = 0; at < nodes.size(); ++at)
        EXPECT_EQ(doc.spanBytes(doc.nameSpan(nodes[at])), writtenName(contents[at])) << at;
    EXPECT_EQ(written(doc), expected);

    // After a reset the store's bytes are written over: a name from the same address whose
    // old span now holds other bytes still reads as given.
    doc.reset();
    const XmlNodeIndex fresh = doc.addChild(0, Kind::Element);
    doc.setName(doc.addChild(fresh, Kind::Text), doc.appendRaw("xxxxxxxxxxxxxxxxxxxx"));
    std::memcpy(buffer.data(), "value", 5);
    const XmlNodeIndex again = doc.addChild(fresh, Kind::Element);
    doc.setNameFromUtf8(again, std::string_view(buffer.data(), 5));
    EXPECT_EQ(doc.spanBytes(doc.nameSpan(again)), "value");
}

TEST(XmlDocWriting, RandomNamesFromReusedBuffersMatchFreshStrings)
{
    // A few buffers written over at random, names and attribute names set from them in
    // between: every name must hold the bytes the store makes of a copy taken when it was
    // set, lengths past the longest shared name included.
    std::mt19937 random(20270101);
    const std::string letters = "abvxyz_:.-09 &";
    std::array<std::array<char, 70>, 5> buffers{};
    std::array<std::size_t, 5> lengths{};
    const auto refill = [&](std::size_t which) {
        lengths[which] = 1 + random() % (random() % 4 == 0 ? 69 : 8);
        for (std::size_t at = 0; at < lengths[which]; ++at)
            buffers[which][at] = letters[random() % (at == 0 ? 6 : letters.size())];
    };
    for (std::size_t which = 0; which < buffers.size(); ++which)
        refill(which);
    XmlDoc doc;
    const XmlNodeIndex root = doc.addChild(0, Kind::Element);
    // The stored form of each copy, escaped as a name of that kind is, by a document that
    // never names a node.
    XmlDoc reference;
    const XmlNodeIndex referenceRoot = reference.addChild(0, Kind::Element);
    struct Named
    {
        XmlNodeIndex node;
        std::string stored;
    };
    std::vector<Named> named;
    for (int step = 0; step < 5000; ++step) {
        const std::size_t which = random() % buffers.size();
        if (random() % 3 == 0) {
            // Often only one byte changes: the length stays and the address too.
            if (random() % 2 == 0)
                buffers[which][random() % lengths[which]] = letters[random() % 6];
            else
                refill(which);
            continue;
        }
        const std::string_view name(buffers[which].data(), lengths[which]);
        const XmlNodeIndex node = random() % 2 == 0 ? doc.addChild(root, Kind::Element) : doc.addAttribute(root);
        doc.setNameFromUtf8(node, name);
        const std::string copy(name);
        const XmlNodeIndex model = doc.kind(node) == Kind::Element ? reference.addChild(referenceRoot, Kind::Element)
                                                                   : reference.addAttribute(referenceRoot);
        named.push_back({node, reference.spanBytes(reference.appendEscapedUtf8(model, copy))});
    }
    for (const Named& one : named)
        ASSERT_EQ(doc.spanBytes(doc.nameSpan(one.node)), one.stored) << one.node;
}

TEST(XmlDocWriting, WordsWithSingleBlanksAreStoredAsTheyAre)
{
    // Texts of plain characters and single blanks between words need no reference and no
    // decoding; a blank first, last or next to another still takes the escaper's forms.
    struct Case
    {
        std::string_view text;
        bool stored;
    } const cases[] = {
        {"Signal 0", true}, {"a b c", true}, {"a", true}, {"", true}, {"x_1 y.2 z-3", true},
        {" a", false},      {"a ", false},   {"a  b", false}, {" ", false}, {"a\tb", false},
        {"a & b", false},   {"a ]]> b", false},
    };
    for (const bool keepBlanks : {false, true}) {
        XmlDoc doc;
        doc.setPreserveBlanks(keepBlanks);
        const XmlNodeIndex element = doc.addChild(0, Kind::Element);
        for (const Case& c : cases) {
            for (const std::uint8_t kind : {Kind::Attribute, Kind::Text, Kind::CData, Kind::Comment}) {
                const auto make = [&] { return kind == Kind::Attribute ? doc.addAttribute(element) : doc.addChild(element, kind); };
                const XmlNodeIndex fromUtf8 = make();
                const XmlNodeIndex fromPoints = make();
                const std::string stored = doc.spanBytes(doc.appendEscapedUtf8(fromUtf8, c.text));
                const std::wstring points(c.text.begin(), c.text.end());
                EXPECT_EQ(stored, doc.spanBytes(doc.appendEscaped(fromPoints, points))) << int{kind} << " '" << c.text << "'";
                EXPECT_EQ(doc.flags(fromUtf8), doc.flags(fromPoints)) << int{kind} << " '" << c.text << "'";
                if (c.stored && (kind == Kind::Attribute || kind == Kind::Text)) {
                    EXPECT_EQ(stored, c.text) << int{kind};
                    EXPECT_EQ(doc.flags(fromUtf8) & Flag::Escaped, 0) << int{kind} << " '" << c.text << "'";
                }
            }
        }
    }
}

TEST(XmlDocWriting, RandomWordTextsAreEscapedAsTheirCodePointsAre)
{
    // Mostly letters and blanks, a markup character now and then: each text, of every kind,
    // gives the bytes and flags of the code point path.
    constexpr std::string_view Alphabet = "ab9_.  ";
    constexpr std::string_view Rare = "&<>\"']\t";
    std::mt19937 engine(31);
    for (const bool keepBlanks : {false, true}) {
        XmlDoc doc;
        doc.setPreserveBlanks(keepBlanks);
        const XmlNodeIndex element = doc.addChild(0, Kind::Element);
        for (int round = 0; round < 4000; ++round) {
            std::string text(engine() % 14, ' ');
            for (char& c : text)
                c = engine() % 20 == 0 ? Rare[engine() % Rare.size()] : Alphabet[engine() % Alphabet.size()];
            const std::uint8_t kind = std::array{Kind::Attribute, Kind::Text, Kind::CData, Kind::Comment}[round % 4];
            const auto make = [&] { return kind == Kind::Attribute ? doc.addAttribute(element) : doc.addChild(element, kind); };
            const XmlNodeIndex fromUtf8 = make();
            const XmlNodeIndex fromPoints = make();
            const std::string stored = doc.spanBytes(doc.appendEscapedUtf8(fromUtf8, text));
            const std::wstring points(text.begin(), text.end());
            ASSERT_EQ(stored, doc.spanBytes(doc.appendEscaped(fromPoints, points))) << int{kind} << " '" << text << "'";
            ASSERT_EQ(doc.flags(fromUtf8), doc.flags(fromPoints)) << int{kind} << " '" << text << "'";
        }
    }
}

TEST(XmlDocWriting, ASavingArchivesCursorFollowsTheElementsItWrites)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement("root");
    const XmlNodeIndex root = archive.cursor().current();
    for (const char* const name : {"a", "b", "a", "c", "a"}) {
        archive.beginElement(std::string_view(name));
        const XmlNodeIndex entered = archive.cursor().current();
        EXPECT_EQ(archive.document()->spanBytes(archive.document()->nameSpan(entered)), name);
        archive.endElement();
        EXPECT_EQ(archive.cursor().current(), root);
        EXPECT_EQ(archive.cursor().lastEntered(), entered);
        EXPECT_EQ(archive.cursor().lastAdded(), entered);
    }
    EXPECT_TRUE(archive.hasElement(std::string_view("b")));
    EXPECT_TRUE(archive.hasElement(std::string_view("c")));
    EXPECT_FALSE(archive.hasElement(std::string_view("d")));
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    EXPECT_EQ(text.substr(text.find('\n') + 1), "<root>\n<a/>\n<b/>\n<a/>\n<c/>\n<a/>\n</root>\n");

    // A memento of the saving archive writes on from the same place.
    archive.beginElement("root");
    archive.beginElement("inner");
    const kelm::RCPtr<kelm::ArchiveMemento> memento = archive.createMemento();
    auto& copy = static_cast<kelm::ArchiveXmlDoc&>(*memento);
    copy.beginElement("deep");
    copy.endElement();
    archive.endElement();
    archive.endElement();
    archive.toUtf8(text);
    EXPECT_NE(text.find("<inner>\n<deep/>\n</inner>"), std::string::npos) << text;
}

namespace {

// The value's text as an attribute of a saved document, read back as its bytes.
template <class T>
std::string savedText(T value)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement("v");
    archive.serializeAttribute(std::string_view("x"), value);
    const XmlDoc& doc = *archive.document();
    const XmlNodeIndex attribute = doc.firstAttribute(archive.cursor().current());
    return doc.spanBytes(doc.attributeValueSpan(attribute));
}

// The number text's rule: the fixed text of formatNumberTo with that many decimals, trailing
// zeros dropped but one kept after the point.
std::string fixedRule(double value, int decimals)
{
    kelm::String wide;
    kelm::formatNumberTo(value, 'f', decimals, wide);
    std::string text = wide.toUtf8();
    if (text.find('.') == std::string::npos)
        return text;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text += '0';
    return text;
}

// The value's text as the content of a saved element.
template <class T>
std::string elementText(T value)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement("v");
    archive.write(value);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    const std::size_t open = text.find("<v>") + 3;
    return text.substr(open, text.find("</v>") - open);
}

} // namespace

TEST(XmlDocWriting, WholeRealsAndTheirNeighboursAreWrittenAsTheirFixedText)
{
    struct Case
    {
        double value;
        const char* text;
    } const cases[] = {
        {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {-12.0, "-12.0"}, {100.0, "100.0"}, {0.5, "0.5"},
        {-2.25, "-2.25"}, {9007199254740991.0, "9007199254740991.0"}, {-9007199254740991.0, "-9007199254740991.0"},
        {9007199254740992.0, "9007199254740992.0"}, {1e20, "100000000000000000000.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(elementText(c.value), c.text) << c.text;
        EXPECT_EQ(savedText(c.value), c.text) << c.text;
    }

    // Whole numbers, halves and tenths, powers of two and their neighbours up to 2^63 and
    // beyond the whole-number range, and random values of ordinary size.
    std::vector<double> values;
    for (int whole = -200; whole <= 200; ++whole)
        values.insert(values.end(), {double(whole), whole + 0.5, whole * 0.1});
    for (int bits = 0; bits <= 63; ++bits) {
        const double power = std::ldexp(1.0, bits);
        values.insert(values.end(), {power, -power, power - 1, power + 1, -power + 1, std::nextafter(power, 0.0)});
    }
    std::mt19937_64 random(7);
    for (int i = 0; i < 200; ++i)
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60)));
    values.push_back(std::numeric_limits<double>::quiet_NaN());
    values.push_back(-std::numeric_limits<double>::infinity());
    for (const double value : values) {
        EXPECT_EQ(elementText(value), fixedRule(value, 16)) << value;
        EXPECT_EQ(elementText(static_cast<float>(value)), fixedRule(static_cast<float>(value), 9)) << value;
        EXPECT_EQ(elementText(static_cast<long double>(value)), fixedRule(value, 16)) << value;
    }
}

TEST(XmlDocWriting, RealsAreWrittenAsTheirFixedTextWithoutTrailingZeros)
{
    struct Case
    {
        double value;
        const char* text;
    } const doubles[] = {
        {0.0, "0.0"},   {-0.0, "-0.0"}, {1.0, "1.0"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {1e20, "100000000000000000000.0"},
        {1e-17, "0.0"}, {5e-16, "0.0000000000000005"},
        {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : doubles)
        EXPECT_EQ(savedText(c.value), c.text) << c.value;
    EXPECT_EQ(savedText(0.1f), "0.100000001");
    EXPECT_EQ(savedText(static_cast<long double>(2.25)), "2.25");
    // The largest doubles have 309 digits before the point.
    EXPECT_EQ(savedText(std::numeric_limits<double>::max()), fixedRule(std::numeric_limits<double>::max(), 16));
    EXPECT_EQ(savedText(-std::numeric_limits<double>::max()).size(), 1 + 309 + 2);

    // Any bit pattern, NaNs, subnormals and huge values among them, gives the rule's text.
    std::mt19937_64 random(99);
    for (int round = 0; round < 3000; ++round) {
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        ASSERT_EQ(savedText(value), fixedRule(value, 16)) << bits;
        const float single = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        ASSERT_EQ(savedText(single), fixedRule(single, 9)) << bits;
        // Values of ordinary size, where the decimals matter.
        const double ordinary = std::ldexp(static_cast<double>(bits >> 11), -static_cast<int>(bits % 90));
        ASSERT_EQ(savedText(ordinary), fixedRule(ordinary, 16)) << bits;
    }
}
