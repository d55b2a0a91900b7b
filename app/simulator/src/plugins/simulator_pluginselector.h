// The simulator tab's choice of display plug-in: a read-only combo box over the plug-ins the
// discovery found that the open setup's display type accepts, each listed as "NAME VERSION"
// and carrying its SimPluginInfo. The selection survives a refresh by path while the designer
// runs; nothing is stored.
#pragma once

#include "plugins/simulator_plugindiscovery.h"

#include "gui/edits/kelm_gui_wx_combobox.h"

#include <memory>
#include <vector>

class Setup;

class SimPluginSelector : public kelm::gui::wx::ComboBox
{
public:
    // Measured for the hint's width: the longest plug-in text the selector expects.
    static constexpr const wchar_t* WidthSample = L"KELM_DISPLAY.00x00_XYZ";
    static constexpr int ExtraWidth = 8;

    // Runs the discovery once; the list stays empty until the first refresh.
    explicit SimPluginSelector(wxWindow* parent, SimPluginDiscovery discovery = SimPluginDiscovery());

    // The setup's display type's accepted plug-in names (all, for a type without a list).
    void refresh(const std::shared_ptr<Setup>& setup);
    // Discovers again and lists the plug-ins whose name is accepted (every one when the list
    // is empty): the one of the path selected before, else the default.
    void refresh(const std::vector<kelm::String>& acceptedNames);

    // Null when nothing is selected.
    const SimPluginInfo* selectedPlugin() const;
    const SimPluginDiscovery& discovery() const { return m_discovery; }
    const kelm::String& hostPath() const { return m_discovery.hostPath(); }

private:
    SimPluginDiscovery m_discovery;
    // The listed plug-ins, which the rows point at; replaced only while the rows are cleared.
    std::vector<SimPluginInfo> m_listed;
};
