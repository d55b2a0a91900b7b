// The drag frames against their rules: the names, styles, parents and places of every helper
// window of a drag (drag frames, the drop-hint frame, the dock sites and the band frame), what a
// drag frame does with its content, and how large the caption and image frames are.
#include "docked/docking_caption.h"
#include "drag/docking_docksite.h"
#include "drag/docking_dragframe.h"
#include "drag/docking_hintframe.h"
#include "drag/docking_rubberband.h"
#include "layout/docking_bandrect.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "app_icons.h"
#include "docking_dragtestsupport.h"
#include "docking_testsupport.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace docking;
using docking_test::framesGone;
using docking_test::liveFrames;
using docking_test::InnerHostPanel;
using docking_test::OwnedFrame;
using docking_test::ShownHost;
using docking_test::SiteImagesScope;
using docking_test::solidBitmap;
namespace wxk = kelm::gui::wx;

namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Names, styles, parents, places

TEST(DragFramesRulesWindows, EveryHelperFrameHasItsNameStylesParentAndPlace)
{
    const SiteImagesScope artwork;
    ShownHost parentHost;
    docking_test::MainPanelFrame<InnerHostPanel> dock;
    // Shown, so that the host window has a real screen position.
    dock.frame->Show();
    testsupport::runEventLoopUntil([&] { return dock.panel->inner->IsShownOnScreen(); });
    const auto target = docking_test::dummyNode();
    target->setDockPanel(dock.panel);
    const wxk::Icon icon(solidBitmap(wxSize(16, 16), *wxBLUE));

    // The flags a helper frame may or may not carry; each must have exactly its own.
    constexpr long Decorations = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX |
                                 wxMAXIMIZE_BOX;
    constexpr long Kinds = wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR |
                           wxFRAME_SHAPED | Decorations;
    constexpr long Helper = wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
    struct Case
    {
        const char* what;
        std::function<wxFrame*()> make;
        wxWindow* parent;
        const char* name;
        long border;
        long kinds;
        bool atParentScreenPosition;
    } cases[] = {
        {"drag frame", [&] { return new DragFrame(parentHost.host); }, parentHost.host, "DragFrame", wxBORDER_SIMPLE,
         Helper | wxFRAME_FLOAT_ON_PARENT, true},
        {"caption drag frame", [&] { return makeCaptionDragFrame(parentHost.host, L"Properties", icon); },
         parentHost.host, "DragFrame", wxBORDER_SIMPLE, Helper | wxFRAME_FLOAT_ON_PARENT, true},
        {"dock panel's caption drag frame", [&] { return dock.panel->makeCaptionDragFrame(L"Properties", icon); },
         dock.panel->inner, "DragFrame", wxBORDER_SIMPLE, Helper | wxFRAME_FLOAT_ON_PARENT, true},
        {"image drag frame", [&] { return makeImageDragFrame(parentHost.host, icon); }, parentHost.host, "DragFrame",
         wxBORDER_SIMPLE, Helper | wxFRAME_FLOAT_ON_PARENT, true},
        {"drop-hint frame", [&] { return new DockHintFrame(parentHost.host); }, parentHost.host, "DockHintFrame",
         wxBORDER_STATIC, Helper | wxFRAME_FLOAT_ON_PARENT, true},
        {"band frame", [&] { return new RubberHintFrame(parentHost.host); }, parentHost.host, "RubberHintFrame",
         wxBORDER_NONE, Helper | wxFRAME_FLOAT_ON_PARENT | wxFRAME_SHAPED, true},
        {"dock site", [&] { return new DockSite(target.get(), DockLeft); }, dock.panel->inner, "DockSite",
         wxBORDER_NONE, Helper | wxSTAY_ON_TOP, false},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<DockSite> siteHold;   // a site goes with its last reference
        wxFrame* made = c.make();
        OwnedFrame<wxFrame> frame;
        if (auto* site = dynamic_cast<DockSite*>(made))
            siteHold = site;
        else
            frame.reset(made);
        EXPECT_EQ(made->GetName(), c.name) << c.what;
        EXPECT_EQ(made->GetTitle(), L"") << c.what;
        EXPECT_EQ(made->GetParent(), c.parent) << c.what;
        EXPECT_EQ(made->GetWindowStyleFlag() & wxBORDER_MASK, c.border) << c.what;
        EXPECT_EQ(made->GetWindowStyleFlag() & Kinds, c.kinds) << c.what;
        if (c.atParentScreenPosition) {
            EXPECT_EQ(made->GetPosition(), c.parent->GetScreenPosition()) << c.what;
        }
    }
}

TEST(DragFramesRulesWindows, DropHintFrameIs200SquareInTheHighlightAndAsksForIdleEvents)
{
    ShownHost parentHost;
    const OwnedFrame<DockHintFrame> hint(new DockHintFrame(parentHost.host));
    EXPECT_EQ(hint->GetSize(), wxSize(200, 200));
    EXPECT_NE(hint->GetExtraStyle() & wxWS_EX_PROCESS_IDLE, 0);
    EXPECT_EQ(hint->GetBackgroundColour(), wxk::systemColour(wxSYS_COLOUR_HIGHLIGHT));
    // The drop tracker decides when it is seen.
    EXPECT_FALSE(hint->IsShown());
}

