#include "controls/channeleditors_filterlistpanel.h"

#include "controls/channeleditors_filterparamsform.h"
#include "controls/channeleditors_filterpicker.h"

#include "channels/setup_channelfilterkinds.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "sensors/setup_sensoritems.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelselection.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <vector>

namespace gui = kelm::gui::wx;

namespace {

constexpr std::uint16_t SensorReference = ChannelFilter::Params::SensorReference;

// The sensor type the row's item records for its sensor, without resolving it.
std::uint16_t recordedSensorTid(SetupItem& item)
{
    if (auto* stored = dynamic_cast<SetupItemImpl*>(&item))
        return stored->attributeU16(SensorReference);
    const kelm::RCPtr<SetupItem> sensor = item.getReference(SensorReference);
    return sensor ? sensor->typeId() : 0;
}

// What the filter list says of a row's filter.
kelm::String rowText(const ChannelFilter::Item& item)
{
    ChannelFilter::Params params;
    params.load(item);
    return ChannelFilter::sharedTypeModel().displayText(params);
}

kelm::ISettings* userSettings()
{
    gui::App* app = gui::App::instance();
    return app != nullptr ? &app->userSettings() : nullptr;
}

} // namespace

// The list editor whose buttons are the panel's.
class ChannelFilterListPanel::Editor : public gui::GenericModelEditor
{
public:
    explicit Editor(ChannelFilterListPanel& panel) : m_panel(panel) {}

    void onAdd() override { m_panel.addFilter(); }
    void onRemove() override { m_panel.removeSelected(); }
    void onMoveUp() override { m_panel.moveSelected(-1); }
    void onMoveDown() override { m_panel.moveSelected(+1); }

private:
    ChannelFilterListPanel& m_panel;
};

// The in-place editor of a row: a filter picker showing the row's text, which it shows anew
// when its dialog closes and whenever the rows change.
class ChannelFilterListPanel::RowEditors : public gui::ModelEditorFactory
{
public:
    wxWindow* createEditor(wxWindow* parent, kelm::Model& model, const kelm::ModelIndex& index,
                           const gui::ModelEditorStyle& /*style*/, kelm::ModelEditorHost* /*host*/) override
    {
        auto* list = dynamic_cast<ChannelFilter::ListModel*>(&model);
        if (list == nullptr || !list->isValidRow(index.row()))
            return nullptr;
        const ChannelFilter::Item item = list->rowAt(index.row());
        auto* picker = new ChannelFilter::Picker(parent, wxBORDER_NONE);
        picker->setItem(item);
        picker->setValue(rowText(item));
        picker->changed.connect(picker, [picker] { picker->setValue(rowText(picker->item())); });
        list->changed.connect(picker, [picker](const kelm::ModelSelection&, const kelm::Model*) {
            picker->setValue(rowText(picker->item()));
        });
        return picker;
    }
};

ChannelFilterListPanel::ChannelFilterListPanel(wxWindow* parent, int options)
    : Panel(parent), m_editor(std::make_unique<Editor>(*this)), m_rowEditors(std::make_unique<RowEditors>())
{
    wxBoxSizer* list = m_editor->createGrid(this, (options & NoHeader) != 0 ? EditorOptionsNoHeader : EditorOptions);
    gui::AbstractModelGrid* listGrid = m_editor->grid();
    listGrid->setGridLineWidth(1);
    listGrid->setMinColWidth(static_cast<float>(gui::dpiScale(this, MinimumColumnWidth)));
    gui::ScreenDCWithFont dc(GetFont());
    listGrid->SetMinSize(wxSize(gui::textWidth(dc, ChannelFilter::KindGridWidthText), -1));
    m_editor->setEditorFactory(m_rowEditors.get());

    m_form = new ChannelFilter::ParamsForm(
        this, (options & ComboForm) != 0 ? ChannelFilter::ParamsForm::ComboLayout : ChannelFilter::ParamsForm::GridLayout);
    m_form->Enable(false);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    sizer->Add(m_form, 1, wxEXPAND | wxTOP, gui::standardPadding());
    SetSizer(sizer);

    listGrid->selectionChanged.connect(this, [this](const kelm::ModelSelection&) {
        if (!m_busy)
            selectionStep();
    });
}

ChannelFilterListPanel::~ChannelFilterListPanel()
{
    // The grid is a child window and outlives the model, the editors' factory and the form's
    // item, all of which go before it.
    m_editor->closeEditor(kelm::CloseEditorAction::Cancel);
    m_editor->setEditorFactory(nullptr);
    m_editor->setModel(nullptr);
    m_model.reset();
}

