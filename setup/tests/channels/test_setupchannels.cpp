// Adding channels and sources to a setup: the kinds with their sensors, the refusals, the undo
// steps they record, and the sample texts of the channels gauges show.
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_sensoritems.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undoproxy.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "core/kelm_command.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using setuptest::addChild;
using setuptest::historyRows;
using setuptest::nameOf;
using setuptest::number16;
using testsupport::thrownMessage;
using ::testing::ElementsAre;

namespace {

// The type ids of the two external equipment items the fixture can add.
constexpr std::uint16_t FirstEquipmentType = 3;
// Both this and 3 are on the list that ExternalEquipmentTypesFollowTheRootsTypeList expects to
// count as external equipment; a type such as 5 is left out there.
constexpr std::uint16_t SecondEquipmentType = 6;

// Writes through raw engine handles, not through the model, so its place is in the fill functions
// that makeModel runs before the model is built. Edits made here leave no undo step.
OB5_Item addNamed(OB5_Item parent, std::uint16_t typeId, const char* utf8Name)
{
    const OB5_Item item = addChild(parent, typeId);
    OB5_setUtf8(item, VID_NAME, utf8Name);
    return item;
}

// The width stored is the size of T, so the argument's type matters: a std::uint16_t writes two
// bytes, a plain int literal would write four. A failed ASSERT ends this helper and not the
// calling test, and it compiles because the return type is void.
template <class T>
void setNumber(OB5_Item item, std::uint16_t vid, T value)
{
    ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
}


} // namespace

