/*
 * Runs SetupDefaultsBuilder over a storage session and checks the items, values and references it
 * leaves below the setup item. Two passes are covered: createDefaultSetup lays down a new setup,
 * and ensureDefaults completes the one that is there. The fixture's createSetup runs both and
 * ensureSetup only the second, while storedSetup puts down a bare setup item for tests that start
 * from an opened store. The display definition is the input, so a test fills it before the pass
 * that reads it. Tests of stability compare the saved bytes before and after a further pass; the
 * others read items back by name, by number or in index order.
 */
#include "defaults/test_defaultsfixture.h"

#include "model/setup_setupmodel.h"

#include "storage_undoproxy.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

using namespace defaultstest;
using testing::ElementsAre;

namespace {

// Gives the pages in index order, not sorted by number, so callers can tell an appended page from
// one put back in its old place. A page without a 16-bit VID_IDNUM fails the expectation inside
// number() and is listed as 0.
std::vector<std::uint16_t> pageNumbers(OB5_Item setup)
{
    std::vector<std::uint16_t> numbers;
    for (std::int32_t i = 0; i < OB5_getItemCount(setup, TID_SCREEN_PAGES); ++i)
        numbers.push_back(number<std::uint16_t>(OB5_getItem(setup, TID_SCREEN_PAGES, i), VID_IDNUM));
    return numbers;
}

} // namespace

// The definition is filled in the constructor because both passes read it. Page 252 is expected
// only in tests on this fixture: PassOrderTest leaves hasNoCANScreen alone and its page list ends
// at 253.
class NewSetupTest : public DefaultsTest
{
protected:
    NewSetupTest()
    {
        display.hasNoCANScreen = true;
        // The label checks compare absolute positions such as 298, 225, so they hold for this
        // display size and have to be looked at again if it changes.
        display.width = 320;
        display.height = 240;
    }
};

TEST_F(NewSetupTest, PagesInOrderWithColoursFontAndLabels)
{
    createSetup();
    // The fixture sets nScreens to 3, which gives pages 0 to 3. The two special pages follow in
    // the order they are made, 253 before 252, and not in numeric order.
    EXPECT_THAT(pageNumbers(setup()), ElementsAre(0, 1, 2, 3, 253, 252));

    // Page 0 carries nothing of the decoration.
    EXPECT_THAT(Obsidia5::getValueList(page(0)), ElementsAre(VID_IDNUM));
    // Colours in their order, then the font.
    EXPECT_THAT(Obsidia5::getValueList(page(2)),
                ElementsAre(VID_IDNUM, VID_SCREEN_RGB, VID_BK_RGB, VID_LINE_RGB, VID_FILL_RGB, VID_TEXT_RGB,
                            VID_WARNING_RGB, VID_FONT, VID_FONT_POINT_SIZE));
    EXPECT_EQ(number<std::uint32_t>(page(2), VID_BK_RGB), 0x1F1D16u);
    EXPECT_EQ(number<std::uint32_t>(page(2), VID_FILL_RGB), 0x13B8FDu);
    EXPECT_EQ(number<std::uint32_t>(page(2), VID_WARNING_RGB), 0x0000FFu);
    EXPECT_EQ(Obsidia5::getUtf8(page(2), VID_FONT), "Arial");
    EXPECT_EQ(number<std::uint16_t>(page(2), VID_FONT_POINT_SIZE), 18);

    // The labels expected after both passes. Page 2 has no row here; its "2." label is checked
    // where that page is deleted and made again.
    struct Label
    {
        std::uint16_t page;
        const char* name;
        std::uint16_t x, y;
        std::uint32_t colour;
        const char* text;
        std::uint16_t points;
    } labels[] = {
        {1, "1.", 298, 225, 0xC0C0C0, "1.", 14},
        {3, "3.", 298, 225, 0xC0C0C0, "3.", 14},
        {253, "Splash", 10, 10, 0x0000FF, "Set the splash screen Duration property to a non-zero value to display", 18},
        {252, "No CAN", 40, 40, 0x0000FF, "NO CAN DATA RECEIVED", 36},
        {252, "No CAN 2", 40, 80, 0xC0C0C0, "Applies to monitored channels only", 36},
    };
    for (const Label& want : labels) {
        const OB5_Item label = OB5_findShallowUtf8(page(want.page), TID_GAUGE, VID_NAME, want.name);
        // A missing label ends the test here, since the reads below need an item to read from.
        ASSERT_NE(label, nullptr) << want.name;
        // The type given to number() is part of the check: the stored value must have exactly that
        // size, so a gauge kind written in 8 or 32 bits would fail even if it were 7.
        EXPECT_EQ(number<std::uint16_t>(label, VID_GAUGE), 7) << want.name;
        EXPECT_EQ(number<std::uint16_t>(label, VID_POSX), want.x) << want.name;
        EXPECT_EQ(number<std::uint16_t>(label, VID_POSY), want.y) << want.name;
        EXPECT_EQ(number<std::uint32_t>(label, VID_TEXT_RGB), want.colour) << want.name;
        EXPECT_EQ(Obsidia5::getUtf8(label, VID_VARSTR), want.text) << want.name;
        EXPECT_EQ(number<std::uint8_t>(label, VID_DIRECTION), 0) << want.name;
        EXPECT_EQ(Obsidia5::getUtf8(label, VID_FONT), "Arial") << want.name;
        EXPECT_EQ(number<std::uint16_t>(label, VID_FONT_POINT_SIZE), want.points) << want.name;
    }
    // A search by name stops at one match and would not notice a second label. The counts show
    // that the ensure pass, which runs after the create pass, did not add its own copies.
    EXPECT_EQ(OB5_getItemCount(page(3), TID_GAUGE), 1);
    EXPECT_EQ(OB5_getItemCount(page(252), TID_GAUGE), 2);
}

