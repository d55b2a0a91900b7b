/*
 * Checks LibraryPageAssignment, which replaces the content of one screen page with that of a page
 * item from the same setup or another one. The tests build their setups in memory, mostly through
 * TestSetup, run the assignment through assign(), and read the target back as items, names,
 * references, history rows and saved bytes. TestSetup::build() empties the history after writing
 * its items, so a step found later comes from the assignment. The dependency fixture adds a second
 * setup that lacks some of what the source's gauges refer to, which shows what is copied and what
 * is matched by name.
 */
#include "channels/test_inputmodifierchainfixture.h"

#include "screens/setup_librarypageassignment.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "document/setup_itemreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Item = kelm::RCPtr<SetupItemImpl>;

// A setup of its own with a history; fixture items are written in a step the history forgets.
struct TestSetup
{
    // The model gets only the address of the history, so the history must outlive the model or be
    // detached first.
    TestSetup() : model(newSetupModel(7)) { model->setUndoHandler(&history); }
    ~TestSetup()
    {
        // The screen was built over the model and goes first. The history is then detached while
        // the model is still alive.
        screen.reset();
        model->setUndoHandler(nullptr);
    }

    // The screen over the pages is made here too, and what it records is forgotten with them.
    void build(const std::function<void()>& fill)
    {
        {
            // The scope ends with the inner block, so the fixture's step is complete before the
            // pages are loaded from it.
            const kelm::SetupUndoScope scope(*model, kelm::String(L"Fixture"));
            fill();
        }
        // A second build() keeps the same Screen and only reloads its pages.
        if (!screen)
            screen = std::make_unique<Screen>(*model);
        screen->loadPages();
        // Pending events are delivered before the history is emptied. Steps recorded during
        // delivery are dropped too and cannot disturb a later row count.
        model->flushNodeEvents();
        model->clearUndo();
    }

    Item content() const { return model->setupItem(); }
    Item pageItem(std::uint16_t number) const { return model->page(number); }
    // Gives the page object a Screen works with, where pageItem() gives the bare item. Callers
    // check the result for null when the page might be absent.
    std::shared_ptr<ScreenPage> page(std::uint16_t number)
    {
        // A setup that was never filled has no screen yet. The empty build creates and loads it,
        // and also clears the history, so this must not come after a step that a test wants to
        // count.
        if (!screen)
            build([] {});
        return screen->screenPage(number);
    }

    // The helpers that append items write to the setup, so they are called inside a build() fill,
    // where the undo scope covers them.
    Item channel(const wchar_t* name) const
    {
        Item item = content()->appendChild(TID_OUTPUT);
        item->setString(VID_NAME, name);
        return item;
    }
    // A modifier is an output channel marked automatic and hidden and given a modifier type, so
    // namesOf(TID_OUTPUT) lists it like any other channel. Its input is left open: the caller sets
    // it through reference 1.
    Item modifier(const wchar_t* name) const
    {
        Item item = channel(name);
        item->insertValueT(VID_AUTO, std::uint8_t{1});
        item->insertValueT(VID_HIDDEN, std::uint8_t{1});
        item->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
        return item;
    }
    // The value that holds the name is a parameter because bitmaps are known by VID_FILE_NAME and
    // selectors by VID_NAME.
    Item named(std::uint16_t typeId, std::uint16_t vid, const wchar_t* name) const
    {
        Item item = content()->appendChild(typeId);
        item->setString(vid, name);
        return item;
    }
    // The page must already exist in the setup, as its item is used without a check.
    Item gauge(std::uint16_t pageNumber, const wchar_t* name) const
    {
        Item item = pageItem(pageNumber)->appendChild(TID_GAUGE);
        item->setString(VID_NAME, name);
        return item;
    }

