// The LED rules model's archive form: groups and rules written in order with exactly their
// attributes, and read back onto another setup.
#include "leds/setup_ledrulesmodel.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Tries the display types in table order and returns the first whose LED set supports rules. It
// returns 0 when there is none, so each caller asserts on that before it builds a setup with the
// result.
std::uint16_t ruleDisplayType()
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        // Made anew for each entry, so an LED set filled in for one type can't carry over to the
        // next.
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        // A display type may have no LED set at all, so the pointer is tested before the flag is
        // read.
        if (definition.leds && definition.leds->supports_led_rules)
            return static_cast<std::uint16_t>(entry.id);
    }
    return 0;
}

// Saves the setup's rules under one root element and returns that element as text, so two setups
// can be compared as strings. The setup's display must have an LED set, because the pointer is
// dereferenced without a test.
std::string saved(SetupModel& setup)
{
    LEDRulesModel model(setup, *setup.displayDefinition().leds);
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    // The expected texts are single lines, so line breaks between elements would make each
    // comparison fail.
    archive.setNewlines(false);
    archive.beginElement(L"led_rules");
    model.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    // Cuts off whatever the archive writes ahead of the root element. If the element were missing,
    // find would give npos and substr would throw, which fails the test.
    return text.substr(text.find("<led_rules"));
}

} // namespace

TEST(LEDRulesModel, WritesGroupsAndRulesInTheirStoredOrder)
{
    // Declared before the setup, so it is destroyed after it.
    XmlSetupCompanions companions;
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    {
        // The edits run inside an undo scope that closes with the block, before the setup is
        // saved.
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"rules"));
        const kelm::RCPtr<SetupItemImpl> channels = setup->setupItem();
        const kelm::RCPtr<SetupItem> all = channels->childAt(TID_LED_GROUP, 0);
        const kelm::RCPtr<SetupItem> rule = all->insertChild(TID_LED_RULE, -1);
        // The angle brackets check escaping: the name must come out as Shift &lt;1&gt; and read
        // back unchanged.
        rule->setString(VID_NAME, L"Shift <1>");
        rule->insertValueT(VID_PRIORITY, std::uint16_t{65535});
        // Sets the top bit alone, 2^63 = 9223372036854775808. Passing through a signed 64-bit
        // number would turn it negative in the text.
        rule->insertValueT(VID_BITMASK_64, std::uint64_t{1} << 63);
        const kelm::RCPtr<SetupItem> group = channels->insertChild(TID_LED_GROUP, -1);
        group->setString(VID_NAME, L"Pits");
        // The key is quoted here and unquoted in the predefined group. Both forms appear unchanged
        // in the expected text, so the stored JSON is written as it stands.
        group->setUtf8(VID_CONNECTOR_JSON, "{\"pages\":[2,3]}");
        // A rule with no values set must still be written with all its attributes: an empty name,
        // priority 0 and bitmask 0.
        group->insertChild(TID_LED_RULE, -1);
    }
    const std::string text = saved(*setup);
    EXPECT_EQ(text, "<led_rules>"
                    "<group name=\"All Screens\" predefined=\"1\"><pages>{pages:[0]}</pages>"
                    "<rule name=\"Shift &lt;1&gt;\" priority=\"65535\" bitmask=\"9223372036854775808\"><conditions/></rule>"
                    "</group>"
                    "<group name=\"Pits\"><pages>{\"pages\":[2,3]}</pages>"
                    "<rule name=\"\" priority=\"0\" bitmask=\"0\"><conditions/></rule>"
                    "</group></led_rules>");

    // Read onto a fresh setup: the predefined group keeps its own screens and takes the rule.
    const std::shared_ptr<SetupModel> other = newSetupModel(type);
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    // saved() cut the text down to the root element, so an XML declaration is put in front again
    // before parsing.
    const std::string file = "<?xml version=\"1.0\"?>" + text;
    archive.parse(file.data(), file.data() + file.size());
    // The caller enters and leaves the root element itself, on loading as on saving; serialize
    // works inside it.
    ASSERT_TRUE(archive.beginElement(L"led_rules"));
    {
        const kelm::SetupUndoScope scope(*other, kelm::String(L"read"));
        LEDRulesModel(*other, *other->displayDefinition().leds).serialize(archive);
    }
    archive.endElement();
    EXPECT_EQ(saved(*other), text);
}

// Reading never replaces: the predefined group takes the rules again, other groups come twice.
TEST(LEDRulesModel, ReadingTheSameArchiveTwiceAddsTwice)
{
    XmlSetupCompanions companions;
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    const std::string file = "<?xml version=\"1.0\"?><led_rules>"
                             "<group name=\"All Screens\" predefined=\"1\"><pages>{pages:[2]}</pages>"
                             "<rule name=\"A\" priority=\"2\" bitmask=\"0x5\"/></group>"
                             "<group name=\"Pits\"><pages>{pages:[1]}</pages><rule name=\"P\"/></group></led_rules>";
    // Each pass parses the text into a new archive and reads it onto the same setup.
    for (int pass = 0; pass < 2; ++pass) {
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(file.data(), file.data() + file.size());
        ASSERT_TRUE(archive.beginElement(L"led_rules"));
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"read"));
        // The callback collects what the reader complains about. Hexadecimal bitmasks and missing
        // attributes must not count as a reason for a warning.
        std::vector<std::string> warnings;
        LEDRulesModel(*setup, *setup->displayDefinition().leds)
            .serialize(archive, [&](const kelm::String& text) { warnings.push_back(text.toUtf8()); });
        EXPECT_TRUE(warnings.empty());
    }
    // The predefined group still shows screen 0 although the archive said 2, while "Pits" took its
    // screen 1. The bitmask 0x5 comes back as decimal 5, and rule "P" is filled up with priority 0
    // and bitmask 0.
    EXPECT_EQ(saved(*setup), "<led_rules>"
                             "<group name=\"All Screens\" predefined=\"1\"><pages>{pages:[0]}</pages>"
                             "<rule name=\"A\" priority=\"2\" bitmask=\"5\"><conditions/></rule>"
                             "<rule name=\"A\" priority=\"2\" bitmask=\"5\"><conditions/></rule></group>"
                             "<group name=\"Pits\"><pages>{pages:[1]}</pages><rule name=\"P\" priority=\"0\" bitmask=\"0\"><conditions/></rule></group>"
                             "<group name=\"Pits\"><pages>{pages:[1]}</pages><rule name=\"P\" priority=\"0\" bitmask=\"0\"><conditions/></rule></group>"
                             "</led_rules>");
}

