// The LED states of a rule condition: the cells of a condition without states, the states made
// on first edit and their undo steps, single-colour LEDs and their "ON" value, the row
// properties, and the "led" elements written and read back.
#include "leds/setup_ledstatesmodel.h"

#include "leds/setup_ledediting.h"
#include "leds/test_ledfixture.h"

#include "storage_ids.h"

#include "model/kelm_property.h"
#include "model/kelm_propertymodel.h"
#include "xml/kelm_archivexmldoc.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Packed colours carry alpha in the top byte, then blue, green and red. Red is therefore
// 0xFF0000FF, yellow (red plus green) is 0xFF00FFFF, and black is alpha alone.
constexpr std::uint32_t Black = 0xFF000000u;
constexpr std::uint32_t PackedRed = 0xFF0000FFu;
constexpr std::uint32_t PackedYellow = 0xFF00FFFFu;

// Counts what a property tells its listeners.
class PropertyHeard : public kelm::PropertyListener
{
public:
    void propertyChanged(kelm::Property* /*property*/) override { ++count; }
    int count = 0;
};

// Each test starts with one fresh condition and no model. A test can store states first and then
// call states(), which matters because building the model may itself rewrite what is stored.
class LedStatesTest : public LedFixture
{
protected:
    // QMB-255GT: rule LEDs in the order left, shift, right; the side LEDs of one colour.
    LedStatesTest() : LedFixture(ledtest::Qmb255Gt) { m_condition = newCondition(); }

    kelm::RCPtr<SetupItem> newCondition()
    {
        return edit([&] {
            const kelm::RCPtr<SetupItem> group = setupItem().childAt(TID_LED_GROUP, 0);
            const kelm::RCPtr<SetupItem> rule = group->insertChild(TID_LED_RULE, -1);
            return addFirstCondition(*rule);
        });
    }

    const DisplayLEDs& leds() { return ledSetup().ledSet(); }
    // Builds a new model over the current m_condition and drops the one made before, so a
    // reference returned by an earlier call must not be used again. A second call also repeats
    // whatever the model does on construction, which the stray-colour test relies on.
    LEDStatesModel& states(const DisplayLEDs& set)
    {
        m_states = std::make_unique<LEDStatesModel>(m_condition, set);
        return *m_states;
    }
    LEDStatesModel& states() { return states(leds()); }

    std::string cell(LEDStatesModel& model, int row, int column)
    {
        return model.displayText(kelm::ModelIndex(row, column), kelm::ValueRole::DisplayText).toUtf8();
    }

    kelm::RCPtr<SetupItem> state(std::uint16_t led)
    {
        return m_condition->findLocalUInt16(TID_STATE, VID_IDNUM, led);
    }
    // Two markers tell the failures apart: 0xDEAD means the LED has no state, 0xBEEF means the
    // state exists but lacks the value. A test expecting 0 thus fails if the value was never
    // written.
    std::uint16_t value(std::uint16_t led, std::uint16_t vid)
    {
        const kelm::RCPtr<SetupItem> found = state(led);
        return found ? found->storedValueTP<std::uint16_t>(vid).value_or(0xBEEF) : 0xDEAD;
    }
    // Writes the state past the model and its properties, so a test can store colours that a
    // single-colour LED's setter would have changed, such as 5 on LED 15. No flash rate is stored.
    void storeState(std::uint16_t led, std::uint16_t colour, std::uint16_t flashColour)
    {
        edit([&] {
            const kelm::RCPtr<SetupItem> made = m_condition->insertChild(TID_STATE, -1);
            made->insertValueT(VID_IDNUM, led);
            made->insertValueT(VID_FILL_COLOUR, colour);
            made->insertValueT(VID_FLASH_COLOUR, flashColour);
        });
    }

    kelm::Property* property(LEDStatesModel& model, int row, const char* key)
    {
        return model.propertyModelForRow(row)->findProperty(kelm::String::fromUtf8(key));
    }

