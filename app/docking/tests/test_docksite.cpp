#include "docked/docking_dockedwindow.h"
#include "drag/docking_docksite.h"

#include "app_icons.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include "docking_dragtestsupport.h"
#include "docking_testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/weakref.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace docking;
using docking_test::SiteImagesScope;
using docking_test::TestMainPanel;
using kelm::gui::wx::Icon;

namespace {

// A main dock panel whose tree lives in another window than the panel itself, so that a site
// parented to the panel instead of the tree's host shows.
class ElsewhereHostPanel : public TestMainPanel
{
public:
    explicit ElsewhereHostPanel(wxWindow* parent) : TestMainPanel(parent), host(new wxPanel(parent)) {}
    wxWindow* clientWindow() override { return host; }
    wxPanel* host;
};

using HostFrame = docking_test::MainPanelFrame<ElsewhereHostPanel>;

// A node of the panel's tree: the only child of a root splitter.
struct Target
{
    explicit Target(DockPanel& panel, DockComponentPtr node = docking_test::dummyNode()) : node(std::move(node))
    {
        panel.setRoot(root);
        root->setChild(this->node);
        panel.layout();
    }
    kelm::RefCountedGuardedPtr<DockSplitter> root = makeDockNode<DockSplitter>();
    DockComponentPtr node;
};

Icon pictureIcon(int width, int height, unsigned char grey)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), grey, grey, grey);
    return Icon{wxBitmap(image)};
}

constexpr DockPosition AllPositions[] = {DockTop, DockLeft, DockRight, DockBottom, DockInside, DockInsert};

} // namespace

TEST(DockSiteImages, EachDropPositionHasTwoDifferentImages)
{
    const SiteImagesScope filed;
    const DockSiteImages& images = DockSiteImages::instance();
    EXPECT_EQ(&images, &DockSiteImages::instance()) << "made once";
    for (const DockPosition position : AllPositions) {
        SCOPED_TRACE(position);
        const DockSiteImagePair& pair = images.at(position);
        EXPECT_FALSE(pair.normal.isEmpty());
        EXPECT_FALSE(pair.hover.isEmpty());
        EXPECT_FALSE(pair.normal.drawsSame(pair.hover));
        EXPECT_TRUE(pair.normal.bitmapForWindow().IsOk());
        for (const DockPosition other : AllPositions) {
            if (other != position) {
                EXPECT_FALSE(pair.normal.drawsSame(images.at(other).normal)) << "the image of " << other;
            }
        }
    }
}

TEST(DockSiteImages, PositionsOutsideTheSixAreRefused)
{
    const SiteImagesScope images;
    HostFrame f;
    Target target(*f.panel);
    for (const int position : {int{DockNone}, 7, -1, 1000}) {
        SCOPED_TRACE(position);
        try {
            (void)DockSiteImages::instance().at(position);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to locate dock button image");
        }
        const std::size_t windowsBefore = wxTopLevelWindows.size();
        EXPECT_THROW(DockSite(target.node.get(), static_cast<DockPosition>(position)), std::out_of_range);
        EXPECT_EQ(wxTopLevelWindows.size(), windowsBefore) << "no window is made for a refused position";
    }
}

TEST(DockSite, ASiteFloatsOverTheTreesHostAtItsImagesSize)
{
    const SiteImagesScope images;
    HostFrame f;
    Target target(*f.panel);
    for (const DockPosition position : AllPositions) {
        SCOPED_TRACE(position);
        kelm::RCPtr<DockSite> site(new DockSite(target.node.get(), position));
        EXPECT_EQ(site->GetName(), L"DockSite");
        EXPECT_EQ(site->GetTitle(), L"");
        EXPECT_EQ(site->GetParent(), f.panel->host);
        for (const long flag : {long{wxBORDER_NONE}, long{wxSTAY_ON_TOP}, long{wxFRAME_TOOL_WINDOW},
                                long{wxFRAME_NO_TASKBAR}})
            EXPECT_TRUE(site->HasFlag(flag)) << "style flag " << flag;
        EXPECT_EQ(site->target(), target.node.get());
        EXPECT_EQ(site->position(), position);
        EXPECT_FALSE(site->hover());
        EXPECT_TRUE(site->image().drawsSame(DockSiteImages::instance().at(position).normal));
        EXPECT_TRUE(site->hoverImage().drawsSame(DockSiteImages::instance().at(position).hover));
        EXPECT_EQ(site->GetSize(), site->image().pixelSize(site.get()));
        EXPECT_NE(site->GetSize(), wxSize(0, 0));
    }

    auto loose = docking_test::dummyNode();
    kelm::RCPtr<DockSite> site(new DockSite(loose.get(), DockInside));
    EXPECT_EQ(site->GetParent(), nullptr) << "a node outside every panel has no host";
}

