// What the docking tests share: a small panel registered in the window registry as
// "TestPanel", the window-archive function over it, a main dock panel whose insert docks
// beside a target, and archives in memory.
#pragma once

#include "tree/docking_mainpanel.h"
#include "tree/docking_splitter.h"
#include "windows/docking_windowarchive.h"

#include "xml/kelm_archivexmldoc.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <string>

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
