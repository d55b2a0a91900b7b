// The receive list's checks: the bits a signal reads in a frame, the aliases among the signals
// of one message (multiplexing included), the identifiers a display type refuses, and the tool
// tip made of them.
#include "can/setup_cansignalchecks.h"

#include "can/test_canfixture.h"

#include "catalogue/setup_displaydefinition.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CanSignalChecksTest : public CanSetupTest
{
protected:
    // A signal of the identifier with the layout, named name, in the list the checks read.
    CanSetupSignal add(const char* name, std::uint32_t identifier, std::uint16_t start, std::uint16_t length,
                       bool bigEndian, CanMultiplexor multiplexor = {})
    {
        CanSetupSignal signal = edit([&] {
            CanSetupSignal made = newSignal();
            made.setCanId(identifier);
            made.setByteOrder(bigEndian);
            made.setBitLength(length);
            made.setStartBit(start);
            made.setMultiplexMode(multiplexor.mode, multiplexor.value);
            made.sourceItem()->setString(VID_NAME, kelm::String::fromUtf8(name));
            return made;
        });
        m_list.push_back(signal);
        return signal;
    }

    CanSignalChecks checks()
    {
        return CanSignalChecks(model().displayDefinition(), [this] { return m_list; });
    }

    std::vector<std::string> aliasNames(CanSignalChecks& made, const CanSetupSignal& signal)
    {
        std::vector<std::string> names;
        for (const kelm::RCPtr<SetupItem>& item : made.aliasesOf(signal))
            names.push_back(nameOfItem(item));
        return names;
    }

    std::vector<CanSetupSignal> m_list;
};

using Names = std::vector<std::string>;

} // namespace

