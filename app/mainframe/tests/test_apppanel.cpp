// The panel base: its sizes, the setup it follows through the frame's setupChanged, its
// title against the docked window's caption, renaming, its properties in the workspace
// layout, printing, the context menu and the defaults of its hooks.
#include "panel/mainframe_apppanel.h"

#include "panel/mainframe_panelframe.h"
#include "panel/mainframe_workspacesetupstack.h"
#include "support/mainframe_panelsupport.h"

#include "testsupport_eventloop.h"

#include "model/setup_setupmodel.h"

#include "docked/docking_caption.h"
#include "docked/docking_dockedwindowpanel.h"
#include "windows/docking_windowinfo.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_propertymodel.h"
#include "xml/kelm_archivexmldoc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/cmndata.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

using kelm::String;
using paneltest::DockFrame;
using paneltest::RecordingPanel;
using paneltest::ScopedFrameHooks;
using paneltest::ScopedMenuPresenter;
using paneltest::ScopedModalPresenter;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

using InfoPtr = kelm::RCPtr<docking::DockedWindowInfo>;
// Inside a test, Setup alone names the test framework's misspelling guard.
using SetupPtr = std::shared_ptr<::Setup>;

// Each call makes a distinct object, so tests can tell by pointer which setup a panel holds.
SetupPtr newSetup()
{
    return std::make_shared<SetupModel>();
}

// Every title the panel announces.
class TitleRecorder
{
public:
    // The slot captures this and is never disconnected, so a recorder must stay where it was built
    // and outlive the last title change.
    explicit TitleRecorder(AppPanel& panel)
    {
        panel.titleChanged.connect([this](const String& title) { titles.push_back(title.ToStdWstring()); });
    }
    std::vector<std::wstring> titles;
};

class PanelTest : public testing::Test
{
protected:
    // Panels built with this frame as parent belong to it and go with it, so the tests need not
    // delete them.
    ~PanelTest() override { m_frame->Destroy(); }

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, L"panels");
};

// The panel's own descriptor in its docked window.
InfoPtr infoOf(docking::DockedWindow& docked, wxWindow* panel)
{
    // Gives access to the title stored per window, which the tests compare with the caption on
    // screen.
    return docked.findWindowInfo(panel);
}

// Searches depth first: a child is tested before its own descendants, and its whole subtree before
// its next sibling. The root itself is not tested, and the result is null when nothing matches.
template <class Window>
Window* findChild(wxWindow* root)
{
    for (wxWindow* child : root->GetChildren()) {
        if (auto* found = dynamic_cast<Window*>(child))
            return found;
        if (Window* deeper = findChild<Window>(child))
            return deeper;
    }
    return nullptr;
}

// The XML of the element "panel" holding what serializeProperties wrote.
std::string savedProperties(AppPanel& panel)
{
    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    saving.beginElement(L"panel");
    panel.serializeProperties(saving);
    saving.endElement();
    std::string text;
    saving.toUtf8(text);
    // Without line breaks, neighbouring elements can be matched as one string. The cut that
    // follows drops the XML declaration; if the element were absent, substr would throw.
    std::erase(text, '\n');
    return text.substr(text.find("<panel"));
}

void loadProperties(AppPanel& panel, const std::string& xml)
{
    // The saved text was cut at the panel element, so the declaration is put back before parsing.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + xml;
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    // A failed ASSERT returns from this helper only; the calling test runs on and is marked as
    // failed.
    ASSERT_TRUE(loading.beginElement(L"panel"));
    // The same method serves saving and loading; the archive's mode decides the direction.
    panel.serializeProperties(loading);
    loading.endElement();
}

// A panel whose subclass offers no properties.
class BarePanel : public AppPanel
{
public:
    using AppPanel::AppPanel;
    // Leaves the model empty, which lets a test see what saving does when there is nothing to
    // write.
    void addProperties(kelm::PropertyModel& /*model*/) override {}
};

} // namespace

