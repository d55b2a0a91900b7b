// The item selector strip: its sizes, hit test and drag walk, toggling in both modes, the
// mouse and keys, and the enumeration strip's signals.
#include "gui/buttons/kelm_gui_wx_itemselectorstrip.h"

#include "test_drawnimage.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_enumnames.h"
#include "testsupport_showscreenshot.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::String;
using kelm::TagFilterMode;
using kelm::Variant;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

TEST(ItemStripRules, Metrics)
{
    // The height is the text, twice the padding and the two borders: 16 + 2 * 4 + 2 = 26. The
    // width is count * itemWidth plus one closing border pixel, 3 * 59 + 1 = 178, since
    // neighbouring items share the line between them. With no items only that pixel is left, as in
    // the last row.
    struct Case { int charWidth, charHeight, widest, count; int padding, itemWidth, height, width; } cases[] = {
        {7, 16, 40, 3, 4, 59, 26, 178},
        {8, 16, 40, 3, 5, 59, 28, 178},
        {1, 10, 0, 0, 0, 13, 12, 1},
    };
    for (const auto& c : cases) {
        const ItemStripMetrics m = itemStripMetrics(c.charWidth, c.charHeight, c.widest, c.count);
        EXPECT_EQ(m.border, 1);
        EXPECT_EQ(m.verticalPadding, c.padding) << c.charWidth;
        EXPECT_EQ(m.itemWidth, c.itemWidth) << c.widest;
        EXPECT_EQ(m.stripHeight, c.height) << c.charHeight;
        EXPECT_EQ(m.width, c.width) << c.count;
    }
}

TEST(ItemStripRules, HitTestAndWalk)
{
    // An item owns its left edge but not its right one: item 0 covers 0 to 58 and item 2 covers
    // 118 to 176, so 177, the closing border, is a miss. At x = -1 a plain division would round to
    // item 0, and an item width of 0 would divide by zero; both have to give -1.
    struct Hit { int x, itemWidth, count, want; } hits[] = {
        {0, 59, 3, 0}, {58, 59, 3, 0}, {59, 59, 3, 1}, {176, 59, 3, 2}, {177, 59, 3, -1}, {-1, 59, 3, -1},
        {10, 0, 3, -1}, {10, 59, 0, -1},
    };
    for (const auto& h : hits)
        EXPECT_EQ(itemStripIndexAt(h.x, h.itemWidth, h.count), h.want) << h.x << " " << h.itemWidth;
    // The walk includes both ends and keeps the direction of travel, so 3 to 1 gives 3, 2, 1. A
    // start outside the strip gives nothing, while an end past the last item is cut off there: 2
    // to 6 of 4 gives 2, 3.
    struct Walk { int from, to, count; std::vector<int> want; } walks[] = {
        {0, 3, 4, {0, 1, 2, 3}}, {3, 1, 4, {3, 2, 1}}, {2, 2, 4, {2}}, {-1, 2, 4, {}}, {2, 6, 4, {2, 3}},
    };
    for (const auto& w : walks)
        EXPECT_EQ(itemStripWalk(w.from, w.to, w.count), w.want) << w.from << " to " << w.to;
}

// The position is plain arithmetic, with no check against the item count. Tests use this to aim
// off the strip, with item 9 for a point past the right end or item 0 and dx -20 for one to the
// left of it.
wxMouseEvent mouseAt(wxEventType type, const ItemSelectorStrip& strip, int item, int dx = 5)
{
    wxMouseEvent event(type);
    event.m_x = item * strip.metrics().itemWidth + dx;
    event.m_y = 3;
    return event;
}

// Puts the strip between two buttons, so that leaving it by key has a visible target on either
// side. The tests call the handlers directly and then read the strip's state, and compare the
// signal count in changes.
class ItemStripTest : public ::testing::Test
{
protected:
    ItemStripTest()
    {
        // A page panel around them, as on a settings page: frames do not pass the focus on.
        auto* const page = new wxPanel(frame.get());
        auto* const row = new wxBoxSizer(wxHORIZONTAL);
        // Tab order in wxWidgets follows the order of creation, so the strip has to be made after
        // this button and before the other one. The key test depends on it.
        before = new wxButton(page, wxID_ANY, L"before");
        strip = new ItemSelectorStrip(page);
        after = new wxButton(page, wxID_ANY, L"after");
        // Each value is the item's own label as a string, which is how the bulk tests name the
        // items they select.
        for (const wchar_t* label : {L"One", L"Two", L"Three", L"Four"})
            strip->addItem({label, String(L"tip ") + label, Variant(String(label))});
        row->Add(before);
        row->Add(strip, 1, wxEXPAND);
        row->Add(after);
        page->SetSizer(row);
        auto* const whole = new wxBoxSizer(wxVERTICAL);
        whole->Add(page, 1, wxEXPAND);
        frame->SetSizer(whole);
        // Counts signals, not items: a call that changes three items but signals once adds one.
        strip->selectionChanged.connect([this] { ++changes; });
        frame->Show();
        frame->Layout();
    }

