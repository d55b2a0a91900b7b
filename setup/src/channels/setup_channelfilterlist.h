// The rows of a filter chain editor: one row per plain filter of one input's modifier chain,
// from the source towards the input, and, when the chain's item is itself a channel, that
// channel as the last row. The model follows the setup by itself: it rebuilds its rows at the
// end of every setup update that changed something, so edits, undo and redo all show.
//
// Adding, removing and moving rows edit the chain, each as one named undo step; the rows then
// follow at the update's end. GUI thread only.
#pragma once

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_listmodel.h"

#include <cstdint>
#include <memory>

class Setup;
class SetupItem;

namespace ChannelFilter {

// One row: the filter channel's item (or the chain's own channel item).
using Item = kelm::RCPtr<SetupItem>;

// One column, "Filter / Modifier": what the shared kind list says of the row's parameters.
class ListModelTraits : public kelm::ModelTraits<Item>
{
public:
    ListModelTraits();
    kelm::String getDisplayText(const Item& row, int column) const override;
};

class ListModel : public kelm::VectorModel<Item, ListModelTraits>, public SetupUpdateListener
{
public:
    // Listens to the setup of the chain's item (none without an item) and fills the rows.
    explicit ListModel(InputModifierChain chain);
    ~ListModel() override;
    ListModel(const ListModel&) = delete;
    ListModel& operator=(const ListModel&) = delete;

    const InputModifierChain& chain() const { return m_chain; }
    // Follows another chain, possibly of another setup.
    void setChain(InputModifierChain chain);

    // Reads the rows from the chain again. Equal rows only announce a reset; otherwise the
    // positions gained are announced inserted, or those lost removed, then a reset. A chain
    // whose item is gone empties the model.
    void rebuild();

    // SetupUpdateListener: the rows are read once, at the update's end.
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

    // One undo step "Add Filter": a new filter channel of the sensor type on the chain. The
    // index of its row; invalid when it is not listed.
    kelm::ModelIndex addFilter(std::uint16_t sensorTid);
    // One undo step "Remove Filter" removing the selected filters. kelm::Exception "Can't
    // remove the last item in a channel filter chain" when the chain's own channel is selected;
    // the filters removed before it stay removed in the step.
    bool removeRows(const kelm::ModelSelection& selection) override;
    // One undo step "Change Filter Order": the selected filter changes places with its
    // neighbour above (delta < 0) or below. kelm::InternalException "Multiple selection not
    // supported" for more than one row; kelm::Exception "Can't move the last item in a channel
    // filter chain" when the row is no filter or has no filter below it to change places with
    // (a gauge input's chain lists filters only, so its last filter may still move up). Always
    // false: the rows follow at the update's end.
    bool moveRows(const kelm::ModelSelection& selection, int delta) override;

    // The row's tool tip; empty for a row out of range.
    kelm::String tipText(int row) const;

private:
    void listenTo(const InputModifierChain& chain);
    void stopListening();
    InputModifierChain::Items chainRows() const;

    InputModifierChain m_chain;
    std::weak_ptr<Setup> m_setup;
};

} // namespace ChannelFilter