TEST_F(PanelTest, ANewPanelsSizesNameAndEmptyState)
{
    auto* panel = new AppPanel(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               kelm::gui::wx::Panel::DefaultStyle, L"channelsTab");
    EXPECT_EQ(panel->GetName(), L"channelsTab");
    EXPECT_EQ(panel->GetMinSize(), wxSize(10, 10));
    EXPECT_EQ(panel->GetBestSize(), wxSize(200, 200));
    EXPECT_TRUE(panel->AcceptsFocus());
    EXPECT_TRUE(panel->title().empty());
    EXPECT_FALSE(panel->setup());
    EXPECT_EQ(panel->delegate(), nullptr);

    panel->setBestSize(wxSize(320, 90));
    // wxWidgets caches the best size, so the cache is dropped before asking again.
    panel->InvalidateBestSize();
    EXPECT_EQ(panel->GetBestSize(), wxSize(320, 90));
    // A negative width hands the best size back to the toolkit.
    panel->setBestSize(wxSize(-1, 90));
    panel->InvalidateBestSize();
    EXPECT_NE(panel->GetBestSize(), wxSize(-1, 90));
    // The toolkit's own answer depends on the platform, so the test only rules out the stored pair
    // and a negative width.
    EXPECT_GE(panel->GetBestSize().x, 0);
}

TEST_F(PanelTest, DestructionEmitsClosingWithThePanel)
{
    auto* panel = new AppPanel(m_frame);
    std::vector<AppPanel*> closed;
    panel->closing.connect([&closed](AppPanel* gone) { closed.push_back(gone); });
    // The address is kept for comparison alone; the panel is gone when it is used.
    AppPanel* const address = panel;
    // A child window is deleted inside Destroy rather than queued as a frame is, so the signal
    // must have arrived by the next line.
    panel->Destroy();
    EXPECT_THAT(closed, ElementsAre(address));
}

TEST_F(PanelTest, SetupChangedReachesEveryLivePanelAndSkipsADestroyedOne)
{
    kelm::Signal<SetupPtr> setupChanged;
    PanelFrameHooks hooks;
    hooks.setupChanged = &setupChanged;
    auto* outside = new RecordingPanel(m_frame);   // built before the frame's hooks
    // Held by pointer so that the hooks can be withdrawn in the middle of the test.
    std::unique_ptr<ScopedFrameHooks> scope = std::make_unique<ScopedFrameHooks>(hooks);
    auto* first = new RecordingPanel(m_frame);
    auto* second = new RecordingPanel(m_frame);
    auto* doomed = new RecordingPanel(m_frame);

    const SetupPtr setup = newSetup();
    setupChanged.emit(setup);
    EXPECT_EQ(first->setup(), setup);
    EXPECT_EQ(second->setup(), setup);
    EXPECT_EQ(doomed->setup(), setup);
    EXPECT_FALSE(outside->setup()) << "a panel made without a frame follows nothing";

    // Gone while the signal still lives: the next emission must pass over it and reach the others.
    doomed->Destroy();
    const SetupPtr next = newSetup();
    setupChanged.emit(next);
    setupChanged.emit(SetupPtr());
    // Three emissions so far: the first setup, the next one and the empty one.
    EXPECT_EQ(first->setupCalls, 3);
    EXPECT_EQ(second->setupCalls, 3);
    EXPECT_FALSE(first->setup()) << "no setup is handed on too";
    EXPECT_EQ(outside->setupCalls, 0);

    // The connection is the panel's own: it outlives the hooks that made it.
    scope.reset();
    setupChanged.emit(next);
    EXPECT_EQ(first->setup(), next);
}

TEST(PanelTitle, AnUnsetTitleIsTheCaptionAndIsKept)
{
    DockFrame dock;
    auto* panel = new AppPanel(dock.dockPanel);
    // Connected before docking, so an announcement made while the caption is taken over would be
    // heard.
    TitleRecorder heard(*panel);
    auto docked = dock.dock(panel, L"Channels");
    // Nothing was set on the panel, so this can only come from the caption it was docked under.
    EXPECT_EQ(panel->title(), L"Channels");
    // Stored from then on: a later caption no longer shows through.
    docked->setWindowTitle(infoOf(*docked, panel), L"Renamed elsewhere");
    EXPECT_EQ(panel->title(), L"Channels");
    EXPECT_THAT(heard.titles, IsEmpty()) << "taking the caption is no change of title";
}

