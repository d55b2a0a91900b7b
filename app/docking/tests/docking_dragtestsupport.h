// What the tests of the drag helper windows share: the program's dock site pictures filed
// where the icon look-up finds them, live top-level windows counted by name, a shown host
// window, a main dock panel with a host window of its own, and plain bitmaps.
#pragma once

#include "drag/docking_docksite.h"

#include "docking_testsupport.h"

#include "app_icons.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/toplevel.h>

#include <chrono>
#include <memory>
#include <string>

namespace docking_test {

// The program's site images filed where the icon look-up finds them, as the program files
// them, for the scope's life: the site images are looked up once per process, so every test
// that may be the first to ask holds one.
class SiteImagesScope
{
public:
    SiteImagesScope()
    {
        kelm::gui::wx::ImageResourceCollection& images = testsupport::testApp().imageResources();
        m_wereEmpty = images.empty();
        for (const char* name : {"dock_top", "dock_top_hover", "dock_left", "dock_left_hover", "dock_right",
                                 "dock_right_hover", "dock_bottom", "dock_bottom_hover", "dock_inside",
                                 "dock_inside_hover", "dock_insert", "dock_insert_hover"}) {
            const std::string svg = std::string(name) + ".svg";
            const std::string png = std::string(name) + ".png";
            images.add({"svg", png, 100, app_icons::find(svg)});
            images.add({"svg", "dark-" + png, 100, app_icons::find("dark-" + svg)});
        }
        (void)docking::DockSiteImages::instance();
    }
    ~SiteImagesScope()
    {
        if (m_wereEmpty)
            testsupport::testApp().imageResources().clear();
    }
    SiteImagesScope(const SiteImagesScope&) = delete;
    SiteImagesScope& operator=(const SiteImagesScope&) = delete;

private:
    bool m_wereEmpty = false;
};

// Top-level windows of that name neither gone nor on their way out.
inline int liveFrames(const wxString& name)
{
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetName() == name && !wxTheApp->IsScheduledForDestruction(window))
            ++count;
    }
    return count;
}

inline bool framesGone(const wxString& name)
{
    using namespace std::chrono_literals;
    return testsupport::runEventLoopUntil([&] { return liveFrames(name) == 0; }, 2s);
}

// A main dock panel whose host window is a child of its own, so that "the panel" and "its
// host window" are told apart.
class InnerHostPanel : public TestMainPanel
{
public:
    explicit InnerHostPanel(wxWindow* parent) : TestMainPanel(parent), inner(new wxPanel(this, wxID_ANY)) {}
    wxWindow* clientWindow() override { return inner; }

    wxPanel* inner;   // a child: the panel destroys it
};

// A shown frame away from the screen's corner whose client area one plain panel fills: the
// host of a band, and a parent with a real screen position.
struct ShownHost
{
    explicit ShownHost(long hostStyle = wxBORDER_NONE, wxSize client = wxSize(800, 600))
        : frame(new wxFrame(nullptr, wxID_ANY, L"band host", wxPoint(230, 170), wxDefaultSize)),
          host(new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, hostStyle))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(host, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(client);
        frame->Layout();
        frame->Show();
        testsupport::runEventLoopUntil([this] { return host->IsShownOnScreen(); });
        frame->Layout();
    }
    ~ShownHost()
    {
        if (frame)
            frame->Destroy();
    }
    ShownHost(const ShownHost&) = delete;
    ShownHost& operator=(const ShownHost&) = delete;

    wxPoint origin() const { return host->ClientToScreen(wxPoint(0, 0)); }

    wxWeakRef<wxFrame> frame;
    wxWeakRef<wxPanel> host;
};

// Destroys a top-level window the test asked for, as its real owner would.
struct FrameCloser
{
    void operator()(wxWindow* window) const
    {
        if (window != nullptr)
            window->Destroy();
    }
};
template <class T>
using OwnedFrame = std::unique_ptr<T, FrameCloser>;

inline wxBitmap solidBitmap(wxSize size, const wxColour& colour)
{
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return bitmap;
}

} // namespace docking_test
