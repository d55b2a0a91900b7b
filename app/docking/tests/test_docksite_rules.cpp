// The dock sites against their rules: the site images by position, a refused position, a
// site without images, which image a hovered site paints, and the window going with its last
// reference.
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

// What the site's background erase leaves on a canvas filled with green.
wxImage eraseOnto(DockSite& site, wxSize canvasSize)
{
    wxBitmap canvas = solidBitmap(canvasSize, *wxGREEN);
    {
        wxMemoryDC dc(canvas);
        wxEraseEvent erase(site.GetId(), &dc);
        erase.SetEventObject(&site);
        site.HandleWindowEvent(erase);
    }
    return canvas.ConvertToImage();
}

wxColour pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// ---------------------------------------------------------------------------------------------
// Dock sites and their images

TEST(DockSiteRules, ImagesOfTheSixPositionsAreTheirOwnByName)
{
    const SiteImagesScope artwork;
    docking_test::MainPanelFrame<InnerHostPanel> dock;
    const struct Case
    {
        DockPosition position;
        const char* normal;
        const char* hover;
    } cases[] = {
        {DockTop, "dock_top.png", "dock_top_hover.png"},
        {DockLeft, "dock_left.png", "dock_left_hover.png"},
        {DockRight, "dock_right.png", "dock_right_hover.png"},
        {DockBottom, "dock_bottom.png", "dock_bottom_hover.png"},
        {DockInside, "dock_inside.png", "dock_inside_hover.png"},
        {DockInsert, "dock_insert.png", "dock_insert_hover.png"},
    };
    const DockSiteImages& images = DockSiteImages::instance();
    EXPECT_EQ(&images, &DockSiteImages::instance());
    for (const Case& c : cases) {
        const DockSiteImagePair& pair = images.at(c.position);
        ASSERT_FALSE(pair.normal.isEmpty()) << c.normal;
        ASSERT_FALSE(pair.hover.isEmpty()) << c.hover;
        EXPECT_EQ(pair.normal, wxk::findIcon(c.normal)) << c.normal;
        EXPECT_EQ(pair.hover, wxk::findIcon(c.hover)) << c.hover;

        // A site shows its position's pair and is as large as the normal image on its display.
        const auto target = docking_test::dummyNode();
        target->setDockPanel(dock.panel);
        const kelm::RCPtr<DockSite> site(new DockSite(target.get(), c.position));
        EXPECT_EQ(site->image(), pair.normal) << c.normal;
        EXPECT_EQ(site->hoverImage(), pair.hover) << c.normal;
        EXPECT_EQ(site->GetSize(), pair.normal.bitmapForWindow(site.get()).GetSize()) << c.normal;
        EXPECT_EQ(site->target(), target.get()) << c.normal;
        EXPECT_EQ(site->position(), c.position) << c.normal;
        EXPECT_FALSE(site->hover()) << c.normal;
    }
}

TEST(DockSiteRules, AnyOtherPositionThrowsOutOfRangeAndMakesNoSite)
{
    const SiteImagesScope artwork;
    docking_test::MainPanelFrame<InnerHostPanel> dock;
    const auto target = docking_test::dummyNode();
    target->setDockPanel(dock.panel);
    const int before = liveFrames(L"DockSite");
    for (const int position : {0, 7, -1, 100}) {
        try {
            DockSiteImages::instance().at(position);
            ADD_FAILURE() << position << " gave images";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string(error.what()), kelm::translate(L"Unable to locate dock button image").toUtf8())
                << position;
        }
        EXPECT_THROW(kelm::RCPtr<DockSite>(new DockSite(target.get(), static_cast<DockPosition>(position))),
                     std::out_of_range)
            << position;
        EXPECT_EQ(liveFrames(L"DockSite"), before) << position;
    }
}

TEST(DockSiteRules, MissingImagesGiveAnEmptySiteThatPaintsNothing)
{
    docking_test::MainPanelFrame<InnerHostPanel> dock;
    const auto target = docking_test::dummyNode();
    target->setDockPanel(dock.panel);
    const DockSiteImagePair missing{wxk::findIcon("no_such_dock_site_image.png"),
                                    wxk::findIcon("no_such_dock_site_image_hover.png")};
    ASSERT_TRUE(missing.normal.isEmpty());
    const kelm::RCPtr<DockSite> site(new DockSite(target.get(), DockRight, missing));
    EXPECT_EQ(site->GetSize(), wxSize(0, 0));
    for (const bool hover : {false, true}) {
        site->setHover(hover);
        EXPECT_TRUE(site->imageToPaint().isEmpty()) << hover;
        const wxImage painted = eraseOnto(*site, wxSize(8, 8));
        for (const wxPoint p : {wxPoint(0, 0), wxPoint(3, 4), wxPoint(7, 7)})
            EXPECT_EQ(pixel(painted, p.x, p.y), *wxGREEN) << "hover " << hover << " at " << p.x << ", " << p.y;
    }
}

