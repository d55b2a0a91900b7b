/*
 * Checks how colours follow one another: a SmartColour takes its value from a source, which may be
 * a system colour, another SmartColour or a tint mixed from two colours, and tells its own
 * observers when that value changes. Tests change a colour at one end of such a chain and read
 * values, subscription counts and the shared log at the other. The log shows who was told and in
 * which order. Subscription counts matter because a leftover entry would point to a destroyed
 * observer. Later tests destroy colours, tints and observers while a notification is still
 * running.
 */
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "test_gui_colours.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using kelm::gui::wx::CircularReferenceError;
using kelm::gui::wx::ColourSourceTint;
using kelm::gui::wx::IColourSource;
using kelm::gui::wx::invalidColourSource;
using kelm::gui::wx::OpaqueBlack;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::systemColourSource;
using testgui::themeColour;
using testgui::Watcher;

namespace {

constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};

// Watchers are fixture members, so they outlive the colours of a test, which tell them
// when they go.
class SmartColourTest : public testgui::SystemColourTest
{
protected:
    // Returns a reference into the deque. It stays valid when later watchers are appended, which a
    // vector would not guarantee, and tests do hold several of these references at once.
    Watcher& watcher(const std::string& label) { return m_watchers.emplace_back(label, log); }

    // Shared by the watchers of one test, so the order of its entries is the order of notification
    // across colours. It is declared before the watchers that are handed it and so is destroyed
    // after them.
    std::vector<std::string> log;

private:
    std::deque<Watcher> m_watchers;
};

TEST_F(SmartColourTest, ConstructorsSetTheValueTheSourceAndTheDefaultPair)
{
    const SmartColour byDefault;
    EXPECT_EQ(byDefault.value(), OpaqueBlack);
    EXPECT_EQ(byDefault.source(), invalidColourSource());
    EXPECT_EQ(byDefault.defaultSource(), invalidColourSource());
    EXPECT_EQ(byDefault.name(), L"");
    EXPECT_EQ(byDefault.qualifiedName(), L"");

    // A fixed colour has a null source, unlike the default-constructed one, which has the invalid
    // source. Its name puts alpha first: 40, 10, 20, 30 becomes 28 0A 14 1E in hexadecimal.
    const SmartColour fixed(Rgba{10, 20, 30, 40});
    EXPECT_EQ(fixed.source(), nullptr);
    EXPECT_EQ(fixed.defaultSource(), nullptr);
    EXPECT_EQ(fixed.defaultValue(), (Rgba{10, 20, 30, 40}));
    EXPECT_EQ(fixed.name(), L"#280A141E");

    const SmartColour fromWx(wxColour(255, 128, 0, 128));
    EXPECT_EQ(fromWx.value(), (Rgba{255, 128, 0, 128}));
    EXPECT_EQ(fromWx.source(), nullptr);

    // An index makes the system colour both source and default, yet the colour subscribes to it
    // only once.
    const SmartColour system(15);
    EXPECT_EQ(system.source(), systemColourSource(15));
    EXPECT_EQ(system.defaultSource(), systemColourSource(15));
    EXPECT_EQ(system.value(), themeColour(15));
    EXPECT_EQ(system.qualifiedName(), L"System/ButtonFace");
    EXPECT_EQ(systemColourSource(15)->subscriptionCount(&system), 1u);

    // An index without a system colour and a null pointer both end at the invalid source. A null
    // source would instead mean a fixed colour.
    EXPECT_EQ(SmartColour(31).source(), invalidColourSource());
    EXPECT_EQ(SmartColour(static_cast<kelm::gui::wx::IColourSource*>(nullptr)).source(), invalidColourSource());

    // Text is resolved in two ways. A hex value gives a fixed colour whose default value is the
    // same; a known name gives a source, but leaves the default pair at null and opaque black.
    const SmartColour hex("#FF8000");
    EXPECT_EQ(hex.value(), (Rgba{255, 128, 0, 255}));
    EXPECT_EQ(hex.defaultValue(), hex.value());
    EXPECT_EQ(hex.source(), nullptr);

    const SmartColour named(kelm::String(L"Named/Red"));
    EXPECT_EQ(named.value(), Red);
    EXPECT_EQ(named.source()->qualifiedName(), L"Named/Red");
    EXPECT_EQ(named.defaultSource(), nullptr);
    EXPECT_EQ(named.defaultValue(), OpaqueBlack);

    const SmartColour nonsense("no such colour");
    EXPECT_EQ(nonsense.source(), invalidColourSource());
    EXPECT_EQ(nonsense.value(), OpaqueBlack);
}