    std::vector<bool> states() const
    {
        std::vector<bool> result;
        for (int i = 0; i < strip->count(); ++i)
            result.push_back(strip->item(i)->selected);
        return result;
    }

    // Takes the event by value because the handlers want a non-const reference, which the
    // temporary from mouseAt could not bind to. The handler runs at once, without the event queue
    // or the real pointer.
    void send(wxMouseEvent event, void (ItemSelectorStrip::*handler)(wxMouseEvent&))
    {
        event.SetEventObject(strip);
        (strip->*handler)(event);
    }

    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"strip", wxPoint(140, 140), wxSize(500, 120))};
    // The three plain pointers are windows inside the frame, which destroys its children with
    // itself, so nothing here deletes them.
    wxButton* before = nullptr;
    ItemSelectorStrip* strip = nullptr;
    wxButton* after = nullptr;
    int changes = 0;
};

TEST_F(ItemStripTest, ItemsAreIndexedAndTheStripGrowsOnlySideways)
{
    for (int i = 0; i < strip->count(); ++i)
        EXPECT_EQ(strip->item(i)->index, i);
    EXPECT_EQ(strip->item(4), nullptr);
    EXPECT_EQ(strip->item(-1), nullptr);
    // The strip is added with wxEXPAND, which would stretch it to the height of its row. The
    // maximum height is what holds it back when the frame grows to 300 below.
    EXPECT_EQ(strip->GetMaxSize().y, strip->metrics().stripHeight);
    EXPECT_EQ(strip->GetMinSize().x, 4 * strip->metrics().itemWidth + 1);
    frame->SetSize(600, 300);
    frame->Layout();
    strip->GetParent()->Layout();
    EXPECT_LE(strip->GetSize().y, strip->metrics().stripHeight);
    // Without this style the window system may keep Tab, Enter and the arrow keys for dialog
    // navigation, and the strip's key handler would not see them.
    EXPECT_TRUE(strip->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(strip->GetBackgroundStyle(), wxBG_STYLE_PAINT);
}

// The press fixes one state for the whole drag, here on, and each later motion gives it to the
// items between the last position and the new one.
TEST_F(ItemStripTest, DragWalkGivesEveryCrossedItemThePressedState)
{
    send(mouseAt(wxEVT_MOTION, *strip, 0), &ItemSelectorStrip::onMotion);
    send(mouseAt(wxEVT_LEFT_DOWN, *strip, 0), &ItemSelectorStrip::onLeftDown);
    EXPECT_TRUE(strip->dragging());
    EXPECT_EQ(strip->focusIndex(), 0);
    // A single motion from item 0 to item 3, as a fast pointer gives. Items 1 and 2 must change
    // too, though no event lands on them.
    send(mouseAt(wxEVT_MOTION, *strip, 3), &ItemSelectorStrip::onMotion);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    // Switches two items off in the middle of the drag. Moving back over them has to set them on
    // again, which shows that the drag assigns the pressed state; it does not toggle what it
    // crosses.
    strip->setSelected(2, false);
    strip->setSelected(1, false);
    send(mouseAt(wxEVT_MOTION, *strip, 1), &ItemSelectorStrip::onMotion);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    // Beyond the right end counts as the last item, left of the strip as the first.
    send(mouseAt(wxEVT_LEFT_UP, *strip, 1), &ItemSelectorStrip::onLeftUp);
    EXPECT_FALSE(strip->dragging());
    EXPECT_FALSE(strip->HasCapture());

    // Item 1 was on, so this press makes the drag one that switches off. The point 20 pixels left
    // of the strip then reaches item 0, and the jump to item 9 walks from 0 to the last item and
    // clears the rest.
    send(mouseAt(wxEVT_LEFT_DOWN, *strip, 1), &ItemSelectorStrip::onLeftDown);   // item 1 off
    send(mouseAt(wxEVT_MOTION, *strip, 0, -20), &ItemSelectorStrip::onMotion);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true}));
    send(mouseAt(wxEVT_MOTION, *strip, 9), &ItemSelectorStrip::onMotion);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false}));
    // When the system takes the mouse away no button release follows, so this event has to end the
    // drag by itself.
    strip->GetEventHandler()->ProcessEvent(*std::make_unique<wxMouseCaptureLostEvent>(strip->GetId()));
    EXPECT_FALSE(strip->dragging());
    // The event above was made by hand, so the strip may still hold the real capture, and
    // wxWidgets asserts when a window is destroyed while holding it.
    if (strip->HasCapture())
        strip->ReleaseMouse();
}

