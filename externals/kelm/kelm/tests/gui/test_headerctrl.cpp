/*
 * Checks the header control from its plain functions up to the pixels on the screen. The first
 * tests feed tables of numbers to the free functions for sorting, hit testing, dragging, colours
 * and text placement, which need no window; the next ones check how events and items are copied.
 * The fixture then creates a real control in a frame, and its handler records the header events
 * that simulated mouse input causes. The drawing tests give system colours distinct values and
 * read the screen repeatedly until it shows them, because painting comes after the call that asks
 * for it.
 */
#include "gui/header/kelm_gui_wx_headerctrl.h"

#include "test_gui_app.h"
#include "test_drawnimage.h"
#include "test_gui_colours.h"
#include "test_headersupport.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kelm::gui::wx::EVT_HEADER_BEGIN_RESIZE;
using kelm::gui::wx::EVT_HEADER_CLICK;
using kelm::gui::wx::EVT_HEADER_END_RESIZE;
using kelm::gui::wx::EVT_HEADER_RESIZING;
using kelm::gui::wx::EVT_HEADER_RIGHT_CLICK;
using kelm::gui::wx::HeaderItemColours;
using kelm::gui::wx::KelmWxHeaderCtrl;
using kelm::gui::wx::KelmWxHeaderEvent;
using kelm::gui::wx::KelmWxHeaderItem;
using kelm::gui::wx::KelmWxHeaderSort;
using testgui::drawnImage;
using testgui::HeaderFrame;
using testgui::leftClick;
using testgui::pixelAt;
using testgui::sendMouse;
using testsupport::runEventLoopUntil;

