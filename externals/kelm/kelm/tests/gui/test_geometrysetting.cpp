#include "gui/app/kelm_gui_wx_geometrysetting.h"

#include "data/kelm_storedrange.h"

#include "test_gui_app.h"

#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>

// Rectangles in failure messages.
void PrintTo(const wxRect& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;
using testsupport::runEventLoopUntil;

namespace {

const wxRect LeftDisplay(0, 0, 1920, 1040);       // a task bar below
const wxRect RightDisplay(1920, 0, 1920, 1080);

std::string text(const wxRect& r)
{
    return ::testing::PrintToString(r);
}

TEST(GeometryText, AMaximisedOrIconizedWindowSavesItsNormalRectangle)
{
    GeometryState state;
    state.topLevel = true;
    state.normalRect = wxRect(10, 20, 300, 200);
    state.currentRect = wxRect(0, 0, 1920, 1040);
    state.display = 0;
    state.scalePercent = 100;

    state.maximized = true;
    EXPECT_EQ(geometryTextOf(state), L"10,20,300,200,0,0,1,-1,100");
    state.maximized = false;
    state.iconized = true;
    EXPECT_EQ(geometryTextOf(state), L"10,20,300,200,0,1,0,-1,100");
    state.iconized = false;
    EXPECT_EQ(geometryTextOf(state), L"0,0,1920,1040,0,0,0,-1,100");

    GeometryState unknown;
    unknown.topLevel = true;
    unknown.maximized = true;
    unknown.currentRect = wxRect(5, 5, 50, 50);
    unknown.display = 1;
    unknown.parentDisplay = 0;
    unknown.scalePercent = 150;
    EXPECT_EQ(geometryTextOf(unknown), L"0,0,-1,-1,1,0,1,0,150") << "no normal rectangle seen yet";

    GeometryState child;
    child.maximized = true;
    child.currentRect = wxRect(-3, 4, 5, 6);
    EXPECT_EQ(geometryTextOf(child), L"-3,4,5,6,-1,0,0,-1,100") << "only top-level windows are maximised";
}

TEST(GeometryText, FieldsOfTextsGoodAndBad)
{
    struct Case
    {
        const wchar_t* text;
        GeometryFields want;
    };
    const Case cases[] = {
        {L"1,2,3,4,5,6,7,8,9", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {L"", {}},
        {L"a,b", {0, 0, -1, -1, 0, 0, 0, -1, 0}},
        {L"1,2,3", {1, 2, 3, -1, 0, 0, 0, -1, 0}},
        {L"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {L"99999999999", {0, 0, -1, -1, 0, 0, 0, -1, 0}},
        {L"-10,-20,-300,-400", {-10, -20, -300, -400, 0, 0, 0, -1, 0}},
        {L",,,,,,,,", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {L"12px,7", {12, 7, -1, -1, 0, 0, 0, -1, 0}},
        // Beyond its range a field keeps its default: placement adds and scales them.
        {L"2147483647,-2147483648,1048577,-1048577,65537,-9,9,-65537,1001",
         {0, 0, -1, -1, 0, -9, 9, -1, 0}},
        {L"1048576,-1048576,1048576,-1048576,65536,0,1,-65536,-1000", {1048576, -1048576, 1048576, -1048576, 65536, 0, 1, -65536, -1000}},
    };
    for (const Case& c : cases) {
        const GeometryFields got = parseGeometryText(c.text);
        const int gotFields[] = {got.x, got.y, got.width, got.height, got.display,
                                 got.iconized, got.maximized, got.parentDisplay, got.scalePercent};
        const int wantFields[] = {c.want.x, c.want.y, c.want.width, c.want.height, c.want.display,
                                  c.want.iconized, c.want.maximized, c.want.parentDisplay, c.want.scalePercent};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(gotFields[i], wantFields[i]) << "\"" << String(c.text) << "\" field " << i;
    }
}

// A top-level window now at (100, 100), 400 x 300, on the left display at 100 %.
PlacementScene scene(std::vector<wxRect> displays = {LeftDisplay})
{
    PlacementScene s;
    s.clientAreas = std::move(displays);
    s.currentDisplay = 0;
    s.topLevel = true;
    s.windowRect = wxRect(100, 100, 400, 300);
    s.scalePercent = 100;
    return s;
}

TEST(GeometryPlacement, AStoredSizeOfMinusOneChangesNothing)
{
    EXPECT_FALSE(placeFromGeometry(parseGeometryText(L"10,10,-1,-1,0,0,1,-1,100"), scene()).place);
    EXPECT_FALSE(placeFromGeometry(parseGeometryText(L"10,10,-5,300"), scene()).place);
    EXPECT_FALSE(placeFromGeometry(parseGeometryText(L"10,10,300"), scene()).place);
    PlacementScene child = scene();
    child.topLevel = false;
    EXPECT_FALSE(placeFromGeometry(parseGeometryText(L"10,10,300,200"), child).place);
    EXPECT_FALSE(placeFromGeometry(parseGeometryText(L"10,10,300,200"), scene({})).place) << "no display";
}

TEST(GeometryPlacement, Table)
{
    struct Case
    {
        const char* what;
        const wchar_t* text;
        std::vector<wxRect> displays;
        int currentDisplay;
        wxRect want;
        int target;
        bool maximize;
    };
    const std::vector<wxRect> one{LeftDisplay};
    const std::vector<wxRect> two{LeftDisplay, RightDisplay};
    const Case cases[] = {
        {"inside its display", L"200,150,640,480,0,0,0,-1,100", one, 0, {200, 150, 640, 480}, 0, false},
        {"partly off the right edge", L"1700,100,400,300,0,0,0,-1,100", one, 0, {0, 0, 400, 300}, 0, false},
        {"below the work area", L"100,900,400,300,0,0,0,-1,100", one, 0, {0, 0, 400, 300}, 0, false},
        {"maximised over its rectangle", L"200,150,640,480,0,0,1,-1,100", one, 0, {200, 150, 640, 480}, 0, true},
        {"on the other display", L"2000,100,640,480,1,0,0,-1,100", two, 0, {2000, 100, 640, 480}, 1, false},
        {"display 2 of one: stays on the current", L"2000,100,640,480,2,0,0,-1,100", one, 0, {0, 0, 640, 480}, 0,
         false},
        {"display 5 of two: the current", L"2000,100,640,480,5,0,0,-1,100", two, 1, {2000, 100, 640, 480}, 1, false},
        {"a negative display: the current", L"20,10,640,480,-3,0,0,-1,100", two, 0, {20, 10, 640, 480}, 0, false},
        {"on no display now: display 0", L"20,10,640,480,7,0,0,-1,100", two, -1, {20, 10, 640, 480}, 0, false},
        {"saved at 150 %", L"30,40,600,300,0,0,0,-1,150", one, 0, {30, 40, 400, 200}, 0, false},
        {"saved at 50 %", L"30,40,300,200,0,0,0,-1,50", one, 0, {30, 40, 600, 400}, 0, false},
        {"saved at an unknown scale", L"30,40,300,200,0,0,0,-1,-7", one, 0, {30, 40, 300, 200}, 0, false},
        {"larger than the area", L"10,10,4000,3000,0,0,0,-1,100", one, 0, {0, 0, 4000, 3000}, 0, false},
    };
    for (const Case& c : cases) {
        PlacementScene s = scene(c.displays);
        s.currentDisplay = c.currentDisplay;
        const Placement p = placeFromGeometry(parseGeometryText(c.text), s);
        ASSERT_TRUE(p.place) << c.what;
        EXPECT_EQ(p.rect, c.want) << c.what << ": " << text(p.rect);
        EXPECT_EQ(p.targetDisplay, c.target) << c.what;
        EXPECT_EQ(p.maximize, c.maximize) << c.what;
    }
}

// A dialog saved centred on the main window, both on the right display; the main window now
// on the left display at (100, 100), 800 x 600; the dialog, 300 x 200, made centred on it.
PlacementScene dialogOnMovedParent()
{
    PlacementScene s = scene({LeftDisplay, RightDisplay});
    s.hasParent = true;
    s.parentRect = wxRect(100, 100, 800, 600);
    s.parentDisplay = 0;
    s.windowRect = wxRect(350, 300, 300, 200);
    return s;
}

TEST(GeometryPlacement, ADialogCentredOnItsParentFollowsItToAnotherDisplayCentred)
{
    const GeometryFields fields = parseGeometryText(L"2730,440,300,200,1,0,0,1,100");
    Placement p = placeFromGeometry(fields, dialogOnMovedParent());
    ASSERT_TRUE(p.place);
    EXPECT_EQ(p.targetDisplay, 0);
    EXPECT_EQ(p.rect, wxRect(350, 300, 300, 200)) << text(p.rect);

    // Rescaled as well: still centred with its new size.
    p = placeFromGeometry(parseGeometryText(L"2730,440,450,300,1,0,0,1,150"), dialogOnMovedParent());
    EXPECT_EQ(p.rect, wxRect(350, 300, 300, 200)) << text(p.rect);

    // Not centred now: it keeps its current position.
    PlacementScene moved = dialogOnMovedParent();
    moved.windowRect.SetPosition(wxPoint(10, 20));
    p = placeFromGeometry(fields, moved);
    EXPECT_EQ(p.targetDisplay, 0);
    EXPECT_EQ(p.rect, wxRect(10, 20, 300, 200)) << text(p.rect);
}

TEST(GeometryPlacement, AParentStillOnItsDisplayOrAWindowNotOnItsParentsDoesNotFollow)
{
    PlacementScene stayed = dialogOnMovedParent();
    stayed.parentDisplay = 1;
    stayed.parentRect = wxRect(2000, 100, 800, 600);
    Placement p = placeFromGeometry(parseGeometryText(L"2250,300,300,200,1,0,0,1,100"), stayed);
    EXPECT_EQ(p.targetDisplay, 1);
    EXPECT_EQ(p.rect, wxRect(2250, 300, 300, 200)) << text(p.rect);

    // Saved on another display than its parent's: the stored display.
    p = placeFromGeometry(parseGeometryText(L"2250,300,300,200,1,0,0,0,100"), dialogOnMovedParent());
    EXPECT_EQ(p.targetDisplay, 1);
    EXPECT_EQ(p.rect, wxRect(2250, 300, 300, 200)) << text(p.rect);

    // A parent now on no display: nothing to follow.
    PlacementScene lost = dialogOnMovedParent();
    lost.parentDisplay = -1;
    p = placeFromGeometry(parseGeometryText(L"2250,300,300,200,1,0,0,1,100"), lost);
    EXPECT_EQ(p.targetDisplay, 1);
}

TEST(GeometryPlacement, NoTextPutsAWindowOutsideEveryWorkArea)
{
    std::mt19937 random(105);
    std::uniform_int_distribution<int> field(-5000, 5000);
    std::uniform_int_distribution<int> small(-3, 4);
    for (int i = 0; i < 2000; ++i) {
        const String fieldsText = String::Format(L"%d,%d,%d,%d,%d,%d,%d,%d,%d", field(random), field(random),
                                           field(random) / 2, field(random) / 2, small(random), small(random),
                                           small(random), small(random), std::abs(field(random)) / 20);
        PlacementScene s = dialogOnMovedParent();
        s.currentDisplay = small(random);
        s.hasParent = random() % 2 == 0;
        s.parentDisplay = small(random);
        const Placement p = placeFromGeometry(parseGeometryText(fieldsText), s);
        if (!p.place)
            continue;
        ASSERT_TRUE(p.targetDisplay == 0 || p.targetDisplay == 1) << fieldsText;
        const wxRect& area = s.clientAreas[static_cast<std::size_t>(p.targetDisplay)];
        EXPECT_TRUE(area.Contains(p.rect.GetPosition())) << fieldsText << " " << text(p.rect);
        EXPECT_GE(p.rect.width, 0) << fieldsText;
        EXPECT_GE(p.rect.height, 0) << fieldsText;
    }
}

// A stored text of the largest numbers is placed without overflow (the work-area test adds
// position and size) and lands inside the work area.
TEST(GeometryPlacement, TheLargestStoredNumbersPlaceInsideTheWorkArea)
{
    for (const wchar_t* stored : {L"2147483647,2147483647,2147483647,2147483647,0,0,0,-1,100",
                                  L"2147483000,100,600,400,0,0,0,-1,100", L"100,100,2147483000,400,0,0,0,-1,1"}) {
        const Placement p = placeFromGeometry(parseGeometryText(stored), scene());
        if (!p.place)
            continue;
        EXPECT_TRUE(LeftDisplay.Contains(p.rect.GetPosition())) << String(stored).ToStdString() << " " << text(p.rect);
        EXPECT_LE(p.rect.width, kelm::stored::MaxExtent) << String(stored).ToStdString();
    }
}

TEST(GeometryText, NullWindowsAndEmptyTexts)
{
    EXPECT_EQ(geometryText(nullptr), L"");
    EXPECT_TRUE(applyGeometryText(nullptr, L"1,2,3,4"));
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"geometry"));
    EXPECT_FALSE(applyGeometryText(frame.get(), L""));
    const wxRect before = frame->GetRect();
    EXPECT_TRUE(applyGeometryText(frame.get(), L"10,10,-1,-1,0,0,0,-1,100"));
    EXPECT_EQ(frame->GetRect(), before);
}

// Xvfb has no window manager, which places top-level windows where they are asked to be.
TEST(GeometrySettingFrame, RoundTripsThroughTheSettingsStoreUnderItsKey)
{
    Owned<Frame> frame(new Frame(nullptr, L"geometry", wxSize(400, 300), wxDEFAULT_FRAME_STYLE));
    frame->SetPosition(wxPoint(120, 90));
    frame->Show();
    const wxRect saved(120, 90, 400, 300);
    ASSERT_TRUE(runEventLoopUntil([&frame, &saved] { return frame->GetRect() == saved; })) << text(frame->GetRect());

    kelm::Settings store;
    const std::shared_ptr<kelm::SettingsProperty> setting = GeometrySetting(L"GeometryFrame/geometry", frame.get());
    setting->save(store);
    ASSERT_TRUE(store.contains(L"GeometryFrame/geometry"));
    EXPECT_EQ(store.value(L"GeometryFrame/geometry", kelm::Variant()).toString(), L"120,90,400,300,0,0,0,-1,100");

    frame->SetSize(300, 250, 500, 350);
    ASSERT_TRUE(runEventLoopUntil([&frame] { return frame->GetRect() == wxRect(300, 250, 500, 350); }));
    setting->load(store);
    EXPECT_TRUE(runEventLoopUntil([&frame, &saved] { return frame->GetRect() == saved; })) << text(frame->GetRect());
}

TEST(GeometrySettingFrame, TheNormalRectangleIsTheLastSizeAndPositionSeen)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"tracked", wxPoint(40, 30), wxSize(300, 200)));
    EXPECT_EQ(normalRect(frame.get()), wxRect(0, 0, -1, -1));
    trackNormalRect(frame.get());
    trackNormalRect(frame.get());
    EXPECT_EQ(normalRect(frame.get()), wxRect(0, 0, -1, -1)) << "before any event";
    frame->Show();
    frame->SetSize(70, 60, 320, 210);
    EXPECT_TRUE(runEventLoopUntil([&frame] { return normalRect(frame.get()) == wxRect(70, 60, 320, 210); }))
        << text(normalRect(frame.get()));
    const wxFrame* const gone = frame.get();
    frame->Destroy();
    runEventLoopUntil([&frame] { return !frame; });
    EXPECT_EQ(normalRect(gone), wxRect(0, 0, -1, -1)) << "forgotten with the window";
}

TEST(GeometrySettingFrame, ADialogsSettingIsTheSameSetting)
{
    Owned<wxFrame> parent(new wxFrame(nullptr, wxID_ANY, L"parent", wxPoint(100, 100), wxSize(800, 600)));
    Owned<Dialog> dialog(new Dialog(parent.get(), L"placed"));
    dialog->SetSize(200, 120, 300, 200);
    kelm::Settings store;
    dialog->geometrySetting(L"PlacedDialog/geometry")->save(store);
    EXPECT_EQ(store.value(L"PlacedDialog/geometry", kelm::Variant()).toString(), geometryText(dialog.get()));
    EXPECT_EQ(store.value(L"PlacedDialog/geometry", kelm::Variant()).toString().AfterLast(L','), L"100");
}

} // namespace
