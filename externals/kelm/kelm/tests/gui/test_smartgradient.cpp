/*
 * Checks gradients that follow a source: a preference shared by the whole run, a custom source
 * owned by a group or by the test, or another SmartGradient. A change made through a source's own
 * smartGradient() travels down the chain to the observers, whose log records the order. Tests also
 * look sources up by their group and name text, and destroy links of a chain to see followers move
 * on or keep their last value. The shared preference and the group registry outlive a single test,
 * so the tests restore the one and count relative to the other.
 */
#include "gui/theme/kelm_gui_wx_smartgradient.h"

#include "base/kelm_miscexceptions.h"
#include "gui/theme/kelm_gui_wx_gradientgroup.h"

#include "test_gui_colours.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kelm::String;
using kelm::gui::wx::CircularReferenceError;
using kelm::gui::wx::Gradient;
using kelm::gui::wx::GradientGroupCustomBase;
using kelm::gui::wx::GradientSourceCustom;
using kelm::gui::wx::GradientSourcePreference;
using kelm::gui::wx::IGradientObserver;
using kelm::gui::wx::IGradientSource;
using kelm::gui::wx::invalidGradientSource;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::SmartGradient;

namespace {

// Builds the gradient from fixed colours without sources, so two separate calls with the same
// arguments compare equal. The silence tests rely on that.
Gradient twoColours(const Rgba& from, const Rgba& to)
{
    Gradient gradient;
    gradient.setTwoColours(SmartColour(from), SmartColour(to));
    return gradient;
}

// Records in two places: the label goes to the log shared by the watchers, for the order among
// them, and the source goes to a list of its own, to show who reported the change.
class GradientWatcher : public IGradientObserver
{
public:
    GradientWatcher(std::string label, std::vector<std::string>& log) : m_label(std::move(label)), m_log(log) {}

    void gradientChanged(IGradientSource* source) override
    {
        m_log.push_back(m_label);
        changed.push_back(source);
    }
    // Notes the source that goes and ignores its replacement. The watcher does not subscribe to
    // the new one.
    void sourceReplaced(IGradientSource* old, IGradientSource*) override { replacedBy.push_back(old); }

    std::vector<IGradientSource*> changed;
    // Holds the old sources, not the new ones. They may be destroyed by the time a test looks, so
    // only the number of entries is used.
    std::vector<IGradientSource*> replacedBy;

private:
    std::string m_label;
    std::vector<std::string>& m_log;
};

// Watchers are fixture members, so they outlive the gradients of a test.
class SmartGradientTest : public ::testing::Test
{
protected:
    // Makes sure the shared preference is registered before a test body runs, whichever test comes
    // first.
    void SetUp() override { frameCaption(); }

    GradientWatcher& watcher(const std::string& label) { return m_watchers.emplace_back(label, log); }

    // The preference the tests share, added once for the run as the user settings add theirs.
    static GradientSourcePreference& frameCaption()
    {
        // The static initialiser runs once per process, so the preference isn't added again for
        // each test. The group takes ownership, and the new entry is fetched back as the last one.
        // Changes to its gradient carry over into later tests.
        static GradientSourcePreference* source = [] {
            auto& group = kelm::gui::wx::gradientGroupDefault();
            group.add(std::make_unique<GradientSourcePreference>(
                SmartGradient(twoColours(Rgba{1, 1, 1, 255}, Rgba{2, 2, 2, 255})), L"FrameCaption"));
            return dynamic_cast<GradientSourcePreference*>(group.at(group.count() - 1));
        }();
        return *source;
    }

