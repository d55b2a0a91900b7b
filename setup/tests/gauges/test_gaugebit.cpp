// The bit gauge: one box per bit item lit by its mask, the size following the boxes, the
// older count-only form converted on load, and the item list's bit numbers.
#include "gauges/setup_gaugebit.h"

#include "gauges/test_gaugekindsupport.h"

#include "storage_ids.h"

#include "model/kelm_propertyexception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::pixelOf;

// The inherited fixture supplies what the tests below share: m_setup, the undo history m_history,
// the page model m_gauges, and helpers such as makeModel, top, added, reloaded, drawn and
// lastStep. Stored items and loaded gauges are therefore two views of the same data, and many
// tests compare both.
class BitGaugeTest : public GaugeKindFixture
{
protected:
    // The 10 by 10 size given here does not last: the gauge computes its size from its boxes and
    // reports 155 by 15 for the eight items it starts with. Passing true as a further argument to
    // added, as the reload test does, yields three items instead.
    std::shared_ptr<BitGauge> newBit() { return added<BitGauge>(BitGauge::TypeCode, {{0, 0}, {10, 10}}); }
};

// What a grid bound to the item list hears, one line per signal.
class ModelLog
{
public:
    // The handlers capture this, so the log must stay at one address while connected. That is why
    // copying is deleted and the destructor disconnects. The model must be alive when the log is
    // built.
    explicit ModelLog(kelm::Model& model)
    {
        m_connections.emplace_back(model.rowsInserted.connect(
            [this](const kelm::ModelIndex& parent, int first, int last) { add("inserted", parent, first, last); }));
        m_connections.emplace_back(model.rowsRemoved.connect(
            [this](const kelm::ModelIndex& parent, int first, int last) { add("removed", parent, first, last); }));
        m_connections.emplace_back(model.structureChanged.connect([this] { lines.emplace_back("structure"); }));
        // An empty selection stands for "everything changed" and is logged as "reset"; otherwise
        // the cells are written in the selection's own order, for example "changed (2,1)" for row
        // 2, column 1.
        m_connections.emplace_back(model.changed.connect([this](const kelm::ModelSelection& cells, const kelm::Model*) {
            if (cells.isEmpty()) {
                lines.emplace_back("reset");
                return;
            }
            std::string line = "changed";
            for (const kelm::ModelIndex& cell : cells)
                line += " (" + std::to_string(cell.row()) + "," + std::to_string(cell.column()) + ")";
            lines.push_back(line);
        }));
    }
    ~ModelLog()
    {
        // Without this, a signal sent after the log is gone would call a handler that writes
        // through a dangling this.
        for (kelm::SignalConnection& connection : m_connections)
            connection.disconnect();
    }
    ModelLog(const ModelLog&) = delete;
    ModelLog& operator=(const ModelLog&) = delete;
    // The lines heard since the last call.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    // Whether the model was reset (structure changed, then everything changed) since the last call.
    bool tookReset()
    {
        // Taking the lines empties the log, so a test can ask only once per action, and other
        // lines heard in between are dropped as well. Both lines must be present, while further
        // signals beside them do not matter.
        const std::vector<std::string> heard = take();
        return std::find(heard.begin(), heard.end(), "structure") != heard.end() &&
               std::find(heard.begin(), heard.end(), "reset") != heard.end();
    }

    std::vector<std::string> lines;

private:
    std::vector<kelm::SignalConnection> m_connections;

    // A valid parent changes the text to "inserted under a row 3-3". A test that expects plain
    // "inserted 3-3" thus also proves that the signal named the root as parent.
    void add(const char* what, const kelm::ModelIndex& parent, int first, int last)
    {
        lines.push_back(std::string(what) + (parent.isValid() ? " under a row " : " ") + std::to_string(first) + "-" +
                        std::to_string(last));
    }
};

using Lines = std::vector<std::string>;

// Reads the masks through the gauge rather than from storage, so an item without a stored mask
// contributes the one the gauge derives from its position.
std::vector<std::uint32_t> masksOf(const BitGauge& gauge)
{
    std::vector<std::uint32_t> masks;
    for (int i = 0; i < gauge.bitCount(); ++i)
        masks.push_back(gauge.bitMask(i));
    return masks;
}

// Covers the defaults of a gauge made without creation defaults: item i tests bit i, and the boxes
// are 15 wide with a spacing of 5.
TEST_F(BitGaugeTest, ANewGaugeHasEightItemsLitByTheInputValue)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    // ASSERT leaves the test here if the gauge could not be made; an EXPECT would carry on and
    // dereference null in the next statement.
    ASSERT_NE(gauge, nullptr);
    ASSERT_EQ(gauge->bitCount(), 8);
    EXPECT_EQ(gauge->item()->childCount(TID_GROUP), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gauge->bitMask(i), 1U << i);
    // Eight boxes have only seven gaps between them, so one spacing is taken off again: 20 * 8 - 5
    // = 155.
    EXPECT_EQ(gauge->size(), (GaugeSize{(15 + 5) * 8 - 5, 15}));
    gauge->setValue(gauge->onColour, GaugeColour{0, 200, 0, 0xFF});
    gauge->setValue(gauge->offColour, GaugeColour{90, 0, 0, 0xFF});

    struct Case
    {
        std::uint32_t input;
        GaugeColour expected;
    };
    // 255 has the bits 0 to 7 set and so matches each of the eight masks, while 0 matches none.
    // The two inputs therefore expect a uniform row, first in the on colour, then in the off
    // colour.
    for (const Case c : {Case{255, gauge->onColour.value}, Case{0, gauge->offColour.value}}) {
        gauge->inputValue = c.input;
        // The buffer is slightly larger than the gauge's 155 by 15. Box i starts at x = i * 20, so
        // the sample at i * 20 + 7, 7 lies near its middle, away from edges; x = 17 falls into the
        // gap between boxes 0 and 1.
        const PixelBuffer buffer = drawn(*gauge, 160, 20);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(buffer.at(i * 20 + 7, 7), pixelOf(c.expected)) << "input " << c.input << " box " << i;
        // The spacing between boxes stays unpainted.
        EXPECT_EQ(buffer.at(17, 7), rendertest::Black);
        gaugetest::saveForViewing(buffer, "bitgauge-input-" + std::to_string(c.input));
    }
}