namespace {

constexpr KelmWxHeaderSort None = KelmWxHeaderSort::None;
constexpr KelmWxHeaderSort Up = KelmWxHeaderSort::Ascending;
constexpr KelmWxHeaderSort Down = KelmWxHeaderSort::Descending;

// Without an indicator a click starts with the column's default, or ascending when it has none.
// The opposite direction comes second and no indicator third, so with a descending default it is
// ascending that leads back to none.
TEST(HeaderSortCycle, EachIndicatorFollowsFromTheCurrentOneAndTheColumnsDefault)
{
    const struct
    {
        KelmWxHeaderSort current;
        KelmWxHeaderSort columnDefault;
        KelmWxHeaderSort next;
    } cases[] = {
        {None, None, Up}, {Up, None, Down}, {Down, None, None},
        {None, Up, Up},   {Up, Up, Down},   {Down, Up, None},
        {None, Down, Down}, {Down, Down, Up}, {Up, Down, None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::nextSortIndicator(c.current, c.columnDefault), c.next)
            << int(c.current) << " with default " << int(c.columnDefault);
}

TEST(HeaderSortCycle, ThreeClicksComeBackToNoIndicator)
{
    const struct
    {
        KelmWxHeaderSort columnDefault;
        std::vector<KelmWxHeaderSort> cycle;
    } cases[] = {
        {None, {Up, Down, None}},
        {Up, {Up, Down, None}},
        {Down, {Down, Up, None}},
    };
    for (const auto& c : cases) {
        KelmWxHeaderSort sort = None;
        std::vector<KelmWxHeaderSort> seen;
        // The assignment inside push_back records the new indicator and also makes it the starting
        // point of the next click.
        for (int click = 0; click < 3; ++click)
            seen.push_back(sort = kelm::gui::wx::nextSortIndicator(sort, c.columnDefault));
        EXPECT_EQ(seen, c.cycle) << "default " << int(c.columnDefault);
    }
}

// An item covers its left edge but not its right one: with these widths item 0 has x 0 to 49 and
// item 2 has 50 to 79, so 80 is already past the end. In the same way row 20 lies below a client
// area 20 pixels high.
TEST(HeaderHitTest, ItemsSitSideBySideFromTheLeftAsHighAsTheClient)
{
    // The middle item has no width: it is never hit.
    const std::vector<int> widths{50, 0, 30};
    const struct
    {
        wxPoint point;
        int item;
    } cases[] = {
        {{0, 0}, 0},   {{49, 19}, 0}, {{50, 5}, 2},  {{79, 5}, 2},  {{80, 5}, -1},
        {{-1, 5}, -1}, {{10, -1}, -1}, {{10, 20}, -1}, {{5000, 5}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::headerHitTest(widths, 20, c.point), c.item) << c.point.x << "," << c.point.y;
    EXPECT_EQ(kelm::gui::wx::headerHitTest({}, 20, {0, 0}), -1);
}

// The zone reaches 3 pixels to both sides, ends included: around the edge at 50, 47 and 53 hit
// while 46 and 54 miss. With widths 50 and 4 the edges are 50 and 54, and x 53 is nearer to the
// second. Where two edges coincide, as with a width of 0, the later item wins; otherwise a drag
// would always take its neighbour.
TEST(HeaderDividerHit, APressNearAnItemsRightEdgeDragsTheNearestItem)
{
    const struct
    {
        std::vector<int> widths;
        int x;
        int item;
    } cases[] = {
        {{50, 30}, 47, 0},  {{50, 30}, 53, 0}, {{50, 30}, 46, -1}, {{50, 30}, 54, -1},
        {{50, 30}, 83, 1},  {{50, 30}, 84, -1}, {{50, 30}, 20, -1},
        // Edges closer than the zone: the nearest wins.
        {{50, 4}, 51, 0},   {{50, 4}, 53, 1},
        // A column dragged to nothing can be pulled open again.
        {{50, 0, 30}, 50, 1}, {{50, 0, 30}, 49, 1},
        {{}, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::headerDividerHit(c.widths, c.x, 3), c.item) << "x " << c.x;
}

// The item is named only when press and release agree on it, and -1 stands for a place without an
// item: 2 and 2 give 2, while 0 and 1 give -1.
TEST(HeaderClickSynthesis, OnlyAReleaseOverThePressedItemClicksIt)
{
    const struct
    {
        int pressed;
        int released;
        int click;
    } cases[] = {{2, 2, 2}, {0, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 0, -1}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::headerClickColumn(c.pressed, c.released), c.click) << c.pressed << "/" << c.released;
}

// The arguments are the width at the press, the x of the press and the x now. So 80 + (190 - 160)
// is 110 and 80 + (100 - 160) is 20; an x of -500 would give -580 and is held at 0.
TEST(HeaderTrackedWidth, TheDragMovesTheWidthAndNeverBelowZero)
{
    EXPECT_EQ(kelm::gui::wx::trackedHeaderWidth(80, 160, 190), 110);
    EXPECT_EQ(kelm::gui::wx::trackedHeaderWidth(80, 160, 100), 20);
    EXPECT_EQ(kelm::gui::wx::trackedHeaderWidth(80, 160, 80), 0);
    EXPECT_EQ(kelm::gui::wx::trackedHeaderWidth(80, 160, -500), 0);
}

// Each pair is the index of a text colour and of a background colour. Hot alone gives background
// 15, a press turns it to 16, and a press with the focus gives 14 on 13. Disabled overrides all of
// these with 17 on 15.
TEST(HeaderItemColours, LaterStatesWin)
{
    const struct
    {
        bool hot, pressed, focused, disabled;
        HeaderItemColours colours;
    } cases[] = {
        {false, false, false, false, {8, 5}},   {true, false, false, false, {18, 15}},
        {true, true, true, false, {14, 13}},    {false, true, false, false, {18, 16}},
        {true, true, false, false, {18, 16}},   {true, true, true, true, {17, 15}},
        {false, false, false, true, {17, 15}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::headerItemColours(c.hot, c.pressed, c.focused, c.disabled), c.colours)
            << c.hot << c.pressed << c.focused << c.disabled;
}

TEST(HeaderChevron, AscendingPointsUpFromTheRowBelowTheTop)
{
    // The half-width is an eighth of the height, 24 / 8 = 3, and the middle of an item at 80 with
    // width 80 is 120. Both directions use rows 1 to 4; the apex and the ends of the legs just
    // change places.
    const wxRect item(80, 0, 80, 24);   // half-width 3 about x 120
    const auto up = kelm::gui::wx::headerChevron(item, Up);
    EXPECT_EQ(up.apex, wxPoint(120, 1));
    EXPECT_EQ(up.left, wxPoint(117, 4));
    EXPECT_EQ(up.right, wxPoint(123, 4));
    const auto down = kelm::gui::wx::headerChevron(item, Down);
    EXPECT_EQ(down.apex, wxPoint(120, 4));
    EXPECT_EQ(down.left, wxPoint(117, 1));
    EXPECT_EQ(down.right, wxPoint(123, 1));
}

// In an area of 72 pixels from 104, a right-aligned text of 30 starts at 104 + 72 - 30 = 146 and a
// centred one at 104 + 42 / 2 = 125. A width of 31 leaves 41, whose half is rounded down to 20.
// Formats other than the known ones count as left. A text of 100 starts before the area, at 76 or
// 90.
TEST(HeaderTextPlacement, CentredInTheMiddleRightAgainstTheRightEdgeElseLeft)
{
    const wxRect area(104, 3, 72, 18);   // 104 ... 175
    const struct
    {
        std::int32_t format;
        int textWidth;
        int x;
    } cases[] = {
        {KelmWxHeaderItem::FormatLeft, 30, 104},   {KelmWxHeaderItem::FormatRight, 30, 146},
        {KelmWxHeaderItem::FormatCentre, 30, 125}, {KelmWxHeaderItem::FormatCentre, 31, 124},
        {-1, 30, 104},                             {7, 30, 104},
        // A title wider than the area: clipped at the far side of its alignment.
        {KelmWxHeaderItem::FormatRight, 100, 76},  {KelmWxHeaderItem::FormatCentre, 100, 90},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::headerTextX(area, c.textWidth, c.format), c.x) << c.format << " " << c.textWidth;
}

// wxWidgets clones an event when it is posted for later, so what a handler reads has to survive
// Clone, the veto included.
TEST(HeaderEvent, ACloneKeepsColumnPointAndWidthAndStartsAllowed)
{
    KelmWxHeaderEvent event(EVT_HEADER_RESIZING, 7);
    EXPECT_TRUE(event.IsAllowed());
    event.column = 3;
    event.point = wxPoint(4, 5);
    event.item.width = 42;
    event.item.setTextColour(*wxRED);
    event.Veto();
    std::unique_ptr<wxEvent> copy(event.Clone());
    // The cast fails if Clone makes only a base class event, which would have lost the column, the
    // point and the item.
    auto* const clone = dynamic_cast<KelmWxHeaderEvent*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEventType(), EVT_HEADER_RESIZING);
    EXPECT_EQ(clone->GetId(), 7);
    EXPECT_EQ(clone->column, 3);
    EXPECT_EQ(clone->point, wxPoint(4, 5));
    EXPECT_EQ(clone->item.width, 42);
    EXPECT_FALSE(clone->IsAllowed());
    ASSERT_NE(clone->item.attributes(), nullptr);
    EXPECT_NE(clone->item.attributes(), event.item.attributes()) << "the attributes are the copy's own";
    EXPECT_EQ(clone->item.attributes()->GetTextColour(), *wxRED);
    // The event types are distinct.
    const std::vector<wxEventType> types{EVT_HEADER_CLICK, EVT_HEADER_RIGHT_CLICK, EVT_HEADER_BEGIN_RESIZE,
                                         EVT_HEADER_RESIZING, EVT_HEADER_END_RESIZE};
    // Two types with the same number would run each other's handlers, so every pair of the five is
    // compared.
    for (std::size_t i = 0; i < types.size(); ++i)
        for (std::size_t j = i + 1; j < types.size(); ++j)
            EXPECT_NE(types[i], types[j]);
}

TEST(HeaderItem, DefaultsAndDynamicCreation)
{
    const KelmWxHeaderItem item;
    EXPECT_EQ(item.image, 0);
    EXPECT_EQ(item.format, KelmWxHeaderItem::FormatCentre);
    EXPECT_EQ(item.sort, None);
    EXPECT_EQ(item.attributes(), nullptr);
    // Creation by name works only for classes registered with the run-time class information of
    // wxWidgets; for an unknown name the result is null.
    for (const char* name : {"KelmWxHeaderItem", "KelmWxHeaderEvent", "KelmWxHeaderCtrl"}) {
        std::unique_ptr<wxObject> made(wxCreateDynamicObject(name));
        EXPECT_NE(made, nullptr) << name;
    }
}

// Attributes belong to each item: copies and assignments make their own, and an item that
// goes does not take another's with it.
TEST(HeaderItem, CopiesAndAssignmentsOwnTheirAttributes)
{
    // Held by a pointer so that it can be destroyed further down while the items made from it are
    // still in use.
    auto styled = std::make_unique<KelmWxHeaderItem>();
    styled->text = L"styled";
    styled->setTextColour(*wxRED);
    styled->setFont(*wxITALIC_FONT);

    const KelmWxHeaderItem copied(*styled);
    KelmWxHeaderItem assigned;
    assigned = *styled;
    KelmWxHeaderItem plainAssigned;
    // This item gets attributes of its own first, so that the assignment after it has something to
    // drop.
    plainAssigned.setBackgroundColour(*wxBLUE);
    plainAssigned = KelmWxHeaderItem();
    KelmWxHeaderItem self = *styled;
    // Assigning an item to itself through a reference: an operator that freed its own attributes
    // before copying the other's would have nothing left to copy.
    const KelmWxHeaderItem& alias = self;
    self = alias;
    // From here on the source is gone, so a copy that merely shared its attributes would be
    // reading freed memory below.
    styled.reset();

    for (const KelmWxHeaderItem* item : std::vector<const KelmWxHeaderItem*>{&copied, &assigned, &self}) {
        ASSERT_NE(item->attributes(), nullptr);
        EXPECT_EQ(item->attributes()->GetTextColour(), *wxRED);
        EXPECT_TRUE(item->attributes()->HasFont());
        EXPECT_EQ(item->text, L"styled");
    }
    EXPECT_NE(copied.attributes(), assigned.attributes());
    EXPECT_EQ(plainAssigned.attributes(), nullptr) << "assigning an item without attributes drops them";
}

// One recorded header event.
struct Seen
{
    wxEventType type;
    int column;
    // The width the event itself carries. Comparing it with the next field shows whether the
    // control stored the new width before it sent the event.
    int width;
    // GetItemWidth of the column while the handler runs.
    int widthInHandler;
    wxPoint point;
};

class HeaderCtrlTest : public testgui::SystemColourTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base class's SetUp, so that has to be called here: it clears
        // the colour overrides before the control is created.
        SystemColourTest::SetUp();
        // Constructed empty and created in a second step, as wxWidgets allows for its windows. The
        // panel is the parent and deletes the control, which is why m_header is a plain pointer.
        m_header = new KelmWxHeaderCtrl();
        ASSERT_TRUE(m_header->Create(m_frame.panel(), wxID_ANY));
        // One handler serves all five types. The conversions to wxEventType give the list a single
        // element type, and the tag built from the number tells Bind which event class the handler
        // takes.
        for (const wxEventType type : {wxEventType(EVT_HEADER_CLICK), wxEventType(EVT_HEADER_RIGHT_CLICK),
                                       wxEventType(EVT_HEADER_BEGIN_RESIZE), wxEventType(EVT_HEADER_RESIZING),
                                       wxEventType(EVT_HEADER_END_RESIZE)})
            m_header->Bind(wxEventTypeTag<KelmWxHeaderEvent>(type), [this](KelmWxHeaderEvent& event) {
                // The values are copied because the event does not outlive its handling. A column
                // of -1, as for a right click beside the items, is recorded with a widthInHandler
                // of -1.
                seen.push_back({event.GetEventType(), event.column, event.item.width,
                                m_header->GetItemWidth(event.column), event.point});
                if (event.GetEventType() == EVT_HEADER_BEGIN_RESIZE && vetoBegin)
                    event.Veto();
            });
    }

    KelmWxHeaderCtrl* header() const { return m_header; }

    // Every item gets the default width of 80, so item i covers 80 * i to 80 * i + 79; the x
    // positions in the tests rest on this. A failed insertion leaves only this helper, and the
    // calling test goes on.
    void addItems(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(m_header->InsertItem(i, L"Item " + std::to_wstring(i)), i);
    }

    // The default width of 500 leaves an empty strip from 240 on beside three items, which the
    // tests use as the place without an item.
    bool show(const wxSize& size = wxSize(500, 24)) { return m_frame.show(m_header, size); }

    std::vector<wxEventType> seenTypes() const
    {
        std::vector<wxEventType> types;
        for (const Seen& s : seen)
            types.push_back(s.type);
        return types;
    }

    std::vector<Seen> seen;
    // Makes the recording handler veto begin-resize events; they are still recorded.
    bool vetoBegin = false;

private:
    HeaderFrame m_frame;
    KelmWxHeaderCtrl* m_header = nullptr;
};

// The wxWidgets log's messages for a scope.
class WxLogRecorder : public wxLog
{
public:
    // SetActiveTarget hands back the target it replaces, which the destructor installs again. The
    // recorder therefore has to be a local that ends with the test.
    WxLogRecorder() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~WxLogRecorder() override { wxLog::SetActiveTarget(m_previous); }
    // A copy would install the previous target a second time, possibly while the first recorder is
    // still meant to be active.
    WxLogRecorder(const WxLogRecorder&) = delete;
    WxLogRecorder& operator=(const WxLogRecorder&) = delete;

    std::vector<std::wstring> messages;

protected:
    // Replacing this step of wxLog records the bare message, without a time stamp or level in
    // front, and shows nothing to the user.
    void DoLogRecord(wxLogLevel /*level*/, const wxString& message, const wxLogRecordInfo& /*info*/) override
    {
        messages.push_back(message.ToStdWstring());
    }

private:
    wxLog* m_previous;
};

TEST_F(HeaderCtrlTest, InsertingCountsItemsAndRefusesIndexesOutsideTheCount)
{
    WxLogRecorder log;
    addItems(3);
    EXPECT_EQ(header()->itemCount(), 3);
    // Inserting in the middle moves the later items up by one, so the old item 1 is read from
    // index 2 below.
    EXPECT_EQ(header()->InsertItem(1, L"middle"), 1);
    EXPECT_EQ(header()->itemCount(), 4);
    KelmWxHeaderItem item;
    item.mask = KelmWxHeaderItem::MaskText;
    ASSERT_TRUE(header()->GetItem(1, item));
    EXPECT_EQ(item.text, L"middle");
    ASSERT_TRUE(header()->GetItem(2, item));
    EXPECT_EQ(item.text, L"Item 1");

    // With four items the valid positions are 0 to 4, where 4 appends. 5 is therefore the first
    // one refused, and a refusal must leave the count alone.
    for (const int bad : {7, 5, -1}) {
        EXPECT_EQ(header()->InsertItem(bad, L"x"), -1) << bad;
        EXPECT_EQ(header()->itemCount(), 4) << bad;
    }
    EXPECT_EQ(header()->InsertItem(4, L"last"), 4) << "the count itself appends";
#if wxDEBUG_LEVEL
    // One message for each of the three refused positions, and none for the insertions that
    // worked. The check exists only in builds that have the debugging support of wxWidgets
    // switched on.
    EXPECT_EQ(log.messages, std::vector<std::wstring>(3, L"Failed to insert the item 'x' into header control!"));
#endif
}

TEST_F(HeaderCtrlTest, AnInsertedItemIsEightyPixelsWideAtEveryScale)
{
    for (const unsigned dpi : {96u, 192u}) {
        // 96 dots per inch is a scale of 1 and 192 a scale of 2. The override applies beyond this
        // control, so each round puts back the value it replaced.
        const unsigned previous = kelm::gui::wx::setDpiOverride(dpi);
        KelmWxHeaderItem item;
        item.mask = KelmWxHeaderItem::MaskText;
        item.width = 300;   // not taken on insert
        const int index = header()->InsertItem(header()->itemCount(), item);
        EXPECT_EQ(header()->GetItemWidth(index), 80) << dpi;
        kelm::gui::wx::setDpiOverride(previous);
    }
}

// The mask chooses the fields that are copied, in both directions. The item read into starts with
// values that no header item has, so a field that was written without being asked for shows at
// once.
TEST_F(HeaderCtrlTest, GetItemReadsWhatTheMaskAsksForAndTheWidthAlways)
{
    KelmWxHeaderItem in;
    in.mask = KelmWxHeaderItem::MaskText | KelmWxHeaderItem::MaskImage | KelmWxHeaderItem::MaskFormat;
    in.text = L"Size";
    in.image = 2;
    in.format = KelmWxHeaderItem::FormatRight;
    ASSERT_EQ(header()->InsertItem(0, in), 0);
    ASSERT_EQ(header()->InsertItem(1, L"Plain"), 1);

    KelmWxHeaderItem out;
    out.mask = 0;
    out.text = L"untouched";
    out.image = 9;
    out.format = 9;
    ASSERT_TRUE(header()->GetItem(0, out));
    EXPECT_EQ(out.width, 80);
    EXPECT_EQ(out.text, L"untouched");
    EXPECT_EQ(out.image, 9);
    EXPECT_EQ(out.format, 9);
    out.mask = in.mask;
    ASSERT_TRUE(header()->GetItem(0, out));
    EXPECT_EQ(out.text, L"Size");
    EXPECT_EQ(out.image, 2);
    EXPECT_EQ(out.format, KelmWxHeaderItem::FormatRight);
    ASSERT_TRUE(header()->GetItem(1, out));
    EXPECT_EQ(out.image, -1) << "a text item has no image";
    EXPECT_EQ(out.format, KelmWxHeaderItem::FormatLeft);
    EXPECT_EQ(header()->GetItemImage(0), 2);

    EXPECT_TRUE(header()->SetItemText(1, L"Renamed"));
    EXPECT_TRUE(header()->SetItemWidth(1, 33));
    EXPECT_TRUE(header()->SetItemImage(1, 4));
    ASSERT_TRUE(header()->GetItem(1, out));
    EXPECT_EQ(out.text, L"Renamed");
    EXPECT_EQ(out.width, 33);
    EXPECT_EQ(out.image, 4);

    // Only the text is in the mask here, so the other fields of this item are left at their
    // defaults and none of them may reach the header.
    KelmWxHeaderItem set;
    set.mask = KelmWxHeaderItem::MaskText;
    set.text = L"Set";
    EXPECT_TRUE(header()->SetItem(1, set));
    ASSERT_TRUE(header()->GetItem(1, out));
    EXPECT_EQ(out.text, L"Set");
    EXPECT_EQ(out.width, 33) << "a width of 0 is not written";
    EXPECT_EQ(out.image, 4) << "the image is not in the mask";
}

TEST_F(HeaderCtrlTest, BadIndexesGiveMinusOneOrFalseAndChangeNothing)
{
    addItems(2);
    KelmWxHeaderItem item;
    item.mask = KelmWxHeaderItem::MaskText;
    // The count itself, 2, is already a bad index here: unlike an insertion, these calls need an
    // item that exists.
    for (const int bad : {-1, 2, 100}) {
        EXPECT_FALSE(header()->GetItem(bad, item)) << bad;
        EXPECT_FALSE(header()->SetItem(bad, item)) << bad;
        EXPECT_FALSE(header()->SetItemText(bad, L"x")) << bad;
        EXPECT_EQ(header()->GetItemWidth(bad), -1) << bad;
        EXPECT_FALSE(header()->SetItemWidth(bad, 10)) << bad;
        EXPECT_FALSE(header()->SetSortIndicator(bad, Up)) << bad;
        EXPECT_EQ(header()->GetSortIndicator(bad), None) << bad;
        EXPECT_EQ(header()->GetItemImage(bad), -1) << bad;
        EXPECT_FALSE(header()->SetItemImage(bad, 1)) << bad;
    }
    // A negative width is refused and the old one kept, whereas a drag past the left edge is held
    // at 0.
    EXPECT_FALSE(header()->SetItemWidth(0, -5)) << "no negative width";
    EXPECT_EQ(header()->GetItemWidth(0), 80);
    header()->SetSortColumn(5, Down);
    EXPECT_EQ(header()->GetSortIndicator(0), None);
    EXPECT_EQ(header()->itemCount(), 2);

    // Deleting the first item moves the others down, so Item 1 is then read at index 0. On an
    // empty header the call answers false, and the count does not go below 0.
    EXPECT_TRUE(header()->DeleteFirstItem());
    ASSERT_TRUE(header()->GetItem(0, item));
    EXPECT_EQ(item.text, L"Item 1");
    EXPECT_TRUE(header()->DeleteFirstItem());
    EXPECT_EQ(header()->itemCount(), 0);
    EXPECT_FALSE(header()->DeleteFirstItem());
    EXPECT_EQ(header()->itemCount(), 0);
}

// SetSortColumn clears the indicator of every other column, while SetSortIndicator changes just
// the item it is given. That is why columns 2 and 3 both show one at the end.
TEST_F(HeaderCtrlTest, SortColumnLeavesTheIndicatorOnOneColumn)
{
    addItems(4);
    header()->SetSortColumn(0, Up);
    header()->SetSortColumn(2, Down);
    EXPECT_EQ(header()->GetSortIndicator(0), None);
    EXPECT_EQ(header()->GetSortIndicator(1), None);
    EXPECT_EQ(header()->GetSortIndicator(2), Down);
    EXPECT_EQ(header()->GetSortIndicator(3), None);
    EXPECT_TRUE(header()->SetSortIndicator(3, Up));
    EXPECT_EQ(header()->GetSortIndicator(2), Down) << "one item's indicator alone";
    EXPECT_EQ(header()->GetSortIndicator(3), Up);
}

TEST_F(HeaderCtrlTest, TheImageListIsKeptButNotOwned)
{
    // The list is a local of the test, so a control that deleted it on replacement would free
    // memory it does not own.
    wxImageList list(16, 16);
    header()->SetImageList(&list);
    EXPECT_EQ(header()->GetImageList(), &list);
    header()->SetImageList(nullptr);
    EXPECT_EQ(header()->GetImageList(), nullptr);
    EXPECT_EQ(list.GetImageCount(), 0) << "the list still lives";
}

TEST_F(HeaderCtrlTest, AClickNeedsPressAndReleaseOverTheSameItem)
{
    addItems(3);   // 0 ... 80 ... 160 ... 240
    ASSERT_TRUE(show());
    const struct
    {
        int pressX;
        int releaseX;
        int clicked;   // -1: no click
    } cases[] = {
        {40, 120, -1},    // item 0 to item 1
        {200, 300, -1},   // item 2 to the empty area
        {300, 300, -1},   // the empty area itself
        {200, 210, 2},
        {10, 10, 0},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the count below covers this click alone.
        seen.clear();
        leftClick(header(), c.pressX, c.releaseX);
        // The press must be forgotten after every release, also one that clicked nothing;
        // otherwise a later release could be matched with an old press.
        EXPECT_EQ(header()->pressedItem(), -1) << c.pressX << " to " << c.releaseX;
        if (c.clicked < 0) {
            EXPECT_TRUE(seen.empty()) << c.pressX << " to " << c.releaseX;
            continue;
        }
        ASSERT_EQ(seen.size(), 1u) << c.pressX << " to " << c.releaseX;
        EXPECT_EQ(seen[0].type, EVT_HEADER_CLICK);
        EXPECT_EQ(seen[0].column, c.clicked);
    }
}

TEST_F(HeaderCtrlTest, DraggingADividerResizesTheColumnStepByStep)
{
    addItems(3);
    ASSERT_TRUE(show());
    // Item 1 ends at 160.
    sendMouse(header(), wxEVT_LEFT_DOWN, 161, 5, true);
    // 161 is one pixel to the right of the edge, inside item 2 but within the drag zone, and there
    // the divider has precedence over the item.
    EXPECT_EQ(header()->pressedItem(), -1);
    EXPECT_EQ(header()->resizingItem(), 1);
    // The width follows the distance from the press and not from the edge: 80 + (171 - 161) is 90,
    // then 100 and 110. Measured from the edge at 160 it would jump by a pixel on the first move.
    for (const int x : {171, 181, 191})
        sendMouse(header(), wxEVT_MOTION, x, 5, true);
    // A double click's second press during the drag neither restarts it nor presses an item.
    sendMouse(header(), wxEVT_LEFT_DCLICK, 191, 5, true);
    EXPECT_EQ(header()->resizingItem(), 1);
    EXPECT_EQ(header()->pressedItem(), -1);
    sendMouse(header(), wxEVT_LEFT_UP, 191, 5);

    EXPECT_EQ(seenTypes(), (std::vector<wxEventType>{EVT_HEADER_BEGIN_RESIZE, EVT_HEADER_RESIZING, EVT_HEADER_RESIZING,
                                                     EVT_HEADER_RESIZING, EVT_HEADER_END_RESIZE}));
    // Begin-resize still carries the old width and end-resize repeats the last one, hence 80 at
    // the start and 110 twice.
    const std::vector<int> widths{80, 90, 100, 110, 110};
    // Bounded by both lists, so a wrong number of events is reported by the comparison above and
    // does not run past an end here.
    for (std::size_t i = 0; i < seen.size() && i < widths.size(); ++i) {
        EXPECT_EQ(seen[i].column, 1) << i;
        EXPECT_EQ(seen[i].width, widths[i]) << i;
        EXPECT_EQ(seen[i].widthInHandler, seen[i].width) << "the item has the width before the event: " << i;
    }
    EXPECT_EQ(header()->GetItemWidth(1), 110);
    EXPECT_EQ(header()->GetItemWidth(0), 80);
    EXPECT_EQ(header()->resizingItem(), -1);
    EXPECT_EQ(header()->pressedItem(), -1);
    // A capture kept after the release would go on taking the mouse from all other windows.
    EXPECT_FALSE(header()->HasCapture());
}

TEST_F(HeaderCtrlTest, ADragPastTheItemsLeftEdgeGivesWidthZero)
{
    addItems(3);
    ASSERT_TRUE(show());
    sendMouse(header(), wxEVT_LEFT_DOWN, 160, 5, true);
    // Item 1 starts at 80, so this is 60 pixels left of its own edge: 80 + (20 - 160) is -60, held
    // at 0.
    sendMouse(header(), wxEVT_MOTION, 20, 5, true);
    EXPECT_EQ(header()->GetItemWidth(1), 0);
    sendMouse(header(), wxEVT_MOTION, -300, 5, true);
    sendMouse(header(), wxEVT_LEFT_UP, -300, 5);
    EXPECT_EQ(header()->GetItemWidth(1), 0);
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen)
        EXPECT_GE(s.width, 0);
    EXPECT_EQ(seen.back().type, EVT_HEADER_END_RESIZE);
    EXPECT_EQ(seen.back().width, 0);
}

TEST_F(HeaderCtrlTest, AVetoedBeginResizeKeepsTheWidthAndSendsNothingMore)
{
    addItems(3);
    ASSERT_TRUE(show());
    // The veto has to stop the drag before it starts, so the motion and the release find nothing
    // to resize. Press and release also both lie over item 2, yet no click may come of them.
    vetoBegin = true;
    sendMouse(header(), wxEVT_LEFT_DOWN, 160, 5, true);
    sendMouse(header(), wxEVT_MOTION, 190, 5, true);
    sendMouse(header(), wxEVT_LEFT_UP, 190, 5);
    EXPECT_EQ(seenTypes(), std::vector<wxEventType>{EVT_HEADER_BEGIN_RESIZE});
    EXPECT_EQ(header()->GetItemWidth(1), 80);
    EXPECT_EQ(header()->resizingItem(), -1);
}

TEST_F(HeaderCtrlTest, ARightClickNamesTheItemUnderTheMouseAndThePoint)
{
    addItems(3);
    ASSERT_TRUE(show());
    // This press makes item 1 the pressed one, so the release at the same place at the end would
    // be a click if the right clicks in between had not dropped it.
    sendMouse(header(), wxEVT_LEFT_DOWN, 100, 5, true);   // pressed, never released
    const struct
    {
        wxPoint point;
        int column;
    } cases[] = {{{300, 7}, -1}, {{100, 3}, 1}, {{239, 0}, 2}};
    // The event is sent beside the items too, with column -1. At x 239 the mouse is within the
    // drag zone, but a right click still names item 2.
    for (const auto& c : cases) {
        seen.clear();
        sendMouse(header(), wxEVT_RIGHT_UP, c.point.x, c.point.y);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, EVT_HEADER_RIGHT_CLICK);
        EXPECT_EQ(seen[0].column, c.column);
        EXPECT_EQ(seen[0].point, c.point);
        EXPECT_EQ(header()->pressedItem(), -1);
    }
    seen.clear();
    sendMouse(header(), wxEVT_LEFT_UP, 100, 5);
    EXPECT_TRUE(seen.empty()) << "a right click forgets the pressed item";
}