TEST(PanelTitle, SetTitleGivesTheCaptionAndAnnouncesOnlyAChange)
{
    DockFrame dock;
    auto* panel = new AppPanel(dock.dockPanel);
    auto docked = dock.dock(panel, L"Channels");
    TitleRecorder heard(*panel);

    panel->setTitle(L"Fuel");
    // One call has to reach three places: the visible caption, the window's descriptor and the
    // signal.
    EXPECT_EQ(docked->caption()->title(), L"Fuel");
    EXPECT_EQ(infoOf(*docked, panel)->title, L"Fuel");
    EXPECT_THAT(heard.titles, ElementsAre(L"Fuel"));

    // The same title again: no announcement, but a caption changed meanwhile is put right.
    docked->setWindowTitle(infoOf(*docked, panel), L"Stale");
    panel->setTitle(L"Fuel");
    EXPECT_EQ(docked->caption()->title(), L"Fuel");
    EXPECT_THAT(heard.titles, ElementsAre(L"Fuel"));

    // The record keeps growing: three calls with a title, one of them a repeat, leave two entries.
    panel->setTitle(L"Fuel 2");
    EXPECT_THAT(heard.titles, ElementsAre(L"Fuel", L"Fuel 2"));
}

TEST(PanelTitle, AStoredTitleBecomesTheCaptionWhenThePanelIsDocked)
{
    DockFrame dock;
    auto* panel = new AppPanel(dock.dockPanel);
    // Set before there is any caption to update. Docking must then prefer this title to the
    // caption passed in.
    panel->setTitle(L"Gauges");
    auto docked = dock.dock(panel, L"Default caption");
    EXPECT_EQ(docked->caption()->title(), L"Gauges");

    // An untitled panel leaves the caption it is docked under.
    auto* untitled = new AppPanel(dock.dockPanel);
    InfoPtr info(new docking::DockedWindowInfo(untitled, L"Second", {}, 0, {-1, -1}));
    docked->addWindow(info);
    // The docked window now holds two panels, so the second one's own descriptor is asked rather
    // than the shared caption.
    EXPECT_EQ(info->title, L"Second");
}

TEST_F(PanelTest, OutsideADockedWindowTheTitleIsTheStoredOne)
{
    auto* panel = new AppPanel(m_frame);
    TitleRecorder heard(*panel);
    panel->setTitle(L"Logger");
    EXPECT_EQ(panel->title(), L"Logger");
    // Clearing counts as a change and is announced. With no docked window around the panel there
    // is no caption to fall back on, so the title stays empty.
    panel->setTitle(String());
    EXPECT_TRUE(panel->title().empty());
    EXPECT_THAT(heard.titles, ElementsAre(L"Logger", L""));
}