TEST_F(SmartColourTest, ChainsPassChangesOnAndSurviveTheMiddleGoing)
{
    // Held by pointer so the middle of the chain can be destroyed while the colour behind it lives
    // on.
    auto b = std::make_unique<SmartColour>(8);
    SmartColour a(b.get());
    Watcher& watchA = watcher("A");
    Watcher& watchB = watcher("B");
    a.addObserver(&watchA);
    b->addObserver(&watchB);

    // The newest observer is told first. The colour a subscribed to b before watchB did, so B is
    // logged before a passes the change on to A.
    changeSystemColour(8, Red);
    EXPECT_EQ(b->value(), Red);
    EXPECT_EQ(a.value(), Red);
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));

    // A colour that goes hands its own source to its followers, for the source and the default
    // alike. The follower ends with one subscription to the system colour, and the change to Blue
    // shows that the new link works.
    b.reset();
    EXPECT_EQ(a.source(), systemColourSource(8));
    EXPECT_EQ(a.defaultSource(), systemColourSource(8));
    EXPECT_EQ(a.value(), Red);
    EXPECT_EQ(systemColourSource(8)->subscriptionCount(&a), 1u);
    changeSystemColour(8, Blue);
    EXPECT_EQ(a.value(), Blue);
}

TEST_F(SmartColourTest, LoopsAreRefusedAndChangeNothing)
{
    SmartColour a(8);
    SmartColour b(&a);
    // Run after each refused call. The loop has to be detected before anything is altered, so
    // source, value and subscriptions must be as they were, with no half-made entry in either a or
    // b.
    const auto unchanged = [&] {
        EXPECT_EQ(a.source(), systemColourSource(8));
        EXPECT_EQ(a.value(), themeColour(8));
        EXPECT_EQ(systemColourSource(8)->subscriptionCount(&a), 1u);
        EXPECT_EQ(b.subscriptionCount(&a), 0u);
        EXPECT_EQ(a.subscriptionCount(&a), 0u);
    };
    EXPECT_THROW(a.setSource(&a), CircularReferenceError);
    unchanged();
    // The colour b already follows a, so making b the source of a would close a loop of two. The
    // call before it tries the loop of one.
    EXPECT_EQ(testsupport::thrownMessage([&] { a.setSource(&b); }), L"SmartColour: Circular reference detected.");
    unchanged();
    EXPECT_THROW(a.setSourceAndDefault(&b), CircularReferenceError);
    unchanged();
}