TEST_F(HeaderCtrlTest, TheContextMenuEventGoesNoFurther)
{
    int reachedParent = 0;
    // A context menu event climbs to the parent unless a handler takes it without skipping, so a
    // handler on the parent shows whether the header let it through.
    header()->GetParent()->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) { ++reachedParent; });
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, header()->GetId(), wxPoint(5, 5));
    event.SetEventObject(header());
    header()->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(reachedParent, 0);
}

TEST_F(HeaderCtrlTest, TheHotItemFollowsTheMouse)
{
    addItems(3);
    ASSERT_TRUE(show());
    sendMouse(header(), wxEVT_MOTION, 100, 5);
    EXPECT_EQ(header()->hotItem(), 1);
    sendMouse(header(), wxEVT_MOTION, 400, 5);
    EXPECT_EQ(header()->hotItem(), -1);
    sendMouse(header(), wxEVT_MOTION, 10, 5);
    // Leaves with the same x that has just made item 0 hot, so it is the kind of event and not the
    // position that clears it.
    sendMouse(header(), wxEVT_LEAVE_WINDOW, 10, 5);
    EXPECT_EQ(header()->hotItem(), -1);
}

// The hot item is not tracked during a drag (the mouse is held by the drag); the release
// puts it under the mouse again, none when the drag ends outside the header.
TEST_F(HeaderCtrlTest, TheHotItemFollowsTheReleaseOfADrag)
{
    addItems(3);
    ASSERT_TRUE(show());
    const struct
    {
        wxPoint release;
        int hot;
    } cases[] = {{{300, -40}, -1}, {{100, 5}, 1}, {{400, 5}, -1}};
    // The width changes before the hot item is looked up. Released at 100, item 2 has shrunk to 0
    // and the mouse is over item 1; released at 400, item 2 ends at 160 + 240 = 400 and the mouse
    // is just past it.
    for (const auto& c : cases) {
        sendMouse(header(), wxEVT_MOTION, 239, 5);
        ASSERT_EQ(header()->hotItem(), 2);
        sendMouse(header(), wxEVT_LEFT_DOWN, 240, 5, true);   // item 2's divider
        ASSERT_EQ(header()->resizingItem(), 2);
        sendMouse(header(), wxEVT_MOTION, c.release.x, c.release.y, true);
        sendMouse(header(), wxEVT_LEFT_UP, c.release.x, c.release.y);
        EXPECT_EQ(header()->hotItem(), c.hot) << c.release.x << ", " << c.release.y;
        // Puts the divider back to 240, where the next round presses.
        ASSERT_TRUE(header()->SetItemWidth(2, 80));
    }
}

