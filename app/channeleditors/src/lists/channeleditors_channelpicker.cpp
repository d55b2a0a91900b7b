/*
 * Binds the picker's text field, browse button and optional properties button to one stored
 * unified channel. Completion, wheel stepping, drops, the selection dialog and the owner's calls
 * end in setChannel, which normalises the channel, stores it and then emits channelChanged. The
 * offered channels run through a chain, m_list to m_sort to m_hide, so a row number means
 * something only in its own model and is mapped back to m_list before a channel is read. Handlers
 * of channelChanged run inside these methods and may destroy the picker or its dialog.
 */
#include "lists/channeleditors_channelpicker.h"

#include "lists/channeleditors_channellistcopydata.h"
#include "lists/channeleditors_channelselectiondialog.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_multiproperty.h"

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace gui = kelm::gui::wx;

namespace {

constexpr int WindowBackgroundColour = 5;
// Between the browse button and the properties button.
constexpr int PropertiesGap = 2;
// Added to the text field's width of fifteen "A", in pixels at 96 DPI.
constexpr int TextFieldExtraWidth = 30;

// The sizes the picker's parts are made from, measured in the default GUI font.
struct PickerMetrics
{
    int height = 0;
    int width15 = 0;
    int width27 = 0;
};

// Measures on a screen DC, so no window is needed yet. The height is the font's character height
// plus 4: a 16 pixel font gives parts 20 pixels high.
PickerMetrics measure()
{
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    PickerMetrics metrics;
    metrics.height = dc.GetCharHeight() + 4;
    metrics.width15 = dc.GetTextExtent(wxString(15, L'A')).x;
    metrics.width27 = dc.GetTextExtent(wxString(27, L'A')).x;
    return metrics;
}

} // namespace

ChannelPicker::ChannelPicker(wxWindow* parent, int flags, long style)
    : Panel(parent, kelm::String(L"kelmpanel"), style), m_allowNone((flags & NoNoneEntry) == 0)
{
    SetBackgroundColour(gui::systemColour(WindowBackgroundColour));

    m_list.setNoneRow(m_allowNone);
    m_list.emitReset();
    // The completion list shows the none entry blank; the dialog's own list says "{None}".
    m_list.clearNoneText();

    // The chain is wired from the list outwards: m_list feeds m_sort, which feeds m_hide. The hide
    // stage starts disabled because no channel is excluded yet; setExcludedChannel switches it on.
    m_sort.setSortPolicy(&m_list.sortPolicy());
    m_sort.setSort(0, kelm::ModelSortMode::Ascending);
    m_sort.setSourceModel(&m_list);
    m_hide.setSourceModel(&m_sort);
    m_hide.setEnabled(false);
    // Returning true hides the row. The row counts in the sorted model, hence the mapping back to
    // m_list before the channel is read.
    m_hide.setFilter([this](kelm::Model* source, int row) {
        const Channel* excluded = m_excluded.get();
        if (excluded == nullptr || !m_model || source == nullptr)
            return false;
        const kelm::ModelIndex inList = source->mapToModel(source->index(row, 0, kelm::ModelIndex::invalid()), &m_list);
        const Channel* shown = m_list.channelAt(inList.row()).get();
        // The list holds unified channels, while the excluded one may be a part of such a channel.
        // Comparing with its unified channel as well hides the row in both cases.
        return shown != nullptr && (shown == excluded || shown == excluded->unifiedChannel().get());
    });

    const PickerMetrics metrics = measure();
    m_text = new gui::TextEdit(this, kelm::String(), wxBORDER_NONE);
    m_browse = new gui::Button(this, kelm::String(L"\u2026"));
    m_browse->SetMinSize(wxSize(metrics.height, metrics.height));
    m_browse->SetSize(wxSize(metrics.height, metrics.height));
    if ((flags & TextPropertiesButton) != 0) {
        m_properties = new gui::Button(this, kelm::translate(L"Properties"));
    } else if ((flags & IconPropertiesButton) != 0) {
        m_properties = new gui::Button(this, gui::findIcon("properties.png"), kelm::String());
        m_properties->SetMinSize(wxSize(metrics.height, metrics.height));
    }
    // With fifteen "A" measuring 135 pixels at 96 DPI the field gets 135 + 30 = 165 pixels; on
    // denser screens the 30 is scaled up.
    const wxSize textSize(metrics.width15 + gui::dpiScale(this, TextFieldExtraWidth), metrics.height);
    m_text->SetMinSize(textSize);
    m_text->SetSize(textSize);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxEXPAND | wxTOP, 1);
    sizer->Add(m_browse, 0, wxEXPAND);
    if (m_properties != nullptr) {
        sizer->AddSpacer(PropertiesGap);
        sizer->Add(m_properties, 0, wxEXPAND);
    }
    SetSizer(sizer);
    SetMinSize(textSize);
    SetInitialSize(wxSize(metrics.width27, -1));

    m_text->focusGained.connect(this, &ChannelPicker::onFocusGained);
    m_text->focusLost.connect(this, &ChannelPicker::onFocusLost);
    m_text->textEdited.connect(this, &ChannelPicker::onTextEdited);
    // A committed text picks nothing: only a chosen completion does.
    m_text->valueChanged.connect(this, [](const kelm::String&) {});
    for (wxWindow* window : {static_cast<wxWindow*>(m_text), static_cast<wxWindow*>(m_browse),
                             static_cast<wxWindow*>(m_properties)}) {
        // m_properties stays null when neither button flag was given.
        if (window == nullptr)
            continue;
        // In wxWidgets a key event does not travel from a child window up to its parent, so each
        // part needs its own binding for the completion popup to get the keys.
        window->Bind(wxEVT_KEY_DOWN, &ChannelPicker::onKeyDown, this);
        window->Bind(wxEVT_MOUSEWHEEL, &ChannelPicker::onWheel, this);
    }
    m_browse->clicked.connect(this, [this] { showSelectionDialog(); });
    if (m_properties != nullptr)
        m_properties->clicked.connect(this, [this] { propertiesClicked.emit(); });
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_text)}) {
        window->Bind(gui::dragOverEvent, &ChannelPicker::onDragOver, this);
        window->Bind(gui::dragLeaveEvent, &ChannelPicker::onDragLeave, this);
        window->Bind(gui::dropEvent, &ChannelPicker::onDrop, this);
        // Entering says nothing the first motion over the picker does not say again.
        window->Bind(gui::dragEnterEvent, [](gui::DragDropEvent&) {});
    }

    // Made last, when the text field and the model chain it works on are ready. onTextEdited,
    // onKeyDown and onWheel use it without a null check, so it must exist before the first user
    // event arrives.
    m_completion = std::make_unique<gui::AutoCompleteHandler>(m_text);
    m_completion->setModel(&m_hide);
    m_completion->accepted.connect(this, &ChannelPicker::onCompletionChosen);
    m_completion->setFilterMode(gui::AutoCompleteHandler::FilterShowAllWhenEmpty);
}

