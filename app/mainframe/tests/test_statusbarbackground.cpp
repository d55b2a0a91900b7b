// The status bar paints its whole area in its background colour: after a colour change the
// next paint shows the new colour around and between the fields' children. Screenshot
// "statusbar-background".
#include "statusbar/mainframe_statusbar.h"

#include "status/setupcheck_statuspanel.h"

#include "gui/buttons/kelm_gui_wx_label.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// The pixel of the image at a point of the bar (client coordinates).
wxColour pixelAt(const wxImage& shot, const wxPoint& at)
{
    return wxColour(shot.GetRed(at.x, at.y), shot.GetGreen(at.x, at.y), shot.GetBlue(at.x, at.y));
}

} // namespace

TEST(StatusBarBackground, AColourChangeShowsOverTheWholeBar)
{
    auto* const frame = new wxFrame(nullptr, wxID_ANY, L"Status bar", wxPoint(40, 40), wxSize(900, 200));
    auto* const bar = new StatusBar(frame);   // the frame's child
    frame->SetStatusBar(bar);
    frame->Show();
    frame->Raise();
    testsupport::runPendingEvents();

    // Away from every child: the gauge's field (the gauge is hidden), the strip right of the
    // setup-check summary (where the stock bar draws its size grip) and the gap before the
    // label; and inside the status label, which shows no text and paints through a buffer of
    // its own.
    const wxSize client = bar->GetClientSize();
    const wxRect field1 = bar->fieldRects()[1];
    const wxRect check = bar->setupCheckPanel()->GetRect();
    const wxRect label = bar->label()->GetRect();
    const wxRect regions[] = {
        wxRect(field1).Deflate(2),
        wxRect(check.GetRight() + 2, 0, client.x - check.GetRight() - 2, client.y),
        wxRect(0, 0, std::max(1, label.x), client.y),
        wxRect(label.x + label.width - 8, label.y + 2, 6, std::max(1, label.height - 4)),
    };
    const auto allOf = [](const wxImage& shot, const wxRect& region, const wxColour& colour) {
        for (int y = region.y; y < region.GetBottom(); ++y) {
            for (int x = region.x; x < region.GetRight(); ++x) {
                if (pixelAt(shot, wxPoint(x, y)) != colour)
                    return false;
            }
        }
        return true;
    };
    for (const wxColour& colour : {wxColour(200, 30, 40), wxColour(20, 160, 60)}) {
        bar->SetBackgroundColour(colour);
        bar->Update();
        const bool shown = testsupport::runEventLoopUntil(
            [&] {
                const wxImage shot = testsupport::captureScreen(bar->GetScreenRect());
                if (!shot.IsOk())
                    return false;
                for (const wxRect& region : regions) {
                    if (!allOf(shot, region, colour))
                        return false;
                }
                return true;
            },
            5s);
        EXPECT_TRUE(shown) << colour.GetAsString(wxC2S_HTML_SYNTAX);
    }
    testsupport::saveScreenshot(bar, "statusbar-background");

    frame->Destroy();
    testsupport::runEventLoopUntil([frame] { return !wxTheApp->IsScheduledForDestruction(frame); });
}
