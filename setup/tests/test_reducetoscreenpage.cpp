// Reducing a setup to one screen page: the pages, channels, sensors, sources and bitmaps that
// stay and go, the retyped setup item, and the type-id change of a single item it rests on.
#include "test_channelcompanion_fixture.h"
#include "test_setupchannel_fixture.h"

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

// The gauges point at their channel under this reference id, and at their bitmap under the next
// one. The retention walk has to follow both from the kept page.
constexpr std::uint16_t InputReference = 66;
constexpr std::uint16_t BitmapReference = 70;

class ReduceToScreenPageTest : public SetupChannelTest
{
protected:
    // m_companion is initialised before this body runs, so the model made here already finds the
    // companion in place and gets a channel model.
    ReduceToScreenPageTest() { useSetup(newSetupModel(DisplayType)); }

    ~ReduceToScreenPageTest() override
    {
        // The setup goes before the companion factories are restored.
        m_bound.clear();
        // Members are destroyed after this body, m_companion among them, so the model has to be
        // let go here. The undo handler is taken off first, while the model still exists.
        m_model->setUndoHandler(nullptr);
        m_model.reset();
    }

    // A gauge on the page that shows the channel.
    kelm::RCPtr<SetupItem> showOnPage(int number, const kelm::RCPtr<SetupItem>& channel)
    {
        // The result of page() is dereferenced at once, so the page with this number must exist.
        // The gauge is returned so that a test can hang a bitmap on it as well.
        return edit([&] {
            const kelm::RCPtr<SetupItemImpl> gauge = model().page(number)->appendChild(TID_GAUGE);
            gauge->setAttributeReference(InputReference, channel.get());
            return kelm::RCPtr<SetupItem>(gauge.get());
        });
    }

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

    std::vector<int> pageNumbers()
    {
        // Numbers come in child order, and a page without a stored number appears as -1. Such a
        // page therefore fails the comparisons below instead of being skipped.
        std::vector<int> numbers;
        for (std::int32_t i = 0; i < setupItem().childCount(TID_SCREEN_PAGES); ++i)
            numbers.push_back(setupItem().childAt(TID_SCREEN_PAGES, i)->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(-1));
        return numbers;
    }

    std::set<std::string> namesOf(std::uint16_t typeId)
    {
        // A set drops the order and merges items of equal name, so the tests give their items
        // distinct names.
        std::set<std::string> names;
        for (std::int32_t i = 0; i < setupItem().childCount(typeId); ++i)
            names.insert(nameOf(setupItem().childAt(typeId, i)));
        return names;
    }

    std::set<std::string> predefinedChannels()
    {
        std::set<std::string> names;
        for (std::int32_t i = 0; i < setupItem().childCount(TID_OUTPUT); ++i) {
            const kelm::RCPtr<SetupItem> channel = setupItem().childAt(TID_OUTPUT, i);
            // Predefined channels come with the setup and survive the reduction, so the test takes
            // their names beforehand and subtracts them from what is left.
            if (isPredefinedItem(*channel))
                names.insert(nameOf(channel));
        }
        return names;
    }

    // Optional so that a derived fixture can drop it and build a model without a channel model.
    std::optional<ScopedChannelCompanion> m_companion{std::in_place};
};

} // namespace

