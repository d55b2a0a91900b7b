/*
 * Moves a setup's LED rule groups to and from an XML archive, and turns a group's stored JSON into
 * the list of screens it applies to. One entry point, serialize, picks the direction: saving walks
 * groups, then rules, then conditions, and loading follows the same nesting while inserting items.
 * Conditions pass through a process-wide hook that has to be installed beforehand; without it the
 * rest of a rule still travels and a warning names what was left behind. The screen functions are
 * static and work without a model.
 */
#include "leds/setup_ledrulesmodel.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_jsonvalue.h"
#include "xml/kelm_xmldoc.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

// A function-local static is built on first use, so the hook can be installed from another file's
// start-up code whatever the order of static initialisation.
LedRuleConditionsArchive& conditionsArchive()
{
    static LedRuleConditionsArchive archive;
    return archive;
}

// Whether the archive's current element holds an element: conditions left in a file that
// this program cannot read.
bool holdsElements(const kelm::ArchiveXmlDoc& archive)
{
    const kelm::XmlDoc& document = *archive.document();
    const kelm::XmlNodeIndex current = archive.cursor().current();
    if (document.kind(current) != kelm::XmlNodeKind::Element)
        return false;
    // Index 0 ends the sibling chain. Text and comment nodes are stepped over, so a "conditions"
    // element holding just white space gives no warning.
    for (kelm::XmlNodeIndex child = document.firstChild(current); child != 0; child = document.nextSibling(child))
        if (document.kind(child) == kelm::XmlNodeKind::Element)
            return true;
    return false;
}

// Kept 64 bits wide so that a reading is compared before it is narrowed: 65536 cut to 16 bits
// would become 0, the number that stands for all screens.
constexpr std::uint64_t LastScreen = 0xFFFF;

