// The address bar and its drop-down list under a display: mouse, key and focus events are
// sent or their handlers called, and the location, the edit, menus, rows and signals are
// checked. The crumbs' places come from the bar's own layout, never from pixels.
#include "filebrowser_addressbar.h"
#include "filebrowser_addressbarlists.h"
#include "filebrowser_shellnamespace.h"
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/popups/kelm_gui_wx_scrolledmenu.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::ModelIndex;
using kelm::ShellPath;
using kelm::String;
using kelm::gui::wx::AddressBarHit;
using kelm::gui::wx::AddressBarPart;
using kelm::gui::wx::FileAddressBar;
using kelm::gui::wx::FileAddressBarDropWindow;
using kelm::gui::wx::ScrolledMenu;
using kelm::gui::wx::TransientFrame;

// The fixture puts a real bar into a shown frame and drives it mostly by calling its handlers
// directly, so an effect can be checked as soon as the call returns. Listings and the deletion of
// windows finish later, and tests wait for those by running the event loop. Positions are worked
// out from the bar's current layout, so they must be taken again after the path or the width
// changes.
class AddressBarTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        deep = documents / "projects" / "dash" / "screens";
        for (const char* name : {"alpha", "beta", "gamma"})
            fs::create_directories(deep / name);
        fs::create_directories(documents / "projects" / "other");
        frame = new wxFrame(nullptr, wxID_ANY, L"Address bar", wxPoint(140, 110), wxSize(640, 420));
        bar = new FileAddressBar(frame);
        auto* const sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 0, wxEXPAND | wxALL, 8);
        sizer->AddStretchSpacer();
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        // Clicks are placed relative to the bar's width, so the frame has to be laid out first. A
        // 640 pixel frame with margins of 8 leaves well over 500 for the bar.
        testsupport::runEventLoopUntil([this] { return frame->IsShownOnScreen() && bar->GetClientSize().x > 500; });
        bar->pathSelected.connect([this](ShellPath p) { selected.push_back(p); });
    }

    void TearDown() override
    {
        bar->Destroy();
        // Destroying a top-level window only schedules its deletion. Running the pending events
        // lets that happen before the fixture tree is taken down.
        frame->Destroy();
        testsupport::runPendingEvents();
        ShellFixture::TearDown();
    }

    // The crumbs are placed on every paint and mouse event: a motion over the icon places them.
    void show(const ShellPath& p)
    {
        bar->setPath(p);
        mouse(wxEVT_MOTION, 1);
    }

    ShellPath pathOf(const fs::path& p) const { return ShellPath::fromParsingName(text(p)); }

    // The event goes straight to the handler, halfway down the bar. leftHeld is the button state
    // the event reports: true for a press or a drag, false for a release.
    void mouse(wxEventType type, int x, bool leftHeld = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(bar);
        event.SetPosition(wxPoint(x, bar->GetClientSize().y / 2));
        event.m_leftDown = leftHeld;
        bar->onMouse(event);
    }
    void click(int x)
    {
        mouse(wxEVT_LEFT_DOWN, x, true);
        mouse(wxEVT_LEFT_UP, x);
    }
    // The reference points into the bar's present layout and must not be kept across a change of
    // path. An index out of range throws instead of reading past the end.
    const kelm::gui::wx::FileAddressBarCrumb& crumb(int i) { return bar->internals().layout.crumbs.at(i); }
    int labelX(int i) { return crumb(i).x + 2; }
    // For a crumb at 40 with text 50 wide, the label is hit at 42 and the arrow at 102, past the
    // end of the text.
    int arrowX(int i) { return crumb(i).x + crumb(i).textWidth + 12; }
    int crumbCount() { return static_cast<int>(bar->internals().layout.crumbs.size()); }
    ScrolledMenu* menu() { return bar->internals().menu.get(); }

    // ChangeValue sends no text event, so the handler is called exactly once, with the event built
    // here.
    void type(const String& typed)
    {
        kelm::gui::wx::TextEdit* const edit = bar->edit();
        edit->ChangeValue(typed);
        wxCommandEvent event(wxEVT_TEXT, edit->GetId());
        event.SetString(typed);
        edit->onText(event);
    }

    fs::path deep;
    wxFrame* frame = nullptr;
    FileAddressBar* bar = nullptr;
    std::vector<ShellPath> selected;
};

