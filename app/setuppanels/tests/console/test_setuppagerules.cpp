// The setup tab's window-free rules over display definitions (which pages a display offers,
// hidden rows, selecting by key) and the Low Side Drivers page's look-up of an output's item
// with its two step names.
#include "pages/setuppanels_lowsidedriverrules.h"
#include "pages/setuppanels_setupnamerules.h"
#include "tab/setuppanels_setuptabrules.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displayleds.h"
#include "catalogue/setup_displaytypes.h"
#include "document/setup_node.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace setuppanels;

namespace {

// Runs the page rule over the whole row table and collects the keys that pass. The result is a
// set, so it says nothing about order, which the row test checks separately. Keys become UTF-8 so
// that a failed comparison prints readable text.
std::set<std::string> appliedKeys(const DisplayDefinition& definition)
{
    std::set<std::string> keys;
    for (const SetupPageRow& row : setupPageRows()) {
        if (pageApplies(definition, row.key))
            keys.insert(kelm::String(row.key).toUtf8());
    }
    return keys;
}

// Builds an LED set that differs only in its alarm flag. Having LEDs is not enough for the LEDs
// page: the cases below expect it for a set without alarm LEDs and not for one with them.
std::shared_ptr<const DisplayLEDs> ledSet(bool alarmLeds)
{
    auto leds = std::make_shared<DisplayLEDs>();
    leds->has_alarm_leds = alarmLeds;
    return leds;
}

} // namespace

TEST(SetupTabRules, RowsKeepTheirOrderKeysAndIcons)
{
    std::vector<std::string> keys;
    for (const SetupPageRow& row : setupPageRows())
        keys.push_back(kelm::String(row.key).toUtf8());
    // The comparison covers order as well as content, and the checks by index below depend on it:
    // rows 5 and 6 are the two Brightness rows, row 9 the Low Side Drivers row.
    EXPECT_EQ(keys, (std::vector<std::string>{"setup_name", "leds", "odometer", "lap_timing", "page_select",
                                              "brightness", "brightness_input", "night_mode", "monitored_channels",
                                              "low_side_drivers", "general"}));
    // The two Brightness rows share title and icon and differ by key only.
    EXPECT_EQ(kelm::String(setupPageRows()[5].title), kelm::String(setupPageRows()[6].title));
    EXPECT_EQ(std::string(setupPageRows()[5].icon), "brightness.png");
    EXPECT_EQ(std::string(setupPageRows()[9].icon), "lowside-driver.png");
}

// Each case starts from a bare definition (no setup name, no capabilities, closed gates) and
// gives it what the case names.
TEST(SetupTabRules, PagesFollowTheDisplayDefinition)
{
    using Change = std::function<void(DisplayDefinition&)>;
    struct Case
    {
        const char* what;
        Change change;
        std::set<std::string> keys;
    };
    // These two pages are expected even of a bare definition, so they belong to the expected set
    // of all the cases.
    const std::set<std::string> always{"page_select", "monitored_channels"};
    // Takes its argument by value and adds the two constant keys to the copy, so that a case needs
    // to name only what its change brings in.
    const auto with = [&always](std::set<std::string> more) {
        more.insert(always.begin(), always.end());
        return more;
    };
    const Case cases[] = {
        {"nothing", [](DisplayDefinition&) {}, always},
        {"setup name", [](DisplayDefinition& d) { d.setupNameLength = 8; }, with({"setup_name"})},
        {"regular LEDs", [](DisplayDefinition& d) { d.leds = ledSet(false); }, with({"leds"})},
        {"alarm LEDs", [](DisplayDefinition& d) { d.leds = ledSet(true); }, always},
        {"odometer", [](DisplayDefinition& d) { d.hasOdometer = true; }, with({"odometer"})},
        {"lap timing", [](DisplayDefinition& d) { d.hasLapTime = true; }, with({"lap_timing"})},
        {"event manager", [](DisplayDefinition& d) { d.supportedTypeIds.insert(TID_EVENT_MGR); }, with({"brightness"})},
        {"brightness input", [](DisplayDefinition& d) { d.hasBrightnessInput = true; }, with({"brightness_input"})},
        {"brightness input and event manager",
         [](DisplayDefinition& d) {
             // With both capabilities present the input row wins and the plain brightness row is
             // left out, so a display does not show two rows of the same title.
             d.hasBrightnessInput = true;
             d.supportedTypeIds.insert(TID_EVENT_MGR);
         },
         with({"brightness_input"})},
        {"night mode", [](DisplayDefinition& d) { d.hasNightMode = true; }, with({"night_mode"})},
        {"low side drivers", [](DisplayDefinition& d) { d.lowSideDrivers.push_back(LowSideDriver{1, "LSD1"}); },
         with({"low_side_drivers"})},
        {"performance HUD gate", [](DisplayDefinition& d) { d.gate13 = FirmwareFeatureGate::openAlways(); },
         with({"general"})},
        {"anti-aliasing gate", [](DisplayDefinition& d) { d.gate14 = FirmwareFeatureGate::openAlways(); },
         with({"general"})},
    };
    for (const Case& c : cases) {
        DisplayDefinition definition;
        // The name length and both gates are set explicitly, so the cases do not depend on what a
        // new definition holds for them. This has to come before the change, which would otherwise
        // be overwritten.
        definition.setupNameLength = 0;
        definition.gate13 = FirmwareFeatureGate();
        definition.gate14 = FirmwareFeatureGate();
        c.change(definition);
        EXPECT_EQ(appliedKeys(definition), c.keys) << c.what;
    }
    // A page of no row applies everywhere.
    EXPECT_TRUE(pageApplies(DisplayDefinition(), L"timers"));
}

