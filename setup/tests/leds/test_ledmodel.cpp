// The per-LED model over the catalogue's LED displays: the grid's columns, texts and cell
// flags, every setter with its undo step and its refusals, brightness and flash rate, the
// references the channels are kept under, the shift-light source and calculation, and the
// row properties.
#include "leds/setup_ledmodel.h"

#include "leds/test_ledfixture.h"

#include "channels/setup_unifiedchannel.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "model/kelm_property.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::thrownMessage;

namespace {

// Serves as a stored brightness below. A NaN equals nothing, itself included, so tests that expect
// a missing limit ask std::isnan() rather than compare.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The cell and row helpers below read the model last made by leds(). open() puts another setup in
// place but leaves m_leds on the old one, so a test that opens a display has to call leds() before
// it uses text(), flags(), rowNamed() or propertyOf().
class LedModelTest : public LedFixture
{
protected:
    // TEST_F constructs the fixture without arguments, so a test starts on the nine shift lights
    // of the wheel unless it opens another display itself.
    explicit LedModelTest(std::uint16_t displayType = ledtest::TorvelWheel) : LedFixture(displayType) {}

    // The model over the current setup, made again by each call.
    LEDModel& leds()
    {
        // The new model is built first and the old one destroyed on assignment, so a reference
        // kept from an earlier leds() call dangles from here on.
        m_leds = std::make_unique<LEDModel>(setupPtr());
        return *m_leds;
    }
    // The model made last, or a first one when there is none yet. It does not notice a later
    // open().
    LEDModel& held()
    {
        if (!m_leds)
            leds();
        return *m_leds;
    }

    // Takes the model as a parameter, so it also works on one that is not held. The invalid index
    // is the parent of the top level, where the grid's columns are counted.
    std::vector<std::string> titles(const LEDModel& model)
    {
        std::vector<std::string> found;
        for (int column = 0; column < model.columnCount(kelm::ModelIndex::invalid()); ++column)
            found.push_back(model.columnTitle(column, kelm::ModelIndex::invalid()).toUtf8());
        return found;
    }

    // Row and column are positions in the held model. Column ids have to go through columnOf()
    // first.
    std::string text(int row, int column)
    {
        return held().displayText(kelm::ModelIndex(row, column), kelm::ValueRole::DisplayText).toUtf8();
    }
    int flags(int row, int column) { return held().flags(kelm::ModelIndex(row, column)); }
    // The position of the column of the id; -1 when the model has none.
    int columnOf(int id)
    {
        // Position and id differ by set: Colour is at position 2 on Vqt9 (LED, Channel, Colour)
        // but at 3 on the wheel, where Limit comes before it.
        for (int column = 0; column < held().columnCount(kelm::ModelIndex::invalid()); ++column) {
            if (held().traits().columnId(column) == id)
                return column;
        }
        return -1;
    }
    // Finds the row by the LED's short name, compared exactly; -1 when the grid does not show such
    // an LED.
    int rowNamed(const char* name)
    {
        for (int row = 0; row < held().rowCount(); ++row) {
            if (held().rowAt(row).name == kelm::String::fromUtf8(name))
                return row;
        }
        return -1;
    }
    // The name has to be in the grid, since a miss would pass row -1 on. The reference belongs to
    // the held model; tests that keep the LED across changes copy it instead.
    const DisplayLED& led(const char* name) { return held().rowAt(rowNamed(name)); }

    // An LED's colour sits in a group child of the gauge whose id is the LED's index, not its row.
    // The result is null once that child is removed.
    kelm::RCPtr<SetupItem> colourItem(const DisplayLED& led) { return ledGauge().childAt(TID_GROUP, led.index); }
    std::uint16_t storedColour(const DisplayLED& led)
    {
        // The fallback is a value no test stores, so a missing colour value can't be mistaken for
        // a stored 0, which is the colour of an LED that is off.
        return colourItem(led)->storedValueTP<std::uint16_t>(VID_FILL_COLOUR).value_or(0xBEEF);
    }
    // Writes past the model, so colours outside the list can be stored too. It leaves a history
    // step of its own, which is why tests clear the history afterwards when they check steps.
    void storeColour(const DisplayLED& led, std::uint16_t value)
    {
        edit([&] { colourItem(led)->insertValueT(VID_FILL_COLOUR, value); });
    }

    // The wheel's set with the shift lights cut to its first count.
    static DisplayLEDs wheelWithShiftLights(std::size_t count)
    {
        DisplayLEDs set = ledtest::catalogueLeds(ledtest::TorvelWheel);
        // Keeps the first entries in their order. The count should not exceed the nine of the
        // wheel: resize() would fill up with zeros, which name LED index 0 again.
        set.shift_lights.resize(count);
        return set;
    }

    // Gives an empty pointer when the row has no property model. The counted pointer keeps the
    // property alive on its own, even after the model is gone.
    kelm::RCPtr<kelm::Property> propertyOf(int row, const char* key)
    {
        kelm::PropertyModel* properties = held().propertiesFor(row);
        return properties ? kelm::RCPtr<kelm::Property>(properties->findProperty(kelm::String::fromUtf8(key)))
                          : kelm::RCPtr<kelm::Property>();
    }