TEST_F(NewSetupTest, OneEventManagerWithItsOutputAndGauge)
{
    createSetup();
    EXPECT_EQ(OB5_getItemCount(setup(), TID_EVENT_MGR), 1);
    // Both passes deal with the event manager's output, so a count of one shows that the second
    // pass found what the first had made.
    EXPECT_EQ(countNamed(setup(), TID_OUTPUT, "EVENT MGR"), 1);
    const OB5_Item manager = output("EVENT MGR");
    EXPECT_EQ(number<std::uint16_t>(manager, VID_IDNUM), 1);
    EXPECT_EQ(number<std::uint32_t>(manager, VID_EXT_CAN_CODE), 6145u);
    EXPECT_EQ(number<std::uint8_t>(manager, VID_PREDEFINED), 1);
    // On an output, reference 65 leads to its conversion, here the event manager item itself, and
    // reference 1 to its source. On a gauge, reference 1 leads to the output shown.
    EXPECT_EQ(OB5_getReference(manager, 65), OB5_getItem(setup(), TID_EVENT_MGR, 0));

    // The create pass names the gauge "EVENTMGR"; the ensure pass renames it after its output.
    EXPECT_THAT(childNames(page(0), TID_GAUGE), ElementsAre("EVENT MGR"));
    const OB5_Item gauge = OB5_getItem(page(0), TID_GAUGE, 0);
    EXPECT_EQ(number<std::uint16_t>(gauge, VID_GAUGE), 10);
    EXPECT_EQ(OB5_getReference(gauge, 1), manager);

    // Auxiliary items the display supports, each once and predefined.
    for (const std::uint16_t typeId : {TID_INTEGRATOR, TID_IF_SENSOR, TID_CASE, TID_HISTORY_STRING, TID_TOGGLE_SSR,
                                       TID_VALUE_OUT_OF_RANGE, TID_COLOUR_GRADIENT}) {
        // The count is asserted before index 0 is read, so a type that was not made ends the test
        // with its id.
        ASSERT_EQ(OB5_getItemCount(setup(), typeId), 1) << typeId;
        EXPECT_EQ(number<std::uint8_t>(OB5_getItem(setup(), typeId, 0), VID_PREDEFINED), 1) << typeId;
    }
    EXPECT_EQ(number<std::uint16_t>(OB5_getItem(setup(), TID_INTEGRATOR, 0), VID_OUTPUT), 1);
    EXPECT_EQ(number<std::uint16_t>(setup(), VID_DISPLAY_TYPE), 25);
    // Items made for the first time are not reported; a message is expected only where a later
    // pass changes a scaling that was already stored.
    EXPECT_TRUE(checks.infos().empty());
}

TEST_F(NewSetupTest, WithoutPageLabelsPagesKeepColoursAndFont)
{
    // The fixture's createSetup offers no way to reach the builder between its construction and
    // its passes, so one is built by hand. The same builder runs both passes, which keeps the
    // setting in force for the ensure pass too; an ensure pass without it could put the labels
    // back.
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    builder.setNoPageLabels(true);
    builder.createDefaultSetup();
    builder.ensureDefaults();
    // Page 0 is left out because it carries no colours or font and holds the event manager's
    // gauge. Pages 253 and 252 are in the list, so their message texts count as labels and are
    // dropped as well.
    for (const std::uint16_t number : {1, 2, 3, 253, 252}) {
        EXPECT_EQ(OB5_getItemCount(page(number), TID_GAUGE), 0) << number;
        EXPECT_NE(OB5_valueHandle(page(number), VID_SCREEN_RGB), nullptr) << number;
        EXPECT_EQ(Obsidia5::getUtf8(page(number), VID_FONT), "Arial") << number;
    }
}