TEST_F(ItemStripTest, HoverFollowsThePointerAndLeavingClearsIt)
{
    send(mouseAt(wxEVT_MOTION, *strip, 2), &ItemSelectorStrip::onMotion);
    EXPECT_EQ(strip->hoverIndex(), 2);
    ASSERT_NE(strip->GetToolTip(), nullptr);
    EXPECT_EQ(strip->GetToolTip()->GetTip(), wxString(L"tip Three"));
    // Place 7 lies past the four items. A hover there is none at all, unlike a drag, which would
    // count it as the last item.
    send(mouseAt(wxEVT_MOTION, *strip, 7), &ItemSelectorStrip::onMotion);
    EXPECT_EQ(strip->hoverIndex(), -1);
    EXPECT_EQ(strip->GetToolTip(), nullptr);
    send(mouseAt(wxEVT_MOTION, *strip, 1), &ItemSelectorStrip::onMotion);
    // The leave event carries a position inside item 1, so the handler has to go by the event's
    // type; the position alone would set the hover to 1.
    send(mouseAt(wxEVT_LEAVE_WINDOW, *strip, 1), &ItemSelectorStrip::onMotion);
    EXPECT_EQ(strip->hoverIndex(), -1);
    EXPECT_EQ(states(), (std::vector<bool>(4, false)));
}

// wxWidgets sends the second press of a double click as its own event in place of another
// button-down. The first press switches item 1 on and the double click switches it off, hence two
// signals. If the strip ignored the second event, quick clicking would lose every other toggle.
TEST_F(ItemStripTest, DoubleClickTogglesOnceMoreAndAMissTogglesNothing)
{
    send(mouseAt(wxEVT_LEFT_DOWN, *strip, 1), &ItemSelectorStrip::onLeftDown);
    send(mouseAt(wxEVT_LEFT_UP, *strip, 1), &ItemSelectorStrip::onLeftUp);
    send(mouseAt(wxEVT_LEFT_DCLICK, *strip, 1), &ItemSelectorStrip::onLeftDoubleClick);
    EXPECT_EQ(states(), (std::vector<bool>(4, false)));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(strip->clickAt(wxPoint(-3, 3)));
    // The closing border is at 4 * itemWidth, so two pixels more is outside the strip. Clicks are
    // not pulled to the nearest item as drags are.
    EXPECT_FALSE(strip->clickAt(wxPoint(4 * strip->metrics().itemWidth + 2, 3)));
    EXPECT_EQ(changes, 2);
}

// The second toggle returns true though nothing changes and no signal comes, so the result does
// not tell whether the selection changed. It is false for indices that have no item. Switching the
// selected item off is refused without a signal.
TEST_F(ItemStripTest, ExclusiveModeKeepsExactlyOneOn)
{
    strip->setExclusiveMode(true);
    EXPECT_TRUE(strip->toggle(1));
    EXPECT_TRUE(strip->toggle(1));
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false, false}));
    strip->setSelected(1, false);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(changes, 1);
    // Item 3 going on and item 1 going off are one change to a listener, so the count rises by
    // one.
    strip->setSelected(3, true);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(strip->setSelected(4, true));
    EXPECT_FALSE(strip->toggle(-1));
}

TEST_F(ItemStripTest, BulkChangesSignalOnceAndOnlyWhenSomethingChanged)
{
    strip->setSelectedValues({Variant(String(L"Two")), Variant(String(L"Four"))});
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(changes, 1);
    // The same two values in the other order are the same selection, so there is no signal. The
    // selected items still come in strip order, item 1 first.
    strip->setSelectedValues({Variant(String(L"Four")), Variant(String(L"Two"))});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(strip->selectedItems().size(), 2u);
    EXPECT_EQ(strip->selectedItems()[0]->index, 1);
    strip->selectOnly(2);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(changes, 2);
    // Outside exclusive mode this adds to the selection, whereas selectOnly above replaced it.
    strip->selectValue(Variant(String(L"One")));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, false}));
    strip->clearSelection();
    strip->clearSelection();
    // The first two signals, one for selectValue and one for the first clear make four. The second
    // clear finds nothing selected and stays silent.
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(strip->selectedItems().empty());
}

