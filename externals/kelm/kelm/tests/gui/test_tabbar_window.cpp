#include "gui/tabs/kelm_gui_wx_tabbar.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "test_dragtracker.h"
#include "test_fakeclock.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_showscreenshot.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/app.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::FakeClock;
using testgui::Owned;
using testsupport::runEventLoopUntil;

namespace {

struct RecordedItem
{
    kelm::String label;
    wxSize bitmap;
    bool checkable = false;
    bool checked = false;
    bool separator = false;
};

std::vector<RecordedItem> record(const MenuPopup& menu)
{
    std::vector<RecordedItem> items;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        RecordedItem r;
        r.label = item->GetItemLabelText();
        r.separator = item->IsSeparator();
        r.checkable = item->IsCheckable();
        r.checked = r.checkable && item->IsChecked();
        if (const auto* mine = dynamic_cast<const MenuItem*>(item))
            r.bitmap = mine->icon.pixelSize();
        items.push_back(r);
    }
    return items;
}

wxBitmap squareIcon(int side, const wxColour& colour)
{
    wxImage image(side, side);
    image.SetRGB(wxRect(0, 0, side, side), colour.Red(), colour.Green(), colour.Blue());
    image.InitAlpha();
    return wxBitmap(image, 32);
}

struct Fixture
{
    Fixture() : frame(new wxFrame(nullptr, wxID_ANY, L"Tab bar", wxPoint(200, 200), wxSize(640, 80)))
    {
        bar = new TabBar(frame.get(), clock);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        const wxSize size = bar->GetClientSize();
        bar->layout().setClientSize(size.x, size.y);
        bar->menuShower = [this](MenuPopup& menu, const wxPoint& at) {
            menus.push_back(record(menu));
            places.push_back(at);
        };
    }
    TabClientRef add(std::intptr_t n, const std::string& title, const wxBitmap& icon = wxBitmap())
    {
        TabBarItem item;
        item.title = kelm::String(title);
        item.icon = Icon(icon);
        const TabClientRef ref{false, reinterpret_cast<void*>(n)};
        bar->layout().insertTab(ref, item, -1);
        return ref;
    }
    void settle()
    {
        for (int i = 0; i < 20 && bar->layout().subscribed(); ++i) {
            clock.now += 40;
            bar->layout().animationTick();
        }
    }

    FakeClock clock{5000};
    Owned<wxFrame> frame;
    TabBar* bar = nullptr;
    std::vector<std::vector<RecordedItem>> menus;
    std::vector<wxPoint> places;
};

TEST(TabBarWindow, ConstructionDefaults)
{
    Fixture f;
    TabBarLayout& l = f.bar->layout();
    EXPECT_EQ(&l.currentGroup(), &l.ungrouped());
    EXPECT_EQ(l.groupButton().item.title, kelm::String("Ungrouped"));
    EXPECT_EQ(l.groupButton().item.iconOnRight, 1);
    EXPECT_TRUE(l.groupButton().alternateColours);
    EXPECT_TRUE(l.draggingEnabled() && l.showsCloseButton() && l.showsListButton() && l.showsScrollButtons());
    EXPECT_FALSE(l.pressOnTab());
    const int iconWidth = l.closeButton().item.icon.pixelSize(f.bar).x;
    EXPECT_GT(iconWidth, 0);
    EXPECT_EQ(l.closeButton().width, dpiScale(f.bar, 4) + iconWidth);
    EXPECT_EQ(l.maxTabWidth(), dpiScale(f.bar, 190));
}