TEST(PanelRename, TheAnswerIsTrimmedAndCancelKeepsTheTitle)
{
    // Trimming comes before the comparison with the current title: " Old " becomes "Old", which is
    // no change, so nothing is announced even though OK was pressed. After a cancel the typed text
    // is dropped.
    const struct
    {
        const char* what;
        const wchar_t* typed;
        int button;
        const wchar_t* expected;
        std::vector<std::wstring> announced;
    } cases[] = {
        {"blanks both sides", L"  Fuel  ", wxID_OK, L"Fuel", {L"Fuel"}},
        {"tabs and a new line", L"\tFuel pressure\n", wxID_OK, L"Fuel pressure", {L"Fuel pressure"}},
        {"cancel", L"  Fuel  ", wxID_CANCEL, L"Old", {}},
        {"unchanged", L" Old ", wxID_OK, L"Old", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh frame for each case, so one case's title can't leak into the next.
        DockFrame dock;
        auto* panel = new AppPanel(dock.dockPanel);
        auto docked = dock.dock(panel, L"Old");
        TitleRecorder heard(*panel);
        std::wstring shownText;
        std::vector<int> buttons;
        // Plays the user: it receives the dialog in place of the modal loop, types the text and
        // returns the button that was pressed.
        const ScopedModalPresenter presenter([&](wxDialog& dialog) {
            auto* edit = findChild<kelm::gui::wx::TextEdit>(&dialog);
            // Without an edit field the prompt is cancelled and the recorded text stays empty, so
            // the checks below fail instead of the test crashing.
            if (edit == nullptr)
                return static_cast<int>(wxID_CANCEL);
            shownText = edit->GetValue().ToStdWstring();
            // The order of the recorded ids comes from this loop, not from the dialog's layout;
            // the check is that both buttons exist.
            for (int id : {wxID_OK, wxID_CANCEL}) {
                if (dialog.FindWindow(id) != nullptr)
                    buttons.push_back(id);
            }
            edit->SetValue(c.typed);
            return c.button;
        });
        // True even for the cancelled case: the result does not tell whether the title changed.
        EXPECT_TRUE(panel->renameTitle());
        EXPECT_EQ(shownText, L"Old") << "the prompt starts from the current title";
        EXPECT_THAT(buttons, ElementsAre(wxID_OK, wxID_CANCEL));
        EXPECT_EQ(panel->title(), c.expected);
        EXPECT_EQ(docked->caption()->title(), c.expected);
        EXPECT_EQ(heard.titles, c.announced);
    }
}

// While the prompt is up the event loop runs on (an open-file request, a rebuilt page): the
// tab may be gone when the user answers, and the answer then goes nowhere.
TEST(PanelRename, APanelDestroyedWhileThePromptIsUpIsLeftAlone)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"rename");
    // A weak reference turns null when its window is destroyed, which lets the end of the test
    // confirm the deletion.
    const wxWeakRef<AppPanel> panel(new AppPanel(frame));
    panel->setTitle(L"Channels");
    {
        const ScopedModalPresenter presenter([&panel](wxDialog& dialog) {
            if (auto* edit = findChild<kelm::gui::wx::TextEdit>(&dialog))
                edit->SetValue(L"  Fuel  ");
            // The panel dies while its own renameTitle is still on the stack. Once the dialog
            // returns, that method may not touch a member without first checking that the panel
            // still exists.
            delete panel.get();
            return static_cast<int>(wxID_OK);
        });
        // A plain pointer, fetched while the panel is alive; after the call it is not used again.
        AppPanel* const renamed = panel.get();
        EXPECT_TRUE(renamed->renameTitle());
    }
    EXPECT_FALSE(panel);
    frame->Destroy();
    // If the rename had queued work for the dead panel, it would run here and show up in this
    // test.
    testsupport::runPendingEvents();
}

TEST_F(PanelTest, TheTitleTravelsThroughTheLayoutsProperties)
{
    auto* saved = new AppPanel(m_frame);
    // Contains the characters XML must escape, so the round trip checks both the escaping and its
    // reversal.
    saved->setTitle(L"Fuel & <oil>");
    const std::string written = savedProperties(*saved);
    EXPECT_THAT(written, HasSubstr("<properties><appearance"));
    EXPECT_THAT(written, HasSubstr("<title value=\"Fuel &amp; &lt;oil&gt;\"/>"));

    auto* restored = new AppPanel(m_frame);
    // Listens before loading: a title written straight into the field would restore the text but
    // stay unheard.
    TitleRecorder heard(*restored);
    loadProperties(*restored, written);
    EXPECT_EQ(restored->title(), L"Fuel & <oil>");
    EXPECT_THAT(heard.titles, ElementsAre(L"Fuel & <oil>")) << "applied through setTitle";

    // No stored title, or no properties at all: the panel keeps its own.
    auto* untitled = new AppPanel(m_frame);
    const std::string bare = savedProperties(*untitled);
    EXPECT_THAT(bare, Not(HasSubstr("<title")));
    // Three ways to have no title: properties without one, an empty panel element, and a panel
    // element with an unrelated child.
    for (const std::string& layout : {bare, std::string("<panel/>"), std::string("<panel><other/></panel>")}) {
        SCOPED_TRACE(layout);
        auto* kept = new AppPanel(m_frame);
        // A title set beforehand makes it visible if loading wrongly resets it to empty.
        kept->setTitle(L"Keep");
        loadProperties(*kept, layout);
        EXPECT_EQ(kept->title(), L"Keep");
    }

    // A panel that offers no property writes no element.
    auto* bareSubclass = new BarePanel(m_frame);
    // The panel does have a title, so the bare element written below is due to the missing
    // property, not to an empty value.
    bareSubclass->setTitle(L"Ignored");
    EXPECT_EQ(savedProperties(*bareSubclass), "<panel/>");
}