TEST_F(SmartColourTest, FixedColourKeepsTheDefaultSubscriptionForReset)
{
    SmartColour colour(15);
    Watcher& watch = watcher("c");
    colour.addObserver(&watch);
    // Fixing the colour ends its use of the source but not the subscription, because system colour
    // 15 is still the default that reset returns to.
    colour.setFixedColour(Red);
    EXPECT_EQ(colour.source(), nullptr);
    EXPECT_EQ(colour.value(), Red);
    EXPECT_EQ(systemColourSource(15)->subscriptionCount(&colour), 1u);

    // The change reaches the colour only as news about its default, so Red stays. The later reset
    // takes Blue, the present value of system colour 15, and not the one it had when the colour
    // was fixed.
    changeSystemColour(15, Blue);
    EXPECT_EQ(colour.value(), Red);
    colour.reset();
    EXPECT_EQ(colour.source(), systemColourSource(15));
    EXPECT_EQ(colour.value(), Blue);
    changeSystemColour(15, Rgba{1, 2, 3, 255});
    EXPECT_EQ(colour.value(), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(systemColourSource(15)->subscriptionCount(&colour), 1u);
    EXPECT_EQ(log.size(), 3u);   // fixed, reset, change; the ignored change told nobody

    // Already at its default: nothing to do, nobody told.
    colour.reset();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(SmartColourTest, ResetToTheInvalidDefaultTakesTheDefaultValueAndAlwaysNotifies)
{
    SmartColour colour;
    Watcher& watch = watcher("c");
    colour.addObserver(&watch);
    // The colour already is opaque black, so fixing it to that changes the source from invalid to
    // null without telling anyone.
    colour.setFixedColour(OpaqueBlack);
    EXPECT_TRUE(log.empty());
    // With the invalid source as default, reset does not go back to following it: the source stays
    // null and only the default value is taken. The observer is told even though black replaces
    // black. The subscription to the invalid source remains, as it is still the default.
    colour.reset();
    EXPECT_EQ(colour.source(), nullptr);
    EXPECT_EQ(colour.value(), colour.defaultValue());
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(testgui::subscriptions(invalidColourSource(), &colour), 1u);
}

TEST_F(SmartColourTest, SettingASourceSubscribesOnceAndNullKeepsTheValue)
{
    SmartColour colour(Rgba{1, 1, 1, 255});
    Watcher& watch = watcher("c");
    colour.addObserver(&watch);
    colour.setSource(systemColourSource(3));
    // Setting the same source again neither adds a second subscription nor notifies, hence one log
    // entry after two calls.
    colour.setSource(systemColourSource(3));
    EXPECT_EQ(systemColourSource(3)->subscriptionCount(&colour), 1u);
    EXPECT_EQ(log.size(), 1u);
    // Null turns the colour into a fixed one that keeps the last value it followed. As 3 was never
    // the default, its subscription ends here.
    colour.setSource(nullptr);
    EXPECT_EQ(colour.value(), themeColour(3));
    EXPECT_EQ(systemColourSource(3)->subscriptionCount(&colour), 0u);

    // Source and default the same object: one subscription, dropped once neither is it.
    colour.setSourceAndDefault(systemColourSource(4));
    EXPECT_EQ(systemColourSource(4)->subscriptionCount(&colour), 1u);
    // Only the default moves to 5. Source 4 is still followed, so both subscriptions exist side by
    // side until setSource replaces 4 with 6.
    colour.setDefaultSource(systemColourSource(5));
    EXPECT_EQ(systemColourSource(4)->subscriptionCount(&colour), 1u);
    EXPECT_EQ(systemColourSource(5)->subscriptionCount(&colour), 1u);
    EXPECT_EQ(colour.defaultValue(), themeColour(5));
    colour.setSource(systemColourSource(6));
    EXPECT_EQ(systemColourSource(4)->subscriptionCount(&colour), 0u);
    // Makes the current source the default as well: 5 is dropped, and 6 serves both roles through
    // a single subscription.
    colour.resync();
    EXPECT_EQ(systemColourSource(5)->subscriptionCount(&colour), 0u);
    EXPECT_EQ(colour.defaultSource(), systemColourSource(6));
    EXPECT_EQ(systemColourSource(6)->subscriptionCount(&colour), 1u);
}

TEST_F(SmartColourTest, CopiesAndAssignmentFollowOnTheirOwn)
{
    SmartColour original(15);
    original.setDefaultSource(systemColourSource(16));
    {
        // A copy takes over source and default and subscribes to both under its own address, so it
        // doesn't depend on the original staying alive.
        const SmartColour copy(original);
        EXPECT_EQ(copy.source(), systemColourSource(15));
        EXPECT_EQ(copy.defaultSource(), systemColourSource(16));
        EXPECT_EQ(systemColourSource(15)->subscriptionCount(&copy), 1u);
        EXPECT_EQ(systemColourSource(16)->subscriptionCount(&copy), 1u);
    }
    SmartColour target(Rgba{9, 9, 9, 255});
    // Assignment, unlike copy construction, leaves the default pair of the target alone: it stays
    // null here until copyDefaultFrom transfers it.
    target = original;
    EXPECT_EQ(target.source(), systemColourSource(15));
    EXPECT_EQ(target.defaultSource(), nullptr);
    EXPECT_EQ(target.value(), themeColour(15));
    target.copyDefaultFrom(original);
    EXPECT_EQ(target.defaultSource(), systemColourSource(16));
    EXPECT_EQ(systemColourSource(16)->subscriptionCount(&target), 1u);
    // Self-assignment must neither lose the subscription nor add another.
    target = target;
    EXPECT_EQ(systemColourSource(15)->subscriptionCount(&target), 1u);
}

TEST_F(SmartColourTest, EqualityComparesSourcesOrElseAllFourBytes)
{
    // Two colours with sources are equal when they share the source, however each was built.
    // Without sources the bytes decide, alpha included, so 255 and 254 differ. A fixed colour and
    // a following one are unequal from either side.
    EXPECT_TRUE(SmartColour(systemColourSource(7)) == SmartColour(7));
    EXPECT_FALSE(SmartColour(7) == SmartColour(8));
    EXPECT_TRUE(SmartColour(Red) == SmartColour(Red));
    EXPECT_FALSE(SmartColour(Red) == SmartColour(Rgba{255, 0, 0, 254}));
    EXPECT_FALSE(SmartColour(Red) == SmartColour(7));
    EXPECT_FALSE(SmartColour(7) == SmartColour(Red));
}

TEST_F(SmartColourTest, FollowersOfADifferentValueStillEqualThroughTheirSource)
{
    SmartColour middle(Red);
    SmartColour first(&middle), second(&middle);
    // second misses a change: values differ, the source is the same.
    middle.removeObserver(&second);
    middle.setFixedColour(Blue);
    EXPECT_NE(first.value(), second.value());
    EXPECT_TRUE(first == second);
    // Puts back the subscription removed above. The colour second still names middle as its
    // source, so the entry exists again when second is destroyed.
    middle.addObserver(&second);
}

TEST_F(SmartColourTest, ObserversMayDropThemselvesOthersOrTheNotifyingColourWhileTold)
{
    SmartColour source(Red);
    Watcher& older = watcher("older");
    Watcher& newer = watcher("newer");
    source.addObserver(&older);
    source.addObserver(&newer);
    // Subscribed twice on purpose: the single removal in the callback has to clear both entries,
    // otherwise newer would be logged twice.
    source.addObserver(&newer);
    newer.onChange = [&](kelm::gui::wx::IColourSource*) {
        source.removeObserver(&newer);
        // The observer older comes after newer in the running notification, so removing it now
        // must keep it from being told at all.
        source.removeObserver(&older);
    };
    source.setFixedColour(Blue);
    EXPECT_EQ(log, (std::vector<std::string>{"newer"}));
    EXPECT_EQ(source.subscriptionCount(&newer), 0u);

    // A window dropping the colour it is told about, while that colour is telling.
    auto windowColour = std::make_unique<SmartColour>(&source);
    Watcher& window = watcher("window");
    Watcher& later = watcher("later");
    windowColour->addObserver(&later);
    windowColour->addObserver(&window);
    // The colour is destroyed inside its own notification. The watcher later was added first and
    // would be next, but the walk has to stop instead of reading the freed colour, so "window"
    // stays the last entry.
    window.onChange = [&](kelm::gui::wx::IColourSource*) { windowColour.reset(); };
    source.setFixedColour(Red);
    EXPECT_EQ(windowColour, nullptr);
    EXPECT_EQ(log.back(), "window");
    // Asks for null entries: the removal during the walk must not leave an emptied place in the
    // list.
    EXPECT_EQ(source.subscriptionCount(nullptr), 0u);
}

TEST_F(SmartColourTest, TintsTruncateAndFollowTheirTwoColours)
{
    struct Case
    {
        Rgba base;
        Rgba tint;
        // Not limited to the range 0 to 1. At 3.0 the mix overshoots and each channel is clamped:
        // red 10 + 190 * 3 = 580 becomes 255, and blue 30 - 30 * 3 = -60 becomes 0.
        float amount;
        // Fractions are cut off, not rounded: halfway from 0 to 255 is 127.5 and gives 127. Alpha
        // is mixed like the other channels.
        Rgba mixed;
    } cases[] = {
        {{0, 0, 0, 255}, {255, 255, 255, 255}, 0.5f, {127, 127, 127, 255}},
        {{255, 0, 0, 0}, {0, 0, 255, 255}, 0.5f, {127, 0, 127, 127}},
        {{10, 20, 30, 40}, {200, 100, 0, 255}, 0.0f, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, {200, 100, 0, 255}, 1.0f, {200, 100, 0, 255}},
        {{10, 20, 30, 40}, {200, 100, 0, 255}, 3.0f, {255, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SmartColour base(c.base), tint(c.tint), out;
        kelm::gui::wx::makeTint(out, base, tint, c.amount);
        EXPECT_EQ(out.value(), c.mixed) << c.amount;
        EXPECT_EQ(out.defaultSource(), out.source());
    }

    SmartColour base(Rgba{0, 0, 0, 255}), tint(Rgba{100, 100, 100, 255}), out;
    kelm::gui::wx::makeTint(out, base, tint, 0.25f);
    Watcher& watch = watcher("out");
    out.addObserver(&watch);
    // A change of either ingredient is mixed anew: 0 + 200 * 0.25 = 50. The name is built from the
    // current colours, so it shows C8, which is 200, and the amount with two decimals.
    tint.setFixedColour(Rgba{200, 200, 200, 255});
    EXPECT_EQ(out.value(), (Rgba{50, 50, 50, 255}));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(out.name(), L"tint(#000000, #C8C8C8, 0.25)");
}

TEST_F(SmartColourTest, TintOfOneColourForBothRolesHandsBothOverWhenItGoes)
{
    SmartColour out;
    {
        // One colour fills both roles of the tint. When it goes at the end of the block, both
        // roles have to move on to system colour 9; a role left behind would refer to a destroyed
        // colour.
        SmartColour both(9);
        kelm::gui::wx::makeTint(out, both, both, 0.5f);
    }
    const auto* tint = dynamic_cast<const ColourSourceTint*>(out.source());
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->baseSource(), systemColourSource(9));
    EXPECT_EQ(tint->tintSource(), systemColourSource(9));
    changeSystemColour(9, Red);
    EXPECT_EQ(out.value(), Red);
}

TEST_F(SmartColourTest, TintThatWouldFollowItsFollowerIsRefused)
{
    SmartColour out, other(Red);
    // The tint would follow out while out follows the tint. The refusal leaves out with its
    // invalid source and no emptied entry in other.
    EXPECT_THROW(kelm::gui::wx::makeTint(out, out, other, 0.5f), CircularReferenceError);
    EXPECT_EQ(out.source(), invalidColourSource());
    EXPECT_EQ(other.subscriptionCount(nullptr), 0u);
}

TEST_F(SmartColourTest, HighlightTintFollowsTheSystemSourcesAndLivesWhileFollowed)
{
    changeSystemColour(5, Rgba{255, 255, 255, 255});
    changeSystemColour(13, Rgba{0, 0, 255, 255});
    auto tinted = std::make_unique<SmartColour>(kelm::gui::wx::highlightTint(0.1f));
    EXPECT_EQ(tinted->name(), L"tint(Window, Highlight, 0.10)");
    EXPECT_EQ(tinted->qualifiedName(), L"tint(System/Window, System/Highlight, 0.10)");
    // White moves a tenth of the way to blue: red and green are 255 - 25.5 = 229.5, cut to 229,
    // while blue is 255 in both colours and stays.
    EXPECT_EQ(tinted->value(), (Rgba{229, 229, 255, 255}));
    auto* tint = dynamic_cast<ColourSourceTint*>(tinted->source());
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->baseSource(), systemColourSource(5));
    EXPECT_EQ(tint->tintSource(), systemColourSource(13));
    EXPECT_EQ(systemColourSource(5)->subscriptionCount(tint), 1u);

    // The copy follows the same tint object. That keeps the tint alive when the first colour goes,
    // so the raw pointer may still be used below.
    const SmartColour copy(*tinted);
    tinted.reset();
    EXPECT_EQ(systemColourSource(13)->subscriptionCount(tint), 1u);
    changeSystemColour(13, Rgba{0, 0, 0, 255});
    EXPECT_EQ(copy.value(), (Rgba{229, 229, 229, 255}));
}

TEST_F(SmartColourTest, TintEndsWithItsLastFollower)
{
    const kelm::gui::wx::IColourObserver* tint = nullptr;
    {
        const SmartColour tinted = kelm::gui::wx::highlightTint(0.5f);
        // The tint is a source to its followers and an observer of the system colours. The
        // observer side is needed here, because subscriptions are counted by observer address.
        tint = dynamic_cast<const kelm::gui::wx::IColourObserver*>(tinted.source());
        ASSERT_NE(tint, nullptr);
        EXPECT_EQ(systemColourSource(13)->subscriptionCount(tint), 1u);
    }
    // Only the address is compared: the tint is gone, and left the system sources first.
    EXPECT_EQ(systemColourSource(13)->subscriptionCount(tint), 0u);
    EXPECT_EQ(systemColourSource(5)->subscriptionCount(tint), 0u);
}

} // namespace

// A tint counts its followers by their entries; asking it to drop someone who never followed
// it (null included, also while it tells its followers) must not end it under the others.
TEST_F(SmartColourTest, TintIgnoresStrangersAndNullWhileItTells)
{
    SmartColour base(Rgba{0, 0, 0, 255});
    SmartColour tint(Rgba{200, 200, 200, 255});
    SmartColour out;
    kelm::gui::wx::makeTint(out, base, tint, 0.5f);
    // A plain pointer without ownership. The tint lives only as long as it has a follower, which
    // here is out.
    IColourSource* mixed = out.source();
    ASSERT_NE(mixed, nullptr);

    Watcher& stranger = watcher("stranger");
    mixed->removeObserver(&stranger);
    mixed->removeObserver(nullptr);
    // A null observer must not be counted as a follower, nor may the removal after it be deducted
    // from the count.
    mixed->addObserver(nullptr);
    mixed->removeObserver(nullptr);

    Watcher& direct = watcher("direct");
    mixed->addObserver(&direct);
    // Being the newest follower, direct is told before out. After it has left and null has been
    // removed twice, out must still count as a follower and receive its change: 100 + (200 - 100)
    // * 0.5 = 150.
    direct.onChange = [&](IColourSource*) {
        mixed->removeObserver(&direct);
        mixed->removeObserver(nullptr);
        mixed->removeObserver(nullptr);
    };
    base.setFixedColour(Rgba{100, 100, 100, 255});
    EXPECT_EQ(log, (std::vector<std::string>{"direct"}));
    EXPECT_EQ(out.source(), mixed);
    EXPECT_EQ(out.value(), (Rgba{150, 150, 150, 255}));
    EXPECT_EQ(testgui::subscriptions(mixed, &out), 1u);
    base.setFixedColour(Rgba{0, 0, 0, 255});
    EXPECT_EQ(out.value(), (Rgba{100, 100, 100, 255}));
}

// The last follower of a tint going while the tint tells it of a change: the tint ends inside
// its own notification and inside that of the colour it mixes from.
TEST_F(SmartColourTest, TintEndsWhileItTellsItsLastFollower)
{
    SmartColour base(Rgba{0, 0, 0, 255});
    SmartColour tint(Rgba{200, 200, 200, 255});
    Watcher& afterTint = watcher("base's older follower");
    // Subscribed before the tint is made, so base tells this watcher after the tint. It shows that
    // base can finish its walk although the tint has vanished in the middle of it.
    base.addObserver(&afterTint);
    auto out = std::make_unique<SmartColour>();
    kelm::gui::wx::makeTint(*out, base, tint, 0.25f);
    Watcher& window = watcher("window");
    out->addObserver(&window);
    window.onChange = [&](IColourSource*) { out.reset(); };
    // Sets off the whole chain: base tells the tint, the tint tells out, out tells window, and
    // window destroys out. The tint then has no follower left and ends while calls to it are still
    // on the stack.
    base.setFixedColour(Rgba{100, 100, 100, 255});
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"window", "base's older follower"}));
    EXPECT_EQ(base.subscriptionCount(nullptr), 0u);
    // Nothing follows the two colours any more but the older watcher.
    base.setFixedColour(Rgba{1, 1, 1, 255});
    EXPECT_EQ(log.back(), "base's older follower");
}