    // Wraps the model's output in a "leds" element and cuts off the text before it, so comparisons
    // do not depend on the XML declaration. Line breaks are off so the result can be compared with
    // one plain string.
    static std::string saved(LEDStatesModel& model)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
        archive.setNewlines(false);
        archive.beginElement(L"leds");
        model.serialize(archive);
        archive.endElement();
        std::string text;
        archive.toUtf8(text);
        return text.substr(text.find("<leds"));
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. The archive must
    // stand inside "leds" before serialize, which reads the elements found there.
    static void load(LEDStatesModel& model, const std::string& leds)
    {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        const std::string file = "<?xml version=\"1.0\"?>" + leds;
        archive.parse(file.data(), file.data() + file.size());
        ASSERT_TRUE(archive.beginElement(L"leds"));
        model.serialize(archive);
        archive.endElement();
    }

    kelm::RCPtr<SetupItem> m_condition;
    std::unique_ptr<LEDStatesModel> m_states;
};

// ---- cells ----

TEST_F(LedStatesTest, AConditionWithoutStatesShowsEveryLedOff)
{
    const std::unique_ptr<DisplayLEDs> numbered = DisplayDefinition::makeNumberedLeds(4);
    LEDStatesModel& model = states(*numbered);
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 4);
    std::vector<std::string> titles;
    for (int column = 0; column <= 4; ++column)
        titles.push_back(model.columnTitle(column, kelm::ModelIndex::invalid()).toUtf8());
    EXPECT_THAT(titles, ElementsAre("Colour", "Colour Channel", "Flash Colour", "Flash Rate [ms]", ""));
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(model, row, 0), "OFF");
        EXPECT_EQ(cell(model, row, 1), "");
        EXPECT_EQ(cell(model, row, 2), "OFF");
        // Without a state, both colour cells read OFF, while the rate reads Off and the channel
        // stays empty. The pair from cellColour says first whether the cell has a swatch, so the
        // channel column gives false.
        EXPECT_EQ(cell(model, row, 3), "Off");
        EXPECT_EQ(model.cellColour(kelm::ModelIndex(row, 0)), std::make_pair(true, Black));
        EXPECT_EQ(model.cellColour(kelm::ModelIndex(row, 1)), std::make_pair(false, Black));
        EXPECT_EQ(model.cellColour(kelm::ModelIndex(row, 2)), std::make_pair(true, Black));
        EXPECT_EQ(model.rowHeaderText(row, kelm::ModelIndex::invalid()).toUtf8(), std::to_string(row + 1));
        EXPECT_EQ(model.data(kelm::ModelIndex(row, 0), kelm::ValueRole::EditText).toString().toUtf8(),
                  "LED " + std::to_string(row + 1));
    }
    EXPECT_EQ(model.rowHeaderText(4, kelm::ModelIndex::invalid()).toUtf8(), "");
    EXPECT_EQ(model.ledIndexOfRow(4), LEDStatesModel::NoLed);
    EXPECT_EQ(model.ledIndexOfRow(-1), LEDStatesModel::NoLed);
    EXPECT_EQ(cell(model, 4, 0), "");
    EXPECT_EQ(cell(model, 0, 4), "");
    // Nothing was written by looking.
    EXPECT_EQ(m_condition->childCount(TID_STATE), 0);
}

TEST_F(LedStatesTest, RowsFollowTheSetsRuleLedsInTheirOrder)
{
    LEDStatesModel& model = states();
    const DisplayLEDs& set = leds();
    ASSERT_EQ(static_cast<std::size_t>(model.rowCount()), set.rule_editable.size());
    // Left LEDs first: row 0 is LED 15, and LED 0 sits on row 3.
    EXPECT_EQ(model.ledIndexOfRow(0), 15);
    EXPECT_EQ(model.rowHeaderText(0, kelm::ModelIndex::invalid()).toUtf8(), "L1");
    EXPECT_EQ(model.rowOfLed(0), 3);
    EXPECT_EQ(model.rowOfLed(21), -1);

    DisplayLEDs none = set;
    none.rule_editable.clear();
    EXPECT_EQ(states(none).rowCount(), 0);
}