TEST(TabBarWindow, TabListMenuHighlightsTheCurrentTab)
{
    Fixture f;
    f.add(1, "Icon", squareIcon(16, *wxRED));
    f.add(2, "Plain");
    f.bar->layout().setCurrentTab(0);
    f.bar->showWindowList();
    ASSERT_EQ(f.menus.size(), 1U);
    const auto& items = f.menus[0];
    // Title and its separator first while the group button shows.
    ASSERT_EQ(items.size(), 4U);
    EXPECT_EQ(items[2].label, kelm::String("Icon"));
    EXPECT_EQ(items[2].bitmap, wxSize(20, 20));
    EXPECT_EQ(items[3].label, kelm::String("Plain"));
    EXPECT_EQ(items[3].bitmap, wxSize(4, 4));
    EXPECT_EQ(f.places[0], wxPoint(f.bar->layout().listButton().x, f.bar->GetClientSize().y));
}

TEST(TabBarWindow, MenuIconBitmapFramesAndFillsTheCurrentTab)
{
    const wxImage current = menuIconBitmap(squareIcon(8, *wxRED), true).ConvertToImage();
    const wxImage other = menuIconBitmap(squareIcon(8, *wxRED), false).ConvertToImage();
    const wxImage empty = menuIconBitmap(wxBitmap(), true).ConvertToImage();
    ASSERT_EQ(current.GetSize(), wxSize(12, 12));
    ASSERT_EQ(empty.GetSize(), wxSize(4, 4));
    struct Case { const wxImage* image; int x, y; int r, g, b, a; } cases[] = {
        {&current, 0, 0, 51, 94, 168, 255},    // frame
        {&current, 11, 5, 51, 94, 168, 255},
        {&current, 1, 1, 51, 94, 168, 127},    // fill
        {&current, 5, 5, 255, 0, 0, 255},      // icon over the fill
        {&other, 0, 0, -1, -1, -1, 0},         // transparent around the icon
        {&other, 5, 5, 255, 0, 0, 255},
        {&empty, 1, 1, 51, 94, 168, 127},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.image->GetAlpha(c.x, c.y), c.a) << c.x << "," << c.y;
        if (c.r >= 0) {
            EXPECT_EQ(c.image->GetRed(c.x, c.y), c.r);
            EXPECT_EQ(c.image->GetGreen(c.x, c.y), c.g);
            EXPECT_EQ(c.image->GetBlue(c.x, c.y), c.b);
        }
    }
}

TEST(TabBarWindow, GroupMenuSeparatorOnlyWithNewOrManage)
{
    Fixture f;
    TabBarLayout& l = f.bar->layout();
    l.groups().push_back(std::make_unique<TabGroup>(kelm::String("Left"), kelm::Uuid(kelm::Uuid::Create)));
    f.bar->showGroupMenu();
    l.disableNewGroup();
    f.bar->showGroupMenu();
    l.disableManageGroups();
    f.bar->showGroupMenu();
    ASSERT_EQ(f.menus.size(), 3U);
    struct Case { std::size_t size; bool separator; } cases[] = {{5, true}, {4, true}, {2, false}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& items = f.menus[i];
        ASSERT_EQ(items.size(), cases[i].size) << i;
        const RecordedItem& ungrouped = items[items.size() - 2];
        EXPECT_EQ(ungrouped.label, kelm::String("Ungrouped")) << i;
        EXPECT_TRUE(ungrouped.checkable && ungrouped.checked) << i;
        EXPECT_FALSE(items.back().checked) << i;
        bool separator = false;
        for (const auto& item : items)
            separator = separator || item.separator;
        EXPECT_EQ(separator, cases[i].separator) << i;
    }
    EXPECT_EQ(f.menus[0][0].label, kelm::String("New Group..."));
}

