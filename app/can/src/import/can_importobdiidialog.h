// The OBDII import dialog "Import OBDII on Port %0": the tree of an OBDII import model over OK
// and Cancel. OK imports the ticked PIDs into the port and ends the dialog; a port conflict, a
// declined question or a reported error leaves it open. Shown modeless; GUI thread only.
#pragma once

#include "import/can_importcan.h"

#include "base/kelm_string.h"
#include "data/kelm_canid.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "model/kelm_modelrenderer.h"
#include "xml/kelm_settingsproperty.h"

#include <functional>
#include <memory>
#include <optional>

class ImportObdiiModel;
class Setup;
class SetupModel;

namespace kelm::gui::wx {
class Button;
class TreeGridAuto;
} // namespace kelm::gui::wx

// The other CAN port whose connection item holds VID_OBDII_PID; none when no other port is
// in OBDII mode.
std::optional<int> obdiiPortConflict(Setup& setup, int port);
// Shows "Only one CAN port can be set to OBDII mode..." in an error box over parent (the last
// error under automation) when another port is in OBDII mode; true when refused.
bool refuseObdiiPortConflict(Setup& setup, int port, wxWindow* parent);

class ImportObdiiDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr int Width = 480;
    static constexpr int Height = 640;

    ImportObdiiDialog(wxWindow* parent, int port, std::shared_ptr<SetupModel> setup);
    ~ImportObdiiDialog() override;

    // Owns the model from now on (a previous one goes) and shows it.
    void setModel(std::unique_ptr<ImportObdiiModel> model);
    // Runs execImport inside the import guard; ends with OK only when it answers true.
    void accept() override;
    // True when the dialog may close: no model, or an import that ran (also when it was
    // rolled back at a prompt).
    bool execImport();
    // Asks for the ECU's identifier with "Enter CAN ID for %0"; id takes the entered one on
    // acceptance. True exactly when the dialog ended with OK.
    bool getCanIdFromUser(const kelm::String& name, kelm::CanId& id);

    ImportObdiiModel* model() const { return m_model.get(); }
    kelm::gui::wx::TreeGridAuto* tree() const { return m_tree; }
    kelm::gui::wx::Button* okButton() const { return m_ok; }
    kelm::gui::wx::Button* cancelButton() const { return m_cancel; }
    int port() const { return m_port; }
    // The clash resolver the import gets; empty (the default) asks the user.
    void setDuplicateResolver(DuplicateResolver resolver) { m_resolver = std::move(resolver); }

private:
    void detachModel();

    int m_port;
    std::shared_ptr<SetupModel> m_setup;
    std::unique_ptr<ImportObdiiModel> m_model;
    kelm::ModelCellRendererPtr m_renderer;
    kelm::gui::wx::TreeGridAuto* m_tree = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
    DuplicateResolver m_resolver;
    kelm::SettingsProperties m_settings;
};
