// Reducing a setup to one screen page: the pages, channels, sensors, sources and bitmaps that
// stay and go, the retyped setup item, and the type-id change of a single item it rests on.
#include "channels/setup_unifiedchannel.h"
#include "leds/setup_ledsetup.h"
#include "sensors/setup_sensorkinds.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using testsupport::thrownMessage;

namespace {

// The gauges hold their channel and their bitmap under separate reference ids, so one gauge can
// have both, as the one on page 3 does in the first test.
constexpr std::uint16_t InputReference = 66;
constexpr std::uint16_t BitmapReference = 70;

// Holds one setup model at a time, which a test or derived fixture can replace through useSetup.
// The helpers that list pages and names read the setup anew on each call, so their results
// describe it as it stands at that moment, before or after a reduction.
class ReduceToScreenPageTest : public SetupChannelTest
{
protected:
    // Members are initialised before this body runs, so the channel companion is already in place
    // when the model is made.
    ReduceToScreenPageTest() { useSetup(newSetupModel(DisplayType)); }

    ~ReduceToScreenPageTest() override
    {
        // The setup goes before the companion factories are restored.
        m_bound.clear();
        // m_model belongs to the base class, whose members are destroyed after those of this
        // class. Without the explicit reset the model would outlive m_companion.
        m_model->setUndoHandler(nullptr);
        m_model.reset();
    }

    // A gauge on the page that shows the channel.
    kelm::RCPtr<SetupItem> showOnPage(int number, const kelm::RCPtr<SetupItem>& channel)
    {
        // The page must exist, since the result of page() is used at once. The gauge's reference
        // is what makes the channel count as shown when its page is the one kept.
        return edit([&] {
            const kelm::RCPtr<SetupItemImpl> gauge = model().page(number)->appendChild(TID_GAUGE);
            gauge->setAttributeReference(InputReference, channel.get());
            return kelm::RCPtr<SetupItem>(gauge.get());
        });
    }

    // Nothing refers to the new bitmap yet. It outlasts a reduction only if the caller then lets a
    // gauge on a kept page refer to it.
    kelm::RCPtr<SetupItem> bitmap(const char* name)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> made(setupItem().appendChild(TID_BITMAP).get());
            made->setString(VID_NAME, kelm::String::fromUtf8(name));
            return made;
        });
    }

    kelm::RCPtr<SetupItem> sensor(const char* name)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> made(setupItem().appendChild(TID_SCALAR).get());
            made->setString(VID_NAME, kelm::String::fromUtf8(name));
            return made;
        });
    }

    // A page without a stored two-byte number is listed as -1, so it shows up in a comparison
    // instead of being passed over.
    std::vector<int> pageNumbers()
    {
        std::vector<int> numbers;
        for (std::int32_t i = 0; i < setupItem().childCount(TID_SCREEN_PAGES); ++i)
            numbers.push_back(setupItem().childAt(TID_SCREEN_PAGES, i)->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(-1));
        return numbers;
    }

    // Items of the same name fall together in the set, so it tells whether a name is present but
    // not how many items carry it.
    std::set<std::string> namesOf(std::uint16_t typeId)
    {
        std::set<std::string> names;
        for (std::int32_t i = 0; i < setupItem().childCount(typeId); ++i)
            names.insert(nameOf(setupItem().childAt(typeId, i)));
        return names;
    }

    // Taken before a reduction, this list can be struck from the channels found afterwards, which
    // leaves the ones the test made itself.
    std::set<std::string> predefinedChannels()
    {
        std::set<std::string> names;
        for (std::int32_t i = 0; i < setupItem().childCount(TID_OUTPUT); ++i) {
            const kelm::RCPtr<SetupItem> channel = setupItem().childAt(TID_OUTPUT, i);
            if (isPredefinedItem(*channel))
                names.insert(nameOf(channel));
        }
        return names;
    }

    // An optional lets a derived fixture end the companion early with reset, as the fixture
    // without a channel model does.
    std::optional<ScopedChannelCompanion> m_companion{std::in_place};
};

} // namespace

