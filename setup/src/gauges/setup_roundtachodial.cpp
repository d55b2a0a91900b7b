/*
 * Reads a dial's settings out of a stored item once and paints its face, needle and rotated
 * picture from those copies. Both constructors end in read, which also settles the segment count
 * that ticks and labels depend on, so no drawing method goes back to the item. drawDial ignores
 * the rotation while needleAngle adds it, so a turned face comes from renderRotated, whose picture
 * holds no needle. Both renderRotated overloads share rotatedFromDrawn, which draws into a buffer
 * of its own, resamples it, cuts it to a circle and strokes a new rim over the cut edge.
 */
#include "gauges/setup_roundtachodial.h"

#include "document/setup_node.h"
#include "document/setup_packedcolour.h"
#include "fonts/setup_fontmanager.h"
#include "fonts/setup_fonts.h"
#include "gauges/setup_gaugerenderer.h"
#include "graphics/setup_pixelbuffer.h"
#include "graphics/setup_rgb565.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double ScaleStart = 7.0 * Pi / 4.0;
constexpr double ScaleSweep = 3.0 * Pi / 2.0;

// The getter's success flag is ignored: the answer is whatever fallback holds after the call, so T
// must be the type in which the value is to be read.
template <class T>
T stored(ValueInterface& item, std::uint16_t vid, T fallback)
{
    item.getValueTP(vid, fallback);
    return fallback;
}

// A colour that cannot be read becomes opaque black, the same as the member defaults.
RoundTachoDial::Colour storedColour(ValueInterface& item, std::uint16_t vid)
{
    std::uint32_t packed = 0;
    if (!item.getValueTP(vid, packed))
        return {0, 0, 0, 0xFF};
    return unpackColour(packed);
}

// The angle brought into [0, 2 pi).
double wrapped(double angle)
{
    // fmod keeps the sign of its first operand, so a negative remainder needs one more turn: -pi/2
    // becomes 3 pi/2.
    const double turn = 2.0 * Pi;
    const double r = std::fmod(angle, turn);
    return r < 0.0 ? r + turn : r;
}

// Renders the rasterizer's contents as coverage into a one-byte mask.
void renderMask(std::vector<std::uint8_t>& mask, unsigned width, unsigned height, agg::ellipse& shape)
{
    // The AGG buffer only points into the vector, which must already hold width * height zeroed
    // bytes, one row directly after another. Drawing full white over zero leaves each pixel's edge
    // coverage as its value.
    agg::rendering_buffer buffer(mask.data(), width, height, static_cast<int>(width));
    agg::pixfmt_gray8 format(buffer);
    agg::renderer_base<agg::pixfmt_gray8> base(format);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    rasterizer.add_path(shape);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::gray8(255));
}

} // namespace

RoundTachoDial::RoundTachoDial(SetupItem& item)
{
    read(item, fromSetupItem(item));
}

RoundTachoDial::RoundTachoDial(OB5_Item item)
{
    // The adapter needs to live only until read returns, because read copies all it takes.
    StorageItemValues values(item);
    read(values, fromStorageItem(item));
}

void RoundTachoDial::read(ValueInterface& item, const kelm::GaugeFont& font)
{
    std::uint16_t width = stored<std::uint16_t>(item, VID_SIZEX, 0);
    std::uint16_t height = stored<std::uint16_t>(item, VID_SIZEY, 0);
    // VID_SIZE counts only when the width is 0. With VID_SIZE 240, a height of 0 gives 240 x 240
    // and a height of 100 gives 240 x 100; a height of 0 beside a nonzero width stays 0, and then
    // nothing is drawn.
    if (width == 0) {
        width = stored<std::uint16_t>(item, VID_SIZE, 0);
        if (height == 0)
            height = width;
    }
    m_width = width;
    m_height = height;
    m_rotation = stored<double>(item, VID_ANGLE_DEGREES, 0.0);
    if (!std::isfinite(m_rotation))
        m_rotation = 0.0;
    m_labelColour = storedColour(item, VID_TEXT_RGB);
    m_lineColour = storedColour(item, VID_LINE_RGB);
    m_backgroundColour = storedColour(item, VID_BK_RGB);
    m_fillColour = storedColour(item, VID_FILL_RGB);
    m_labelFrequency = stored<std::uint16_t>(item, VID_GRTCL_LABEL_FREQ, 1);
    m_labelDivisor = stored<std::uint32_t>(item, VID_DIVISOR, 1);
    m_start = stored<double>(item, VID_MIN, 0.0);
    m_end = stored<double>(item, VID_MAX, 10.0);
    m_segmentSize = stored<double>(item, VID_GRATICULE_SIZE, 1.0);
    m_smooth = stored<bool>(item, VID_SMOOTH, false);
    m_font = font;
    std::string format = item.getString(VID_FORMAT).toUtf8();
    // The format object is created even for an empty text, so labelText can use it without a
    // check.
    if (format.empty())
        format = "#";
    m_format = std::make_unique<NumberFormat>(format.c_str(), nullptr);

    // 0 to 10 in steps of 1 gives 10 segments and therefore 11 ticks. The limits are tested before
    // the cast because converting a double outside int's range is undefined; a failed test leaves
    // the count at 0.
    const double segments = (m_end - m_start) / m_segmentSize;
    // NaN fails every comparison and so draws no ticks.
    if (m_segmentSize > 0.0 && segments >= 1.0 && segments <= MaxSegments)
        m_segments = static_cast<int>(std::trunc(segments));
}