ChannelPicker::~ChannelPicker()
{
    // The completion goes first, while the text field and the models it refers to still exist.
    m_completion.reset();
    if (ChannelFilterModel* model = m_model.get())
        model->changed.disconnectReceiver(this);
    // An open modeless dialog would otherwise still offer channels for a picker that is going
    // away.
    if (ChannelSelectionDialog* dialog = selectionDialog())
        dialog->Destroy();
}

void ChannelPicker::setModel(const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model)
{
    // The list follows its model's changes already: the same model again would only reset it
    // and sort every channel anew (the channel editor sets it on each selection).
    if (model.get() == m_model.get()) {
        refreshText();
        refreshEnabled();
        return;
    }
    if (ChannelFilterModel* previous = m_model.get())
        previous->changed.disconnectReceiver(this);
    // The list lets go of the old model before m_model is replaced, since m_model may hold the
    // last reference to it.
    m_list.setSource(nullptr);
    m_model = model;
    if (ChannelFilterModel* current = m_model.get()) {
        m_list.setSource(current);
        current->changed.connect(this, [this](const kelm::ModelSelection&, const kelm::Model*) { refreshEnabled(); });
    }
    // The hide filter also depends on m_model: without one it hides nothing. Its earlier answers
    // may therefore no longer hold.
    m_hide.refilter();
    refreshText();
    refreshEnabled();
}

