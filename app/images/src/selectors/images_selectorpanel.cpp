/*
 * Builds two nested splitters, the channel list on the left and the editor beside an empty pane on
 * the right, and passes the list's selection on to the editor. A setup goes to the list and the
 * editor alike; after that, the selection signal decides which channel the editor shows. The
 * splitter states come from the application's settings at construction and go back there in the
 * destructor.
 */
#include "selectors/images_selectorpanel.h"

#include "selectors/images_selectoreditor.h"

#include "lists/channeleditors_channellistpanel.h"

#include "document/setup_channelfilterflags.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/layout/kelm_gui_wx_splitter.h"

#include <wx/sizer.h>

#include <utility>

namespace gui = kelm::gui::wx;

namespace images {

namespace {

// Both widths are unscaled; dpiScale turns them into pixels for this window before they become
// sash positions.
constexpr int ListWidth = 140;
constexpr int EditorWidth = 640;
// The panes side by side.
constexpr int SideBySide = 1;
// The channel kind the list's Add makes: a graphic selector, "Selector %1".
constexpr int SelectorChannelKind = 10;

} // namespace

GraphicSelectorPanel::GraphicSelectorPanel(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, gui::Panel::DefaultStyle, L"GraphicSelectorPanel")
{
    m_mainSplitter = new gui::Splitter(this);
    m_list = new ChannelListPanel(m_mainSplitter, ChannelFilterFlags(ChannelFilterFlag::BitmapSelector));
    m_list->newChannelKind = SelectorChannelKind;
    m_editorSplitter = new gui::Splitter(m_mainSplitter);
    m_editor = new GraphicSelectorEditor(m_editorSplitter);
    m_empty = new gui::Panel(m_editorSplitter);

    m_editorSplitter->split(m_editor, m_empty, SideBySide);
    m_editorSplitter->setSashPositions(gui::dpiScale(this, EditorWidth), -1);
    m_mainSplitter->split(m_list, m_editorSplitter, SideBySide);
    m_mainSplitter->setSashPositions(gui::dpiScale(this, ListWidth), -1);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_mainSplitter, 1, wxEXPAND);
    SetSizer(outer);

    // Loading comes after the splits and the default sash positions, so a stored state replaces
    // the defaults. In the other order the defaults would overwrite it.
    m_settings.add(m_mainSplitter->stateSetting(MainSplitterSetting));
    m_settings.add(m_editorSplitter->stateSetting(EditorSplitterSetting));
    m_settings.loadFromApp();

    // The lambda captures this, so the connection is made with this as its receiver, the key by
    // which the destructor cuts it.
    m_list->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { onSelectionChanged(); });
}

GraphicSelectorPanel::~GraphicSelectorPanel()
{
    // The child windows go only in the base class destructor, after this body, so the list is
    // still there to disconnect from and the splitters to save.
    m_list->selectionChanged.disconnectReceiver(this);
    m_settings.saveToApp();
}

void GraphicSelectorPanel::setSetup(std::shared_ptr<Setup> setup)
{
    AppPanel::setSetup(setup);
    m_list->setSetup(setup);
    m_list->newChannelKind = SelectorChannelKind;
    // The last use of the pointer, so it can be moved; moving it any earlier would hand an empty
    // pointer to the calls that follow.
    m_editor->setSetup(std::move(setup));
}

bool GraphicSelectorPanel::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    return m_list->showSetupItem(item);
}

void GraphicSelectorPanel::onSelectionChanged()
{
    const std::vector<kelm::GuardedPtr<Channel>> selected = m_list->selectedChannels();
    if (selected.size() > 1)
        m_editor->showMultipleSelection();
    else
        m_editor->setChannel(selected.empty() ? kelm::GuardedPtr<Channel>() : selected.front());
}

} // namespace images
