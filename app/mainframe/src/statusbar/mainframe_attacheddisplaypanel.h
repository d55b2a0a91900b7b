// AttachedDisplayPanel: the status bar's indicator of the display the designer talks to, an
// icon beside a text: "connect.png" with the display's name while one is attached,
// "disconnect.png" with "Disconnected" otherwise. The device model that reports attached
// displays drives it through showAttachedDisplay once it exists.
#pragma once

#include "base/kelm_string.h"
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

private:
    bool m_connected = false;
};
