#include "graphics/setup_gaugecolourmap.h"

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <utility>

GaugeColourMap::~GaugeColourMap()
{
    detach();
}

void GaugeColourMap::attach(const ItemPtr& gaugeItem, std::uint16_t inputReference)
{
    detach();
    if (!gaugeItem)
        return;
    Setup* const model = gaugeItem->setup();
    std::weak_ptr<Setup> setup = model->weak_from_this();
    // Without an owner to ask whether the setup still lives, the map could not leave its
    // update listeners safely.
    if (setup.expired())
        throw kelm::InternalException(L"GaugeColourMap::attach: the setup is not shared");
    m_inputReference = inputReference;
    m_gauge = gaugeItem;
    m_dirty = true;
    m_setup = std::move(setup);
    m_gauge->addListener(this);
    model->addUpdateListener(this);
}

void GaugeColourMap::detach()
{
    // The gauge goes first: moving the listening away from the holder and gradient item
    // registers again every node still bound.
    if (const ItemPtr gauge = std::exchange(m_gauge, nullptr))
        gauge->removeListener(this);
    listenTo(nullptr, nullptr);
    if (const std::shared_ptr<Setup> setup = m_setup.lock())
        setup->removeUpdateListener(this);
    m_setup.reset();
}

void GaugeColourMap::listenTo(const ItemPtr& holder, const ItemPtr& gradient)
{
    if (holder == m_holder && gradient == m_gradient)
        return;
    if (m_holder)
        m_holder->removeListener(this);
    if (m_gradient)
        m_gradient->removeListener(this);
    m_holder = holder;
    m_gradient = gradient;
    // A node listens once however many roles it has, and a damaged setup can give the holder's
    // reference any item, the gauge's own included: every node still bound is registered anew.
    for (const ItemPtr& node : {m_gauge, m_holder, m_gradient}) {
        if (node)
            node->addListener(this);
    }
}

void GaugeColourMap::refresh()
{
    const ItemPtr holder = InputModifierChain(m_gauge, m_inputReference).colourMapItem();
    ItemPtr gradient;
    if (holder) {
        m_map.readFromItem(*holder);
        gradient = holder->getReference(ColourMap::GradientReference);
    } else {
        m_map.style = ColourMap::None;
        m_map.breakpoints.clear();
    }
    listenTo(holder, gradient);
    m_dirty = false;
}

ColourMap GaugeColourMap::value()
{
    if (m_dirty && m_gauge)
        refresh();
    return m_map;
}

void GaugeColourMap::setValue(const ColourMap& map)
{
    if (!m_gauge)
        throw kelm::InternalException(L"GaugeColourMap::setValue gauge_ is null");
    // A stale cache is no ground to decide that nothing needs writing.
    if (m_dirty)
        refresh();
    if (map == m_map)
        return;
    m_map = map;
    try {
        const kelm::SetupUndoScope scope =
            kelm::SetupUndoScope::beginEdit(*m_gauge->setup(), kelm::String(L"GaugeColourMap::setValue"));
        InputModifierChain chain(m_gauge, m_inputReference);
        const bool used = map.style != ColourMap::None;
        if (used)
            chain.writeColourMap(map);
        else if (chain.colourMapItem())
            chain.removeColourMap();
        m_gauge->insertValueT(VID_BOOL, static_cast<std::uint8_t>(used ? 1 : 0));
    } catch (...) {
        // The setup holds whatever the edits got to: read it again rather than trust the cache.
        m_dirty = true;
        throw;
    }
}

void GaugeColourMap::onSetupNodeEvent(const SetupNodeEvent&)
{
    if (m_dirty)
        return;
    m_dirty = true;
    m_changedPending = true;
}

void GaugeColourMap::onSetupUpdateEnd(bool)
{
    if (!m_changedPending)
        return;
    m_changedPending = false;
    // A slot may destroy this map; the handle keeps the signal for the emission.
    const kelm::Signal<> changed = m_changed;
    changed.emit();
}
