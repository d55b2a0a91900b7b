/*
 * Finds the dots per inch of a window, the screen or a device context, turns them into a whole
 * percent of 96, and applies that percent to lengths and sizes in either direction. The length
 * conversions start at windowDpi or dcDpi, so a value in g_dpiOverride reaches them all, except
 * those for printer contexts. The percent is truncated before it is applied, and scaleBy truncates
 * again.
 */
#include "gui/app/kelm_gui_wx_dpi.h"

#include <wx/dc.h>
#include <wx/dcprint.h>
#include <wx/dcps.h>
#include <wx/window.h>

#include <cstdint>

namespace kelm::gui::wx {

namespace {

constexpr unsigned BaseDpi = 96;

// 0 means that no override is set and the toolkit is asked.
unsigned g_dpiOverride = 0;

bool isPrinterDc(const wxDC& dc)
{
#if wxUSE_PRINTING_ARCHITECTURE
    if (dynamic_cast<const wxPrinterDC*>(&dc) != nullptr)
        return true;
#endif
#if wxUSE_POSTSCRIPT
    if (dynamic_cast<const wxPostScriptDC*>(&dc) != nullptr)
        return true;
#endif
    return false;
}

} // namespace

unsigned windowDpi(const wxWindow* window)
{
    if (g_dpiOverride != 0)
        return g_dpiOverride;
    // The static form answers the screen's factor for a null window.
    const wxSize scaled = wxWindow::FromDIP(wxSize(BaseDpi, BaseDpi), window);
    return scaled.y > 0 ? static_cast<unsigned>(scaled.y) : BaseDpi;
}

unsigned screenDpi()
{
    return windowDpi(nullptr);
}

unsigned dcDpi(const wxDC& dc)
{
    // Tested before windowDpi, so the override never changes a printer's resolution.
    if (isPrinterDc(dc)) {
        const int ppi = dc.GetPPI().y;
        return ppi > 0 ? static_cast<unsigned>(ppi) : BaseDpi;
    }
    return windowDpi(dc.GetWindow());
}

unsigned percentFromDpi(unsigned dpi)
{
    // Integer division: 120 gives 125, and 100 gives 104 rather than 104.17.
    return dpi * 100 / BaseDpi;
}

unsigned scalePercent(const wxWindow* window)
{
    return percentFromDpi(windowDpi(window));
}

unsigned scalePercentOf(const wxDC& dc)
{
    return percentFromDpi(dcDpi(dc));
}

int scaleBy(int value, unsigned percent)
{
    // Wide enough for any int times any sensible percent; the result fits for the sizes
    // this is meant for.
    return static_cast<int>(static_cast<std::int64_t>(value) * percent / 100);
}

double scaleByDouble(double value, unsigned percent)
{
    return percent * value / 100;
}

int dpiScale(const wxWindow* window, int value)
{
    return scaleBy(value, scalePercent(window));
}

int scaleToDc(const wxDC& dc, int value)
{
    return scaleBy(value, scalePercentOf(dc));
}

namespace {

wxSize scaleSize(const wxSize& size, unsigned percent)
{
    // Scaled, a -1 would become -2 at 200 percent and no longer mean the default size.
    return wxSize(size.x < 0 ? size.x : scaleBy(size.x, percent), size.y < 0 ? size.y : scaleBy(size.y, percent));
}

} // namespace

wxSize dpiScaleSize(const wxWindow* window, const wxSize& size)
{
    return scaleSize(size, scalePercent(window));
}

wxSize scaleSizeToDc(const wxDC& dc, const wxSize& size)
{
    return scaleSize(size, scalePercentOf(dc));
}

double scaleDoubleToWindow(const wxWindow* window, double value)
{
    return scalePercent(window) * value / 100;
}

double unscaleBy(double value, unsigned percent)
{
    // Does not restore what scaleBy cut off: 5 at 125 percent scales to 6, and 6 unscales to 4.8.
    return value * 100 / (percent == 0 ? 100 : percent);
}

double unscaleFromWindow(const wxWindow* window, double value)
{
    return unscaleBy(value, scalePercent(window));
}

double unscaleFromDc(const wxDC& dc, double value)
{
    return unscaleBy(value, scalePercentOf(dc));
}

double bitmapScaleFactor(const wxWindow* window)
{
    return window != nullptr ? window->GetContentScaleFactor() : 1.0;
}

unsigned setDpiOverride(unsigned dpi)
{
    const unsigned previous = g_dpiOverride;
    g_dpiOverride = dpi;
    return previous;
}

} // namespace kelm::gui::wx
