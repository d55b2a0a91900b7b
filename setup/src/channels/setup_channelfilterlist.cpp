/*
 * Turns an input's modifier chain into list rows and carries row edits back to the chain. Text and
 * tips are not stored: each request loads the row's item into a fresh parameter record and asks
 * the shared kind list about it. Edits run inside an undo scope and change the chain, not the
 * rows; the setup's update-end call then leads to a rebuild, which reads the chain again. The
 * setup is held weakly, so the model must leave the old setup before it follows a chain of another
 * one.
 */
#include "channels/setup_channelfilterlist.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <utility>

namespace ChannelFilter {

namespace {

Params paramsOf(const Item& row)
{
    Params params;
    params.load(row);
    return params;
}

kelm::String rowText(const Item& row)
{
    return sharedTypeModel().displayText(paramsOf(row));
}

} // namespace

ListModelTraits::ListModelTraits()
{
    addColumn(kelm::translate(L"Filter / Modifier")).displayText = rowText;
}

kelm::String ListModelTraits::getDisplayText(const Item& row, int /*column*/) const
{
    return rowText(row);
}

ListModel::ListModel(InputModifierChain chain) : m_chain(std::move(chain))
{
    // Listening starts before the first read; a chain without an item or setup simply leaves the
    // model unregistered.
    listenTo(m_chain);
    rebuild();
}

ListModel::~ListModel()
{
    // The setup was given a plain pointer to this model, so it has to be withdrawn before the
    // model goes.
    stopListening();
}

void ListModel::listenTo(const InputModifierChain& chain)
{
    if (!chain.item())
        return;
    Setup* const setup = chain.item()->setup();
    if (setup == nullptr)
        return;
    // Only a shared setup can tell afterwards whether it is still there to leave.
    m_setup = setup->weak_from_this();
    if (m_setup.expired())
        throw kelm::InternalException(L"ChannelFilter::ListModel: the setup is not shared");
    setup->addUpdateListener(this);
}

void ListModel::stopListening()
{
    // A setup that is already gone has nothing to leave; locking keeps a living one alive during
    // the call.
    if (const std::shared_ptr<Setup> setup = m_setup.lock())
        setup->removeUpdateListener(this);
    m_setup.reset();
}

void ListModel::setChain(InputModifierChain chain)
{
    // Must precede listenTo, which overwrites m_setup, the only record of where this model is
    // registered.
    stopListening();
    m_chain = std::move(chain);
    listenTo(m_chain);
    rebuild();
}

InputModifierChain::Items ListModel::chainRows() const
{
    const Item& owner = m_chain.item();
    // An item detached from its setup counts as gone and gives no rows.
    if (!owner || !owner->isAttached())
        return {};
    InputModifierChain::Items next = m_chain.modifiers();
    if (owner->typeId() == TID_OUTPUT)
        next.push_back(owner);
    return next;
}

void ListModel::rebuild()
{
    // A receiver of the signals below may destroy this model, so self is checked before members
    // are touched again.
    const kelm::GuardedPtr<const ListModel> self(this);
    structureAboutToChange.emit();
    if (!self)
        return;
    std::vector<Item> next = chainRows();
    if (next.empty() && rows().empty()) {
        emitReset();
        return;
    }
    if (next.empty()) {
        clear();
        return;
    }
    if (next == rows()) {
        emitReset();
        return;
    }
    const std::size_t before = rows().size();
    const std::size_t after = next.size();
    // The new rows are in place before the signals go out, so receivers that read the model see
    // the new state. Growing from 3 to 5 rows announces 3 to 4 inserted; shrinking from 5 to 3
    // announces 3 to 4 removed. These are positions at the end, not the items that really came or
    // went, hence the reset afterwards.
    rows() = std::move(next);
    const kelm::ModelIndex top = kelm::ModelIndex::invalid();
    if (after > before)
        rowsInserted.emit(top, kelm::narrow_cast<int>(before), kelm::narrow_cast<int>(after - 1));
    else if (after < before)
        rowsRemoved.emit(top, kelm::narrow_cast<int>(after), kelm::narrow_cast<int>(before - 1));
    if (self)
        emitReset();
}

void ListModel::onSetupUpdateEnd(bool changed)
{
    if (changed)
        rebuild();
}

kelm::ModelIndex ListModel::addFilter(std::uint16_t sensorTid)
{
    Item added;
    {
        const kelm::SetupUndoScope scope(m_chain.setup(), kelm::translate(L"Add Filter"));
        added = m_chain.addModifier(InputModifierChain::FilterKind);
        if (added) {
            if (const kelm::GuardedPtr<SetupChannel> bound = m_chain.setup().channelOf(added)) {
                bound->setSensorType(sensorTid);
            } else {
                // Without a channel object for the new item, a temporary one writes the sensor
                // type into it.
                SetupChannel unbound(added, SetupChannel::Unbound);
                unbound.setSensorType(sensorTid);
            }
        }
    }
    // The rows follow at the update's end; a model used outside a setup update reads them now.
    rebuild();
    const auto found = std::find(rows().begin(), rows().end(), added);
    if (!added || found == rows().end())
        return kelm::ModelIndex::invalid();
    return index(kelm::narrow_cast<int>(found - rows().begin()), 0, kelm::ModelIndex::invalid());
}

bool ListModel::removeRows(const kelm::ModelSelection& selection)
{
    const kelm::SetupUndoScope scope(m_chain.setup(), kelm::translate(L"Remove Filter"));
    // Items are collected before the first removal, so row numbers are no longer needed while the
    // chain changes.
    std::vector<Item> selected;
    for (const int row : selection.sortedRows())
        if (isValidRow(row))
            selected.push_back(rowAt(row));
    bool allRemoved = true;
    // removeItem stands first in the condition so that a refusal does not skip the remaining
    // items.
    for (const Item& item : selected)
        allRemoved = m_chain.removeItem(item) && allRemoved;
    if (!allRemoved)
        throw kelm::Exception(kelm::translate(L"Can't remove the last item in a channel filter chain"));
    return true;
}

bool ListModel::moveRows(const kelm::ModelSelection& selection, int delta)
{
    const kelm::SetupUndoScope scope(m_chain.setup(), kelm::translate(L"Change Filter Order"));
    if (selection.size() > 1)
        throw kelm::InternalException(L"Multiple selection not supported");
    if (selection.isEmpty())
        return false;
    int row = selection.at(0).row();
    // Only filters change places: a channel's own row, last, stays where it is.
    const InputModifierChain::Items plain = m_chain.modifiers();
    const int filters = kelm::narrow_cast<int>(plain.size());
    if ((delta > 0 && row >= filters - 1) || (delta <= 0 && row >= filters))
        throw kelm::Exception(kelm::translate(L"Can't move the last item in a channel filter chain"));
    if (delta < 0) {
        if (row == 0)
            return false;
        // Moving up is the same swap, seen from the row above.
        --row;
    }
    // Rows count plain filters only; the chain counts every modifier from the source.
    const InputModifierChain::Items all = m_chain.itemsInSourceOrder();
    const auto firstPlain = plain.empty() ? all.end() : std::find(all.begin(), all.end(), plain.front());
    // With one other modifier ahead of three filters, before is 1: moving row 2 up makes row 1 and
    // swaps chain positions 2 and 3.
    const int before = kelm::narrow_cast<int>(firstPlain - all.begin());
    m_chain.swapItems(row + before, row + before + 1);
    return false;
}

kelm::String ListModel::tipText(int row) const
{
    return isValidRow(row) ? sharedTypeModel().descriptionText(paramsOf(rowAt(row))) : kelm::String();
}

} // namespace ChannelFilter
