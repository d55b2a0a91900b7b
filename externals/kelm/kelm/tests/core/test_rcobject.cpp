/*
 * Exercises intrusive reference counting through RCPtr and through RefCountedGuardedPtr, whose
 * target may also be deleted directly and then reads as null. Small counted types record their own
 * end, in a Journal or a death counter; the tests drive pointers through copies, moves,
 * assignments and resets, then compare counts and recorded events. The guarded tests also read the
 * raw guard word through Hook and run in a fixture that compares the number of live words before
 * and after. The threaded tests line their threads up on barriers so that releases, copies and
 * deletions really collide.
 */
#include "core/kelm_rcobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using kelm::EBadGuardedPtr;
using kelm::GuardedPtr;
using kelm::RCPtr;
using kelm::RefCountedGuardedPtr;
using Hook = kelm::GuardWordTestHook;

namespace {

// Top bit of a guard word, set while the object lives; the bits below it count the watching
// pointers. Two watchers on a live object therefore read 0x80000002.
constexpr std::uint32_t Alive = 0x80000000u;
// The largest count the lower 31 bits can hold. One more watcher would carry into the alive bit,
// so Alive | FullCount, 0xFFFFFFFF, is the state in which a new watcher has to be refused.
constexpr std::uint32_t FullCount = 0x7FFFFFFFu;

// What happened to the counted objects of one test, in order, from any thread.
struct Journal
{
    void add(std::string event)
    {
        const std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    std::vector<std::string> snapshot()
    {
        const std::lock_guard lock(mutex);
        return events;
    }

    std::mutex mutex;
    std::vector<std::string> events;
};

// Per thread, so a final release sees the mark if it runs on a thread that is itself inside
// reset(); a release run on some other thread would find false.
thread_local bool t_insideRelease = false;

// A counted object that reports its final release and destruction, and what an observed
// strong pointer held at the moment it was destroyed.
struct Counted : kelm::RCObject
{
    Counted(Journal& log, std::string label) : journal(log), name(std::move(label)) {}
    ~Counted() override
    {
        journal.add(name + " destroyed");
        // Reading the observed holder from inside the destructor shows whether an assignment had
        // already installed its new target when the old one died.
        if (observed != nullptr)
            heldAtDestruction = observed->get();
    }
    void onFinalRelease() override
    {
        journal.add(name + " final release" + (t_insideRelease ? " inside a release" : ""));
        EXPECT_EQ(refCount(), 0);
    }

    Journal& journal;
    std::string name;
    const RCPtr<Counted>* observed = nullptr;
    // Static because it is read after the object that wrote it is gone. It keeps its last value
    // across cases, so a test clears it first.
    inline static const Counted* heldAtDestruction = nullptr;
};

struct Node : kelm::RefCountedGuardedObject
{
    explicit Node(std::atomic<int>& counter) : deaths(counter) {}
    ~Node() override
    {
        ++deaths;
        if (observed != nullptr)
            heldAtDestruction = observed->get();
    }

    std::atomic<int>& deaths;
    const RefCountedGuardedPtr<Node>* observed = nullptr;
    inline static const Node* heldAtDestruction = nullptr;
};

// Cleared by edit(): a holder that edits it in place must not share it from then on.
struct Document : kelm::RCObjectShareable
{
    explicit Document(int initial) : text(initial) {}
    void edit(int newText)
    {
        text = newText;
        markUnshareable();
    }
    int text;
};

// A single-threaded class with its own plain count and the usual member names.
struct PlainNode
{
    virtual ~PlainNode() { ++deaths; }
    void addRef() { ++refs; }
    void release()
    {
        if (--refs == 0)
            delete this;
    }
    // Starts at 0, so the first RCPtr raises it to 1 and the matching release deletes the object.
    int refs = 0;
    inline static int deaths = 0;
};

struct PlainBaseNode : kelm::RCObjectBase<int>
{
};

// A class whose counting functions are named otherwise; RCPolicy says how to count it.
struct Retained
{
    void retain() { ++refs; }
    void drop()
    {
        if (--refs == 0)
            delete this;
    }
    int refs = 0;
};

// Leak check around each guarded test: the member initialiser reads the live word count before the
// body runs, and TearDown compares it after the body's locals have gone.
class RefCountedGuarded : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(Hook::liveWords(), m_before) << "guard words leaked or freed twice"; }

private:
    std::int64_t m_before = Hook::liveWords();
};

} // namespace

