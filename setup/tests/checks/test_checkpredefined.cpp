// The predefined-channel check over setups built in memory: an old odometer setup brought up
// to the predefined chain, a user channel holding a predefined name, a display without an
// odometer or without text messages; and the saved result opened again, which changes nothing.
#include "checks/setup_checkpredefined.h"
#include "checks/test_checksfixture.h"

#include "catalogue/setup_displaytypes.h"
#include "events/setup_userevents.h"

#include "storage_ids.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests change a newly made setup until it resembles an older or damaged one, call
// runLoadChecks() and look the channels up again by name. Most then run the load checks a second
// time and compare the revision, as a repaired setup must not be written to again.
class CheckPredefinedTest : public ChecksTest
{
protected:
    // Finds output channels only and gives null if none has the name, which the tests use as proof
    // that a channel is gone.
    kelm::RCPtr<SetupItem> named(const char* name) { return channels().findLocalUtf8(TID_OUTPUT, VID_NAME, name); }

    // Removes the channels of those names with whatever reads them, as an old setup lacks them.
    void withoutChannels(const std::vector<const char*>& names)
    {
        quietly([&] {
            // Each name is looked up just before its removal, because removing one channel can
            // take later ones in the list along as its readers. A name that is not found is
            // skipped.
            for (const char* name : names)
                if (const kelm::RCPtr<SetupItem> item = named(name))
                    edit([&] { removeChannel(item); });
            return 0;
        });
    }

    // The setup saved and opened again as the designer opens a file.
    void reopen(const std::string& name)
    {
        // The extension comes from the display type of the open setup, so the caller gives the
        // bare file name.
        const std::filesystem::path path = m_dir / (name + "." + setupExtension(setup().displayDefinition().displayTypeId).toUtf8());
        // A failed ASSERT leaves only this helper, not the test that called it; the test would
        // then go on with the setup that is still open.
        ASSERT_TRUE(setup().saveAs(kelm::String(path.wstring())));
        // Items obtained before this call belong to the earlier setup, so callers must look them
        // up again by name.
        open(openSetupModel(kelm::String(path.wstring())));
    }

    // The keypad events of page 0 that target the item: (id number, priority) each.
    std::vector<std::pair<int, int>> resetEvents(const kelm::RCPtr<SetupItem>& target)
    {
        std::vector<std::pair<int, int>> found;
        const kelm::RCPtr<SetupItemImpl> page = setup().page(0);
        // Without a page 0 the loop does not run and the result is empty. The events come in the
        // order of the page's children, which the ElementsAre comparisons rely on.
        for (std::int32_t i = 0; page && i < page->childCount(TID_KEYPAD_EVENT); ++i) {
            const kelm::RCPtr<SetupItem> event = page->childAt(TID_KEYPAD_EVENT, i);
            // Reference 66 holds the event's target; events for other items are passed over.
            if (event->getReference(66) != target)
                continue;
            // Declared inside the loop and set to zero, so that no value of the previous event is
            // carried over to this one.
            std::uint8_t type = 0;
            std::uint8_t key = 0;
            std::uint16_t id = 0;
            std::uint16_t priority = 0;
            event->getValueTP(VID_EVENT_TYPE, type);
            event->getValueTP(VID_KEY_ID, key);
            event->getValueTP(VID_IDNUM, id);
            event->getValueTP(VID_PRIORITY, priority);
            // Only events of type 2 on key 1 count; others that target the same item are left out.
            if (type == 2 && key == 1)
                found.emplace_back(id, priority);
        }
        return found;
    }

    // Holds the files reopen() writes and lasts as long as the test object.
    testsupport::TempDir m_dir;
};

