/*
 * Checks the walker from two sides. Stores filled with many kinds of values and outputs are
 * written, walked to their end and compared with what was stored, which tests the writer and the
 * walker against each other. Images put together by hand then show what the walker accepts at the
 * edges and which error it gives for each kind of damage. The hand-made images do not use the
 * writer, so a mistake shared by both sides can still show up there.
 */
#include "export/setup_binarywalker.h"

#include "export/setup_binarywriter.h"

#include "export/test_binaryfixture.h"

#include "storage_ids.h"

#include <setup_binaryrecords.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace binarytest;

// Serialises the whole store into memory, so that two calls can be compared byte for byte. The
// buffer is sized first and must not grow before the save, because the location points into it.
Bytes saved(const Obsidia5::Session& session)
{
    Bytes bytes(OB5_saveSize(session.handle(), nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    EXPECT_EQ(OB5_save(session.handle(), &location, nullptr, 0), OB5_OK);
    return bytes;
}

class SetupBinaryRoundTrip : public BinaryFixture
{
};

// One value of every payload class on a page (pages keep long texts), and the disputed ids
// with the widths the display reads.
TEST_F(SetupBinaryRoundTrip, EveryPayloadClassWalksToItsEnd)
{
    const OB5_Item page = addPage(1);
    struct Value
    {
        std::uint16_t vid;
        Bytes stored;
        std::size_t written;  // payload bytes after any length prefix
    };
    // A length of 130 is 0x82, with bit 7 of its low byte set. Such a long text is filled up to
    // the next multiple of 256, so 256 bytes are expected back.
    Bytes padded(130, 'p');
    padded.back() = 0;
    // The size 3 under id 1066 fits the three data bytes under 1063, so the stored value and the
    // written one agree.
    const std::vector<Value> values = {
        {1000, Bytes(8, 1), 8},          {1093, {1}, 1},
        {1098, Bytes(8, 2), 8},          {1108, Bytes(4, 3), 4},
        {1155, {'t', 0}, 2},             {1151, Bytes(4, 4), 4},
        {2006, Bytes(16, 5), 16},        {2009, Bytes(20, 6), 20},
        {4000, Bytes(4, 7), 4},          {4001, Bytes(4, 8), 4},
        {1003, Bytes(5, 9), 5},          {1028, Bytes(3, 10), 3},
        {VID_NAME, {'P', 0}, 2},         {VID_LONG_VARSTR, {'l', 'o', 'n', 'g', 0}, 5},
        {4002, padded, 256},             {6000, {11}, 1},
        {8001, {12, 0}, 2},              {10000, Bytes(4, 13), 4},
        {12000, Bytes(8, 14), 8},        {13999, Bytes(8, 15), 8},
        {2000, {'s', 0}, 2},             {1066, {3, 0, 0, 0}, 4},
        {1063, {0xD1, 0xD2, 0xD3}, 3},
    };
    for (const Value& value : values)
        setBytes(page, value.vid, value.stored);
    // Ids the display does not read never reach the file.
    setBytes(page, 1500, Bytes(8, 0));
    // A backup, a connection and a shown output give every count compared below at least one
    // section.
    setBytes(add(m_setup, TID_BACKUP), VID_NAME, {'b', 0});
    setBytes(add(m_setup, TID_CONNECTION), VID_CONNECTION, {2});
    refer(add(page, TID_GAUGE), 1, addChannel("Out"));

    // Taken before the export; a single value added or changed by the writer would make the second
    // save differ.
    const Bytes before = saved(m_session);
    const Bytes image = write();
    EXPECT_EQ(saved(m_session), before);  // the writer reads the store only
    const SetupBinaryWalker walker = walk(image);
    // The counts come from the header of the image, while the sections are those found by walking,
    // so the two have to agree.
    EXPECT_EQ(walker.connectionCount(), sectionsOf(walker, SectionKind::Connection).size());
    EXPECT_EQ(walker.backupCount(), sectionsOf(walker, SectionKind::Backup).size());
    EXPECT_EQ(walker.pageCount(), sectionsOf(walker, SectionKind::Page).size());
    EXPECT_EQ(walker.outputCount(), sectionsOf(walker, SectionKind::Output).size());
    // Without font tables nothing follows the main part.
    EXPECT_EQ(walker.mainEnd(), image.size());

    const Section section = sectionsOf(walker, SectionKind::Page).at(0);
    for (const Value& value : values) {
        const auto found = payload(image, section, value.vid);
        ASSERT_TRUE(found) << value.vid;
        EXPECT_EQ(found->size(), value.written) << value.vid;
        // Compares the stored bytes only; zeros added to a padded text lie behind them. The size
        // check before it has made sure of the length in the good case.
        EXPECT_TRUE(std::equal(value.stored.begin(), value.stored.end(), found->begin())) << value.vid;
    }
    EXPECT_FALSE(payload(image, section, 1500));
    // Whatever order the store keeps, the size has to stand directly before its data. The data
    // record is known to exist from the loop above, and the check against the first position
    // allows the step back.
    const std::vector<std::uint16_t> ids = idsOf(section);
    const auto data = std::find(ids.begin(), ids.end(), VID_DATA);
    ASSERT_NE(data, ids.begin());
    EXPECT_EQ(*(data - 1), VID_DATA_SIZE);
}

// Outputs of the kinds with sections of their own.
TEST_F(SetupBinaryRoundTrip, OutputKindsWalkToTheirEnd)
{
    const OB5_Item page = addPage(1);
    const OB5_Item gauge = add(page, TID_GAUGE);
    // Every output shown gets the next role of the same gauge, so one gauge brings all of them
    // into the image.
    std::uint16_t role = 1;
    const auto show = [&](OB5_Item output) { refer(gauge, role++, output); };

    // A bitmap shown directly.
    const OB5_Item bitmap = add(m_setup, TID_BITMAP);
    // The name is needed as the key of the reference, but the section is looked up below under the
    // file name, which is what the image holds as its name.
    setText(bitmap, VID_NAME, "Logo");
    setText(bitmap, VID_FILE_NAME, "logo.bmp");
    setBytes(bitmap, VID_DATA, {1, 2, 3, 4});
    show(bitmap);

    const OB5_Item errors = addChannel("Errors", TID_ERROR_STRING);
    const OB5_Item errorSensor = OB5_getReference(errors, 65);
    // This group has a text and no format, the next one a format and no text. In the image the
    // missing format reads as a number sign.
    setText(add(errorSensor, TID_GROUP), VID_VARSTR, "first");
    const OB5_Item formatted = add(errorSensor, TID_GROUP);
    setText(formatted, VID_FORMAT, "%d");
    const OB5_Item errorGroup = add(errors, TID_GROUP);
    set<std::uint16_t>(errorGroup, VID_IDNUM, 0);
    refer(errorGroup, 1, addChannel("Err input"));
    set<std::uint16_t>(add(errors, TID_GROUP), VID_IDNUM, 1);
    show(errors);

    const OB5_Item bits = addChannel("Bits", TID_BIT_STRING);
    const OB5_Item bitSensor = OB5_getReference(bits, 65);
    // The bit with priority 5 is stored before the one with priority 1, and the image must hold
    // them the other way round. One has its label as a name, the other as a variable text; both
    // come out under VID_VARSTR.
    const OB5_Item high = add(bitSensor, TID_GROUP);
    set<std::uint16_t>(high, VID_PRIORITY, 5);
    setText(high, VID_NAME, "high");
    set<std::uint16_t>(high, VID_BITMASK, 0x80);
    const OB5_Item low = add(bitSensor, TID_GROUP);
    set<std::uint16_t>(low, VID_PRIORITY, 1);
    setText(low, VID_VARSTR, "low");
    set<std::uint32_t>(low, VID_LONG_BITMASK, 1);
    show(bits);

    const OB5_Item maths = addChannel("Maths", TID_MATHS);
    set<double>(add(OB5_getReference(maths, 65), TID_GROUP), VID_DOUBLE, 2.5);
    show(maths);

    const OB5_Item cases = addChannel("Case", 186);
    set<double>(add(cases, TID_GROUP), VID_DOUBLE, 1.0);
    // The second group stays without a value, so the walk also meets a case whose input is
    // missing.
    add(cases, TID_GROUP);
    refer(cases, 1, addChannel("Case 1"));
    refer(cases, 2, addChannel("Case 2"));
    show(cases);

    const OB5_Item transmit = addChannel("Transmit", 195);
    const OB5_Item transmitGroup = add(transmit, TID_GROUP);
    setText(transmitGroup, VID_VARSTR, "frame");
    refer(transmitGroup, 1, addChannel("Sent"));
    show(transmit);

    const OB5_Item gradient = addChannel("Gradient", 242);
    set<std::uint32_t>(gradient, VID_COLOUR_GRADIENT, 14);
    add(OB5_getReference(gradient, 65), TID_GROUP);
    show(gradient);

    const OB5_Item external = add(m_root, EQUIP_EXTERNAL);
    const OB5_Item serial = addNamed(external, TID_SOURCE, "Serial");
    // The value lies in the store low byte first, as 34 12, and is expected in the image as 12 34.
    set<std::uint16_t>(serial, VID_COMCODE, 0x1234);
    const OB5_Item comms = addChannel("Comms", TID_COMSTR);
    refer(comms, 1, serial);
    show(comms);

    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(walker.outputCount(), outputs.size());
    // Texts in the image end with a zero, so one is added before comparing. When no section fits,
    // the failure is recorded and an empty section returned, since a lambda with a result cannot
    // use ASSERT.
    const auto named = [&](const std::string& name) -> Section {
        Bytes text(name.begin(), name.end());
        text.push_back(0);
        for (const Section& s : outputs) {
            if (payload(image, s, VID_NAME) == text)
                return s;
        }
        ADD_FAILURE() << name;
        return {};
    };
    const Section bitmapSection = named("logo.bmp");
    EXPECT_EQ(payload(image, bitmapSection, VID_OUTPUT_TYPE), (Bytes{17, 0}));
    EXPECT_EQ(payload(image, bitmapSection, VID_DATA), (Bytes{1, 2, 3, 4}));

    const Section errorSection = named("Errors");
    EXPECT_EQ(payload(image, errorSection, VID_OUTPUT_TYPE), (Bytes{11, 0}));
    EXPECT_EQ(payloads(image, errorSection, VID_FORMAT), (std::vector<Bytes>{{'#', 0}, {'%', 'd', 0}}));
    EXPECT_EQ(payload(image, errorSection, VID_VARSTR), (Bytes{'f', 'i', 'r', 's', 't', 0}));
    EXPECT_EQ(payload(image, errorSection, VID_STR_REF), (Bytes{'E', 'r', 'r', ' ', 'i', 'n', 'p', 'u', 't', 0}));

    const Section bitSection = named("Bits");
    EXPECT_EQ(payloads(image, bitSection, VID_VARSTR), (std::vector<Bytes>{{'l', 'o', 'w', 0}, {'h', 'i', 'g', 'h', 0}}));
    EXPECT_EQ(payload(image, bitSection, VID_LONG_BITMASK), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(payload(image, bitSection, VID_BITMASK), (Bytes{0x80, 0}));

    const Section caseSection = named("Case");
    EXPECT_EQ(payload(image, caseSection, VID_COUNT), (Bytes{2, 0}));
    EXPECT_EQ(payloads(image, caseSection, VID_RID), (std::vector<Bytes>{{1, 0}, {2, 0}}));

    const Section transmitSection = named("Transmit");
    EXPECT_EQ(payload(image, transmitSection, VID_RID), (Bytes{1, 0}));  // group 0 plus role 1
    EXPECT_EQ(payload(image, transmitSection, VID_VARSTR), (Bytes{'f', 'r', 'a', 'm', 'e', 0}));

    const Section commsSection = named("Comms");
    EXPECT_EQ(payload(image, commsSection, VID_COMCODE), (Bytes{0x12, 0x34}));
    // The code is the source's own; the source itself needs no section.
    for (const Section& s : outputs)
        EXPECT_NE(payload(image, s, VID_NAME), (Bytes{'S', 'e', 'r', 'i', 'a', 'l', 0}));
}

// Takes the left side by value and extends that copy, so the constants used in the cases stay as
// they are.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds magic, main length, header and sections, each section behind its own four-byte length.
// The extra length makes the main part claim more bytes than follow. No length is checked against
// the header's counts, which lets the cases contradict them.
Bytes frame(std::initializer_list<Bytes> sections, const Bytes& header, std::size_t extraMainLength = 0)
{
    Bytes main = header;
    for (const Bytes& section : sections) {
        const auto length = static_cast<std::uint32_t>(section.size());
        // Writes the two low bytes of the length only, enough for the short sections used here.
        main.insert(main.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), 0, 0});
        main.insert(main.end(), section.begin(), section.end());
    }
    Bytes image(setupbinary::Magic.begin(), setupbinary::Magic.end());
    const auto length = static_cast<std::uint32_t>(main.size() + extraMainLength);
    image.insert(image.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)});
    image.insert(image.end(), main.begin(), main.end());
    return image;
}

