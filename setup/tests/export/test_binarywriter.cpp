/*
 * Exports small stores and checks the bytes, the records found by the walker, the messages and the
 * failures. Most tests build a page with gauges that refer to outputs, write the image through the
 * fixture and look up sections by kind, in which gauge rows name outputs by their index in the
 * file. Later tests call the layers below directly: the image buffer, the length fields, the index
 * list, the table of item positions and the writer without a file. Several compare with a simple
 * model, such as a map or a byte list, instead of fixed values.
 */
#include "export/setup_binarywriter.h"

#include "export/setup_binarywalker.h"

#include "export/test_binaryfixture.h"

#include "storage_ids.h"

#include <setup_binaryrecords.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace binarytest;

// Joins the parts in the order given, so an expected file can be written down piece by piece.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The magic takes 16 bytes, so the main length stands at offset 16 and the header starts at 20;
// offsets used further down rest on this.
const Bytes MagicBytes(setupbinary::Magic.begin(), setupbinary::Magic.end());

class SetupBinaryWriterTest : public BinaryFixture
{
};

// Pins a whole file byte for byte, so any change to the framing, the order of the header or the
// defaults shows here first.
TEST_F(SetupBinaryWriterTest, MinimalSetupGoldenBytes)
{
    add(m_setup, TID_SCREEN_PAGES);
    // The counts of connections, pages and outputs. No count of backups stands here, because a
    // setup without backups leaves that record out.
    const Bytes header = {0x8F, 0x00, 0x01, 0x00, 0x69, 0x00, 0x01, 0x00, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Without a connection: one section holding VID_CONNECTION = 3.
    const Bytes connection = {0x05, 0x00, 0x00, 0x00, 0x43, 0x04, 0x03, 0x00, 0x00};
    // The section's length of 10 does not include its own four bytes. The page has no values, but
    // its two counts are written all the same.
    const Bytes page = {0x0A, 0x00, 0x00, 0x00, 0x6D, 0x00, 0x00, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00, 0x00};
    // 14 bytes of header, 9 of connection and 14 of page make 37. The field counts the header and
    // the sections with their length fields, but not itself.
    const std::uint32_t mainLength = static_cast<std::uint32_t>(header.size() + connection.size() + page.size());
    const Bytes length = {static_cast<std::uint8_t>(mainLength), 0, 0, 0};
    EXPECT_EQ(write(), concat({MagicBytes, length, header, connection, page}));
}

TEST_F(SetupBinaryWriterTest, HeaderCountsBackupsBetweenConnectionsAndPages)
{
    add(m_setup, TID_SCREEN_PAGES);
    add(m_setup, TID_SCREEN_PAGES);
    setText(add(m_setup, TID_BACKUP), VID_NAME, "B");
    add(m_setup, TID_BACKUP);
    const Bytes image = write();
    // The count of backups, id 0xA3, stands between the connections and the pages. The single
    // connection is the one the writer adds when the setup has none.
    const Bytes want = {0x8F, 0x00, 0x01, 0x00, 0xA3, 0x00, 0x02, 0x00, 0x69, 0x00, 0x02, 0x00, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(image.begin() + 20, image.begin() + 20 + static_cast<std::ptrdiff_t>(want.size())), want);
    const SetupBinaryWalker walker = walk(image);
    const auto backups = sectionsOf(walker, SectionKind::Backup);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(payload(image, backups[0], VID_NAME), (Bytes{'B', 0}));
    // A backup without a name still gets its section, which then holds nothing but the end of its
    // list.
    EXPECT_TRUE(backups[1].records.empty());
}

TEST_F(SetupBinaryWriterTest, NoFileWithoutSetupItemOrPages)
{
    // A setup item without pages gives false rather than an exception, and the file must not even
    // be created.
    EXPECT_FALSE(writeSetupBinary(m_file.path(), m_session));
    EXPECT_FALSE(m_file.exists());
    Obsidia5::Session empty;
    // A new session has no setup item at all.
    EXPECT_FALSE(writeSetupBinary(m_file.path(), empty));
    EXPECT_FALSE(m_file.exists());
    // Now the setup item is gone while the rest of the session stays. The fixture's handle to it
    // must not be used after this.
    OB5_deleteItem(m_setup);
    EXPECT_FALSE(writeSetupBinary(m_file.path(), m_session));
    EXPECT_FALSE(m_file.exists());
}

TEST_F(SetupBinaryWriterTest, ConnectionsKeepTheirValues)
{
    add(m_setup, TID_SCREEN_PAGES);
    const OB5_Item can = add(m_setup, TID_CONNECTION);
    set<std::uint8_t>(can, VID_CONNECTION, 2);
    add(m_setup, TID_CONNECTION);  // kind 3 when missing
    const Bytes image = write();
    // Neither connection is left out, though the second holds no value.
    const SetupBinaryWalker walker = walk(image);
    EXPECT_EQ(walker.connectionCount(), 2);
    const auto sections = sectionsOf(walker, SectionKind::Connection);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(payload(image, sections[0], VID_CONNECTION), Bytes{2});
    // The missing kind is not filled in here: the section stays empty and the reader falls back on
    // its default. The record with 3 is written for a setup that has no connection item, as the
    // minimal file shows.
    EXPECT_TRUE(sections[1].records.empty());
}

TEST_F(SetupBinaryWriterTest, ColoursBecomeRgb565UnderTheirDisplayIds)
{
    const OB5_Item page = addPage(1);
    set<std::uint32_t>(page, VID_BK_RGB, 0x336699);  // red 0x99, green 0x66, blue 0x33
    const OB5_Item gauge = add(page, TID_GAUGE);
    set<std::uint32_t>(gauge, VID_TEXT_RGB, 0xFFFFFF);
    const OB5_Item group = add(gauge, TID_GROUP);
    set<std::uint32_t>(group, VID_FILL_RGB, 0x0000F8);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const Section pageSection = sectionsOf(walker, SectionKind::Page).at(0);
    // Red 0x99 keeps 5 bits (19), green 0x66 keeps 6 (25) and blue 0x33 keeps 5 (6). 19 * 2048 +
    // 25 * 32 + 6 is 0x9B26, written low byte first.
    EXPECT_EQ(payload(image, pageSection, VID_BK_COLOUR), (Bytes{0x26, 0x9B}));
    // The colour moves to another id, so the stored one must not appear as well.
    EXPECT_FALSE(payload(image, pageSection, VID_BK_RGB));
    const Section gaugeSection = sectionsOf(walker, SectionKind::Gauge).at(0);
    EXPECT_EQ(payload(image, gaugeSection, VID_TEXT_COLOUR), (Bytes{0xFF, 0xFF}));
    // The value comes from the gauge's group, whose records lie within the gauge's section. Red is
    // the low byte: 0xF8 keeps 31, which gives 0xF800.
    EXPECT_EQ(payload(image, gaugeSection, VID_FILL_COLOUR), (Bytes{0x00, 0xF8}));
}

TEST_F(SetupBinaryWriterTest, GaugeSectionOrder)
{
    const OB5_Item page = addPage(1);
    const OB5_Item gauge = add(page, TID_GAUGE);
    // The size is stored before the gauge number, but the number has to come first in the image.
    set<std::uint16_t>(gauge, VID_SIZEX, 10);
    set<std::uint16_t>(gauge, VID_GAUGE, 7);
    setText(gauge, VID_NAME, "left out");
    // The rate does not appear among the gauge's own values; it is repeated at the end of each
    // row, in the group's row too.
    set<std::uint8_t>(gauge, VID_REL_RATE, 5);
    setText(gauge, VID_LONG_VARSTR, "gauges leave out long texts");
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    // Role 2 is stored before role 1, to show that the rows are sorted.
    refer(gauge, 2, b);
    refer(gauge, 1, a);
    const OB5_Item group = add(gauge, TID_GROUP);
    refer(group, 1, b);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const Section g = sectionsOf(walker, SectionKind::Gauge).at(0);
    // First the gauge's own values, then the count of groups, the groups with their rows, and last
    // the gauge's rows. The name and the long text of the gauge are missing on purpose.
    const std::vector<std::uint16_t> want = {VID_GAUGE, VID_SIZEX, VID_COUNT, VID_BEGIN_GROUP_TID,
                                             VID_STR_REF, VID_REF_INDEX, VID_RID, VID_REL_RATE, VID_END_GROUP_TID,
                                             VID_STR_REF, VID_REF_INDEX, VID_RID, VID_REL_RATE,
                                             VID_STR_REF, VID_REF_INDEX, VID_RID, VID_REL_RATE};
    EXPECT_EQ(idsOf(g), want);
    const auto texts = payloads(image, g, VID_STR_REF);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], (Bytes{'A', 0}));  // roles ascending
    EXPECT_EQ(texts[2], (Bytes{'B', 0}));
    const auto roles = payloads(image, g, VID_RID);
    EXPECT_EQ(roles[0], (Bytes{1, 0}));  // the group's position plus 1
    EXPECT_EQ(payloads(image, g, VID_REL_RATE)[0], Bytes{5});
    // B is the group's target and the gauge's role 2: one section, one index.
    const auto indexes = payloads(image, g, VID_REF_INDEX);
    // The rows stand in the order group's B, gauge's A, gauge's B, so the first and the third must
    // give the same index.
    EXPECT_EQ(indexes[0], indexes[2]);
    EXPECT_NE(indexes[0], indexes[1]);
    EXPECT_EQ(walker.outputCount(), 2);
}

