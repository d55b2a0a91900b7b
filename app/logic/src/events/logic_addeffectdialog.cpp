/*
 * Shows the offered effects in a grid and hands back the chosen rows as copies. The model belongs
 * to the caller and must outlive the dialog, which attaches it to the grid when built and detaches
 * it when destroyed. Selection changes drive the OK button; OK or an activated row ends the modal
 * loop, after which the caller reads the selection while the dialog still exists.
 */
#include "events/logic_addeffectdialog.h"

#include "events/setup_eventmodels.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

#include <algorithm>

namespace gui = kelm::gui::wx;

AddEffectDialog::AddEffectDialog(wxWindow* parent, EventEffectBaseModel& offered)
    : Dialog(parent, kelm::translate(L"Add Effect"), Style), m_offered(offered)
{
    const int padding = gui::standardPadding();
    m_grid = new gui::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    gui::createGridHeaderPanel(*m_grid);
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(kelm::gui::SelectionMode::Extended);
    m_grid->setModel(&m_offered);
    m_ok = gui::createOkButton(this);
    m_cancel = gui::createCancelButton(this);

    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, padding);
    buttons->Add(m_cancel, 0);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, padding);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(sizer);

    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { updateOkButton(); });
    // The selection stays as it is: the activated row is one of the chosen.
    m_grid->activated.connect(this, [this](const kelm::ModelIndex&) { endDialog(okId()); });
    // The handler above reacts only to changes, so the button's first state is set here.
    updateOkButton();

    // The default size goes first, so that a stored placement loaded below can replace it.
    SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.loadFromApp();
}

AddEffectDialog::~AddEffectDialog()
{
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.saveToApp();
    // The handlers capture this, so they are cut off before the model is taken away, which could
    // change the selection.
    m_grid->selectionChanged.disconnectReceiver(this);
    m_grid->activated.disconnectReceiver(this);
    m_grid->setModel(nullptr);
}

void AddEffectDialog::updateOkButton()
{
    m_ok->Enable(m_grid->hasSelection());
}

std::vector<EffectRow> AddEffectDialog::selectedEffects() const
{
    std::vector<EffectRow> effects;
    const int rows = static_cast<int>(m_offered.rows().size());
    std::vector<int> taken;
    for (const kelm::ModelIndex& index : m_grid->selection()) {
        const int row = index.row();
        // A row that comes up again is taken once, at its first place: with 5 rows offered, a
        // selection of 4, 2, 4 gives rows 4 and 2.
        if (!index.isValid() || row < 0 || row >= rows || std::find(taken.begin(), taken.end(), row) != taken.end())
            continue;
        taken.push_back(row);
        effects.push_back(m_offered.rows()[static_cast<std::size_t>(row)]);
    }
    return effects;
}
