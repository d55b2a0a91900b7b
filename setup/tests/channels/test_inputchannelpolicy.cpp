// The channel-valued property: its text and variant are the channel's name, a name is looked
// up exactly among the channels the filter admits, and anything else means no channel.
#include "channels/setup_inputchannelpolicy.h"

#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_undopropertypolicy.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

// Owner of the input that the tests wrap in a property. The pointer is guarded and does not keep
// the channel alive, so input() reads as null once the channel is destroyed.
class ChannelOwner : public kelm::GuardedObject
{
public:
    kelm::GuardedPtr<Channel> input() const { return m_input; }
    void setInput(const kelm::GuardedPtr<Channel>& channel)
    {
        m_input = channel;
        // Counts calls, including those that bring the same channel again, so a test can tell a
        // set the property held back from one that reached the owner.
        ++sets;
    }
    int sets = 0;

private:
    kelm::GuardedPtr<Channel> m_input;
};

class InputChannelPolicyTest : public SetupChannelTest
{
protected:
    InputChannelPolicyTest()
    {
        useSetup(newSetupModel(DisplayType));
        oilItem = output("Oil");
        waterItem = output("Water");
        canItem = rawSource("Can In");
        // Has to follow the three additions: the tests look names up afterwards, and the channel
        // model takes new items in through its pending changes.
        model().unifiedChannelModel()->applyPendingChanges();
        policy.setup = &model();
        policy.filter = ChannelFilterFlags();
    }
    ~InputChannelPolicyTest() override
    {
        // The model and what is bound to it are taken down here, while this class's members still
        // exist. Left to the base class, they would go after m_companion, since a derived class's
        // members are destroyed before those of its base.
        m_bound.clear();
        m_model->setUndoHandler(nullptr);
        m_model.reset();
    }

    kelm::RCPtr<kelm::Property> propertyOf(ChannelOwner& owner)
    {
        // The property gets the policy wrapped for undo, with the model as the target, and works
        // on the owner through the getter and setter given by address.
        kelm::UndoPropertyPolicy<InputChannelPolicy> undo(policy);
        undo.setUndoTarget(&model());
        return kelm::makePropertyMfn(&owner, &ChannelOwner::input, &ChannelOwner::setInput,
                                     kelm::makePropertyDescription(L"gauge/input", L"Input", L""), undo);
    }
    kelm::GuardedPtr<Channel> found(const wchar_t* name, ChannelFilterFlags filter)
    {
        return model().findChannelByName(kelm::String(name), filter);
    }

    ScopedChannelCompanion m_companion;
    kelm::RCPtr<SetupItem> oilItem, waterItem, canItem;
    InputChannelPolicy policy;
};

TEST_F(InputChannelPolicyTest, ANameFindsTheAdmittedChannelExactlyAndAnythingElseIsNone)
{
    const kelm::GuardedPtr<Channel> oil = found(L"Oil", ChannelFilterFlags());
    ASSERT_TRUE(oil);
    ASSERT_TRUE(policy.parseText(kelm::String(L"Oil")).has_value());
    EXPECT_EQ(policy.parseText(kelm::String(L"Oil"))->get(), oil.get()) << "the channel's part the filter admits";
    EXPECT_EQ(policy.textOf(oil).toUtf8(), "Oil");

    struct Case
    {
        const wchar_t* text;
        ChannelFilterFlags filter;
    };
    const std::array<Case, 5> none{{
        {L"oil", ChannelFilterFlags()},                 // names match case and all
        {L"Oil ", ChannelFilterFlags()},
        {L"", ChannelFilterFlags()},
        {L"Missing", ChannelFilterFlags()},
        {L"Oil", ChannelFilterFlag::Alarm},             // a channel the filter turns away
    }};
    for (const Case& c : none) {
        InputChannelPolicy narrowed = policy;
        narrowed.filter = c.filter;
        // The result has two levels. The optional is filled even for an unknown name, and the
        // pointer inside it is null, so such a text is a valid edit that disconnects the input and
        // not one to be refused.
        const std::optional<InputChannelPolicy::Value> v = narrowed.parseText(kelm::String(c.text));
        ASSERT_TRUE(v.has_value()) << kelm::String(c.text).toUtf8();
        EXPECT_EQ(v->get(), nullptr) << kelm::String(c.text).toUtf8();
    }

    InputChannelPolicy raw = policy;
    raw.filter = ChannelFilterFlag::Raw;
    // The item was added as Can In, but its channel goes by the name Can In - CAN, and that
    // channel name is what parseText is given.
    EXPECT_EQ(raw.parseText(kelm::String(L"Can In - CAN"))->get(), found(L"Can In - CAN", ChannelFilterFlag::Raw).get());

    InputChannelPolicy alone;
    EXPECT_EQ(alone.parseText(kelm::String(L"Oil"))->get(), nullptr) << "no setup, no channel";
    EXPECT_EQ(alone.textOf({}).toUtf8(), "");
}