// The screen number of one element of "pages"; none for an element that names none.
std::optional<std::uint16_t> screenOf(const kelm::JsonValue& element)
{
    switch (element.kind()) {
    case kelm::JsonValue::Kind::Boolean:
        return static_cast<std::uint16_t>(element.asBool() ? 1 : 0);
    case kelm::JsonValue::Kind::Number: {
        const kelm::JsonNumber& number = element.asNumber();
        switch (number.kind()) {
        case kelm::JsonNumber::Signed:
            if (number.asSigned() >= 0 && static_cast<std::uint64_t>(number.asSigned()) <= LastScreen)
                return static_cast<std::uint16_t>(number.asSigned());
            return std::nullopt;
        case kelm::JsonNumber::Unsigned:
            if (number.asUnsigned() <= LastScreen)
                return static_cast<std::uint16_t>(number.asUnsigned());
            return std::nullopt;
        case kelm::JsonNumber::Double: {
            const double value = number.asDouble();
            // The range is tested before the cast because converting a double that does not fit
            // the integer type is undefined. 5.0 gives screen 5, 5.5 fails the trunc test, and NaN
            // fails the first comparison.
            if (value >= 0.0 && value <= static_cast<double>(LastScreen) && std::trunc(value) == value)
                return static_cast<std::uint16_t>(value);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }
    case kelm::JsonValue::Kind::String: {
        bool ok = false;
        const std::int64_t value = kelm::StringToInt64(kelm::String::fromUtf8(element.asString()), &ok);
        // The ok flag tells a real "0" from text that is no number; without it a failed conversion
        // could pass for a screen.
        if (ok && value >= 0 && static_cast<std::uint64_t>(value) <= LastScreen)
            return static_cast<std::uint16_t>(value);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The fallback covers a value that is not stored under this type, so old or partial items can be
// saved without a special case.
template <class T>
T storedOr(SetupItem& item, std::uint16_t vid, T fallback)
{
    return item.storedValueTP<T>(vid).value_or(fallback);
}

} // namespace

void setLedRuleConditionsArchive(LedRuleConditionsArchive archive)
{
    conditionsArchive() = std::move(archive);
}

LEDRulesModel::LEDRulesModel(Setup& setup, const DisplayLEDs& leds)
    : m_channels(setup.setupItem()), m_leds(leds)
{
    // Only looked up: a group made here would be left empty in the setup by the exception
    // below, and an export must change nothing.
    if (m_channels)
        m_groups = m_channels->childGroup(TID_LED_GROUP, false);
    if (!m_groups || m_groups->size() == 0)
        throw kelm::Exception(kelm::translate(L"All Screens LED group not found in setup."));
}

// Needs the archive positioned in the element that holds the groups. Saving follows stored order,
// which loading reproduces for the items it appends.
void LEDRulesModel::serialize(kelm::ArchiveXmlDoc& archive, const Warning& warning)
{
    if (!archive.isLoading()) {
        for (std::int32_t index = 0; index < m_groups->size(); ++index)
            if (const kelm::RCPtr<SetupItem> group = m_groups->itemAt(index))
                saveGroup(archive, *group, warning);
        return;
    }
    kelm::ArchiveChildElementCursor cursor(L"group", archive);
    while (cursor.nextChildElement())
        loadGroup(archive, warning);
}

void LEDRulesModel::saveGroup(kelm::ArchiveXmlDoc& archive, SetupItem& group, const Warning& warning)
{
    kelm::ArchiveElementScope scope(archive, true);
    archive.beginElement(L"group");
    // The archive's serialize calls read or write the same argument by direction, so stored values
    // are first copied into locals that can be passed as variables.
    kelm::String name = group.getString(VID_NAME);
    archive.serializeAttribute(L"name", name);
    // The attribute is written just for predefined groups; loadGroup starts from false, so its
    // absence reads back as not predefined.
    if (storedOr<std::uint8_t>(group, VID_PREDEFINED, 0) != 0) {
        bool predefined = true;
        archive.serializeAttribute(L"predefined", predefined);
    }
    // The JSON goes out as plain text, unparsed, so elements that screensOfJson would pass over
    // survive an export and import.
    kelm::String pages = group.getString(VID_CONNECTOR_JSON);
    archive.serializeChild(L"pages", pages);
    for (std::int32_t index = 0, count = group.childCount(TID_LED_RULE); index < count; ++index)
        if (const kelm::RCPtr<SetupItem> rule = group.childAt(TID_LED_RULE, index))
            saveRule(archive, *rule, warning);
}

void LEDRulesModel::saveRule(kelm::ArchiveXmlDoc& archive, SetupItem& rule, const Warning& warning)
{
    kelm::ArchiveElementScope scope(archive, true);
    archive.beginElement(L"rule");
    kelm::String name = rule.getString(VID_NAME);
    std::uint16_t priority = storedOr<std::uint16_t>(rule, VID_PRIORITY, 0);
    std::uint64_t bitmask = storedOr<std::uint64_t>(rule, VID_BITMASK_64, 0);
    archive.serializeAttribute(L"name", name);
    archive.serializeAttribute(L"priority", priority);
    archive.serializeAttribute(L"bitmask", bitmask);
    // This second scope is nested in the rule's and is destroyed first, so the archive leaves
    // "conditions" before it leaves "rule".
    kelm::ArchiveElementScope conditions(archive, true);
    archive.beginElement(L"conditions");
    if (const LedRuleConditionsArchive& hook = conditionsArchive())
        hook(rule, m_leds, archive);
    else if (rule.childCount(TID_CONDITION) > 0 && warning)
        warning(kelm::translate(L"LED rule \"%0\": its conditions were not exported").arg(name));
}

void LEDRulesModel::loadGroup(kelm::ArchiveXmlDoc& archive, const Warning& warning)
{
    kelm::String name;
    bool predefined = false;
    kelm::String pages;
    archive.serializeAttribute(L"name", name);
    archive.serializeAttribute(L"predefined", predefined);
    const bool hasPages = archive.serializeChild(L"pages", pages);

    kelm::RCPtr<SetupItem> group;
    // The lookup goes by name, and a match keeps its own pages: those in the archive are used just
    // for a group created below. A predefined group that is not found is created like an ordinary
    // one.
    if (predefined)
        group = m_channels->findLocalUtf16(TID_LED_GROUP, VID_NAME, name.wc_str());
    if (!group) {
        group = m_channels->insertChild(TID_LED_GROUP, -1);
        group->setString(VID_NAME, name);
        if (hasPages)
            group->setUtf8(VID_CONNECTOR_JSON, pages.toUtf8().c_str());
    }
    kelm::ArchiveChildElementCursor cursor(L"rule", archive);
    while (cursor.nextChildElement())
        loadRule(archive, *group, warning);
}

void LEDRulesModel::loadRule(kelm::ArchiveXmlDoc& archive, SetupItem& group, const Warning& warning)
{
    kelm::String name;
    std::uint16_t priority = 0;
    std::uint64_t bitmask = 0;
    archive.serializeAttribute(L"name", name);
    archive.serializeAttribute(L"priority", priority);
    archive.serializeAttribute(L"bitmask", bitmask);
    // There is no search for an equal rule, so loading the same archive twice gives a predefined
    // group its rules twice. The values are stored before the hook runs, so the hook receives a
    // rule that already has its name, priority and bitmask.
    const kelm::RCPtr<SetupItem> rule = group.insertChild(TID_LED_RULE, -1);
    rule->setString(VID_NAME, name);
    rule->insertValueT(VID_PRIORITY, priority);
    rule->insertValueT(VID_BITMASK_64, bitmask);

    kelm::ArchiveElementScope conditions(archive, true);
    // A rule without this element is kept, with no conditions and no warning, since nothing was
    // lost.
    if (!archive.beginElement(L"conditions"))
        return;
    if (const LedRuleConditionsArchive& hook = conditionsArchive())
        hook(*rule, m_leds, archive);
    else if (holdsElements(archive) && warning)
        warning(kelm::translate(L"LED rule \"%0\": its conditions were not imported").arg(name));
}

std::set<std::uint16_t> LEDRulesModel::groupScreens(SetupItem& group)
{
    std::string json;
    group.getUtf8(VID_CONNECTOR_JSON, json);
    return screensOfJson(json);
}

// Anything but an object with an array "pages" gives an empty set. For
// {"pages":[3,true,"3",-1,2.5]} the result is 1 and 3: true counts as 1, the string repeats 3, and
// the last two are passed over.
std::set<std::uint16_t> LEDRulesModel::screensOfJson(std::string_view json)
{
    std::set<std::uint16_t> screens;
    kelm::JsonValue document;
    document.parse(json);
    if (document.kind() != kelm::JsonValue::Kind::Object)
        return screens;
    const kelm::JsonValue* pages = document.asObject().find("pages");
    if (pages == nullptr || pages->kind() != kelm::JsonValue::Kind::Array)
        return screens;
    for (const kelm::JsonValue& element : pages->asArray()) {
        if (const std::optional<std::uint16_t> screen = screenOf(element))
            screens.insert(*screen);
    }
    return screens;
}

// The set is already sorted and free of duplicates, so 0 comes first: 0 and 5 give "Screens: All
// Screens, 5". An empty set leaves just the translated prefix.
kelm::String LEDRulesModel::screensText(const std::set<std::uint16_t>& screens)
{
    kelm::String text = kelm::translate(L"Screens: ");
    bool first = true;
    for (const std::uint16_t screen : screens) {
        if (!first)
            text += L", ";
        first = false;
        text += screen == 0 ? kelm::translate(L"All Screens") : kelm::String::number(screen);
    }
    return text;
}
