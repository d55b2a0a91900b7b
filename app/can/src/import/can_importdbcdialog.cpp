/*
 * Shows the tree of a loaded DBC model in a resizable dialog and runs the import of its ticked
 * signals on OK. openDbcImport builds the dialog, loads the file and only then shows it; accept
 * later runs the import under the same guard. The grid refers to the model and renderer that the
 * dialog holds, so detachModel comes before either is replaced or destroyed.
 */
#include "import/can_importdbcdialog.h"

#include "import/can_importdbc.h"
#include "import/can_importdbcmodel.h"
#include "import/can_importguard.h"

#include "helpids_tables.h"

#include "model/setup_setupmodel.h"

#include "tasks/display_usertask.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <stdexcept>

namespace gw = kelm::gui::wx;

namespace {

constexpr long DialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// Called while the base class is being constructed, so an unknown mode throws before the window or
// any member exists.
kelm::String checkedTitle(int mode)
{
    if (mode != ImportDbc::ImportMode && mode != ImportDbc::ReplaceMode)
        throw std::domain_error("Import DBC mode not handled");
    return ImportDbcDialog::titleOfMode(mode);
}

// Null without an application object; the constructor and destructor then skip loading and saving
// the geometry.
kelm::ISettings* userSettings()
{
    gw::App* app = gw::App::instance();
    return app != nullptr ? &app->userSettings() : nullptr;
}

} // namespace

kelm::String ImportDbcDialog::titleOfMode(int mode)
{
    return mode == ImportDbc::ReplaceMode ? kelm::translate(L"Replace CAN") : kelm::translate(L"Import CAN");
}

kelm::String ImportDbcDialog::geometryKeyOfMode(int mode)
{
    return mode == ImportDbc::ReplaceMode ? kelm::String(L"ReplaceDbcDialog/geometry")
                                          : kelm::String(L"ImportDbcDialog/geometry");
}

ImportDbcDialog::ImportDbcDialog(wxWindow* parent, int port, std::shared_ptr<SetupModel> setup, int mode)
    : Dialog(parent, checkedTitle(mode), DialogStyle, L"ImportDbcDialog"), m_port(port), m_mode(mode),
      m_setup(std::move(setup))
{
    m_tree = new gw::TreeGridAuto(this);
    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    const auto& ids = app::helpIds().ImportDbcDialog;
    gw::AssignHelpId(*ids.tree, m_tree);
    gw::AssignHelpId(*ids.ok, m_ok);
    gw::AssignHelpId(*ids.cancel, m_cancel);

    const int s = gw::standardPadding();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(s);
    buttons->Add(m_cancel, 0, wxALIGN_CENTRE_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, s);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, s);
    SetSizer(sizer);

    SetSize(gw::dpiScaleSize(this, wxSize(Width, Height)));
    Centre(wxBOTH);
    // Loaded after the default size and centring, so that a stored geometry has the last word.
    m_settings.add(geometrySetting(geometryKeyOfMode(mode)));
    if (kelm::ISettings* settings = userSettings())
        m_settings.load(*settings);
}

ImportDbcDialog::~ImportDbcDialog()
{
    if (kelm::ISettings* settings = userSettings())
        m_settings.save(*settings);
    // The members, the model among them, are destroyed before the base class deletes the child
    // windows; without this call the grid would outlive the model it points to.
    detachModel();
}

void ImportDbcDialog::detachModel()
{
    // The grid lets go of the model and its renderer before the model goes.
    m_tree->setModel(nullptr);
    m_tree->setCellRenderer(nullptr);
    m_renderer = nullptr;
}

void ImportDbcDialog::loadFile(const kelm::String& path)
{
    // Must precede the assignment below, which destroys the previous model.
    detachModel();
    m_model = std::make_unique<ImportDbcModel>();
    try {
        m_model->open(path);
    } catch (...) {
        // A failure can come after the model has taken over a database, so the model is dropped
        // whole; the grid has not been given it yet.
        m_model.reset();
        throw;
    }
    m_tree->setModel(m_model.get());
    m_renderer = m_model->createRenderer();
    if (m_renderer)
        m_tree->setCellRenderer(gw::gridRendererOf(m_renderer));
}

void ImportDbcDialog::runImport()
{
    if (m_model) {
        const wxBusyCursor busy;
        const UserTaskContext task(this, titleOfMode(m_mode), m_setup);
        ImportDbc(*m_model, m_port, m_mode, task, m_resolver).run();
    }
    // Reached also without a model and after a cancelled clash question, since run then returns
    // normally. An exception from run skips it, which keeps the dialog open.
    endDialog(okId());
}

void ImportDbcDialog::accept()
{
    runImportGuarded(this, [this] { runImport(); });
}

wxWeakRef<ImportDbcDialog> openDbcImport(wxWindow* parent, std::shared_ptr<SetupModel> setup, int port,
                                         const kelm::String& path, int mode)
{
    auto* dialog = new ImportDbcDialog(parent, port, std::move(setup), mode);
    if (!runImportGuarded(parent, [dialog, &path] { dialog->loadFile(path); })) {
        dialog->Destroy();
        return nullptr;
    }
    // Modeless: it goes when it ends or is closed.
    dialog->setDestroyOnClose(true);
    dialog->Show();
    // The weak reference turns null once the window is destroyed, so the caller can test it later.
    return dialog;
}