gui::GenericModelEditor& ChannelFilterListPanel::editor() const
{
    return *m_editor;
}

gui::AbstractModelGrid* ChannelFilterListPanel::grid() const
{
    return m_editor->grid();
}

template <class Action>
void ChannelFilterListPanel::reporting(Action action)
{
    try {
        action();
    } catch (const kelm::Exception& error) {
        gui::msgbox::showErrorBox(error.message(), this);
    }
}

void ChannelFilterListPanel::setChain(const InputModifierChain& chain)
{
    if (!chain.item()) {
        m_editor->closeEditor(kelm::CloseEditorAction::Cancel);
        m_editor->setModel(nullptr);
        m_model.reset();
        selectionStep();
        return;
    }
    Setup& setup = chain.setup();
    if (!setup.displayDefinition().hasTypeId(m_defaultKind))
        m_defaultKind = setup.displayDefinition().defaultFilterTypeId;
    if (m_model) {
        m_editor->closeEditor(kelm::CloseEditorAction::Cancel);
        m_model->setChain(chain);
    } else {
        m_model = std::make_unique<ChannelFilter::ListModel>(chain);
        const kelm::ScopedFlag busy(m_busy);
        m_editor->setModel(m_model.get());
        gui::AbstractModelGrid* listGrid = grid();
        if (listGrid->selection().isEmpty() && m_model->rowCount() > 0)
            listGrid->setSelection(kelm::ModelSelection(kelm::ModelIndex(0, kelm::ModelIndex::AllColumns)));
        m_model->changed.connect(this, [this](const kelm::ModelSelection&, const kelm::Model*) {
            // Rows that changed under an unchanged selection show another filter there.
            if (!m_busy && selectedItem() != m_form->item())
                selectionStep();
            changed.emit();
        });
    }
    selectionStep();
}

ChannelFilter::Item ChannelFilterListPanel::selectedItem() const
{
    const std::vector<int> rows = grid()->selection().sortedRows();
    if (m_model && rows.size() == 1 && m_model->isValidRow(rows.front()))
        return m_model->rowAt(rows.front());
    return nullptr;
}

void ChannelFilterListPanel::selectionStep()
{
    const kelm::ScopedFlag busy(m_busy);
    if (const ChannelFilter::Item item = selectedItem()) {
        reporting([&] { m_form->setItem(item); });
        m_form->Enable(item && isFilterKind(recordedSensorTid(*item)));
        return;
    }
    m_form->Enable(false);
    reporting([&] { m_form->setItem(nullptr); });
}

void ChannelFilterListPanel::addFilter()
{
    if (!m_model)
        return;
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    reporting([&] {
        const kelm::ModelIndex added = m_model->addFilter(m_defaultKind);
        if (!added.isValid())
            return;
        {
            const kelm::ScopedFlag busy(m_busy);
            grid()->setSelection(kelm::ModelSelection(kelm::ModelIndex(added.row(), kelm::ModelIndex::AllColumns)));
        }
        // Also when the new filter took the row that was selected before.
        selectionStep();
    });
}

void ChannelFilterListPanel::removeSelected()
{
    if (!m_model)
        return;
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    gui::AbstractModelGrid* listGrid = grid();
    reporting([&] { m_model->removeRows(listGrid->selection()); });
    listGrid->syncSecondarySelection();
}

void ChannelFilterListPanel::moveSelected(int delta)
{
    if (!m_model)
        return;
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    gui::AbstractModelGrid* listGrid = grid();
    const kelm::ModelSelection selection = listGrid->selection();
    const std::vector<int> rows = selection.sortedRows();
    reporting([&] {
        m_model->moveRows(selection, delta);
        // The selection follows the filter it moved.
        if (rows.size() == 1 && m_model->isValidRow(rows.front() + delta))
            listGrid->setSelection(
                kelm::ModelSelection(kelm::ModelIndex(rows.front() + delta, kelm::ModelIndex::AllColumns)));
    });
}

ChannelFilterListDialog::ChannelFilterListDialog(wxWindow* parent, const InputModifierChain& chain)
    : Dialog(parent, kelm::translate(L"Input Filter"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_panel = new ChannelFilterListPanel(this, ChannelFilterListPanel::ComboForm);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, gui::standardPadding());
    SetSizer(sizer);
    m_panel->setChain(chain);

    SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    centreOver(top != this ? top : nullptr);
    m_settings.add(geometrySetting(GeometryKey));
    if (kelm::ISettings* settings = userSettings())
        m_settings.load(*settings);
}

ChannelFilterListDialog::~ChannelFilterListDialog()
{
    if (kelm::ISettings* settings = userSettings())
        m_settings.save(*settings);
}