    std::vector<std::string> log;

private:
    std::deque<GradientWatcher> m_watchers;
};

TEST_F(SmartGradientTest, ConstructorsAndNames)
{
    const SmartGradient byDefault;
    EXPECT_EQ(byDefault.source(), invalidGradientSource());
    EXPECT_EQ(byDefault.defaultSource(), invalidGradientSource());
    EXPECT_TRUE(byDefault.value() == Gradient());
    EXPECT_EQ(byDefault.name(), L"");

    const Gradient value = twoColours(Rgba{255, 0, 0, 255}, Rgba{0, 0, 255, 255});
    const SmartGradient unset(value);
    EXPECT_EQ(unset.source(), nullptr);
    EXPECT_EQ(unset.defaultSource(), nullptr);
    EXPECT_EQ(unset.value().data(), value.data());
    // Without a source there is only a placeholder as name and an empty reference. With one, the
    // reference is the group name, a slash and the source name, the form that parse reads.
    EXPECT_EQ(unset.name(), L"{Gradient}");
    EXPECT_EQ(unset.referenceText(), L"");

    const SmartGradient following(&frameCaption());
    EXPECT_EQ(following.name(), L"FrameCaption");
    EXPECT_EQ(following.referenceText(), L"Preferences/FrameCaption");
    EXPECT_TRUE(following.defaultValue() == frameCaption().gradient());
    EXPECT_EQ(SmartGradient(static_cast<IGradientSource*>(nullptr)).source(), invalidGradientSource());
}

TEST_F(SmartGradientTest, ParseFindsSourcesIgnoringCaseAndFailsToTheInvalidSource)
{
    SmartGradient target;
    ASSERT_TRUE(SmartGradient::parse(L"preferences/framecaption", target));
    EXPECT_EQ(target.source(), &frameCaption());
    // Only the first two parts of the path are used; what follows the second slash is ignored.
    EXPECT_TRUE(SmartGradient::parse(L"Preferences/FrameCaption/ignored", target));
    EXPECT_EQ(target.source(), &frameCaption());
    for (const wchar_t* text : {L"FrameCaption", L"Nowhere/FrameCaption", L"Preferences/Nothing", L"", L"/",
                                L"Preferences/", L"/FrameCaption"}) {
        // Starts with a valid source, so the checks show that a failed parse overwrites the target
        // with the invalid source and an empty gradient instead of leaving it alone.
        SmartGradient failing(&frameCaption());
        EXPECT_FALSE(SmartGradient::parse(text, failing)) << String(text);
        EXPECT_EQ(failing.source(), invalidGradientSource()) << String(text);
        EXPECT_TRUE(failing.value() == Gradient()) << String(text);
    }
}

TEST_F(SmartGradientTest, ChainsPassChangesOnAndSurviveTheMiddleGoing)
{
    GradientSourcePreference& p = frameCaption();
    auto b = std::make_unique<SmartGradient>(&p);
    SmartGradient a(b.get());
    GradientWatcher& watchA = watcher("A");
    GradientWatcher& watchB = watcher("B");
    a.addObserver(&watchA);
    b->addObserver(&watchB);

    // Kept so that the end of the test can put the shared preference back, which at the same time
    // serves as the change that proves the new link.
    const Gradient before = p.gradient();
    const Gradient changed = twoColours(Rgba{9, 9, 9, 255}, Rgba{8, 8, 8, 255});
    // The preference is changed through its own gradient. Its follower b tells the newest observer
    // first, so B is logged before the change reaches A by way of a.
    p.smartGradient().setValue(changed);
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(a.value() == changed);

    // An equal value tells nobody.
    p.smartGradient().setValue(twoColours(Rgba{9, 9, 9, 255}, Rgba{8, 8, 8, 255}));
    EXPECT_EQ(log.size(), 2u);

    // The follower a inherits the source of b in both roles, with one subscription to the
    // preference.
    b.reset();
    EXPECT_EQ(a.source(), &p);
    EXPECT_EQ(a.defaultSource(), &p);
    EXPECT_EQ(p.subscriptionCount(&a), 1u);
    p.smartGradient().setValue(before);
    EXPECT_TRUE(a.value() == before);
}

TEST_F(SmartGradientTest, LoopsAreRefusedAndChangeNothing)
{
    SmartGradient a(&frameCaption());
    SmartGradient b(&a);
    EXPECT_THROW(a.setSource(&a), CircularReferenceError);
    // The gradient b follows a already, so this would close a loop. The refusal comes before any
    // subscription is made, which the counts below confirm.
    EXPECT_EQ(testsupport::thrownMessage([&] { a.setSource(&b); }), L"SmartGradient: Circular reference detected.");
    EXPECT_EQ(a.source(), &frameCaption());
    EXPECT_EQ(b.subscriptionCount(&a), 0u);
    EXPECT_EQ(frameCaption().subscriptionCount(&a), 1u);
}

TEST_F(SmartGradientTest, SetValueStopsFollowingAndEqualValuesAreSilent)
{
    SmartGradient gradient(&frameCaption());
    GradientWatcher& watch = watcher("g");
    gradient.addObserver(&watch);
    // The value is equal, so nobody is told, yet the gradient stops following. Silence doesn't
    // mean that nothing changed.
    gradient.setValue(frameCaption().gradient());
    EXPECT_EQ(gradient.source(), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(frameCaption().subscriptionCount(&gradient), 1u);   // still the default source
    gradient.setValue(twoColours(Rgba{1, 2, 3, 255}, Rgba{4, 5, 6, 255}));
    EXPECT_EQ(log.size(), 1u);
    // The default was the last reason for the subscription, so clearing it brings the count to
    // zero.
    gradient.setDefaultSource(nullptr);
    EXPECT_EQ(frameCaption().subscriptionCount(&gradient), 0u);

    SmartGradient copy;
    // The argument is a temporary that is gone after this statement. The copy must therefore refer
    // to the preference itself and not to the temporary.
    copy.copyDefault(SmartGradient(&frameCaption()));
    EXPECT_EQ(copy.defaultSource(), &frameCaption());
    copy = gradient;
    EXPECT_EQ(copy.source(), nullptr);
    EXPECT_TRUE(copy.value() == gradient.value());
}

TEST_F(SmartGradientTest, CustomSourcesTellTheNewestObserverFirstAndGoCleanly)
{
    // Declared before the source that is given its address. The source uses the group for its
    // reference text even before it is added to it.
    GradientGroupCustomBase group(L"Local");
    auto owned = std::make_unique<GradientSourceCustom>(SmartGradient(), L"Mine", &group);
    GradientSourceCustom& source = *owned;
    EXPECT_EQ(source.referenceText(), L"Local/Mine");
    // A source depends on itself and on whatever its own gradient follows, here the invalid source
    // of a default SmartGradient. The loop check needs this reach through a custom source.
    EXPECT_TRUE(source.dependsOn(&source));
    EXPECT_TRUE(source.dependsOn(invalidGradientSource()));
    GradientWatcher& first = watcher("A");
    GradientWatcher& second = watcher("B");
    GradientWatcher& twice = watcher("twice");
    source.addObserver(&first);
    source.addObserver(&second);
    source.addObserver(&twice);
    source.addObserver(&twice);
    // One removal undoes both additions, so the label "twice" must not show up in the log.
    source.removeObserver(&twice);
    source.smartGradient().setValue(twoColours(Rgba{1, 2, 3, 255}, Rgba{0, 0, 0, 255}));
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));
    // Observers are given the custom source they subscribed to, not the gradient inside it.
    // Further down the chain, behind likewise is given follower and not the origin.
    EXPECT_EQ(first.changed, (std::vector<IGradientSource*>{&source}));