TEST_F(AddressBarTest, CrumbLabelsNavigateOnClickAndArrowsOpenMenusOnPress)
{
    show(pathOf(deep));
    EXPECT_TRUE(selected.empty()) << "setPath emits nothing";
    // Tests count crumbs from the innermost one, since the number of outer ones depends on where
    // the fixture tree lies.
    const int last = crumbCount() - 1;
    ASSERT_GE(last, 2);
    ASSERT_TRUE(crumb(last).visible && crumb(last - 1).visible);

    // A press on one label released over another does not navigate.
    mouse(wxEVT_LEFT_DOWN, labelX(last), true);
    // The press and the release have to hit the same label, so sliding off before letting go
    // cancels the click.
    mouse(wxEVT_LEFT_UP, labelX(last - 1));
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(menu(), nullptr);

    // The click has already moved the bar to "dash", which leaves one crumb fewer. That is why the
    // folder is shown again and its crumbs counted anew before the arrow is pressed.
    click(labelX(last - 1));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].getFileSystemPath(), text(deep.parent_path()));
    EXPECT_EQ(bar->path().getFileSystemPath(), text(deep.parent_path()));

    // The arrow opens its menu at the press, before any release: the folder's subfolders, sorted.
    show(pathOf(deep));
    mouse(wxEVT_LEFT_DOWN, arrowX(crumbCount() - 1), true);
    ScrolledMenu* const opened = menu();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->IsShown());
    // The open crumb is kept as an index as well as a hit with its part. The part tells a menu
    // opened from an arrow from one opened over a label.
    EXPECT_EQ(bar->internals().openIndex, crumbCount() - 1);
    EXPECT_EQ(bar->internals().openState.part, AddressBarPart::CrumbArrow);
    std::vector<std::string> names;
    for (const auto& item : opened->panel()->items())
        names.push_back(item.text.toUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    mouse(wxEVT_LEFT_UP, arrowX(crumbCount() - 1));

    // An entry selects its folder.
    opened->panel()->activate(1);
    // Entries count from zero, so activating 1 takes "beta". The earlier click on the label
    // accounts for the first of the two signals.
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1].getFileSystemPath(), text(deep / "beta"));
    // The state is reset while the closing of the menu is processed, so it can be checked only
    // after the event loop has run.
    testsupport::runPendingEvents();
    EXPECT_EQ(bar->internals().openState.part, AddressBarPart::None) << "the closed menu ends menu mode";
}

TEST_F(AddressBarTest, WithAMenuOpenTheMenuFollowsThePointer)
{
    show(pathOf(deep));
    const int last = crumbCount() - 1;
    mouse(wxEVT_LEFT_DOWN, arrowX(last - 1), true);
    mouse(wxEVT_LEFT_UP, arrowX(last - 1));
    // A guarded pointer turns null when its window is destroyed. A plain one would dangle once the
    // menu has been replaced.
    const kelm::GuardedPtr<ScrolledMenu> first(menu());
    ASSERT_TRUE(first);
    ASSERT_EQ(bar->internals().openIndex, last - 1);

    // Over the open crumb's label and arrow nothing changes.
    mouse(wxEVT_MOTION, labelX(last - 1));
    // Moving within the open crumb must keep the same window; opening it again would lose the
    // user's place in the menu.
    mouse(wxEVT_MOTION, arrowX(last - 1));
    EXPECT_EQ(menu(), first.get());
    EXPECT_EQ(bar->internals().openIndex, last - 1);

    // Over another crumb the menu moves there; the old one closes.
    mouse(wxEVT_MOTION, labelX(last - 2));
    const kelm::GuardedPtr<ScrolledMenu> second(menu());
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(bar->internals().openIndex, last - 2);
    // With a menu open, hovering over a label is enough to open that crumb's menu, though a label
    // pressed without one navigates. The state therefore names the label here and not the arrow.
    EXPECT_EQ(bar->internals().openState, (AddressBarHit{AddressBarPart::CrumbLabel, last - 2}));
    // The replaced menu is deleted later by the event loop, so the test waits for its guard to
    // clear.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&first] { return !first; })) << "the previous menu is destroyed";

    // And to the root arrow: the root's folders.
    mouse(wxEVT_MOTION, kelm::gui::wx::FileAddressBarLayout::RootX + 3);
    ASSERT_TRUE(menu());
    EXPECT_NE(menu(), second.get());
    // Index -1 stands for the root arrow, which comes before the first crumb.
    EXPECT_EQ(bar->internals().openIndex, -1);
    EXPECT_EQ(bar->internals().openState.part, AddressBarPart::RootArrow);
    EXPECT_FALSE(menu()->panel()->items().empty());
    EXPECT_TRUE(selected.empty());
    // The menu is closed here so that TearDown does not destroy the bar underneath an open one.
    menu()->closeFrame();
}

TEST_F(AddressBarTest, AMenuOfAFolderWithoutSubfoldersIsNotShown)
{
    show(pathOf(deep / "alpha"));
    mouse(wxEVT_LEFT_DOWN, arrowX(crumbCount() - 1), true);
    // The bar leaves menu mode at once when there is nothing to list. The unused menu window
    // itself goes away later, which the next line waits for.
    EXPECT_EQ(bar->internals().openState.part, AddressBarPart::None);
    EXPECT_TRUE(testsupport::runEventLoopUntil([this] { return menu() == nullptr; }));
}