TEST_F(PanelTest, TheTitlePropertyReadsAndWritesTheTitle)
{
    auto* panel = new AppPanel(m_frame);
    panel->setTitle(L"Events");
    kelm::PropertyModel model;
    panel->addProperties(model);
    kelm::Property* title = model.findProperty(L"title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->label(), L"Title");
    EXPECT_EQ(title->description(), L"The title of the window.");
    // The property sits in the group that also names the element around the title in the saved
    // layout.
    EXPECT_EQ(model.nodeOf(title)->parent->property->name(), L"appearance");
    EXPECT_EQ(title->valueText(), L"Events");
    // Writing the property changes the panel at once; there is no separate step to apply it.
    title->setValueText(L"Timers");
    EXPECT_EQ(panel->title(), L"Timers");
}

TEST_F(PanelTest, LoadingALayoutTakesTheSetupFromTheTopOfTheWorkspaceStack)
{
    auto* panel = new AppPanel(m_frame);
    const SetupPtr outer = newSetup();
    const SetupPtr inner = newSetup();
    std::vector<SetupPtr>& stack = workspaceSetupStack();
    // The stack is shared by the whole process. The test needs it empty on entry and leaves it
    // empty.
    ASSERT_TRUE(stack.empty());
    // The back of the vector is the top, so loading must pick the inner setup.
    stack = {outer, inner};

    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    // Saving and loading share this method, and the setup is taken on loading only, even though
    // the stack is filled here too.
    panel->serialize(saving);
    EXPECT_FALSE(panel->setup()) << "writing takes nothing";

    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><panel/>";
    kelm::ArchiveXmlDoc loading(kelm::Archive::Load);
    loading.parse(text.data(), text.data() + text.size());
    ASSERT_TRUE(loading.beginElement(L"panel"));
    panel->serialize(loading);
    EXPECT_EQ(panel->setup(), inner);

    stack.clear();
    // The archive is still inside the panel element, so the same call can be repeated. The setup
    // held from before must be replaced by none, not kept.
    panel->serialize(loading);
    EXPECT_FALSE(panel->setup()) << "an empty stack gives no setup";
    loading.endElement();
}

TEST(WorkspaceSetupStack, TheCurrentSetupIsTheTopOrNone)
{
    std::vector<SetupPtr>& stack = workspaceSetupStack();
    ASSERT_TRUE(stack.empty());
    // An empty stack has to answer with a null pointer; reading the back of an empty vector would
    // be undefined.
    EXPECT_FALSE(currentSetup());
    const SetupPtr first = newSetup();
    const SetupPtr second = newSetup();
    stack.push_back(first);
    EXPECT_EQ(currentSetup(), first);
    stack.push_back(second);
    EXPECT_EQ(currentSetup(), second);
    // Popping uncovers the setup below, as when an inner workspace ends and the outer one goes on.
    stack.pop_back();
    EXPECT_EQ(currentSetup(), first);
    stack.pop_back();
    EXPECT_FALSE(currentSetup());
    EXPECT_EQ(&workspaceSetupStack(), &stack) << "one stack for the process";
}

TEST(PrintScale, FitsByWidthUnlessTheHeightThenOverflows)
{
    // For 400 by 300 on 2000 by 1000 the width allows 5, but the picture would then be 1500 high,
    // so the height decides: 1000 / 300. On 1000 by 2000 the width gives 2.5 and a height of 750,
    // which fits. A zero or negative size on either side gives 0.
    const struct
    {
        int bitmapWidth, bitmapHeight, printableWidth, printableHeight;
        double expected;
    } cases[] = {
        {400, 300, 2000, 1000, 1000.0 / 300.0},   // by width 5, too tall: by height
        {400, 300, 1000, 2000, 2.5},
        {400, 300, 400, 300, 1.0},
        {400, 300, 200, 150, 0.5},
        {400, 300, 200, 1000, 0.5},               // smaller than the picture: shrinks
        {300, 400, 3000, 4000, 10.0},             // both fit exactly
        {300, 300, 1000, 1000, 1000.0 / 300.0},
        {1000, 10, 100, 1, 0.1},                  // the height just fits
        {0, 300, 2000, 1000, 0.0},                 // nothing to draw
        {400, 0, 2000, 1000, 0.0},
        {400, 300, 0, 1000, 0.0},                  // no room: nothing, never a mirrored picture
        {400, 300, 1000, 0, 0.0},
        {400, 300, -50, -20, 0.0},
        {400, 300, 2000, 0, 0.0},
        {0, 0, 0, 0, 0.0},
        {-5, 300, 2000, 1000, 0.0},
    };
    // This comparison tolerates a few units in the last place, so the order of the divisions
    // inside doesn't matter.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(printScale(c.bitmapWidth, c.bitmapHeight, c.printableWidth, c.printableHeight), c.expected)
            << c.bitmapWidth << "x" << c.bitmapHeight << " on " << c.printableWidth << "x" << c.printableHeight;
}

TEST(PrintScale, ThePrintableAreaLeavesTheMarginsOut)
{
    // Margins are in paper units and are scaled to the device. In the second row 2000 pixels over
    // 200 units make 10 per unit, so margins of 10 + 10 take 200 and leave 1800; vertically 20 +
    // 20 take 400 and leave 600. In the truncated row 1001 * 185 / 210 is 881.8 and becomes 881.
    const struct
    {
        wxSize device;
        wxPoint topLeft;
        wxPoint bottomRight;
        wxSize paper;
        wxSize expected;
    } cases[] = {
        {{2000, 1000}, {0, 0}, {0, 0}, {210, 297}, {2000, 1000}},
        {{2000, 1000}, {10, 20}, {10, 20}, {200, 100}, {1800, 600}},
        // Left and right margins count together, as do top and bottom.
        {{2000, 1000}, {20, 0}, {0, 50}, {200, 100}, {1800, 500}},
        {{1001, 999}, {25, 0}, {0, 0}, {210, 297}, {881, 999}},   // truncated
        {{2000, 1000}, {10, 10}, {10, 10}, {0, 0}, {2000, 1000}}, // no paper size
        // Margins as wide as the paper or wider leave no room, never less.
        {{200, 100}, {150, 60}, {150, 60}, {200, 100}, {0, 0}},
        {{200, 100}, {150, 10}, {150, 10}, {200, 100}, {0, 80}},
        {{200, 100}, {100, 50}, {100, 50}, {200, 100}, {0, 0}},
    };
    // Each axis is limited on its own: with margins of 150 + 150 on a width of 200 the width
    // becomes 0, while the height still keeps its 80.
    for (const auto& c : cases)
        EXPECT_EQ(printableArea(c.device, c.topLeft, c.bottomRight, c.paper), c.expected)
            << c.topLeft.x << "," << c.topLeft.y << " / " << c.bottomRight.x << "," << c.bottomRight.y;
}

// A page without room leaves the device's scale alone: a scale of zero or less would mirror
// the picture off the page.
TEST_F(PanelTest, PrintingScalesThePanelsPictureToThePage)
{
    // In the first row a panel of 400 by 300 is limited by the height, as in the scale test above.
    // In the second the margins use up the paper, so the context must keep the 1.0 it started
    // with.
    const struct
    {
        wxSize device;
        wxSize paper;
        wxPoint topLeft;
        wxPoint bottomRight;
        double scale;
    } cases[] = {
        {{2000, 1000}, {210, 297}, {0, 0}, {0, 0}, 1000.0 / 300.0},
        {{200, 100}, {200, 100}, {150, 60}, {150, 60}, 1.0},
    };
    for (const auto& c : cases) {
        auto* panel = new AppPanel(m_frame);
        // Fixes the size of the picture, from which the expected scale is worked out.
        panel->SetSize(400, 300);
        wxBitmap page(c.device.x, c.device.y);
        wxMemoryDC dc(page);
        wxPageSetupDialogData setup;
        setup.SetPaperSize(c.paper);
        setup.SetMarginTopLeft(c.topLeft);
        setup.SetMarginBottomRight(c.bottomRight);
        // True even when the page has no room; the result does not tell whether anything was
        // drawn.
        EXPECT_TRUE(panel->printPage(dc, setup));
        double x = 0;
        double y = 0;
        dc.GetUserScale(&x, &y);
        EXPECT_DOUBLE_EQ(x, c.scale) << c.device.x << "x" << c.device.y;
        EXPECT_DOUBLE_EQ(y, c.scale) << c.device.x << "x" << c.device.y;
        dc.SelectObject(wxNullBitmap);
        panel->Destroy();
    }
}

namespace {

// The size of the bitmap on the clipboard; an invalid size when there is none.
wxSize clipboardBitmapSize()
{
    // A clipboard that can't be opened and one without a bitmap give the same invalid size, which
    // never equals the size of a real window.
    if (!wxTheClipboard->Open())
        return wxDefaultSize;
    wxBitmapDataObject data;
    const bool got = wxTheClipboard->GetData(data);
    // Closed before the result is used, since other programs, and the next call here, can't open
    // the clipboard while it is held.
    wxTheClipboard->Close();
    return got ? data.GetBitmap().GetSize() : wxDefaultSize;
}

} // namespace

TEST(PanelScreenshot, TheDockedWindowAroundThePanelElseThePanelItself)
{
    DockFrame dock;
    auto* docked = new AppPanel(dock.dockPanel);
    auto node = dock.dock(docked, L"Channels");
    // A child of the frame itself rather than of the dock panel, so no docked window surrounds it.
    auto* loose = new AppPanel(dock.frame, wxID_ANY, wxPoint(0, 0), wxSize(120, 70));
    dock.frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&dock] { return dock.frame->IsShownOnScreen(); }));
    // Showing a window sets off layout work. It has to settle first, or the sizes compared below
    // could still change.
    testsupport::runPendingEvents();
    docking::DockedWindowPanel* framePanel = node->framePanel();
    ASSERT_NE(framePanel, nullptr);
    // The caption makes the docked window's picture larger than the panel's.
    ASSERT_NE(framePanel->GetSize(), docked->GetSize());
    // The picture is measured in scaled pixels: at a factor of 2 the loose panel of 120 by 70
    // gives a bitmap of 240 by 140.
    const double scale = dock.frame->GetContentScaleFactor();

    EXPECT_TRUE(docked->copyScreenshot());
    EXPECT_EQ(clipboardBitmapSize(), framePanel->GetSize() * scale) << "the docked window with its caption";
    EXPECT_TRUE(loose->copyScreenshot());
    EXPECT_EQ(clipboardBitmapSize(), loose->GetSize() * scale) << "outside a docked window, the panel";
}

