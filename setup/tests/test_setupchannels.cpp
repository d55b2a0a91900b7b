// Adding channels and sources to a setup: the kinds with their sensors, the refusals, the undo
// steps they record, and the sample texts of the channels gauges show.
#include "setup_sensoritems.h"
#include "setup_setupmodel.h"
#include "test_setup_fixture.h"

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
using testsupport::thrownMessage;
using ::testing::ElementsAre;

namespace {

// The type ids of the two external equipment items the fixture can add.
constexpr std::uint16_t FirstEquipmentType = 3;
constexpr std::uint16_t SecondEquipmentType = 6;

// Returns the new item so that calls can be nested as the parent or the target of another call.
OB5_Item addNamed(OB5_Item parent, std::uint16_t typeId, const char* utf8Name)
{
    const OB5_Item item = addChild(parent, typeId);
    OB5_setUtf8(item, VID_NAME, utf8Name);
    return item;
}

// T sets how many bytes are stored, so the caller has to pass the attribute's exact integer type.
// The function returns void because ASSERT_EQ needs that; a failure ends this helper, not the test
// that called it.
template <class T>
void setNumber(OB5_Item item, std::uint16_t vid, T value)
{
    ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
}

std::string nameOf(SetupItem& item)
{
    std::string name;
    item.getUtf8(VID_NAME, name);
    return name;
}

} // namespace

// A setup model over a store the test fills first (setup item 23 under the root), with a
// history attached.
class SetupChannelsTest : public ::testing::Test
{
protected:
    // The flag is reached through the class and not through a model, so its value would carry over
    // from one test to the next. It is cleared on both sides of a test.
    void SetUp() override { kelm::SetupUndoScope::nameNextUndoMacro() = false; }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so m_history goes before m_model. Detaching it
        // here keeps the model from holding a pointer to a history that is gone.
        if (m_model)
            m_model->setUndoHandler(nullptr);
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    // Builds the store, then the model over it.
    SetupModel& makeModel(const std::function<void(OB5_Item root, OB5_Item setup)>& fill = {})
    {
        // The order matters: fill edits the bare store before the model and its history exist, so
        // what it adds is no undo step and the history starts with "Original State" alone. The
        // root and setup handles are used only before the storage is moved into the model.
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        const OB5_Item root = OB5_getRoot(storage->session().handle());
        const OB5_Item setup = addChild(root, 23);
        if (fill)
            fill(root, setup);
        m_model = std::make_shared<SetupModel>(std::move(storage));
        m_model->setUndoHandler(&m_history);
        return *m_model;
    }

    // Needs makeModel to have run first, as m_model is null until then; the same holds for the two
    // helpers below that go through it.
    SetupModel& model() { return *m_model; }
    SetupItemImpl& setup() { return *m_model->setupItem(); }
    std::int32_t count(SetupItem& parent, std::uint16_t typeId) { return parent.childCount(typeId); }
    kelm::RCPtr<SetupItem> equipment(int index) { return m_model->equipmentItem(index); }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};

