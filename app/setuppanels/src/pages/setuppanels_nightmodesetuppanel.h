// NightModeSetupPanel: the setup page that chooses the channel switching the display between
// its day and night brightness, stored as reference 3 of the setup's "EVENT MGR" channel. The
// page listens to that item, found again whenever the cached one left the setup.
#pragma once

#include "base/setuppanels_setuppanel.h"

#include "core/kelm_rcobject.h"

class ChannelPicker;

namespace kelm::gui::wx {
class Label;
class LabelDivider;
} // namespace kelm::gui::wx

class NightModeSetupPanel : public SetupPanel
{
public:
    // The reference of "EVENT MGR" that names the trigger channel.
    static constexpr std::uint16_t TriggerReference = 3;

    explicit NightModeSetupPanel(wxWindow* parent);
    ~NightModeSetupPanel() override;

    // The cached "EVENT MGR" while it is attached; else looked up again, the listener moving
    // to what is found (possibly nothing). Empty without a setup.
    kelm::RCPtr<SetupItem> eventManagerItem();

    void setSetup(std::shared_ptr<Setup> setup) override;
    void updateControls() override;
    // The picked channel as reference 3, or the reference removed, in one step.
    void onTriggerChanged();

    kelm::gui::wx::LabelDivider* heading() const noexcept { return m_heading; }
    kelm::gui::wx::Label* info() const noexcept { return m_info; }
    ChannelPicker* picker() const noexcept { return m_picker; }
    // The item the listener is registered with; empty when none.
    const kelm::RCPtr<SetupItem>& listenedItem() const noexcept { return m_eventManager; }

private:
    void detachSetup();

    kelm::RCPtr<SetupItem> m_eventManager;
    kelm::gui::wx::LabelDivider* m_heading = nullptr;
    kelm::gui::wx::Label* m_info = nullptr;
    ChannelPicker* m_picker = nullptr;
};