// Widths come from saved settings too: a column as wide as an int allows must not overflow
// the positions of the items after it, in either theme's drawing.
TEST_F(HeaderCtrlTest, ColumnsAsWideAsAnIntAllowsPaintAndHitTest)
{
    // Item 1 starts at 80, so its right edge would be 80 more than an int can hold, and items 2
    // and 3 start beyond that again.
    addItems(4);
    ASSERT_TRUE(header()->SetItemWidth(1, std::numeric_limits<int>::max()));
    ASSERT_TRUE(header()->SetItemWidth(2, std::numeric_limits<int>::max()));
    // Gives the widest item an indicator as well, so that its place is worked out from the huge
    // width too.
    header()->SetSortIndicator(1, Up);
    kelm::gui::wx::setSystemColourOverride(5, {10, 20, 30, 255});
    kelm::gui::wx::setSystemColourOverride(16, {250, 0, 120, 255});
    ASSERT_TRUE(show());
    // This loop only runs both themes' painting through the wide items; the pixels are checked
    // afterwards, in the dark theme.
    for (const int theme : {0, 1}) {
        const testgui::ScopedTheme scoped(theme);
        header()->Refresh();
        header()->Update();
        testsupport::runPendingEvents();
    }
    {
        // The dark drawing on screen: item 0's divider, and the wide item 1 filled.
        const testgui::ScopedTheme dark(1);
        header()->Refresh();
        EXPECT_TRUE(runEventLoopUntil([&] {
            header()->Update();
            const wxImage image = drawnImage(header());
            return image.IsOk() && pixelAt(image, 79, 12) == kelm::gui::wx::systemColour(16) &&
                   pixelAt(image, 300, 12) == kelm::gui::wx::systemColour(5);
        }));
    }
    // Item 1 takes the whole client area from 80 on, so every x further right must hit it.
    EXPECT_EQ(header()->HitTest(wxPoint(400, 5)), 1);
    EXPECT_EQ(header()->HitTest(wxPoint(40, 5)), 0);
    sendMouse(header(), wxEVT_MOTION, 400, 5);
    EXPECT_EQ(header()->hotItem(), 1);
}