// All kinds are added to one model, one after the other, so a later kind meets the channels and
// sensors that earlier ones left in the setup.
TEST_F(SetupChannelsTest, EachKindMakesItsItemWithItsSensorAndExtras)
{
    // Kind 2 goes under the first equipment item and kind 3 under the second, so both must exist,
    // in this order. The gradient must be there before kind 11 is added, because that kind looks
    // for an existing one.
    makeModel([](OB5_Item root, OB5_Item setup) {
        addChild(root, FirstEquipmentType);
        addChild(root, SecondEquipmentType);
        addNamed(setup, TID_COLOUR_GRADIENT, "Shared gradient");
    });
    enum class Place
    {
        Setup,
        Equipment0,
        Equipment1,
    };
    struct Case
    {
        int kind;
        std::uint16_t itemTid;
        Place place;
        // 0: no VID_OUTPUT_TYPE.
        std::uint16_t outputType;
        // 0: no reference 65.
        std::uint16_t sensorTid;
    };
    const Case cases[] = {
        {1, TID_SOURCE, Place::Setup, 0, 0},
        {2, TID_SOURCE, Place::Equipment0, 0, 0},
        {3, TID_SOURCE, Place::Equipment1, 0, 0},
        {4, TID_OUTPUT, Place::Setup, 1, 0},
        {5, TID_OUTPUT, Place::Setup, 2, TID_BIT_STRING},
        {6, TID_OUTPUT, Place::Setup, 1, TID_SCALAR},
        {7, TID_OUTPUT, Place::Setup, 1, TID_FUNCTION},
        {8, TID_OUTPUT, Place::Setup, 1, TID_ALARM},
        {9, TID_OUTPUT, Place::Setup, 2, TID_ERROR_STRING},
        {10, TID_OUTPUT, Place::Setup, 2, TID_BITMAP_SEL},
        {11, TID_OUTPUT, Place::Setup, 1, TID_COLOUR_GRADIENT},
        {12, TID_OUTPUT, Place::Setup, 1, TID_RATE_FILTER},
        {13, TID_OUTPUT, Place::Setup, 1, TID_STOPWATCH},
        {14, TID_OUTPUT, Place::Setup, 1, TID_PERFORMANCE_TIMER},
        {15, TID_OUTPUT, Place::Setup, 1, TID_ON_CHANGE},
        {16, TID_OUTPUT, Place::Setup, 1, TID_SCALAR},
        {17, TID_OUTPUT, Place::Setup, 1, TID_PDU_CONTROL},
    };
    for (const Case& c : cases) {
        // The number makes each name unique, since a second channel of the same name in the setup
        // would be refused.
        const std::string name = "Kind " + std::to_string(c.kind);
        const kelm::RCPtr<SetupItemImpl> item = model().addChannel(c.kind, kelm::String::fromUtf8(name));
        ASSERT_TRUE(item) << c.kind;
        EXPECT_EQ(item->typeId(), c.itemTid) << c.kind;
        EXPECT_EQ(nameOf(*item), name) << c.kind;
        const kelm::RCPtr<SetupItem> parent = item->parentItem();
        const kelm::RCPtr<SetupItem> expectedParent = c.place == Place::Setup        ? model().setupItem()
                                                      : c.place == Place::Equipment0 ? equipment(0)
                                                                                     : equipment(1);
        EXPECT_EQ(parent.get(), expectedParent.get()) << c.kind;

        // Starts at 0, the value the table uses for an absent attribute, so kinds 1 to 3 pass only
        // if nothing else was stored.
        std::uint16_t outputType = 0;
        item->getValue(VID_OUTPUT_TYPE, &outputType, sizeof outputType);
        EXPECT_EQ(outputType, c.outputType) << c.kind;
        const kelm::RCPtr<SetupItem> sensor = item->getReference(65);
        EXPECT_EQ(sensor ? sensor->typeId() : 0, c.sensorTid) << c.kind;
        // Looks at the stored reference itself, which tells a reference that leads nowhere from
        // one that was not written; getReference alone gives null for both.
        EXPECT_EQ(item->hasAttribute(65), c.sensorTid != 0) << c.kind;

        // Kinds 2 and 3 must store a real 0. Starting from 0xFFFF keeps a missing attribute from
        // passing as that 0, and shows for the other kinds that none was written.
        std::uint16_t canOutput = 0xFFFF;
        item->getValue(VID_CAN_OUTPUT, &canOutput, sizeof canOutput);
        EXPECT_EQ(canOutput, c.kind == 2 || c.kind == 3 ? 0 : 0xFFFF) << c.kind;
        // Kinds 6 and 16 have the same item type, output type and sensor type; this value on the
        // channel is what sets them apart.
        EXPECT_EQ(item->getValueOr<std::uint8_t>(VID_RZ_MOD_TYPE, 0), c.kind == 16 ? 156 : 0) << c.kind;
    }

    // Kind 8: the logic sensor starts with one condition row.
    const kelm::RCPtr<SetupItem> logic = model().findNamedItem(TID_OUTPUT, L"Kind 8")->getReference(65);
    // A fatal check, because the next line dereferences the first row.
    ASSERT_EQ(count(*logic, TID_GROUP), 1);
    EXPECT_EQ(logic->childAt(TID_GROUP, 0)->getValueOr<std::uint8_t>(VID_COMPARATOR, 0), 1);
    // Kind 9: one empty message on the sensor, and the channel's row naming it.
    const kelm::RCPtr<SetupItem> notification = model().findNamedItem(TID_OUTPUT, L"Kind 9");
    const kelm::RCPtr<SetupItem> messages = notification->getReference(65);
    ASSERT_EQ(count(*messages, TID_GROUP), 1);
    const kelm::RCPtr<SetupItem> message = messages->childAt(TID_GROUP, 0);
    // Presence is checked apart from the text, because an empty string read back would not tell a
    // stored empty text from a missing one.
    EXPECT_TRUE(message->hasValue(VID_VARSTR));
    EXPECT_TRUE(message->hasValue(VID_FORMAT));
    EXPECT_EQ(message->getString(VID_VARSTR), kelm::String());
    ASSERT_EQ(count(*notification, TID_GROUP), 1);
    // Preset to a value other than the expected 0, so that the 0 has to come from the row.
    std::uint16_t idnum = 0xFFFF;
    EXPECT_TRUE(notification->childAt(TID_GROUP, 0)->getValue(VID_IDNUM, &idnum, sizeof idnum));
    EXPECT_EQ(idnum, 0);
    // Kind 11 took the setup's shared gradient, made none.
    EXPECT_EQ(count(setup(), TID_COLOUR_GRADIENT), 1);
    // Together with the count, the name proves that the reference leads to the gradient made at
    // the start.
    EXPECT_EQ(nameOf(*model().findNamedItem(TID_OUTPUT, L"Kind 11")->getReference(65)), "Shared gradient");
    EXPECT_TRUE(setuptest::mirrorFault(model().rootItem()).empty());
}

