/*
 * Checks how lengths are scaled between 96 dpi units and the pixels of a window, the screen or a
 * device context. ScopedDpi sets a process-wide override for one scope, and the tests compare
 * results with worked values. Integer scaling goes through a whole percent, while the double
 * functions keep fractions. With no override the functions must hand back their input, and a
 * printer's context must follow its own resolution even under an override.
 */
#include "gui/app/kelm_gui_wx_dpi.h"

#include "test_gui_app.h"

#include "system/kelm_path.h"
#include "testsupport.h"

#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/dcps.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Every window and the screen at dpi for a scope.
class ScopedDpi
{
public:
    // setDpiOverride returns the override it replaces, so nested scopes restore in reverse order.
    explicit ScopedDpi(unsigned dpi) : m_previous(setDpiOverride(dpi)) {}
    ~ScopedDpi() { setDpiOverride(m_previous); }
    // A copy would restore the old value a second time, when its own scope ends.
    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;

private:
    unsigned m_previous;
};

TEST(Dpi, PercentsOfTheUsualResolutions)
{
    // The division drops the fraction: 100 dpi is 104.17 percent and gives 104.
    const struct
    {
        unsigned dpi;
        unsigned percent;
    } cases[] = {{96, 100}, {120, 125}, {144, 150}, {168, 175}, {192, 200}, {100, 104}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(percentFromDpi(c.dpi), c.percent) << c.dpi;
}

TEST(Dpi, IntegerScalingTakesThePercentFirst)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"dpi"));
    // The result is cut, not rounded: at 120 dpi, 125 percent of 5 is 6.25 and gives 6, and of 3
    // is 3.75 and gives 3.
    const struct
    {
        unsigned dpi;
        int value;
        int scaled;
    } cases[] = {{144, 16, 24}, {120, 5, 6}, {120, 3, 3}, {192, 7, 14}, {144, -10, -15}, {100, 100, 104}};
    for (const auto& c : cases) {
        const ScopedDpi dpi(c.dpi);
        EXPECT_EQ(dpiScale(frame.get(), c.value), c.scaled) << c.dpi << " " << c.value;
        EXPECT_EQ(dpiScale(nullptr, c.value), c.scaled) << "the screen, " << c.dpi;
        EXPECT_EQ(scaleBy(c.value, percentFromDpi(c.dpi)), c.scaled);
    }
}

TEST(Dpi, ADefaultComponentStaysAsItIs)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"dpi"));
    const ScopedDpi dpi(192);
    // In wxWidgets -1 means an unset size, so it must pass through; doubling it would give -2,
    // which has lost that meaning.
    EXPECT_EQ(dpiScaleSize(frame.get(), wxSize(-1, 20)), wxSize(-1, 40));
    EXPECT_EQ(dpiScaleSize(frame.get(), wxSize(15, -1)), wxSize(30, -1));
    wxClientDC dc(frame.get());
    EXPECT_EQ(scaleSizeToDc(dc, wxSize(-1, 20)), wxSize(-1, 40));
    EXPECT_EQ(scaleToDc(dc, 16), 32);
    EXPECT_DOUBLE_EQ(scaleDoubleToWindow(frame.get(), 1.25), 2.5);
    EXPECT_DOUBLE_EQ(unscaleFromWindow(frame.get(), 30.0), 15.0);
    EXPECT_DOUBLE_EQ(unscaleFromDc(dc, 30.0), 15.0);
}

TEST(Dpi, RealScaling)
{
    EXPECT_DOUBLE_EQ(unscaleBy(30.0, 0), 30.0) << "a percent of 0 counts as 100";
    // Unscaling divides by the percent: 30 / 1.5 is 20.
    EXPECT_DOUBLE_EQ(unscaleBy(30.0, 150), 20.0);
    EXPECT_DOUBLE_EQ(scaleByDouble(2.5, 125), 3.125);
}

// Xvfb's millimetre size gives the X server an odd resolution; the scale follows the
// toolkit's device-independent pixels, which are the window's pixels on GTK.
TEST(Dpi, AtNinetySixEveryFunctionReturnsItsInput)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"dpi"));
    // Zero means no override. The returned 0 also proves that no earlier test left one behind,
    // which would spoil the values below.
    ASSERT_EQ(setDpiOverride(0), 0u);
    EXPECT_EQ(windowDpi(frame.get()), 96u);
    EXPECT_EQ(windowDpi(nullptr), 96u);
    EXPECT_EQ(screenDpi(), 96u);
    wxClientDC client(frame.get());
    wxBitmap bitmap(8, 8);
    wxMemoryDC memory(bitmap);
    EXPECT_EQ(dcDpi(client), 96u);
    EXPECT_EQ(dcDpi(memory), 96u);
    EXPECT_EQ(scalePercent(frame.get()), 100u);
    EXPECT_EQ(scalePercentOf(memory), 100u);
    for (const int value : {0, 1, 5, 16, 333, -1}) {
        EXPECT_EQ(dpiScale(frame.get(), value), value);
        EXPECT_EQ(scaleToDc(memory, value), value);
        EXPECT_EQ(scaleBy(value, 100), value);
    }
    EXPECT_EQ(dpiScaleSize(frame.get(), wxSize(17, 23)), wxSize(17, 23));
    EXPECT_EQ(scaleSizeToDc(client, wxSize(17, 23)), wxSize(17, 23));
    EXPECT_DOUBLE_EQ(scaleDoubleToWindow(frame.get(), 2.75), 2.75);
    EXPECT_DOUBLE_EQ(unscaleFromWindow(frame.get(), 2.75), 2.75);
    EXPECT_DOUBLE_EQ(unscaleFromDc(client, 2.75), 2.75);
    EXPECT_DOUBLE_EQ(scaleByDouble(2.75, 100), 2.75);
    EXPECT_DOUBLE_EQ(bitmapScaleFactor(frame.get()), 1.0);
    EXPECT_DOUBLE_EQ(bitmapScaleFactor(nullptr), 1.0);
}

TEST(Dpi, APrintersDeviceContextAnswersItsOwnResolution)
{
    const testsupport::TempDir folder;
    wxPrintData data;
    data.SetFilename(kelm::pathFromFs(folder / "page.ps"));
    wxPostScriptDC printer(data);
    const ScopedDpi dpi(144);
    // Without a positive resolution the comparisons below would prove little.
    ASSERT_GT(printer.GetPPI().y, 0);
    EXPECT_EQ(dcDpi(printer), static_cast<unsigned>(printer.GetPPI().y));
    // The same two integer steps as for a window: a printer of 600 dpi would give 625 percent, and
    // 96 units would become 600 dots.
    EXPECT_EQ(scaleToDc(printer, 96), static_cast<int>(percentFromDpi(dcDpi(printer)) * 96 / 100));
}

} // namespace