// The refusal comes before anything is made: a setup whose export fails stays as it was.
TEST(LEDRulesModel, ASetupWithoutLedGroupsIsRefusedAndLeftAsItWas)
{
    XmlSetupCompanions companions;
    std::shared_ptr<SetupModel> setup;
    // Looks for a display type whose new setup has no LED group, skipping the types that support
    // rules.
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (definition.leds && definition.leds->supports_led_rules)
            continue;
        setup = newSetupModel(static_cast<std::uint16_t>(entry.id));
        if (!setup->setupItem()->childGroup(TID_LED_GROUP, false))
            break;
        // Dropped on a mismatch, so a loop that runs to its end leaves a null pointer for the
        // assertion below instead of the last unsuitable setup.
        setup.reset();
    }
    ASSERT_TRUE(setup) << "no display type without an LED group";
    const kelm::RCPtr<SetupItemImpl> channels = setup->setupItem();
    // The child types and the revision are noted before the attempt, so an empty group left behind
    // or a change made and taken back would show.
    const std::vector<std::uint16_t> kinds = channels->childTypeIds();
    const std::int64_t revision = setup->revision();
    // Built by hand with rule support switched on, so the refusal comes from the missing group and
    // not from the display's own flag.
    DisplayLEDs leds;
    leds.supports_led_rules = true;
    // Caught by hand because the message is compared too; reaching the line after the constructor
    // is a failure in itself.
    try {
        LEDRulesModel model(*setup, leds);
        ADD_FAILURE() << "a setup without LED groups was taken";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), L"All Screens LED group not found in setup.");
    }
    EXPECT_EQ(channels->childGroup(TID_LED_GROUP, false), nullptr);
    EXPECT_EQ(channels->childTypeIds(), kinds);
    EXPECT_EQ(setup->revision(), revision);
}

// ---- the screens of a group ----

TEST(LEDRulesModel, AGroupsScreensAreTheNumbersItsPagesArrayNames)
{
    struct Case
    {
        const char* json;
        // A set sorts and drops duplicates, so [3,1] gives 1, 3 and [2,2,0] gives 0, 2. Screen 0
        // is shown as "All Screens".
        std::set<std::uint16_t> screens;
        const char* text;
    };
    // In the string forms "0x10" is 16, "$11" is 17, "b101" is 5 and "12" is 12, while true counts
    // as 1 and 4.0 as 4. The range ends at 65535, so 65536 is passed over. A text cut off in the
    // middle of its array gives no screens at all, not those read so far.
    const Case cases[] = {
        {"{pages:[0]}", {0}, "Screens: All Screens"},
        {"{\"pages\":[3,1]}", {1, 3}, "Screens: 1, 3"},
        {"{pages:[2,2,0]}", {0, 2}, "Screens: All Screens, 2"},
        // Booleans, and strings in any base notation.
        {"{pages:[true,false,\"0x10\",\"$11\",\"b101\",\"12\",4.0,65535]}", {0, 1, 4, 5, 12, 16, 17, 65535},
         "Screens: All Screens, 1, 4, 5, 12, 16, 17, 65535"},
        // What names no screen number is passed over.
        {"{pages:[-1,65536,1.5,\"x\",\"\",\"-2\",null,[1],{pages:[2]},7,1e300]}", {7}, "Screens: 7"},
        {"{screens:[1]}", {}, "Screens: "},
        {"{pages:3}", {}, "Screens: "},
        {"{pages:[]}", {}, "Screens: "},
        {"[1,2]", {}, "Screens: "},
        {"{pages:[1,2", {}, "Screens: "},
        {"", {}, "Screens: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::set<std::uint16_t> screens = LEDRulesModel::screensOfJson(c.json);
        EXPECT_EQ(screens, c.screens);
        EXPECT_EQ(LEDRulesModel::screensText(screens).toUtf8(), c.text);
    }
}

TEST(LEDRulesModel, TheAllScreensGroupOfANewSetupAppliesEverywhere)
{
    XmlSetupCompanions companions;
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    const kelm::RCPtr<SetupItem> all = setup->setupItem()->childAt(TID_LED_GROUP, 0);
    EXPECT_EQ(LEDRulesModel::groupScreens(*all), std::set<std::uint16_t>{0});
    EXPECT_EQ(LEDRulesModel::groupScreensText(*all).toUtf8(), "Screens: All Screens");
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"pages"));
        // Without its pages value even the predefined group applies to no screen: the result is
        // empty and does not fall back to screen 0.
        all->deleteValue(VID_CONNECTOR_JSON);
    }
    EXPECT_TRUE(LEDRulesModel::groupScreens(*all).empty());
}