// Declared before the first RCPtr<Retained>, since a specialisation must precede any use that
// would instantiate the general template. share() returns the target unchanged, so sharing a
// Retained does not copy it.
template <>
struct kelm::RCPolicy<Retained>
{
    static Retained* share(Retained* target) { return target; }
    static void addRef(Retained* target) noexcept { target->retain(); }
    static void release(Retained* target) noexcept { target->drop(); }
};

TEST(RCPtr, CountsCopiesMovesAndResets)
{
    Journal journal;
    RCPtr<Counted> a(new Counted(journal, "a"));
    EXPECT_EQ(a->refCount(), 1);
    {
        const RCPtr<Counted> copy(a);
        EXPECT_EQ(a->refCount(), 2);
        const kelm::RCPtrConst<Counted> readOnly(a);   // a const target counts the same
        EXPECT_EQ(a->refCount(), 3);
        EXPECT_TRUE(readOnly == a.get());
    }
    EXPECT_EQ(a->refCount(), 1);

    RCPtr<Counted> moved(std::move(a));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(moved->refCount(), 1);
    a = std::move(moved);
    EXPECT_EQ(moved, nullptr);
    EXPECT_EQ(a->refCount(), 1);

    a = std::move(*&a);   // self-move keeps it
    EXPECT_EQ(a->refCount(), 1);

    RCPtr<Counted> empty;
    EXPECT_FALSE(empty);
    empty.reset();
    a.reset();
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string>{"a final release", "a destroyed"}));
}

// With a count of 1, releasing before adding would reach zero and delete the very object being
// assigned. The empty journal at the end proves that no final release happened on the way.
TEST(RCPtr, AssigningTheHeldObjectKeepsTheCount)
{
    Journal journal;
    RCPtr<Counted> only(new Counted(journal, "only"));   // the only reference
    Counted* const raw = only.get();
    only = raw;
    EXPECT_EQ(only->refCount(), 1);
    only = *&only;
    EXPECT_EQ(only->refCount(), 1);
    RCPtr<Counted> second(raw);
    only = second;
    EXPECT_EQ(raw->refCount(), 2);
    EXPECT_TRUE(journal.snapshot().empty());
}

TEST(RCPtr, OldTargetGoesOnlyAfterTheNewOneIsInstalled)
{
    Journal journal;
    struct Case
    {
        const char* name;
        std::function<void(RCPtr<Counted>&, Counted*)> assign;
    } cases[] = {
        {"raw pointer", [](RCPtr<Counted>& holder, Counted* next) { holder = next; }},
        {"copy", [](RCPtr<Counted>& holder, Counted* next) { holder = RCPtr<Counted>(next); }},
        {"move",
         [](RCPtr<Counted>& holder, Counted* next) {
             RCPtr<Counted> source(next);
             holder = std::move(source);
         }},
    };
    for (const Case& c : cases) {
        RCPtr<Counted> holder(new Counted(journal, "old"));
        holder->observed = &holder;
        // Cleared per case, because the allocator may hand out an address seen in the previous
        // case and a stale value would then pass.
        Counted::heldAtDestruction = nullptr;
        const RCPtr<Counted> next(new Counted(journal, "next"));
        c.assign(holder, next.get());
        EXPECT_EQ(Counted::heldAtDestruction, next.get()) << c.name;
        EXPECT_EQ(next->refCount(), 2) << c.name;
    }
}

