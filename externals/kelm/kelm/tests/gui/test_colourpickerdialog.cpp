#include "gui/colours/kelm_gui_wx_colourpickerdialog.h"

#include "gui/colours/kelm_gui_colourmodels.h"
#include "gui/colours/kelm_gui_colourpickerlogic.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "model/kelm_modelselection.h"

#include "test_drawnimage.h"
#include "test_gui_buttonsupport.h"
#include "test_colourchoice.h"
#include "test_gui_colours.h"
#include "test_modalanswer.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::String;
using kelm::gui::wx::ColourModelGroupRecent;
using kelm::gui::wx::ColourPickerDialog;
using kelm::gui::wx::invalidColourSource;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::staticColourGroup;

using testgui::named;
using testgui::fixed;

namespace {

// The tabs in the order the dialog builds them.
constexpr int RecentTab = 0;
constexpr int SystemTab = 1;
constexpr int NamedTab = 2;
constexpr int PreferencesTab = 3;

wxKeyEvent keyEvent(int code)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    return event;
}

class ColourPickerDialogTest : public testgui::SystemColourTest
{
protected:
    ColourPickerDialogTest()
        : frame(new wxFrame(nullptr, wxID_ANY, L"Colours", wxPoint(160, 140), wxSize(300, 200)))
        , dialog(new ColourPickerDialog(frame, L"Pick"))
    {
        ColourModelGroupRecent::clear();
    }
    ~ColourPickerDialogTest() override
    {
        if (dialog)
            dialog->Destroy();
        frame->Destroy();
        testsupport::runPendingEvents();
        ColourModelGroupRecent::clear();
    }

    // The row of a colour in a tab's grid, in the grid's (sorted) terms.
    int gridRowOf(int tab, const SmartColour& colour)
    {
        const ModelIndex source = dialog->tabModel(tab)->indexOf(colour);
        return dialog->tabGrid(tab)->mapFromRoot(source).row();
    }

    ModelIndex selectedRoot(int tab)
    {
        const ModelSelection& selection = dialog->tabGrid(tab)->rootSelection();
        return selection.isEmpty() ? ModelIndex::invalid() : selection.at(0);
    }

    wxFrame* frame;
    wxWeakRef<ColourPickerDialog> dialog;
};

TEST_F(ColourPickerDialogTest, HasOneTabPerGroupSortedByName)
{
    ASSERT_EQ(dialog->tabCount(), 4);
    const char* titles[] = {"Recent", "System", "Named", "Preferences"};
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ(dialog->tabs()->pageInfo(dialog->tabs()->page(tab)).title.ToStdString(), titles[tab]);
    // Each grid shows its group sorted by name.
    kelm::gui::wx::ModelGridAuto* grid = dialog->tabGrid(NamedTab);
    ASSERT_EQ(grid->rowAxis().count(), 146);
    for (int row = 1; row < 146; ++row)
        EXPECT_LE(grid->cellText(row - 1, 0).CmpNoCase(grid->cellText(row, 0)), 0) << row;
    EXPECT_EQ(dialog->colour().source(), invalidColourSource());
}

TEST_F(ColourPickerDialogTest, SetColourBringsForwardTheFirstTabListingItThatIsNotRecent)
{
    ColourModelGroupRecent::add(fixed(1, 2, 3));
    ColourModelGroupRecent::add(named(L"Gold"));
    // The dialog's Recent tab lists what the list held when it was built.
    dialog->Destroy();
    dialog = new ColourPickerDialog(frame, L"Pick");
    ASSERT_EQ(dialog->tabModel(RecentTab)->rowCount(ModelIndex::invalid()), 2);
    dialog->tabs()->setCurrentIndex(SystemTab);

    // Only among the recent colours: the current tab stays.
    dialog->setColour(fixed(1, 2, 3));
    EXPECT_EQ(dialog->tabs()->currentIndex(), SystemTab);
    EXPECT_EQ(dialog->colour(), fixed(1, 2, 3));

    // Recent comes first but a named colour brings Named forward, with its row current.
    dialog->setColour(named(L"Gold"));
    EXPECT_EQ(dialog->tabs()->currentIndex(), NamedTab);
    EXPECT_EQ(selectedRoot(NamedTab), dialog->tabModel(NamedTab)->indexOf(named(L"Gold")));
    EXPECT_EQ(dialog->colour(), named(L"Gold"));

    // A system colour is found in the System tab.
    dialog->setColour(SmartColour(15));
    EXPECT_EQ(dialog->tabs()->currentIndex(), SystemTab);
    EXPECT_EQ(dialog->colour(), SmartColour(15));
}

