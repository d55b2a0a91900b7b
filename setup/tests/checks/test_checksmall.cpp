// The small checks over setups built in memory: units that disagree, unsupported gauges, user
// events nothing can raise, CAN sources no channel reads (on every port), and the monitor
// gauges of the outputs that need one.
#include "checks/setup_checkmonitor.h"
#include "checks/setup_checkorphaned.h"
#include "checks/setup_setupchecks.h"
#include "checks/test_checksfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "events/setup_monitorgauges.h"
#include "events/setup_userevents.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests put one fault at a time into a setup held in memory, run the check concerned and look
// at the message, the item it points to and what was removed or changed. Faults are built inside
// quietly, so no automatic recheck meets them early. Some tests then edit with the checks on, to
// see what the recheck after an edit reruns and which findings it keeps or drops. Where a check
// repairs the setup, a second run often has to leave the revision unchanged, which shows that the
// repair is complete and does not repeat.
class CheckSmallTest : public ChecksTest
{
protected:
    // The setup hands out its display definition as const. The cast lets a test take away a gauge
    // type or the vector fonts while the setup stays the same.
    DisplayDefinition& display() { return const_cast<DisplayDefinition&>(setup().displayDefinition()); }

    // The monitor gauges of page 0 that refer to the item.
    std::size_t monitorGauges(const kelm::RCPtr<SetupItem>& item)
    {
        std::size_t n = 0;
        const kelm::RCPtr<SetupItemImpl> page = setup().page(0);
        // Without a page 0 the loop does not run and the count is 0.
        for (std::int32_t i = 0; page && i < page->childCount(TID_GAUGE); ++i) {
            const kelm::RCPtr<SetupItem> gauge = page->childAt(TID_GAUGE, i);
            // Set anew for each gauge, so the kind of the one before cannot carry over to a gauge
            // that stores none.
            std::uint16_t kind = 0;
            gauge->getValueTP(VID_GAUGE, kind);
            // Both the kind and the channel reference must match; a gauge of another kind that
            // reads the same item does not count.
            n += kind == MonitorGaugeKind && gauge->getReference(MonitorChannelReference) == item ? 1 : 0;
        }
        return n;
    }

    // A keypad event of the key on the page.
    kelm::RCPtr<SetupItem> keypadEvent(const kelm::RCPtr<SetupItem>& onPage, std::uint8_t key)
    {
        // The event is a child of the page, and its key id is stored as one byte, so keys such as
        // 150 and 151 fit.
        const kelm::RCPtr<SetupItem> event = child(onPage, TID_KEYPAD_EVENT);
        put(event, VID_KEY_ID, key);
        return event;
    }
};

TEST_F(CheckSmallTest, DisplayUnitsOfAnotherQuantityAreReportedUntilTheyAgree)
{
    const kelm::RCPtr<SetupItem> item = quietly([&] {
        const kelm::RCPtr<SetupItem> made = channel("Wheel");
        edit([&] {
            // The sensor gives a distance and the display override asks for a speed. The override
            // also needs its flag set to 1, stored as a value of its own.
            made->setUtf8(VID_UNITS, "distance:km");
            made->setUtf8(VID_UNITS_OVERRIDE, "speed:km/h");
            made->insertValueT<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 1);
        });
        return made;
    });
    checks().runChecks();
    const std::string mismatch = "Display unit type mismatch on channel \"Wheel\".  The display unit quantity \"speed\" "
                                 "does not match the sensor output quantity \"distance\".";
    // A failure prints all the messages, since a changed wording would otherwise look like a check
    // that found nothing.
    ASSERT_EQ(count(mismatch), 1u) << ::testing::PrintToString(texts());
    // At the channel's primary member.
    const kelm::GuardedPtr<SetupChannel> bound = setup().channelOf(item);
    ASSERT_TRUE(bound && bound->primaryChannel());
    EXPECT_EQ(row(mismatch)->location.item, bound->primaryChannel()->item());
    // The next edit's recheck sees the units agree.
    edit([&] { item->setUtf8(VID_UNITS_OVERRIDE, "distance:m"); });
    // The sensor has km and the override now m. That is no mismatch, because the quantity before
    // the colon is compared, not the unit after it.
    EXPECT_EQ(row(mismatch), nullptr);
}

