/*
 * Edits unit preferences through a grid, an auto-apply box and a preset menu. The controls keep no
 * state of their own: refresh reads the preferences again whenever they announce a change or the
 * command history moves, so undo and redo show up as well. Dialogs over the same preferences share
 * one cell renderer from a process-wide table, whose entries are dropped once their preferences
 * are gone. The menu can be answered by an installed presenter instead of the user.
 */
#include "preferences/mainframe_unitpreferencesdialog.h"

#include "services/mainframe_windowhelp.h"

#include "channels/setup_unitpreferences.h"

#include "base/kelm_stringarg.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelrenderer.h"
#include "model/kelm_modelselection.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include <map>
#include <utility>

namespace {

constexpr int Gap = 5;
constexpr int ApplyAnswer = 5100;
constexpr int CancelAnswer = 5101;

// The headless preferences hold nothing of the toolkit: the renderer they share lives here.
struct RendererEntry
{
    // Weak, so that the table does not keep the preferences alive; its expiry marks the entry for
    // removal.
    std::weak_ptr<UnitPreferences> preferences;
    kelm::ModelCellRendererPtr renderer;
};

PresetMenuPresenter& installedPresetMenuPresenter()
{
    static PresetMenuPresenter presenter;
    return presenter;
}

// The key is a bare address, used for look-up only. A later object can get the address of a
// destroyed one, so expired entries have to be dropped before a look-up, or it could be given the
// old object's renderer.
std::map<const UnitPreferences*, RendererEntry>& renderers()
{
    static std::map<const UnitPreferences*, RendererEntry> table;
    return table;
}

void dropExpiredRenderers()
{
    auto& table = renderers();
    std::erase_if(table, [](const auto& entry) { return entry.second.preferences.expired(); });
}

} // namespace

kelm::gui::wx::GridCellRendererPtr unitPreferencesRenderer(const std::shared_ptr<UnitPreferences>& preferences)
{
    dropExpiredRenderers();
    if (!preferences || !preferences->model())
        return {};
    // Inserts an empty entry on the first request, which the next lines fill; later requests for
    // the same preferences reuse its renderer. If createRenderer gives none, the entry stays and
    // the next call tries again.
    RendererEntry& entry = renderers()[preferences.get()];
    if (!entry.renderer) {
        entry.preferences = preferences;
        entry.renderer = preferences->model()->createRenderer();
    }
    if (!entry.renderer)
        return {};
    return kelm::gui::wx::GridCellRendererPtr(&entry.renderer->gridRenderer());
}

// Clears expired entries first, so that only preferences still alive are counted: two dialogs over
// the same preferences count as one.
std::size_t unitPreferencesRendererCount()
{
    dropExpiredRenderers();
    return renderers().size();
}

// Only builds the question; confirmAutoApply shows it and reads the answer.
kelm::gui::wx::TaskDialog::Config autoApplyQuestion()
{
    using kelm::translate;
    kelm::gui::wx::TaskDialog::Config config;
    config.title = translate(L"Confirm");
    config.mainInstruction = translate(L"Automatically apply units?");
    config.content = translate(L"This will not update the scaling / range of any existing gauges\n"
                               L"and they may not display as expected as a result.");
    config.icon = kelm::gui::wx::findIcon("units.48x48.png");
    kelm::gui::wx::addTaskButton(config.commandLinks, ApplyAnswer, translate(L"Apply"), 0, 0,
                                 kelm::gui::wx::findIcon("tick.png"),
                                 translate(L"Gauges will need to be manually updated."));
    kelm::gui::wx::addTaskButton(config.commandLinks, CancelAnswer, translate(L"Cancel"));
    return config;
}

bool confirmAutoApply(wxWindow* parent)
{
    // The weak reference turns null if the dialog is destroyed while it is up, for instance
    // together with its parent; Destroy is then not called on a dead window.
    const wxWeakRef<kelm::gui::wx::TaskDialog> dialog(new kelm::gui::wx::TaskDialog(parent, autoApplyQuestion()));
    const int answer = kelm::gui::wx::presentModal(*dialog);
    if (dialog)
        dialog->Destroy();
    return answer != CancelAnswer;
}

