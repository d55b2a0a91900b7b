// One row of the trigger dialog: a display button's name and a strip with one toggle per
// click kind of the display, several of which may be on at once.
#pragma once

#include "core/kelm_guardedobject.h"

#include <cstdint>
#include <set>
#include <vector>

class Setup;
class wxWindow;

namespace kelm::gui::wx {
class ItemSelectorStrip;
class Label;
} // namespace kelm::gui::wx

class TriggerButtonSelectorUI : public kelm::GuardedObject
{
public:
    // The label and the strip are windows of parent; the owner places them.
    TriggerButtonSelectorUI(wxWindow* parent, const Setup& setup, std::uint8_t key,
                            const std::set<std::uint8_t>& clickKinds);

    std::uint8_t key() const noexcept { return m_key; }
    kelm::gui::wx::Label* label() const noexcept { return m_label; }
    kelm::gui::wx::ItemSelectorStrip* strip() const noexcept { return m_strip; }

    void clearSelection();
    // Turns the click kind's toggle on; a kind the display lacks changes nothing.
    void select(std::uint8_t clickKind);
    // The click kinds turned on, in strip order.
    std::vector<std::uint8_t> selectedClickKinds() const;

private:
    std::uint8_t m_key;
    kelm::gui::wx::Label* m_label = nullptr;
    kelm::gui::wx::ItemSelectorStrip* m_strip = nullptr;
};
