// The ViVuR M800 data set of a port: what applying a data set makes, what a second apply and a
// removal leave, and the stored identifier.
#include "can/setup_vivurm800.h"

#include "can/test_canfixture.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives each test a setup for display type 8, the one type for which the catalogue turns
// hasVivurCAN on. The helpers read the setup item's children back by type and name, so a test can
// compare what VivurM800 left in the model with what it reports itself.
class VivurM800Test : public CanSetupTest
{
protected:
    VivurM800Test() { useDisplay(8); }

    int countOf(std::uint16_t typeId) { return setupItem().childCount(typeId); }

    // The items of the type whose name ends with the text.
    int countEndingWith(std::uint16_t typeId, const std::string& ending)
    {
        int count = 0;
        for (std::int32_t index = 0; index < setupItem().childCount(typeId); ++index) {
            const std::string name = setupItem().childAt(typeId, index)->getString(VID_NAME).toUtf8();
            // The size test must come first: for a name shorter than the ending the unsigned
            // subtraction would wrap and compare would throw std::out_of_range. As the match is at
            // the end, "_M800_P2" does not match a name that goes on with "_Raw".
            if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                ++count;
        }
        return count;
    }

    // The outputs fed straight by an M800 source: the value channels.
    int valueChannelCount()
    {
        int count = 0;
        for (std::int32_t index = 0; index < setupItem().childCount(TID_OUTPUT); ++index) {
            // An output without an input, or fed by an item of another type, adds 0. The port is
            // not looked at, so the count covers the outputs of all ports together.
            const kelm::RCPtr<SetupItem> input = setupItem().childAt(TID_OUTPUT, index)->getReference(1);
            count += input && input->typeId() == TID_VIVUR_CAN_SOURCE ? 1 : 0;
        }
        return count;
    }

    kelm::RCPtr<SetupItem> named(std::uint16_t typeId, const std::string& name)
    {
        // A name that is not in the setup gives a null pointer; the check that "-" makes no
        // channel relies on this.
        return setupItem().findLocalUtf16(typeId, VID_NAME, kelm::String::fromUtf8(name).wc_str());
    }

    std::optional<std::uint32_t> maskOf(const std::string& channel)
    {
        // Goes from the channel to its sensor through reference 65 and reads the mask there. An
        // optional without a value never equals a number, so a missing mask fails the comparison
        // and is not taken for 0.
        const kelm::RCPtr<SetupItem> item = named(TID_OUTPUT, channel);
        const kelm::RCPtr<SetupItem> sensor = item ? item->getReference(65) : nullptr;
        return valueOf<std::uint32_t>(sensor, VID_LONG_BITMASK);
    }
};

} // namespace

TEST_F(VivurM800Test, DataSet3MakesOneSourceAndValueChannelPerEntry)
{
    // Ports count from 0 in the constructor and from 1 in the names: port 1 gives the suffix
    // "_M800_P2".
    VivurM800 port2(model(), 1);
    port2.apply(3, 0xE8);
    EXPECT_EQ(port2.table().size(), 84u);
    EXPECT_EQ(countEndingWith(TID_VIVUR_CAN_SOURCE, "_M800_P2_Raw"), 84);
    const kelm::RCPtr<SetupItem> engine = named(TID_VIVUR_CAN_SOURCE, "Engine Temperature_M800_P2_Raw");
    ASSERT_TRUE(engine);
    EXPECT_EQ(valueOf<std::uint16_t>(engine, VID_IDNUM), 4);
    // 0xE8 shifted left by 5 is 0x1D00; with its two bytes swapped it is 0x001D.
    EXPECT_EQ(valueOf<std::uint16_t>(engine, VID_CANCODE), 0x001D);
    EXPECT_EQ(valueOf<std::uint8_t>(engine, VID_CAN_PORT), 1);
    EXPECT_EQ(valueOf<std::uint8_t>(engine, VID_DATA_TYPE), 3);
    EXPECT_EQ(port2.canId(), 0xE8u);
    EXPECT_EQ(port2.dataSetType(), 3);

    const kelm::RCPtr<SetupItem> channel = named(TID_OUTPUT, "Engine Temperature_M800_P2");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->getReference(1), engine);
    const kelm::RCPtr<SetupItem> scaling = channel->getReference(65);
    ASSERT_TRUE(scaling);
    EXPECT_EQ(scaling->getString(VID_NAME).toUtf8(), "Vivur x0.100000");
    EXPECT_EQ(valueOf<double>(scaling, VID_MULTIPLIER), 0.1);
    // Value channels, then the bits of the words with names: "Diag_"/"Stat_" and the suffix.
    const int values = valueChannelCount();
    EXPECT_EQ(values, 84);
    // Both kinds of output carry the port suffix, so taking away the value channels leaves the bit
    // channels. This holds only while port 2 is the one port with a data set.
    const int bits = countEndingWith(TID_OUTPUT, "_M800_P2") - values;
    EXPECT_GT(bits, 0);
    EXPECT_EQ(maskOf("Diag_TP_ERR_M800_P2"), 1u);
    EXPECT_EQ(maskOf("Diag_BARO_ERR_M800_P2"), 1u);
    // Group 9's "-" entries make no channel.
    EXPECT_FALSE(named(TID_OUTPUT, "Diag_-_M800_P2"));
    EXPECT_EQ(maskOf("Diag_RESET_EXT_M800_P2"), 128u);

    // Twice: the same counts, the same shared sensors and bitmask items.
    const int scalars = countOf(TID_SCALAR);
    const int bitmasks = countOf(TID_BITMASK);
    EXPECT_EQ(bitmasks, 16);
    port2.apply(3, 0xE8);
    EXPECT_EQ(countEndingWith(TID_VIVUR_CAN_SOURCE, "_M800_P2_Raw"), 84);
    EXPECT_EQ(countEndingWith(TID_OUTPUT, "_M800_P2"), values + bits);
    EXPECT_EQ(valueChannelCount(), 84);
    EXPECT_EQ(countOf(TID_SCALAR), scalars);
    EXPECT_EQ(countOf(TID_BITMASK), bitmasks);
}

