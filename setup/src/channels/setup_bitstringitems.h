// The item list of a text channel's sensor (TID_BIT_STRING): one TID_GROUP child per item,
// each a 64-bit number (a value in simple mode, a bit mask in advanced mode), a 16-bit
// priority and a text, in the order the user arranged them. The operations that edit the list
// are each one named undo step on the sensor's setup; BitStringModelBase shows the list as the
// rows of a model (plus the extra rows a derived model asks for) and follows the sensor's
// events. Simple mode never shows priorities: they follow the reverse order of the values.
// GUI thread only.
#pragma once

#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "storage_bitstring.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_model.h"

#include <cstdint>
#include <vector>

class SetupItem;

namespace kelm {
class ModelSelection;
}

// The channel format's record of a text channel: its entries in child order, the copy sorted
// by priority in which values are matched, and the match-on-value flag.
using BitStringValueMap = BitStringMapping;

class BitStringModelBase : public kelm::Model, public SetupNodeListener
{
public:
    // A row handle: the item of an item row; the sensor item itself for the append row; null
    // outside the rows.
    using Row = kelm::RCPtr<SetupItem>;
    using Rows = std::vector<Row>;

    // ---- the item operations, each on a sensor item (or a row handle where it says so)

    // The TID_GROUP children in child order; empty for a null item.
    static Rows items(const Row& sensor);
    // The same sorted by priority ascending (equal priorities in no defined order).
    static Rows itemsByPriority(const Row& sensor);
    // The same sorted by number descending as unsigned 64-bit numbers (equal numbers in no
    // defined order).
    static void sortByNumberDescending(Rows& rows);
    static void sortByPriority(Rows& rows);
    static int itemCount(const Row& sensor);
    static Row itemAt(const Row& sensor, int index);

    // Whether a handle is the append row (any item that is not a TID_GROUP child).
    static bool isAppendRow(const Row& handle);
    // VID_BITMASK_64 when not 0, else VID_LONG_BITMASK when not 0, else VID_BITMASK; 0 for a
    // null handle and the append row.
    static std::uint64_t itemMatchValue(const Row& handle);
    static std::uint16_t itemPriority(const Row& handle);
    static kelm::String itemText(const Row& handle);

    // A new item at the end (VID_LONG_BITMASK 0, priority 0, empty text) in one step "Append
    // to Text Sensor"; null and nothing for a null sensor.
    static Row appendItem(const Row& sensor);
    // The number's low 32 bits into VID_LONG_BITMASK, VID_BITMASK deleted; VID_BITMASK_64 is
    // left as it is, so an item that holds a non-zero one keeps reading it.
    static void storeValue(SetupItem& item, std::uint64_t number);
    // A cell's edit, each one step; on the append row the item is made first (inside the
    // step). In simple mode a new value or text re-prioritises the list.
    static void setItemValue(const Row& handle, std::uint64_t number);
    static void setItemPriority(const Row& handle, std::uint16_t priority);
    static void setItemText(const Row& handle, const kelm::String& text);

    // VID_KEY_ID when stored, else canBeSimple; true for a null item.
    static bool isMatchOnValue(const Row& sensor);
    // One step "Set Text Sensor Match Mode: true" (or false) unless VID_KEY_ID holds the flag.
    static void setMatchOnValue(const Row& sensor, bool matchOnValue);
    // In priority order, no item's number exceeds the one before it (unsigned).
    static bool canBeSimple(const Row& sensor);
    // A priority of 0, two neighbours of equal priority, or an order canBeSimple refuses.
    static bool needsPrioritize(const Row& sensor, const Rows& byPriority);
    // When needed, one step "Prioritize Text Sensor": priorities 1, 2, ... by number
    // descending. The row order stays.
    static void prioritize(const Row& sensor);
    // The items into the map: entries in child order, the sorted copy, and the flag from
    // VID_KEY_ID, computed when absent. Makes the item group when missing.
    static void fillValueMap(const Row& sensor, BitStringValueMap& map);

    // ---- the model

    explicit BitStringModelBase(int extraRows = 0);
    ~BitStringModelBase() override;
    BitStringModelBase(const BitStringModelBase&) = delete;
    BitStringModelBase& operator=(const BitStringModelBase&) = delete;

    // Binds the model (null unbinds); the same item changes nothing, another one moves the
    // listener and resets the model.
    void setSensorItem(const Row& sensor);
    const Row& sensorItem() const noexcept { return m_sensor; }
    int extraRows() const noexcept { return m_extraRows; }

    // The handle of a row: the item below the item count, the sensor item for the next row,
    // null outside.
    Row rowItem(int row) const;
    bool isItemRow(int row) const;

    // The model's Add: appendItem on the bound sensor.
    Row appendItem();
    // The selected item rows' items removed in one step "Erase text sensor items"; the
    // append row is ignored. False when nothing was removed, also for a detached sensor.
    bool removeRows(const kelm::ModelSelection& selection) override;
    // The selected item rows by one up (direction < 0) or down in one step "Move text sensor
    // items"; a row that would pass the top or the bottom refuses the whole move (false).
    bool moveRows(const kelm::ModelSelection& selection, int direction) override;
    // One step "Change advanced channel text mode" setting the match mode to !advanced.
    void setAdvancedMode(bool advanced);

    int rowCount(const kelm::ModelIndex& parent) const override;
    using kelm::Model::rowCount;

    // Any event of the sensor or of its items resets the model.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // ---- the row access of the column layer (kelm::ModelAddTraits)
    bool hasRow(const kelm::ModelIndex& index) const;
    Row rowOf(const kelm::ModelIndex& index) const { return rowItem(index.row()); }
    // The append row's cells make their item themselves.
    bool appendTemplateRow(const kelm::ModelIndex&) { return false; }

protected:
    // The rows after the items (a derived model's append row).
    void setExtraRows(int rows) noexcept { m_extraRows = rows; }

private:
    Row m_sensor;
    int m_extraRows = 0;
};