TEST_F(CheckSmallTest, AnEditRunsAgainOnlyTheWholeSetupChecksThatReadWhatItReached)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    // The channel and the gauge are both needed later: one edit will touch the page, another the
    // channel, and each reaches different checks.
    const auto [item, shown] = quietly([&] {
        const kelm::RCPtr<SetupItem> made = channel("Wheel");
        edit([&] {
            made->setUtf8(VID_UNITS, "distance:km");
            made->setUtf8(VID_UNITS_OVERRIDE, "speed:km/h");
            made->insertValueT<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 1);
        });
        return std::pair(made, gauge(onPage, "Shown", 3));
    });
    checks().runChecks();
    const std::string mismatch = "Display unit type mismatch on channel \"Wheel\".  The display unit quantity \"speed\" "
                                 "does not match the sensor output quantity \"distance\".";
    ASSERT_EQ(count(mismatch), 1u) << ::testing::PrintToString(texts());
    // Held by reference, so after each edit below the same name shows the figures of that latest
    // edit.
    const SetupCheckEditStatistics& ran = checks().lastEditStatistics();

    // A gauge's font on page 1: the events read pages; units, CAN and the monitor's outputs
    // are not on it. The units finding stands.
    edit([&] { shown->setUtf16(VID_FONT, L"Font"); });
    // Checks that did not run must leave their old findings in the list, which is why the units
    // message is counted again after this edit.
    EXPECT_TRUE(ran.events);
    EXPECT_FALSE(ran.units);
    EXPECT_FALSE(ran.can);
    EXPECT_FALSE(ran.canTransmit);
    EXPECT_FALSE(ran.monitor);
    EXPECT_EQ(count(mismatch), 1u) << ::testing::PrintToString(texts());

    // The channel's units: everything but the pages' events runs, and the finding goes.
    edit([&] { item->setUtf8(VID_UNITS_OVERRIDE, "distance:m"); });
    // The gauge does not read the edited channel, so nothing on the page is reached and the events
    // need no second look.
    EXPECT_FALSE(ran.events);
    EXPECT_TRUE(ran.units);
    EXPECT_TRUE(ran.can);
    EXPECT_TRUE(ran.canTransmit);
    EXPECT_TRUE(ran.monitor);
    EXPECT_EQ(count(mismatch), 0u);

    // Back to the mismatch, then a cleared list: the next edit runs every check, wherever it
    // reached, so the finding comes back.
    edit([&] { item->setUtf8(VID_UNITS_OVERRIDE, "speed:km/h"); });
    ASSERT_EQ(count(mismatch), 1u);
    // Clearing drops the findings that a partial recheck would rely on. The same kind of font edit
    // that ran the events alone before must now run the other checks too.
    checks().clear();
    edit([&] { shown->setUtf16(VID_FONT, L"Other Font"); });
    EXPECT_TRUE(ran.units);
    EXPECT_TRUE(ran.can);
    EXPECT_TRUE(ran.monitor);
    EXPECT_EQ(count(mismatch), 1u) << ::testing::PrintToString(texts());
}

