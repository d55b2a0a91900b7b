// The bit gauge: one box per bit item lit by its mask, the size following the boxes, the
// older count-only form converted on load, and the item list's bit numbers.
#include "gauges/setup_gaugebit.h"

#include "gauges/test_gaugekindsupport.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::pixelOf;

class BitGaugeTest : public GaugeKindFixture
{
protected:
    std::shared_ptr<BitGauge> newBit() { return added<BitGauge>(BitGauge::TypeCode, {{0, 0}, {10, 10}}); }
};

TEST_F(BitGaugeTest, ANewGaugeHasEightItemsLitByTheInputValue)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    ASSERT_EQ(gauge->bitCount(), 8);
    EXPECT_EQ(gauge->item()->childCount(TID_GROUP), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gauge->bitMask(i), 1U << i);
    EXPECT_EQ(gauge->size(), (GaugeSize{(15 + 5) * 8 - 5, 15}));
    gauge->setValue(gauge->onColour, GaugeColour{0, 200, 0, 0xFF});
    gauge->setValue(gauge->offColour, GaugeColour{90, 0, 0, 0xFF});

    struct Case
    {
        std::uint32_t input;
        GaugeColour expected;
    };
    for (const Case c : {Case{255, gauge->onColour.value}, Case{0, gauge->offColour.value}}) {
        gauge->inputValue = c.input;
        const PixelBuffer buffer = drawn(*gauge, 160, 20);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(buffer.at(i * 20 + 7, 7), pixelOf(c.expected)) << "input " << c.input << " box " << i;
        // The spacing between boxes stays unpainted.
        EXPECT_EQ(buffer.at(17, 7), rendertest::Black);
        gaugetest::saveForViewing(buffer, "bitgauge-input-" + std::to_string(c.input));
    }
}

TEST_F(BitGaugeTest, DirectionsPlaceItemZeroAtTheirStart)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    gauge->setBitCount(3);
    gauge->setValue(gauge->spacing, std::uint16_t{5});
    gauge->setBoxWidth(15);
    gauge->setBitMask(0, 1);
    gauge->setBitMask(1, 0);
    gauge->setBitMask(2, 0);
    gauge->inputValue = 1;
    gauge->setValue(gauge->onColour, GaugeColour{255, 255, 255, 0xFF});
    gauge->setValue(gauge->offColour, GaugeColour{0, 0, 128, 0xFF});

    struct Case
    {
        std::uint8_t direction;
        GaugeSize size;
        int litX;
        int litY;
    };
    for (const Case c : {Case{0, {55, 15}, 0, 0}, Case{1, {55, 15}, 40, 0}, Case{2, {15, 55}, 0, 0},
                         Case{3, {15, 55}, 0, 40}}) {
        gauge->setValue(gauge->direction, kelm::BitGaugeDirection{c.direction});
        EXPECT_EQ(gauge->size(), c.size) << int(c.direction);
        const PixelBuffer buffer = drawn(*gauge, 60, 60);
        const rendertest::Pixels lit =
            rendertest::pixelsWhere(buffer, [](PixelBgr p) { return p == PixelBgr{255, 255, 255}; });
        EXPECT_EQ(lit, rendertest::box(c.litX, c.litY, c.litX + 14, c.litY + 14)) << int(c.direction);
        if (c.direction == 1)
            gaugetest::saveForViewing(buffer, "bitgauge-direction-1");
    }
    // An unknown direction draws nothing.
    gauge->setValue(gauge->direction, kelm::BitGaugeDirection{7});
    EXPECT_TRUE(rendertest::inked(drawn(*gauge, 60, 60)).empty());
}

TEST_F(BitGaugeTest, ACountOnlyItemLoadsAsMaskedItemsWithoutAnUndoStep)
{
    const kelm::RCPtr<SetupItemImpl> item = addItem(BitGauge::TypeCode, "Bits");
    item->insertValueT(VID_COUNT, std::uint16_t{4});
    const bool modified = m_setup->isModified();
    const std::int32_t steps = m_history.undoPosition();
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<BitGauge>(top(0));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->bitCount(), 4);
    EXPECT_FALSE(item->hasValue(VID_COUNT));
    ASSERT_EQ(item->childCount(TID_GROUP), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(item->childAt(TID_GROUP, i)->storedValueTP<std::uint32_t>(VID_LONG_BITMASK), 1U << i);
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_setup->isModified(), modified);
}

