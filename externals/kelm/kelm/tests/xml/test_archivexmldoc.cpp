#include "xml/kelm_archivexmldoc.h"

#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"
#include "data/kelm_stream.h"
#include "system/kelm_path.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_xmldoc.h"

#include "testsupport.h"
#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

using kelm::Archive;
using kelm::ArchiveXmlDoc;
using kelm::String;

namespace {

std::string utf8Of(ArchiveXmlDoc& archive)
{
    std::string text;
    archive.toUtf8(text);
    return text;
}

// The document without its declaration line.
std::string bodyOf(ArchiveXmlDoc& archive)
{
    const std::string text = utf8Of(archive);
    return text.substr(text.find('\n') + 1);
}

std::unique_ptr<ArchiveXmlDoc> loading(const std::string& text)
{
    auto archive = std::make_unique<ArchiveXmlDoc>(Archive::Load);
    archive->parse(text.data(), text.data() + text.size());
    return archive;
}

template <class T>
T readChild(const std::string& text, T start)
{
    ArchiveXmlDoc archive(Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    archive.serializeChild(L"v", start);
    return start;
}

struct Holder
{
    std::vector<String> items;
    void serialize(Archive& archive)
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"list"));
        archive.serializeSequence(items);
    }
};

} // namespace

TEST(ArchiveXmlDoc, ElementWithAttributeRoundTrips)
{
    ArchiveXmlDoc saving(Archive::Save);
    EXPECT_TRUE(saving.isTyped());
    int value = 5;
    int attribute = 7;
    {
        kelm::ArchiveElementScope scope(saving, saving.beginElement(L"a"));
        saving.serializeAttribute(L"n", attribute);
        saving.serialize(value);
    }
    EXPECT_EQ(bodyOf(saving), "<a n=\"7\">5</a>\n");
    EXPECT_EQ(utf8Of(saving).substr(0, 56), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");

    const std::string text = utf8Of(saving);
    ArchiveXmlDoc loaded(Archive::Load);
    loaded.parse(text.data(), text.data() + text.size());
    value = attribute = 0;
    ASSERT_TRUE(loaded.beginElement(L"a"));
    loaded.serializeAttribute(L"n", attribute);
    loaded.serialize(value);
    loaded.endElement();
    EXPECT_EQ(value, 5);
    EXPECT_EQ(attribute, 7);
}

TEST(ArchiveXmlDoc, ScalarTextForms)
{
    ArchiveXmlDoc saving(Archive::Save);
    struct Written
    {
        const wchar_t* name;
        std::function<void(Archive&)> write;
        const char* text;
    } written[] = {
        {L"d1", [](Archive& a) { a.write(0.1); }, "0.1"},
        {L"d2", [](Archive& a) { a.write(2.0); }, "2.0"},
        {L"d3", [](Archive& a) { a.write(-0.0); }, "-0.0"},
        {L"d4", [](Archive& a) { a.write(1e120); }, nullptr},
        {L"f1", [](Archive& a) { a.write(2.5f); }, "2.5"},
        {L"b1", [](Archive& a) { a.write(true); }, "1"},
        {L"i1", [](Archive& a) { a.write(-12); }, "-12"},
        {L"u1", [](Archive& a) { a.write(static_cast<unsigned short>(65535)); }, "65535"},
        {L"l1", [](Archive& a) { a.write(static_cast<long long>(-9000000000LL)); }, "-9000000000"},
        {L"c1", [](Archive& a) { a.write('x'); }, "x"},
    };
    for (const Written& w : written) {
        kelm::ArchiveElementScope scope(saving, saving.beginElement(w.name));
        w.write(saving);
    }
    const std::string text = utf8Of(saving);
    for (const Written& w : written) {
        if (w.text != nullptr) {
            EXPECT_NE(text.find(">" + std::string(w.text) + "<"), std::string::npos) << w.text;
        }
    }
    // 1e120 has 121 digits before the point: formatted without overflow.
    const auto loaded = loading(text);
    double big = 0;
    loaded->serializeChild(L"d4", big);
    EXPECT_EQ(big, 1e120);
}

TEST(ArchiveXmlDoc, ScalarReadingRules)
{
    EXPECT_EQ(readChild("<v>1e3</v>", 0.0), 1000.0);
    EXPECT_EQ(readChild("<v>0x1F</v>", 0), 31);
    EXPECT_EQ(readChild("<v>-0x10</v>", 0), -16);
    EXPECT_EQ(readChild("<v> 12\n</v>", 0), 12);
    // A blank value reads like a missing one.
    EXPECT_EQ(readChild("<v></v>", 42), 42);
    EXPECT_EQ(readChild("<v> </v>", 42.0), 42.0);
    EXPECT_EQ(readChild("<v>\t</v>", static_cast<unsigned short>(42)), 42);
    EXPECT_EQ(readChild("<v>+7</v>", 0u), 7u);
    EXPECT_EQ(readChild("<v>4294967295</v>", 0u), 4294967295u);
    EXPECT_EQ(readChild("<v>65535</v>", static_cast<unsigned short>(0)), 65535);
    EXPECT_EQ(readChild("<v>-128</v>", static_cast<signed char>(0)), -128);
    EXPECT_EQ(readChild("<v>18446744073709551615</v>", 0ULL), 18446744073709551615ULL);
    EXPECT_EQ(readChild("<v>-9223372036854775808</v>", 0LL), std::numeric_limits<long long>::min());
    EXPECT_EQ(readChild("<v>2.5</v>", 0.0f), 2.5f);
    EXPECT_TRUE(std::isnan(readChild("<v>nan</v>", 0.0)));
    EXPECT_EQ(readChild("<v>-inf</v>", 0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(readChild("<v>true</v>", false));
    EXPECT_FALSE(readChild("<v>0</v>", true));
    EXPECT_EQ(readChild("<v>q</v>", 'a'), 'q');
    EXPECT_EQ(testsupport::thrownMessage([] { readChild("<v>TRUE</v>", false); }), L"Invalid boolean value");
    EXPECT_THROW(readChild("<v></v>", false), kelm::ArchiveException);
    EXPECT_EQ(testsupport::thrownMessage([] { readChild("<v></v>", 'a'); }), L"Invalid char value");
}

// A stored value that is no number of the type it is read into raises, naming the text and
// the type, and the value keeps what it held: a wrapped or truncated number would be stored as
// if it had been read correctly.
TEST(ArchiveXmlDoc, TextThatIsNoNumberOfTheTypeRaises)
{
    struct Case
    {
        const char* text;
        std::function<void(const std::string&)> read;
        const wchar_t* type;
    };
    const auto as = [](auto start) {
        return [start](const std::string& xml) {
            const auto read = readChild(xml, start);
            ADD_FAILURE() << "read " << +read;
        };
    };
    const Case cases[] = {
        {"abc", as(42), L"int"},
        {"12xyz", as(42), L"int"},
        {"12 3", as(42), L"int"},
        {"1.5", as(42), L"int"},
        {"0x", as(42), L"int"},
        {"2147483648", as(42), L"int"},
        {"-2147483649", as(42), L"int"},
        {"4294967296", as(42u), L"unsigned int"},
        {"-1", as(42u), L"unsigned int"},
        {"256", as(static_cast<unsigned char>(42)), L"unsigned char"},
        {"128", as(static_cast<signed char>(42)), L"signed char"},
        {"70000", as(static_cast<unsigned short>(42)), L"unsigned short"},
        {"$1F", as(static_cast<unsigned short>(42)), L"unsigned short"},
        {"-32769", as(static_cast<short>(42)), L"short"},
        {"18446744073709551616", as(42ULL), L"unsigned __int64"},
        {"9223372036854775808", as(42LL), L"__int64"},
        {"x", as(42.0), L"double"},
        {"1.5e", as(42.0), L"double"},
        {"1e999", as(42.0), L"double"},
        {"1e39", as(42.0f), L"float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string xml = std::string("<v>") + c.text + "</v>";
        EXPECT_EQ(testsupport::thrownMessage([&] { c.read(xml); }),
                  String(L"Converting: \"") + String::fromUtf8(c.text) + L"\" to type: " + c.type);
        EXPECT_THROW(c.read(xml), kelm::BadStringConversion);
    }

    // The value keeps what it held, in an attribute as in an element; a blank attribute is
    // read like a missing one.
    {
        const auto archive = loading(R"(<r n="1x" b=" "/>)");
        ASSERT_TRUE(archive->beginElement(L"r"));
        unsigned int attribute = 7;
        EXPECT_THROW(archive->serializeAttribute(L"n", attribute), kelm::BadStringConversion);
        EXPECT_EQ(attribute, 7u);
        EXPECT_TRUE(archive->serializeAttribute(L"b", attribute));
        EXPECT_EQ(attribute, 7u);
    }
    {
        const auto archive = loading("<r><v>-5</v></r>");
        ASSERT_TRUE(archive->beginElement(L"r"));
        unsigned int element = 9;
        EXPECT_THROW(archive->serializeChild(L"v", element), kelm::BadStringConversion);
        EXPECT_EQ(element, 9u);
    }
}

// Lenient numbers, for files from other programs: a number with trailing characters reads as
// the number and a text without one leaves the value; each odd text reaches the handler. The
// range and the sign of an unsigned target stay strict.
TEST(ArchiveXmlDoc, LenientNumbersReadTheLeadingNumberAndReportTheText)
{
    struct Case
    {
        const char* text;
        long long expected;
        bool odd;
    };
    const Case cases[] = {
        {" 12xyz", 12, true}, {"abc", 42, true}, {"0x1Fg", 31, true}, {"-7 8", -7, true},
        {"12", 12, false},    {" 5 ", 5, false}, {"", 42, false},     {"1.5", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string xml = std::string("<v>") + c.text + "</v>";
        ArchiveXmlDoc archive(Archive::Load);
        archive.parse(xml.data(), xml.data() + xml.size());
        std::vector<std::string> odd;
        archive.setLenientNumbers(true, [&odd](const std::string& text) { odd.push_back(text); });
        int value = 42;
        archive.serializeChild(L"v", value);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(odd.size(), c.odd ? 1u : 0u);
        // The text as read: the element's blanks at its ends are not part of it.
        std::string text = c.text;
        text.erase(0, text.find_first_not_of(' '));
        if (c.odd && !odd.empty()) {
            EXPECT_EQ(odd.front(), text);
        }
    }
    const auto lenient = [](const std::string& xml, auto start) {
        ArchiveXmlDoc archive(Archive::Load);
        archive.parse(xml.data(), xml.data() + xml.size());
        archive.setLenientNumbers(true);
        archive.serializeChild(L"v", start);
        return start;
    };
    EXPECT_EQ(lenient("<v>2.5kg</v>", 0.0), 2.5);
    EXPECT_EQ(lenient("<v>kg</v>", 3.0f), 3.0f);
    EXPECT_EQ(lenient("<v>9x</v>", static_cast<unsigned char>(1)), 9);
    EXPECT_THROW(lenient("<v>70000</v>", static_cast<unsigned short>(1)), kelm::BadStringConversion);
    EXPECT_THROW(lenient("<v>70000x</v>", static_cast<unsigned short>(1)), kelm::BadStringConversion);
    EXPECT_THROW(lenient("<v>-1</v>", 1u), kelm::BadStringConversion);
    EXPECT_THROW(lenient("<v>1e999</v>", 1.0), kelm::BadStringConversion);
    // Off again, the strict rule is back.
    ArchiveXmlDoc archive(Archive::Load);
    const std::string xml = "<v>12xyz</v>";
    archive.parse(xml.data(), xml.data() + xml.size());
    archive.setLenientNumbers(true);
    archive.setLenientNumbers(false);
    int value = 0;
    EXPECT_THROW(archive.serializeChild(L"v", value), kelm::BadStringConversion);
}

// The boolean words are an option: off, only "1", "0", "true" and "false" read.
TEST(ArchiveXmlDoc, BooleanWordsReadEveryFormOfTheTextRule)
{
    const auto read = [](const char* text, bool words) {
        const std::string xml = std::string("<v>") + text + "</v>";
        ArchiveXmlDoc archive(Archive::Load);
        archive.parse(xml.data(), xml.data() + xml.size());
        archive.setBooleanWords(words);
        bool value = false;
        archive.serializeChild(L"v", value);
        bool inverse = true;
        ArchiveXmlDoc again(Archive::Load);
        again.parse(xml.data(), xml.data() + xml.size());
        again.setBooleanWords(words);
        again.serializeChild(L"v", inverse);
        EXPECT_EQ(value, inverse) << text;
        return value;
    };
    for (const char* yes : {"true", "True", "T", "yes", "Yes", "Y", "1", "2", "-3", " yes "})
        EXPECT_TRUE(read(yes, true)) << yes;
    for (const char* no : {"false", "FALSE", "f", "no", "NO", "n", "0"})
        EXPECT_FALSE(read(no, true)) << no;
    for (const char* bad : {"maybe", "yess", "x1", ""})
        EXPECT_EQ(testsupport::thrownMessage([&] { read(bad, true); }), L"Invalid boolean value") << bad;
    for (const char* off : {"Yes", "T", "2"})
        EXPECT_EQ(testsupport::thrownMessage([&] { read(off, false); }), L"Invalid boolean value") << off;
}

// Every level indents by the width in tabs; 0 writes none.
TEST(ArchiveXmlDoc, IndentWidthIndentsEachLevelByTabs)
{
    for (const int width : {0, 1, 2}) {
        ArchiveXmlDoc archive(Archive::Save);
        archive.setIndentWidth(width);
        {
            kelm::ArchiveElementScope root(archive, archive.beginElement(L"a"));
            kelm::ArchiveElementScope child(archive, archive.beginElement(L"b"));
            int v = 1;
            archive.serializeChild(L"c", v);
        }
        const std::string tab(static_cast<std::size_t>(width), '\t');
        EXPECT_EQ(bodyOf(archive), "<a>\n" + tab + "<b>\n" + tab + tab + "<c>1</c>\n" + tab + "</b>\n</a>\n")
            << width;
    }
}

// The line of the current node: of the element entered, of an open attribute's owner; 0
// before anything is entered and in a document built in memory.
TEST(ArchiveXmlDoc, CurrentLineIsTheLineOfTheCurrentNode)
{
    const std::string text = "<?xml version=\"1.0\"?>\r\n<r>\r\n\r\n  <a\r\n n=\"1\"/><b>x</b>\n<c/></r>";
    const auto archive = loading(text);
    EXPECT_EQ(archive->currentLine(), 0);
    ASSERT_TRUE(archive->beginElement(L"r"));
    EXPECT_EQ(archive->currentLine(), 2);
    ASSERT_TRUE(archive->beginElement(L"a"));
    EXPECT_EQ(archive->currentLine(), 4);
    ASSERT_TRUE(archive->beginAttribute(L"n"));
    EXPECT_EQ(archive->currentLine(), 4);
    archive->endAttribute();
    archive->endElement();
    ASSERT_TRUE(archive->beginElement(L"c"));
    EXPECT_EQ(archive->currentLine(), 6);
    archive->endElement();
    ASSERT_TRUE(archive->beginElement(L"b"));
    EXPECT_EQ(archive->currentLine(), 5);
    archive->endElement();
    // A missing element leaves the line of its parent.
    EXPECT_FALSE(archive->beginElement(L"zz"));
    EXPECT_EQ(archive->currentLine(), 2);
    archive->endElement();

    ArchiveXmlDoc built(Archive::Save);
    built.beginElement(L"r");
    EXPECT_EQ(built.currentLine(), 0);
    built.endElement();
}

TEST(ArchiveXmlDoc, CommentsMayNotCarryDoubleDashes)
{
    ArchiveXmlDoc saving(Archive::Save);
    saving.writeComment(L"a-b");
    for (const wchar_t* bad : {L"-a", L"a-", L"a--b"})
        EXPECT_EQ(testsupport::thrownMessage([&] { saving.writeComment(bad); }),
                  L"Invalid comment: \"" + String(bad) + L"\"");
    saving.writeComment(L"x < y");
    EXPECT_EQ(bodyOf(saving), "<!--a-b-->\n<!--x < y-->\n");
}

TEST(ArchiveXmlDoc, MissingElementsNestAndUnwind)
{
    const auto archive = loading("<r><a>1</a><b>2</b><a>3</a></r>");
    ASSERT_TRUE(archive->beginElement(L"r"));
    EXPECT_FALSE(archive->beginElement(L"x"));
    EXPECT_FALSE(archive->beginElement(L"a"));
    String kept = L"kept";
    archive->read(kept);
    EXPECT_EQ(kept, L"kept");
    archive->endElement();
    archive->endElement();
    EXPECT_EQ(archive->currentElementName(), L"r");
    // One name's elements come in document order whatever is read between them.
    int a = 0;
    int b = 0;
    EXPECT_TRUE(archive->serializeChild(L"a", a));
    EXPECT_TRUE(archive->serializeChild(L"b", b));
    EXPECT_EQ(a, 1);
    EXPECT_TRUE(archive->serializeChild(L"a", a));
    EXPECT_EQ(a, 3);
    EXPECT_FALSE(archive->serializeChild(L"a", a));
    EXPECT_TRUE(archive->hasElement(L"b"));
}

namespace {

// <r> whose children are <nJ>i</nJ> for i = 0 .. count - 1, J = i % names, then fillers
// elements named "f"; a comment after every seventh child.
std::string siblingsText(int count, int names, int fillers = 0)
{
    std::string text = "<r>";
    for (int i = 0; i < count; ++i) {
        const std::string name = "n" + std::to_string(i % names);
        text += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
        if (i % 7 == 6)
            text += "<!--c-->";
    }
    for (int i = 0; i < fillers; ++i)
        text += "<f/>";
    return text + "</r>";
}

// The value of the next child element of that name; -1 when there is none.
int nextValue(Archive& archive, const std::wstring& name)
{
    int value = -1;
    return archive.serializeChild(name.c_str(), value) ? value : -1;
}

} // namespace

// Small and large sets of siblings, few and many names: every read of a name takes the first
// element of that name after the one it took last, whatever other names were read between.
TEST(ArchiveXmlDoc, EachNameReadsItsElementsInDocumentOrderAmongManySiblings)
{
    struct Case { int count; int names; } cases[] = {{3, 2}, {12, 3}, {400, 40}, {400, 1}, {1000, 997}, {300, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " children, " << c.names << " names");
        const auto archive = loading(siblingsText(c.count, c.names));
        ASSERT_TRUE(archive->beginElement(L"r"));
        const int rounds = (c.count + c.names - 1) / c.names;
        for (int round = 0; round <= rounds; ++round) {
            // Names from last to first: each read passes over elements of the names after it.
            for (int name = c.names - 1; name >= 0; --name) {
                const int want = name + round * c.names < c.count ? name + round * c.names : -1;
                ASSERT_EQ(nextValue(*archive, L"n" + std::to_wstring(name)), want) << "round " << round;
            }
            EXPECT_EQ(nextValue(*archive, L"absent"), -1);
        }
        for (int name = 0; name < c.names; ++name)
            EXPECT_TRUE(archive->hasElement((L"n" + std::to_wstring(name)).c_str()));
        EXPECT_FALSE(archive->hasElement(L"absent"));
        archive->endElement();
        EXPECT_EQ(archive->currentElementName(), L"");
    }
}

// A child entered by walking counts as read for its name; a memento goes on from the places
// of its archive and the two go on apart. Fillers make the same reads over many siblings.
TEST(ArchiveXmlDoc, WalkedChildrenAndMementosKeepEachNamesPlace)
{
    for (const int fillers : {0, 300}) {
        SCOPED_TRACE(testing::Message() << fillers << " fillers");
        std::string text = "<r><a>0</a><b>1</b><a>2</a><a>3</a><b>4</b><c>5</c>";
        for (int i = 0; i < fillers; ++i)
            text += "<f/>";
        const auto archive = loading(text + "</r>");
        ASSERT_TRUE(archive->beginElement(L"r"));
        EXPECT_EQ(nextValue(*archive, L"absent"), -1);
        int walked = -1;
        ASSERT_TRUE(archive->enterFirstChild());
        archive->read(walked);
        archive->endElement();
        EXPECT_EQ(walked, 0);
        for (const int want : {1, 2}) {
            ASSERT_TRUE(archive->enterNextChild());
            archive->read(walked);
            archive->endElement();
            EXPECT_EQ(walked, want);
        }
        EXPECT_EQ(nextValue(*archive, L"b"), 4);
        EXPECT_EQ(nextValue(*archive, L"a"), 3);
        // The walk goes on after the child entered last, of any name.
        ASSERT_TRUE(archive->enterNextChild());
        archive->read(walked);
        archive->endElement();
        EXPECT_EQ(walked, 4);

        const auto rewound = loading(text + "</r>");
        ASSERT_TRUE(rewound->beginElement(L"r"));
        EXPECT_EQ(nextValue(*rewound, L"a"), 0);
        const kelm::RCPtr<kelm::ArchiveMemento> memento = rewound->createMemento();
        EXPECT_EQ(nextValue(*rewound, L"a"), 2);
        EXPECT_EQ(nextValue(*memento, L"c"), 5);
        EXPECT_EQ(nextValue(*memento, L"a"), 2);
        EXPECT_EQ(nextValue(*memento, L"a"), 3);
        EXPECT_EQ(nextValue(*rewound, L"a"), 3);
        EXPECT_EQ(nextValue(*memento, L"a"), -1);
        EXPECT_EQ(nextValue(*rewound, L"b"), 1);
    }
}

// Reads that begin in document order and then leave it: a child entered again, a walk, a name
// met out of turn, a memento taken inside the run, a run long enough to index. Every read
// after the break follows the rule as if the run had been read any other way.
TEST(ArchiveXmlDoc, ReadsLeavingDocumentOrderKeepEachNamesPlace)
{
    // "a", "b", "first", "next", "memo:a" (a read of the memento taken at the step "memo").
    struct Case
    {
        const char* text;
        std::vector<std::pair<std::wstring, int>> steps;
    };
    const std::string many = siblingsText(40, 40);
    const Case cases[] = {
        {"<r><a>0</a><a>1</a><a>2</a></r>", {{L"a", 0}, {L"a", 1}, {L"first", 0}, {L"a", 1}, {L"a", 2}, {L"a", -1}}},
        {"<r><a>0</a><b>1</b><a>2</a></r>", {{L"b", 1}, {L"a", 0}, {L"a", 2}, {L"b", -1}}},
        {"<r><a>0</a><!--c--><b>1</b><a>2</a><b>3</b></r>",
         {{L"a", 0}, {L"b", 1}, {L"absent", -1}, {L"a", 2}, {L"b", 3}, {L"a", -1}}},
        {"<r><a>0</a><b>1</b><a>2</a><b>3</b></r>", {{L"a", 0}, {L"next", 1}, {L"a", 2}, {L"b", 3}}},
        {"<r><a>0</a><b>1</b><a>2</a><b>3</b></r>", {{L"a", 0}, {L"b", 1}, {L"first", 0}, {L"b", 3}, {L"a", 2}}},
        {"<r><a>0</a><a>1</a><b>2</b><a>3</a></r>",
         {{L"a", 0}, {L"memo", 0}, {L"a", 1}, {L"memo:a", 1}, {L"memo:b", 2}, {L"first", 0}, {L"a", 1}, {L"memo:a", 3}}},
        {"<r><b>0</b><a>1</a><b>2</b><a>3</a></r>", {{L"b", 0}, {L"a", 1}, {L"next", 2}, {L"b", -1}, {L"a", 3}}},
        // Each absent name passes every later sibling: the run ends in an index.
        {many.c_str(),
         {{L"n0", 0}, {L"n1", 1}, {L"x", -1}, {L"y", -1}, {L"n2", 2}, {L"first", 0}, {L"n1", -1}, {L"n3", 3}, {L"n0", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto archive = loading(c.text);
        ASSERT_TRUE(archive->beginElement(L"r"));
        kelm::RCPtr<kelm::ArchiveMemento> memento;
        for (const auto& [step, want] : c.steps) {
            SCOPED_TRACE(testing::Message() << std::string(step.begin(), step.end()));
            if (step == L"memo") {
                memento = archive->createMemento();
            } else if (step.starts_with(L"memo:")) {
                ASSERT_TRUE(memento);
                EXPECT_EQ(nextValue(*memento, step.substr(5)), want);
            } else if (step == L"first" || step == L"next") {
                ASSERT_TRUE(step == L"first" ? archive->enterFirstChild() : archive->enterNextChild());
                int value = -1;
                archive->read(value);
                archive->endElement();
                EXPECT_EQ(value, want);
            } else {
                EXPECT_EQ(nextValue(*archive, step), want);
            }
        }
    }
}

// A name beyond ASCII is written as its UTF-8 bytes; the reader takes ASCII names only, so
// reading one finds nothing and leaves the other names' places, among few and many siblings.
TEST(ArchiveXmlDoc, NamesBeyondAsciiAreWrittenAsUtf8AndReadAsAbsent)
{
    ArchiveXmlDoc saving(Archive::Save);
    int value = 1;
    saving.serializeChild(L"Gr\u00F6\u00DFe", value);
    saving.serializeChild(L"\u65E5\u672C", value);
    EXPECT_EQ(bodyOf(saving), "<Gr\xC3\xB6\xC3\x9F" "e>1</Gr\xC3\xB6\xC3\x9F" "e>\n<\xE6\x97\xA5\xE6\x9C\xAC>1</\xE6\x97\xA5\xE6\x9C\xAC>\n");

    for (const int count : {4, 200}) {
        const auto loaded = loading(siblingsText(count, 2));
        ASSERT_TRUE(loaded->beginElement(L"r"));
        EXPECT_EQ(nextValue(*loaded, L"n1"), 1);
        EXPECT_EQ(nextValue(*loaded, L"\u00F6"), -1);
        EXPECT_FALSE(loaded->hasElement(L"n\u00F6"));
        EXPECT_EQ(nextValue(*loaded, L"n0"), 0);
        EXPECT_EQ(nextValue(*loaded, L"n1"), 3);
    }
}

// Names of every length around the widths the conversion takes at once, with a unit beyond
// ASCII at either end or inside: element and attribute names are stored as the name's UTF-8.
TEST(ArchiveXmlDoc, NamesAreStoredAsTheirUtf8WhateverTheirLength)
{
    std::vector<std::wstring> names;
    for (const std::size_t length : {1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 64}) {
        const std::wstring ascii(length, L'n');
        names.push_back(ascii);
        for (const wchar_t* other : {L"\u00E9", L"\u007F", L"\u0080", L"\U0001F600"}) {
            names.push_back(other + ascii);
            names.push_back(ascii + other);
            names.push_back(ascii.substr(0, length / 2) + other + ascii.substr(length / 2));
        }
    }
    for (const std::wstring& name : names) {
        const std::string utf8 = String(name).toUtf8();
        ArchiveXmlDoc saving(Archive::Save);
        ASSERT_TRUE(saving.beginElement(name.c_str()));
        ASSERT_TRUE(saving.beginAttribute(name.c_str()));
        saving.write(1);
        saving.endAttribute();
        saving.endElement();
        const kelm::XmlDoc& document = *saving.document();
        const kelm::XmlNodeIndex element = document.firstChild(0);
        EXPECT_EQ(document.spanBytes(document.nameSpan(element)), utf8);
        EXPECT_EQ(document.spanBytes(document.nameSpan(document.firstAttribute(element))), utf8);
    }
}

// A name given as UTF-8 is the name its wide form gives: both write the same bytes, including
// names beyond ASCII and one cut at a NUL, and reads by either form, mixed, share each name's
// place among few and many siblings, a cursor ending where the name's elements end.
TEST(ArchiveXmlDoc, Utf8NamesWriteAndReadAsTheirWideNames)
{
    const std::wstring names[] = {L"n", L"Gr\u00F6\u00DFe", L"\u65E5\u672C", L"x\U0001F600", std::wstring(L"ab\0c", 4)};
    const auto write = [&names](bool utf8) {
        ArchiveXmlDoc saving(Archive::Save);
        for (const std::wstring& name : names) {
            const std::string bytes = ArchiveXmlDoc::nameUtf8(name.c_str());
            int value = 7;
            String text = L"t";
            kelm::ArchiveElementScope scope(saving, utf8 ? saving.beginElement(std::string_view(bytes))
                                                         : saving.beginElement(name.c_str()));
            if (utf8) {
                saving.serializeAttribute(std::string_view(bytes), text);
                saving.serializeChild(std::string_view(bytes), value);
            } else {
                saving.serializeAttribute(name.c_str(), text);
                saving.serializeChild(name.c_str(), value);
            }
        }
        return bodyOf(saving);
    };
    EXPECT_EQ(ArchiveXmlDoc::nameUtf8(names[1].c_str()), "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_EQ(ArchiveXmlDoc::nameUtf8(names[4].c_str()), "ab");
    EXPECT_EQ(write(true), write(false));

    for (const int count : {12, 400}) {
        SCOPED_TRACE(count);
        const auto loaded = loading(siblingsText(count, 3));
        ASSERT_TRUE(loaded->beginElement(std::string_view("r")));
        EXPECT_TRUE(loaded->hasElement(std::string_view("n2")));
        EXPECT_FALSE(loaded->hasElement(std::string_view("n\xC3\xB6")));
        int value = -1;
        EXPECT_FALSE(loaded->serializeChild(std::string_view("n\xC3\xB6"), value));
        EXPECT_EQ(nextValue(*loaded, L"n1"), 1);
        ASSERT_TRUE(loaded->serializeChild(std::string_view("n1"), value));
        EXPECT_EQ(value, 4);
        EXPECT_EQ(nextValue(*loaded, L"n1"), 7);
        // The cursor goes on after the wide reads of its name and ends after its last element.
        kelm::ArchiveXmlChildElementCursor cursor("n1", *loaded);
        int last = 7;
        while (cursor.nextChildElement()) {
            loaded->serialize(value);
            EXPECT_EQ(value, last + 3);
            last = value;
        }
        EXPECT_EQ(cursor.count(), (count + 1) / 3 - 3);
        EXPECT_FALSE(cursor.nextChildElement());
        EXPECT_EQ(nextValue(*loaded, L"n1"), -1);
        EXPECT_EQ(nextValue(*loaded, L"n0"), 0);
        loaded->endElement();
        EXPECT_EQ(loaded->currentElementName(), L"");
    }
}

// Random reads by name, walks and look-ups over random siblings against the rule written out:
// a name's next element follows the one of that name entered last, a walk's next child the
// child of any kind entered last.
TEST(ArchiveXmlDoc, RandomReadsAndWalksFollowTheRule)
{
    std::mt19937 random(20261220);
    for (int document = 0; document < 40; ++document) {
        const int count = std::uniform_int_distribution<int>(0, 250)(random);
        const int names = std::uniform_int_distribution<int>(1, 30)(random);
        // Each child's name, or "" for a comment.
        std::vector<std::string> children;
        std::string text = "<r>";
        for (int i = 0; i < count; ++i) {
            if (random() % 9 == 0) {
                children.emplace_back();
                text += "<!--c-->";
                continue;
            }
            const std::string name = "n" + std::to_string(random() % names);
            children.push_back(name);
            text += "<" + name + ">" + std::to_string(i) + "</" + name + ">";
        }
        const auto archive = loading(text + "</r>");
        ASSERT_TRUE(archive->beginElement(L"r"));
        std::map<std::string, int> lastOfName;
        int lastEntered = -1;
        const auto enter = [&](int at) {
            lastEntered = at;
            if (!children[at].empty())
                lastOfName[children[at]] = at;
        };
        for (int step = 0; step < 600; ++step) {
            const std::string name = "n" + std::to_string(random() % (names + 1));
            const std::wstring wide(name.begin(), name.end());
            SCOPED_TRACE(testing::Message() << "document " << document << ", step " << step << ", " << name);
            switch (random() % 5) {
            case 0: {
                const bool want = std::find(children.begin(), children.end(), name) != children.end();
                ASSERT_EQ(archive->hasElement(wide.c_str()), want);
                break;
            }
            case 1:
            case 2: {
                const auto last = lastOfName.find(name);
                int want = -1;
                for (int at = last == lastOfName.end() ? 0 : last->second + 1; at < count && want < 0; ++at)
                    if (children[at] == name)
                        want = at;
                ASSERT_EQ(nextValue(*archive, wide), want);
                if (want >= 0)
                    enter(want);
                break;
            }
            default: {
                const bool first = random() % 8 == 0;
                const int want = first ? 0 : lastEntered + 1;
                const bool entered = first ? archive->enterFirstChild() : archive->enterNextChild();
                ASSERT_EQ(entered, want < count);
                if (!entered) {
                    // A failed first-child entry opens a missing element; a failed walk opens none.
                    if (first)
                        archive->endElement();
                    break;
                }
                enter(want);
                const std::string& held = children[want];
                EXPECT_EQ(archive->currentElementName(), String::fromUtf8(held));
                if (!held.empty()) {
                    int value = -1;
                    archive->read(value);
                    EXPECT_EQ(value, want);
                }
                archive->endElement();
            }
            }
        }
        EXPECT_EQ(archive->currentElementName(), L"r");
    }
}

TEST(ArchiveXmlDoc, CDataWithTheEndMarkerReadsAsOneText)
{
    ArchiveXmlDoc saving(Archive::Save);
    String text = L"x]]>y";
    saving.serializeCData(L"c", text);
    EXPECT_EQ(bodyOf(saving), "<c>\n<![CDATA[x]]]]><![CDATA[>y]]>\n</c>\n");
    const auto loaded = loading(utf8Of(saving));
    String back;
    EXPECT_TRUE(loaded->serializeCData(L"c", back));
    EXPECT_EQ(back, L"x]]>y");
}

TEST(ArchiveXmlDoc, TwoWritesInOneElementMakeTwoTexts)
{
    ArchiveXmlDoc saving(Archive::Save);
    saving.beginElement(L"e");
    saving.write(String(L"ab"));
    saving.write(String(L"cd"));
    saving.endElement();
    EXPECT_EQ(bodyOf(saving), "<e>\nabcd</e>\n");
}

TEST(ArchiveXmlDoc, ContainerRule)
{
    ArchiveXmlDoc saving(Archive::Save);
    Holder three{{L"a", L"b", L"c"}};
    three.serialize(saving);
    Holder none;
    none.serialize(saving);
    EXPECT_EQ(bodyOf(saving), "<list length=\"3\">\n<item>a</item>\n<item>b</item>\n<item>c</item>\n</list>\n<list/>\n");

    const auto loaded = loading(utf8Of(saving));
    Holder back;
    back.serialize(*loaded);
    EXPECT_EQ(back.items, three.items);
    back.serialize(*loaded);
    EXPECT_TRUE(back.items.empty());

    const auto hostile = loading("<list length=\"4000000000\"><item>x</item><item>y</item></list>");
    back.serialize(*hostile);
    EXPECT_EQ(back.items, (std::vector<String>{L"x", L"y"}));
}

TEST(ArchiveXmlDoc, TypedNumberRoundTrips)
{
    kelm::NumberValue value = kelm::NumberValue::fromInt64(-3, kelm::NumberValue::Int16);
    ArchiveXmlDoc saving(Archive::Save);
    saving.beginElement(L"n");
    value.serializeNumber(saving, L"v", L"t");
    saving.endElement();

    const auto loaded = loading(utf8Of(saving));
    kelm::NumberValue back = kelm::NumberValue::fromDouble(1.5);
    ASSERT_TRUE(loaded->beginElement(L"n"));
    back.serializeNumber(*loaded, L"v", L"t");
    EXPECT_EQ(back.type(), value.type());
    EXPECT_EQ(back.payload(), value.payload());
}

TEST(ArchiveXmlDoc, MementosShareTheDocumentAndKeepTheirPlace)
{
    const auto archive = loading(R"(<r><e a="1" b="2"><c>x</c><![CDATA[d]]><!--k--></e><after>9</after></r>)");
    ASSERT_TRUE(archive->beginElement(L"r"));
    ASSERT_TRUE(archive->beginElement(L"e"));
    const kelm::RCPtr<kelm::ArchiveMemento> first = archive->createMemento();
    const kelm::RCPtr<kelm::ArchiveMemento> second = archive->createMemento();
    for (const auto& memento : {first, second}) {
        int a = 0;
        String c;
        memento->serializeAttribute(L"a", a);
        memento->serializeChild(L"c", c);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(c, L"x");
    }
    archive->endElement();
    int after = 0;
    EXPECT_TRUE(archive->serializeChild(L"after", after));
    EXPECT_EQ(after, 9);

    // Into an XML archive through its operations.
    kelm::ArchiveXml xml(Archive::Save);
    xml.beginElement(L"copy");
    first->replayInto(xml);
    xml.endElement();
    String text;
    xml.toString(text, false);
    EXPECT_NE(text.find(L"<copy a=\"1\" b=\"2\"><c>x</c><![CDATA[d]]></copy>"), String::npos) << text;

    // Into another document archive, as stored.
    ArchiveXmlDoc doc(Archive::Save);
    doc.beginElement(L"copy");
    second->replayInto(doc);
    doc.endElement();
    EXPECT_EQ(bodyOf(doc), "<copy a=\"1\" b=\"2\">\n<c>x</c>\n<![CDATA[d]]>\n<!--k-->\n</copy>\n");
    EXPECT_EQ(first->toXmlString().substr(0, 5), L"<?xml");
    EXPECT_TRUE(first->clone());
}

TEST(ArchiveXmlDoc, ASaveOverAKeptDocumentWritesWhatAFreshOneWrites)
{
    // The kept document held a longer text and more nodes before: none of it remains.
    const auto write = [](ArchiveXmlDoc& archive, const wchar_t* value) {
        archive.beginElement(L"r");
        String text(value);
        archive.serializeAttribute(L"a", text);
        archive.serializeChild(L"c", text);
        archive.endElement();
        return utf8Of(archive);
    };
    const auto kept = std::make_shared<kelm::XmlDoc>();
    {
        ArchiveXmlDoc first(kept, Archive::Save);
        write(first, L"a much longer text than the second <one> & more");
    }
    ArchiveXmlDoc fresh(Archive::Save);
    ArchiveXmlDoc again(kept, Archive::Save);
    EXPECT_EQ(write(again, L"x"), write(fresh, L"x"));
    EXPECT_EQ(again.document(), kept);
    ArchiveXmlDoc own(std::shared_ptr<kelm::XmlDoc>(), Archive::Save);
    ASSERT_TRUE(own.document());
    EXPECT_EQ(write(own, L"x"), utf8Of(fresh));
}

TEST(ArchiveXmlDoc, ReplayingAMementoIntoItsOwnDocumentEnds)
{
    ArchiveXmlDoc archive(Archive::Save);
    archive.beginElement(L"e");
    archive.beginElement(L"c");
    archive.write(String(L"x"));
    archive.endElement();
    const kelm::RCPtr<kelm::ArchiveMemento> memento = archive.createMemento();
    memento->replayInto(archive);
    archive.endElement();
    EXPECT_EQ(bodyOf(archive), "<e>\n<c>x</c>\n<c>x</c>\n</e>\n");
}

TEST(ArchiveXmlDoc, SavesAFileOnlyWhenClosed)
{
    const testsupport::TempDir dir;
    const String path = kelm::pathFromFs(dir / "export.xml");
    testsupport::writeFile(dir / "export.xml", "old");
    {
        ArchiveXmlDoc archive(path, Archive::Save);
        archive.beginElement(L"setup");
        archive.endElement();
        EXPECT_EQ(testsupport::readFile(dir / "export.xml"), "old");
        archive.close();
        EXPECT_EQ(testsupport::readFile(dir / "export.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<setup/>\n");
        // A memento of a saving archive never writes the file itself.
        const kelm::RCPtr<kelm::ArchiveMemento> memento = archive.createMemento();
    }
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"export.xml"});

    ArchiveXmlDoc loaded(path, Archive::Load);
    EXPECT_TRUE(loaded.beginElement(L"setup"));

    // A save that cannot happen throws from close() and is only logged by the destructor.
    const String nowhere = kelm::pathFromFs(dir / "missing" / "export.xml");
    ArchiveXmlDoc failing(nowhere, Archive::Save);
    EXPECT_THROW(failing.close(), kelm::ArchiveWriteFailException);
    auto log = std::make_shared<testsupport::RecordedLog>();
    {
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        ArchiveXmlDoc unclosed(nowhere, Archive::Save);
    }
    ASSERT_FALSE(log->lines.empty());
    EXPECT_NE(log->lines.back().find("ArchiveXmlDoc::~ArchiveXmlDoc"), std::string::npos) << log->lines.back();
}

// The same rule as the other XML archive: an exception that leaves the archive's scope
// half-way through a save writes nothing, so the file keeps its old bytes and no temporary
// file stays behind; an archive made while another exception is already in flight still
// writes when its own scope ends normally.
TEST(ArchiveXmlDoc, AnExceptionLeavingTheScopeWritesNothing)
{
    const testsupport::TempDir dir;
    const fs::path file = dir / "export.xml";
    const std::string old = "<?xml version=\"1.0\"?>\n<setup>\x01 old \xff</setup>\n";
    struct Case
    {
        const char* what;
        std::function<void(ArchiveXmlDoc&)> save;
    };
    const Case cases[] = {
        {"one element begun", [](ArchiveXmlDoc& archive) { archive.beginElement(L"setup"); }},
        {"a serialize that fails half-way",
         [](ArchiveXmlDoc& archive) {
             kelm::ArchiveElementScope scope(archive, archive.beginElement(L"setup"));
             Holder{{L"a", L"b"}}.serialize(archive);
             int value = 7;
             archive.serializeChild(L"value", value);
             throw kelm::ArchiveException(L"half-way");
         }},
        {"everything written but not closed",
         [](ArchiveXmlDoc& archive) {
             archive.beginElement(L"setup");
             archive.endElement();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(file, old);
        try {
            ArchiveXmlDoc archive(kelm::pathFromFs(file), Archive::Save);
            c.save(archive);
            throw std::runtime_error("leaving");
        } catch (const std::exception&) {
        }
        EXPECT_EQ(testsupport::readFile(file), old);
        EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"export.xml"});
    }

    struct SavesWhileUnwinding
    {
        fs::path target;
        ~SavesWhileUnwinding()
        {
            ArchiveXmlDoc archive(kelm::pathFromFs(target), Archive::Save);
            archive.beginElement(L"unwinding");
            archive.endElement();
        }
    };
    try {
        const SavesWhileUnwinding saver{file};
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testsupport::readFile(file),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<unwinding/>\n");
    EXPECT_EQ(testsupport::folderEntries(dir.path()), std::vector<std::string>{"export.xml"});
}

TEST(ArchiveXmlDoc, MalformedInputGivesTypedErrors)
{
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "bad.xml", "<r><a></r>");
    const String path = kelm::pathFromFs(dir / "bad.xml");
    try {
        ArchiveXmlDoc archive(path, Archive::Load);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::ArchiveCorruptedException& e) {
        EXPECT_EQ(e.message(), L"Corrupted XML Archive:\n\n\"" + path +
                                   L"\"\n\nEnd tag does not match start tag (r)\n\nline: 1, col: 9");
    }
    EXPECT_THROW(ArchiveXmlDoc(kelm::pathFromFs(dir / "none.xml"), Archive::Load), kelm::ArchiveCorruptedException);

    // An escaped text that is not UTF-8 is found when it is read.
    testsupport::writeFile(dir / "text.xml", "<r>&amp;\xC3(</r>");
    ArchiveXmlDoc archive(kelm::pathFromFs(dir / "text.xml"), Archive::Load);
    String text;
    archive.beginElement(L"r");
    EXPECT_THROW(archive.read(text), kelm::ArchiveCorruptedException);

    // An external entity is never fetched: the reference stays as written.
    const auto xxe = loading("<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>&xxe;</r>");
    String value;
    xxe->serializeChild(L"r", value);
    EXPECT_EQ(value, L"&xxe;");
}

TEST(ArchiveXmlDoc, ReadsBase64)
{
    const auto archive = loading("<r><t>aGk=</t><a v=\"aGk=\"/></r>");
    archive->beginElement(L"r");
    kelm::TStdStringStream fromText;
    archive->beginElement(L"t");
    archive->readBase64(fromText);
    archive->endElement();
    EXPECT_EQ(fromText.string(), "hi");
    kelm::TStdStringStream fromAttribute;
    archive->beginElement(L"a");
    archive->beginAttribute(L"v");
    archive->readBase64(fromAttribute);
    EXPECT_EQ(fromAttribute.string(), "hi");
}

TEST(ArchiveXmlDoc, OptionZeroKeepsBlanks)
{
    const auto archive = loading("<r>  a  b  </r>");
    String text;
    archive->serializeChild(L"r", text);
    EXPECT_EQ(text, L"a b");
    archive->setOption(0);
    archive->serializeChild(L"r", text);
    EXPECT_EQ(text, L"a b");   // the next r: there is none, the value stays
    const auto again = loading("<r>  a  b  </r>");
    again->setOption(0);
    again->serializeChild(L"r", text);
    EXPECT_EQ(text, L"  a  b  ");
}

TEST(ArchiveXmlDoc, MissingElementsAndAttributesLeaveEveryKindOfValue)
{
    const auto archive = loading(R"(<r><e/></r>)");
    ASSERT_TRUE(archive->beginElement(L"r"));
    bool flag = true;
    int number = 7;
    double real = 1.5;
    String text = L"kept";
    EXPECT_FALSE(archive->serializeChild(L"missing", flag));
    EXPECT_FALSE(archive->serializeChild(L"missing", number));
    EXPECT_FALSE(archive->serializeChild(L"missing", real));
    EXPECT_FALSE(archive->serializeChild(L"missing", text));
    EXPECT_FALSE(archive->serializeAttribute(L"missing", flag));
    EXPECT_FALSE(archive->serializeAttribute(L"missing", number));
    EXPECT_FALSE(archive->serializeAttribute(L"missing", text));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(text, L"kept");
    // Inside a missing element nothing is read, not even an invalid boolean.
    EXPECT_FALSE(archive->beginElement(L"gone"));
    EXPECT_NO_THROW(archive->read(flag));
    archive->read(number);
    archive->read(text);
    archive->endElement();
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, L"kept");
    EXPECT_TRUE(archive->serializeChild(L"e", number));
    EXPECT_EQ(number, 7);
}

TEST(ArchiveXmlDoc, TextsOfEveryCharacterClassSurviveAFileRoundTrip)
{
    const String samples[] = {L" lead", L"trail ", L" ", L"a   b", L"\t\n\r", L"<&>\"'", L"\x01\x1F",
                              L"\u00E9\U0001F600", L"x]]>y", L"&amp;"};
    for (const String& sample : samples) {
        ArchiveXmlDoc saving(Archive::Save);
        {
            kelm::ArchiveElementScope scope(saving, saving.beginElement(L"e"));
            String attribute = sample;
            saving.serializeAttribute(L"v", attribute);
            String child = sample;
            saving.serializeChild(L"t", child);
            saving.beginCData();
            saving.write(sample);
            saving.endCData();
        }
        const std::string bytes = utf8Of(saving);
        const auto loaded = loading(bytes);
        ASSERT_TRUE(loaded->beginElement(L"e"));
        String attribute;
        String child;
        String cdata;
        loaded->serializeAttribute(L"v", attribute);
        loaded->serializeChild(L"t", child);
        ASSERT_TRUE(loaded->beginCData()) << bytes;
        loaded->read(cdata);
        loaded->endCData();
        EXPECT_EQ(attribute, sample) << bytes;
        EXPECT_EQ(child, sample) << bytes;
        EXPECT_EQ(cdata, sample) << bytes;
    }
}

// An attribute value read as a wide text is its decoded UTF-8, however the file holds it:
// plain ASCII either side of the short texts' room, blanks the reader keeps or normalizes,
// references, bytes beyond ASCII, a control character, the empty value. The oracle is the
// same value read as bytes and decoded. A read into a text that held a longer one replaces
// it, and the line of the read is the attribute's element's.
TEST(ArchiveXmlDoc, AttributeTextsReadAsTheirDecodedUtf8)
{
    const std::string samples[] = {"",
                                   "plain",
                                   std::string(255, 'a'),
                                   std::string(256, 'b'),
                                   std::string(257, 'c'),
                                   std::string(1000, 'd'),
                                   " lead and trail ",
                                   "tab\there",
                                   "line\nbreak",
                                   "a&amp;b&lt;c&gt;&quot;&apos;",
                                   "&#65;&#x42;",
                                   "caf\xC3\xA9",
                                   "\xF0\x9F\x98\x80 smile",
                                   "&#1;",
                                   "x~\x7F"};
    for (const std::string& sample : samples) {
        const std::string document = "<r>\n<e v=\"" + sample + "\"/>\n</r>";
        const auto bytes = loading(document);
        const auto wide = loading(document);
        ASSERT_TRUE(bytes->beginElement(L"r"));
        ASSERT_TRUE(wide->beginElement(L"r"));
        ASSERT_TRUE(bytes->beginElement(L"e"));
        ASSERT_TRUE(wide->beginElement(L"e"));
        std::string utf8;
        ASSERT_TRUE(bytes->beginAttribute(L"v")) << sample;
        bytes->readUtf8(utf8);
        bytes->endAttribute();
        String text = String(L"a longer text that was held before the read");
        ASSERT_TRUE(wide->serializeAttribute(L"v", text)) << sample;
        EXPECT_EQ(text, String::fromUtf8(utf8)) << sample;
        EXPECT_EQ(text.length(), String::fromUtf8(utf8).length()) << sample;
        EXPECT_EQ(wide->currentLine(), 2) << sample;
        EXPECT_EQ(wide->currentLine(), bytes->currentLine()) << sample;
    }
}

// The same rule over random values of ASCII letters, blanks, references and multi-byte
// characters, each also read from a second attribute of the element after the first.
TEST(ArchiveXmlDoc, RandomAttributeTextsReadAsTheirDecodedUtf8)
{
    const std::string pieces[] = {"a", "Z", "0", " ", "  ", "\t", "-", "#", "&amp;", "&#x3C;", "\xC3\xA9",
                                  "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "~"};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 300);
    for (int round = 0; round < 200; ++round) {
        std::string first;
        std::string second;
        for (int n = length(random); n > 0; --n)
            first += pieces[piece(random)];
        for (int n = length(random) / 10; n > 0; --n)
            second += pieces[piece(random)];
        const std::string document = "<r><e v=\"" + first + "\" w=\"" + second + "\"/></r>";
        const auto bytes = loading(document);
        const auto wide = loading(document);
        ASSERT_TRUE(bytes->beginElement(L"r") && bytes->beginElement(L"e"));
        ASSERT_TRUE(wide->beginElement(L"r") && wide->beginElement(L"e"));
        for (const wchar_t* name : {L"v", L"w"}) {
            std::string utf8;
            String text;
            ASSERT_TRUE(bytes->beginAttribute(name));
            bytes->readUtf8(utf8);
            bytes->endAttribute();
            ASSERT_TRUE(wide->serializeAttribute(name, text));
            EXPECT_EQ(text, String::fromUtf8(utf8)) << document;
        }
    }
}

// A wide text is written as the bytes of its UTF-8 form, whatever its length (either side of
// the short texts' room) and whatever it holds: ASCII only, or a NUL, 0x7F, a unit just above
// ASCII, one beyond the basic plane, or characters that need escaping.
TEST(ArchiveXmlDoc, WideTextsWriteTheBytesOfTheirUtf8Form)
{
    const std::wstring ends[] = {L"", L"\x7F", std::wstring(1, L'\0'), L"\x80", L"\u00E9", L"\U0001F600", L"<&>\"'"};
    for (const std::size_t length : {0U, 1U, 2U, 255U, 256U, 257U, 1000U}) {
        for (const std::wstring& end : ends) {
            std::wstring units;
            for (std::size_t at = 0; at < length; ++at)
                units.push_back(static_cast<wchar_t>(L' ' + at % 95));
            units += end;
            const String text(units);
            const auto written = [&text](bool wide) {
                ArchiveXmlDoc saving(Archive::Save);
                {
                    kelm::ArchiveElementScope scope(saving, saving.beginElement(L"e"));
                    saving.beginAttribute(L"v");
                    wide ? saving.write(text) : saving.writeUtf8(text.toUtf8());
                    saving.endAttribute();
                    kelm::ArchiveElementScope child(saving, saving.beginElement(L"t"));
                    wide ? saving.write(text) : saving.writeUtf8(text.toUtf8());
                }
                return utf8Of(saving);
            };
            EXPECT_EQ(written(true), written(false)) << "length " << length << ", end " << end.size();
        }
    }
}

TEST(ArchiveXmlDoc, ReplayOfABuiltDocumentKeepsTextsAttributesAndTheirOrder)
{
    // A memento of a document still being built: its stored bytes are escaped, and its CDATA
    // holds the split end marker.
    ArchiveXmlDoc source(Archive::Save);
    source.beginElement(L"e");
    for (const wchar_t* name : {L"c", L"a", L"b"}) {
        String value = String(name) + L"<&\"";
        source.serializeAttribute(name, value);
    }
    String text = L"a<b  c";
    source.serializeChild(L"t", text);
    source.beginElement(L"d");
    source.beginCData();
    source.write(String(L"x]]>y"));
    source.endCData();
    source.endElement();
    const kelm::RCPtr<kelm::ArchiveMemento> memento = source.createMemento();

    const auto check = [](Archive& loaded, const String& where) {
        ASSERT_TRUE(loaded.beginElement(L"copy")) << where;
        String a;
        String t;
        String cdata;
        loaded.serializeAttribute(L"a", a);
        loaded.serializeChild(L"t", t);
        {
            kelm::ArchiveElementScope d(loaded, loaded.beginElement(L"d"));
            ASSERT_TRUE(loaded.beginCData()) << where;
            loaded.read(cdata);
            loaded.endCData();
        }
        EXPECT_EQ(a, L"a<&\"") << where;
        EXPECT_EQ(t, L"a<b  c") << where;
        EXPECT_EQ(cdata, L"x]]>y") << where;
    };

    kelm::ArchiveXml xml(Archive::Save);
    xml.beginElement(L"copy");
    memento->replayInto(xml);
    xml.endElement();
    String xmlText;
    xml.toString(xmlText, false);
    EXPECT_NE(xmlText.find(L"<copy c=\"c&lt;&amp;&quot;\" a="), String::npos) << xmlText;
    kelm::ArchiveXml xmlLoaded(Archive::Load);
    xmlLoaded.parse(xmlText);
    check(xmlLoaded, xmlText);

    ArchiveXmlDoc doc(Archive::Save);
    doc.beginElement(L"copy");
    memento->replayInto(doc);
    doc.endElement();
    const std::string docText = utf8Of(doc);
    EXPECT_NE(docText.find("<copy c=\"c&lt;&amp;&quot;\" a="), std::string::npos) << docText;
    check(*loading(docText), String::fromUtf8(docText));
}

TEST(ArchiveXmlDoc, ReplayFromAnXmlArchiveKeepsTheAttributeOrder)
{
    kelm::ArchiveXml xml(Archive::Load);
    xml.parse(L"<r><e z=\"1\" a=\"2\" m=\"3\"><c>x</c></e></r>");
    ASSERT_TRUE(xml.beginElement(L"r"));
    ASSERT_TRUE(xml.beginElement(L"e"));
    const kelm::RCPtr<kelm::ArchiveMemento> memento = xml.createMemento();
    ArchiveXmlDoc doc(Archive::Save);
    doc.beginElement(L"copy");
    memento->replayInto(doc);
    doc.endElement();
    doc.setNewlines(false);
    EXPECT_NE(utf8Of(doc).find(R"(<copy z="1" a="2" m="3"><c>x</c></copy>)"), std::string::npos) << utf8Of(doc);
}

TEST(ArchiveXmlDoc, SavingKeepsTheModeAndFollowsLinks)
{
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "real.xml", "old");
    ASSERT_EQ(::chmod((dir / "real.xml").c_str(), 0640), 0);
    fs::create_symlink("real.xml", dir / "link.xml");
    {
        ArchiveXmlDoc archive(kelm::pathFromFs(dir / "link.xml"), Archive::Save);
        archive.beginElement(L"setup");
        archive.endElement();
        archive.close();
        archive.close();   // only the first call writes
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
    EXPECT_NE(testsupport::readFile(dir / "real.xml").find("<setup/>"), std::string::npos);
    EXPECT_EQ(fs::status(dir / "real.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), (std::vector<std::string>{"link.xml", "real.xml"}));

    // A folder in the target's place: close throws, the destructor does not, nothing is left.
    fs::create_directory(dir / "folder.xml");
    {
        ArchiveXmlDoc archive(kelm::pathFromFs(dir / "folder.xml"), Archive::Save);
        EXPECT_THROW(archive.close(), kelm::ArchiveWriteFailException);
    }
    {
        ArchiveXmlDoc unclosed(kelm::pathFromFs(dir / "folder.xml"), Archive::Save);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.xml"));
    EXPECT_EQ(testsupport::folderEntries(dir.path()), (std::vector<std::string>{"folder.xml", "link.xml", "real.xml"}));
}

TEST(ArchiveXmlDoc, HostileDocumentsGiveTypedErrors)
{
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    for (const std::string& text : {nested, std::string("<a><![CDATA[x"),
                                    std::string("<!DOCTYPE r [<!ENTITY x \"y\">]><r/>"), std::string("\xFF\xFE<\0a\0/\0>\0", 10)}) {
        ArchiveXmlDoc archive(Archive::Load);
        EXPECT_THROW(archive.parse(text.data(), text.data() + text.size()), kelm::ArchiveCorruptedException) << text.substr(0, 40);
    }
}

// ArchiveElement ends what it began, found or not, in both XML archives: after a missing
// element, and after one that hasElement sees but whose next entry is used up, the elements
// after it still read.
TEST(ArchiveElement, EveryLaterElementReadsAfterOneThatIsMissing)
{
    const std::string text = R"(<root><b v="2"/><c v="3"/></root>)";
    const auto readThrough = [](Archive& archive) {
        std::vector<int> values;
        const kelm::ArchiveElement root(archive, L"root");
        EXPECT_TRUE(root.found());
        {
            const kelm::ArchiveElement missing(archive, L"a");
            EXPECT_FALSE(missing.found());
        }
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass finds "b" present but entered already.
            EXPECT_TRUE(archive.hasElement(L"b"));
            const kelm::ArchiveElement b(archive, L"b");
            EXPECT_EQ(b.found(), pass == 0);
            int value = 0;
            if (b.found() && archive.serializeAttribute(L"v", value))
                values.push_back(value);
        }
        int value = 0;
        const kelm::ArchiveElement c(archive, L"c");
        if (c.found() && archive.serializeAttribute(L"v", value))
            values.push_back(value);
        return values;
    };
    ArchiveXmlDoc document(Archive::Load);
    document.parse(text.data(), text.data() + text.size());
    EXPECT_EQ(readThrough(document), (std::vector<int>{2, 3})) << "the document archive";
    kelm::ArchiveXml tree(Archive::Load);
    tree.parse(String::fromUtf8(text));
    EXPECT_EQ(readThrough(tree), (std::vector<int>{2, 3})) << "the tree archive";

    // The document archive's own names, as UTF-8 bytes, go to its own overload.
    ArchiveXmlDoc bytes(Archive::Load);
    bytes.parse(text.data(), text.data() + text.size());
    const kelm::ArchiveElement root(bytes, "root");
    EXPECT_TRUE(root.found());
    {
        const kelm::ArchiveElement missing(bytes, "a");
        EXPECT_FALSE(missing.found());
    }
    const kelm::ArchiveElement c(bytes, std::string_view("c"));
    EXPECT_TRUE(c.found());
}

// An element left by an exception is ended too: the reader that caught it goes on after it.
TEST(ArchiveElement, AnElementLeftByAnExceptionIsEnded)
{
    const std::string text = R"(<root><a><c v="1"/></a><c v="3"/></root>)";
    ArchiveXmlDoc archive(Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    const kelm::ArchiveElement root(archive, L"root");
    try {
        const kelm::ArchiveElement a(archive, L"a");
        ASSERT_TRUE(a.found());
        throw std::runtime_error("a value that is no number");
    } catch (const std::runtime_error&) {
    }
    int value = 0;
    const kelm::ArchiveElement c(archive, L"c");
    ASSERT_TRUE(c.found());
    EXPECT_TRUE(archive.serializeAttribute(L"v", value));
    EXPECT_EQ(value, 3) << "read inside the element the exception left";
}