TEST_F(SetupBinaryWriterTest, OutputUsedTwiceIsWrittenOnce)
{
    const OB5_Item page = addPage(1);
    const OB5_Item speed = addChannel("Speed");
    refer(add(page, TID_GAUGE), 1, speed);
    refer(add(page, TID_GAUGE), 1, speed);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    // The second gauge finds the output already listed and reuses its index instead of adding a
    // section.
    EXPECT_EQ(walker.outputCount(), 1);
    const auto gauges = sectionsOf(walker, SectionKind::Gauge);
    EXPECT_EQ(payload(image, gauges[0], VID_REF_INDEX), (Bytes{0, 0}));
    EXPECT_EQ(payload(image, gauges[1], VID_REF_INDEX), (Bytes{0, 0}));
}

// The display can then resolve an index in an output's row against sections it has read already.
TEST_F(SetupBinaryWriterTest, ReferencedOutputStandsBeforeItsUser)
{
    const OB5_Item page = addPage(1);
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    // A uses B, but A is the one the gauge names and the walk meets it first. B must still be
    // written first, at index 0, and A at 1.
    refer(a, 1, b);
    refer(add(page, TID_GAUGE), 1, a);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(payload(image, outputs[0], VID_NAME), (Bytes{'B', 0}));
    EXPECT_EQ(payload(image, outputs[1], VID_NAME), (Bytes{'A', 0}));
    EXPECT_EQ(payload(image, outputs[1], VID_STR_REF), (Bytes{'B', 0}));
    EXPECT_EQ(payload(image, outputs[1], VID_REF_INDEX), (Bytes{0, 0}));
    // The gauge's row holds A's final index, not the order in which the outputs were met.
    EXPECT_EQ(payload(image, sectionsOf(walker, SectionKind::Gauge)[0], VID_REF_INDEX), (Bytes{1, 0}));
}

TEST_F(SetupBinaryWriterTest, DeletedTargetGivesNoSection)
{
    const OB5_Item page = addPage(1);
    const OB5_Item gone = addChannel("Gone");
    refer(add(page, TID_GAUGE), 1, gone);
    // The target goes after the reference was made. The record keeps its copy of the name, so the
    // row still has a text.
    ASSERT_EQ(OB5_deleteItem(gone), OB5_OK);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    EXPECT_EQ(walker.outputCount(), 0);
    const Section gauge = sectionsOf(walker, SectionKind::Gauge).at(0);
    EXPECT_EQ(payload(image, gauge, VID_STR_REF), (Bytes{'G', 'o', 'n', 'e', 0}));
    // A gauge's row marks a missing target with 0x7FFF, low byte first; rows of outputs use 0xFFFF
    // for the same.
    EXPECT_EQ(payload(image, gauge, VID_REF_INDEX), (Bytes{0xFF, 0x7F}));
}

TEST_F(SetupBinaryWriterTest, ARoleHeldTwiceNamesTheTargetOfItsFirstRecord)
{
    const OB5_Item page = addPage(1);
    const OB5_Item a = addChannel("A");
    // B exists in the store under the name the second record gives, so it would be found if that
    // record were resolved by itself.
    addChannel("B");
    const OB5_Item gauge = add(page, TID_GAUGE);
    refer(gauge, 1, a);
    // A second record of role 1, naming B: the role still resolves through the first.
    const OB5_Item second = add(gauge, TID_REFERENCE);
    set<std::uint16_t>(second, VID_RID, 1);
    set<std::uint16_t>(second, VID_REF, TID_OUTPUT);
    setText(second, VID_NAME, "B");
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    ASSERT_EQ(walker.outputCount(), 1) << "only A is read";
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(outputs.size(), 1u);
    // The one section has to be A's; a count of 1 alone would also fit B.
    EXPECT_EQ(payload(image, outputs[0], VID_NAME), (Bytes{'A', 0}));
}

TEST_F(SetupBinaryWriterTest, AnOutputsRoleHeldTwiceNamesTheTargetOfItsFirstRecordInEveryRow)
{
    // An output's references are listed and resolved once and then used for its discovery,
    // for what it uses and for its rows: each use must still see the first record's target.
    const OB5_Item page = addPage(1);
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    // C is reachable through the second record's name alone, so a section for it would show that
    // the record was resolved by itself.
    addChannel("C");
    refer(a, 2, b);
    const OB5_Item second = add(a, TID_REFERENCE);
    set<std::uint16_t>(second, VID_RID, 2);
    set<std::uint16_t>(second, VID_REF, TID_OUTPUT);
    setText(second, VID_NAME, "C");
    refer(add(page, TID_GAUGE), 1, a);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    ASSERT_EQ(walker.outputCount(), 2) << "B and A; C is named by no first record";
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(payload(image, outputs[0], VID_NAME), (Bytes{'B', 0}));
    EXPECT_EQ(payload(image, outputs[1], VID_NAME), (Bytes{'A', 0}));
    // Each row keeps the text of its own record, while both give index 0, the place of B: the text
    // comes from the record and the target from the role.
    EXPECT_EQ(payloads(image, outputs[1], VID_STR_REF), (std::vector<Bytes>{{'B', 0}, {'C', 0}}));
    EXPECT_EQ(payloads(image, outputs[1], VID_REF_INDEX), (std::vector<Bytes>{{0, 0}, {0, 0}}));
}

// A record's role is the first two bytes of its VID_RID, as a single read of that width
// answers: a shorter value is no role (no row), a longer one is read by its first two bytes.
TEST_F(SetupBinaryWriterTest, ARecordsRoleIsReadAtItsWidthWhateverIsStored)
{
    // The row is the role expected in the image; no value means that the whole row is missing.
    struct Case
    {
        const char* name;
        Bytes stored;
        std::optional<Bytes> row;
    } cases[] = {
        {"two bytes", {3, 0}, Bytes{3, 0}},
        {"one byte", {3}, std::nullopt},
        {"four bytes", {4, 0, 9, 9}, Bytes{4, 0}},
    };
    const OB5_Item page = addPage(1);
    const OB5_Item a = addChannel("A");
    for (const Case& c : cases) {
        const OB5_Item gauge = add(page, TID_GAUGE);
        // The reference is made with a valid role first and its value replaced afterwards, so
        // everything but the stored width is in order.
        setBytes(refer(gauge, 1, a), VID_RID, c.stored);
    }
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto gauges = sectionsOf(walker, SectionKind::Gauge);
    ASSERT_EQ(gauges.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto roles = payloads(image, gauges[i], VID_RID);
        if (cases[i].row) {
            // Compares the whole list of roles, so a second row would fail as well.
            EXPECT_EQ(roles, std::vector<Bytes>{*cases[i].row}) << cases[i].name;
        } else {
            EXPECT_TRUE(roles.empty()) << cases[i].name;
        }
    }
}

// The rows of a gauge and of its group read their records' own values, though the gauge and
// the group hold values of the same ids while they are written.
TEST_F(SetupBinaryWriterTest, RowsOfNestedItemsReadTheirRecordsNotTheirHolders)
{
    // Page, gauge and group all get a name and the latter two a role, the ids that a row reads
    // from its record. A row that picked up a holder's value would show 7, 8 or one of the names.
    const OB5_Item page = addPage(1);
    setText(page, VID_NAME, "page");
    const OB5_Item gauge = add(page, TID_GAUGE);
    setText(gauge, VID_NAME, "gauge");
    set<std::uint16_t>(gauge, VID_RID, 7);
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    refer(gauge, 2, a);
    const OB5_Item group = add(gauge, TID_GROUP);
    setText(group, VID_NAME, "group");
    set<std::uint16_t>(group, VID_RID, 8);
    refer(group, 1, b);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const Section g = sectionsOf(walker, SectionKind::Gauge).at(0);
    EXPECT_EQ(payloads(image, g, VID_STR_REF), (std::vector<Bytes>{{'B', 0}, {'A', 0}}));
    // The gauge's and the group's own values first, then the group's row and the gauge's.
    EXPECT_EQ(payloads(image, g, VID_RID), (std::vector<Bytes>{{7, 0}, {8, 0}, {1, 0}, {2, 0}}));
    const auto indexes = payloads(image, g, VID_REF_INDEX);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_NE(indexes[0], indexes[1]) << "each row names its own record's target";
    EXPECT_EQ(walker.outputCount(), 2);
}

TEST_F(SetupBinaryWriterTest, OutputRowToMissingTargetIsFfff)
{
    const OB5_Item page = addPage(1);
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    refer(a, 2, b);
    refer(add(page, TID_GAUGE), 1, a);
    // Deleted after the references were made, as the reference needs a living target.
    ASSERT_EQ(OB5_deleteItem(b), OB5_OK);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(outputs.size(), 1u);
    // In an output's row a missing target is 0xFFFF, not the 0x7FFF of a gauge's row. A stands
    // alone in the image, as B is gone.
    EXPECT_EQ(payload(image, outputs[0], VID_REF_INDEX), (Bytes{0xFF, 0xFF}));
}