TEST_F(NewSetupTest, LoggingDisplaysGetTheLoggerGaugeOnce)
{
    display.hasLogging = true;
    createSetup();
    // The third pass over the setup, after the create and ensure passes of createSetup. The gauge
    // must still be there once.
    ensureSetup();
    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "LOGGER"), 1);
    const OB5_Item logger = OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, "LOGGER");
    EXPECT_EQ(number<std::uint16_t>(logger, VID_GAUGE), 21);
}

TEST_F(NewSetupTest, OpenedSetupGetsMissingPagesOnly)
{
    createSetup();
    const OB5_Item second = page(2);
    ASSERT_EQ(OB5_deleteItem(second), OB5_OK);
    // A user's change to an existing page stays.
    setNumber(page(1), VID_BK_RGB, std::uint32_t{0x123456});
    ensureSetup();
    // The missing page is appended, so 2 stands last and the pages that were kept do not move.
    EXPECT_THAT(pageNumbers(setup()), ElementsAre(0, 1, 3, 253, 252, 2));
    EXPECT_EQ(number<std::uint32_t>(page(1), VID_BK_RGB), 0x123456u);
    EXPECT_THAT(childNames(page(2), TID_GAUGE), ElementsAre("2."));
}

TEST_F(NewSetupTest, EnsurePassOnItsOwnResultChangesNothing)
{
    display.hasLogging = true;
    // The three inputs are the ones the fields below refer to: 3 for the battery, 0 for the
    // internal temperature and 12 for the thermocouple.
    display.analogues = {0, 3, 12};
    display.nSpeeds = 2;
    display.batteryAnalogue = 3;
    display.internalTempAnalogue = 0;
    display.thermocoupleAnalogue = 12;
    display.listA = {0, 1, 2, 5};
    display.buttons = {{1000, "Reset Button", "Reset Button Status"}};
    ScaledAnalogue scaled;
    scaled.analogue_channel = 3;
    scaled.name = "Supply";
    scaled.scale = {0.01, 0.5};
    scaled.units = "voltage:V";
    // Copied before the lists and the mask are set, so the three entries share input 3 and differ
    // only in their conversion: "Supply" gets a scalar, "Level" a function table and "Flag" a
    // bitmask. This takes the comparison below through each of the three.
    ScaledAnalogue table = scaled;
    table.name = "Level";
    table.function_raws = {0, 100, 200};
    table.function_reals = {0, 50, 75};
    ScaledAnalogue bit = scaled;
    bit.name = "Flag";
    bit.bitMask = 4;
    display.scaledAnalogues = {scaled, table, bit};
    createSetup();

    const std::vector<std::uint8_t> before = saved(session);
    ensureSetup();
    // Comparing the stored bytes also catches changes that counts and names would miss, such as a
    // value rewritten differently or a reference made anew in another place.
    EXPECT_EQ(saved(session), before);
    EXPECT_TRUE(checks.infos().empty());
}

// Stands outside the fixture because each type needs a definition, a session and a check model of
// its own. Type 25 is not in the list; it is the one the fixture uses. The definition is used as
// setDisplayType leaves it, with nothing filled in by hand.
TEST(DefaultsRepeatability, EveryCatalogueDisplayType)
{
    for (const std::uint16_t type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                     23, 24, 26, 27, 28, 0xFFFF}) {
        DisplayDefinition display;
        display.setDisplayType(type);
        Obsidia5::Session session;
        PassiveSetupCheckModel checks;
        {
            // The block ends this builder before the comparison. A builder remembers things
            // between calls, such as page 0 and whether the old scalar name was dealt with, so a
            // repeat on the same object would prove less than one by a fresh builder that has only
            // the session to go by.
            SetupDefaultsBuilder builder(session, 23, display);
            builder.setCheckModel(&checks);
            builder.createDefaultSetup();
            builder.ensureDefaults();
            // Display type 8 rebuilds its timer keypad events on every pass: they settle from
            // the second pass on.
            if (type == 8)
                builder.ensureDefaults();
        }
        const std::vector<std::uint8_t> first = saved(session);
        SetupDefaultsBuilder again(session, 23, display);
        again.setCheckModel(&checks);
        again.ensureDefaults();
        EXPECT_EQ(saved(session), first) << "display type " << type;
        // The same on the setup stored and opened again, as a file would be.
        Obsidia5::Session opened;
        reopen(opened, first);
        SetupDefaultsBuilder onOpened(opened, 23, display);
        onOpened.setCheckModel(&checks);
        onOpened.ensureDefaults();
        EXPECT_EQ(saved(opened), first) << "display type " << type << ", opened";
        EXPECT_TRUE(checks.infos().empty()) << "display type " << type;
    }
}