// Only item 0 can light up, so the position of the single white box tells where the direction
// starts. The masks of items 1 and 2 are 0, which no input matches.
TEST_F(BitGaugeTest, DirectionsPlaceItemZeroAtTheirStart)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    // Three boxes of 15 with two gaps of 5 give the 55 used in the expected sizes.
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
    // Directions 0 and 1 lay the boxes out in a row, 2 and 3 in a column, which swaps width and
    // height. For 1 and 3 item 0 comes last on the axis, behind two boxes and two gaps: 2 * (15 +
    // 5) = 40.
    for (const Case c : {Case{0, {55, 15}, 0, 0}, Case{1, {55, 15}, 40, 0}, Case{2, {15, 55}, 0, 0},
                         Case{3, {15, 55}, 0, 40}}) {
        gauge->setValue(gauge->direction, kelm::BitGaugeDirection{c.direction});
        EXPECT_EQ(gauge->size(), c.size) << int(c.direction);
        const PixelBuffer buffer = drawn(*gauge, 60, 60);
        // Collects each white pixel of the buffer, not just a sample, so a second lit box or a
        // stray white pixel fails the comparison too. This relies on white being used for the on
        // colour alone.
        const rendertest::Pixels lit =
            rendertest::pixelsWhere(buffer, [](PixelBgr p) { return p == PixelBgr{255, 255, 255}; });
        // The display's cell: corners inclusive, one pixel more than the box of 15 each way.
        EXPECT_EQ(lit, rendertest::box(c.litX, c.litY, c.litX + 15, c.litY + 15)) << int(c.direction);
        if (c.direction == 1)
            gaugetest::saveForViewing(buffer, "bitgauge-direction-1");
    }
    // An unknown direction draws nothing.
    gauge->setValue(gauge->direction, kelm::BitGaugeDirection{7});
    EXPECT_TRUE(rendertest::inked(drawn(*gauge, 60, 60)).empty());
}

// The older form stores just a number of bits. Loading must turn it into one child item per bit
// with its own mask, and the user must see neither an undo step nor a modified setup from merely
// opening it.
TEST_F(BitGaugeTest, ACountOnlyItemLoadsAsMaskedItemsWithoutAnUndoStep)
{
    const kelm::RCPtr<SetupItemImpl> item = addItem(BitGauge::TypeCode, "Bits");
    item->insertValueT(VID_COUNT, std::uint16_t{4});
    // Both values are read after the item is prepared and before makeModel, so any difference
    // found later comes from loading.
    const bool modified = m_setup->isModified();
    const std::int32_t steps = m_history.undoPosition();
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<BitGauge>(top(0));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->bitCount(), 4);
    // The count has to go once the items exist; from then on the number of children is the only
    // record of how many bits there are.
    EXPECT_FALSE(item->hasValue(VID_COUNT));
    ASSERT_EQ(item->childCount(TID_GROUP), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(item->childAt(TID_GROUP, i)->storedValueTP<std::uint32_t>(VID_LONG_BITMASK), 1U << i);
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_setup->isModified(), modified);
}

// Two rules about size: the outer size cannot be set freely because it follows the boxes, and in
// circle style the box height follows the box width.
TEST_F(BitGaugeTest, ResizingKeepsTheComputedSizeAndCircleStyleTiesTheHeight)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    const GaugeSize before = gauge->size();
    // Neither setter may have an effect that lasts, which the comparison with before shows further
    // down.
    gauge->setWidth(300);
    gauge->setHeight(300);
    // setSize reports whether the gauge has the requested size. 300 by 300 is not what the boxes
    // need, so it answers false; the computed size itself is accepted.
    EXPECT_FALSE(gauge->setSize(300, 300));
    EXPECT_TRUE(gauge->setSize(before.width, before.height));
    EXPECT_EQ(gauge->size(), before);

    // Width and height are made different on purpose. Switching the circle style on then has
    // something to correct: the height goes from 10 to 20.
    gauge->setBoxWidth(20);
    gauge->setBoxHeight(10);
    gauge->setCircleStyle(true);
    EXPECT_EQ(lastStep(), "Set Circle Style on Bit Gauge");
    EXPECT_EQ(gauge->boxHeight.value, 20);
    // With the style already on, a new width carries the height along, both in the loaded gauge
    // and in the stored VID_SIZEY.
    gauge->setBoxWidth(12);
    EXPECT_EQ(gauge->boxHeight.value, 12);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint16_t>(VID_SIZEY), 12);
}