TEST_F(AddressBarTest, AClickOnTheIconOrTheEmptyRestStartsEditingWithThePathSelected)
{
    struct Case
    {
        const char* what;
        bool computer;
        bool onIcon;
    };
    // The empty-rest case clicks 40 pixels from the right edge, which is right of the crumbs but
    // still left of the drop button. Computer shows what happens for a folder without a path.
    for (const Case c : {Case{"icon", false, true}, Case{"empty rest", false, false}, Case{"computer", true, true}}) {
        SCOPED_TRACE(c.what);
        bar->setPath(c.computer ? ShellPath::fromIdList(kelm::placeIdList("computer")) : pathOf(deep));
        ASSERT_TRUE(bar->path().isValid());
        ASSERT_FALSE(bar->isEditing());
        click(c.onIcon ? 5 : bar->GetClientSize().x - 40);
        ASSERT_TRUE(bar->isEditing());
        // Computer has no file-system path, so the edit starts empty instead of offering a name
        // that could not be parsed.
        const std::string expected = c.computer ? "" : deep.string();
        EXPECT_EQ(bar->edit()->value().toUtf8(), expected);
        long from = -1;
        long to = -1;
        bar->edit()->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        // With an empty edit both ends of the selection are 0, so the same two checks hold for
        // Computer.
        EXPECT_EQ(to, static_cast<long>(bar->edit()->GetLastPosition()));
        // Request numbers start at 0, so -1 means that none has been made.
        EXPECT_EQ(bar->internals().completionRequest, -1) << "putting the path in is not typing";
        bar->endEdit();
        EXPECT_FALSE(bar->isEditing());
    }
    EXPECT_TRUE(selected.empty());
}

TEST_F(AddressBarTest, TypingTheCurrentPathStartsNoRequestAndOtherTextDoes)
{
    bar->setPath(pathOf(deep));
    bar->beginEdit();
    // Typing the address already shown would just list the same folder again, so the number stays
    // at -1. The next two texts differ from it and take 0 and 1.
    type(kelm::getDisplayPathAddressBar(bar->path()));
    EXPECT_EQ(bar->internals().completionRequest, -1);
    type(text(deep) + L"/al");
    EXPECT_EQ(bar->internals().completionRequest, 0);
    // The completions arrive for the newest text only.
    type(text(deep) + L"/b");
    EXPECT_EQ(bar->internals().completionRequest, 1);
    // Three rows arrive although "/b" was typed: the model takes all subfolders of the folder
    // before the last "/", not just those that match.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return bar->internals().completionModel.rowCount() == 3; }));
    EXPECT_EQ(bar->internals().completionModel.rows().front().completionText().toUtf8(), (deep / "alpha").string());
    // A completion accepted navigates there.
    bar->onCompletionAccepted(bar->internals().completionModel.index(1, 0, ModelIndex::invalid()));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].getFileSystemPath(), text(deep / "beta"));
    EXPECT_FALSE(bar->isEditing());
}

TEST_F(AddressBarTest, CompletionsArrivingAfterTheTextAreShown)
{
    bar->setPath(pathOf(deep.parent_path()));
    bar->beginEdit();
    // Nothing listed yet when the text comes: the list opens once the folders arrive.
    type(text(deep) + L"/");
    // The rows come from another thread. The popup opens while the events they cause are
    // processed, so pending events are run before it is checked.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return bar->internals().completionModel.rowCount() == 3; }));
    testsupport::runPendingEvents();
    EXPECT_TRUE(bar->internals().completer->isPopupShown());
    // Results for a text typed before editing ended open nothing.
    type(text(deep / "alpha") + L"/");
    const int request = bar->internals().completionRequest;
    bar->endEdit();
    EXPECT_FALSE(bar->internals().completer->isPopupShown());
    fs::create_directories(deep / "alpha" / "inner");
    // The handler is called by hand with the number that was current when editing ended, as a late
    // answer would call it. The number still matches, so the bar must also look at whether it is
    // being edited.
    bar->internals().onCompletionsReady(request);
    testsupport::runPendingEvents();
    EXPECT_FALSE(bar->internals().completer->isPopupShown());
}

TEST_F(AddressBarTest, TypingAnAncestorsPathSelectsTheExistingAncestor)
{
    // Reached through the Documents place: its crumbs begin there, not at Computer.
    const ShellPath place = ShellPath::fromIdList(kelm::placeIdList("documents"));
    // From the place there are three crumbs: Documents, projects and dash. The same folder parsed
    // from text would begin with Computer and the root mount.
    const ShellPath inside = place.getChild(L"projects").getChild(L"dash");
    ASSERT_TRUE(inside.isValid());
    bar->setPath(inside);
    const int placeCrumbs = crumbCount();
    bar->beginEdit();
    type(text(documents / "projects"));
    // The temporary event lives to the end of the full expression, so it outlasts the handler.
    bar->edit()->onTextEnter(*std::make_unique<wxCommandEvent>(wxEVT_TEXT_ENTER));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], inside.getParent());
    // A path parsed from the text would also compare equal to the parent, so the equality above
    // proves little. Going from three crumbs to two, with the place still first, shows that the
    // existing ancestor was taken.
    EXPECT_EQ(crumbCount(), placeCrumbs - 1);
    EXPECT_EQ(crumb(0).path, place);
    EXPECT_FALSE(bar->isEditing());
}

