/*
 * Presents one sensor item through two models and swaps which of them the grid holds.
 * updateControls hands the item to both models, syncMode derives the view from the item's own
 * data, and onAdvancedToggled changes the data to follow the check box; the last two end in
 * showModel, which alone moves m_current from one model to the other. m_updating marks changes the
 * page makes itself, so that they are not taken for clicks. The constructor has to show a model
 * before currentModel is used, because that dereferences m_current unchecked.
 */
#include "pages/channeleditors_pagetext.h"

#include "helpids_tables.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "model/kelm_modelselection.h"

#include <wx/dcscreen.h>
#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

constexpr int SimplifyId = 5102;
constexpr int CancelId = 5101;

} // namespace

// The list editor whose Add and Remove are the page's.
class ChannelEditorPageText::Editor : public gui::GenericModelEditor
{
public:
    explicit Editor(ChannelEditorPageText& page) : m_page(page) {}
    void onAdd() override
    {
        // The open cell editor is committed before the list grows, so that a value still being
        // typed is kept.
        closeEditor(kelm::CloseEditorAction::Commit);
        m_page.onAddClicked();
    }
    void onRemove() override
    {
        // Closed before the rows go, so that no cell editor stays open on a removed row.
        closeEditor(kelm::CloseEditorAction::Commit);
        m_page.onRemoveClicked();
    }

private:
    ChannelEditorPageText& m_page;
};

ChannelEditorPageText::ChannelEditorPageText(wxWindow* parent)
    : ChannelEditorPage(parent), m_simple(new BitStringModel(BitStringModel::Form::Simple)),
      m_advanced(new BitStringModel(BitStringModel::Form::Advanced)), m_editor(std::make_unique<Editor>(*this))
{
    // The window tree deletes the controls made here; the page only keeps plain pointers to them.
    m_splitter = new gui::Splitter(this);
    auto* tablePanel = new gui::Panel(m_splitter);
    auto* otherPanel = new gui::Panel(m_splitter);
    m_splitter->split(tablePanel, otherPanel, 1);
    m_divider = new gui::LabelDivider(this, kelm::translate(L"Channel Text"));
    wxBoxSizer* editorSizer = m_editor->createGrid(tablePanel, EditorOptions);
    m_advancedBox = new gui::CheckBox(tablePanel, kelm::translate(L"Advanced"));
    m_editor->buttonSizer()->Add(m_advancedBox, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, gui::standardPadding());
    tablePanel->SetSizer(editorSizer);
    gui::AbstractGrid* grid = m_editor->grid();
    grid->setGridLineWidth(1);
    grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, 48)));
    // Wide enough for three long numbers side by side: were the text 120 pixels wide, the minimum
    // would be 3 * 120 + 24 = 384. The height of -1 sets no minimum.
    tablePanel->SetMinSize(wxSize(3 * GetTextExtent(L"9999999999999999999").GetWidth() + 24, -1));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_divider, 0, wxEXPAND | wxALL, gui::standardPadding());
    sizer->Add(m_splitter, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gui::standardPadding());
    SetSizer(sizer);

    const auto& ids = app::helpIds().ChannelEditorPageText;
    gui::AssignHelpId(*ids.box, m_divider);
    gui::AssignHelpId(*ids.grid, grid);
    if (gui::Button* add = m_editor->button(gui::AddSlot))
        gui::AssignHelpId(*ids.addButton, add);
    if (gui::Button* remove = m_editor->button(gui::RemoveSlot))
        gui::AssignHelpId(*ids.removeButton, remove);
    gui::AssignHelpId(*ids.advancedCheckBox, m_advancedBox);

    // The order matters: the grid gets its model first, the stored table state is then loaded over
    // it, and the check box is connected last, so that nothing during set-up reaches
    // onAdvancedToggled.
    showModel(*m_simple);
    m_settings.add(m_splitter->stateSetting(SplitterKey));
    m_settings.add(m_editor->stateSetting(TableKey));
    m_settings.loadFromApp();
    m_advancedBox->toggled.connect(this, [this](bool advanced) { onAdvancedToggled(advanced); });
}

ChannelEditorPageText::~ChannelEditorPageText()
{
    // Saved while the splitter and the grid still hold their state. The grid is a child window,
    // destroyed by the base class after this class's members, so the editor has to drop its
    // factory and model here, before the page releases the models.
    m_settings.saveToApp();
    m_editor->setEditorFactory(nullptr);
    m_editor->setModel(nullptr);
    m_simple->setSensorItem(nullptr);
    m_advanced->setSensorItem(nullptr);
}