    // Names come in storage order with duplicates kept, so a test can compare whole lists or count
    // how often a name occurs.
    std::vector<std::string> namesOf(std::uint16_t typeId, std::uint16_t vid = VID_NAME) const
    {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < content()->childCount(typeId); ++i)
            names.push_back(content()->childAt(typeId, i)->getString(vid).toUtf8());
        return names;
    }
    // The whole setup as it would be saved. Equal bytes mean that nothing stored differs,
    // including values no test names.
    std::vector<std::uint8_t> stored() const { return setuptest::memorySave(model->session().handle()); }

    // Members are destroyed in reverse order: screen, model, history. Each one is gone before what
    // it refers to.
    kelm::CommandHistory history;
    std::shared_ptr<SetupModel> model;
    std::unique_ptr<Screen> screen;
};

std::string uuidOf(SetupItem& item)
{
    std::string text;
    item.getRawString(VID_UUID_STR, text);
    return text;
}

// An unresolved reference gives "(none)" instead of a null access, so a failed comparison shows
// what was found.
std::string referenceName(SetupItem& item, std::uint16_t rid)
{
    const kelm::RCPtr<SetupItem> target = item.getReference(rid);
    return target ? target->getString(VID_NAME).toUtf8() : "(none)";
}

void assign(const Item& source, ScreenPage& target)
{
    LibraryPageAssignment(source, target).run();
}

// Source and target lie in one setup here, so whatever the gauges refer to is already present and
// the list of channels must stay as it was.
TEST(LibraryPageAssignment, SameSetupReplacesContentKeepsIdentityAndIsOneUndoStep)
{
    TestSetup setup;
    setup.build([&] {
        const Item speedo = setup.gauge(1, L"Speedo");
        speedo->setString(VID_VARSTR, L"kph");
        // A known UUID on the source gauge lets the test tell a new item from one that took over
        // the source's identity.
        speedo->setRawString(VID_UUID_STR, "0123456789ABCDEF0123456789ABCDEF");
        setup.pageItem(2)->setRawString(VID_UUID_STR, "FEDCBA9876543210FEDCBA9876543210");
        setup.gauge(1, L"Revs");
        setup.gauge(2, L"Old");
        setup.pageItem(1)->setString(VID_COMMENT, L"source comment");
    });
    const std::shared_ptr<ScreenPage> target = setup.page(2);
    ASSERT_TRUE(target);
    const std::string targetUuid = uuidOf(*target->pageItem());
    // Two missing UUIDs would compare as equal further down, and the check that the page keeps its
    // identity would prove nothing.
    ASSERT_FALSE(targetUuid.empty());
    const std::vector<std::uint8_t> before = setup.stored();
    const std::vector<std::string> channelsBefore = setup.namesOf(TID_OUTPUT);

    assign(setup.pageItem(1), *target);

    const Item page2 = setup.pageItem(2);
    ASSERT_TRUE(page2);
    // Number and UUID stay those of the target page, while the comment is taken from the source.
    EXPECT_EQ(setuptest::number16(*page2, VID_IDNUM), 2);
    EXPECT_EQ(uuidOf(*page2), targetUuid);
    EXPECT_EQ(page2->getString(VID_COMMENT).toUtf8(), "source comment");
    // The source's gauges, in order, and nothing of the target's own.
    std::vector<std::string> sourceGauges;
    // The expected list is read from the source page, so order and count are checked whatever else
    // that page holds.
    for (std::int32_t i = 0; i < setup.pageItem(1)->childCount(TID_GAUGE); ++i)
        sourceGauges.push_back(setuptest::nameOf(*setup.pageItem(1)->childAt(TID_GAUGE, i)));
    std::vector<std::string> targetGauges;
    for (std::int32_t i = 0; i < page2->childCount(TID_GAUGE); ++i)
        targetGauges.push_back(setuptest::nameOf(*page2->childAt(TID_GAUGE, i)));
    EXPECT_EQ(targetGauges, sourceGauges);
    EXPECT_EQ(std::count(targetGauges.begin(), targetGauges.end(), "Old"), 0);
    const kelm::RCPtr<SetupItem> copied = page2->findLocalUtf8(TID_GAUGE, VID_NAME, "Speedo");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->getString(VID_VARSTR).toUtf8(), "kph");
    // Copied items are new items, never the source's by UUID.
    EXPECT_FALSE(uuidOf(*copied).empty());
    EXPECT_NE(uuidOf(*copied), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(setup.namesOf(TID_OUTPUT), channelsBefore);

    EXPECT_EQ(setuptest::historyRows(setup.history).back(), "Assign page from library");
    // An emptied history still shows one row, as the test with the detached source confirms. Two
    // rows therefore mean exactly one recorded step.
    EXPECT_EQ(setuptest::historyRows(setup.history).size(), 2u);
    setup.history.undo();
    EXPECT_TRUE(setup.stored() == before) << "one undo gives back the setup byte for byte";
}