// A mask has 32 bits, so the position is taken modulo 32: item 32 tests bit 0 again and item 39
// tests bit 7. The items are appended without a mask, which leaves the gauge to derive it from the
// position.
TEST_F(BitGaugeTest, MasksWrapBeyondThirtyTwoItems)
{
    const kelm::RCPtr<SetupItemImpl> item = addItem(BitGauge::TypeCode, "Bits");
    for (int i = 0; i < 40; ++i)
        item->appendChild(TID_GROUP);
    // Taken after the 40 items were added, so the later check covers loading and reading the masks
    // alone.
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
    // A second list built directly on the gauge, apart from the one itemModel() returns. It is
    // used through its own methods here; the tests further down go through the general kelm::Model
    // interface.
    BitGaugeItemModel list(*gauge);
    EXPECT_EQ(list.rowCount(), 8);
    EXPECT_EQ(list.columnTitle(0).toUtf8(), "Position");
    EXPECT_EQ(list.columnTitle(1).toUtf8(), "Bit");
    EXPECT_EQ(list.text(5, 0).toUtf8(), "5");
    EXPECT_EQ(list.text(5, 1).toUtf8(), "5");
    // The bit number is reduced modulo 32 before it becomes a mask: 35 gives bit 3, mask 8.
    // Reading the cell back therefore shows 3, not the 35 that was passed in.
    EXPECT_TRUE(list.setBitNumber(2, 35));
    EXPECT_EQ(gauge->bitMask(2), 1U << 3);
    EXPECT_EQ(lastStep(), "Set bit gauge mask at 2");
    EXPECT_EQ(list.text(2, 1).toUtf8(), "3");
    // Rows run from 0 to 7, so 8 is the first one outside. An empty list of rows is answered with
    // false as well, since nothing is removed.
    EXPECT_FALSE(list.setBitNumber(8, 1));
    EXPECT_FALSE(list.removeRows(std::vector<int>{}));
}

TEST_F(BitGaugeTest, ThePropertiesOfferInputBitsAndItems)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    // The names are gathered first and looked up afterwards, so the test does not depend on the
    // order of the properties.
    std::set<std::string> names;
    kelm::FlatPropertyModel& list = gauge->properties().flatList();
    for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
        names.insert(list.rowAt(row)->property->name().toUtf8());
    for (const char* name : {"gauge/input", "gauge/inputFilter", "gauge/inputPreviewValue", "gauge/onColour",
                             "gauge/offColour", "gauge/bitCount", "gauge/bit/spacing", "gauge/bit/boxWidth",
                             "gauge/bit/boxHeight", "gauge/cornerRadius", "gauge/bit/styleCircles",
                             "gauge/bit/direction", "gauge/bit/items"})
        EXPECT_EQ(names.count(name), 1U) << name;
    // A width row would offer an edit the gauge does not keep, because its size is computed.
    EXPECT_EQ(names.count("gauge/width"), 0U) << "the size follows the boxes";
}

TEST_F(BitGaugeTest, AReloadedNewGaugeKeepsItsCreationDefaults)
{
    // The true at the end asks for the creation defaults. Of the rectangle given only the corner
    // 420, 350 survives; the 200 by 100 gives way to the size of three boxes, 3 * 15 + 2 * 5 = 55
    // by 15.
    const auto gauge = added<BitGauge>(BitGauge::TypeCode, {{420, 350}, {200, 100}}, true);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->bitCount(), 3);
    const GaugeRect rect = gauge->rectangle();
    const GaugeColour on = gauge->onColour.value;
    EXPECT_EQ(on, (GaugeColour{51, 221, 51, 0xFF}));
    // At the rectangle's corner, the size the three boxes need.
    EXPECT_EQ(rect, (GaugeRect{{420, 350}, {55, 15}}));

    // Builds the gauge anew from storage. Defaults that were only set on the loaded object and
    // never stored would be lost here, for example by coming back with eight items instead of
    // three.
    const auto again = reloaded<BitGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->bitCount(), 3);
    EXPECT_EQ(again->rectangle(), rect);
    EXPECT_EQ(again->onColour.value, on);
    EXPECT_EQ(again->offColour.value, on);
}