TEST_F(DefaultsTest, ChangedScalingIsUpdatedAndReportedOnce)
{
    // The raw output of input 4 has to exist, because a scaled channel without its raw output gets
    // no scalar and there would be no scaling to change.
    display.analogues = {4};
    ScaledAnalogue scaled;
    scaled.analogue_channel = 4;
    scaled.name = "Oil Pressure";
    scaled.scale = {0.1, 0.0};
    display.scaledAnalogues = {scaled};
    createSetup();
    EXPECT_TRUE(checks.infos().empty());

    // Stored, and opened after the display's table changed.
    const std::vector<std::uint8_t> stored = saved(session);
    Obsidia5::Session opened;
    reopen(opened, stored);
    display.scaledAnalogues[0].scale.m = 0.2;
    // The first pass finds 0.1 stored where the definition has 0.2, writes the new value and
    // reports it. The second finds 0.2 and stays silent, so two passes give one message.
    for (int pass = 0; pass < 2; ++pass) {
        SetupDefaultsBuilder builder(opened, SetupTypeId, display);
        builder.setCheckModel(&checks);
        builder.ensureDefaults();
    }
    EXPECT_THAT(infoTexts(checks), ElementsAre("Updated predefined scaling Oil Pressure"));
    // The fixture's setup() looks into the fixture's own session, so the setup item of the opened
    // one is fetched here.
    const OB5_Item openedSetup = OB5_getItem(OB5_getRoot(opened.handle()), SetupTypeId, 0);
    const OB5_Item scalar = OB5_findShallowUtf8(openedSetup, TID_SCALAR, VID_NAME, "Oil Pressure");
    EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), 0.2);

    // Without a check model nothing is reported, and the change is made all the same.
    display.scaledAnalogues[0].scale.m = 0.3;
    SetupDefaultsBuilder silent(opened, SetupTypeId, display);
    silent.ensureDefaults();
    // Still the one message from the passes above, as this builder was given no check model.
    EXPECT_EQ(checks.infos().size(), 1u);
    // The scalar handle was taken before this pass and reads the new value, so the scaling is
    // changed in place and not replaced by a new item.
    EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), 0.3);
}

TEST_F(DefaultsTest, MessagesNameTheNodeOfTheItemWhenNodesAreGiven)
{
    display.analogues = {4};
    ScaledAnalogue scaled;
    scaled.analogue_channel = 4;
    scaled.name = "Oil Pressure";
    display.scaledAnalogues = {scaled};
    createSetup();
    display.scaledAnalogues[0].scale.c = 5.0;

    auto storage = std::make_unique<ObsidiaUndoProxy>();
    // The stored setup is loaded while the proxy is still held here; the next line hands it over
    // to the model, and from then on its session is reached through model.session().
    reopen(storage->session(), saved(session));
    SetupModel model(std::move(storage));
    SetupDefaultsBuilder builder(model.session(), SetupTypeId, display);
    // The second argument is what lets a message carry the node of the changed item, so that the
    // checks below can ask for its type and name.
    builder.setCheckModel(&checks, &model);
    builder.ensureDefaults();

    ASSERT_EQ(checks.infos().size(), 1u);
    const kelm::RCPtr<SetupItem>& subject = checks.infos()[0].item;
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->typeId(), TID_SCALAR);
    EXPECT_EQ(subject->getString(VID_NAME), L"Oil Pressure");
}

