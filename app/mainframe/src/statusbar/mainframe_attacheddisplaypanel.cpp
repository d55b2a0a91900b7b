#include "statusbar/mainframe_attacheddisplaypanel.h"

#include "gui/icons/kelm_gui_wx_iconlookup.h"

namespace {

constexpr const char* ConnectedIcon = "connect.png";
constexpr const char* DisconnectedIcon = "disconnect.png";

} // namespace

AttachedDisplayPanel::AttachedDisplayPanel(wxWindow* parent)
    : IconLabel(parent, kelm::gui::wx::findIcon(DisconnectedIcon), kelm::translate(L"Disconnected"))
{
}

void AttachedDisplayPanel::showAttachedDisplay(const std::optional<kelm::String>& name)
{
    m_connected = name.has_value();
    image()->setIcon(kelm::gui::wx::findIcon(m_connected ? ConnectedIcon : DisconnectedIcon));
    label()->SetLabel(m_connected ? *name : kelm::translate(L"Disconnected"));
    Layout();
    Refresh(true);
}

void AttachedDisplayPanel::followDeviceModel(Display::DeviceModel* model)
{
    m_deviceConnection.disconnect();
    m_deviceConnection = {};
    if (model == nullptr) {
        onCurrentDeviceChanged(nullptr);
        return;
    }
    m_deviceConnection = model->currentDeviceChanged.connect(this, &AttachedDisplayPanel::onCurrentDeviceChanged);
    onCurrentDeviceChanged(model->currentDevice());
}

void AttachedDisplayPanel::onCurrentDeviceChanged(const Display::DriverFactoryPtr& device)
{
    showAttachedDisplay(device ? std::optional<kelm::String>(device->name()) : std::nullopt);
}
