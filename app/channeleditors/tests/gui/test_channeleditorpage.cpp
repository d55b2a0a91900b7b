// The page base with a page that records its refreshes: binding, binding the same channel
// again, the sensor item's changes and removal, the removal signal of the bound channel and of
// another one, the services on bound and unbound pages, the page registry, and the logic
// pages' unsharing of a sensor.
#include "pages/channeleditors_channeleditorpage.h"
#include "pages/channeleditors_pageregistry.h"

#include "test_channelcontrolsfixture.h"

#include "sensors/setup_channelkinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Derives from the logic page, so one class serves both the tests of the page base and the test of
// unshareSensor.
class RecordingPage : public LogicEditorPage
{
public:
    using LogicEditorPage::LogicEditorPage;

    void updateControls() override
    {
        ++refreshes;
        // Samples the item at the moment of the refresh, which lets a test tell whether a removed
        // item was dropped before the page refreshed or only after.
        sawSensor = static_cast<bool>(m_sensorItem);
    }

    int refreshes = 0;
    bool sawSensor = false;
};

class ChannelEditorPageTest : public ChannelControlsTest
{
protected:
    ChannelEditorPageTest()
    {
        oil = userChannel("Oil");
        water = userChannel("Water");
        // The page starts unbound, and each test binds it itself, so refreshes counts from 0.
        page = inFrame(new RecordingPage(frame.get()));
    }

    ~ChannelEditorPageTest() override
    {
        // Its owner unbinds a page before it goes.
        page->setChannel(kelm::GuardedPtr<Channel>());
    }

    // The number of connections to the channel's removal signal. Others may be connected too, so
    // tests compare counts and never expect a fixed one.
    static std::size_t removalSlots(Channel& channel) { return channel.removed.implementation()->entryCount(); }

    kelm::GuardedPtr<Channel> channelOf(const kelm::GuardedPtr<UnifiedChannel>& unified)
    {
        return kelm::GuardedPtr<Channel>(unified);
    }

    kelm::GuardedPtr<UnifiedChannel> oil;
    kelm::GuardedPtr<UnifiedChannel> water;
    // Owned by the frame as its child window; the base fixture destroys it together with the
    // frame.
    RecordingPage* page = nullptr;
};

} // namespace