TEST_F(InputChannelPolicyTest, TheHiddenChannelIsStillFoundByName)
{
    // Setting hiddenChannel does not narrow the lookup: naming that channel still gives it instead
    // of none.
    policy.hiddenChannel = found(L"Oil", ChannelFilterFlags());
    EXPECT_EQ(policy.parseText(kelm::String(L"Oil"))->get(), policy.hiddenChannel.get());
}

TEST_F(InputChannelPolicyTest, TheVariantIsTheNameTextBothWays)
{
    ChannelOwner owner;
    owner.setInput(found(L"Water", ChannelFilterFlags()));
    const kelm::RCPtr<kelm::Property> property = propertyOf(owner);
    const kelm::Variant v = property->toVariant();
    EXPECT_EQ(v.kind(), kelm::VariantKind::String);
    EXPECT_EQ(v.toString().toUtf8(), "Water");
    property->setFromVariant(kelm::Variant(kelm::String(L"Oil")));
    EXPECT_EQ(owner.input().get(), found(L"Oil", ChannelFilterFlags()).get());
    property->setFromVariant(kelm::Variant(kelm::String(L"nothing of that name")));
    EXPECT_EQ(owner.input().get(), nullptr);
}

TEST_F(InputChannelPolicyTest, AnEditIsOneStepAndTheSameChannelOrNoneAgainRecordsNothing)
{
    ChannelOwner owner;
    const kelm::RCPtr<kelm::Property> property = propertyOf(owner);
    EXPECT_EQ(property->valueText().toUtf8(), "");
    // The new value is compared with the current one before the setter runs. The empty text parses
    // to no channel, which the input already has, so the count stays at 0; the second Oil below is
    // held back in the same way.
    property->setValueText(kelm::String(L""));
    EXPECT_EQ(owner.sets, 0) << "already no channel";
    property->setValueText(kelm::String(L"Oil"));
    EXPECT_EQ(owner.sets, 1);
    EXPECT_EQ(property->valueText().toUtf8(), "Oil");
    property->setValueText(kelm::String(L"Oil"));
    EXPECT_EQ(owner.sets, 1) << "the same channel object";

    property->detach();
    property->setValueText(kelm::String(L"Water"));
    EXPECT_EQ(owner.sets, 1) << "a detached property ignores sets";
}

TEST_F(InputChannelPolicyTest, ASelectionIsUniformOnlyOnTheSameChannelAndAGoneChannelCountsAsNone)
{
    ChannelOwner first;
    ChannelOwner second;
    const kelm::RCPtr<kelm::Property> a = propertyOf(first);
    const kelm::RCPtr<kelm::Property> b = propertyOf(second);
    const std::array<kelm::Property*, 2> both{a.get(), b.get()};
    EXPECT_TRUE(a->makeMultiProperty(both)->isValueUniform()) << "none and none";
    first.setInput(found(L"Oil", ChannelFilterFlags()));
    EXPECT_FALSE(a->makeMultiProperty(both)->isValueUniform());
    const kelm::RCPtr<kelm::Property> multi = a->makeMultiProperty(both);
    multi->setValueText(kelm::String(L"Water"));
    EXPECT_EQ(first.input().get(), found(L"Water", ChannelFilterFlags()).get());
    EXPECT_EQ(second.input().get(), first.input().get());
    EXPECT_TRUE(a->hasSameValue(b.get()));

    // A channel that is gone reads as none: no text, and equal to an input without channel.
    kelm::GuardedPtr<Channel> dying;
    {
        // The channel dies at the end of this block while first still points to it. That guarded
        // pointer then reads as null, so both inputs count as none although second was
        // disconnected by a call and first was not.
        auto temporary = std::make_unique<SetupChannel>(oilItem, SetupChannel::Unbound);
        dying = kelm::GuardedPtr<Channel>(temporary.get());
        first.setInput(dying);
    }
    second.setInput({});
    EXPECT_EQ(a->valueText().toUtf8(), "");
    EXPECT_TRUE(a->hasSameValue(b.get()));
}

} // namespace