TEST(DragFramesRulesWindows, BandFrameStartsEmptyInTheHighlight)
{
    ShownHost parentHost;
    const OwnedFrame<RubberHintFrame> band(new RubberHintFrame(parentHost.host));
    EXPECT_EQ(band->GetSize(), wxSize(0, 0));
    EXPECT_TRUE(band->band().IsEmpty());
    EXPECT_EQ(band->GetBackgroundColour(), wxk::systemColour(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_FALSE(band->IsShown());

    const wxRect bands[] = {{20, 60, 31, 41}, {0, 0, 1, 1}, {}};
    for (const wxRect& r : bands) {
        band->setBand(r);
        EXPECT_EQ(band->band(), r);
    }
}

// ---------------------------------------------------------------------------------------------
// Drag frames: content and sizes

TEST(DragFramesRulesContent, ContentIsReparentedShownAndFillsAHorizontalBox)
{
    ShownHost parentHost;
    const OwnedFrame<DragFrame> frame(new DragFrame(parentHost.host));
    EXPECT_EQ(frame->content(), nullptr);
    auto* box = dynamic_cast<wxBoxSizer*>(frame->GetSizer());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetOrientation(), wxHORIZONTAL);

    // Made elsewhere and hidden: the frame takes it over and shows it.
    auto* window = new wxPanel(parentHost.host, wxID_ANY, wxDefaultPosition, wxSize(120, 45));
    window->Hide();
    frame->setContent(window);
    EXPECT_EQ(frame->content(), window);
    EXPECT_EQ(window->GetParent(), frame.get());
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(frame->GetMinSize(), wxSize(120, 45));
    wxSizerItem* item = box->GetItem(window);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetProportion(), 1);
    EXPECT_NE(item->GetFlag() & wxEXPAND, 0);
    EXPECT_EQ(item->GetBorder(), 0);

    frame->SetClientSize(wxSize(300, 70));
    frame->Layout();
    EXPECT_EQ(window->GetSize(), frame->GetClientSize());
}

TEST(DragFramesRulesContent, CaptionFrameIsAtLeast150By20AndAsWideAsItsText)
{
    ShownHost parentHost;
    const wxk::Icon icon(solidBitmap(wxSize(16, 16), *wxRED));
    const kelm::String titles[] = {
        L"",
        L"A",
        L"Properties",
        L"A caption title long enough that its text alone is far wider than the smallest drag frame",
    };
    for (const kelm::String& title : titles) {
        const OwnedFrame<DragFrame> frame(makeCaptionDragFrame(parentHost.host, title, icon));
        auto* caption = dynamic_cast<DockCaption*>(frame->content());
        ASSERT_NE(caption, nullptr) << title;
        EXPECT_EQ(caption->title(), title);
        EXPECT_EQ(caption->icon(), icon) << title;
        EXPECT_EQ(caption->owner(), nullptr) << title;
        EXPECT_EQ(caption->GetBackgroundColour(), wxk::systemColour(wxSYS_COLOUR_BTNSHADOW)) << title;

        // The caption's own minimum for that title, from a caption of its own.
        DockCaption probe(parentHost.host, title, nullptr);
        probe.setIcon(icon);
        probe.fitWidthToTitle();
        const wxSize own = probe.GetMinSize();
        const wxSize least = wxk::dpiScaleSize(caption, wxSize(150, 20));
        const wxSize want(std::max(own.x, least.x), std::max(own.y, least.y));
        EXPECT_EQ(caption->GetMinSize(), want) << title;
        EXPECT_EQ(frame->GetClientSize(), want) << title;
        EXPECT_EQ(caption->GetSize(), want) << title;
        EXPECT_GE(frame->GetClientSize().x, caption->GetTextExtent(title).x) << title;
    }
}

TEST(DragFramesRulesContent, ImageFrameIsTheImageAndTwoEachWay)
{
    ShownHost parentHost;
    const struct Case
    {
        const char* what;
        wxk::Icon icon;
        wxSize image;
    } cases[] = {
        {"a square", wxk::Icon(solidBitmap(wxSize(16, 16), *wxRED)), {16, 16}},
        {"a wide one", wxk::Icon(solidBitmap(wxSize(30, 17), *wxRED)), {30, 17}},
        {"a tall one", wxk::Icon(solidBitmap(wxSize(9, 40), *wxRED)), {9, 40}},
    };
    for (const Case& c : cases) {
        const OwnedFrame<DragFrame> frame(makeImageDragFrame(parentHost.host, c.icon));
        auto* image = dynamic_cast<wxk::ImageWidget*>(frame->content());
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->icon(), c.icon) << c.what;
        EXPECT_EQ(image->GetMinSize(), c.image) << c.what;
        EXPECT_EQ(frame->GetSize(), c.image + wxSize(2, 2)) << c.what;
    }
}

} // namespace
