/*
 * Builds the frame's toolbar and menu bar and keeps the enabled state of their commands in step
 * with the current setup and focused panel. buildMenuBar comes first: it stores the menu pointers
 * that the later refills and enableTopMenu work on. The builders and the state update share
 * m_actions and do nothing while it is null. Refills keep the menu object and replace its
 * contents, so the bar itself stays.
 */
#include "frame/mainframe_appmainframe.h"

#include "frame/mainframe_commanddecisions.h"
#include "menus/mainframe_actionstates.h"
#include "menus/mainframe_menubuilders.h"
#include "panel/mainframe_apppanel.h"

#include "settings_recentfilelist.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/buttons/kelm_gui_wx_auitoolbar.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "system/kelm_path.h"

#include <wx/app.h>

#include <memory>

namespace {

namespace gui = kelm::gui::wx;

// Read when menus are filled: a change shows only after the next buildMenuBar or buildFileMenu.
bool g_helpGeneration = false;

mainframe::MenuOptions currentMenuOptions()
{
    return {AppMainFrame::helpGeneration(), mainframe::updatesTestingUrlSet()};
}

wxWindow* topWindow()
{
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

} // namespace

void AppMainFrame::setHelpGeneration(bool on) noexcept
{
    g_helpGeneration = on;
}

bool AppMainFrame::helpGeneration() noexcept
{
    return g_helpGeneration;
}

void AppMainFrame::buildToolBar()
{
    if (m_toolBar == nullptr || !m_actions)
        return;
    m_hyperlink = mainframe::fillMainToolBar(*m_toolBar, *m_actions, m_hyperlink);
}

void AppMainFrame::buildMenuBar()
{
    if (!m_actions)
        return;
    mainframe::MainMenus menus = mainframe::makeMainMenus(*m_actions, currentMenuOptions());
    // Plain pointers to menus of the new bar. They must be replaced on each build, because the
    // previous bar deletes its own menus when it goes.
    m_fileMenu = menus.file;
    m_recentFilesMenu = menus.recentFiles;
    m_screenMenu = menus.screen;
    m_configureMenu = menus.configure;
    updateRecentFilesMenu(false);
    mainframe::disableHeldActions(*m_actions);
    // A second build replaces the bar (the handler holds its menus weakly); the frame is
    // added to the handler once.
    std::unique_ptr<wxMenuBar> previous(GetMenuBar());
    if (!previous) {
        // Menu commands and accelerators of the frame reach the actions from here on.
        gui::ActionHandler::instance().addHandler(this);
    }
    gui::update();
    menus.bar->SetBackgroundColour(gui::systemColour(wxSYS_COLOUR_BTNFACE));
    // The frame now owns the new bar and lets go of the old one, which previous deletes as the
    // function ends.
    SetMenuBar(menus.bar.release());
}

void AppMainFrame::buildFileMenu()
{
    // The cast also gives null for a null m_fileMenu, so a call before buildMenuBar does nothing.
    auto* const menu = dynamic_cast<gui::MenuPopup*>(m_fileMenu);
    if (menu == nullptr || !m_actions)
        return;
    m_recentFilesMenu = mainframe::fillFileMenu(*menu, *m_actions, currentMenuOptions());
    // The submenu is a new one: its entries come back at once.
    updateRecentFilesMenu(false);
}

void AppMainFrame::buildConfigureMenu()
{
    auto* const menu = dynamic_cast<gui::MenuPopup*>(m_configureMenu);
    if (menu == nullptr || !m_actions)
        return;
    mainframe::fillConfigureMenu(*menu, *m_actions);
}

void AppMainFrame::updateRecentFilesMenu(bool reregister)
{
    if (!m_actions)
        return;
    // Painting of the top window is held until the function returns, so the entries do not flicker
    // while they are swapped.
    const gui::WindowUpdateLock painting(topWindow());
    const RecentFileList& list = RecentFileList::instance();
    if (auto* const menu = dynamic_cast<gui::MenuPopup*>(m_recentFilesMenu))
        mainframe::fillRecentFilesMenu(*menu, *m_actions, list, reregister);
    else
        m_actions->refreshRecentFiles(list);
}

void AppMainFrame::enableTopMenu(wxMenu* menu, bool enable)
{
    wxMenuBar* const bar = GetMenuBar();
    if (bar == nullptr || menu == nullptr)
        return;
    // The bar enables menus by position, so the pointer is first turned into one: a menu found
    // third is switched as position 2. A menu that is not in the bar changes nothing.
    for (std::size_t position = 0; position < bar->GetMenuCount(); ++position) {
        if (bar->GetMenu(position) != menu)
            continue;
        if (bar->IsEnabledTop(position) != enable)
            bar->EnableTop(position, enable);
        return;
    }
}

void AppMainFrame::updateActionStates()
{
    if (!m_actions)
        return;
    mainframe::EnablingInputs inputs = mainframe::enablingInputs(m_setup.get(), focusedPanel());
    // Looked up again on each update, so a tool added to or removed from the folder counts from
    // the next one.
    inputs.setupEditorFound = !mainframe::tqhToolIn(kelm::DefaultFolder()).empty();
    const mainframe::ActionStates states = mainframe::actionStates(inputs);
    mainframe::applyActionStates(*m_actions, states);
    enableTopMenu(m_screenMenu, states.screenMenu);
    // The submenu pass below goes by the state of the items, so the new states must be applied and
    // flushed before it.
    gui::flushStates();
    // A submenu none of whose commands can run (Export Raw while both exports are held) is off.
    if (m_fileMenu != nullptr)
        mainframe::enableSubMenusByTheirItems(*m_fileMenu, m_recentFilesMenu);
}

void AppMainFrame::updateMainFrameActionStates()
{
    // Reaches the frame through instance(), so without a frame the call does nothing.
    if (AppMainFrame* const frame = instance())
        frame->updateActionStates();
}

void AppMainFrame::refreshActions()
{
    gui::update();
}
