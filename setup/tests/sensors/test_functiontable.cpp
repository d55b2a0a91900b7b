// FunctionTable of the setup: the definition model's table written and read through setup
// items, one undo step a write.
#include "support/test_setupchannelfixture.h"

#include "sensors/setup_functiontable.h"
#include "support/test_functiontablevalues.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using kelm::NumberValue;
using namespace functiontabletest;

// The two pairs go in out of order, and rebuild() has to run before the table is copied or
// evaluated. The setup's table is then made straight from the model's, so it must take over both
// the entries and the interpolation flag.
TEST(SetupFunctionTable, IsTheDefinitionModelsTableWithTheSetupExchange)
{
    kelmcom::FunctionTable model;
    model.entries = {{i32(3), d(30.0)}, {i32(1), d(10.0)}};
    model.interpolate = false;
    model.rebuild();
    FunctionTable table = model;
    EXPECT_EQ(shownEntries(table), shownEntries(tableOf(model.entries, false)));
    EXPECT_FALSE(table.interpolate);
    // With interpolation off, 2 lies between the raws 1 and 3 and takes the output of the lower
    // pair, 10. A line between the pairs would give 20.
    EXPECT_EQ(shown(table.evaluate(i32(2))), shown(d(10.0)));

    // No setup item: nothing to read, so the entries go.
    table.loadFromSetup(static_cast<const SetupItem*>(nullptr));
    EXPECT_TRUE(table.entries.empty());
}

// A function channel of a new setup (its sensor starts with two pairs).
class FunctionTableItemTest : public SetupChannelTest
{
protected:
    FunctionTableItemTest()
        : m_channel(output("table", 7))
        , m_sensor(m_channel->getReference(SensorReference))
    {
    }

    // The check sits here and not in the constructor because a fatal gtest assertion needs a
    // function returning void. A sensor that is null or of another type ends the test before its
    // body dereferences it.
    void SetUp() override { ASSERT_TRUE(m_sensor && m_sensor->typeId() == TID_FUNCTION); }

    // Appends pair children through the setup until the sensor holds count.
    void growPairs(SetupItem& sensor, int count)
    {
        // The loop runs inside one edit. A sensor that already holds count pairs or more is left
        // alone; new pairs get an input of 1.0 and no output.
        edit([&] {
            while (sensor.childCount(TID_FT_IOPAIR) < count)
                sensor.insertChild(TID_FT_IOPAIR, -1)->insertValueT(VID_FTI_DOUBLE, 1.0);
        });
    }

    // Declared before m_sensor because members are initialised in this order and the sensor is
    // fetched through the channel.
    kelm::RCPtr<SetupItem> m_channel;
    kelm::RCPtr<SetupItem> m_sensor;
};

