/*
 * Edits a trigger configuration page by page and writes it to the setup only in apply. reload
 * fills the button rows and the channel list from m_configuration, and storeShownState carries
 * them back. Storing must come before the page changes or the configuration is written, since
 * until then the newest edits exist only in the widgets. The control is held by a guarded pointer
 * because it may go while the dialog is open, so reload, adding channels and apply look it up
 * afresh.
 */
#include "triggers/logic_triggerselectordialog.h"

#include "triggers/logic_triggerbuttonselectorui.h"
#include "triggers/logic_triggerselectorui.h"

#include "helpids_tables.h"
#include "library/screens_screenslistgrid.h"
#include "lists/channeleditors_channelselectiondialog.h"
#include "settings_usersettings.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_channelmodel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_itemselectorstrip.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

#include <algorithm>
#include <stdexcept>

namespace gui = kelm::gui::wx;

namespace {

constexpr int SideBySide = 1;
// Add and Remove below the list; Remove takes the selected rows out of the list.
constexpr int ChannelListOptions = gui::EditorAddButton | gui::EditorRemoveButton | gui::EditorRemoveRows |
                                   gui::EditorButtonsBelow | gui::EditorStretchLastColumn;
constexpr int ChannelSelectionMultiple = 2;
constexpr int ChannelListMinHeight = 110;

// The set's ascending order becomes the order of the configuration's keys.
std::vector<std::uint8_t> keysOf(const Setup& setup)
{
    const std::set<std::uint8_t>& buttons = setup.displayDefinition().triggerButtons;
    return {buttons.begin(), buttons.end()};
}

} // namespace

// The list editor whose add button picks channels in the selection dialog.
class TriggerSelectorDialog::ChannelListEditor final : public gui::GenericModelEditor
{
public:
    explicit ChannelListEditor(TriggerSelectorDialog& dialog) : m_dialog(dialog) {}

    void onAdd() override { m_dialog.onAddTriggerChannels(); }

private:
    // The dialog owns this editor and drops it in its destructor, so the reference stays valid for
    // the editor's whole life.
    TriggerSelectorDialog& m_dialog;
};

// Without a setup the key list is empty and the form has no button rows. The list editor only
// stores the reference to the dialog, so it may be made before the dialog is complete.
TriggerSelectorDialog::TriggerSelectorDialog(wxWindow* parent, TriggerSelectorUI& control)
    : Dialog(parent, kelm::translate(L"Select Trigger"), Style),
      m_configuration(control.setup() != nullptr ? keysOf(*control.setup()) : std::vector<std::uint8_t>{}),
      m_control(&control), m_channels(std::make_unique<ChannelModel>()),
      m_channelEditor(std::make_unique<ChannelListEditor>(*this))
{
    Setup* const setup = control.setup();
    // A missing setup counts as single, which is why the screens branch below can use setup
    // without a null check.
    const bool single = setup == nullptr || setup->displayDefinition().isType8Family();
    const int padding = gui::standardPadding();

    auto* const second = new wxBoxSizer(wxVERTICAL);
    m_buttonsHeading = new gui::LabelDivider(this, kelm::translate(L"Button Triggers"));
    second->Add(m_buttonsHeading, 0, wxEXPAND | wxBOTTOM, padding);
    auto* const rows = new wxFlexGridSizer(2, padding, padding);
    rows->AddGrowableCol(1);
    if (setup != nullptr) {
        // Rows are made in the order of buttonKeys, and storeShownState hands their click kinds
        // back by that position, so the two orders must stay equal.
        for (const std::uint8_t key : m_configuration.buttonKeys()) {
            auto row = std::make_unique<TriggerButtonSelectorUI>(this, *setup, key,
                                                                 setup->displayDefinition().eventPressKinds);
            rows->Add(row->label(), 0, wxALIGN_CENTER_VERTICAL);
            rows->Add(row->strip(), 0, wxEXPAND);
            m_rows.push_back(std::move(row));
        }
    }
    second->Add(rows, 0, wxEXPAND | wxBOTTOM, padding);
    m_channelsHeading = new gui::LabelDivider(this, kelm::translate(L"Trigger Channels"));
    second->Add(m_channelsHeading, 0, wxEXPAND | wxBOTTOM, padding);
    wxBoxSizer* const list = m_channelEditor->createGrid(this, ChannelListOptions);
    m_channelEditor->setModel(m_channels.get());
    // A few rows tall also where the dialog is sized to its content.
    m_channelEditor->grid()->SetMinSize(wxSize(-1, gui::dpiScale(this, ChannelListMinHeight)));
    second->Add(list, 1, wxEXPAND | wxBOTTOM, padding);
    m_ok = gui::createOkButton(this, kelm::translate(L"&Ok"));
    m_cancel = gui::createCancelButton(this, kelm::translate(L"&Cancel"));
    auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, padding);
    buttons->Add(m_cancel, 0);
    second->Add(buttons, 0, wxEXPAND);

    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    if (single) {
        sizer->Add(second, 1, wxEXPAND | wxALL, padding);
    } else {
        m_screens = std::make_unique<ScreensListGridUI>();
        auto* const first = new wxBoxSizer(wxVERTICAL);
        m_screensHeading = new gui::LabelDivider(this, kelm::translate(L"Screen(s)"));
        first->Add(m_screensHeading, 0, wxEXPAND | wxBOTTOM, padding);
        first->Add(m_screens->create(this), 1, wxEXPAND);
        // shared_from_this needs a setup that a shared_ptr already owns; otherwise it throws.
        m_screens->setSetup(setup->shared_from_this());
        m_splitter = new gui::SplitterLayout(this);
        m_splitter->split(first, second, SideBySide);
        m_splitter->setSashPositions(gui::dpiScale(this, SashPosition), 100);
        sizer->Add(m_splitter, 1, wxEXPAND | wxALL, padding);
    }
    SetSizer(sizer);

    const auto& ids = app::helpIds().TriggerSelectorDialog;
    gui::AssignHelpId(*ids.buttonsDivider, m_buttonsHeading);
    gui::AssignHelpId(*ids.channelsDivider, m_channelsHeading);

    if (m_screens)
        m_screens->selectionChanged.connect(this, [this] { onScreensSelected(); });
    // The first page is chosen and shown by hand, as no selection signal has been relied on so
    // far.
    m_selectedPages = pagesFromList();
    reload();

    if (single)
        Fit();
    else
        SetSize(gui::dpiScaleSize(this, wxSize(Width, Height)));
    // Comes last so that a stored geometry, splitter state or "show unused" choice replaces the
    // defaults set above.
    loadSettings();
}