// What stays is found by following references from page 3: Shown reads Middle, and Middle reads
// Deep and Kept Source. Elsewhere is shown too, but on page 2, and Unused has an input yet no
// reader, so both have to go. Bitmaps and sensors are paired in the same way, one in use and one
// loose.
TEST_F(ReduceToScreenPageTest, KeepsTheSetupPageAndThePageWithWhatItsGaugesNeed)
{
    // Shown on page 3: Shown <- Middle <- Deep, and a CAN source feeding Middle.
    const auto items = edit([&] {
        std::vector<kelm::RCPtr<SetupItem>> made{output("Shown"), output("Middle"), output("Deep"), output("Elsewhere"),
                                                 output("Unused")};
        return made;
    });
    const kelm::RCPtr<SetupItem> &shown = items[0], &middle = items[1], &deep = items[2];
    connect(shown, 1, middle);
    connect(middle, 1, deep);
    connect(middle, 2, rawSource("Kept Source"));
    // Being read is not enough to stay: the reader itself goes, so its source has to go with it.
    connect(items[4], 1, rawSource("Source Of Unused"));
    rawSource("Loose Source");
    const kelm::RCPtr<SetupItem> pageGauge = showOnPage(3, shown);
    showOnPage(2, items[3]);
    const kelm::RCPtr<SetupItem> pageBitmap = bitmap("On Page");
    edit([&] { pageGauge->setReference(BitmapReference, VID_NAME, *pageBitmap); });
    bitmap("Loose");
    const kelm::RCPtr<SetupItem> otherPageGauge = showOnPage(2, items[3]);
    const kelm::RCPtr<SetupItem> otherBitmap = bitmap("On Other Page");
    // This bitmap is referred to, but from a page that goes, so it must be judged by the gauges
    // that remain and not by those present at the start.
    edit([&] { otherPageGauge->setReference(BitmapReference, VID_NAME, *otherBitmap); });
    sensor("Loose Sensor");
    edit([&] {
        setupItem().appendChild(TID_FONT_TABLE);
        // This page gets no number, so it is neither page 0 nor page 3 and must not be left over.
        setupItem().appendChild(TID_SCREEN_PAGES);
    });
    // This display logs nothing: its page 0 gets a logger gauge of its own.
    const kelm::RCPtr<SetupItem> logger = edit([&] {
        kelm::RCPtr<SetupItem> made(model().page(0)->appendChild(TID_GAUGE).get());
        made->setUtf8(VID_NAME, "LOGGER");
        return made;
    });
    edit([&] {
        // The size of 4 matches the four characters stored as data. Page 0 is kept, so these
        // values do not vanish along with their page; the reduction has to take them away itself.
        logger->insertValueT(VID_DATA_SIZE, std::uint32_t{4});
        logger->setData(4, "data");
    });
    // Recorded beforehand, because a predefined channel lost in the reduction would be missing
    // from a list made afterwards and no check would notice.
    const std::set<std::string> predefined = predefinedChannels();
    const kelm::RCPtr<SetupItem> shownSensor = shown->getReference(SensorReference);
    // Without this guard the later comparison of the sensor before and after would also hold if
    // both were null.
    ASSERT_TRUE(shownSensor);
    // Work the channel model has put off is carried out before the reduction and once more after
    // it, so the checks see a settled setup.
    model().unifiedChannelModel()->applyPendingChanges();

    // Called outside edit, unlike the changes above: the reduction is no undo step, and the
    // history is expected to hold its original state alone afterwards.
    model().reduceToScreenPage(3);
    model().unifiedChannelModel()->applyPendingChanges();

    EXPECT_THAT(pageNumbers(), UnorderedElementsAre(0, 3));
    EXPECT_EQ(setupItem().childCount(TID_FONT_TABLE), 0);
    EXPECT_FALSE(logger->hasValue(VID_DATA));
    EXPECT_FALSE(logger->hasValue(VID_DATA_SIZE));

    std::set<std::string> channels = namesOf(TID_OUTPUT);
    // erase returns 1 only if the name was there, so this checks that each predefined channel is
    // still present. What remains must then be exactly the three channels reached from page 3.
    for (const std::string& name : predefined)
        EXPECT_EQ(channels.erase(name), 1u) << name;
    EXPECT_THAT(channels, UnorderedElementsAre("Shown", "Middle", "Deep"));
    EXPECT_THAT(namesOf(TID_SOURCE), testing::Contains("Kept Source"));
    EXPECT_THAT(namesOf(TID_SOURCE), testing::Not(testing::Contains("Loose Source")));
    EXPECT_THAT(namesOf(TID_SOURCE), testing::Not(testing::Contains("Source Of Unused")));
    // The match is exact, so it also shows that the loose bitmap and the one from page 2 are gone.
    EXPECT_THAT(namesOf(TID_BITMAP), ElementsAre("On Page"));
    for (const kelm::RCPtr<SetupItem>& channel : {shown, middle, deep})
        EXPECT_TRUE(channel->getReference(SensorReference)) << nameOf(channel);
    EXPECT_EQ(shown->getReference(SensorReference), shownSensor);
    EXPECT_FALSE(namesOf(TID_SCALAR).contains("Loose Sensor"));
    // No sensor of this name was made by hand. The check is for one that came with the channel
    // Unused and was left behind when the channel went.
    EXPECT_FALSE(namesOf(TID_SCALAR).contains("Unused"));
    // No sensor is left that nothing refers to.
    for (std::int32_t i = 0; i < setupItem().childCount(TID_SCALAR); ++i)
        EXPECT_FALSE(setupItem().childAt(TID_SCALAR, i)->collectDependents().empty()) << i;

    // The setup now holds screen pages only, in the nodes and in the store alike.
    EXPECT_EQ(model().setupTypeId(), TID_SCREEN_PAGES);
    EXPECT_EQ(model().setupKind(), 1);
    EXPECT_EQ(setupItem().typeId(), TID_SCREEN_PAGES);
    EXPECT_EQ(model().setupTypeIdFromStorage(), TID_SCREEN_PAGES);
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    EXPECT_FALSE(model().setupCheckModel().isEnabled());
    // The history cannot replay edits addressed through the old type id.
    EXPECT_THAT(history(), ElementsAre("Original State"));

    // Edits of the reduced setup record and undo as usual.
    edit([&] { setupItem().appendChild(TID_BITMAP); });
    // Undo takes back only the bitmap just added. The reduction is not in the history, so the
    // bitmap kept by it is still the only one.
    m_history.undo();
    EXPECT_THAT(namesOf(TID_BITMAP), ElementsAre("On Page"));
}