TEST_F(BitGaugeTest, TheItemModelAnswersAGridsQuestions)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    // 0x30 has the bits 4 and 5 set. A mask with more than one bit shows that the column reports
    // the highest of them.
    gauge->setBitMask(3, 0x30);
    kelm::Model& model = *gauge->itemModel();
    const kelm::ModelIndex root = kelm::ModelIndex::invalid();
    EXPECT_EQ(model.rowCount(root), 8);
    EXPECT_EQ(model.columnCount(root), 2);
    // A flat list: no row has rows under it.
    EXPECT_EQ(model.rowCount(model.index(0, 0, root)), 0);
    // For a header only the column of the index counts here: 0 and 1 have titles, and 2, which
    // lies past the last column, gives an empty text.
    EXPECT_EQ(model.headerData(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText).toString().toUtf8(), "Position");
    EXPECT_EQ(model.headerData(kelm::ModelIndex(0, 1), kelm::ValueRole::DisplayText).toString().toUtf8(), "Bit");
    EXPECT_TRUE(model.headerData(kelm::ModelIndex(0, 2), kelm::ValueRole::DisplayText).toString().isEmpty());

    struct Cell
    {
        int row;
        int column;
        const char* shown;
    };
    // Row 3's mask 0x30 shows its highest bit; cells outside the list show nothing.
    for (const Cell c : {Cell{0, 0, "0"}, Cell{0, 1, "0"}, Cell{3, 0, "3"}, Cell{3, 1, "5"}, Cell{7, 1, "7"},
                         Cell{8, 0, ""}, Cell{-1, 1, ""}, Cell{2, 2, ""}}) {
        // The index is built by hand instead of through model.index, so positions such as row -1
        // or row 8 really reach the model and must be answered with an empty text.
        const kelm::ModelIndex at(c.row, c.column);
        EXPECT_EQ(model.displayText(at, kelm::ValueRole::DisplayText).toUtf8(), c.shown) << c.row << "," << c.column;
        EXPECT_EQ(model.data(at, kelm::ValueRole::DisplayText).toString().toUtf8(), c.shown) << c.row << "," << c.column;
    }
    EXPECT_EQ(model.data(kelm::ModelIndex(3, 1), kelm::ValueRole::EditText).toString().toUtf8(), "5");
    EXPECT_EQ(model.data(kelm::ModelIndex(3, 1), kelm::ValueRole::SortValue).toInt32(), 5);
    EXPECT_EQ(model.data(kelm::ModelIndex(3, 0), kelm::ValueRole::Value).toInt32(), 3);
    // Only the bit number is edited in place.
    EXPECT_NE(model.flags(kelm::ModelIndex(3, 1)) & kelm::ModelFlag::Editable, 0);
    EXPECT_EQ(model.flags(kelm::ModelIndex(3, 0)) & kelm::ModelFlag::Editable, 0);
    EXPECT_NE(model.flags(kelm::ModelIndex(3, 0)) & kelm::ModelFlag::Selectable, 0);
}

TEST_F(BitGaugeTest, AnEditThroughTheModelStoresTheMaskAndSignalsItsCell)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    ModelLog log(model);
    const std::int32_t steps = m_history.undoPosition();

    // Text is taken as a grid's editor delivers it. "35" becomes bit 35 modulo 32 = 3, and the
    // mask 8 must arrive in the gauge and in the stored item, with one undo step and one signal
    // for just that cell.
    EXPECT_TRUE(model.setData(kelm::ModelIndex(2, 1), kelm::ValueRole::EditText, kelm::Variant(L"35")));
    EXPECT_EQ(gauge->bitMask(2), 1U << 3);
    EXPECT_EQ(gauge->childItemAt(2)->storedValueTP<std::uint32_t>(VID_LONG_BITMASK), 1U << 3);
    EXPECT_EQ(lastStep(), "Set bit gauge mask at 2");
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(log.take(), (Lines{"changed (2,1)"}));
    EXPECT_EQ(model.displayText(kelm::ModelIndex(2, 1), kelm::ValueRole::DisplayText).toUtf8(), "3");

    // Refused edits store nothing, record nothing and signal nothing.
    struct Refused
    {
        int row;
        int column;
        kelm::Variant value;
        const char* why;
    };
    // Each case breaks a single condition: wrong column, negative number, text that is no number,
    // or a row outside the list. A negative bit is refused and not wrapped, unlike numbers from 32
    // up.
    for (const Refused& r : {Refused{2, 0, kelm::Variant(std::int32_t{4}), "the position column"},
                             Refused{2, 1, kelm::Variant(std::int32_t{-1}), "a negative bit"},
                             Refused{2, 1, kelm::Variant(L"four"), "no number"},
                             Refused{8, 1, kelm::Variant(std::int32_t{1}), "below the last row"},
                             Refused{-1, 1, kelm::Variant(std::int32_t{1}), "above the first row"}}) {
        EXPECT_FALSE(model.setData(kelm::ModelIndex(r.row, r.column), kelm::ValueRole::EditText, r.value)) << r.why;
        // Rows 2 and 3 both hold 8 after the first edit. Two items may test the same bit.
        EXPECT_EQ(masksOf(*gauge), (std::vector<std::uint32_t>{1, 2, 8, 8, 16, 32, 64, 128})) << r.why;
        EXPECT_EQ(m_history.undoPosition(), steps + 1) << r.why;
        EXPECT_TRUE(log.take().empty()) << r.why;
    }
    // The same bit again is accepted and changes nothing.
    EXPECT_TRUE(model.setData(kelm::ModelIndex(2, 1), kelm::ValueRole::EditText, kelm::Variant(std::int32_t{3})));
    // Still the one step of the first edit: storing an equal mask must not add an undo step that
    // would do nothing.
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_TRUE(log.take().empty());

    // Undo brings the old mask back and tells the grid to read the rows again.
    m_history.undo();
    // Undo works on the stored items, not through setData, so the grid gets a full reset in place
    // of a signal for the single cell.
    EXPECT_EQ(gauge->bitMask(2), 1U << 2);
    EXPECT_TRUE(log.tookReset());
    EXPECT_EQ(model.displayText(kelm::ModelIndex(2, 1), kelm::ValueRole::DisplayText).toUtf8(), "2");
    m_history.redo();
    EXPECT_EQ(gauge->bitMask(2), 1U << 3);
    EXPECT_TRUE(log.tookReset());
}