// Both pages take the same gauge from another setup. The two copies must differ from each other
// and from the source, or one setup would hold two items with one UUID.
TEST(LibraryPageAssignment, AssigningTwiceGivesDistinctUuids)
{
    TestSetup source;
    TestSetup target;
    source.build([&] { source.gauge(1, L"G")->setRawString(VID_UUID_STR, "00112233445566778899AABBCCDDEEFF"); });
    const std::shared_ptr<ScreenPage> page3 = target.page(3);
    const std::shared_ptr<ScreenPage> page4 = target.page(4);
    ASSERT_TRUE(page3 && page4);
    assign(source.pageItem(1), *page3);
    assign(source.pageItem(1), *page4);
    const std::string first = uuidOf(*target.pageItem(3)->findLocalUtf8(TID_GAUGE, VID_NAME, "G"));
    const std::string second = uuidOf(*target.pageItem(4)->findLocalUtf8(TID_GAUGE, VID_NAME, "G"));
    // An empty first UUID would also pass the inequality checks, so it is ruled out here.
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_NE(first, "00112233445566778899AABBCCDDEEFF");
}

// A source item that no longer has a parent must lead to no change and no undo step.
TEST(LibraryPageAssignment, DetachedSourceChangesNothing)
{
    TestSetup setup;
    setup.build([&] { setup.gauge(1, L"G"); });
    // The counted pointer keeps the item alive after it has been removed from the setup.
    const Item source = setup.pageItem(1);
    // The removal runs through build() so that its step is forgotten. Otherwise the history would
    // show a second row before the assignment starts.
    setup.build([&] { source->removeFromParent(); });
    const std::vector<std::uint8_t> before = setup.stored();
    assign(source, *setup.page(2));
    EXPECT_TRUE(setup.stored() == before);
    EXPECT_EQ(setuptest::historyRows(setup.history).size(), 1u);
}

// From another setup: the gauges' bitmaps, bitmap-selector channels and modifier chains.
class LibraryPageAssignmentDependencies : public ::testing::Test
{
protected:
    // Page 1 of the source gets one gauge for each kind of dependency: a bitmap, a channel driven
    // by a bitmap selector, a plain channel, and a chain Filtered -> M1 -> M2 -> Speed. The target
    // has only logo.png and Speed, so these two can be matched by name and the rest is lacking.
    void SetUp() override
    {
        source.build([&] {
            source.named(TID_BITMAP, VID_FILE_NAME, L"logo.png");
            source.named(TID_BITMAP, VID_FILE_NAME, L"state.png");
            const Item selector = source.named(TID_BITMAP_SEL, VID_NAME, L"Lights");
            const Item selected = source.channel(L"Light State");
            // The channel depends on two more items, the selector and state.png. Copying the
            // channel alone would leave both references without a target.
            setOrRemoveReference(*selected, 65, selector.get());
            selected->setBitmapReference(2, L"state.png");
            const Item plain = source.channel(L"Plain");
            const Item speed = source.channel(L"Speed");
            const Item m1 = source.modifier(L"M1");
            const Item m2 = source.modifier(L"M2");

            source.gauge(1, L"Picture")->setBitmapReference(69, L"logo.png");
            setOrRemoveReference(*source.gauge(1, L"Selector"), 66, selected.get());
            setOrRemoveReference(*source.gauge(1, L"Plain"), 66, plain.get());
            const Item filtered = source.gauge(1, L"Filtered");
            setOrRemoveReference(*filtered, 66, m1.get());
            setOrRemoveReference(*m1, 1, m2.get());
            setOrRemoveReference(*m2, 1, speed.get());
        });
        target.build([&] {
            target.named(TID_BITMAP, VID_FILE_NAME, L"logo.png");
            target.channel(L"Speed");
        });
    }

