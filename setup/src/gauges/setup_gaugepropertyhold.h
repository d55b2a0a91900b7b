// A scoped hold on one gauge's property set: while it lives, the rebuilds that the gauge's
// writes ask for are not queued, since the holder builds the set afresh once its writes are
// done. A reader that writes a whole set row by row thus pays one build, not one per write
// that asks. Other refreshes (the change notices) are queued as ever. Holds nest and belong to
// the thread that made them.
//
// A hold also tells its holder whether the set it was handed may have changed: a kind whose
// rows follow a value asks for a rebuild when that value changes, so a set that nobody asked
// to rebuild, and that was not rebuilt, still has the rows a new build would give.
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
    // A rebuild asked of gauge: noted by every hold on it; true when one holds it back.
    static bool holdBack(const Gauge& gauge) noexcept;
    // The gauge's set was built again: noted by every hold on it.
    static void noteRebuilt(const Gauge& gauge) noexcept;

    // Whether a rebuild was asked or made since the last call; the note is cleared.
    bool takeChange() noexcept;

private:
    static bool note(const Gauge& gauge) noexcept;

    const Gauge* m_gauge;
    GaugePropertyHold* m_outer;
    bool m_changed = false;
};