TEST(DockSiteRules, HoverChoosesTheHoverImageWhenThereIsOne)
{
    docking_test::MainPanelFrame<InnerHostPanel> dock;
    const auto target = docking_test::dummyNode();
    target->setDockPanel(dock.panel);
    // Told apart by size and colour: the site's size must come from the normal image.
    const wxk::Icon normal(solidBitmap(wxSize(12, 14), *wxRED));
    const wxk::Icon hovered(solidBitmap(wxSize(16, 18), *wxBLUE));
    const struct Case
    {
        const char* what;
        wxk::Icon hoverImage;
        bool hover;
        bool paintsHover;
    } cases[] = {
        {"not hovered", hovered, false, false},
        {"hovered", hovered, true, true},
        {"hovered without a hover image", wxk::Icon(), true, false},
    };
    for (const Case& c : cases) {
        const kelm::RCPtr<DockSite> site(new DockSite(target.get(), DockTop, DockSiteImagePair{normal, c.hoverImage}));
        EXPECT_EQ(site->GetSize(), wxk::dpiScaleSize(site.get(), wxSize(12, 14))) << c.what;
        site->setHover(c.hover);
        EXPECT_EQ(site->hover(), c.hover) << c.what;
        EXPECT_EQ(site->imageToPaint(), c.paintsHover ? hovered : normal) << c.what;

        // The chosen image at the corner, nothing beyond it.
        const wxImage painted = eraseOnto(*site, wxSize(24, 24));
        const wxColour inside = c.paintsHover ? *wxBLUE : *wxRED;
        const wxSize drawn = c.paintsHover ? wxSize(16, 18) : wxSize(12, 14);
        EXPECT_EQ(pixel(painted, 0, 0), inside) << c.what;
        EXPECT_EQ(pixel(painted, drawn.x - 1, drawn.y - 1), inside) << c.what;
        EXPECT_EQ(pixel(painted, drawn.x, 0), *wxGREEN) << c.what;
        EXPECT_EQ(pixel(painted, 0, drawn.y), *wxGREEN) << c.what;
        EXPECT_EQ(pixel(painted, 23, 23), *wxGREEN) << c.what;
    }

    // Without mask: the masked half of the image is painted too.
    wxBitmap masked = solidBitmap(wxSize(12, 14), *wxRED);
    {
        wxBitmap maskBits(12, 14, 1);
        wxMemoryDC dc(maskBits);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(6, 0, 6, 14);
        dc.SelectObject(wxNullBitmap);
        masked.SetMask(new wxMask(maskBits));
    }
    const kelm::RCPtr<DockSite> maskedSite(
        new DockSite(target.get(), DockTop, DockSiteImagePair{wxk::Icon(masked), {}}));
    wxBitmap control = solidBitmap(wxSize(24, 24), *wxGREEN);
    {
        wxMemoryDC dc(control);
        dc.DrawBitmap(maskedSite->image().bitmapForWindow(maskedSite.get()), 0, 0, true);
    }
    // The fixture only shows something when the mask survives into the site's image.
    if (pixel(control.ConvertToImage(), 2, 2) == *wxGREEN) {
        const wxImage painted = eraseOnto(*maskedSite, wxSize(24, 24));
        EXPECT_EQ(pixel(painted, 2, 2), *wxRED);
        EXPECT_EQ(pixel(painted, 9, 2), *wxRED);
    } else {
        ADD_FAILURE() << "the masked image lost its mask";
    }

    // Leaving the site puts the normal image back.
    const kelm::RCPtr<DockSite> site(new DockSite(target.get(), DockTop, DockSiteImagePair{normal, hovered}));
    site->setHover(true);
    site->setHover(false);
    EXPECT_FALSE(site->hover());
    EXPECT_EQ(site->imageToPaint(), normal);
    EXPECT_EQ(pixel(eraseOnto(*site, wxSize(24, 24)), 0, 0), *wxRED);
}

TEST(DockSiteRules, TheWindowGoesWithTheLastReference)
{
    const SiteImagesScope artwork;
    docking_test::MainPanelFrame<InnerHostPanel> dock;
    const auto target = docking_test::dummyNode();
    target->setDockPanel(dock.panel);
    kelm::RCPtr<DockSite> first(new DockSite(target.get(), DockInside));
    kelm::RCPtr<DockSite> second = first;
    const wxWeakRef<wxFrame> window(first.get());
    first = nullptr;
    EXPECT_TRUE(window);
    EXPECT_EQ(liveFrames(L"DockSite"), 1);
    second = nullptr;
    EXPECT_TRUE(framesGone(L"DockSite"));
    EXPECT_FALSE(window);
}

} // namespace