TEST_F(AddressBarTest, TextsThatDoNotParseEndEditingWithoutMoving)
{
    // None of these names an existing folder: relative texts, missing folders, control characters,
    // a name of 5000 characters, server names and a long run of slashes. From "screens",
    // "/../../x" leads up to "projects" and asks for an "x" that is not there.
    for (const String& typed : {String(L"relative/folder"), text(root / "no" / "such"), text(deep) + L"/../../x",
                                String(L"\x01\x02\x1b"), String(std::wstring(5000, L'z')), String(L".."),
                                String(L"../.."), String(L"\\\\server"), String(L"//server"),
                                String(L"\\\\server\\share\\x"), text(deep) + L"\t\n\x7f",
                                String(std::wstring(30000, L'/')) + L"x"}) {
        SCOPED_TRACE(typed.toUtf8().substr(0, 40));
        bar->setPath(pathOf(deep));
        bar->beginEdit();
        type(typed);
        bar->navigateFromText();
        // Editing ends even when the text leads nowhere. The typed text is dropped and the bar
        // keeps the folder it had.
        EXPECT_FALSE(bar->isEditing());
        EXPECT_EQ(bar->path().getFileSystemPath(), text(deep));
    }
    EXPECT_TRUE(selected.empty());
}

TEST_F(AddressBarTest, FocusMovingOutsideEndsEditingWithoutNavigating)
{
    bar->setPath(pathOf(deep));
    // The second frame is owned by the first but is not inside the bar, so focus moving to it
    // counts as leaving.
    auto* const outside = new wxFrame(frame, wxID_ANY, L"Other");
    kelm::gui::wx::App& app = *kelm::gui::wx::App::instance();
    bar->beginEdit();
    type(text(deep / "alpha"));
    // Inside the bar editing goes on.
    app.focusChanged.emit(bar, bar->edit());
    // The signal carries the old focus window and then the new one. What matters is whether the
    // new one lies in the bar.
    EXPECT_TRUE(bar->isEditing());
    // Leaving the bar gives up the typed text even though it names an existing folder; navigating
    // takes Enter or an accepted completion.
    app.focusChanged.emit(bar->edit(), outside);
    EXPECT_FALSE(bar->isEditing());
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(bar->path().getFileSystemPath(), text(deep));
    outside->Destroy();
}

TEST_F(AddressBarTest, FocusChangesAreFollowedOnlyWhileEditing)
{
    bar->setPath(pathOf(deep));
    auto* const outside = new wxFrame(frame, wxID_ANY, L"Other");
    kelm::gui::wx::App& app = *kelm::gui::wx::App::instance();
    // Each way editing ends lets go of the focus signal: the edit, shown again by hand
    // afterwards, survives a focus moving elsewhere.
    struct Case
    {
        const char* what;
        std::function<void()> end;
    };
    // The cases cover giving up, losing the focus, a new path set from outside and a successful
    // navigation. Each has to drop the connection to the application's focus signal.
    const Case cases[] = {
        {"endEdit", [this] { bar->endEdit(); }},
        {"focus outside", [&] { app.focusChanged.emit(bar->edit(), outside); }},
        {"setPath", [this] { bar->setPath(pathOf(deep.parent_path())); }},
        {"typed text", [this] { type(text(deep / "beta")); bar->navigateFromText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->beginEdit();
        ASSERT_TRUE(bar->isEditing());
        c.end();
        ASSERT_FALSE(bar->isEditing());
        // A handler still connected would end editing again and hide the edit. The edit staying
        // visible after the next focus change shows that nothing is listening.
        bar->edit()->Show();
        app.focusChanged.emit(bar->edit(), outside);
        EXPECT_TRUE(bar->edit()->IsShown());
        bar->edit()->Hide();
    }
    // Beginning twice connects once: a single focus change ends the edit, and the next one
    // finds nothing listening.
    bar->beginEdit();
    // Were the handler connected a second time, ending the edit might drop just one connection,
    // and the other would hide the edit shown by hand below.
    bar->beginEdit();
    app.focusChanged.emit(bar->edit(), outside);
    EXPECT_FALSE(bar->isEditing());
    bar->edit()->Show();
    app.focusChanged.emit(bar->edit(), outside);
    EXPECT_TRUE(bar->edit()->IsShown());
    bar->edit()->Hide();
    outside->Destroy();
}

TEST_F(AddressBarTest, ChoosingAnotherVirtualFolderGoesThere)
{
    // Neither the root nor Computer nor Network has a file-system path to tell them apart.
    const ShellPath places = ShellPath::fromIdList(kelm::idListFromRecords({}));
    const ShellPath computer = ShellPath::fromIdList(kelm::placeIdList("computer"));
    const ShellPath network = ShellPath::fromIdList(kelm::networkIdList());
    ASSERT_TRUE(places.isValid() && computer.isValid() && network.isValid());
    struct Case
    {
        const char* what;
        ShellPath from, to;
    };
    // All three have an empty file-system path, so comparing paths alone would take each move for
    // staying in place, and no signal would come.
    for (const Case& c : {Case{"root to Computer", places, computer}, Case{"Computer to Network", computer, network},
                          Case{"Network to root", network, places}}) {
        SCOPED_TRACE(c.what);
        selected.clear();
        bar->setPath(c.from);
        bar->beginEdit();
        bar->navigateTo(c.to);
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0], c.to);
        EXPECT_EQ(bar->path(), c.to);
        EXPECT_FALSE(bar->isEditing());
    }
    // The same virtual folder again changes nothing.
    selected.clear();
    bar->beginEdit();
    // The last round left the bar at the root. Choosing it once more must still end editing, even
    // though no signal is sent.
    bar->navigateTo(places);
    EXPECT_TRUE(selected.empty());
    EXPECT_FALSE(bar->isEditing());
}