    // As a member of the derived class it is destroyed before the base's setup, history and
    // companions, so the model goes before they do.
    std::unique_ptr<LEDModel> m_leds;
};

// ---- columns, rows and cells ----

struct ColumnCase
{
    std::uint16_t display;
    std::vector<std::string> titles;
    // The number of LEDs in the grid, which can differ from the number of LEDs in the set's table.
    std::size_t rows;
};

TEST_F(LedModelTest, ColumnsAndRowsFollowTheLedSet)
{
    // Limit appears for the sets with shift lights and Flash Channel for those with flash
    // channels. The last case has no LED gauge: its columns are still there, but no rows.
    const ColumnCase cases[] = {
        {ledtest::Monochrome, {"LED", "Limit"}, 8},
        {ledtest::Vqt9, {"LED", "Channel", "Colour"}, 8},
        {ledtest::TorvelWheel, {"LED", "Channel", "Limit", "Colour"}, 13},
        {ledtest::TorvelFrance, {"LED", "Channel", "Limit", "Colour"}, 24},
        {ledtest::Jft, {"LED", "Channel", "Limit", "Colour"}, 7},
        {ledtest::Px4_68, {"LED", "Channel", "Flash Channel", "Colour"}, 12},
        {ledtest::Qmb255, {"LED", "Channel", "Flash Channel", "Colour"}, 18},
        {ledtest::Qmb255Gt, {"LED", "Channel", "Flash Channel", "Colour"}, 23},
        {ledtest::Qmb095, {"LED", "Channel", "Colour"}, 0},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.display);
        open(c.display);
        const LEDModel& model = leds();
        EXPECT_EQ(titles(model), c.titles);
        EXPECT_EQ(static_cast<std::size_t>(model.rowCount()), c.rows);
        // The rows are the grid's LEDs in grid order, whatever the table order.
        const DisplayLEDs& set = model.leds();
        // The grid list holds indexes into the LED table, so row n has to show the LED whose index
        // is the list's entry n.
        for (std::size_t row = 0; row < c.rows; ++row)
            EXPECT_EQ(model.rowAt(static_cast<int>(row)).index, set.grid_editable[row]);
    }
}

TEST_F(LedModelTest, ShiftLightsHideTheFlashChannelsOfASetWithBoth)
{
    DisplayLEDs set = ledtest::catalogueLeds(ledtest::Px4_68);
    // This display has flash channels and no shift lights of its own. Adding four makes Limit take
    // the place of Flash Channel, so the model has one of the two columns and not both.
    set.shift_lights = {0, 1, 2, 3};
    open(ledtest::Px4_68, set);
    EXPECT_THAT(titles(leds()), ElementsAre("LED", "Channel", "Limit", "Colour"));
    EXPECT_EQ(columnOf(LEDModelTraits::ColumnFlashChannel), -1);
}

TEST_F(LedModelTest, WithoutASetupTheModelIsEmpty)
{
    // A null setup is a legal argument: counts are zero, the gauge is empty and brightness falls
    // back to 7 and 1, the same defaults a display without an LED gauge gives.
    const LEDModel model(nullptr);
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.ledGaugeItem());
    EXPECT_EQ(model.maxBrightness(), 7);
    EXPECT_EQ(model.minBrightness(), 1);
    EXPECT_FALSE(model.hasShiftLights());
}

TEST_F(LedModelTest, AGridIndexBeyondTheLedListEndsConstruction)
{
    DisplayLEDs set = ledtest::catalogueLeds(ledtest::Vqt9);
    // The set has eight LEDs, so index 200 points past its table. The rows are resolved in the
    // constructor, so a wrong set fails there and not at the first cell that is read.
    set.grid_editable.push_back(200);
    open(ledtest::Vqt9, set);
    EXPECT_THROW(LEDModel{setupPtr()}, std::out_of_range);
}