// Page 0 normally stays beside the page asked for. Where it is absent, the reduction must neither
// fail nor make a new one.
TEST_F(ReduceToScreenPageTest, ASetupWithoutPageZeroKeepsTheOnePage)
{
    const kelm::RCPtr<SetupItem> shown = output("Shown");
    output("Unused");
    showOnPage(3, shown);
    edit([&] { model().page(0)->removeFromParent(); });
    ASSERT_FALSE(model().page(0));

    model().reduceToScreenPage(3);

    EXPECT_THAT(pageNumbers(), ElementsAre(3));
    EXPECT_TRUE(namesOf(TID_OUTPUT).contains("Shown"));
    EXPECT_FALSE(namesOf(TID_OUTPUT).contains("Unused"));
    EXPECT_EQ(model().setupKind(), 1);
}

// A kept channel brings its inputs along whatever it was kept for: Own Predefined is shown
// nowhere, yet Into Predefined stays. The reverse does not hold, since Also On Shared reads a
// channel that stays and still goes.
TEST_F(ReduceToScreenPageTest, ChannelsKeptForTheirPageOrKindBringTheirInputsAlongAndTheRestGoes)
{
    // Shown on page 3, fed through the last input a channel has, which is fed in turn.
    const kelm::RCPtr<SetupItem> shown = output("Shown");
    const kelm::RCPtr<SetupItem> lastInput = output("Last Input");
    // A walk that stopped one input short of 64 would lose Last Input and, with it, Behind Last
    // Input.
    connect(shown, 64, lastInput);
    connect(lastInput, 1, output("Behind Last Input"));
    showOnPage(3, shown);
    // Kept for its kind, with what it takes in.
    const kelm::RCPtr<SetupItem> ownPredefined = output("Own Predefined");
    setByte(ownPredefined, VID_PREDEFINED, 1);
    connect(ownPredefined, 1, output("Into Predefined"));
    // An input shared with a channel that goes stays for the one that stays.
    const kelm::RCPtr<SetupItem> shared = output("Shared");
    connect(shown, 2, shared);
    connect(output("Also On Shared"), 1, shared);
    // The setup page's own gauges keep nothing.
    showOnPage(0, output("Only On Setup Page"));
    // Input sources that are no CAN sources, and predefined CAN sources, stay when nothing
    // reads them; a user's CAN source goes.
    const kelm::RCPtr<SetupItem> predefinedSource = rawSource("Predefined Source");
    setByte(predefinedSource, VID_PREDEFINED, 1);
    // Nothing reads this source or the next one. The false argument makes this one no CAN source,
    // and that alone decides that it stays while the other goes.
    rawSource("Plain Source", false);
    rawSource("Loose Can Source");
    model().unifiedChannelModel()->applyPendingChanges();

    model().reduceToScreenPage(3);

    const std::set<std::string> channels = namesOf(TID_OUTPUT);
    for (const char* kept : {"Shown", "Last Input", "Behind Last Input", "Own Predefined", "Into Predefined", "Shared"})
        EXPECT_TRUE(channels.contains(kept)) << kept;
    for (const char* gone : {"Also On Shared", "Only On Setup Page"})
        EXPECT_FALSE(channels.contains(gone)) << gone;
    const std::set<std::string> sources = namesOf(TID_SOURCE);
    EXPECT_TRUE(sources.contains("Predefined Source"));
    EXPECT_TRUE(sources.contains("Plain Source"));
    EXPECT_FALSE(sources.contains("Loose Can Source"));
    // Every channel that stays keeps its sensor.
    for (const char* kept : {"Shown", "Last Input", "Behind Last Input", "Into Predefined", "Shared"}) {
        // The item is looked up anew in the reduced setup, so the sensor is checked on the channel
        // that is really there now.
        const kelm::RCPtr<SetupItem> channel = model().findChannelItemByName(kept);
        ASSERT_TRUE(channel) << kept;
        EXPECT_TRUE(channel->getReference(SensorReference)) << kept;
    }
}