TEST_F(LedStatesTest, CellsNameTheStoredValues)
{
    const kelm::RCPtr<SetupItem> in = edit([&] { return output("Throttle"); });
    storeState(0, 1, 3);
    edit([&] {
        state(0)->insertValueT(VID_MILLISECS, std::uint16_t{250});
        state(0)->setReference(LEDStatesModel::ChannelReference, VID_NAME, *in);
    });
    LEDStatesModel& model = states();
    const int row = model.rowOfLed(0);
    EXPECT_EQ(cell(model, row, 0), "Red");
    EXPECT_EQ(cell(model, row, 1), "Throttle");
    EXPECT_EQ(cell(model, row, 2), "Blue");
    EXPECT_EQ(cell(model, row, 3), "250");
    EXPECT_EQ(model.cellColour(kelm::ModelIndex(row, 0)), std::make_pair(true, PackedRed));

    // A colour no list holds: no name, a black swatch.
    edit([&] { state(0)->insertValueT(VID_FILL_COLOUR, std::uint16_t{99}); });
    EXPECT_EQ(cell(model, row, 0), "");
    EXPECT_EQ(model.cellColour(kelm::ModelIndex(row, 0)), std::make_pair(true, Black));

    // A condition taken out of the setup shows nothing and finds no state.
    edit([&] { m_condition->removeFromParent(); });
    // The rate cell turns empty and not "Off": a condition outside the setup is told apart from
    // one that merely has no state. findOrCreateStateItem makes nothing there either.
    EXPECT_EQ(cell(model, row, 1), "");
    EXPECT_EQ(cell(model, row, 3), "");
    EXPECT_FALSE(model.stateItem(0));
    EXPECT_FALSE(model.findOrCreateStateItem(0));
}

// ---- states and their steps ----

TEST_F(LedStatesTest, AStateIsMadeOnceAsItsOwnStepOrInsideTheOpenOne)
{
    LEDStatesModel& model = states();
    // Cleared after the model is built, so steps from the fixture and from opening the model are
    // not counted.
    m_history.clearUndo();
    const kelm::RCPtr<SetupItem> made = model.findOrCreateStateItem(2);
    ASSERT_TRUE(made);
    EXPECT_THAT(steps(), ElementsAre("Define LED S3"));
    std::vector<std::uint16_t> values;
    made->valueIds(values);
    // A new state holds only its LED index and colour 0. Flash colour and rate stay absent until
    // set, and the model reads absent values as off.
    EXPECT_THAT(values, testing::UnorderedElementsAre(VID_IDNUM, VID_FILL_COLOUR));
    EXPECT_EQ(value(2, VID_FILL_COLOUR), 0);
    EXPECT_EQ(model.findOrCreateStateItem(2).get(), made.get());
    EXPECT_EQ(model.stateItem(2).get(), made.get());
    EXPECT_EQ(steps().size(), 1u);
    EXPECT_FALSE(model.findOrCreateStateItem(LEDStatesModel::NoLed));

    // Inside an open step the new state joins it: "fixture" is the step that edit opens, and no
    // "Define LED" step appears for LED 3.
    edit([&] { model.findOrCreateStateItem(3); });
    EXPECT_THAT(steps(), ElementsAre("Define LED S3", "fixture"));
}

TEST_F(LedStatesTest, SettingAChannelMakesTheStateFirstInTheSameStep)
{
    const kelm::RCPtr<SetupItem> in = edit([&] { return output("Throttle"); });
    LEDStatesModel& model = states();
    const int row = model.rowOfLed(4);
    m_history.clearUndo();

    // The setter needs a state to hold the reference, so it makes one first. Both changes land in
    // the step named after the channel; were the state its own step, "Define LED" would show up in
    // the list and undo would take one more call.
    property(model, row, "channel")->setValueText(L"Throttle");
    ASSERT_TRUE(state(4));
    EXPECT_EQ(value(4, VID_FILL_COLOUR), 0);
    EXPECT_EQ(state(4)->getReference(LEDStatesModel::ChannelReference).get(), in.get());
    EXPECT_THAT(steps(), ElementsAre("Set Channel to Throttle"));
    EXPECT_EQ(property(model, row, "channel")->valueText().toUtf8(), "Throttle");

    // Empty text takes the reference away but leaves the state. That is a second step, so the
    // first undo brings the channel back and the second removes reference and state together.
    property(model, row, "channel")->setValueText(L"");
    EXPECT_FALSE(state(4)->getReference(LEDStatesModel::ChannelReference));
    m_history.undo();
    m_history.undo();
    EXPECT_FALSE(state(4));
}