TEST_F(LedModelTest, ShadedCellsAreTheOnesThatCannotBeEdited)
{
    struct Case
    {
        std::uint16_t display;
        const char* led;
        // A column id, turned into a position by columnOf() for each display, since the same
        // column can stand at different places.
        int column;
        int flags;
    };
    const Case cases[] = {
        // A fixed hardware colour, and a plain LED beside it.
        {ledtest::Qmb255Gt, "L1", LEDModelTraits::ColumnColour, LEDModel::ShadedCell},
        {ledtest::Qmb255Gt, "S1", LEDModelTraits::ColumnColour, LEDModel::EditableCell},
        // No LED of the set has a flash channel of its own.
        {ledtest::Qmb255Gt, "S1", LEDModelTraits::ColumnFlashChannel, LEDModel::ShadedCell},
        {ledtest::Px4_68, "S1", LEDModelTraits::ColumnFlashChannel, LEDModel::ShadedCell},
        {ledtest::Px4_68, "S1", LEDModelTraits::ColumnChannel, LEDModel::EditableCell},
        // Driven LEDs: channels and colours are the hardware's, the flash bits too.
        {ledtest::Qmb255, "S1", LEDModelTraits::ColumnChannel, LEDModel::ShadedCell},
        {ledtest::Qmb255, "S1", LEDModelTraits::ColumnColour, LEDModel::ShadedCell},
        {ledtest::Qmb255, "S1", LEDModelTraits::ColumnFlashChannel, LEDModel::ShadedCell},
        {ledtest::TorvelWheel, "C1", LEDModelTraits::ColumnLimit, LEDModel::EditableCell},
        {ledtest::TorvelWheel, "C1", LEDModelTraits::ColumnLed, LEDModel::EditableCell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + " " + c.led + " " + std::to_string(c.column));
        open(c.display);
        // Makes the held model follow the display just opened. Without it the row and column
        // lookups would still answer for the previous case.
        leds();
        EXPECT_EQ(flags(rowNamed(c.led), columnOf(c.column)), c.flags);
    }

    // An LED that has a flash channel, on a set whose channels can be chosen.
    DisplayLEDs set = ledtest::catalogueLeds(ledtest::Px4_68);
    // Bit 0 of kind gives the first LED a flash channel of its own. S2 stays as the catalogue has
    // it, which shows that the flag is judged per LED and not for the whole set.
    set.items[0].kind |= 1u;
    open(ledtest::Px4_68, set);
    leds();
    EXPECT_EQ(flags(rowNamed("S1"), columnOf(LEDModelTraits::ColumnFlashChannel)), LEDModel::EditableCell);
    EXPECT_EQ(flags(rowNamed("S2"), columnOf(LEDModelTraits::ColumnFlashChannel)), LEDModel::ShadedCell);
}

TEST_F(LedModelTest, CellTextsShowNamesAndLimits)
{
    // edit() hands back what the change returns, here the Speed channel. EngineSpeed is added as
    // well because it is the default source for the shift lights whose limits are set below.
    const kelm::RCPtr<SetupItem> speed = edit([&] {
        output("EngineSpeed");
        return output("Speed");
    });
    LEDModel& model = leds();
    const DisplayLED& c1 = led("C1");
    const int row = rowNamed("C1");
    // Written straight to the gauge, so the cell text is checked against the stored reference and
    // does not depend on setChannel().
    edit([&] { ledGauge().setReference(c1.channel_slot, VID_NAME, *speed); });
    storeColour(c1, 4);

    EXPECT_EQ(text(row, columnOf(LEDModelTraits::ColumnLed)), "C1");
    // The same cell has two texts: the short name for display and the long one for the edit role.
    EXPECT_EQ(model.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::EditText).toUtf8(), "Central LED 1");
    EXPECT_EQ(text(row, columnOf(LEDModelTraits::ColumnChannel)), "Speed");
    EXPECT_EQ(text(row, columnOf(LEDModelTraits::ColumnColour)), "Orange");
    // No limit yet: the cell is empty.
    EXPECT_EQ(text(row, columnOf(LEDModelTraits::ColumnLimit)), "");
    // A colour the list does not hold has no name.
    storeColour(c1, 77);
    EXPECT_EQ(text(row, columnOf(LEDModelTraits::ColumnColour)), "");

    const struct
    {
        double limit;
        const char* text;
    } limits[] = {{8500.0, "8500"}, {12345.678, "12345.7"}, {0.5, "0.5"}, {1e7, "1e+07"}};
    // Limits are shown with six significant digits and no trailing zeros: 12345.678 becomes
    // 12345.7, and 1e7 needs eight digits, so it turns into 1e+07.
    for (const auto& l : limits) {
        SCOPED_TRACE(l.text);
        model.setShiftLightLimit(c1.index, l.limit);
        EXPECT_EQ(text(row, columnOf(LEDModelTraits::ColumnLimit)), l.text);
    }
}

// ---- setters and their undo steps ----

TEST_F(LedModelTest, EachSetterIsOneNamedStepAndJoinsAnOpenOne)
{
    open(ledtest::Px4_68);
    const kelm::RCPtr<SetupItem> in = edit([&] { return output("In"); });
    LEDModel& model = leds();
    // A copy, so the LED stays valid whatever happens to the model's rows.
    const DisplayLED s1 = led("S1");
    // Drops the step that created the channel, so the list below starts with the first setter.
    m_history.clearUndo();

    model.setChannel(s1, channel(in));
    // The flash cell of S1 is shaded on this display, yet the setter takes the channel. Shading
    // governs the grid's cell; the setter has its own conditions for refusing.
    model.setFlashChannel(s1, channel(in));
    model.setColour(s1, 2);
    model.setFlashRate(250);
    model.setMaxBrightness(200);
    model.setMinBrightness(3);
    EXPECT_THAT(steps(), ElementsAre("Set LED S1 channel", "Set LED S1 flash channel", "Set LED S1 colour",
                                       "Set LED gauge flash rate", "Adjust Max LED brightness",
                                       "Adjust Min LED brightness"));

    // Inside a page's own step the edits join it.
    edit([&] {
        // With a step already open, the setters add to it instead of starting their own: six steps
        // before and one named by the fixture make seven, not eight.
        model.setColour(s1, 3);
        model.setMaxBrightness(100);
    });
    EXPECT_EQ(steps().size(), 7u);
    EXPECT_EQ(steps().back(), "fixture");
    // A value the store holds already is not written again: no step.
    model.setColour(s1, 3);
    // Colour 3 was stored inside the joined step, so setting it again leaves the count at seven.
    EXPECT_EQ(steps().size(), 7u);
}