// Item 0 is plain, item 1 selected and item 2 under the pointer, so one drawing shows all three
// fills.
TEST_F(ItemStripTest, FillsFollowSelectionHoverAndEnabledState)
{
    strip->setSelected(1, true);
    send(mouseAt(wxEVT_MOTION, *strip, 2), &ItemSelectorStrip::onMotion);
    const wxColour background = strip->backgroundColour();
    const wxColour highlight = systemColour(wxSYS_COLOUR_HIGHLIGHT);
    // Samples a pixel near the item's top left corner, inside the one pixel border and away from
    // the label, so that it meets only the fill.
    const auto fillOf = [this](const wxImage& image, int item) {
        const int x = item * strip->metrics().itemWidth + 3;
        return wxColour(image.GetRed(x, 2), image.GetGreen(x, 2), image.GetBlue(x, 2));
    };
    // Drops the alpha value, which the sampled pixels do not carry and which would otherwise take
    // part in the comparison.
    const auto rgb = [](const wxColour& c) { return wxColour(c.Red(), c.Green(), c.Blue()); };
    const wxImage enabled = testgui::drawnImage(strip);
    ASSERT_TRUE(enabled.IsOk());
    EXPECT_EQ(fillOf(enabled, 0), rgb(background));
    EXPECT_EQ(fillOf(enabled, 1), rgb(highlight));
    EXPECT_EQ(fillOf(enabled, 2), rgb(systemColour(wxSYS_COLOUR_BTNHIGHLIGHT)));

    // The pointer has not moved, yet a disabled strip shows no hover. The selected item stays
    // visible as an even mix of highlight and background.
    strip->Disable();
    const wxImage disabled = testgui::drawnImage(strip);
    ASSERT_TRUE(disabled.IsOk());
    EXPECT_EQ(fillOf(disabled, 1), rgb(BlendColour(highlight, background, 0.5)));
    EXPECT_EQ(fillOf(disabled, 2), rgb(background));
}

wxKeyEvent keyOf(int code, bool shift = false)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetShiftDown(shift);
    return key;
}

TEST_F(ItemStripTest, KeysToggleMoveAndLeaveAtTheEnds)
{
    // With no item chosen by the keyboard yet, a toggle key takes the first item and toggles it in
    // the same step.
    wxKeyEvent enter = keyOf(WXK_RETURN);
    strip->onKeyDown(enter);
    EXPECT_EQ(strip->focusIndex(), 0);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false}));
    wxKeyEvent space = keyOf(WXK_SPACE);
    strip->onKeyDown(space);
    EXPECT_EQ(states(), (std::vector<bool>(4, false)));

    // The window system's own focus-in of the first SetFocus must land before a key moves on.
    strip->SetFocus();
    testsupport::runEventLoopUntil([this] { return frame->IsActive() && wxWindow::FindFocus() == strip; });
    testsupport::runPendingEvents();
    // The rows run in order on one strip, and each starts from the item the last one left. Right
    // goes 0, 1, 2, 3; one more Right stays at 3 and hands the focus to the next button. Left goes
    // back to 2. Tab and Shift+Tab leave from the middle at once, and the strip remembers item 2.
    struct Case { int key; bool shift; int focusIndex; wxWindow* focused; } cases[] = {
        {WXK_RIGHT, false, 1, strip}, {WXK_RIGHT, false, 2, strip}, {WXK_RIGHT, false, 3, strip},
        {WXK_RIGHT, false, 3, after}, {WXK_LEFT, false, 2, strip}, {WXK_TAB, false, 2, after},
        {WXK_TAB, true, 2, before},
    };
    for (const Case& c : cases) {
        // The row before may have left the focus on a button, so it is brought back and awaited
        // before the key is sent.
        strip->SetFocus();
        testsupport::runEventLoopUntil([this] { return wxWindow::FindFocus() == strip; });
        wxKeyEvent key = keyOf(c.key, c.shift);
        strip->onKeyDown(key);
        // The focus change is delivered through the event loop, so checking right after the key
        // could still see the old window.
        testsupport::runEventLoopUntil([&c] { return wxWindow::FindFocus() == c.focused; });
        EXPECT_EQ(strip->focusIndex(), c.focusIndex) << c.key;
        EXPECT_EQ(wxWindow::FindFocus(), c.focused)
            << c.key << " " << c.focusIndex << " "
            << (wxWindow::FindFocus() != nullptr ? wxWindow::FindFocus()->GetLabel() : wxString(L"none"));
    }
    wxKeyEvent other = keyOf('A');
    // Starts with the flag down, so a true value afterwards can only come from onKeyDown passing
    // the key on.
    other.Skip(false);
    strip->onKeyDown(other);
    EXPECT_TRUE(other.GetSkipped());
}

