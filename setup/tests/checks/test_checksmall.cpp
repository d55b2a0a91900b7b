// The small checks over setups built in memory: units that disagree, unsupported gauges, user
// events nothing can raise, CAN sources no channel reads (on every port), and the monitor
// gauges of the outputs that need one.
#include "checks/setup_checkmonitor.h"
#include "checks/setup_checkorphaned.h"
#include "checks/test_checksfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "events/setup_monitorgauges.h"

#include "storage_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CheckSmallTest : public ChecksTest
{
protected:
    DisplayDefinition& display() { return const_cast<DisplayDefinition&>(setup().displayDefinition()); }

    // The monitor gauges of page 0 that refer to the item.
    std::size_t monitorGauges(const kelm::RCPtr<SetupItem>& item)
    {
        std::size_t n = 0;
        const kelm::RCPtr<SetupItemImpl> page = setup().page(0);
        for (std::int32_t i = 0; page && i < page->childCount(TID_GAUGE); ++i) {
            const kelm::RCPtr<SetupItem> gauge = page->childAt(TID_GAUGE, i);
            std::uint16_t kind = 0;
            gauge->getValueTP(VID_GAUGE, kind);
            n += kind == MonitorGaugeKind && gauge->getReference(MonitorChannelReference) == item ? 1 : 0;
        }
        return n;
    }

    // A keypad event of the key on the page.
    kelm::RCPtr<SetupItem> keypadEvent(const kelm::RCPtr<SetupItem>& onPage, std::uint8_t key)
    {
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
            made->setUtf8(VID_UNITS, "distance:km");
            made->setUtf8(VID_UNITS_OVERRIDE, "speed:km/h");
            made->insertValueT<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 1);
        });
        return made;
    });
    checks().runChecks();
    const std::string mismatch = "Display unit type mismatch on channel \"Wheel\".  The display unit quantity \"speed\" "
                                 "does not match the sensor output quantity \"distance\".";
    ASSERT_EQ(count(mismatch), 1u) << ::testing::PrintToString(texts());
    // At the channel's primary member.
    const kelm::GuardedPtr<SetupChannel> bound = setup().channelOf(item);
    ASSERT_TRUE(bound && bound->primaryChannel());
    EXPECT_EQ(row(mismatch)->location.item, bound->primaryChannel()->item());
    // The next edit's recheck sees the units agree.
    edit([&] { item->setUtf8(VID_UNITS_OVERRIDE, "distance:m"); });
    EXPECT_EQ(row(mismatch), nullptr);
}