TEST_F(ColourPickerDialogTest, LeftAndRightMoveBetweenTabsWithinBounds)
{
    struct Case
    {
        int from;
        int key;
        int want;
    } cases[] = {
        {RecentTab, WXK_LEFT, RecentTab},           {PreferencesTab, WXK_RIGHT, PreferencesTab},
        {NamedTab, WXK_LEFT, SystemTab},            {NamedTab, WXK_NUMPAD_RIGHT, PreferencesTab},
        {SystemTab, WXK_NUMPAD_LEFT, RecentTab},    {RecentTab, WXK_RIGHT, SystemTab},
    };
    for (const Case& c : cases) {
        dialog->tabs()->setCurrentIndex(c.from);
        wxKeyEvent key = keyEvent(c.key);
        dialog->onTabGridKey(c.from, key);
        EXPECT_EQ(dialog->tabs()->currentIndex(), c.want) << c.from << " key " << c.key;
        EXPECT_FALSE(dialog->hasEnded());
    }
    // Other keys go on to the grid.
    wxKeyEvent other = keyEvent('G');
    dialog->onTabGridKey(NamedTab, other);
    EXPECT_TRUE(other.GetSkipped());
}

TEST_F(ColourPickerDialogTest, TabKeysArriveThroughTheGridsOwnKeyWindow)
{
    // Dispatched as the toolkit does, so the grid's own key handling does not take them first.
    dialog->tabs()->setCurrentIndex(SystemTab);
    wxWindow* keys = dialog->tabGrid(SystemTab)->viewport();
    wxKeyEvent right = keyEvent(WXK_RIGHT);
    right.SetEventObject(keys);
    keys->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(dialog->tabs()->currentIndex(), NamedTab);
    wxKeyEvent enter = keyEvent(WXK_RETURN);
    enter.SetEventObject(keys);
    dialog->tabGrid(NamedTab)->viewport()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_TRUE(dialog->hasEnded());
}

TEST_F(ColourPickerDialogTest, EnterAndDoubleClickInATabCloseWithOk)
{
    for (int key : {WXK_RETURN, WXK_NUMPAD_ENTER}) {
        auto* fresh = new ColourPickerDialog(frame, L"Pick");
        wxKeyEvent enter = keyEvent(key);
        fresh->onTabGridKey(RecentTab, enter);
        EXPECT_TRUE(fresh->hasEnded()) << key;
        EXPECT_EQ(fresh->GetReturnCode(), 5100) << key;
        fresh->Destroy();
    }
    dialog->tabGrid(NamedTab)->cellDoubleClicked.emit(ModelIndex(0, 0));
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), 5100);
}

TEST_F(ColourPickerDialogTest, ButtonsThatCloseWithOkAndTheColourTheyLeave)
{
    SmartColour callers = named(L"Red");
    callers.setDefaultSource(staticColourGroup().at(staticColourGroup().indexOfName(L"Blue")));
    struct Case
    {
        const char* what;
        void (ColourPickerDialog::*press)();
        SmartColour want;
    } cases[] = {
        {"Unset", &ColourPickerDialog::onUnset, SmartColour()},
        {"Reset to Default", &ColourPickerDialog::onResetToDefault, named(L"Blue")},
    };
    for (const Case& c : cases) {
        auto* fresh = new ColourPickerDialog(frame, L"Pick");
        fresh->setColour(callers);
        (fresh->*c.press)();
        EXPECT_TRUE(fresh->hasEnded()) << c.what;
        EXPECT_EQ(fresh->GetReturnCode(), 5100) << c.what;
        EXPECT_EQ(fresh->colour(), c.want) << c.what;
        fresh->Destroy();
    }
}

TEST_F(ColourPickerDialogTest, CustomTakesTheSystemDialogsBytesOnlyWhenConfirmed)
{
    dialog->setColour(named(L"Gold"));
    Rgba preset{};
    {
        const testgui::ModalAnswer cancel([&](wxDialog& shown) {
            preset = kelm::gui::wx::colourToRgba(dynamic_cast<wxColourDialog&>(shown).GetColourData().GetColour());
            return wxID_CANCEL;
        });
        dialog->onCustom();
        EXPECT_EQ(cancel.calls(), 1);
    }
    EXPECT_EQ(preset, (Rgba{0xFF, 0xD7, 0x00, 0xFF}));
    EXPECT_FALSE(dialog->hasEnded());
    EXPECT_EQ(dialog->colour(), named(L"Gold"));

    const testgui::ModalAnswer ok([](wxDialog& shown) {
        testgui::chooseInColourDialog(dynamic_cast<wxColourDialog&>(shown), wxColour(10, 20, 30, 200));
        return wxID_OK;
    });
    dialog->onCustom();
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), 5100);
    EXPECT_EQ(dialog->colour().source(), nullptr);
    EXPECT_EQ(dialog->colour().colour(), (Rgba{10, 20, 30, 200}));
}