    SmartGradient follower(&source);
    GradientWatcher& behind = watcher("behind");
    follower.addObserver(&behind);
    source.smartGradient().setValue(twoColours(Rgba{7, 7, 7, 255}, Rgba{0, 0, 0, 255}));
    EXPECT_EQ(behind.changed, (std::vector<IGradientSource*>{&follower}));

    // Ownership moves to the group, but the object stays where it is, so the reference source and
    // the follower's subscription remain valid.
    group.add(std::move(owned));
    EXPECT_EQ(testsupport::thrownMessage([&] { group.add(nullptr); }), L"Null pointer in 'push_back()'");
    EXPECT_EQ(group.indexOfName(L"MINE"), 0);
    // Looks up by value: the follower carries the source's present gradient, which is enough to
    // find it. An empty gradient matches no entry and gives -1.
    EXPECT_EQ(group.indexOf(follower.value()), 0);
    EXPECT_EQ(group.indexOf(Gradient()), -1);
}

TEST_F(SmartGradientTest, DestroyingASourceLeavesNoObserverHoldingIt)
{
    GradientWatcher& plain = watcher("plain");
    SmartGradient follower;
    {
        GradientSourceCustom source(SmartGradient(twoColours(Rgba{5, 5, 5, 255}, Rgba{6, 6, 6, 255})), L"Gone", nullptr);
        EXPECT_EQ(source.referenceText(), L"");
        source.addObserver(&plain);
        follower.setSource(&source);
        // The same source in both roles. Its end has to clear both, or the default would be left
        // pointing to a destroyed object.
        follower.setDefaultSource(&source);
    }
    // Told once that the source goes. The follower has no further source to move to, so both its
    // pointers become null while the gradient it showed last is kept.
    EXPECT_EQ(plain.replacedBy.size(), 1u);
    EXPECT_EQ(follower.source(), nullptr);
    EXPECT_EQ(follower.defaultSource(), nullptr);
    EXPECT_EQ(follower.value().colourAt(0.0), (Rgba{5, 5, 5, 255}));
}

