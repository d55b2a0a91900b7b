// The LEDs of the XML setup file: which display types write "leds" and "led_rules", the LED
// gauge's references as input records, and the rule groups and rules through the file.
#include "xmlsetup/setup_setupxmlfile.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "leds/setup_ledrulesmodel.h"
#include "leds/setup_ledsetup.h"
#include "logging/setup_loggersetup.h"

#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Looks for the bare start tag or the empty-element form, so it suits elements written without
// attributes. The closing bracket is part of the search, which keeps a longer tag name that merely
// begins with the same letters from matching.
bool holdsElement(const std::string& text, const std::string& name)
{
    return text.find("<" + name + ">") != std::string::npos || text.find("<" + name + "/>") != std::string::npos;
}

// The first display type whose definition passes; 0 when none does.
std::uint16_t displayTypeWhere(const std::function<bool(const DisplayDefinition&)>& wanted)
{
    // Each entry gets a fresh definition, so nothing from one display type leaks into the test of
    // the next. The table's order decides which of several matching types a test runs on.
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        try {
            definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            // An id that the definition refuses is passed over rather than failing the search. The
            // caller learns of a fruitless search only through the 0, which is why the tests
            // assert on the result before using it.
            continue;
        }
        if (wanted(definition))
            return static_cast<std::uint16_t>(entry.id);
    }
    return 0;
}

// Asks only for rule support, not for a non-empty LED list; a test that needs LED inputs as well
// has to add that condition itself.
std::uint16_t ruleDisplayType()
{
    return displayTypeWhere([](const DisplayDefinition& d) { return d.leds && d.leds->supports_led_rules; });
}

// The cast to a reference throws std::bad_cast when the LED setup is of another class. The gauge
// it returns may still be null, so callers check it. A search across arbitrary display types needs
// the pointer cast instead.
kelm::RCPtr<SetupItemImpl> ledGaugeOf(SetupModel& setup)
{
    return dynamic_cast<LEDSetup&>(setup.ledSetup()).ledGauge();
}

// Reference id and channel name of every set reference 1 to 64 of the LED gauge.
std::vector<std::string> ledReferences(SetupModel& setup)
{
    std::vector<std::string> references;
    const kelm::RCPtr<SetupItemImpl> gauge = ledGaugeOf(setup);
    // A null gauge ends the loop at once and yields an empty list. Ids are visited in ascending
    // order, so expected lists must be written in id order, whatever order the references were set
    // or read in.
    for (std::uint16_t id = 1; gauge && id <= 64; ++id)
        if (const kelm::RCPtr<SetupItem> target = gauge->getReference(id))
            references.push_back(std::to_string(id) + "=" + nameOfItem(target));
    return references;
}

// Every group as "name|pages|predefined" followed by its rules as "name priority mask".
std::vector<std::string> ruleGroups(SetupModel& setup)
{
    // Groups and rules become one flat list in stored order, so comparing two lists checks names,
    // values, order and nesting together. The indent tells a rule from a group, and the size is
    // the number of groups plus the number of rules.
    std::vector<std::string> lines;
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    for (std::int32_t g = 0; g < channels->childCount(TID_LED_GROUP); ++g) {
        const kelm::RCPtr<SetupItem> group = channels->childAt(TID_LED_GROUP, g);
        // The pages text is taken as stored, without parsing, so {pages:[1]} and {"pages":[1]}
        // count as different. A missing predefined flag reads as 0, as do a missing priority and
        // mask below.
        lines.push_back("group " + group->getString(VID_NAME).toUtf8() + "|" +
                        group->getString(VID_CONNECTOR_JSON).toUtf8() + "|" +
                        std::to_string(storedValue<std::uint8_t>(*group, VID_PREDEFINED, 0)));
        for (std::int32_t r = 0; r < group->childCount(TID_LED_RULE); ++r) {
            const kelm::RCPtr<SetupItem> rule = group->childAt(TID_LED_RULE, r);
            lines.push_back("  rule " + rule->getString(VID_NAME).toUtf8() + " " +
                            std::to_string(storedValue<std::uint16_t>(*rule, VID_PRIORITY, 0)) + " " +
                            std::to_string(storedValue<std::uint64_t>(*rule, VID_BITMASK_64, 0)));
        }
    }
    return lines;
}