TriggerSelectorDialog::~TriggerSelectorDialog()
{
    // Must run first: it reads the splitter and the screens list, and whether m_screens exists
    // decides which keys are written.
    saveSettings();
    if (m_screens)
        m_screens->selectionChanged.disconnectReceiver(this);
    // The editor lets go of the model before either is destroyed, as it holds only a plain pointer
    // to it.
    m_channelEditor->setModel(nullptr);
    m_channelEditor.reset();
    m_screens.reset();
}

void TriggerSelectorDialog::loadSettings()
{
    kelm::SettingsProperties settings;
    // Each form has its own key, so a size chosen with the screens list does not carry over to the
    // form without it.
    settings.add(geometrySetting(m_screens ? MultiGeometryKey : SingleGeometryKey));
    settings.loadFromApp();
    if (!m_screens)
        return;
    UserSettings& stored = UserSettings::instance();
    if (const kelm::String state = stored.value(MultiSplitterKey, kelm::Variant(kelm::String())).toString(); !state.empty())
        m_splitter->applyStateText(state);
    const bool showUnused = stored.value(MultiShowUnusedKey, kelm::Variant(false)).toBool();
    // SetValue on a wx check box sends no event, so the list's handler is called by hand, and only
    // when the value really changes.
    if (m_screens->showUnused()->GetValue() != showUnused) {
        m_screens->showUnused()->SetValue(showUnused);
        m_screens->onShowUnusedToggled();
    }
}

void TriggerSelectorDialog::saveSettings()
{
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(m_screens ? MultiGeometryKey : SingleGeometryKey));
    settings.saveToApp();
    if (!m_screens)
        return;
    UserSettings& stored = UserSettings::instance();
    stored.setValue(MultiSplitterKey, kelm::Variant(m_splitter->stateText()));
    stored.setValue(MultiShowUnusedKey, kelm::Variant(m_screens->showUnused()->GetValue()));
}

// Never answers an empty list: with no screens list or no selection it gives {0}, while a selected
// screen 3 gives {3}.
std::vector<std::uint16_t> TriggerSelectorDialog::pagesFromList() const
{
    std::vector<std::uint16_t> pages;
    if (m_screens)
        pages = m_screens->selectedScreens();
    if (pages.empty())
        pages.push_back(0);
    return pages;
}