// The parameter tells whether the connection monitors any CAN message besides the used ones.
class MonitoredSourcesTest : public BinaryFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MonitoredSourcesTest, AllUsedCanWritesUnusedSourcesFirstUnlessAnyCan)
{
    const bool anyCan = GetParam();
    const OB5_Item page = addPage(1);
    const OB5_Item connection = add(m_setup, TID_CONNECTION);
    set<std::uint8_t>(connection, VID_CONNECTION, 2);
    // This flag is what brings in the sources no output refers to. With the other flag set as
    // well, they are left out again.
    set<std::uint8_t>(connection, VID_MONITOR_ALL_USED_CAN, 1);
    if (anyCan)
        set<std::uint8_t>(connection, VID_MONITOR_ANY_CAN, 1);
    const OB5_Item external = add(m_root, EQUIP_EXTERNAL);
    for (const char* name : {"S1", "S2", "S3"}) {
        const OB5_Item source = addNamed(external, TID_SOURCE, name);
        // The standard identifier 0x0123, stored low byte first.
        setBytes(source, VID_CAN_OUTPUT, {0x23, 0x01});
    }
    refer(add(page, TID_GAUGE), 1, addChannel("Used"));
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    // Three sources and the used channel, or the channel alone.
    ASSERT_EQ(outputs.size(), anyCan ? 1u : 4u);
    // With a single section there are no source records left to compare.
    if (anyCan)
        return;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(payload(image, outputs[i], VID_OUTPUT_TYPE), (Bytes{19, 0}));
        // Builds the names S1, S2 and S3, so the order of the sources in the store is checked as
        // well.
        EXPECT_EQ(payload(image, outputs[i], VID_NAME), (Bytes{'S', static_cast<std::uint8_t>('1' + i), 0}));
        // Stored standard identifier 23 01, high byte first.
        EXPECT_EQ(payload(image, outputs[i], VID_CANCODE), (Bytes{0x01, 0x23}));
        // The number of the connection that monitors the sources, counted from 1.
        EXPECT_EQ(payload(image, outputs[i], VID_CAN_PORT), Bytes{1});
    }
    EXPECT_EQ(payload(image, outputs[3], VID_NAME), (Bytes{'U', 's', 'e', 'd', 0}));
    // The three sources take the indexes 0 to 2, so the gauge's row has to name its channel by 3.
    EXPECT_EQ(payload(image, sectionsOf(walker, SectionKind::Gauge)[0], VID_REF_INDEX), (Bytes{3, 0}));
}

// Runs the test for false and for true. The prefix puts a slash into the suite's name, which the
// scratch path replaces.
INSTANTIATE_TEST_SUITE_P(AnyCan, MonitoredSourcesTest, ::testing::Bool());

TEST_F(SetupBinaryWriterTest, CanIdentifiersOfOutputsInDisplayOrder)
{
    const OB5_Item page = addPage(1);
    const OB5_Item standard = addChannel("Std");
    // A standard identifier is one 16-bit word, whose two bytes change places in the image.
    setBytes(standard, VID_CAN_OUTPUT, {0x23, 0x01});
    const OB5_Item extended = addChannel("Ext");
    setBytes(extended, VID_EXT_CAN_OUTPUT, {0x78, 0x56, 0x34, 0x12});
    refer(add(page, TID_GAUGE), 1, standard);
    refer(add(page, TID_GAUGE), 1, extended);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(payload(image, outputs[0], VID_CAN_OUTPUT), (Bytes{0x01, 0x23}));
    // The extended identifier 0x12345678 is written as two words, the low word 0x5678 first, each
    // with its high byte first. Reversing all four bytes would give 12 34 56 78 instead.
    EXPECT_EQ(payload(image, outputs[1], VID_EXT_CAN_OUTPUT), (Bytes{0x56, 0x78, 0x12, 0x34}));
}

TEST_F(SetupBinaryWriterTest, CanRowsOfSourcesCarryTheConnectionNumber)
{
    const OB5_Item page = addPage(1);
    // Without a CAN kind this connection cannot be the source's, but it still takes number 1.
    add(m_setup, TID_CONNECTION);  // serial
    set<std::uint8_t>(add(m_setup, TID_CONNECTION), VID_CONNECTION, 4);
    // An empty external item stands first, so the source lies under the second one and is missed
    // by a search through the first alone.
    add(m_root, EQUIP_EXTERNAL);
    const OB5_Item source = addNamed(add(m_root, EQUIP_EXTERNAL), TID_SOURCE, "Ext");
    setBytes(source, VID_EXT_CAN_OUTPUT, {0x78, 0x56, 0x34, 0x12});
    const OB5_Item comms = addChannel("Comms", TID_COMSTR);
    refer(comms, 1, source);
    refer(add(page, TID_GAUGE), 1, comms);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(payload(image, outputs[0], VID_OUTPUT_TYPE), (Bytes{15, 0}));
    // The same order of words and bytes as for an output's own extended identifier, here under the
    // id for codes.
    EXPECT_EQ(payload(image, outputs[0], VID_EXT_CAN_CODE), (Bytes{0x56, 0x78, 0x12, 0x34}));
    // The CAN connection is the second one, hence 2.
    EXPECT_EQ(payload(image, outputs[0], VID_CAN_PORT), Bytes{2});
    // A source with an extended identifier gives no standard code beside it.
    EXPECT_FALSE(payload(image, outputs[0], VID_CANCODE));
}

TEST_F(SetupBinaryWriterTest, FunctionPairsByAscendingInput)
{
    const OB5_Item page = addPage(1);
    const OB5_Item output = addChannel("F", TID_FUNCTION);
    const OB5_Item function = OB5_getReference(output, 65);
    // ASSERT, because the pairs below are added to this item.
    ASSERT_NE(function, nullptr);
    // An input is stored either as a double or as a signed word. The pairs are out of order, and
    // the smallest input is the one held as a word.
    const struct
    {
        std::optional<double> real;
        std::optional<std::int16_t> word;
        double out;
    } pairs[] = {{3.0, {}, 30.0}, {{}, -5, -50.0}, {1.0, {}, 10.0}, {2.0, {}, 20.0}};
    for (const auto& p : pairs) {
        const OB5_Item pair = add(function, TID_FT_IOPAIR);
        if (p.real)
            set<double>(pair, VID_FTI_DOUBLE, *p.real);
        if (p.word)
            set<std::int16_t>(pair, VID_FTI_WORD, *p.word);
        set<double>(pair, VID_FTO_DOUBLE, p.out);
    }
    refer(add(page, TID_GAUGE), 1, output);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const Section section = sectionsOf(walker, SectionKind::Output).at(0);
    EXPECT_EQ(payload(image, section, VID_OUTPUT_TYPE), (Bytes{2, 0}));
    EXPECT_EQ(payload(image, section, VID_COUNT), (Bytes{4, 0}));
    std::vector<double> inputs;
    std::vector<double> outputs;
    // The inputs come out as doubles whatever they were stored as. The bytes are copied into a
    // double, since a byte list promises no alignment.
    for (const Bytes& bytes : payloads(image, section, VID_FTI_DOUBLE)) {
        double value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        inputs.push_back(value);
    }
    for (const Bytes& bytes : payloads(image, section, VID_FTO_DOUBLE)) {
        double value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        outputs.push_back(value);
    }
    // The word -5 is read with its sign and sorts first; taken as unsigned it would be 65531 and
    // come last.
    EXPECT_EQ(inputs, (std::vector<double>{-5.0, 1.0, 2.0, 3.0}));
    // The outputs have to move together with their inputs.
    EXPECT_EQ(outputs, (std::vector<double>{-50.0, 10.0, 20.0, 30.0}));
}

TEST_F(SetupBinaryWriterTest, FontTablesAlignedAndAddressed)
{
    const OB5_Item page = addPage(1);
    const OB5_Item first = add(page, TID_GAUGE);
    // In the store the address is the position of a font table; in the image it must be the offset
    // of that table in the file.
    set<std::uint32_t>(first, VID_FONT_ADDR, 1);
    const OB5_Item second = add(page, TID_GAUGE);
    set<std::uint32_t>(second, VID_FONT_ADDR, 0);
    // A group's address has to be replaced as well, not just the gauge's own.
    const OB5_Item member = add(second, TID_GROUP);
    set<std::uint32_t>(member, VID_FONT_ADDR, 1);
    const OB5_Item stale = add(page, TID_GAUGE);
    set<std::uint32_t>(stale, VID_FONT_ADDR, 9);  // names no table: kept
    // Sizes of 5 and 3 bytes leave the next position off a multiple of four, which makes the
    // padding visible.
    setBytes(add(m_setup, TID_FONT_TABLE), VID_DATA, {1, 2, 3, 4, 5});
    setBytes(add(m_setup, TID_FONT_TABLE), VID_DATA, {6, 7, 8});
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const std::size_t mainEnd = 20 + u32(image, 16);
    EXPECT_EQ(walker.mainEnd(), mainEnd);
    // Rounds up to a multiple of four: an end of 121 gives 124, while 124 stays.
    const std::size_t table0 = (mainEnd + 3) / 4 * 4;
    const std::size_t table1 = (table0 + 5 + 3) / 4 * 4;
    // Nothing is added after the last table.
    ASSERT_EQ(image.size(), table1 + 3);
    // The gap before a table has to hold zeros. It is empty when the main part happens to end on a
    // multiple of four.
    for (std::size_t i = mainEnd; i < table0; ++i)
        EXPECT_EQ(image[i], 0) << i;
    EXPECT_EQ(Bytes(image.begin() + table0, image.begin() + table0 + 5), (Bytes{1, 2, 3, 4, 5}));
    for (std::size_t i = table0 + 5; i < table1; ++i)
        EXPECT_EQ(image[i], 0) << i;
    EXPECT_EQ(Bytes(image.begin() + table1, image.end()), (Bytes{6, 7, 8}));
    const auto gauges = sectionsOf(walker, SectionKind::Gauge);
    // Picks the nth address in a gauge's section. The gauge's own comes before those of its
    // groups.
    const auto addressOf = [&](const Section& s, std::size_t nth) {
        return u32(payloads(image, s, VID_FONT_ADDR).at(nth), 0);
    };
    EXPECT_EQ(addressOf(gauges[0], 0), table1);
    EXPECT_EQ(addressOf(gauges[1], 0), table0);
    EXPECT_EQ(addressOf(gauges[1], 1), table1);
    EXPECT_EQ(addressOf(gauges[2], 0), 9u);
}