TEST_F(DefaultsTest, PredefinedItemsOnlyOfTypesTheDisplaySupports)
{
    storedSetup();
    // Built before TID_INTEGRATOR is taken out of the definition, yet expected to respect that.
    // The builder therefore reads the caller's definition at the time of the call, and the
    // definition must outlive it.
    SetupDefaultsBuilder builder(session, SetupTypeId, display);

    // Unsupported: nothing is made and a present item is left unmarked.
    display.supportedTypeIds.erase(TID_INTEGRATOR);
    const OB5_Item present = addNamed(setup(), TID_INTEGRATOR, "Mine");
    const SetupDefaultsBuilder::Ensured none = builder.ensurePredefinedItem(setup(), TID_INTEGRATOR, "Integrator");
    EXPECT_EQ(none.item, nullptr);
    EXPECT_FALSE(none.created);
    EXPECT_EQ(OB5_valueHandle(present, VID_PREDEFINED), nullptr);

    // Supported: the first item of the type is taken whatever its name.
    const OB5_Item toggle = addNamed(setup(), TID_TOGGLE_SSR, "My toggle");
    // This one matches the wanted name exactly but has the higher index, so it is passed over in
    // favour of "My toggle".
    addNamed(setup(), TID_TOGGLE_SSR, "TOGGLE_SENSOR");
    const SetupDefaultsBuilder::Ensured taken = builder.ensurePredefinedItem(setup(), TID_TOGGLE_SSR, "TOGGLE_SENSOR");
    EXPECT_EQ(taken.item, toggle);
    EXPECT_FALSE(taken.created);
    EXPECT_EQ(nameOf(toggle), "My toggle");
    EXPECT_EQ(number<std::uint8_t>(toggle, VID_PREDEFINED), 1);

    // Missing: appended, named and marked.
    const SetupDefaultsBuilder::Ensured made = builder.ensurePredefinedItem(setup(), TID_CASE, "Case sensor");
    EXPECT_TRUE(made.created);
    EXPECT_EQ(nameOf(made.item), "Case sensor");
    EXPECT_EQ(number<std::uint8_t>(made.item, VID_PREDEFINED), 1);
}

TEST_F(DefaultsTest, OutputsOfTheUserAreTakenOver)
{
    storedSetup();
    // The name alone makes this the event manager's output. It is filled with values that differ
    // from the defaults, type 2 instead of 1 and number 9 instead of 1, so that an overwrite would
    // show.
    const OB5_Item mine = addNamed(setup(), TID_OUTPUT, "EVENT MGR");
    setNumber(mine, VID_OUTPUT_TYPE, std::uint16_t{2});
    const OB5_Item source = addNamed(setup(), TID_OUTPUT, "Source");
    ASSERT_EQ(OB5_createReference(mine, 1, VID_NAME, source), OB5_OK);
    setNumber(mine, VID_IDNUM, std::uint16_t{9});
    ensureSetup();

    EXPECT_EQ(countNamed(setup(), TID_OUTPUT, "EVENT MGR"), 1);
    EXPECT_EQ(number<std::uint16_t>(mine, VID_OUTPUT_TYPE), 2);
    EXPECT_EQ(number<std::uint8_t>(mine, VID_PREDEFINED), 1);
    EXPECT_EQ(number<std::uint16_t>(mine, VID_IDNUM), 9);
    EXPECT_EQ(OB5_getReference(mine, 1), source);
    // The conversion is set on every pass.
    EXPECT_EQ(OB5_getReference(mine, 65), OB5_getItem(setup(), TID_EVENT_MGR, 0));
}