class SetupXmlLeds : public ::testing::Test
{
protected:
    // X1, the setup read from it, and X2 = X1.
    static std::shared_ptr<SetupModel> roundTrip(SetupModel& source)
    {
        // The first export is the yardstick: it is imported, and the setup that results is
        // exported again and must give the identical text. Data that the export leaves out is not
        // noticed here, so the tests also compare references and rule groups directly.
        const std::string first = exported(source);
        SetupXmlImportResult result = setupxml::importSetupXmlText(first);
        EXPECT_TRUE(result.setup);
        // GoogleTest's ASSERT macros need a function returning void, so a failed import is
        // recorded with EXPECT and handed on as a null pointer. Callers must assert on the result
        // before dereferencing it.
        if (!result.setup)
            return {};
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on the empty list of a clean import. The same pattern appears in the other tests.
        EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
        EXPECT_TRUE(exported(*result.setup) == first) << "the second export differs";
        return result.setup;
    }

    XmlSetupCompanions m_companions;
};

} // namespace

TEST_F(SetupXmlLeds, TheSectionsFollowTheDisplaysLedSet)
{
    // These counters prove that the loop met all three kinds of display. Without them a table
    // whose entries were all skipped would pass without checking anything.
    int withoutLeds = 0;
    int withoutRules = 0;
    int withRules = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> setup;
        try {
            setup = newSetupModel(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            continue;
        }
        const std::shared_ptr<const DisplayLEDs>& leds = setup->displayDefinition().leds;
        // The two flags are independent: a display may have a LED set that lists no LEDs, and rule
        // support is a property of the set, not of the list.
        const bool hasLeds = leds && !leds->items.empty();
        const bool hasRules = leds && leds->supports_led_rules;
        const std::string text = exported(*setup);
        EXPECT_EQ(holdsElement(text, "leds"), hasLeds) << entry.model.toUtf8();
        // Only the opening form is accepted here, unlike for "leds", because a new setup on a
        // display with rules already holds the default group and its element is therefore not
        // empty.
        EXPECT_EQ(text.find("<led_rules>") != std::string::npos, hasRules) << entry.model.toUtf8();
        // Rule support is tested first, so a display with both rules and LEDs counts once, under
        // withRules. The last branch takes displays that have neither LEDs nor rules.
        if (hasRules) {
            // The default content's group, as the file carries it.
            EXPECT_NE(text.find("<group name=\"All Screens\" predefined=\"1\">"), std::string::npos) << entry.model.toUtf8();
            ++withRules;
        } else if (hasLeds) {
            ++withoutRules;
        } else {
            ++withoutLeds;
        }
    }
    EXPECT_GT(withoutLeds, 0);
    EXPECT_GT(withoutRules, 0);
    EXPECT_GT(withRules, 0);
}