// A setup model over a store the test fills first (setup item 23 under the root), with a
// history attached.
class SetupChannelsTest : public ::testing::Test
{
protected:
    // The flag is static and outlives a test, so it is cleared on both sides: a test that stops
    // halfway inside an adjust cannot change how the next one names its steps.
    void SetUp() override { kelm::SetupUndoScope::nameNextUndoMacro() = false; }
    void TearDown() override
    {
        // Members are destroyed in reverse order, m_history before m_model, so the model has to
        // let go of the history while both still exist. The pointer is null in a test that did not
        // call makeModel.
        if (m_model)
            m_model->setUndoHandler(nullptr);
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    // Builds the store, then the model over it.
    SetupModel& makeModel(const std::function<void(OB5_Item root, OB5_Item setup)>& fill = {})
    {
        // A second call in one test swaps in a new model but keeps the same m_history, so rows
        // from the first model's steps are not a clean starting point. References taken from
        // model() or setup() before that call should not be used after it.
        m_model = setuptest::modelOverStore(fill, m_history);
        return *m_model;
    }

    // Usable after makeModel has run; before that the pointer is null and both accessors would
    // dereference it.
    SetupModel& model() { return *m_model; }
    SetupItemImpl& setup() { return *m_model->setupItem(); }
    std::int32_t count(SetupItem& parent, std::uint16_t typeId) { return parent.childCount(typeId); }
    kelm::RCPtr<SetupItem> equipment(int index) { return m_model->equipmentItem(index); }

    // Shared by the accessors above and null until makeModel fills it.
    std::shared_ptr<SetupModel> m_model;
    // Declared after the model and therefore destroyed first, which is why TearDown detaches it.
    kelm::CommandHistory m_history;
};

// Reference 65 leads from a channel to its sensor. A sensor takes the channel's name if that is
// free among the sensors, otherwise the name with a number added.
TEST_F(SetupChannelsTest, SetupWideSensorsAreSharedAndOthersGetUniqueNames)
{
    makeModel([](OB5_Item, OB5_Item setup) { addNamed(setup, TID_SCALAR, "Oil"); });
    // A scalar named Oil exists: the new sensor of channel Oil is Oil0, the next Oil1.
    EXPECT_EQ(nameOf(*model().addChannel(6, L"Oil")->getReference(65)), "Oil0");
    model().addChannel(1, L"Source");
    // Also a scalar sensor, but its name is still free, so it is taken without a number.
    EXPECT_EQ(nameOf(*model().addChannel(16, L"Oil modifier")->getReference(65)), "Oil modifier");
    EXPECT_EQ(nameOf(*model().addChannelWithTID(TID_SCALAR, L"Fuel")->getReference(65)), "Fuel");

    // A stopwatch is one per setup: the second channel shares the first one's.
    const kelm::RCPtr<SetupItem> first = model().addChannel(13, L"Lap")->getReference(65);
    const kelm::RCPtr<SetupItem> second = model().addChannel(13, L"Stint")->getReference(65);
    // Pointer equality is the point here: two sensors with equal names would pass a name check,
    // but not this one.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(count(setup(), TID_STOPWATCH), 1);
    // A kind that is not setup-wide gets a sensor per channel.
    model().addChannel(14, L"T1");
    model().addChannel(14, L"T2");
    EXPECT_EQ(count(setup(), TID_PERFORMANCE_TIMER), 2);
}

// The check covers both ways of adding a channel, by kind and by sensor type, and runs before
// anything is written.
TEST_F(SetupChannelsTest, ChannelNamesAreUniqueAmongTheSetupsOwnChannels)
{
    // An output named RPM is placed under an equipment item, so that a later add of RPM shows how
    // far the duplicate check reaches.
    makeModel([](OB5_Item root, OB5_Item) { addNamed(addChild(root, EQUIP_EMS), TID_OUTPUT, "RPM"); });
    model().addChannel(6, L"Oil");
    EXPECT_EQ(thrownMessage([&] { model().addChannel(4, L"Oil"); }), kelm::String(L"Duplicate channel name: Oil"));
    EXPECT_EQ(thrownMessage([&] { model().addChannelWithTID(TID_FUNCTION, L"Oil"); }),
              kelm::String(L"Duplicate channel name: Oil"));
    // The engine keeps a name up to its first NUL, so that is the name compared.
    EXPECT_EQ(thrownMessage([&] { model().addChannel(6, kelm::String(L"Oil\0x", 5)); }),
              kelm::String(L"Duplicate channel name: Oil"));
    // One channel after three refused adds: none of them left a half-made channel behind.
    EXPECT_EQ(count(setup(), TID_OUTPUT), 1);

    // A source may share a channel's name, and sources are never compared with each other.
    EXPECT_TRUE(model().addChannel(1, L"Oil"));
    EXPECT_TRUE(model().addChannel(1, L"Oil"));
    // Only the setup item's own channels count: the equipment's RPM does not.
    EXPECT_TRUE(model().addChannel(4, L"RPM"));
    // Letter case makes another name.
    EXPECT_TRUE(model().addChannel(4, L"OIL"));
    // The empty name is a name like any other.
    EXPECT_TRUE(model().addChannel(4, L""));
    EXPECT_EQ(thrownMessage([&] { model().addChannel(6, L""); }), kelm::String(L"Duplicate channel name: "));
}

// Undo is judged by comparing the whole saved store byte for byte, which also catches leftovers
// that a look at the item tree could miss.
TEST_F(SetupChannelsTest, AnAddIsOneUndoStepNamedAfterTheChannel)
{
    makeModel();
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    model().addChannel(6, L"Oil");
    // The first row stands for the state before any step, so one add makes two rows, not one per
    // storage edit.
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Oil"));
    m_history.undo();
    // Channel, sensor and reference all go with the step.
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    EXPECT_TRUE(setuptest::mirrorFault(model().rootItem()).empty());
    // The channel is looked up again after the redo because undo took the earlier item out; its
    // reference must lead to a sensor once more.
    m_history.redo();
    EXPECT_EQ(nameOf(*model().findNamedItem(TID_OUTPUT, L"Oil")->getReference(65)), "Oil");

    // Does the work of addChannel and then sets VID_AUTO to 1. The fallback of 0 in the check
    // below makes a missing mark fail.
    model().addAutoChannel(4, L"Auto");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Oil", "Add Channel Auto"));
    EXPECT_EQ(model().findNamedItem(TID_OUTPUT, L"Auto")->getValueOr<std::uint8_t>(VID_AUTO, 0), 1);
    // The mark goes with the add in one step.
    m_history.undo();
    // The first undo takes Auto, this one takes Oil. If the mark were a step of its own, two undos
    // would remove the mark and Auto and leave Oil in the store.
    m_history.undo();
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
}

// Compare AnAddInsideAnOpenMacroJoinsIt: within a value adjust the add keeps its own macro and
// name, within an ordinary macro it does not.
TEST_F(SetupChannelsTest, AnAddInsideAValueAdjustIsAMacroOfItsOwnInsideIt)
{
    makeModel();
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    model().beginValueAdjust();
    model().addChannel(6, L"Oil");
    EXPECT_FALSE(kelm::SetupUndoScope::nameNextUndoMacro());
    // A later edit of the adjust joins it.
    {
        // The scope object ends the edit in its destructor, so the braces decide when the rename
        // is complete; it has to be closed before endValueAdjust.
        const kelm::SetupUndoScope rename = kelm::SetupUndoScope::beginEdit(model(), L"Rename");
        model().findNamedItem(TID_OUTPUT, L"Oil")->setUtf8(VID_NAME, "Oil temperature");
    }
    model().endValueAdjust();
    // The adjust is named after its first command: the add's own macro, not one of the
    // storage edits it made.
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Oil"));
    // A single undo takes back both the add and the rename, since both lie in the adjust.
    m_history.undo();
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
}

TEST_F(SetupChannelsTest, AnAddInsideAnOpenMacroJoinsIt)
{
    makeModel();
    // From here until endUndoMacro the adds contribute their storage edits to this macro and open
    // none of their own.
    model().beginUndoMacro(kelm::String(L"Import"));
    model().addChannel(6, L"Oil");
    model().addChannel(6, L"Water");
    model().endUndoMacro();
    ASSERT_THAT(historyRows(m_history), ElementsAre("Original State", "Import"));
    // Entry 0 is the first recorded command, shown as the second row, because the Original State
    // row has no command. The cast gives null if the entry is not a macro, hence the ASSERT before
    // the loop.
    const auto* import = dynamic_cast<const kelm::MacroCommand*>(m_history.entryCommand(0));
    ASSERT_TRUE(import);
    // The outer name alone would not show nesting; no direct child may carry the text an add gives
    // its own macro.
    for (const auto& command : import->commands())
        EXPECT_FALSE(command->text().startsWith(L"Add Channel")) << command->text().toUtf8();
    m_history.undo();
    EXPECT_EQ(count(setup(), TID_OUTPUT), 0);
}

// With no setup item there is no parent to add to, and the answer is a null pointer, not an
// exception. Callers must test the result.
TEST_F(SetupChannelsTest, AddsWithoutASetupItemGiveNothing)
{
    // Builds its own model over an empty store and hands the store over to it; the fixture's model
    // stays null, the case TearDown checks for.
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    SetupModel bare(std::move(storage));
    EXPECT_FALSE(bare.addChannel(6, L"Oil"));
    EXPECT_FALSE(bare.addChannel(1, L"Oil"));
    EXPECT_FALSE(bare.addChannelWithTID(TID_SCALAR, L"Oil"));
}

// ---- sample texts ----

TEST_F(SetupChannelsTest, SourceTextFollowsTheSensorKindAndWritesNothing)
{
    struct Case
    {
        // Printed when a row fails, since the loop index alone says little.
        const char* what;
        // Fills the sensor of the gauge's channel; null: the channel has no sensor.
        std::uint16_t sensorTid;
        // Works on the raw sensor handle while the store is filled. An empty function means the
        // sensor is left as created.
        std::function<void(OB5_Item sensor)> fill;
        const wchar_t* text;
    };
    // Makes a fill function that adds one group row per text. The list is captured by value
    // because the inner lambda outlives this call. A null text gives a row with no VID_VARSTR at
    // all, whereas "" stores an empty one, and the two are tested apart.
    const auto rows = [](std::vector<const char*> texts) {
        return [texts](OB5_Item sensor) {
            for (const char* text : texts) {
                const OB5_Item row = addChild(sensor, TID_GROUP);
                if (text)
                    OB5_setUtf8(row, VID_VARSTR, text);
            }
        };
    };
    // The std::uint16_t parameter fixes the stored size at two bytes.
    const auto flag = [](std::uint16_t value) {
        return [value](OB5_Item sensor) { setNumber(sensor, VID_STATUS_FLAGS, value); };
    };
    // For the two sensor types with text rows the longest text wins, and the first one on a tie:
    // On, Offline, Off have 2, 7 and 3 characters and give Offline; in a, bb, cc the last is no
    // longer than bb, so bb stays. Rows without text are passed over. If nothing longer than empty
    // remains, the answer is the error text, as it is for sensor types that have no sample text.
    const Case cases[] = {
        {"channel without sensor", 0, {}, L"No sensor"},
        {"bit string", TID_BIT_STRING, rows({"On", "Offline", "Off"}), L"Offline"},
        {"bit string with a row without text", TID_BIT_STRING, rows({"On", nullptr, "Off"}), L"Off"},
        {"bit string without rows", TID_BIT_STRING, {}, L"Error in Input"},
        {"first of the longest", TID_ERROR_STRING, rows({"a", "bb", "cc"}), L"bb"},
        {"notification of empty rows", TID_ERROR_STRING, rows({"", nullptr}), L"Error in Input"},
        {"notification without rows", TID_ERROR_STRING, {}, L"Error in Input"},
        {"flag 0", TID_FLAGS, flag(0), L"CAN 1 OK"},
        {"flag 1", TID_FLAGS, flag(1), L"CAN 2 OK"},
        {"flag 2", TID_FLAGS, flag(2), L"Serial"},
        {"flag 3", TID_FLAGS, flag(3), L"Log Status"},
        {"flag 4", TID_FLAGS, flag(4), L"Ethernet Status"},
        {"flag 5", TID_FLAGS, flag(5), L"Unknown Flag"},
        {"flags without a flag", TID_FLAGS, {}, L"Error in Input"},
        {"error text output", TID_OUTPUT_ERROR_STR, {}, L"ErrorStr"},
        {"ECU text", TID_COMSTR, {}, L"ECUString"},
        {"history", TID_HISTORY_STRING, {}, L"History string"},
        {"text message", TID_TXT_MSG_SSR, {}, L"Last Text Message"},
        {"scalar", TID_SCALAR, {}, L"Error in Input"},
    };
    // Each case gets a channel, perhaps a sensor, and a gauge, in table order, so gauge number n
    // belongs to case n. The two extra gauges are added after the loop to keep that numbering
    // intact.
    makeModel([&](OB5_Item, OB5_Item setup) {
        int number = 0;
        for (const Case& c : cases) {
            // References are made by VID_NAME, so a number in each name keeps a gauge or channel
            // from finding the items of another case.
            const std::string suffix = std::to_string(number++);
            const OB5_Item channel = addNamed(setup, TID_OUTPUT, ("channel " + suffix).c_str());
            if (c.sensorTid != 0) {
                const OB5_Item sensor = addNamed(setup, c.sensorTid, ("sensor " + suffix).c_str());
                if (c.fill)
                    c.fill(sensor);
                OB5_createReference(channel, 65, VID_NAME, sensor);
            }
            // Reference 66 leads from a gauge to its input channel, and from there 65 leads on to
            // the sensor; sourceText follows both.
            OB5_createReference(addNamed(setup, TID_GAUGE, ("gauge " + suffix).c_str()), 66, VID_NAME, channel);
        }
        // A gauge without input, and one whose input names a channel that does not exist.
        addNamed(setup, TID_GAUGE, "no input");
        const OB5_Item gone = addNamed(setup, TID_OUTPUT, "gone");
        OB5_createReference(addNamed(setup, TID_GAUGE, "dangling"), 66, VID_NAME, gone);
        // Renaming comes after linking: the reference still holds the old name, which no channel
        // has any more.
        OB5_setUtf8(gone, VID_NAME, "renamed");
    });
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    // Bytes alone would miss a write that was taken back afterwards, so the revision is compared
    // as well.
    const std::int64_t revision = model().revision();

    for (std::size_t index = 0; index < std::size(cases); ++index) {
        // Relies on childAt counting the gauges in the order in which the fill function created
        // them.
        const kelm::RCPtr<SetupItem> gauge = setup().childAt(TID_GAUGE, static_cast<std::int32_t>(index));
        EXPECT_EQ(model().sourceText(gauge), kelm::String(cases[index].text)) << cases[index].what;
    }
    const auto gaugeNamed = [&](const char* name) {
        return setup().findLocalUtf8(TID_GAUGE, VID_NAME, name);
    };
    // Having no input, an input that cannot be found and no gauge at all share one text. "No
    // sensor" is kept for a gauge whose channel exists but has no sensor.
    EXPECT_EQ(model().sourceText(gaugeNamed("no input")), kelm::String(L"No input"));
    EXPECT_EQ(model().sourceText(gaugeNamed("dangling")), kelm::String(L"No input"));
    EXPECT_EQ(model().sourceText(nullptr), kelm::String(L"No input"));

    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    EXPECT_EQ(model().revision(), revision);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
}

// ---- the kind table, row by row ----

namespace {

// The expected result of one addChannel call. Kinds 1 to 3 add sources and are tested in
// SourceKindsWriteUtf8NamesWhereTheirEquipmentIs, so they have no row.
struct KindRow
{
    int kind;
    std::uint16_t sensorTypeId; // 0: no reference 65
    // Compared with the channel's VID_OUTPUT_TYPE; it is 2 for kinds 5, 9 and 10 and 1 for the
    // others.
    std::uint16_t outputType;
};

// Kinds 4 to 17: every channel row of the table.
constexpr KindRow ChannelKinds[] = {
    {4, 0, 1},
    {5, TID_BIT_STRING, 2},
    {6, TID_SCALAR, 1},
    {7, TID_FUNCTION, 1},
    {8, TID_ALARM, 1},
    {9, TID_ERROR_STRING, 2},
    {10, TID_BITMAP_SEL, 2},
    {11, TID_COLOUR_GRADIENT, 1},
    {12, TID_RATE_FILTER, 1},
    {13, TID_STOPWATCH, 1},
    {14, TID_PERFORMANCE_TIMER, 1},
    {15, TID_ON_CHANGE, 1},
    {16, TID_SCALAR, 1},
    {17, TID_PDU_CONTROL, 1},
};

// Gives the name as wide text, so it can be compared directly with what was passed to addChannel.
std::wstring utf16NameOf(SetupItem& item)
{
    std::wstring name;
    item.getUtf16(VID_NAME, name);
    return name;
}

} // namespace

// Checks what is written and also what must be absent, so that a value belonging to one kind
// cannot creep into another unnoticed.
TEST_F(SetupChannelsTest, EveryChannelKindWritesItsRow)
{
    // Kind 11 links to an existing gradient instead of making one, so the gradient must be in the
    // store first. The handle is kept to prove identity later.
    OB5_Item gradient = nullptr;
    makeModel([&](OB5_Item, OB5_Item setup) { gradient = addNamed(setup, TID_COLOUR_GRADIENT, "Shared gradient"); });
    for (const KindRow& row : ChannelKinds) {
        // Adds the kind to each failure message from this pass of the loop.
        SCOPED_TRACE(row.kind);
        const std::wstring name = L"Ch" + std::to_wstring(row.kind);
        const kelm::RCPtr<SetupItemImpl> channel = model().addChannel(row.kind, name);
        ASSERT_TRUE(channel);
        EXPECT_EQ(channel->typeId(), TID_OUTPUT);
        EXPECT_EQ(channel->parentItem().get(), &setup());
        EXPECT_EQ(utf16NameOf(*channel), name);
        EXPECT_EQ(number16(*channel, VID_OUTPUT_TYPE), row.outputType);
        EXPECT_FALSE(channel->hasValue(VID_CAN_OUTPUT));
        const kelm::RCPtr<SetupItem> sensor = channel->getReference(65);
        // A null result from getReference might also come from a reference whose target is gone,
        // so the attribute and the reference child are checked too: nothing may have been written.
        if (row.sensorTypeId == 0) {
            EXPECT_FALSE(sensor);
            EXPECT_FALSE(channel->hasAttribute(65));
            EXPECT_FALSE(channel->childAt(TID_REFERENCE, 0));
            continue;
        }
        ASSERT_TRUE(sensor);
        EXPECT_EQ(sensor->typeId(), row.sensorTypeId);
        EXPECT_EQ(sensor->parentItem().get(), &setup());
        if (row.kind == 11)
            EXPECT_EQ(sensor->storageItem(), gradient);
        else
            EXPECT_EQ(utf16NameOf(*sensor), name);
        // Tests both directions at once: kind 16 must have the value and the other kinds with a
        // sensor must not.
        EXPECT_EQ(channel->hasValue(VID_RZ_MOD_TYPE), row.kind == 16);
        if (row.kind == 16) {
            EXPECT_EQ(channel->storedSize(VID_RZ_MOD_TYPE), 1u);
            EXPECT_EQ(channel->getValueOr<std::uint8_t>(VID_RZ_MOD_TYPE, 0), 156);
        }
        // An alarm starts with one condition row. The fallbacks -1, 0 and 9 differ from the
        // expected values, so a value that was not stored fails here instead of passing as a
        // default.
        if (row.kind == 8) {
            ASSERT_EQ(sensor->childCount(TID_GROUP), 1);
            const kelm::RCPtr<SetupItem> condition = sensor->childAt(TID_GROUP, 0);
            EXPECT_EQ(condition->getValueOr<double>(VID_DOUBLE, -1), 0.0);
            EXPECT_EQ(condition->getValueOr<std::uint8_t>(VID_COMPARATOR, 0), 1);
            EXPECT_TRUE(condition->hasValue(VID_LOGIC));
            EXPECT_EQ(condition->getValueOr<std::uint8_t>(VID_LOGIC, 9), 0);
        }
        // This kind needs rows on both sides: an empty text under the sensor and, under the
        // channel, a row whose two-byte VID_IDNUM is 0. In the other kinds with a sensor the
        // channel has no group row.
        if (row.kind == 9) {
            ASSERT_EQ(sensor->childCount(TID_GROUP), 1);
            const kelm::RCPtr<SetupItem> text = sensor->childAt(TID_GROUP, 0);
            EXPECT_TRUE(text->hasValue(VID_VARSTR));
            EXPECT_TRUE(text->hasValue(VID_FORMAT));
            EXPECT_EQ(text->getString(VID_VARSTR), L"");
            ASSERT_EQ(channel->childCount(TID_GROUP), 1);
            const kelm::RCPtr<SetupItem> channelRow = channel->childAt(TID_GROUP, 0);
            EXPECT_EQ(channelRow->storedSize(VID_IDNUM), 2u);
            EXPECT_EQ(number16(*channelRow, VID_IDNUM), 0);
        } else {
            EXPECT_EQ(channel->childCount(TID_GROUP), 0);
        }
    }
    // The shared gradient stays the only one; no other kind made a second sensor.
    EXPECT_EQ(count(setup(), TID_COLOUR_GRADIENT), 1);
    // Kinds 4 to 17 make 14 channels, one each.
    EXPECT_EQ(count(setup(), TID_OUTPUT), 14);
    EXPECT_TRUE(setuptest::mirrorFault(model().rootItem()).empty());
}

// Kind 1 puts the source under the setup item, kinds 2 and 3 under the first and second external
// equipment item. The umlaut checks that the name arrives as UTF-8.
TEST_F(SetupChannelsTest, SourceKindsWriteUtf8NamesWhereTheirEquipmentIs)
{
    // Creation order matters: the first item must become equipment 0 and the second equipment 1.
    makeModel([](OB5_Item root, OB5_Item) {
        addChild(root, FirstEquipmentType);
        addChild(root, SecondEquipmentType);
    });
    const kelm::RCPtr<SetupItemImpl> own = model().addChannel(1, L"Öl");
    const kelm::RCPtr<SetupItemImpl> first = model().addChannel(2, L"Öl");
    const kelm::RCPtr<SetupItemImpl> second = model().addChannel(3, L"Öl");
    ASSERT_TRUE(own && first && second);
    EXPECT_EQ(own->parentItem().get(), &setup());
    EXPECT_EQ(first->parentItem(), equipment(0));
    EXPECT_EQ(second->parentItem(), equipment(1));
    for (const auto& source : {own, first, second}) {
        EXPECT_EQ(source->typeId(), TID_SOURCE);
        EXPECT_EQ(nameOf(*source), "Öl");
        EXPECT_FALSE(source->hasValue(VID_OUTPUT_TYPE));
        EXPECT_FALSE(source->getReference(65));
    }
    // VID_CAN_OUTPUT is written just for the sources under equipment, with the value 0. The
    // fallback of 9 below keeps a missing value from looking like that 0.
    EXPECT_FALSE(own->hasValue(VID_CAN_OUTPUT));
    for (const auto& source : {first, second}) {
        EXPECT_TRUE(source->hasValue(VID_CAN_OUTPUT));
        EXPECT_EQ(source->getValueOr<std::uint8_t>(VID_CAN_OUTPUT, 9), 0);
    }
    // Sources are never compared: a second one of a name and a channel of that name are taken.
    EXPECT_TRUE(model().addChannel(1, L"Öl"));
    EXPECT_TRUE(model().addChannel(6, L"Öl"));
    // The two are the kind 1 adds; sources under the equipment are not children of the setup item.
    EXPECT_EQ(count(setup(), TID_SOURCE), 2);
}

// Refusals found before anything is written leave the store and the history as they were.
TEST_F(SetupChannelsTest, RefusalsBeforeAnyWriteChangeNothing)
{
    makeModel();
    // Without external equipment neither kind 2 nor kind 3 has a valid index, which the table
    // below depends on.
    EXPECT_TRUE(model().externalEquipmentTypes().empty());
    // Gives the duplicate cases a name to collide with, and leaves a step in the history whose row
    // must survive.
    model().addChannel(6, L"Oil");
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    const std::vector<std::string> rows = historyRows(m_history);
    struct Case
    {
        // Deferred so that each add runs inside the loop, between the checks.
        std::function<void()> add;
        const wchar_t* message;
    };
    // Kinds are valid from 1 to 17, so 0, 18 and -1 lie just outside or below. The by-type add has
    // two refusals: 0 and 60000 are no sensor type at all, while 192 gets past that check and
    // fails for want of an output type.
    const Case cases[] = {
        {[&] { model().addChannel(6, L"Oil"); }, L"Duplicate channel name: Oil"},
        {[&] { model().addChannel(9, L"Oil"); }, L"Duplicate channel name: Oil"},
        {[&] { model().addChannelWithTID(TID_SCALAR, L"Oil"); }, L"Duplicate channel name: Oil"},
        {[&] { model().addChannel(0, L"New"); }, L"SetupModel::addChannel: Unhandled channel type"},
        {[&] { model().addChannel(18, L"New"); }, L"SetupModel::addChannel: Unhandled channel type"},
        {[&] { model().addChannel(-1, L"New"); }, L"SetupModel::addChannel: Unhandled channel type"},
        {[&] { model().addChannel(2, L"New"); }, L"addCanSource: Invalid source external equipment index"},
        {[&] { model().addChannel(3, L"New"); }, L"addCanSource: Invalid source external equipment index"},
        {[&] { model().addChannelWithTID(0, L"New"); }, L"SetupModel::addChannelWithTID: Invalid sensor type"},
        {[&] { model().addChannelWithTID(60000, L"New"); }, L"SetupModel::addChannelWithTID: Invalid sensor type"},
        {[&] { model().addChannelWithTID(192, L"New"); },
         L"SetupModel::addChannelWithTID: sensor output type not handled"},
        {[&] { model().addAutoChannel(18, L"New"); }, L"SetupModel::addChannel: Unhandled channel type"},
    };
    // State is compared after each refusal, so a case that wrote something is named itself and
    // does not spoil the verdict on later ones.
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage(c.add), c.message);
        EXPECT_EQ(setuptest::memorySave(model().session().handle()), before) << kelm::String(c.message).toUtf8();
        EXPECT_EQ(historyRows(m_history), rows) << kelm::String(c.message).toUtf8();
        // A macro left open by the exception would swallow the steps of later adds.
        EXPECT_FALSE(m_history.isInUndoMacro()) << kelm::String(c.message).toUtf8();
    }
    EXPECT_TRUE(setuptest::mirrorFault(model().rootItem()).empty());

    // One external equipment item: kind 2 has its place, kind 3 none.
    makeModel([](OB5_Item root, OB5_Item) { addChild(root, FirstEquipmentType); });
    EXPECT_EQ(thrownMessage([&] { model().addChannel(3, L"New"); }),
              L"addCanSource: Invalid source external equipment index");
    // Kind 3 asks for index 1 where only index 0 exists, and must not fall back to the first
    // equipment item.
    EXPECT_EQ(count(*equipment(0), TID_SOURCE), 0);
    EXPECT_TRUE(model().addChannel(2, L"New"));
}

