// The frame's docked layout in "workspace2.xml", its own settings in the user settings, the
// two options toggled from the menus, and the last setup reopened at start-up.
#include "frame/mainframe_appmainframe.h"

#include "panel/mainframe_workspacesetupstack.h"
#include "tab/mainframe_configuretab.h"
#include "workspace/mainframe_framesettings.h"
#include "workspace/mainframe_windowarchive.h"

#include "main/docking_maindockpanel.h"
#include "tree/docking_mainpanel.h"
#include "tree/docking_panel.h"

#include "settings_appservices.h"
#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_signal.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/app/kelm_gui_wx_geometrysetting.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexml.h"

#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

using kelm::String;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

// A message with the reason below it; under automation both become the script's error text.
void reportWithDetails(const String& message, const String& details)
{
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(details.empty() ? message : message + L"\n" + details);
        return;
    }
    msgbox::showDetailedMessage(message, details, msgbox::buttonsForFlags(wxOK));
}

// Holds the panel's layout updates back and lets them go, with the one asked for meanwhile,
// on every way out.
class LayoutHold
{
public:
    explicit LayoutHold(docking::DockPanel* panel) : m_panel(panel), m_was(panel->layoutEnabled())
    {
        m_panel->setLayoutEnabled(false);
    }
    ~LayoutHold() { release(); }
    LayoutHold(const LayoutHold&) = delete;
    LayoutHold& operator=(const LayoutHold&) = delete;

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_panel->setLayoutEnabled(m_was);
        if (m_was && m_panel->layoutPending())
            m_panel->layout();
    }

private:
    docking::DockPanel* m_panel;
    bool m_was;
    bool m_released = false;
};

// The frame's setup on the workspace setup stack for one serialization, popped on every way
// out.
class SetupStackScope
{
public:
    explicit SetupStackScope(std::shared_ptr<Setup> setup) : m_depth(workspaceSetupStack().size())
    {
        workspaceSetupStack().push_back(std::move(setup));
    }
    ~SetupStackScope() { workspaceSetupStack().resize(m_depth); }
    SetupStackScope(const SetupStackScope&) = delete;
    SetupStackScope& operator=(const SetupStackScope&) = delete;

private:
    std::size_t m_depth;
};

// A window being destroyed is not frozen; thawed on every way out.
class FreezeUnlessDying
{
public:
    explicit FreezeUnlessDying(wxWindow* window)
        : m_window(window != nullptr && !window->IsBeingDeleted() ? window : nullptr)
    {
        if (m_window != nullptr)
            m_window->Freeze();
    }
    ~FreezeUnlessDying()
    {
        if (m_window != nullptr)
            m_window->Thaw();
    }
    FreezeUnlessDying(const FreezeUnlessDying&) = delete;
    FreezeUnlessDying& operator=(const FreezeUnlessDying&) = delete;

private:
    wxWindow* m_window;
};

// The checked state without running the action's handlers.
void showChecked(kelm::gui::wx::Action& action, bool checked)
{
    const kelm::SignalBlocker quiet(action.triggered);
    kelm::gui::wx::setActionChecked(action, checked);
}

} // namespace

// ---- Workspace

void AppMainFrame::serializeWorkspace(kelm::Archive& archive)
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::serializeWorkspace");
    docking::MainDockPanelDocking* const dockPanel = m_dockPanel.get();
    if (dockPanel == nullptr)
        return;
    const wxBusyCursor busy;
    const bool loading = archive.isLoading();
    LayoutHold held(dockPanel);
    wxWindow* const topWindow = wxGetTopLevelParent(dockPanel);
    const SetupStackScope setupPushed(m_setup);
    const mainframe::SerializedWindowScope windowPushed(topWindow);
    kelm::ArchiveElementScope workspace(archive, true);
    const bool hasWorkspace = archive.beginElement(L"workspace");
    const FreezeUnlessDying frozen(topWindow);
    if (loading)
        clearWorkspace();
    bool hasLayout = false;
    if (hasWorkspace) {
        hasLayout = !loading || archive.hasElement(L"layout");
        kelm::ArchiveElementScope layout(archive, true);
        if (archive.beginElement(L"layout"))
            dockPanel->serialize(archive);
    }
    if (loading) {
        if (!hasWorkspace || !hasLayout) {
            doResetWorkspace();
        } else {
            held.release();
            dockPanel->prune();
            dockPanel->layout();
        }
        Refresh(true);
    }
}

void AppMainFrame::loadWorkspace()
{
    setupDefaultWorkspace();
    logLine(kelm::logging::Level::Info, "AppMainFrame::loadWorkspace");
    const wxBusyCursor busy;
    const String path = mainframe::workspaceFilePath();
    bool loaded = false;
    const kelm::GuardedPtr<AppMainFrame> self(this);
    docking::MainDockPanelDocking* const dockPanel = m_dockPanel.get();
    if (dockPanel != nullptr && kelm::PathExists(path)) {
        try {
            LayoutHold held(dockPanel);
            const FreezeUnlessDying frozen(wxGetTopLevelParent(dockPanel));
            kelm::ArchiveXml archive(path, kelm::Archive::Load);
            archive.warningSignal().connect([this](const String& text) { onArchiveWarning(text); });
            serializeWorkspace(archive);
            // A setup-check panel the layout made shows the items of its messages too.
            initSetupCheckPanel();
            held.release();
            dockPanel->prune();
            dockPanel->layout();
            requestTitleUpdate();
            Refresh(true);
            loaded = true;
        } catch (const kelm::Exception& e) {
            reportWithDetails(kelm::translate(L"Could not load the workspace layout.\r\nSetting to default."),
                              e.message());
            // The session may have ended while the box was up: a closed frame lays out nothing.
            if (!self || closedForGood())
                return;
            doResetWorkspace();
        }
    }
    if (!loaded)
        setupDefaultWorkspace();
    Refresh(true);
    Update();
}