RoundTachoDial::~RoundTachoDial() = default;
// Moving hands over the format object, so labelText and drawDial must not be called on a dial that
// has been moved from.
RoundTachoDial::RoundTachoDial(RoundTachoDial&&) noexcept = default;
RoundTachoDial& RoundTachoDial::operator=(RoundTachoDial&&) noexcept = default;

double RoundTachoDial::tickAngle(int i) const
{
    if (m_segments <= 0)
        return ScaleStart;
    // With 10 segments the ticks stand 27 degrees apart, from 315 to 585 degrees. Angles past a
    // full turn need no wrapping, since they only go into sine and cosine.
    return ScaleStart + i * ScaleSweep / m_segments;
}

// With the default range 0 to 10, step 1 and no rotation, 3.6 snaps to 4, which is 0.4 of the
// sweep: 108 degrees past the start, at 423 degrees.
double RoundTachoDial::needleAngle(double value) const
{
    const double turn = m_rotation * Pi / 180.0;
    const bool placeable = std::isfinite(m_start) && std::isfinite(m_end) && m_end > m_start &&
                           std::isfinite(m_segmentSize) && m_segmentSize > 0.0;
    if (!placeable)
        return ScaleStart + turn;
    double v = value;
    if (!m_smooth) {
        // Nearest segment below zero too; a step too fine for the value leaves it as it is.
        const double snapped = std::floor(value / m_segmentSize + 0.5) * m_segmentSize;
        if (std::isfinite(snapped))
            v = snapped;
    }
    // NaN has to go before the clamp, which cannot order it; infinities simply end at the limits.
    if (std::isnan(v))
        v = m_start;
    // Clamping follows snapping because rounding can leave the range: with end 10 and step 4, the
    // value 10 snaps to 12 and is brought back to 10.
    v = std::clamp(v, m_start, m_end);
    // Halved, the span of a range near the ends of the doubles cannot overflow.
    const double fraction = std::isfinite(m_end - m_start) ? (v - m_start) / (m_end - m_start)
                                                           : (v / 2 - m_start / 2) / (m_end / 2 - m_start / 2);
    return fraction * ScaleSweep + ScaleStart + turn;
}

kelm::String RoundTachoDial::labelText(int i) const
{
    // The fraction is cut off before the division, not after: tick 3 with step 2.5 from 0 gives
    // 7.5, then 7, and a divisor of 10 shows 0.7.
    const double value = std::trunc(i * m_segmentSize + m_start);
    // A divisor of 0 would make every label infinite; it shows the values undivided.
    const double divisor = m_labelDivisor == 0 ? 1.0 : static_cast<double>(m_labelDivisor);
    return m_format->format(value / divisor);
}

