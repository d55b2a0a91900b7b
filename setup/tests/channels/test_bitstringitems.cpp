// The text channel's item list: the modes and the simple-form test, the re-prioritisation the
// simple mode keeps up, the cell edits on the append row, removal and moves with their
// refusals, the two sort orders, and the value map the channel format matches with.
#include "channels/setup_bitstringitems.h"

#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Row = BitStringModelBase::Row;

struct Entry
{
    std::uint64_t number;
    int priority;   // -1: no VID_PRIORITY
    const wchar_t* text;
};

kelm::ModelSelection rowsSelected(std::initializer_list<int> rows)
{
    kelm::ModelSelection selection;
    for (const int row : rows)
        selection.add(kelm::ModelIndex(row, 0));
    return selection;
}

} // namespace

class BitStringItemsTest : public SetupChannelTest
{
protected:
    BitStringItemsTest()
    {
        sensor = edit([&] { return Row(setupItem().appendChild(TID_BIT_STRING).get()); });
        // Drops the step that created the channel, so steps() reports what the test itself did.
        m_history.clearUndo();
    }

    // Items as stored by older setups and imports: the number in VID_LONG_BITMASK.
    void fill(std::initializer_list<Entry> entries, int matchOnValue = -1)
    {
        // The items and the mode go in through one edit, and its history is cleared afterwards.
        // With matchOnValue at -1 no VID_KEY_ID is stored and the mode has to be worked out from
        // the items; 0 stores mask matching and 1 value matching.
        edit([&] {
            for (const Entry& entry : entries) {
                const Row item = sensor->insertChild(TID_GROUP, -1);
                // The cast keeps the low 32 bits, so 0x8000000000000000 is stored as 0 in this
                // field. The full number then goes into VID_BITMASK_64 as well, because a reader
                // of the 32-bit field alone would see 0.
                item->insertValueT(VID_LONG_BITMASK, static_cast<std::uint32_t>(entry.number));
                if (entry.number > 0xFFFFFFFFu)
                    item->insertValueT(VID_BITMASK_64, entry.number);
                if (entry.priority >= 0)
                    item->insertValueT(VID_PRIORITY, static_cast<std::uint16_t>(entry.priority));
                item->setString(VID_VARSTR, kelm::String(entry.text));
            }
            if (matchOnValue >= 0)
                sensor->insertValueT(VID_KEY_ID, static_cast<std::uint8_t>(matchOnValue));
        });
        m_history.clearUndo();
    }

    // The recorded steps after the history's first row, "Original State".
    std::vector<std::string> steps()
    {
        std::vector<std::string> rows = history();
        if (!rows.empty() && rows.front() == "Original State")
            rows.erase(rows.begin());
        return rows;
    }

    std::vector<int> priorities()
    {
        std::vector<int> out;
        for (const Row& item : BitStringModelBase::items(sensor))
            out.push_back(BitStringModelBase::itemPriority(item));
        return out;
    }

    std::vector<std::string> texts(const BitStringModelBase::Rows& rows)
    {
        std::vector<std::string> out;
        for (const Row& item : rows)
            out.push_back(BitStringModelBase::itemText(item).toUtf8());
        return out;
    }

    std::vector<std::string> texts() { return texts(BitStringModelBase::items(sensor)); }

    Row sensor;
};

TEST_F(BitStringItemsTest, ANewListIsSimpleAndShowsOnlyTheAppendRow)
{
    EXPECT_TRUE(BitStringModelBase::isMatchOnValue(sensor));
    EXPECT_TRUE(BitStringModelBase::canBeSimple(sensor));
    // The mode was just read as match on value, yet no mode is stored: it is computed from the
    // empty list, and asking for it writes nothing.
    EXPECT_FALSE(sensor->hasValue(VID_KEY_ID));

    BitStringModelBase model(1);
    model.setSensorItem(sensor);
    // The row count is the number of items plus one for the append row, hence 1 for an empty list;
    // the row after that has no item.
    EXPECT_EQ(model.rowCount(kelm::ModelIndex()), 1);
    EXPECT_FALSE(model.isItemRow(0));
    EXPECT_TRUE(BitStringModelBase::isAppendRow(model.rowItem(0)));
    EXPECT_EQ(model.rowItem(1), nullptr);
    // The append row reads as the neutral values.
    EXPECT_EQ(BitStringModelBase::itemMatchValue(model.rowItem(0)), 0u);
    EXPECT_EQ(BitStringModelBase::itemText(model.rowItem(0)), kelm::String());

    // Null items: every reader neutral, every writer nothing.
    EXPECT_TRUE(BitStringModelBase::isMatchOnValue(nullptr));
    EXPECT_EQ(BitStringModelBase::appendItem(nullptr), nullptr);
    BitStringModelBase::setItemText(nullptr, kelm::String(L"x"));
    BitStringModelBase::prioritize(nullptr);
    BitStringModelBase unbound(1);
    unbound.setAdvancedMode(true);
    EXPECT_EQ(unbound.rowCount(kelm::ModelIndex()), 0);
    EXPECT_TRUE(steps().empty());
}

