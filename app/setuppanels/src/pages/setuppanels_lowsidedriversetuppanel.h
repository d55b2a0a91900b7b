// LowSideDriverSetupPanel: the setup page that binds each low-side driver output of the
// display to the channel driving it. One row per output of the display type: its name and a
// picker. An output's settings are a gauge item of page 0 whose reference 1 names the channel;
// the page never makes that item, so an output without one shows an empty picker and writes
// nothing.
#pragma once

#include "base/setuppanels_setuppanel.h"

#include "core/kelm_rcobject.h"

#include <cstddef>
#include <vector>

class ChannelPicker;
class SetupGroup;
class wxFlexGridSizer;
struct LowSideDriver;

namespace kelm::gui::wx {
class Label;
class LabelDivider;
} // namespace kelm::gui::wx

class LowSideDriverSetupPanel : public SetupPanel
{
public:
    // The reference of an output's item that names its channel.
    static constexpr std::uint16_t ChannelReference = 1;

    explicit LowSideDriverSetupPanel(wxWindow* parent);
    ~LowSideDriverSetupPanel() override;

    // The display's outputs; empty without a setup.
    const std::vector<LowSideDriver>& driverList() const;
    kelm::RCPtr<SetupItem> findDriverItem(const LowSideDriver& driver) const;
    // The picker shows the channel of the output's reference 1; without the output's item it
    // is left as it is.
    void showDriverChannel(const LowSideDriver& driver, ChannelPicker& picker);
    // The rows made anew from the display's outputs.
    void createEditors();

    void setSetup(std::shared_ptr<Setup> setup) override;
    void updateControls() override;
    // The row's picked channel as the output's reference 1, or the reference removed, in one
    // step named after the output and the channel.
    void onDriverChannelChanged(std::size_t index);

    kelm::gui::wx::LabelDivider* heading() const noexcept { return m_heading; }
    kelm::gui::wx::Label* info() const noexcept { return m_info; }
    wxFlexGridSizer* rows() const noexcept { return m_rows; }
    const std::vector<ChannelPicker*>& pickers() const noexcept { return m_pickers; }
    const kelm::RCPtr<SetupGroup>& gaugeGroup() const noexcept { return m_gauges; }

private:
    void detachSetup();

    kelm::gui::wx::LabelDivider* m_heading = nullptr;
    kelm::gui::wx::Label* m_info = nullptr;
    wxFlexGridSizer* m_rows = nullptr;
    std::vector<ChannelPicker*> m_pickers;
    kelm::RCPtr<SetupGroup> m_gauges;
};