void RoundTachoDial::drawDial(GaugeRenderer& renderer) const
{
    const int d = m_width;
    if (d <= 0 || m_height <= 0)
        return;
    const double cx = d / 2.0;
    const double cy = m_height / 2.0;
    // Angle 0 points straight down and pi/2 to the left, because x subtracts the sine and y grows
    // downwards.
    const auto at = [cx, cy](double t, double r) {
        return wxPoint(static_cast<int>(std::trunc(cx - r * std::sin(t))), static_cast<int>(std::trunc(cy + r * std::cos(t))));
    };

    renderer.setLineColour(m_lineColour, RimWidth);
    renderer.setFillColour(m_backgroundColour);
    renderer.drawFramedEllipse(wxRect(1, 1, d - 2, m_height - 2));

    // Without segments the picture ends at the framed face: ticks, labels and the hub are all left
    // out.
    const int n = m_segments;
    if (n <= 0)
        return;
    // The zero test comes first, as it guards the remainder against division by zero.
    const auto major = [this](int i) { return m_labelFrequency != 0 && i % m_labelFrequency == 0; };
    // Ticks lie between 0.45 of the width and one pixel inside the edge: radius 90 to 99 for a
    // width of 200. Labels sit further in, at 0.4.
    const double inner = 9.0 * d / 20.0;
    const double outer = (d - 2) / 2.0;
    for (int i = 0; i <= n; ++i) {
        const double t = tickAngle(i);
        renderer.setLineColour(m_lineColour, major(i) ? MajorTickWidth : MinorTickWidth);
        renderer.drawLine(at(t, inner), at(t, outer));
    }

    // Without a face to draw with the labels are left out, as text gauges leave their text.
    if (m_labelFrequency != 0 && m_font.isValid()) {
        renderer.setFont(m_font, m_labelColour);
        const int h = renderer.textHeight();
        for (int i = 0; i <= n; i += m_labelFrequency) {
            const double t = tickAngle(i);
            const wxPoint corner(static_cast<int>(std::trunc(cx - 0.4 * d * std::sin(t) - 4)),
                                 static_cast<int>(std::trunc(cy + 0.4 * d * std::cos(t) - h / 2)));
            renderer.drawText(labelText(i), corner);
        }
    }

    // The odd size centres the hub on a pixel: width 200 gives k = 9 and a 19-pixel disc around
    // 100.
    const int k = d / 30 + 3;
    renderer.setLineColour(m_fillColour, 0.0);
    renderer.setFillColour(m_fillColour);
    renderer.fillEllipse(wxRect(d / 2 - k, m_height / 2 - k, 2 * k + 1, 2 * k + 1));
}

void RoundTachoDial::drawNeedle(GaugeRenderer& renderer, double value) const
{
    const int d = m_width;
    if (d <= 0 || m_height <= 0)
        return;
    const double cx = d / 2.0;
    const double cy = m_height / 2.0;
    const auto at = [cx, cy](double t, double r) {
        return wxPoint(static_cast<int>(std::trunc(cx - r * std::sin(t))), static_cast<int>(std::trunc(cy + r * std::cos(t))));
    };
    const double t = needleAngle(value);
    // A dial too small for its needle keeps it in the hub rather than pointing it backwards.
    const double length = std::max(d / 2 - 10, 0);
    // Below a width of 60 the base is at most 1 and a triangle would collapse, so a line is drawn.
    // At width 200 the tip lies 90 pixels out and the base reaches 6 to either side of the centre.
    const int base = d / 30;
    if (base <= 1) {
        renderer.setLineColour(m_fillColour, 1.0);
        renderer.drawLine(at(0.0, 0.0), at(t, length));
        return;
    }
    const wxPoint triangle[3] = {at(t, length), at(wrapped(t - Pi / 2), base), at(wrapped(t + Pi / 2), base)};
    renderer.setLineColour(m_fillColour, 0.0);
    renderer.setFillColour(m_fillColour);
    renderer.drawPath(triangle, 3);
}

wxBitmap RoundTachoDial::renderRotated(FontManagerWx& fonts) const
{
    GaugeRenderer scratch(fonts);
    return rotatedFromDrawn(scratch);
}

wxBitmap RoundTachoDial::renderRotated(GaugeRenderer& renderer) const
{
    // rotatedFromDrawn replaces all three settings, so they are saved before the call and put back
    // even when it answers the null bitmap.
    PixelBuffer* const target = renderer.target();
    const wxPoint origin = renderer.origin();
    const wxRect clip = renderer.clip();
    wxBitmap image = rotatedFromDrawn(renderer);
    renderer.setOrigin(origin);
    renderer.setClip(clip);
    if (target == nullptr)
        renderer.releaseTarget();
    else if (clip.width > 0 && clip.height > 0)
        renderer.selectTarget(*target, clip);
    else
        renderer.selectTargetBitmap(*target);
    return image;
}

