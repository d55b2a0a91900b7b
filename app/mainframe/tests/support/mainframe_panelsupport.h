// What the panel tests share: scoped frame hooks, modal and menu presenters, a panel that
// records the hooks it receives and answers its queries as told, and a frame whose dock panel
// shows one docked window.
#pragma once

#include "panel/mainframe_apppanel.h"
#include "panel/mainframe_panelframe.h"

#include "docked/docking_dockedwindow.h"
#include "tree/docking_panel.h"

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace paneltest {

// Swaps in test hooks for the length of a scope, logs what reaches a panel and builds a small real
// window tree to dock into. The three scope guards work alike: the constructor keeps what the
// setter hands back, and the destructor installs it again. The recording panel takes its orders
// from public lists that the test fills before it triggers a query, and the test reads the log
// afterwards. The dock frame is independent of these and can hold a recording panel or another
// window.
class ScopedFrameHooks
{
public:
    // One setter call both installs and saves. Guards must end in reverse order of their making:
    // with A installed over X and then B over A, ending B's guard brings back A and ending A's
    // brings back X. Ended the other way round, A would stay installed after both.
    explicit ScopedFrameHooks(PanelFrameHooks hooks) : m_previous(setPanelFrameHooks(std::move(hooks))) {}
    // The hooks stay installed up to here, so locals they capture by reference must be declared
    // before the guard.
    ~ScopedFrameHooks() { setPanelFrameHooks(std::move(m_previous)); }
    // A copy would put the previous hooks back a second time.
    ScopedFrameHooks(const ScopedFrameHooks&) = delete;
    ScopedFrameHooks& operator=(const ScopedFrameHooks&) = delete;

private:
    PanelFrameHooks m_previous;
};

class ScopedModalPresenter
{
public:
    explicit ScopedModalPresenter(kelm::gui::wx::ModalPresenter presenter)
        : m_previous(kelm::gui::wx::setModalPresenter(std::move(presenter)))
    {
    }
    ~ScopedModalPresenter() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    ScopedModalPresenter(const ScopedModalPresenter&) = delete;
    ScopedModalPresenter& operator=(const ScopedModalPresenter&) = delete;

private:
    kelm::gui::wx::ModalPresenter m_previous;
};

class ScopedMenuPresenter
{
public:
    explicit ScopedMenuPresenter(PanelMenuPresenter presenter) : m_previous(setPanelMenuPresenter(std::move(presenter)))
    {
    }
    ~ScopedMenuPresenter() { setPanelMenuPresenter(std::move(m_previous)); }
    ScopedMenuPresenter(const ScopedMenuPresenter&) = delete;
    ScopedMenuPresenter& operator=(const ScopedMenuPresenter&) = delete;

private:
    PanelMenuPresenter m_previous;
};

// Records every hook that reaches it by name and then runs the base's, so that forwarding
// from this panel on can be followed. A query named in answering answers true here, one
// named in throwing throws.
class RecordingPanel : public AppPanel
{
public:
    // The parent window deletes its children, so make the panel with new and don't delete it as
    // well.
    explicit RecordingPanel(wxWindow* parent) : AppPanel(parent) {}

    // Commands and queries together, in order of arrival. Nothing here empties it, so a test with
    // several steps clears it between them.
    std::vector<std::string> calls;
    // A name left out does not mean false: the base is then asked and its answer stands.
    std::vector<std::string> answering;   // queries answered true here
    // Looked at before answering, so a name in both lists throws. Only the hooks that return bool
    // consult it; naming "cut" has no effect.
    std::vector<std::string> throwing;

    // The name goes in before the base runs, so it is kept even if the base throws.
    void selectAll() override { calls.push_back("selectAll"); AppPanel::selectAll(); }
    void selectNone() override { calls.push_back("selectNone"); AppPanel::selectNone(); }
    void cut() override { calls.push_back("cut"); AppPanel::cut(); }
    void copy() override { calls.push_back("copy"); AppPanel::copy(); }
    void paste() override { calls.push_back("paste"); AppPanel::paste(); }
    void group() override { calls.push_back("group"); AppPanel::group(); }
    void ungroup() override { calls.push_back("ungroup"); AppPanel::ungroup(); }
    void raise() override { calls.push_back("raise"); AppPanel::raise(); }
    void lower() override { calls.push_back("lower"); AppPanel::lower(); }
    void raiseToTop() override { calls.push_back("raiseToTop"); AppPanel::raiseToTop(); }
    void lowerToBottom() override { calls.push_back("lowerToBottom"); AppPanel::lowerToBottom(); }
    void selectPrevious() override { calls.push_back("selectPrevious"); AppPanel::selectPrevious(); }
    void selectNext() override { calls.push_back("selectNext"); AppPanel::selectNext(); }
    void clearScreen() override { calls.push_back("clearScreen"); AppPanel::clearScreen(); }
    void moveScreen() override { calls.push_back("moveScreen"); AppPanel::moveScreen(); }
    void duplicateScreen() override { calls.push_back("duplicateScreen"); AppPanel::duplicateScreen(); }
    void importScreen() override { calls.push_back("importScreen"); AppPanel::importScreen(); }
    void exportScreen() override { calls.push_back("exportScreen"); AppPanel::exportScreen(); }
    void selectScreen() override { calls.push_back("selectScreen"); AppPanel::selectScreen(); }
    void enableScreen() override { calls.push_back("enableScreen"); AppPanel::enableScreen(); }

    // A true answer here ends the call without reaching the base, so nothing is forwarded. With
    // answering holding just "canCopy", canCopy() returns true at once, while canPaste() is
    // recorded and returns what AppPanel says.
    bool deleteSelection() override { return answer("deleteSelection") || AppPanel::deleteSelection(); }
    bool canCut() override { return answer("canCut") || AppPanel::canCut(); }
    bool canCopy() override { return answer("canCopy") || AppPanel::canCopy(); }
    bool canPaste() override { return answer("canPaste") || AppPanel::canPaste(); }
    bool canDelete() override { return answer("canDelete") || AppPanel::canDelete(); }
    bool canSelectAll() override { return answer("canSelectAll") || AppPanel::canSelectAll(); }
    bool canSelectNone() override { return answer("canSelectNone") || AppPanel::canSelectNone(); }
    bool canGroup() override { return answer("canGroup") || AppPanel::canGroup(); }
    bool canUngroup() override { return answer("canUngroup") || AppPanel::canUngroup(); }
    bool canRaise() override { return answer("canRaise") || AppPanel::canRaise(); }
    bool canLower() override { return answer("canLower") || AppPanel::canLower(); }
    bool canRaiseToTop() override { return answer("canRaiseToTop") || AppPanel::canRaiseToTop(); }
    bool canLowerToBottom() override { return answer("canLowerToBottom") || AppPanel::canLowerToBottom(); }
    bool canSelectPreviousNext() override { return answer("canSelectPreviousNext") || AppPanel::canSelectPreviousNext(); }
    bool canClearScreen() override { return answer("canClearScreen") || AppPanel::canClearScreen(); }
    bool canMoveScreen() override { return answer("canMoveScreen") || AppPanel::canMoveScreen(); }
    bool canDuplicateScreen() override { return answer("canDuplicateScreen") || AppPanel::canDuplicateScreen(); }
    bool canImportScreen() override { return answer("canImportScreen") || AppPanel::canImportScreen(); }
    bool canExportScreen() override { return answer("canExportScreen") || AppPanel::canExportScreen(); }
    bool canEnableScreen() override { return answer("canEnableScreen") || AppPanel::canEnableScreen(); }

    void setSetup(std::shared_ptr<Setup> setup) override
    {
        // Counted apart, so setups handed over do not show up in calls.
        ++setupCalls;
        AppPanel::setSetup(std::move(setup));
    }
    int setupCalls = 0;

private:
    bool listed(const std::vector<std::string>& names, const std::string& name) const
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Records the query; true when told to answer it here.
    bool answer(const std::string& name)
    {
        // Recorded ahead of the throw, so a query that fails still appears in calls.
        calls.push_back(name);
        // The exception's text is the query's name, which tells a test which one threw.
        if (listed(throwing, name))
            throw std::runtime_error(name);
        return listed(answering, name);
    }
};

// A frame whose client area one dock panel fills; docked windows over new panels.
struct DockFrame
{
    DockFrame() : frame(new wxFrame(nullptr, wxID_ANY, L"dock")), dockPanel(new docking::DockPanel(frame))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 stretches the panel vertically and wxEXPAND horizontally, so it gets the
        // whole 600 by 400 client area.
        sizer->Add(dockPanel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(600, 400);
        // Sizes the panel now, without waiting for a size event; the frame is not shown here.
        frame->Layout();
    }
    // Destroy may put off the deletion of a top-level window until events are processed, so the
    // frame and its children can outlive this object for a while.
    ~DockFrame() { frame->Destroy(); }
    DockFrame(const DockFrame&) = delete;
    DockFrame& operator=(const DockFrame&) = delete;

    // Docks window under caption as the panel's one docked window.
    kelm::RefCountedGuardedPtr<docking::DockedWindow> dock(wxWindow* window, const wchar_t* caption)
    {
        auto node = docking::makeDockNode<docking::DockedWindow>(window, kelm::String(caption),
                                                                 kelm::gui::wx::Icon(), 0);
        // The window becomes the root itself; a second call sets a new root and does not add a
        // window beside the first.
        dockPanel->setRoot(node);
        return node;
    }

    // Must stay declared before dockPanel: members are initialised in this order, and the dock
    // panel takes the frame as its parent.
    wxFrame* frame;
    // A child of the frame, deleted along with it.
    docking::DockPanel* dockPanel;
};

} // namespace paneltest
