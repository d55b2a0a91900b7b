// The bit gauge (code 39): an integer input shown as a row or column of boxes or circles, one
// per bit item. Each bit item is a TID_GROUP child of the gauge's item with its own mask, so a
// box can show any bit of the input in any order. The gauge's size follows from the box size,
// spacing, count and direction; it cannot be resized directly.
#pragma once

#include "gauges/setup_gauge.h"

#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_enumnames.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <cstdint>
#include <vector>

class BitGaugeItemModel;

class BitGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 39;
    static constexpr std::uint16_t DefaultSpacing = 5;
    static constexpr std::uint16_t DefaultBoxSize = 15;
    static constexpr std::uint16_t MaxBitCount = 32;

    BitGauge(GaugeModel* model, const ItemPtr& item);
    ~BitGauge() override;

    // The list the items property edits.
    BitGaugeItemModel* itemModel() const { return m_items.get(); }

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;
    GaugeSize size() const override;
    // The size follows the boxes: both do nothing.
    void setHeight(int h) override;
    void setWidth(int w) override;
    // Changes nothing; whether the requested size is the computed one.
    bool setSize(int w, int h) override;

    // The item's VID_LONG_BITMASK, else 1 << (index mod 32).
    std::uint32_t bitMask(int index) const;
    std::uint16_t bitCount() const { return m_count; }
    // Resizes the bit items to n (their new ones masked by position) and drops a legacy count.
    void setBitCount(std::uint16_t n);
    void insertBit(int row);
    void eraseBits(const std::vector<int>& rows);
    void setBitMask(int row, std::uint32_t mask);

    void setBoxWidth(std::uint16_t w);
    void setBoxHeight(std::uint16_t h);
    void setCircleStyle(bool on);

    std::uint32_t inputValue = 255;

    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> offColour;
    VidProperty<VID_FILL_RGB, GaugeColour, std::uint32_t> onColour;
    VidProperty<VID_SIZE, std::uint16_t> spacing{DefaultSpacing};
    VidProperty<VID_SIZEX, std::uint16_t> boxWidth{DefaultBoxSize};
    VidProperty<VID_SIZEY, std::uint16_t> boxHeight{DefaultBoxSize};
    VidProperty<VID_BOOL, bool, std::uint8_t> circleStyle{false};
    VidProperty<VID_RADIUS, std::uint16_t> cornerRadius{0};
    VidProperty<VID_DIRECTION, kelm::BitGaugeDirection, std::uint8_t> direction{kelm::BitGaugeDirection{0}};

private:
    // Resizes the child group; the caller holds the undo scope.
    void resizeItems(std::uint16_t n);
    std::uint16_t effectiveBoxHeight() const;

    std::uint16_t m_count = 0;
    // Counted, so that a grid holding the model keeps it past the gauge (it then has no rows).
    kelm::RCPtr<BitGaugeItemModel> m_items;
};

// The bit items as a list model: column 0 "Position" (the row), column 1 "Bit" (the highest
// set bit of the mask); a bit number n set through the model stores the mask 1 << (n mod 32).
// Rows inserted, removed or edited through the model are signalled as such; any other change of
// the items (the count property, undo, redo, a reload of the storage) resets the model. The grid
// and its cell editor come with the widget toolkit.
class BitGaugeItemModel final : public kelm::Model
{
public:
    static constexpr int ColumnCount = 2;
    static constexpr int PositionColumn = 0;
    static constexpr int BitColumn = 1;

    explicit BitGaugeItemModel(BitGauge& gauge) : m_gauge(&gauge) {}

    // ---- kelm::Model: a flat list, no parent but the root ----
    using kelm::Model::rowCount;
    int rowCount(const kelm::ModelIndex& parent) const override;
    int columnCount(const kelm::ModelIndex& parent) const override;
    kelm::String columnTitle(int column, const kelm::ModelIndex& parent) const override;
    // DisplayText, EditText and Value give the cell's text; anything else nothing.
    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    // The cell's text as a Variant; column 1's Value and SortValue are the bit number itself.
    kelm::Variant data(const kelm::ModelIndex& index, int role) const override;
    // Column 1 only, any role: a non-negative number (or its text) is the bit number.
    bool setData(const kelm::ModelIndex& index, int role, const kelm::Variant& value) override;
    // Column 1 is editable; the others are selectable only.
    int flags(const kelm::ModelIndex& index) const override;
    // row -1 (or beyond the last row) appends; one undo step "Insert bit gauge bit".
    bool insertRow(int row, const kelm::ModelIndex& parent) override;
    bool removeRow(int row) override;
    // The selected rows, from the last to the first, in one undo step; false when none of them
    // is a row of the list.
    bool removeRows(const kelm::ModelSelection& selection) override;

    // ---- the plain forms the gauge's tests and panel use ----
    kelm::String columnTitle(int column) const { return columnTitle(column, kelm::ModelIndex::invalid()); }
    kelm::String text(int row, int column) const;
    // Through setData of column 1.
    bool setBitNumber(int row, std::uint32_t bit);
    void insertRow(int row) { insertRow(row, kelm::ModelIndex::invalid()); }
    // From the last row to the first; false when no row was given.
    bool removeRows(std::vector<int> rows);

    // The gauge read its items again (a load): resets the model unless the model's own edit
    // caused it, which signals more precisely itself.
    void itemsReloaded();

    // While one lives, an edit that signals precisely itself is running: the reloads it causes
    // signal nothing.
    class OwnEdit;

private:

    BitGauge* gauge() const;
    bool eraseRows(std::vector<int> rows);

    kelm::GuardedPtr<Gauge> m_gauge;
    int m_ownEdits = 0;
};