// The sensor kinds come from the table, so a kind added there is covered without a change here.
// For each type id one sensor is referred to by the gauge on page 3 and one by nothing.
TEST_F(ReduceToScreenPageTest, SensorsOfEveryKindStayWhileReferredToAndGoOtherwise)
{
    const kelm::RCPtr<SetupItem> gauge = showOnPage(3, output("Shown"));
    std::vector<std::uint16_t> typeIds;
    edit([&] {
        // Each kept sensor gets a reference id of its own, counting up from 100. With a shared id
        // the gauge would end up referring to the last sensor only, and the others would count as
        // loose. The start of 100 also stays clear of 66, which holds the gauge's channel.
        std::uint16_t reference = 100;
        for (const SensorKind& kind : sensorKindTable()) {
            if (kind.typeId == 0)
                continue;
            typeIds.push_back(kind.typeId);
            const std::string number = std::to_string(kind.typeId);
            const kelm::RCPtr<SetupItemImpl> kept = setupItem().appendChild(kind.typeId);
            kept->setUtf8(VID_NAME, ("Kept " + number).c_str());
            gauge->setReference(reference++, VID_NAME, *kept);
            setupItem().appendChild(kind.typeId)->setUtf8(VID_NAME, ("Loose " + number).c_str());
        }
    });
    // With an empty table the loop at the end would check nothing and the test would pass all the
    // same.
    ASSERT_FALSE(typeIds.empty());

    model().reduceToScreenPage(3);

    for (const std::uint16_t typeId : typeIds) {
        const std::string number = std::to_string(typeId);
        const std::set<std::string> names = namesOf(typeId);
        EXPECT_TRUE(names.contains("Kept " + number)) << typeId;
        EXPECT_FALSE(names.contains("Loose " + number)) << typeId;
    }
}

