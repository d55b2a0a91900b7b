// The LEDs of the XML setup file: "leds" holds the LED gauge's references 1 to 64 as input
// records, bound with the other inputs once the channels stand; "led_rules" holds the rule
// groups and rules as the LED rules model writes them.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "catalogue/setup_displaydefinition.h"
#include "leds/setup_ledrulesmodel.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

#include <bitset>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t FirstLedReference = 1;
constexpr std::uint16_t LastLedReference = 64;

kelm::RCPtr<SetupItemImpl> ledGaugeOf(SetupModel& setup)
{
    const auto* leds = dynamic_cast<const LEDSetup*>(&setup.ledSetup());
    return leds ? leds->ledGauge() : nullptr;
}

} // namespace

void SetupXmlArchive::serializeLeds()
{
    const std::shared_ptr<const DisplayLEDs>& leds = m_setup.displayDefinition().leds;
    if (!leds)
        return;
    if (!leds->items.empty()) {
        kelm::ArchiveElementScope scope(m_document, true);
        const bool present = m_document.beginElement("leds");
        const kelm::RCPtr<SetupItemImpl> gauge = ledGaugeOf(m_setup);
        if (m_document.isLoading()) {
            if (present) {
                checkChildNames({"inputs"});
                // The file's assignment is the whole one: an LED it leaves unset stays unset
                // rather than keeping what the new setup's default content gave it.
                if (gauge) {
                    for (std::uint16_t id = FirstLedReference; id <= LastLedReference; ++id)
                        if (gauge->getReference(id))
                            gauge->removeReference(id);
                    loadInputs(gauge, kelm::String(), false);
                    // Of several inputs of one LED the last is the one that stands: the others
                    // are not bound at all, each binding being far dearer than this pass.
                    if (const auto at = m_pendingIndex.find(gauge.get()); at != m_pendingIndex.end()) {
                        std::vector<PendingInput>& inputs = m_pending[at->second].inputs;
                        std::bitset<LastLedReference + 1> taken;
                        std::vector<PendingInput> kept;
                        for (auto input = inputs.rbegin(); input != inputs.rend(); ++input)
                            if (input->index >= taken.size() || !taken.test(input->index)) {
                                if (input->index < taken.size())
                                    taken.set(input->index);
                                kept.push_back(std::move(*input));
                            }
                        inputs.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
                    }
                } else {
                    // A display type without an LED gauge has nowhere to put them.
                    kelm::ArchiveElementScope inputsScope(m_document, true);
                    if (m_document.beginElement("inputs")) {
                        checkChildNames({"input"});
                        kelm::ArchiveXmlChildElementCursor cursor("input", m_document);
                        while (cursor.nextChildElement()) {
                            kelm::String id;
                            kelm::String name;
                            m_document.serializeAttribute("id", id);
                            m_document.serializeText(name);
                            addWarning(kelm::translate(L"LED %0: its input \"%1\" was not imported").arg(id).arg(name));
                        }
                    }
                }
            }
        } else if (gauge) {
            InputsScope inputs(m_document);
            for (std::uint16_t id = FirstLedReference; id <= LastLedReference; ++id)
                if (const kelm::RCPtr<SetupItem> channel = gauge->getReference(id))
                    saveItemInput(*channel, id, inputs);
        }
    }
    if (!leds->supports_led_rules)
        return;
    LEDRulesModel rules(m_setup, *leds);
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("led_rules"))
        return;
    if (m_document.isLoading())
        checkLedRuleNames();
    rules.serialize(m_document, [this](const kelm::String& text) { addWarning(text); });
}

// A rule's "conditions" belong to its conditions model and are not checked here.
void SetupXmlArchive::checkLedRuleNames()
{
    checkChildNames({"group"});
    const kelm::XmlDoc& document = *m_document.document();
    const auto elementsNamed = [&](kelm::XmlNodeIndex parent, std::string_view name, auto&& visit) {
        for (kelm::XmlNodeIndex child = document.firstChild(parent); child != 0; child = document.nextSibling(child))
            if (document.kind(child) == kelm::XmlNodeKind::Element && document.nameEquals(child, name))
                visit(child);
    };
    elementsNamed(m_document.cursor().current(), "group", [&](kelm::XmlNodeIndex group) {
        checkChildrenOf(group, {"pages", "rule"});
        elementsNamed(group, "rule", [&](kelm::XmlNodeIndex rule) { checkChildrenOf(rule, {"conditions"}); });
    });
}
