// The status bar paints its whole area in its background colour: after a colour change the
// next paint shows the new colour around and between the fields' children. Screenshot
// "statusbar-background".
#include "statusbar/mainframe_statusbar.h"

#include "gui/buttons/kelm_gui_wx_label.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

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

    const wxRect field1 = bar->fieldRects()[1];
    // Away from every child: the middle of the gauge's field (the gauge is hidden), the gap
    // before the label in field 0, and the far right edge; and inside the status label, which
    // shows no text and paints through a buffer of its own.
    const wxRect label = bar->label()->GetRect();
    const wxPoint samples[] = {
        wxPoint(field1.x + field1.width / 2, field1.y + field1.height / 2),
        wxPoint(bar->fieldRects()[0].x + 1, field1.y + field1.height / 2),
        wxPoint(bar->GetClientSize().x - 2, field1.y + field1.height / 2),
        wxPoint(label.x + label.width - 4, label.y + label.height / 2),
    };
    for (const wxColour& colour : {wxColour(200, 30, 40), wxColour(20, 160, 60)}) {
        bar->SetBackgroundColour(colour);
        bar->Refresh();
        bar->Update();
        bool shown = testsupport::runEventLoopUntil(
            [&] {
                const wxImage shot = testsupport::captureScreen(bar->GetScreenRect());
                if (!shot.IsOk())
                    return false;
                for (const wxPoint& at : samples) {
                    if (pixelAt(shot, at) != colour)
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
