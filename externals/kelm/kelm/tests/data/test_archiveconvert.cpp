/*
 * Checks the kelm conversions for integers, enumerations, flags, elements, sizes, containers and
 * texts against exact XML, raw bytes and error messages. The templates loaded and saved wrap a
 * callable in a one-element document, so most tests pass a generic lambda and compare the value or
 * text that comes back. Where a read has to replace or spare its target, the target starts from a
 * telling value such as 99, so a stray or skipped write shows. Two local enumerations exercise the
 * name table's matching, default and flag rules apart from PortKind.
 */
#include "data/kelm_archiveconvert.h"

#include "data/kelm_portkind.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexml.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::PortKind;
using kelm::String;

namespace {

enum class DockFlags : std::int32_t
{
    None = 0,
    A = 1,
    B = 2,
    // Has no entry in the name table, so saving 7 (1 + 2 + 4) writes FlagA|FlagB and this bit
    // leaves no trace in the text.
    Unnamed = 4,
};

void fillEnumNames(kelm::EnumNameTable<DockFlags>& table)
{
    // Zero has a name here, yet serializeFlagsByName is expected to write an empty text for it.
    table.add(DockFlags::None, L"None");
    table.add(DockFlags::A, L"FlagA");
    table.add(DockFlags::B, L"FlagB");
}

enum class Shape : std::int32_t
{
    Thin,
    Thick,
};

// No test calls this overload directly: the name table for Shape finds it by its argument type, so
// it has to stay in the namespace of Shape. Names match without regard to case, which makes the
// third add share a key with the first. byName then lists Heavy, Thick and Thin, while
// nameOf(Shape::Thin) gives THIN.
void fillEnumNames(kelm::EnumNameTable<Shape>& table)
{
    // The answer for a name the table does not hold: valueOf(L"medium") is Thick.
    table.setDefaultValue(Shape::Thick);
    table.add(Shape::Thin, L"Thin");
    table.add(Shape::Thick, L"Thick");
    table.add(Shape::Thin, L"THIN");    // one key with the first: the first value stays
    table.add(Shape::Thick, L"Heavy");  // the last name of a value is its name
}

struct Item
{
    String name;

    // Called for an entry by serializeElement and serializeVector. The name becomes the text of
    // the current element itself, so a saved item has no child element for it.
    void serialize(Archive& archive) { kelm::serializeText(archive, name); }
};

// The text of <v>text</v> read into a fresh member through the conversion.
template <class T, class Convert>
T loaded(const wchar_t* text, T start, Convert convert)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(String(L"<v>") + text + L"</v>");
    kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
    convert(archive, start);
    return start;
}

// Runs write inside a v element of a new document and returns the text from that element on. The
// inner block ends the scope, and with it the element, before toString collects the text.
template <class Write>
String saved(Write write)
{
    ArchiveXml archive(Archive::Save);
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        write(archive);
    }
    String text;
    archive.toString(text, false);
    return text.mid(text.find(L"<v"));
}

// The auto reference keeps the member's own type, so one callable serves 16, 32 and 64-bit
// members, signed or not.
const auto integer = [](Archive& archive, auto& value) { kelm::serializeInteger(archive, value); };

} // namespace

