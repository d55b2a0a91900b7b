#include "core/kelm_destroylater.h"

#include "core/kelm_guardedobject.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using kelm::GuardWordTestHook;
using kelm::gui::wx::GuardedDestroyLaterClosure;
using testsupport::runPendingEvents;

namespace {

class FakeWindow;

// The windows a parent owns, and how many of them were destroyed through Destroy.
struct Parent
{
    std::vector<std::unique_ptr<FakeWindow>> children;
    int destroyCalls = 0;
};

// Destroy deletes the window, as a toolkit window's does.
class FakeWindow : public kelm::GuardedObject
{
public:
    explicit FakeWindow(Parent& parent) : m_parent(parent) {}

    void Destroy()
    {
        Parent& parent = m_parent;
        ++parent.destroyCalls;
        std::erase_if(parent.children, [this](const std::unique_ptr<FakeWindow>& child) { return child.get() == this; });
    }

private:
    Parent& m_parent;
};

FakeWindow* addChild(Parent& parent)
{
    parent.children.push_back(std::make_unique<FakeWindow>(parent));
    return parent.children.back().get();
}

std::uint32_t watchers(const kelm::GuardedObject& object)
{
    return GuardWordTestHook::value(object) & kelm::guard::WatcherMask;
}

} // namespace

TEST(DestroyLaterGuarded, TheFirstRequestDestroysAndALaterOneFindsTheWindowGone)
{
    const std::int64_t wordsBefore = GuardWordTestHook::liveWords();
    Parent parent;
    FakeWindow* window = addChild(parent);
    {
        const GuardedDestroyLaterClosure<FakeWindow> closure(window);
        EXPECT_TRUE(closure.destroyLaterGuarded());
        EXPECT_TRUE(closure.destroyLaterGuarded());
        EXPECT_EQ(watchers(*window), 3u) << "the caller's closure and one copy per request";
    }
    EXPECT_EQ(watchers(*window), 2u);
    EXPECT_EQ(parent.children.size(), 1u) << "destroyed within the call";

    runPendingEvents();
    EXPECT_EQ(parent.destroyCalls, 1);
    EXPECT_TRUE(parent.children.empty());
    EXPECT_EQ(GuardWordTestHook::liveWords(), wordsBefore) << "the last watcher freed the word";
}

TEST(DestroyLaterGuarded, AWindowItsParentDestroyedFirstIsNotTouched)
{
    Parent parent;
    FakeWindow* window = addChild(parent);
    addChild(parent);
    EXPECT_TRUE(GuardedDestroyLaterClosure<FakeWindow>(window).destroyLaterGuarded());
    parent.children.erase(parent.children.begin());

    runPendingEvents();
    EXPECT_EQ(parent.destroyCalls, 0);
    EXPECT_EQ(parent.children.size(), 1u);
}

TEST(DestroyLaterGuarded, ANullWindowQueuesACallThatDoesNothing)
{
    EXPECT_TRUE(GuardedDestroyLaterClosure<FakeWindow>(nullptr).destroyLaterGuarded());
    runPendingEvents();
}
