// The import engine over DBC text in memory with scripted clash answers: clashes, the
// rollback of a cancelled run, the mapping of a signal onto its receive definition and its
// channels, and the two import modes.
#include "import/test_importfixture.h"

#include "channels/setup_setupchannel.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Two messages: Engine (standard 0x123) with a plain, a scaled reciprocal and an enumerated
// signal, and Body (extended 0x100).
const char* const EngineDbc = R"(VERSION ""
BU_: ECU1 ECU2
BO_ 291 Engine: 8 ECU1
 SG_ Rpm : 0|16@1+ (1,0) [0|8000] "rpm" ECU2
 SG_ Speed : 16|16@1+ (2,0.5) [0|500] "__r_km" ECU2
 SG_ Gear : 32|4@1+ (3,7) [0|7] "" ECU2
BO_ 2147483904 Body: 8 ECU2
 SG_ Door : 7|8@0- (1,0) [0|255] "" ECU1
CM_ SG_ 291 Rpm "Engine speed";
VAL_ 291 Gear 2 "Second" 0 "Neutral" 1 "First" ;
)";

// Scripted answers for the import helper, which hands them out one per clash in the order listed.
// Only SkipAll also covers the clashes that follow it.
const DuplicateChoice Keep{DuplicateChoice::Keep, false};
const DuplicateChoice Skip{DuplicateChoice::Skip, false};
const DuplicateChoice SkipAll{DuplicateChoice::Skip, true};
const DuplicateChoice Cancel{DuplicateChoice::Cancel, false};
const DuplicateChoice Replace{DuplicateChoice::Replace, false};

// Builds one message whose signals are each a byte wide and lie one after another: {"A", "B"}
// gives start bits 0 and 8. Names may repeat, which is how tests make a clash within one file. A
// different id per run lets a test tell from the stored identifier which run a definition came
// from.
std::string dbcWithSignals(const std::vector<std::string>& names, std::uint32_t id = 0x200)
{
    // DBC text holds the identifier in decimal, so the default 0x200 is written as 512.
    std::string text = "VERSION \"\"\nBU_: ECU1\nBO_ " + std::to_string(id) + " Msg: 8 ECU1\n";
    int start = 0;
    for (const std::string& name : names) {
        text += " SG_ " + name + " : " + std::to_string(start) + "|8@1+ (1,0) [0|255] \"\" ECU1\n";
        start += 8;
    }
    return text;
}

class ImportCanTest : public ImportTest
{
};