void ChannelPicker::setChannel(const kelm::GuardedPtr<Channel>& channel)
{
    // A null or dead channel becomes an empty pick. The comparison is made on unified channels, so
    // setting another part of the picked channel counts as no change. A picked channel that has
    // died compares equal to none, so clearing it then emits nothing.
    Channel* live = channel.get();
    const kelm::GuardedPtr<Channel> unified =
        live != nullptr ? kelm::GuardedPtr<Channel>(live->unifiedChannel()) : kelm::GuardedPtr<Channel>();
    if (unified.get() == m_picked.get()) {
        refreshText();
        return;
    }
    m_picked = unified;
    refreshText();
    refreshEnabled();
    // Emitted last, when the stored channel, the text and the enabled state already agree, so a
    // handler that asks the picker sees the new pick.
    channelChanged.emit(m_picked);
}

void ChannelPicker::setChannelByName(const kelm::String& name)
{
    const ChannelFilterModel* model = m_model.get();
    // An unknown name, or a missing model, clears the current pick instead of keeping it.
    setChannel(model != nullptr ? kelm::GuardedPtr<Channel>(model->findByName(name)) : kelm::GuardedPtr<Channel>());
}

void ChannelPicker::setChannelFromItem(const kelm::RCPtr<SetupItem>& item)
{
    // The item's stored name is only the fallback; when the channel is found, its unified channel
    // is picked and supplies the name.
    kelm::String text;
    if (item)
        text = item->getString(VID_NAME);
    kelm::GuardedPtr<Channel> found;
    const ChannelFilterModel* model = m_model.get();
    if (UnifiedChannelModel* unified = model != nullptr ? model->unifiedModel() : nullptr) {
        if (const kelm::GuardedPtr<SetupChannel> channel = unified->setupModel().channelOf(item)) {
            if (const kelm::GuardedPtr<UnifiedChannel> owner = channel->unifiedChannel()) {
                found = kelm::GuardedPtr<Channel>(owner);
                text = owner->name();
            }
        }
    }
    setChannel(found);
    // A reference to a channel that is gone still shows what it referred to.
    if (!found && !text.empty())
        m_text->setValue(text);
}