TEST_F(LedStatesTest, RowPropertiesComeInTheirOrderAndWriteThroughTheirSetters)
{
    LEDStatesModel& model = states();
    const int row = model.rowOfLed(1);
    kelm::PropertyModel* properties = model.propertyModelForRow(row);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(model.propertyModelForRow(row), properties);
    EXPECT_EQ(model.propertyModelForRow(model.rowCount()), nullptr);
    std::vector<std::string> keys;
    for (const kelm::RCPtr<kelm::PropertyNode>& node : properties->root().children)
        keys.push_back(node->property->name().toUtf8() + "/" + node->property->label().toUtf8());
    EXPECT_THAT(keys, ElementsAre("colour/Colour", "channel/Channel", "flash_colour/Flash Colour",
                                  "flash_rate/Flash Rate [ms]"));
    EXPECT_EQ(property(model, row, "channel")->description().toUtf8(), "Channel for Direct Drive colour");
    EXPECT_FALSE(model.createColourPropertyForRow(row, VID_MILLISECS));

    m_history.clearUndo();
    // Names are matched without regard to case, but the step text takes the list's own spelling:
    // "magenta" gives "Set Colour to Magenta" and is stored as 5.
    property(model, row, "colour")->setValueText(L"magenta");
    property(model, row, "flash_colour")->setValueText(L"Cyan");
    property(model, row, "flash_rate")->setValueText(L"250");
    EXPECT_EQ(value(1, VID_FILL_COLOUR), 5);
    EXPECT_EQ(value(1, VID_FLASH_COLOUR), 7);
    EXPECT_EQ(value(1, VID_MILLISECS), 250);
    EXPECT_THAT(steps(), ElementsAre("Set Colour to Magenta", "Set Flash Colour to Cyan", "Set Flash Rate [ms] to 250"));

    // The rate already stored, and an unknown colour name, write nothing.
    property(model, row, "flash_rate")->setValueText(L"250");
    property(model, row, "colour")->setValueText(L"Teal");
    EXPECT_EQ(steps().size(), 3u);
    EXPECT_EQ(property(model, row, "colour")->valueText().toUtf8(), "Magenta");
}

// ---- single-colour LEDs ----

TEST_F(LedStatesTest, ASingleColourLedOffersOffAndItsOneColour)
{
    LEDStatesModel& model = states();
    const int l1 = model.rowOfLed(15);
    // L1 can only show its own yellow, so its list has two entries. ON carries the value yellow
    // has in the display's list, not simply 1.
    const std::shared_ptr<LEDColourModel> list = model.colourModelForRow(l1);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->rowAt(0).name.toUtf8(), "OFF");
    EXPECT_EQ(list->rowAt(0).value, 0);
    EXPECT_EQ(list->rowAt(0).rgba, Black);
    EXPECT_EQ(list->rowAt(1).name.toUtf8(), "ON");
    // Yellow is value 6 of the display's list.
    EXPECT_EQ(list->rowAt(1).value, 6);
    EXPECT_EQ(list->rowAt(1).rgba, PackedYellow);
    // One list per hardware colour: R1 is yellow too, L2 red.
    EXPECT_EQ(model.colourModelForRow(model.rowOfLed(16)).get(), list.get());
    EXPECT_NE(model.colourModelForRow(model.rowOfLed(17)).get(), list.get());
    EXPECT_EQ(model.colourModelForRow(model.rowOfLed(17))->rowAt(1).value, 1);
    // A plain LED has the display's list.
    EXPECT_GT(model.colourModelForRow(model.rowOfLed(0))->rowCount(), 2);

    // Any colour but off becomes the one colour.
    kelm::Property* colour = property(model, l1, "colour");
    // 3 is blue in the display's list, but the setter turns a value other than off into the LED's
    // one colour, here 6. Zero passes through unchanged, so the LED can still be turned off.
    colour->setFromVariant(kelm::Variant(std::int32_t{3}));
    EXPECT_EQ(value(15, VID_FILL_COLOUR), 6);
    EXPECT_EQ(cell(model, l1, 0), "ON");
    colour->setFromVariant(kelm::Variant(std::int32_t{0}));
    EXPECT_EQ(value(15, VID_FILL_COLOUR), 0);
    property(model, l1, "flash_colour")->setValueText(L"ON");
    EXPECT_EQ(value(15, VID_FLASH_COLOUR), 6);
}

