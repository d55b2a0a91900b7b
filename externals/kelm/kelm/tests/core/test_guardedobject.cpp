#include "base/kelm_exception.h"
#include "core/kelm_guardedobject.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using kelm::EBadGuardedPtr;
using kelm::GuardedObject;
using kelm::GuardedPtr;
using Hook = kelm::GuardWordTestHook;

namespace {

constexpr std::uint32_t Alive = 0x80000000u;
constexpr std::uint32_t FullCount = 0x7FFFFFFFu;

struct Watched : GuardedObject
{
    int value = 0;
};

// Something that is no GuardedObject, in front of the GuardedObject part so that the two
// parts sit at different addresses.
struct Payload
{
    virtual ~Payload() = default;
    long long filler[3] = {1, 2, 3};
};

struct LateGuarded : Payload, GuardedObject
{
};

// Records what a guarded pointer to the object reads while the destructor body runs.
struct SelfWatching : GuardedObject
{
    explicit SelfWatching(SelfWatching*& record) : seen(record) {}
    ~SelfWatching() override
    {
        seen = self.get();
        const GuardedPtr<SelfWatching> takenNow(this);   // taken during destruction: accepted
        seenNew = takenNow.get() == this;
    }

    SelfWatching*& seen;
    GuardedPtr<SelfWatching> self{this};
    inline static bool seenNew = false;
};

// Counts the words the test allocates and checks at the end that each was freed.
class GuardWords : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(Hook::liveWords(), m_before) << "guard words leaked or freed twice"; }
    std::int64_t allocatedSinceStart() const { return Hook::liveWords() - m_before; }

private:
    std::int64_t m_before = Hook::liveWords();
};

} // namespace

TEST_F(GuardWords, LifecycleFromFirstWatcherToFree)
{
    auto object = std::make_unique<Watched>();
    EXPECT_FALSE(Hook::hasWord(*object));   // never watched: no word at all

    GuardedPtr<Watched> first(object.get());
    EXPECT_EQ(Hook::value(*object), Alive + 1);
    EXPECT_EQ(allocatedSinceStart(), 1);
    {
        const GuardedPtr<Watched> second(first);
        EXPECT_EQ(Hook::value(*object), Alive + 2);
        EXPECT_EQ(second.get(), object.get());
    }
    EXPECT_EQ(Hook::value(*object), Alive + 1);

    object.reset();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_FALSE(first.alive());
    EXPECT_FALSE(first);
    EXPECT_EQ(allocatedSinceStart(), 1);   // the watcher still holds the dead word

    first.reset();
    EXPECT_EQ(allocatedSinceStart(), 0);
}

TEST_F(GuardWords, ObjectWithoutWatchersFreesItsOwnWord)
{
    auto object = std::make_unique<Watched>();
    GuardedPtr<Watched>(object.get()).reset();
    EXPECT_EQ(Hook::value(*object), Alive);
    EXPECT_EQ(allocatedSinceStart(), 1);
    object.reset();
    EXPECT_EQ(allocatedSinceStart(), 0);
}

TEST_F(GuardWords, DestructorBodiesStillSeeTheObject)
{
    SelfWatching* seen = nullptr;
    auto object = std::make_unique<SelfWatching>(seen);
    SelfWatching* const address = object.get();
    GuardedPtr<SelfWatching> outside(address);
    SelfWatching::seenNew = false;
    object.reset();
    EXPECT_EQ(seen, address);
    EXPECT_TRUE(SelfWatching::seenNew);
    EXPECT_EQ(outside.get(), nullptr);
}

TEST_F(GuardWords, GuardedObjectNeedNotBeTheFirstBase)
{
    auto object = std::make_unique<LateGuarded>();
    LateGuarded* const full = object.get();
    ASSERT_NE(static_cast<void*>(full), static_cast<void*>(static_cast<GuardedObject*>(full)));

    GuardedPtr<LateGuarded> ptr(full);
    EXPECT_EQ(ptr.get(), full);
    EXPECT_EQ(ptr->filler[2], 3);
    EXPECT_EQ(Hook::value(*full), Alive + 1);

    const GuardedPtr<GuardedObject> base(ptr);   // same word through the base part
    EXPECT_EQ(base.get(), static_cast<GuardedObject*>(full));
    EXPECT_EQ(Hook::value(*full), Alive + 2);
    EXPECT_TRUE(base == ptr);

    object.reset();
    EXPECT_EQ(ptr.get(), nullptr);
    EXPECT_EQ(base.get(), nullptr);
}