namespace {

// Records what the context menu asks of it.
class MenuPanel : public AppPanel
{
public:
    using AppPanel::AppPanel;

    void SetFocus() override
    {
        // Counts the request and then passes it on, so the panel still behaves as it normally
        // would.
        ++focusRequests;
        AppPanel::SetFocus();
    }
    void populateContextMenu(wxMenu& menu, int flags, void* data) override
    {
        populated.push_back(flags);
        seenData = data;
        // One known entry, by which the test recognises that the menu shown is the one filled
        // here.
        menu.Append(wxID_ANY, L"Configure");
    }
    void onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event) override
    {
        ++settingsChanges;
        AppPanel::onSettingsChanged(event);
    }

    int focusRequests = 0;
    std::vector<int> populated;
    void* seenData = nullptr;
    int settingsChanges = 0;
};

// The event is handled before this returns, so callers can check the results at once. The client
// data is expected to arrive as the data argument of populateContextMenu.
void sendContextMenu(wxWindow* window, void* data)
{
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, window->GetId());
    event.SetEventObject(window);
    event.SetClientData(data);
    window->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST_F(PanelTest, TheContextMenuFocusesTheTabUpdatesTheActionsAndShowsWhatThePanelAdds)
{
    auto* panel = new MenuPanel(m_frame);
    auto* other = new AppPanel(m_frame);
    AppPanel* focused = other;
    int actionUpdates = 0;
    PanelFrameHooks hooks;
    // Captures the variable, not its value, so reassigning it later changes which panel the frame
    // reports as focused.
    hooks.focusedPanel = [&focused] { return focused; };
    hooks.updateActionStates = [&actionUpdates] { ++actionUpdates; };
    const ScopedFrameHooks scope(hooks);
    std::vector<std::wstring> shown;
    int titleItems = 0;
    // Takes the place of the popup, which would otherwise wait for the user, and notes what would
    // have been shown.
    const ScopedMenuPresenter presenter([&](wxWindow& owner, kelm::gui::wx::MenuPopup& menu) {
        EXPECT_EQ(&owner, panel);
        titleItems += menu.titleItem != nullptr ? 1 : 0;
        for (wxMenuItem* item : menu.GetMenuItems())
            shown.push_back(item->GetItemLabelText().ToStdWstring());
    });

    // Only its address matters: it shows that the client data passes through untouched.
    int marker = 0;
    sendContextMenu(panel, &marker);
    EXPECT_EQ(panel->focusRequests, 1);
    EXPECT_EQ(actionUpdates, 1);
    EXPECT_THAT(panel->populated, ElementsAre(0));
    EXPECT_EQ(panel->seenData, &marker);
    EXPECT_THAT(shown, ElementsAre(L"Configure"));
    EXPECT_EQ(titleItems, 0) << "the menu has no title";

    // Already the frame's focused panel: the focus is left where it is inside the panel.
    focused = panel;
    sendContextMenu(panel, nullptr);
    EXPECT_EQ(panel->focusRequests, 1);
    // The actions are refreshed each time the menu opens, even when the focus does not move.
    EXPECT_EQ(actionUpdates, 2);
    EXPECT_EQ(panel->populated.size(), 2u);
}