TEST(CanSignalBitMask, TheBitsASignalReadsInTheFirstEightBytes)
{
    const struct
    {
        std::uint16_t start;
        std::uint16_t length;
        bool bigEndian;
        std::uint64_t mask;
    } cases[] = {
        {0, 0, false, 0},
        {0, 8, false, 0xFF},
        {4, 8, false, 0xFF0},
        {60, 8, false, 0xF000000000000000},
        {0, 64, false, ~std::uint64_t{0}},
        {64, 8, false, 0},
        {8, 16, true, 0xFFFF},          // least significant bit in byte 1, most in byte 0
        {0, 8, true, 0xFF},
        {12, 4, true, 0xF000},
        {12, 8, true, 0xF00F},          // bits 4-7 of byte 1, then bits 0-3 of byte 0
        {56, 64, true, ~std::uint64_t{0}},
        {0, 0, true, 0},
        {100, 8, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canSignalBitMask(c.start, c.length, c.bigEndian), c.mask)
            << c.start << "/" << c.length << (c.bigEndian ? " BE" : " LE");
}

TEST_F(CanSignalChecksTest, SignalsOfOneMessageThatShareBitsAreEachOthersAliases)
{
    const CanSetupSignal low = add("Low", 0x100, 0, 8, false);
    const CanSetupSignal middle = add("Middle", 0x100, 4, 8, false);
    const CanSetupSignal next = add("Next", 0x200, 0, 8, false);
    const CanSetupSignal after = add("After", 0x200, 8, 8, false);
    const CanSetupSignal word = add("Word", 0x300, 8, 16, true);
    const CanSetupSignal byte = add("Byte", 0x300, 0, 8, false);
    const CanSetupSignal elsewhere = add("Elsewhere", 0x20000100, 0, 8, false);
    CanSignalChecks made = checks();
    EXPECT_EQ(aliasNames(made, low), Names{"Middle"});
    EXPECT_EQ(aliasNames(made, middle), Names{"Low"});
    EXPECT_TRUE(aliasNames(made, next).empty());
    EXPECT_FALSE(made.hasAliases(after));
    EXPECT_EQ(aliasNames(made, word), Names{"Byte"}) << "a big-endian word at 8 holds bytes 0 and 1";
    EXPECT_EQ(aliasNames(made, byte), Names{"Word"});
    EXPECT_FALSE(made.hasAliases(elsewhere)) << "the extended 0x100 is another message";
    EXPECT_EQ(made.signalToolTip(next).toUtf8(), "");

    // Three on the same bits: each has the other two, in list order, once.
    const CanSetupSignal third = add("Third", 0x100, 0, 4, false);
    made.invalidate();
    EXPECT_EQ(aliasNames(made, low), (Names{"Middle", "Third"}));
    EXPECT_EQ(made.signalToolTip(low).toUtf8(), "Aliases:\nMiddle\nThird");
    EXPECT_EQ(aliasNames(made, third), Names{"Low"}) << "bits 0-3 and 4-11 share none";

    // The map is kept until invalidated: a signal added since is not in it.
    const CanSetupSignal late = add("Late", 0x200, 4, 8, false);
    EXPECT_FALSE(made.hasAliases(late));
    made.invalidate();
    EXPECT_EQ(aliasNames(made, late), (Names{"Next", "After"}));
}

TEST_F(CanSignalChecksTest, ValuesOfOneMultiplexorNeverShareAFrame)
{
    CanSetupSignal mux = add("Mux", 0x100, 0, 8, false, {1, 0});
    const CanSetupSignal onMux = add("OnMux", 0x100, 4, 4, false, {2, 1});
    const CanSetupSignal one = add("One", 0x100, 8, 8, false, {2, 1});
    const CanSetupSignal two = add("Two", 0x100, 8, 8, false, {2, 2});
    const CanSetupSignal alsoTwo = add("AlsoTwo", 0x100, 12, 8, false, {2, 2});
    const CanSetupSignal plain = add("Plain", 0x100, 16, 8, false);
    CanSignalChecks made = checks();
    EXPECT_EQ(aliasNames(made, one), Names{}) << "values 1 and 2 of one multiplexor";
    EXPECT_EQ(aliasNames(made, two), Names{"AlsoTwo"});
    EXPECT_EQ(aliasNames(made, plain), Names{"AlsoTwo"}) << "a plain signal is in every frame";
    EXPECT_EQ(aliasNames(made, onMux), Names{"Mux"}) << "so is the multiplexor";

    // Without a multiplexor the values are no frames of their own.
    mux.setMultiplexMode(0, 0);
    made.invalidate();
    EXPECT_EQ(aliasNames(made, one), (Names{"Two", "AlsoTwo"}));
}

TEST_F(CanSignalChecksTest, TheDisplaysReservedIdentifiersAreDisallowedButPredefinedSignalsNever)
{
    useDisplay(24);
    ASSERT_TRUE(model().displayDefinition().isReservedCanId(0x7FF));
    CanSetupSignal reserved = add("Reserved", 0x7FF, 0, 8, false);
    const CanSetupSignal alias = add("Alias", 0x7FF, 0, 8, false);
    const CanSetupSignal extended = add("Extended", 0x200007FF, 0, 8, false);
    CanSignalChecks made = checks();
    EXPECT_TRUE(made.isCanIdDisallowed(reserved));
    EXPECT_FALSE(made.isCanIdDisallowed(extended));
    EXPECT_TRUE(made.hasAliases(reserved));
    EXPECT_EQ(made.signalToolTip(reserved).toUtf8(), "This signal has a CAN ID which is disallowed by the display.")
        << "before its aliases";
    edit([&] { reserved.markPredefined(); });
    model().flushNodeEvents();
    EXPECT_FALSE(made.isCanIdDisallowed(reserved));
    EXPECT_EQ(made.signalToolTip(reserved).toUtf8(), "Aliases:\nAlias");

    useDisplay(DisplayType);
    m_list.clear();
    const CanSetupSignal ordinary = add("Ordinary", 0x7FF, 0, 8, false);
    EXPECT_FALSE(checks().isCanIdDisallowed(ordinary));
}