TEST_F(DefaultsTest, BuildingBlocks)
{
    storedSetup();
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    const OB5_Item target = addNamed(setup(), TID_SCALAR, "Target");
    const OB5_Item other = addNamed(setup(), TID_SCALAR, "Other");
    const OB5_Item item = addNamed(setup(), TID_OUTPUT, "Item");

    // The result tells whether the call changed anything: true for a new reference, false for the
    // same target again, true for another target. A change replaces the old record, so one
    // remains, and a null target neither removes nor changes it.
    EXPECT_TRUE(builder.setReference(item, 65, target));
    EXPECT_FALSE(builder.setReference(item, 65, target));
    EXPECT_TRUE(builder.setReference(item, 65, other));
    EXPECT_EQ(OB5_getItemCount(item, TID_REFERENCE), 1);
    EXPECT_FALSE(builder.setReference(item, 65, nullptr));
    EXPECT_EQ(OB5_getReference(item, 65), other);

    // Names are matched byte for byte, and so are kinds.
    const OB5_Item page = builder.appendPage(5);
    const OB5_Item gauge = builder.ensureGauge(page, "Oil", 10);
    EXPECT_EQ(builder.ensureGauge(page, "Oil", 10), gauge);
    EXPECT_NE(builder.ensureGauge(page, "oil", 10), gauge);
    // The lookups in these comparisons make a gauge when none matches: "Oil" of kind 10, "oil" of
    // kind 10 and "Oil" of kind 16 are three different gauges, hence the count below.
    EXPECT_NE(builder.ensureGauge(page, "Oil", 16), gauge);
    EXPECT_EQ(OB5_getItemCount(page, TID_GAUGE), 3);

    // The channel gauge goes on page 0, which is found again once the cached one is gone.
    EXPECT_EQ(builder.pageZero(), nullptr);
    const OB5_Item firstZero = builder.appendPage(0);
    EXPECT_EQ(builder.pageZero(), firstZero);
    // The builder has just handed out this page. Once it is deleted, the next use has to find its
    // successor and must not put a gauge on the detached item.
    ASSERT_EQ(OB5_deleteItem(firstZero), OB5_OK);
    const OB5_Item secondZero = builder.appendPage(0);
    builder.addChannelGauge(target);
    const OB5_Item channelGauge = OB5_getItem(secondZero, TID_GAUGE, 0);
    EXPECT_EQ(nameOf(channelGauge), "Target");
    EXPECT_EQ(number<std::uint16_t>(channelGauge, VID_GAUGE), 10);
    EXPECT_EQ(number<std::uint8_t>(channelGauge, VID_REL_RATE), 1);
    // A gauge refers to its channel by reference 66 here, where the event manager's gauge uses
    // reference 1 for its output.
    EXPECT_EQ(OB5_getReference(channelGauge, 66), target);

    // Outputs made now get their links; found ones keep theirs.
    const SetupDefaultsBuilder::Ensured linked = builder.ensureOutputWithGauge("Linked", target, other, item);
    EXPECT_TRUE(linked.created);
    EXPECT_EQ(number<std::uint16_t>(linked.item, VID_OUTPUT_TYPE), 1);
    EXPECT_EQ(OB5_getReference(linked.item, 65), target);
    EXPECT_EQ(OB5_getReference(linked.item, 1), other);
    EXPECT_EQ(OB5_getReference(linked.item, 2), item);
    EXPECT_EQ(countNamed(secondZero, TID_GAUGE, "Linked"), 1);
    // The first record is that of reference 65, as the checks below show. Its absence lets them
    // tell an output that is left alone from one that is linked again: the call names another
    // conversion, yet reference 65 stays empty.
    ASSERT_EQ(OB5_deleteItem(OB5_getItem(linked.item, TID_REFERENCE, 0)), OB5_OK);
    const SetupDefaultsBuilder::Ensured found = builder.ensureOutputWithSource("Linked", item, other);
    EXPECT_FALSE(found.created);
    EXPECT_EQ(OB5_getReference(found.item, 65), nullptr);
    EXPECT_EQ(OB5_getReference(found.item, 1), other);
    EXPECT_EQ(countNamed(secondZero, TID_GAUGE, "Linked"), 1);
}

TEST_F(DefaultsTest, DisplayWithoutInputsGetsNoInputItems)
{
    display.setDisplayType(0xFFFF);
    display.name = "TESTDASH";
    display.analogues = {1};
    display.nSpeeds = 1;
    display.listA = {0};
    display.buttons = {{1000, "Reset Button", "Reset Button Status"}};
    display.batteryAnalogue = 1;
    createSetup();

    // The create pass makes the analogue inputs; the ensure pass adds none of its inputs.
    EXPECT_THAT(childNames(setup(), TID_A2D), ElementsAre("A01 A/D"));
    EXPECT_EQ(OB5_getItemCount(setup(), TID_SPEED_SSR), 0);
    EXPECT_EQ(OB5_getItemCount(setup(), TID_DISPLAY_INFO), 0);
    EXPECT_EQ(output("Reset Button Status"), nullptr);
    EXPECT_EQ(output("Battery Volts (TESTDASH)"), nullptr);
    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "EVENT MGR"), 1);
    // Asks for the last screen through the definition, because the type was changed after the
    // fixture had set its screen count.
    EXPECT_NE(page(display.nScreens), nullptr);
}

TEST_F(DefaultsTest, ScreenPagesSetups)
{
    constexpr std::uint16_t ScreenPages = 105;
    // The builder takes the type id of the setup item as an argument. With 105 the create pass
    // makes a root item that holds a single page, page 0, and setup() of the fixture, which looks
    // for type 23, would not find it.
    SetupDefaultsBuilder builder(session, ScreenPages, display);
    builder.createDefaultSetup();
    const OB5_Item pages = OB5_getItem(root(), ScreenPages, 0);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(OB5_getItemCount(pages, TID_SCREEN_PAGES), 1);
    EXPECT_EQ(builder.pageZero(), OB5_getItem(pages, TID_SCREEN_PAGES, 0));

    // The ensure pass leaves such a setup alone.
    const std::vector<std::uint8_t> before = saved(session);
    builder.ensureDefaults();
    EXPECT_EQ(saved(session), before);
}