TEST_F(ChannelEditorPageTest, AnUnboundPageAnswersEmptyAndFiltersNumericOutputs)
{
    EXPECT_FALSE(page->channel());
    EXPECT_FALSE(page->sensorItem());
    EXPECT_FALSE(page->updating());
    EXPECT_TRUE(page->channelName().empty());
    EXPECT_TRUE(page->channelSourceName().empty());
    EXPECT_FALSE(page->mainChannel());
    EXPECT_FALSE(page->channelItem());
    EXPECT_FALSE(page->firstSource());
    EXPECT_EQ(page->primaryInputFilter(), ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    // Pins the flag's numeric value, so renumbering the flags fails here.
    EXPECT_EQ(static_cast<unsigned>(ChannelFilterFlag::NumericOutput), 0x400u);
    // A refresh reaches updateControls even without a channel, so pages must cope with being
    // filled while unbound.
    page->refresh();
    EXPECT_EQ(page->refreshes, 1);
}

TEST_F(ChannelEditorPageTest, BindingHoldsTheSensorAndRefreshesOnItsChanges)
{
    // Oil gets a source before it is bound; without one, firstSource() would have nothing to
    // return. The first source has index 1, not 0.
    channels().setPrimarySource(oil, channelOf(water));
    channels().applyPendingChanges();
    page->setChannel(channelOf(oil));
    EXPECT_EQ(page->refreshes, 1);
    ASSERT_TRUE(page->sensorItem());
    EXPECT_EQ(page->sensorItem(), oil->sensorItem());
    EXPECT_EQ(page->channelName(), L"Oil");
    EXPECT_EQ(page->channelSourceName(), oil->sourceDisplayName());
    EXPECT_EQ(page->mainChannel().get(), oil->mainChannel().get());
    EXPECT_EQ(page->channelItem(), oil->mainChannel()->item());
    ASSERT_TRUE(page->firstSource());
    EXPECT_EQ(page->firstSource().get(), oil->source(1).get());

    const int before = page->refreshes;
    edit([&] { page->sensorItem()->insertValueT(VID_MULTIPLIER, 2.5); });
    EXPECT_EQ(page->refreshes, before + 1) << "one value change, one refresh";
}

TEST_F(ChannelEditorPageTest, BindingTheSameChannelAgainRegistersOnceAndRefreshes)
{
    page->setChannel(channelOf(oil));
    // Taken after the first binding, so it already includes the page's own connection. Rebinding
    // must leave it unchanged, and moving to Water must lower it by one.
    const std::size_t slots = removalSlots(*oil);
    page->setChannel(channelOf(oil));
    page->setChannel(channelOf(oil));
    // Three bindings give three refreshes: binding the same channel again still refreshes, it only
    // doesn't connect again.
    EXPECT_EQ(page->refreshes, 3);
    EXPECT_EQ(removalSlots(*oil), slots) << "the removal connection is made once";
    const int before = page->refreshes;
    edit([&] { page->sensorItem()->insertValueT(VID_MULTIPLIER, 4.0); });
    EXPECT_EQ(page->refreshes, before + 1) << "the listener is registered once";

    // Another channel: the first is let go.
    page->setChannel(channelOf(water));
    EXPECT_EQ(removalSlots(*oil), slots - 1);
    const int bound = page->refreshes;
    // Oil's sensor is still alive and changing, but the page no longer listens to it, so the count
    // must stand still.
    edit([&] { oil->sensorItem()->insertValueT(VID_MULTIPLIER, 8.0); });
    EXPECT_EQ(page->refreshes, bound);
}

TEST_F(ChannelEditorPageTest, DeletingTheSensorItemKeepsTheChannelBoundWithoutTheItem)
{
    page->setChannel(channelOf(oil));
    // Holds a reference of its own, so the item stays valid while it is taken out of the setup.
    const kelm::RCPtr<SetupItem> sensor = page->sensorItem();
    ASSERT_TRUE(sensor);
    const int before = page->refreshes;
    edit([&] { sensor->removeFromParent(); });
    // Only an increase is required, since the removal may refresh the page more than once.
    // sawSensor then tells what the last refresh saw.
    EXPECT_GT(page->refreshes, before);
    EXPECT_FALSE(page->sensorItem());
    EXPECT_FALSE(page->sawSensor) << "refreshed after the item was dropped";
    EXPECT_EQ(page->channel().get(), static_cast<Channel*>(oil.get()));
}

TEST_F(ChannelEditorPageTest, TheBoundChannelsRemovalUnbindsAnotherChannelsDoesNot)
{
    page->setChannel(channelOf(oil));
    Channel& other = *water;
    // Calls the handler directly with a channel that isn't bound, to test its own comparison. The
    // real removal of Water below goes through the model instead.
    page->onNodeRemoved(other);
    EXPECT_EQ(page->channel().get(), static_cast<Channel*>(oil.get()));
    const int before = page->refreshes;
    water->remove();
    channels().applyPendingChanges();
    EXPECT_EQ(page->channel().get(), static_cast<Channel*>(oil.get())) << "another channel went";
    EXPECT_EQ(page->refreshes, before);

    oil->remove();
    channels().applyPendingChanges();
    EXPECT_FALSE(page->channel());
    EXPECT_FALSE(page->sensorItem());
    EXPECT_TRUE(page->channelName().empty());
}

TEST_F(ChannelEditorPageTest, UnshareSensorCopiesASharedSensorInOneStepOnly)
{
    page->setChannel(channelOf(oil));
    const kelm::RCPtr<SetupItem> target = page->channelItem();
    const kelm::RCPtr<SetupItem> sensor = page->sensorItem();
    ASSERT_TRUE(target && sensor);
    // Clears the automatic flag first, so that having a single referrer is the only ground left
    // for the refusal below.
    edit([&] { sensor->insertValueT(VID_AUTO, std::uint8_t{0}); });
    m_history.clearUndo();

    // One referrer: nothing.
    EXPECT_FALSE(page->unshareSensor(*target));
    EXPECT_EQ(m_history.undoPosition(), 0u);

    // An automatic sensor: nothing, however many refer to it.
    const kelm::RCPtr<SetupItem> waterItem = water->mainChannel()->item();
    // Water now refers to Oil's sensor as well, which makes two referrers. With VID_AUTO at 1 the
    // sensor must still not be copied.
    edit([&] { waterItem->setReference(SensorReference, VID_NAME, *sensor); });
    edit([&] { sensor->insertValueT(VID_AUTO, std::uint8_t{1}); });
    m_history.clearUndo();
    EXPECT_FALSE(page->unshareSensor(*target));
    EXPECT_EQ(m_history.undoPosition(), 0u);

    edit([&] { sensor->insertValueT(VID_AUTO, std::uint8_t{0}); });
    m_history.clearUndo();
    // Both conditions hold now: two referrers and VID_AUTO 0. The history was cleared just before,
    // so position 1 means the copy and the new reference form a single step.
    ASSERT_TRUE(page->unshareSensor(*target));
    ASSERT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(history().back(), "Unshare channel sensor (Oil)");
    const kelm::RCPtr<SetupItem> copy = target->getReference(SensorReference);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, sensor);
    EXPECT_EQ(copy->typeId(), sensor->typeId());
    EXPECT_EQ(copy->parentGroup(), sensor->parentGroup());
    // The copy is marked automatic although its source has 0. The default of 0 makes a missing
    // value fail the check too.
    EXPECT_EQ(copy->getValueOr(VID_AUTO, std::uint8_t{0}), 1);
    // The copy's name must start with the channel's name, but the next check requires it to differ
    // from the source sensor's name.
    EXPECT_EQ(copy->getString(VID_NAME).rfind(L"Oil", 0), 0u);
    EXPECT_NE(copy->getString(VID_NAME), sensor->getString(VID_NAME));
    EXPECT_EQ(waterItem->getReference(SensorReference), sensor) << "the other sharer keeps the sensor";

    // One undo is enough to point the channel back at the shared sensor.
    m_history.undo();
    EXPECT_EQ(target->getReference(SensorReference), sensor);
}

