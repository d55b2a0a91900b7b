/*
 * Edits the rows of a case channel, a condition channel and a value each, in a grid. setChannel
 * gives the channel the case type, fetches the setup's model of channels with numeric output and
 * hands both to one CaseChannelModel, which the grid, the button actions and the cell editors
 * share. Editor turns the list's buttons into page calls, and CellEditors builds the controls that
 * open inside a cell. Those controls remember a row number, so setChannel, removeInputs and
 * moveInputs close an open one before the rows change under it. Writes to the model run while a
 * named undo step is held open.
 */
#include "pages/channeleditors_pagecase.h"

#include "lists/channeleditors_channelpicker.h"
#include "lists/channeleditors_channelselectiondialog.h"

#include "helpids_tables.h"

#include "channels/setup_channelfiltermodel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_setupundoscope.h"

#include <wx/sizer.h>

#include <optional>

namespace gui = kelm::gui::wx;

namespace {

// Opens an undo step whose text has the channel's display name in place of %0. The step lasts as
// long as the returned optional, so callers keep it in a local variable until their writes are
// done; dropping the result would close the step before the change.
std::optional<kelm::SetupUndoScope> stepNamed(const kelm::GuardedPtr<Channel>& channel, const wchar_t* text)
{
    Setup* setup = channel ? channel->setup() : nullptr;
    // Without a channel or setup there is nothing to record on. The caller gets an empty optional
    // and its write still runs, just outside a step of this kind.
    if (setup == nullptr)
        return std::nullopt;
    // std::in_place builds the scope directly inside the optional, so no temporary scope is opened
    // and closed on the way.
    return std::optional<kelm::SetupUndoScope>(std::in_place, *setup,
                                                kelm::String(kelm::translate(text).arg(channel->displayName())));
}

} // namespace

// The list editor whose buttons are the page's.
class ChannelEditorPageCase::Editor : public gui::GenericModelEditor
{
public:
    explicit Editor(ChannelEditorPageCase& page) : m_page(page) {}
    void onAdd() override { m_page.addInputs(); }
    void onRemove() override { m_page.removeInputs(); }
    void onMoveUp() override { m_page.moveInputs(-1); }
    void onMoveDown() override { m_page.moveInputs(+1); }

private:
    // The page owns this editor through m_editor, so the reference stays valid for the editor's
    // whole life.
    ChannelEditorPageCase& m_page;
};

// The cells' editors: a channel picker over the page's list for the condition, a number edit
// for the value. Each commit is one step; the handlers hold the model guarded, so an editor
// that outlives the model writes nothing.
class ChannelEditorPageCase::CellEditors : public gui::ModelEditorFactory
{
public:
    explicit CellEditors(ChannelEditorPageCase& page) : m_page(page) {}

    bool editsRootModel() const override { return false; }

    wxWindow* createEditor(wxWindow* parent, kelm::Model&, const kelm::ModelIndex& index, const gui::ModelEditorStyle&,
                           kelm::ModelEditorHost*) override
    {
        // The model passed in is ignored: rows are checked, read and written on the page's own
        // model.
        CaseChannelModel& model = m_page.model();
        const int row = index.row();
        if (!model.isRow(row))
            return nullptr;
        // The handlers below capture this guarded pointer and the row number, not the page. The
        // row is fixed when the editor opens, so an editor left open while rows move or vanish
        // would write to whatever row then has that number.
        const kelm::GuardedPtr<CaseChannelModel> guarded(&model);
        if (index.column() == 0) {
            auto* picker = new ChannelPicker(parent, 0, wxBORDER_NONE);
            if (m_page.pickerModel() != nullptr)
                picker->setModel(kelm::RefCountedGuardedPtr<ChannelFilterModel>(m_page.pickerModel()));
            // The present channel is set before the handler is connected, so filling the picker
            // does not count as an edit and opens no undo step.
            picker->setChannel(model.inputChannel(row));
            picker->channelChanged.connect(picker, [guarded, row](kelm::GuardedPtr<Channel> chosen) {
                if (!guarded)
                    return;
                auto step = stepNamed(kelm::GuardedPtr<Channel>(guarded->channel().get()), L"Set case input on %0");
                guarded->setInput(row, chosen);
            });
            return picker;
        }
        if (index.column() == 1) {
            // The number edit gets its starting value in the constructor, ahead of the connection,
            // for the same reason as the picker.
            auto* edit = new gui::DoubleEdit(parent, model.value(row), 0x200000);
            edit->valueChanged.connect(edit, [guarded, row](double value) {
                if (!guarded)
                    return;
                auto step = stepNamed(kelm::GuardedPtr<Channel>(guarded->channel().get()), L"Set case value on %0");
                guarded->setValue(row, value);
            });
            return edit;
        }
        return nullptr;
    }

private:
    ChannelEditorPageCase& m_page;
};