TEST_F(GuardWords, UnguardedPointersAreAlwaysValidAndNeverCounted)
{
    const auto none = GuardedPtr<Watched>::unguarded(nullptr);
    EXPECT_TRUE(none.alive());
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_TRUE(none.isUnguarded());

    int plain = 7;   // not a GuardedObject at all
    auto toPlain = GuardedPtr<int>::unguarded(&plain);
    EXPECT_EQ(*toPlain, 7);

    Watched object;
    {
        GuardedPtr<Watched> copy(GuardedPtr<Watched>::unguarded(&object));
        const GuardedPtr<Watched> another(copy);
        copy = another;
        EXPECT_EQ(copy.get(), &object);
        GuardedPtr<GuardedObject> converted(copy);
        EXPECT_TRUE(converted.isUnguarded());
    }
    EXPECT_FALSE(Hook::hasWord(object));
    EXPECT_EQ(allocatedSinceStart(), 0);

    EXPECT_FALSE(GuardedPtr<Watched>().alive());
    EXPECT_FALSE(GuardedPtr<Watched>(static_cast<Watched*>(nullptr)).alive());   // null is empty
}

TEST_F(GuardWords, AssignmentsCountEachWatcherOnce)
{
    Watched a;
    Watched b;
    GuardedPtr<Watched> ptr(&a);

    ptr = &a;   // the target it holds: nothing changes
    EXPECT_EQ(Hook::value(a), Alive + 1);

    ptr = &b;
    EXPECT_EQ(Hook::value(a), Alive);
    EXPECT_EQ(Hook::value(b), Alive + 1);

    GuardedPtr<Watched> other(&a);
    ptr = other;
    EXPECT_EQ(Hook::value(a), Alive + 2);
    EXPECT_EQ(Hook::value(b), Alive);

    ptr = *&ptr;   // self copy-assignment
    EXPECT_EQ(Hook::value(a), Alive + 2);
    ptr = std::move(*&ptr);
    EXPECT_EQ(Hook::value(a), Alive + 2);
    EXPECT_EQ(ptr.get(), &a);

    GuardedPtr<Watched> moved(std::move(other));
    EXPECT_EQ(other.get(), nullptr);
    EXPECT_FALSE(other.alive());
    EXPECT_EQ(Hook::value(a), Alive + 2);

    moved = std::move(ptr);   // drops the watcher moved held before
    EXPECT_EQ(Hook::value(a), Alive + 1);
    EXPECT_EQ(ptr.get(), nullptr);

    moved = nullptr;
    EXPECT_EQ(Hook::value(a), Alive);
}

TEST_F(GuardWords, AssigningAnObjectAtADeadTargetsAddressTakesIt)
{
    auto object = std::make_unique<Watched>();
    GuardedPtr<Watched> ptr(object.get());
    object.reset();
    auto fresh = std::make_unique<Watched>();
    ptr = fresh.get();
    EXPECT_EQ(ptr.get(), fresh.get());
    EXPECT_EQ(Hook::value(*fresh), Alive + 1);
}

TEST_F(GuardWords, ComparisonsUseTheCurrentTarget)
{
    auto object = std::make_unique<Watched>();
    const GuardedPtr<Watched> a(object.get());
    const GuardedPtr<Watched> b(object.get());
    const GuardedPtr<Watched> empty;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == object.get());
    EXPECT_TRUE(object.get() == a);
    EXPECT_TRUE(a != empty);
    EXPECT_TRUE(a != nullptr);

    object.reset();
    EXPECT_TRUE(a == empty);   // both read null now
    EXPECT_TRUE(a == nullptr);
}

TEST_F(GuardWords, FullWatcherCountThrowsAndChangesNothing)
{
    Watched full;
    Watched spare;
    GuardedPtr<Watched> holder(&full);
    GuardedPtr<Watched> onSpare(&spare);
    Hook::setValue(full, Alive | FullCount);

    struct Case
    {
        const char* name;
        std::function<void()> take;
    } cases[] = {
        {"construct from pointer", [&] { GuardedPtr<Watched> p(&full); }},
        {"copy", [&] { GuardedPtr<Watched> p(holder); }},
        {"converting copy", [&] { GuardedPtr<GuardedObject> p(holder); }},
        {"assign pointer", [&] { onSpare = &full; }},
        {"copy-assign", [&] { onSpare = holder; }},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.take(), EBadGuardedPtr) << c.name;
        EXPECT_EQ(Hook::value(full), Alive | FullCount) << c.name;
        EXPECT_EQ(onSpare.get(), &spare) << c.name;
        EXPECT_EQ(Hook::value(spare), Alive + 1) << c.name;
    }

    Hook::setValue(full, Alive + 1);

    EXPECT_NO_THROW(holder = holder);   // self-assignment nets out
    EXPECT_EQ(Hook::value(full), Alive + 1);
}