TEST(ChannelEditorPageRegistry, MakesTheRegisteredPageOfATypeAndNothingElse)
{
    // The registry is shared by the whole test program, so the replaced factory is kept and put
    // back below.
    const ChannelEditorPageFactory before =
        registerChannelEditorPage(ChannelKind::Integrator, [](wxWindow* parent) { return new RecordingPage(parent); });
    EXPECT_TRUE(hasChannelEditorPage(ChannelKind::Integrator));
    EXPECT_FALSE(hasChannelEditorPage(ChannelKind::TimeOfDay));
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, L"pages");
    ChannelEditorPage* made = createChannelEditorPage(ChannelKind::Integrator, frame);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<RecordingPage*>(made), nullptr);
    EXPECT_EQ(made->GetParent(), frame);
    EXPECT_EQ(createChannelEditorPage(ChannelKind::TimeOfDay, frame), nullptr);

    const ChannelEditorPageFactory mine = registerChannelEditorPage(ChannelKind::Integrator, before);
    EXPECT_TRUE(static_cast<bool>(mine));
    // The kind has a page again only if it had one before the test: an empty factory put back
    // counts as none.
    EXPECT_EQ(hasChannelEditorPage(ChannelKind::Integrator), static_cast<bool>(before));
    // Takes the created page with it, as its child window.
    frame->Destroy();
}
