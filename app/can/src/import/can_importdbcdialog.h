// The DBC import dialog: the import tree of one DBC file (or of a setup document's protected
// CAN data) with OK and Cancel; OK imports the ticked signals into the dialog's CAN port,
// adding ("Import CAN") or replacing ("Replace CAN"). Load and OK failures are shown and leave
// the dialog open. Shown modeless; GUI thread only.
#pragma once

#include "import/can_importcan.h"

#include "base/kelm_string.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "model/kelm_modelrenderer.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/weakref.h>

#include <memory>

class ImportDbcModel;
class SetupModel;

namespace kelm::gui::wx {
class Button;
class TreeGridAuto;
} // namespace kelm::gui::wx

class ImportDbcDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr int Width = 640;
    static constexpr int Height = 480;

    // std::domain_error "Import DBC mode not handled" for a mode other than 0 and 1.
    ImportDbcDialog(wxWindow* parent, int port, std::shared_ptr<SetupModel> setup, int mode);
    ~ImportDbcDialog() override;

    // A new model loaded from path; throws what ImportDbcModel::open throws, leaving the
    // dialog without a model.
    void loadFile(const kelm::String& path);
    // Imports the ticked signals and ends the dialog with OK; an exception is shown and the
    // dialog stays open.
    void accept() override;

    // The dialog's title text for a mode.
    static kelm::String titleOfMode(int mode);
    // The key of the dialog's saved geometry: untranslated, so that it survives a change of
    // language.
    static kelm::String geometryKeyOfMode(int mode);

    ImportDbcModel* model() const { return m_model.get(); }
    kelm::gui::wx::TreeGridAuto* tree() const { return m_tree; }
    kelm::gui::wx::Button* okButton() const { return m_ok; }
    kelm::gui::wx::Button* cancelButton() const { return m_cancel; }
    int port() const { return m_port; }
    int mode() const { return m_mode; }
    // The clash resolver the import gets; empty (the default) asks the user.
    void setDuplicateResolver(DuplicateResolver resolver) { m_resolver = std::move(resolver); }

private:
    void detachModel();
    void runImport();

    int m_port;
    int m_mode;
    std::shared_ptr<SetupModel> m_setup;
    std::unique_ptr<ImportDbcModel> m_model;
    kelm::ModelCellRendererPtr m_renderer;
    kelm::gui::wx::TreeGridAuto* m_tree = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
    DuplicateResolver m_resolver;
    kelm::SettingsProperties m_settings;
};

// Builds the dialog for the port and the setup in the mode and loads the file inside the
// import guard: a failed load destroys the dialog unshown and answers null; otherwise the
// dialog is shown modeless and answered for the caller to keep one open at a time.
wxWeakRef<ImportDbcDialog> openDbcImport(wxWindow* parent, std::shared_ptr<SetupModel> setup, int port,
                                         const kelm::String& path, int mode);