// Pairs of id and count, low byte first, closed by id 0: one connection, one page and no outputs.
const Bytes OneEach = {0x8F, 0, 1, 0, 0x69, 0, 1, 0, 0x6B, 0, 0, 0, 0, 0};
// Id 0x0443 with the one-byte value 3, then the end of the list.
const Bytes Connection = {0x43, 0x04, 3, 0, 0};
const Bytes EmptyPage = {0x6D, 0, 0, 0, 0x98, 0, 0, 0, 0, 0};

TEST(SetupBinaryWalker, EmptyDataAndNestedSections)
{
    // The page announces one gauge, whose section lies inside the page's own section after the
    // page's list. Its 10 bytes are the size record with 0 (6 bytes), the data id with nothing
    // behind it (2) and the end of the list (2).
    const Bytes page = {0x6D, 0, 1, 0, 0x98, 0, 0, 0, 0, 0,
                        // one gauge section: an empty data block
                        10, 0, 0, 0, 0x2A, 0x04, 0, 0, 0, 0, 0x27, 0x04, 0, 0};
    const Bytes image = frame({Connection, page}, OneEach);
    SetupBinaryWalker walker(image);
    ASSERT_TRUE(walker.walk()) << walker.error();
    // A nested section is listed right after the page that holds it: connection, page, gauge.
    ASSERT_EQ(walker.sections().size(), 3u);
    EXPECT_EQ(walker.sections()[2].kind, SetupBinaryWalker::SectionKind::Gauge);
    EXPECT_EQ(walker.sections()[2].records.back().payloadSize, 0u);
}