TEST_F(DefaultsTest, CreatePassLeavesAnExistingSetupItem)
{
    createSetup();
    const std::vector<std::uint8_t> before = saved(session);
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    builder.createDefaultSetup();
    // The create pass does its work only when no setup item of the type is there, so running it
    // again must neither fill the item twice nor add a second one.
    EXPECT_EQ(saved(session), before);
    EXPECT_EQ(OB5_getItemCount(root(), SetupTypeId), 1);
}

TEST_F(DefaultsTest, SinglePagesOnAScratchSession)
{
    Obsidia5::Session scratch;
    // Pages are added below the setup item, so the empty session needs one before the builder can
    // be asked for pages on their own.
    addChild(OB5_getRoot(scratch.handle()), SetupTypeId);
    SetupDefaultsBuilder builder(scratch, SetupTypeId, display);

    const OB5_Item plain = builder.appendPage(7);
    EXPECT_THAT(Obsidia5::getValueList(plain), ElementsAre(VID_IDNUM));
    // appendPage writes the number alone, while createPage adds the decoration: page 2 lies within
    // the three screens and gets its "2." label.
    const OB5_Item decorated = builder.createPage(2);
    EXPECT_EQ(number<std::uint16_t>(decorated, VID_IDNUM), 2);
    EXPECT_THAT(childNames(decorated, TID_GAUGE), ElementsAre("2."));
    // Beyond the display's screens a page gets no number label; 32767 is left like page 0.
    EXPECT_EQ(OB5_getItemCount(builder.createPage(9), TID_GAUGE), 0);
    EXPECT_THAT(Obsidia5::getValueList(builder.createPage(0x7FFF)), ElementsAre(VID_IDNUM));
}

namespace {

// The names in the order given, each found among names after the one before it.
bool inOrder(const std::vector<std::string>& names, const std::vector<std::string>& wanted)
{
    auto from = names.begin();
    for (const std::string& name : wanted) {
        from = std::find(from, names.end(), name);
        if (from == names.end())
            return false;
        // Steps past the match, so one entry cannot serve two wanted names: with names A, B, A the
        // list A, A matches at 0 and 2, but A, A, A fails. Other names may stand in between, and
        // an empty list of wanted names is always in order.
        ++from;
    }
    return true;
}

} // namespace

// Switches on most kinds of input at once, so that each step of a pass leaves something whose
// position can be checked.
class PassOrderTest : public DefaultsTest
{
protected:
    PassOrderTest()
    {
        display.hasLogging = true;
        display.analogues = {0, 3, 12};
        ScaledAnalogue supply;
        supply.analogue_channel = 3;
        supply.name = "Supply";
        supply.scale = {0.01, 0.5};
        display.scaledAnalogues = {supply};
        display.nSpeeds = 1;
        display.buttons = {{1000, "Reset Button", "Reset Button Status"}};
        display.thermocoupleAnalogue = 12;
        display.internalTempAnalogue = 0;
        display.batteryAnalogue = 3;
        display.listA = {0, 5};
    }
};

TEST_F(PassOrderTest, CreatePassMakesItsItemsInOrderAndNothingOfTheEnsurePass)
{
    SetupDefaultsBuilder builder(session, SetupTypeId, display);
    // The ensure pass is left out on purpose: the gauge still has the name "EVENTMGR", which only
    // that pass changes.
    builder.createDefaultSetup();

    EXPECT_THAT(childNames(page(0), TID_GAUGE), ElementsAre("LOGGER", "EVENTMGR"));
    EXPECT_EQ(OB5_getReference(OB5_getItem(page(0), TID_GAUGE, 1), 1), output("EVENT MGR"));
    // "Supply" follows the raw outputs because it takes one of them, "A03 Raw", as its source.
    EXPECT_THAT(childNames(setup(), TID_OUTPUT), ElementsAre("EVENT MGR", "A00 Raw", "A03 Raw", "A12 Raw", "Supply"));
    EXPECT_THAT(childNames(setup(), TID_A2D), ElementsAre("A00 A/D", "A03 A/D", "A12 A/D"));
    // Only the auxiliary items of the create pass.
    for (const std::uint16_t typeId : {TID_INTEGRATOR, TID_IF_SENSOR, TID_CASE, TID_HISTORY_STRING})
        EXPECT_EQ(OB5_getItemCount(setup(), typeId), 1) << typeId;
    for (const std::uint16_t typeId : {TID_TOGGLE_SSR, TID_VALUE_OUT_OF_RANGE, TID_COLOUR_GRADIENT, TID_SPEED_SSR,
                                       TID_DISPLAY_INFO, TID_MATHS})
        EXPECT_EQ(OB5_getItemCount(setup(), typeId), 0) << typeId;
}