gui::GenericModelEditor& ChannelEditorPageText::editor() const noexcept
{
    return *m_editor;
}

void ChannelEditorPageText::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    // Cancelled, not committed: text typed for the old channel must not end up in the new one.
    m_editor->closeEditor(kelm::CloseEditorAction::Cancel);
    // A null channel skips this step and still goes on to the base class.
    if (channel)
        channel->setSensorType(TID_BIT_STRING);
    ChannelEditorPage::setChannel(channel);
    syncMode();
}

void ChannelEditorPageText::updateControls()
{
    {
        const kelm::ScopedFlag updating(m_updating);
        m_simple->setSensorItem(m_sensorItem);
        m_advanced->setSensorItem(m_sensorItem);
    }
    // The two values have opposite senses, so equality means that view and item disagree: a ticked
    // box with an item that matches on value gives true == true and switches to simple form.
    // Otherwise the current view stays.
    if (m_advancedBox->GetValue() == BitStringModelBase::isMatchOnValue(m_sensorItem))
        syncMode();
}

void ChannelEditorPageText::showModel(BitStringModel& model)
{
    if (m_current == &model)
        return;
    gui::AbstractGrid* grid = m_editor->grid();
    gui::TaggedGridColumnWidths widths;
    if (m_current != nullptr)
        widths.captureAll(*grid);
    // The model is also the editor factory, so the old one leaves both roles before the new one
    // takes them.
    m_editor->setEditorFactory(nullptr);
    m_editor->setModel(nullptr);
    m_current = &model;
    m_editor->setModel(&model);
    // The model's own widths come first and the captured ones go over them; the other order would
    // lose the widths the grid had before the swap.
    model.applyColumnWidths(*grid, *this);
    widths.applyAll(*grid);
    m_editor->setEditorFactory(&model);
}

void ChannelEditorPageText::syncMode()
{
    const kelm::ScopedFlag updating(m_updating);
    const bool simple = BitStringModelBase::isMatchOnValue(m_sensorItem);
    // onAdvancedToggled returns at once while m_updating is set, so this only moves the tick and
    // leaves the item alone.
    m_advancedBox->SetValue(!simple);
    showModel(simple ? *m_simple : *m_advanced);
}

void ChannelEditorPageText::onAdvancedToggled(bool advanced)
{
    if (m_updating)
        return;
    // Only the way from advanced to simple needs consent. Refusing puts the tick back and leaves
    // the list as it was; agreeing rewrites the priorities before the mode changes.
    if (!advanced && !BitStringModelBase::canBeSimple(m_sensorItem)) {
        if (!askSimplify()) {
            const kelm::ScopedFlag updating(m_updating);
            m_advancedBox->SetValue(true);
            return;
        }
        BitStringModelBase::prioritize(m_sensorItem);
    }
    // Frozen so that the swap is not painted halfway. Every Freeze needs its Thaw, so no return
    // may come between them.
    Freeze();
    // Runs on the model still shown, before showModel changes what currentModel returns.
    currentModel().setAdvancedMode(advanced);
    showModel(advanced ? *m_advanced : *m_simple);
    Thaw();
}

bool ChannelEditorPageText::askSimplify()
{
    gui::TaskDialog::Config config;
    config.title = kelm::translate(L"Text Channel");
    config.mainInstruction = kelm::translate(L"Simplify list?");
    config.content = kelm::translate(L"The advanced setup cannot be represented in simple form.");
    config.icon = gui::FindPng("warning.48x48.png");
    gui::addTaskButton(config.commandLinks, SimplifyId, kelm::translate(L"Simplify"), 0, 0,
                       gui::findIcon("arrow-forward.png"),
                       kelm::translate(L"Assign priorities in reverse order of item values."));
    gui::addTaskButton(config.commandLinks, CancelId, kelm::translate(L"Cancel"), 0, 0, gui::findIcon("cross.png"),
                       kelm::translate(L"Remain in advanced mode."));
    gui::TaskDialog dialog(this, config);
    // Any other result, not just CancelId, counts as staying in advanced mode.
    return gui::presentModal(dialog) == SimplifyId;
}

// Works on whichever model is shown. Editor::onAdd closes the cell editor first; a direct caller
// gets no such step.
void ChannelEditorPageText::onAddClicked()
{
    currentModel().appendItem();
}

void ChannelEditorPageText::onRemoveClicked()
{
    currentModel().removeRows(m_editor->rootSelection());
}