TEST_F(CheckPredefinedTest, AnOldOdometerSetupGetsThePredefinedChainOnceAndKeepsIt)
{
    // The new setup already has the predefined chain, so it is taken out first to give the load
    // checks something to build.
    withoutChannels({"Distance Trip", "Odometer", "Speed Input", "ODOMETER km", "Distance Trip km"});
    // As older setups stored them: outputs whose sensors the upgrade gives them.
    quietly([&] {
        bareOutput("ODOMETER km");
        bareOutput("Distance Trip km");
        return 0;
    });
    // Drops the rows left from building the setup, so that those looked at below come from the
    // load checks.
    checks().clear();
    checks().runLoadChecks();

    const kelm::RCPtr<SetupItem> speed = named("Speed Input");
    const kelm::RCPtr<SetupItem> odometer = named("Odometer");
    const kelm::RCPtr<SetupItem> trip = named("Distance Trip");
    ASSERT_TRUE(speed && odometer && trip);
    EXPECT_EQ(named("ODOMETER km"), nullptr);
    EXPECT_EQ(named("Distance Trip km"), nullptr);
    for (const auto& item : {speed, odometer, trip})
        EXPECT_TRUE(item->hasValue(VID_PREDEFINED)) << nameOf(item);
    // The chain runs through reference 1: the trip reads the odometer, which reads the speed
    // input. Reference 65 is the link of each to its sensor.
    EXPECT_EQ(odometer->getReference(1), speed);
    EXPECT_EQ(trip->getReference(1), odometer);
    ASSERT_NE(odometer->getReference(65), nullptr);
    EXPECT_EQ(odometer->getReference(65)->typeId(), TID_ODOMETER_SSR);
    ASSERT_NE(trip->getReference(65), nullptr);
    EXPECT_EQ(trip->getReference(65)->typeId(), TID_PX11_DISTANCE);
    // Three events are expected, with the ids 0, 1 and 2 and priority 1 each.
    EXPECT_THAT(resetEvents(trip), ElementsAre(std::pair(0, 1), std::pair(1, 1), std::pair(2, 1)));
    // Other checks add rows too, so only those owned by the predefined check are tested for being
    // sticky.
    for (const auto& each : checks().rows())
        if (each->owner == &checks().algorithm<SetupCheckPredefined>())
            EXPECT_EQ(each->sticky, 1) << each->text.toUtf8();

    reopen("old-odometer");
    // Taken after the setup is opened, so that only changes made by the following load checks
    // would show.
    const std::int64_t revision = setup().revision();
    EXPECT_THAT(containing("Setup Upgrade"), IsEmpty());
    EXPECT_EQ(checks().findMessage(SetupCheckSeverity::Info, kelm::String(L"Fixed an issue with the Odometer setup")),
              nullptr);
    checks().runLoadChecks();
    EXPECT_EQ(setup().revision(), revision) << "a second load repairs nothing";
    // Looked up anew, since trip still refers to the item of the setup before it was saved. A
    // second set of events would make this list longer than three.
    EXPECT_THAT(resetEvents(named("Distance Trip")), ElementsAre(std::pair(0, 1), std::pair(1, 1), std::pair(2, 1)));
}

TEST_F(CheckPredefinedTest, AnOdometerOffItsSensorGetsItBackWithOneNotice)
{
    const kelm::RCPtr<SetupItem> odometer = named("Odometer");
    ASSERT_NE(odometer, nullptr);
    // Kept before the link is changed, so that the test can tell the original sensor from a newly
    // made one of the same type.
    const kelm::RCPtr<SetupItem> own = odometer->getReference(65);
    ASSERT_TRUE(own && own->typeId() == TID_ODOMETER_SSR);
    quietly([&] {
        // Points the odometer at a sensor of the wrong type while its own sensor remains in the
        // setup.
        wire(odometer, 65, sensor("Stray", TID_SCALAR));
        return 0;
    });
    checks().clear();
    checks().runLoadChecks();
    EXPECT_EQ(odometer->getReference(65), own) << "the sensor the setup holds, not a second one";
    const SetupCheckItem* notice =
        checks().findMessage(SetupCheckSeverity::Info, kelm::String(L"Fixed an issue with the Odometer setup"));
    ASSERT_NE(notice, nullptr) << ::testing::PrintToString(texts());
    EXPECT_EQ(notice->location.item, odometer);
    // Mended once: the next load repairs nothing.
    const std::int64_t revision = setup().revision();
    // Without this the notice of the first load would still be found below and hide whether the
    // second one repeated it.
    checks().clear();
    checks().runLoadChecks();
    EXPECT_EQ(setup().revision(), revision);
    EXPECT_EQ(checks().findMessage(SetupCheckSeverity::Info, kelm::String(L"Fixed an issue with the Odometer setup")),
              nullptr);
}

