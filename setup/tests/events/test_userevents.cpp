#include "events/setup_userevents.h"

#include "events/setup_triggerchannels.h"
#include "support/test_channelcompanionfixture.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

namespace {

template <class T>
T storedValue(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value{};
    return item.getValue(vid, &value, sizeof value) ? value : fallback;
}

class UserEvents : public ::testing::Test
{
protected:
    UserEvents() : m_setup(newSetupModel(9)), m_scope(*m_setup, kelm::String(L"edit")) {}

    kelm::RCPtr<SetupItem> newSource(const wchar_t* name)
    {
        const kelm::RCPtr<SetupItem> item = m_setup->setupItem()->insertChild(TID_OUTPUT, -1);
        item->setString(VID_NAME, name);
        return item;
    }

    ScopedChannelCompanion m_companion;
    std::shared_ptr<SetupModel> m_setup;
    kelm::SetupUndoScope m_scope;
};

} // namespace

TEST_F(UserEvents, AKeypadEventIsAddedOnceWithTheNextPriority)
{
    const kelm::RCPtr<SetupItem> page = m_setup->page(0);
    ASSERT_TRUE(page);
    const kelm::RCPtr<SetupItem> first = ensureKeypadEvent(*m_setup, 0, 6, 120, OutputEventClick, nullptr);
    ASSERT_TRUE(first);
    const std::uint16_t priority = storedValue<std::uint16_t>(*first, VID_PRIORITY, 0);
    EXPECT_GE(priority, 1);
    const std::int32_t events = page->childCount(TID_KEYPAD_EVENT);
    EXPECT_EQ(ensureKeypadEvent(*m_setup, 0, 6, 120, OutputEventClick, nullptr), first);
    EXPECT_EQ(page->childCount(TID_KEYPAD_EVENT), events);
    const kelm::RCPtr<SetupItem> other = ensureKeypadEvent(*m_setup, 0, 6, 121, OutputEventClick, nullptr);
    EXPECT_EQ(storedValue<std::uint16_t>(*other, VID_PRIORITY, 0), priority + 1);
    EXPECT_FALSE(ensureKeypadEvent(*m_setup, 999, 6, 120, OutputEventClick, nullptr));
}

TEST_F(UserEvents, AUserEventBindsItsSlotToTheSourceAndGoesAgain)
{
    const kelm::RCPtr<SetupItem> source = newSource(L"Src");
    addUserEvent(*m_setup, *source, 0, 6, 130, 0, 7);
    const kelm::RCPtr<SetupItem> page = m_setup->page(0);
    const kelm::RCPtr<SetupItem> gauge = page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 130);
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->getString(VID_NAME), L"Event: Src");
    EXPECT_EQ(storedValue<std::uint16_t>(*gauge, VID_GAUGE, 0), EventGaugeKind);
    EXPECT_EQ(storedValue<std::uint8_t>(*gauge, VID_REL_RATE, 0), 1);
    EXPECT_EQ(gauge->getReference(1), source);
    const kelm::RCPtr<SetupItem> event = page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 130);
    ASSERT_TRUE(event);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_IDNUM, 0), OutputEventClick);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_PRIORITY, 9), 0);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_COUNT, 0), 7);

    removeUserEvent(*m_setup, 0, 130);
    EXPECT_FALSE(page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 130));
    EXPECT_FALSE(page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 130));
    removeUserEvent(*m_setup, 999, 130);
}

TEST_F(UserEvents, TheTriggerChannelsAreMadeOnceAndBound)
{
    ensureAlarmPageTriggerItems(*m_setup);
    ensureAlarmPageTriggerItems(*m_setup);
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    const kelm::RCPtr<SetupItem> trigger = channels->findLocalUtf16(TID_OUTPUT, VID_NAME, L"Alarm Page Trigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(storedValue<std::uint16_t>(*trigger, VID_OUTPUT_TYPE, 0), 1);
    EXPECT_EQ(trigger->getReference(65)->getString(VID_NAME), L"Alarm Page Math");
    const kelm::RCPtr<SetupItem> event = m_setup->page(0)->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, AlarmPageTriggerKey);
    ASSERT_TRUE(event);
    EXPECT_EQ(storedValue<std::uint16_t>(*event, VID_COUNT, 0), alarmPageNumber(*m_setup));

    const std::int32_t sensors = channels->childCount(TID_ON_CHANGE);
    createTriggerOutput(*m_setup);
    createTriggerOutput(*m_setup);
    createRevertOutput(*m_setup);
    EXPECT_EQ(channels->childCount(TID_ON_CHANGE), sensors + 2);
    const kelm::RCPtr<SetupItem> revert = channels->findLocalUtf16(TID_OUTPUT, VID_NAME, L"On Change Revert Trigger");
    ASSERT_TRUE(revert);
    const kelm::RCPtr<SetupItem> sensor = revert->getReference(65);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(storedValue<std::uint8_t>(*sensor, VID_DIRECTION, 0), 1);
    EXPECT_EQ(storedValue<std::uint16_t>(*sensor, VID_MILLISECS, 0), 1000);
    EXPECT_EQ(onChangeSensor(*m_setup, L"On Change Revert Trigger", 1), sensor);
}

TEST_F(UserEvents, TheEventGaugesOfAChannelGoWithTheKeypadEventsOfTheirKeys)
{
    const kelm::RCPtr<SetupItem> source = newSource(L"Src");
    const kelm::RCPtr<SetupItem> other = newSource(L"Other");
    EXPECT_FALSE(removeEventGauges(*source)) << "none yet";
    addUserEvent(*m_setup, *source, 0, 6, 130, 0, 7);
    addUserEvent(*m_setup, *other, 0, 6, 131, 0, 7);
    const kelm::RCPtr<SetupItem> page = m_setup->page(0);
    // A gauge of another kind that shows the channel is no event gauge.
    const kelm::RCPtr<SetupItem> shown = page->insertChild(TID_GAUGE, -1);
    shown->insertValueT(VID_GAUGE, std::uint16_t{3});
    shown->setReference(66, VID_NAME, *source);

    EXPECT_TRUE(removeEventGauges(*source));
    EXPECT_FALSE(page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 130));
    EXPECT_FALSE(page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 130));
    EXPECT_TRUE(shown->isAttached());
    EXPECT_TRUE(page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 131));
    EXPECT_TRUE(page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 131));
    EXPECT_FALSE(removeEventGauges(*source));
    // A channel that is gone has none.
    source->removeFromParent();
    EXPECT_FALSE(removeEventGauges(*source));
}
