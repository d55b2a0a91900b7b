/*
 * Lays out a channel list beside a logic editor and passes a setup and its LED setup down to both.
 * setSetup first takes the previous LED setup away, then serves proxy, list and editor, so that
 * the editor can ask the list for its current channel at the end. Later selection changes reach
 * the editor through the signal connected in the constructor. Splitter states are read from the
 * user settings on construction and written back on destruction. The derived tabs supply only a
 * Config and a proxy, and the logic one also passes the LED setup to its proxy.
 */
#include "tabs/logic_logicfamilytab.h"

#include "editor/logic_logiceditor.h"

#include "lists/channeleditors_channellistpanel.h"
#include "settings_usersettings.h"

#include "channels/setup_channel.h"
#include "document/setup_setup.h"
#include "leds/setup_ledsetup.h"
#include "logic/setup_logicchannelsmodel.h"

#include "base/kelm_exception.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "model/kelm_modelrenderer.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

// The splitters' parts side by side.
constexpr int SideBySide = 1;

// The setup's LED setup; null while it has none.
LEDSetup* ledSetupOf(const Setup& setup)
{
    // Only a kelm::Exception counts as "none"; any other exception goes on to the caller. The cast
    // also gives null when the object is of another type.
    try {
        return dynamic_cast<LEDSetup*>(&setup.ledSetup());
    } catch (const kelm::Exception&) {
        return nullptr;
    }
}

kelm::String storedState(const wchar_t* key)
{
    // The empty default makes a missing key and an empty state look alike, and the constructor
    // skips both.
    return UserSettings::instance().value(key, kelm::Variant(kelm::String())).toString();
}

} // namespace

// The base is initialised before the members, so config.panelName is read before the move empties
// config.
LogicFamilyTab::LogicFamilyTab(wxWindow* parent, Config config, std::unique_ptr<kelm::ModelProxy> proxy)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, config.panelName),
      m_config(std::move(config)), m_proxy(std::move(proxy))
{
    m_mainSplitter = new gui::SplitterLayout(this);
    m_rightSplitter = new gui::SplitterLayout(this);
    m_list = new ChannelListPanel(this, m_config.filter);
    m_list->newChannelKind = m_config.newChannelKind;
    m_list->setEmptyText(kelm::translate(m_config.emptyText));
    m_editor = new LogicEditor(this);

    // The stretch spacer takes the room right of the editor, so the editor keeps its own width
    // instead of filling the tab.
    auto* emptyArea = new wxBoxSizer(wxVERTICAL);
    emptyArea->AddStretchSpacer();
    m_rightSplitter->split(m_editor, emptyArea, SideBySide);
    m_mainSplitter->split(m_list, m_rightSplitter, SideBySide);
    // Starting places only, since a stored state applied further down replaces them. At 144 DPI
    // the list starts 375 pixels wide and the editor 900.
    m_mainSplitter->setSashPositions(gui::dpiScale(this, ListWidth), -1);
    m_rightSplitter->setSashPositions(gui::dpiScale(this, EditorWidth), -1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_mainSplitter, 1, wxEXPAND | wxALL, gui::standardPadding());
    SetSizer(sizer);

    m_list->setExtraProxy(m_proxy.get());
    // A proxy that is also a renderer source draws the cells; with any other the list keeps its
    // own renderer.
    if (auto* renderers = dynamic_cast<kelm::ModelRendererSource*>(m_proxy.get()))
        m_list->setCellRenderer(gui::gridRendererOf(renderers->createRenderer()));
    if (!m_config.columnProportions.empty())
        m_list->setColumnWidths(m_config.columnProportions);

    // A missing key leaves a splitter as built.
    if (const kelm::String state = storedState(m_config.mainSplitterKey); !state.empty())
        m_mainSplitter->applyStateText(state);
    if (const kelm::String state = storedState(m_config.rightSplitterKey); !state.empty())
        m_rightSplitter->applyStateText(state);

    // The handler ignores the signal's argument and asks the list. Connecting with this as
    // receiver is what lets the destructor disconnect it.
    m_list->selectionChanged.connect(this,
                                     [this](const kelm::ModelSelection&) { m_editor->setChannel(m_list->currentChannel()); });
}

LogicFamilyTab::~LogicFamilyTab()
{
    UserSettings::instance().setValue(m_config.mainSplitterKey, kelm::Variant(m_mainSplitter->stateText()));
    UserSettings::instance().setValue(m_config.rightSplitterKey, kelm::Variant(m_rightSplitter->stateText()));
    // No selection change may call into the editor while the parts below are being let go.
    m_list->selectionChanged.disconnectReceiver(this);
    // The list holds the proxy without owning it: it lets it go before the proxy does.
    m_list->setExtraProxy(nullptr);
    giveProxyLedSetup(nullptr);
    m_editor->setLedSetup(nullptr);
    m_proxy.reset();
}

void LogicFamilyTab::giveProxyLedSetup(LEDSetup* /*ledSetup*/) {}

void LogicFamilyTab::setSetup(std::shared_ptr<Setup> setup)
{
    // The LED setup pointers are raw and belong to the previous setup, so they go before a new one
    // arrives. With a null setup they stay null.
    giveProxyLedSetup(nullptr);
    m_ledSetup = nullptr;
    m_editor->setLedSetup(nullptr);
    if (setup) {
        m_ledSetup = ledSetupOf(*setup);
        giveProxyLedSetup(m_ledSetup);
        m_editor->setLedSetup(m_ledSetup);
    }
    AppPanel::setSetup(setup);
    m_list->setSetup(setup);
    // The list chose a default kind from the setup's display.
    m_list->newChannelKind = m_config.newChannelKind;
    // The LED setup may have brought or taken the LED columns: the proportions again, now
    // over the columns shown and the list's width.
    if (!m_config.columnProportions.empty())
        m_list->setColumnWidths(m_config.columnProportions);
    // The last use of setup, hence the move; the calls above needed their own copies.
    m_editor->setSetup(std::move(setup));
    // The list already has the new setup here, so its current channel belongs to the setup the
    // editor was just given.
    m_editor->setChannel(m_list->currentChannel());
}

bool LogicFamilyTab::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    return m_list->showSetupItem(item);
}

bool LogicFamilyTab::copySensor()
{
    m_editor->copySensor();
    return true;
}

bool LogicFamilyTab::pasteSensor()
{
    m_editor->pasteSensor();
    return true;
}

// ---- the twins

LogicChannelsTab::LogicChannelsTab(wxWindow* parent)
    : LogicFamilyTab(parent,
                     Config{L"LogicChannelsTab", ChannelFilterFlag::Alarm, 8, L"No Logic Channels", MainSplitterKey,
                            RightSplitterKey, {0.6F, 0.2F, 0.2F}, true},
                     std::make_unique<LogicChannelsModelProxy>())
{
}

void LogicChannelsTab::giveProxyLedSetup(LEDSetup* ledSetup)
{
    // The base keeps the proxy as a plain ModelProxy; the cast recovers the type made in the
    // constructor.
    if (auto* logicProxy = dynamic_cast<LogicChannelsModelProxy*>(proxy()))
        logicProxy->setLedSetup(ledSetup);
}

NotificationsTab::NotificationsTab(wxWindow* parent)
    : LogicFamilyTab(parent,
                     Config{L"NotificationsTab", ChannelFilterFlag::ErrorString, 9, L"No Notification Channels",
                            MainSplitterKey, RightSplitterKey, {}, false},
                     std::make_unique<NotificationsModelProxy>())
{
}