TEST_F(SetupXmlLeds, LedReferencesComeBackAndTheUnsetOnesStayUnset)
{
    const std::uint16_t type = displayTypeWhere([](const DisplayDefinition& d) { return d.leds && !d.leds->items.empty(); });
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    const kelm::RCPtr<SetupItemImpl> gauge = ledGaugeOf(*setup);
    ASSERT_TRUE(gauge);
    const kelm::RCPtr<SetupItem> a = setup->addChannelWithTID(TID_MATHS, L"Led A");
    const kelm::RCPtr<SetupItem> b = setup->addChannelWithTID(TID_MATHS, L"Led B");
    {
        // The default content may already assign LEDs, so all 64 references are cleared before
        // three are set. Ids 1 and 64 are the ends of the range, 3 leaves a gap at 2, and Led A is
        // used twice to show that one channel can serve two LEDs.
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"assign"));
        for (std::uint16_t id = 1; id <= 64; ++id)
            gauge->removeReference(id);
        gauge->setReference(1, VID_NAME, *a);
        gauge->setReference(3, VID_NAME, *b);
        gauge->setReference(64, VID_NAME, *a);
    }
    setup->flushNodeEvents();
    const std::string text = exported(*setup);
    EXPECT_NE(text.find("<input id=\"3\">Led B</input>"), std::string::npos);
    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    EXPECT_EQ(ledReferences(*back), (std::vector<std::string>{"1=Led A", "3=Led B", "64=Led A"}));

    // Without any assignment the element stays, empty.
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"clear"));
        for (std::uint16_t id = 1; id <= 64; ++id)
            gauge->removeReference(id);
    }
    // The empty element matters on the way back: an import without "leds" keeps the default
    // assignment, while an empty one clears it. Leaving the element out would bring the defaults
    // back into a setup whose LEDs were all unassigned.
    EXPECT_NE(exported(*setup).find("<leds/>"), std::string::npos);
}

TEST_F(SetupXmlLeds, LedInputsOutsideTheLedRangeOrWithoutAChannelAreReported)
{
    const std::uint16_t type = displayTypeWhere([](const DisplayDefinition& d) { return d.leds && !d.leds->items.empty(); });
    ASSERT_NE(type, 0);
    // Ids 0 and 65 lie just outside the range of 1 to 64, id 2 names a channel that does not
    // exist, and id 5 is good. The good one comes last to show that the bad ones before it do not
    // stop the section.
    const SetupXmlImportResult result = setupxml::importSetupXmlText(
        xmlFile("<channels><channel type=\"Maths\"><name>Real</name></channel></channels>\n"
                "<leds>\n<inputs>\n<input id=\"0\">Real</input>\n<input id=\"65\">Real</input>\n"
                "<input id=\"2\">Nope</input>\n<input id=\"5\">Real</input>\n</inputs>\n<odd/>\n</leds>",
                type));
    ASSERT_TRUE(result.setup);
    const std::string gauge = nameOfItem(ledGaugeOf(*result.setup));
    EXPECT_EQ(displayTextsOf(result.report),
              (std::vector<std::string>{"line 11: Unknown element \"odd\" in \"leds\"",
                                        "line 6: " + gauge + ": Invalid input id 0",
                                        "line 7: " + gauge + ": Invalid input id 65",
                                        "line 8: " + gauge + ": Input not found: Nope"}));
    const std::vector<std::string> references = ledReferences(*result.setup);
    EXPECT_NE(std::find(references.begin(), references.end(), "5=Real"), references.end());
    EXPECT_EQ(std::find(references.begin(), references.end(), "2=Nope"), references.end());
}

// Of several inputs of one LED the last stands, as if each had been bound in turn; the ones
// before it are not bound at all, so neither is a channel they name looked for.
TEST_F(SetupXmlLeds, OfDuplicateLedInputsTheLastStandsAndTheOthersAreNotBound)
{
    const std::uint16_t type = displayTypeWhere([](const DisplayDefinition& d) { return d.leds && !d.leds->items.empty(); });
    ASSERT_NE(type, 0);
    std::string body = "<channels><channel type=\"Maths\"><name>A</name></channel>"
                       "<channel type=\"Maths\"><name>B</name></channel></channels>\n<leds>\n<inputs>\n";
    const auto input = [&](int id, const char* name) {
        body += "<input id=\"" + std::to_string(id) + "\">" + name + "</input>";
    };
    // i runs to 9999, which is odd, so the last input of LED 1 names B. The large count exercises
    // a long run of repeats on a single id.
    for (int i = 0; i < 10000; ++i)
        input(1, i % 2 == 0 ? "A" : "B");
    // A missing channel before the last input is never looked for; one in the last is.
    for (int i = 0; i < 5000; ++i)
        input(3, "Nope");
    input(3, "A");
    input(2, "A");
    body += "\n";
    input(2, "Gone");
    body += "\n</inputs>\n</leds>";
    const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(body, type));
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(displayTextsOf(result.report),
              (std::vector<std::string>{"line 7: " + nameOfItem(ledGaugeOf(*result.setup)) + ": Input not found: Gone"}));
    // LED 2 is missing: its last input names a channel that does not exist, and the earlier, valid
    // input naming A is not used as a fallback. LED 3 is bound to A, and its 5000 inputs naming
    // Nope leave no trace in the report.
    EXPECT_EQ(ledReferences(*result.setup), (std::vector<std::string>{"1=B", "3=A"}));
}

