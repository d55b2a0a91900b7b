/*
 * Holds a gradient as stops in shared, reference-counted data and computes its colours from them.
 * Gradients may share one Data, so a change to the stops first detaches to a copy of its own or
 * starts from new default data. The stops must stay sorted by position, because colourAt searches
 * them by halving. Drawing samples colourAt once for each pixel column and paints vertical lines.
 */
#include "gui/theme/kelm_gui_wx_gradient.h"

#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelm::gui::wx {

namespace {

void appendDefaultStop(Gradient::Data& data, double position)
{
    data.stops.push_back({std::make_unique<GradientStop>(), position});
}

RCPtr<Gradient::Data> defaultData()
{
    RCPtr<Gradient::Data> data(new Gradient::Data);
    appendDefaultStop(*data, 0.0);
    appendDefaultStop(*data, 1.0);
    return data;
}

std::size_t checkedIndex(const Gradient::Data& data, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= data.stops.size())
        throw std::out_of_range("gradient stop index out of range");
    return static_cast<std::size_t>(index);
}

} // namespace

Gradient::Data::Data(const Data& other) : RCObjectShareable(other)
{
    stops.reserve(other.stops.size());
    // Each record is cloned, so writing to a stop of the copy leaves the other gradient's stop
    // alone.
    for (const Entry& entry : other.stops)
        stops.push_back({std::make_unique<GradientStop>(*entry.record), entry.position});
}

Gradient::Gradient() : m_data(defaultData())
{
}

void Gradient::detach()
{
    if (m_data->refCount() > 1)
        m_data = RCPtr<Data>(new Data(*m_data));
}

void Gradient::detachForWrite()
{
    // For callers that are handed a reference they can write through: those later writes do not
    // pass through detach, so the data is separated and marked beforehand.
    detach();
    m_data->markForWriting();
}

void Gradient::normalise()
{
    detach();
    Data& data = *m_data;
    // An empty list gets stops at 0 and 1. A single stop at 0.4 moves to 0 and gains a partner at
    // 1. Stops at 0.2, 0.5 and 0.8 become 0, 0.5 and 1.
    if (data.stops.empty())
        appendDefaultStop(data, 0.0);
    if (data.stops.size() < 2)
        appendDefaultStop(data, 1.0);
    data.stops.front().position = 0.0;
    data.stops.back().position = 1.0;
    for (Data::Entry& entry : data.stops)
        clampUnit(entry.position);
}

void Gradient::reset()
{
    m_data = defaultData();
}

void Gradient::setTwoColours(const SmartColour& colour0, const SmartColour& colour1, double bias)
{
    // Gives data shared with no one and exactly two stops, so the writes below need no detach. The
    // bias goes to the first stop because colourAt takes it from the stop on the left.
    reset();
    GradientStop& first = *m_data->stops.front().record;
    first.colour = colour0;
    first.setBias(bias);
    m_data->stops.back().record->colour = colour1;
}

int Gradient::addStop(const GradientStop& record, double position)
{
    detach();
    clampUnit(position);
    auto copy = std::make_unique<GradientStop>(record);
    const GradientStop* added = copy.get();
    std::vector<Data::Entry>& stops = m_data->stops;
    stops.push_back({std::move(copy), position});
    // Stable, so a new stop lands after those at the same position: adding 0.5 to 0, 0.5 and 1
    // returns index 2. Sorting moves only the pointers, so the record can still be found by its
    // address.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Data::Entry& a, const Data::Entry& b) { return a.position < b.position; });
    return stopIndex(added);
}

GradientStop& Gradient::stop(int index)
{
    // Detaches before looking up the record, since detaching may replace all the records.
    detachForWrite();
    return *m_data->stops[checkedIndex(*m_data, index)].record;
}

// Compares addresses, not contents: an equal copy of a record gives -1.
int Gradient::stopIndex(const GradientStop* record) const
{
    const std::vector<Data::Entry>& stops = m_data->stops;
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i].record.get() == record)
            return static_cast<int>(i);
    return -1;
}

