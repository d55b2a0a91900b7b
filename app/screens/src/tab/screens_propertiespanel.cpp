/*
 * Follows the keyboard focus and shows the properties of the main-window panel that has it. A
 * focus change only posts an update; onUpdate later asks the main frame which panel is focused,
 * has showPropertiesOf build a new property model from it and watches for that panel's closing.
 * The grid only borrows the model, which m_ownModel keeps alive, while m_source and m_model are
 * guarded references.
 */
#include "tab/screens_propertiespanel.h"

#include "panel/mainframe_panelframe.h"
#include "panel/mainframe_singlepanel.h"

#include "core/kelm_postsignal.h"
#include "data/kelm_archive.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "gui/properties/kelm_gui_wx_propertygrid.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_propertymodel.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

PropertiesPanel* g_instance = nullptr;

} // namespace

PropertiesPanel* PropertiesPanel::instance(wxWindow* parent)
{
    return placeSinglePanel(g_instance, parent);
}

PropertiesPanel* PropertiesPanel::existing() noexcept
{
    return g_instance;
}

PropertiesPanel::PropertiesPanel(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle | wxBORDER_THEME,
               ClassName)
{
    m_gridPanel = new gui::PropertyGridPanel(this, wxBORDER_NONE);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_gridPanel, 1, wxEXPAND);
    SetSizer(sizer);
    m_updateSignal.connect(this, [this] { onUpdate(); });
    if (gui::App* const app = gui::App::instance())
        m_focusConnection = app->focusChanged.connect(this, [this](wxWindow*, wxWindow* gained) { onFocusChanged(gained); });
}

PropertiesPanel::~PropertiesPanel()
{
    m_focusConnection.disconnect();
    m_sourceClosing.disconnect();
    // An update may still be posted at this point; without a receiver it no longer calls into this
    // panel.
    m_updateSignal.disconnectReceiver(this);
    if (gui::PropertyGrid* const grid = m_gridPanel->grid())
        grid->setModel(nullptr);
    // A panel constructed directly, not through instance(), must not clear the pointer to another
    // one.
    if (g_instance == this)
        g_instance = nullptr;
}

bool PropertiesPanel::isSelfOrInside(const wxWindow* window) const
{
    for (const wxWindow* at = window; at != nullptr; at = at->GetParent()) {
        if (at == this)
            return true;
    }
    return false;
}

void PropertiesPanel::onFocusChanged(wxWindow* window)
{
    // A window inside the source panel still passes this test and posts an update; onUpdate then
    // finds the same panel and leaves the grid alone.
    if (window == nullptr || isSelfOrInside(window) || window == m_source.get() || m_updatePending)
        return;
    // Three focus changes before the posted update runs lead to one post and one rebuild.
    m_updatePending = true;
    kelm::postSignal(m_updateSignal);
}

void PropertiesPanel::onUpdate()
{
    // Cleared before the early return, otherwise one skipped update would block the later ones.
    m_updatePending = false;
    const auto& focused = panelFrameHooks().focusedPanel;
    AppPanel* const panel = focused ? focused() : nullptr;
    if (panel == nullptr || isSelfOrInside(panel) || panel == m_source.get())
        return;
    showPropertiesOf(panel);
    m_sourceClosing.disconnect();
    // When the shown panel closes, its properties must leave the grid, as the model was filled by
    // that panel.
    m_sourceClosing = panel->closing.connect(this, [this](AppPanel*) {
        m_source = nullptr;
        if (m_model.get() != nullptr)
            setModel(nullptr);
    });
}

void PropertiesPanel::showPropertiesOf(AppPanel* panel)
{
    const gui::WindowUpdateLock frozen(m_gridPanel);
    gui::PropertyGrid* const grid = m_gridPanel->grid();
    const bool same = panel != nullptr && panel == m_source.get();
    wxPoint scroll(0, 0);
    kelm::ModelSelection selection;
    // Scroll position and selection are read before clearModel empties the grid, and are put back
    // once the new model is in.
    if (same && grid != nullptr) {
        scroll = grid->GetViewStart();
        selection = grid->selection();
    }
    m_gridPanel->clearModel();
    auto made = std::make_unique<kelm::PropertyModel>();
    if (panel != nullptr)
        panel->addProperties(*made);
    setModel(made.get());
    // The assignment destroys the previous model, so it comes after the grid has been given the
    // new one.
    m_ownModel = std::move(made);
    m_source = panel;
    if (same && grid != nullptr) {
        grid->setSelection(selection);
        grid->Scroll(scroll);
    }
}

void PropertiesPanel::setModel(kelm::PropertyModel* model)
{
    gui::PropertyGrid* const grid = m_gridPanel->grid();
    if (grid == nullptr)
        return;
    grid->setModel(model);
    m_model = model;
    grid->relayout();
    m_gridPanel->updateDescription();
    // Announced last, when the grid is already attached and can react to the reset.
    if (model != nullptr)
        model->emitReset();
}

void PropertiesPanel::SetFocus()
{
    if (gui::PropertyGrid* const grid = m_gridPanel->grid())
        grid->SetFocus();
    else
        AppPanel::SetFocus();
}

void PropertiesPanel::serialize(kelm::Archive& archive)
{
    AppPanel::serialize(archive);
    // Saved state without a "grid" element leaves the grid panel as it is.
    if (archive.isLoading() && !archive.hasElement(L"grid"))
        return;
    const kelm::ArchiveElement element(archive, L"grid");
    m_gridPanel->serialize(archive);
}