TEST(RCObject, FinalReleaseRunsOnceBeforeTheDestructorOnTheLastReleasingThread)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 100;
    for (int round = 0; round < Rounds; ++round) {
        Journal journal;
        // The vector copies the temporary eight times and the temporary dies with the statement,
        // leaving a count of exactly 8.
        std::vector<RCPtr<Counted>> holders(Threads, RCPtr<Counted>(new Counted(journal, "shared")));
        std::barrier start(Threads);
        std::vector<std::thread> workers;
        for (int i = 0; i < Threads; ++i) {
            workers.emplace_back([&, i] {
                start.arrive_and_wait();
                t_insideRelease = true;
                holders[i].reset();
                t_insideRelease = false;
            });
        }
        for (auto& worker : workers)
            worker.join();
        ASSERT_EQ(journal.snapshot(),
                  (std::vector<std::string>{"shared final release inside a release", "shared destroyed"}))
            << "round " << round;
    }
}

namespace {

// A counted object reached through a plain pointer it clears in its final release, under the
// lock its readers take: the form of an owner whose parts point back at it.
struct Listed : kelm::RCObject
{
    Listed(Journal& log, std::mutex& lock, Listed*& entry) : journal(log), entryLock(lock), listed(entry) {}
    ~Listed() override { journal.add("destroyed"); }
    void onFinalRelease() override
    {
        journal.add("final release");
        // Blocks while a reader holds the lock. Since the destructor runs after this hook, an
        // object that a reader finds through the pointer under the lock cannot be destroyed until
        // that reader lets go.
        const std::lock_guard hold(entryLock);
        listed = nullptr;
    }

    Journal& journal;
    std::mutex& entryLock;
    Listed*& listed;
};

} // namespace

// A reference taken from a plain pointer either counts before the last release, keeping the
// object until it goes, or finds it ending and takes nothing: never a second final release.
TEST(RCObject, ARetainRacingTheLastReleaseEitherKeepsTheObjectOrFindsItEnding)
{
    {
        Journal journal;
        std::mutex lock;
        Listed* entry = nullptr;
        EXPECT_FALSE(kelm::retainIfAlive(entry));
        // Declared after journal, lock and entry, so it is destroyed before them and its final
        // release can still use all three.
        RCPtr<Listed> owner(new Listed(journal, lock, entry));
        entry = owner.get();
        const RCPtr<Listed> second = kelm::retainIfAlive(entry);
        EXPECT_EQ(second.get(), owner.get());
        EXPECT_EQ(owner->refCount(), 2);
    }
    int kept = 0;
    // Each round races a reset of the single owner against one retain. If the reader counts first,
    // the owner's drop goes from 2 to 1 and the object lives on in taken; otherwise the reader
    // sees a null entry or a count already at zero.
    for (int round = 0; round < 400; ++round) {
        Journal journal;
        std::mutex lock;
        Listed* entry = nullptr;
        RCPtr<Listed> owner(new Listed(journal, lock, entry));
        entry = owner.get();
        std::barrier start(2);
        RCPtr<Listed> taken;
        std::thread reader([&] {
            start.arrive_and_wait();
            const std::lock_guard hold(lock);
            taken = kelm::retainIfAlive(entry);
            if (taken) {
                // Listed logs its final release before it waits for the lock, so an object that
                // was already ending would show an event here.
                EXPECT_TRUE(journal.snapshot().empty()) << "retained after its final release, round " << round;
            }
        });
        start.arrive_and_wait();
        owner.reset();
        reader.join();
        kept += taken ? 1 : 0;
        // If the reader won, this is the last release; if not, taken is empty and nothing happens.
        // Both ways must give the same two events.
        taken.reset();
        ASSERT_EQ(journal.snapshot(), (std::vector<std::string>{"final release", "destroyed"})) << "round " << round;
        EXPECT_EQ(entry, nullptr);
    }
    // The split between the two outcomes depends on scheduling, so it is recorded in the test
    // report and not asserted.
    RecordProperty("retained", kept);
}