// The two helpers only store the reference to the page here, so they can be made before any
// control exists. The grid must be created before the model and the cell editor factory are
// attached, and the splits must be in place before their saved states are loaded at the end.
ChannelEditorPageCase::ChannelEditorPageCase(wxWindow* parent)
    : ChannelEditorPage(parent), m_model(new CaseChannelModel()), m_cellEditors(std::make_unique<CellEditors>(*this)),
      m_editor(std::make_unique<Editor>(*this))
{
    m_mainLayout = new gui::SplitterLayout(this);
    m_inputsLayout = new gui::SplitterLayout(this);
    auto* divider = new gui::LabelDivider(this, kelm::translate(L"Case: Constant from condition list"));
    auto* inputs = new gui::LabelDivider(this, kelm::translate(L"Inputs"));
    wxBoxSizer* editorSizer = m_editor->createGrid(this, EditorOptions);
    m_editor->grid()->SetMinSize(wxSize(-1, gui::dpiScale(this, 96)));
    m_editor->setModel(m_model.get());
    m_editor->setEditorFactory(m_cellEditors.get());

    auto* inputsColumn = new wxBoxSizer(wxVERTICAL);
    inputsColumn->Add(inputs, 0, wxEXPAND);
    inputsColumn->Add(editorSizer, 1, wxEXPAND);
    // Room for three texts of nineteen digits plus 24 pixels: at a text width of 130 pixels the
    // column is at least 3 * 130 + 24 = 414 wide. The height is left open with -1.
    inputsColumn->SetMinSize(wxSize(3 * GetTextExtent(L"9999999999999999999").GetWidth() + 24, -1));
    auto* spacer = new wxBoxSizer(wxVERTICAL);
    spacer->AddStretchSpacer();
    m_inputsLayout->split(inputsColumn, spacer, 1);
    m_mainLayout->split(m_inputsLayout, new wxBoxSizer(wxVERTICAL), 1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(divider, 0, wxEXPAND | wxALL, gui::standardPadding());
    sizer->Add(m_mainLayout, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gui::standardPadding());
    SetSizer(sizer);

    const auto& ids = app::helpIds().ChannelEditorPageCase;
    gui::AssignHelpId(*ids.divider, divider);
    gui::AssignHelpId(*ids.inputsLabel, inputs);

    // The same settings object serves both directions: loaded here, saved in the destructor, under
    // the two keys of the header.
    m_settings.add(m_mainLayout->stateSetting(MainSplitterKey));
    m_settings.add(m_inputsLayout->stateSetting(InputsSplitterKey));
    m_settings.loadFromApp();
}

// Child windows are destroyed by the window base class, after this class's members are gone. The
// splitter states are therefore saved while the layouts still exist, and the grid's editor lets go
// of the factory and the model before those are released.
ChannelEditorPageCase::~ChannelEditorPageCase()
{
    m_settings.saveToApp();
    m_editor->setEditorFactory(nullptr);
    m_editor->setModel(nullptr);
    m_model->setChannel(nullptr);
}

// Defined here because the header only declares Editor, and its conversion to the base class needs
// the full type.
gui::GenericModelEditor& ChannelEditorPageCase::editor() const noexcept
{
    return *m_editor;
}

void ChannelEditorPageCase::updateControls()
{
    // The grid follows the model, which listens to the channel item itself.
    const kelm::ScopedFlag updating(m_updating);
}

// Binds the page to a channel, or clears it on null. A channel without a setup is treated like
// null for the model and the picker list, though its type is still set.
void ChannelEditorPageCase::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (channel) {
        channel->setSensorType(TID_CASE);
        // Opened and closed at once: automatic follow-ups of the type change join its step.
        const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
        if (main && main->item() && main->item()->setup() != nullptr)
            const kelm::SetupUndoScope join(*main->item()->setup(), kelm::SetupUndoScope::JoinPriorMode);
    }
    ChannelEditorPage::setChannel(channel);
    // An edit still open belongs to the previous channel's row. It is cancelled before the model
    // changes channel, so that it cannot be written to the same row number of the new one.
    m_editor->closeEditor(kelm::CloseEditorAction::Cancel);
    Setup* setup = channel ? channel->setup() : nullptr;
    if (setup != nullptr) {
        m_pickerModel = setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
        m_model->setPickerModel(kelm::GuardedPtr<ChannelFilterModel>(m_pickerModel.get()));
        m_model->setChannel(channel->mainChannel());
    } else {
        m_pickerModel = nullptr;
        m_model->setPickerModel(nullptr);
        m_model->setChannel(nullptr);
    }
}