// A display type whose LED set has no LED gauge cannot take LED inputs: each is named.
TEST_F(SetupXmlLeds, LedInputsOfADisplayWithoutAnLedGaugeAreNamed)
{
    std::uint16_t type = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> setup;
        try {
            setup = newSetupModel(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            continue;
        }
        const std::shared_ptr<const DisplayLEDs>& leds = setup->displayDefinition().leds;
        // The pointer cast gives null for a LED setup of another class, where ledGaugeOf would
        // throw. Both a foreign class and a LEDSetup without a gauge count as a match.
        const auto* ledSetup = dynamic_cast<const LEDSetup*>(&setup->ledSetup());
        if (leds && !leds->items.empty() && (!ledSetup || !ledSetup->ledGauge())) {
            type = static_cast<std::uint16_t>(entry.id);
            break;
        }
    }
    ASSERT_NE(type, 0) << "every display type with LEDs has an LED gauge";
    const SetupXmlImportResult result = setupxml::importSetupXmlText(
        xmlFile("<channels><channel type=\"Maths\"><name>Real</name></channel></channels>\n"
                "<leds>\n<inputs>\n<input id=\"1\">Real</input>\n<input id=\"70\">Nope</input>\n<odd/>\n</inputs>\n</leds>",
                type));
    ASSERT_TRUE(result.setup);
    // Without a gauge there is neither a range check nor a channel lookup: id 70 and the missing
    // channel Nope get the same message as the valid id 1 with its existing channel Real.
    EXPECT_EQ(displayTextsOf(result.report),
              (std::vector<std::string>{"line 8: Unknown element \"odd\" in \"inputs\"",
                                        "line 6: LED 1: its input \"Real\" was not imported",
                                        "line 7: LED 70: its input \"Nope\" was not imported"}));
}

TEST_F(SetupXmlLeds, APredefinedGroupTakesTheRulesAndTheOthersAreAppendedInOrder)
{
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(
        "<led_rules>"
        "<group name=\"All Screens\" predefined=\"1\"><pages>{pages:[9]}</pages>"
        "<rule name=\"First\" priority=\"3\" bitmask=\"5\"><conditions/></rule></group>"
        "<group name=\"Mine\"><pages>{\"pages\":[1,2]}</pages>"
        "<rule name=\"Wide\" priority=\"0x10\" bitmask=\"18446744073709551615\"><conditions/></rule>"
        "<rule name=\"Bare\"/></group>"
        "<group name=\"All Screens\"><pages>{pages:[4]}</pages></group>"
        "<group/>"
        "</led_rules>",
        type));
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    // The predefined group of the file is merged into the one the new setup already has: First is
    // added there, but the pages stay {pages:[0]} and the file's [9] is ignored. The later group
    // of the same name lacks the flag, so it is appended as a group of its own with its pages [4].
    // Priority 0x10 is read as hexadecimal 16, and attributes left out give 0.
    const std::vector<std::string> expected{
        "group All Screens|{pages:[0]}|1",
        "  rule First 3 5",
        "group Mine|{\"pages\":[1,2]}|0",
        "  rule Wide 16 18446744073709551615",
        "  rule Bare 0 0",
        "group All Screens|{pages:[4]}|0",
        "group ||0",
    };
    EXPECT_EQ(ruleGroups(*result.setup), expected);

    // Reading again adds: a setup read from its own file keeps the same groups and rules.
    const std::shared_ptr<SetupModel> back = roundTrip(*result.setup);
    ASSERT_TRUE(back);
    // Seven lines are expected again. Were the predefined group appended instead of merged, the
    // second reading would show an eighth line for one more All Screens group.
    EXPECT_EQ(ruleGroups(*back), expected);
}