TEST_F(AddressBarTest, FoldersDeeperThanTheWalkAreShownAndReached)
{
    // More levels than an ancestor walk takes: the bar shows the innermost crumbs and never
    // lets the walk's failure out of a handler.
    fs::path deepest = documents / "deep";
    // The depth is 2 for Computer and the root mount, plus the components of the Documents path,
    // plus 251 for "deep" and the levels below it. That passes 255, which the ASSERT_THROW below
    // confirms before the bar is tried.
    for (int level = 0; level < 250; ++level)
        deepest /= "d";
    fs::create_directories(deepest);
    const ShellPath far = pathOf(deepest);
    ASSERT_TRUE(far.isValid());
    ASSERT_THROW(kelm::getDepth(far), kelm::ShellException) << "not deep enough to test";

    EXPECT_NO_THROW(show(far));
    ASSERT_GT(crumbCount(), 0);
    EXPECT_EQ(crumb(crumbCount() - 1).path, far) << "the innermost crumb is the folder";
    EXPECT_TRUE(crumb(crumbCount() - 1).visible);
    // Its label's parent is a crumb too, reached by a click.
    ASSERT_GE(crumbCount(), 2);
    // The crumbs next to the innermost one have to stay usable too. A click on the second to last
    // goes up one level, and the bar is then at the parent.
    click(labelX(crumbCount() - 2));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], far.getParent());

    // Typed: the text handler compares with the current path, Enter navigates.
    bar->beginEdit();
    EXPECT_NO_THROW(type(text(deepest)));
    // The text names a folder other than the current one, so it starts the bar's first request.
    // That the comparison cannot build a full address for so deep a path must not stop it.
    EXPECT_EQ(bar->internals().completionRequest, 0);
    EXPECT_NO_THROW(bar->navigateFromText());
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1].getFileSystemPath(), text(deepest));
    EXPECT_FALSE(bar->isEditing());
}

TEST_F(AddressBarTest, DestroyingTheBarWhileBothThreadsListStopsThem)
{
    // 400 subfolders keep both listings busy for a while, so the bar can be destroyed while they
    // are still running.
    for (int i = 0; i < 400; ++i)
        fs::create_directories(deep / "alpha" / ("f" + std::to_string(i)));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto* const doomed = new FileAddressBar(frame);
        doomed->setPath(pathOf(deep / "alpha"));
        // This starts the thread that fills the drop-down list. The text set below starts the one
        // for completions, and the request number shows that it was really asked.
        doomed->requestDropList();
        doomed->beginEdit();
        doomed->onTextChanged(text(deep / "alpha") + L"/f");
        ASSERT_EQ(doomed->internals().completionRequest, 0);
        // Now, or once the first results may be on their way.
        if (round > 0)
            testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(50 * round));
        // The rounds wait 0, 50 and 100 milliseconds before this point, so the bar goes away at
        // different stages of the listing. A child window is deleted at once, which means that
        // answers arriving later must not reach it.
        doomed->Destroy();
        // Whatever the threads posted before they stopped arrives now and finds nothing.
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(selected.empty());
}

TEST_F(AddressBarTest, BestSizeAndTheEditsPlace)
{
    wxClientDC dc(bar);
    // The expected height comes from the character height, so the device context must measure with
    // the font the bar's size is based on.
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    EXPECT_EQ(bar->GetBestSize(), wxSize(kelm::gui::wx::dpiScale(bar, 150), dc.GetCharHeight() + 8));
    // The edit covers the crumbs, from the root arrow to the drop button.
    const wxSize client = bar->GetClientSize();
    // With a bar 624 wide the edit is 624 - 15 - 19 = 590 wide, from 19 to 609. The last 15 pixels
    // belong to the drop button.
    EXPECT_EQ(bar->edit()->GetRect(), wxRect(19, 2, client.x - 15 - 19, client.y - 2));
}