// The duplicate check looks at the setup item's own channels only, by their text.
TEST_F(SetupChannelsTest, DuplicateNamesAreThoseOfTheSetupItemsOwnChannels)
{
    // The gauge and source names must not block a channel. The channel is stored as UTF-16, so a
    // match shows that text is compared and not the stored encoding.
    makeModel([](OB5_Item, OB5_Item setup) {
        addNamed(setup, TID_GAUGE, "Gauge");
        addNamed(setup, TID_SOURCE, "Source");
        OB5_setUtf16(addChild(setup, TID_OUTPUT), VID_NAME, L"Wide ß");
    });
    EXPECT_TRUE(model().addChannel(6, L"Gauge"));
    EXPECT_TRUE(model().addChannel(6, L"Source"));
    EXPECT_EQ(thrownMessage([&] { model().addChannel(4, L"Wide ß"); }), L"Duplicate channel name: Wide ß");
    // Characters beyond the 16-bit range compare whole.
    EXPECT_TRUE(model().addChannel(4, L"Fuel \U0001F6E2"));
    EXPECT_EQ(thrownMessage([&] { model().addChannel(4, L"Fuel \U0001F6E2"); }),
              L"Duplicate channel name: Fuel \U0001F6E2");
    // In UTF-16 the two characters are D83D DEE2 and D83D DEE3: they share the first unit and
    // differ in the second, so a comparison that dropped the second would refuse this name.
    EXPECT_TRUE(model().addChannel(4, L"Fuel \U0001F6E3"));
}

