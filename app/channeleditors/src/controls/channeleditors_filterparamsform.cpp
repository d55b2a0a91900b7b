/*
 * Edits a filter channel in place: the selected kind builds a property set over m_params, and a
 * change of kind or value ends in applyStep, which calls the kind's configure. The way back is
 * onSetupUpdateEnd, which reloads m_params from the channel and brings row and values up to date.
 * Two flags keep these directions apart: m_busy stops value changes from being written again,
 * m_selecting stops a row set by code from counting as a choice.
 */
#include "controls/channeleditors_filterparamsform.h"

#include "helpids_tables.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/choosers/kelm_gui_wx_modelcombobox.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_properties.h"

#include <wx/sizer.h>

#include <exception>

namespace gui = kelm::gui::wx;

namespace ChannelFilter {

ParamsForm::ParamsForm(wxWindow* parent, int layout) : Panel(parent), m_layout(layout)
{
    const auto& ids = app::helpIds().ChannelFilter.ParamsForm;
    m_form = new gui::PropertyForm(this);
    const int s = gui::standardPadding();
    wxBoxSizer* sizer = nullptr;
    if (m_layout == ComboLayout) {
        m_typeLabel = new gui::Label(this, kelm::translate(L"Type"));
        m_combo = new gui::ModelComboBox(this);
        m_combo->setModel(&m_kinds);
        m_combo->currentIndexChanged.connect(this, [this](const kelm::ModelIndex&) {
            if (!m_selecting)
                selectionStep();
        });
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(m_typeLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, s);
        row->Add(m_combo, 1, wxALIGN_CENTRE_VERTICAL);
        sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(row, 0, wxEXPAND | wxBOTTOM, s);
        sizer->Add(m_form, 1, wxEXPAND);
        gui::AssignHelpId(*ids.filterTypeLabel, m_typeLabel);
        gui::AssignHelpId(*ids.filtersCombo, m_combo);
    } else {
        m_grid = new gui::ModelGridAuto(this, wxVSCROLL | wxBORDER_THEME);
        m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
        m_grid->setSelectionMode(kelm::gui::SelectionMode::Single);
        m_grid->setGridLineWidth(1);
        m_grid->setModel(&m_kinds);
        gui::ScreenDCWithFont dc(GetFont());
        m_grid->SetMinSize(wxSize(gui::textWidth(dc, KindGridWidthText), -1));
        m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) {
            if (!m_selecting)
                selectionStep();
        });
        sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(m_grid, 0, wxEXPAND | wxRIGHT, s);
        sizer->Add(m_form, 1, wxEXPAND);
        gui::AssignHelpId(*ids.filters, m_grid);
    }
    gui::AssignHelpId(*ids.propertiesForm, m_form);
    SetSizer(sizer);
    newProperties();
}

ParamsForm::~ParamsForm()
{
    // Detaching comes first, so that no update of the setup reaches a form half taken down.
    stopListening();
    // The windows are children and outlive the members they show.
    m_form->setModel(nullptr);
    m_properties.reset();
    if (m_grid != nullptr)
        m_grid->setModel(nullptr);
    if (m_combo != nullptr)
        m_combo->setModel(nullptr);
}

void ParamsForm::stopListening()
{
    if (const std::shared_ptr<Setup> setup = m_setup.lock())
        setup->removeUpdateListener(this);
    m_setup.reset();
}

// Needs m_params.channelItem set beforehand, as the setup is taken from it; a missing or detached
// item gives a set without one. The form is left without a model, so the caller defines the
// properties first and then hands the model over.
void ParamsForm::newProperties()
{
    m_form->setModel(nullptr);
    const kelm::RCPtr<SetupItem>& item = m_params.channelItem;
    Setup* setup = item && item->isAttached() ? item->setup() : nullptr;
    m_properties = std::make_unique<kelm::Properties>(setup);
    m_properties->model().propertyModified.connect(this, [this](kelm::Property*) {
        // Changes signalled during a load, a refresh or configure are not the user's edits and
        // must not be written back.
        if (m_busy)
            return;
        try {
            applyStep();
        } catch (const std::exception&) {
            reportFailure();
        }
    });
}

void ParamsForm::setItem(const kelm::RCPtr<SetupItem>& item)
{
    Setup* setup = item ? item->setup() : nullptr;
    if (setup != nullptr)
        m_kinds.rebuild(setup->displayDefinition());
    stopListening();
    {
        const kelm::ScopedFlag busy(m_busy);
        m_params = Params();
        // Named first: the new set takes the item's setup for its undoable edits.
        m_params.channelItem = item;
        newProperties();
        m_form->setModel(&m_properties->model());
        m_params.load(item);
    }
    const int row = m_kinds.indexOf(m_params);
    // A channel of no listed kind clears the combo box, whose text would name the kind of the
    // channel before; a grid keeps its rows' selection.
    if (row >= 0 || m_combo != nullptr || !item)
        showRow(row);
    // For a kind not listed (row -1) nothing is applied here, and the form keeps the empty set
    // made above.
    if (row >= 0)
        selectionStep();
    if (setup != nullptr) {
        // Joined last, so the writes of selectionStep above do not come back through
        // onSetupUpdateEnd.
        setup->addUpdateListener(this);
        m_setup = setup->weak_from_this();
    }
}

