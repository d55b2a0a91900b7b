// The list of reachable displays that every display task dialog shows: an error line for what
// the last search reported, the displays with their icons, "Refresh" and a busy indicator.
// Every list asks for a new search when it is made, and asks the network again every 2 s while
// it is on screen. The dialogs read the user's choice from it.
#pragma once

#include "devices/display_devicemodel.h"

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelselection.h"

#include <cstdint>

namespace kelm::gui::wx {
class Button;
class IconLabel;
class AnimTimer;
class ModelGridAuto;
class Throbber;
}

namespace displaytasks {

class DeviceListUI : public kelm::gui::wx::Panel
{
public:
    DeviceListUI(wxWindow* parent, Display::DeviceModel& model);
    ~DeviceListUI() override;

    // The display of the selected row; empty when none is selected.
    Display::DriverFactoryPtr selectedDevice() const;
    bool hasSelection() const;

    kelm::gui::wx::IconLabel* errorLine() const noexcept { return m_errorLine; }
    kelm::gui::wx::ModelGridAuto* list() const noexcept { return m_list; }
    kelm::gui::wx::Button* refreshButton() const noexcept { return m_refresh; }
    kelm::gui::wx::Throbber* busyIndicator() const noexcept { return m_busy; }

    // The error line from the model's last result; the panels above laid out again.
    void updateErrorText();
    // The rows still selected, else the first real display.
    void updateSelection();
    // The network search again, at most every 2000 ms and only while shown.
    void onAnimTick();

    kelm::Signal<> selectionChanged;
    kelm::Signal<> activated;

private:
    void onUpdatingChanged();

    Display::DeviceModel* m_model;
    kelm::gui::wx::IconLabel* m_errorLine = nullptr;
    kelm::gui::wx::ModelGridAuto* m_list = nullptr;
    kelm::gui::wx::Button* m_refresh = nullptr;
    kelm::gui::wx::Throbber* m_busy = nullptr;
    kelm::SignalConnection m_tickConnection;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_timer;
    std::uint32_t m_lastRequestMs = 0;
};

} // namespace displaytasks
