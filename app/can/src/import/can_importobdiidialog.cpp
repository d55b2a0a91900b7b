#include "import/can_importobdiidialog.h"

#include "import/can_importguard.h"
#include "import/can_importobdii.h"
#include "import/can_importobdiimodel.h"
#include "widgets/can_caniddialog.h"

#include "helpids_tables.h"

#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "tasks/display_usertask.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <wx/sizer.h>
#include <wx/utils.h>

namespace gw = kelm::gui::wx;

namespace {

constexpr long DialogStyle = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER;

kelm::ISettings* userSettings()
{
    gw::App* app = gw::App::instance();
    return app != nullptr ? &app->userSettings() : nullptr;
}

} // namespace

std::optional<int> obdiiPortConflict(Setup& setup, int port)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return std::nullopt;
    const std::int32_t count = channels->childCount(TID_CONNECTION);
    for (std::int32_t index = 0; index < count; ++index) {
        if (index == port)
            continue;
        const kelm::RCPtr<SetupItem> connection = channels->childAt(TID_CONNECTION, index);
        if (connection && connection->hasValue(VID_OBDII_PID))
            return index;
    }
    return std::nullopt;
}

bool refuseObdiiPortConflict(Setup& setup, int port, wxWindow* parent)
{
    const std::optional<int> other = obdiiPortConflict(setup, port);
    if (!other)
        return false;
    gw::msgbox::showErrorBox(kelm::translate(L"Only one CAN port can be set to OBDII mode.\n\nPort %0 is currently in "
                                             L"OBDII mode and must be set to normal mode before Port %1 can be set to "
                                             L"OBDII mode.")
                                 .arg(*other + 1)
                                 .arg(port + 1),
                             parent);
    return true;
}

ImportObdiiDialog::ImportObdiiDialog(wxWindow* parent, int port, std::shared_ptr<SetupModel> setup)
    : Dialog(parent, kelm::translate(L"Import OBDII on Port %0").arg(port + 1), DialogStyle, L"ImportObdiiDialog"),
      m_port(port), m_setup(std::move(setup))
{
    m_tree = new gw::TreeGridAuto(this);
    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    const auto& ids = app::helpIds().ImportObdiiDialog;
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
    m_settings.add(geometrySetting(kelm::String(L"ImportObdiiDialog/geometry")));
    if (kelm::ISettings* settings = userSettings())
        m_settings.load(*settings);
}

ImportObdiiDialog::~ImportObdiiDialog()
{
    if (kelm::ISettings* settings = userSettings())
        m_settings.save(*settings);
    detachModel();
    m_model.reset();
}

void ImportObdiiDialog::detachModel()
{
    // The grid lets go of the model and its renderer before the model goes.
    m_tree->setModel(nullptr);
    m_tree->setCellRenderer(nullptr);
    m_renderer = nullptr;
}

void ImportObdiiDialog::setModel(std::unique_ptr<ImportObdiiModel> model)
{
    detachModel();
    m_model = std::move(model);
    if (!m_model)
        return;
    m_tree->setModel(m_model.get());
    m_renderer = m_model->createRenderer();
    if (m_renderer)
        m_tree->setCellRenderer(gw::gridRendererOf(m_renderer));
}

void ImportObdiiDialog::accept()
{
    bool done = false;
    if (runImportGuarded(this, [this, &done] { done = execImport(); }) && done)
        endDialog(okId());
}

bool ImportObdiiDialog::execImport()
{
    if (!m_model)
        return true;
    if (refuseObdiiPortConflict(*m_setup, m_port, this))
        return false;
    const kelm::RCPtr<SetupItem> portItem = m_setup->equipmentItem(m_port);
    if (portItem && portItem->childCount(TID_SOURCE) > 0) {
        const int answer = gw::msgbox::AppMessageBox(
            kelm::translate(L"Existing channels on Port %0 will be removed.\n\nContinue?").arg(m_port + 1),
            wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES && answer != wxID_YES)
            return false;
    }
    const wxBusyCursor busy;
    const UserTaskContext task(this, kelm::translate(L"Import OBDII"), m_setup);
    ImportObdii import(*m_model, m_port, task, m_resolver);
    import.setCanIdResolver([this](const kelm::String& name, kelm::CanId& id) { return getCanIdFromUser(name, id); });
    import.run();
    return true;
}

bool ImportObdiiDialog::getCanIdFromUser(const kelm::String& name, kelm::CanId& id)
{
    CanIdDialog dialog(this, kelm::translate(L"Enter CAN ID for %0").arg(name));
    if (dialog.ShowModal() != dialog.okId())
        return false;
    id = dialog.canId();
    return true;
}
