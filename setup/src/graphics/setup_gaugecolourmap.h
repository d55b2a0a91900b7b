// GaugeColourMap: the colour map of a gauge input. The map is not stored on the gauge but on
// the colour map modifier of the input's modifier chain; this member object of the gauge reads
// and writes it there, keeps a cached copy, and follows the setup: any change of the gauge
// item, of the modifier that holds the map or of the colour gradient item the modifier leads
// to makes the cache stale, and `changed` is emitted once at the end of the setup update in
// which the first such change arrived. GUI thread only.
#pragma once

#include "document/setup_colourmap.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <cstdint>
#include <memory>

class Setup;

class GaugeColourMap : public SetupNodeListener, public SetupUpdateListener
{
public:
    using ItemPtr = kelm::RCPtr<SetupItem>;

    GaugeColourMap() = default;
    GaugeColourMap(const GaugeColourMap&) = delete;
    GaugeColourMap& operator=(const GaugeColourMap&) = delete;
    ~GaugeColourMap() override;

    // Detaches, then binds to the input of the gauge item and listens to the item and to its
    // setup. The setup must be shared-owned (every setup factory makes it so), so that a map
    // that outlives it does not reach into it. A null item leaves the map detached.
    void attach(const ItemPtr& gaugeItem, std::uint16_t inputReference);
    // Stops listening everywhere and drops the gauge item, the holder and the gradient item.
    void detach();
    bool isAttached() const { return static_cast<bool>(m_gauge); }

    // The cached map, read again from the setup first when it is stale and a gauge item is
    // bound. Without a colour map modifier the style is None with no breakpoints.
    ColourMap value();
    // Writes the map into the input's colour map modifier (added when there is none), or for
    // style None removes that modifier, and sets the gauge's VID_BOOL to whether a map is
    // used. Nothing when the map equals the current one. The edits join the caller's open
    // undo step, else form one of their own. kelm::InternalException "GaugeColourMap::setValue
    // gauge_ is null" when detached.
    void setValue(const ColourMap& map);

    // Emitted at the end of a setup update in which the map became stale.
    const kelm::Signal<>& changed() const { return m_changed; }

    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

private:
    // Moves the node listening to the holder and gradient item given.
    void listenTo(const ItemPtr& holder, const ItemPtr& gradient);
    void refresh();

    std::uint16_t m_inputReference = 0;
    bool m_dirty = false;
    bool m_changedPending = false;
    ColourMap m_map;
    ItemPtr m_gauge;
    ItemPtr m_holder;
    ItemPtr m_gradient;
    kelm::Signal<> m_changed;
    // The setup registered with as an update listener.
    std::weak_ptr<Setup> m_setup;
};
