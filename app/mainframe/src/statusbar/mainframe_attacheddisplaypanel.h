// AttachedDisplayPanel: the status bar's indicator of the display the designer talks to, an
// icon beside a text: "connect.png" with the display's name while one is attached,
// "disconnect.png" with "Disconnected" otherwise. It follows the device list's attached display.
#pragma once

#include "devices/display_devicemodel.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/buttons/kelm_gui_wx_label.h"

#include <optional>

class AttachedDisplayPanel : public kelm::gui::wx::IconLabel
{
public:
    explicit AttachedDisplayPanel(wxWindow* parent);

    // The attached display's name, or none: switches icon and text, renders the icon for the
    // window's scale again and repaints the whole panel.
    void showAttachedDisplay(const std::optional<kelm::String>& name);
    bool isConnected() const noexcept { return m_connected; }
    // Follows the model's attached display from now on, and shows the one attached already;
    // an earlier model is let go first. Null: none, "Disconnected".
    void followDeviceModel(Display::DeviceModel* model);

private:
    void onCurrentDeviceChanged(const Display::DriverFactoryPtr& device);

    bool m_connected = false;
    kelm::SignalConnection m_deviceConnection;
};
