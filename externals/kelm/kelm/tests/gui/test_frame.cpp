#include "gui/app/kelm_gui_wx_frame.h"

#include "test_gui_app.h"
#include "test_gui_colours.h"

#include "core/kelm_guardedobject.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <gtest/gtest.h>

using kelm::gui::wx::Frame;
using kelm::gui::wx::systemColour;
using testgui::Owned;
using testsupport::runEventLoopUntil;

namespace {

class FrameTest : public testgui::SystemColourTest
{
};

TEST_F(FrameTest, TheConstructorsStylesNamesAndColours)
{
    Owned<Frame> popup(new Frame(nullptr, L"pop-up", wxPoint(30, 40), wxSize(200, 100), L"popup"));
    EXPECT_EQ(popup->GetWindowStyleFlag() & Frame::PopupStyle, Frame::PopupStyle);
    EXPECT_EQ(popup->GetWindowStyleFlag() & wxBORDER_MASK, wxBORDER_NONE);
    EXPECT_EQ(popup->GetName(), L"popup");
    EXPECT_EQ(popup->GetSize(), wxSize(200, 100));

    Owned<Frame> sized(new Frame(nullptr, L"sized", wxSize(300, 200), wxCAPTION | wxRESIZE_BORDER, L"sized"));
    EXPECT_EQ(sized->GetWindowStyleFlag() & (wxCAPTION | wxRESIZE_BORDER), wxCAPTION | wxRESIZE_BORDER);
    EXPECT_EQ(sized->GetWindowStyleFlag() & wxFRAME_TOOL_WINDOW, 0);
    EXPECT_EQ(sized->GetSize(), wxSize(300, 200));
    EXPECT_EQ(sized->GetTitle(), L"sized");

    Owned<Frame> plain(new Frame(nullptr, L"plain"));
    EXPECT_EQ(plain->GetName(), L"frame");
    EXPECT_EQ(plain->GetWindowStyleFlag() & wxDEFAULT_FRAME_STYLE, wxDEFAULT_FRAME_STYLE);

    for (Frame* frame : {popup.get(), sized.get(), plain.get()}) {
        EXPECT_EQ(frame->GetBackgroundColour(), systemColour(wxSYS_COLOUR_BTNFACE)) << frame->GetName();
        EXPECT_EQ(frame->GetForegroundColour(), systemColour(wxSYS_COLOUR_BTNTEXT)) << frame->GetName();
        EXPECT_EQ(frame->text(), L"");
    }
    plain->setText(L"kept");
    EXPECT_EQ(plain->text(), L"kept");
}

TEST_F(FrameTest, AGuardedPointerExpiresWithTheFrame)
{
    auto* const frame = new Frame(nullptr, L"guarded");
    const kelm::GuardedPtr<Frame> guarded(frame);
    EXPECT_EQ(guarded.get(), frame);
    frame->Destroy();
    EXPECT_TRUE(runEventLoopUntil([&guarded] { return guarded.get() == nullptr; }));
}

} // namespace