void AppMainFrame::saveWorkspace()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::saveWorkspace");
    docking::MainDockPanelDocking* const dockPanel = m_dockPanel.get();
    if (dockPanel == nullptr)
        return;
    const wxBusyCursor busy;
    dockPanel->prune();
    try {
        kelm::ArchiveXml archive(mainframe::workspaceFilePath(), kelm::Archive::Save);
        archive.setNewlines(true);
        archive.warningSignal().connect([this](const String& text) { onArchiveWarning(text); });
        serializeWorkspace(archive);
        archive.close();
    } catch (const kelm::Exception& e) {
        msgbox::showErrorBox(
            kelm::translate(L"An error occurred whilst saving the workspace layout:\n\n%1").arg(e.message()), this);
    }
}

void AppMainFrame::setupDefaultWorkspace()
{
    // The configure tab docks itself when it is built; nothing more belongs to the default.
    logLine(kelm::logging::Level::Info, "AppMainFrame::setupDefaultWorkspace");
    const wxBusyCursor busy;
}

void AppMainFrame::clearWorkspace()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::clearWorkspace");
    clearDockedWindows();
}

void AppMainFrame::clearDockedWindows()
{
    docking::MainDockPanelDocking* const dockPanel = m_dockPanel.get();
    if (dockPanel == nullptr)
        return;
    // The tab's node is held across the clear, which lets every other docked window go.
    docking::DockComponentPtr tabNode;
    if (ConfigureTab* const tab = m_configureTab.get())
        tabNode = docking::DockComponentPtr(docking::DockPanel::findDockComponent(tab));
    dockPanel->clear();
    if (tabNode) {
        docking::SimpleDragSource source(tabNode.get());
        dockPanel->dock(&source, docking::DockRight);
    }
}

void AppMainFrame::doResetWorkspace()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::doResetWorkspace");
    const wxBusyCursor busy;
    clearDockedWindows();
    setupDefaultWorkspace();
}

void AppMainFrame::resetWorkspace()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::resetWorkspace");
    const String question = kelm::translate(L"Are you sure you wish to reset the workspace?");
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(question);
        return;
    }
    constexpr long QuestionStyle = wxYES_NO | wxICON_QUESTION;
    static_assert(QuestionStyle == 0x40A);
    if (msgbox::AppMessageBox(question, QuestionStyle, this) == wxID_YES)
        doResetWorkspace();
}

// ---- Frame settings

void AppMainFrame::loadSettings()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::loadSettings");
    try {
        loadUserSettings();
    } catch (const kelm::Exception& e) {
        reportWithDetails(kelm::translate(L"Could not load settings file."), e.message());
    }
    // After a failed read the store holds what it held before: the defaults of a first run.
    const mainframe::FrameSettings settings = mainframe::readFrameSettings(UserSettings::instance());
    if (!settings.geometry.empty())
        kelm::gui::wx::applyGeometryText(this, settings.geometry);
    // The stored states are shown, not toggled: a user toggle's handler would store them back,
    // turning a default into a stored choice.
    showChecked(m_actions->hexCanIDs, hexCanIds());
    showChecked(m_actions->openLastSetupAtStartup, settings.openLastSetupAtStartup);
    showChecked(m_actions->updateUseBetaChannel, settings.useBetaChannel);
}

void AppMainFrame::saveSettings()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::saveSettings");
    try {
        mainframe::storeFramePlacement(UserSettings::instance(), kelm::gui::wx::geometryText(this),
                                       wxDisplay::GetFromWindow(this));
        saveUserSettings();
    } catch (const kelm::Exception& e) {
        reportWithDetails(kelm::translate(L"Could not save settings file."), e.message());
    }
}

void AppMainFrame::onOpenLastToggled(bool open)
{
    mainframe::storeOpenLastSetup(UserSettings::instance(), open);
}

void AppMainFrame::onBetaChannelToggled(bool beta)
{
    if (mainframe::storeBetaChannel(UserSettings::instance(), beta))
        chooseUpdateFeed();
}

void AppMainFrame::chooseUpdateFeed()
{
    // The update check has one feed so far; the beta choice takes effect once it has two.
}

void AppMainFrame::onOpenLastSetupAtStartup(bool checked, kelm::gui::wx::ActionEventArgs& /*args*/)
{
    onOpenLastToggled(checked);
}

void AppMainFrame::onUpdateUseBetaChannel(bool checked, kelm::gui::wx::ActionEventArgs& /*args*/)
{
    onBetaChannelToggled(checked);
}

// ---- Last setup

String AppMainFrame::lastSetupPath() const
{
    return mainframe::lastSetupPathOf(RecentFileList::instance().lastFile(),
                                      [](const String& path) { return kelm::PathExists(path); });
}

bool AppMainFrame::openLastSetup()
{
    logLine(kelm::logging::Level::Info, "AppMainFrame::openLastSetup");
    const String path = lastSetupPath();
    if (path.empty() || !kelm::PathExists(path) || !openSetupFile(path))
        return false;
    try {
        RecentFileList::instance().add(path);
    } catch (const kelm::Exception& e) {
        // The setup is open; only the list's file stays behind.
        logLine(kelm::logging::Level::Warning, "AppMainFrame::openLastSetup: ", e.message());
    }
    return true;
}
