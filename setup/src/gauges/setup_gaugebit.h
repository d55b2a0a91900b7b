// The bit gauge (code 39): an integer input shown as a row or column of boxes or circles, one
// per bit item. Each bit item is a TID_GROUP child of the gauge's item with its own mask, so a
// box can show any bit of the input in any order. The gauge's size follows from the box size,
// spacing, count and direction; it cannot be resized directly.
#pragma once

#include "gauges/setup_gauge.h"

#include "model/kelm_enumnames.h"

#include <cstdint>
#include <memory>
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
    std::unique_ptr<BitGaugeItemModel> m_items;
};

// The bit items as a list: "Position" (the row) and "Bit" (the highest set bit of the mask);
// a bit number n stores the mask 1 << (n mod 32). The grid that shows it comes with the widget
// toolkit.
class BitGaugeItemModel
{
public:
    explicit BitGaugeItemModel(BitGauge& gauge) : m_gauge(&gauge) {}

    static constexpr int ColumnCount = 2;
    int rowCount() const;
    kelm::String columnTitle(int column) const;
    kelm::String text(int row, int column) const;
    // Only column 1 edits: the bit number.
    bool setBitNumber(int row, std::uint32_t bit);
    void insertRow(int row);
    // From the last row to the first; false when no row was given.
    bool removeRows(std::vector<int> rows);

private:
    kelm::GuardedPtr<Gauge> m_gauge;
};