TEST(TabBarWindow, ShadedBottomLineBreaksUnderTheCurrentTab)
{
    Fixture f;
    f.add(1, "One");
    f.add(2, "Current");
    f.add(3, "Three");
    f.bar->layout().setCurrentTab(1);
    f.settle();
    const wxSize size = f.bar->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        f.bar->draw(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    const TabEntry& current = *f.bar->layout().current();
    const int y = size.y - 2;
    const int leftOf = f.bar->layout().tabAreaLeft() + 2;
    EXPECT_EQ(wxColour(image.GetRed(leftOf, y), image.GetGreen(leftOf, y), image.GetBlue(leftOf, y)),
              wxColour(170, 170, 170));
    const int under = current.x + current.width / 2;
    EXPECT_NE(wxColour(image.GetRed(under, y), image.GetGreen(under, y), image.GetBlue(under, y)),
              wxColour(170, 170, 170));
}

// The bar in a shown top-level frame, with the drag tracker on a clock of the test's own.
struct TrackedFixture : Fixture
{
    TrackedFixture()
    {
        frame->Show();
        wxTheApp->SetTopWindow(frame.get());
        shown = runEventLoopUntil([this] { return bar->IsShownOnScreen(); });
        const wxSize size = bar->GetClientSize();
        bar->layout().setClientSize(size.x, size.y);
    }
    TrackedFixture(const TrackedFixture&) = delete;
    TrackedFixture& operator=(const TrackedFixture&) = delete;

    static DragEventHandler& drag() { return DragEventHandler::instance(); }
    wxPoint centre(const TabEntry& e) const { return {e.x + e.width / 2, bar->GetClientSize().y / 2}; }

    // A press goes to the bar; once armed the tracker sees the frame's mouse and keys first.
    void press(const wxPoint& client)
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(client);
        event.m_leftDown = true;
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    }
    void toFrame(wxEventType type, const wxPoint& client)
    {
        wxMouseEvent event(type);
        event.SetPosition(frame->ScreenToClient(bar->ClientToScreen(client)));
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(frame.get());
        frame->GetEventHandler()->ProcessEvent(event);
    }
    void escape()
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = WXK_ESCAPE;
        event.SetEventObject(frame.get());
        frame->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<std::intptr_t> order() const
    {
        std::vector<std::intptr_t> ids;
        for (const TabEntry* tab : bar->layout().currentGroup().tabs)
            ids.push_back(reinterpret_cast<std::intptr_t>(tab->item.client.pointer));
        return ids;
    }

    testgui::ScopedDragTracker tracker{100000};
    FakeClock& dragClock = tracker.clock;
    bool shown = false;
};