TEST(RCObjectShareable, AnUnshareableObjectIsCopiedWhenShared)
{
    RCPtr<Document> original(new Document(1));
    RCPtr<Document> sharer(original);
    EXPECT_EQ(sharer.get(), original.get());
    EXPECT_EQ(original->refCount(), 2);

    sharer.reset();
    original->edit(2);
    struct Case
    {
        const char* name;
        std::function<RCPtr<Document>()> take;
    } cases[] = {
        {"construct from pointer", [&] { return RCPtr<Document>(original.get()); }},
        {"copy", [&] { return RCPtr<Document>(original); }},
        {"assign", [&] {
             // Starts empty so that the copy is made by the assignment and not by the
             // construction.
             RCPtr<Document> taker;
             taker = original;
             return taker;
         }},
    };
    for (const Case& c : cases) {
        const RCPtr<Document> taken = c.take();
        EXPECT_NE(taken.get(), original.get()) << c.name;
        EXPECT_EQ(taken->text, 2) << c.name;
        // The copy begins shareable although its source is not; the mark is not carried over.
        EXPECT_TRUE(taken->isShareable()) << c.name;
        EXPECT_EQ(taken->refCount(), 1) << c.name;
        EXPECT_EQ(original->refCount(), 1) << c.name;
    }
    original = original.get();   // the pointer it holds: no copy
    EXPECT_EQ(original->refCount(), 1);
    EXPECT_FALSE(original->isShareable());
}

TEST(RCPtr, CountingPolicyBelongsToTheTargetClass)
{
    PlainNode::deaths = 0;
    {
        RCPtr<PlainNode> a(new PlainNode);
        RCPtr<PlainNode> b(a);
        EXPECT_EQ(a->refs, 2);
        a = nullptr;
        EXPECT_EQ(b->refs, 1);
    }
    EXPECT_EQ(PlainNode::deaths, 1);

    RCPtr<PlainBaseNode> plainBase = kelm::makeRC<PlainBaseNode>();
    const RCPtr<PlainBaseNode> plainCopy(plainBase);
    EXPECT_EQ(plainBase->refCount(), 2);

    RCPtr<Retained> retained(new Retained);
    const RCPtr<Retained> retainedCopy(retained);
    EXPECT_EQ(retained->refs, 2);
    retained.reset();
    EXPECT_EQ(retainedCopy->refs, 1);
}

// Tells the two counts apart: refCount() counts owners, the guard word counts watchers. Each
// RefCountedGuardedPtr adds one to both, while an RCPtr adds to the owners alone, so the inner
// scope has 1 + 3 = 4 owners and 1 + 2 = 3 watchers.
TEST_F(RefCountedGuarded, RefCountedGuardedObjectIsDeletedAtZero)
{
    std::atomic<int> deaths{0};
    RefCountedGuardedPtr<Node> a(new Node(deaths));
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(Hook::value(*a), Alive + 1);
    {
        const RefCountedGuardedPtr<Node> copy(a);
        const RefCountedGuardedPtr<Node> fromGuarded(GuardedPtr<Node>(a.get()));
        const RCPtr<Node> strong(a.get());
        EXPECT_EQ(a->refCount(), 4);
        EXPECT_EQ(Hook::value(*a), Alive + 3);
    }
    EXPECT_EQ(a->refCount(), 1);
    a.reset();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a.get(), nullptr);
}

// Here the owner ends the object although two counted references remain. The pointers learn of it
// from the guard word, which outlives the object until the last of them lets go.
TEST_F(RefCountedGuarded, DirectDeletionLeavesRefCountedGuardedPointersNull)
{
    std::atomic<int> deaths{0};
    auto* const owned = new Node(deaths);
    RefCountedGuardedPtr<Node> ptr(owned);
    RefCountedGuardedPtr<Node> copy(ptr);
    EXPECT_EQ(owned->refCount(), 2);

    delete owned;   // by its owner, not by its count
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(ptr.get(), nullptr);
    EXPECT_FALSE(copy.alive());

    // Neither release touches the freed object (ASan would report it); the last one frees
    // the word, which the fixture checks.
    ptr.reset();
    copy = RefCountedGuardedPtr<Node>();
    EXPECT_EQ(deaths, 1);
}