TEST(ArchiveConvert, IntegerTexts)
{
    // Each read starts from 99, so the 0 for the empty text is a written value and not a leftover.
    // In the long binary row the first 31 digits are a 1, 29 zeros and a 1, which set bits 30 and
    // 0; the ones after them are ignored.
    struct Case
    {
        const wchar_t* text;
        std::int32_t value;
    } cases[] = {
        {L"0b101", 5}, {L"b101", 5}, {L"0x1F", 31}, {L"$1F", 31}, {L"-12", -12}, {L"", 0},
        // Binary text: at most 31 digits for a signed 32-bit member, the last of them bit 0.
        {L"0b1000000000000000000000000000001111111111", 0x40000001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loaded(c.text, std::int32_t{99}, integer), c.value) << String(c.text).toUtf8();

    // Hexadecimal text too wide for the member keeps its low bits without an error: 0x12345 in 16
    // bits is 0x2345.
    EXPECT_EQ(loaded(L"0x12345", std::uint16_t{0}, integer), 0x2345);
    EXPECT_EQ(loaded(L"4294967295", std::uint32_t{0}, integer), 4294967295u);
    EXPECT_EQ(loaded(L"0xFFFFFFFFFFFFFFFF", std::uint64_t{0}, integer), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(saved([](Archive& a) { std::int32_t v = -7; kelm::serializeInteger(a, v); }), L"<v>-7</v>");
}

TEST(ArchiveConvert, MalformedIntegerTextsLeaveTheMemberUnchanged)
{
    // The messages quote the digits after the prefix, so 0xZZ is reported as ZZ. Text with no
    // known prefix and no leading digit is reported as base 0 with an empty quote.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* message;
    } cases[] = {
        {L"abc", L"Unknown base (0) for conversion of \"\""},
        {L"0xZZ", L"Converting: \"ZZ\" to type: int"},
        {L"0b12", L"Converting: \"12\" to type: int"},
    };
    for (const Case& c : cases) {
        std::int32_t value = 99;
        const String message = testsupport::thrownMessage([&] { value = loaded(c.text, std::int32_t{99}, integer); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(value, 99);
        ArchiveXml archive(Archive::Load);
        archive.parse(String(L"<v>") + c.text + L"</v>");
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"v"));
        // The call above assigns to value only when loaded returns, so it cannot show a
        // half-written member. Here the member is handed over by reference, and the 99 must
        // survive the throw itself.
        std::int32_t member = 99;
        EXPECT_THROW(kelm::serializeInteger(archive, member), kelm::BadStringConversion);
        EXPECT_EQ(member, 99);
    }
}

TEST(ArchiveConvert, BinaryArchivesHoldRawValues)
{
    std::stringstream bytes;
    {
        // A stringstream is both an input and an output stream; the cast picks which Archive
        // constructor is meant. Without the Text flag the archive is binary.
        Archive archive(static_cast<std::ostream&>(bytes), Archive::Save);
        std::uint16_t small = 0x1234;
        std::int32_t width = 3;
        std::int32_t height = -4;
        PortKind kind = PortKind::CanUdp;
        std::vector<String> texts{L"a", L"b"};
        kelm::serializeInteger(archive, small);
        kelm::serializeSize(archive, width, height);
        kelm::serializeEnumByName(archive, kind);
        kelm::serializeVector(archive, texts);
        // A set is refused in binary form. It comes last, after the four values that are read back
        // below.
        std::set<String> set{L"x"};
        EXPECT_EQ(testsupport::thrownMessage([&] { kelm::serializeTextSet(archive, set); }),
                  L"Binary serialization of std::set not implemented.");
    }
    const std::string raw = bytes.str();
    // Little-endian with nothing between the values: 2 bytes for 0x1234, 4 for the width 3, 4 for
    // the height -4 (FC FF FF FF) and 4 for CanUdp, stored as its number 12 and not by name. The
    // explicit length 14 is needed because the literal contains zero bytes.
    EXPECT_EQ(raw.substr(0, 14), std::string("\x34\x12\x03\x00\x00\x00\xFC\xFF\xFF\xFF\x0C\x00\x00\x00", 14));

    // The bytes carry no names or types, so the reads must follow the order and the member widths
    // of the writes.
    Archive archive(static_cast<std::istream&>(bytes), Archive::Load);
    std::uint16_t small = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    PortKind kind = PortKind::None;
    std::vector<String> texts;
    kelm::serializeInteger(archive, small);
    kelm::serializeSize(archive, width, height);
    kelm::serializeEnumByName(archive, kind);
    kelm::serializeVector(archive, texts);
    EXPECT_EQ(small, 0x1234);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, -4);
    EXPECT_EQ(kind, PortKind::CanUdp);
    EXPECT_EQ(texts, (std::vector<String>{L"a", L"b"}));
}

