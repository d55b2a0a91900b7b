// A scoped hold on one gauge's property set: while it lives, the rebuilds that the gauge's
// writes ask for are not queued, since the holder builds the set afresh once its writes are
// done. A reader that writes a whole set row by row thus pays one build, not one per write
// that asks. Other refreshes (the change notices) are queued as ever. Holds nest and belong to
// the thread that made them.
#pragma once

class Gauge;

class GaugePropertyHold
{
public:
    explicit GaugePropertyHold(const Gauge& gauge);
    ~GaugePropertyHold();
    GaugePropertyHold(const GaugePropertyHold&) = delete;
    GaugePropertyHold& operator=(const GaugePropertyHold&) = delete;

    static bool holds(const Gauge& gauge) noexcept;

private:
    const Gauge* m_gauge;
    GaugePropertyHold* m_outer;
};