TEST_F(CheckPredefinedTest, AUserChannelHoldingAPredefinedNameIsRenamed)
{
    // Frees the name for the user's channel and leaves the predefined one missing, so that the
    // load checks have to create it.
    withoutChannels({"Distance Trip", "Odometer", "Speed Input"});
    const kelm::RCPtr<SetupItem> user = quietly([&] { return channel("Speed Input"); });
    // The mark tells the two channels apart: the user's has none, and the one made by the check
    // must have it.
    ASSERT_FALSE(user->hasValue(VID_PREDEFINED));
    checks().runLoadChecks();

    EXPECT_EQ(nameOf(user), "Speed Input.1");
    const kelm::RCPtr<SetupItem> speed = named("Speed Input");
    ASSERT_NE(speed, nullptr);
    EXPECT_NE(speed, user);
    EXPECT_TRUE(speed->hasValue(VID_PREDEFINED));
    const SetupCheckItem* notice =
        row("Setup Upgrade: 'Speed Input' channel renamed to 'Speed Input.1' to avoid conflict with predefined channel.");
    ASSERT_NE(notice, nullptr);
    // The notice leads to the renamed channel of the user, not to the new one that took over its
    // name.
    EXPECT_EQ(notice->location.item, user);
}

TEST_F(CheckPredefinedTest, APredefinedChainIsLeftAsItIs)
{
    checks().clear();
    const std::int64_t before = setup().revision();
    checks().runLoadChecks();
    // The new setup's chain is complete: its trip events were made with it, or are made now.
    const kelm::RCPtr<SetupItem> trip = named("Distance Trip");
    ASSERT_NE(trip, nullptr);
    EXPECT_THAT(resetEvents(trip), ElementsAre(std::pair(0, 1), std::pair(1, 1), std::pair(2, 1)));
    EXPECT_THAT(containing("Setup Upgrade"), IsEmpty());
    // Taken after the first run, which may still add the trip events; from then on nothing may be
    // written.
    const std::int64_t after = setup().revision();
    checks().runLoadChecks();
    EXPECT_EQ(setup().revision(), after);
    static_cast<void>(before);
}

TEST_F(CheckPredefinedTest, WithoutAnOdometerNoOdometerStepRuns)
{
    // A display type without the odometer capability.
    open(newSetupModel(7));
    ASSERT_FALSE(setup().displayDefinition().hasOdometer);
    quietly([&] {
        // Both names would be acted on in a setup with an odometer, as the tests above show; here
        // they have to stay untouched.
        channel("ODOMETER km");
        return channel("Speed Input");
    });
    checks().runLoadChecks();
    EXPECT_NE(named("ODOMETER km"), nullptr);
    EXPECT_NE(named("Speed Input"), nullptr);
    EXPECT_EQ(named("Odometer"), nullptr);
    // A channel named "Speed Input" does exist here, but the check must not have taken it as its
    // own.
    EXPECT_EQ(checks().algorithm<SetupCheckPredefined>().speedInput(), nullptr);
    EXPECT_EQ(checks().algorithm<SetupCheckPredefined>().odometer(), nullptr);
}

TEST_F(CheckPredefinedTest, WithoutTextMessagesTheSensorAndItsChannelsGo)
{
    // Display type 8 shows no text messages.
    open(newSetupModel(8));
    ASSERT_FALSE(setup().displayDefinition().hasTextMessage);
    const kelm::RCPtr<SetupItem> sensor = quietly([&] {
        // this-> is needed because the variable being initialised is also called sensor and hides
        // the fixture's method inside the lambda.
        const kelm::RCPtr<SetupItem> made = this->sensor("Messages", TID_TXT_MSG_SSR);
        wire(bareOutput("Message A"), 65, made);
        wire(bareOutput("Message B"), 65, made);
        return made;
    });
    checks().clear();
    checks().runLoadChecks();
    // The order matters: the channels that read the sensor are reported first, one row each, and
    // the sensor last.
    EXPECT_THAT(containing("text message"),
                ElementsAre("Removed unsupported text message channel 'Message A'.",
                            "Removed unsupported text message channel 'Message B'.",
                            "Removed unsupported text message sensor."));
    // The pointer keeps the removed item alive, so it can still be asked whether it belongs to a
    // setup.
    EXPECT_FALSE(sensor->isAttached());
    EXPECT_EQ(named("Message A"), nullptr);
    EXPECT_EQ(named("Message B"), nullptr);

    // With the capability the sensor stays.
    open(newSetupModel(9));
    // Nothing reads this sensor, so it stays because of the display's capability and not because a
    // channel uses it.
    const kelm::RCPtr<SetupItem> kept = quietly([&] { return this->sensor("Messages", TID_TXT_MSG_SSR); });
    checks().runLoadChecks();
    EXPECT_TRUE(kept->isAttached());
}