// On a channel, reference 1 leads to its receive definition and reference 65 to its sensor. The
// four signals cover the kinds: Rpm and Door are plain, Speed is scaled and Gear is enumerated.
TEST_F(ImportCanTest, MapsEachSignalKindOntoItsChannels)
{
    const auto model = modelOf(EngineDbc);
    import(*model);
    EXPECT_THAT(sourceNames(), ElementsAre("Rpm", "Speed", "Gear", "Door"));

    // Plain: the shared "x1 scalar", made once.
    const auto rpm = channel("Rpm");
    EXPECT_EQ(referenced(rpm, 1), "Rpm");
    EXPECT_EQ(referenced(rpm, 65), "x1 scalar");
    EXPECT_EQ(rpm->getString(VID_UNITS).toUtf8(), "rpm");
    EXPECT_EQ(valueOf<std::uint16_t>(rpm, VID_OUTPUT_TYPE), 1);
    EXPECT_EQ(source("Rpm")->getString(VID_COMMENT).toUtf8(), "Engine speed");
    // Rpm, Door and the raw channel of Gear need the same factor 1 and offset 0. Counting by name
    // over the whole setup shows that they share one scalar, where checking references by name
    // would also pass with several copies.
    int unitScalars = 0;
    for (const auto& scalar : itemsOf(TID_SCALAR))
        unitScalars += scalar->getString(VID_NAME).toUtf8() == "x1 scalar";
    EXPECT_EQ(unitScalars, 1);

    // Scaled: its own sensor; "__r_" makes it reciprocal and leaves the units.
    const auto speed = channel("Speed");
    const kelm::RCPtr<SetupItem> speedSensor = speed->getReference(65);
    ASSERT_TRUE(speedSensor);
    EXPECT_EQ(speedSensor->typeId(), TID_SCALAR);
    EXPECT_EQ(valueOf<double>(speedSensor, VID_MULTIPLIER), 2.0);
    EXPECT_EQ(valueOf<double>(speedSensor, VID_OFFSET), 0.5);
    EXPECT_EQ(valueOf<std::uint8_t>(speedSensor, VID_RECIPROCAL), 1);
    // The file's unit is "__r_km"; the four characters of the marker are cut off and "km" remains.
    EXPECT_EQ(speed->getString(VID_UNITS).toUtf8(), "km");
    EXPECT_EQ(valueOf<std::uint16_t>(speed, VID_OUTPUT_TYPE), 1);

    // Enumerated: a raw channel and a value-table channel pointing at each other; the rows in
    // file order; factor and offset unused.
    const auto gearValue = channel("Gear:Value");
    const auto gear = channel("Gear");
    EXPECT_EQ(valueOf<std::uint16_t>(gearValue, VID_OUTPUT_TYPE), 1);
    EXPECT_EQ(referenced(gearValue, 65), "x1 scalar");
    EXPECT_EQ(valueOf<std::uint16_t>(gear, VID_OUTPUT_TYPE), 2);
    EXPECT_EQ(referenced(gear, 1), "Gear");
    EXPECT_EQ(referenced(gearValue, 1), "Gear");
    // The link between the two channels is kept as child references: 98 on the value-table channel
    // leads to the raw one, and 100 on the raw one leads back. An import that replaces such a
    // channel relies on the pair to take the companion along.
    auto& gearImpl = static_cast<SetupItemImpl&>(*gear);
    auto& valueImpl = static_cast<SetupItemImpl&>(*gearValue);
    EXPECT_EQ(gearImpl.childReference(98), gearValue);
    EXPECT_EQ(valueImpl.childReference(100), gear);
    const kelm::RCPtr<SetupItem> table = gear->getReference(65);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->typeId(), TID_BIT_STRING);
    ASSERT_EQ(table->childCount(TID_GROUP), 3);
    // The order is that of the VAL_ line, 2, 0, 1, and not sorted by value. Each row stores its
    // position as priority, so "Second" has priority 0 and bit mask 2.
    const std::pair<std::uint32_t, std::string> rows[] = {{2, "Second"}, {0, "Neutral"}, {1, "First"}};
    for (int i = 0; i < 3; ++i) {
        const auto row = table->childAt(TID_GROUP, i);
        EXPECT_EQ(valueOf<std::uint16_t>(row, VID_PRIORITY), i);
        EXPECT_EQ(valueOf<std::uint32_t>(row, VID_LONG_BITMASK), rows[i].first);
        EXPECT_EQ(row->getString(VID_VARSTR).toUtf8(), rows[i].second);
    }
}