TEST_F(CheckSmallTest, AnOdometerReadingASourcelessSpeedInputWarnsAtTheSpeedInput)
{
    // Both channels come with the new setup and are found by name. The assertion below stops the
    // test if one is missing.
    const kelm::RCPtr<SetupItem> speed = channels().findLocalUtf8(TID_OUTPUT, VID_NAME, "Speed Input");
    const kelm::RCPtr<SetupItem> odometer = channels().findLocalUtf8(TID_OUTPUT, VID_NAME, "Odometer");
    ASSERT_TRUE(speed && odometer);
    quietly([&] {
        edit([&] {
            // The speed input loses its own source and then becomes the source of the odometer, so
            // the odometer has an input that itself reads nothing.
            speed->removeReference(1);
            // The units are a distance as well, yet the message expected is the one about the
            // missing input, and it is a warning.
            speed->setUtf8(VID_UNITS, "distance:km");
            odometer->setReference(1, VID_NAME, *speed);
        });
        return 0;
    });
    checks().runChecks();
    const std::vector<std::string> found = containing("Odometer input");
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(texts());
    EXPECT_NE(found.front().find("does not have an input"), std::string::npos);
    EXPECT_EQ(row(found.front())->severity, SetupCheckSeverity::Warning);
    // The finding points to the speed input, where the source is missing, although its text speaks
    // of the odometer.
    EXPECT_EQ(row(found.front())->location.item, speed);
}

TEST_F(CheckSmallTest, AGaugeTypeTheDisplayLacksIsReportedOnce)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    quietly([&] {
        // Type 9999 is not among the supported types, while 3 is, so at first just "Old" is
        // reported.
        gauge(onPage, "Old", 9999);
        gauge(onPage, "Fine", 3);
        return 0;
    });
    checks().runGaugesCheck();
    EXPECT_THAT(containing("Unsupported Gauge"),
                ElementsAre("Unsupported Gauge: Gauge 'Old' is not supported by the current display type."));
    // Not listed any more: every gauge of the type is reported.
    display().supportedGaugeTypeSet.erase(3);
    checks().runGaugesCheck();
    // Two messages, not three: the second run reports "Old" and "Fine" and does not leave the
    // first run's message about "Old" beside them.
    EXPECT_EQ(containing("Unsupported Gauge").size(), 2u);
}

TEST_F(CheckSmallTest, AnUnsupportedGroupIsReportedAndItsSupportedMembersStillRunTheirChecks)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    // A member without an input: its own check reports it.
    quietly([&] {
        gauge(onPage, "Member", 3);
        return 0;
    });
    const std::shared_ptr<ScreenPage> screenPage = screenOf(setup())->screenPage(1);
    ASSERT_TRUE(screenPage && screenPage->gaugeModel());
    GaugeModel& gauges = *screenPage->gaugeModel();
    std::shared_ptr<Gauge> member;
    // The gauge model holds its own objects for the items, so the new gauge is searched by name
    // among the children of the root.
    for (int i = 0; i < gauges.root().childCount(); ++i)
        if (gauges.root().childAt(i)->name() == kelm::String(L"Member"))
            member = gauges.root().childAt(i);
    ASSERT_NE(member, nullptr);
    const std::shared_ptr<GaugeGroup> group = quietly([&] { return edit([&] { return gauges.group({member}); }); });
    ASSERT_NE(group, nullptr);
    // The group's own type is withdrawn, while type 3 of its member stays supported. This
    // separates a check of the group from a check of what is inside it.
    display().supportedGaugeTypeSet.erase(group->typeCode());
    checks().runGaugesCheck();
    EXPECT_EQ(count("Unsupported Gauge: Gauge '" + group->name().toUtf8() + "' is not supported by the current display type."), 1u)
        << ::testing::PrintToString(texts());
    // One message in all means the member is not called unsupported along with its group.
    EXPECT_THAT(containing("Unsupported Gauge"), ::testing::SizeIs(1));
    // The missing input shows that the check went on into the unsupported group and ran the
    // member's own check.
    EXPECT_THAT(containing("Member: Missing input"), ::testing::SizeIs(1)) << ::testing::PrintToString(texts());
}

