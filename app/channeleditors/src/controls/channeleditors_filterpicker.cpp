/*
 * Runs a modal dialog that edits its own Params, loaded from one channel item, and wraps it in a
 * field with a button. Picking a row calls showKind, which rebuilds the property form for that
 * kind; the kind's configure is called from accept, so Cancel closes without it. Picker::runDialog
 * creates the dialog, waits for its end code, emits changed and destroys it, checking after the
 * modal loop that both still exist.
 */
#include "controls/channeleditors_filterpicker.h"

#include "helpids_tables.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_properties.h"

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/weakref.h>

#include <exception>

namespace gui = kelm::gui::wx;

namespace ChannelFilter {

namespace {

// A detached item counts as having no setup; the dialog then does not fill its list of kinds.
Setup* setupOf(const Params::ItemPtr& item)
{
    return item && item->isAttached() ? item->setup() : nullptr;
}

kelm::ISettings* userSettings()
{
    gui::App* app = gui::App::instance();
    return app != nullptr ? &app->userSettings() : nullptr;
}

} // namespace

PickerDialog::PickerDialog(wxWindow* parent, const Params& params)
    : Dialog(parent, kelm::translate(L"Configure Filter"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Just the item of the given params is used; the values are read afresh from the channel.
    m_params.load(params.channelItem);
    Setup* setup = setupOf(m_params.channelItem);
    m_properties = std::make_unique<kelm::Properties>(setup);
    if (setup != nullptr)
        m_kinds.rebuild(setup->displayDefinition());

    m_splitter = new gui::Splitter(this);
    m_grid = new gui::ModelGridAuto(m_splitter, wxVSCROLL | wxBORDER_THEME);
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(kelm::gui::SelectionMode::Single);
    m_grid->setGridLineWidth(1);
    auto* side = new gui::Panel(m_splitter);
    m_form = new gui::PropertyForm(side);
    auto* line = new wxStaticLine(side);
    m_ok = gui::createOkButton(side);
    m_cancel = gui::createCancelButton(side);

    const int s = gui::standardPadding();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(s);
    buttons->Add(m_cancel, 0, wxALIGN_CENTRE_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_form, 1, wxEXPAND);
    column->Add(line, 0, wxEXPAND | wxTOP | wxBOTTOM, s);
    column->Add(buttons, 0, wxEXPAND);
    side->SetSizer(column);
    m_splitter->split(m_grid, side, 1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND | wxALL, s);
    SetSizer(sizer);

    const auto& ids = app::helpIds().ChannelFilter.PickerDialog;
    gui::AssignHelpId(*ids.filters, m_grid);
    gui::AssignHelpId(*ids.propertiesForm, m_form);
    gui::AssignHelpId(*ids.ok, m_ok);
    gui::AssignHelpId(*ids.cancel, m_cancel);

    SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    Centre();
    m_settings.add(geometrySetting(GeometryKey));
    m_settings.add(m_splitter->stateSetting(SplitterKey));
    // The default size and centring come first, so that stored geometry and splitter state can
    // replace them. Without an application object there are no settings and the defaults stay.
    if (kelm::ISettings* settings = userSettings())
        m_settings.load(*settings);

    m_grid->setModel(&m_kinds);
    const int row = m_kinds.indexOf(m_params);
    // A channel whose kind is not listed gives -1: no row is selected and the form starts empty.
    if (row >= 0) {
        const kelm::ScopedFlag selecting(m_selecting);
        m_grid->setSelection(kelm::ModelSelection(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns)));
    }
    // Called by hand, because the handler is connected only afterwards.
    showKind();
    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) {
        if (!m_selecting)
            showKind();
    });
}

PickerDialog::~PickerDialog()
{
    // Saved while the dialog and its splitter still exist, since the settings describe their
    // state.
    if (kelm::ISettings* settings = userSettings())
        m_settings.save(*settings);
    // The windows are children and outlive the members they show.
    m_form->setModel(nullptr);
    m_properties.reset();
    m_grid->setModel(nullptr);
}

int PickerDialog::selectedRow() const
{
    const kelm::ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty())
        return -1;
    const int row = selection.at(0).row();
    return m_kinds.isValidRow(row) ? row : -1;
}

const Type* PickerDialog::selectedType() const
{
    const int row = selectedRow();
    return row >= 0 ? m_kinds.rowAt(row).get() : nullptr;
}

void PickerDialog::selectRow(int row)
{
    // The selectionChanged handler does the rest: m_selecting is not set here, so showKind follows
    // the change.
    if (m_kinds.isValidRow(row))
        m_grid->setSelection(kelm::ModelSelection(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns)));
    else
        m_grid->clearSelection();
}

void PickerDialog::showKind()
{
    // The form must let go of the old set before the assignment below destroys it. m_params is
    // carried over, not reloaded, when the kind changes.
    m_form->setModel(nullptr);
    m_properties = std::make_unique<kelm::Properties>(setupOf(m_params.channelItem));
    if (const Type* type = selectedType())
        type->defineProperties(*m_properties, m_params);
    m_form->setModel(&m_properties->model());
}

void PickerDialog::accept()
{
    // With no kind selected nothing is written and the dialog still closes with OK.
    if (const Type* type = selectedType()) {
        try {
            type->configure(m_params);
        } catch (const kelm::Exception& error) {
            // What was written stays in its step; the dialog stays open for Cancel.
            gui::msgbox::showErrorBox(error.message(), this);
            return;
        }
    }
    endDialog(okId());
}

Picker::Picker(wxWindow* parent, long style) : ButtonEdit(parent, kelm::String(), kelm::String(L"..."), style)
{
    button->clicked.connect(this, [this] { runDialog(); });
}

int Picker::runDialog()
{
    Params params;
    params.channelItem = m_item;
    // The dialog is a child of the picker and could be destroyed with it during the modal loop, so
    // both are held by references that turn null.
    const wxWeakRef<PickerDialog> dialog(new PickerDialog(this, params));
    const kelm::GuardedPtr<Picker> self(this);
    const int code = gui::presentModal(*dialog);
    // Emitted for every end code, Cancel included; a listener has to look at the channel to see
    // whether it changed.
    if (self)
        changed.emit();
    if (dialog)
        dialog->Destroy();
    return code;
}

} // namespace ChannelFilter
