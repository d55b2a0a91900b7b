#include "channels/test_channeldouble.h"

#include "channels/setup_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using enum ChannelFilterFlag;
using channeltest::ChannelDouble;

// One channel of every kind the filter tells apart, by the kind flags a setup gives them.
std::vector<std::unique_ptr<ChannelDouble>> channelsOfEveryKind()
{
    std::vector<std::unique_ptr<ChannelDouble>> channels;
    const auto add = [&channels](const wchar_t* name, ChannelFilterFlags flags) {
        channels.push_back(std::make_unique<ChannelDouble>(name, flags));
    };
    add(L"Speed", Output | General | NumericOutput);
    add(L"Gear", Output | General | TextOutput);
    add(L"Ambient", Output | Predefined | NumericOutput);
    add(L"Secret", Output | Hidden | General | NumericOutput);
    add(L"EVENT MGR", Output | Hidden | Predefined | Reserved | NumericOutput);
    add(L"Analogue", Raw | Predefined);
    add(L"RPM_raw - CAN", Raw | CanSource);
    add(L"Lost_raw - CAN", Raw | CanSource | Hidden);
    add(L"RPM", Output | General | NumericOutput | CanSource);
    return channels;
}

std::string admittedBy(ChannelFilterFlags filter)
{
    std::string names;
    for (const auto& channel : channelsOfEveryKind()) {
        const kelm::GuardedPtr<Channel> admitted = channel->asKind(filter);
        EXPECT_EQ(admitted.get(), admitted ? channel.get() : nullptr);
        if (admitted)
            names += (names.empty() ? "" : ", ") + channel->name().toUtf8();
    }
    return names;
}

TEST(ChannelFilter, AdmitsByKindVisibilityAndMask)
{
    struct Case
    {
        ChannelFilterFlags filter;
        const char* want;
    } cases[] = {
        // Both kinds: every visible channel.
        {Raw | Output, "Speed, Gear, Ambient, Analogue, RPM_raw - CAN, RPM"},
        // Neither, or Output alone: visible output channels only.
        {ChannelFilterFlags(), "Speed, Gear, Ambient, RPM"},
        {Output, "Speed, Gear, Ambient, RPM"},
        {Raw, "Analogue, RPM_raw - CAN"},
        // The CAN sources and the outputs they feed; without Raw only those outputs.
        {Raw | Output | CanSource, "RPM_raw - CAN, RPM"},
        {CanSource, "RPM"},
        // Hidden channels only with Hidden; reserved ones are hidden.
        {Hidden, "Speed, Gear, Ambient, Secret, EVENT MGR, RPM"},
        {Hidden | Raw | Output | CanSource, "RPM_raw - CAN, Lost_raw - CAN, RPM"},
        {Hidden | Reserved, "EVENT MGR"},
        {Reserved, ""},
        {Raw | Output | NoPredefined, "Speed, Gear, RPM_raw - CAN, RPM"},
        {Raw | Output | GeneralOnly, "Speed, Gear, RPM"},
        // Mask bits ask for any one of them.
        {TextOutput, "Gear"},
        {NumericOutput | TextOutput, "Speed, Gear, Ambient, RPM"},
        {Raw | Output | Predefined, "Ambient, Analogue"},
        // The unnamed steering bits are no mask: they behave as the filter 0.
        {ChannelFilterFlags::fromWord(0xE0), "Speed, Gear, Ambient, RPM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admittedBy(c.filter), c.want) << "filter 0x" << std::hex << c.filter.word();
}

TEST(ChannelFilter, EachRefusalHoldsOnItsOwn)
{
    // A channel that passes every other test, so the one named is what refuses it.
    struct Case
    {
        ChannelFilterFlags filter;
        ChannelFilterFlags kind;
        bool rejected;
    } cases[] = {
        {Output, Output | Hidden, true},
        {Output | Hidden, Output | Hidden, false},
        {Output | NoPredefined, Output | Predefined, true},
        {Output | NoPredefined, Output, false},
        {Output | GeneralOnly, Output, true},
        {Output | GeneralOnly, Output | General, false},
        {Raw, Output, true},
        {Raw, Raw, false},
        {Output, Raw, true},
        {Output | Alarm, Output | ErrorString, true},
        {Output | Alarm | ErrorString, Output | ErrorString, false},
        {Output | TimeBased, Output | TimeBased, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelFilterRejects(c.filter, c.kind), c.rejected)
            << "filter 0x" << std::hex << c.filter.word() << " kind 0x" << c.kind.word();
    }
}

} // namespace