class AddressBarDropTest : public AddressBarTest
{
protected:
    // Opens the list as a user would, by a click 5 pixels from the right edge, inside the drop
    // button. The rows come from a thread, so the helper waits for the first of them. The result
    // may be null, and callers have to check it.
    FileAddressBarDropWindow* openDropList()
    {
        click(bar->GetClientSize().x - 5);
        EXPECT_TRUE(testsupport::runEventLoopUntil([this] { return bar->internals().dropModel.rowCount() > 0; }));
        FileAddressBarDropWindow* const window = bar->internals().dropWindow.get();
        if (window != nullptr)
            testsupport::runEventLoopUntil([window] { return window->IsShownOnScreen(); });
        return window;
    }
    // Keys are passed to the hook that the open window uses to catch events meant for others. It
    // returns 1 for a key it has used up, so false means that the key goes on to its normal
    // target.
    static bool key(FileAddressBarDropWindow* window, int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(window);
        return TransientFrame::eventHook(window, event) == 1;
    }
    // Returns -1 while no row is selected, because the current cell of an empty selection says
    // nothing.
    static int selectedRow(FileAddressBarDropWindow* window)
    {
        const auto& selection = window->grid()->selection();
        return selection.isEmpty() ? -1 : selection.current().row();
    }
};

TEST_F(AddressBarDropTest, KeysMoveAndEnterBeforeAnyArrowChoosesNothing)
{
    bar->setPath(pathOf(deep));
    FileAddressBarDropWindow* const window = openDropList();
    ASSERT_NE(window, nullptr);
    const int rows = bar->internals().dropModel.rowCount();
    std::vector<ModelIndex> chosen;
    window->rowChosen.connect([&chosen](ModelIndex index) { chosen.push_back(index); });

    // Enter before any arrow key: an invalid index, which the bar ignores.
    ASSERT_TRUE(key(window, WXK_RETURN));
    // The signal is sent even without a choice, so receivers of rowChosen have to check the index.
    // The bar ignores an invalid one and stays where it is.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_FALSE(chosen[0].isValid());
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(selected.empty());

    struct Step
    {
        int code;
        int row;   // -1: the last
    };
    // The same window is shown again, still with the connection made above, so chosen goes on
    // counting over the whole test.
    bar->showDropWindow();
    window->grid()->clearSelection();
    // Up with nothing selected goes to the last row, a page is 10 rows, and moves stop at the end
    // without wrapping. With 20 rows the steps select 19, 9, 19, 19 and 18.
    for (const Step s : {Step{WXK_UP, -1}, Step{WXK_PAGEUP, rows - 11}, Step{WXK_PAGEDOWN, -1}, Step{WXK_DOWN, -1},
                         Step{WXK_UP, rows - 2}}) {
        EXPECT_TRUE(key(window, s.code));
        EXPECT_EQ(selectedRow(window), s.row < 0 ? rows - 1 : std::max(s.row, 0)) << s.code;
        EXPECT_EQ(window->currentIndex().row(), selectedRow(window));
    }
    window->grid()->clearSelection();
    // With nothing selected, Down starts at the first row as Up started at the last.
    EXPECT_TRUE(key(window, WXK_DOWN));
    EXPECT_EQ(selectedRow(window), 0);
    // Characters do nothing; Tab closes and passes the key on.
    EXPECT_TRUE(key(window, 'a'));
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(key(window, WXK_TAB));
    EXPECT_FALSE(window->IsShown());

    // Enter after an arrow chooses that row, and the bar goes there.
    bar->showDropWindow();
    window->grid()->clearSelection();
    key(window, WXK_DOWN);
    key(window, WXK_DOWN);
    // The path is read before Enter, because choosing moves the bar and may change the rows.
    const String second = bar->internals().dropModel.rowAt(1).pathForThread().getFileSystemPath();
    key(window, WXK_NUMPAD_ENTER);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].row(), 1);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(bar->path().getFileSystemPath(), second);
}

TEST_F(AddressBarDropTest, AListClosedBeforeItsRowsArriveStaysClosed)
{
    bar->setPath(pathOf(deep));
    FileAddressBarDropWindow* const window = openDropList();
    ASSERT_NE(window, nullptr);
    // Left open, it takes the height of its rows.
    ASSERT_TRUE(testsupport::runEventLoopUntil([window] { return window->GetSize().y == window->listHeight(); }));
    // The list is closed only once its size fits its rows. Until then a late resize could be
    // mistaken for the window opening again.
    window->closeFrame();
    testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_FALSE(window->IsShown());

    // Rows asked for and arriving after the list was closed do not open it again.
    bar->internals().dropModel.clear();
    // The rows were cleared just before, so a count above 0 can only come from this request. It is
    // made without a click on the button, and so must fill the model without showing the window.
    bar->requestDropList();
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return bar->internals().dropModel.rowCount() > 0; }));
    testsupport::runPendingEvents();
    EXPECT_FALSE(window->IsShown());
}