TEST_F(LedStatesTest, AHardwareColourTheDisplayListLacksIsOnAsValueOne)
{
    DisplayLEDs set = leds();
    // No entry of the display's list has this colour, so there is no value to borrow. Packed, it
    // reads 1E (30), 14 (20) and 0A (10) below the alpha, which gives 0xFF1E140A.
    set.items[15].colour = {10, 20, 30, 255};
    LEDStatesModel& model = states(set);
    const std::shared_ptr<LEDColourModel> list = model.colourModelForRow(model.rowOfLed(15));
    ASSERT_EQ(list->rowCount(), 2);
    // ON falls back to 1 although 1 is red in the display's list; only the swatch still shows the
    // hardware colour.
    EXPECT_EQ(list->rowAt(1).value, 1);
    EXPECT_EQ(list->rowAt(1).rgba, 0xFF1E140Au);
}

TEST_F(LedStatesTest, OpeningRewritesStrayColoursOfSingleColourLedsInOneUnnamedStep)
{
    storeState(15, 5, 3);   // L1, yellow: both become 6
    storeState(17, 1, 0);   // L2, red: already its colour, and off
    storeState(0, 5, 3);    // S1: any colour
    m_history.clearUndo();

    // The constructor does the rewriting, so the returned model is not needed. A flash colour of 0
    // means off and must survive, or LED 17 would gain a flash colour nobody chose.
    states();
    EXPECT_EQ(value(15, VID_FILL_COLOUR), 6);
    EXPECT_EQ(value(15, VID_FLASH_COLOUR), 6);
    EXPECT_EQ(value(17, VID_FILL_COLOUR), 1);
    EXPECT_EQ(value(17, VID_FLASH_COLOUR), 0);
    EXPECT_EQ(value(0, VID_FILL_COLOUR), 5);
    EXPECT_EQ(value(0, VID_FLASH_COLOUR), 3);
    // One step, named by nobody: the history shows what it holds.
    ASSERT_EQ(steps().size(), 1u);
    EXPECT_EQ(steps().front().find("Define LED"), std::string::npos);

    // Nothing left to rewrite: no further step.
    states();
    // The second model finds 6, 6, 1 and 0, all allowed for their LEDs, and must not leave an
    // empty step behind.
    EXPECT_EQ(steps().size(), 1u);
    m_history.undo();
    EXPECT_EQ(value(15, VID_FILL_COLOUR), 5);
}

// ---- following the setup ----

TEST_F(LedStatesTest, AChangeOfTheConditionRefreshesPropertiesAndResetsTheModel)
{
    storeState(0, 1, 0);
    LEDStatesModel& model = states();
    const int row = model.rowOfLed(0);
    kelm::Property* colour = property(model, row, "colour");
    PropertyHeard heard;
    colour->addChangeListener(&heard);
    int resets = 0;
    const kelm::SignalConnection connection = model.changed.connect([&resets] { ++resets; });

    edit([&] { state(0)->insertValueT(VID_FILL_COLOUR, std::uint16_t{2}); });
    // The counters are read only after pending node events are delivered. The checks ask for at
    // least one call because one edit may lead to several.
    m_model->flushNodeEvents();
    EXPECT_GE(heard.count, 1);
    EXPECT_GE(resets, 1);
    EXPECT_EQ(colour->valueText().toUtf8(), "Green");
    // The listener is local to the test, while the property belongs to the model held by the
    // fixture, which outlives it, so the listener has to be taken off here.
    colour->removeChangeListener(&heard);
}

// ---- archive ----

