// Look-ups by name among an element's children, against a plain scan: names that share
// prefixes and ends, that differ only in length or only inside, repeated names, in runs read
// in document order that break off, and in every other order.
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using kelm::XmlDoc;
using kelm::XmlDocCursor;
using kelm::XmlNodeIndex;
namespace Kind = kelm::XmlNodeKind;

namespace {

// Names a hash of the ends and the length cannot tell apart, names that are prefixes of each
// other, and names of every length the comparison takes in words of its own.
const std::vector<std::string>& trickyNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made = {"a", "ab", "abc", "abcd", "abcde", "abcdefg", "abcdefgh", "abcdefghi",
                                         "abcdefghijklmnop", "abcdefghijklmnopq", "b", "ba", "abce", "abcdefgi"};
        // The same length, first and last eight bytes: they differ only inside.
        for (const char inside : {'x', 'y', 'z'})
            made.push_back(std::string("headhead") + inside + "tailtail");
        for (const char inside : {'x', 'y'})
            made.push_back(std::string("headhead") + inside + inside + "tailtail");
        made.push_back(std::string(40, 'n'));
        made.push_back(std::string(39, 'n') + "m");
        made.push_back(std::string(20, 'n') + "m" + std::string(19, 'n'));
        return made;
    }();
    return names;
}

struct Children
{
    XmlDoc document;
    XmlNodeIndex parent = 0;
    // Each child in document order with its name, "" for a comment.
    std::vector<XmlNodeIndex> nodes;
    std::vector<std::string> names;
};

// <r> with count children named at random from the pool, a comment now and then.
void makeChildren(std::mt19937& random, int count, std::size_t pool, Children& out)
{
    const std::vector<std::string>& names = trickyNames();
    std::string text = "<r>";
    for (int i = 0; i < count; ++i) {
        if (random() % 7 == 0) {
            text += "<!--c-->";
            out.names.emplace_back();
            continue;
        }
        const std::string& name = names[random() % pool];
        text += "<" + name + "/>";
        out.names.push_back(name);
    }
    text += "</r>";
    ASSERT_TRUE(out.document.parseBytes(text.data(), text.data() + text.size()).ok);
    out.parent = out.document.firstChild(0);
    for (XmlNodeIndex child = out.document.firstChild(out.parent); child != 0; child = out.document.nextSibling(child))
        out.nodes.push_back(child);
    ASSERT_EQ(out.nodes.size(), out.names.size());
}

// The place of the first element of that name at or after from; the count when none.
std::size_t scanFrom(const Children& children, std::size_t from, const std::string& name)
{
    while (from < children.names.size() && (children.names[from].empty() || children.names[from] != name))
        ++from;
    return from;
}

} // namespace

// Equal and unequal byte runs of every length up to past the widest word compare, with the one
// differing byte at each place: the overlapping words must cover every byte.
TEST(XmlDocNames, BytesEqualSeesEveryByte)
{
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string a(length, 'q');
        EXPECT_TRUE(XmlDoc::bytesEqual(a.data(), std::string(a).data(), length)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string b = a;
            b[at] = 'r';
            EXPECT_FALSE(XmlDoc::bytesEqual(a.data(), b.data(), length)) << length << " at " << at;
        }
    }
}

// findElementFrom from every child of random children, for every name of the pool and an
// absent one: the first element of that name from there, and every sibling passed counted.
TEST(XmlDocNames, FindElementFromIsTheFirstOfTheNameFromThere)
{
    std::mt19937 random(20270101);
    for (int round = 0; round < 20; ++round) {
        Children children;
        makeChildren(random, 1 + static_cast<int>(random() % 40), trickyNames().size(), children);
        std::vector<std::string> asked = trickyNames();
        asked.push_back("absent");
        asked.push_back("");
        for (std::size_t from = 0; from < children.nodes.size(); ++from) {
            for (const std::string& name : asked) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", from " << from << ", " << name);
                const std::size_t want = scanFrom(children, from, name);
                std::uint32_t passed = 5;
                const XmlNodeIndex found = children.document.findElementFrom(children.nodes[from], name, passed);
                EXPECT_EQ(found, want < children.nodes.size() ? children.nodes[want] : 0);
                EXPECT_EQ(passed, 5 + want - from);
                if (found != 0) {
                    EXPECT_EQ(children.document.kind(found), Kind::Element);
                }
            }
        }
    }
}

// Random reads by name through the cursor against the rule: a name's next element follows the
// one of that name entered last. A phase read in document order first, then lookups that pass
// over enough siblings to index the children, then random names, each read with its reply
// compared to a scan; hasNamed against a scan all along.
TEST(XmlDocNames, CursorLookupsFollowAScanThroughRunsAndIndexes)
{
    std::mt19937 random(20270102);
    const std::size_t poolSizes[] = {1, 3, 8, trickyNames().size()};
    for (int round = 0; round < 120; ++round) {
        const std::size_t pool = poolSizes[round % 4];
        Children children;
        makeChildren(random, static_cast<int>(random() % 90), pool, children);
        XmlDocCursor cursor;
        cursor.enter(children.document, children.parent);
        std::map<std::string, std::size_t> nextOfName;
        const auto readName = [&](const std::string& name) {
            const auto known = nextOfName.find(name);
            const std::size_t want = scanFrom(children, known == nextOfName.end() ? 0 : known->second, name);
            const XmlNodeIndex found = cursor.nextNamed(children.document, name);
            ASSERT_EQ(found, want < children.nodes.size() ? children.nodes[want] : 0);
            if (found == 0)
                return;
            nextOfName[name] = want + 1;
            cursor.enter(children.document, found);
            cursor.leave();
        };
        // Document order from the first element, as a file written by the same code is read.
        const std::size_t inOrder = random() % (children.nodes.size() + 1);
        for (std::size_t at = 0; at < inOrder; ++at) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", in order " << at);
            if (!children.names[at].empty())
                readName(children.names[at]);
            if (testing::Test::HasFatalFailure())
                return;
        }
        for (int step = 0; step < 200; ++step) {
            std::string name;
            switch (random() % 6) {
            case 0: name = "absent"; break;
            case 1: name = trickyNames()[random() % trickyNames().size()]; break;
            default: name = trickyNames()[random() % pool]; break;
            }
            SCOPED_TRACE(testing::Message() << "round " << round << ", step " << step << ", " << name);
            if (random() % 5 == 0) {
                EXPECT_EQ(cursor.hasNamed(children.document, name), scanFrom(children, 0, name) < children.names.size());
                continue;
            }
            readName(name);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}
