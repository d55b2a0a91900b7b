// What the docking tests share: a small panel registered in the window registry as
// "TestPanel", the window-archive function over it, a main dock panel whose insert docks
// beside a target, and archives in memory.
#pragma once

#include "docked/docking_dockedwindow.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_mainpanel.h"
#include "tree/docking_splitter.h"
#include "windows/docking_windowarchive.h"

#include "xml/kelm_archivexmldoc.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

namespace docking_test {

// A panel with one value of its own form.
class TestPanel : public wxPanel
{
public:
    explicit TestPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
    int value = 0;
};

// Installs the window-archive function over TestPanel for the scope's life.
class WindowArchiveScope
{
public:
    WindowArchiveScope();
    ~WindowArchiveScope();
    WindowArchiveScope(const WindowArchiveScope&) = delete;
    WindowArchiveScope& operator=(const WindowArchiveScope&) = delete;

private:
    docking::WindowArchiveFunction m_before;
};

// A main dock panel whose client window is itself; insert docks a carried node beside the
// target in a new splitter, or as the only child of an empty panel.
class TestMainPanel : public docking::MainDockPanel
{
public:
    explicit TestMainPanel(wxWindow* parent) : MainDockPanel(parent) {}
    wxWindow* clientWindow() override { return this; }
    bool insert(docking::IDragDockSource* source, docking::DockComponent* target,
                docking::DockPosition position) override;
};

// A main dock panel that records what docked windows ask of its auto-hide side, and answers
// isAutoHideOpenFor for one chosen node.
class RecordingMainPanel : public TestMainPanel
{
public:
    struct AutoHideCall
    {
        docking::DockComponent* node;
        bool on;
        bool redock;
        bool operator==(const AutoHideCall&) const = default;
    };

    explicit RecordingMainPanel(wxWindow* parent) : TestMainPanel(parent) {}
    bool setAutoHide(docking::DockComponent* node, bool on, bool redock) override;
    void closeAutoHidePanel(bool animated) override { closeRequests.push_back(animated); }
    void removeFromStrips(docking::DockComponent* node) override { removedFromStrips.push_back(node); }
    bool isAutoHideOpenFor(docking::DockComponent* node) override { return node != nullptr && node == openNode; }
    void startAutoHideCloseTimer(int ms) override { closeTimers.push_back(ms); }

    std::vector<AutoHideCall> autoHideCalls;
    std::vector<bool> closeRequests;   // the animated flag of each
    std::vector<docking::DockComponent*> removedFromStrips;
    std::vector<int> closeTimers;
    docking::DockComponent* openNode = nullptr;
};

// A target without toolkit window with fixed size limits; counts what it is told.
class FixedTarget : public docking::DockedWindowTarget
{
public:
    FixedTarget(wxSize smallest, wxSize largest) : smallest(smallest), largest(largest) {}

    using docking::DockedWindowTarget::processEvent;
    bool equals(const docking::DockedWindowTarget& other) const override { return &other == this; }
    void setFocus() override { ++focusRequests; }
    wxWindow* window() const override { return nullptr; }
    bool processEvent(wxContextMenuEvent& /*event*/) override { return false; }
    bool show(bool on) override
    {
        shown = on;
        return true;
    }
    wxSize minSize() const override { return smallest; }
    wxSize maxSize() const override { return largest; }
    wxPoint position() const override { return placed.GetPosition(); }
    wxRect rect() const override { return placed; }
    void setRect(const wxRect& rect) override { placed = rect; }
    void serialize(kelm::Archive& /*archive*/) override {}

    wxSize smallest;
    wxSize largest;
    wxRect placed;
    bool shown = false;
    int focusRequests = 0;
};

// A frame clear of the screen's corner whose client area one main dock panel of type Panel fills.
template <class Panel>
struct MainPanelFrame
{
    explicit MainPanelFrame(wxSize client = wxSize(600, 400), const wxString& title = L"dock")
        : frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(200, 150), wxDefaultSize)), panel(new Panel(frame))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(client);
        frame->Layout();
    }
    ~MainPanelFrame() { frame->Destroy(); }
    MainPanelFrame(const MainPanelFrame&) = delete;
    MainPanelFrame& operator=(const MainPanelFrame&) = delete;

    wxFrame* frame;
    Panel* panel;
};

// A shown frame clear of the screen's corner whose client area one main dock panel with its
// strips fills, and docked windows over plain test panels. The main panel's own layout runs
// once the frame is on screen, so screen and client coordinates agree with the toolkit.
struct DockingFrame
{
    explicit DockingFrame(wxSize client = wxSize(800, 600));
    ~DockingFrame();
    DockingFrame(const DockingFrame&) = delete;
    DockingFrame& operator=(const DockingFrame&) = delete;

    // A docked window over one new TestPanel without best size, not yet in the tree.
    kelm::RefCountedGuardedPtr<docking::DockedWindow> docked(const wchar_t* title);
    // The tree A | (B / C) docked from code, C the centre: A's edge is the left one, B's the top.
    void dockThree();

    wxFrame* frame;
    docking::MainDockPanelDocking* panel;
    kelm::RefCountedGuardedPtr<docking::DockedWindow> a;
    kelm::RefCountedGuardedPtr<docking::DockedWindow> b;
    kelm::RefCountedGuardedPtr<docking::DockedWindow> c;
};

// A node without window with a given record.
kelm::RefCountedGuardedPtr<docking::DummyHudDockComponent> dummyNode(int minWidth = 0, int bestWidth = -1,
                                                                     int priority = 0);

// The text written by serialize(archive) inside element "layout".
template <class F>
std::string writeLayout(F&& serialize)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope scope(archive, true);
        archive.beginElement(L"layout");
        serialize(archive);
    }
    std::string text;
    archive.toUtf8(text);
    return text;
}

// An archive reading text, positioned inside its element "layout".
struct LayoutReader
{
    explicit LayoutReader(const std::string& text);
    ~LayoutReader();
    kelm::ArchiveXmlDoc archive{kelm::Archive::Load};
    std::vector<kelm::String> warnings;
};

} // namespace docking_test