// A model opened as coming from a document writes to protected fields with swapped bytes, while
// any other writes to the plain ones. Both cases import the same text, so only the stored form may
// differ.
TEST_F(ImportCanTest, WritesIdentifiersAndLayoutsInTheirStoredForms)
{
    struct Case
    {
        const char* name;
        bool fromDocument;
        std::uint16_t standardVid;
        std::uint16_t standardCode;
        std::uint16_t extendedVid;
        std::uint32_t extendedCode;
        std::uint16_t startVid;
        std::uint16_t littleEndianVid;
    };
    const Case cases[] = {
        // 0x123 << 5 and 0x100 * 8.
        {"plain", false, VID_CAN_OUTPUT, 0x2460, VID_EXT_CAN_OUTPUT, 0x800, VID_CAN_DBC_START_BIT, VID_BOOL},
        // The same with the bytes swapped: 0x6024, and 0x00000800 as 00 00 08 00 -> 00 00 00 08.
        {"protected", true, VID_PROTECTED_CANCODE, 0x6024, VID_PROTECTED_EXT_CAN_CODE, 0x00000008,
         VID_PROTECTED_CAN_DBC_START_BIT, VID_PROTECTED_LITTLE_ENDIAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a setup without the definitions of the case before; otherwise the
        // second import would clash on every name.
        useDisplay(DisplayType);
        const auto model = modelOf(EngineDbc, c.fromDocument);
        import(*model);
        const auto rpm = source("Rpm");
        const auto door = source("Door");
        EXPECT_EQ(valueOf<std::uint16_t>(rpm, c.standardVid), c.standardCode);
        EXPECT_EQ(valueOf<std::uint32_t>(door, c.extendedVid), c.extendedCode);
        // Just one of the two forms may be present, so the field of the other form must be absent.
        EXPECT_FALSE(rpm->hasValue(c.fromDocument ? VID_CAN_OUTPUT : VID_PROTECTED_CANCODE));
        EXPECT_EQ(valueOf<std::uint8_t>(rpm, c.startVid), 0);
        EXPECT_EQ(valueOf<std::uint8_t>(rpm, c.littleEndianVid), 1);
        // Motorola start 7, length 8: its least significant bit is bit 0.
        EXPECT_EQ(valueOf<std::uint8_t>(door, c.startVid), 0);
        EXPECT_EQ(valueOf<std::uint8_t>(door, c.littleEndianVid), 0);
        // A classic signal gets no protocol type at all; the CAN FD test below finds the value 2
        // there.
        EXPECT_FALSE(door->hasValue(VID_PROTOCOL_TYPE));
    }
}

TEST_F(ImportCanTest, CanFdSignalsTakeTheWideLayoutOrAreSkipped)
{
    // The attribute value 14 is an index into the ENUM list counted from 0, so it picks
    // "StandardCAN_FD" for message 801. Message 802 has no value of its own and takes the default
    // "StandardCAN".
    const std::string dbc = R"(VERSION ""
BU_: ECU1
BO_ 801 Fd: 64 ECU1
 SG_ Far : 300|12@1+ (1,0) [0|4095] "" ECU1
BO_ 802 Classic: 8 ECU1
 SG_ Near : 0|8@1+ (1,0) [0|255] "" ECU1
BA_DEF_ BO_  "VFrameFormat" ENUM  "StandardCAN","ExtendedCAN","reserved","reserved","reserved","reserved","reserved","reserved","reserved","reserved","reserved","reserved","reserved","reserved","StandardCAN_FD","ExtendedCAN_FD";
BA_DEF_DEF_  "VFrameFormat" "StandardCAN";
BA_ "VFrameFormat" BO_ 801 14;
)";
    useDisplay(CanFdDisplayType);
    auto model = modelOf(dbc);
    // The rest of the test means nothing unless the reader took the frame format from the
    // attribute, so this is settled first.
    ASSERT_TRUE(model->database().networkAt(0).messageAt(0).isCanFd());
    import(*model, ImportDbc::ImportMode, 0);
    const auto far = source("Far");
    ASSERT_TRUE(far);
    EXPECT_EQ(valueOf<std::uint16_t>(far, VID_PROTOCOL_TYPE), 2);
    // Start bit 300 does not fit in a byte, whose limit is 255, so the 16-bit fields are used and
    // the byte-wide field stays unset.
    EXPECT_EQ(valueOf<std::uint16_t>(far, VID_CAN_DBC_START_BIT_16), 300);
    EXPECT_EQ(valueOf<std::uint16_t>(far, VID_CAN_DBC_LENGTH_16), 12);
    EXPECT_FALSE(far->hasValue(VID_CAN_DBC_START_BIT));
    // The layout is chosen per signal and not per display: the classic signal of the same run
    // keeps the byte-wide field.
    EXPECT_EQ(valueOf<std::uint8_t>(source("Near"), VID_CAN_DBC_START_BIT), 0);

    // Selecting the display again also leaves the earlier definitions behind, so the expected list
    // holds only what the next import adds.
    useDisplay(DisplayType);
    model = modelOf(dbc);
    import(*model);
    EXPECT_THAT(sourceNames(), ElementsAre("Near")) << "a display without CAN FD skips its signals unasked";
}

