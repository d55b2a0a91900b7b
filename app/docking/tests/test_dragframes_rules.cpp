// The helper windows of a drag against their rules: the names, styles, parents and places of
// the drag frames, the drop-hint frame, the dock sites and the band frame; what a drag frame
// does with its content and how large the caption and image frames are; the site images by
// position, a site without image, and which image a hovered site paints; the band rectangle
// as a plain function; and the band's drag sequence over a test host, including the host or
// the band going away in the middle of it.
#include "docked/docking_caption.h"
#include "drag/docking_docksite.h"
#include "drag/docking_dragframe.h"
#include "drag/docking_hintframe.h"
#include "drag/docking_rubberband.h"
#include "layout/docking_bandrect.h"

#include "base/kelm_stringarg.h"
#include "gui/kelm_gui_wx_dpi.h"
#include "gui/kelm_gui_wx_iconlookup.h"
#include "gui/kelm_gui_wx_label.h"
#include "gui/kelm_gui_wx_systemcolour.h"

#include "app_icons.h"
#include "docking_testsupport.h"
#include "gui/kelm_gui_wx_imageresources.h"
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
namespace wxk = kelm::gui::wx;

namespace {

using namespace std::chrono_literals;

// A main dock panel whose host window is a child of its own, so that "the panel" and "its
// host window" are told apart.
class InnerHostPanel : public docking_test::TestMainPanel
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

// Top-level windows of that name neither gone nor on their way out.
int liveFrames(const wxString& name)
{
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows)
        if (window->GetName() == name && !wxTheApp->IsScheduledForDestruction(window))
            ++count;
    return count;
}

bool framesGone(const wxString& name)
{
    return testsupport::runEventLoopUntil([&] { return liveFrames(name) == 0; }, 2s);
}

// The program's site artwork filed where the icon look-up finds it, for the scope's life. The
// site images are looked up once per process, so every test that may be the first to ask
// holds one.
class SiteArtworkScope
{
public:
    SiteArtworkScope()
    {
        wxk::ImageResourceCollection& images = testsupport::testApp().imageResources();
        m_wereEmpty = images.empty();
        for (const char* name : {"dock_top", "dock_top_hover", "dock_left", "dock_left_hover", "dock_right",
                                 "dock_right_hover", "dock_bottom", "dock_bottom_hover", "dock_inside",
                                 "dock_inside_hover", "dock_insert", "dock_insert_hover"}) {
            const std::string drawing = std::string(name) + ".svg";
            images.add({"svg", std::string(name) + ".png", 100, app_icons::find(drawing)});
            images.add({"svg", "dark-" + std::string(name) + ".png", 100, app_icons::find("dark-" + drawing)});
        }
    }
    ~SiteArtworkScope()
    {
        if (m_wereEmpty)
            testsupport::testApp().imageResources().clear();
    }
    SiteArtworkScope(const SiteArtworkScope&) = delete;
    SiteArtworkScope& operator=(const SiteArtworkScope&) = delete;

private:
    bool m_wereEmpty = false;
};

wxBitmap solidBitmap(wxSize size, const wxColour& colour)
{
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return bitmap;
}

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

wxk::DragInfo dragAt(wxPoint start, wxPoint point)
{
    wxk::DragInfo info;
    info.start = start;
    info.point = point;
    info.button = 1;
    return info;
}

// ---------------------------------------------------------------------------------------------
// Names, styles, parents, places