TEST_F(SetupChannelsTest, ANameIsCutAtItsFirstNul)
{
    makeModel();
    // The literal is O, i, l, NUL, x. The length 5 has to be given, or the string would end at the
    // NUL before reaching the code under test.
    const kelm::RCPtr<SetupItemImpl> channel = model().addChannel(6, kelm::String(std::wstring(L"Oil\0x", 5)));
    ASSERT_TRUE(channel);
    EXPECT_EQ(utf16NameOf(*channel), L"Oil");
    EXPECT_EQ(nameOf(*channel->getReference(65)), "Oil");
    EXPECT_EQ(historyRows(m_history).back(), "Add Channel Oil");
    // A look-up by a name holding a NUL finds nothing, not the cut name.
    EXPECT_FALSE(model().findNamedItem(TID_OUTPUT, kelm::String(std::wstring(L"Oil\0x", 5))));
    // Look-ups take the name whole while an add cuts it first. So channelNameExists can answer
    // false for a name that addChannel then refuses as a duplicate.
    EXPECT_FALSE(model().channelNameExists(kelm::String(std::wstring(L"Oil\0x", 5))));
    EXPECT_TRUE(model().channelNameExists(L"Oil"));
}

// Unlike the refusals found up front, this failure comes after the channel has been written. The
// step is kept so that the user can undo it.
TEST_F(SetupChannelsTest, AGradientChannelWithoutTheSharedGradientKeepsItsChannelInTheStep)
{
    makeModel();
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    EXPECT_EQ(thrownMessage([&] { model().addChannel(11, L"Colour"); }), L"Default colour gradient sensor not found");
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Colour"));
    // The channel is there but has no sensor, which callers have to expect after this exception.
    const kelm::RCPtr<SetupItem> channel = model().findNamedItem(TID_OUTPUT, L"Colour");
    ASSERT_TRUE(channel);
    EXPECT_FALSE(channel->getReference(65));
    m_history.undo();
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    EXPECT_TRUE(setuptest::mirrorFault(model().rootItem()).empty());

    // Inside an open macro what was written joins that macro, which stays open.
    model().beginUndoMacro(kelm::String(L"Outer"));
    // The name is free again because the undo above removed the first Colour; otherwise the
    // duplicate message would come instead.
    EXPECT_EQ(thrownMessage([&] { model().addChannel(11, L"Colour"); }), L"Default colour gradient sensor not found");
    // The add may close only a macro it opened itself; the outer one is left to its owner.
    EXPECT_TRUE(m_history.isInUndoMacro());
    model().endUndoMacro();
    EXPECT_EQ(historyRows(m_history).back(), "Outer");
}