// Checks the row ranges a grid depends on to keep its own rows in step, for inserts, for removals
// in several runs, and for undo and redo.
TEST_F(BitGaugeTest, InsertedAndRemovedRowsAreSignalledWithTheirRanges)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    ModelLog log(model);
    const kelm::ModelIndex root = kelm::ModelIndex::invalid();

    struct Insert
    {
        int row;
        int at;
    };
    // -1 and a row past the end append; a row inside the list goes before that row.
    int count = 8;
    // The rows grow from 8 to 12 as the cases run, and the expected positions depend on that
    // order: -1 appends at 8, then rows 3 and 0 are inserted in place, and 50 appends at 11, the
    // count by then.
    for (const Insert c : {Insert{-1, 8}, Insert{3, 3}, Insert{0, 0}, Insert{50, 11}}) {
        EXPECT_TRUE(model.insertRow(c.row, root)) << c.row;
        ++count;
        EXPECT_EQ(model.rowCount(root), count) << c.row;
        EXPECT_EQ(gauge->item()->childCount(TID_GROUP), count) << c.row;
        EXPECT_EQ(lastStep(), "Insert bit gauge bit") << c.row;
        const std::string range = std::to_string(c.at) + "-" + std::to_string(c.at);
        EXPECT_EQ(log.take(), (Lines{"inserted " + range})) << c.row;
        // The new item tests the bit of its position.
        EXPECT_EQ(gauge->bitMask(c.at), 1U << c.at) << c.row;
    }
    EXPECT_FALSE(model.insertRow(0, kelm::ModelIndex(0, 0))) << "no rows under a row";
    EXPECT_TRUE(log.take().empty());

    // Rows 1, 2 and 5 of twelve: one step, signalled from the last run to the first.
    const std::vector<std::uint32_t> before = masksOf(*gauge);
    const std::int32_t steps = m_history.undoPosition();
    kelm::ModelSelection rows;
    // The three valid entries name their rows in different ways, with all columns, column 0 and
    // column 1. Removal looks at the row alone, and row 40, which does not exist, is ignored
    // without spoiling the rest.
    rows.add(kelm::ModelIndex(5, kelm::ModelIndex::AllColumns));
    rows.add(kelm::ModelIndex(1, 0));
    rows.add(kelm::ModelIndex(2, 1));
    rows.add(kelm::ModelIndex(40, 0));
    EXPECT_TRUE(model.removeRows(rows));
    EXPECT_EQ(model.rowCount(root), 9);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Erase bit gauge item(s)");
    // Going from the back keeps the numbers of the earlier runs valid: were 1-2 removed first, row
    // 5 would have become row 3.
    EXPECT_EQ(log.take(), (Lines{"removed 5-5", "removed 1-2"}));
    std::vector<std::uint32_t> kept = before;
    // The expected list is cut in the same order, from the back, so that index 1 to 2 still means
    // the original rows. The end of the range, begin + 3, is exclusive.
    kept.erase(kept.begin() + 5);
    kept.erase(kept.begin() + 1, kept.begin() + 3);
    EXPECT_EQ(masksOf(*gauge), kept);

    // Nothing to remove: false, no step, no signal.
    EXPECT_FALSE(model.removeRows(kelm::ModelSelection()));
    // Nine rows are left, so 9 is just past the end.
    EXPECT_FALSE(model.removeRow(9));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_TRUE(log.take().empty());

    // Undo brings the rows back where they were, and the grid hears of it.
    m_history.undo();
    EXPECT_EQ(model.rowCount(root), 12);
    EXPECT_EQ(masksOf(*gauge), before);
    EXPECT_TRUE(log.tookReset());
    m_history.redo();
    EXPECT_EQ(model.rowCount(root), 9);
    EXPECT_EQ(masksOf(*gauge), kept);
    EXPECT_TRUE(log.tookReset());

    EXPECT_TRUE(model.removeRow(0));
    EXPECT_EQ(log.take(), (Lines{"removed 0-0"}));
    EXPECT_EQ(model.rowCount(root), 8);
}

TEST_F(BitGaugeTest, TheBitCountAndStorageChangesReachTheItemModel)
{
    std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    ModelLog log(model);

    // The count property adds and drops rows at the end.
    gauge->setBitCount(10);
    // One signal covers both new rows. Lowering the count to 4 likewise reports 4-9 as a single
    // range.
    EXPECT_EQ(log.take(), (Lines{"inserted 8-9"}));
    EXPECT_EQ(model.rowCount(), 10);
    gauge->setBitCount(4);
    EXPECT_EQ(log.take(), (Lines{"removed 4-9"}));
    EXPECT_EQ(model.rowCount(), 4);
    m_history.undo();
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_TRUE(log.tookReset());

    // A write to the items behind the gauge's back (a paste, a reload of the storage).
    gauge->item()->childGroup(TID_GROUP, true)->insertAt(0);
    EXPECT_EQ(model.rowCount(), 11);
    EXPECT_TRUE(log.tookReset());

    // A grid may keep the model past its gauge: it then lists nothing.
    const kelm::RCPtr<BitGaugeItemModel> kept(gauge->itemModel());
    // Both owners have to let go: the local pointer and the page model, which holds the gauge as
    // well. The reference in kept is what keeps the list alive after that.
    gauge.reset();
    m_gauges.reset();
    EXPECT_EQ(kept->rowCount(), 0);
    EXPECT_FALSE(kept->insertRow(-1, kelm::ModelIndex::invalid()));
    EXPECT_FALSE(kept->setData(kelm::ModelIndex(0, 1), kelm::ValueRole::EditText, kelm::Variant(std::int32_t{1})));
}

// ---- the item list as a grid sees it ----

