// Setup channels: sensor type changes and the reference templates, shared, library and pasted
// sensors, units and their refusals, units modes and the editor range.
#include "channels/setup_setupchannel.h"
#include "sensors/setup_sensoritems.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <gmock/gmock.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using testsupport::thrownMessage;

namespace {

// Unit ids are written as quantity, colon, unit. The tests store the same texts directly under
// VID_UNITS and VID_INPUT_UNITS, so these constants must keep matching those literals.
const kelm::units::UnitID Celsius(L"temperature:C");
const kelm::units::UnitID Kilopascal(L"pressure:kPa");

} // namespace

// A replaced sensor is not thrown away: the channel parks it under a template entry for its type,
// and choosing that type again hands back the same item.
TEST_F(SetupChannelTest, LeavingATypeAndComingBackRestoresTheSameSensor)
{
    SetupChannel& oil = bind(output("Oil"));
    const kelm::RCPtr<SetupItem> scalar = oil.sensorItem();
    // Multiplier and offset are moved to recognisable values, so the checks after the return can
    // tell the old scalar from a newly made one.
    edit([&] {
        setMultiplier(scalar, 2.5);
        setOffset(scalar, -1.0);
    });

    const kelm::RCPtr<SetupItem> function = oil.setSensorType(TID_FUNCTION);
    ASSERT_TRUE(function);
    EXPECT_EQ(function->typeId(), TID_FUNCTION);
    EXPECT_TRUE(oil.isFunctionSensor());
    EXPECT_EQ(history().back(), "Change sensor type on channel Oil");
    // The scalar stays, held by the template.
    EXPECT_TRUE(scalar->isAttached());
    // The entry is looked up by the type that was left, and it carries the name of the sensor it
    // holds.
    EXPECT_EQ(oil.templateReferenceEntry(TID_SCALAR)->getString(VID_NAME), scalar->getString(VID_NAME));

    // This compares item pointers, so a new scalar with copied values would not pass.
    EXPECT_EQ(oil.setSensorType(TID_SCALAR), scalar);
    EXPECT_TRUE(oil.isScalarSensor());
    EXPECT_EQ(channelMultiplier(scalar), 2.5);
    EXPECT_EQ(channelOffset(scalar), -1.0);
    // The text sensor type gives a text output.
    oil.setSensorType(TID_BIT_STRING);
    EXPECT_EQ(outputTypeOf(*oil.item()), 2);
    EXPECT_TRUE(oil.kindFlags().has(ChannelFilterFlag::TextOutput));
    EXPECT_TRUE(oil.hasTextSensor());
}

TEST_F(SetupChannelTest, TheCurrentSensorTypeOpensNoStep)
{
    SetupChannel& oil = bind(output("Oil"));
    // Undo position and model revision are both taken, because an empty undo step and a write to
    // the store are separate effects and neither may happen here.
    const std::int32_t position = model().undoPosition();
    const std::int64_t revision = model().revision();
    EXPECT_EQ(oil.setSensorType(TID_SCALAR), oil.sensorItem());
    EXPECT_EQ(model().undoPosition(), position);
    EXPECT_EQ(model().revision(), revision);
}

TEST_F(SetupChannelTest, CalculatedTypesTakeTheSetupsInstance)
{
    SetupChannel& oil = bind(output("Oil"));
    std::uint16_t present = 0;
    std::uint16_t missing = 0;
    // Sorts the five types by whether the setup has an instance. Each hit overwrites the one
    // before, so the last type of either sort is the one used below.
    for (const std::uint16_t type : {TID_FUEL, TID_TOGGLE_SSR, TID_PDU_CONTROL, TID_AUDIO_CONTROL, TID_ETA_SSR}) {
        (setupItem().childCount(type) > 0 ? present : missing) = type;
    }
    // Zero means the loop found no type of that sort. Stopping here keeps 0 from being passed on
    // as a sensor type.
    ASSERT_NE(missing, 0);
    ASSERT_NE(present, 0);
    EXPECT_EQ(thrownMessage([&] { oil.setSensorType(missing); }), kelm::String(L"Sensor instance not found"));
    // The step closed on the exception; nothing is left open.
    EXPECT_FALSE(m_history.isInUndoMacro());
    oil.setSensorType(present);
    // The channel points at the setup's existing child and gets no copy of its own, which is why a
    // type without an instance has to be refused above.
    EXPECT_EQ(oil.sensorItem(), setupItem().childAt(present, 0));
    EXPECT_TRUE(oil.sensorIsCalculated());
}