// Every toggle key acts on the keyboard's item, whichever item that is, and consumes the key.
TEST_F(ItemStripTest, EachToggleKeyTogglesTheFocusItem)
{
    ASSERT_TRUE(strip->moveFocus(1));   // from none to the first item
    // The argument is a step, not an index: from item 0 this goes to item 2.
    ASSERT_TRUE(strip->moveFocus(2));
    ASSERT_EQ(strip->focusIndex(), 2);
    for (const int code : {WXK_RETURN, WXK_NUMPAD_ENTER, WXK_SPACE}) {
        // Taken afresh for each key, since the item stays toggled from one key to the next. The
        // name hides the fixture's button inside this loop.
        const std::vector<bool> before = states();
        wxKeyEvent key = keyOf(code);
        key.Skip(false);
        strip->onKeyDown(key);
        EXPECT_FALSE(key.GetSkipped()) << code;
        std::vector<bool> want = before;
        want[2] = !want[2];
        EXPECT_EQ(states(), want) << code;
        EXPECT_EQ(strip->focusIndex(), 2) << code;
    }
}

// From no item, even a step to the left lands on item 0. After that, a step that would pass either
// end is refused with false.
TEST_F(ItemStripTest, FocusFromNoneGoesToTheFirstItem)
{
    EXPECT_TRUE(strip->moveFocus(-1));
    EXPECT_EQ(strip->focusIndex(), 0);
    EXPECT_FALSE(strip->moveFocus(-1));
    EXPECT_TRUE(strip->moveFocus(3));
    EXPECT_EQ(strip->focusIndex(), 3);
    EXPECT_FALSE(strip->moveFocus(1));
}

TEST(EnumToggleStripTest, SignalsFollowTheSelection)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"enum strip", wxPoint(160, 160), wxSize(300, 80)));
    auto* const strip = new EnumToggleButtonStrip<TagFilterMode>(frame.get(), {TagFilterMode::Any, TagFilterMode::All});
    ASSERT_EQ(strip->count(), 2);
    EXPECT_EQ(strip->item(0)->label, L"Any");
    EXPECT_EQ(strip->item(1)->label, L"All");
    EXPECT_EQ(strip->item(1)->value.toUInt32(), 1u);
    EXPECT_TRUE(strip->exclusive());
    // Exclusive mode does not force a first choice: the strip starts with nothing selected, given
    // as -1.
    EXPECT_EQ(strip->selectedIndex(), -1);

    std::vector<std::string> log;
    // Both signals write to one log, so the order between them is checked as well as their values.
    strip->indexChanged.connect([&log](int i) { log.push_back("index " + std::to_string(i)); });
    strip->valueChanged.connect(
        [&log](TagFilterMode m) { log.push_back("value " + std::to_string(static_cast<int>(m))); });
    strip->setValue(TagFilterMode::All);
    EXPECT_EQ(strip->selectedIndex(), 1);
    strip->toggle(0);
    strip->toggle(0);
    strip->clearSelection();
    // Each change reports the index first and then the value. The second toggle of item 0 adds
    // nothing, as the strip is exclusive. Clearing does work in this mode, but it gives only index
    // -1, because no enumeration value stands for an empty selection.
    EXPECT_EQ(log, (std::vector<std::string>{"index 1", "value 1", "index 0", "value 0", "index -1"}));
}

TEST(ItemStripScreenshot, ThreeItemsOnePressed)
{
    // Desktop colours before the strip exists: it takes its colours when it is made.
    testgui::ScopedDesktopColours colours(false);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"itemselectorstrip", wxPoint(180, 180), wxSize(260, 80)));
    auto* const page = new wxPanel(frame.get());
    auto* const strip = new ItemSelectorStrip(page);
    for (const wchar_t* label : {L"Red", L"Green", L"Blue"})
        strip->addItem({label, String(), Variant(String(label))});
    strip->setSelected(1, true);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 and no wxEXPAND leave the strip at its own size, so the picture shows its real
    // measures with 10 pixels around it.
    column->Add(strip, 0, wxALL, 10);
    page->SetSizer(column);
    auto* const whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(page, 1, wxEXPAND);
    frame->SetSizer(whole);
    frame->Layout();
    // The picture is not compared with anything; the test asks only that a path comes back.
    const auto path = testsupport::showAndSaveScreenshot(frame.get(), "itemselectorstrip");
    EXPECT_FALSE(path.empty());
}

} // namespace