TEST(DockSite, ImagesTheResourcesLackGiveAnEmptySite)
{
    HostFrame f;
    Target target(*f.panel);
    const DockSiteImagePair missing{kelm::gui::wx::findIcon("dock_nowhere.png"),
                                    kelm::gui::wx::findIcon("dock_nowhere_hover.png")};
    ASSERT_TRUE(missing.normal.isEmpty());
    kelm::RCPtr<DockSite> site(new DockSite(target.node.get(), DockLeft, missing));
    EXPECT_EQ(site->GetSize(), wxSize(0, 0));
    site->setHover(true);
    EXPECT_TRUE(site->imageToPaint().isEmpty()) << "nothing to paint, hovered or not";
    site->Show();
    testsupport::runPendingEvents();   // an erase with nothing to draw breaks nothing
}

TEST(DockSite, HoverChoosesTheHoverImageWhileThereIsOne)
{
    HostFrame f;
    Target target(*f.panel);
    const Icon normal = pictureIcon(24, 20, 60);
    const Icon hover = pictureIcon(24, 20, 220);
    struct Case
    {
        const char* what;
        Icon hoverImage;
        bool hovered;
        const Icon* want;
    } cases[] = {
        {"not hovered", hover, false, &normal},
        {"hovered", hover, true, &hover},
        {"hovered without a hover image", Icon(), true, &normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kelm::RCPtr<DockSite> site(new DockSite(target.node.get(), DockRight, {normal, c.hoverImage}));
        EXPECT_EQ(site->GetSize(), wxSize(24, 20));
        site->setHover(c.hovered);
        EXPECT_EQ(site->hover(), c.hovered);
        EXPECT_TRUE(site->imageToPaint().drawsSame(*c.want));
    }

    kelm::RCPtr<DockSite> site(new DockSite(target.node.get(), DockRight, {normal, hover}));
    site->setHover(true);
    site->setHover(false);
    EXPECT_TRUE(site->imageToPaint().drawsSame(normal)) << "leaving the site restores the normal image";
}

TEST(DockSite, TheWindowGoesWithTheLastReference)
{
    const SiteImagesScope images;
    HostFrame f;
    Target target(*f.panel);
    kelm::RCPtr<DockSite> first(new DockSite(target.node.get(), DockBottom));
    const wxWeakRef<wxWindow> window(first.get());
    kelm::RCPtr<DockSite> second = first;
    first.reset();
    EXPECT_TRUE(window) << "another reference holds it";
    second.reset();
    EXPECT_FALSE(window);

    kelm::RCPtr<DockSite> site(new DockSite(target.node.get(), DockTop));
    target.root->setChild({});
    target.node.reset();
    EXPECT_EQ(site->target(), nullptr) << "the node it docks into is gone";
}

TEST(DockSite, Screenshot)
{
    const SiteImagesScope images;
    docking_test::MainPanelFrame<TestMainPanel> f(wxSize(400, 300));
    auto node = makeDockNode<DockedWindow>(new wxPanel(f.panel), kelm::String(L"Target"), Icon(), 0);
    Target target(*f.panel, node);
    f.frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return f.panel->IsShownOnScreen(); }));

    // Around the target's centre as the drop tracker places them, the right one hovered.
    std::vector<kelm::RCPtr<DockSite>> sites;
    for (const DockPosition position : AllPositions)
        sites.emplace_back(new DockSite(node.get(), position));
    const wxSize side = sites[4]->GetSize();
    const wxRect area = f.panel->clientToScreen(
        wxRect(node->sizeInfo.horz.position, node->sizeInfo.vert.position, node->sizeInfo.horz.size,
               node->sizeInfo.vert.size));
    const wxPoint inside(area.x + area.width / 2 - side.x / 2, area.y + area.height / 2 - side.y / 2);
    constexpr int Gap = 4;
    sites[0]->Move(inside.x, inside.y - sites[0]->GetSize().y - Gap);
    sites[1]->Move(inside.x - sites[1]->GetSize().x - Gap, inside.y);
    sites[2]->Move(inside.x + side.x + Gap, inside.y);
    sites[3]->Move(inside.x, inside.y + side.y + Gap);
    sites[4]->Move(inside);
    sites[5]->Move(inside.x + side.x + Gap, inside.y + side.y + Gap);
    sites[2]->setHover(true);
    for (const auto& site : sites)
        site->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return sites[5]->IsShownOnScreen(); }));
    testsupport::saveScreenshot(f.frame, "docking_docksites");
}