TEST_F(SetupChannelTest, SharedSensorsAreMadePrivateBeforeTheirUnitsChange)
{
    SetupChannel& first = bind(output("First"));
    SetupChannel& second = bind(output("Second"));
    const kelm::RCPtr<SetupItem> ownOfSecond = second.sensorItem();
    second.setSharedSensor(kelm::GuardedPtr<Channel>(&first));
    EXPECT_EQ(history().back(), "Set shared sensor on channel Second");
    EXPECT_EQ(second.sensorItem(), first.sensorItem());
    // Nothing refers to the second channel's former sensor once the shared one replaces it, so it
    // leaves the setup.
    EXPECT_FALSE(ownOfSecond->isAttached());
    // The sharing was set up through the other channel, so this one is refreshed before it is
    // asked about it.
    first.refresh();
    EXPECT_TRUE(first.isSensorShared());
    EXPECT_TRUE(second.isSensorShared());
    EXPECT_FALSE(first.hasOwnSensor());

    // A units change must not leak to the other user of a shared sensor. The channel is first
    // given a sensor of its own, and the units are written to that one.
    first.setUnits(Celsius);
    EXPECT_EQ(history().back(), "Set units on channel 'First'");
    first.refresh();
    second.refresh();
    EXPECT_NE(first.sensorItem(), second.sensorItem());
    EXPECT_TRUE(first.hasOwnSensor());
    EXPECT_EQ(first.units(), Celsius);
    EXPECT_EQ(first.sensorItem()->getString(VID_UNITS), kelm::String(L"temperature:C"));
    EXPECT_TRUE(second.units().isEmpty());
    // Checks the stored value as well as the reading: the units were never written to this sensor,
    // not even as an empty text.
    EXPECT_FALSE(second.sensorItem()->hasValue(VID_UNITS));

    // Input units go to the channel's private copy too.
    SetupChannel& third = bind(output("Third"));
    third.setSharedSensor(kelm::GuardedPtr<Channel>(&second));
    third.setInputUnits(Kilopascal);
    EXPECT_EQ(history().back(), "Set input units on channel 'Third'");
    third.refresh();
    second.refresh();
    EXPECT_EQ(third.inputUnits(), Kilopascal);
    EXPECT_TRUE(second.inputUnits().isEmpty());
}

TEST_F(SetupChannelTest, LibrarySensorsAreSharedAndRefuseUnits)
{
    SetupChannel& oil = bind(output("Oil"));
    const kelm::RCPtr<SetupItem> scalar = oil.sensorItem();
    // The library type is a place to keep a sensor and not a kind of sensor: the item returned is
    // a scalar whose parent is the library node.
    const kelm::RCPtr<SetupItem> library = oil.setSensorType(TID_SENSOR_LIBRARY);
    ASSERT_TRUE(library);
    EXPECT_TRUE(oil.isFromLibrary());
    EXPECT_TRUE(oil.isSensorShared());
    EXPECT_EQ(library->typeId(), TID_SCALAR);
    EXPECT_EQ(library->parentItem()->typeId(), TID_SENSOR_LIBRARY);
    std::vector<std::uint8_t> uuid;
    ASSERT_TRUE(library->getBytes(VID_UUID_STR, uuid));
    // 33 bytes are 32 hex digits and a closing zero. The loop below stops at i + 1 < size, so it
    // checks indices 0 to 31 and leaves the zero out; the digits must be upper case.
    ASSERT_EQ(uuid.size(), 33u);
    EXPECT_EQ(uuid.back(), 0);
    for (std::size_t i = 0; i + 1 < uuid.size(); ++i)
        EXPECT_TRUE(std::isxdigit(uuid[i]) && !std::islower(uuid[i])) << i;

    // Taken before the two refusals and compared after the repeated type change, so one check
    // covers all three calls: none of them may write.
    const std::int64_t revision = model().revision();
    EXPECT_EQ(thrownMessage([&] { oil.setUnits(Celsius); }),
              kelm::String(L"Can't set sensor units on channel with library sensor"));
    EXPECT_EQ(thrownMessage([&] { oil.setInputUnits(Celsius); }),
              kelm::String(L"Can't set input units on channel with library sensor"));
    // Already from the library: nothing changes.
    EXPECT_EQ(oil.setSensorType(TID_SENSOR_LIBRARY), library);
    EXPECT_EQ(model().revision(), revision);

    // Leaving the library brings the remembered scalar back.
    EXPECT_EQ(oil.setSensorType(TID_SCALAR), scalar);
    EXPECT_FALSE(oil.isFromLibrary());
}