TEST(TabBarWindow, TrackerDrivesReorderClicksAndEscape)
{
    TrackedFixture f;
    ASSERT_TRUE(f.shown);
    TabBarLayout& l = f.bar->layout();
    f.add(1, "One");
    f.add(2, "Two");
    f.add(3, "Three");
    f.settle();

    // Press on the first tab: it becomes current and the bar arms a drag with itself.
    const wxPoint start = f.centre(*l.currentGroup().tabs[0]);
    f.press(start);
    EXPECT_EQ(l.currentIndex(), 0);
    EXPECT_TRUE(l.pressOnTab());
    ASSERT_EQ(f.drag().handler(), static_cast<IDragHandler*>(f.bar));

    // Held and moved: the drag starts; then dragged onto the second tab's centre, the two
    // swap and the dragged tab follows the pointer.
    f.dragClock.now += 300;
    f.toFrame(wxEVT_MOTION, start + wxPoint(10, 0));
    ASSERT_TRUE(f.drag().isStarted());
    const TabEntry& second = *l.currentGroup().tabs[1];
    // The dragged tab's centre lands on the second tab's centre.
    const int dx = second.xTarget + second.widthTarget / 2 - l.tabAreaLeft() - l.current()->width / 2;
    const wxPoint to(start.x + dx, start.y);
    f.toFrame(wxEVT_MOTION, to);
    EXPECT_TRUE(l.current()->dragging);
    EXPECT_EQ(l.current()->x, l.tabAreaLeft() + (to.x - start.x));
    EXPECT_EQ(f.order(), (std::vector<std::intptr_t>{2, 1, 3}));
    EXPECT_EQ(l.currentIndex(), 1);

    // Far to the right the tab stops at the tab area's end, past every other tab's span.
    f.toFrame(wxEVT_MOTION, {f.bar->GetClientSize().x + 200, start.y});
    EXPECT_EQ(l.current()->right(), l.tabAreaRight());
    EXPECT_EQ(f.order(), (std::vector<std::intptr_t>{2, 1, 3}));

    // Released: the drag ends, the tab slides into its slot.
    f.toFrame(wxEVT_LEFT_UP, {f.bar->GetClientSize().x + 200, start.y});
    EXPECT_EQ(f.drag().handler(), nullptr);
    EXPECT_FALSE(l.current()->dragging);
    f.settle();
    EXPECT_EQ(l.current()->x, l.currentGroup().tabs[0]->right());
    for (std::size_t i = 0; i < l.allTabs().size(); ++i)
        EXPECT_EQ(l.allTabs()[i]->order, static_cast<int>(i));

    // A plain click on the list button runs its callback through the tracker.
    const wxPoint list = f.centre(l.listButton());
    f.press(list);
    EXPECT_EQ(l.pressedPart(), TabBarPart::List);
    EXPECT_TRUE(l.listButton().pressed);
    f.toFrame(wxEVT_LEFT_UP, list);
    EXPECT_EQ(f.drag().handler(), nullptr);
    EXPECT_EQ(f.menus.size(), 1U);
    EXPECT_EQ(l.pressedPart(), TabBarPart::None);
    EXPECT_FALSE(l.listButton().pressed);

    // Released off the pressed button: no callback.
    int closes = 0;
    l.closeRequested.connect([&closes](TabClientRef) { ++closes; });
    f.press(f.centre(l.closeButton()));
    f.toFrame(wxEVT_MOTION, f.centre(*l.currentGroup().tabs[0]));
    f.toFrame(wxEVT_LEFT_UP, f.centre(*l.currentGroup().tabs[0]));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(l.pressedPart(), TabBarPart::None);
    f.press(f.centre(l.closeButton()));
    f.toFrame(wxEVT_LEFT_UP, f.centre(l.closeButton()));
    EXPECT_EQ(closes, 1);

    // Escape mid-drag ends it: nothing stays dragging or pressed, the tracker lets go.
    f.settle();
    const wxPoint again = f.centre(*l.currentGroup().tabs[0]);
    f.press(again);
    f.dragClock.now += 300;
    f.toFrame(wxEVT_MOTION, again + wxPoint(12, 0));
    ASSERT_TRUE(f.drag().isStarted());
    EXPECT_TRUE(l.current()->dragging);
    f.escape();
    EXPECT_EQ(f.drag().handler(), nullptr);
    EXPECT_FALSE(f.frame->HasCapture());
    EXPECT_FALSE(l.current()->dragging);
    EXPECT_EQ(l.pressedPart(), TabBarPart::None);
    f.settle();
    EXPECT_EQ(l.current()->x, l.current()->xTarget);
    EXPECT_FALSE(l.subscribed());
}

