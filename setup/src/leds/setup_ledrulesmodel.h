// The LED rule groups and rules of a setup as they are stored: TID_LED_GROUP children of the
// channels item, group 0 being "All Screens", each holding its TID_LED_RULE children. This is
// the part that reads and writes them through an XML archive; a rule's conditions go through
// the hook their own model installs.
#pragma once

#include "catalogue/setup_displayleds.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>

class Setup;

namespace kelm {
class ArchiveXmlDoc;
}

// Reads or writes one rule's conditions inside its open "conditions" element, by the archive's
// direction.
using LedRuleConditionsArchive = std::function<void(SetupItem& rule, const DisplayLEDs& leds, kelm::ArchiveXmlDoc& archive)>;

// Process-wide, GUI thread only; an empty function removes the hook.
void setLedRuleConditionsArchive(LedRuleConditionsArchive archive);

class LEDRulesModel
{
public:
    using Warning = std::function<void(const kelm::String& text)>;

    // kelm::Exception "All Screens LED group not found in setup." when the channels item holds
    // no LED group; the setup is left as it was.
    LEDRulesModel(Setup& setup, const DisplayLEDs& leds);

    // Inside the open "led_rules" element: writes every group with its rules in order, or reads
    // the element's groups, adding to a predefined group of the same name and appending the
    // rest. Rules are always appended. Conditions that cannot travel without the hook are
    // named to warning.
    void serialize(kelm::ArchiveXmlDoc& archive, const Warning& warning = {});

    const kelm::RCPtr<SetupGroup>& groups() const { return m_groups; }

    // The screens of a group, from the array "pages" of the JSON object in its
    // VID_CONNECTOR_JSON: a boolean is 0 or 1, a number or a numeric string (any base marker)
    // the screen of that number, 0 standing for all screens. An element that is none of them,
    // or no whole number from 0 to 65535, is passed over: a group's screens are read by its
    // tooltip and by every save, and one bad element must not stop either.
    static std::set<std::uint16_t> groupScreens(SetupItem& group);
    static std::set<std::uint16_t> screensOfJson(std::string_view json);
    // "Screens: " and the screens in ascending order, separated by ", ", 0 as "All Screens".
    static kelm::String screensText(const std::set<std::uint16_t>& screens);
    static kelm::String groupScreensText(SetupItem& group) { return screensText(groupScreens(group)); }

private:
    void saveGroup(kelm::ArchiveXmlDoc& archive, SetupItem& group, const Warning& warning);
    void loadGroup(kelm::ArchiveXmlDoc& archive, const Warning& warning);
    void saveRule(kelm::ArchiveXmlDoc& archive, SetupItem& rule, const Warning& warning);
    void loadRule(kelm::ArchiveXmlDoc& archive, SetupItem& group, const Warning& warning);

    kelm::RCPtr<SetupItemImpl> m_channels;
    kelm::RCPtr<SetupGroup> m_groups;
    DisplayLEDs m_leds;
};