TEST_F(BitGaugeTest, TheBitColumnShowsTheHighestSetBitOfAnyMask)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    struct Case
    {
        std::uint32_t mask;
        const char* shown;
    };
    // 0x00010001 has the bits 0 and 16 set and shows 16; 6 is binary 110 and shows 2. The two
    // cases with bit 31 would go wrong if the mask were handled as a signed number.
    for (const Case c : {Case{1, "0"}, Case{0x80000000U, "31"}, Case{0xFFFFFFFFU, "31"}, Case{0x00010001U, "16"},
                         Case{6, "2"}}) {
        gauge->setBitMask(4, c.mask);
        EXPECT_EQ(gauge->bitMask(4), c.mask);
        EXPECT_EQ(model.displayText(kelm::ModelIndex(4, 1), kelm::ValueRole::DisplayText).toUtf8(), c.shown)
            << std::hex << c.mask;
        EXPECT_EQ(model.data(kelm::ModelIndex(4, 1), kelm::ValueRole::DisplayText).toString().toUtf8(), c.shown);
        EXPECT_EQ(model.displayText(kelm::ModelIndex(4, 0), kelm::ValueRole::DisplayText).toUtf8(), "4");
    }
    // A mask without any bit tests nothing: the box stays off whatever the input.
    gauge->setBitMask(4, 0);
    // The derived mask for position 4 would be 16. It may stand in only when no mask is stored,
    // never for a stored 0.
    EXPECT_EQ(gauge->bitMask(4), 0U) << "a stored 0 is a mask, not a missing one";
    const std::string shown = model.displayText(kelm::ModelIndex(4, 1), kelm::ValueRole::DisplayText).toUtf8();
    // A mask without bits has no highest bit, so the test leaves the text open and merely limits
    // it to the two characters a bit number can need.
    EXPECT_LE(shown.size(), 2U) << shown;
    gauge->setValue(gauge->onColour, GaugeColour{255, 255, 255, 0xFF});
    gauge->setValue(gauge->offColour, GaugeColour{0, 0, 200, 0xFF});
    // With each input bit set, a box can stay off only because its mask is 0. Box 3, which keeps
    // its mask 8, is checked beside it to show that the input does light the others.
    gauge->inputValue = 0xFFFFFFFFU;
    const PixelBuffer buffer = drawn(*gauge, 160, 20);
    EXPECT_EQ(buffer.at(4 * 20 + 7, 7), pixelOf(gauge->offColour.value));
    EXPECT_EQ(buffer.at(3 * 20 + 7, 7), pixelOf(gauge->onColour.value));
}

TEST_F(BitGaugeTest, ABitNumberIsTakenInAnyNumericFormModulo32)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    struct Case
    {
        kelm::Variant value;
        std::uint32_t mask;
        const char* what;
    };
    // The value is reduced modulo 32 in each type: 70 gives 6, 40 gives 8 and 63 gives 31. The
    // largest unsigned must be read as unsigned and gives 31; taken as a signed 32-bit number it
    // would be -1, which is refused.
    for (const Case& c : {Case{kelm::Variant(std::int32_t{35}), 1U << 3, "int 35"},
                          Case{kelm::Variant(std::uint32_t{31}), 1U << 31, "unsigned 31"},
                          Case{kelm::Variant(std::uint32_t{32}), 1U, "unsigned 32"},
                          Case{kelm::Variant(std::uint32_t{0xFFFFFFFFU}), 1U << 31, "the largest unsigned"},
                          Case{kelm::Variant(std::int64_t{70}), 1U << 6, "64-bit 70"},
                          Case{kelm::Variant(L"40"), 1U << 8, "the text 40"},
                          Case{kelm::Variant(L"0"), 1U, "the text 0"},
                          Case{kelm::Variant(std::int32_t{63}), 1U << 31, "int 63"}}) {
        EXPECT_TRUE(model.setData(kelm::ModelIndex(6, 1), kelm::ValueRole::EditText, c.value)) << c.what;
        EXPECT_EQ(gauge->bitMask(6), c.mask) << c.what;
        EXPECT_EQ(gauge->childItemAt(6)->storedValueTP<std::uint32_t>(VID_LONG_BITMASK), c.mask) << c.what;
        EXPECT_EQ(lastStep(), "Set bit gauge mask at 6") << c.what;
    }
    // The other rows were not touched.
    for (int i = 0; i < 8; ++i) {
        if (i != 6) {
            EXPECT_EQ(gauge->bitMask(i), 1U << i) << i;
        }
    }
}