TEST_F(BitStringItemsTest, TypingIntoTheAppendRowMakesOneItemInOneStepAndPrioritisesIt)
{
    BitStringModelBase model(1);
    model.setSensorItem(sensor);
    // Row 0 is the append row here. The write creates the item, stores the text and gives it
    // priority 1, recorded as a single undo step; the value, which was not entered, reads as 0.
    BitStringModelBase::setItemText(model.rowItem(0), kelm::String(L"Off"));

    ASSERT_EQ(BitStringModelBase::itemCount(sensor), 1);
    const Row item = BitStringModelBase::itemAt(sensor, 0);
    EXPECT_EQ(BitStringModelBase::itemMatchValue(item), 0u);
    EXPECT_EQ(BitStringModelBase::itemText(item), kelm::String(L"Off"));
    EXPECT_EQ(BitStringModelBase::itemPriority(item), 1);
    EXPECT_EQ(steps(), (std::vector<std::string>{"Set Text Sensor Item Text"}));
    EXPECT_EQ(model.rowCount(kelm::ModelIndex()), 2);
}

TEST_F(BitStringItemsTest, SimpleValuesGetPrioritiesInReverseOrderOfTheValuesAndKeepTheirRows)
{
    BitStringModelBase model(1);
    model.setSensorItem(sensor);
    // The item count is the index of the append row, and it grows with each write, so the three
    // values land in rows 0, 1 and 2.
    for (const std::uint64_t value : {1u, 5u, 3u})
        BitStringModelBase::setItemValue(model.rowItem(BitStringModelBase::itemCount(sensor)), value);

    // The greatest value gets priority 1: 5 gets 1, 3 gets 2 and 1 gets 3, which in the row order
    // 1, 5, 3 reads as 3, 1, 2. Three writes make three steps, so the re-prioritisation joins the
    // step of the edit that caused it.
    EXPECT_EQ(priorities(), (std::vector<int>{3, 1, 2}));
    std::vector<std::uint64_t> values;
    for (const Row& item : BitStringModelBase::items(sensor))
        values.push_back(BitStringModelBase::itemMatchValue(item));
    EXPECT_EQ(values, (std::vector<std::uint64_t>{1, 5, 3}));
    EXPECT_EQ(steps().size(), 3u);
}

TEST_F(BitStringItemsTest, TheSimpleFormTestAndTheReprioritisationTest)
{
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        bool simple;
        bool needs;
    };
    // A list is simple when its numbers, taken in priority order, never rise. With 4 at priority 1
    // and 2 at priority 0 the order is 2, 4, which rises. Two items sharing priority 1 stay in
    // child order as 4, 2 and pass, but still need new priorities, as does an item with none
    // stored.
    const std::vector<Case> cases = {
        {"empty", {}, true, false},
        {"masks rising along the priorities", {{1, 1, L"a"}, {2, 2, L"b"}}, false, true},
        {"numbers descending", {{4, 1, L"a"}, {2, 2, L"b"}}, true, false},
        {"equal numbers allowed", {{2, 1, L"a"}, {2, 2, L"b"}}, true, false},
        {"descending but sharing a priority", {{4, 1, L"a"}, {2, 1, L"b"}}, true, true},
        {"a priority of 0", {{4, 1, L"a"}, {2, 0, L"b"}}, false, true},
        {"no priority stored", {{4, -1, L"a"}}, true, true},
        {"unsigned: the top bit is the greatest", {{0x8000000000000000u, 1, L"a"}, {1, 2, L"b"}}, true, false},
    };
    for (const Case& c : cases) {
        const Row list = edit([&] { return Row(setupItem().appendChild(TID_BIT_STRING).get()); });
        edit([&] {
            for (const Entry& entry : c.entries) {
                const Row item = list->insertChild(TID_GROUP, -1);
                BitStringModelBase::storeValue(*item, entry.number);
                if (entry.number > 0xFFFFFFFFu)
                    item->insertValueT(VID_BITMASK_64, entry.number);
                if (entry.priority >= 0)
                    item->insertValueT(VID_PRIORITY, static_cast<std::uint16_t>(entry.priority));
            }
        });
        EXPECT_EQ(BitStringModelBase::canBeSimple(list), c.simple) << c.what;
        // No VID_KEY_ID is written, so the mode falls back on the simple-form test and the two
        // agree.
        EXPECT_EQ(BitStringModelBase::isMatchOnValue(list), c.simple) << c.what;
        EXPECT_EQ(BitStringModelBase::needsPrioritize(list, BitStringModelBase::itemsByPriority(list)), c.needs)
            << c.what;
    }
}