// Chains over a tint: followers of a colour that goes move on to the tint, which lives while
// any of them follows it.
TEST_F(SmartColourTest, ChainOverATintHandsFollowersOnAndKeepsTheTintAlive)
{
    SmartColour base(Rgba{0, 0, 0, 255});
    SmartColour tint(Rgba{255, 255, 255, 255});
    auto middle = std::make_unique<SmartColour>();
    kelm::gui::wx::makeTint(*middle, base, tint, 0.5f);
    IColourSource* mixed = middle->source();
    SmartColour last(middle.get());
    // The copy follows middle as well, so two followers move to the tint when middle goes, and
    // each has to be counted by it.
    const SmartColour copy(last);
    middle.reset();
    EXPECT_EQ(last.source(), mixed);
    EXPECT_EQ(last.defaultSource(), mixed);
    EXPECT_EQ(copy.source(), mixed);
    EXPECT_EQ(testgui::subscriptions(mixed, &last), 1u);
    EXPECT_EQ(testgui::subscriptions(mixed, &copy), 1u);
    tint.setFixedColour(Rgba{255, 0, 0, 255});
    EXPECT_EQ(last.value(), (Rgba{127, 0, 0, 255}));
    EXPECT_EQ(copy.value(), (Rgba{127, 0, 0, 255}));
    last.setFixedColour(Red);
    // Fixing the colour left the tint as its default. Making the fixed state the default too ends
    // the last link from this colour, so from here copy alone keeps the tint alive.
    last.resync();
    EXPECT_EQ(copy.source(), mixed);
    tint.setFixedColour(Rgba{0, 0, 255, 255});
    EXPECT_EQ(copy.value(), (Rgba{0, 0, 127, 255}));
}