TEST_F(LedModelTest, RefusedEditsLeaveNoUndoStep)
{
    struct Case
    {
        const char* what;
        std::uint16_t display;
        const char* led;
        // One signature for all setters under test; a case ignores the arguments its setter does
        // not take.
        std::function<void(LEDModel&, const DisplayLED&, const kelm::GuardedPtr<Channel>&)> edit;
    };
    const Case cases[] = {
        {"flash channel without a base", ledtest::Vqt9, "2",
         [](LEDModel& m, const DisplayLED& l, const kelm::GuardedPtr<Channel>& c) { m.setFlashChannel(l, c); }},
        {"flash rate without its value id", ledtest::Vqt9, "2",
         [](LEDModel& m, const DisplayLED&, const kelm::GuardedPtr<Channel>&) { m.setFlashRate(100); }},
        {"channel of driven LEDs", ledtest::Qmb255, "S1",
         [](LEDModel& m, const DisplayLED& l, const kelm::GuardedPtr<Channel>& c) { m.setChannel(l, c); }},
        {"flash channel of driven LEDs", ledtest::Qmb255, "S1",
         [](LEDModel& m, const DisplayLED& l, const kelm::GuardedPtr<Channel>& c) { m.setFlashChannel(l, c); }},
        {"colour of driven LEDs", ledtest::Qmb255, "S1",
         [](LEDModel& m, const DisplayLED& l, const kelm::GuardedPtr<Channel>&) { m.setColour(l, 2); }},
        {"fixed hardware colour", ledtest::Qmb255Gt, "L1",
         [](LEDModel& m, const DisplayLED& l, const kelm::GuardedPtr<Channel>&) { m.setColour(l, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.display);
        // A real channel is passed, so a refusal can't come from an empty argument.
        const kelm::RCPtr<SetupItem> in = edit([&] { return output("In"); });
        LEDModel& model = leds();
        m_history.clearUndo();
        // The saved bytes are compared besides the steps: a write that bypassed the history would
        // leave the step list empty but still change the session.
        const std::vector<std::uint8_t> before = setuptest::memorySave(model.setup()->session().handle());
        c.edit(model, led(c.led), channel(in));
        EXPECT_THAT(steps(), IsEmpty());
        EXPECT_EQ(setuptest::memorySave(model.setup()->session().handle()), before);
    }
}

TEST_F(LedModelTest, WithoutTheLedGaugeReadsGiveDefaultsAndWritesNothing)
{
    open(ledtest::Qmb095);
    // A const view of the held model. The writes below go through held(), which is the same
    // object.
    const LEDModel& model = leds();
    EXPECT_FALSE(model.ledGaugeItem());
    EXPECT_EQ(model.maxBrightness(), 7);
    EXPECT_EQ(model.minBrightness(), 1);
    EXPECT_EQ(model.flashRate(), 0);
    m_history.clearUndo();
    // There is no gauge to take the value, so the setters return without an error and without an
    // empty step.
    held().setMaxBrightness(100);
    held().setMinBrightness(2);
    EXPECT_THAT(steps(), IsEmpty());
}

TEST_F(LedModelTest, BrightnessIsTheStoredValueTruncatedIntoAByte)
{
    LEDModel& model = leds();
    model.setMaxBrightness(200);
    // The model reads brightness as a byte but stores it as a double, which is why the store can
    // hold the odd values tried below.
    EXPECT_EQ(ledGauge().storedValueTP<double>(VID_MAX), 200.0);
    EXPECT_EQ(model.maxBrightness(), 200);
    model.setMinBrightness(0);
    EXPECT_EQ(ledGauge().storedValueTP<double>(VID_MIN), 0.0);

    const struct
    {
        double stored;
        int read;
    } cases[] = {{7.9, 7}, {0.99, 0}, {255.0, 255}, {300.0, 255}, {-3.0, 0}, {NaN, 0}};
    // The cases are inserted past the setter. The fraction is cut, not rounded (7.9 gives 7, 0.99
    // gives 0), and what does not fit is held to the byte's range: 300 gives 255, -3 gives 0. NaN
    // reads as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        edit([&] { ledGauge().insertValueT(VID_MAX, c.stored); });
        EXPECT_EQ(model.maxBrightness(), c.read);
    }
    edit([&] { ledGauge().deleteValue(VID_MIN); });
    // A gauge without the value reads 0. The default of 1 applies when the gauge itself is
    // missing.
    EXPECT_EQ(model.minBrightness(), 0);
}

TEST_F(LedModelTest, TheFlashRateIsWrittenInTheWidthOfItsValueId)
{
    open(ledtest::Px4_68);
    LEDModel& model = leds();
    EXPECT_TRUE(model.hasFlashRate());
    // A new setup's LED gauge flashes at the set's default rate.
    EXPECT_EQ(model.flashRate(), 500);
    model.setFlashRate(250);
    // The typed read has to match the width of the value id, so this also checks that the rate was
    // written as 16 bits.
    EXPECT_EQ(ledGauge().storedValueTP<std::uint16_t>(VID_MILLISECS), 250);
    EXPECT_EQ(model.flashRate(), 250);

    open(ledtest::Vqt9);
    // leds() replaces the model, so the reference taken above is dead from here and held() is used
    // instead.
    EXPECT_FALSE(leds().hasFlashRate());
    EXPECT_EQ(held().flashRate(), 0);
}

TEST_F(LedModelTest, ChannelsAreKeptUnderTheLedsReferenceIds)
{
    open(ledtest::Px4_68);
    const kelm::RCPtr<SetupItem> in = edit([&] { return output("In"); });
    LEDModel& model = leds();
    // S5 has no reference id of its own: index 4, reference 5; its flash channel 1000 + 4.
    const DisplayLED s5 = led("S5");
    ASSERT_EQ(s5.channel_slot, 0);
    ASSERT_EQ(s5.index, 4);

    // One channel is passed as it is and the other as its unified channel. Both end up as a
    // reference to the same setup item.
    model.setChannel(s5, channel(in));
    model.setFlashChannel(s5, unified(in));
    EXPECT_EQ(ledGauge().getReference(5).get(), in.get());
    EXPECT_EQ(ledGauge().getReference(1004).get(), in.get());
    // Read back as the unified channel, the one the pickers list.
    EXPECT_EQ(model.channel(s5).get(), unified(in).get());
    EXPECT_EQ(model.flashChannel(s5).get(), unified(in).get());
    EXPECT_EQ(text(rowNamed("S5"), columnOf(LEDModelTraits::ColumnChannel)), "In");
    EXPECT_EQ(text(rowNamed("S5"), columnOf(LEDModelTraits::ColumnFlashChannel)), "In");

    // An empty channel removes the reference instead of storing an empty one.
    model.setChannel(s5, {});
    model.setFlashChannel(s5, {});
    EXPECT_FALSE(ledGauge().getReference(5));
    EXPECT_FALSE(ledGauge().getReference(1004));
    EXPECT_FALSE(model.channel(s5));
}

TEST_F(LedModelTest, AColourGoesIntoTheLedsOwnGroupChild)
{
    LEDModel& model = leds();
    // Copied, because the LED is used after the setup has changed.
    const DisplayLED c3 = led("C3");
    model.setColour(c3, 6);
    EXPECT_EQ(storedColour(c3), 6);
    EXPECT_EQ(model.colour(c3), 6);
    EXPECT_EQ(model.colourName(c3).toUtf8(), "Yellow");
    // The neighbours keep theirs.
    EXPECT_EQ(storedColour(led("C2")), 0);
    EXPECT_EQ(storedColour(led("C4")), 0);

    // Without its group child the LED has colour 0 and takes none.
    const DisplayLED last = held().rowAt(held().rowCount() - 1);
    // A colour other than 0 is stored first, so the 0 read after the removal comes from the
    // missing child and not from a value that was 0 already.
    storeColour(last, 4);
    edit([&] { colourItem(last)->removeFromParent(); });
    ASSERT_FALSE(colourItem(last));
    EXPECT_EQ(model.colour(last), 0);
    EXPECT_EQ(model.colourName(last).toUtf8(), "OFF");
    m_history.clearUndo();
    model.setColour(last, 2);
    EXPECT_THAT(steps(), IsEmpty());
}

TEST_F(LedModelTest, AColourValueIdOfAnotherWidthRaisesTheTypedValueError)
{
    DisplayLEDs set = ledtest::catalogueLeds(ledtest::Vqt9);
    // VID_MAX is eight bytes wide while the model handles colours as 16 bits, so both the typed
    // read and the typed write have to throw instead of converting.
    set.colour_vid = VID_MAX;
    open(ledtest::Vqt9, set);
    LEDModel& model = leds();
    const DisplayLED first = held().rowAt(0);
    EXPECT_EQ(thrownMessage([&] { model.colour(first); }), kelm::String(L"ValueInterface::getValueTP: incorrect sizeof"));
    EXPECT_EQ(thrownMessage([&] { model.setColour(first, 1); }),
              kelm::String(L"ValueInterface::insertValueT: incorrect sizeof"));
}

TEST_F(LedModelTest, TheLedGaugeIsFoundAgainAfterUndoBroughtItBack)
{
    LEDModel& model = leds();
    const DisplayLED c1 = led("C1");
    model.setColour(c1, 3);
    ASSERT_TRUE(model.ledGaugeItem());
    // The model is kept over the removal and the undo on purpose: it has to look the gauge up
    // again, as a cached pointer would still refer to the detached item.
    edit([&] { model.ledGaugeItem()->removeFromParent(); });
    EXPECT_FALSE(model.ledGaugeItem());
    EXPECT_EQ(model.colour(c1), 0);
    EXPECT_FALSE(ledSetup().ledGauge());
    m_history.undo();
    ASSERT_TRUE(model.ledGaugeItem());
    EXPECT_TRUE(model.ledGaugeItem()->isAttached());
    // Model and companion have to agree on one item, or colours and shift-light alarms would go to
    // different gauges.
    EXPECT_EQ(model.ledGaugeItem().get(), ledSetup().ledGauge().get());
    EXPECT_EQ(model.colour(c1), 3);

    // The shift lights reach the gauge that came back.
    const kelm::RCPtr<SetupItem> rpm = edit([&] { return output("EngineSpeed"); });
    model.setShiftLightSource(channel(rpm));
    model.setShiftLightLimit(c1.index, 7000.0);
    EXPECT_EQ(model.shiftLightLimit(c1.index), 7000.0);
    EXPECT_TRUE(ledGauge().getReference(c1.channel_slot));
}

// ---- shift lights ----

TEST_F(LedModelTest, ADisplayWithoutShiftLightsCalculatesNothing)
{
    open(ledtest::Vqt9);
    // The default source exists, so it is the lack of shift lights, and not of a source, that
    // stops the calculation.
    edit([&] { output("EngineSpeed"); });
    LEDModel& model = leds();
    EXPECT_FALSE(model.hasShiftLights());
    EXPECT_FALSE(model.canSetUpShiftLights());
    m_history.clearUndo();
    const std::vector<std::uint8_t> before = setuptest::memorySave(model.setup()->session().handle());
    model.calculateShiftLights(8000.0, 100.0);
    EXPECT_THAT(steps(), IsEmpty());
    EXPECT_EQ(setuptest::memorySave(model.setup()->session().handle()), before);
}

TEST_F(LedModelTest, LimitsStepFromTheStartAndAColouredLedKeepsItsColour)
{
    open(ledtest::TorvelWheel, wheelWithShiftLights(5));
    const kelm::RCPtr<SetupItem> rpm = edit([&] { return output("EngineSpeed"); });
    LEDModel& model = leds();
    ASSERT_TRUE(model.hasShiftLights());
    EXPECT_TRUE(model.canSetUpShiftLights());
    EXPECT_EQ(model.shiftLightSource().get(), rpm.get());
    const std::vector<std::uint8_t>& order = model.leds().shift_lights;
    // The entries of the order are indexes into the LED table, so the third shift light is
    // items[order[2]] and not items[2].
    const DisplayLED& third = model.leds().items[order[2]];
    storeColour(third, 5);
    // Removes the steps that added the channel and the colour, so the calculation has to show up
    // as exactly one.
    m_history.clearUndo();

    model.calculateShiftLights(8000.0, 100.0);
    EXPECT_THAT(steps(), ElementsAre("Calculate shift lights"));
    std::vector<double> limits;
    std::vector<std::string> texts;
    for (const std::uint8_t index : order) {
        limits.push_back(model.shiftLightLimit(index));
        texts.push_back(text(rowNamed(model.leds().items[index].name.toUtf8().c_str()),
                             columnOf(LEDModelTraits::ColumnLimit)));
        EXPECT_EQ(ledSetup().ledSource(index).get(), rpm.get());
    }
    // Each limit is the start plus its place times the increment: the third is 8000 + 2 * 100 =
    // 8200.
    EXPECT_THAT(limits, ElementsAre(8000.0, 8100.0, 8200.0, 8300.0, 8400.0));
    EXPECT_THAT(texts, ElementsAre("8000", "8100", "8200", "8300", "8400"));
    EXPECT_EQ(model.colour(third), 5);

    // One undo takes back limits and colours together.
    m_history.undo();
    // With its alarm undone a shift light has no limit, which reads as NaN and not as 0.
    EXPECT_TRUE(std::isnan(model.shiftLightLimit(order[0])));
    EXPECT_EQ(model.colour(model.leds().items[order[0]]), 0);
}

TEST_F(LedModelTest, UncolouredShiftLightsTakeTheirColourByTheirPlace)
{
    struct Case
    {
        std::size_t count;
        std::vector<std::uint16_t> before;
        std::vector<std::uint16_t> after;
    };
    // 0 is off, 9 the channel colour (both uncoloured); any other colour stays.
    const Case cases[] = {
        {1, {0}, {7}},
        {2, {0, 0}, {4, 7}},
        {3, {0, 0, 0}, {1, 4, 7}},
        {4, {0, 0, 0, 0}, {1, 4, 2, 7}},
        {5, {0, 0, 0, 0, 0}, {1, 1, 4, 2, 7}},
        {6, {0, 0, 0, 0, 0, 0}, {1, 1, 4, 4, 2, 7}},
        {4, {9, 5, 0, 9}, {1, 5, 2, 7}},
        {3, {8, 8, 9}, {8, 8, 7}},
        {6, {0, 3, 9, 1, 0, 6}, {1, 3, 4, 1, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        // A new setup for each case, so colours given by the previous calculation don't count as
        // already chosen.
        open(ledtest::TorvelWheel, wheelWithShiftLights(c.count));
        edit([&] { output("EngineSpeed"); });
        LEDModel& model = leds();
        const std::vector<std::uint8_t>& order = model.leds().shift_lights;
        for (std::size_t i = 0; i < c.count; ++i)
            storeColour(model.leds().items[order[i]], c.before[i]);
        model.calculateShiftLights(6000.0, 250.0);
        std::vector<std::uint16_t> colours;
        for (const std::uint8_t index : order)
            colours.push_back(model.colour(model.leds().items[index]));
        EXPECT_EQ(colours, c.after);
    }
}

TEST_F(LedModelTest, WithoutASourceTheCalculationRemovesTheAlarms)
{
    open(ledtest::Monochrome);
    const kelm::RCPtr<SetupItem> rpm = edit([&] { return output("EngineSpeed"); });
    leds().calculateShiftLights(5000.0, 250.0);
    ASSERT_EQ(held().shiftLightLimit(0), 5000.0);
    // Removes the source while the alarms calculated from it are still set.
    edit([&] { rpm->removeFromParent(); });
    // The held source is used as it is: a fresh model finds none.
    LEDModel& model = leds();
    ASSERT_FALSE(model.shiftLightSource());
    // Without a source the call is not ignored: the old limit of 5000 goes, and with it the
    // alarm's channel item, rather than staying as a limit on nothing.
    model.calculateShiftLights(6000.0, 100.0);
    EXPECT_TRUE(std::isnan(model.shiftLightLimit(0)));
    EXPECT_FALSE(model.setup()->findChannelItemByName("Auto_Shift_Light_1"));
}

TEST_F(LedModelTest, TheDefaultSourceIsEngineSpeedThenEngineSpaceSpeed)
{
    struct Case
    {
        std::vector<const char*> channels;
        const char* source;
    };
    // The name without a space wins whatever the order of creation. Names are matched exactly, so
    // another case or an underscore finds nothing.
    const Case cases[] = {
        {{}, nullptr},
        {{"Engine Speed"}, "Engine Speed"},
        {{"Engine Speed", "EngineSpeed"}, "EngineSpeed"},
        {{"EngineSpeed", "Engine Speed"}, "EngineSpeed"},
        {{"enginespeed", "Engine_Speed"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? c.source : "none");
        open(ledtest::Monochrome);
        edit([&] {
            for (const char* name : c.channels)
                output(name);
        });
        const kelm::RCPtr<SetupItem> source = leds().shiftLightSource();
        // No source and no expected name both turn into an empty string, so the first and last
        // cases go through the same comparison.
        EXPECT_EQ(source ? nameOf(source) : "", c.source ? c.source : "");
    }
}

TEST_F(LedModelTest, TheShiftLightsOwnSourceComesBeforeTheDefault)
{
    open(ledtest::Monochrome);
    const kelm::RCPtr<SetupItem> other = edit([&] {
        output("EngineSpeed");
        return output("Wheel Speed");
    });
    // EngineSpeed is present as well, so the model has to read the source from the existing alarms
    // before it falls back to the default name.
    edit([&] { ledSetup().setShiftLightThresholds(5000.0, 100.0, other); });
    EXPECT_EQ(leds().shiftLightSource().get(), other.get());
}

TEST_F(LedModelTest, SourceAndLimitsAreSetAsTheirOwnSteps)
{
    open(ledtest::Monochrome);
    const kelm::RCPtr<SetupItem> rpm = edit([&] { return output("EngineSpeed"); });
    const kelm::RCPtr<SetupItem> other = edit([&] { return output("Other"); });
    LEDModel& model = leds();
    model.calculateShiftLights(5000.0, 250.0);
    // The increment is not stored by itself but read from the limits: the second minus the first,
    // 5250 - 5000 = 250.
    EXPECT_EQ(model.shiftLightIncrement(), 250.0);
    m_history.clearUndo();

    model.setShiftLightSource(channel(other));
    EXPECT_EQ(model.shiftLightSource().get(), other.get());
    // Changing the source moves all shift lights to it and leaves their limits, as the increment
    // checked below still counts from 5000.
    for (const std::uint8_t index : model.leds().shift_lights)
        EXPECT_EQ(ledSetup().ledSource(index).get(), other.get());
    model.setShiftLightLimit(1, 5600.0);
    EXPECT_EQ(model.shiftLightLimit(1), 5600.0);
    // LED 0 keeps 5000 and LED 1 now has 5600, so the difference is 600. The later lights have no
    // part in it.
    EXPECT_EQ(model.shiftLightIncrement(), 600.0);
    EXPECT_THAT(steps(), ElementsAre("Set shift light source", "Set shift light limit"));

    // LED 1 without a limit: no increment.
    edit([&] { ledSetup().setShiftLightAlarm(model.leds().items[1], 0.0, nullptr); });
    EXPECT_TRUE(std::isnan(model.shiftLightIncrement()));
    static_cast<void>(rpm);
}

// ---- row properties ----

TEST_F(LedModelTest, EveryRowHasItsPropertiesUnderOneCategory)
{
    const kelm::RCPtr<SetupItem> in = edit([&] { return output("In"); });
    LEDModel& model = leds();
    const int row = rowNamed("C2");
    kelm::PropertyModel* properties = model.propertiesFor(row);
    ASSERT_NE(properties, nullptr);
    // The property model is made once per row and handed out again, so pointers taken from it stay
    // good between calls. A row past the end gives null.
    EXPECT_EQ(model.propertiesFor(row), properties);
    EXPECT_EQ(model.propertiesFor(model.rowCount()), nullptr);

    ASSERT_EQ(properties->root().children.size(), 1u);
    const kelm::PropertyNode& category = *properties->root().children[0];
    EXPECT_EQ(category.property->name().toUtf8(), "led_properties");
    EXPECT_EQ(category.property->label().toUtf8(), "LED Properties");
    std::vector<std::string> keys;
    std::vector<std::string> labels;
    for (const kelm::RCPtr<kelm::PropertyNode>& node : category.children) {
        keys.push_back(node->property->name().toUtf8());
        labels.push_back(node->property->label().toUtf8() + ": " + node->property->description().toUtf8());
    }
    // The keys follow the columns of the set: the wheel has shift lights, so there is a limit and
    // no flash_channel.
    EXPECT_THAT(keys, ElementsAre("led", "channel", "limit", "colour"));
    EXPECT_THAT(labels, ElementsAre("LED: LED identifier", "Channel: LED drive channel", "Limit: Limit",
                                    "Colour: LED colour"));

    const kelm::RCPtr<kelm::Property> led = propertyOf(row, "led");
    EXPECT_EQ(led->valueText().toUtf8(), "C2");
    EXPECT_FALSE(led->isEditable());

    // Each property writes through the model, as one step named after it.
    m_history.clearUndo();
    // The colour name is matched without regard to case, while the step is named with the list's
    // own spelling, Green.
    propertyOf(row, "colour")->setValueText(L"green");
    EXPECT_EQ(model.colour(model.rowAt(row)), 2);
    // The text is looked up as a channel name and stored as a reference to the item, under the
    // LED's channel slot.
    propertyOf(row, "channel")->setValueText(L"In");
    EXPECT_EQ(ledGauge().getReference(model.rowAt(row).channel_slot).get(), in.get());
    EXPECT_EQ(propertyOf(row, "channel")->valueText().toUtf8(), "In");
    EXPECT_THAT(steps(), ElementsAre("Set Colour to Green", "Set Channel to In"));
    // A name the colour list does not know changes nothing.
    propertyOf(row, "colour")->setValueText(L"Purple");
    EXPECT_EQ(model.colour(model.rowAt(row)), 2);
    EXPECT_EQ(steps().size(), 2u);
}

TEST_F(LedModelTest, PropertiesOfFixedThingsAreDisabled)
{
    open(ledtest::Qmb255Gt);
    leds();
    EXPECT_FALSE(propertyOf(rowNamed("L1"), "colour")->isEnabled());
    EXPECT_TRUE(propertyOf(rowNamed("S1"), "colour")->isEnabled());
    EXPECT_TRUE(propertyOf(rowNamed("S1"), "channel")->isEnabled());
    // The property is enabled although the grid shades the flash cell of this LED: the property
    // follows the set, whose channels can be chosen, and not the LED's own flash bit.
    EXPECT_TRUE(propertyOf(rowNamed("S1"), "flash_channel")->isEnabled());

    open(ledtest::Qmb255);
    leds();
    for (const char* key : {"channel", "flash_channel", "colour"})
        EXPECT_FALSE(propertyOf(rowNamed("S1"), key)->isEnabled()) << key;
}

TEST_F(LedModelTest, APropertyOutlivingItsModelIsDetached)
{
    leds();
    // The counted pointer keeps the property alive while the model it reads from is destroyed on
    // the next line.
    const kelm::RCPtr<kelm::Property> colour = propertyOf(0, "colour");
    m_leds.reset();
    EXPECT_TRUE(colour->isDetached());
    // On a detached property a write does nothing and does not throw, while a read has no value to
    // give and throws.
    colour->setValueText(L"Red");
    EXPECT_THROW(colour->valueText(), kelm::ObjectExpiredException);
}

} // namespace