void TriggerSelectorDialog::reload()
{
    TriggerSelectorUI* const control = m_control.get();
    Setup* const setup = control != nullptr ? control->setup() : nullptr;
    const kelm::RCPtr<SetupItem> item = control != nullptr ? control->mainChannelItem() : nullptr;
    // Without a setup or a triggered item the widgets keep what they show.
    if (setup == nullptr || !item)
        return;
    // A page read before is not read again, so edits stored for it earlier in this dialog reappear
    // when the user returns to it.
    for (const std::uint16_t page : m_selectedPages)
        m_configuration.load(*setup, *item, control->effectKind(), page);

    const gui::WindowUpdateLock frozen(this);
    // Throws for several pages, so it stands before the clearing below; the rows and the list are
    // then still untouched.
    const std::uint16_t page = shownTriggerPage(m_selectedPages);
    for (const std::unique_ptr<TriggerButtonSelectorUI>& row : m_rows)
        row->clearSelection();
    // The rows are changed directly, without telling the grid; the single emitReset at the end
    // does that.
    m_channels->rows().clear();
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> triggers = setup->channelFilterModel(TriggerChannelFilter);
    // An action with a name stands for a trigger channel, one without for a button click. An
    // unnamed action with key 2 and click kind 1 turns on toggle 1 in the row of key 2. A name
    // that the filter does not find gets no list row.
    for (const EventAction& action : m_configuration.actions(page)) {
        if (!action.name.empty()) {
            if (const kelm::GuardedPtr<UnifiedChannel> found = triggers ? triggers->findByName(action.name) : nullptr)
                m_channels->rows().push_back(kelm::GuardedPtr<Channel>(found.get()));
            continue;
        }
        for (const std::unique_ptr<TriggerButtonSelectorUI>& row : m_rows)
            if (row->key() == action.key)
                row->select(action.clickKind);
    }
    m_channels->emitReset();
}

void TriggerSelectorDialog::onScreensSelected()
{
    // Must run while m_selectedPages still names the old pages. Going from page 0 to 3, the
    // widgets are stored under 0 before 3 is loaded; the other way round, page 0's edits would
    // land on page 3.
    storeShownState();
    m_selectedPages = pagesFromList();
    reload();
}

void TriggerSelectorDialog::onAddTriggerChannels()
{
    TriggerSelectorUI* const control = m_control.get();
    Setup* const setup = control != nullptr ? control->setup() : nullptr;
    if (setup == nullptr)
        return;
    // Declared outside the block so the choice outlives the selection dialog, which is destroyed
    // before the list changes.
    std::vector<kelm::GuardedPtr<Channel>> chosen;
    {
        ChannelSelectionDialog selection(this, setup->channelFilterModel(TriggerChannelFilter), ChannelSelectionMultiple);
        if (selection.ShowModal() != selection.okId())
            return;
        chosen = selection.selectedChannels();
    }
    addTriggerChannels(chosen);
}

void TriggerSelectorDialog::addTriggerChannels(const std::vector<kelm::GuardedPtr<Channel>>& chosen)
{
    const gui::WindowUpdateLock frozen(this);
    bool added = false;
    for (const kelm::GuardedPtr<Channel>& channel : chosen) {
        if (!channel)
            continue;
        auto& rows = m_channels->rows();
        // Channels are compared by object, not by name. The test runs against the growing list, so
        // it also catches repeats within chosen: a list holding A, given A, B, B, ends as A, B.
        const bool held = std::any_of(rows.begin(), rows.end(),
                                      [&](const kelm::GuardedPtr<Channel>& row) { return row.get() == channel.get(); });
        if (held)
            continue;
        rows.push_back(channel);
        added = true;
    }
    // A choice that brings nothing new leaves the grid alone, with no needless reset.
    if (added)
        m_channels->emitReset();
}

void TriggerSelectorDialog::storeShownState()
{
    // One entry per row, even when nothing is on, so that positions still match the keys. Two
    // rows, the first with kinds 1 and 2 on, give {{1, 2}, {}}.
    std::vector<std::vector<std::uint8_t>> kinds;
    for (const std::unique_ptr<TriggerButtonSelectorUI>& row : m_rows)
        kinds.push_back(row->selectedClickKinds());
    std::vector<kelm::String> names;
    // Rows hold guarded pointers; a channel deleted while the dialog was open is skipped and its
    // name is not stored.
    for (const kelm::GuardedPtr<Channel>& channel : m_channels->rows())
        if (const Channel* live = channel.get())
            names.push_back(live->name());
    for (const std::uint16_t page : m_selectedPages)
        m_configuration.store(page, kinds, names);
}

bool TriggerSelectorDialog::apply()
{
    TriggerSelectorUI* const control = m_control.get();
    Setup* const setup = control != nullptr ? control->setup() : nullptr;
    const kelm::RCPtr<SetupItem> item = control != nullptr ? control->mainChannelItem() : nullptr;
    // With the control, its setup or its item gone there is nothing to write. Answering true lets
    // accept close the dialog.
    if (setup == nullptr || !item)
        return true;
    // The page on show is not in the configuration yet; without this step its latest edits would
    // be missing from what is written.
    storeShownState();
    try {
        // An exception becomes an error box and false, which keeps the dialog open with the user's
        // edits. The kelm handler comes first so that its own message text is shown.
        m_configuration.apply(*setup, *item, control->channel()->name(), control->effectKind());
    } catch (const kelm::Exception& error) {
        gui::msgbox::showErrorBox(error.message(), this);
        return false;
    } catch (const std::exception& error) {
        gui::msgbox::showErrorBox(kelm::String::fromUtf8(error.what()), this);
        return false;
    }
    return true;
}

void TriggerSelectorDialog::accept()
{
    if (apply())
        Dialog::accept();
}