// The pressed and the dragged item are items, not positions: an item inserted before them
// while the button is down moves them along.
TEST_F(HeaderCtrlTest, AnInsertBeforeThePressedOrDraggedItemMovesItAlong)
{
    addItems(3);   // 0 ... 80 ... 160 ... 240
    ASSERT_TRUE(show());
    sendMouse(header(), wxEVT_LEFT_DOWN, 120, 5, true);   // item 1
    ASSERT_EQ(header()->InsertItem(0, L"new"), 0);         // item 1 is now 2, at 160 ... 240
    EXPECT_EQ(header()->pressedItem(), 2);
    sendMouse(header(), wxEVT_LEFT_UP, 120, 5);           // over the old item 0, now 1
    EXPECT_TRUE(seen.empty()) << "released over another item";
    sendMouse(header(), wxEVT_LEFT_DOWN, 200, 5, true);
    // Position 3 lies behind the pressed item 2, so its index must stay, and the release at 200 is
    // a click on column 2.
    ASSERT_EQ(header()->InsertItem(3, L"after"), 3);       // after the pressed item: no move
    sendMouse(header(), wxEVT_LEFT_UP, 200, 5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].column, 2);

    // Item 1 (80 ... 160) dragged, then an item inserted at 0: the drag stays on that item.
    seen.clear();
    sendMouse(header(), wxEVT_LEFT_DOWN, 160, 5, true);
    ASSERT_EQ(header()->resizingItem(), 1);
    ASSERT_EQ(header()->InsertItem(0, L"first"), 0);
    EXPECT_EQ(header()->resizingItem(), 2);
    // The insertion moved the dragged item 80 pixels to the right on the screen, but the width
    // depends only on the way since the press: 80 + (170 - 160) = 90.
    sendMouse(header(), wxEVT_MOTION, 170, 5, true);
    sendMouse(header(), wxEVT_LEFT_UP, 170, 5);
    EXPECT_EQ(header()->GetItemWidth(2), 90);
    EXPECT_EQ(header()->GetItemWidth(1), 80);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].column, 1) << "begin-resize went out before the insert";
    EXPECT_EQ(seen[1].column, 2);
    EXPECT_EQ(seen[2].column, 2);
}