// Asking for page 0 and asking for a page that does not exist end alike: page 0 is left alone and
// the channel shown on page 3 goes with its page. The setup item is still retyped, hence the kind
// 1.
TEST_F(ReduceToScreenPageTest, APageThatIsNotThereLeavesTheSetupPageAlone)
{
    for (const int pageNumber : {0, 250}) {
        // The round before has removed page 3, so each round needs a new setup to put its gauge
        // on.
        useSetup(newSetupModel(DisplayType));
        ASSERT_FALSE(model().page(250));
        showOnPage(3, output("On Three"));

        model().reduceToScreenPage(pageNumber);

        EXPECT_THAT(pageNumbers(), ElementsAre(0)) << pageNumber;
        EXPECT_FALSE(namesOf(TID_OUTPUT).contains("On Three")) << pageNumber;
        EXPECT_EQ(model().setupKind(), 1) << pageNumber;
    }
}

// In a circle each channel reads the next, so a walk along the inputs must remember where it has
// been or it would never end. The circles that are not shown still have a reader for each channel,
// so merely being referred to cannot be the reason to keep one.
TEST_F(ReduceToScreenPageTest, TheOpenedCopyOfChannelsInAStoredCircleReducesAndItsChannelListSettles)
{
    const auto circle = [&](const std::vector<const char*>& names) {
        std::vector<kelm::RCPtr<SetupItem>> items;
        for (const char* name : names)
            items.push_back(output(name));
        // The modulo closes the circle: of three items, 0 reads 1, 1 reads 2, and 2 reads (2 + 1)
        // % 3 = 0. Showing the one item returned is therefore enough to reach them all.
        for (std::size_t i = 0; i < items.size(); ++i)
            connect(items[i], 1, items[(i + 1) % items.size()]);
        return items.front();
    };
    showOnPage(3, circle({"Shown A", "Shown B"}));
    showOnPage(3, circle({"Shown C", "Shown D", "Shown E"}));
    circle({"Alone A", "Alone B"});
    circle({"Alone C", "Alone D", "Alone E"});
    // The copy the screens tab opens for the page reads the circles from the store.
    useSetup(newClone(model()));
    // Fetched only after the copy is in use, because the pointer must belong to the copy's channel
    // model and not to that of the setup it was cloned from.
    UnifiedChannelModel* const channels = model().unifiedChannelModel();
    ASSERT_NE(channels, nullptr);
    channels->applyPendingChanges();

    model().reduceToScreenPage(3);
    channels->applyPendingChanges();

    for (const char* kept : {"Shown A", "Shown B", "Shown C", "Shown D", "Shown E"}) {
        EXPECT_TRUE(namesOf(TID_OUTPUT).contains(kept)) << kept;
        const kelm::GuardedPtr<Channel> channel = model().findChannelByName(kelm::String::fromUtf8(kept), ChannelFilterFlags());
        ASSERT_TRUE(channel) << kept;
        ASSERT_NE(channel->resolved(), nullptr) << kept;
        // The channel and the item are found by separate searches, and both must lead to the same
        // item in the reduced copy.
        EXPECT_EQ(channel->resolved()->item(), model().findChannelItemByName(kept)) << kept;
    }
    for (const char* gone : {"Alone A", "Alone B", "Alone C", "Alone D", "Alone E"}) {
        EXPECT_FALSE(namesOf(TID_OUTPUT).contains(gone)) << gone;
        EXPECT_FALSE(model().findChannelByName(kelm::String::fromUtf8(gone), ChannelFilterFlags())) << gone;
    }
    // Channels in a circle depend on themselves by way of the others, so settling one could mark
    // another as changed again. After the call above no row may be left waiting.
    for (const auto& row : channels->rows())
        EXPECT_FALSE(row->isDirty()) << row->name().toUtf8();
    EXPECT_EQ(model().setupKind(), 1);
}