TEST_F(SetupBinaryWriterTest, KeypadEventsByPriority)
{
    const OB5_Item page = addPage(1);
    const OB5_Item target = addChannel("T");
    const OB5_Item late = add(page, TID_KEYPAD_EVENT);
    // The event with the higher priority number is stored first and has to be written last.
    set<std::uint16_t>(late, VID_PRIORITY, 9);
    set<std::uint16_t>(late, VID_IDNUM, 1);
    const OB5_Item early = add(page, TID_KEYPAD_EVENT);
    set<std::uint16_t>(early, VID_PRIORITY, 2);
    set<std::uint16_t>(early, VID_IDNUM, 2);
    refer(early, 66, target);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto events = sectionsOf(walker, SectionKind::KeypadEvent);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(payload(image, events[0], VID_IDNUM), (Bytes{2, 0}));
    // The event's row comes before its own values, the other way round from a gauge.
    EXPECT_EQ(idsOf(events[0]).front(), VID_STR_REF);
    EXPECT_EQ(payload(image, events[0], VID_REF_INDEX), (Bytes{0, 0}));
    EXPECT_EQ(payload(image, events[0], VID_RID), (Bytes{66, 0}));
    EXPECT_EQ(payload(image, events[1], VID_IDNUM), (Bytes{1, 0}));
}

TEST_F(SetupBinaryWriterTest, DataSizeWrittenDirectlyBeforeDataWhateverTheStoreOrder)
{
    const OB5_Item page = addPage(1);
    setBytes(page, VID_DATA, {9, 8, 7, 6, 5, 4});
    // The stored size is wrong and stands after its data. The writer has to take the size from the
    // data itself.
    set<std::uint32_t>(page, VID_DATA_SIZE, 99);  // stale, and after the data
    const Bytes image = write();
    // Id 0x042A with the real size 6, then id 0x0427 with the six bytes. The search succeeds only
    // if nothing stands between the two records.
    const Bytes want = {0x2A, 0x04, 6, 0, 0, 0, 0x27, 0x04, 9, 8, 7, 6, 5, 4};
    const auto at = std::search(image.begin(), image.end(), want.begin(), want.end());
    EXPECT_NE(at, image.end());
    const SetupBinaryWalker walker = walk(image);
    // The stale size must not appear as a second record.
    EXPECT_EQ(payloads(image, sectionsOf(walker, SectionKind::Page)[0], VID_DATA_SIZE).size(), 1u);
}

TEST_F(SetupBinaryWriterTest, CircularOutputsWarnOnceAndWriteEachOnce)
{
    const OB5_Item page = addPage(1);
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    // A uses B and B uses A, so neither can stand after everything it uses. The export goes on and
    // reports the circle.
    refer(a, 1, b);
    refer(b, 1, a);
    refer(add(page, TID_GAUGE), 1, a);
    RecordingSink sink;
    const Bytes image = write(&sink);
    const SetupBinaryWalker walker = walk(image);
    // An output met again while it is being walked must not get a second section.
    EXPECT_EQ(walker.outputCount(), 2);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].first, kelm::logging::Level::Warning);
    // The message names the output at which the circle closes: the walk starts at A, goes to B and
    // comes back to A.
    EXPECT_EQ(sink.lines[0].second, "Setup export: Circular channel reference: TID_OUTPUT \"A\"");
}

TEST_F(SetupBinaryWriterTest, ValuesTheDisplayCannotReadFailTheExport)
{
    // Each value is put on a page of its own store, and the export has to name the value, its
    // holder, the size found and the size allowed.
    struct Case
    {
        std::uint16_t vid;
        Bytes stored;
        const char* message;
    } cases[] = {
        {4000, {1, 2, 3}, "Value of unexpected size: VID_CAN_SPEED_HZ_BAD of page 1 holds 3 bytes (the display reads 4)."},
        {VID_SIZEX, {1, 2, 3}, "Value of unexpected size: VID_SIZEX of page 1 holds 3 bytes (the display reads 2)."},
        {VID_BK_RGB, {1, 2}, "Value of unexpected size: VID_BK_RGB of page 1 holds 2 bytes (the display reads 4)."},
        {VID_NAME, Bytes(128, 'x'), "Text too long for the display: VID_NAME of page 1 holds 128 bytes (at most 127)."},
        {4002, Bytes(65536, 'x'), "Text too long for the display: VID_CANSPEC of page 1 holds 65536 bytes (at most 65535)."},
        // Padding to the next multiple of 256 would pass the limit.
        {4002, Bytes(65408, 'x'), "Text too long for the display: VID_CANSPEC of page 1 holds 65408 bytes (at most 65535)."},
    };
    for (const Case& c : cases) {
        // A new session per case, so a bad value from an earlier one cannot cause the failure.
        Obsidia5::Session session;
        const OB5_Item setup = add(OB5_getRoot(session.handle()), EQUIP_PX76);
        const OB5_Item page = add(setup, TID_SCREEN_PAGES);
        // The number by which the messages name the page.
        set<std::uint16_t>(page, VID_IDNUM, 1);
        setBytes(page, c.vid, c.stored);
        try {
            writeSetupBinary(m_file.path(), session);
            // Reached when no exception was thrown; the failure is recorded and the loop goes on
            // to the next case.
            ADD_FAILURE() << c.message;
        } catch (const SetupBinaryError& error) {
            EXPECT_EQ(error.message().toUtf8(), c.message);
        }
        // A failed export must not leave a partly written file behind.
        EXPECT_FALSE(m_file.exists()) << c.message;
    }
}

// Values the writer reads itself to build a record (a serial source's code, a gauge's rate in
// its rows, the pairs of a function table) fail like listed values when stored with another
// width, rather than being written as zeros.
TEST(SetupBinaryValueSizes, ValuesReadForOwnRecordsKeepTheirWidth)
{
    // Every case is a small builder without captures, which is why a plain function pointer can
    // hold it.
    struct Case
    {
        const char* name;
        void (*build)(OB5_Item setup, OB5_Item root, OB5_Item gauge);
        const char* message;
    } cases[] = {
        {"serial source code",
         [](OB5_Item setup, OB5_Item root, OB5_Item gauge) {
             const OB5_Item source = addNamed(add(root, EQUIP_EXTERNAL), TID_SOURCE, "Src");
             setBytes(source, VID_COMCODE, {1, 2, 3});
             // The serial code is read from the source when the output that uses it is written, so
             // the message has to name the source, not the output.
             const OB5_Item comms = addNamed(setup, TID_OUTPUT, "Comms");
             refer(comms, 65, addNamed(setup, TID_COMSTR, "Comms sensor"));
             refer(comms, 1, source);
             refer(gauge, 1, comms);
         },
         "Value of unexpected size: VID_COMCODE of TID_SOURCE \"Src\" holds 3 bytes (the display reads 2)."},
        {"gauge rate",
         [](OB5_Item setup, OB5_Item, OB5_Item gauge) {
             // Two bytes where one is read. The rate is used in the gauge's rows, so the gauge
             // also needs a reference.
             setBytes(gauge, VID_REL_RATE, {1, 0});
             refer(gauge, 1, addNamed(setup, TID_OUTPUT, "Shown"));
         },
         "Value of unexpected size: VID_REL_RATE of TID_GAUGE \"G\" holds 2 bytes (the display reads 1)."},
        {"pair input word",
         [](OB5_Item setup, OB5_Item, OB5_Item gauge) {
             const OB5_Item output = addNamed(setup, TID_OUTPUT, "F");
             const OB5_Item function = addNamed(setup, TID_FUNCTION, "F sensor");
             refer(output, 65, function);
             const OB5_Item pair = add(function, TID_FT_IOPAIR);
             // The output value of this pair has the right width, so the input word is what fails.
             setBytes(pair, VID_FTI_WORD, {1, 2, 3, 4});
             set<double>(pair, VID_FTO_DOUBLE, 1.0);
             refer(gauge, 1, output);
         },
         "Value of unexpected size: VID_FTI_WORD of TID_FT_IOPAIR 0 holds 4 bytes (the display reads 2)."},
        {"pair output",
         [](OB5_Item setup, OB5_Item, OB5_Item gauge) {
             const OB5_Item output = addNamed(setup, TID_OUTPUT, "F");
             const OB5_Item function = addNamed(setup, TID_FUNCTION, "F sensor");
             refer(output, 65, function);
             const OB5_Item pair = add(function, TID_FT_IOPAIR);
             set<double>(pair, VID_FTI_DOUBLE, 1.0);
             // A float takes 4 bytes and the record needs a double. The pair has no name, so the
             // message gives its position, 0.
             set<float>(pair, VID_FTO_DOUBLE, 2.0f);
             refer(gauge, 1, output);
         },
         "Value of unexpected size: VID_FTO_DOUBLE of TID_FT_IOPAIR 0 holds 4 bytes (the display reads 8)."},
    };
    for (const Case& c : cases) {
        // Made inside the loop: its destructor removes the file, so one case cannot see what
        // another one wrote.
        ScratchPath file;
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        const OB5_Item setup = add(root, EQUIP_PX76);
        const OB5_Item page = add(setup, TID_SCREEN_PAGES);
        // The gauge is named, as the message for its rate names it.
        c.build(setup, root, addNamed(page, TID_GAUGE, "G"));
        try {
            writeSetupBinary(file.path(), session);
            ADD_FAILURE() << c.name;
        } catch (const SetupBinaryError& error) {
            EXPECT_EQ(error.message().toUtf8(), c.message) << c.name;
        }
        EXPECT_FALSE(file.exists()) << c.name;
    }
}