// The dark item backgrounds by state, read from the screen: pressed without the focus, and
// every item of a disabled control.
TEST_F(HeaderCtrlTest, DarkItemBackgroundsFollowPressAndDisabling)
{
    const testgui::ScopedTheme dark(1);
    // Each index has its own colour, so a background taken for the wrong state shows up as a wrong
    // pixel. 13 is the one for a press with the focus, which must not appear here.
    const std::vector<std::pair<int, kelm::gui::wx::Rgba>> colours{
        {5, {10, 20, 30, 255}}, {13, {90, 0, 0, 255}}, {15, {40, 50, 60, 255}},
        {16, {250, 0, 120, 255}}, {17, {7, 7, 7, 255}},
    };
    for (const auto& [index, colour] : colours)
        kelm::gui::wx::setSystemColourOverride(index, colour);
    addItems(3);
    ASSERT_TRUE(show());
    const auto colour = [](int index) { return kelm::gui::wx::systemColour(index); };
    // Takes pairs of an x and the colour index expected there, and repeats the reading until all
    // of them match in one image. The positions used lie near each item's right end, beyond its
    // short title and before its divider.
    const auto screenShows = [&](std::vector<std::pair<int, int>> expected) {
        return runEventLoopUntil([&] {
            header()->Update();
            const wxImage image = drawnImage(header());
            if (!image.IsOk())
                return false;
            for (const auto& [x, index] : expected)
                if (pixelAt(image, x, 3) != colour(index))
                    return false;
            return true;
        });
    };
    // With the focus a pressed item would have background 13 instead of 16, so the expectation
    // below holds only for an unfocused control.
    ASSERT_FALSE(header()->HasFocus());
    sendMouse(header(), wxEVT_LEFT_DOWN, 120, 5, true);
    EXPECT_TRUE(screenShows({{70, 5}, {150, 16}, {230, 5}})) << "item 1 pressed, the control unfocused";
    sendMouse(header(), wxEVT_LEFT_UP, 120, 5);
    // No motion event was sent, so item 1 is not hot and goes straight back to the plain
    // background.
    EXPECT_TRUE(screenShows({{70, 5}, {150, 5}})) << "released";
    header()->Disable();
    EXPECT_TRUE(screenShows({{70, 15}, {150, 15}, {230, 15}})) << "disabled";
    header()->Enable();
}

