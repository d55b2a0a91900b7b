// The frame's own windows that outlive a command: the undo history and the setup check docked
// beside the tabs, the preferences dialog and the unit preferences dialog of the open setup,
// and the Unique Fonts dialog its library makes.
#include "frame/mainframe_appmainframe.h"

#include "checks/mainframe_setupcheckframe.h"
#include "history/mainframe_undohistorypanel.h"
#include "tab/mainframe_configuretab.h"
#include "preferences/mainframe_preferencesdialog.h"
#include "preferences/mainframe_unitpreferencesdialog.h"

#include "docked/docking_dockedwindow.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_mainpanel.h"

#include "model/setup_setupmodel.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include <wx/wupdlock.h>

#include <utility>

namespace {

template <typename... Args>
void logInfo(const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Info, args...);
}

// The undo history's docked window: no option flags; the setup check's: option 1.
constexpr int UndoHistoryAttributes = 0;
constexpr int SetupCheckAttributes = 1;

AppMainFrame::UniqueFontsOpener& installedUniqueFontsOpener()
{
    static AppMainFrame::UniqueFontsOpener opener;
    return opener;
}

} // namespace

AppMainFrame::UniqueFontsOpener AppMainFrame::setUniqueFontsOpener(UniqueFontsOpener opener)
{
    return std::exchange(installedUniqueFontsOpener(), std::move(opener));
}

void AppMainFrame::onUniqueFonts()
{
    logInfo("AppMainFrame::onUniqueFonts");
    wxWindow* dialog = m_uniqueFonts.get();
    if (dialog == nullptr || dialog->IsBeingDeleted()) {
        const UniqueFontsOpener& opener = installedUniqueFontsOpener();
        if (!m_setup || !opener)
            return;
        dialog = opener(*this, m_setup);
        m_uniqueFonts = dialog;
        if (dialog == nullptr)
            return;
    }
    dialog->Show();
    dialog->Raise();
}

void AppMainFrame::onUndoHistory()
{
    logInfo("AppMainFrame::onUndoHistory");
    docking::MainDockPanelDocking* const panel = dockPanel();
    UndoHistoryPanel* const existing = UndoHistoryPanel::existing();
    if (existing != nullptr && panel != nullptr && panel->showWindow(existing))
        return;
    UndoHistoryPanel* const history = UndoHistoryPanel::instance(this);
    history->setSetup(m_setup);
    if (panel == nullptr)
        return;
    const auto docked = docking::makeDockNode<docking::DockedWindow>(
        history, kelm::translate(L"Undo History"), kelm::gui::wx::findIcon("history.png"), UndoHistoryAttributes);
    // At the right of the tabs, beside no particular window.
    docking::SimpleDragSource source(docked.get());
    panel->dock(&source, docking::DockRight);
    // Seen at once, not at the next resize.
    panel->layout();
    panel->Refresh();
    history->Raise();
}

void AppMainFrame::onSetupCheck()
{
    logInfo("AppMainFrame::onSetupCheck");
    docking::MainDockPanelDocking* const panel = dockPanel();
    SetupCheckFrame* const existing = SetupCheckFrame::existing();
    if (existing != nullptr && panel != nullptr && panel->showWindow(existing))
        return;
    SetupCheckFrame* checks = nullptr;
    {
        // Built and docked in one go: the frame shows the result, not the steps.
        const wxWindowUpdateLocker frozen(this);
        checks = SetupCheckFrame::instance(this);
        initSetupCheckPanel();
        if (panel == nullptr)
            return;
        const auto docked = docking::makeDockNode<docking::DockedWindow>(
            checks, kelm::translate(L"Setup Check"), kelm::gui::wx::findIcon("box-checked.png"), SetupCheckAttributes);
        docking::SimpleDragSource source(docked.get());
        // Below the configure tab; below the whole layout when the tab is not docked.
        docking::DockComponent* const tabNode =
            m_configureTab ? docking::DockPanel::findDockComponent(m_configureTab.get()) : nullptr;
        if (tabNode == nullptr || !panel->insert(&source, tabNode, docking::DockBottom))
            panel->dock(&source, docking::DockBottom);
        panel->layout();
    }
    panel->Refresh();
    Refresh();
    Update();
    checks->Raise();
}

void AppMainFrame::displayPreferences()
{
    logInfo("AppMainFrame::displayPreferences");
    if (PreferencesDialog* const open = preferencesDialog()) {
        open->selectPage(-1);
        open->Show();
        open->Raise();
        return;
    }
    auto* const dialog = new PreferencesDialog(this, kelm::translate(L"Preferences"));   // the frame's child
    m_preferences = dialog;
    dialog->Show();
}

void AppMainFrame::onUnitPreferences()
{
    showUnitPreferences();
}

void AppMainFrame::showUnitPreferences()
{
    logInfo("AppMainFrame::showUnitPreferences");
    if (!m_setup) {
        destroyUnitPreferencesDialog();
        return;
    }
    UnitPreferencesDialog* dialog = unitPreferencesDialog();
    if (dialog == nullptr) {
        const auto* const model = dynamic_cast<const SetupModel*>(m_setup.get());
        const std::shared_ptr<UnitPreferences> preferences = model != nullptr ? model->unitPreferences() : nullptr;
        if (!preferences)
            return;
        dialog = new UnitPreferencesDialog(this, preferences);   // the frame's child
        dialog->setDestroyOnClose(true);
        m_unitPreferences = dialog;
    }
    dialog->Show();
}

void AppMainFrame::destroyUnitPreferencesDialog()
{
    if (UnitPreferencesDialog* const dialog = m_unitPreferences.get())
        dialog->Destroy();
    m_unitPreferences = nullptr;
}

namespace {

// A dialog that ended waits for its destruction at idle time: it counts as gone.
template <class D>
D* liveDialog(D* dialog)
{
    return dialog != nullptr && !dialog->IsBeingDeleted() && !dialog->hasEnded() ? dialog : nullptr;
}

} // namespace

PreferencesDialog* AppMainFrame::preferencesDialog() const
{
    return liveDialog(m_preferences.get());
}

UnitPreferencesDialog* AppMainFrame::unitPreferencesDialog() const
{
    return liveDialog(m_unitPreferences.get());
}