int ParamsForm::selectedRow() const
{
    if (m_combo != nullptr) {
        const kelm::ModelIndex current = m_combo->currentIndex();
        return current.isValid() && m_kinds.isValidRow(current.row()) ? current.row() : -1;
    }
    const kelm::ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty())
        return -1;
    const int row = selection.at(0).row();
    return m_kinds.isValidRow(row) ? row : -1;
}

const Type* ParamsForm::selectedType() const
{
    const int row = selectedRow();
    return row >= 0 ? m_kinds.rowAt(row).get() : nullptr;
}

void ParamsForm::selectRow(int row)
{
    // showRow mutes the handlers, so the step is run by hand: once, even if the row was selected
    // already.
    showRow(row);
    selectionStep();
}

void ParamsForm::showRow(int row)
{
    const kelm::ScopedFlag selecting(m_selecting);
    const bool valid = m_kinds.isValidRow(row);
    if (m_combo != nullptr) {
        m_combo->setCurrentIndex(valid ? m_kinds.index(row, 0, kelm::ModelIndex::invalid()) : kelm::ModelIndex::invalid());
        return;
    }
    if (valid)
        m_grid->setSelection(kelm::ModelSelection(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns)));
    else
        m_grid->clearSelection();
}

// The form gets the model only after the kind has defined its properties in it. With no kind
// selected the form shows an empty set and applyStep writes nothing.
void ParamsForm::selectionStep()
{
    m_form->setModel(nullptr);
    newProperties();
    if (const Type* type = selectedType())
        type->defineProperties(*m_properties, m_params);
    m_form->setModel(&m_properties->model());
    applyStep();
}

void ParamsForm::applyStep()
{
    // The flag lets onSetupUpdateEnd recognise an update caused by configure as the form's own, so
    // the row and the property set are kept.
    const kelm::ScopedFlag busy(m_busy);
    if (const Type* type = selectedType())
        type->configure(m_params);
}

void ParamsForm::onSetupUpdateEnd(bool changed)
{
    // A reference of its own, since load rewrites m_params, which holds the other one.
    const kelm::RCPtr<SetupItem> item = m_params.channelItem;
    if (!changed || !item)
        return;
    // An update of the form's own writing only refreshes the values; one from elsewhere (an
    // undo, another editor) may also have changed the kind.
    const bool ownWrite = m_busy;
    const kelm::ScopedFlag busy(m_busy);
    try {
        // A detached channel has no setup to edit, so the form gets an empty set; the row stays
        // selected.
        if (!item->isAttached()) {
            newProperties();
            m_form->setModel(&m_properties->model());
            return;
        }
        m_params.load(item);
        const int row = m_kinds.indexOf(m_params);
        // If an undo takes the channel from the kind in row 2 to the one in row 0, row is 0 while
        // selectedRow() is still 2: the selection moves and the properties are rebuilt. applyStep
        // is not called, as it would write a new step on top of the undo.
        if (!ownWrite && row != selectedRow()) {
            showRow(row);
            newProperties();
            if (const Type* type = selectedType())
                type->defineProperties(*m_properties, m_params);
            m_form->setModel(&m_properties->model());
            return;
        }
        // The kind is the same, so the property objects stay and are told to show the new values;
        // m_busy is still set, so nothing is written.
        for (const auto& row : m_properties->flatList().rows())
            row->property->notifyValueChanged();
    } catch (const std::exception&) {
        reportFailure();
    }
}

bool ParamsForm::Enable(bool enable)
{
    // Panel::Enable returns false when the state was the same already, and then nothing is
    // redrawn. The array holds nulls for the controls of the other layout.
    const bool changed = Panel::Enable(enable);
    if (changed) {
        for (wxWindow* window : {static_cast<wxWindow*>(m_grid), static_cast<wxWindow*>(m_combo),
                                 static_cast<wxWindow*>(m_typeLabel), static_cast<wxWindow*>(m_form)}) {
            if (window != nullptr)
                window->Refresh();
        }
    }
    return changed;
}

// Must be called from a catch block: the bare throw rethrows the exception being handled, and
// without one the program terminates. kelm::Exception is tried first for its own message.
void ParamsForm::reportFailure()
{
    try {
        throw;
    } catch (const kelm::Exception& error) {
        gui::msgbox::showErrorBox(error.message(), this);
    } catch (const std::exception& error) {
        gui::msgbox::showErrorBox(kelm::String::fromUtf8(error.what()), this);
    }
}

} // namespace ChannelFilter