// The dark theme's owner drawing, read back from the screen with distinct system colours.
TEST_F(HeaderCtrlTest, DarkItemsHaveDividersChevronsAndTheFilledStrip)
{
    const testgui::ScopedTheme dark(1);
    const std::vector<std::pair<int, kelm::gui::wx::Rgba>> colours{
        {5, {10, 20, 30, 255}},  {8, {200, 200, 200, 255}}, {15, {40, 50, 60, 255}},
        {16, {250, 0, 120, 255}}, {18, {0, 250, 0, 255}},
    };
    for (const auto& [index, colour] : colours)
        kelm::gui::wx::setSystemColourOverride(index, colour);
    const wxColour strip(1, 2, 250);
    header()->SetBackgroundColour(strip);
    // The titles are empty so that no text covers the pixels read below. Five items of 80 end at
    // 400, which leaves the strip from there to 500.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(header()->InsertItem(i, L""), i);
    header()->SetSortIndicator(0, Up);
    header()->SetSortIndicator(1, Down);
    ASSERT_TRUE(show(wxSize(500, 24)));
    sendMouse(header(), wxEVT_MOTION, 300, 12);   // item 3 hot
    ASSERT_EQ(header()->hotItem(), 3);

    const auto colour = [](int index) { return kelm::gui::wx::systemColour(index); };
    wxImage image;
    // Waits for the strip and the hot item together and keeps that image. All the checks below
    // read this one picture and so describe the same drawing.
    ASSERT_TRUE(runEventLoopUntil([&] {
        header()->Update();
        image = drawnImage(header());
        return image.IsOk() && pixelAt(image, 450, 12) == strip && pixelAt(image, 250, 12) == colour(15);
    })) << "the strip right of the last item and the hot item";
    // The chevron's half-width, an eighth of the height as in headerChevron: 3 for a height of 24.
    // With less than 2 the apex and the ends of the legs would be too close to tell apart.
    const int half = header()->GetClientSize().y / 8;
    ASSERT_GE(half, 2);

    // A divider is the last pixel column of its item, so it stands at 80 - 1 = 79 and not at 80.
    EXPECT_EQ(pixelAt(image, 79, 12), colour(16)) << "item 0's divider";
    EXPECT_EQ(pixelAt(image, 159, 3), colour(16)) << "item 1's divider";
    EXPECT_EQ(pixelAt(image, 78, 12), colour(5)) << "plain background left of the divider";
    EXPECT_EQ(pixelAt(image, 40, 12), colour(5));

    // Ascending: the apex alone on the top row, the legs' ends below.
    EXPECT_EQ(pixelAt(image, 40, 1), colour(18));
    // With a half-width of 3 the ends of the legs are at (37, 4) and (43, 4), so the top row
    // beside the apex has to stay background.
    EXPECT_EQ(pixelAt(image, 40 - half, 1), colour(5));
    EXPECT_EQ(pixelAt(image, 40 + half, 1), colour(5));
    EXPECT_EQ(pixelAt(image, 40 - half, half + 1), colour(18));
    EXPECT_EQ(pixelAt(image, 40 + half, half + 1), colour(18));
    EXPECT_EQ(pixelAt(image, 40, half + 1), colour(5));
    // Descending: the legs' ends on the top row, the apex below.
    EXPECT_EQ(pixelAt(image, 120, 1), colour(5));
    EXPECT_EQ(pixelAt(image, 120 - half, 1), colour(18));
    EXPECT_EQ(pixelAt(image, 120 + half, 1), colour(18));
    EXPECT_EQ(pixelAt(image, 120, half + 1), colour(18));
    // No chevron on an unsorted item.
    EXPECT_EQ(pixelAt(image, 200, 1), colour(5));
}