TEST_F(PassOrderTest, EnsurePassMakesItsStepsInOrder)
{
    // With a bare setup item and no create pass, everything found below comes from the ensure pass
    // alone.
    storedSetup();
    ensureSetup();

    const std::vector<std::string> outputs = childNames(setup(), TID_OUTPUT);
    // Only the relative order is checked, so further outputs may lie between these. The page 0
    // gauges and the page numbers are compared in full.
    EXPECT_TRUE(inOrder(outputs, {"EVENT MGR", "A00 Raw", "A03 Raw", "A12 Raw", "Supply", "Speed 1 Raw",
                                  "Reset Button Status", "Thermocouple Raw (TESTDASH)", "Thermocouple (TESTDASH)",
                                  "Internal Temp. (TESTDASH)", "Battery Volts (TESTDASH)", "Current Page",
                                  "Internal Storage Free", "Internal Storage Free M"}))
        << testing::PrintToString(outputs);
    // The logger gauge comes before the event manager's; the pages before both.
    EXPECT_THAT(childNames(page(0), TID_GAUGE), ElementsAre("LOGGER", "EVENT MGR"));
    EXPECT_THAT(pageNumbers(setup()), ElementsAre(0, 1, 2, 3, 253));
    // The identity scalar is made by the first step that needs it, the analogue inputs.
    EXPECT_TRUE(inOrder(childNames(setup(), TID_SCALAR),
                        {"x1 scalar", "Supply", "Internal T (TESTDASH)", "Volts (TESTDASH)", "d1024 scalar"}))
        << testing::PrintToString(childNames(setup(), TID_SCALAR));
}

TEST_F(DefaultsTest, EventManagerOfAStoredSetupIsCompleted)
{
    storedSetup();
    const OB5_Item manager = addNamed(setup(), TID_EVENT_MGR, "EVENT MGR");
    // Has a name and nothing else, so the pass has to supply its number, its code and its
    // conversion.
    const OB5_Item stored = addNamed(setup(), TID_OUTPUT, "EVENT MGR");
    const OB5_Item zero = addChild(setup(), TID_SCREEN_PAGES);
    setNumber(zero, VID_IDNUM, std::uint16_t{0});
    // A gauge of the name but another kind is not the event manager's.
    const OB5_Item text = addNamed(zero, TID_GAUGE, "EVENT MGR");
    setNumber(text, VID_GAUGE, std::uint16_t{7});
    const OB5_Item gauge = addNamed(zero, TID_GAUGE, "EVENT MGR");
    setNumber(gauge, VID_GAUGE, std::uint16_t{10});
    ensureSetup();

    EXPECT_EQ(OB5_getItemCount(setup(), TID_EVENT_MGR), 1);
    EXPECT_EQ(number<std::uint16_t>(stored, VID_IDNUM), 1);
    EXPECT_EQ(number<std::uint32_t>(stored, VID_EXT_CAN_CODE), 6145u);
    EXPECT_EQ(OB5_getReference(stored, 65), manager);
    // The two stored gauges and no third: the one of kind 10 was recognised and linked, and the
    // one of kind 7 was left without a reference.
    EXPECT_EQ(OB5_getItemCount(zero, TID_GAUGE), 2);
    EXPECT_EQ(OB5_getReference(gauge, 1), stored);
    EXPECT_EQ(OB5_getItemCount(text, TID_REFERENCE), 0);

    // Values the output holds stay; its references are put back on every pass. (A gauge
    // pointed at another channel would take that channel's name instead.)
    setNumber(stored, VID_EXT_CAN_CODE, std::uint32_t{77});
    const OB5_Item other = addNamed(setup(), TID_OUTPUT, "Other");
    // Takes away the gauge's link and gives the output another conversion, so that the next pass
    // has both references to restore while the code 77 must survive it.
    ASSERT_EQ(OB5_deleteItem(referenceRecord(gauge, 1)), OB5_OK);
    ASSERT_EQ(OB5_createReference(stored, 65, VID_NAME, other), OB5_OK);
    ensureSetup();
    EXPECT_EQ(number<std::uint32_t>(stored, VID_EXT_CAN_CODE), 77u);
    EXPECT_EQ(OB5_getReference(stored, 65), manager);
    EXPECT_EQ(OB5_getReference(gauge, 1), stored);
    EXPECT_THAT(childNames(zero, TID_GAUGE), ElementsAre("EVENT MGR", "EVENT MGR"));
}