// The default source is set without a loop check, so reset must not make a loop of it: a
// default that follows this colour (directly or through others) is treated as a default of
// itself, the default value without a source.
TEST_F(SmartColourTest, ResetDoesNotFollowADefaultThatFollowsThisColour)
{
    auto colour = std::make_unique<SmartColour>(Red);
    SmartColour follower(colour.get());
    SmartColour further(&follower);
    for (IColourSource* loopingDefault : {static_cast<IColourSource*>(&follower), static_cast<IColourSource*>(&further)}) {
        colour->setFixedColour(Blue);
        // Records Blue as the default value, since the follower has taken Blue from the colour by
        // now. That is what reset must return later, although the follower turns Red together with
        // the colour in between.
        colour->setDefaultSource(loopingDefault);
        EXPECT_EQ(colour->defaultValue(), Blue);
        colour->setFixedColour(Red);
        Watcher& watch = watcher("colour");
        colour->addObserver(&watch);
        // Drops the entry of the previous pass, so the comparison below sees only the notification
        // from reset.
        log.clear();
        colour->reset();
        ASSERT_EQ(colour->source(), nullptr);
        EXPECT_EQ(colour->value(), Blue);
        EXPECT_EQ(log, (std::vector<std::string>{"colour"}));
        colour->removeObserver(&watch);
        EXPECT_FALSE(colour->dependsOn(&further));
    }
    SmartColour another;
    // Would throw if reset had closed a loop or left one behind.
    another.setSource(colour.get());
    EXPECT_EQ(another.value(), Blue);
    // With a null source there is nothing to hand on, so the direct followers become fixed
    // colours. The colour further keeps its source, because follower itself is still there.
    colour.reset();
    EXPECT_EQ(follower.source(), nullptr);
    EXPECT_EQ(further.source(), &follower);
    EXPECT_EQ(another.source(), nullptr);
}