// Output types match those of the kinds with the same sensor type in ChannelKinds. Each name
// contains the type id, which keeps the adds from colliding.
TEST_F(SetupChannelsTest, ChannelsBySensorTypeTakeTheKindsOutputType)
{
    makeModel();
    struct Case
    {
        std::uint16_t typeId;
        std::uint16_t outputType;
    };
    for (const Case c : {Case{TID_SCALAR, 1}, Case{TID_BIT_STRING, 2}, Case{TID_ERROR_STRING, 2}, Case{TID_FUNCTION, 1}}) {
        const std::wstring name = L"T" + std::to_wstring(c.typeId);
        const kelm::RCPtr<SetupItemImpl> channel = model().addChannelWithTID(c.typeId, name);
        ASSERT_TRUE(channel) << c.typeId;
        EXPECT_EQ(number16(*channel, VID_OUTPUT_TYPE), c.outputType) << c.typeId;
        ASSERT_TRUE(channel->getReference(65)) << c.typeId;
        EXPECT_EQ(channel->getReference(65)->typeId(), c.typeId);
        EXPECT_EQ(historyRows(m_history).back(), "Add Channel " + kelm::String(name).toUtf8());
    }
}

TEST_F(SetupChannelsTest, ExternalEquipmentTypesFollowTheRootsTypeList)
{
    // Nine types are added out of order; 1, 5 and 7 are the ones that must be filtered out.
    makeModel([](OB5_Item root, OB5_Item) {
        for (const std::uint16_t type : {25, 5, 3, 1, 12, 9, 2, 6, 7})
            addChild(root, type);
    });
    std::vector<std::uint16_t> expected;
    // The expected order is taken from the engine's own type list, not from the order of adding,
    // so the test fixes the filter and its order without assuming how the engine sorts.
    for (const std::uint16_t type : Obsidia5::getTypeList(model().storageRoot())) {
        if (type == 2 || type == 3 || type == 6 || type == 9 || type == 12 || type == 25)
            expected.push_back(type);
    }
    // Guards the comparison below: two empty lists would also be equal.
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_EQ(model().externalEquipmentTypes(), expected);
    // A setup without a display definition has no predefined channel names.
    EXPECT_FALSE(model().isPredefinedChannelName(L"RPM"));
}