TEST_F(CheckSmallTest, SpeedInputsReadingWhatIsNoSpeedAreErrorsAtTheReader)
{
    const kelm::RCPtr<SetupItem> distance = quietly([&] {
        const kelm::RCPtr<SetupItem> made = channel("Wheel Distance");
        edit([&] { made->setUtf8(VID_UNITS, "distance:km"); });
        return made;
    });
    struct Case
    {
        const char* reader;
        // The beginning of the message. It stops before the closing quote, so it matches whatever
        // follows the channel name.
        const char* message;
    };
    const Case cases[] = {
        {"Speed Input", "Speed Input source 'Wheel Distance"},
        {"Odometer", "Odometer input 'Wheel Distance"},
        {"_LTM_DATA_COLLATOR_", "Lap timing input 'Wheel Distance"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.reader);
        kelm::RCPtr<SetupItem> reader = channels().findLocalUtf8(TID_OUTPUT, VID_NAME, each.reader);
        // A reader that the new setup does not bring is made here and marked predefined, so that
        // its name is taken for that of a built-in channel.
        if (!reader)
            reader = quietly([&] {
                const kelm::RCPtr<SetupItem> made = channel(each.reader);
                put(made, VID_PREDEFINED, std::uint8_t{1});
                return made;
            });
        quietly([&] {
            // Input 1 of the reader is pointed at the distance channel, in place of a source it
            // may already have.
            wire(reader, 1, distance);
            return 0;
        });
        checks().runChecks();
        const std::vector<std::string> found = containing(each.message);
        ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(texts());
        EXPECT_NE(found.front().find("does not have units of speed"), std::string::npos) << found.front();
        EXPECT_EQ(row(found.front())->severity, SetupCheckSeverity::Error);
        // The error is placed at the reader, not at the distance channel, which has nothing wrong
        // with it.
        EXPECT_EQ(row(found.front())->location.item, reader);
        // Without the source there is nothing to say.
        quietly([&] { return edit([&] { return reader->removeReference(1); }); });
        checks().runChecks();
        EXPECT_THAT(containing(each.message), IsEmpty());
    }
}

TEST_F(CheckSmallTest, MonitorAndEventGaugesWhoseChannelWentLoseTheirReferences)
{
    struct Case
    {
        std::uint16_t kind;
        // The two kinds keep their channel under different reference ids, so the id belongs to the
        // case.
        std::uint16_t reference;
        const char* message;
    };
    const Case cases[] = {
        {MonitorGaugeKind, MonitorChannelReference, "Removed dangling references from monitor gauge(s)."},
        {EventGaugeKind, 1, "Removed dangling references from event gauge(s)."},
    };
    const kelm::RCPtr<SetupItem> all(setup().page(0).get());
    for (const Case& each : cases) {
        SCOPED_TRACE(each.message);
        // Both gauges are wired alike and just one loses its channel, so the test also shows that
        // a sound gauge is left alone.
        const auto [dangling, kept] = quietly([&] {
            const kelm::RCPtr<SetupItem> gone = channel("Gone");
            const kelm::RCPtr<SetupItem> stays = channel("Stays");
            const kelm::RCPtr<SetupItem> first = gauge(all, "Dangling", each.kind);
            const kelm::RCPtr<SetupItem> second = gauge(all, "Kept", each.kind);
            wire(first, each.reference, gone);
            wire(second, each.reference, stays);
            // The checks are off, so the gauge outlives its channel and keeps a reference that
            // leads nowhere.
            edit([&] { removeChannel(gone); });
            return std::pair(first, second);
        });
        // Old messages are cleared, so the count below belongs to this run.
        checks().clear();
        checks().runMonitorCheck();
        // The message speaks of references, but the gauge itself is removed from the page.
        EXPECT_FALSE(dangling->isAttached());
        EXPECT_TRUE(kept->isAttached());
        EXPECT_EQ(count(each.message), 1u) << ::testing::PrintToString(texts());
        // Nothing dangles any more.
        const std::int64_t revision = setup().revision();
        checks().clear();
        checks().runMonitorCheck();
        EXPECT_EQ(count(each.message), 0u);
        EXPECT_EQ(setup().revision(), revision);
        // The channel is found through the gauge's reference, so it has to go before the gauge
        // does. Afterwards page 0 has nothing left of this case for the next one.
        quietly([&] { return edit([&] { removeChannel(kept->getReference(each.reference)); kept->removeFromParent(); return 0; }); });
    }
}

