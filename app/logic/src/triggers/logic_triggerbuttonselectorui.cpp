/*
 * Builds the label and toggle strip of one button and converts between click kinds and toggles.
 * Each toggle carries its click kind as its value, so selecting and reading back go by that value,
 * not by position or text.
 */
#include "triggers/logic_triggerbuttonselectorui.h"

#include "helpids_tables.h"

#include "events/setup_userevents.h"

#include "gui/buttons/kelm_gui_wx_itemselectorstrip.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"

namespace gui = kelm::gui::wx;

TriggerButtonSelectorUI::TriggerButtonSelectorUI(wxWindow* parent, const Setup& setup, std::uint8_t key,
                                                 const std::set<std::uint8_t>& clickKinds)
    : m_key(key)
{
    m_label = new gui::Label(parent, buttonName(setup, key));
    m_strip = new gui::ItemSelectorStrip(parent);
    // A set iterates in ascending order without duplicates: kinds 4, 1 and 2 give toggles 1, 2, 4,
    // and selectedClickKinds answers in that order.
    for (const std::uint8_t kind : clickKinds) {
        gui::ItemSelectorStrip::Item item;
        item.label = clickKindName(kind);
        item.value = kelm::Variant(static_cast<std::int32_t>(kind));
        m_strip->addItem(std::move(item));
    }
    const auto& ids = app::helpIds().TriggerButtonSelectorUI;
    gui::AssignHelpId(*ids.label, m_label);
    gui::AssignHelpId(*ids.triggerTypeStrip, m_strip);
}

void TriggerButtonSelectorUI::clearSelection()
{
    m_strip->clearSelection();
}

void TriggerButtonSelectorUI::select(std::uint8_t clickKind)
{
    // Adds to what is already on; a caller showing a fresh state calls clearSelection first.
    for (int i = 0; i < m_strip->count(); ++i)
        if (m_strip->item(i)->value.toInt32() == clickKind)
            m_strip->setSelected(i, true);
}

std::vector<std::uint8_t> TriggerButtonSelectorUI::selectedClickKinds() const
{
    std::vector<std::uint8_t> kinds;
    for (int i = 0; i < m_strip->count(); ++i)
        if (const gui::ItemSelectorStrip::Item* item = m_strip->item(i); item->selected)
            kinds.push_back(static_cast<std::uint8_t>(item->value.toInt32()));
    return kinds;
}