TEST_F(SetupXmlLeds, ASetupWithoutLedGroupsCannotBeExportedOnADisplayWithRules)
{
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"drop groups"));
        // Removal shifts the remaining groups down, so index 0 is removed until the count, asked
        // afresh each time, reaches zero.
        while (setup->setupItem()->childCount(TID_LED_GROUP) > 0)
            setup->setupItem()->removeChild(TID_LED_GROUP, 0);
    }
    std::string text;
    try {
        setupxml::exportSetupXmlText(*setup, text);
        // Reached only if the export did not throw. EXPECT_THROW could not look at the message,
        // hence the explicit try block.
        ADD_FAILURE() << "the export went through";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), L"All Screens LED group not found in setup.");
    }
    // The rules model refuses such a setup in its constructor too, so building a temporary is
    // enough to provoke the exception.
    EXPECT_THROW(LEDRulesModel(*setup, *setup->displayDefinition().leds), kelm::Exception);
}

// Until the conditions model installs its hook, conditions do not travel and say so.
TEST_F(SetupXmlLeds, ConditionsWithoutTheirHookAreNamedBothWays)
{
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"rule"));
        // Relies on the default group that a new setup has on a display with rules. Hot gets a
        // condition and Plain gets none, so the export report must name Hot alone.
        const kelm::RCPtr<SetupItem> group = setup->setupItem()->childAt(TID_LED_GROUP, 0);
        const kelm::RCPtr<SetupItem> rule = group->insertChild(TID_LED_RULE, -1);
        rule->setString(VID_NAME, L"Hot");
        rule->insertChild(TID_CONDITION, -1);
        group->insertChild(TID_LED_RULE, -1)->setString(VID_NAME, L"Plain");
    }
    std::string text;
    const SetupXmlReport exportReport = setupxml::exportSetupXmlText(*setup, text);
    EXPECT_EQ(textsOf(exportReport), (std::vector<std::string>{"LED rule \"Hot\": its conditions were not exported"}));

    const SetupXmlImportResult result = setupxml::importSetupXmlText(
        xmlFile("<led_rules>\n<group name=\"All Screens\" predefined=\"1\">\n"
                "<rule name=\"Hot\">\n<conditions>\n<condition/>\n</conditions>\n</rule>\n"
                "<rule name=\"Cold\"><conditions>  </conditions></rule>\n</group>\n</led_rules>",
                type));
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(displayTextsOf(result.report),
              (std::vector<std::string>{"line 6: LED rule \"Hot\": its conditions were not imported"}));

    // With the hook, the conditions are its business and nothing is reported.
    int calls = 0;
    setLedRuleConditionsArchive([&](SetupItem&, const DisplayLEDs&, kelm::ArchiveXmlDoc&) { ++calls; });
    const SetupXmlReport hooked = setupxml::exportSetupXmlText(*setup, text);
    // The hook is shared state outside the fixture and its lambda refers to the local counter. It
    // is taken out right after the export, before the counter goes out of scope and before another
    // test could meet it.
    setLedRuleConditionsArchive({});
    EXPECT_TRUE(hooked.empty());
    // One call for Hot and one for Plain: the hook is called for a rule without conditions as
    // well, so it has to cope with an empty one.
    EXPECT_EQ(calls, 2);
}