TEST_F(SetupChannelsTest, SetupWideSensorsAreSharedAndOthersGetUniqueNames)
{
    // Only a sensor has the name Oil, no channel does, so the channel is accepted under that name
    // and just its new sensor has to give way.
    makeModel([](OB5_Item, OB5_Item setup) { addNamed(setup, TID_SCALAR, "Oil"); });
    // A scalar named Oil exists: the new sensor of channel Oil is Oil0, the next Oil1.
    EXPECT_EQ(nameOf(*model().addChannel(6, L"Oil")->getReference(65)), "Oil0");
    model().addChannel(1, L"Source");
    // No scalar has this name yet, so it is taken without a digit. The suffix answers a clash and
    // is not a fixed part of a sensor's name.
    EXPECT_EQ(nameOf(*model().addChannel(16, L"Oil modifier")->getReference(65)), "Oil modifier");
    EXPECT_EQ(nameOf(*model().addChannelWithTID(TID_SCALAR, L"Fuel")->getReference(65)), "Fuel");

    // A stopwatch is one per setup: the second channel shares the first one's.
    const kelm::RCPtr<SetupItem> first = model().addChannel(13, L"Lap")->getReference(65);
    // The channel names differ, yet both references must lead to the same object; the count below
    // shows that no second stopwatch was stored either.
    const kelm::RCPtr<SetupItem> second = model().addChannel(13, L"Stint")->getReference(65);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(count(setup(), TID_STOPWATCH), 1);
}

// The counterpart of the Oil0 case above: with no scalar in the setup, the sensor gets the
// channel's name unchanged.
TEST_F(SetupChannelsTest, NewSensorOfAFreshSetupTakesTheChannelsName)
{
    makeModel();
    const kelm::RCPtr<SetupItem> sensor = model().addChannel(6, L"Oil")->getReference(65);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->typeId(), TID_SCALAR);
    EXPECT_EQ(nameOf(*sensor), "Oil");
}

TEST_F(SetupChannelsTest, ChannelNamesAreUniqueAmongTheSetupsOwnChannels)
{
    // Puts the RPM channel one level down, under an equipment item, to show later that the name
    // check does not reach there.
    makeModel([](OB5_Item root, OB5_Item) { addNamed(addChild(root, EQUIP_EMS), TID_OUTPUT, "RPM"); });
    model().addChannel(6, L"Oil");
    // The first Oil is of kind 6 and the refused ones are of kind 4 and a function, so the check
    // compares names whatever the kind. Both ways of adding a channel apply it.
    EXPECT_EQ(thrownMessage([&] { model().addChannel(4, L"Oil"); }), kelm::String(L"Duplicate channel name: Oil"));
    EXPECT_EQ(thrownMessage([&] { model().addChannelWithTID(TID_FUNCTION, L"Oil"); }),
              kelm::String(L"Duplicate channel name: Oil"));
    // The engine keeps a name up to its first NUL, so that is the name compared.
    EXPECT_EQ(thrownMessage([&] { model().addChannel(6, kelm::String(L"Oil\0x", 5)); }),
              kelm::String(L"Duplicate channel name: Oil"));
    // Three adds were refused by now, so only the first Oil may be left.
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
    // The message ends in a blank after the colon because the name put there is empty.
    EXPECT_EQ(thrownMessage([&] { model().addChannel(6, L""); }), kelm::String(L"Duplicate channel name: "));
}