TEST_F(ImportCanTest, ScalingKindComparesExactlyAndCountsNanAsScaled)
{
    struct Case
    {
        double factor;
        double offset;
        bool descriptions;
        int kind;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The comparison has no tolerance, so 1.0000001 and 1e-300 already count as scaled. Negative
    // zero equals zero and stays plain, while a NaN equals nothing, not even itself, and so ends
    // up as scaled. In the last row the value descriptions win over a factor of 2 and an offset of
    // 5.
    const Case cases[] = {
        {1.0, 0.0, false, ImportCan::PlainKind},   {1.0, -0.0, false, ImportCan::PlainKind},
        {1.0000001, 0.0, false, ImportCan::ScaledKind}, {1.0, 1e-300, false, ImportCan::ScaledKind},
        {nan, 0.0, false, ImportCan::ScaledKind},  {1.0, nan, false, ImportCan::ScaledKind},
        {2.0, 5.0, true, ImportCan::EnumeratedKind},
    };
    for (const Case& c : cases) {
        sdb::dbc::SignalInfo info;
        info.factor = c.factor;
        info.offset = c.offset;
        if (c.descriptions)
            info.valueDescriptions.emplace_back(1, "One");
        EXPECT_EQ(ImportCan::scalingKindOf(info), c.kind) << c.factor << " " << c.offset;
    }
}

TEST_F(ImportCanTest, AnExistingChannelWithoutDefinitionIsReplacedUnasked)
{
    // A channel "Gear" with its companion "Gear:Value" from an earlier enumerated import whose
    // receive definitions are gone.
    auto model = modelOf(EngineDbc);
    import(*model);
    {
        // The setup is changed inside an undo scope, and the node events are flushed after it
        // closes, so the import below starts from a settled setup.
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Drop definitions"));
        source("Gear")->removeFromParent();
    }
    m_setup->flushNodeEvents();
    // Removing a definition does not take its channel along; the case under test exists only
    // because the channel stays behind.
    ASSERT_EQ(channels("Gear").size(), 1u);
    const auto oldGear = channel("Gear");
    const auto oldValue = channel("Gear:Value");

    model = modelOf(dbcWithSignals({"Gear"}));
    import(*model, ImportDbc::ImportMode, 1);
    // A channel with no definition is not a clash to ask about. The import above was given no
    // answers, so a question would have nothing to take.
    EXPECT_TRUE(m_prompts.empty());
    EXPECT_FALSE(oldGear->isAttached());
    EXPECT_FALSE(oldValue->isAttached()) << "the companion goes with its channel";
    EXPECT_TRUE(channels("Gear:Value").empty());
    EXPECT_EQ(referenced(channel("Gear"), 1), "Gear");
    // The new definition sits on port 1, the port passed to the second import, although the old
    // channel came from port 0.
    EXPECT_THAT(sourceNames(1), ElementsAre("Gear"));
}

TEST_F(ImportCanTest, ADefinitionThatLeftDuringTheRunIsNoClash)
{
    // Definition "Y" feeds a channel named "X": replacing channel X unasked takes Y along, so
    // the later signal Y meets no definition of its name.
    const kelm::RCPtr<SetupItem> oldChannel = existingSignal("Y");
    {
        // Only the channel is renamed; its receive definition keeps the name "Y". This gives a
        // pair whose two names differ.
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Rename"));
        oldChannel->setString(VID_NAME, kelm::String(L"X"));
    }
    m_setup->flushNodeEvents();
    const kelm::RCPtr<SetupItem> oldSource = source("Y");
    ASSERT_TRUE(oldSource);
    // X has to come before Y in the file: it is the replacement of channel X that removes the old
    // definition Y before signal Y is looked at.
    const auto model = modelOf(dbcWithSignals({"X", "Y"}));
    import(*model);
    EXPECT_TRUE(m_prompts.empty());
    EXPECT_FALSE(oldChannel->isAttached());
    // The old definition is gone as well, so the "Y" in the list below is the one from this
    // import.
    EXPECT_FALSE(oldSource->isAttached());
    EXPECT_THAT(sourceNames(), ElementsAre("X", "Y"));
}

TEST_F(ImportCanTest, ClashesAskOnceAndKeepSkipAndReplaceAsAnswered)
{
    // Two signals of one name in one file: the second clashes with the first.
    auto model = modelOf(dbcWithSignals({"Oil", "Oil"}));
    import(*model, ImportDbc::ImportMode, 0, {Keep});
    // The first "Oil" finds the setup empty and goes in without a question, so two signals give
    // one prompt.
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0].name.toUtf8(), "Oil");
    EXPECT_EQ(m_prompts[0].newName.toUtf8(), "Oil (1)");
    EXPECT_EQ(m_prompts[0].title.toUtf8(), "Import CAN");
    EXPECT_EQ(m_prompts[0].message.toUtf8(), "'Oil' already exists in the setup.");
    EXPECT_EQ(m_prompts[0].heading.toUtf8(), "Resolve Duplicate Channel Name");
    EXPECT_THAT(sourceNames(), ElementsAre("Oil", "Oil (1)"));
    // The new number goes to the channel and its definition alike, and the channel must refer to
    // the renamed definition and not to the first "Oil".
    EXPECT_EQ(referenced(channel("Oil (1)"), 1), "Oil (1)");

    // Keep again: the next free number.
    model = modelOf(dbcWithSignals({"Oil"}));
    import(*model, ImportDbc::ImportMode, 0, {Keep});
    // "Oil (1)" is taken since the run before, so the search goes on to 2. The prompt is at index
    // 0 because the list holds the questions of the latest import only.
    EXPECT_EQ(m_prompts.at(0).newName.toUtf8(), "Oil (2)");

    // Skip imports nothing; Replace takes the old definition and its channel away.
    const auto oldOil = source("Oil");
    const auto oldChannel = channel("Oil");
    model = modelOf(dbcWithSignals({"Oil", "Oil"}, 0x300));
    import(*model, ImportDbc::ImportMode, 0, {Skip, Replace});
    EXPECT_EQ(m_prompts.size(), 2u) << "a skipped signal leaves the clash for the next";
    EXPECT_FALSE(oldOil->isAttached());
    EXPECT_FALSE(oldChannel->isAttached());
    // The replacement is added at the end and does not take over the place of the old "Oil", which
    // was first.
    EXPECT_THAT(sourceNames(), ElementsAre("Oil (1)", "Oil (2)", "Oil"));
    // The identifier proves that the definition is from the last file: 0x300 << 5 is 0x6000, while
    // the earlier ones hold 0x200 << 5, which is 0x4000.
    EXPECT_EQ(valueOf<std::uint16_t>(source("Oil"), VID_CAN_OUTPUT), 0x300 << 5);
    EXPECT_EQ(channels("Oil").size(), 1u);
    EXPECT_EQ(referenced(channel("Oil"), 1), "Oil");
}