TEST_F(SetupChannelTest, ALibraryEntryIsCopiedWithAFreshUuid)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& donor = bind(output("Donor"));
    const kelm::RCPtr<SetupItem> entry = donor.setSensorType(TID_SENSOR_LIBRARY);
    // The changed multiplier marks the donor's entry, so the copy can be recognised by its content
    // below.
    edit([&] { setMultiplier(entry, 3.0); });
    oil.setLibrarySensor(entry->storageItem());
    EXPECT_EQ(history().back(), "Set sensor from library on channel Oil");
    EXPECT_TRUE(oil.isFromLibrary());
    ASSERT_TRUE(oil.sensorItem());
    EXPECT_EQ(channelMultiplier(oil.sensorItem()), 3.0);
    // Content is copied but identity is not: two library entries must not share a uuid.
    EXPECT_NE(oil.sensorItem()->getString(VID_UUID_STR), entry->getString(VID_UUID_STR));
    // The copy sits below this channel's own item, not below the donor's.
    EXPECT_TRUE(static_cast<SetupItemImpl&>(*oil.sensorItem()).isWithin(oil.item().get()));
}

TEST_F(SetupChannelTest, APastedSensorKeepsTheChannelsNameAndUuid)
{
    SetupChannel& target = bind(output("Target", 7));
    SetupChannel& donor = bind(output("Donor"));
    edit([&] { setMultiplier(donor.sensorItem(), 4.0); });
    target.pasteSensor(donor.sensorItem()->storageItem());
    EXPECT_EQ(history().back(), "Paste sensor on channel Target");
    target.refresh();
    ASSERT_TRUE(target.isScalarSensor());
    EXPECT_NE(target.sensorItem(), donor.sensorItem());
    EXPECT_EQ(channelMultiplier(target.sensorItem()), 4.0);
    EXPECT_EQ(target.sensorItem()->getString(VID_NAME), kelm::String(L"Target"));
    // The channel item's stored sensor reference must lead to the pasted item too, not just what
    // the channel object reports.
    EXPECT_EQ(target.item()->getReference(SensorReference), target.sensorItem());
}

TEST_F(SetupChannelTest, UnitsModesAndTextChannels)
{
    SetupChannel& level = bind(output("Level"));
    for (const int mode : {1, 3, 2}) {
        edit([&] { level.setUnitsMode(mode); });
        EXPECT_EQ(level.unitsMode(), mode);
    }
    SetupChannel& text = bind(output("Gear", 5));
    // The override flag is stored on the item, yet a text channel still reports mode 0, and
    // setting mode 3 on it writes nothing.
    setByte(text.item(), VID_IS_UNITS_OVERRIDE, 1);
    EXPECT_EQ(text.unitsMode(), 0);
    const std::int64_t revision = model().revision();
    text.setUnitsMode(3);
    EXPECT_EQ(model().revision(), revision);
    // Text channels show no units.
    edit([&] { text.item()->setString(VID_UNITS, L"temperature:C"); });
    text.refresh();
    EXPECT_TRUE(text.effectiveUnits().isEmpty());
    EXPECT_FALSE(text.canPassThroughUnits());
}

TEST_F(SetupChannelTest, UnitsPassThroughAUnitScalarOnly)
{
    SetupChannel& source = bind(output("Source"));
    SetupChannel& level = bind(output("Level"));
    connect(level.item(), 1, source.item());
    level.refresh();
    EXPECT_TRUE(level.canPassThroughUnits());
    source.setUnits(Celsius);
    source.refresh();
    EXPECT_EQ(level.sourceEffectiveUnits(), Celsius);
    // A scalar that scales changes the number, so the source's units no longer describe the result
    // and cannot pass through.
    edit([&] { setMultiplier(level.sensorItem(), 2.0); });
    EXPECT_FALSE(level.canPassThroughUnits());
    // Back to a multiplier of 1.0, so that the next refusal can come from the units alone.
    edit([&] { setMultiplier(level.sensorItem(), 1.0); });
    level.setUnits(Kilopascal);
    level.refresh();
    EXPECT_FALSE(level.canPassThroughUnits());
}

