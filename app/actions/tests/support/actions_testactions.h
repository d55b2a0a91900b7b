// A registry's worth of test actions: every identifier the shortcut groups name, with labels
// of the tests' own (some with default shortcuts behind a tab), owned by the test and entered
// into a registry under their identifiers. The schemes' tests and their fuzz harness share
// them, so both read files against the same rows.
#pragma once

#include "registry/actions_registry.h"

#include "base/kelm_string.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <deque>

class wxWindow;

namespace actions_test {

// The commands the groups hold, with the default shortcuts behind the labels' tabs, and two
// that belong to no group.
struct TestActionSpec
{
    const wchar_t* identifier;
    const wchar_t* label;
};
inline constexpr TestActionSpec TestActions[] = {
    {L"actions/fileNew", L"&New Setup...\tCtrl+N"},
    {L"actions/fileOpen", L"&Open Setup...\tCtrl+O"},
    {L"actions/fileSave", L"&Save Setup\tCtrl+S"},
    {L"actions/fileSaveAs", L"Save Setup &As..."},
    {L"actions/fileSaveNewVersion", L"Save New &Version"},
    {L"actions/uploadToDisplay", L"&Upload to Display\tF9"},
    {L"actions/downloadFromDisplay", L"&Download from Display"},
    {L"actions/closeSetup", L"&Close Setup"},
    {L"actions/exit", L"E&xit"},
    {L"actions/undo", L"&Undo\tCtrl+Z"},
    {L"actions/redo", L"&Redo\tCtrl+Y"},
    {L"actions/undoHistory", L"Undo &History"},
    {L"actions/editCut", L"Cu&t\tCtrl+X"},
    {L"actions/editCopy", L"&Copy\tCtrl+C"},
    {L"actions/editPaste", L"&Paste\tCtrl+V"},
    {L"actions/editDelete", L"&Delete\tDel"},
    {L"actions/selectAll", L"Select &All\tCtrl+A"},
    {L"actions/selectNone", L"Select &None"},
    {L"actions/group", L"&Group\tCtrl+G"},
    {L"actions/ungroup", L"U&ngroup\tCtrl+Shift+G"},
    {L"actions/raise", L"&Raise"},
    {L"actions/lower", L"&Lower"},
    {L"actions/raiseToTop", L"Raise to &Top"},
    {L"actions/lowerToBottom", L"Lower to &Bottom"},
    {L"actions/selectPrevious", L"Select &Previous\tShift+Tab"},
    {L"actions/selectNext", L"Select Ne&xt\tTab"},
    {L"actions/resetWorkspaceLayout", L"&Reset Layout"},
    {L"actions/toggleFullscreen", L"&Full Screen\tF11"},
    {L"actions/setupCheck", L"Setup &Check"},
    {L"actions/screenClear", L"&Clear Screen"},
    {L"actions/screenMove", L"&Move Screen"},
    {L"actions/screenDuplicate", L"&Duplicate Screen"},
    {L"actions/screenImport", L"&Import Screen"},
    {L"actions/screenExport", L"&Export Screen"},
    {L"actions/screenSelect", L"&Select Screen"},
    {L"actions/screenEnable", L"&Enable Screen"},
    {L"actions/programClock", L"Program &Clock"},
    {L"actions/uploadFirmware", L"Upload &Firmware"},
    {L"actions/unitPreferences", L"&Unit Preferences..."},
    {L"actions/preferences", L"&Preferences..."},
    {L"actions/keyboardShortcuts", L"&Keyboard Shortcuts..."},
    {L"actions/context/configureView", L"&Configure"},
    {L"actions/context/renameView", L"&Rename"},
    {L"actions/context/screenShot", L"Copy Screen&shot && Data"},
    {L"actions/exportXml", L"Export &XML\tCtrl+E"},
    {L"actions/about", L"&About"},
};

// An action of the test, registered with the toolkit for its lifetime.
struct OwnedAction
{
    OwnedAction(wxWindow* window, const kelm::String& identifier, const kelm::String& label)
    {
        kelm::gui::wx::initAction(action, -1);
        kelm::gui::wx::setupAction(action, window, label, kelm::String(), kelm::gui::wx::Icon());
        action.idText = identifier;
    }
    ~OwnedAction() { kelm::gui::wx::destroyAction(action); }
    OwnedAction(const OwnedAction&) = delete;
    OwnedAction& operator=(const OwnedAction&) = delete;

    kelm::gui::wx::Action action;
};

// Every action of TestActions, on window, entered into registry; they must go before it.
inline void addTestActions(std::deque<OwnedAction>& owned, wxWindow* window, actions::ActionRegistry& registry)
{
    for (const TestActionSpec& spec : TestActions) {
        OwnedAction& made = owned.emplace_back(window, spec.identifier, spec.label);
        registry.add(spec.identifier, made.action);
    }
}

} // namespace actions_test