TEST_F(ImportCanTest, ApplyToAllSkipsEveryLaterClashUnasked)
{
    auto model = modelOf(dbcWithSignals({"A", "B", "C"}));
    import(*model);
    model = modelOf(dbcWithSignals({"A", "B", "New", "C"}, 0x400));
    import(*model, ImportDbc::ImportMode, 0, {SkipAll});
    // The clash on A asks and its answer then settles B and C. "New" clashes with nothing, so it
    // is imported even after a skip for all.
    EXPECT_EQ(m_prompts.size(), 1u);
    EXPECT_THAT(sourceNames(), ElementsAre("A", "B", "C", "New"));
    // B still holds the identifier of the first run, 0x4000; a replaced B would hold 0x400 << 5,
    // which is 0x8000.
    EXPECT_EQ(valueOf<std::uint16_t>(source("B"), VID_CAN_OUTPUT), 0x200 << 5);
}

TEST_F(ImportCanTest, CancelRollsTheWholeRunBack)
{
    auto model = modelOf(EngineDbc);
    import(*model);
    // A channel without definition that the run replaces unasked before the clash.
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Add channel"));
        const kelm::RCPtr<SetupItem> two = m_setup->setupItem()->insertChild(TID_OUTPUT, -1);
        two->setString(VID_NAME, kelm::String(L"Two"));
    }
    m_setup->flushNodeEvents();
    const kelm::RCPtr<SetupItem> two = channel("Two");
    // The reference state is taken after the added channel is flushed, so that the channel belongs
    // to what the rollback must restore.
    const std::vector<std::uint8_t> before = storeBytes();
    const std::int32_t position = m_setup->undoPosition();

    // The order makes the run do work before it stops: One is added, the bare channel Two is
    // replaced and Three is added. Rpm then clashes and gets Cancel, and Four is never reached.
    model = modelOf(dbcWithSignals({"One", "Two", "Three", "Rpm", "Four"}, 0x500));
    import(*model, ImportDbc::ImportMode, 0, {Cancel});
    ASSERT_EQ(m_prompts.size(), 1u);
    // A cancelled run leaves no undo step behind, not even an empty one.
    EXPECT_EQ(m_setup->undoPosition(), position);
    // The comparison inside EXPECT_TRUE keeps a failure from printing both stores byte by byte.
    EXPECT_TRUE(storeBytes() == before) << "the store differs from before the cancelled run";
    EXPECT_THAT(sourceNames(), ElementsAre("Rpm", "Speed", "Gear", "Door"));
    EXPECT_EQ(channels("One").size(), 0u);
    ASSERT_EQ(channels("Two").size(), 1u) << "the replaced channel is back";
    // The channel has no definition, as before the run. A channel made by the run would refer to a
    // definition called "Two".
    EXPECT_EQ(referenced(channel("Two"), 1), "<none>");
}