TEST_F(CheckSmallTest, UserEventsNothingCanRaiseAreRemoved)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    const auto [raised, orphan, display] = quietly([&] {
        const kelm::RCPtr<SetupItem> all(setup().page(0).get());
        // A gauge of kind 16 on page 0 that carries key 150 is what can raise the event of that
        // key.
        const kelm::RCPtr<SetupItem> carrier = gauge(all, "Carrier", 16);
        put(carrier, VID_KEY_ID, std::uint8_t{150});
        // Three events on page 1: key 150 has its carrier, key 151 has none, and key 5 is a
        // display key that needs none. The name display hides the fixture's display() within this
        // test.
        return std::tuple(keypadEvent(onPage, 150), keypadEvent(onPage, 151), keypadEvent(onPage, 5));
    });
    checks().runChecks();
    EXPECT_TRUE(raised->isAttached());
    EXPECT_FALSE(orphan->isAttached());
    EXPECT_TRUE(display->isAttached()) << "a display key is no user key";
    // The notice names the screen, not the event, and appears once.
    EXPECT_EQ(count("Removed invalid event triggers on Screen 1"), 1u) << ::testing::PrintToString(texts());
}

TEST_F(CheckSmallTest, UnreferencedCanSourcesGoOnEveryPort)
{
    // Three CAN ports, each with a source no channel reads; the first also has one a channel
    // reads and one only another source reads.
    const auto sources = quietly([&] {
        const kelm::RCPtr<SetupItem> root(setup().rootItem().get());
        // External equipment is added until there are three ports, however many the new setup
        // starts with.
        while (root->childCount(EQUIP_EXTERNAL) < 3)
            child(root, EQUIP_EXTERNAL);
        std::vector<kelm::RCPtr<SetupItem>> made;
        for (std::int32_t port = 0; port < 3; ++port) {
            const kelm::RCPtr<SetupItem> equipment = root->childAt(EQUIP_EXTERNAL, port);
            const kelm::RCPtr<SetupItem> source = child(equipment, TID_SOURCE);
            edit([&] { source->setUtf8(VID_NAME, ("Unread " + std::to_string(port + 1)).c_str()); });
            made.push_back(source);
        }
        const kelm::RCPtr<SetupItem> first = root->childAt(EQUIP_EXTERNAL, 0);
        const kelm::RCPtr<SetupItem> read = child(first, TID_SOURCE);
        edit([&] { read->setUtf8(VID_NAME, "Read"); });
        // Being read by a channel is what keeps a source.
        wire(channel("Reader"), 1, read);
        const kelm::RCPtr<SetupItem> chained = child(first, TID_SOURCE);
        edit([&] { chained->setUtf8(VID_NAME, "Chained"); });
        // "Chained" is read by "Unread 1", which no channel reads and which goes itself.
        wire(made.front(), 1, chained);
        // The order fixes the indices used below: 0 to 2 are the unread sources of the ports, 3 is
        // "Read" and 4 is "Chained".
        made.push_back(read);
        made.push_back(chained);
        return made;
    });
    checks().runOrphanedCheck();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sources[static_cast<std::size_t>(i)]->isAttached()) << i;
    EXPECT_TRUE(sources[3]->isAttached());
    // A reader that is removed does not count, so the chain goes as a whole within one run of the
    // check.
    EXPECT_FALSE(sources[4]->isAttached());
    EXPECT_EQ(count("Unreferenced CAN source 'Unread 3' removed"), 1u);
    EXPECT_EQ(count("Unreferenced CAN source 'Chained' removed"), 1u);
}

