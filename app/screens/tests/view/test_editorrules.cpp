#include "view/screens_editorrules.h"
#include "view/screens_previewcard.h"

#include "data/kelm_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

using kelm::String;
using kelm::Variant;
using kelm::gui::wx::ViewTransform;

TEST(ScreenEditorRules, TheZoomKeyNamesTheResolution)
{
    EXPECT_EQ(screenResolutionKey(wxSize(320, 240)), String(L"320x240"));
    EXPECT_EQ(editorZoomSettingKey(wxSize(800, 480)), String(L"ScreenEditor/zoom/scale/800x480"));
    EXPECT_EQ(editorZoomSettingKey(wxSize(1024, 600)), String(L"ScreenEditor/zoom/scale/1024x600"));
}

TEST(ScreenEditorRules, AStoredZoomIsAppliedOnlyAsANumberOutsideFitMode)
{
    struct Case
    {
        const char* name;
        Variant value;
        bool fitMode;
        std::optional<double> percent;
    } cases[] = {
        {"int", Variant(std::int32_t{250}), false, 250.0},
        {"negative stays for the setter to limit", Variant(std::int32_t{-5}), false, -5.0},
        {"huge", Variant(1e9), false, 1e9},
        {"zero", Variant(std::int32_t{0}), false, 0.0},
        {"numeric text", Variant(String(L"150")), false, 150.0},
        {"real text", Variant(String(L"37.5")), false, 37.5},
        {"fit mode ignores it", Variant(std::int32_t{250}), true, std::nullopt},
        {"null", Variant(nullptr), false, std::nullopt},
        {"empty", Variant(), false, std::nullopt},
        {"empty text", Variant(String()), false, std::nullopt},
        {"word", Variant(String(L"abc")), false, std::nullopt},
        {"nan text", Variant(String(L"nan")), false, std::nullopt},
        {"inf text", Variant(String(L"inf")), false, std::nullopt},
        {"nan", Variant(std::numeric_limits<double>::quiet_NaN()), false, std::nullopt},
        {"colour", Variant(wxColour(1, 2, 3)), false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedZoomPercent(c.value, c.fitMode), c.percent) << c.name;
}

TEST(ScreenEditorRules, StoredSwitchesAndGridsReadBackOrAreIgnored)
{
    EXPECT_EQ(storedSwitch(Variant(true)), true);
    EXPECT_EQ(storedSwitch(Variant(false)), false);
    EXPECT_EQ(storedSwitch(Variant(String(L"yes"))), true);
    EXPECT_EQ(storedSwitch(Variant(std::int32_t{0})), false);
    EXPECT_EQ(storedSwitch(Variant(String(L"perhaps"))), std::nullopt);
    EXPECT_EQ(storedSwitch(Variant(nullptr)), std::nullopt);

    struct Case
    {
        const char* name;
        Variant value;
        std::optional<std::uint32_t> size;
    } cases[] = {
        {"unsigned", Variant(std::uint32_t{20}), 20U},
        {"zero reads 5", Variant(std::uint32_t{0}), 5U},
        {"negative reads 5", Variant(std::int32_t{-5}), 5U},
        {"beyond the canvas's int reads 5", Variant(std::uint32_t{0x80000000U}), 5U},
        {"largest int", Variant(std::uint32_t{0x7FFFFFFFU}), 0x7FFFFFFFU},
        {"real is truncated", Variant(12.9), 12U},
        {"decimal text", Variant(String(L" 15 ")), 15U},
        {"zero text", Variant(String(L"0")), 5U},
        {"word is ignored", Variant(String(L"ten")), std::nullopt},
        {"signed text is ignored", Variant(String(L"-10")), std::nullopt},
        {"nan is ignored", Variant(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {"null is ignored", Variant(nullptr), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedSnapSize(c.value), c.size) << c.name;
}

TEST(ScreenEditorRules, TheTypedGridIsAnUnsignedDecimalElseFive)
{
    struct Case
    {
        const wchar_t* text;
        std::uint32_t size;
    } cases[] = {
        {L"20", 20},   {L"50", 50},  {L" 7\t", 7},      {L"0", 5},         {L"", 5},
        {L"abc", 5},   {L"12abc", 5}, {L"-3", 5},       {L"+3", 5},        {L"1.5", 5},
        {L"0x10", 5},  {L"007", 7},  {L"2147483647", 2147483647U}, {L"2147483648", 5},
        {L"99999999999999999999999", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapSizeOfText(String(c.text)), c.size) << String(c.text).toUtf8();
}

TEST(ScreenEditorRules, TheControlWheelZoomsByTenPercentOfTheZoomPerNotch)
{
    struct Case
    {
        double scale;
        int notches;
        int percent;
    } cases[] = {
        {1.5, 1, 165},  {1.5, -1, 135}, {1.0, 2, 120},   {1.0, -1, 90},
        // trunc(p / 10 × n + p) in real arithmetic: 155 / 10 × 2 + 155 = 186.
        {1.55, 2, 186}, {0.15, -1, 13}, {0.1, -1, 10},   {0.11, -5, 10},
        {15.0, 1, 1600}, {16.0, 3, 1600}, {0.29, 1, 31},  {1.0, 0, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wheelZoomPercent(c.scale, c.notches), c.percent) << c.scale << " x " << c.notches;
}

TEST(ScreenEditorRules, ASmallerPageIsCentredAndALargerOneStartsAtTheCorner)
{
    struct Case
    {
        wxSize client;
        wxSize page;
        double scale;
        wxPoint offset;
        wxSize zoomed;
    } cases[] = {
        {{800, 600}, {320, 240}, 1.0, {240, 180}, {320, 240}},
        {{800, 600}, {320, 240}, 4.0, {0, 0}, {1280, 960}},
        // One axis fits, the other scrolls.
        {{800, 300}, {320, 240}, 2.0, {80, 0}, {640, 480}},
        // Exactly as large: no offset.
        {{640, 480}, {320, 240}, 2.0, {0, 0}, {640, 480}},
        // Halves are truncated; the extent is rounded up.
        {{801, 601}, {333, 111}, 1.5, {150, 217}, {500, 167}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centredPageOffset(c.client, c.page, c.scale), c.offset) << c.scale;
        EXPECT_EQ(zoomedPageSize(c.page, c.scale), c.zoomed) << c.scale;
    }
}

TEST(ScreenEditorRules, TheWheelZoomScrollsSoThatThePagePointStaysUnderThePointer)
{
    // The 800 x 480 page at 150 % in an 800 x 600 view scrolled by (10, 5) units of 16 pixels.
    const WheelZoomView view{{800, 480}, {800, 600}, {10, 5}, {16, 16}, ViewTransform{1.5, 0, 0}};
    for (const wxPoint pointer : {wxPoint(400, 300), wxPoint(0, 0), wxPoint(799, 599), wxPoint(123, 457)}) {
        const WheelZoomStep step = wheelZoomStep(view, pointer, 1);
        EXPECT_EQ(step.percent, 165);
        EXPECT_DOUBLE_EQ(step.pagePoint.x, (pointer.x + 160) / 1.5);
        EXPECT_DOUBLE_EQ(step.pagePoint.y, (pointer.y + 80) / 1.5);
        // 1320 x 792 is wider and taller than the view: no centring; the scroll is whole units,
        // so the point lands within half a unit of the pointer.
        const double x = step.pagePoint.x * 1.65 - step.viewStart.x * 16;
        const double y = step.pagePoint.y * 1.65 - step.viewStart.y * 16;
        EXPECT_LE(std::abs(x - pointer.x), 8.0) << pointer.x;
        EXPECT_LE(std::abs(y - pointer.y), 8.0) << pointer.y;
    }

    // Zooming out until the page fits: the centring offsets take over and the view goes home.
    const WheelZoomView fitting{{320, 240}, {800, 600}, {3, 2}, {16, 16}, ViewTransform{3.0, 0, 0}};
    const WheelZoomStep out = wheelZoomStep(fitting, wxPoint(400, 300), -8);
    EXPECT_EQ(out.percent, 60);
    EXPECT_LE(out.viewStart.x, 0);
    EXPECT_LE(out.viewStart.y, 0);

    // A view without scroll units stays where it is.
    const WheelZoomView fixed{{800, 480}, {400, 300}, {0, 0}, {0, 0}, ViewTransform{1.0, 0, 0}};
    EXPECT_EQ(wheelZoomStep(fixed, wxPoint(200, 100), 1).viewStart, wxPoint(0, 0));
}

TEST(ScreenEditorRules, PagingStaysInsideTheRows)
{
    struct Case
    {
        const char* name;
        int current;
        int delta;
        int rows;
        int row;
    } cases[] = {
        {"next", 1, 1, 3, 2},
        {"next from the last", 2, 1, 3, -1},
        {"previous from the first", 0, -1, 3, -1},
        {"next from no row shows the first", -1, 1, 3, 0},
        {"previous from no row", -1, -1, 3, -1},
        {"two back", 2, -2, 3, 0},
        {"no rows", -1, 1, 0, -1},
        {"far", 1, std::numeric_limits<int>::max(), 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steppedPageRow(c.current, c.delta, c.rows), c.row) << c.name;
}

TEST(ScreenEditorRules, TheWheelSumsAreSharedAndSeparate)
{
    editorZoomWheel().reset();
    editorPageWheel().reset();
    // Two half notches make one; the page button's sum does not see them.
    EXPECT_EQ(editorZoomWheel().add(60, 120), 0);
    EXPECT_EQ(editorPageWheel().add(60, 120), 0);
    EXPECT_EQ(editorZoomWheel().add(60, 120), 1);
    EXPECT_EQ(editorPageWheel().remainder(), 60);
    // A delta of 0 or less counts each event as one notch.
    EXPECT_EQ(editorZoomWheel().add(-3, 0), -1);
    editorPageWheel().reset();
}

TEST(PreviewCard, TheCardsPartsFollowTheCellHeight)
{
    struct Case
    {
        wxRect cell;
        int charHeight;
        int pictureWidth;
        int labelWidth;
        int margin;
        int pictureHeight;
        wxPoint picture;
        wxPoint label;
    } cases[] = {
        // 100 − trunc(12 / 3) − 2 × 6 − 12 = 72; the label at y + 100 − 12 − 6 − 1 = y + 81.
        {{0, 0, 160, 100}, 12, 120, 40, 6, 72, {20, 6}, {60, 81}},
        {{30, 200, 161, 100}, 12, 120, 41, 6, 72, {50, 206}, {90, 281}},
        {{0, 0, 100, 50}, 13, 60, 30, 3, 50 - 4 - 6 - 13, {20, 3}, {35, 33}},
        // Wider parts than the cell start left of it.
        {{0, 0, 50, 100}, 12, 81, 60, 6, 72, {-15, 6}, {-5, 81}},
        // Too small for a picture.
        {{0, 0, 80, 16}, 12, 0, 20, 0, 16 - 4 - 0 - 12, {40, 0}, {30, 3}},
    };
    for (const Case& c : cases) {
        const PreviewCardLayout layout = previewCardLayout(c.cell.height, c.charHeight);
        EXPECT_EQ(layout.margin, c.margin) << c.cell.height;
        EXPECT_EQ(layout.pictureHeight, c.pictureHeight) << c.cell.height;
        const PreviewCardPlaces places = previewCardPlaces(c.cell, c.charHeight, c.pictureWidth, c.labelWidth);
        EXPECT_EQ(places.picture, c.picture) << c.cell.height;
        EXPECT_EQ(places.label, c.label) << c.cell.height;
    }
}