// ---- sample texts ----

// Items removed from the setup answer like missing ones.
TEST_F(SetupChannelsTest, RemovedItemsGiveEmptyAnswers)
{
    makeModel([](OB5_Item, OB5_Item setup) { addChild(setup, TID_GAUGE); });
    const kelm::RCPtr<SetupItemImpl> channel = model().addChannel(6, L"Oil");
    const kelm::RCPtr<SetupItem> gauge = setup().childAt(TID_GAUGE, 0);
    {
        // Edits to a model with a history are wrapped in an edit scope. A failing ASSERT returns
        // from the test, and the scope's destructor still ends the edit.
        const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(model(), L"Link");
        ASSERT_TRUE(gauge->setReference(66, VID_NAME, *channel));
    }
    // This is the answer for a scalar, not "No input", which proves that the link worked before
    // the gauge is removed.
    EXPECT_EQ(model().sourceText(gauge), L"Error in Input");
    {
        const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(model(), L"Remove");
        // The counted pointer keeps the item object alive after it leaves the tree, so it can
        // still be passed to the model.
        gauge->removeFromParent();
    }
    EXPECT_EQ(model().sourceText(gauge), L"No input");
    EXPECT_TRUE(model().readUnits(gauge, VID_UNITS).isEmpty());
}

// Percent signs would show a name being treated as a format pattern: %1 or %0 could be replaced
// when the step text or the message is put together.
TEST_F(SetupChannelsTest, StepNamesHoldTheChannelNameAsItStands)
{
    makeModel();
    model().addChannel(4, L"P%1 %0 100%");
    EXPECT_EQ(historyRows(m_history).back(), "Add Channel P%1 %0 100%");
    EXPECT_EQ(thrownMessage([&] { model().addChannel(4, L"P%1 %0 100%"); }), L"Duplicate channel name: P%1 %0 100%");
}