TEST_F(SetupChannelsTest, RefusalsNameTheirCause)
{
    // One equipment item makes index 0 valid and index 1 not, so kind 3 fails on its index while
    // kind 2 would find its parent.
    makeModel([](OB5_Item root, OB5_Item) { addChild(root, FirstEquipmentType); });
    struct Case
    {
        const char* what;
        std::function<void()> add;
        const wchar_t* message;
    };
    // The calls are wrapped so that each runs inside the loop, where its exception can be caught.
    // Kinds 0 and 18 lie just outside the handled range of 1 to 17. The event manager gets past
    // the check for a known sensor type and fails later, for want of an output type, hence its
    // different message.
    const Case cases[] = {
        {"kind 18", [&] { model().addChannel(18, L"X"); }, L"SetupModel::addChannel: Unhandled channel type"},
        {"kind 0", [&] { model().addChannel(0, L"X"); }, L"SetupModel::addChannel: Unhandled channel type"},
        {"kind -1", [&] { model().addChannel(-1, L"X"); }, L"SetupModel::addChannel: Unhandled channel type"},
        {"kind 3 with one equipment item", [&] { model().addChannel(3, L"X"); },
         L"addCanSource: Invalid source external equipment index"},
        {"sensor type 0", [&] { model().addChannelWithTID(0, L"X"); },
         L"SetupModel::addChannelWithTID: Invalid sensor type"},
        {"unknown sensor type", [&] { model().addChannelWithTID(9999, L"X"); },
         L"SetupModel::addChannelWithTID: Invalid sensor type"},
        {"event manager", [&] { model().addChannelWithTID(TID_EVENT_MGR, L"X"); },
         L"SetupModel::addChannelWithTID: sensor output type not handled"},
    };
    // One image of the whole store serves all cases, so a single stray write by any refused add
    // makes the comparison below fail.
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage(c.add), kelm::String(c.message)) << c.what;
        // Checked after each case, since a macro left open by the exception would take in the
        // edits of whatever comes next.
        EXPECT_FALSE(m_history.isInUndoMacro()) << c.what;
    }
    // Refused before anything was written.
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
}

TEST_F(SetupChannelsTest, CanSourcesNeedExternalEquipment)
{
    // Without a fill function the root has no equipment, so even kind 2, which needs index 0, is
    // out of range.
    makeModel();
    EXPECT_TRUE(model().externalEquipmentTypes().empty());
    EXPECT_EQ(thrownMessage([&] { model().addChannel(2, L"Frame"); }),
              kelm::String(L"addCanSource: Invalid source external equipment index"));
    // The index is checked before the source is created, so the refusal leaves no source behind in
    // the setup.
    EXPECT_EQ(count(setup(), TID_SOURCE), 0);
}

// Unlike the refusals above, this failure comes late: the channel is already written when the
// search for a gradient fails. It therefore stays in the store, and the user can take it back with
// one undo.
TEST_F(SetupChannelsTest, GradientChannelWithoutSharedGradientKeepsWhatWasWrittenInOneClosedStep)
{
    makeModel();
    EXPECT_EQ(thrownMessage([&] { model().addChannel(11, L"Glow"); }),
              kelm::String(L"Default colour gradient sensor not found"));
    // The scope closed while the exception passed; the channel written before it is one step.
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Glow"));
    EXPECT_TRUE(model().findNamedItem(TID_OUTPUT, L"Glow"));
    // The partial add must be undoable like a complete one, leaving no channel behind.
    m_history.undo();
    EXPECT_EQ(count(setup(), TID_OUTPUT), 0);
    EXPECT_TRUE(setuptest::mirrorFault(model().rootItem()).empty());
}

