/*
 * Checks what Channel provides to its implementations, and which setup items count as loggable
 * sources. The Channel tests run on a ChannelDouble, whose public fields stand in for a setup, and
 * cover the removed signal, guarded pointers and the cached label with units. The loggable source
 * test needs real items, so its fixture inserts them into a setup and passes them to
 * isLoggableSource.
 */
#include "channels/test_channeldouble.h"
#include "support/test_setupfixture.h"

#include "channels/setup_channel.h"

#include "storage_ids.h"

#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using enum ChannelFilterFlag;
using channeltest::ChannelDouble;

TEST(Channel, RemovedSignalCarriesTheChannel)
{
    ChannelDouble channel(L"Oil", Output);
    // The slot collects addresses, so the test sees both how often the signal fired and that it
    // passed the very object removed, not a copy.
    std::vector<Channel*> heard;
    channel.removed.connect([&heard](Channel& removed) { heard.push_back(&removed); });
    channel.remove();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], &channel);
}

TEST(Channel, DestructionKillsGuardedPointersAndDropsSlots)
{
    auto channel = std::make_unique<ChannelDouble>(L"Oil", Output);
    const kelm::GuardedPtr<Channel> watcher(channel.get());
    const kelm::GuardedPtr<Channel> asOutput = channel->asKind(Output);
    // A second handle of the signal outlives the channel; the channel's slots must not.
    const kelm::Signal<Channel&> handle = channel->removed;
    int calls = 0;
    channel->removed.connect([&calls](Channel&) { ++calls; });
    ASSERT_TRUE(watcher);
    ASSERT_EQ(asOutput.get(), channel.get());

    // The two guarded pointers and the second signal handle are still alive here, so what follows
    // shows the effect of the destructor alone.
    channel.reset();
    EXPECT_FALSE(watcher);
    EXPECT_EQ(watcher.get(), nullptr);
    EXPECT_EQ(asOutput.get(), nullptr);
    EXPECT_EQ(handle.implementation()->entryCount(), 0u);
    // Destroying a channel is not the same as removing it: the slot connected above must not have
    // been called.
    EXPECT_EQ(calls, 0);
}

TEST(Channel, NameWithUnitsShowsTheEffectiveUnitsText)
{
    struct Case
    {
        const wchar_t* units;
        bool withSystem;
        const wchar_t* want;
    } cases[] = {
        {L"temperature:C", true, L"Oil [\u00B0C]"},
        {L"zz", true, L"Oil [zz]"},   // unknown units show their own text
        {L"", true, L"Oil"},
        {L"temperature:C", false, L"Oil"},
    };
    // Each case gets a new channel, because the label is cached on first use. The last case has
    // units but no unit system, and its label is the bare name without brackets.
    for (const Case& c : cases) {
        ChannelDouble channel(L"Oil", Output);
        channel.channelUnits = kelm::units::UnitID(kelm::String(c.units));
        if (c.withSystem)
            channel.system = kelm::units::makeUnitSystem();
        EXPECT_EQ(channel.nameWithUnits(), c.want) << kelm::String(c.units).toUtf8();
    }
}

TEST(Channel, NameWithUnitsIsKeptUntilTheCachesReload)
{
    ChannelDouble channel(L"Oil", Output);
    channel.system = kelm::units::makeUnitSystem();
    channel.channelUnits = kelm::units::UnitID(kelm::String(L"temperature:C"));
    EXPECT_EQ(channel.nameWithUnits(), L"Oil [\u00B0C]");

    // Writing the fields does not touch the cached label, so the old text must come back until
    // reload() drops it. The new label is then built from both changes: the name "Fuel" and, with
    // empty units, no brackets.
    channel.channelName = L"Fuel";
    channel.channelUnits = kelm::units::UnitID();
    EXPECT_EQ(channel.nameWithUnits(), L"Oil [\u00B0C]");
    channel.reload();
    EXPECT_EQ(channel.nameWithUnits(), L"Fuel");
}

class LoggableSourceTest : public SetupModelTest
{
protected:
    kelm::RCPtr<SetupItem> addSource(std::uint16_t typeId, std::optional<std::uint16_t> idNumber, bool logIndex)
    {
        kelm::RCPtr<SetupItem> item = setupItem()->insertChild(typeId, -1);
        // Without a number the value is left unset, which is a different case from a stored zero.
        // The checks are EXPECT because the ASSERT macros cannot be used in a function that
        // returns a value.
        if (idNumber) {
            EXPECT_TRUE(item->insertValueT<std::uint16_t>(VID_IDNUM, *idNumber));
        }
        if (logIndex) {
            // The buffer has the size the storage gives for this value and holds zeros, so the
            // cases turn on the log index being present.
            const std::vector<std::uint8_t> zero(OB5_vidSize(VID_LOG_INDEX, 0), 0);
            EXPECT_TRUE(item->setValue(VID_LOG_INDEX, zero.data(), zero.size()));
        }
        return item;
    }
};

TEST_F(LoggableSourceTest, AnalogueInputsNeedALogIndexOrALowIdNumber)
{
    // For TID_A2D, 255 is the highest id number that passes on its own and 256 the first that
    // fails. A missing number fails as well, and a log index lets both a high and a missing number
    // through. TID_SOURCE passes with neither. In the failure message 65535 stands for a missing
    // number.
    struct Case
    {
        std::uint16_t typeId;
        std::optional<std::uint16_t> idNumber;
        bool logIndex;
        bool want;
    } cases[] = {
        {TID_A2D, 12, false, true},
        {TID_A2D, 255, false, true},
        {TID_A2D, 256, false, false},
        {TID_A2D, 300, false, false},
        {TID_A2D, std::nullopt, false, false},
        {TID_A2D, 300, true, true},
        {TID_A2D, std::nullopt, true, true},
        {TID_SOURCE, 300, false, true},
        {TID_SOURCE, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        const kelm::RCPtr<SetupItem> item = addSource(c.typeId, c.idNumber, c.logIndex);
        EXPECT_EQ(isLoggableSource(item.get()), c.want)
            << "type " << c.typeId << " id " << c.idNumber.value_or(0xFFFF) << " log index " << c.logIndex;
    }
    EXPECT_FALSE(isLoggableSource(nullptr));
}

} // namespace