TEST_F(BitStringItemsTest, PrioritizeOrdersByValueDescendingInOneStepAndOnlyWhenNeeded)
{
    fill({{1, 1, L"one"}, {2, 2, L"two"}}, 0);
    BitStringModelBase::prioritize(sensor);
    EXPECT_EQ(priorities(), (std::vector<int>{2, 1}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Prioritize Text Sensor"}));

    // Already in order: nothing written, no step.
    BitStringModelBase::prioritize(sensor);
    EXPECT_EQ(steps().size(), 1u);
}

TEST_F(BitStringItemsTest, AValueBeyond32BitsIsStoredAsItsLow32Bits)
{
    fill({{7, 1, L"a"}}, 0);
    const Row item = BitStringModelBase::itemAt(sensor, 0);
    edit([&] { item->insertValueT(VID_BITMASK, std::uint16_t{7}); });
    // The number is 2^32 + 5, of which the low half is 5. The write also removes the 16-bit
    // VID_BITMASK seeded above, so no second, outdated number stays in the item.
    BitStringModelBase::setItemValue(item, 0x1'0000'0005u);
    EXPECT_EQ(BitStringModelBase::itemMatchValue(item), 5u);
    EXPECT_FALSE(item->hasValue(VID_BITMASK));
    EXPECT_EQ(steps().back(), "Set Text Sensor Item Value");

    // A stored 64-bit number is left alone and keeps being read.
    edit([&] { item->insertValueT(VID_BITMASK_64, std::uint64_t{0x2'0000'0000u}); });
    BitStringModelBase::setItemValue(item, 9);
    // VID_BITMASK_64 takes precedence on reading, so the 9 doesn't show while that field exists.
    EXPECT_EQ(BitStringModelBase::itemMatchValue(item), 0x2'0000'0000u);
}

TEST_F(BitStringItemsTest, MovesShiftABlockByOneAndRefuseToPassTheEnds)
{
    fill({{0, 1, L"0"}, {0, 2, L"1"}, {0, 3, L"2"}, {0, 4, L"3"}}, 0);
    BitStringModelBase model(1);
    model.setSensorItem(sensor);

    // The block keeps its inner order, and the row it passes drops below it: 0, 1, 2, 3 becomes 1,
    // 2, 0, 3.
    EXPECT_TRUE(model.moveRows(rowsSelected({1, 2}), -1));
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "2", "0", "3"}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Move text sensor items"}));

    EXPECT_FALSE(model.moveRows(rowsSelected({0}), -1));
    // Row 3 is the last item, and the append row below it can't be passed. One blocked row refuses
    // the move for the whole block.
    EXPECT_FALSE(model.moveRows(rowsSelected({2, 3}), 1));
    // The append row is dropped from the selection; alone it moves nothing.
    EXPECT_FALSE(model.moveRows(rowsSelected({4}), -1));
    EXPECT_TRUE(model.moveRows(rowsSelected({0, 4}), 1));
    EXPECT_EQ(texts(), (std::vector<std::string>{"2", "1", "0", "3"}));
    EXPECT_EQ(steps().size(), 2u);
}

TEST_F(BitStringItemsTest, RemovalTakesTheSelectedItemRowsInOneStep)
{
    fill({{0, 1, L"a"}, {0, 2, L"b"}, {0, 3, L"c"}}, 0);
    BitStringModelBase model(1);
    model.setSensorItem(sensor);
    EXPECT_FALSE(model.removeRows(rowsSelected({3})));
    // Rows 0 and 2 mean positions before the removal. Taking out row 0 shifts "c" to row 1, so
    // using the indices one after another in rising order would miss it.
    EXPECT_TRUE(model.removeRows(rowsSelected({0, 2, 3})));
    EXPECT_EQ(texts(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Erase text sensor items"}));
}

TEST_F(BitStringItemsTest, TheModeIsWrittenOnlyWhenItChanges)
{
    fill({{1, 1, L"a"}, {2, 2, L"b"}});
    EXPECT_FALSE(BitStringModelBase::isMatchOnValue(sensor));
    // False equals the computed mode, but it is still written since no mode is stored yet. The
    // repeated call then finds the same stored value and records nothing.
    BitStringModelBase::setMatchOnValue(sensor, false);
    EXPECT_EQ(steps(), (std::vector<std::string>{"Set Text Sensor Match Mode: false"}));
    BitStringModelBase::setMatchOnValue(sensor, false);
    EXPECT_EQ(steps().size(), 1u);

    BitStringModelBase model(1);
    model.setSensorItem(sensor);
    model.setAdvancedMode(false);
    EXPECT_TRUE(BitStringModelBase::isMatchOnValue(sensor));
    EXPECT_EQ(steps().back(), "Change advanced channel text mode");
}

TEST_F(BitStringItemsTest, SortsByUnsignedNumberAndByPriorityWithAMissingPriorityFirst)
{
    // The low 32 bits of "top" are 0, so it sorts first by number just when the 64-bit field is
    // read and compared as unsigned. "none" has no priority and goes ahead of priority 1.
    fill({{1, 2, L"one"}, {0x8000000000000000u, 1, L"top"}, {3, -1, L"none"}});
    BitStringModelBase::Rows rows = BitStringModelBase::items(sensor);
    BitStringModelBase::sortByNumberDescending(rows);
    EXPECT_EQ(texts(rows), (std::vector<std::string>{"top", "none", "one"}));
    EXPECT_EQ(texts(BitStringModelBase::itemsByPriority(sensor)), (std::vector<std::string>{"none", "top", "one"}));
}

TEST_F(BitStringItemsTest, TheValueMapMatchesInPriorityOrderByValueOrByMask)
{
    struct Case
    {
        const char* what;
        int keyId;
        std::uint64_t value;
        std::string expected;   // "-" for no match
    };
    // Mask 3 at priority 1, mask 1 at priority 2, in child order mask 1 first.
    fill({{1, 2, L"bit0"}, {3, 1, L"both"}});
    // A mask matches when its bits are all set: 7 has both bits of 3, whereas 1 lacks one of them
    // and falls through to mask 1. In value mode 7 equals neither 3 nor 1. With no stored mode, 3
    // before 1 by priority is a falling order and is read as values, so 7 finds nothing there too.
    const std::vector<Case> cases = {
        {"mask: both bits", 0, 7, "both"},
        {"mask: one bit falls to the next priority", 0, 1, "bit0"},
        {"mask: no bit", 0, 4, "-"},
        {"value: equality", 1, 1, "bit0"},
        {"value: no equal entry", 1, 7, "-"},
        {"computed: descending numbers by priority mean values", -1, 3, "both"},
        {"computed: value 7 equals nothing", -1, 7, "-"},
    };
    for (const Case& c : cases) {
        edit([&] {
            if (c.keyId < 0)
                sensor->deleteValue(VID_KEY_ID);
            else
                sensor->insertValueT(VID_KEY_ID, static_cast<std::uint8_t>(c.keyId));
        });
        // Two orders live in the map: items in child order and sortedItems by priority, where mask
        // 3 comes first. If child order were used for matching, value 7 would stop at mask 1 and
        // give "bit0".
        BitStringValueMap map;
        BitStringModelBase::fillValueMap(sensor, map);
        ASSERT_EQ(map.items.size(), 2u);
        EXPECT_EQ(map.items[0].text, kelm::String(L"bit0")) << "entries stay in child order";
        EXPECT_EQ(map.sortedItems[0].text, kelm::String(L"both"));
        const auto found = map.find(c.value);
        EXPECT_EQ(found ? found->toUtf8() : std::string("-"), c.expected) << c.what;
    }
}

TEST_F(BitStringItemsTest, EventsOfTheSensorAndItsItemsResetTheModel)
{
    BitStringModelBase model(1);
    int resets = 0;
    // An empty selection in the changed signal stands for a reset of the whole list, so these are
    // the ones counted.
    model.changed.connect(&model, [&resets](const kelm::ModelSelection& selection, const kelm::Model*) {
        if (selection.isEmpty())
            ++resets;
    });
    model.setSensorItem(sensor);
    EXPECT_EQ(resets, 1);
    model.setSensorItem(sensor);
    EXPECT_EQ(resets, 1);

    BitStringModelBase::appendItem(sensor);
    const int afterAppend = resets;
    EXPECT_GT(afterAppend, 1);
    BitStringModelBase::setItemText(BitStringModelBase::itemAt(sensor, 0), kelm::String(L"x"));
    EXPECT_GT(resets, afterAppend);
    EXPECT_EQ(steps().front(), "Append to Text Sensor");

    // Unbinding may itself signal, so the count is taken afterwards. The append that follows
    // changes the old sensor and must not reach the model any more.
    model.setSensorItem(nullptr);
    const int unbound = resets;
    BitStringModelBase::appendItem(sensor);
    EXPECT_EQ(resets, unbound);
}