TEST_F(AddressBarDropTest, TypingWhileTheListIsOpenTypesNothing)
{
    // Real key presses through the display: the focused field elsewhere gets no character.
    auto* const field = new wxTextCtrl(frame, wxID_ANY, wxString(), wxPoint(20, 200), wxSize(200, -1));
    field->SetFocus();
    wxUIActionSimulator keys;
    // This first key proves that the display delivers key presses. Without that, the field would
    // stay empty below for the wrong reason and the test would pass.
    keys.Char('q');
    ASSERT_TRUE(testsupport::runEventLoopUntil([field] { return !field->GetValue().empty(); }))
        << "the display takes no key presses";
    field->ChangeValue(wxString());

    bar->setPath(pathOf(deep));
    FileAddressBarDropWindow* const window = openDropList();
    ASSERT_NE(window, nullptr);
    // The field takes the focus back while the list is open, so a key that the list lets through
    // would show up in it.
    field->SetFocus();
    testsupport::runPendingEvents();
    keys.Char('a');
    keys.Char('b');
    // Keys arrive in the order they are sent. Once Down has selected a row, "a" and "b" have been
    // dealt with too, and the field can be checked.
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(testsupport::runEventLoopUntil([window] { return window->currentIndex().isValid(); }));
    testsupport::runPendingEvents();
    EXPECT_TRUE(field->GetValue().empty()) << field->GetValue().ToStdString();
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->currentIndex().row(), 0);
    window->closeFrame();
}

TEST_F(AddressBarDropTest, AClickBelowTheLastRowClosesWithoutAChoice)
{
    bar->setPath(pathOf(deep / "alpha"));
    FileAddressBarDropWindow* const window = openDropList();
    ASSERT_NE(window, nullptr);
    // Three rows leave room below them.
    kelm::gui::wx::FileAddressBarItems three;
    // The rows are owned by the model, so new items are built from the ids of its first three rows
    // before the model is given the short list.
    for (int row = 0; row < 3; ++row)
        three.push_back(std::make_unique<kelm::gui::wx::FileAddressBarItem>(
            bar->internals().dropModel.rowAt(row).pidl()));
    bar->internals().dropModel.replaceRows(three);
    bar->showDropWindow();
    std::vector<ModelIndex> chosen;
    window->rowChosen.connect([&chosen](ModelIndex index) { chosen.push_back(index); });
    // The window is sized for its rows; make room below them.
    window->SetSize(window->GetSize().x, window->GetSize().y + 60);
    testsupport::runPendingEvents();
    // Depending on the grid, the rows lie in a separate viewport or in the grid itself. The event
    // has to come from the window whose coordinates are used.
    wxWindow* const view = window->grid()->viewport() != nullptr ? static_cast<wxWindow*>(window->grid()->viewport())
                                                                 : window->grid();
    const auto release = [&](int y) {
        wxMouseEvent event(wxEVT_LEFT_UP);
        event.SetEventObject(view);
        event.SetPosition(wxPoint(20, y));
        return TransientFrame::eventHook(window, event);
    };
    // Three pixels above the bottom edge falls into the 60 added below the rows. Such a release
    // closes the list without sending rowChosen, unlike Enter with no row selected.
    release(view->GetClientSize().y - 3);
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(selected.empty());

    // A release over a row chooses it.
    bar->showDropWindow();
    // Showing the window fits it to its rows again, so the extra height has to be added a second
    // time.
    window->SetSize(window->GetSize().x, window->GetSize().y + 60);
    testsupport::runPendingEvents();
    const int rowHeight = window->grid()->GetCharHeight() + 8;
    // Half a row down is the middle of the first row: with characters 16 high, a row is 24 and the
    // release lands at 12.
    release(rowHeight / 2);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].row(), 0);
    EXPECT_EQ(selected.size(), 1u);
}

TEST_F(AddressBarDropTest, HeightFollowsTheRowsUpToTwelve)
{
    bar->setPath(pathOf(deep));
    bar->showDropWindow();
    FileAddressBarDropWindow* const window = bar->internals().dropWindow.get();
    ASSERT_NE(window, nullptr);
    const int rowHeight = window->grid()->GetCharHeight() + 8;
    kelm::gui::wx::FileAddressBarItems items;
    // An empty list keeps the height of one row plus 4 for the border, so the window never shrinks
    // to nothing.
    EXPECT_EQ(window->listHeight(), rowHeight + 4) << "empty";
    for (int i = 0; i < 20; ++i) {
        fs::create_directories(deep / "alpha" / ("f" + std::to_string(i)));
    }
    // The listing is called directly on this thread, which gives a known number of rows without
    // waiting for an answer.
    kelm::gui::wx::FileAddressBarThread::listFolder(pathOf(deep / "alpha").getIdList(), items, {});
    ASSERT_EQ(items.size(), 20u);
    bar->internals().dropModel.replaceRows(items);
    // Twenty rows are cut to twelve and the rest is reached by scrolling. With rows of 24 the list
    // is 12 * 24 + 4 = 292 high.
    EXPECT_EQ(window->listHeight(), 12 * rowHeight + 4);
    window->closeFrame();
}