TEST_F(SetupXmlLeds, BadRuleElementsAreReportedAndOversizedNumbersEndTheImport)
{
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    const SetupXmlImportResult odd = setupxml::importSetupXmlText(
        xmlFile("<led_rules>\n<x/>\n<group name=\"G\">\n<y/>\n<rule name=\"R\">\n<z/>\n</rule>\n</group>\n</led_rules>", type));
    ASSERT_TRUE(odd.setup);
    // An unknown element is reported at each of the three levels, and reading goes on with its
    // siblings and parents; the setup is still made.
    EXPECT_EQ(displayTextsOf(odd.report), (std::vector<std::string>{"line 4: Unknown element \"x\" in \"led_rules\"",
                                                                    "line 6: Unknown element \"y\" in \"group\"",
                                                                    "line 8: Unknown element \"z\" in \"rule\""}));

    // The first value is 2^64, one more than a 64-bit mask can hold, and the second is negative.
    // Either ends the import with one error and no setup, instead of wrapping round to another
    // mask.
    for (const char* bitmask : {"18446744073709551616", "-1"}) {
        const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(
            std::string("<led_rules><group name=\"G\"><rule name=\"R\" bitmask=\"") + bitmask + "\"/></group></led_rules>",
            type));
        EXPECT_FALSE(result.setup) << bitmask;
        ASSERT_EQ(result.report.size(), 1u) << bitmask;
        EXPECT_EQ(result.report.entries()[0].level, SetupXmlReport::Error) << bitmask;
    }
    // A text that is no number at all is the archive's warning and leaves the mask at 0.
    const SetupXmlImportResult word = setupxml::importSetupXmlText(
        xmlFile("<led_rules><group name=\"G\"><rule name=\"R\" bitmask=\"many\"/></group></led_rules>", type));
    ASSERT_TRUE(word.setup);
    ASSERT_EQ(word.report.size(), 1u);
    EXPECT_EQ(word.report.entries()[0].level, SetupXmlReport::Warning);
    // The group is appended after the default one, so its only rule is the last line of the list.
    EXPECT_EQ(ruleGroups(*word.setup).back(), "  rule R 0 0");
}

// The new setup's default content assigns LEDs on some display types: a file's "leds" is the
// whole assignment, while a file without the element leaves the defaults alone.
TEST_F(SetupXmlLeds, AFileWithoutLedsKeepsTheDefaultAssignment)
{
    const std::uint16_t type = displayTypeWhere([](const DisplayDefinition& d) { return d.leds && !d.leds->items.empty(); });
    ASSERT_NE(type, 0);
    // The expected references come from a setup made for the same display type, so the test does
    // not depend on which LEDs the defaults assign. They must not be empty, or the case without
    // "leds" would look like the one with an empty element.
    const std::vector<std::string> defaults = ledReferences(*newSetupModel(type));
    ASSERT_FALSE(defaults.empty()) << "the display type's default content assigns no LED";
    const std::string channel = "<channels><channel type=\"Maths\"><name>Mine</name></channel></channels>\n";
    struct Case
    {
        const char* label;
        std::string body;
        std::vector<std::string> references;
    } cases[] = {
        {"no leds", channel, defaults},
        {"empty leds", channel + "<leds/>", {}},
        {"one input", channel + "<leds><inputs><input id=\"2\">Mine</input></inputs></leds>", {"2=Mine"}},
    };
    for (const Case& c : cases) {
        const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(c.body, type));
        ASSERT_TRUE(result.setup) << c.label;
        EXPECT_TRUE(result.report.empty()) << c.label << ": " << displayTextsOf(result.report).front();
        // In the third case only LED 2 is left: the defaults of LEDs the file does not mention are
        // dropped, not merged with the file's inputs.
        EXPECT_EQ(ledReferences(*result.setup), c.references) << c.label;
    }
}