    TestSetup source;
    TestSetup target;
};

// The assignment crosses setups, so a reference can hold only if its target is found in the
// receiving setup or copied there.
TEST_F(LibraryPageAssignmentDependencies, CopiesWhatTheTargetLacksOnly)
{
    const std::vector<std::uint8_t> before = target.stored();
    assign(source.pageItem(1), *target.page(2));

    // The picture's bitmap is there by file name; the selector's bitmap is new.
    EXPECT_EQ(target.namesOf(TID_BITMAP, VID_FILE_NAME), (std::vector<std::string>{"logo.png", "state.png"}));
    EXPECT_EQ(target.namesOf(TID_BITMAP_SEL), (std::vector<std::string>{"Lights"}));
    // Names are counted because the list also holds the copied modifiers, whose full names the
    // test does not fix.
    const std::vector<std::string> channels = target.namesOf(TID_OUTPUT);
    EXPECT_EQ(std::count(channels.begin(), channels.end(), "Light State"), 1);
    // A channel not driven by a selector is not copied.
    EXPECT_EQ(std::count(channels.begin(), channels.end(), "Plain"), 0);

    const Item page = target.pageItem(2);
    const kelm::RCPtr<SetupItem> selectorGauge = page->findLocalUtf8(TID_GAUGE, VID_NAME, "Selector");
    ASSERT_TRUE(selectorGauge);
    EXPECT_EQ(referenceName(*selectorGauge, 66), "Light State");

    // Two modifiers: two new channels, the gauge on the first, the first on the second, the
    // second on the target's own source channel.
    const kelm::RCPtr<SetupItem> filtered = page->findLocalUtf8(TID_GAUGE, VID_NAME, "Filtered");
    ASSERT_TRUE(filtered);
    const kelm::RCPtr<SetupItem> first = filtered->getReference(66);
    ASSERT_TRUE(first);
    const kelm::RCPtr<SetupItem> second = first->getReference(1);
    ASSERT_TRUE(second);
    EXPECT_NE(first->getString(VID_NAME), second->getString(VID_NAME));
    // rfind() with position 0 matches only at the start. The copied modifier is named after the
    // gauge that uses it, not "M1" as in the source.
    EXPECT_EQ(first->getString(VID_NAME).toUtf8().rfind("Filtered:Modifier.", 0), 0u);
    EXPECT_EQ(referenceName(*second, 1), "Speed");
    // The chain counts the two modifiers and not Speed, the plain channel at its end.
    EXPECT_EQ(InputModifierChain(filtered, 66).items().size(), 2u);

    // The copied bitmap, selector and channels belong to the same step as the page, so one undo
    // removes them all.
    EXPECT_EQ(setuptest::historyRows(target.history).size(), 2u);
    target.history.undo();
    EXPECT_TRUE(target.stored() == before) << "one undo gives back the setup byte for byte";
}

// What the first assignment brought over is found by name the second time. Only the modifiers are
// made again, because each gauge has a chain of its own.
TEST_F(LibraryPageAssignmentDependencies, SecondAssignmentAddsNoSecondSelectorOrBitmap)
{
    assign(source.pageItem(1), *target.page(2));
    assign(source.pageItem(1), *target.page(3));
    EXPECT_EQ(target.namesOf(TID_BITMAP_SEL).size(), 1u);
    // The two bitmaps are logo.png, which was there from the start, and state.png from the first
    // assignment.
    EXPECT_EQ(target.namesOf(TID_BITMAP, VID_FILE_NAME).size(), 2u);
    // The channel resolves now, so it is not copied again; the modifiers are copied anew.
    const std::vector<std::string> channels = target.namesOf(TID_OUTPUT);
    EXPECT_EQ(std::count(channels.begin(), channels.end(), "Light State"), 1);
    const kelm::RCPtr<SetupItem> second = target.pageItem(3)->findLocalUtf8(TID_GAUGE, VID_NAME, "Filtered");
    const kelm::RCPtr<SetupItem> first = target.pageItem(2)->findLocalUtf8(TID_GAUGE, VID_NAME, "Filtered");
    ASSERT_TRUE(first && second);
    EXPECT_NE(referenceName(*first, 66), referenceName(*second, 66));
}