TEST_F(RefCountedGuarded, FullWatcherCountThrowsAndChangesNothing)
{
    std::atomic<int> deaths{0};
    RefCountedGuardedPtr<Node> holder(new Node(deaths));
    RefCountedGuardedPtr<Node> onSpare(new Node(deaths));
    Node* const full = holder.get();
    Node* const spare = onSpare.get();
    const GuardedPtr<Node> watcher(full);
    // Written by hand, since two billion real pointers are out of reach. The word no longer
    // matches the two pointers that exist, which the end of the test has to put right.
    Hook::setValue(*full, Alive | FullCount);

    struct Case
    {
        const char* name;
        std::function<void()> take;
    } cases[] = {
        {"construct from pointer", [&] { RefCountedGuardedPtr<Node> p(full); }},
        {"construct from guarded pointer", [&] { RefCountedGuardedPtr<Node> p(watcher); }},
        {"copy", [&] { RefCountedGuardedPtr<Node> p(holder); }},
        {"converting copy", [&] { RefCountedGuardedPtr<kelm::RefCountedGuardedObject> p(holder); }},
        {"copy-assign", [&] { onSpare = holder; }},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.take(), EBadGuardedPtr) << c.name;
        EXPECT_EQ(Hook::value(*full), Alive | FullCount) << c.name;
        EXPECT_EQ(full->refCount(), 1) << c.name;
        EXPECT_EQ(onSpare.get(), spare) << c.name;
        EXPECT_EQ(spare->refCount(), 1) << c.name;
        EXPECT_EQ(Hook::value(*spare), Alive + 1) << c.name;
    }
    // Must come before the pointers are destroyed: from a full count their two decrements would
    // not reach zero and the word would not be freed.
    Hook::setValue(*full, Alive + 2);   // holder and watcher
    EXPECT_EQ(deaths, 0);
}

TEST_F(RefCountedGuarded, AssignmentReleasesTheOldTargetLast)
{
    std::atomic<int> deaths{0};
    struct Case
    {
        const char* name;
        std::function<void(RefCountedGuardedPtr<Node>&, RefCountedGuardedPtr<Node>&)> assign;
    } cases[] = {
        {"copy", [](auto& holder, auto& next) { holder = next; }},
        {"move", [](auto& holder, auto& next) { holder = std::move(next); }},
    };
    for (const Case& c : cases) {
        RefCountedGuardedPtr<Node> holder(new Node(deaths));
        holder->observed = &holder;
        RefCountedGuardedPtr<Node> next(new Node(deaths));
        Node* const nextRaw = next.get();
        Node::heldAtDestruction = nullptr;
        c.assign(holder, next);
        EXPECT_EQ(Node::heldAtDestruction, nextRaw) << c.name;
        EXPECT_EQ(holder.get(), nextRaw) << c.name;
    }
    EXPECT_EQ(deaths, 4);
}

TEST_F(RefCountedGuarded, SelfAssignmentKeepsCounts)
{
    std::atomic<int> deaths{0};
    RefCountedGuardedPtr<Node> only(new Node(deaths));
    RefCountedGuardedPtr<Node> same(only);
    only = same;
    only = *&only;
    only = std::move(*&only);
    EXPECT_EQ(only->refCount(), 2);
    EXPECT_EQ(Hook::value(*only), Alive + 2);
    EXPECT_EQ(deaths, 0);
}

