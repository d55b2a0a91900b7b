#include "testsupport_gui.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"

#include "cache/kelm_pngfile.h"
#include "gui/paint/kelm_gui_wx_snapshot.h"
#include "system/kelm_path.h"

#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/imagpng.h>
#include <wx/window.h>

#include <gdk/gdk.h>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>

namespace testsupport {

namespace {

// How long a window newly shown may take to reach the screen; only a broken display waits
// this long.
constexpr std::chrono::milliseconds MapTimeout{3000};
// Captures are repeated until two in a row agree, at most this often.
constexpr int MaxCaptures = 20;
constexpr std::chrono::milliseconds CapturePause{20};

// Paints done, and drawn by the X server.
void settle(wxWindow* window)
{
    window->Update();
    runPendingEvents();
    if (GdkDisplay* const display = gdk_display_get_default())
        gdk_display_sync(display);
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
    return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

} // namespace

wxImage captureScreen(const wxRect& rect)
{
    return kelm::gui::wx::screenPixels(rect);
}

std::filesystem::path saveScreenshot(wxWindow* window, const std::string& name)
{
    try {
        if (window == nullptr)
            throw std::invalid_argument("no window");
        if (!runEventLoopUntil([window] { return window->IsShownOnScreen(); }, MapTimeout))
            throw std::runtime_error("the window is not shown on the screen");
        // A window just shown is drawn only once the X server has exposed it: wait for one
        // paint after asking for it.
        bool painted = false;
        const auto onPaint = [&painted](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        };
        window->Bind(wxEVT_PAINT, onPaint);
        window->Refresh();
        const bool paintedInTime = runEventLoopUntil([&painted] { return painted; }, MapTimeout);
        window->Unbind(wxEVT_PAINT, onPaint);
        if (!paintedInTime)
            throw std::runtime_error("the window was not painted");
        const wxRect rect = window->GetScreenRect();
        if (rect.IsEmpty())
            throw std::runtime_error("the window has no size");

        wxImage image;
        for (int attempt = 0; attempt < MaxCaptures; ++attempt) {
            settle(window);
            wxImage next = captureScreen(rect);
            const bool stable = samePixels(image, next);
            image = std::move(next);
            if (stable)
                break;
            runEventLoopUntil([] { return false; }, CapturePause);
        }

        // The application adds its image handlers at start-up; a test program has none yet.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        const std::filesystem::path folder = screenshotFolder();
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / (name + ".png");
        if (!kelm::SavePngImage(image, kelm::pathFromFs(file)))
            throw std::runtime_error("the PNG file could not be written");
        return file;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshot %s not written: %s\n", name.c_str(), e.what());
        return {};
    }
}

std::filesystem::path showAndSaveScreenshot(wxWindow* window, const std::string& name)
{
    if (window == nullptr)
        return {};
    window->Show();
    if (!runEventLoopUntil([window] { return window->IsShownOnScreen(); }))
        return {};
    window->Layout();
    window->Refresh();
    runPendingEvents();
    return saveScreenshot(window, name);
}

void showAloneInFrame(wxFrame& frame, wxWindow& window, const wxSize& clientSize, bool fill)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);   // owned by the frame
    sizer->Add(&window, fill ? 1 : 0, wxEXPAND | wxALL, 8);
    frame.SetSizer(sizer);
    frame.SetClientSize(clientSize);
    frame.Layout();
    frame.Show();
    frame.Raise();
    runPendingEvents();
}

} // namespace testsupport