TEST_F(CheckSmallTest, AMaximumChannelGetsOneMonitorGauge)
{
    // A gauge of a channel gone: its reference dangles.
    quietly([&] {
        const kelm::RCPtr<SetupItem> gone = channel("Gone", TID_MIN);
        // A direct call runs the check even while the automatic ones are off. It gives "Gone" its
        // monitor gauge, which then loses its channel.
        checks().runMonitorCheck();
        edit([&] { removeChannel(gone); });
        return 0;
    });
    const kelm::RCPtr<SetupItem> peak = quietly([&] { return channel("Peak", TID_MAX); });
    const kelm::RCPtr<SetupItem> plain = quietly([&] { return channel("Plain"); });
    // Drops the messages about "Gone", so that those counted below come from the next run.
    checks().clear();
    checks().runMonitorCheck();
    // The gauge left over from "Gone" must not be taken for the one "Peak" needs.
    EXPECT_EQ(monitorGauges(peak), 1u);
    // A plain scalar channel needs no monitor gauge, so the check must not give one to every
    // output.
    EXPECT_EQ(monitorGauges(plain), 0u);
    EXPECT_EQ(count("Added missing monitor gauge for \"Peak\"."), 1u);
    const std::int64_t revision = setup().revision();
    checks().clear();
    checks().runMonitorCheck();
    EXPECT_EQ(setup().revision(), revision);
    // The list was cleared before the second run, so an empty list means that run had nothing to
    // report.
    EXPECT_THAT(texts(), IsEmpty());
}

TEST_F(CheckSmallTest, ARateOnAChannelThatCannotBeLoggedIsCleared)
{
    // An analogue input above the loggable numbers, without a log index, carrying a rate.
    const kelm::RCPtr<SetupItem> input = quietly([&] {
        const kelm::RCPtr<SetupItem> made = child(kelm::RCPtr<SetupItem>(&channels()), TID_A2D);
        edit([&] {
            made->setUtf8(VID_NAME, "AN 300");
            made->insertValueT<std::uint16_t>(VID_IDNUM, 300);
            made->insertValueT<std::uint8_t>(VID_ABS_RATE, 5);
        });
        // The message names the channel that reads the input, so the input needs a reader for the
        // expected text to come about.
        wire(channel("Pressure"), 1, made);
        return made;
    });
    checks().runLoadChecks();
    // The rate is taken from the input item, which stores it, although the message names the
    // channel "Pressure".
    EXPECT_FALSE(input->hasValue(VID_ABS_RATE));
    EXPECT_EQ(count("Fixed: Channel 'Pressure' was configured for logging but it can't be logged."), 1u)
        << ::testing::PrintToString(texts());
    const std::int64_t revision = setup().revision();
    checks().runLoadChecks();
    // A second run finds no rate to clear and leaves the setup untouched.
    EXPECT_EQ(setup().revision(), revision);
}

