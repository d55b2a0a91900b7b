// Unified channels over the setup channel fixture: a stand-in for the channel model that adds
// bound channels as the master model would, names them uniquely and counts what it is asked.
#pragma once

#include "channels/setup_unifiedchannel.h"
#include "support/test_setupchannelfixture.h"

#include <memory>
#include <string>

class FixtureChannelOwner : public UnifiedChannelOwner
{
public:
    explicit FixtureChannelOwner(SetupChannelTest& test) : m_test(test) {}

    kelm::String uniqueChannelName(const kelm::String& base, const kelm::String& pattern) const override;
    kelm::GuardedPtr<SetupChannel> addSetupChannel(int kind, const kelm::String& name) override;
    void renameChannel(const kelm::GuardedPtr<Channel>& channel, const kelm::String& newName) override
    {
        renamed = (channel ? channel->name().toUtf8() : std::string("null")) + " -> " + newName.toUtf8();
    }
    void requestReset() override { ++resets; }
    void updateDependents(UnifiedChannel&) override { ++dependentUpdates; }

    // Makes addChannel add nothing, as a setup that refuses the channel.
    bool refuseChannels = false;
    int resets = 0;
    int dependentUpdates = 0;
    std::string renamed;

private:
    SetupChannelTest& m_test;
};

class UnifiedChannelTest : public SetupChannelTest
{
protected:
    friend class FixtureChannelOwner;

    // A unified channel on the channel, reloaded once as the model does after loading.
    UnifiedChannel& unify(SetupChannel& main)
    {
        m_unified.push_back(std::make_unique<UnifiedChannel>(m_owner, main));
        m_unified.back()->refresh();
        return *m_unified.back();
    }

    // Refreshes as the model does after a batch of events: until the channel is clean. A
    // member that was stale marks its owner dirty again while it reloads.
    void settle(UnifiedChannel& unified)
    {
        for (int pass = 0; pass < 3 && unified.isDirty(); ++pass)
            unified.refresh();
        EXPECT_FALSE(unified.isDirty());
    }

    // A gauge whose input 66 shows the channel item.
    kelm::RCPtr<SetupItem> gaugeShowing(const kelm::RCPtr<SetupItem>& channel, const char* name = "Gauge")
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> gauge(setupItem().appendChild(TID_GAUGE).get());
            gauge->setString(VID_NAME, kelm::String::fromUtf8(name));
            gauge->setReference(66, VID_NAME, *channel);
            return gauge;
        });
    }

    // Links the member to the main channel as the setup stores it: the main channel's cross
    // reference (98, 99 or 101) and the member's 100.
    void associate(SetupChannel& main, std::uint16_t referenceId, SetupChannel& member)
    {
        edit([&] {
            main.setXrefReference(referenceId, *member.item());
            member.setXrefReference(100, *main.item());
        });
    }

    SetupChannel* boundChannelOf(const kelm::RCPtr<SetupItem>& item) { return channelOfItem(item).get(); }

    FixtureChannelOwner m_owner{*this};
    // Declared last: destroyed before the bound members the base class keeps.
    std::vector<std::unique_ptr<UnifiedChannel>> m_unified;

public:
    SetupChannel* addBound(int kind, const kelm::String& name)
    {
        const kelm::RCPtr<SetupItemImpl> item = model().addChannel(kind, name);
        return item ? &bind(kelm::RCPtr<SetupItem>(item.get())) : nullptr;
    }
};

inline kelm::String FixtureChannelOwner::uniqueChannelName(const kelm::String& base, const kelm::String& pattern) const
{
    const SetupModel& setup = static_cast<UnifiedChannelTest&>(m_test).model();
    return uniqueChannelNameAmong(base, pattern, [&setup](const kelm::String& name) { return setup.channelNameExists(name); });
}

inline kelm::GuardedPtr<SetupChannel> FixtureChannelOwner::addSetupChannel(int kind, const kelm::String& name)
{
    if (refuseChannels)
        return {};
    return static_cast<UnifiedChannelTest&>(m_test).addBound(kind, name);
}
