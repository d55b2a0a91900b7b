// RoundTachoDial: the picture of a round tacho read straight from its stored item: the framed
// face, a 270-degree scale of ticks with numeric labels, the hub and the needle. The round
// tacho gauge draws itself through it, and the export pre-draws a rotated tacho with the same
// class, so that both show the same dial.
//
// Angles are radians from straight down, growing clockwise on the screen; the scale starts at
// the lower right (7 pi / 4) and turns 3 pi / 2 with the opening facing right.
#pragma once

#include "gauges/setup_numberformat.h"

#include "data/kelm_colourrgba.h"
#include "data/kelm_gaugefont.h"

#include <obsidia5/obsidia5.h>

#include <wx/bitmap.h>

#include <cstdint>
#include <memory>

class FontManagerWx;
class GaugeRenderer;
class SetupItem;
class ValueInterface;

class RoundTachoDial
{
public:
    using Colour = kelm::ColourRgba<unsigned char>;

    static constexpr double MajorTickWidth = 3.0;
    static constexpr double MinorTickWidth = 1.0;
    static constexpr double RimWidth = 3.0;
    // More segments than the range setters allow are not drawn: a stored count beyond it comes
    // from a damaged item, and each tick would be narrower than a pixel long before.
    static constexpr double MaxSegments = 5000.0;

    // Every value the item lacks takes its default; a width of 0 takes VID_SIZE, and then a
    // height of 0 the width.
    explicit RoundTachoDial(SetupItem& item);
    // The same reading straight from a stored item, for stores no setup model holds.
    explicit RoundTachoDial(OB5_Item item);
    ~RoundTachoDial();
    RoundTachoDial(RoundTachoDial&&) noexcept;
    RoundTachoDial& operator=(RoundTachoDial&&) noexcept;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // A stored angle that is not finite reads as 0.
    double rotationDegrees() const { return m_rotation; }
    double start() const { return m_start; }
    double end() const { return m_end; }
    double segmentSize() const { return m_segmentSize; }
    bool smooth() const { return m_smooth; }
    std::uint16_t labelFrequency() const { return m_labelFrequency; }
    std::uint32_t labelDivisor() const { return m_labelDivisor; }
    Colour labelColour() const { return m_labelColour; }
    Colour lineColour() const { return m_lineColour; }
    Colour backgroundColour() const { return m_backgroundColour; }
    Colour fillColour() const { return m_fillColour; }
    const kelm::GaugeFont& labelFont() const { return m_font; }

    // The ticks drawn less one: 0 for a range that is empty, reversed, not finite, has a step
    // that is not positive, or more segments than MaxSegments.
    int segmentCount() const { return m_segments; }
    // The angle of tick i of segmentCount(), without the rotation.
    double tickAngle(int i) const;
    // The needle's angle at value, the rotation included: snapped to the nearest segment unless
    // smooth, limited to the range; the start of the scale when the range or step cannot place it.
    double needleAngle(double value) const;
    // The text of the label at tick i.
    kelm::String labelText(int i) const;

    // Face, ticks, labels and hub, unrotated, in gauge coordinates.
    void drawDial(GaugeRenderer& renderer) const;
    void drawNeedle(GaugeRenderer& renderer, double value) const;

    // The dial on its face colour, turned by the rotation about its centre, in a 32-bit bitmap
    // with alpha: transparent outside the circle of radius min(width, height) / 2 - 1.5, which
    // is stroked in the line colour. The null bitmap when no picture can be made.
    wxBitmap renderRotated(FontManagerWx& fonts) const;
    // The same, drawn through the renderer, whose target, origin and clip come back as they were
    // (the surface clipped to the clip rectangle, or unclipped without one). The renderer must not
    // be inside an AGG scope.
    wxBitmap renderRotated(GaugeRenderer& renderer) const;

private:
    void read(ValueInterface& item, const kelm::GaugeFont& font);
    wxBitmap rotatedFromDrawn(GaugeRenderer& scratch) const;

    int m_width = 0;
    int m_height = 0;
    double m_rotation = 0.0;
    Colour m_labelColour{0, 0, 0, 0xFF};
    Colour m_lineColour{0, 0, 0, 0xFF};
    Colour m_backgroundColour{0, 0, 0, 0xFF};
    Colour m_fillColour{0, 0, 0, 0xFF};
    std::uint16_t m_labelFrequency = 1;
    std::uint32_t m_labelDivisor = 1;
    double m_start = 0.0;
    double m_end = 10.0;
    double m_segmentSize = 1.0;
    bool m_smooth = false;
    kelm::GaugeFont m_font;
    std::unique_ptr<NumberFormat> m_format;
    int m_segments = 0;
};