TEST_F(CheckSmallTest, AChannelShownInBothFontKindsWithForeignTextsIsReported)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    const kelm::RCPtr<SetupItem> shown = quietly([&] {
        // A text channel: what bitmap fonts show as code page bytes.
        const kelm::RCPtr<SetupItem> made = bareOutput("Temp\xC2\xB0");
        wire(made, 65, sensor("Temp text", TID_FUNCTION_STRING));
        const kelm::RCPtr<SetupItem> bitmap = gauge(onPage, "Bitmap", 3);
        const kelm::RCPtr<SetupItem> vector = gauge(onPage, "Vector", 3);
        edit([&] {
            // Both gauges use the same font name. The anti-aliased flag on the second is what
            // makes it a vector gauge.
            bitmap->setUtf16(VID_FONT, L"Font");
            vector->setUtf16(VID_FONT, L"Font");
            vector->insertValueT<std::uint8_t>(VID_ANTI_ALIASED_FONT, 1);
        });
        // Both gauges show the same channel through reference 66; the conflict lies in one text
        // being needed in both forms.
        wire(bitmap, 66, made);
        wire(vector, 66, made);
        return made;
    });
    // A precondition: on a display without vector fonts the check would find nothing, whatever the
    // gauges hold.
    ASSERT_TRUE(setup().displayDefinition().may_support_vector_fonts);
    checks().runGaugesCheck();
    const std::vector<std::string> found = containing("Charset Conflict");
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(texts());
    EXPECT_NE(found.front().find("Temp\xC2\xB0"), std::string::npos);
    // The finding points to the channel whose text is shown, since neither gauge is wrong by
    // itself.
    EXPECT_EQ(row(found.front())->location.item, shown);

    // A display that draws no vector fonts has no such conflict.
    display().may_support_vector_fonts = false;
    checks().runGaugesCheck();
    EXPECT_THAT(containing("Charset Conflict"), IsEmpty());
}

TEST_F(CheckSmallTest, ACharsetConflictGoesWithTheEditThatEndsItAndStaysThroughOthers)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    // Declared outside, because the building lambda fills them and the edits further down change
    // each of them.
    kelm::RCPtr<SetupItem> vector;
    kelm::RCPtr<SetupItem> shown;
    kelm::RCPtr<SetupItem> unrelated;
    quietly([&] {
        shown = bareOutput("Temp\xC2\xB0");
        wire(shown, 65, sensor("Temp text", TID_FUNCTION_STRING));
        unrelated = bareOutput("Unrelated");
        const kelm::RCPtr<SetupItem> bitmap = gauge(onPage, "Bitmap", 3);
        vector = gauge(onPage, "Vector", 3);
        edit([&] {
            bitmap->setUtf16(VID_FONT, L"Font");
            vector->setUtf16(VID_FONT, L"Font");
            vector->insertValueT<std::uint8_t>(VID_ANTI_ALIASED_FONT, 1);
        });
        wire(bitmap, 66, shown);
        wire(vector, 66, shown);
    });
    // Whole passes first: the recheck after an edit builds on them.
    checks().runChecks();
    checks().runGaugesCheck();
    ASSERT_EQ(containing("Charset Conflict").size(), 1u) << ::testing::PrintToString(texts());

    // An edit the scan does not read keeps the finding.
    edit([&] { unrelated->setUtf16(VID_NAME, L"Still unrelated"); });
    // Renaming a channel that neither gauge shows is outside what the scan reads. The scan is
    // skipped, and its earlier finding has to stay in the list.
    EXPECT_FALSE(checks().lastEditStatistics().charset);
    EXPECT_EQ(containing("Charset Conflict").size(), 1u) << ::testing::PrintToString(texts());
    // The vector gauge turning bitmap ends the conflict, and the recheck after the edit says so.
    edit([&] { vector->deleteValue(VID_ANTI_ALIASED_FONT); });
    // The flag of a gauge that took part in the conflict is something the scan reads, so this edit
    // makes it run again.
    EXPECT_TRUE(checks().lastEditStatistics().charset);
    EXPECT_THAT(containing("Charset Conflict"), IsEmpty());
    // And back: the recheck finds it again.
    edit([&] { vector->insertValueT<std::uint8_t>(VID_ANTI_ALIASED_FONT, 1); });
    EXPECT_EQ(containing("Charset Conflict").size(), 1u) << ::testing::PrintToString(texts());
    // The shown channel's texts turning plain ASCII ends it too.
    edit([&] { shown->setUtf16(VID_NAME, L"Temp"); });
    // Both gauges still differ in font kind here, so the finding can go only because the channel's
    // name no longer holds the degree sign.
    EXPECT_THAT(containing("Charset Conflict"), IsEmpty()) << ::testing::PrintToString(texts());
}