TEST_F(SmartGradientTest, RegistryKeepsNamesDistinctIgnoringCase)
{
    // The registry is shared by the process, so the test compares with the count it found instead
    // of a fixed number.
    const int before = kelm::gui::wx::gradientGroupCount();
    const int position = kelm::gui::wx::addCustomGradientGroup(L"Predefined");
    ASSERT_GE(position, 0);
    EXPECT_EQ(kelm::gui::wx::gradientGroupCount(), before + 1);
    // The position returned for a custom group leaves out the default group, which sits at 0 in
    // the registry. Custom position 0 is therefore registry index 1.
    EXPECT_EQ(kelm::gui::wx::findGradientGroup(L"predefined"), position + 1);
    EXPECT_EQ(kelm::gui::wx::gradientGroupAt(position + 1)->name(), L"Predefined");
    EXPECT_EQ(kelm::gui::wx::addCustomGradientGroup(L"PREDEFINED"), -1);
    // The name clashes with the default group except for case, so registration returns -1 and the
    // count stays the same.
    EXPECT_EQ(kelm::gui::wx::registerGradientGroup(std::make_unique<GradientGroupCustomBase>(L"preferences")), -1);
    EXPECT_EQ(kelm::gui::wx::gradientGroupCount(), before + 1);
    EXPECT_EQ(kelm::gui::wx::findGradientGroup(L"PREFERENCES"), 0);
    EXPECT_EQ(kelm::gui::wx::gradientGroupAt(0), &kelm::gui::wx::gradientGroupDefault());
    EXPECT_EQ(kelm::gui::wx::gradientGroupAt(-1), nullptr);
    // The count itself is one past the last valid index and gives null, as does -1.
    EXPECT_EQ(kelm::gui::wx::gradientGroupAt(kelm::gui::wx::gradientGroupCount()), nullptr);
    EXPECT_EQ(kelm::gui::wx::findGradientGroup(L"Nowhere"), -1);
}

// A window dropping the gradient it is told about while that gradient tells it, and a custom
// source going while a chain follows it: nobody is left holding freed memory.
TEST_F(SmartGradientTest, FollowersMayGoWhileToldAndChainsSurviveTheirCustomSource)
{
    // Runs a callback instead of recording, which lets an observer destroy things from inside its
    // own notification.
    struct Dropper : IGradientObserver
    {
        std::function<void()> onChange;
        void gradientChanged(IGradientSource*) override { onChange(); }
    };
    auto source = std::make_unique<GradientSourceCustom>(SmartGradient(twoColours(Rgba{1, 0, 0, 255}, Rgba{2, 0, 0, 255})),
                                                         L"Custom", nullptr);
    auto middle = std::make_unique<SmartGradient>(source.get());
    SmartGradient last(middle.get());
    GradientWatcher& older = watcher("older");
    middle->addObserver(&older);
    Dropper window;
    // Added last and so told first: middle is destroyed before it has told older or last. The
    // gradient last gets the new value all the same, because it is handed over to the custom
    // source.
    middle->addObserver(&window);
    window.onChange = [&] { middle.reset(); };
    const Gradient next = twoColours(Rgba{3, 0, 0, 255}, Rgba{4, 0, 0, 255});
    source->smartGradient().setValue(next);
    EXPECT_EQ(middle, nullptr);
    EXPECT_EQ(last.source(), source.get());
    EXPECT_TRUE(last.value() == next);
    EXPECT_EQ(source->subscriptionCount(&last), 1u);
    // The entry of middle was removed while the source was walking its list; no null entry may
    // remain afterwards.
    EXPECT_EQ(source->subscriptionCount(nullptr), 0u);

    // A loop through the custom source's own gradient is refused.
    EXPECT_THROW(source->smartGradient().setSource(&last), CircularReferenceError);
    EXPECT_EQ(source->smartGradient().source(), nullptr);

    source.reset();
    EXPECT_EQ(last.source(), nullptr);
    EXPECT_EQ(last.defaultSource(), nullptr);
    EXPECT_TRUE(last.value() == next);
    // Changes the gradient once more after its source is gone. This would touch freed memory if a
    // link to the source were left.
    last.setValue(twoColours(Rgba{5, 0, 0, 255}, Rgba{6, 0, 0, 255}));
}

} // namespace