TEST(SetupBinaryWalker, RefusesMalformedImages)
{
    Bytes badMagic = frame({Connection, EmptyPage}, OneEach);
    badMagic[3] = '2';
    // Dropping the last byte leaves the main length one too large, the same error as a length
    // raised by 1.
    Bytes truncated = frame({Connection, EmptyPage}, OneEach);
    truncated.pop_back();
    // Examples: a lone 43 04 is an id whose value is missing. For A2 0F 00 01 the text length is
    // 256 but two bytes follow. With length 0x80 all 128 bytes are there, yet bit 7 of the low
    // byte makes the text unreadable. Id 0x0491 is 1169, which is not used.
    struct Case
    {
        const char* name;
        Bytes image;
        // The exact error is compared, so an image refused for another reason than the one meant
        // fails the test.
        std::string_view error;
    } cases[] = {
        {"magic", badMagic, SetupBinaryWalker::NotASetupBinary},
        {"short", Bytes(12, 'P'), SetupBinaryWalker::NotASetupBinary},
        {"main length", frame({Connection, EmptyPage}, OneEach, 1), SetupBinaryWalker::MainLengthOutside},
        {"truncated", truncated, SetupBinaryWalker::MainLengthOutside},
        {"header", frame({}, {0x90, 0, 1, 0, 0, 0}), SetupBinaryWalker::BadHeaderRecord},
        {"header twice", frame({}, {0x8F, 0, 0, 0, 0x8F, 0, 0, 0, 0, 0}), SetupBinaryWalker::BadHeaderRecord},
        {"section", frame({Connection}, {0x8F, 0, 2, 0, 0, 0}), SetupBinaryWalker::SectionOutside},
        {"record", frame({{0x43, 0x04}}, {0x8F, 0, 1, 0, 0, 0}), SetupBinaryWalker::RecordOutside},
        {"unterminated", frame({{0x43, 0x04, 3}}, {0x8F, 0, 1, 0, 0, 0}), SetupBinaryWalker::RecordOutside},
        {"not used", frame({{0x91, 0x04, 0, 0}}, {0x8F, 0, 1, 0, 0, 0}), SetupBinaryWalker::UnusedIdentifier},
        {"data", frame({{0x27, 0x04, 0, 0}}, {0x8F, 0, 1, 0, 0, 0}), SetupBinaryWalker::DataWithoutSize},
        {"end of data", frame({{0xFF, 0xFF, 0, 0}}, {0x8F, 0, 1, 0, 0, 0}), SetupBinaryWalker::EndOfDataInSection},
        {"long text", frame({{0xA2, 0x0F, 0x00, 0x01, 0, 0}}, {0x8F, 0, 1, 0, 0, 0}), SetupBinaryWalker::RecordOutside},
        {"unreadable", frame({Bytes{0xA2, 0x0F, 0x80, 0} + Bytes(128, 0) + Bytes{0, 0}}, {0x8F, 0, 1, 0, 0, 0}),
         SetupBinaryWalker::UnreadableText},
        {"leftover", frame({{0, 0, 7}}, {0x8F, 0, 1, 0, 0, 0}), SetupBinaryWalker::SectionNotConsumed},
        {"gauges", frame({Connection, {0x6D, 0, 1, 0, 0, 0}}, OneEach), SetupBinaryWalker::SectionOutside},
        {"after sections", frame({Connection, EmptyPage, {0, 0}}, OneEach), SetupBinaryWalker::MainNotConsumed},
    };
    for (const Case& c : cases) {
        SetupBinaryWalker walker(c.image);
        EXPECT_FALSE(walker.walk()) << c.name;
        EXPECT_EQ(walker.error(), c.error) << c.name;
    }
}

} // namespace