TEST(DragFramesRulesWindows, EveryHelperFrameHasItsNameStylesParentAndPlace)
{
    const SiteArtworkScope artwork;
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

// ---------------------------------------------------------------------------------------------
// Dock sites and their images

TEST(DragFramesRulesSites, ImagesOfTheSixPositionsAreTheirOwnByName)
{
    const SiteArtworkScope artwork;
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

TEST(DragFramesRulesSites, AnyOtherPositionThrowsOutOfRangeAndMakesNoSite)
{
    const SiteArtworkScope artwork;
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

TEST(DragFramesRulesSites, MissingImagesGiveAnEmptySiteThatPaintsNothing)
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

TEST(DragFramesRulesSites, HoverChoosesTheHoverImageWhenThereIsOne)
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

TEST(DragFramesRulesSites, TheWindowGoesWithTheLastReference)
{
    const SiteArtworkScope artwork;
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

// ---------------------------------------------------------------------------------------------
// The band rectangle

TEST(DragFramesRulesBandRect, SpansBothPointsCutToTheHostRelativeToItsOrigin)
{
    const wxRect host(0, 0, 800, 600);
    const wxRect movedHost(300, 200, 800, 600);
    struct Case
    {
        const char* what;
        wxPoint press;
        wxPoint pointer;
        wxRect hostScreen;
        wxRect want;
    } cases[] = {
        {"down-right", {100, 100}, {150, 130}, host, {100, 100, 51, 31}},
        {"down-left", {100, 100}, {50, 130}, host, {50, 100, 51, 31}},
        {"up-left", {100, 100}, {50, 70}, host, {50, 70, 51, 31}},
        {"up-right", {100, 100}, {150, 70}, host, {100, 70, 51, 31}},
        {"one point", {100, 100}, {100, 100}, host, {100, 100, 1, 1}},
        {"one column", {100, 100}, {100, 140}, host, {100, 100, 1, 41}},
        {"one row", {100, 100}, {60, 100}, host, {60, 100, 41, 1}},
        {"beyond the right edge", {650, 100}, {1000, 150}, host, {650, 100, 150, 51}},
        {"beyond the left edge", {40, 100}, {-30, 150}, host, {0, 100, 41, 51}},
        {"beyond the top edge", {120, 20}, {100, -10}, host, {100, 0, 21, 21}},
        {"beyond the bottom edge", {120, 580}, {100, 650}, host, {100, 580, 21, 20}},
        {"beyond a corner", {790, 590}, {2000, 2000}, host, {790, 590, 10, 10}},
        {"around the whole host", {-100, -100}, {2000, 2000}, host, {0, 0, 800, 600}},
        {"on the last column and row", {799, 599}, {799, 599}, host, {799, 599, 1, 1}},
        {"a moved host", {350, 260}, {320, 300}, movedHost, {20, 60, 31, 41}},
        {"a moved host, beyond its right edge", {1000, 260}, {1200, 300}, movedHost, {700, 60, 100, 41}},
        {"a moved host, beyond its left edge", {350, 260}, {250, 300}, movedHost, {0, 60, 51, 41}},
        {"a moved host, beyond its top edge", {350, 260}, {320, 100}, movedHost, {20, 0, 31, 61}},
        {"a moved host, beyond its bottom edge", {350, 700}, {320, 900}, movedHost, {20, 500, 31, 100}},
        {"a host left of the screen's origin", {-350, -260}, {-320, -300}, {-400, -400, 800, 600}, {50, 100, 31, 41}},
        {"points at the ends of int", {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, host, {0, 0, 800, 600}},
        {"a host reaching past the end of int", {INT_MAX - 5, 100}, {INT_MAX, 120}, {INT_MAX - 10, 0, 800, 600},
         {5, 100, 6, 21}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rubberBandRect(c.press, c.pointer, c.hostScreen), c.want) << c.what;
}

TEST(DragFramesRulesBandRect, ABandEntirelyOutsideTheHostIsEmpty)
{
    const wxRect host(300, 200, 800, 600);
    struct Case
    {
        const char* what;
        wxPoint press;
        wxPoint pointer;
    } cases[] = {
        {"left of it", {100, 300}, {250, 400}},
        {"right of it", {1100, 300}, {1300, 400}},
        {"above it", {400, 0}, {500, 199}},
        {"below it", {400, 800}, {500, 900}},
        {"off a corner", {1100, 800}, {1200, 900}},
        {"one column past the right edge", {1100, 300}, {1100, 400}},
        {"one row past the bottom edge", {400, 800}, {500, 800}},
        {"at the origin of an unmoved screen", {0, 0}, {10, 10}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(rubberBandRect(c.press, c.pointer, host).IsEmpty()) << c.what;
    EXPECT_TRUE(rubberBandRect({40, 60}, {70, 90}, wxRect(50, 50, 0, 600)).IsEmpty()) << "a host without width";
}

// ---------------------------------------------------------------------------------------------
// The band's drag sequence over a test host

struct BandRecorder
{
    explicit BandRecorder(RubberBandSelect& band)
    {
        band.rectChanged->connect([this](wxRect r) { rects.push_back(r); });
        band.finished.connect([this] { ++finished; });
    }
    std::vector<wxRect> rects;
    int finished = 0;
};

TEST(DragFramesRulesBand, ADragShowsTheBandCutToTheHostAndEndsWithOneFinishedPerDrop)
{
    for (const bool cancelled : {false, true}) {
        ShownHost host;
        RubberBandSelect band;
        BandRecorder seen(band);
        band.setHost(host.host);
        const wxPoint o = host.origin();
        ASSERT_NE(o, wxPoint(0, 0));

        band.beginDrag(dragAt(o + wxPoint(50, 60), o + wxPoint(50, 60)));
        RubberHintFrame* hint = band.hint();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->GetParent(), host.host.get());
        EXPECT_FALSE(hint->IsShown());
        EXPECT_EQ(hint->GetPosition(), o);
        EXPECT_EQ(hint->GetSize(), host.host->GetClientSize());
        EXPECT_TRUE(seen.rects.empty());

        band.dragMoved(dragAt(o + wxPoint(50, 60), o + wxPoint(20, 100)));
        EXPECT_EQ(hint->band(), wxRect(20, 60, 31, 41));
        EXPECT_TRUE(hint->IsShown());
        band.dragMoved(dragAt(o + wxPoint(50, 60), o + wxPoint(900, 100)));
        EXPECT_EQ(hint->band(), wxRect(50, 60, 750, 41));
        EXPECT_EQ(seen.rects, (std::vector<wxRect>{{20, 60, 31, 41}, {50, 60, 750, 41}}));
        EXPECT_EQ(band.hint(), hint);
        EXPECT_EQ(seen.finished, 0);

        EXPECT_TRUE(band.dropAt(cancelled, dragAt(o + wxPoint(50, 60), o + wxPoint(900, 100)))) << cancelled;
        EXPECT_EQ(seen.finished, 1) << cancelled;
        band.dragEnded(cancelled, dragAt(o + wxPoint(50, 60), o + wxPoint(900, 100)));
        EXPECT_EQ(band.hint(), nullptr);
        EXPECT_TRUE(framesGone(L"RubberHintFrame"));
        // A second end finds nothing left to remove.
        band.dragEnded(cancelled, dragAt(o, o));
        EXPECT_EQ(band.hint(), nullptr);
        EXPECT_EQ(seen.finished, 1);
        EXPECT_EQ(seen.rects.size(), 2U);
    }
}

TEST(DragFramesRulesBand, APointerOutsideTheHostReportsAnEmptyBand)
{
    ShownHost host;
    RubberBandSelect band;
    BandRecorder seen(band);
    band.setHost(host.host);
    const wxPoint o = host.origin();
    band.beginDrag(dragAt(o - wxPoint(100, 100), o - wxPoint(100, 100)));
    band.dragMoved(dragAt(o - wxPoint(100, 100), o - wxPoint(10, 20)));
    ASSERT_EQ(seen.rects.size(), 1U);
    EXPECT_TRUE(seen.rects[0].IsEmpty());
    ASSERT_NE(band.hint(), nullptr);
    EXPECT_TRUE(band.hint()->band().IsEmpty());
    band.dragEnded(false, dragAt(o, o));
}

TEST(DragFramesRulesBand, TheCutUsesTheHostsWholeSizeFromItsClientOrigin)
{
    ShownHost host(wxBORDER_SIMPLE);
    RubberBandSelect band;
    BandRecorder seen(band);
    band.setHost(host.host);
    const wxPoint o = host.origin();
    const wxSize whole = host.host->GetSize();
    band.beginDrag(dragAt(o + wxPoint(50, 60), o + wxPoint(50, 60)));
    // The frame covers the client area only.
    EXPECT_EQ(band.hint()->GetSize(), host.host->GetClientSize());
    band.dragMoved(dragAt(o + wxPoint(50, 60), o + wxPoint(5000, 5000)));
    EXPECT_EQ(seen.rects, (std::vector<wxRect>{{50, 60, whole.x - 50, whole.y - 60}}));
    band.dragEnded(false, dragAt(o, o));
}

TEST(DragFramesRulesBand, WithoutAStartedDragOrAHostNothingIsShownAndNoDropIsTaken)
{
    struct Case
    {
        const char* what;
        bool withHost;
        bool begin;
    } cases[] = {
        {"no beginDrag", true, false},
        {"no host", false, true},
        {"neither", false, false},
    };
    for (const Case& c : cases) {
        ShownHost host;
        RubberBandSelect band;
        BandRecorder seen(band);
        if (c.withHost)
            band.setHost(host.host);
        const wxPoint o = host.origin();
        if (c.begin)
            band.beginDrag(dragAt(o + wxPoint(5, 5), o + wxPoint(5, 5)));
        EXPECT_EQ(band.hint(), nullptr) << c.what;
        band.dragMoved(dragAt(o + wxPoint(5, 5), o + wxPoint(40, 40)));
        EXPECT_EQ(band.hint(), nullptr) << c.what;
        EXPECT_EQ(liveFrames(L"RubberHintFrame"), 0) << c.what;
        EXPECT_TRUE(seen.rects.empty()) << c.what;
        for (const bool cancelled : {false, true})
            EXPECT_FALSE(band.dropAt(cancelled, dragAt(o + wxPoint(5, 5), o + wxPoint(40, 40))))
                << c.what << ", cancelled " << cancelled;
        EXPECT_EQ(seen.finished, 0) << c.what;
        band.dragEnded(true, dragAt(o, o));
        EXPECT_EQ(liveFrames(L"RubberHintFrame"), 0) << c.what;
    }
}

TEST(DragFramesRulesBand, ASecondBeginDragReplacesTheFrame)
{
    ShownHost host;
    RubberBandSelect band;
    band.setHost(host.host);
    const wxPoint o = host.origin();
    band.beginDrag(dragAt(o, o));
    band.dragMoved(dragAt(o, o + wxPoint(30, 30)));
    const wxWeakRef<RubberHintFrame> first(band.hint());
    ASSERT_TRUE(first);

    band.beginDrag(dragAt(o + wxPoint(10, 10), o + wxPoint(10, 10)));
    RubberHintFrame* second = band.hint();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_FALSE(second->IsShown());
    EXPECT_TRUE(second->band().IsEmpty());
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !first; }, 2s));
    EXPECT_EQ(liveFrames(L"RubberHintFrame"), 1);
    EXPECT_EQ(band.hint(), second);
    band.dragEnded(false, dragAt(o, o));
    EXPECT_TRUE(framesGone(L"RubberHintFrame"));
}

TEST(DragFramesRulesBand, AHostDestroyedMidDragLeavesNoFrameAndTakesNoDrop)
{
    ShownHost host;
    std::optional<RubberBandSelect> band(std::in_place);
    BandRecorder seen(*band);
    band->setHost(host.host);
    const wxPoint o = host.origin();
    band->beginDrag(dragAt(o, o));
    band->dragMoved(dragAt(o, o + wxPoint(30, 30)));
    ASSERT_NE(band->hint(), nullptr);

    host.host->Destroy();
    EXPECT_EQ(band->host(), nullptr);
    EXPECT_TRUE(framesGone(L"RubberHintFrame"));
    EXPECT_EQ(band->hint(), nullptr);
    // The rest of the drag still reaches the band, which has nothing left to show.
    band->dragMoved(dragAt(o, o + wxPoint(60, 60)));
    EXPECT_FALSE(band->dropAt(false, dragAt(o, o + wxPoint(60, 60))));
    band->dragEnded(false, dragAt(o, o));
    band.reset();
    EXPECT_EQ(seen.rects.size(), 1U);
    EXPECT_EQ(seen.finished, 0);
    EXPECT_TRUE(framesGone(L"RubberHintFrame"));
}

TEST(DragFramesRulesBand, ABandDestroyedMidDragTakesItsFrameAndLeavesTheHost)
{
    ShownHost host;
    std::optional<RubberBandSelect> band(std::in_place);
    band->setHost(host.host);
    const wxPoint o = host.origin();
    band->beginDrag(dragAt(o, o));
    band->dragMoved(dragAt(o, o + wxPoint(30, 30)));
    const wxWeakRef<RubberHintFrame> frame(band->hint());
    ASSERT_TRUE(frame);

    band.reset();
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !frame; }, 2s));
    EXPECT_EQ(liveFrames(L"RubberHintFrame"), 0);
    EXPECT_TRUE(host.host);
    EXPECT_TRUE(host.host->IsShown());
}

} // namespace