TEST_F(SetupXmlLeds, NumbersBeyondTheirWidthsEndTheImportAndHugeListsAreRead)
{
    const std::uint16_t type = ruleDisplayType();
    ASSERT_NE(type, 0);
    // 65536 is one more than the 16-bit priority can hold, and 0x10000 is the same number in
    // hexadecimal, so the limit holds for both notations.
    for (const char* priority : {"65536", "-1", "0x10000"}) {
        const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(
            std::string("<led_rules><group name=\"G\"><rule name=\"R\" priority=\"") + priority + "\"/></group></led_rules>",
            type));
        EXPECT_FALSE(result.setup) << priority;
        ASSERT_EQ(result.report.size(), 1u) << priority;
        EXPECT_EQ(result.report.entries()[0].level, SetupXmlReport::Error) << priority;
    }

    // Many groups and rules, and many LED inputs of which every fourth is out of range.
    std::string rules = "<led_rules>";
    for (int g = 0; g < 2000; ++g)
        rules += "<group name=\"G" + std::to_string(g) + "\"><pages>{pages:[1]}</pages><rule name=\"R\" bitmask=\"" +
                 std::to_string(g) + "\"><conditions/></rule></group>";
    rules += "</led_rules>\n";
    std::string inputs = "<channels><channel type=\"Maths\"><name>Real</name></channel></channels>\n<leds><inputs>";
    int outOfRange = 0;
    for (int i = 0; i < 2000; ++i) {
        // Every fourth id is 65 + i, thus above 64, for example 69 for i = 4; the others wrap into
        // 1 to 64, for example 6 for i = 5. The bad ids are all different, so none is dropped as
        // an earlier duplicate and all 500 must be reported, while repeats of good ids stay
        // silent.
        const int id = i % 4 == 0 ? 65 + i : 1 + i % 64;
        outOfRange += id > 64 ? 1 : 0;
        inputs += "<input id=\"" + std::to_string(id) + "\">Real</input>";
    }
    inputs += "</inputs></leds>\n";
    const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(inputs + rules, type));
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(result.report.size(), static_cast<std::size_t>(outOfRange));
    const std::vector<std::string> groups = ruleGroups(*result.setup);
    // One line for the default group, then a group line and a rule line for each of the 2000
    // groups: 4001 in all. The last rule carries the mask 1999.
    ASSERT_EQ(groups.size(), 1u + 2 * 2000);
    EXPECT_EQ(groups.back(), "  rule R 0 1999");
    EXPECT_FALSE(ledReferences(*result.setup).empty());
}