// Needs a setup with a display definition, so it takes one from the factory and does without the
// fixture and its bare store.
TEST(SetupPredefinedChannelNames, AnsweredByTheDisplaysList)
{
    const std::shared_ptr<SetupModel> model = newSetupModel(1);
    EXPECT_TRUE(model->isPredefinedChannelName(L"Stopwatch"));
    EXPECT_FALSE(model->isPredefinedChannelName(L"Oil pressure"));
    // No stored name holds a NUL, so none with one is predefined.
    EXPECT_FALSE(model->isPredefinedChannelName(kelm::String(L"Stopwatch\0x", 11)));
}

// A refused add inside a value adjust leaves no step behind: its own macro is empty.
TEST_F(SetupChannelsTest, ARefusalInsideAValueAdjustRecordsNothing)
{
    makeModel();
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    // Opens the adjust without any edit, so whatever is recorded at the end must have come from
    // the refused adds.
    model().beginValueAdjust();
    EXPECT_EQ(thrownMessage([&] { model().addChannel(18, L"New"); }), L"SetupModel::addChannel: Unhandled channel type");
    EXPECT_EQ(thrownMessage([&] { model().addChannelWithTID(0, L"New"); }),
              L"SetupModel::addChannelWithTID: Invalid sensor type");
    // Both the adds' macros and the adjust are empty by now, and closing an empty adjust must not
    // add a row.
    model().endValueAdjust();
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
}