TEST(SetupTabRules, EveryCatalogueTypeListsAtMostOneBrightnessRow)
{
    // Applies the brightness rule to the real display types, where the table above used made-up
    // definitions.
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        const std::set<std::string> keys = appliedKeys(definition);
        EXPECT_LE(keys.count("brightness") + keys.count("brightness_input"), 1u) << entry.id;
        // The conditional covers the whole "or": one row when the type has the event manager or a
        // brightness input, none when it has neither.
        EXPECT_EQ(keys.count("brightness") + keys.count("brightness_input"),
                  definition.hasTypeId(TID_EVENT_MGR) || definition.hasBrightnessInput ? 1u : 0u)
            << entry.id;
        EXPECT_TRUE(keys.count("page_select")) << entry.id;
    }
}

TEST(SetupTabRules, HiddenRowsAndSelectingByKey)
{
    DisplayDefinition plain;
    // The name length alone makes the setup name page apply. The LEDs page stays hidden because
    // the definition is given no LED set.
    plain.setupNameLength = 8;
    const kelm::String setupName(L"setup_name");
    const kelm::String leds(L"leds");
    // Without a definition or without a key there is nothing to decide by, and the row counts as
    // hidden.
    EXPECT_TRUE(isRowHidden(nullptr, &setupName));
    EXPECT_TRUE(isRowHidden(&plain, nullptr));
    EXPECT_TRUE(isRowHidden(&plain, &leds));
    EXPECT_FALSE(isRowHidden(&plain, &setupName));

    // The rows of the list being searched, which need not match the page table. The key
    // page_select stands here twice, at 2 and 3, so the expected 2 is an index into this list and
    // not the key's place in the table.
    const std::vector<kelm::String> keys{L"setup_name", L"leds", L"page_select", L"page_select"};
    struct Case
    {
        const DisplayDefinition* definition;
        const wchar_t* key;
        // Tells whether the key was accepted, which is separate from whether a row gets selected:
        // true together with row -1 means a known page that this display does not offer.
        bool answer;
        int row;
    };
    // Keys are compared with their case, so Page_Select is as unknown as nonsense. A missing
    // definition gives false even for a key that is in the list.
    const Case cases[] = {
        {&plain, L"setup_name", true, 0},
        // Known but not offered: true, the selection stays.
        {&plain, L"leds", true, -1},
        // The first row of the key.
        {&plain, L"page_select", true, 2},
        {&plain, L"Page_Select", false, -1},
        {&plain, L"nonsense", false, -1},
        {nullptr, L"setup_name", false, -1},
    };
    for (const Case& c : cases) {
        const PageChoice choice = choosePage(c.definition, keys, c.key);
        EXPECT_EQ(choice.answer, c.answer) << kelm::String(c.key).toUtf8();
        EXPECT_EQ(choice.row, c.row) << kelm::String(c.key).toUtf8();
    }
}

// The display type of the shared fixtures, with page 0's gauges made by each case.
class LowSideDriverRules : public ::testing::Test
{
protected:
    // The test framework constructs the fixture anew for each test, so gauges made by one test are
    // not found by another.
    LowSideDriverRules() : m_model(newSetupModel(9)) {}

