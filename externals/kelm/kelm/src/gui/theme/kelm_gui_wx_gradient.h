// A colour gradient: stops on [0, 1], each a SmartColour with a bias that shapes the blend
// towards the next stop. A value type sharing its stops copy-on-write; only the count of the
// shared data is atomic, so handles may be copied and dropped on any thread while everything
// else stays on the GUI thread.
#pragma once

#include "core/kelm_rcobject.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <memory>
#include <vector>

class wxDC;

namespace kelm::gui::wx {

struct GradientStop
{
    GradientStop() = default;
    explicit GradientStop(const SmartColour& colour, double bias = 0.5) : colour(colour) { setBias(bias); }

    // bias and the factor 1 - 1 / bias of Schlick's bias function, kept together.
    void setBias(double value)
    {
        bias = value;
        biasFactor = 1.0 - 1.0 / value;
    }

    SmartColour colour;
    // The blend at the middle of the segment that starts at this stop; 0.5 is linear.
    double bias = 0.5;
    double biasFactor = -1.0;
};

class Gradient
{
public:
    class Data final : public RCObjectShareable
    {
    public:
        struct Entry
        {
            std::unique_ptr<GradientStop> record;
            double position;
        };

        Data() = default;
        // Copies of the stop records at the same positions, shareable, with a fresh fallback.
        Data(const Data& other);
        Data& operator=(const Data&) = delete;

        // Once a stop has been handed out for writing, copies of a handle get their own data.
        void markForWriting() noexcept { markUnshareable(); }

        std::vector<Entry> stops;   // in ascending position
        // The colour at a position that is not a number; opaque black at creation.
        SmartColour fallback{OpaqueBlack};
    };

    // Two opaque black stops at 0 and 1, following the invalid source.
    Gradient();
    // Share the data, or copy it when it was handed out for writing.
    Gradient(const Gradient&) = default;
    Gradient& operator=(const Gradient&) = default;
    ~Gradient() = default;

    // This handle's own data, copied first when others share it.
    void detach();
    // detach, and never share the data again.
    void detachForWrite();
    // At least two stops, the first at 0, the last at 1, all within [0, 1].
    void normalise();
    // Fresh default data.
    void reset();
    // Two stops: colour0 with bias at 0, colour1 at 1.
    void setTwoColours(const SmartColour& colour0, const SmartColour& colour1, double bias = 0.5);
    // A copy of record at position (clamped to [0, 1]), after the stops already there; its
    // index.
    int addStop(const GradientStop& record, double position);
    // The stop at index for writing; throws std::out_of_range outside the stops.
    GradientStop& stop(int index);
    // The index of the stop that is record, else -1.
    int stopIndex(const GradientStop* record) const;

    int stopCount() const noexcept { return static_cast<int>(m_data->stops.size()); }
    // Throw std::out_of_range outside the stops.
    const GradientStop& stopAt(int index) const;
    double position(int index) const;
    SmartColour& fallbackColour();
    const SmartColour& fallbackColour() const noexcept { return m_data->fallback; }

    // The colour at t: the fallback for a t that is not a number, the first stop's at or
    // before the first stop, the last stop's beyond the last one.
    Rgba colourAt(double t) const;

    const Data* data() const noexcept { return m_data.get(); }

    // The same data; or stop by stop the same positions, colours and biases.
    friend bool operator==(const Gradient& a, const Gradient& b);

private:
    RCPtr<Data> m_data;
};

// out gets new default data.
void createGradientData(Gradient& out);

// Into [0, 1]; a value that is not a number becomes 0.
void clampUnit(double& value);

// The colour of each pixel column drawGradient draws over width: colourAt(i / width).
std::vector<Rgba> gradientColumnColours(const Gradient& gradient, int width);
// One line per pixel column, with one process-wide pen.
void drawGradient(wxDC& dc, const wxRect& rect, const Gradient& gradient);
// The gradient inside rect shrunk by 1 on every side, and the outline of rect in frame.
void drawGradientFramed(wxDC& dc, const wxRect& rect, const Gradient& gradient, const wxColour& frame);

} // namespace kelm::gui::wx
