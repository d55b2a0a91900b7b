// Sizes given for 96 dots per inch, turned into pixels of a window or a device context and
// back, all with the same integer arithmetic: the scale percent first (dpi × 100 / 96), then
// value × percent / 100.
//
// On GTK a window's logical pixels are device-independent pixels (GDK scales them to the
// device), so the dots per inch that scale sizes are 96 × the window's logical pixels per
// device-independent pixel (what FromDIP applies: 1 on GTK), never the resolution the X
// server derives from its millimetre size, which Xvfb and many monitors report oddly and
// which would shift every padding. A device context answers its window's value (the
// screen's without a window); a printer's device context its own resolution. Bitmaps made
// for a window on a high-density display take bitmapScaleFactor as their scale factor.
#pragma once

#include <wx/gdicmn.h>

class wxDC;
class wxWindow;

namespace kelm::gui::wx {

// GUI thread only, like everything here.
unsigned windowDpi(const wxWindow* window);   // the screen's for null
unsigned screenDpi();
unsigned dcDpi(const wxDC& dc);

unsigned percentFromDpi(unsigned dpi);        // dpi × 100 / 96
unsigned scalePercent(const wxWindow* window);
unsigned scalePercentOf(const wxDC& dc);

// value × percent / 100, truncated toward zero; negative values scale like positive ones.
int scaleBy(int value, unsigned percent);
double scaleByDouble(double value, unsigned percent);
int dpiScale(const wxWindow* window, int value);
int scaleToDc(const wxDC& dc, int value);
// A negative component (-1 for "default") is returned unchanged.
wxSize dpiScaleSize(const wxWindow* window, const wxSize& size);
wxSize scaleSizeToDc(const wxDC& dc, const wxSize& size);
double scaleDoubleToWindow(const wxWindow* window, double value);
// value × 100 / percent; a percent of 0 counts as 100.
double unscaleBy(double value, unsigned percent);
double unscaleFromWindow(const wxWindow* window, double value);
double unscaleFromDc(const wxDC& dc, double value);

// The scale factor of bitmaps drawn for window: its content scale factor (1 without a window).
double bitmapScaleFactor(const wxWindow* window);

// Test seam: every window and the screen answer dpi (a printer keeps its own resolution);
// 0 puts back the real values. Returns the value set before.
unsigned setDpiOverride(unsigned dpi);

} // namespace kelm::gui::wx