// Builds things to keep and things to lose side by side, reduces to page 3 and compares by name.
// What stays must be reachable from a gauge on page 3, be predefined, or belong to page 0.
TEST_F(ReduceToScreenPageTest, KeepsTheSetupPageAndThePageWithWhatItsGaugesNeed)
{
    // Shown on page 3: Shown <- Middle <- Deep, and a CAN source feeding Middle.
    const auto items = edit([&] {
        std::vector<kelm::RCPtr<SetupItem>> made{output("Shown"), output("Middle"), output("Deep"), output("Elsewhere"),
                                                 output("Unused")};
        return made;
    });
    const kelm::RCPtr<SetupItem> &shown = items[0], &middle = items[1], &deep = items[2];
    // The second channel feeds the numbered input of the first, so Deep is reachable from the
    // gauge only through two steps: Shown, then Middle.
    connect(shown, 1, middle);
    connect(middle, 1, deep);
    connect(middle, 2, rawSource("Kept Source"));
    // This source is referenced, but by a channel that no gauge shows. Having a referrer is thus
    // not enough to stay; the referrer has to stay too.
    connect(items[4], 1, rawSource("Source Of Unused"));
    rawSource("Loose Source");
    const kelm::RCPtr<SetupItem> pageGauge = showOnPage(3, shown);
    // items[3] is "Elsewhere", shown on page 2 alone, so it has to go together with that page.
    showOnPage(2, items[3]);
    const kelm::RCPtr<SetupItem> pageBitmap = bitmap("On Page");
    edit([&] { pageGauge->setReference(BitmapReference, VID_NAME, *pageBitmap); });
    bitmap("Loose");
    const kelm::RCPtr<SetupItem> otherPageGauge = showOnPage(2, items[3]);
    const kelm::RCPtr<SetupItem> otherBitmap = bitmap("On Other Page");
    // The counterpart of "On Page": a bitmap that is in use, but by a gauge on a page that goes.
    edit([&] { otherPageGauge->setReference(BitmapReference, VID_NAME, *otherBitmap); });
    sensor("Loose Sensor");
    edit([&] {
        setupItem().appendChild(TID_FONT_TABLE);
        // A further page, given no number here. It must vanish like page 2, since the result may
        // hold pages 0 and 3 only.
        setupItem().appendChild(TID_SCREEN_PAGES);
    });
    // This display logs nothing: its page 0 gets a logger gauge of its own.
    const kelm::RCPtr<SetupItem> logger = edit([&] {
        kelm::RCPtr<SetupItem> made(model().page(0)->appendChild(TID_GAUGE).get());
        made->setUtf8(VID_NAME, "LOGGER");
        return made;
    });
    edit([&] {
        // The logger gauge sits on page 0, which stays, so what the test expects to lose is its
        // data and the size of that data, not the gauge. The size matches the four bytes stored
        // next.
        logger->insertValueT(VID_DATA_SIZE, std::uint32_t{4});
        logger->setData(4, "data");
    });
    const std::set<std::string> predefined = predefinedChannels();
    // Remembered as an object, so that the check afterwards can tell the original sensor from a
    // replacement of the same name.
    const kelm::RCPtr<SetupItem> shownSensor = shown->getReference(SensorReference);
    ASSERT_TRUE(shownSensor);
    // The channel model exists here because the companion is in place. Its pending changes are
    // applied before the reduction and again after it, so the checks see a settled state.
    model().unifiedChannelModel()->applyPendingChanges();

    model().reduceToScreenPage(3);
    model().unifiedChannelModel()->applyPendingChanges();

    EXPECT_THAT(pageNumbers(), UnorderedElementsAre(0, 3));
    EXPECT_EQ(setupItem().childCount(TID_FONT_TABLE), 0);
    EXPECT_FALSE(logger->hasValue(VID_DATA));
    EXPECT_FALSE(logger->hasValue(VID_DATA_SIZE));

    // Erasing a predefined name must remove exactly one entry, which proves that the channel
    // stayed. What is left over must then be exactly the three channels of the chain.
    std::set<std::string> channels = namesOf(TID_OUTPUT);
    for (const std::string& name : predefined)
        EXPECT_EQ(channels.erase(name), 1u) << name;
    EXPECT_THAT(channels, UnorderedElementsAre("Shown", "Middle", "Deep"));
    // Sources are checked by single names instead of as a whole set, so others in the setup do not
    // disturb the test.
    EXPECT_THAT(namesOf(TID_SOURCE), testing::Contains("Kept Source"));
    EXPECT_THAT(namesOf(TID_SOURCE), testing::Not(testing::Contains("Loose Source")));
    EXPECT_THAT(namesOf(TID_SOURCE), testing::Not(testing::Contains("Source Of Unused")));
    EXPECT_THAT(namesOf(TID_BITMAP), ElementsAre("On Page"));
    for (const kelm::RCPtr<SetupItem>& channel : {shown, middle, deep})
        EXPECT_TRUE(channel->getReference(SensorReference)) << nameOf(channel);
    // Compares the items themselves: the reduction keeps the sensor of a kept channel and does not
    // make a new one.
    EXPECT_EQ(shown->getReference(SensorReference), shownSensor);
    EXPECT_FALSE(namesOf(TID_SCALAR).contains("Loose Sensor"));
    EXPECT_FALSE(namesOf(TID_SCALAR).contains("Unused"));
    // No sensor is left that nothing refers to.
    for (std::int32_t i = 0; i < setupItem().childCount(TID_SCALAR); ++i)
        EXPECT_FALSE(setupItem().childAt(TID_SCALAR, i)->collectDependents().empty()) << i;

    // The setup now holds screen pages only, in the nodes and in the store alike.
    EXPECT_EQ(model().setupTypeId(), TID_SCREEN_PAGES);
    EXPECT_EQ(model().setupKind(), 1);
    EXPECT_EQ(setupItem().typeId(), TID_SCREEN_PAGES);
    // Read from the store and not from the nodes, so a change made on one side alone would show up
    // here.
    EXPECT_EQ(model().setupTypeIdFromStorage(), TID_SCREEN_PAGES);
    EXPECT_EQ(setuptest::mirrorFault(model().rootItem()), "");
    EXPECT_FALSE(model().setupCheckModel().isEnabled());
    // The history cannot replay edits addressed through the old type id.
    EXPECT_THAT(history(), ElementsAre("Original State"));

    // Edits of the reduced setup record and undo as usual.
    edit([&] { setupItem().appendChild(TID_BITMAP); });
    // Takes back the bitmap just appended, which leaves the one kept by the reduction. Undo must
    // therefore address the setup through its new type id.
    m_history.undo();
    EXPECT_THAT(namesOf(TID_BITMAP), ElementsAre("On Page"));
}