TEST(ArchiveConvert, EnumerationsByName)
{
    EXPECT_EQ(saved([](Archive& a) { PortKind kind = PortKind::CanUdp; kelm::serializeEnumByName(a, kind); }),
              L"<v>kCAN_UDP</v>");
    const auto byName = [](Archive& archive, auto& value) { kelm::serializeEnumByName(archive, value); };
    // Com is the start value in these reads, so a result of None shows that an unknown or empty
    // name overwrites the member instead of keeping it or raising an error.
    EXPECT_EQ(loaded(L"kcan_udp", PortKind::Com, byName), PortKind::CanUdp);
    EXPECT_EQ(loaded(L"VECTORCAN", PortKind::Com, byName), PortKind::VectorCan);
    EXPECT_EQ(loaded(L"Bluetooth", PortKind::Com, byName), PortKind::None);
    EXPECT_EQ(loaded(L"", PortKind::Com, byName), PortKind::None);

    const auto& ports = kelm::EnumNameTable<PortKind>::instance();
    EXPECT_EQ(ports.entries().size(), 17u);
    // VectorCAN has the value 15, which would put it at index 16 in value order. Index 13 is its
    // place when the 17 names are sorted without regard to case.
    EXPECT_EQ(ports.entries()[13].first, L"VectorCAN");
    // Holds as long as no two kinds share a name, even in different case. The value -1 takes part
    // through its empty name.
    for (int kind = -1; kind <= 15; ++kind)
        EXPECT_EQ(ports.valueOf(ports.nameOf(static_cast<PortKind>(kind))), static_cast<PortKind>(kind)) << kind;
    EXPECT_EQ(ports.nameOf(static_cast<PortKind>(16)), L"");

    const auto& shapes = kelm::EnumNameTable<Shape>::instance();
    EXPECT_EQ(&shapes, &kelm::EnumNameTable<Shape>::instance());
    EXPECT_EQ(shapes.valueOf(L"thick"), Shape::Thick);
    EXPECT_EQ(shapes.valueOf(L"medium"), Shape::Thick);
    EXPECT_EQ(shapes.valueOf(L"thin"), Shape::Thin);
    EXPECT_EQ(shapes.nameOf(Shape::Thick), L"Heavy");
    EXPECT_EQ(shapes.nameOf(Shape::Thin), L"THIN");
    std::vector<String> listed;
    for (const auto& [name, value] : shapes.byName())
        listed.push_back(name);
    EXPECT_EQ(listed, (std::vector<String>{L"Heavy", L"Thick", L"Thin"}));
}

TEST(ArchiveConvert, FlagsByName)
{
    const auto flags = [](Archive& archive, auto& value) { kelm::serializeFlagsByName(archive, value); };
    // Parts are split at the bar, trimmed and matched without regard to case. Unknown parts are
    // skipped, and the result replaces the old value: A does not survive beside FlagB.
    EXPECT_EQ(loaded(L"FlagB | junk", DockFlags::A, flags), DockFlags::B);
    EXPECT_EQ(loaded(L" flaga|FLAGB ", DockFlags::None, flags), static_cast<DockFlags>(3));
    EXPECT_EQ(loaded(L"", DockFlags::A, flags), DockFlags::None);
    EXPECT_EQ(saved([](Archive& a) { DockFlags f = DockFlags::None; kelm::serializeFlagsByName(a, f); }), L"<v></v>");
    EXPECT_EQ(saved([](Archive& a) {
                  auto f = static_cast<DockFlags>(7);
                  kelm::serializeFlagsByName(a, f);
              }),
              L"<v>FlagA|FlagB</v>");
}

TEST(ArchiveConvert, ElementsAndSizes)
{
    Item item{L"kept"};
    {
        ArchiveXml archive(Archive::Load);
        archive.parse(L"<v><other/></v>");
        ASSERT_TRUE(archive.beginElement(L"v"));
        // A missing element is reported by the return value and leaves the item as it was.
        EXPECT_FALSE(kelm::serializeElement(archive, L"item", item));
        EXPECT_EQ(item.name, L"kept");
        // The depth is unchanged: the next read is still inside v.
        EXPECT_EQ(archive.currentElementName(), L"v");
        archive.endElement();
    }
    EXPECT_EQ(saved([&](Archive& a) { kelm::serializeElement(a, L"item", item); }), L"<v><item>kept</item></v>");

    EXPECT_EQ(saved([](Archive& a) {
                  std::int32_t w = 640;
                  std::int32_t h = 480;
                  kelm::serializeSize(a, w, h);
              }),
              L"<v width=\"640\" height=\"480\"/>");
    ArchiveXml archive(Archive::Load);
    // Each attribute is read on its own: with the width absent, the member keeps its 1 while the
    // height becomes 9.
    archive.parse(L"<v height=\"9\"/>");
    ASSERT_TRUE(archive.beginElement(L"v"));
    std::int32_t width = 1;
    std::int32_t height = 2;
    kelm::serializeSize(archive, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 9);
    archive.endElement();
}