TEST_F(CheckSmallTest, AnOdometerReadingASourcelessSpeedInputWarnsAtTheSpeedInput)
{
    const kelm::RCPtr<SetupItem> speed = channels().findLocalUtf8(TID_OUTPUT, VID_NAME, "Speed Input");
    const kelm::RCPtr<SetupItem> odometer = channels().findLocalUtf8(TID_OUTPUT, VID_NAME, "Odometer");
    ASSERT_TRUE(speed && odometer);
    quietly([&] {
        edit([&] {
            speed->removeReference(1);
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
    EXPECT_EQ(row(found.front())->location.item, speed);
}

TEST_F(CheckSmallTest, AGaugeTypeTheDisplayLacksIsReportedOnce)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    quietly([&] {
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
    EXPECT_EQ(containing("Unsupported Gauge").size(), 2u);
}

TEST_F(CheckSmallTest, UserEventsNothingCanRaiseAreRemoved)
{
    const kelm::RCPtr<SetupItem> onPage = page();
    const auto [raised, orphan, display] = quietly([&] {
        const kelm::RCPtr<SetupItem> all(setup().page(0).get());
        const kelm::RCPtr<SetupItem> carrier = gauge(all, "Carrier", 16);
        put(carrier, VID_KEY_ID, std::uint8_t{150});
        return std::tuple(keypadEvent(onPage, 150), keypadEvent(onPage, 151), keypadEvent(onPage, 5));
    });
    checks().runChecks();
    EXPECT_TRUE(raised->isAttached());
    EXPECT_FALSE(orphan->isAttached());
    EXPECT_TRUE(display->isAttached()) << "a display key is no user key";
    EXPECT_EQ(count("Removed invalid event triggers on Screen 1"), 1u) << ::testing::PrintToString(texts());
}

TEST_F(CheckSmallTest, UnreferencedCanSourcesGoOnEveryPort)
{
    // Three CAN ports, each with a source no channel reads; the first also has one a channel
    // reads and one only another source reads.
    const auto sources = quietly([&] {
        const kelm::RCPtr<SetupItem> root(setup().rootItem().get());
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
        wire(channel("Reader"), 1, read);
        const kelm::RCPtr<SetupItem> chained = child(first, TID_SOURCE);
        edit([&] { chained->setUtf8(VID_NAME, "Chained"); });
        wire(made.front(), 1, chained);
        made.push_back(read);
        made.push_back(chained);
        return made;
    });
    checks().runOrphanedCheck();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sources[static_cast<std::size_t>(i)]->isAttached()) << i;
    EXPECT_TRUE(sources[3]->isAttached());
    EXPECT_FALSE(sources[4]->isAttached());
    EXPECT_EQ(count("Unreferenced CAN source 'Unread 3' removed"), 1u);
    EXPECT_EQ(count("Unreferenced CAN source 'Chained' removed"), 1u);
}

TEST_F(CheckSmallTest, AMaximumChannelGetsOneMonitorGauge)
{
    // A gauge of a channel gone: its reference dangles.
    quietly([&] {
        const kelm::RCPtr<SetupItem> gone = channel("Gone", TID_MIN);
        checks().runMonitorCheck();
        edit([&] { removeChannel(gone); });
        return 0;
    });
    const kelm::RCPtr<SetupItem> peak = quietly([&] { return channel("Peak", TID_MAX); });
    const kelm::RCPtr<SetupItem> plain = quietly([&] { return channel("Plain"); });
    checks().clear();
    checks().runMonitorCheck();
    EXPECT_EQ(monitorGauges(peak), 1u);
    EXPECT_EQ(monitorGauges(plain), 0u);
    EXPECT_EQ(count("Added missing monitor gauge for \"Peak\"."), 1u);
    const std::int64_t revision = setup().revision();
    checks().clear();
    checks().runMonitorCheck();
    EXPECT_EQ(setup().revision(), revision);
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
        wire(channel("Pressure"), 1, made);
        return made;
    });
    checks().runLoadChecks();
    EXPECT_FALSE(input->hasValue(VID_ABS_RATE));
    EXPECT_EQ(count("Fixed: Channel 'Pressure' was configured for logging but it can't be logged."), 1u)
        << ::testing::PrintToString(texts());
    const std::int64_t revision = setup().revision();
    checks().runLoadChecks();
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
            bitmap->setUtf16(VID_FONT, L"Font");
            vector->setUtf16(VID_FONT, L"Font");
            vector->insertValueT<std::uint8_t>(VID_ANTI_ALIASED_FONT, 1);
        });
        wire(bitmap, 66, made);
        wire(vector, 66, made);
        return made;
    });
    ASSERT_TRUE(setup().displayDefinition().may_support_vector_fonts);
    checks().runGaugesCheck();
    const std::vector<std::string> found = containing("Charset Conflict");
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(texts());
    EXPECT_NE(found.front().find("Temp\xC2\xB0"), std::string::npos);
    EXPECT_EQ(row(found.front())->location.item, shown);

    // A display that draws no vector fonts has no such conflict.
    display().may_support_vector_fonts = false;
    checks().runGaugesCheck();
    EXPECT_THAT(containing("Charset Conflict"), IsEmpty());
}

TEST_F(CheckSmallTest, ACharsetConflictGoesWithTheEditThatEndsItAndStaysThroughOthers)
{
    const kelm::RCPtr<SetupItem> onPage = page();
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
    checks().runGaugesCheck();
    ASSERT_EQ(containing("Charset Conflict").size(), 1u) << ::testing::PrintToString(texts());

    // An edit the scan does not read keeps the finding.
    edit([&] { unrelated->setUtf16(VID_NAME, L"Still unrelated"); });
    EXPECT_EQ(containing("Charset Conflict").size(), 1u) << ::testing::PrintToString(texts());
    // The vector gauge turning bitmap ends the conflict, and the recheck after the edit says so.
    edit([&] { vector->deleteValue(VID_ANTI_ALIASED_FONT); });
    EXPECT_THAT(containing("Charset Conflict"), IsEmpty());
    // And back: the recheck finds it again.
    edit([&] { vector->insertValueT<std::uint8_t>(VID_ANTI_ALIASED_FONT, 1); });
    EXPECT_EQ(containing("Charset Conflict").size(), 1u) << ::testing::PrintToString(texts());
    // The shown channel's texts turning plain ASCII ends it too.
    edit([&] { shown->setUtf16(VID_NAME, L"Temp"); });
    EXPECT_THAT(containing("Charset Conflict"), IsEmpty()) << ::testing::PrintToString(texts());
}