TEST_F(BitGaugeTest, ResizingKeepsTheComputedSizeAndCircleStyleTiesTheHeight)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    const GaugeSize before = gauge->size();
    gauge->setWidth(300);
    gauge->setHeight(300);
    EXPECT_FALSE(gauge->setSize(300, 300));
    EXPECT_TRUE(gauge->setSize(before.width, before.height));
    EXPECT_EQ(gauge->size(), before);

    gauge->setBoxWidth(20);
    gauge->setBoxHeight(10);
    gauge->setCircleStyle(true);
    EXPECT_EQ(lastStep(), "Set Circle Style on Bit Gauge");
    EXPECT_EQ(gauge->boxHeight.value, 20);
    gauge->setBoxWidth(12);
    EXPECT_EQ(gauge->boxHeight.value, 12);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint16_t>(VID_SIZEY), 12);
}

TEST_F(BitGaugeTest, MasksWrapBeyondThirtyTwoItems)
{
    const kelm::RCPtr<SetupItemImpl> item = addItem(BitGauge::TypeCode, "Bits");
    for (int i = 0; i < 40; ++i)
        item->appendChild(TID_GROUP);
    const std::int32_t steps = m_history.undoPosition();
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<BitGauge>(top(0));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->bitMask(31), 1U << 31);
    EXPECT_EQ(gauge->bitMask(32), 1U);
    EXPECT_EQ(gauge->bitMask(39), 1U << 7);
    EXPECT_EQ(m_history.undoPosition(), steps);
}

TEST_F(BitGaugeTest, TheItemListShowsAndStoresBitNumbers)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    BitGaugeItemModel list(*gauge);
    EXPECT_EQ(list.rowCount(), 8);
    EXPECT_EQ(list.columnTitle(0).toUtf8(), "Position");
    EXPECT_EQ(list.columnTitle(1).toUtf8(), "Bit");
    EXPECT_EQ(list.text(5, 0).toUtf8(), "5");
    EXPECT_EQ(list.text(5, 1).toUtf8(), "5");
    EXPECT_TRUE(list.setBitNumber(2, 35));
    EXPECT_EQ(gauge->bitMask(2), 1U << 3);
    EXPECT_EQ(lastStep(), "Set bit gauge mask at 2");
    EXPECT_EQ(list.text(2, 1).toUtf8(), "3");
    EXPECT_FALSE(list.setBitNumber(8, 1));
    EXPECT_FALSE(list.removeRows({}));
}

TEST_F(BitGaugeTest, ThePropertiesOfferInputBitsAndItems)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    std::set<std::string> names;
    kelm::FlatPropertyModel& list = gauge->properties().flatList();
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
        names.insert(list.rowAt(row)->property->name().toUtf8());
    for (const char* name : {"gauge/input", "gauge/inputFilter", "gauge/inputPreviewValue", "gauge/onColour",
                             "gauge/offColour", "gauge/bitCount", "gauge/bit/spacing", "gauge/bit/boxWidth",
                             "gauge/bit/boxHeight", "gauge/cornerRadius", "gauge/bit/styleCircles",
                             "gauge/bit/direction", "gauge/bit/items"})
        EXPECT_EQ(names.count(name), 1U) << name;
    EXPECT_EQ(names.count("gauge/width"), 0U) << "the size follows the boxes";
}

TEST_F(BitGaugeTest, AReloadedNewGaugeKeepsItsCreationDefaults)
{
    const auto gauge = added<BitGauge>(BitGauge::TypeCode, {{0, 0}, {200, 100}}, true);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->bitCount(), 3);
    const GaugeRect rect = gauge->rectangle();
    const GaugeColour on = gauge->onColour.value;
    EXPECT_EQ(on, (GaugeColour{51, 221, 51, 0xFF}));
    EXPECT_EQ(rect.position, (GaugePoint{(200 - 55) / 2, (100 - 15) / 2}));

    const auto again = reloaded<BitGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->bitCount(), 3);
    EXPECT_EQ(again->rectangle(), rect);
    EXPECT_EQ(again->onColour.value, on);
    EXPECT_EQ(again->offColour.value, on);
}

} // namespace
