// The knob: its drag arithmetic and arc geometry without a window, the default picture against
// small golden images, the real-property target, and the control driven by mouse events with
// a pointer stand-in that moves no real pointer.
#include "test_gui_app.h"
#include "test_drawnimage.h"
#include "test_gui_buttonsupport.h"

#include "gui/edits/kelm_gui_gfx_knobrenderer.h"
#include "gui/paint/kelm_gui_selfpaint.h"
#include "gui/edits/kelm_gui_wx_dragvalue.h"
#include "gui/edits/kelm_gui_wx_knob.h"
#include "gui/edits/kelm_gui_wx_realpropertyeditortarget.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_valuepolicies.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace kelm::gui::wx;
namespace gfx = kelm::gui::gfx;
using testgui::Owned;

// --- Window-free rules. ---

TEST(KnobRules, DraggedPosition)
{
    // Upward motion is negative dy and raises the position by 1/256 per pixel. Fine mode needs ten
    // times the travel: 0.5 + 256 / 2560 = 0.6. The result is clamped, so 0.2 - 256 / 256 = -0.8
    // becomes 0.
    struct Case { double position; int dy; bool fine; double want; } cases[] = {
        {0.0, -256, false, 1.0}, {0.5, -1, false, 0.5 + 1.0 / 256}, {0.5, 1, false, 0.5 - 1.0 / 256},
        {0.0, -2560, true, 1.0}, {0.5, -256, true, 0.6}, {0.2, 256, false, 0.0},   // clamped at the start
        {0.9, -1000, false, 1.0},                                                  // and at the end
        {0.3, 0, false, 0.3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(knobDraggedPosition(c.position, c.dy, Knob::DragPixels, c.fine), c.want, 1e-12)
            << c.position << " " << c.dy << " " << c.fine;
}

TEST(KnobRules, Geometry)
{
    // The radius is half the shorter side less one: 40 x 20 gives 10 - 1 = 9. A radius of zero or
    // less means nothing is drawn and is reported as 0 (48 x 1 would give -0.5), while the centre
    // is still filled in.
    struct Case { int w, h; bool drawn; double cx, cy, radius; } cases[] = {
        {48, 48, true, 24, 24, 23}, {40, 20, true, 20, 10, 9}, {2, 2, false, 1, 1, 0},
        {2, 48, false, 1, 24, 0}, {48, 1, false, 24, 0.5, 0}, {3, 3, true, 1.5, 1.5, 0.5},
    };
    for (const auto& c : cases) {
        const gfx::KnobGeometry g = gfx::knobGeometry(c.w, c.h);
        EXPECT_EQ(g.drawn, c.drawn) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(g.cx, c.cx);
        EXPECT_DOUBLE_EQ(g.cy, c.cy);
        EXPECT_DOUBLE_EQ(g.radius, c.radius);
    }
}

TEST(KnobRules, AnglesRunClockwiseFromLowerLeftOverTheTop)
{
    // 0 at the lower left, 0.5 straight up, 1 at the lower right (y grows downwards).
    struct Case { double position; double x, y; int pieces; } cases[] = {
        {0.0, -0.5, std::sqrt(3.0) / 2, 0}, {0.5, 0, -1, 1}, {1.0, 0.5, std::sqrt(3.0) / 2, 2},
        {0.25, -0.9659, -0.2588, 1}, {0.51, 0.0523, -0.9986, 2},
        // Out of range: the angle is clamped, and no value arc is drawn for it.
        {-1.0, -0.5, std::sqrt(3.0) / 2, 0}, {2.0, 0.5, std::sqrt(3.0) / 2, 0},
    };
    // The scale covers 300 degrees, starting 30 degrees clockwise from straight down. Position
    // 0.25 is therefore at 30 + 75 = 105 degrees, where x = -sin 105 = -0.9659 and y = cos 105 =
    // -0.2588. A value arc of up to 150 degrees (position 0.5) is one piece; 0.51 already needs
    // two.
    for (const auto& c : cases) {
        const gfx::KnobPoint p = gfx::knobPointAt(0, 0, 1, gfx::knobAngle(c.position));
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.position;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.position;
        EXPECT_EQ(gfx::knobValueArcPieces(c.position), c.pieces) << c.position;
    }
    // The start is excluded and the end included: even 1e-9 has an arc, exactly 0 has none.
    EXPECT_FALSE(gfx::knobHasValueArc(0.0));
    EXPECT_TRUE(gfx::knobHasValueArc(1e-9));
    EXPECT_TRUE(gfx::knobHasValueArc(1.0));
}

namespace {

const wxColour GoldenBackground(240, 240, 240);

// Draws straight into a canvas, with no window involved. Only the background is replaced; the
// other colours stay the KnobColours defaults, which is why the tests below can count pixels
// against a default KnobColours.
wxImage drawnKnob(int size, double position)
{
    PixelCanvas canvas(size, size);
    gfx::KnobColours colours;
    colours.background = GoldenBackground;
    gfx::drawKnob(canvas, position, colours);
    return canvas.toImage();
}

// The tolerance applies to each channel separately and is inclusive, so 0 demands an exact match.
// Blended edge pixels mostly fall outside a small tolerance, which is why the callers compare with
// rough bounds and not exact counts.
int countPixels(const wxImage& image, const wxColour& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
                std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
                std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
                ++count;
    return count;
}

} // namespace

TEST(KnobPicture, MatchesGoldenImages)
{
    struct Case { double position; const char* name; } cases[] = {
        {0.0, "knob_0"}, {0.5, "knob_50"}, {1.0, "knob_100"},
    };
    // The comparison yields a string that must be empty; anything else it returns shows up in the
    // failure output.
    for (const auto& c : cases)
        EXPECT_EQ(testgui::compareWithFixture(drawnKnob(48, c.position), "knob", c.name, 2), "") << c.name;
}

TEST(KnobPicture, ValueArcAbsentAtStartAndCoversTrackAtEnd)
{
    const gfx::KnobColours colours;
    const wxImage start = drawnKnob(48, 0.0);
    const wxImage middle = drawnKnob(48, 0.5);
    const wxImage end = drawnKnob(48, 1.0);
    // The wider tolerance makes this check stricter: even colours merely close to the value colour
    // must be absent.
    EXPECT_EQ(countPixels(start, colours.value, 10), 0);
    EXPECT_GT(countPixels(start, colours.track, 2), 100);
    EXPECT_GT(countPixels(middle, colours.value, 2), 100);
    EXPECT_GT(countPixels(middle, colours.track, 2), 100);
    // The value arc is one pixel wider than the track: at most a few blended pixels at the
    // arcs' common ends look like the track.
    EXPECT_LE(countPixels(end, colours.track, 2), 4);
    EXPECT_GT(countPixels(end, colours.value, 2), 200);
}

TEST(KnobPicture, TinyKnobShowsOnlyItsBackground)
{
    // At sides of 1 and 2 the radius is 0, so every pixel must be exactly the background although
    // the position is 0.7.
    for (const int size : {1, 2}) {
        const wxImage image = drawnKnob(size, 0.7);
        EXPECT_EQ(countPixels(image, GoldenBackground, 0), size * size) << size;
    }
    // The shorter side decides: 48 x 2 also has radius 0, and all 48 * 2 = 96 pixels stay
    // background.
    PixelCanvas flat(48, 2);
    gfx::KnobColours colours;
    colours.background = GoldenBackground;
    gfx::drawKnob(flat, 0.7, colours);
    EXPECT_EQ(countPixels(flat.toImage(), GoldenBackground, 0), 96);
}

// --- The real-property target. ---

namespace {

// The object whose property the target edits. It counts calls to the setter, so a test can tell a
// skipped store from one that wrote the same value again.
class Reading : public kelm::GuardedObject
{
public:
    double value() const { return m_value; }
    void setValue(double value)
    {
        m_value = value;
        ++stores;
    }
    int stores = 0;

private:
    double m_value = 0.0;
};

using RealBase = kelm::PropertyBase2<kelm::IntToType<1>, double, kelm::RealPropertyPolicy>;
using Target = kelm::RealPropertyEditorTarget<RealBase>;

// The property and the target are empty until make() is called, so each test calls it first.
// Members are destroyed in reverse order: the target goes before the property, and the property
// before its owner.
struct TargetFixture : ::testing::Test
{
    std::unique_ptr<Reading> owner = std::make_unique<Reading>();
    kelm::RCPtr<kelm::Property> property;
    kelm::RCPtr<Target> target;

    // Can be called again to rebind to a new owner, as the test for gone properties does. The same
    // decimals go to the property's policy and to the target. The fixture must hold the property
    // itself: once it is cleared, the target reads 0.
    void make(double minimum, double range, std::int32_t decimals)
    {
        kelm::RealPropertyPolicy policy;
        policy.decimals = decimals;
        property = kelm::makePropertyMfn(owner.get(), &Reading::value, &Reading::setValue,
                                         kelm::makePropertyDescription(L"p", L"P", L""), policy);
        target = kelm::makeRC<Target>(dynamic_cast<RealBase*>(property.get()), minimum, range, decimals);
    }
};

} // namespace

TEST(RealValueOfFraction, RoundsHalvesAwayAndClamps)
{
    // The value is minimum + x * range, rounded to the decimals. Halves go away from zero, not
    // upwards: -10 + 0.45 * 10 = -5.5 becomes -6 and -4.5 becomes -5. With decimals -1 the value
    // is left unrounded. NaN gives the minimum, and infinity the upper end.
    struct Case { double minimum, range; int decimals; double x, want; } cases[] = {
        {0, 10, 1, 0.123, 1.2}, {0, 10, 1, 0.125, 1.3}, {0, 10, 1, -0.5, 0}, {0, 10, 1, 1.5, 10},
        {0, 1, -1, 0.3333, 0.3333}, {-10, 10, 0, 0.45, -6}, {-10, 10, 0, 0.55, -5}, {0, 10, 0, 0.05, 1},
        {5, 10, 2, std::numeric_limits<double>::quiet_NaN(), 5},
        {0, 10, 1, std::numeric_limits<double>::infinity(), 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(kelm::valueOfFraction(c.minimum, c.range, c.decimals, c.x), c.want)
            << c.minimum << " " << c.range << " " << c.decimals << " " << c.x;
}

TEST(RealValueOfFraction, StepIsThePowerOfTenGivingTenSteps)
{
    // The fraction is a step in value units divided by the range. That step is 1 for the ranges
    // from 10 up, 0.1 for 5 (0.1 / 5 = 1/50) and 0.01 for 0.5. A zero, negative or NaN range falls
    // back to 0.1.
    struct Case { double range, want; } cases[] = {
        {100, 1.0 / 100}, {10, 1.0 / 10}, {5, 1.0 / 50}, {0.5, 1.0 / 50}, {1000, 1.0 / 1000},
        {0, 0.1}, {-5, 0.1}, {std::numeric_limits<double>::quiet_NaN(), 0.1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(kelm::knobStepFraction(c.range), c.want) << c.range;
}

TEST_F(TargetFixture, PositionIsKeptWhileRoundingMovesTheValueSlightly)
{
    make(0, 100, 1);
    // The stored value is 12.345 rounded to 12.3, but the position keeps its full precision. If it
    // were read back from the value, moves smaller than the rounding would be lost: 0.0004 of this
    // range is 0.04, which rounds to 0.
    target->setPosition(0.12345);
    EXPECT_DOUBLE_EQ(owner->value(), 12.3);
    EXPECT_DOUBLE_EQ(target->position(), 0.12345);
    // One step is 1/100 of this range and is added to the kept position, not to 0.123: 0.13345
    // gives 13.345, stored as 13.3.
    target->stepBy(1);
    EXPECT_DOUBLE_EQ(owner->value(), 13.3);
    EXPECT_DOUBLE_EQ(target->position(), 0.13345);
    EXPECT_EQ(target->text(), L"13.3");
    // A value changed elsewhere puts the position back on the value.
    owner->setValue(50);
    EXPECT_DOUBLE_EQ(target->position(), 0.5);
}

// Steps beyond an end leave the knob at that end: the first step back moves the value again.
TEST_F(TargetFixture, StepsPastAnEndAreNotOwedBack)
{
    make(0, 100, 1);
    const struct
    {
        double start;
        int outward;
        double back;   // the value after one step back
    } cases[] = {{1.0, +1, 99}, {0.0, -1, 1}};
    for (const auto& c : cases) {
        target->setPosition(c.start);
        // Without the clamp, three steps up from 1.0 would reach 1.03, and one step back would
        // leave 1.02, still showing 100. Clamped at each step, one step back gives 0.99 and the
        // value 99.
        for (int i = 0; i < 3; ++i)
            target->stepBy(c.outward);
        EXPECT_DOUBLE_EQ(target->position(), c.start) << c.start;
        target->stepBy(-c.outward);
        EXPECT_DOUBLE_EQ(owner->value(), c.back) << c.start;
    }
    target->setPosition(7.5);
    EXPECT_DOUBLE_EQ(target->position(), 1.0);
    EXPECT_DOUBLE_EQ(owner->value(), 100);
    // NaN is ignored and not clamped to an end, so both position and value stay as the previous
    // call left them.
    target->setPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(target->position(), 1.0);
    EXPECT_DOUBLE_EQ(owner->value(), 100);
}

TEST_F(TargetFixture, SetValueRoundsClampsAndStoresOnlyChanges)
{
    make(0, 100, 1);
    struct Case { double value, want; } cases[] = {
        {-5, 0}, {250, 100}, {12.34, 12.3}, {std::numeric_limits<double>::infinity(), 100},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        target->setValue(c.value);
        EXPECT_DOUBLE_EQ(owner->value(), c.want) << c.value;
    }
    // The last case above left 0 in the owner. 0.04 rounds to 0.0 and NaN is ignored, so neither
    // call may reach the setter.
    const int stores = owner->stores;
    target->setValue(0.04);   // rounds to the value held
    target->setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(owner->stores, stores);
    // -1 is what the cache holds before a position has been set; this test calls neither
    // setPosition nor stepBy.
    EXPECT_DOUBLE_EQ(target->cachedPosition(), -1);   // setValue leaves the position alone
    // Text goes through the same rounding: 42.25 is a half and moves away from zero to 42.3.
    target->setText(L"42.25");
    EXPECT_DOUBLE_EQ(owner->value(), 42.3);
    EXPECT_DOUBLE_EQ(target->value(), 42.3);
}

TEST_F(TargetFixture, RangeIsTheKnobsSpan)
{
    // The second argument is a span and not a maximum, so the range ends at -20 + 5 = -15. The
    // step is in value units: 1/50 of 5 is 0.1.
    make(-20, 5, 2);
    const BuddyRange range = target->range();
    EXPECT_DOUBLE_EQ(range.minimum, -20);
    EXPECT_DOUBLE_EQ(range.maximum, -15);
    EXPECT_DOUBLE_EQ(range.step, 0.1);
}

TEST_F(TargetFixture, GonePropertyOrOwnerAnswersZeroAndDoesNothing)
{
    // Each pass builds a fresh owner, property and target and removes one of the first two while
    // the target stays alive.
    for (const bool ownerGoes : {true, false}) {
        owner = std::make_unique<Reading>();
        make(0, 100, 1);
        target->setPosition(0.5);
        // Proves the target was connected, so the zeros below come from the removal.
        ASSERT_DOUBLE_EQ(owner->value(), 50);
        if (ownerGoes)
            owner.reset();
        else
            property = nullptr;
        EXPECT_NO_THROW({
            EXPECT_DOUBLE_EQ(target->value(), 0);
            EXPECT_EQ(target->text(), L"");
            target->setText(L"7");
            target->setPosition(0.9);
            target->setValue(3);
            target->stepBy(4);
            target->touch();
            EXPECT_DOUBLE_EQ(target->position(), 0);
        }) << ownerGoes;
        // The owner survives only in the pass that drops the property. Its single store is the
        // setPosition(0.5) above; the calls made afterwards must not have written.
        if (owner) {
            EXPECT_DOUBLE_EQ(owner->value(), 50);
            EXPECT_EQ(owner->stores, 1);
        }
    }
}

// --- The control. ---

namespace {

// Records what a drag does to the pointer instead of moving the real one.
class RecordingPointer : public DragPointer
{
public:
    void warp(wxWindow&, const wxPoint& at) override { warps.push_back(at); }
    // Capture always succeeds here and remembers one window, the latest, which hasCapture compares
    // by address.
    bool capture(wxWindow& window) override
    {
        captured = &window;
        return true;
    }
    void release(wxWindow&) override { captured = nullptr; }
    bool hasCapture(const wxWindow& window) const override { return captured == &window; }

    std::vector<wxPoint> warps;
    const wxWindow* captured = nullptr;
};

// The order of the members matters: the recorder must exist before setDragPointer installs it, and
// previous keeps what was installed before. The frame owns the knob as its child window, so the
// plain pointer is not deleted here.
struct KnobFixture : ::testing::Test
{
    RecordingPointer pointer;
    DragPointer* previous = setDragPointer(&pointer);
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Knob", wxPoint(300, 300), wxSize(200, 200))};
    Knob* knob = new Knob(frame.get());
    std::vector<double> values;
    int started = 0;
    int ended = 0;

    // The destructor body runs before the members are destroyed, so the recorder is uninstalled
    // while it still exists.
    ~KnobFixture() override { setDragPointer(previous); }

    // Tests connect when they choose, which keeps earlier setup calls out of the recorded values
    // and counters.
    void listen()
    {
        knob->valueChanged.connect([this](double v) { values.push_back(v); });
        knob->dragStarted.connect([this] { ++started; });
        knob->dragEnded.connect([this] { ++ended; });
    }
    // The event goes directly to the knob's handlers and is processed before the call returns, so
    // a test can check the result on the next line without an event loop. The modifier and button
    // states have to be set by hand.
    void mouse(wxEventType type, wxPoint at, bool control = false, bool leftDown = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(knob);
        event.SetPosition(at);
        event.m_controlDown = control;
        event.m_leftDown = leftDown;
        knob->ProcessWindowEvent(event);
    }
    // Moves the pointer by step pixels count times; each motion starts where the knob put
    // the pointer back.
    void drag(wxPoint from, int step, int count, bool control)
    {
        mouse(wxEVT_LEFT_DOWN, from, control, true);
        // Each motion is measured from the same point, so count motions add up to count * step
        // pixels. The 3 pixels sideways must have no effect.
        for (int i = 0; i < count; ++i)
            mouse(wxEVT_MOTION, from + wxPoint(3, step), control, true);
        // The release is offset like the motions but must not count as another one, or a drag one
        // step short would reach the end.
        mouse(wxEVT_LEFT_UP, from + wxPoint(3, step), control);
    }
};

} // namespace

TEST_F(KnobFixture, ConstructedAsAHandCursorControl)
{
    EXPECT_EQ(knob->GetName(), "control");
    EXPECT_TRUE(knob->HasFlag(wxBORDER_NONE));
    EXPECT_EQ(knob->GetMinSize(), wxSize(16, 16));
    EXPECT_TRUE(knob->GetCursor().IsSameAs(knob->handCursor()));
    EXPECT_DOUBLE_EQ(knob->position(), 0);
    // Without a renderer being set, the knob already has a SimpleKnobRenderer.
    EXPECT_NE(dynamic_cast<gfx::SimpleKnobRenderer*>(knob->renderer().get()), nullptr);
}

TEST_F(KnobFixture, DragOverItsPixelsSweepsTheRange)
{
    knob->setMinimum(10);
    knob->setSpan(90);
    listen();
    // At 16 pixels a motion the full range takes 16 motions, or 160 with Control held.
    struct Case { bool control; int steps; } cases[] = {{false, 256 / 16}, {true, 2560 / 16}};
    for (const auto& c : cases) {
        // In the second pass this goes from 1 back to 0 and is announced, so the records are
        // cleared after it and not before.
        knob->setPosition(0);
        values.clear();
        pointer.warps.clear();
        const wxPoint start(20, 40);
        // One motion short of the range: without Control that is 15 * 16 / 256 = 0.9375. The
        // second drag adds the missing step, which also shows that a new drag continues from the
        // position reached.
        drag(start, -16, c.steps - 1, c.control);
        EXPECT_LT(knob->position(), 1.0) << c.control;
        drag(start, -16, 1, c.control);
        EXPECT_NEAR(knob->position(), 1.0, 1e-9) << c.control;
        EXPECT_NEAR(knob->value(), 100, 1e-7);
        ASSERT_FALSE(values.empty());
        EXPECT_NEAR(values.back(), 100, 1e-7);
        // The pointer always goes back to where the drag began, and the hand cursor is back.
        ASSERT_FALSE(pointer.warps.empty());
        for (const wxPoint& at : pointer.warps)
            EXPECT_EQ(at, start);
        EXPECT_FALSE(knob->dragging());
        EXPECT_FALSE(knob->pointerHidden());
        EXPECT_TRUE(knob->GetCursor().IsSameAs(knob->handCursor()));
        EXPECT_EQ(pointer.captured, nullptr);
    }
    // Two drags in each of the two cases.
    EXPECT_EQ(started, 4);
    EXPECT_EQ(ended, 4);
}

TEST_F(KnobFixture, PressHidesAndCapturesMotionDownLowersAndZeroMotionDoesNothing)
{
    listen();
    knob->setPosition(0.5);
    values.clear();
    mouse(wxEVT_LEFT_DOWN, {10, 10}, false, true);
    EXPECT_TRUE(knob->dragging());
    EXPECT_TRUE(knob->pointerHidden());
    EXPECT_FALSE(knob->GetCursor().IsSameAs(knob->handCursor()));
    EXPECT_EQ(pointer.captured, knob);
    mouse(wxEVT_MOTION, {12, 10}, false, true);   // sideways only
    EXPECT_TRUE(pointer.warps.empty());
    // 74 - 10 = 64 pixels down from the press: 0.5 - 64 / 256 = 0.25.
    mouse(wxEVT_MOTION, {10, 74}, false, true);
    EXPECT_DOUBLE_EQ(knob->position(), 0.25);
    // A second press while dragging does not restart the drag.
    mouse(wxEVT_LEFT_DOWN, {50, 50}, false, true);
    EXPECT_EQ(knob->dragStart(), wxPoint(10, 10));
    EXPECT_EQ(started, 1);
    // Losing the capture ends the drag like a release.
    wxMouseCaptureLostEvent lost(knob->GetId());
    knob->ProcessWindowEvent(lost);
    EXPECT_FALSE(knob->dragging());
    // The knob counts as hovered after the drag although no enter event was sent.
    EXPECT_TRUE(knob->hovering());
    EXPECT_EQ(ended, 1);
    // Only the vertical motion was announced; the press, the sideways motion, the second press and
    // the lost capture add no value.
    EXPECT_EQ(values, (std::vector<double>{0.25}));
}

TEST_F(KnobFixture, HoverLeaveAndDoubleClick)
{
    std::vector<int> buttons;
    knob->doubleClicked.connect([&](int button) { buttons.push_back(button); });
    mouse(wxEVT_ENTER_WINDOW, {5, 5});
    EXPECT_TRUE(knob->hovering());
    mouse(wxEVT_LEAVE_WINDOW, {5, 5});
    EXPECT_FALSE(knob->hovering());
    // wx has a separate double-click event type for each button; the signal reports them as
    // wxMOUSE_BTN numbers.
    mouse(wxEVT_LEFT_DCLICK, {5, 5});
    mouse(wxEVT_MIDDLE_DCLICK, {5, 5});
    EXPECT_EQ(buttons, (std::vector<int>{wxMOUSE_BTN_LEFT, wxMOUSE_BTN_MIDDLE}));
}

TEST_F(KnobFixture, ValuesAreClampedAndBadOnesRefused)
{
    knob->setMinimum(10);
    knob->setSpan(90);
    knob->setPosition(0.5);
    knob->setValue(0);   // below the minimum: the start, reporting the minimum
    EXPECT_DOUBLE_EQ(knob->position(), 0);
    EXPECT_DOUBLE_EQ(knob->value(), 10);
    // Zero, infinite and NaN spans are refused and the 90 stays. The position is (value - minimum)
    // / span, so 55 then gives 45 / 90 = 0.5.
    knob->setSpan(0);
    knob->setSpan(std::numeric_limits<double>::infinity());
    knob->setSpan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(knob->span(), 90);
    knob->setValue(55);
    EXPECT_DOUBLE_EQ(knob->position(), 0.5);
    // NaN is ignored, infinities go to the ends.
    EXPECT_NO_THROW(knob->setValue(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_DOUBLE_EQ(knob->position(), 0.5);
    knob->setValue(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(knob->position(), 1);
    knob->setValue(-std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(knob->position(), 0);
    // One step is worth one pixel of a normal drag, 1/256 of the range.
    knob->step(3);
    EXPECT_DOUBLE_EQ(knob->position(), 3.0 / 256);
    const BuddyRange range = knob->buddyRange();
    EXPECT_DOUBLE_EQ(range.minimum, 10);
    EXPECT_DOUBLE_EQ(range.maximum, 100);
    EXPECT_DOUBLE_EQ(range.step, 1.0 / 256);
}

TEST_F(KnobFixture, BlockedSignalsSilenceSetPositionButNotTheBuddySetValue)
{
    listen();
    // The return value is the number of blocks in force, so callers can nest them; releasing one
    // too many stays at 0.
    EXPECT_EQ(knob->blockSignals(true), 1);
    knob->setPosition(0.5);
    EXPECT_TRUE(values.empty());
    // This path announces even while signals are blocked, and repeats an unchanged value, unlike
    // setPosition.
    knob->setBuddyValue(0.25);
    knob->setBuddyValue(0.25);   // unchanged, still announced
    EXPECT_EQ(values, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(knob->blockSignals(false), 0);
    EXPECT_EQ(knob->blockSignals(false), 0);   // never below zero
    knob->setPosition(0.75);
    knob->setPosition(0.75);   // unchanged: silent
    EXPECT_EQ(values, (std::vector<double>{0.25, 0.25, 0.75}));
}

TEST_F(KnobFixture, DestroyingTheKnobEndsItsDrag)
{
    listen();
    mouse(wxEVT_LEFT_DOWN, {10, 10}, false, true);
    ASSERT_EQ(pointer.captured, knob);
    // A child window is deleted at once by Destroy(), so knob dangles from here on and the checks
    // read only the fixture's own records.
    knob->Destroy();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(pointer.captured, nullptr);
    // The pointer is put back to the press point once, although it never moved during this drag.
    EXPECT_EQ(pointer.warps, (std::vector<wxPoint>{wxPoint(10, 10)}));
}

TEST_F(KnobFixture, DrawsItsPositionIntoTheCanvas)
{
    testgui::ScopedDesktopColours colours(false);
    // The same size as the pictures drawn without a window, so the same pixel bounds hold for the
    // control. At position 1.0 the value arc covers the track.
    knob->SetSize(48, 48);
    knob->SetBackgroundColour(GoldenBackground);
    knob->setPosition(1.0);
    frame->Show();
    const wxImage image = testgui::drawnImage(knob);
    ASSERT_TRUE(image.IsOk());
    // The expected colours are the KnobColours defaults, so the control must pass those on for
    // track and value.
    EXPECT_LE(countPixels(image, gfx::KnobColours().track, 2), 4);
    EXPECT_GT(countPixels(image, gfx::KnobColours().value, 2), 200);
}