kelm::GuardedPtr<Channel> ChannelPicker::channel() const
{
    Channel* picked = m_picked.get();
    if (picked == nullptr)
        return {};
    // Two steps, each of which may yield nothing: the numeric output part of the unified channel,
    // then the setup channel that part resolves to.
    const kelm::GuardedPtr<Channel> numeric = picked->asKind(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    Channel* part = numeric.get();
    SetupChannel* resolved = part != nullptr ? part->resolved() : nullptr;
    return resolved != nullptr ? kelm::GuardedPtr<Channel>(resolved) : kelm::GuardedPtr<Channel>();
}

kelm::RCPtr<SetupItem> ChannelPicker::channelItem() const
{
    const kelm::GuardedPtr<Channel> chosen = channel();
    SetupChannel* resolved = chosen ? chosen->resolved() : nullptr;
    return resolved != nullptr ? resolved->item() : kelm::RCPtr<SetupItem>();
}

kelm::GuardedPtr<Channel> ChannelPicker::admittedPart(const kelm::GuardedPtr<Channel>& channel) const
{
    const ChannelFilterModel* model = m_model.get();
    return model != nullptr ? model->asKind(channel) : kelm::GuardedPtr<Channel>();
}

void ChannelPicker::setExcludedChannel(const kelm::GuardedPtr<Channel>& channel)
{
    // The enabled state is compared too. If the excluded channel has died, m_excluded already
    // reads as null; passing null must still get past this test to switch the filter off.
    if (channel.get() == m_excluded.get() && m_hide.isEnabled() == static_cast<bool>(channel))
        return;
    m_excluded = channel;
    m_hide.setEnabled(static_cast<bool>(m_excluded));
}

void ChannelPicker::showMultiple()
{
    // A hint is drawn while the field is empty, so the text has to go for "{Multiple}" to be seen.
    m_text->setValue(kelm::String());
    m_text->SetHint(kelm::multipleValuesVariant());
}

void ChannelPicker::setDisableWhenUnlisted()
{
    m_disableWhenUnlisted = true;
    refreshEnabled();
}

bool ChannelPicker::Enable(bool enable)
{
    const bool before = IsThisEnabled();
    // The wish is remembered even when it cannot take effect. With an unlisted pick under
    // setDisableWhenUnlisted, Enable(true) leaves the window disabled and returns false; once the
    // model lists the channel again, its changed signal enables the window.
    m_wantEnabled = enable;
    refreshEnabled();
    return IsThisEnabled() != before;
}

void ChannelPicker::SetFocus()
{
    m_text->SetFocus();
}

void ChannelPicker::DoSetToolTipText(const wxString& tip)
{
    Panel::DoSetToolTipText(tip);
    // The text field covers most of the panel, and a tip set on the panel alone would not show
    // over it.
    m_text->SetToolTip(tip);
}

ChannelSelectionDialog* ChannelPicker::selectionDialog() const
{
    // A dialog waiting for its deferred destruction is gone already.
    ChannelSelectionDialog* dialog = m_dialog.get();
    const bool going = dialog != nullptr && (dialog->IsBeingDeleted() ||
                                             (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(dialog)));
    return going ? nullptr : dialog;
}

void ChannelPicker::refreshText()
{
    const Channel* picked = m_picked.get();
    kelm::String shown;
    if (picked != nullptr)
        shown = m_focused ? picked->name() : picked->nameWithUnits();
    // An unchanged text is left alone, so the caret and any selection survive the refresh.
    if (kelm::String(m_text->GetValue()) == shown)
        return;
    const long caret = m_text->GetInsertionPoint();
    m_text->setValue(shown);
    // The caret returns to its old place as far as the new text reaches: from position 12 it moves
    // to 7 in a text of seven characters.
    m_text->SetInsertionPoint(std::clamp<long>(caret, 0, m_text->GetLastPosition()));
}

void ChannelPicker::refreshEnabled()
{
    const ChannelFilterModel* model = m_model.get();
    // An empty pick is never unlisted, so a picker with nothing picked stays usable. With a pick
    // but no model, the channel counts as unlisted.
    const bool unlisted = m_disableWhenUnlisted && m_picked && (model == nullptr || !model->holds(m_picked));
    const bool enabled = m_wantEnabled && !unlisted;
    if (IsThisEnabled() != enabled)
        Panel::Enable(enabled);
}

void ChannelPicker::onFocusGained()
{
    m_focused = true;
    // The focus comes back while the user types (the completion list took it for a moment):
    // the typed text stays.
    if (!m_text->dirty())
        refreshText();
}

void ChannelPicker::onFocusLost()
{
    m_focused = false;
    // Unlike on gaining the focus, typed text is not spared: whatever was typed without choosing a
    // completion gives way to the picked channel's name with units.
    refreshText();
}

void ChannelPicker::onTextEdited(const kelm::String& text)
{
    // The caret is read before the completion runs, because showing the list and moving the focus
    // can disturb it. The guard covers the picker being destroyed during the update.
    const long caret = m_text->GetInsertionPoint();
    const kelm::GuardedPtr<ChannelPicker> self(this);
    m_completion->update(text, GetScreenRect(), caret);
    if (!self)
        return;
    m_text->SetFocus();
    m_text->SetInsertionPoint(caret);
}

void ChannelPicker::onCompletionChosen(const kelm::ModelIndex& index)
{
    // The index counts in m_hide, after sorting and hiding, and is mapped through both proxies to
    // the row of m_list.
    const kelm::ModelIndex inList = m_hide.mapToModel(index, &m_list);
    const kelm::GuardedPtr<UnifiedChannel> chosen =
        inList.isValid() ? m_list.channelAt(inList.row()) : kelm::GuardedPtr<UnifiedChannel>();
    if (!chosen) {
        // The blank none entry, or a row that no longer stands for a channel.
        clearChannel();
        return;
    }
    setChannel(kelm::GuardedPtr<Channel>(chosen));
    m_text->SelectAll();
}

void ChannelPicker::onKeyDown(wxKeyEvent& event)
{
    // While the popup is open it gets the keys and the field does not; otherwise Skip lets the
    // focused control handle them as usual.
    if (m_completion->isPopupShown()) {
        m_completion->onKeyDown(event);
        return;
    }
    event.Skip();
}

void ChannelPicker::onWheel(wxMouseEvent& event)
{
    const int lines = gui::wheelLines(m_wheelRest, event.GetWheelRotation(), event.GetWheelDelta());
    if (lines == 0)
        return;
    if (m_completion->isPopupShown()) {
        if (gui::ModelGrid* grid = m_completion->listGrid())
            grid->ScrollLines(-lines);
        return;
    }
    // Turning the wheel up gives positive lines and moves towards the top: 3 lines with row 5
    // picked lead to row 2. With the popup open the same turn scrolls its list and leaves the pick
    // alone.
    step(-lines);
}

int ChannelPicker::offeredRowOfPicked() const
{
    // The picked channel can be missing from the list, or be listed but hidden as the excluded
    // one; both give -1.
    const std::optional<int> row = m_list.rowOf(m_picked);
    if (!row)
        return -1;
    const kelm::ModelIndex shown = m_hide.mapFromModel(&m_list, kelm::ModelIndex(*row, 0));
    return shown.isValid() ? shown.row() : -1;
}

void ChannelPicker::step(int steps)
{
    const int rows = m_hide.rowCount();
    if (steps == 0 || rows == 0 || !m_model)
        return;
    const int current = offeredRowOfPicked();
    int target = 0;
    if (current >= 0)
        target = current + steps;
    else
        target = steps > 0 ? steps - 1 : rows + steps;
    target = std::clamp(target, 0, rows - 1);
    const kelm::ModelIndex inList = m_hide.mapToModel(m_hide.index(target, 0, kelm::ModelIndex::invalid()), &m_list);
    setChannel(kelm::GuardedPtr<Channel>(m_list.channelAt(inList.row())));
}

void ChannelPicker::setTextFieldBackground(bool highlighted)
{
    // wxNullColour gives the field its default background back. Update then repaints at once
    // instead of waiting for the next paint event.
    m_text->SetBackgroundColour(highlighted ? gui::systemColour(DropHighlightColour) : wxNullColour);
    m_text->Refresh();
    m_text->Update();
}

void ChannelPicker::onDragOver(gui::DragDropEvent& event)
{
    // Foreign data leaves the event's result and the field's colour untouched.
    if (!ChannelListCopyData::isAcceptable(event))
        return;
    event.setResult(wxDragCopy);
    setTextFieldBackground(true);
}

void ChannelPicker::onDragLeave(gui::DragDropEvent& event)
{
    if (!ChannelListCopyData::isAcceptable(event))
        return;
    setTextFieldBackground(false);
}

void ChannelPicker::onDrop(gui::DragDropEvent& event)
{
    if (!ChannelListCopyData::isAcceptable(event))
        return;
    // The highlight is removed before the data is fetched, so a failed transfer cannot leave it
    // behind.
    setTextFieldBackground(false);
    const ChannelFilterModel* model = m_model.get();
    UnifiedChannelModel* unified = model != nullptr ? model->unifiedModel() : nullptr;
    ChannelListCopyData data(unified != nullptr ? &unified->setupModel() : nullptr);
    if (!gui::transferDataObject(event.sourceData(), &data))
        return;
    // One picker takes one channel: the first that is still live. Dropping a dead entry, A and B
    // picks A.
    for (const kelm::GuardedPtr<Channel>& dropped : data.channels()) {
        if (dropped) {
            setChannel(dropped);
            break;
        }
    }
    event.setResult(wxDragCopy);
}

bool ChannelPicker::openSelectionDialog()
{
    if (!m_model)
        return false;
    // At most one dialog is kept per picker; a cancelled one still around is replaced here, so the
    // new one starts from the current model, exclusion and pick.
    if (ChannelSelectionDialog* previous = selectionDialog())
        previous->Destroy();
    const int flags = m_allowNone ? ChannelSelectionDialog::NoneRow : 0;
    auto* dialog = new ChannelSelectionDialog(this, m_model, flags);
    m_dialog = dialog;
    dialog->setExcludedChannel(m_excluded);
    dialog->selectChannel(m_picked);
    dialog->accepted.connect(this, &ChannelPicker::onDialogAccepted);
    return true;
}

void ChannelPicker::onDialogAccepted()
{
    ChannelSelectionDialog* dialog = selectionDialog();
    if (dialog == nullptr)
        return;
    const std::vector<kelm::GuardedPtr<Channel>> chosen = dialog->selectedChannels();
    const kelm::GuardedPtr<ChannelPicker> self(this);
    // Accepting with no channel selected means none and clears the pick.
    if (chosen.empty())
        clearChannel();
    else
        setChannel(chosen.front());
    if (!self)
        return;
    // The dialog is looked up again, because a channelChanged handler may already have destroyed
    // it.
    if (ChannelSelectionDialog* still = selectionDialog())
        still->Destroy();
}

void ChannelPicker::showSelectionDialog()
{
    if (!openSelectionDialog())
        return;
    m_dialog->Show();
}

int ChannelPicker::runSelectionDialog()
{
    if (!openSelectionDialog())
        return gui::Dialog::CancelId;
    return gui::presentModal(*m_dialog);
}