const GradientStop& Gradient::stopAt(int index) const
{
    return *m_data->stops[checkedIndex(*m_data, index)].record;
}

double Gradient::position(int index) const
{
    return m_data->stops[checkedIndex(*m_data, index)].position;
}

SmartColour& Gradient::fallbackColour()
{
    detachForWrite();
    return m_data->fallback;
}

Rgba Gradient::colourAt(double t) const
{
    const std::vector<Data::Entry>& stops = m_data->stops;
    if (std::isnan(t) || stops.empty())
        return m_data->fallback.colour();
    // Finds the first stop at or after t. Outside the stops the nearest end colour applies;
    // otherwise t lies between a and b.
    const auto found = std::lower_bound(stops.begin(), stops.end(), t,
                                        [](const Data::Entry& entry, double at) { return entry.position < at; });
    if (found == stops.end())
        return stops.back().record->colour.colour();
    if (found == stops.begin())
        return found->record->colour.colour();
    const Data::Entry& a = *(found - 1);
    const Data::Entry& b = *found;
    const double span = b.position - a.position;
    // A bias factor of -1 makes the divisor below 1, a linear blend; -3 turns 0.5 into 0.5 / 2 =
    // 0.25.
    const double along = span > 0 ? (t - a.position) / span : 0.0;
    // Schlick's bias function; a bias of 0 or 1 (or none at all) would divide by zero or give
    // no number, and then the blend stays linear.
    double biased = along / ((along - 1.0) * a.record->biasFactor + along);
    // Written as a negated range test so that NaN, which fails every comparison, is caught too.
    if (!(biased >= 0.0 && biased <= 1.0))
        biased = along;
    const Rgba from = a.record->colour.colour();
    const Rgba to = b.record->colour.colour();
    return Rgba{blendByte(from.red, to.red, biased), blendByte(from.green, to.green, biased),
                blendByte(from.blue, to.blue, biased), blendByte(from.alpha, to.alpha, biased)};
}

bool operator==(const Gradient& a, const Gradient& b)
{
    if (a.m_data == b.m_data)
        return true;
    const auto& x = a.m_data->stops;
    const auto& y = b.m_data->stops;
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].position != y[i].position || !(x[i].record->colour == y[i].record->colour)
            || x[i].record->bias != y[i].record->bias)
            return false;
    return true;
}

void createGradientData(Gradient& out)
{
    out.reset();
}

void clampUnit(double& value)
{
    // Tested first because clamp lets NaN through, and a NaN position would upset the sorting.
    if (std::isnan(value))
        value = 0.0;
    value = std::clamp(value, 0.0, 1.0);
}

std::vector<Rgba> gradientColumnColours(const Gradient& gradient, int width)
{
    std::vector<Rgba> colours;
    // Must precede the cast below, which would turn a negative width into a huge size.
    if (width <= 0)
        return colours;
    colours.reserve(static_cast<std::size_t>(width));
    // Samples the left edge of each column: width 4 gives 0, 0.25, 0.5 and 0.75, never 1.
    for (int i = 0; i < width; ++i)
        colours.push_back(gradient.colourAt(static_cast<double>(i) / width));
    return colours;
}

void drawGradient(wxDC& dc, const wxRect& rect, const Gradient& gradient)
{
    // One pen is recoloured for every column. The dc keeps the last one, and the transparent
    // brush, afterwards.
    static wxPen pen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const std::vector<Rgba> colours = gradientColumnColours(gradient, rect.width);
    for (int i = 0; i < rect.width; ++i) {
        pen.SetColour(rgbaToColour(colours[static_cast<std::size_t>(i)]));
        dc.SetPen(pen);
        dc.DrawLine(rect.x + i, rect.y, rect.x + i, rect.y + rect.height);
    }
}

void drawGradientFramed(wxDC& dc, const wxRect& rect, const Gradient& gradient, const wxColour& frame)
{
    drawGradient(dc, wxRect(rect).Deflate(1), gradient);
    // Without a transparent brush the frame's rectangle would be filled over the gradient.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(frame, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(rect);
}

} // namespace kelm::gui::wx