// A grid reads the model from inside the signal handler, so the list must already be in its new
// state when the signal goes out. The handlers here do just that and note what they see.
TEST_F(BitGaugeTest, AGridReadsTheNewRowsWhenItHearsOfThem)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    // What the grid sees inside each signal: the row count and the text of the signalled rows.
    std::vector<std::string> seen;
    std::vector<kelm::SignalConnection> connections;
    // The row count and the texts are queried during the signal. A list that signalled before
    // updating itself would report 8 here instead of 9.
    connections.emplace_back(model.rowsInserted.connect([&](const kelm::ModelIndex&, int first, int last) {
        std::string line = "inserted " + std::to_string(model.rowCount());
        for (int row = first; row <= last; ++row)
            line += " " + model.displayText(kelm::ModelIndex(row, 1), kelm::ValueRole::DisplayText).toUtf8();
        seen.push_back(line);
    }));
    connections.emplace_back(model.rowsRemoved.connect(
        [&](const kelm::ModelIndex&, int, int) { seen.push_back("removed " + std::to_string(model.rowCount())); }));
    connections.emplace_back(model.changed.connect([&](const kelm::ModelSelection& cells, const kelm::Model*) {
        std::string line = cells.isEmpty() ? "reset " + std::to_string(model.rowCount()) : "changed";
        for (const kelm::ModelIndex& cell : cells)
            line += " " + model.displayText(cell, kelm::ValueRole::DisplayText).toUtf8();
        seen.push_back(line);
    }));

    EXPECT_TRUE(model.insertRow(2, kelm::ModelIndex::invalid()));
    EXPECT_TRUE(model.setData(kelm::ModelIndex(0, 1), kelm::ValueRole::EditText, kelm::Variant(std::int32_t{9})));
    kelm::ModelSelection last;
    last.add(kelm::ModelIndex(8, 0));
    EXPECT_TRUE(model.removeRows(last));
    // Nine rows after the insert, the new row 2 showing bit 2; then cell (0,1) already reads 9;
    // then eight rows after the last one is gone.
    EXPECT_EQ(seen, (Lines{"inserted 9 2", "changed 9", "removed 8"}));
    seen.clear();

    // Undoing each edit: the grid reads a consistent list every time.
    for (const int rows : {9, 9, 8}) {
        m_history.undo();
        EXPECT_NE(std::find(seen.begin(), seen.end(), "reset " + std::to_string(rows)), seen.end());
        // The part after the first blank must be the final row count alone, so no signal sent
        // during an undo may show the grid a half-restored list. "changed" lines carry cell texts
        // instead of a count and are passed over.
        for (const std::string& heard : seen) {
            if (heard.rfind("changed", 0) != 0) {
                EXPECT_EQ(heard.substr(heard.find(' ') + 1), std::to_string(rows)) << heard;
            }
        }
        EXPECT_EQ(model.rowCount(), rows);
        EXPECT_EQ(model.rowCount(), gauge->bitCount());
        EXPECT_EQ(model.rowCount(), gauge->item()->childCount(TID_GROUP));
        seen.clear();
    }
    EXPECT_EQ(masksOf(*gauge), (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32, 64, 128}));
    // The handlers refer to seen and model by reference, and seen is destroyed before the gauge
    // is, so the connections must end first.
    for (kelm::SignalConnection& connection : connections)
        connection.disconnect();
}

TEST_F(BitGaugeTest, AChangeOfAMaskInStorageReachesTheGrid)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    ModelLog log(model);
    // A write behind the gauge's back, as a paste or an import makes it.
    gauge->childItemAt(5)->insertValueT(VID_LONG_BITMASK, std::uint32_t{1U << 20});
    EXPECT_EQ(gauge->bitMask(5), 1U << 20);
    EXPECT_EQ(model.displayText(kelm::ModelIndex(5, 1), kelm::ValueRole::DisplayText).toUtf8(), "20");
    // Which signal arrives is left open; a cell change or a full reset would both make the grid
    // read the row again.
    const Lines heard = log.take();
    EXPECT_FALSE(heard.empty()) << "the grid must read row 5 again";
    // A whole new page model: the old list is no longer the gauge's and lists nothing.
    const kelm::RCPtr<BitGaugeItemModel> old(gauge->itemModel());
    // The new gauge reads the same storage, so the mask written above, bit 20, must come back with
    // it.
    const std::shared_ptr<BitGauge> again = reloaded<BitGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->itemModel()->rowCount(), 8);
    EXPECT_EQ(again->itemModel()->displayText(kelm::ModelIndex(5, 1), kelm::ValueRole::DisplayText).toUtf8(), "20");
}

TEST_F(BitGaugeTest, AListWithoutItsGaugeAnswersEverythingEmpty)
{
    std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    const kelm::RCPtr<BitGaugeItemModel> kept(gauge->itemModel());
    ModelLog log(*kept);
    // Holding the stored item apart from the gauge allows checking afterwards that the refused
    // calls wrote nothing to it.
    const kelm::RCPtr<SetupItem> item = gauge->item();
    gauge.reset();
    m_gauges.reset();
    // Letting go of the gauge may itself have been signalled. Those lines are dropped so that the
    // later check concerns only the calls made on the orphaned list.
    log.take();
    const std::int32_t steps = m_history.undoPosition();
    kelm::Model& model = *kept;
    const kelm::ModelIndex root = kelm::ModelIndex::invalid();
    EXPECT_EQ(model.rowCount(root), 0);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_TRUE(model.displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText).isEmpty());
    EXPECT_TRUE(model.displayText(kelm::ModelIndex(0, 1), kelm::ValueRole::DisplayText).isEmpty());
    EXPECT_TRUE(model.data(kelm::ModelIndex(0, 1), kelm::ValueRole::DisplayText).toString().isEmpty());
    EXPECT_EQ(model.flags(kelm::ModelIndex(0, 1)) & kelm::ModelFlag::Editable, 0);
    EXPECT_FALSE(model.setData(kelm::ModelIndex(0, 1), kelm::ValueRole::EditText, kelm::Variant(std::int32_t{4})));
    EXPECT_FALSE(model.insertRow(-1, root));
    EXPECT_FALSE(model.insertRow(0, root));
    EXPECT_FALSE(model.removeRow(0));
    kelm::ModelSelection rows;
    rows.add(kelm::ModelIndex(0, 0));
    EXPECT_FALSE(model.removeRows(rows));
    EXPECT_FALSE(kept->setBitNumber(0, 4));
    EXPECT_FALSE(kept->removeRows(std::vector<int>{0}));
    // Nothing was written, recorded or signalled.
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(item->childCount(TID_GROUP), 8);
    // Bit number 4 was offered to row 0 twice and would have stored 16; the mask still being 1
    // shows that neither call got through.
    EXPECT_EQ(item->childAt(TID_GROUP, 0)->storedValueTP<std::uint32_t>(VID_LONG_BITMASK), 1U);
    EXPECT_TRUE(log.take().empty());
    // Even when the items change afterwards.
    item->childGroup(TID_GROUP, true)->insertAt(0);
    EXPECT_EQ(model.rowCount(root), 0);
}