TEST_F(ImportCanTest, AnyOtherFailureAlsoRollsBackAndPassesOn)
{
    auto model = modelOf(dbcWithSignals({"A"}));
    import(*model);
    const std::vector<std::uint8_t> before = storeBytes();
    // B comes first and is imported before the clash on A, so there is something to roll back when
    // the failure comes.
    model = modelOf(dbcWithSignals({"B", "A"}, 0x600));
    // 7 is none of the known choices. The engine answers it with an InternalException, which must
    // reach the caller after the rollback and not be swallowed by it.
    EXPECT_THROW(import(*model, ImportDbc::ImportMode, 0, {DuplicateChoice{7, false}}), kelm::InternalException);
    EXPECT_TRUE(storeBytes() == before);
    EXPECT_THAT(sourceNames(), ElementsAre("A"));
}

TEST_F(ImportCanTest, ReplaceModeLeavesThePortWithExactlyTheImport)
{
    auto model = modelOf(dbcWithSignals({"A", "B"}));
    import(*model);
    const auto oldA = channel("A");
    const auto oldB = channel("B");
    // Taken after the first import, so the difference checked below belongs to the replacing run
    // alone.
    const std::uint32_t stepsBefore = m_history.undoPosition();

    model = modelOf(dbcWithSignals({"B", "C"}, 0x700));
    import(*model, ImportDbc::ReplaceMode);
    EXPECT_TRUE(m_prompts.empty()) << "no question in Replace";
    EXPECT_THAT(sourceNames(), UnorderedElementsAre("B", "C"));
    EXPECT_FALSE(oldA->isAttached());
    EXPECT_FALSE(oldB->isAttached());
    EXPECT_TRUE(channels("A").empty());
    // B is in both files, yet its definition is made anew: it now holds 0x700 << 5, which is
    // 0xE000, and no longer 0x4000.
    EXPECT_EQ(valueOf<std::uint16_t>(source("B"), VID_CAN_OUTPUT), 0x700 << 5);
    // Clearing the port and importing share one step, so a single undo brings back the old
    // signals.
    EXPECT_EQ(m_history.undoPosition(), stepsBefore + 1) << "one undo step";

    // Nothing ticked: the port ends empty.
    model->setCheckState(model->root(), 0);
    import(*model, ImportDbc::ReplaceMode);
    EXPECT_TRUE(sourceNames().empty());
    EXPECT_TRUE(channels("B").empty());
    EXPECT_TRUE(channels("C").empty());
}

TEST_F(ImportCanTest, ImportOnAnObdiiPortSwitchesItToNormalModeFirst)
{
    auto model = modelOf(dbcWithSignals({"Pid"}));
    import(*model);
    // Puts the port in mode 2 behind the back of the import, which has to bring it back to mode 1
    // by itself.
    m_setup->setPortMode(0, 2);
    ASSERT_EQ(m_setup->portMode(0), 2);
    model = modelOf(dbcWithSignals({"Fresh"}));
    import(*model);
    EXPECT_EQ(m_setup->portMode(0), 1);
    EXPECT_FALSE(canPortItem(*m_setup, 0)->hasValue(VID_OBDII_PID));
    // The definition "Pid" from the earlier import does not survive the change of modes; only the
    // new signal is on the port.
    EXPECT_THAT(sourceNames(), ElementsAre("Fresh"));
}

TEST_F(ImportCanTest, MessageIdentifiersBecomeIdentifierWords)
{
    // Bit 31 of a DBC identifier marks an extended frame. Without it only the low 11 bits count,
    // so 0x923 loses bit 11 and becomes 0x123.
    EXPECT_EQ(ImportDbc::canIdWordOf(0x923), 0x123u);
    // The extended mark moves from bit 31 to bit 29, right above the 29 identifier bits.
    EXPECT_EQ(ImportDbc::canIdWordOf(0x80000123), 0x20000123u);
    // All ones keep 29 identifier bits plus the mark at bit 29, giving 0x3FFFFFFF; bits 29 and 30
    // of the input are dropped.
    EXPECT_EQ(ImportDbc::canIdWordOf(0xFFFFFFFF), 0x3FFFFFFFu);
    EXPECT_EQ(ImportDbc::canIdWordOf(0x7FFFFFFF), 0x7FFu);
}