TEST_F(ReduceToScreenPageTest, ASetupWithoutPageZeroKeepsTheOnePage)
{
    const kelm::RCPtr<SetupItem> shown = output("Shown");
    output("Unused");
    showOnPage(3, shown);
    // Page 0 is otherwise kept next to the requested page. With it gone, the reduction must cope
    // with the missing item and not bring it back.
    edit([&] { model().page(0)->removeFromParent(); });
    ASSERT_FALSE(model().page(0));

    model().reduceToScreenPage(3);

    EXPECT_THAT(pageNumbers(), ElementsAre(3));
    EXPECT_TRUE(namesOf(TID_OUTPUT).contains("Shown"));
    EXPECT_FALSE(namesOf(TID_OUTPUT).contains("Unused"));
    EXPECT_EQ(model().setupKind(), 1);
}

// Without a channel model: the retention walk reads the items alone.
class ReduceToScreenPageBareTest : public ReduceToScreenPageTest
{
protected:
    ReduceToScreenPageBareTest()
    {
        // The base constructor has already made a model with the companion in place. The companion
        // has to go first and a second model be made after it, or the tests would still run on one
        // with a channel model.
        m_companion.reset();
        useSetup(newSetupModel(DisplayType));
    }
};

TEST_F(ReduceToScreenPageBareTest, ChannelsInACircleAreKeptWhenShownAndRemovedWhenAlone)
{
    ASSERT_EQ(model().unifiedChannelModel(), nullptr);
    // Both channels take their input from each other, so neither is ever without a referrer. A
    // walk that followed inputs without noting what it had visited would not end, and one that
    // removed only unreferenced channels would leave the lone pair behind.
    const auto circle = [&](const char* first, const char* second) {
        const kelm::RCPtr<SetupItem> a = output(first);
        const kelm::RCPtr<SetupItem> b = output(second);
        connect(a, 1, b);
        connect(b, 1, a);
        return a;
    };
    // The gauge shows only the first channel of the pair; the second has to stay because it feeds
    // the first.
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
    void makeModel(const std::function<void(OB5_Item root, OB5_Item setup)>& fill)
    {
        // Replaces the model of an earlier call, so one test can run several cases, each on a
        // fresh store filled through the raw item handles.
        m_model = setuptest::modelOverStore(fill, m_history);
    }

    ~SetTypeIdToScreenPagesTest() override
    {
        // A test that ends before makeModel leaves no model behind, hence the check.
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    SetupItemImpl& setup() { return *m_model->setupItem(); }

    // Declared before m_model and so destroyed after it: the history outlives the fixture's hold
    // on the model that was made with it.
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_model;
};

TEST_F(SetTypeIdToScreenPagesTest, ASingleItemTakesTheTypeInTheNodesAndTheStore)
{
    makeModel([](OB5_Item, OB5_Item setup) {
        // Groups of other types surround the gauge, so that changing its type id is seen to leave
        // their lookup intact.
        setuptest::addChild(setup, TID_FONT_TABLE);
        OB5_setUtf8(setuptest::addChild(setup, TID_GAUGE), VID_NAME, "Only");
        setuptest::addChild(setup, TID_OUTPUT);
    });
    const kelm::RCPtr<SetupItemImpl> item = setup().implChildAt(TID_GAUGE, 0);

    item->setTypeIdToScreenPages();

    EXPECT_EQ(item->typeId(), TID_SCREEN_PAGES);
    EXPECT_EQ(setup().childCount(TID_GAUGE), 0);
    // The very same item must turn up under the new type id; a copy with equal contents would
    // fail.
    EXPECT_EQ(setup().childAt(TID_SCREEN_PAGES, 0), item);
    EXPECT_EQ(setuptest::nameOf(*item), "Only");
    EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "");
    // The other groups are still found by their type ids.
    EXPECT_EQ(setup().childCount(TID_FONT_TABLE), 1);
    EXPECT_EQ(setup().childCount(TID_OUTPUT), 1);
    // A second call has nothing to change.
    item->setTypeIdToScreenPages();
    // The parent now does hold a screen page, namely the item itself. This must not count as the
    // refused case of a parent with screen pages.
    EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "");
}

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
        // The whole store as bytes, taken before the call, so that even a partial write ahead of
        // the refusal would be noticed.
        const std::vector<std::uint8_t> before = setuptest::memorySave(m_model->session().handle());
        const kelm::RCPtr<SetupItemImpl> item = setup().implChildAt(test.typeId, 0);

        // Both reasons for refusing give the same message, so the case text is what tells them
        // apart in a failure.
        EXPECT_EQ(thrownMessage([&] { item->setTypeIdToScreenPages(); }), L"Only intended for single items")
            << test.what;
        EXPECT_EQ(item->typeId(), test.typeId) << test.what;
        EXPECT_EQ(setuptest::memorySave(m_model->session().handle()), before) << test.what;
        EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "") << test.what;
    }
}

TEST_F(SetTypeIdToScreenPagesTest, AnEmptyGroupOfScreenPagesTakesTheItem)
{
    makeModel([](OB5_Item, OB5_Item setup) { setuptest::addChild(setup, TID_GAUGE); });
    // Asks for the group although it has no items, and holds on to it. The item must move into
    // this existing group, which differs from the refused case, where the group already holds a
    // page.
    const kelm::RCPtr<SetupGroup> pages = setup().childGroup(TID_SCREEN_PAGES, true);
    const kelm::RCPtr<SetupItemImpl> item = setup().implChildAt(TID_GAUGE, 0);

    item->setTypeIdToScreenPages();

    EXPECT_EQ(item->typeId(), TID_SCREEN_PAGES);
    EXPECT_EQ(pages->itemAt(0).get(), item.get());
    EXPECT_EQ(setup().childCount(TID_GAUGE), 0);
    EXPECT_EQ(setuptest::mirrorFault(m_model->rootItem()), "");
}
