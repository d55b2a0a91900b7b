/*
 * Checks that MonitorGauges keeps one monitor gauge on page 0 for a channel, recognises gauges it
 * did not make itself, and removes those whose channel is gone. The tests open a setup through the
 * shared fixture, add channels and gauges, and run their changes inside edit, which hands back the
 * result of the call. They then read the stored values back from the items. A gauge is tied to its
 * channel by reference 66, and the tests set that link by hand where they need an unusual gauge.
 */
#include "events/setup_monitorgauges.h"

#include "events/setup_userevents.h"
#include "events/test_eventsfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <string>

using eventstest::stored;

TEST_F(EventsTest, EnsuringAMonitorGaugeTwiceMakesOne)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> watch = channel(TID_STOPWATCH, L"Watch");
    MonitorGauges gauges(setup());
    const kelm::RCPtr<SetupItem> made = edit([&] { return gauges.ensure(*watch); });
    ASSERT_TRUE(made);
    // Once the channel has its gauge, ensure and add both answer null rather than the existing
    // item. A caller who needs that item has to ask find.
    EXPECT_FALSE(edit([&] { return gauges.ensure(*watch); }));
    EXPECT_FALSE(edit([&] { return gauges.add(*watch); }));
    EXPECT_EQ(count(0, TID_GAUGE), 1);
    EXPECT_EQ(gauges.find(*watch), made);
    EXPECT_TRUE(gauges.has(*watch));
    EXPECT_EQ(stored<std::uint16_t>(*made, VID_GAUGE), MonitorGaugeKind);
    EXPECT_EQ(stored<std::uint8_t>(*made, VID_REL_RATE), 1);
    EXPECT_EQ(stored<bool>(*made, VID_AUTO), true);
    EXPECT_EQ(made->getString(VID_NAME).toUtf8(), "Watch");
    EXPECT_EQ(made->getReference(66), watch);
    // The model's own monitor channel look-up takes it for the channel's.
    setup().addMonitorChannel(watch);
    EXPECT_EQ(count(0, TID_GAUGE), 1);

    // add leaves VID_AUTO out.
    const kelm::RCPtr<SetupItem> fuel = channel(TID_FUEL, L"Fuel \u00e9");
    const kelm::RCPtr<SetupItem> added = edit([&] { return gauges.add(*fuel); });
    ASSERT_TRUE(added);
    EXPECT_FALSE(added->hasValue(VID_AUTO));
    std::string name;
    EXPECT_TRUE(added->getUtf8(VID_NAME, name));
    EXPECT_EQ(name, "Fuel \xc3\xa9");
}

TEST_F(EventsTest, AMonitorGaugeIsFoundWhateverItsKindAndNoneIsMadeForANamelessChannel)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> watch = channel(TID_STOPWATCH, L"Watch");
    // A shown gauge of page 0 that points at the channel is its monitor gauge too.
    const kelm::RCPtr<SetupItem> shown = gauge(0, 3, std::nullopt);
    edit([&] { shown->setReference(66, VID_NAME, *watch); });
    MonitorGauges gauges(setup());
    EXPECT_EQ(gauges.find(*watch), shown);
    EXPECT_FALSE(edit([&] { return gauges.ensure(*watch); }));

    const kelm::RCPtr<SetupItem> nameless = channel(TID_FUEL, L"Nameless");
    edit([&] { nameless->deleteValue(VID_NAME); });
    EXPECT_FALSE(edit([&] { return gauges.ensure(*nameless); }));
    // The one gauge counted is still the shown one: neither the refused channel nor the nameless
    // one left a gauge behind.
    EXPECT_EQ(count(0, TID_GAUGE), 1);

    // The model's own monitor channels are found the same way.
    const kelm::RCPtr<SetupItem> other = channel(TID_FUEL, L"Other");
    setup().addMonitorChannel(other);
    EXPECT_TRUE(gauges.has(*other));
    EXPECT_FALSE(edit([&] { return gauges.ensure(*other); }));
}

TEST_F(EventsTest, DanglingMonitorGaugesGoOnceAndUnsetOnesStay)
{
    open(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> watch = channel(TID_STOPWATCH, L"Watch");
    const kelm::RCPtr<SetupItem> fuel = channel(TID_FUEL, L"Fuel");
    MonitorGauges gauges(setup());
    const kelm::RCPtr<SetupItem> gone = edit([&] { return gauges.ensure(*watch); });
    const kelm::RCPtr<SetupItem> kept = edit([&] { return gauges.ensure(*fuel); });
    // It has the monitor kind but no reference 66, so it points at nothing that could have gone
    // and must survive the clean-up.
    const kelm::RCPtr<SetupItem> unset = gauge(0, MonitorGaugeKind, std::nullopt);
    // An event gauge whose source went is not of kind 10.
    const kelm::RCPtr<SetupItem> event = gauge(0, EventGaugeKind, 100);
    edit([&] { event->setReference(66, VID_NAME, *watch); });
    // Both gone and event now refer to a removed channel, while kept still has fuel. That leaves
    // one dangling gauge of each kind.
    edit([&] { watch->removeFromParent(); });
    setup().flushNodeEvents();

    EXPECT_TRUE(edit([&] { return gauges.removeDangling(MonitorGaugeKind, 66); }));
    EXPECT_FALSE(gone->isAttached());
    EXPECT_TRUE(kept->isAttached());
    EXPECT_TRUE(unset->isAttached());
    EXPECT_TRUE(event->isAttached());
    // False means that nothing was removed. The event gauge still dangles here, but the call looks
    // at the given kind alone.
    EXPECT_FALSE(edit([&] { return gauges.removeDangling(MonitorGaugeKind, 66); }));
    EXPECT_TRUE(edit([&] { return gauges.removeDangling(EventGaugeKind, 66); }));
    EXPECT_FALSE(event->isAttached());
}