TEST(TabBarWindow, TabListHoldsASubmenuPerGroupWithUserGroups)
{
    Fixture f;
    TabBarLayout& l = f.bar->layout();
    f.add(1, "Loose", squareIcon(16, *wxGREEN));
    l.groups().push_back(std::make_unique<TabGroup>(kelm::String("Engine"), kelm::Uuid(kelm::Uuid::Create)));
    l.groups().push_back(std::make_unique<TabGroup>(kelm::String("Empty"), kelm::Uuid(kelm::Uuid::Create)));
    l.setCurrentGroup(*l.groups()[0]);
    f.add(2, "Oil");
    f.add(3, "Water", squareIcon(16, *wxBLUE));

    std::vector<std::vector<std::vector<RecordedItem>>> subs;
    std::vector<const MenuPopup*> popups;
    f.bar->menuShower = [&](MenuPopup& menu, const wxPoint&) {
        f.menus.push_back(record(menu));
        std::vector<std::vector<RecordedItem>> inner;
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (const wxMenu* sub = item->GetSubMenu())
                inner.push_back(record(*static_cast<const MenuPopup*>(sub)));
        subs.push_back(inner);
        // Choosing "Loose" from the Ungrouped submenu switches groups.
        for (wxMenuItem* item : menu.GetMenuItems())
            if (wxMenu* sub = item->GetSubMenu())
                for (wxMenuItem* inside : sub->GetMenuItems())
                    if (inside->GetItemLabelText() == L"Loose")
                        if (auto* mine = dynamic_cast<MenuItem*>(inside); mine != nullptr && mine->handler)
                            mine->handler();
    };
    f.bar->showWindowList();
    ASSERT_EQ(f.menus.size(), 1U);
    const auto& top = f.menus[0];
    // Title, its separator, the current group's two tabs, a separator, three submenus.
    std::vector<kelm::String> labels;
    for (const auto& item : top)
        labels.push_back(item.separator ? kelm::String("-") : item.label);
    const std::vector<kelm::String> expected{kelm::String("Engine"), kelm::String("-"), kelm::String("Oil"),
                                             kelm::String("Water"), kelm::String("-"),
                                             kelm::String("Ungrouped"), kelm::String("Engine"),
                                             kelm::String("Empty")};
    EXPECT_EQ(labels, expected);
    ASSERT_EQ(subs[0].size(), 3U);
    ASSERT_EQ(subs[0][0].size(), 1U);
    EXPECT_EQ(subs[0][0][0].label, kelm::String("Loose"));
    // Submenu icons stand as they are, without the menu frame.
    EXPECT_EQ(subs[0][0][0].bitmap, wxSize(16, 16));
    ASSERT_EQ(subs[0][1].size(), 2U);
    EXPECT_EQ(subs[0][1][1].label, kelm::String("Water"));
    EXPECT_TRUE(subs[0][2].empty());
    EXPECT_EQ(&l.currentGroup(), &l.ungrouped());
    EXPECT_EQ(l.currentTabRef(), (TabClientRef{false, reinterpret_cast<void*>(1)}));
    EXPECT_EQ(l.groupButton().item.title, kelm::String("Ungrouped"));
}

TEST(TabBarWindow, TabListIsEmptyWithoutTabsAndAbsentWithoutItsButton)
{
    Fixture f;
    f.bar->layout().hideGroupButton();
    f.bar->showWindowList();
    ASSERT_EQ(f.menus.size(), 1U);
    EXPECT_TRUE(f.menus[0].empty());
    f.bar->layout().hideListButton();
    f.bar->showWindowList();
    EXPECT_EQ(f.menus.size(), 1U);
}

void shoot(int theme)
{
    const testgui::ScopedDesktopColours colours(theme != 0);
    const testgui::ScopedTheme scoped(theme);
    for (int style : {0, 1}) {
        Fixture f;
        TabBarLayout& l = f.bar->layout();
        l.groups().push_back(std::make_unique<TabGroup>(kelm::String("Engine"), kelm::Uuid(kelm::Uuid::Create)));
        l.groups().push_back(std::make_unique<TabGroup>(kelm::String("Chassis"), kelm::Uuid(kelm::Uuid::Create)));
        f.bar->setStyle(style);
        f.add(1, "Dash", squareIcon(16, wxColour(0, 128, 255)));
        f.add(2, "Channels");
        f.add(3, "Alarms");
        l.setCurrentTab(0);
        f.settle();
        const TabEntry& hovered = *l.currentGroup().tabs[1];
        l.updateHover(l.hitTest({hovered.x + 4, f.bar->GetClientSize().y / 2}));
        f.settle();
        f.bar->Refresh();
        const std::string name = std::string(style == 0 ? "tabbar-shaded" : "tabbar-flat") + (theme != 0 ? "-dark" : "");
        EXPECT_FALSE(testsupport::showAndSaveScreenshot(f.frame.get(), name).empty());
    }
}

TEST(TabBarScreenshots, LightTheme)
{
    shoot(0);
}

TEST(TabBarScreenshots, DarkTheme)
{
    shoot(1);
}

} // namespace