TEST_F(LedStatesTest, StatesAreWrittenAsLedElementsAndReadBackThroughTheirProperties)
{
    edit([&] { output("Throttle"); });
    LEDStatesModel& model = states();
    property(model, model.rowOfLed(0), "colour")->setValueText(L"Red");
    property(model, model.rowOfLed(0), "channel")->setValueText(L"Throttle");
    property(model, model.rowOfLed(0), "flash_colour")->setValueText(L"Blue");
    property(model, model.rowOfLed(0), "flash_rate")->setValueText(L"250");
    property(model, model.rowOfLed(15), "colour")->setValueText(L"ON");

    // In row order: L1 (LED 15) comes before S1 (LED 0).
    const std::string text = saved(model);
    // LED 15 only had its colour set, yet all four children are written, with defaults for the
    // rest: an empty channel, OFF and a rate of 0. LEDs without a state write no element.
    EXPECT_EQ(text, "<leds>"
                    "<led id=\"15\"><colour value=\"ON\"/><channel value=\"\"/><flash_colour value=\"OFF\"/>"
                    "<flash_rate value=\"0\"/></led>"
                    "<led id=\"0\"><colour value=\"Red\"/><channel value=\"Throttle\"/><flash_colour value=\"Blue\"/>"
                    "<flash_rate value=\"250\"/></led>"
                    "</leds>");

    // The states removed, then read back: one state per element, each value set (and undone)
    // through its property.
    edit([&] { m_condition->childGroup(TID_STATE, true)->removeAll(); });
    ASSERT_EQ(m_condition->childCount(TID_STATE), 0);
    m_history.clearUndo();
    {
        // Without this outer scope, each setter called by the load would leave a step of its own.
        // With it they join one step, which a single undo then reverses.
        const kelm::SetupUndoScope scope(*m_model, kelm::String(L"Load states"));
        load(model, text);
    }
    EXPECT_EQ(m_condition->childCount(TID_STATE), 2);
    EXPECT_EQ(value(0, VID_FILL_COLOUR), 1);
    EXPECT_EQ(value(0, VID_FLASH_COLOUR), 3);
    EXPECT_EQ(value(0, VID_MILLISECS), 250);
    EXPECT_EQ(nameOf(state(0)->getReference(LEDStatesModel::ChannelReference)), "Throttle");
    EXPECT_EQ(value(15, VID_FILL_COLOUR), 6);
    EXPECT_EQ(saved(model), text);
    EXPECT_THAT(steps(), ElementsAre("Load states"));
    m_history.undo();
    EXPECT_EQ(m_condition->childCount(TID_STATE), 0);

    // Into another condition of its own.
    m_condition = newCondition();
    // This call destroys the earlier model, so the reference named model must not be used from
    // here on.
    LEDStatesModel& other = states();
    load(other, text);
    EXPECT_EQ(saved(other), text);
}

TEST_F(LedStatesTest, ElementsOfAnyIdMakeOnlyTheStatesTheyName)
{
    LEDStatesModel& model = states();
    load(model, "<leds>"
                "<led id=\"999\"><colour value=\"Red\"/></led>"     // no LED of the set: state, no values
                "<led id=\"70000\"><colour value=\"Red\"/></led>"   // no LED index at all
                "<led id=\"65535\"/>"                               // the index of no LED
                "<led><colour value=\"Green\"/></led>"              // no id: LED 0
                "<led id=\"0x1\"><colour value=\"nonsense\"/><flash_colour value=\"blue\"/></led>"
                "<led id=\"1\"><flash_rate value=\"80\"/></led>"    // the same LED again
                "<other id=\"2\"/>"
                "</leds>");
    // The three are LEDs 999, 0 and 1. The ids 70000 and 65535 make none, and the second element
    // for LED 1 reuses the state made by the first.
    EXPECT_EQ(m_condition->childCount(TID_STATE), 3);
    EXPECT_EQ(value(999, VID_FILL_COLOUR), 0);
    std::vector<std::uint16_t> values;
    state(999)->valueIds(values);
    // Just the index and the default colour 0: LED 999 has no row and hence no properties through
    // which "Red" could be set.
    EXPECT_EQ(values.size(), 2u);
    // 70000 cut to 16 bits would be 4464. Looking there shows that the id was refused and not
    // wrapped onto another LED.
    EXPECT_EQ(value(70000 & 0xFFFF, VID_FILL_COLOUR), 0xDEAD);
    EXPECT_EQ(value(0, VID_FILL_COLOUR), 2);
    // The id "0x1" is read as hexadecimal. The unknown colour name leaves the default 0, while the
    // flash colour after it is still applied.
    EXPECT_EQ(value(1, VID_FILL_COLOUR), 0);
    EXPECT_EQ(value(1, VID_FLASH_COLOUR), 3);
    EXPECT_EQ(value(1, VID_MILLISECS), 80);
    EXPECT_EQ(value(2, VID_FILL_COLOUR), 0xDEAD);

    // An id that is no number is the archive's error.
    EXPECT_THROW(load(model, "<leds><led id=\"LED\"/></leds>"), kelm::Exception);
}

} // namespace