TEST_F(SetupBinaryWriterTest, TextsAtTheDisplayLimitsPass)
{
    const OB5_Item page = addPage(1);
    // 127 bytes are the most a short text may have, and no closing zero is demanded.
    setBytes(page, VID_NAME, Bytes(127, 'x'));
    Bytes unreadable(130, 'y');  // length 0x82: bit 7 of the low byte set
    unreadable.back() = 0;
    setBytes(page, 4002, unreadable);
    // 0xFF7F is 65407. Its low byte has bit 7 clear, so it needs no padding. One byte more would
    // have to be filled up to 65536, which is over the limit.
    setBytes(page, 4003, Bytes(0xFF7F, 'z'));  // the longest a display reads
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const Section section = sectionsOf(walker, SectionKind::Page)[0];
    EXPECT_EQ(payload(image, section, VID_NAME)->size(), 127u);
    const Bytes padded = *payload(image, section, 4002);
    ASSERT_EQ(padded.size(), 256u);
    // The text itself stays unchanged in front of the zeros, including its own closing zero.
    EXPECT_EQ(Bytes(padded.begin(), padded.begin() + 130), unreadable);
    EXPECT_TRUE(std::all_of(padded.begin() + 130, padded.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(payload(image, section, 4003)->size(), 0xFF7Fu);
}

TEST_F(SetupBinaryWriterTest, MissingValuesAreZerosOfTheirWidth)
{
    const OB5_Item page = addPage(1);
    const OB5_Item flag = add(m_setup, TID_FLAGS);
    set<std::uint16_t>(flag, VID_IDNUM, 77);  // the key of its reference; no name, no flags
    const OB5_Item output = addChannel("O");
    // refer() cannot be used here, since it keys by name and this item has none.
    ASSERT_EQ(OB5_createReference(output, 3, VID_IDNUM, flag), OB5_OK);
    refer(add(page, TID_GAUGE), 1, output);
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const auto outputs = sectionsOf(walker, SectionKind::Output);
    ASSERT_EQ(outputs.size(), 2u);
    // The flags item is written as an output of type 13 and stands before O, which uses it.
    EXPECT_EQ(payload(image, outputs[0], VID_OUTPUT_TYPE), (Bytes{13, 0}));
    // A missing text becomes one zero byte, the empty text with its end, and not a text of length
    // 0.
    EXPECT_EQ(payload(image, outputs[0], VID_NAME), Bytes{0});
    EXPECT_EQ(payload(image, outputs[0], VID_STATUS_FLAGS), (Bytes{0, 0}));
}

// A gauge row reads 0x7FFF as "no target", so no written item may stand at that index or
// beyond: the sources of a monitored connection fill the indexes up to the gauge's channel.
TEST(SetupBinaryOutputIndexes, AnIndexThatReadsAsNoTargetFailsTheExport)
{
    struct Case
    {
        // With 0x7FFE sources these take the indexes 0 to 0x7FFD and the channel gets 0x7FFE, the
        // last usable one. One source more moves the channel to 0x7FFF.
        std::int32_t sources;
        bool written;
    } cases[] = {{0x7FFE, true}, {0x7FFF, false}};
    for (const Case& c : cases) {
        ScratchPath file;
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        const OB5_Item setup = add(root, EQUIP_PX76);
        const OB5_Item connection = add(setup, TID_CONNECTION);
        set<std::uint8_t>(connection, VID_CONNECTION, 2);
        set<std::uint8_t>(connection, VID_MONITOR_ALL_USED_CAN, 1);
        // Appended in one call because of their number. They have no name and no identifier, but
        // count all the same.
        ASSERT_EQ(OB5_appendItems(add(root, EQUIP_EXTERNAL), TID_SOURCE, c.sources), OB5_OK);
        const OB5_Item page = add(setup, TID_SCREEN_PAGES);
        const OB5_Item output = addNamed(setup, TID_OUTPUT, "Shown");
        refer(output, 65, addNamed(setup, TID_SCALAR, "Shown sensor"));
        refer(add(page, TID_GAUGE), 1, output);
        if (c.written) {
            ASSERT_TRUE(writeSetupBinary(file.path(), session));
            const Bytes image = file.read();
            SetupBinaryWalker walker(image);
            ASSERT_TRUE(walker.walk()) << walker.error();
            // 32766 sources and the channel.
            EXPECT_EQ(walker.outputCount(), 0x7FFF);
            // Index 0x7FFE, low byte first, one below the value that means no target.
            EXPECT_EQ(payload(image, sectionsOf(walker, SectionKind::Gauge)[0], VID_REF_INDEX), (Bytes{0xFE, 0x7F}));
            continue;
        }
        try {
            writeSetupBinary(file.path(), session);
            ADD_FAILURE() << "an output at index 0x7FFF was written";
        } catch (const SetupBinaryError& error) {
            // The message gives the count of items, which is one more than the last index.
            EXPECT_EQ(error.message().toUtf8(), "Too many items for the display: 32768 (at most 32767).");
        }
        EXPECT_FALSE(file.exists());
    }
}

TEST_F(SetupBinaryWriterTest, UnopenableFileFailsWithTheStreamError)
{
    // Without a page the export would return false before it got to the file.
    addPage(1);
    const kelm::String path(L"/nonexistent-folder-of-the-test/setup.bin");
    EXPECT_THROW(writeSetupBinary(path, m_session), kelm::Exception);
}

// The lower layer: lengths patched in place and index lists.
TEST(SetupBinaryValueRecords, PatchLengthAndIndexOf)
{
    SetupBinaryImage image;
    image.writeU16(0xAAAA);
    // Leaves four bytes of room for a length that is not known yet and remembers where they stand.
    const LengthField field = beginLength(image);
    patchLength(field);
    // Nothing was written after the field, so the length is 0: it does not count its own four
    // bytes.
    EXPECT_EQ(image.bytes(), (Bytes{0xAA, 0xAA, 0, 0, 0, 0}));
    const LengthField second = beginLength(image);
    image.writeU16(1);
    image.writeU8(2);
    patchLength(second);
    // The second field starts at offset 6, after the word and the first field. A word and a byte
    // follow it, three bytes in all.
    EXPECT_EQ(u32(image.bytes(), 6), 3u);
    // Patching has to bring the position back to the end, or the next write would overwrite what
    // follows the field.
    EXPECT_EQ(image.position(), image.bytes().size());

    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item a = add(root, TID_OUTPUT);
    const OB5_Item b = add(root, TID_OUTPUT);
    ItemIndexList list;
    // -1 means the item is not in the list.
    EXPECT_EQ(indexOf(list, a), -1);
    EXPECT_EQ(list.add(a), 0);
    EXPECT_EQ(indexOf(list, b), -1);
    EXPECT_EQ(list.add(b), 1);
    // Adding a known item answers its old position and does not make the list longer.
    EXPECT_EQ(list.add(a), 0);
    EXPECT_EQ(indexOf(list, b), 1);
}

// Writes after a seek: inside the image, across its end, at its end and beyond it (the gap
// reads as zeros); the position always ends after what was written.
TEST(SetupBinaryValueRecords, WritesAfterASeekOverwriteOrExtendTheImage)
{
    struct Case
    {
        const char* name;
        std::size_t seekTo;
        Bytes written;
        Bytes expected;
    };
    const Case cases[] = {
        {"inside", 1, {9, 8}, {1, 9, 8, 4}},
        {"across the end", 3, {9, 8, 7}, {1, 2, 3, 9, 8, 7}},
        {"at the end", 4, {9}, {1, 2, 3, 4, 9}},
        {"beyond the end", 6, {9, 8}, {1, 2, 3, 4, 0, 0, 9, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupBinaryImage image;
        // Leaves the bytes 1, 2 at the start, as words are written low byte first; with the tail
        // the image holds 1, 2, 3, 4.
        image.writeU16(0x0201);
        const Bytes tail{3, 4};
        image.write(tail.data(), tail.size());
        image.seek(c.seekTo);
        image.write(c.written.data(), c.written.size());
        EXPECT_EQ(image.bytes(), c.expected);
        // After an overwrite inside the image the position is not the end of the image: in the
        // first case it is 3 of 4.
        EXPECT_EQ(image.position(), c.seekTo + c.written.size());
        // The next word has to be appended, wherever the last write stopped.
        image.seekEnd();
        image.writeU16(0x0605);
        // The first case stays at 4 bytes, as the write ended at 3, and grows to 6 with the word.
        EXPECT_EQ(image.bytes().size(), std::max(c.expected.size(), c.seekTo + c.written.size()) + 2);
        EXPECT_EQ(image.bytes().back(), 6);
    }
    SetupBinaryImage patched;
    patched.writeU32(0x04030201);
    patched.seek(1);
    // A word written across the middle replaces two bytes of the earlier value and leaves the
    // outer two.
    patched.writeU16(0x0A0B);
    EXPECT_EQ(patched.bytes(), (Bytes{1, 0x0B, 0x0A, 4}));
}

TEST(SetupBinaryValueRecords, FilePositionsBeyond32BitsAreRefused)
{
    // The largest position that fits 32 bits passes unchanged.
    EXPECT_EQ(filePosition(0xFFFFFFFFu), 0xFFFFFFFFu);
    try {
        // The first position that does not fit. Cut to 32 bits it would turn into 0.
        filePosition(std::size_t{1} << 32);
        ADD_FAILURE();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "File position truncation.");
    }
}

TEST(SetupBinaryValueRecords, PrefixesFollowTheRecordTable)
{
    Obsidia5::Session session;
    const OB5_Item item = add(OB5_getRoot(session.handle()), TID_OUTPUT);
    setBytes(item, 4000, {1, 2, 3, 4});
    setBytes(item, 4002, {'a', 0});
    setBytes(item, 2006, {0xDE, 0xAD});
    setBytes(item, 1151, {5, 6, 7, 8});
    SetupBinaryWriter writer(session, nullptr);
    // Fixed values stand without a prefix, a short text has one length byte and a long one two.
    // Ids 2006 and 1151 show that the record table decides this.
    struct Case
    {
        std::uint16_t vid;
        Bytes want;
    } cases[] = {
        {4000, {1, 2, 3, 4}},
        {4002, {2, 0, 'a', 0}},
        {2006, {2, 0xDE, 0xAD}},
        {1151, {5, 6, 7, 8}},
        {VID_NAME, {1, 0}},    // missing text
        {VID_IDNUM, {0, 0}},   // missing u16
    };
    std::size_t from = 0;
    for (const Case& c : cases) {
        // Writes the payload alone, without the record's id in front.
        writer.writeValue(item, c.vid);
        // Fetched again after every write, because a view taken earlier would not cover the new
        // bytes.
        const std::span<const std::uint8_t> all = writer.image();
        EXPECT_EQ(Bytes(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()), c.want) << c.vid;
        from = all.size();
    }
}

TEST(SetupBinaryValueRecords, ValueIdsExceptLeavesOutLongTextsAndTheList)
{
    Obsidia5::Session session;
    const OB5_Item item = add(OB5_getRoot(session.handle()), TID_OUTPUT);
    setText(item, VID_NAME, "n");
    setText(item, VID_LONG_VARSTR, "long");
    set<std::uint16_t>(item, VID_IDNUM, 1);
    // This id is left out as well, although the record table gives it a fixed width of 4.
    setBytes(item, 4001, {1, 2, 3, 4});
    set<std::uint16_t>(item, VID_SIZEX, 2);
    SetupBinaryWriter writer(session, nullptr);
    const std::uint16_t except[] = {VID_SIZEX};
    // The ids keep the order in which the values were stored.
    EXPECT_EQ(writer.valueIdsExcept(item, except), (std::vector<std::uint16_t>{VID_NAME, VID_IDNUM}));
}

TEST(SetupBinaryValueRecords, OutputTypes)
{
    // Pairs a sensor's type with the code written for the output. For some types, such as 216 and
    // 242, the code is the type number itself.
    struct Case
    {
        std::uint16_t tid;
        std::uint16_t code;
    } cases[] = {{TID_SCALAR, 1}, {TID_ALARM, 9}, {TID_MATHS, 18}, {TID_BITMAP, 17}, {186, 35}, {213, 54},
                 {216, 216}, {242, 242}};
    for (const Case& c : cases)
        EXPECT_EQ(outputTypeForTid(c.tid), c.code) << c.tid;
}

// Positions filed by address: strides that leave the low bits or whole low words equal, a
// null item among the others, items filed twice, and items never filed.
TEST(SetupBinaryValueRecords, ItemPositionsAgreeWithAMapWhateverTheAddresses)
{
    // The addresses are made up from a start and a stride and never followed. They are chosen so
    // that a table that looks at a few low bits alone would put many items in one place.
    struct Case
    {
        const char* name;
        std::uintptr_t first;
        std::uintptr_t stride;
        int count;
        bool withNull;
        // Room asked for before filing, or halfway through it; 0 for none.
        std::size_t reserved;
        bool reservedHalfway;
    };
    const Case cases[] = {
        {"none", 0x1000, 16, 0, false, 0, false},
        {"only null", 0x1000, 16, 0, true, 0, false},
        {"dense", 0x10000, 8, 3000, false, 0, false},
        {"node sized", 0x7f0000001000, 48, 3000, true, 0, false},
        {"page aligned", 0x7f0000000000, 4096, 3000, false, 0, false},
        {"low word equal", 0x12340, std::uintptr_t{1} << 32, 2000, true, 0, false},
        {"room for all first", 0x10000, 8, 3000, true, 4001, false},
        {"room for a few first", 0x7f0000001000, 48, 3000, false, 5, false},
        {"room for none first", 0x7f0000001000, 48, 100, true, 1, false},
        {"more room halfway", 0x12340, std::uintptr_t{1} << 32, 2000, true, 9000, true},
        {"less room halfway", 0x7f0000000000, 4096, 3000, false, 20, true},
        {"room for an empty table", 0x1000, 16, 0, true, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns a number into a handle. The result is good for comparing and filing, not for calls
        // to the engine.
        const auto itemAt = [&](int i) {
            return reinterpret_cast<OB5_Item>(c.first + static_cast<std::uintptr_t>(i) * c.stride);
        };
        ItemPositions positions;
        // The model the table is compared with; the first position filed for an item stays.
        std::map<OB5_Item, int> model;
        int next = 0;
        // Files the item in both. For a known item, insert() has to answer the old position, and
        // the counter moves on for new items alone.
        const auto file = [&](OB5_Item item) {
            const auto [it, inserted] = model.try_emplace(item, next);
            EXPECT_EQ(positions.insert(item, next), it->second);
            if (inserted)
                ++next;
        };
        if (c.reserved != 0 && !c.reservedHalfway)
            positions.reserve(c.reserved);
        for (int i = 0; i < c.count; ++i) {
            file(itemAt(i));
            // Making room halfway moves items that are already filed. The case with 20 asks for
            // less than is held, which must not lose any.
            if (c.reserved != 0 && c.reservedHalfway && i == c.count / 2)
                positions.reserve(c.reserved);
            if (c.withNull && i == c.count / 2)
                file(nullptr);
            // Item i / 2 has been filed before, at i = 0 in the step just above, so this is the
            // repeated filing.
            if (i % 3 == 0)
                file(itemAt(i / 2));
        }
        // With no items the loop does not run, so null is filed here.
        if (c.withNull && c.count == 0)
            file(nullptr);
        // Repeated filings must not be counted.
        EXPECT_EQ(positions.size(), model.size());
        for (const auto& [item, position] : model)
            EXPECT_EQ(positions.find(item), position);
        // The addresses that follow the filed ones in the same pattern, which are the likeliest to
        // be mixed up with them.
        for (int i = c.count; i < c.count + 100; ++i)
            EXPECT_EQ(positions.find(itemAt(i)), -1);
        if (!c.withNull) {
            // Where null was not filed it must not be found, even if the table marks its free
            // places in some way with null.
            EXPECT_EQ(positions.find(nullptr), -1);
        }
    }
}

// Writes at seeded positions and sizes against a plain byte list that grows with zeros:
// appends, overwrites, writes across the end and gaps past it, also past the room the image
// made so far; the bytes and the position agree after every write.
TEST(SetupBinaryValueRecords, ImageWritesAgreeWithAPlainByteList)
{
    struct Case
    {
        const char* name;
        unsigned seed;
        std::size_t maxWrite;
        std::size_t maxGap;
    };
    const Case cases[] = {
        {"small appends and patches", 1, 8, 0},
        {"records and short gaps", 2, 300, 40},
        {"blocks past the room", 3, 70000, 0},
        {"gaps past the room", 4, 100, 150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed seed gives the same steps in every run, so a failure at a given step can be
        // repeated.
        std::mt19937 random(c.seed);
        SetupBinaryImage image;
        Bytes model;
        std::size_t position = 0;
        for (int step = 0; step < 400; ++step) {
            // The kind chooses where to write: 0 goes back into the image, 1 to the end or past
            // it, 2 to the end exactly, and 3 goes on from the last position.
            const unsigned kind = random() % 4;
            if (kind == 0 && !model.empty()) {
                position = random() % model.size();  // back to patch
            } else if (kind == 1) {
                // With a gap of 40 allowed and 100 bytes present, the position lies between 100
                // and 140.
                position = model.size() + (c.maxGap == 0 ? 0 : random() % (c.maxGap + 1));
            } else if (kind == 2) {
                position = model.size();
            }
            image.seek(position);
            // Can be 0, so empty writes are part of the test.
            const std::size_t count = random() % (c.maxWrite + 1);
            Bytes bytes(count);
            for (std::uint8_t& byte : bytes)
                byte = static_cast<std::uint8_t>(random() | 1);
            image.write(bytes.data(), bytes.size());
            // An empty write must not extend the image, not even after a seek past its end.
            if (count != 0) {
                if (position + count > model.size())
                    model.resize(position + count);
                std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(position));
                position += count;
            }
            ASSERT_EQ(image.size(), model.size()) << "step " << step;
            if (count != 0) {
                // The position is compared after writes that had bytes.
                ASSERT_EQ(image.position(), position) << "step " << step;
            }
            const std::span<const std::uint8_t> view = image.view();
            ASSERT_TRUE(std::equal(view.begin(), view.end(), model.begin(), model.end())) << "step " << step;
            // Takes over the image's own position, so that the model also goes on from the right
            // place after an empty write.
            position = image.position();
        }
        // The copy from bytes() has to hold the same as the view compared in each step.
        EXPECT_EQ(image.bytes(), model);
    }
}

// Outputs that use other outputs, in shapes whose walk lists many outputs while an earlier
// one is still being walked (also outputs that only the groups of CAN transmit outputs
// use): every output stands after the outputs it uses through its own references and every
// row, of a gauge or of an output, gives the index of the output it names.
TEST_F(SetupBinaryWriterTest, OutputsStandAfterWhatTheyUseAndRowsNameTheirTargets)
{
    // Every case describes a graph of outputs by a few numbers, from which the store is built.
    struct Case
    {
        const char* name;
        int outputs;
        // The outputs each one uses: those this many places further on.
        std::vector<int> uses;
        int gauges;
        // CAN transmit outputs the gauges show too, each with groups of rows naming outputs
        // of their own.
        int transmitters = 0;
        int groups = 0;
        int rowsPerGroup = 0;
    };
    const Case cases[] = {
        {"one", 1, {}, 1},
        {"pair", 2, {1}, 2},
        {"long chain", 400, {1}, 3},
        {"chains that join", 300, {1, 2, 7}, 5},
        {"transmit groups", 3, {1}, 2, 3, 6, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        const OB5_Item setup = add(root, EQUIP_PX76);
        const OB5_Item page = add(setup, TID_SCREEN_PAGES);
        set<std::uint16_t>(page, VID_IDNUM, 1);
        std::vector<OB5_Item> outputs;
        for (int i = 0; i < c.outputs; ++i) {
            const std::string name = "Out " + std::to_string(i);
            outputs.push_back(addNamed(setup, TID_OUTPUT, name));
            refer(outputs.back(), 65, addNamed(setup, TID_SCALAR, name + " sensor"));
        }
        for (int i = 0; i < c.outputs; ++i) {
            std::uint16_t role = 1;
            for (const int further : c.uses) {
                // Near the end an output uses fewer others. As the uses point forwards only, no
                // circle can arise.
                if (i + further < c.outputs)
                    refer(outputs[static_cast<std::size_t>(i)], role++, outputs[static_cast<std::size_t>(i + further)]);
            }
        }
        for (int g = 0; g < c.gauges; ++g) {
            const OB5_Item gauge = add(page, TID_GAUGE);
            // Spreads the gauges over the outputs. The first gauge names output 0, from which the
            // chains reach all the others, so every output must turn up in the image.
            refer(gauge, 1, outputs[static_cast<std::size_t>(g * 7 % c.outputs)]);
            refer(gauge, 2, outputs[static_cast<std::size_t>((g * 13 + 1) % c.outputs)]);
        }
        int groupTargets = 0;
        for (int t = 0; t < c.transmitters; ++t) {
            const std::string name = "Tx " + std::to_string(t);
            const OB5_Item transmit = addNamed(setup, TID_OUTPUT, name);
            // A sensor of type 195 makes the output a transmit output, whose groups have rows of
            // their own.
            refer(transmit, 65, addNamed(setup, 195, name + " sensor"));
            // A reference after the sensor's, walked after the groups were.
            refer(transmit, 1, outputs[0]);
            for (int g = 0; g < c.groups; ++g) {
                const OB5_Item group = add(transmit, TID_GROUP);
                for (int r = 0; r < c.rowsPerGroup; ++r) {
                    const std::string target = name + " row " + std::to_string(g) + "." + std::to_string(r);
                    const OB5_Item output = addNamed(setup, TID_OUTPUT, target);
                    refer(output, 65, addNamed(setup, TID_SCALAR, target + " sensor"));
                    refer(group, static_cast<std::uint16_t>(r + 1), output);
                    // In the last case 3 outputs with 6 groups of 20 rows give 360 targets.
                    ++groupTargets;
                }
            }
            refer(add(page, TID_GAUGE), 1, transmit);
        }
        SetupBinaryWriter writer(session, nullptr);
        // Builds the image in memory; no file is involved.
        ASSERT_TRUE(writer.build());
        const std::span<const std::uint8_t> written = writer.image();
        const Bytes image(written.begin(), written.end());
        const SetupBinaryWalker walker = walk(image);
        const auto sections = sectionsOf(walker, SectionKind::Output);
        // Nothing is missing and nothing is written twice: the last case gives 3 + 3 + 360
        // sections.
        ASSERT_EQ(static_cast<int>(sections.size()), c.outputs + c.transmitters + groupTargets);
        // Lists the names by index, so a row's index can be turned back into a name.
        std::vector<Bytes> names;
        for (const Section& section : sections)
            names.push_back(payload(image, section, VID_NAME).value_or(Bytes{}));
        // Compares every row's index with its text. The bound is the first index that is not
        // allowed. An ASSERT in here leaves the lambda, not the test.
        const auto checkRows = [&](const Section& section, std::size_t before) {
            const std::vector<Bytes> texts = payloads(image, section, VID_STR_REF);
            const std::vector<Bytes> indexes = payloads(image, section, VID_REF_INDEX);
            ASSERT_EQ(texts.size(), indexes.size());
            for (std::size_t r = 0; r < texts.size(); ++r) {
                const std::size_t index = u16(indexes[r], 0);
                ASSERT_LT(index, before);
                EXPECT_EQ(names[index], texts[r]);
            }
        };
        // A transmit output's group rows may name outputs listed after it.
        const auto isTransmit = [&](std::size_t k) {
            const std::string name(names[k].begin(), names[k].end());
            return name.starts_with("Tx ") && name.find(" row ") == std::string::npos;
        };
        // For an ordinary output the bound is its own index, so what it uses has to stand before
        // it.
        for (std::size_t k = 0; k < sections.size(); ++k)
            checkRows(sections[k], isTransmit(k) ? sections.size() : k);
        const auto gauges = sectionsOf(walker, SectionKind::Gauge);
        ASSERT_EQ(static_cast<int>(gauges.size()), c.gauges + c.transmitters);
        for (std::size_t g = 0; g < gauges.size(); ++g) {
            // The gauges made first have two references, those made for the transmit outputs one.
            EXPECT_EQ(payloads(image, gauges[g], VID_REF_INDEX).size(), static_cast<int>(g) < c.gauges ? 2u : 1u);
            checkRows(gauges[g], sections.size());
        }
    }
}

// A row's text is its record's VID_NAME, else (gauge rows and an output's rows after role
// 1) its VID_FILE_NAME; without either there is no row. A text the display cannot read
// fails the export with its whole size, however long it is.
// An item's values are held in one room that grows while they are read: an item with more
// values, and more bytes, than the room first holds is written value for value as stored.
TEST_F(SetupBinaryWriterTest, AnItemWithManyAndLargeValuesIsWrittenAsStored)
{
    const OB5_Item page = addPage(1);
    // Keeps what was stored, for comparing after the whole page has been read.
    std::vector<Bytes> stored;
    for (std::uint16_t i = 0; i < 40; ++i) {
        // Lengths from 1 byte to about 10 KB, none with bit 7 of the low byte set.
        Bytes text(static_cast<std::size_t>(i) * 256 + i % 100 + 1);
        // The pattern starts at another number for each value, so bytes from a neighbour's place
        // in the room would show.
        for (std::size_t j = 0; j < text.size(); ++j)
            text[j] = static_cast<std::uint8_t>((i + j) | 1);
        setBytes(page, static_cast<std::uint16_t>(4002 + i), text);
        stored.push_back(std::move(text));
    }
    const Bytes image = write();
    const SetupBinaryWalker walker = walk(image);
    const Section section = sectionsOf(walker, SectionKind::Page).at(0);
    for (std::uint16_t i = 0; i < 40; ++i) {
        const std::optional<Bytes> written = payload(image, section, static_cast<std::uint16_t>(4002 + i));
        // ASSERT, as the value is read in the next step.
        ASSERT_TRUE(written.has_value()) << "value " << i;
        EXPECT_EQ(*written, stored[i]) << "value " << i;
    }
}

// Each case runs three times, with its texts on the record of the gauge, of an output's role 1 or
// of its role 2, because role 1 follows a different rule.
TEST(SetupBinaryRowTexts, RowsShowTheirRecordsTextAtEveryLength)
{
    struct Case
    {
        const char* name;
        std::optional<Bytes> text;      // VID_NAME of the record
        std::optional<Bytes> fileName;  // VID_FILE_NAME of the record
        std::optional<Bytes> gaugeRow;  // the text of the gauge's row; none: no row
        // Role 1 has no fallback to the file name, so a record with a file name alone gives no row
        // there.
        std::optional<Bytes> roleOneRow;  // the same for an output's role 1
        std::optional<Bytes> roleTwoRow;  // and for its role 2
        const char* failure;            // the end of the export's message, when it fails
    };
    // 127 bytes including the closing zero, the longest a short text may be.
    const Bytes longest = [] {
        Bytes text(127, 'x');
        text.back() = 0;
        return text;
    }();
    const Bytes file{'a', '.', 'b', 'm', 'p', 0};
    const Case cases[] = {
        {"one byte", Bytes{0}, std::nullopt, Bytes{0}, Bytes{0}, Bytes{0}, nullptr},
        {"longest", longest, std::nullopt, longest, longest, longest, nullptr},
        {"name before file name", Bytes{'n', 0}, file, Bytes{'n', 0}, Bytes{'n', 0}, Bytes{'n', 0}, nullptr},
        {"file name only", std::nullopt, file, file, std::nullopt, file, nullptr},
        {"neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"one byte too long", Bytes(128, 'y'), std::nullopt, {}, {}, {}, " holds 128 bytes (at most 127)."},
        {"far too long", Bytes(300, 'y'), std::nullopt, {}, {}, {}, " holds 300 bytes (at most 127)."},
        {"file name too long", std::nullopt, Bytes(200, 'z'), {}, {}, {}, " holds 200 bytes (at most 127)."},
    };
    // Dropping is needed because refer() has already put the target's name on the record.
    const auto setOrDrop = [](OB5_Item record, std::uint16_t vid, const std::optional<Bytes>& value) {
        if (value)
            setBytes(record, vid, *value);
        else
            ASSERT_EQ(OB5_deleteValue(record, vid), OB5_OK);
    };
    // Which record gets the case's values: the gauge's, or the user output's of role 1 or 2.
    enum class Place { Gauge, RoleOne, RoleTwo };
    for (const Case& c : cases) {
        for (const Place place : {Place::Gauge, Place::RoleOne, Place::RoleTwo}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(static_cast<int>(place)));
            Obsidia5::Session session;
            const OB5_Item setup = add(OB5_getRoot(session.handle()), EQUIP_PX76);
            const OB5_Item page = add(setup, TID_SCREEN_PAGES);
            set<std::uint16_t>(page, VID_IDNUM, 1);
            const auto channel = [&](const std::string& name) {
                const OB5_Item output = addNamed(setup, TID_OUTPUT, name);
                refer(output, 65, addNamed(setup, TID_SCALAR, name + " sensor"));
                return output;
            };
            const OB5_Item user = channel("User");
            const OB5_Item first = channel("First");
            const OB5_Item second = channel("Second");
            const OB5_Item roleOne = refer(user, 1, first);
            const OB5_Item roleTwo = refer(user, 2, second);
            // The gauge names the user output, which in turn brings its two targets into the
            // image.
            const OB5_Item gaugeRecord = refer(add(page, TID_GAUGE), 1, user);
            const OB5_Item record = place == Place::Gauge ? gaugeRecord : place == Place::RoleOne ? roleOne : roleTwo;
            setOrDrop(record, VID_NAME, c.text);
            setOrDrop(record, VID_FILE_NAME, c.fileName);
            SetupBinaryWriter writer(session, nullptr);
            // Role 1 reads no file name, so a file name too long for the display is not read.
            const bool fails = c.failure != nullptr && !(place == Place::RoleOne && !c.text);
            if (fails) {
                try {
                    writer.build();
                    ADD_FAILURE() << "no failure";
                } catch (const SetupBinaryError& error) {
                    const std::string message = error.message().toUtf8();
                    // The middle of the message, which names the value and its holder, depends on
                    // the place and is not compared here.
                    EXPECT_TRUE(message.starts_with("Text too long for the display: ")) << message;
                    EXPECT_TRUE(message.ends_with(c.failure)) << message;
                }
                continue;
            }
            ASSERT_TRUE(writer.build());
            const std::span<const std::uint8_t> written = writer.image();
            const Bytes image(written.begin(), written.end());
            SetupBinaryWalker walker(image);
            ASSERT_TRUE(walker.walk()) << walker.error();
            const Section gauge = sectionsOf(walker, SectionKind::Gauge).at(0);
            // When the case's values sit on an output's record, the gauge's row is untouched and
            // shows the user's name.
            const std::optional<Bytes> expected = place == Place::Gauge ? c.gaugeRow : Bytes{'U', 's', 'e', 'r', 0};
            EXPECT_EQ(payload(image, gauge, VID_STR_REF), expected);
            // The index goes together with the text: no text, no index.
            EXPECT_EQ(payloads(image, gauge, VID_REF_INDEX).size(), expected ? 1u : 0u);
            if (place == Place::Gauge)
                continue;
            // The user output's rows: role 1 first, then role 2, each only when it has a text.
            std::vector<Bytes> rows;
            // The role that is not under test keeps the name of its target, First or Second.
            for (const std::optional<Bytes>& row : {place == Place::RoleOne ? c.roleOneRow : Bytes{'F', 'i', 'r', 's', 't', 0},
                                                    place == Place::RoleTwo ? c.roleTwoRow : Bytes{'S', 'e', 'c', 'o', 'n', 'd', 0}}) {
                if (row)
                    rows.push_back(*row);
            }
            const auto outputs = sectionsOf(walker, SectionKind::Output);
            // Searched by name, since the user output stands after the outputs it uses and not at
            // a fixed index.
            const auto userSection = std::find_if(outputs.begin(), outputs.end(), [&](const Section& s) {
                return payload(image, s, VID_NAME) == Bytes{'U', 's', 'e', 'r', 0};
            });
            ASSERT_NE(userSection, outputs.end());
            EXPECT_EQ(payloads(image, *userSection, VID_STR_REF), rows);
            EXPECT_EQ(payloads(image, *userSection, VID_REF_INDEX).size(), rows.size());
        }
    }
}

} // namespace

// The page tells which of its gauges have groups: each gauge still writes its own groups,
// whichever of its neighbours have some, however many.
TEST_F(SetupBinaryWriterTest, EachGaugeWritesItsOwnGroupsAmongGaugesWithoutAny)
{
    // One list per page, with the number of groups of each of its gauges. Two pages hold ten or
    // more gauges, with groups near both ends.
    const std::vector<std::vector<int>> pages = {
        {0}, {2}, {0, 3}, {3, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}, {1, 1, 0, 1}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 4},
    };
    // The same numbers in one row across the pages, the order in which the gauge sections are
    // found in the image.
    std::vector<int> gaugeGroups;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const OB5_Item page = addPage(static_cast<std::uint16_t>(p + 1));
        for (const int groups : pages[p]) {
            const OB5_Item gauge = add(page, TID_GAUGE);
            for (int g = 0; g < groups; ++g)
                set<std::uint16_t>(add(gauge, TID_GROUP), VID_SIZEY, static_cast<std::uint16_t>(g));
            gaugeGroups.push_back(groups);
        }
    }
    const Bytes image = write();
    // The sections are copies, so they remain after the walker made here is gone.
    const auto gauges = sectionsOf(walk(image), SectionKind::Gauge);
    ASSERT_EQ(gauges.size(), gaugeGroups.size());
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        SCOPED_TRACE("gauge " + std::to_string(i));
        const auto groups = static_cast<std::uint16_t>(gaugeGroups[i]);
        const std::vector<std::uint16_t> ids = idsOf(gauges[i]);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), VID_BEGIN_GROUP_TID), groups);
        std::vector<Bytes> wantSizes;
        // For three groups the values 0, 1 and 2 are expected, in that order.
        for (std::uint16_t g = 0; g < groups; ++g)
            wantSizes.push_back({static_cast<std::uint8_t>(g), 0});
        EXPECT_EQ(payloads(image, gauges[i], VID_SIZEY), wantSizes);
        // A gauge without groups writes no count at all, rather than a count of 0.
        if (groups == 0)
            EXPECT_FALSE(payload(image, gauges[i], VID_COUNT));
        else
            EXPECT_EQ(payload(image, gauges[i], VID_COUNT), (Bytes{static_cast<std::uint8_t>(groups), 0}));
    }
}