TEST_F(ColourPickerDialogTest, SwatchesTakeTheirColourAndKeepTheCallersDefault)
{
    const SmartColour callers(*staticColourGroup().findSource(L"Red"));   // Red is also its default
    dialog->setColour(callers);
    const kelm::gui::wx::ColourSwatchModel& swatches = *dialog->swatchModel();
    const ModelIndex first(0, 0);
    const SmartColour black = swatches.colourAt(first);

    dialog->onSwatchClicked(first);
    EXPECT_EQ(dialog->colour(), black);
    EXPECT_EQ(dialog->tabs()->currentIndex(), NamedTab);   // the swatch is a named colour
    EXPECT_EQ(selectedRoot(NamedTab), dialog->tabModel(NamedTab)->indexOf(black));
    EXPECT_FALSE(dialog->hasEnded());

    // A cell past the end holds no colour and changes nothing.
    dialog->onSwatchDoubleClicked(ModelIndex(9, 15));
    EXPECT_EQ(dialog->colour(), black);
    EXPECT_FALSE(dialog->hasEnded());

    const ModelIndex last(9, 1);
    dialog->onSwatchDoubleClicked(last);
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), 5100);
    EXPECT_EQ(dialog->colour(), swatches.colourAt(last));
    // Reset to Default still goes back to the caller's default, not to a swatch.
    dialog->onResetToDefault();
    EXPECT_EQ(dialog->colour(), callers);
}

TEST_F(ColourPickerDialogTest, SelectingARowTakesItsColourButNotItsDefault)
{
    dialog->setColour(fixed(1, 2, 3));
    dialog->tabs()->setCurrentIndex(NamedTab);
    kelm::gui::wx::ModelGridAuto* grid = dialog->tabGrid(NamedTab);
    const int row = gridRowOf(NamedTab, named(L"Gold"));
    grid->setSelection(ModelSelection(grid->indexOf(row, 0)));
    EXPECT_EQ(dialog->colour(), named(L"Gold"));
    EXPECT_EQ(dialog->colour().defaultSource(), nullptr);
    EXPECT_EQ(dialog->colour().defaultValue(), (Rgba{1, 2, 3, 255}));

    // Another tab brings its own selected colour with it; one without a selection leaves it.
    dialog->tabs()->setCurrentIndex(SystemTab);
    EXPECT_EQ(dialog->colour(), named(L"Gold"));
    kelm::gui::wx::ModelGridAuto* system = dialog->tabGrid(SystemTab);
    system->setSelection(ModelSelection(system->indexOf(gridRowOf(SystemTab, SmartColour(0)), 0)));
    dialog->tabs()->setCurrentIndex(NamedTab);
    EXPECT_EQ(dialog->colour(), named(L"Gold"));
    dialog->tabs()->setCurrentIndex(SystemTab);
    EXPECT_EQ(dialog->colour(), SmartColour(0));
}

TEST_F(ColourPickerDialogTest, APageChangeFocusesTheNewGridOnlyOnceThePostedSignalRuns)
{
    dialog->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    dialog->swatchGrid()->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return dialog->swatchGrid()->HasFocus(); }));

    dialog->tabs()->setCurrentIndex(PreferencesTab);
    EXPECT_FALSE(dialog->tabGrid(PreferencesTab)->HasFocus());
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return dialog->tabGrid(PreferencesTab)->HasFocus(); }));
}

TEST_F(ColourPickerDialogTest, ADialogGoneBeforeItsPostedFocusIsNotReached)
{
    auto* doomed = new ColourPickerDialog(frame, L"Pick");
    doomed->tabs()->setCurrentIndex(NamedTab);   // posts the focus
    delete doomed;
    testsupport::runPendingEvents();   // the posted signal finds nothing
    SUCCEED();
}

TEST_F(ColourPickerDialogTest, Screenshot)
{
    // Real desktop colours for the picture a person looks at.
    const testgui::ScopedDesktopColours colours(false);
    ColourModelGroupRecent::add(named(L"Gold"));
    ColourModelGroupRecent::add(named(L"SteelBlue"));
    auto* shown = new ColourPickerDialog(frame, L"Pick Colour");
    const wxWeakRef<ColourPickerDialog> alive(shown);
    shown->setColour(named(L"Gold"));
    shown->SetPosition(wxPoint(200, 120));
    EXPECT_EQ(shown->tabs()->currentIndex(), NamedTab);
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(shown, "colourpickerdialog").empty());
    if (alive)
        shown->Destroy();
}

