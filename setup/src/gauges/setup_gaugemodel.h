// The model of one page's gauges, as far as the gauges call it: their page and setup, the
// names already used on the page, and the undo step a gauge's value write joins.
#pragma once

#include "gauges/setup_gaugepage.h"

#include "base/kelm_string.h"
#include "model/kelm_setupundoscope.h"

#include <set>

class GaugeModel
{
public:
    explicit GaugeModel(GaugePage& page) : m_page(page) {}
    GaugeModel(const GaugeModel&) = delete;
    GaugeModel& operator=(const GaugeModel&) = delete;

    GaugePage& page() const { return m_page; }
    SetupModel& setup() const { return m_page.setup(); }

    bool isNameUsed(const kelm::String& name) const { return m_names.count(name) != 0; }
    void useName(const kelm::String& name) { m_names.insert(name); }
    void releaseName(const kelm::String& name) { m_names.erase(name); }
    // The first free one of base, base1, base2 ... on this page, recorded as used.
    kelm::String uniqueName(const kelm::String& base);

    // "Gauge Property Change": nothing while undo or redo runs, its own step when none is
    // open, else the open step.
    kelm::SetupUndoScope propertyUndoScope() const;

private:
    GaugePage& m_page;
    std::set<kelm::String> m_names;
};