// Both counts are raised and lowered together by six threads. Each works from its own held
// pointer, so the node cannot die while any thread still loops.
TEST_F(RefCountedGuarded, StrongAndWatchingCopiesOnManyThreads)
{
    constexpr int Threads = 6;
    constexpr int Rounds = 40;
    constexpr int CopiesPerThread = 1000;
    std::atomic<int> deaths{0};
    for (int round = 0; round < Rounds; ++round) {
        std::vector<RefCountedGuardedPtr<Node>> holders(Threads, RefCountedGuardedPtr<Node>(new Node(deaths)));
        std::barrier start(Threads);
        std::vector<std::thread> workers;
        for (int i = 0; i < Threads; ++i) {
            workers.emplace_back([&, i] {
                start.arrive_and_wait();
                RefCountedGuardedPtr<Node> held = std::move(holders[i]);
                for (int n = 0; n < CopiesPerThread; ++n) {
                    RefCountedGuardedPtr<Node> copy(held);
                    held = copy;
                    EXPECT_NE(copy.get(), nullptr);   // a strong holder keeps it alive
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        ASSERT_EQ(deaths, round + 1);
    }
}

// The owner deletes the target while eight threads copy and drop counted pointers to it:
// no copy or drop may touch the object once the delete has begun (ASan, UBSan), every
// pointer reads null afterwards, and the object dies once, by the owner's hand.
TEST_F(RefCountedGuarded, CopiesAndDropsOnManyThreadsWhileTheOwnerDeletes)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 300;
    constexpr int CopiesBeforeTheDelete = 64;
    constexpr int CopiesAfterTheDelete = 16;
    std::atomic<int> deaths{0};
    std::atomic<int> copies{0};
    std::vector<RefCountedGuardedPtr<Node>> holders(Threads);
    // The same workers serve every round: the main thread fills the holders, then both
    // barriers frame the round.
    std::barrier roundStart(Threads + 1);
    std::barrier roundEnd(Threads + 1);
    std::vector<std::thread> workers;
    for (int i = 0; i < Threads; ++i) {
        workers.emplace_back([&, i] {
            for (int round = 0; round < Rounds; ++round) {
                roundStart.arrive_and_wait();
                RefCountedGuardedPtr<Node> held = std::move(holders[i]);
                const auto copyAndDrop = [&] {
                    RefCountedGuardedPtr<Node> copy(held);
                    const RefCountedGuardedPtr<kelm::RefCountedGuardedObject> converted(copy);
                    RefCountedGuardedPtr<Node> assigned;
                    assigned = copy;
                    copy.reset();
                };
                // Ends once the owner's delete has marked the word. The state may change right
                // after alive() answers, so the copies inside must cope with a target that is
                // dying.
                while (held.alive()) {
                    copyAndDrop();
                    copies.fetch_add(1, std::memory_order_relaxed);
                }
                for (int n = 0; n < CopiesAfterTheDelete; ++n) {
                    copyAndDrop();
                    const RefCountedGuardedPtr<Node> late(held);
                    EXPECT_EQ(late.get(), nullptr);
                }
                // Dropped before the closing barrier, so that the round's pointers, apart from
                // anchor, are gone when the main thread checks.
                held.reset();
                roundEnd.arrive_and_wait();
            }
        });
    }
    for (int round = 0; round < Rounds; ++round) {
        auto* const owned = new Node(deaths);
        // The owner's own counted pointer keeps the count above zero: only the delete ends it.
        RefCountedGuardedPtr<Node> anchor(owned);
        for (auto& holder : holders)
            holder = anchor;
        // Reset while the workers wait at roundStart, so no copy of the new round is lost.
        copies = 0;
        roundStart.arrive_and_wait();
        // Waits for 64 copies so that the delete lands in the middle of the copying and not before
        // it.
        while (copies.load(std::memory_order_relaxed) < CopiesBeforeTheDelete)
            std::this_thread::yield();
        delete owned;
        roundEnd.arrive_and_wait();
        EXPECT_EQ(deaths, round + 1) << "round " << round;
        EXPECT_EQ(anchor.get(), nullptr) << "round " << round;
    }
    for (auto& worker : workers)
        worker.join();
}