TEST_F(BitGaugeTest, RemovingEveryRowLeavesAnEmptyGaugeThatStillBehaves)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    kelm::Model& model = *gauge->itemModel();
    ModelLog log(model);
    kelm::ModelSelection all;
    for (int row = 0; row < 8; ++row)
        all.add(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns));
    const std::int32_t steps = m_history.undoPosition();
    EXPECT_TRUE(model.removeRows(all));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    // Eight adjacent rows form one run, so a single signal is sent for them.
    EXPECT_EQ(log.take(), (Lines{"removed 0-7"}));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(gauge->bitCount(), 0);
    // No boxes: nothing drawn, and no negative size.
    EXPECT_GE(gauge->size().width, 1);
    EXPECT_GE(gauge->size().height, 1);
    EXPECT_GE(gauge->rectangle().size.width, 1);
    EXPECT_TRUE(rendertest::inked(drawn(*gauge, 60, 60)).empty());
    // A row comes back at the end, tested by its position.
    EXPECT_TRUE(model.insertRow(-1, kelm::ModelIndex::invalid()));
    EXPECT_EQ(log.take(), (Lines{"inserted 0-0"}));
    EXPECT_EQ(gauge->bitMask(0), 1U);
    EXPECT_EQ(gauge->size(), (GaugeSize{15, 15}));
    // The first undo takes back the inserted row, the second the removal of the eight.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_EQ(masksOf(*gauge), (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32, 64, 128}));
    // Boxes too large for a 16-bit gauge keep a positive 16-bit size in every direction.
    gauge->setBoxWidth(65535);
    gauge->setBoxHeight(65535);
    gauge->setValue(gauge->spacing, std::uint16_t{65535});
    // One horizontal and one vertical direction, so that the long sum falls on the width once and
    // on the height once.
    for (const std::uint8_t d : {0, 2}) {
        gauge->setValue(gauge->direction, kelm::BitGaugeDirection{d});
        EXPECT_GE(gauge->size().width, 1) << int(d);
        EXPECT_LE(gauge->size().width, 32767) << int(d);
        EXPECT_GE(gauge->size().height, 1) << int(d);
        EXPECT_LE(gauge->size().height, 32767) << int(d);
        EXPECT_GE(gauge->rectangle().size.width, 1) << int(d);
        EXPECT_GE(gauge->rectangle().size.height, 1) << int(d);
    }
}

TEST_F(BitGaugeTest, TheBitCountRowRefusesCountsOutsideOneToThirtyTwo)
{
    const std::shared_ptr<BitGauge> gauge = newBit();
    ASSERT_NE(gauge, nullptr);
    // Looks the row up by name on each call instead of keeping a pointer, so the test does not
    // rely on the list staying the same between edits. An empty pointer means there is no such
    // row.
    const auto countRow = [&]() -> kelm::RCPtr<kelm::Property> {
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
            if (list.rowAt(row)->property->name().toUtf8() == "gauge/bitCount")
                return list.rowAt(row)->property;
        }
        return {};
    };
    ASSERT_TRUE(countRow());
    EXPECT_EQ(countRow()->valueText().toUtf8(), "8");
    // Refused values are reported through this hook. It is replaced by one that does nothing
    // during the loop, and the previous one is kept because the setting applies beyond this test.
    const kelm::PropertyExceptionReporter previous =
        kelm::setPropertyExceptionReporter([](const std::exception&) {});
    // 0 and 33 lie just outside the range. 65536 and 65537 would turn into 0 and 1 if cut to 16
    // bits before the check, and 1 would then pass as a valid count.
    for (const char* refused : {"0", "33", "-1", "65536", "65537", "abc", ""}) {
        countRow()->setValueText(kelm::String::fromUtf8(refused));
        EXPECT_EQ(gauge->bitCount(), 8) << refused;
        EXPECT_EQ(gauge->item()->childCount(TID_GROUP), 8) << refused;
    }
    // The checks in the loop are EXPECTs, which do not leave the test on failure, so the previous
    // reporter is put back even then.
    kelm::setPropertyExceptionReporter(previous);
    // 32 and 1 are the ends of the range and must both be accepted. At 32 the last item tests bit
    // 31, so no mask repeats yet; at 1 the gauge shrinks to a single box without any spacing.
    countRow()->setValueText(kelm::String(L"32"));
    EXPECT_EQ(gauge->bitCount(), 32);
    EXPECT_EQ(lastStep(), "Set Bit Count");
    EXPECT_EQ(gauge->bitMask(31), 1U << 31);
    EXPECT_EQ(gauge->itemModel()->rowCount(), 32);
    countRow()->setValueText(kelm::String(L"1"));
    EXPECT_EQ(gauge->bitCount(), 1);
    EXPECT_EQ(gauge->size(), (GaugeSize{15, 15}));
}

} // namespace