TEST_F(AddressBarDropTest, ModelsSkipFoldersGoneAndFindRowsByText)
{
    const fs::path folder = documents / "lists";
    for (const char* name : {"Kept", "gone", "other"})
        fs::create_directories(folder / name);
    kelm::gui::wx::FileAddressBarItems items;
    kelm::gui::wx::FileAddressBarThread::listFolder(pathOf(folder).getIdList(), items, {});
    ASSERT_EQ(items.size(), 3u);
    // The folder disappears after it was listed but before the models get the items, as can happen
    // while a result is on its way from the thread.
    fs::remove(folder / "gone");

    kelm::gui::wx::FileAddressBarDropModel drop;
    kelm::gui::wx::FileAddressBarCompletionModel completion;
    int inserted = 0;
    int resets = 0;
    // Both ends of the range are included, so rows 0 to 1 count as 2.
    drop.rowsInserted.connect([&inserted](ModelIndex, int first, int last) { inserted += last - first + 1; });
    // A change naming no cells means that the whole model changed. The comparison adds 1 for such
    // a signal and 0 for others.
    drop.changed.connect([&resets](const kelm::ModelSelection& cells, const kelm::Model*) { resets += cells.isEmpty(); });
    drop.replaceRows(items);
    // Both models are filled from the same items, so the first call must leave them intact for the
    // second.
    completion.replaceRows(items);
    ASSERT_EQ(drop.rowCount(), 2) << "a folder gone before its row was made is left out";
    ASSERT_EQ(completion.rowCount(), 2);
    EXPECT_EQ(inserted, 2);
    EXPECT_GE(resets, 1);

    namespace Role = kelm::ValueRole;
    for (int row = 0; row < 2; ++row) {
        const ModelIndex d = drop.index(row, 0, ModelIndex::invalid());
        const ModelIndex c = completion.index(row, 0, ModelIndex::invalid());
        const ShellPath path = drop.rowAt(row).pathForThread();
        // The drop-down list shows the address-bar name, which virtual folders have as well.
        // Completions show the file-system path, because that is what the user types.
        EXPECT_EQ(drop.displayText(d, Role::DisplayText), path.getAddressBarName());
        EXPECT_EQ(drop.displayText(d, Role::EditText), path.getAddressBarName());
        EXPECT_EQ(completion.displayText(c, Role::DisplayText), path.getFileSystemPath());
        EXPECT_TRUE(drop.displayText(d, Role::IdText).empty());
        EXPECT_TRUE(completion.displayText(c, Role::IdText).empty());
    }
    // Row 5 of a model with two rows gives an empty text, so a stale index does no harm.
    EXPECT_TRUE(drop.displayText(drop.index(5, 0, ModelIndex::invalid()), Role::DisplayText).empty());

    // By text, exactly or ignoring case.
    const String kept = text(folder / "Kept");
    // The expected row is asked from the model, so the check does not depend on the order of the
    // listing.
    EXPECT_EQ(completion.find(kept, Role::DisplayText, true).row(),
              completion.rowAt(0).completionText() == kept ? 0 : 1);
    String lower = kept;
    lower.MakeLower();
    // The folder's name has a capital letter, so the lowered text can be found only when case is
    // ignored.
    EXPECT_FALSE(completion.find(lower, Role::DisplayText, true).isValid());
    EXPECT_TRUE(completion.find(lower, Role::DisplayText, false).isValid());
    EXPECT_FALSE(completion.find(text(folder / "gone"), Role::DisplayText, false).isValid());

    // A newer list replaces the rows, none kept from before.
    kelm::gui::wx::FileAddressBarItems none;
    const int resetsBefore = resets;
    drop.replaceRows(none);
    // Replacing the rows with none still has to announce a change, or the grid would go on showing
    // rows that no longer exist.
    EXPECT_EQ(drop.rowCount(), 0);
    EXPECT_EQ(inserted, 2) << "no rows, no insertion";
    EXPECT_GT(resets, resetsBefore) << "the grid hears of the change";
}

TEST_F(AddressBarDropTest, Screenshots)
{
    frame->SetSize(360, 420);
    frame->Layout();
    // The crumbs are placed anew after the frame became narrower. The innermost ones get the room
    // first, so it is the outermost crumb that disappears.
    show(pathOf(deep / "alpha"));
    ASSERT_FALSE(crumb(0).visible) << "the outermost crumbs are hidden in a narrow bar";
    mouse(wxEVT_MOTION, labelX(crumbCount() - 2));
    testsupport::showAndSaveScreenshot(frame, "addressbar");
    frame->SetSize(640, 420);
    frame->Layout();
    bar->setPath(pathOf(deep));
    FileAddressBarDropWindow* const window = openDropList();
    ASSERT_NE(window, nullptr);
    // Down is pressed twice so that the picture shows the highlight on the second row, with
    // ordinary rows on both sides of it.
    key(window, WXK_DOWN);
    key(window, WXK_DOWN);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame, "addressbar-dropdown");
    window->closeFrame();
}

} // namespace
