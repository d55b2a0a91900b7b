// The resize dialog's state without its windows: the scales follow each other only while the
// aspect ratio is kept, the enabling follows "Auto Fit", and the record carries every value.
#include "rules/images_resizestate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace images;

TEST(ResizeDialogState, TheScalesFollowEachOtherWhileTheAspectRatioIsKept)
{
    struct Case
    {
        bool keep;
        bool setX;   // which box the user changed
        double value;
        double wantX;
        double wantY;
    };
    const std::vector<Case> cases = {
        {true, false, 3.5, 3.5, 3.5},
        {true, true, 0.25, 0.25, 0.25},
        {false, true, 2.0, 2.0, 1.0},
        {false, false, 4.0, 1.0, 4.0},
        // Clamped to the range, the other box taking the clamped value.
        {true, true, 20000.0, 10000.0, 10000.0},
        {true, false, -3.0, 0.0, 0.0},
        {true, false, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // A new state for each case, so the box left alone shows its default of 1.0 when the ratio
        // is not kept: setting X to 2.0 gives 2.0 and 1.0.
        ResizeDialogState state;
        // The flag has to be set before the scale, because the setter does the copying to the
        // other box.
        state.maintainAspectRatio = c.keep;
        if (c.setX)
            state.setScaleX(c.value);
        else
            state.setScaleY(c.value);
        // Exact comparison also settles the NaN case: NaN equals nothing, itself included, so
        // matching 0.0 proves that it was replaced.
        EXPECT_EQ(state.scaleX, c.wantX) << c.value << " keep " << c.keep;
        EXPECT_EQ(state.scaleY, c.wantY) << c.value << " keep " << c.keep;
    }
}

TEST(ResizeDialogState, CheckingMaintainAspectRatioCopiesNothing)
{
    ResizeDialogState state;
    state.maintainAspectRatio = false;
    state.setScaleX(2.0);
    state.setScaleY(3.0);
    // A plain assignment to the field, so 2.0 and 3.0 stay apart; with the flag on, the next scale
    // setter makes them equal again.
    state.maintainAspectRatio = true;
    EXPECT_EQ(state.scaleX, 2.0);
    EXPECT_EQ(state.scaleY, 3.0);
    EXPECT_EQ(state.settings().scaleX, 2.0) << "rendering uses scale X for both";
}

TEST(ResizeDialogState, ScalesAreEditableOnlyWithoutAutoFitAndOffsetsAlways)
{
    ResizeDialogState state;
    EXPECT_FALSE(state.scalesEnabled());
    EXPECT_TRUE(state.offsetsEnabled());
    state.autoFit = false;
    EXPECT_TRUE(state.scalesEnabled());
    EXPECT_TRUE(state.offsetsEnabled());
}

TEST(ResizeDialogState, TheRecordCarriesEveryValueAndTheTarget)
{
    ResizeDialogState state;
    const GraphicResizeSettings defaults = state.settings();
    EXPECT_TRUE(defaults.autoFit);
    EXPECT_TRUE(defaults.maintainAspectRatio);
    EXPECT_TRUE(defaults.transparent);
    EXPECT_EQ(defaults.width, 16);
    EXPECT_EQ(defaults.height, 16);
    EXPECT_EQ(defaults.background, (kelm::ColourRgba<unsigned char>{0, 0, 0, 255}));

    state.autoFit = false;
    // Must come before the two scales. With the ratio kept, the 2.5 written last would land in
    // both, and the record would carry 2.5 for X instead of 1.5.
    state.maintainAspectRatio = false;
    state.setScaleX(1.5);
    state.setScaleY(2.5);
    // Offsets may be negative, unlike scales, which stop at 0; -20000 is clamped to -10000, while
    // 12 passes unchanged.
    state.setOffsetX(-20000.0);
    state.setOffsetY(12.0);
    state.background = {10, 20, 30, 255};
    state.transparent = false;
    state.targetWidth = 800;
    state.targetHeight = 480;
    // The expected record is filled by hand and compared whole. Its flags, background and size
    // differ from the defaults checked above, so a value that settings() failed to carry over
    // would show.
    GraphicResizeSettings want;
    want.autoFit = false;
    want.maintainAspectRatio = false;
    want.scaleX = 1.5;
    want.scaleY = 2.5;
    want.offsetX = -10000.0;
    want.offsetY = 12.0;
    want.background = {10, 20, 30, 255};
    want.transparent = false;
    want.width = 800;
    want.height = 480;
    EXPECT_EQ(state.settings(), want);
}