// Appends the channels picked in a modal dialog. The undo step opens only after OK, so cancelling
// leaves no step behind, and one step covers the whole selection: three channels picked are undone
// together.
void ChannelEditorPageCase::addInputs()
{
    if (!m_pickerModel || !m_channel)
        return;
    ChannelSelectionDialog dialog(this, m_pickerModel, ChannelSelectionDialog::MultipleSelection);
    // Keeps the case channel itself out of the list, so it cannot be picked here as its own input.
    dialog.setExcludedChannel(m_channel);
    if (gui::presentModal(dialog) != dialog.okId())
        return;
    const std::vector<kelm::GuardedPtr<Channel>> chosen = dialog.selectedChannels();
    const kelm::GuardedPtr<SetupChannel> main = m_model->channel();
    auto step = stepNamed(kelm::GuardedPtr<Channel>(main.get()), L"Add input(s) to %0");
    for (const kelm::GuardedPtr<Channel>& channel : chosen) {
        // A chosen entry that is null or has no primary channel is not skipped: an empty item is
        // passed on for it.
        const kelm::GuardedPtr<SetupChannel> primary = channel ? channel->primaryChannel() : nullptr;
        m_model->appendInput(primary ? primary->item() : kelm::RCPtr<SetupItem>());
    }
}

void ChannelEditorPageCase::removeInputs()
{
    if (!m_channel)
        return;
    // Commits a pending cell edit while its row number still fits. As the removal step is not open
    // yet, the edit keeps its own step.
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    auto step = stepNamed(m_channel, L"Remove input(s) from %0");
    m_model->removeRows(m_editor->grid()->selection());
}

// Moves the selected rows by one, up for -1 and down for +1. A pending cell edit is committed
// first, as in removeInputs.
void ChannelEditorPageCase::moveInputs(int direction)
{
    if (!m_channel)
        return;
    m_editor->closeEditor(kelm::CloseEditorAction::Commit);
    auto step = stepNamed(m_channel, L"Move input(s) on %0");
    // The editor's own moves are off (its options): the page moves, and the selection follows.
    gui::AbstractModelGrid* grid = m_editor->grid();
    // The cursor follows only when the model reports a move; otherwise it would leave the rows it
    // stands for.
    if (m_model->moveRows(grid->selection(), direction))
        grid->moveCursor(0, direction);
}