wxBitmap RoundTachoDial::rotatedFromDrawn(GaugeRenderer& scratch) const
{
    PixelBuffer drawn(m_width, m_height);
    if (drawn.empty())
        return wxNullBitmap;
    scratch.selectTargetBitmap(drawn);
    scratch.setClip(wxRect(0, 0, m_width, m_height));
    scratch.setOrigin(wxPoint(0, 0));
    // The whole rectangle gets the face colour first, so that areas outside the framed ellipse
    // have it too when they turn into the circle.
    scratch.setLineColour(m_backgroundColour, 0.0);
    scratch.setFillColour(m_backgroundColour);
    scratch.drawRectangle(wxRect(0, 0, m_width, m_height));
    drawDial(scratch);
    // The renderer lets go of the buffer here because drawn is local and ends with this method,
    // while the renderer may live on.
    scratch.releaseTarget();

    const double cx = m_width / 2.0;
    const double cy = m_height / 2.0;
    // An output position shows the source position turned back by the rotation, so the picture
    // turns the way the needle does.
    const agg::trans_affine outputToSource = agg::trans_affine_translation(-cx, -cy) *
                                             agg::trans_affine_rotation(-m_rotation * std::numbers::pi / 180.0) *
                                             agg::trans_affine_translation(cx, cy);
    wxImage image = resampleAffine(imageWithAlpha(drawn.toImage()), outputToSource, wxSize(m_width, m_height),
                                   SourceEdge::Transparent, Colour{0, 0, 0, 0});
    if (!image.IsOk() || !image.HasAlpha())
        return wxNullBitmap;

    const unsigned w = static_cast<unsigned>(m_width);
    const unsigned h = static_cast<unsigned>(m_height);
    // The inset of 1.5 is half the rim's width, so the rim just fits: for 200 x 200 the radius is
    // 98.5 and the stroke covers 97 to 100.
    const double radius = std::min(m_width, m_height) / 2.0 - 1.5;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h, 0);
    if (radius > 0.0) {
        agg::ellipse circle(cx, cy, radius, radius);
        renderMask(mask, w, h, circle);
    }

    // The clipped picture in RGBA rows, so that the rim blends over it.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
        rgba[i * 4 + 0] = rgb[i * 3 + 0];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        // Adding 127 rounds the product to the nearest step: alpha 128 under mask 128 gives 64,
        // and 255 under 255 stays 255.
        rgba[i * 4 + 3] = static_cast<std::uint8_t>((alpha[i] * mask[i] + 127) / 255);
    }
    if (radius > 0.0) {
        agg::rendering_buffer buffer(rgba.data(), w, h, static_cast<int>(w * 4));
        // The rows hold straight alpha, so the rim blends as plain colour: where it fades out
        // over a transparent corner it keeps its own colour.
        agg::pixfmt_rgba32_plain format(buffer);
        agg::renderer_base<agg::pixfmt_rgba32_plain> base(format);
        agg::rasterizer_scanline_aa<> rasterizer;
        agg::scanline_u8 scanline;
        agg::ellipse circle(cx, cy, radius, radius);
        agg::conv_stroke<agg::ellipse> rim(circle);
        rim.width(RimWidth);
        rasterizer.add_path(rim);
        agg::render_scanlines_aa_solid(rasterizer, scanline, base,
                                       agg::rgba8(m_lineColour.red, m_lineColour.green, m_lineColour.blue, 0xFF));
    }

    // The image is created uncleared because the loop below writes each colour and alpha byte.
    wxImage result(m_width, m_height, false);
    result.InitAlpha();
    unsigned char* outRgb = result.GetData();
    unsigned char* outAlpha = result.GetAlpha();
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
        outRgb[i * 3 + 0] = rgba[i * 4 + 0];
        outRgb[i * 3 + 1] = rgba[i * 4 + 1];
        outRgb[i * 3 + 2] = rgba[i * 4 + 2];
        outAlpha[i] = rgba[i * 4 + 3];
    }
    wxBitmap bitmap(result, 32);
    return bitmap.IsOk() ? bitmap : wxNullBitmap;
}