TEST_F(PanelTest, SettingsChangesReachThePanel)
{
    auto* panel = new MenuPanel(m_frame);
    // Sent through the window's event handler, so the test covers the route from the event to the
    // virtual method and not just the method.
    kelm::gui::wx::SettingsChangedEvent event;
    panel->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(panel->settingsChanges, 1);
}

TEST_F(PanelTest, DefaultsOfTheRemainingHooks)
{
    // Overrides two hooks and leaves the others as the base class has them.
    struct ConfiguringPanel : AppPanel
    {
        using AppPanel::AppPanel;
        void configure() override { ++configured; }
        bool copySensor() override { return sensorAnswer; }
        int configured = 0;
        bool sensorAnswer = false;
    };
    auto* panel = new ConfiguringPanel(m_frame);
    EXPECT_TRUE(panel->configureAction());
    EXPECT_EQ(panel->configured, 1);
    // The qualified call goes past the override above and shows the base class's own answer.
    EXPECT_FALSE(panel->AppPanel::copySensor());
    EXPECT_FALSE(panel->pasteSensor());
    EXPECT_TRUE(panel->currentPageName().empty());
    EXPECT_FALSE(panel->selectPage(L"screens"));
    // A null item must be refused, not dereferenced.
    EXPECT_FALSE(panel->showSetupItem(kelm::RCPtr<SetupItem>()));

    // The registry's tab context actions reach the panel's own hooks through its interface.
    actions::AppPanelHooks& hooks = *panel;
    kelm::gui::wx::ActionEventArgs args(nullptr);
    EXPECT_TRUE(hooks.configureAction(false, args));
    // Two by now: once through the panel's own method and once through the interface.
    EXPECT_EQ(panel->configured, 2);
    EXPECT_FALSE(hooks.copySensor(false, args));
    // With the answer turned round, the same call must return true, which shows the interface
    // passes on the panel's result and not a constant.
    panel->sensorAnswer = true;
    EXPECT_TRUE(hooks.copySensor(false, args));
    EXPECT_FALSE(hooks.pasteSensor(false, args));
    // Answers the prompt that renameTitle opens. The action still counts as handled when the user
    // cancels.
    const ScopedModalPresenter cancel([](wxDialog& /*dialog*/) { return static_cast<int>(wxID_CANCEL); });
    EXPECT_TRUE(hooks.renameTitle(false, args));
}