TEST_F(GuardWords, SaturationRaceNeverCarriesIntoTheAliveBit)
{
    constexpr int Rounds = 200;
    Watched object;
    const GuardedPtr<Watched> source(&object);

    for (int round = 0; round < Rounds; ++round) {
        Hook::setValue(object, Alive | (FullCount - 1));   // one free slot left
        std::optional<GuardedPtr<Watched>> taken[2];
        std::atomic<int> refused{0};
        std::barrier start(2);
        auto take = [&](int index) {
            start.arrive_and_wait();
            try {
                taken[index].emplace(source);
            } catch (const EBadGuardedPtr&) {
                refused.fetch_add(1);
            }
        };
        std::thread first(take, 0);
        std::thread second(take, 1);
        first.join();
        second.join();

        ASSERT_EQ(refused.load(), 1) << "round " << round;
        ASSERT_EQ(Hook::value(object), Alive | FullCount) << "round " << round;
        taken[0].reset();
        taken[1].reset();
        ASSERT_EQ(Hook::value(object), Alive | (FullCount - 1)) << "round " << round;
    }
    Hook::setValue(object, Alive + 1);   // back to the one real watcher
}

TEST_F(GuardWords, ThreadsRacingForTheFirstWatcherShareOneWord)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 300;
    std::unique_ptr<Watched> object;
    std::vector<GuardedPtr<Watched>> taken(Threads);
    // Each round: the main thread makes an object, every worker takes a pointer at once,
    // the main thread checks and cleans up.
    std::barrier sync(Threads + 1);
    std::vector<std::thread> workers;
    for (int i = 0; i < Threads; ++i) {
        workers.emplace_back([&, i] {
            for (int round = 0; round < Rounds; ++round) {
                sync.arrive_and_wait();
                taken[i] = object.get();
                sync.arrive_and_wait();
            }
        });
    }
    for (int round = 0; round < Rounds; ++round) {
        object = std::make_unique<Watched>();
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        EXPECT_EQ(Hook::value(*object), Alive + Threads) << "round " << round;
        EXPECT_EQ(allocatedSinceStart(), 1) << "round " << round;   // every loser freed its word
        for (auto& ptr : taken)
            ptr.reset();
        object.reset();
        EXPECT_EQ(allocatedSinceStart(), 0) << "round " << round;
    }
    for (auto& worker : workers)
        worker.join();
}

TEST_F(GuardWords, CopiesOnManyThreadsWhileTheObjectDies)
{
    constexpr int Threads = 6;
    constexpr int Rounds = 40;
    constexpr int CopiesPerThread = 2000;

    for (int round = 0; round < Rounds; ++round) {
        auto object = std::make_unique<Watched>();
        const GuardedPtr<Watched> seed(object.get());
        std::atomic<bool> revived{false};
        std::barrier start(Threads + 1);
        std::vector<std::thread> workers;
        for (int i = 0; i < Threads; ++i) {
            workers.emplace_back([&, seedCopy = seed] {
                start.arrive_and_wait();
                GuardedPtr<Watched> held(seedCopy);
                bool sawDeath = false;
                for (int n = 0; n < CopiesPerThread; ++n) {
                    GuardedPtr<Watched> copy(held);
                    held = copy;
                    GuardedPtr<Watched> moved(std::move(copy));
                    if (!moved.alive())
                        sawDeath = true;
                    else if (sawDeath)
                        revived = true;   // a word never returns from dead to alive
                }
            });
        }
        start.arrive_and_wait();
        object.reset();   // dies while the workers copy and release
        for (auto& worker : workers)
            worker.join();
        EXPECT_FALSE(revived.load());
        EXPECT_FALSE(seed.alive());
    }
    // TearDown checks that every word was freed; ASan reports a second free.
}

TEST(EBadGuardedPtr, IsAPlainStandardExceptionThatLogsNothing)
{
    static_assert(std::is_base_of_v<std::exception, EBadGuardedPtr>);
    static_assert(!std::is_base_of_v<kelm::Exception, EBadGuardedPtr>);

    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger installed(testsupport::recordingLogger(log));
    Watched object;
    const GuardedPtr<Watched> holder(&object);
    kelm::GuardWordTestHook::setValue(object, Alive | FullCount);
    bool thrown = false;
    try {
        const GuardedPtr<Watched> refused(holder);
    } catch (const std::exception& e) {
        thrown = true;
        EXPECT_STREQ(e.what(), "EBadGuardedPtr");
    }
    kelm::GuardWordTestHook::setValue(object, Alive + 1);
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(log->lines.empty());
}