TEST(ArchiveConvert, Containers)
{
    const std::vector<String> three{L"a", L"b", L"c"};
    EXPECT_EQ(saved([&](Archive& a) {
                  // serializeVector needs a vector it may modify, so the constant one is copied
                  // first.
                  auto texts = three;
                  kelm::serializeVector(a, texts);
              }),
              L"<v length=\"3\"><item>a</item><item>b</item><item>c</item></v>");
    // An empty vector writes no length attribute at all, not a length of 0.
    EXPECT_EQ(saved([](Archive& a) {
                  std::vector<String> none;
                  kelm::serializeVector(a, none);
              }),
              L"<v/>");

    const auto vector = [](Archive& archive, auto& value) { kelm::serializeVector(archive, value); };
    // The length attribute is optional on reading; the item elements decide how many entries there
    // are, and the old content is replaced.
    EXPECT_EQ(loaded(L"<item>x</item><item>y</item>", std::vector<String>{L"old"}, vector),
              (std::vector<String>{L"x", L"y"}));
    // A hostile count reserves little; the entries come as they are read.
    EXPECT_EQ(loaded(L"<item>x</item>", std::vector<String>{}, vector), (std::vector<String>{L"x"}));
    // The stated length is a hint: reading ends with the single item present, and the reserved
    // capacity stays within MaxReserve.
    ArchiveXml hostile(Archive::Load);
    hostile.parse(L"<v length=\"4000000000\"><item><name>n</name></item></v>");
    ASSERT_TRUE(hostile.beginElement(L"v"));
    std::vector<Item> items;
    kelm::serializeVector(hostile, items);
    hostile.endElement();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_LE(items.capacity(), std::size_t{Archive::MaxReserve});

    const auto list = [](Archive& archive, auto& value) { kelm::serializeTextList(archive, value); };
    EXPECT_EQ(loaded(L"<item>p</item><item>q</item>", std::list<String>{L"old"}, list),
              (std::list<String>{L"p", L"q"}));

    const auto set = [](Archive& archive, auto& value) { kelm::serializeTextSet(archive, value); };
    // The repeated q collapses into one entry, and the old entry is gone.
    EXPECT_EQ(loaded(L"<item>q</item><item>p</item><item>q</item>", std::set<String>{L"old"}, set),
              (std::set<String>{L"p", L"q"}));
    EXPECT_EQ(saved([](Archive& a) {
                  std::set<String> texts{L"b", L"a"};
                  kelm::serializeTextSet(a, texts);
              }),
              L"<v><item>a</item><item>b</item></v>");

    // The bytes C3 A9 are one character in UTF-8, so they come out as one entity and not as two
    // characters.
    std::string utf8 = "caf\xC3\xA9";
    EXPECT_EQ(saved([&](Archive& a) { kelm::serializeText(a, utf8); }), L"<v>caf&eacute;</v>");
}

// The names stored files hold, value by value.
TEST(ArchiveConvert, PortKindNamesAsStored)
{
    // Row 0 belongs to the value -1, hence the index kind + 1 below. A changed name here means
    // that stored texts no longer match it.
    const wchar_t* const names[] = {L"",         L"COM",      L"KSB",        L"USB",      L"Simulator", L"FTDI",
                                    L"HID",      L"PCAN",     L"Ethernet",   L"ShiftecCAN", L"DebugCAN", L"XcpCAN",
                                    L"KvaserCAN", L"kCAN_UDP", L"XcpTCP",    L"XcpUDP",   L"VectorCAN"};
    const auto& ports = kelm::EnumNameTable<PortKind>::instance();
    for (int kind = -1; kind <= 15; ++kind)
        EXPECT_EQ(ports.nameOf(static_cast<PortKind>(kind)), names[kind + 1]) << kind;
}
