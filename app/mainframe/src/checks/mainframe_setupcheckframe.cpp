/*
 * Gives the main window a single setup check panel and remembers it in one process-wide pointer.
 * instance hands that pointer to placeSinglePanel, and the destructor clears it, so a later call
 * can make a new panel. The grid state is loaded at the end of construction and saved on
 * destruction.
 */
#include "checks/mainframe_setupcheckframe.h"

#include "panel/mainframe_singlepanel.h"

#include "view/setupcheck_setupcheckview.h"

#include "settings_usersettings.h"

#include "document/setup_setup.h"

#include "helpids_tables.h"

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/commands/kelm_gui_wx_helpid.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <cstdint>

namespace {

SetupCheckFrame* g_instance = nullptr;

const bool g_registered = registerSinglePanelForLayouts<SetupCheckFrame>();

} // namespace

SetupCheckFrame* SetupCheckFrame::instance(wxWindow* parent)
{
    return placeSinglePanel(g_instance, parent);
}

SetupCheckFrame* SetupCheckFrame::existing() noexcept
{
    return g_instance;
}

SetupCheckFrame::SetupCheckFrame(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle, ClassName)
    , m_view(new SetupCheckView(this))   // the panel's child
{
    kelm::gui::wx::AssignHelpId(*app::helpIds().SetupCheckFrame.view, m_view);

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND | wxALL, kelm::gui::wx::standardPadding());
    SetSizer(sizer);

    const wxSize size = kelm::gui::wx::dpiScaleSize(this, wxSize(DefaultWidth, DefaultHeight));
    setBestSize(size);
    SetSize(size);

    m_settings.add(m_view->stateSetting(kelm::String(ViewKey) + L"/grid"));
    // Loads what has been added so far, so the grid setting has to be added first.
    m_settings.load(UserSettings::instance());
}

SetupCheckFrame::~SetupCheckFrame()
{
    // The view still exists here, because child windows are deleted later, in the base class.
    m_settings.save(UserSettings::instance());
    if (g_instance == this)
        g_instance = nullptr;
}

void SetupCheckFrame::setSetup(std::shared_ptr<Setup> setup)
{
    AppPanel::setSetup(setup);
    // Without a setup the view gets null and drops the earlier model.
    m_view->setModel(setup ? &setup->setupCheckModel() : nullptr);
}