TEST_F(SetupChannelsTest, AnAddIsOneUndoStepNamedAfterTheChannel)
{
    makeModel();
    // Taken before the add, so that undo can be held to restoring the store byte for byte and not
    // just to removing the channel.
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    model().addChannel(6, L"Oil");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Oil"));
    m_history.undo();
    // Channel, sensor and reference all go with the step.
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    EXPECT_TRUE(setuptest::mirrorFault(model().rootItem()).empty());
    // Redo has to bring back the reference as well as the two items, which is why the sensor is
    // read through the channel.
    m_history.redo();
    EXPECT_EQ(nameOf(*model().findNamedItem(TID_OUTPUT, L"Oil")->getReference(65)), "Oil");

    // The automatic mark is written within the same step: the history gains one row for this add,
    // not a second one for the flag.
    model().addAutoChannel(4, L"Auto");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Oil", "Add Channel Auto"));
    EXPECT_EQ(model().findNamedItem(TID_OUTPUT, L"Auto")->getValueOr<std::uint8_t>(VID_AUTO, 0), 1);
}

TEST_F(SetupChannelsTest, AnAddInsideAValueAdjustIsAMacroOfItsOwnInsideIt)
{
    makeModel();
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    // From here to endValueAdjust the edits gather into one history row, which is why a single
    // undo at the end takes back both the add and the rename.
    model().beginValueAdjust();
    model().addChannel(6, L"Oil");
    // The flag is shared by all models and scopes, so it must be down again once the add has
    // returned.
    EXPECT_FALSE(kelm::SetupUndoScope::nameNextUndoMacro());
    // A later edit of the adjust joins it.
    {
        // The scope object lives in its own block so that it closes before the adjust is ended.
        // Its text "Rename" does not show up in the history, because the row is named after the
        // earlier add.
        const kelm::SetupUndoScope rename = kelm::SetupUndoScope::beginEdit(model(), L"Rename");
        model().findNamedItem(TID_OUTPUT, L"Oil")->setUtf8(VID_NAME, "Oil temperature");
    }
    model().endValueAdjust();
    // The adjust is named after its first command: the add's own macro, not one of the
    // storage edits it made.
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add Channel Oil"));
    m_history.undo();
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
}

TEST_F(SetupChannelsTest, AnAddInsideAnOpenMacroJoinsIt)
{
    makeModel();
    // Opened by the caller, so the row keeps the name "Import" whatever the adds inside it would
    // be called on their own.
    model().beginUndoMacro(kelm::String(L"Import"));
    model().addChannel(6, L"Oil");
    model().addChannel(6, L"Water");
    model().endUndoMacro();
    ASSERT_THAT(historyRows(m_history), ElementsAre("Original State", "Import"));
    // Commands are counted without the "Original State" row, so entry 0 belongs to the second row.
    // The fatal check on the rows comes first because it makes sure that this entry exists.
    const auto* import = dynamic_cast<const kelm::MacroCommand*>(m_history.entryCommand(0));
    ASSERT_TRUE(import);
    // Inside a plain macro an add must not form a macro of its own, so its edits lie directly
    // among the commands. In a value adjust, by contrast, the add keeps its own macro.
    for (const auto& command : import->commands())
        EXPECT_FALSE(command->text().startsWith(L"Add Channel")) << command->text().toUtf8();
    m_history.undo();
    EXPECT_EQ(count(setup(), TID_OUTPUT), 0);
}

TEST_F(SetupChannelsTest, AddsWithoutASetupItemGiveNothing)
{
    // The store is left as created, with no item 23 under the root, so the model finds no setup
    // item. Each add then returns null and does not throw, unlike for a bad kind or a duplicate
    // name.
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    SetupModel bare(std::move(storage));
    EXPECT_FALSE(bare.addChannel(6, L"Oil"));
    EXPECT_FALSE(bare.addChannel(1, L"Oil"));
    EXPECT_FALSE(bare.addChannelWithTID(TID_SCALAR, L"Oil"));
}

TEST_F(SetupChannelsTest, SensorTypesGiveTheirOutputType)
{
    makeModel();
    const kelm::RCPtr<SetupItemImpl> text = model().addChannelWithTID(TID_BIT_STRING, L"Gear");
    // The variable is used for both channels. The expected values differ, 2 for text and 1 for a
    // number, so a value left over from the first read could not pass for the second.
    std::uint16_t outputType = 0;
    ASSERT_TRUE(text->getValue(VID_OUTPUT_TYPE, &outputType, sizeof outputType));
    EXPECT_EQ(outputType, 2);
    EXPECT_EQ(text->getReference(65)->typeId(), TID_BIT_STRING);
    const kelm::RCPtr<SetupItemImpl> number = model().addChannelWithTID(TID_FUNCTION, L"Boost");
    ASSERT_TRUE(number->getValue(VID_OUTPUT_TYPE, &outputType, sizeof outputType));
    EXPECT_EQ(outputType, 1);
    EXPECT_EQ(number->getReference(65)->typeId(), TID_FUNCTION);
}

