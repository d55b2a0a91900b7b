// The model of one page's gauges, as far as the gauges call it: their page and setup, the
// names already used on the page, the undo step a gauge's value write joins, the change
// reports, the selection and the regrouping a storage event asks for.
#pragma once

#include "gauges/setup_gaugepage.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_setupundoscope.h"

#include <memory>
#include <set>

class Gauge;
class SetupItem;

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

    // A gauge's change report: nothing while the setup is imported; otherwise the gauge is
    // announced through gaugeChanged.
    void notifyGaugeChanged(Gauge& gauge);
    // The gauge's property views are to be rebuilt; announced through refreshQueued.
    void queueRefresh(Gauge& gauge);
    std::size_t changeReports() const { return m_changeReports; }

    bool isSelected(const Gauge& gauge) const { return m_selection.count(&gauge) != 0; }
    void select(const Gauge& gauge) { m_selection.insert(&gauge); }
    void deselect(const Gauge& gauge) { m_selection.erase(&gauge); }

    // A storage event says the gauge belongs under the group of groupItem (null: the root);
    // the tree model moves it.
    void moveUnderGroup(const std::shared_ptr<Gauge>& gauge, const kelm::RCPtr<SetupItem>& groupItem);

    kelm::Signal<Gauge*> gaugeChanged;
    kelm::Signal<Gauge*> refreshQueued;
    kelm::Signal<std::shared_ptr<Gauge>, kelm::RCPtr<SetupItem>> regroupRequested;

private:
    GaugePage& m_page;
    std::set<kelm::String> m_names;
    std::set<const Gauge*> m_selection;
    std::size_t m_changeReports = 0;
};
