/*
 * Builds the popup's controls and ties them to one filter model. Clicks go straight into the
 * model, and its change signal comes back to refresh the "All Tags" box, while the mode strip and
 * "Enabled" are read from the model once, in setModel. Until setModel has supplied a model the
 * click handlers do nothing.
 */
#include "filter/tags_filterpopup.h"

#include "filter/tags_filterselector.h"

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "base/kelm_stringarg.h"

#include <wx/sizer.h>

namespace tags {

using namespace kelm::gui::wx;

TagsFilterPopup::TagsFilterPopup(TagsFilterSelector* selector) : TransientWindow(selector, selector)
{
    SetBackgroundColour(systemColour(15));
    SetForegroundColour(systemColour(18));
    const int padding = standardPadding();

    m_enabled = new CheckBox(this, kelm::translate(L"Enabled"));
    m_allTags = new CheckBox(this, kelm::translate(L"All Tags"), wxCHK_3STATE);
    // Matches the initial value of m_allTagsShown, which must agree with what the box shows.
    m_allTags->SetValue(true);
    m_mode = new ModeStrip(this, {TagFilterMode::All, TagFilterMode::Any});
    m_grid = new ModelGridAuto(this, wxVSCROLL | wxHSCROLL);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_allTags, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, padding);
    row->Add(m_mode, 0, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_enabled, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, padding);
    column->Add(row, 0, wxEXPAND | wxALL, padding);
    column->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(column);

    m_enabled->toggled.connect(this, [this](bool on) {
        if (m_model)
            m_model->setEnabled(on);
    });
    // By now the box has already changed, so the state before the click comes from m_allTagsShown.
    // From checked, on is false and everything is unchecked; from undetermined, the result is true
    // even when on is false.
    m_allTags->toggled.connect(this, [this](bool on) {
        // A click on the undetermined box checks everything, whatever state the click left.
        if (m_model)
            m_model->setAllChecked(m_allTagsShown == wxCHK_UNDETERMINED || on);
    });
    m_mode->valueChanged.connect(this, [this](TagFilterMode mode) {
        if (m_model)
            m_model->setMode(mode);
    });
}

TagsFilterPopup::~TagsFilterPopup()
{
    // The grid is a child window and is deleted only by the base class, after this class's
    // members, so it lets go of the model here.
    m_grid->setModel(nullptr);
}

void TagsFilterPopup::setModel(TagFilterModel* model)
{
    // Without this the old model would go on refreshing the box, and setting the same model twice
    // would connect it twice.
    if (m_model)
        m_model->changed.disconnectReceiver(this);
    m_model = model;
    m_grid->setModel(model);
    if (!model)
        return;
    m_renderer = model->createRenderer();
    if (m_renderer)
        m_grid->setCellRenderer(gridRendererOf(m_renderer));
    model->changed.connect(this, [this](const kelm::ModelSelection&, const kelm::Model*) { updateAllTagsCheck(); });
    updateAllTagsCheck();
    // If setting these controls sends their signals, the handlers merely write back the value just
    // read.
    m_mode->setValue(model->mode());
    m_enabled->SetValue(model->isEnabled());
}

void TagsFilterPopup::updateAllTagsCheck()
{
    if (!m_model)
        return;
    const int state = m_model->checkState();
    // State 2 is mixed, 1 is all, and anything else shows as unchecked. The result is stored for
    // the next click's handler.
    m_allTagsShown = state == 2 ? wxCHK_UNDETERMINED : state == 1 ? wxCHK_CHECKED : wxCHK_UNCHECKED;
    m_allTags->Set3StateValue(m_allTagsShown);
}

} // namespace tags