    // Adds a gauge to page 0 with only the values that are given. An empty optional leaves the
    // value out of the item, which is how the near misses of the look-up are made.
    kelm::RCPtr<SetupItem> gauge(const char* name, std::optional<std::uint16_t> gaugeType,
                                 std::optional<std::uint16_t> id)
    {
        // Lives until the function returns, so that the insertion and the value writes all happen
        // inside one undo scope.
        const kelm::SetupUndoScope scope(*m_model, kelm::String(L"fixture"));
        // The test for the first match relies on -1 placing a new gauge behind those already on
        // the page.
        kelm::RCPtr<SetupItem> item = m_model->page(0)->insertChild(TID_GAUGE, -1);
        item->setString(VID_NAME, kelm::String::fromUtf8(name));
        if (gaugeType)
            item->insertValueT(VID_GAUGE, *gaugeType);
        if (id)
            item->insertValueT(VID_IDNUM, *id);
        return item;
    }

    std::shared_ptr<SetupModel> m_model;
};

TEST_F(LowSideDriverRules, TheFirstGaugeWithBothValuesIsTheOutputsItem)
{
    // Number 2 is matched against VID_IDNUM and 26 against VID_GAUGE.
    const LowSideDriver driver{2, "LSD2", 26};
    // Fatal, because the gauge helper dereferences page 0 without asking.
    ASSERT_TRUE(m_model->page(0));
    EXPECT_EQ(findDriverItem(m_model.get(), driver), nullptr);
    // Four near misses: two gauges lack one of the values and two have one value that differs.
    // None of them may be taken for the output's item.
    gauge("type only", 26, std::nullopt);
    gauge("id only", std::nullopt, 2);
    gauge("other id", 26, 3);
    gauge("other type", 10, 2);
    EXPECT_EQ(findDriverItem(m_model.get(), driver), nullptr);
    const kelm::RCPtr<SetupItem> first = gauge("first", 26, 2);
    // A full duplicate of the match. It must not displace the earlier gauge, and it becomes the
    // answer once that one stops matching.
    gauge("second", 26, 2);
    EXPECT_EQ(findDriverItem(m_model.get(), driver).get(), first.get());
    EXPECT_EQ(findDriverItem(nullptr, driver), nullptr);

    // A value of the wrong width (another program's file) is no match and no failure.
    {
        const kelm::SetupUndoScope scope(*m_model, kelm::String(L"fixture"));
        // The same number 26, but stored in one byte where the helper writes two. Only the width
        // changes, so the look-up passing over this gauge shows that the stored width counts.
        const std::uint8_t narrow = 26;
        first->setValue(VID_GAUGE, &narrow, 1);
    }
    EXPECT_EQ(findDriverItem(m_model.get(), driver)->getString(VID_NAME), kelm::String(L"second"));
}

TEST(LowSideDriverStepNames, QuotesAndTheFullStopStandAsWritten)
{
    EXPECT_EQ(setDriverChannelStepName(L"LSD1", L"Fan").toUtf8(), "Set Low Side Driver 'LSD1' input channel to 'Fan'.");
    // Unlike the step that sets a channel, this one ends without a full stop.
    EXPECT_EQ(clearDriverStepName(L"LSD1").toUtf8(), "Clear Low Side Driver 'LSD1'");
    // A name holding a placeholder is not filled again.
    EXPECT_EQ(setDriverChannelStepName(L"%1", L"x").toUtf8(), "Set Low Side Driver '%1' input channel to 'x'.");
}

TEST(SetupNameRules, TheEditTakesTheDisplaysLengthOrALongerStoredName)
{
    struct Case
    {
        std::uint32_t displayLength;
        std::size_t shownLength;
        std::size_t limit;
    };
    // The limit is the greater of the two lengths. A display length of 8 with 3 characters shown
    // gives 8; with 12 shown it gives 12, since a limit of 8 would not hold the stored name.
    // "Undefined" has 9 characters and so raises a limit of 4 to 9.
    const Case cases[] = {
        {8, 0, 8},
        {8, 3, 8},
        {8, 8, 8},
        // Another program's longer name shows in full.
        {8, 12, 12},
        // "Undefined" of a setup without page 0.
        {4, 9, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setupNameEditLimit(c.displayLength, c.shownLength), c.limit) << c.displayLength << " " << c.shownLength;
}