TEST_F(VivurM800Test, DataSet1JoinsTheGroupsOfAWordAndAddsTheDutyChannels)
{
    VivurM800 port2(model(), 1);
    port2.apply(3, 0xE8);
    // Applied over data set 3 with no removal in between. A count of 70, and not 84 + 70 = 154,
    // shows that the old sources went.
    port2.apply(1, 0xE8);
    EXPECT_EQ(countEndingWith(TID_VIVUR_CAN_SOURCE, "_M800_P2_Raw"), 70);
    EXPECT_EQ(maskOf("Diag_TP_ERR_M800_P2"), 1u);
    // With data set 3 this name had mask 1. Here its group comes second in a joined word, so its
    // first bit is 1 << 8 = 256.
    EXPECT_EQ(maskOf("Diag_BARO_ERR_M800_P2"), 256u);
    EXPECT_EQ(maskOf("Diag_INJ1_ERR_M800_P2"), 256u);
    EXPECT_EQ(maskOf("Stat_RPM Limit Exceeded_M800_P2"), 256u);
    // Group 2 of the status flags has seven names, so group 3 starts at mask 128.
    EXPECT_EQ(maskOf("Stat_Digital Input 1_M800_P2"), 128u);

    const kelm::RCPtr<SetupItem> duty = named(TID_OUTPUT, "Auxiliary O/P 2 Duty Cycle_M800_P2");
    ASSERT_TRUE(duty);
    // Output 2 has no source of its own: it reads the combined 1-2 source, and its sensor picks
    // the lower byte.
    EXPECT_EQ(nameOfItem(duty->getReference(1)), "Auxiliary O/P 1-2 Duty Cycle_M800_P2_Raw");
    EXPECT_EQ(nameOfItem(duty->getReference(65)), "Vivur x1.0 Lower Byte");
    EXPECT_EQ(valueOf<std::uint8_t>(duty->getReference(65), VID_GAIN), 1);
}

TEST_F(VivurM800Test, RemovingADataSetLeavesOtherPortsAndTheSharedItems)
{
    VivurM800 port1(model(), 0);
    VivurM800 port2(model(), 1);
    port1.apply(1, 0x5F0);
    port2.apply(3, 0xE8);
    const int scalars = countOf(TID_SCALAR);

    // Type 0 stands for no data set: apply then only removes, and the identifier goes back to
    // NoCanId.
    port2.apply(0, 0);
    EXPECT_EQ(port2.dataSetType(), 0);
    EXPECT_EQ(port2.canId(), VivurM800::NoCanId);
    EXPECT_EQ(countEndingWith(TID_VIVUR_CAN_SOURCE, "_M800_P2_Raw"), 0);
    EXPECT_EQ(countEndingWith(TID_OUTPUT, "_M800_P2"), 0);
    EXPECT_EQ(countEndingWith(TID_VIVUR_CAN_SOURCE, "_M800_P1_Raw"), 70);
    EXPECT_EQ(port1.dataSetType(), 1);
    EXPECT_EQ(port1.canId(), 0x5F0u);
    // The count was taken with both data sets in place, so an equal number means that the removal
    // also left the sensors port 2 had used.
    EXPECT_EQ(countOf(TID_SCALAR), scalars);
    EXPECT_EQ(countOf(TID_BITMASK), 16);

    // An unknown type raises after the old data set is gone.
    EXPECT_THROW(port1.apply(2, 0x5F0), kelm::InternalException);
    // A failed apply is not rolled back: port 1 held data set 1 before the call and holds none
    // after it.
    EXPECT_EQ(port1.dataSetType(), 0);

    port2.apply(3, 0x100);
    // Changes the identifier of the data set already in place, without a second apply.
    port2.setCanId(0x5F0);
    EXPECT_EQ(port2.canId(), 0x5F0u);
}

TEST_F(VivurM800Test, TheCodeWordIsTheShiftedIdentifierWithItsBytesSwapped)
{
    // 0x5F0 << 5 is 0xBE00, swapped 0x00BE. The way back swaps first and then shifts right, so
    // word 1 becomes 0x0100 and then 8.
    EXPECT_EQ(VivurM800::canCodeWord(0x5F0), 0x00BE);
    EXPECT_EQ(VivurM800::canCodeWord(0xE8), 0x001D);
    EXPECT_EQ(VivurM800::identifierOfCodeWord(0x00BE), 0x5F0u);
    // A source without a code word reads as word 1.
    EXPECT_EQ(VivurM800::identifierOfCodeWord(1), 8u);
    EXPECT_EQ(VivurM800(model(), 0).suffix(), "_M800_P1");
}
