/*
 * Builds the Channels page from a splitter holding a channel list and a channel editor, and joins
 * the two by signals. The list announces its filter model and its selection, and the tab passes
 * both on to the editor. Setup changes go to the base class, the list and the editor, while
 * showing an item is left to the list and copy and paste to the editor. The splitter's state is
 * read from the user settings on construction and written back on destruction.
 */
#include "tab/channeleditors_channelstab.h"

#include "editor/channeleditors_channeleditor.h"
#include "editor/channeleditors_sensorclipboard.h"
#include "lists/channeleditors_channellistpanel.h"

#include "settings_usersettings.h"

#include "channels/setup_channelfiltermodel.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "gui/layout/kelm_gui_wx_splitter.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

// The panes side by side: the list on the left.
constexpr int SideBySide = 1;

} // namespace

ChannelsTab::ChannelsTab(wxWindow* parent) : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"ChannelsTab")
{
    m_splitter = new gui::Splitter(this);
    m_list = new ChannelListPanel(m_splitter, ChannelFilterFlags());
    m_editor = new ChannelEditor(m_splitter, 0);
    m_splitter->split(m_list, m_editor, SideBySide);
    m_splitter->setSashPositions(gui::dpiScale(this, ListWidth), -1);
    m_splitter->updateMinSize();
    m_splitter->relayout();

    gui::Layout::setOnWindow(this, gui::LayoutBox(wxVERTICAL, 0).add(m_splitter, 1, wxEXPAND));

    // The stored state is applied after the default sash position; the other way round, the
    // default would overwrite what the user had set.
    const kelm::String state = UserSettings::instance().value(SplitterSetting, kelm::Variant(kelm::String())).toString();
    m_splitter->applyStateText(state);

    m_list->filterModelChanged.connect(this, [this](const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model) {
        m_editor->setChannelFilterModel(model);
    });
    m_list->selectionChanged.connect(this, [this](const kelm::ModelSelection& selection) { m_editor->setSelection(selection); });
}

ChannelsTab::~ChannelsTab()
{
    // The child windows still exist here, since the base class destroys them after this body, so
    // the splitter can still be asked for its state.
    UserSettings::instance().setValue(SplitterSetting, kelm::Variant(m_splitter->stateText()));
    m_list->filterModelChanged.disconnectReceiver(this);
    m_list->selectionChanged.disconnectReceiver(this);
}

bool ChannelsTab::Show(bool show)
{
    m_editor->Show(show);
    return AppPanel::Show(show);
}

void ChannelsTab::setSetup(std::shared_ptr<Setup> setup)
{
    AppPanel::setSetup(setup);
    m_list->setSetup(setup);
    // The last use of the pointer, so it can be moved; the two calls above still need their own
    // copies.
    m_editor->setSetup(std::move(setup));
}

bool ChannelsTab::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    return m_list->showSetupItem(item);
}

bool ChannelsTab::copySensor()
{
    copySensorToClipboard(m_editor->channel());
    return true;
}

bool ChannelsTab::pasteSensor()
{
    m_editor->pasteSensor();
    return true;
}