// Display type 8 with its LED setup running: the alarm LEDs' channels are predefined.
class ReduceToScreenPageLedTest : public ReduceToScreenPageTest
{
protected:
    static constexpr std::uint16_t AlarmLedDisplay = 8;

    ReduceToScreenPageLedTest()
    {
        // The base constructor has already made a model without the LED companion. Installing it
        // comes first and a second model after it, so that the LED setup runs in the one under
        // test.
        installLedSetupCompanion();
        useSetup(newSetupModel(AlarmLedDisplay));
    }

    // A cast to a reference throws std::bad_cast if the model holds another kind of LED setup, so
    // a wrong fixture fails at once.
    LEDSetup& leds() { return dynamic_cast<LEDSetup&>(model().ledSetup()); }
};

// No gauge on page 3 leads to these channels: the LED gauge refers to the alarm channel, which
// reads Oil Warning as its input 1. Names and references are both checked, because the items could
// stay while the links between them were lost.
TEST_F(ReduceToScreenPageLedTest, WhatAnAlarmLedTakesInStaysWithTheLed)
{
    const kelm::RCPtr<SetupItem> warning = output("Oil Warning");
    output("Loose");
    // The output was only just made, so pending changes are applied before channelOf is asked for
    // its channel.
    model().unifiedChannelModel()->applyPendingChanges();
    leds().setAlarmLedInput(LEDSetup::AlarmLedLeft, kelm::GuardedPtr<Channel>(model().channelOf(warning).get()), true);
    // Kept so that the LED gauge can be checked later to refer to this same item and not to a
    // replacement.
    const kelm::RCPtr<SetupItemImpl> alarm = leds().alarmLed(LEDSetup::AlarmLedLeft);
    ASSERT_TRUE(alarm);
    model().unifiedChannelModel()->applyPendingChanges();

    model().reduceToScreenPage(3);

    const std::set<std::string> channels = namesOf(TID_OUTPUT);
    EXPECT_TRUE(channels.contains("Alarm LED Left"));
    EXPECT_TRUE(channels.contains("Oil Warning"));
    EXPECT_FALSE(channels.contains("Loose"));
    ASSERT_TRUE(leds().ledGauge());
    EXPECT_EQ(leds().ledGauge()->getReference(LEDSetup::LeftAlarmReference).get(), alarm.get());
    EXPECT_EQ(alarm->getReference(1), warning);
    EXPECT_TRUE(alarm->getReference(LEDSetup::SensorReference));
    EXPECT_EQ(model().setupKind(), 1);
}

// The LED setup is running but its gauge is taken out first, so the reduction has to work out what
// stays without one. The first assertion proves that there was a gauge to remove.
TEST_F(ReduceToScreenPageLedTest, ASetupWithoutItsLedGaugeReducesAllTheSame)
{
    ASSERT_TRUE(leds().ledGauge());
    ASSERT_TRUE(model().page(3));
    edit([&] { leds().ledGauge()->removeFromParent(); });
    const kelm::RCPtr<SetupItem> shown = output("Shown");
    showOnPage(3, shown);
    output("Loose");

    EXPECT_NO_THROW(model().reduceToScreenPage(3));

    EXPECT_THAT(pageNumbers(), UnorderedElementsAre(0, 3));
    EXPECT_TRUE(namesOf(TID_OUTPUT).contains("Shown"));
    EXPECT_FALSE(namesOf(TID_OUTPUT).contains("Loose"));
    EXPECT_EQ(model().setupKind(), 1);
}