// Shifted items are hit, dragged and drawn where they show; the window does not move.
TEST_F(HeaderCtrlTest, AHorizontalOffsetShiftsWhereItemsAreHitDraggedAndDrawn)
{
    const testgui::ScopedTheme dark(1);
    kelm::gui::wx::setSystemColourOverride(wxSYS_COLOUR_WINDOW, {10, 20, 30, 255});
    kelm::gui::wx::setSystemColourOverride(wxSYS_COLOUR_BTNSHADOW, {250, 0, 120, 255});
    const wxColour strip(1, 2, 250);
    header()->SetBackgroundColour(strip);
    addItems(3);   // 0 ... 80 ... 160 ... 240, shown from -50: 30 ... 110 ... 190
    ASSERT_TRUE(show());
    header()->setHorizontalOffset(-50);
    EXPECT_EQ(header()->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(header()->GetSize().x, 500);
    // With an offset of -50, x 29 is position 79 of the row of items and still in item 0; 30 is
    // position 80, the first of item 1. The items end at 240 - 50 = 190.
    const struct
    {
        int x;
        int item;
    } hits[] = {{0, 0}, {29, 0}, {30, 1}, {189, 2}, {190, -1}};
    for (const auto& c : hits)
        EXPECT_EQ(header()->HitTest(wxPoint(c.x, 5)), c.item) << c.x;

    wxImage image;
    const auto colour = [](int index) { return kelm::gui::wx::systemColour(index); };
    ASSERT_TRUE(runEventLoopUntil([&] {
        header()->Update();
        image = drawnImage(header());
        return image.IsOk() && pixelAt(image, 29, 12) == colour(16) && pixelAt(image, 300, 12) == strip;
    })) << "item 0's divider at 29, the strip from 190";
    // Dividers move with their items: the one at 159 now shows at 109, and the last one, at 239,
    // shows at 189.
    EXPECT_EQ(pixelAt(image, 109, 12), colour(16));
    EXPECT_EQ(pixelAt(image, 189, 12), colour(16));
    EXPECT_EQ(pixelAt(image, 190, 12), strip);
    EXPECT_EQ(pixelAt(image, 5, 12), colour(5)) << "what shows of item 0";

    // Item 1's divider shows at 110.
    sendMouse(header(), wxEVT_LEFT_DOWN, 110, 5, true);
    EXPECT_EQ(header()->resizingItem(), 1);
    sendMouse(header(), wxEVT_MOTION, 125, 5, true);
    sendMouse(header(), wxEVT_LEFT_UP, 125, 5);
    // 80 + (125 - 110) = 95: the offset is the same at the press and at the release, so it drops
    // out of the difference.
    EXPECT_EQ(header()->GetItemWidth(1), 95);

    // The hot item follows a mouse that stays while the items move under it.
    const wxPoint pointer = wxGetMousePosition();
    header()->setHorizontalOffset(0);
    // Changing the offset sends no mouse event, so the control has to find the item under the
    // pointer by itself. A simulated motion alone would not do; the real pointer has to be at that
    // place.
    header()->WarpPointer(70, 5);
    ASSERT_TRUE(runEventLoopUntil([&] { return header()->ScreenToClient(wxGetMousePosition()) == wxPoint(70, 5); }));
    sendMouse(header(), wxEVT_MOTION, 70, 5);
    ASSERT_EQ(header()->hotItem(), 0);
    header()->setHorizontalOffset(-50);
    // x 70 with an offset of -50 is position 120, inside item 1, which now covers 80 to 174.
    EXPECT_EQ(header()->hotItem(), 1);
    // Puts the pointer back where it was before the test moved it.
    const wxPoint back = header()->ScreenToClient(pointer);
    header()->WarpPointer(back.x, back.y);
    testsupport::runPendingEvents();

    // Every item scrolled out to the left: the strip fills the client.
    header()->setHorizontalOffset(-1000);
    EXPECT_EQ(header()->HitTest(wxPoint(10, 5)), -1);
    EXPECT_TRUE(runEventLoopUntil([&] {
        header()->Update();
        image = drawnImage(header());
        return image.IsOk() && pixelAt(image, 0, 12) == strip && pixelAt(image, 499, 12) == strip;
    }));
}

// The first and last column of title ink (pure red, or nearly, where a glyph covers a pixel
// mostly) between x0 and x1; {-1, -1} when there is none.
std::pair<int, int> redInk(const wxImage& image, int x0, int x1)
{
    // Columns are visited from left to right, so the first hit sets the start and each later one
    // moves the end. One matching pixel is enough for a column, hence the break.
    std::pair<int, int> span{-1, -1};
    for (int x = x0; x < x1; ++x)
        for (int y = 0; y < image.GetHeight(); ++y) {
            const wxColour c = pixelAt(image, x, y);
            // Over the dark background (10, 20, 30), a pixel covered to 70 percent by red is about
            // (182, 6, 9) and counts, while one half covered is about (133, 10, 15) and does not.
            if (c.Red() > 150 && c.Green() < 100 && c.Blue() < 100) {
                if (span.first < 0)
                    span.first = x;
                span.second = x;
                break;
            }
        }
    return span;
}

// Each item's title sits where its format puts it, in both themes' drawing: against the left
// inset, in the middle, against the right inset, and before the light theme's sort arrow.
TEST_F(HeaderCtrlTest, TitlesAreDrawnAsTheirItemsAreAligned)
{
    constexpr int Width = 120;   // four fit in the fixture's frame
    // The last two are both aligned to the right, but only the fourth gets a sort indicator, so
    // the two show how much room the arrow takes.
    const std::int32_t formats[] = {KelmWxHeaderItem::FormatLeft, KelmWxHeaderItem::FormatCentre,
                                    KelmWxHeaderItem::FormatRight, KelmWxHeaderItem::FormatRight};
    for (int i = 0; i < 4; ++i) {
        KelmWxHeaderItem item;
        item.mask = KelmWxHeaderItem::MaskText | KelmWxHeaderItem::MaskFormat;
        // A W has little empty space at its sides, so its ink starts and ends close to the edges
        // of the measured text.
        item.text = L"WWW";
        item.format = formats[i];
        ASSERT_EQ(header()->InsertItem(i, item), i);
        ASSERT_TRUE(header()->SetItemWidth(i, Width));
    }
    header()->SetSortIndicator(3, Down);
    kelm::gui::wx::setSystemColourOverride(wxSYS_COLOUR_WINDOW, {10, 20, 30, 255});
    // The title colour is made red in both places it can come from, the system colour and the
    // control's foreground, so that redInk finds the titles in either theme.
    kelm::gui::wx::setSystemColourOverride(wxSYS_COLOUR_WINDOWTEXT, {255, 0, 0, 255});
    header()->SetForegroundColour(*wxRED);
    ASSERT_TRUE(show(wxSize(4 * Width + 10, 26)));
    const int inset = kelm::gui::wx::dpiScale(header(), 4);
    // Half as much again as the 8-pixel arrow: 8 * 3 / 2 = 12 at a scale of 1.
    const int arrowSpace = header()->FromDIP(8) * 3 / 2;

    for (const int theme : {0, 1}) {
        const testgui::ScopedTheme scoped(theme);
        std::vector<std::pair<int, int>> ink(4);
        // The titles look alike in both themes, so a new painting is asked for before the ink is
        // measured.
        header()->Refresh();
        ASSERT_TRUE(runEventLoopUntil([&] {
            header()->Update();
            const wxImage image = drawnImage(header());
            if (!image.IsOk())
                return false;
            for (int i = 0; i < 4; ++i)
                ink[i] = redInk(image, i * Width, (i + 1) * Width - 1);   // the divider left out
            return std::all_of(ink.begin(), ink.end(), [](const auto& span) { return span.first >= 0; });
        })) << "theme " << theme;

        // Up to 2 pixels are allowed, since a glyph can begin slightly inside its box and its
        // first column may be too blended to count.
        const int left = ink[0].first - inset;
        EXPECT_GE(left, 0) << "theme " << theme;
        EXPECT_LE(left, 2) << "left-aligned: at the inset, theme " << theme;
        EXPECT_LE(ink[0].second, Width / 2) << "theme " << theme;

        // The middle of the ink, rounded, against the middle of item 1 at 120 + 60 = 180.
        const int middle = (ink[1].first + ink[1].second + 1) / 2;
        EXPECT_NEAR(middle, Width + Width / 2, 2) << "centred, theme " << theme;

        // At a scale of 1 the last column before the right inset is 360 - 4 - 1 = 355. A negative
        // difference would mean ink inside the inset.
        const int right = 2 * Width + Width - inset - 1 - ink[2].second;
        EXPECT_GE(right, 0) << "theme " << theme;
        EXPECT_LE(right, 2) << "right-aligned: at the right inset, theme " << theme;
        EXPECT_GE(ink[2].first, 2 * Width + Width / 2) << "theme " << theme;

        // The dark chevron sits above the title; the light arrow at the item's right end.
        const int arrowRoom = theme == 0 ? arrowSpace : 0;
        // At a scale of 1 the title may reach 480 - 4 - 12 - 1 = 463 in the light theme and 475 in
        // the dark one, where no room is kept for an arrow.
        const int sortedRight = 3 * Width + Width - inset - arrowRoom - 1 - ink[3].second;
        EXPECT_GE(sortedRight, 0) << "theme " << theme;
        EXPECT_LE(sortedRight, 2) << "right-aligned beside the sort arrow, theme " << theme;
    }
}

} // namespace