TEST(ColourTabMatch, FirstListingTabOtherThanRecent)
{
    ColourModelGroupRecent::clear();
    ColourModelGroupRecent::add(named(L"Gold"));
    ColourModelGroupRecent::add(fixed(7, 7, 7));
    std::vector<kelm::gui::wx::ColourModelGroupModelPtr> tabs;
    kelm::gui::wx::buildColourGroupModels(tabs);
    struct Case
    {
        const char* what;
        SmartColour colour;
        int tab;
    } cases[] = {
        {"only recent", fixed(7, 7, 7), -1},
        {"recent and named", named(L"Gold"), NamedTab},
        {"system", SmartColour(3), SystemTab},
        {"nowhere", fixed(8, 8, 8), -1},
        {"unset", SmartColour(), -1},
    };
    for (const Case& c : cases) {
        const kelm::gui::wx::ColourTabMatch match = kelm::gui::wx::findColourTab(tabs, c.colour);
        EXPECT_EQ(match.tab, c.tab) << c.what;
        EXPECT_EQ(match.row.isValid(), c.tab >= 0) << c.what;
    }
    ColourModelGroupRecent::clear();
}

} // namespace

namespace {

TEST_F(ColourPickerDialogTest, TheSwatchGridDrawsEveryNamedColourAndNoEmptyCell)
{
    dialog->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    kelm::gui::wx::ModelGridAuto* grid = dialog->swatchGrid();
    const kelm::gui::wx::ColourSwatchModel& swatches = *dialog->swatchModel();
    ASSERT_EQ(grid->rowAxis().count(), 10);
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 16; ++column)
            EXPECT_EQ(grid->cellText(row, column), L"") << row << ", " << column;

    testsupport::runPendingEvents();
    const wxImage image = testgui::drawnImage(grid->viewport());
    ASSERT_TRUE(image.IsOk());
    const auto drawn = [&](int row, int column) {
        const wxRect cell = grid->cellRectInView(row, column);
        const wxPoint at(cell.x + cell.width / 2, cell.y + cell.height / 2);
        if (!wxRect(image.GetSize()).Contains(at))
            return wxColour();
        return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
    };
    const auto bytes = [&](int row, int column) {
        const Rgba c = swatches.colourAt(ModelIndex(row, column)).colour();
        return wxColour(c.red, c.green, c.blue);
    };
    const wxColour empty = grid->backgroundColour();
    struct Case
    {
        int row;
        int column;
        bool swatch;
    } cases[] = {{0, 0, true}, {0, 15, true}, {5, 7, true}, {9, 0, true}, {9, 1, true}, {9, 2, false}, {9, 15, false}};
    for (const Case& c : cases) {
        const wxColour want = c.swatch ? bytes(c.row, c.column) : wxColour(empty.Red(), empty.Green(), empty.Blue());
        EXPECT_EQ(drawn(c.row, c.column).GetAsString(wxC2S_HTML_SYNTAX), want.GetAsString(wxC2S_HTML_SYNTAX))
            << c.row << ", " << c.column;
    }
    EXPECT_EQ(bytes(0, 0), *wxBLACK);
}

TEST_F(ColourPickerDialogTest, AColourWhoseSourceGoesWhileShownKeepsItsBytes)
{
    auto preference = std::make_unique<kelm::gui::wx::ColourSourcePreference>(named(L"Red").source(), L"Accent");
    ColourModelGroupRecent::add(SmartColour(*preference));
    dialog->Destroy();
    dialog = new ColourPickerDialog(frame, L"Pick");
    dialog->setColour(SmartColour(*preference));   // only among the recent ones
    dialog->tabs()->setCurrentIndex(RecentTab);
    kelm::gui::wx::ModelGridAuto* recent = dialog->tabGrid(RecentTab);
    recent->setSelection(ModelSelection(recent->indexOf(0, 0)));
    dialog->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(recent->cellText(0, 0), L"Accent");

    preference.reset();
    EXPECT_EQ(dialog->colour().source(), nullptr);
    EXPECT_EQ(dialog->colour().colour(), (Rgba{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(dialog->tabModel(RecentTab)->colourAt(ModelIndex(0, 0)).source(), nullptr);
    recent->Refresh();
    testsupport::runPendingEvents();
    EXPECT_TRUE(testgui::drawnImage(recent->viewport()).IsOk());
    // Choosing the row again takes what is left of it.
    recent->setSelection(ModelSelection());
    recent->setSelection(ModelSelection(recent->indexOf(0, 0)));
    EXPECT_EQ(dialog->colour(), fixed(0xFF, 0, 0));
}

TEST_F(ColourPickerDialogTest, ADialogGoneWithItsPageChangesPendingIsNotReached)
{
    // Several page changes post several focus requests; the dialog goes the usual way.
    auto* doomed = new ColourPickerDialog(frame, L"Pick");
    doomed->Show();
    for (int tab : {SystemTab, NamedTab, PreferencesTab, RecentTab})
        doomed->tabs()->setCurrentIndex(tab);
    const wxWeakRef<ColourPickerDialog> alive(doomed);
    doomed->Destroy();
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !alive; }));
    testsupport::runPendingEvents();
}

} // namespace