// Without a channel model: the retention walk reads the items alone.
class ReduceToScreenPageBareTest : public ReduceToScreenPageTest
{
protected:
    ReduceToScreenPageBareTest()
    {
        // The model from the base constructor was made with the companion in place. Ending the
        // companion first and then making a second setup gives a model without a channel model,
        // which the test confirms before anything else.
        m_companion.reset();
        useSetup(newSetupModel(DisplayType));
    }
};

// The gauge refers only to Shown A, and Shown B stays as its input. Since B reads A in turn, the
// walk over the items has to stop by itself at a channel it has already visited.
TEST_F(ReduceToScreenPageBareTest, ChannelsInACircleAreKeptWhenShownAndRemovedWhenAlone)
{
    ASSERT_EQ(model().unifiedChannelModel(), nullptr);
    const auto circle = [&](const char* first, const char* second) {
        const kelm::RCPtr<SetupItem> a = output(first);
        const kelm::RCPtr<SetupItem> b = output(second);
        connect(a, 1, b);
        connect(b, 1, a);
        return a;
    };
    showOnPage(3, circle("Shown A", "Shown B"));
    circle("Alone A", "Alone B");

    model().reduceToScreenPage(3);

    EXPECT_TRUE(namesOf(TID_OUTPUT).contains("Shown A"));
    EXPECT_TRUE(namesOf(TID_OUTPUT).contains("Shown B"));
    EXPECT_FALSE(namesOf(TID_OUTPUT).contains("Alone A"));
    EXPECT_FALSE(namesOf(TID_OUTPUT).contains("Alone B"));
    EXPECT_EQ(model().setupKind(), 1);
}

// ---- the type-id change of one item ----

class SetTypeIdToScreenPagesTest : public ::testing::Test
{
protected:
    // The callback fills the storage items directly, and the model is laid over the finished
    // store. A test may call this again: the model is replaced while the history object stays the
    // same.
    void makeModel(const std::function<void(OB5_Item root, OB5_Item setup)>& fill)
    {
        m_model = setuptest::modelOverStore(fill, m_history);
    }

    // The model stays null in a test that never calls makeModel, hence the check.
    ~SetTypeIdToScreenPagesTest() override
    {
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    SetupItemImpl& setup() { return *m_model->setupItem(); }

    // Declared before m_model and so destroyed after it, because the model is given this history
    // to work with.
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_model;
};

// The gauge has neighbours of two other types, so the test also shows that moving its group to a
// new type id does not upset the lookup of the groups around it.
TEST_F(SetTypeIdToScreenPagesTest, ASingleItemTakesTheTypeInTheNodesAndTheStore)
{
    makeModel([](OB5_Item, OB5_Item setup) {
        setuptest::addChild(setup, TID_FONT_TABLE);
        OB5_setUtf8(setuptest::addChild(setup, TID_GAUGE), VID_NAME, "Only");
        setuptest::addChild(setup, TID_OUTPUT);
    });
    const kelm::RCPtr<SetupItemImpl> item = setup().implChildAt(TID_GAUGE, 0);

    item->setTypeIdToScreenPages();

    EXPECT_EQ(item->typeId(), TID_SCREEN_PAGES);
    EXPECT_EQ(setup().childCount(TID_GAUGE), 0);
    // The child found under the new type id must be the same object, so a pointer taken before the
    // change still refers to the right item.
    EXPECT_EQ(setup().childAt(TID_SCREEN_PAGES, 0), item);
    EXPECT_EQ(setuptest::nameOf(*item), "Only");
    EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "");
    // The other groups are still found by their type ids.
    EXPECT_EQ(setup().childCount(TID_FONT_TABLE), 1);
    EXPECT_EQ(setup().childCount(TID_OUTPUT), 1);
    // A second call has nothing to change.
    item->setTypeIdToScreenPages();
    EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "");
}

