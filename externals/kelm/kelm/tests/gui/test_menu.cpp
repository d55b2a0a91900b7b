#include "gui/commands/kelm_gui_wx_menu.h"

#include "test_gui_actions.h"
#include "test_gui_app.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

std::vector<wxString> labels(const wxMenu& menu)
{
    std::vector<wxString> texts;
    for (const wxMenuItem* item : menu.GetMenuItems())
        texts.push_back(item->IsSeparator() ? wxString(L"--") : item->GetItemLabelText());
    return texts;
}

TEST(MenuPopup, TheTitleAndItsSeparatorLeadTheMenu)
{
    MenuPopup menu;
    menu.append(L"&Cut", [] {});
    menu.append(L"C&opy", [] {});
    menu.setTitle(L"A");
    EXPECT_EQ(labels(menu), (std::vector<wxString>{L"A", L"--", L"Cut", L"Copy"}));
    ASSERT_NE(menu.titleItem, nullptr);
    EXPECT_EQ(menu.FindItemByPosition(0), menu.titleItem);

    menu.setTitle(L"B");
    EXPECT_EQ(labels(menu), (std::vector<wxString>{L"B", L"--", L"Cut", L"Copy"}));

    menu.setTitle(L"");
    EXPECT_EQ(labels(menu), (std::vector<wxString>{L"Cut", L"Copy"}));
    EXPECT_EQ(menu.titleItem, nullptr);
    menu.setTitle(L"");
    EXPECT_EQ(labels(menu), (std::vector<wxString>{L"Cut", L"Copy"}));

    MenuPopup empty;
    empty.setTitle(L"Only");
    EXPECT_EQ(labels(empty), (std::vector<wxString>{L"Only", L"--"}));
}

TEST(MenuPopup, AppendFormsAndSubMenus)
{
    const kelm::gui::wx::Icon icon = testgui::squareIcon(*wxRED);
    MenuPopup menu;
    EXPECT_FALSE(menu.adding);
    bool addingSeen = false;
    MenuItem* const withId = menu.append(7301, L"With id", L"help", [] {});
    MenuItem* const withIcon = menu.append(L"Icon", L"icon help", icon, [] {});
    MenuItem* const iconNoHelp = menu.append(L"Icon only", icon, [] {});
    MenuItem* const noIcon = menu.append(L"No icon", kelm::gui::wx::Icon(), [] {});
    MenuItem* separator = menu.appendSeparator();
    MenuItem* place = nullptr;
    MenuPopup* const sub = menu.appendSubMenu(L"More", icon, &place);
    sub->append(L"Inner", [&] { addingSeen = menu.adding; });
    EXPECT_FALSE(menu.adding);

    EXPECT_EQ(withId->GetId(), 7301);
    EXPECT_EQ(withId->GetHelp(), L"help");
    EXPECT_EQ(withIcon->GetHelp(), L"icon help");
    EXPECT_FALSE(withIcon->icon.isEmpty());
    EXPECT_FALSE(withIcon->disabledIcon.isEmpty());
    EXPECT_TRUE(withIcon->GetBitmapBundle().IsOk());
    EXPECT_EQ(iconNoHelp->GetHelp(), L"");
    EXPECT_FALSE(iconNoHelp->icon.isEmpty());
    EXPECT_TRUE(noIcon->icon.isEmpty());
    EXPECT_TRUE(separator->IsSeparator());
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->GetSubMenu(), sub);
    EXPECT_EQ(labels(menu), (std::vector<wxString>{L"With id", L"Icon", L"Icon only", L"No icon", L"--", L"More"}));
    EXPECT_EQ(labels(*sub), std::vector<wxString>{L"Inner"});

    // A sub-menu's item is found and run from the menu holding it.
    const int innerId = sub->FindItemByPosition(0)->GetId();
    wxCommandEvent choose(wxEVT_MENU, innerId);
    EXPECT_TRUE(menu.ProcessEvent(choose));
    EXPECT_EQ(menu.lastSelectedId, innerId);
    EXPECT_FALSE(addingSeen);
}

TEST(MenuPopup, OnlyItemsWithHandlersEndTheCommandInThePopupWhileTheMenuBarEndsEveryMenuItem)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"menus"));
    auto* const bar = new MenuBar();
    auto* const menu = new MenuPopup();
    int runs = 0;
    const int withHandler = menu->append(L"Run", [&runs] { ++runs; })->GetId();
    const int withoutHandler = menu->append(L"Nothing", std::function<void()>())->GetId();
    const int plain = menu->Append(wxID_ANY, L"Plain")->GetId();
    bar->Append(menu, L"&File");
    frame->SetMenuBar(bar);
    frame->Bind(wxEVT_MENU, &MenuBar::onMenu, bar);

    const struct
    {
        int id;
        bool popupEnds;
        bool barEnds;
        int runsAfter;
    } cases[] = {
        {withHandler, true, true, 1},
        {withoutHandler, false, true, 0},
        {plain, false, false, 0},
        {99999, false, false, 0},
    };
    for (const auto& c : cases) {
        runs = 0;
        wxCommandEvent inPopup(wxEVT_MENU, c.id);
        EXPECT_EQ(menu->ProcessEvent(inPopup), c.popupEnds) << c.id;
        EXPECT_EQ(menu->lastSelectedId, c.id);
        EXPECT_EQ(runs, c.runsAfter) << c.id;

        runs = 0;
        wxCommandEvent inBar(wxEVT_MENU, c.id);
        inBar.SetEventObject(frame.get());
        EXPECT_EQ(frame->ProcessWindowEvent(inBar), c.barEnds) << c.id;
        EXPECT_EQ(runs, c.runsAfter) << c.id;
    }
}

} // namespace