TEST_F(ImportCanTest, MultiplexedSignalsTakeTheirMultiplexorsPlace)
{
    ImportDbcModel model;
    model.open(kelm::String::fromUtf8(opendbcPath("dbc/vw_mqb.dbc")));
    // Everything is unticked first so that just the one message ticked below is imported from this
    // large file.
    model.setCheckState(model.root(), 0);
    sdb::dbc::Message* vin = nullptr;
    for (std::size_t m = 0; m < model.database().networkAt(0).messageCount(); ++m)
        if (model.database().networkAt(0).messageAt(m).name() == "VIN_01")
            vin = &model.database().networkAt(0).messageAt(m);
    ASSERT_NE(vin, nullptr);
    // The row is found by the message's address in the model's own database, so the pointer is
    // good only while the model lives and is not reopened.
    ImportDbcTreeNode* const row = findImportNode(model.root(), ImportDbcNode{ImportDbcNode::MessageRow, vin, {}, {}, 1});
    ASSERT_NE(row, nullptr);
    // Ticking the message row ticks the signals below it, which is why the multiplexor and the
    // multiplexed signals all arrive.
    model.setCheckState(*row, 1);
    import(model);
    const auto mux = source("VIN_01_MUX");
    ASSERT_TRUE(mux);
    EXPECT_EQ(valueOf<std::uint8_t>(mux, VID_CAN_DBC_MULTIPLEXOR), 1);
    for (const char* name : {"VIN_4", "VIN_11", "KS_Geheimnis_1"}) {
        SCOPED_TRACE(name);
        const auto signal = source(name);
        ASSERT_TRUE(signal);
        // The start bit 0 and length 2 describe the multiplexor and not the signal itself; they
        // tell where to read the value that decides whether the signal is present.
        EXPECT_EQ(valueOf<std::uint8_t>(signal, VID_CAN_MULTIPLEX_START_BIT), 0);
        EXPECT_EQ(valueOf<std::uint8_t>(signal, VID_CAN_MULTIPLEX_LENGTH), 2);
    }
    // The multiplexor value at which VIN_11 is present in the message.
    EXPECT_EQ(valueOf<std::uint32_t>(source("VIN_11"), VID_CAN_DBC_MULTIPLEX_INDEX), 2u);
}

TEST_F(ImportCanTest, RealFilesImportWholeWithKeepForEveryClash)
{
    for (const char* file : {"dbc/toyota_adas.dbc", "can/tests/test.dbc"}) {
        SCOPED_TRACE(file);
        useDisplay(DisplayType);
        ImportDbcModel model;
        model.open(kelm::String::fromUtf8(opendbcPath(file)));
        // The expected numbers are counted from the opened database, with the classifier of the
        // import itself, so no totals are written down for the files.
        std::size_t signals = 0;
        std::map<int, std::size_t> kinds;
        const sdb::dbc::Network& network = model.database().networkAt(0);
        for (std::size_t m = 0; m < network.messageCount(); ++m)
            for (std::size_t s = 0; s < network.messageAt(m).signalCount(); ++s) {
                ++signals;
                ++kinds[ImportCan::scalingKindOf(network.messageAt(m).signalAt(s).info())];
            }
        // The setup may already hold sensors of its own, so only the increase is compared.
        const auto scalarsBefore = itemsOf(TID_SCALAR).size();
        const auto tablesBefore = itemsOf(TID_BIT_STRING).size();
        // The shared scalar adds one to the increase only if it was not there before. The sum
        // below also needs a file with at least one plain or enumerated signal, since a purely
        // scaled one would not call for it.
        const bool hadUnitScalar = [this] {
            for (const auto& scalar : itemsOf(TID_SCALAR))
                if (scalar->getString(VID_NAME).toUtf8() == "x1 scalar")
                    return true;
            return false;
        }();
        // Keep with applyToAll set means that the first clash decides all later ones, so no signal
        // is lost and the number of definitions equals the number of signals.
        DuplicateResolver keepAll = [](const DuplicatePrompt&) { return DuplicateChoice{DuplicateChoice::Keep, true}; };
        ImportDbc(model, 0, ImportDbc::ImportMode, task(), keepAll).run();
        EXPECT_EQ(sources().size(), signals);
        EXPECT_EQ(itemsOf(TID_SCALAR).size() - scalarsBefore,
                  kinds[ImportCan::ScaledKind] + (hadUnitScalar ? 0 : 1));
        EXPECT_EQ(itemsOf(TID_BIT_STRING).size() - tablesBefore, kinds[ImportCan::EnumeratedKind]);
        // One channel per plain or scaled signal, two per enumerated one, all fed by the port.
        std::size_t fed = 0;
        for (const auto& output : itemsOf(TID_OUTPUT)) {
            const kelm::RCPtr<SetupItem> input = output->getReference(1);
            // Only channels whose definition sits on this port are counted; a channel with no
            // input adds 0.
            fed += input && input->parentItem() == portItem();
        }
        // An enumerated signal has a second channel. For the four signals of EngineDbc, one of
        // them enumerated, this would give five.
        EXPECT_EQ(fed, signals + kinds[ImportCan::EnumeratedKind]);
    }
}