// The item must be the only one of its type id under its parent, and the parent must hold no
// screen pages yet. Comparing the saved bytes before and after shows that the refusal comes
// without any trace in the store, not only in the nodes.
TEST_F(SetTypeIdToScreenPagesTest, AnItemThatIsNotAloneIsRefusedAndNothingChanges)
{
    struct Case
    {
        const char* what;
        std::uint16_t typeId;
        std::function<void(OB5_Item setup)> fill;
    };
    const Case cases[] = {
        {"its group holds two items", TID_GAUGE,
         [](OB5_Item setup) {
             setuptest::addChild(setup, TID_GAUGE);
             setuptest::addChild(setup, TID_GAUGE);
         }},
        {"its parent holds screen pages", TID_GAUGE,
         [](OB5_Item setup) {
             setuptest::addChild(setup, TID_GAUGE);
             setuptest::addChild(setup, TID_SCREEN_PAGES);
         }},
    };
    for (const Case& test : cases) {
        makeModel([&](OB5_Item, OB5_Item setup) { test.fill(setup); });
        const std::vector<std::uint8_t> before = setuptest::memorySave(m_model->session().handle());
        const kelm::RCPtr<SetupItemImpl> item = setup().implChildAt(test.typeId, 0);

        EXPECT_EQ(thrownMessage([&] { item->setTypeIdToScreenPages(); }), L"Only intended for single items")
            << test.what;
        EXPECT_EQ(item->typeId(), test.typeId) << test.what;
        EXPECT_EQ(setuptest::memorySave(m_model->session().handle()), before) << test.what;
        EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "") << test.what;
    }
}

// The counterpart to the refusal above: what stands in the way is an existing screen page, not a
// group for them that holds nothing.
TEST_F(SetTypeIdToScreenPagesTest, AnEmptyGroupOfScreenPagesTakesTheItem)
{
    makeModel([](OB5_Item, OB5_Item setup) { setuptest::addChild(setup, TID_GAUGE); });
    // The setup has no screen pages, so passing true is what yields a group here, one without
    // items.
    const kelm::RCPtr<SetupGroup> pages = setup().childGroup(TID_SCREEN_PAGES, true);
    const kelm::RCPtr<SetupItemImpl> item = setup().implChildAt(TID_GAUGE, 0);

    item->setTypeIdToScreenPages();

    EXPECT_EQ(item->typeId(), TID_SCREEN_PAGES);
    // The group fetched earlier has to receive the item itself; if another group took its place,
    // this one would still be empty.
    EXPECT_EQ(pages->itemAt(0).get(), item.get());
    EXPECT_EQ(setup().childCount(TID_GAUGE), 0);
    EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "");
}

// On the second call the setup item already has its new type id and the loose items are gone, so
// the same pages and channels must be found worth keeping again.
TEST_F(ReduceToScreenPageTest, ReducingAReducedSetupAgainChangesNothing)
{
    const kelm::RCPtr<SetupItem> shown = output("Shown");
    connect(shown, 1, output("Input"));
    showOnPage(3, shown);
    output("Loose");
    model().reduceToScreenPage(3);
    // Settled before the bytes are saved; otherwise work left over from the first reduction could
    // change the store later and look like an effect of the second.
    model().unifiedChannelModel()->applyPendingChanges();
    const std::vector<std::uint8_t> once = setuptest::memorySave(model().session().handle());

    model().reduceToScreenPage(3);
    model().unifiedChannelModel()->applyPendingChanges();

    EXPECT_EQ(setuptest::memorySave(model().session().handle()), once);
    EXPECT_THAT(pageNumbers(), UnorderedElementsAre(0, 3));
    EXPECT_EQ(setupItem().typeId(), TID_SCREEN_PAGES);
    EXPECT_EQ(model().setupKind(), 1);
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    // The saved bytes would also match if both reductions had dropped too much, so the input that
    // is reached only through Shown is looked for separately.
    EXPECT_TRUE(model().findChannelByName(L"Input", ChannelFilterFlags()));
}
