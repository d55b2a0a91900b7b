// What draws a knob: the counted renderer interface, and the default picture of a grey track
// arc, a red value arc and a black pointer, anti-aliased. Angles are measured from straight
// down, clockwise: a point at angle a lies at (cx - r sin a, cy + r cos a) with y downwards.
// The geometry and the drawing into a pixel buffer need no window.
#pragma once

#include "core/kelm_rcobject.h"
#include "gui/paint/kelm_gui_selfpaint.h"

#include <wx/colour.h>

namespace kelm::gui::wx {
class Canvas;
class Knob;
} // namespace kelm::gui::wx

namespace kelm::gui::gfx {

inline constexpr double KnobPi = 3.14159265358979323846;
inline constexpr double KnobStartAngle = KnobPi / 6;      // 30 degrees: position 0
inline constexpr double KnobSweepAngle = 5 * KnobPi / 3;  // 300 degrees to position 1
inline constexpr double KnobTrackRadius = 0.75;           // of R
inline constexpr double KnobPointerWidth = 2.0;

struct KnobPoint
{
    double x = 0;
    double y = 0;
};

struct KnobGeometry
{
    bool drawn = false;   // false when either half-size is 1 or less: background only
    double cx = 0;
    double cy = 0;
    double radius = 0;    // R = min(cx - 1, cy - 1)
};

KnobGeometry knobGeometry(int width, int height);
// The angle of position p (clamped to 0 ... 1).
double knobAngle(double position);
KnobPoint knobPointAt(double cx, double cy, double radius, double angle);
// The value arc is drawn for 0 < p <= 1 only.
bool knobHasValueArc(double position);
// Where the value arc is split in two: past the top (180 degrees) it is two arcs joined at
// the top point, so no single arc spans more than half a turn.
int knobValueArcPieces(double position);

struct KnobColours
{
    wxColour background{255, 255, 255};
    wxColour pointer{0, 0, 0};
    wxColour track{77, 77, 77};      // 0.3 grey
    wxColour value{255, 51, 51};     // (1.0, 0.2, 0.2)
};

// Fills canvas with the background and, when the knob is big enough, draws its picture.
void drawKnob(wx::PixelCanvas& canvas, double position, const KnobColours& colours);

class KnobRenderer : public RCObject
{
public:
    ~KnobRenderer() override = default;
    // Registers the drawing with canvas; the knob's position is read from knob on every draw.
    virtual void attach(wx::Canvas& canvas, wx::Knob* knob) = 0;
    // Takes the colours again from the knob window.
    virtual void reset(wx::Knob* knob) = 0;

protected:
    KnobRenderer() = default;
};

class SimpleKnobRenderer : public KnobRenderer
{
public:
    void attach(wx::Canvas& canvas, wx::Knob* knob) override;
    void reset(wx::Knob* knob) override;

    const KnobColours& colours() const noexcept { return m_colours; }

private:
    void draw(wxBitmap& bitmap, const wxSize& size);

    KnobColours m_colours;
    wx::Knob* m_knob = nullptr;
};

} // namespace kelm::gui::gfx