// ---- sample texts ----

TEST_F(SetupChannelsTest, SourceTextFollowsTheSensorKindAndWritesNothing)
{
    struct Case
    {
        const char* what;
        // Fills the sensor of the gauge's channel; null: the channel has no sensor.
        std::uint16_t sensorTid;
        // Runs only when a sensor is made. Left empty, it leaves the sensor without rows or
        // values, which is what the "without" cases need.
        std::function<void(OB5_Item sensor)> fill;
        const wchar_t* text;
    };
    // A null entry makes a row with no text attribute, while "" stores an empty text, so both
    // forms of a blank row can be built. The list is captured by value because the returned
    // function runs later, when the model is filled.
    const auto rows = [](std::vector<const char*> texts) {
        return [texts](OB5_Item sensor) {
            for (const char* text : texts) {
                const OB5_Item row = addChild(sensor, TID_GROUP);
                if (text)
                    OB5_setUtf8(row, VID_VARSTR, text);
            }
        };
    };
    // Takes a 16-bit value so that setNumber stores two bytes.
    const auto flag = [](std::uint16_t value) {
        return [value](OB5_Item sensor) { setNumber(sensor, VID_STATUS_FLAGS, value); };
    };
    // For row texts the longest wins: "Offline" with 7 characters beats "On" and "Off". A row
    // without text is passed over, so "Off" wins the second list. Of equal lengths the first
    // stays, so "bb" is kept over "cc". If no row has any characters, the error text is given.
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
    // Makes one gauge per case, in table order, so that the gauge at position n belongs to case n.
    // The running number keeps the names apart, which matters because the references are made by
    // name.
    makeModel([&](OB5_Item, OB5_Item setup) {
        int number = 0;
        for (const Case& c : cases) {
            const std::string suffix = std::to_string(number++);
            const OB5_Item channel = addNamed(setup, TID_OUTPUT, ("channel " + suffix).c_str());
            if (c.sensorTid != 0) {
                const OB5_Item sensor = addNamed(setup, c.sensorTid, ("sensor " + suffix).c_str());
                if (c.fill)
                    c.fill(sensor);
                // Left out for type id 0, so that the channel exists but leads to no sensor; this
                // has to read differently from a gauge with no channel.
                OB5_createReference(channel, 65, VID_NAME, sensor);
            }
            OB5_createReference(addNamed(setup, TID_GAUGE, ("gauge " + suffix).c_str()), 66, VID_NAME, channel);
        }
        // A gauge without input, and one whose input names a channel that does not exist.
        addNamed(setup, TID_GAUGE, "no input");
        // The reference is made while the channel still has the name "gone". Renaming the channel
        // afterwards leaves the stored name without a match, so the input leads nowhere.
        const OB5_Item gone = addNamed(setup, TID_OUTPUT, "gone");
        OB5_createReference(addNamed(setup, TID_GAUGE, "dangling"), 66, VID_NAME, gone);
        OB5_setUtf8(gone, VID_NAME, "renamed");
    });
    // Taken after the model is built and before the first text is asked for, so that any change
    // seen later comes from sourceText.
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    const std::int64_t revision = model().revision();

    // The loop covers only the gauges made from the table; the two extra ones were added after
    // them and are looked up by name below.
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const kelm::RCPtr<SetupItem> gauge = setup().childAt(TID_GAUGE, static_cast<std::int32_t>(index));
        EXPECT_EQ(model().sourceText(gauge), kelm::String(cases[index].text)) << cases[index].what;
    }
    const auto gaugeNamed = [&](const char* name) {
        return setup().findLocalUtf8(TID_GAUGE, VID_NAME, name);
    };
    EXPECT_EQ(model().sourceText(gaugeNamed("no input")), kelm::String(L"No input"));
    EXPECT_EQ(model().sourceText(gaugeNamed("dangling")), kelm::String(L"No input"));
    // A null gauge is a permitted argument and gives the same text as a gauge without input.
    EXPECT_EQ(model().sourceText(nullptr), kelm::String(L"No input"));

    // Asking for a text is a pure read: it may change neither the stored bytes nor the model's
    // revision, and it may not add an undo step.
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    EXPECT_EQ(model().revision(), revision);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
}