// Units on the channel item or on its sensor's input each stop units passing through.
TEST_F(SetupChannelTest, UnitsPassThroughOnlyWithoutOwnOrInputUnits)
{
    struct Case
    {
        const wchar_t* own;
        const wchar_t* input;
        bool passes;
    };
    // The four rows are all combinations of own and input units being present. Passing through
    // needs both to be empty.
    const Case cases[] = {
        {L"", L"", true},
        {L"pressure:kPa", L"", false},
        {L"", L"pressure:kPa", false},
        {L"temperature:C", L"pressure:kPa", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        SetupChannel& level = bind(output(("Level" + std::to_string(n++)).c_str()));
        edit([&] {
            level.item()->setString(VID_UNITS, c.own);
            level.sensorItem()->setString(VID_INPUT_UNITS, c.input);
        });
        level.refresh();
        EXPECT_EQ(level.canPassThroughUnits(), c.passes);
        // Also shows the fallback: with no own units the channel reports its input units, so
        // units() is empty exactly in the row that passes. The third row has empty own units and
        // still reads as kPa.
        EXPECT_EQ(level.units().isEmpty(), c.passes);
    }
}

// Units a clean channel has read stay current through writes it did not make: to the item,
// to its sensor, by undo and redo, and through another channel object on the same item.
TEST_F(SetupChannelTest, UnitsReadAgainAfterWritesBehindTheChannelsBack)
{
    SetupChannel& level = bind(output("Level"));
    // Leaves the channel clean with its units already read. The results are dropped on purpose:
    // each write that follows must then replace something already read, where a channel still
    // dirty would read afresh anyway. The lambda returns nothing, as ASSERT_FALSE requires.
    const auto readClean = [&] {
        level.refresh();
        ASSERT_FALSE(level.isDirty());
        static_cast<void>(level.units());
        static_cast<void>(level.canPassThroughUnits());
    };
    readClean();
    EXPECT_TRUE(level.units().isEmpty());
    EXPECT_TRUE(level.canPassThroughUnits());

    // Writes straight to the sensor item and without a refresh afterwards, so the channel has to
    // notice the change by itself.
    edit([&] { level.sensorItem()->setString(VID_INPUT_UNITS, L"pressure:kPa"); });
    EXPECT_EQ(level.inputUnits(), Kilopascal);
    EXPECT_EQ(level.units(), Kilopascal);
    EXPECT_FALSE(level.canPassThroughUnits());

    readClean();
    edit([&] { level.item()->setString(VID_UNITS, L"temperature:C"); });
    // Own units win over input units, which stay as they were.
    EXPECT_EQ(level.units(), Celsius);
    EXPECT_EQ(level.inputUnits(), Kilopascal);

    readClean();
    // Undo takes back the item's own units but not the earlier sensor write, so the reading falls
    // back to the input units, kPa.
    m_history.undo();
    EXPECT_EQ(level.units(), Kilopascal);
    readClean();
    m_history.redo();
    EXPECT_EQ(level.units(), Celsius);

    readClean();
    // A temporary second channel object on the same item makes the write; the first object is
    // never told directly.
    SetupChannel(level.item(), SetupChannel::Unbound).setUnits(Kilopascal);
    EXPECT_EQ(level.units(), Kilopascal);

    // Back to no units anywhere: the value passes through again.
    readClean();
    edit([&] {
        level.item()->setString(VID_UNITS, L"");
        level.sensorItem()->setString(VID_INPUT_UNITS, L"");
    });
    EXPECT_TRUE(level.units().isEmpty());
    EXPECT_TRUE(level.canPassThroughUnits());
}

// Where no node event tells the channel of a write (an unbound channel, or items being
// inserted while the events wait), what it read must not outlive the store's state it was
// read from: each write is seen at once, and undo and redo give back what they restore.
TEST_F(SetupChannelTest, UnitsReadWithoutEventsFollowEveryWrite)
{
    struct Case
    {
        const char* what;
        bool bound;
        bool inserting;
    };
    const Case cases[] = {
        {"unbound", false, false},
        {"unbound, inserting", false, true},
        {"bound, inserting", true, true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kelm::RCPtr<SetupItem> item = output(("Level " + std::to_string(++made)).c_str());
        // Owns the unbound channel for one pass of the loop, so the reference taken on the next
        // line stays valid until the last check.
        std::optional<SetupChannel> unbound;
        SetupChannel& level = c.bound ? bind(item) : unbound.emplace(item, SetupChannel::Unbound);
        // Opened after the channel exists and closed by endInsert near the end of the pass; the
        // writes, undo and redo in between all run while events wait.
        if (c.inserting)
            model().beginInsert();
        EXPECT_TRUE(level.units().isEmpty());
        edit([&] { level.sensorItem()->setString(VID_INPUT_UNITS, L"pressure:kPa"); });
        EXPECT_EQ(level.inputUnits(), Kilopascal);
        EXPECT_EQ(level.units(), Kilopascal);
        EXPECT_FALSE(level.canPassThroughUnits());
        edit([&] { item->setString(VID_UNITS, L"temperature:C"); });
        EXPECT_EQ(level.units(), Celsius);
        // Only the last edit, the Celsius one, is undone: own units become empty again and the kPa
        // on the sensor's input shows through. Redo brings Celsius back.
        m_history.undo();
        EXPECT_EQ(level.units(), Kilopascal);
        m_history.redo();
        EXPECT_EQ(level.units(), Celsius);
        edit([&] {
            item->setString(VID_UNITS, L"");
            level.sensorItem()->setString(VID_INPUT_UNITS, L"");
        });
        EXPECT_TRUE(level.units().isEmpty());
        EXPECT_TRUE(level.canPassThroughUnits());
        if (c.inserting)
            model().endInsert();
        // The events delivered, the bound channel reads on as the store stands.
        level.refresh();
        EXPECT_TRUE(level.units().isEmpty());
    }
}

TEST_F(SetupChannelTest, ScalingForUnitsWritesTheConversion)
{
    SetupChannel& level = bind(output("Level"));
    const std::int64_t revision = model().revision();
    // Equal units need no conversion: the call returns false and the revision stays put.
    EXPECT_FALSE(level.setScalingForUnits(Celsius, Celsius));
    EXPECT_EQ(model().revision(), revision);

    const kelm::units::UnitID fahrenheit(L"temperature:F");
    kelm::units::ConversionPair expected;
    ASSERT_TRUE(model().unitSystem()->convert(Celsius, fahrenheit, expected));
    // A factor of 1 would let an untouched multiplier pass the comparison below.
    ASSERT_NE(expected.m, 1.0);
    edit([&] { EXPECT_TRUE(level.setScalingForUnits(Celsius, fahrenheit)); });
    EXPECT_EQ(channelMultiplier(level.sensorItem()), expected.m);
    EXPECT_EQ(channelOffset(level.sensorItem()), expected.c);
    // The sensor already holds this conversion, so the same call reports no change.
    EXPECT_FALSE(level.setScalingForUnits(Celsius, fahrenheit));
}

TEST_F(SetupChannelTest, EditorRangeIsReturnedSortedAndStoredAsGiven)
{
    SetupChannel& level = bind(output("Level"));
    // Without any stored limits the range is 0 to 10; the channel's own minimum and maximum
    // replace that, and an explicit editor range goes before both.
    EXPECT_EQ(level.editorRange(), Channel::EditorRange(0.0, 10.0));
    edit([&] {
        level.item()->insertValueT(VID_MIN, 3.0);
        level.item()->insertValueT(VID_MAX, 7.0);
    });
    EXPECT_EQ(level.editorRange(), Channel::EditorRange(3.0, 7.0));
    level.setEditorRange({50.0, 20.0});
    EXPECT_EQ(history().back(), "Change editor range on channel 'Level'");
    EXPECT_EQ(level.editorRange(), Channel::EditorRange(20.0, 50.0));
    double stored = 0.0;
    // Sorting happens on reading. The pair 50, 20 is stored in the order given, so the stored
    // minimum is 50 while the range reads 20 to 50.
    ASSERT_TRUE(level.item()->getValueTP(VID_EDITOR_MIN, stored));
    EXPECT_EQ(stored, 50.0);
}

TEST_F(SetupChannelTest, LeavingOnChangeRemovesTheRevertMember)
{
    SetupChannel& changed = bind(output("Changed", 15));
    const kelm::RCPtr<SetupItem> revert = output("Changed_OnChangeRevert   ");
    bind(revert);
    // Reference 101 ties the revert item to the channel. Leaving the type must clear this
    // reference and also remove the item it led to.
    edit([&] { changed.setXrefReference(101, *revert); });
    ASSERT_TRUE(changed.onChangeCompanion());
    changed.setSensorType(TID_SCALAR);
    EXPECT_FALSE(revert->isAttached());
    EXPECT_FALSE(changed.xrefReference(101));
    EXPECT_FALSE(changed.isOnChange());
}

TEST_F(SetupChannelTest, TemplatesKeepOneEntryPerTypeAndDropInvalidOnes)
{
    SetupChannel& oil = bind(output("Oil"));
    // An entry with neither a recorded type nor a reference, planted to be cleaned up by the type
    // changes.
    edit([&] { static_cast<SetupItemImpl&>(*oil.item()).appendChild(TID_REF_TEMPLATE); });
    oil.setSensorType(TID_FUNCTION);
    oil.setSensorType(TID_SCALAR);
    oil.setSensorType(TID_FUNCTION);
    // One entry for each type left, the invalid one gone.
    ASSERT_EQ(oil.item()->childCount(TID_REF_TEMPLATE), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        const kelm::RCPtr<SetupItem> entry = oil.item()->childAt(TID_REF_TEMPLATE, i);
        EXPECT_TRUE(entry->hasValue(VID_REF));
        EXPECT_EQ(entry->childCount(TID_REFERENCE), 1);
    }
    // Template references do not make the sensor shared.
    EXPECT_FALSE(oil.isSensorShared());
    EXPECT_TRUE(oil.hasOwnSensor());
}

TEST_F(SetupChannelTest, ABrokenLibraryChildIsRefusedInsideTheStep)
{
    struct Case
    {
        std::uint16_t recordedType;
        const wchar_t* expected;
    };
    // In the first case no usable type is recorded; in the second the recorded type, function,
    // disagrees with the scalar actually stored. Each has its own message.
    const Case cases[] = {
        {0, L"Invalid library sensor reference"},
        {TID_FUNCTION, L"Invalid library sensor reference (2)"},
    };
    for (const Case& c : cases) {
        // A fresh setup for each case keeps the broken child of one from affecting the next.
        useSetup(newSetupModel(DisplayType));
        SetupChannel& oil = bind(output("Oil"));
        edit([&] {
            const kelm::RCPtr<SetupItem> library = oil.item()->insertChild(TID_SENSOR_LIBRARY, 0);
            library->insertValueT(VID_REF, c.recordedType);
            library->insertChild(TID_SCALAR, 0);
        });
        EXPECT_EQ(thrownMessage([&] { oil.setSensorType(TID_SENSOR_LIBRARY); }), kelm::String(c.expected));
        EXPECT_FALSE(m_history.isInUndoMacro());
        EXPECT_FALSE(oil.isFromLibrary());
    }
}

TEST_F(SetupChannelTest, ChangingTheSensorTypeDropsTheInputsPartChannels)
{
    SetupChannel& level = bind(output("Level"));
    const kelm::RCPtr<SetupItem> source = output("Source");
    const kelm::RCPtr<SetupItem> conversion(model().addAutoChannel(16, L"Level:Modifier.1").get());
    const kelm::RCPtr<SetupItem> sharedPart(model().addAutoChannel(16, L"Level:Modifier.2").get());
    // Builds the chain Level, conversion, shared part, Source, each taking the next as input 1.
    connect(level.item(), 1, conversion);
    connect(conversion, 1, sharedPart);
    connect(sharedPart, 1, source);
    // Another input uses the second part too.
    connect(output("Other"), 1, sharedPart);
    level.refresh();
    ASSERT_TRUE(level.hasPartChannel(*conversion));
    // Fetched while the part is still attached, so its fate can be checked after the part has
    // gone.
    const kelm::RCPtr<SetupItem> conversionSensor = sensorItemOf(*conversion);

    level.setSensorType(TID_FUNCTION);
    // The input is joined directly to the real source, past both parts. The conversion had no
    // other user and goes together with its sensor; the second part stays because Other still
    // reads it.
    EXPECT_EQ(level.item()->getReference(1), source);
    EXPECT_FALSE(conversion->isAttached());
    EXPECT_FALSE(conversionSensor->isAttached());
    EXPECT_TRUE(sharedPart->isAttached());
    // A part channel keeps its own input.
    SetupChannel part(sharedPart, SetupChannel::Unbound);
    part.setSensorType(TID_FUNCTION);
    EXPECT_EQ(sharedPart->getReference(1), source);
}