UnitPreferencesDialog::UnitPreferencesDialog(wxWindow* parent, std::shared_ptr<UnitPreferences> preferences)
    : Dialog(parent, kelm::translate(L"Unit Preferences"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
             L"UnitPreferencesDialog")
    , m_preferences(std::move(preferences))
{
    m_grid = new kelm::gui::wx::ModelGridAuto(this, wxVSCROLL | wxHSCROLL);
    m_autoApply = new kelm::gui::wx::CheckBox(this, kelm::translate(L"Auto Apply to Channels"));
    m_presets = new kelm::gui::wx::Button(this, kelm::gui::wx::findIcon("drop-down.png"), kelm::translate(L"Presets"));

    // Without preferences or a model the grid stays empty, and the dialog still opens. The grid
    // gets a bare model pointer; m_preferences is held for the dialog's whole life and the
    // destructor takes the model out of the grid.
    if (m_preferences && m_preferences->model()) {
        m_grid->setModel(m_preferences->model().get());
        m_grid->setCellRenderer(unitPreferencesRenderer(m_preferences));
    }
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setGridLineWidth(1);
    m_grid->setMinColWidth(static_cast<float>(kelm::gui::wx::dpiScale(this, MinimumColumnWidth)));
    kelm::gui::wx::createGridHeaderPanel(*m_grid);

    const int gap = kelm::gui::wx::dpiScale(this, Gap);
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_autoApply, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(m_presets, 0);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_grid, 1, wxEXPAND);
    column->Add(row, 0, wxEXPAND | wxTOP, gap);
    auto* const outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, gap);
    SetSizer(outer);

    mainframe::assignHelpIfKnown("UnitPreferencesDialog/grid", m_grid);
    mainframe::assignHelpIfKnown("UnitPreferencesDialog/autoApply", m_autoApply);
    mainframe::assignHelpIfKnown("UnitPreferencesDialog/preset", m_presets);

    // Brings the box in line with the preferences before the dialog is shown.
    refresh();

    // The default size and position come first, so that a geometry loaded below can replace them.
    SetSize(kelm::gui::wx::dpiScaleSize(this, wxSize(Width, Height)));
    CentreOnParent(wxBOTH);
    m_settings.add(geometrySetting(GeometryKey));
    m_settings.add(kelm::gui::wx::GridColumnsSetting(*m_grid, ColumnsKey));
    // Loads what has been added so far, so a new setting has to be added above this call.
    m_settings.loadFromApp();

    if (m_preferences)
        m_changedConnection = m_preferences->changed.connect(this, [this] { refresh(); });
    // The preferences announce changes of their rows only: an undone or redone auto-apply step
    // reaches the box through the history's move.
    m_historyConnection = kelm::CommandHistory::instance().positionChanged.connect(
        this, [this](const kelm::ModelSelection&) { refresh(); });
    // The user's input is connected last, after the controls have been set up and the stored
    // settings loaded.
    m_presets->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { choosePreset(); });
    m_autoApply->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { onAutoApplyChanged(event.IsChecked()); });
}

// Saving comes first, while the grid still has its model and columns for the settings to read. The
// connections are cut next, so that no signal calls refresh on a dialog being taken apart.
UnitPreferencesDialog::~UnitPreferencesDialog()
{
    m_settings.saveToApp();
    m_changedConnection.disconnect();
    m_historyConnection.disconnect();
    // The grid is a child window: it must not draw the model once the dialog lets it go.
    m_grid->setModel(nullptr);
}

void UnitPreferencesDialog::refresh()
{
    // Missing preferences read as off. The box is touched only when it differs from them.
    const bool on = m_preferences && m_preferences->autoApply();
    if (m_autoApply->GetValue() != on)
        m_autoApply->SetValue(on);
    m_grid->Refresh();
}

// Only switching from off to on asks first. If the user declines, the box is cleared again and the
// preferences stay untouched; switching off, or on when it is on already, goes straight to
// setAutoApply.
void UnitPreferencesDialog::onAutoApplyChanged(bool on)
{
    if (!m_preferences)
        return;
    if (on && !m_preferences->autoApply() && !confirmAutoApply(this)) {
        m_autoApply->SetValue(false);
        return;
    }
    m_preferences->setAutoApply(on);
    // What the preferences hold now: those of a closed setup take no edit and stay off.
    m_autoApply->SetValue(m_preferences->autoApply());
}

// Returns the previous presenter, so a caller can put it back later. With an empty one installed,
// choosePreset pops up the real menu.
PresetMenuPresenter setPresetMenuPresenter(PresetMenuPresenter presenter)
{
    return std::exchange(installedPresetMenuPresenter(), std::move(presenter));
}

void UnitPreferencesDialog::choosePreset()
{
    enum : int { SiUnits = 1, UsUnits = 2 };
    wxMenu menu;
    menu.Append(SiUnits, kelm::translate(L"SI Units"));
    menu.Append(UsUnits, kelm::translate(L"US Units"));
    const PresetMenuPresenter& presenter = installedPresetMenuPresenter();
    // A menu dismissed without a choice gives wxID_NONE, which matches neither entry below, so the
    // units stay as they are.
    const int chosen = presenter ? presenter(*this, menu) : GetPopupMenuSelectionFromUser(menu);
    // The menu is shown even without preferences; the choice is then dropped.
    if (!m_preferences)
        return;
    // Nothing is repainted here: the grid follows through the preferences' changed signal, which
    // the constructor connects to refresh.
    if (chosen == SiUnits)
        m_preferences->setPresetSI();
    else if (chosen == UsUnits)
        m_preferences->setPresetUS();
}