TEST_F(FunctionTableItemTest, WritingReusesPairsDropsTheWordAndTheRest)
{
    // Five stored pairs against two entries to write: two are reused and three must go.
    growPairs(*m_sensor, 5);
    edit([&] {
        const kelm::RCPtr<SetupItem> first = m_sensor->childAt(TID_FT_IOPAIR, 0);
        first->insertValueT(VID_FTI_WORD, std::uint16_t{3});
        first->insertValueT(VID_RAW_DATA_TYPE, std::uint8_t{22});
        first->insertValueT(VID_RAW_VALUE_64, std::uint64_t{77});
    });
    // Drops the steps of the preparation, so the undo below can take back nothing but the save.
    // Otherwise a save that recorded no step would undo the preparation instead.
    m_history.clearUndo();

    // The entries are unsorted on purpose: -8 must land in the first pair and 4 in the second.
    FunctionTable table = tableOf<FunctionTable>({{i32(4), d(40.0)}, {i64(-8), d(-0.5)}}, false);
    table.isSigned = true;
    table.saveToSetup(m_sensor.get());

    ASSERT_EQ(m_sensor->childCount(TID_FT_IOPAIR), 2);
    const kelm::RCPtr<SetupItem> first = m_sensor->childAt(TID_FT_IOPAIR, 0);
    EXPECT_FALSE(first->hasValue(VID_FTI_WORD));
    EXPECT_EQ(first->getValueOr(VID_FTI_DOUBLE, 0.0), -8.0);
    EXPECT_EQ(first->getValueOr(VID_FTO_DOUBLE, 0.0), -0.5);
    EXPECT_EQ(first->storedSize(VID_RAW_VALUE_64), 8u) << "a typed raw is left as it is";
    EXPECT_EQ(m_sensor->childAt(TID_FT_IOPAIR, 1)->getValueOr(VID_FTI_DOUBLE, 0.0), 4.0);
    // The fallback 9 is neither 0 nor 1, so a flag that was not written at all fails the check
    // too.
    EXPECT_EQ(m_sensor->getValueOr(VID_INTERPOLATE, std::uint8_t{9}), 0);
    EXPECT_EQ(m_sensor->getValueOr(VID_SIGNED, std::uint8_t{9}), 1);
    EXPECT_EQ(setuptest::mirrorFault(kelm::RCPtr<SetupItemImpl>(static_cast<SetupItemImpl*>(m_sensor.get()))), "");
    EXPECT_EQ(history().back(), "Function table");

    m_history.undo();
    EXPECT_EQ(m_sensor->childCount(TID_FT_IOPAIR), 5) << "one step takes all of it back";
    EXPECT_EQ(m_sensor->childAt(TID_FT_IOPAIR, 0)->storedSize(VID_FTI_WORD), 2u);

    // Reading what was written gives the table back, sorted, with the raws as doubles.
    table.saveToSetup(*m_sensor);
    FunctionTable back;
    back.loadFromSetup(*m_sensor);
    // 18446744073709551608 is 2^64 - 8, the 64 bits of -8 shown as an unsigned number. The second
    // raw went in as a whole 4 and comes back as a double.
    EXPECT_EQ(shownEntries(back),
              (std::vector<std::string>{"136:18446744073709551608 -> 72:-0.500000", "72:4.000000 -> 72:40.000000"}))
        << "the reused first pair keeps its typed raw";
    EXPECT_FALSE(back.interpolate);
    EXPECT_TRUE(back.isSigned);

    table.saveToSetup(static_cast<SetupItem*>(nullptr));   // nothing to write to
}

TEST_F(FunctionTableItemTest, TheEngineWriteGivesWhatTheSetupWriteGives)
{
    const FunctionTable table = tableOf<FunctionTable>({{i32(1), d(10.0)}, {i32(2), d(20.0)}, {d(2.5), d(25.0)}});
    // Three entries are written over two stored pairs, where one must be added, and over five,
    // where two must be removed.
    for (const int stored : {2, 5}) {
        const std::string name = "other" + std::to_string(stored);
        const kelm::RCPtr<SetupItem> sensor = output(name.c_str(), 7)->getReference(SensorReference);
        growPairs(*sensor, stored);
        Obsidia5::Session session;
        const OB5_Item bare = setuptest::addChild(OB5_getRoot(session.handle()), TID_FUNCTION);
        OB5_appendItems(bare, TID_FT_IOPAIR, stored);
        // Gives each stored pair a word input, which the engine write has to remove from the pairs
        // it reuses.
        for (int i = 0; i < stored; ++i) {
            const std::uint16_t word = 1;
            OB5_setValue(OB5_getItem(bare, TID_FT_IOPAIR, i), VID_FTI_WORD, &word, 2);
        }

        table.saveToStorage(bare);
        edit([&] { table.saveToSetup(*sensor); });
        ASSERT_EQ(OB5_getItemCount(bare, TID_FT_IOPAIR), 3) << stored;
        for (int i = 0; i < 3; ++i) {
            const OB5_Item mine = OB5_getItem(bare, TID_FT_IOPAIR, i);
            EXPECT_EQ(OB5_valueHandle(mine, VID_FTI_WORD), nullptr) << stored << " pair " << i;
            // Both sides are compared as stored values, the setup's through its storage item, so
            // no reading code can hide a difference between the two writes.
            for (const std::uint16_t vid : {VID_FTI_DOUBLE, VID_FTO_DOUBLE})
                EXPECT_EQ(OB5_isValueEqual(vid, mine, OB5_getItem(sensor->storageItem(), TID_FT_IOPAIR, i)), 1)
                    << stored << " pair " << i;
        }
        for (const std::uint16_t vid : {VID_INTERPOLATE, VID_SIGNED})
            EXPECT_EQ(OB5_isValueEqual(vid, bare, sensor->storageItem()), 1) << stored;
        table.saveToStorage(nullptr);
    }
}