TEST_F(ImportCanTest, ExtremeSignalsStayWithinTheStoredWidths)
{
    // The identifier has all 32 bits set and the message claims 65535 bytes, both the extremes of
    // what the import has to take.
    std::string text = "VERSION \"\"\nBU_: N\nBO_ 4294967295 Wild: 65535 N\n";
    const std::string longName(10000, 'a');
    text += " SG_ " + longName + " : 600|64@1- (1,0) [0|1] \"__r_\" N\n";
    text += " SG_ Table : 511|65535@0+ (1,0) [0|1] \"\" N\n";
    text += "VAL_ 4294967295 Table";
    // The largest value is 1999 * 1000000 = 1999000000, still below 2147483647, so the int product
    // does not overflow.
    for (int i = 0; i < 2000; ++i)
        text += " " + std::to_string(i * 1000000) + " \"v" + std::to_string(i) + "\"";
    text += " ;\n";
    const auto model = modelOf(text);
    ASSERT_EQ(model->signalCount(), 2);
    // No DBC number text reads as a NaN; a database may still hold one.
    model->database().networkAt(0).messageAt(0).signalAt(0).info().factor = std::numeric_limits<double>::quiet_NaN();
    import(*model);
    const auto wide = source(longName);
    ASSERT_TRUE(wide);
    // The 29 identifier bits 0x1FFFFFFF times 8 give 0xFFFFFFF8, which just fits in 32 bits.
    EXPECT_EQ(valueOf<std::uint32_t>(wide, VID_EXT_CAN_OUTPUT), 0xFFFFFFF8u);
    // The byte-wide field keeps the low eight bits: 600 - 512 = 88. The field does not grow to
    // hold the full number, as the stored size below confirms.
    EXPECT_EQ(valueOf<std::uint8_t>(wide, VID_CAN_DBC_START_BIT), 600 & 0xFF);
    EXPECT_EQ(valueOf<std::uint8_t>(wide, VID_CAN_DBC_LENGTH), 64);
    EXPECT_EQ(wide->storedSize(VID_CAN_DBC_START_BIT), 1u);
    const kelm::RCPtr<SetupItem> sensor = channel(longName)->getReference(65);
    ASSERT_TRUE(sensor);
    // A NaN never equals itself, so EXPECT_EQ cannot be used. A missing multiplier turns into 0.0
    // here and fails the check as well.
    EXPECT_TRUE(std::isnan(valueOf<double>(sensor, VID_MULTIPLIER).value_or(0.0)));
    // The unit in the file is the bare marker "__r_", so nothing is left once it is cut off.
    EXPECT_EQ(channel(longName)->getString(VID_UNITS).toUtf8(), "");
    const kelm::RCPtr<SetupItem> table = channel("Table")->getReference(65);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->childCount(TID_GROUP), 2000);
    // The last row shows that none of the 2000 was cut off or wrapped: value 1999000000 at
    // position 1999.
    EXPECT_EQ(valueOf<std::uint32_t>(table->childAt(TID_GROUP, 1999), VID_LONG_BITMASK), 1999000000u);
    EXPECT_EQ(valueOf<std::uint16_t>(table->childAt(TID_GROUP, 1999), VID_PRIORITY), 1999);
}

} // namespace