// Inside one setup the reference to "Shared" would still resolve, yet the copy must not use it: a
// change to the modifier would then affect both gauges.
TEST(LibraryPageAssignment, DuplicateGivesTheCopyAModifierOfItsOwn)
{
    TestSetup setup;
    Item original;
    setup.build([&] {
        const Item speed = setup.channel(L"Speed");
        const Item shared = setup.modifier(L"Shared");
        setOrRemoveReference(*shared, 1, speed.get());
        original = setup.gauge(1, L"Dial");
        setOrRemoveReference(*original, 66, shared.get());
    });
    assign(setup.pageItem(1), *setup.page(2));

    EXPECT_EQ(referenceName(*original, 66), "Shared");
    const kelm::RCPtr<SetupItem> copy = setup.pageItem(2)->findLocalUtf8(TID_GAUGE, VID_NAME, "Dial");
    ASSERT_TRUE(copy);
    const std::string own = referenceName(*copy, 66);
    EXPECT_NE(own, "Shared");
    EXPECT_NE(own, "(none)");
    // The new modifier reads the same source channel, so the copy shows the same input as the
    // original.
    EXPECT_EQ(referenceName(*copy->getReference(66), 1), "Speed");
}

} // namespace

namespace {

// Family-8 displays need keypad events on their first pages: the target gets those of its
// own number whatever the source page held.
TEST(LibraryPageAssignment, AFamily8TargetGetsThePageEventsOfItsNumber)
{
    TestSetup source;
    source.build([&] {
        const Item page = source.pageItem(1);
        // Counting down keeps the remaining indexes valid, since each removal shifts the items
        // behind it.
        for (std::int32_t i = page->childCount(TID_KEYPAD_EVENT) - 1; i >= 0; --i)
            page->removeChild(TID_KEYPAD_EVENT, i);
        source.gauge(1, L"G");
    });
    // If the source still had events, those found on the target could have come from it.
    ASSERT_EQ(source.pageItem(1)->childCount(TID_KEYPAD_EVENT), 0);
    kelm::CommandHistory history;
    // TestSetup creates a different display type, so model, history and screen are set up by hand
    // here.
    const std::shared_ptr<SetupModel> target = newSetupModel(8);
    target->setUndoHandler(&history);
    Screen screen(*target);
    screen.loadPages();
    ASSERT_TRUE(target->displayDefinition().isType8Family());
    const std::shared_ptr<ScreenPage> page = screen.screenPage(3);
    ASSERT_TRUE(page);
    assign(source.pageItem(1), *page);
    const Item assigned = target->page(3);
    ASSERT_TRUE(assigned);
    ASSERT_GE(assigned->childCount(TID_KEYPAD_EVENT), 1);
    const kelm::RCPtr<SetupItem> event = assigned->childAt(TID_KEYPAD_EVENT, 0);
    std::uint8_t type = 0;
    ASSERT_TRUE(event->getValue(VID_EVENT_TYPE, &type, sizeof type));
    // Type 6 and count 4 are the values expected for page 3, the number of the target. The source
    // was page 1.
    EXPECT_EQ(type, 6);
    EXPECT_EQ(setuptest::number16(*event, VID_COUNT), 4);
    EXPECT_TRUE(assigned->findLocalUtf8(TID_GAUGE, VID_NAME, "G"));
    target->setUndoHandler(nullptr);
}

} // namespace