// A display type with LEDs, rules and a logger: the three sections of one generated setup come
// back together, the logger's channel list beside the channel list.
TEST_F(SetupXmlLeds, LedsRulesAndTheLoggerOfAGeneratedSetupComeBackTogether)
{
    const std::uint16_t type = displayTypeWhere(
        [](const DisplayDefinition& d) { return d.hasLogging && d.leds && d.leds->supports_led_rules && !d.leds->items.empty(); });
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    const kelm::RCPtr<SetupItem> start = setup->addChannelWithTID(TID_MATHS, L"Start");
    const kelm::RCPtr<SetupItem> stop = setup->addChannelWithTID(TID_MATHS, L"Stop");
    setup->flushNodeEvents();

    // Channels on sources of their own, logged at several rates.
    std::vector<std::pair<std::string, LogRate>> rates;
    {
        // Each accepted channel takes the next code, so the first four always get 0, 3, 6 and 9.
        // NotLogged is used once a fifth channel is found, and checks that an unlogged channel
        // comes back unlogged.
        const LogRate codes[] = {0, 3, 6, 9, NotLogged, 2};
        std::vector<const SetupItem*> taken;
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> outputs =
            setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Output));
        for (int row = 0; outputs && row < outputs->rowCount() && rates.size() < std::size(codes); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = outputs->channelAt(row);
            const LoggerChannel logged = channel && channel->canBeLogged() ? LoggerChannel::fromChannel(channel) : LoggerChannel();
            // A row that is gone or cannot be logged gives a LoggerChannel without an item and is
            // skipped here. Rows may also share one logged item; a second rate would overwrite the
            // first and make the expectation recorded for it wrong. The raw pointers serve only to
            // compare identity.
            if (!logged.item() ||
                std::find(taken.begin(), taken.end(), logged.item().get()) != taken.end())
                continue;
            taken.push_back(logged.item().get());
            const LogRate code = codes[rates.size()];
            logged.setRate(code);
            rates.emplace_back(channel->name().toUtf8(), code);
        }
    }
    ASSERT_GE(rates.size(), 4u);
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"generate"));
        LoggerSetup logger(setup);
        logger.setLogAlways(false);
        logger.setStartTrigger(channelOfItem(start)->primaryChannel()->item());
        logger.setStopTrigger(channelOfItem(stop)->primaryChannel()->item());

        const kelm::RCPtr<SetupItemImpl> gauge = ledGaugeOf(*setup);
        ASSERT_TRUE(gauge);
        gauge->setReference(1, VID_NAME, *start);
        gauge->setReference(2, VID_NAME, *stop);

        const kelm::RCPtr<SetupItemImpl> channels = setup->setupItem();
        const kelm::RCPtr<SetupItem> all = channels->childAt(TID_LED_GROUP, 0);
        // Mask 3 sets the two lowest bits and 1 << 40 sets one beyond 32 bits, so a mask cut to 32
        // bits on the way would show. The casts below store the same widths that ruleGroups reads.
        for (const auto& [name, priority, mask] : {std::tuple{L"Shift", 7, 3ull}, std::tuple{L"Limiter", 1, 1ull << 40}}) {
            const kelm::RCPtr<SetupItem> rule = all->insertChild(TID_LED_RULE, -1);
            rule->setString(VID_NAME, name);
            rule->insertValueT(VID_PRIORITY, static_cast<std::uint16_t>(priority));
            rule->insertValueT(VID_BITMASK_64, static_cast<std::uint64_t>(mask));
        }
        const kelm::RCPtr<SetupItem> pits = channels->insertChild(TID_LED_GROUP, -1);
        pits->setString(VID_NAME, L"Pits");
        pits->setUtf8(VID_CONNECTOR_JSON, "{\"pages\":[1,3]}");
        pits->insertChild(TID_LED_RULE, -1)->setString(VID_NAME, L"Pit lane");
    }
    setup->flushNodeEvents();

    const std::shared_ptr<SetupModel> back = roundTrip(*setup);
    ASSERT_TRUE(back);
    EXPECT_EQ(ledReferences(*back), ledReferences(*setup));
    EXPECT_EQ(ruleGroups(*back), ruleGroups(*setup));
    // Default group, Shift, Limiter, Pits and Pit lane make five lines. The fixed count keeps the
    // comparison before it from passing on two empty lists.
    EXPECT_EQ(ruleGroups(*back).size(), 5u);
    LoggerSetup logger(back);
    EXPECT_FALSE(logger.logAlways());
    // Only the start and stop triggers were set, so the single trigger must come back unset rather
    // than pick up one of them.
    EXPECT_FALSE(logger.trigger(LoggerSetup::SingleTrigger));
    EXPECT_EQ(nameOfItem(logger.trigger(LoggerSetup::StartTrigger)), "Start");
    EXPECT_EQ(nameOfItem(logger.trigger(LoggerSetup::StopTrigger)), "Stop");
    // Channels are found again by name, since the imported setup has items of its own and the
    // source's pointers mean nothing there.
    for (const auto& [name, code] : rates) {
        const kelm::GuardedPtr<Channel> channel = back->findChannel(kelm::String::fromUtf8(name), ChannelFilterFlag::Output);
        EXPECT_EQ(LoggerChannel::fromChannel(channel).rate(), code) << name;
    }
}
