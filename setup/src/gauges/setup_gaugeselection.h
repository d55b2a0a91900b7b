// A set of gauges of one page as the editor selects and resizes them. What is here is what a
// group needs to lay its members out again: the bound model, the members, the box and the
// rectangle operation; the editor adds the rest.
#pragma once

#include "gauges/setup_gauge.h"

#include "core/kelm_guardedobject.h"

#include <cstdint>
#include <memory>
#include <vector>

class GaugeSelection
{
public:
    static constexpr int DefaultGrid = 5;
    // Edge flags of setRectangle.
    static constexpr std::uint32_t SnapTop = 0x1;
    static constexpr std::uint32_t SnapLeft = 0x10;
    static constexpr std::uint32_t SnapBottom = 0x100;
    static constexpr std::uint32_t SnapRight = 0x1000;
    static constexpr std::uint32_t SnapAll = 0x1111;

    GaugeSelection() = default;

    void bind(GaugeModel* model);
    GaugeModel* model() const { return m_model.get(); }
    int grid() const { return m_grid; }

    // Only while bound to a live model; an unbound selection empties instead. A member
    // already held changes nothing.
    void add(const std::shared_ptr<Gauge>& gauge);
    void clear();
    const std::vector<std::shared_ptr<Gauge>>& members() const { return m_members; }
    bool isEmpty() const { return m_members.empty(); }
    // The union of the members' rectangles as they were added.
    const GaugeRect& box() const { return m_box; }
    // The box the editor shows.
    const GaugeRect& currentBox() const { return m_currentBox; }

    // Lays the members out again from the box into rectangle, the flagged edges snapped to
    // the grid, inside the setup's insert bracket; the target becomes the current box.
    void setRectangle(const GaugeRect& rectangle, std::uint32_t edges);

    // The target box of setRectangle.
    static GaugeRect snapTarget(const GaugeRect& rectangle, int grid, std::uint32_t edges);
    // A rectangle of the box from scaled into the box to.
    static GaugeRect scaleInto(const GaugeRect& member, const GaugeRect& from, const GaugeRect& to);

private:
    kelm::GuardedPtr<GaugeModel> m_model;
    std::vector<std::shared_ptr<Gauge>> m_members;
    GaugeRect m_box;
    GaugeRect m_currentBox;
    int m_grid = DefaultGrid;
};
