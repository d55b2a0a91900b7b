/*
 * Pins down the behaviour of Signal: which slots an emission calls and in what order, and what
 * happens when slots connect, disconnect, emit again, throw or destroy the signal while it is
 * emitting. A Bench owns one signal and a set of named Probe receivers that append to a shared
 * log, so a whole run is compared as one short string. Further tests cover shared and cloned
 * handles, blockers, proxies used from worker threads, forwarding, posted emissions and slots
 * whose release reaches back into the signal. Some also read or set guard words, to find leftovers
 * or to force a full count.
 */
#include "core/kelm_signal.h"
#include "base/kelm_string.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kelm::BasicSlot;
using kelm::EBadGuardedPtr;
using kelm::GuardedObject;
using kelm::GuardWordTestHook;
using kelm::Signal;
using kelm::SignalBlocker;
using kelm::SignalConnection;
using kelm::SignalConnectionTemporary;
using kelm::String;

namespace {

struct Owner
{
    Signal<int> changed;
};

struct Bench;

// A receiver that writes its name (and any value but 1) to the bench's log, then runs
// its action.
class Probe : public GuardedObject
{
public:
    Probe(Bench& bench, char name) : m_bench(bench), m_name(name) {}

    void hit(int value);

    // Lives in the probe and not in the slot, so an action may disconnect its own slot without
    // destroying the function that is running.
    std::function<void(int)> then;
    SignalConnectionTemporary connection;

private:
    Bench& m_bench;
    char m_name;
};

struct Bench
{
    // Held by pointer so that a case can destroy the signal while it is emitting; the log and the
    // probes belong to the bench and stay usable afterwards.
    std::unique_ptr<Owner> owner = std::make_unique<Owner>();
    // Erasing a probe destroys the receiver without disconnecting it, which leaves a dead entry in
    // the signal's list.
    std::map<char, std::unique_ptr<Probe>> probes;
    std::string log;

    const Signal<int>& signal() const { return owner->changed; }

    Probe& connect(char name)
    {
        auto& probe = probes[name];
        probe = std::make_unique<Probe>(*this, name);
        probe->connection = signal().connect(probe.get(), &Probe::hit);
        return *probe;
    }

    void disconnect(char name) { signal().disconnect(probes.at(name)->connection.slot); }

    // Emits value; "|" closes each emission in the log.
    void emit(int value = 1)
    {
        signal().emit(value);
        log += '|';
    }

    // Counts linked entries, dead and emptied ones included, so the log shows when an emission
    // really unlinks them. Three entries are written as #3.
    void logEntries() { log += '#' + std::to_string(signal().implementation()->entryCount()); }
};

// Logs before acting, so whatever the action logs, such as a nested emission, comes after the
// probe's own name. With value 2, probe a writes a2.
void Probe::hit(int value)
{
    m_bench.log += m_name;
    if (value != 1)
        m_bench.log += std::to_string(value);
    if (then)
        then(value);
}

// An action that runs on its first call only.
std::function<void(int)> once(std::function<void()> action)
{
    return [action = std::move(action), done = false](int) mutable {
        // The mark is set before the action runs, so a nested call does not run it again and a
        // throwing action counts as used.
        if (!std::exchange(done, true))
            action();
    };
}

// One scenario on a fresh bench and the exact log it must leave. run is a plain function pointer,
// so the table's lambdas capture nothing and get the bench as an argument.
struct EmissionCase
{
    const char* name;
    void (*run)(Bench& bench);
    const char* want;
};

const EmissionCase EmissionCases[] = {
    {"a slot disconnects itself: the rest run in order, the next emission skips it",
     [](Bench& b) {
         b.connect('a');
         b.connect('b').then = [&b](int) { b.disconnect('b'); };
         b.connect('c');
         b.emit();
         b.emit();
         b.logEntries();
     },
     "abc|ac|#2"},
    {"a slot disconnects a later one: it is not called",
     [](Bench& b) {
         b.connect('a');
         b.connect('b').then = [&b](int) { b.disconnect('c'); };
         b.connect('c');
         b.emit();
         b.emit();
         b.logEntries();
     },
     "ab|ab|#2"},
    {"a slot that is not last connects a new one: called by the same emission",
     [](Bench& b) {
         // An appended entry is reached when another entry still follows the running one. Here b
         // follows a, so n is called at once; in the next case b is last when it connects n, and
         // the emission ends without it.
         b.connect('a').then = once([&b] { b.connect('n'); });
         b.connect('b');
         b.emit();
         b.emit();
         b.logEntries();
     },
     "abn|abn|#3"},
    {"the last slot connects a new one: called from the next emission",
     [](Bench& b) {
         b.connect('a');
         b.connect('b').then = once([&b] { b.connect('n'); });
         b.emit();
         b.emit();
         b.logEntries();
     },
     "ab|abn|#3"},
    {"a slot re-emits: the inner emission calls every live slot and removes nothing",
     [](Bench& b) {
         b.connect('a');
         // Re-emits for value 1 alone, which stops the recursion at one nested level.
         b.connect('b').then = [&b](int value) {
             if (value == 1)
                 b.signal().emit(2);
         };
         b.connect('x');
         b.connect('c').then = [&b](int) { b.logEntries(); };
         b.probes.erase('x');   // a dead entry between b and c
         b.emit();
         b.emit();
     },
     // Inner: a2 b2 c2 with x still listed; outer: c after its entry, x now unlinked.
     "aba2b2c2#4c#3|aba2b2c2#3c#3|"},
    {"a SignalBlocker: nothing emitted, blocking nests, emission works again after it",
     [](Bench& b) {
         b.connect('a');
         b.connect('b');
         {
             const SignalBlocker outer(b.signal());
             {
                 // This blocker ends first and must not lift the outer one, so the emission that
                 // follows logs nothing but its bar.
                 const SignalBlocker inner(b.signal());
             }
             b.emit();
         }
         b.emit();
     },
     "|ab|"},
    {"a SignalBlocker that outlives its signal ends harmlessly",
     [](Bench& b) {
         b.connect('a');
         auto late = std::make_unique<SignalBlocker>(b.signal());
         b.emit();
         // Destroys the signal under a live blocker, which must then notice that there is nothing
         // left to unblock.
         b.owner.reset();
         late.reset();
         b.log += "done";
     },
     "|done"},
    {"a throwing slot: later slots not called, the caller gets it, the next emission works",
     [](Bench& b) {
         b.connect('a');
         b.connect('b').then = once([] { throw std::runtime_error("slot failed"); });
         b.connect('c');
         try {
             b.emit();
         } catch (const std::runtime_error&) {
             // The exception skips the bar that emit() would have written. The emitting mark must
             // be cleared while the exception unwinds, or the signal would go on treating itself
             // as busy; the log would then read !emitting.
             b.log += b.signal().implementation()->isEmitting() ? "!emitting" : "!";
         }
         b.emit();
         b.logEntries();
     },
     "ab!abc|#3"},
    {"the signal destroyed from inside a slot: no further slot runs",
     [](Bench& b) {
         b.connect('a');
         // The signal goes while its own emission is on the stack; the emission has to detect that
         // after the slot returns instead of stepping on to c.
         b.connect('b').then = [&b](int) { b.owner.reset(); };
         b.connect('c');
         b.signal().emit(1);
         b.log += b.owner ? "alive" : "gone";
     },
     "abgone"},
    {"the signal destroyed in a nested emission: both emissions stop",
     [](Bench& b) {
         // With value 1 probe a emits 2, and the nested call of the same probe destroys the
         // signal. Two emissions are then on the stack and neither may go on, so c is missing from
         // aa2gone.
         b.connect('a').then = [&b](int value) {
             if (value == 1)
                 b.signal().emit(2);
             else
                 b.owner.reset();
         };
         b.connect('c');
         b.signal().emit(1);
         b.log += b.owner ? "alive" : "gone";
     },
     "aa2gone"},
    {"a receiver destroyed during a nested emission: skipped inside, its entry removed by the outer one",
     [](Bench& b) {
         // Trace: a logs a and emits 2; inside, a2 and b2 are logged and b erases c, so c is
         // skipped. Back in a, #3 shows c still linked. The outer emission calls b and unlinks c,
         // and #2 follows the bar.
         b.connect('a').then = [&b](int value) {
             if (value != 1)
                 return;
             b.signal().emit(2);
             b.logEntries();   // the inner emission unlinks nothing
         };
         b.connect('b').then = [&b](int value) {
             if (value == 2)
                 b.probes.erase('c');
         };
         b.connect('c');
         b.emit();
         b.logEntries();
     },
     "aa2b2#3b|#2"},
    {"a receiver destroyed inside an emission: not called, its entry removed by that emission",
     [](Bench& b) {
         b.connect('a').then = [&b](int) { b.probes.erase('c'); };
         b.connect('b');
         b.connect('c');
         b.emit();
         b.logEntries();
     },
     "ab|#2"},
};

TEST(SignalEmission, Table)
{
    const auto words = GuardWordTestHook::liveWords();
    for (const EmissionCase& c : EmissionCases) {
        {
            Bench bench;
            c.run(bench);
            EXPECT_EQ(bench.log, c.want) << c.name;
            // Some cases destroy the signal, so its state can be checked just where it survived.
            if (bench.owner) {
                EXPECT_FALSE(bench.owner->changed.implementation()->isEmitting()) << c.name;
            }
        }
        // Compared after the bench has gone: a higher number means that a guarded object or a
        // pointer to one was left behind.
        EXPECT_EQ(GuardWordTestHook::liveWords(), words) << c.name;
    }
}

TEST(SignalEmission, ArgumentsByValueAreCopiedForEachSlot)
{
    // Each slot may change its own copy without the next one seeing it.
    Signal<String> signal;
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        signal.connect([&seen](String text) {
            seen += text.ToStdString() + ";";
            text += L"!";
        });
    }
    String text(L"v");
    signal.emit(text);
    EXPECT_EQ(seen, "v;v;v;");
    EXPECT_EQ(text, String(L"v"));
}

TEST(SignalEmission, ReferencesPassThrough)
{
    Signal<int&> signal;
    // Slots run in connection order: (1 + 1) * 10 = 20. The reverse order would give 11.
    signal.connect([](int& value) { value += 1; });
    signal.connect([](int& value) { value *= 10; });
    int value = 1;
    signal.emit(value);
    EXPECT_EQ(value, 20);
}

TEST(SignalEmission, SameSlotTwiceRunsTwiceAndDisconnectsSeparately)
{
    Bench bench;
    Probe& probe = bench.connect('a');
    // A second connection of the same receiver and method gets its own slot, so it can be removed
    // by that slot while the first stays.
    const SignalConnectionTemporary second = bench.signal().connect(&probe, &Probe::hit);
    bench.emit();
    bench.signal().disconnect(second.slot);
    bench.emit();
    EXPECT_EQ(bench.log, "aa|a|");
}

TEST(SignalEmission, SaturatedSignalWordThrowsBeforeAnySlot)
{
    Bench bench;
    bench.connect('a');
    const GuardedObject& impl = *bench.signal().implementation();
    // All ones: the alive bit and a full watcher count. emit() takes a watcher on the
    // implementation, and as there is no room for one it must throw before it calls a slot or
    // marks itself as emitting.
    GuardWordTestHook::setValue(impl, 0xFFFFFFFFu);
    EXPECT_THROW(bench.signal().emit(1), EBadGuardedPtr);
    EXPECT_EQ(GuardWordTestHook::value(impl), 0xFFFFFFFFu);
    EXPECT_FALSE(bench.signal().implementation()->isEmitting());
    EXPECT_EQ(bench.log, "");
    // Alive with no watchers. That is the true state here, since the bench keeps just a
    // SignalConnectionTemporary and no pointer counted in this word.
    GuardWordTestHook::setValue(impl, 0x80000000u);
    bench.emit();
    EXPECT_EQ(bench.log, "a|");
}

TEST(SignalDisconnect, IdleRemovesTheSlotAndEveryDeadEntry)
{
    Bench bench;
    bench.connect('a');
    bench.connect('b');
    bench.connect('c');
    bench.probes.erase('a');
    // An idle disconnect sweeps the list: c goes because it was named and a because its receiver
    // is dead, leaving #1.
    bench.disconnect('c');
    bench.logEntries();
    EXPECT_FALSE(bench.signal().isConnected(bench.probes.at('c')->connection.slot));
    bench.emit();
    EXPECT_EQ(bench.log, "#1b|");
}

TEST(SignalDisconnect, EmittingEmptiesInPlaceAndOnlyTheOutermostUnlinks)
{
    Bench bench;
    // Trace: a empties its entry, the nested emission then logs b2 and unlinks nothing, so #2. The
    // outer emission goes on to b and does not return to the entry it has passed; the second
    // emission unlinks it, giving #1.
    bench.connect('a').then = [&bench](int value) {
        if (value != 1)
            return;
        bench.disconnect('a');
        bench.disconnect('a');   // twice is harmless
        // An emptied entry holds a null slot while it stays linked, so asking for nullptr finds
        // it. After the unlinking the same question answers false.
        bench.log += bench.signal().isConnected(nullptr) ? "[empty]" : "[none]";
        bench.signal().emit(2);   // the nested emission skips a and unlinks nothing
        bench.logEntries();
    };
    bench.connect('b');
    bench.emit();
    bench.logEntries();   // a's entry was behind the cursor: still listed
    bench.emit();
    bench.logEntries();
    EXPECT_FALSE(bench.signal().isConnected(nullptr));
    EXPECT_EQ(bench.log, "a[empty]b2#2b|#2b|#1");
}

TEST(SignalDisconnect, ByReceiverIdleAndEmitting)
{
    Bench bench;
    Probe& a = bench.connect('a');
    bench.connect('b');
    // A function slot tied to receiver a, so a now has two entries and disconnecting by receiver
    // must remove both.
    bench.signal().connect(&a, [&bench] { bench.log += "A"; });
    bench.signal().disconnectReceiver(&a);
    bench.logEntries();

    bench.connect('c').then = [&bench](int) { bench.signal().disconnectReceiver(bench.probes.at('d').get()); };
    bench.connect('d');
    bench.emit();
    bench.emit();
    bench.logEntries();
    EXPECT_EQ(bench.log, "#1bc|bc|#2");
}

TEST(SignalDisconnect, NullReceiverMatchesOnlyDeadEntries)
{
    Bench bench;
    bench.connect('a');
    bench.signal().connect([&bench] { bench.log += "f"; });
    bench.connect('x');
    bench.probes.erase('x');
    // A function connected without a receiver is not the same as a dead receiver: x goes, while a
    // and the f slot stay, giving #2.
    bench.signal().disconnectReceiver(nullptr);
    bench.logEntries();
    bench.emit();
    EXPECT_EQ(bench.log, "#2af|");
}

TEST(SignalDisconnect, AllIdleAndEmitting)
{
    Bench bench;
    bench.connect('a');
    bench.connect('b');
    bench.signal().disconnectAll();
    bench.logEntries();

    // A handler replacing every slot, its own included, by a new one: the new slot runs
    // in this emission because the replacing slot was not last.
    bench.connect('c').then = once([&bench] {
        bench.signal().disconnectAll();
        bench.connect('n');
    });
    bench.connect('d');
    // First emission: c clears the list and adds n, so d is skipped and n runs, giving cn. The
    // second finds n alone.
    bench.emit();
    bench.emit();
    bench.logEntries();
    EXPECT_EQ(bench.log, "#0cn|n|#1");
}

TEST(SignalConnection, DisconnectsOnlyOnRequestAndOnlyWhileBothLive)
{
    Bench bench;
    Probe& a = bench.connect('a');
    {
        // Destroying a connection object leaves the slot connected; a still receives below.
        const SignalConnection dropped(a.connection);
    }
    SignalConnection kept = bench.signal().connect(&a, &Probe::hit);
    bench.emit();
    kept.disconnect();
    bench.emit();
    bench.owner.reset();
    kept.disconnect();   // the signal is gone
    EXPECT_EQ(bench.log, "aa|a|");
}

TEST(SignalConnection, ReplacingAConnectionLeavesOneLive)
{
    Bench bench;
    Probe& a = bench.connect('a');
    SignalConnection connection = a.connection;
    for (int i = 0; i < 3; ++i) {
        // Assignment alone does not disconnect, so the old slot has to go first; without this the
        // loop would end with four entries.
        connection.disconnect();
        connection = bench.signal().connect(&a, &Probe::hit);
    }
    bench.logEntries();
    bench.emit();
    EXPECT_EQ(bench.log, "#1a|");
}

TEST(SignalConnection, SaturatedWordThrowsAndChangesNothing)
{
    Bench bench;
    const SignalConnectionTemporary temporary = bench.connect('a').connection;
    const GuardedObject& impl = *bench.signal().implementation();
    const GuardedObject& slot = *temporary.slot;
    const std::uint32_t slotWord = GuardWordTestHook::value(slot);

    GuardWordTestHook::setValue(impl, 0xFFFFFFFFu);
    // Braces matter: SignalConnection(temporary) as a statement would declare a new variable of
    // that name.
    EXPECT_THROW(SignalConnection{temporary}, EBadGuardedPtr);
    EXPECT_EQ(GuardWordTestHook::value(impl), 0xFFFFFFFFu);
    EXPECT_EQ(GuardWordTestHook::value(slot), slotWord);
    GuardWordTestHook::setValue(impl, 0x80000000u);

    // Now the signal's word has room and the slot's does not, so the constructor fails after its
    // first watcher was taken.
    GuardWordTestHook::setValue(slot, 0xFFFFFFFFu);
    EXPECT_THROW(SignalConnection{temporary}, EBadGuardedPtr);
    EXPECT_EQ(GuardWordTestHook::value(slot), 0xFFFFFFFFu);
    EXPECT_EQ(GuardWordTestHook::value(impl), 0x80000000u);   // the signal's watcher was given back
    GuardWordTestHook::setValue(slot, slotWord);

    bench.emit();
    bench.logEntries();
    EXPECT_EQ(bench.log, "a|#1");
}

TEST(SignalCopy, NewListHoldsTheSameLiveSlots)
{
    Bench bench;
    const SignalConnectionTemporary a = bench.connect('a').connection;
    bench.connect('x');
    bench.signal().connect([&bench] { bench.log += "f"; });
    bench.probes.erase('x');

    // clone() builds a separate list from the live slots: a and the f slot, without the dead x,
    // hence 2 entries. The slot objects are shared, so a's slot is found in both lists, but
    // removing it from one leaves it in the other.
    const Signal<int> copy = bench.signal().clone();
    EXPECT_NE(copy.implementation(), bench.signal().implementation());
    EXPECT_EQ(copy.implementation()->entryCount(), 2u);
    EXPECT_TRUE(copy.isConnected(a.slot));

    copy.disconnect(a.slot);
    copy.emit(1);
    bench.log += '|';
    bench.emit();
    EXPECT_EQ(bench.log, "f|af|");
}

TEST(SignalCopy, HandlesShareOneImplementation)
{
    Bench bench;
    bench.connect('a');
    // Copying a Signal copies the handle and not the list, unlike clone(). The emission after the
    // owner's end proves that a remaining handle keeps the list alive.
    Signal<int> copy = bench.signal();
    copy.emit(1);
    bench.owner.reset();
    copy.emit(2);   // the copy keeps it alive
    EXPECT_EQ(bench.log, "aa2");
}

// Handles taken from a signal that nobody has connected to yet: each must reach the slots
// connected afterwards through any of them.
TEST(SignalCopy, HandlesTakenBeforeTheFirstConnectionShareItsSlots)
{
    struct Case
    {
        const char* name;
        const char* expected;
        std::function<std::string(Signal<int>& source)> run;
    };
    // The slot refers to the log of the running case, which ends before source does, so a case
    // must finish its emissions before it returns.
    const auto recorder = [](std::string& log, char tag) {
        return [&log, tag](int value) { log += tag + std::to_string(value); };
    };
    const Case cases[] = {
        {"copy constructed, connected through the source", "s1",
         [&](Signal<int>& source) {
             std::string log;
             const Signal<int> copy(source);
             source.connect(recorder(log, 's'));
             copy.emit(1);
             return log;
         }},
        {"copy constructed, connected through the copy", "c2",
         [&](Signal<int>& source) {
             std::string log;
             const Signal<int> copy(source);
             copy.connect(recorder(log, 'c'));
             source.emit(2);
             return log;
         }},
        {"assigned over a used signal", "s3",
         [&](Signal<int>& source) {
             std::string log;
             Signal<int> copy;
             // The o slot belongs to the list that the assignment drops; o3 in the result would
             // mean it was still reached.
             copy.connect(recorder(log, 'o'));
             copy = source;
             source.connect(recorder(log, 's'));
             copy.emit(3);
             return log;
         }},
        {"copied from a const handle", "c4",
         [&](Signal<int>& source) {
             std::string log;
             const Signal<int>& view = source;
             const Signal<int> copy(view);
             copy.connect(recorder(log, 'c'));
             source.emit(4);
             return log;
         }},
        {"proxy", "s5",
         [&](Signal<int>& source) {
             std::string log;
             const auto proxy = source.proxy();
             source.connect(recorder(log, 's'));
             proxy(5);
             return log;
         }},
        {"blocker", "blocked",
         [&](Signal<int>& source) {
             std::string log;
             const SignalBlocker blocked(source);
             source.connect(recorder(log, 's'));
             source.emit(6);
             log += source.isBlocked() ? "blocked" : "free";
             return log;
         }},
        {"clone stays apart", "s7k8",
         [&](Signal<int>& source) {
             std::string log;
             const Signal<int> clone = source.clone();
             source.connect(recorder(log, 's'));
             clone.connect(recorder(log, 'k'));
             source.emit(7);
             clone.emit(8);
             return log;
         }},
    };
    for (const Case& c : cases) {
        Signal<int> source;
        EXPECT_EQ(c.run(source), c.expected) << c.name;
    }
}

// Worker threads post signals through proxies; the first proxy of a signal may be taken on
// several threads at once, and all of them must reach the one implementation.
TEST(SignalCopy, FirstProxiesTakenOnManyThreadsShareOneImplementation)
{
    constexpr int Threads = 8;
    for (int round = 0; round < 20; ++round) {
        const Signal<int> signal;
        std::vector<Signal<int>::Proxy> proxies(Threads);
        std::atomic<int> waiting{Threads};
        std::vector<std::thread> workers;
        for (int i = 0; i < Threads; ++i) {
            workers.emplace_back([&signal, &proxies, &waiting, i] {
                waiting.fetch_sub(1);
                // All threads spin until the last one has arrived, so that the first proxy() calls
                // fall as close together as possible.
                while (waiting.load() > 0) {
                }
                proxies[static_cast<std::size_t>(i)] = signal.proxy();
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        int reached = 0;
        // Connected once, after the workers are done. A proxy bound to a list of its own would
        // miss this slot, and reached would stay below 8.
        signal.connect([&reached](int) { ++reached; });
        for (const auto& proxy : proxies)
            proxy(1);
        ASSERT_EQ(reached, Threads) << "round " << round;
    }
}

TEST(SignalCopy, UnusedSignalAnswersAsAnEmptyOne)
{
    Bench bench;
    const Probe probe(bench, 'p');
    const Signal<int> signal;
    signal.emit(1);
    signal.disconnect(nullptr);
    signal.disconnectReceiver(&probe);
    signal.disconnectAll();
    EXPECT_FALSE(signal.isConnected(nullptr));
    EXPECT_FALSE(signal.isBlocked());
    EXPECT_EQ(signal.implementation()->entryCount(), 0u);
    // Asking twice must give the same list and not make a new one each time.
    EXPECT_EQ(signal.implementation(), signal.implementation());
}

// Assigning a signal to itself, or to a handle of its own list, keeps the one list: a slot
// connected through either name is reached once through the other.
TEST(SignalCopy, AssignmentToItselfOrItsOwnCopyKeepsOneList)
{
    struct Case
    {
        const char* name;
        bool usedBefore;
        bool throughCopy;
    };
    const Case cases[] = {
        {"itself, never used", false, false},
        {"itself, connected before", true, false},
        {"its copy, never used", false, true},
        {"its copy, connected before", true, true},
    };
    for (const Case& c : cases) {
        std::string log;
        Signal<int> signal;
        if (c.usedBefore)
            signal.connect([&log](int value) { log += 'b' + std::to_string(value); });
        const Signal<int> copy = signal;
        const Signal<int>& same = signal;
        signal = c.throughCopy ? copy : same;
        copy.connect([&log](int value) { log += 'c' + std::to_string(value); });
        signal.emit(1);
        EXPECT_EQ(log, c.usedBefore ? "b1c1" : "c1") << c.name;
        EXPECT_EQ(signal.implementation(), copy.implementation()) << c.name;
    }
}

// A signal kept in an object has no move of its own: the object's move copies the handle, so
// the moved object keeps its slots, and its left-behind source still names the same list.
TEST(SignalCopy, SignalsInsideMovedObjectsKeepTheirSlots)
{
    std::string log;
    std::vector<Owner> owners(2);
    owners[0].changed.connect([&log](int value) { log += 'a' + std::to_string(value); });

    Owner moved = std::move(owners[1]);   // never used before the move
    moved.changed.connect([&log](int value) { log += 'm' + std::to_string(value); });
    owners[1].changed.emit(1);

    // The slot on owners[0] must survive the change of storage. owners[2] is newly made and has no
    // slots, so emitting 3 adds nothing to m1a2.
    owners.resize(64);   // moves every owner to new storage
    owners[0].changed.emit(2);
    owners[2].changed.emit(3);
    EXPECT_EQ(log, "m1a2");
}

// A worker takes the first proxy while the GUI thread connects: whichever makes the list,
// both must use that one.
TEST(SignalCopy, FirstProxyOnAWorkerWhileTheOwnerConnects)
{
    for (int round = 0; round < 50; ++round) {
        const Signal<int> signal;
        Signal<int>::Proxy proxy;
        std::atomic<bool> go{false};
        std::thread worker([&signal, &proxy, &go] {
            while (!go.load()) {
            }
            proxy = signal.proxy();
        });
        int reached = 0;
        go.store(true);
        signal.connect([&reached](int) { ++reached; });
        worker.join();
        proxy(1);
        signal.emit(2);
        // One call through the proxy and one directly. Two lists would leave the proxy's call
        // unheard, and reached would be 1.
        ASSERT_EQ(reached, 2) << "round " << round;
        ASSERT_EQ(signal.implementation()->entryCount(), 1u) << "round " << round;
    }
}

TEST(SignalProxy, EmitsWhileTheSignalExists)
{
    Bench bench;
    bench.connect('a');
    const auto proxy = bench.signal().proxy();
    proxy(3);
    {
        const SignalBlocker blocked(bench.signal());
        proxy(4);
    }
    bench.owner.reset();
    EXPECT_TRUE(proxy.expired());
    proxy(5);
    EXPECT_EQ(bench.log, "a3");
}

TEST(SignalForward, ReemitsAnArgumentLessTarget)
{
    Signal<int, String> source;
    auto target = std::make_unique<Signal<>>();
    int fired = 0;
    target->connect([&fired] { ++fired; });
    // The forward drops both arguments, since the target takes none. It follows the target's own
    // state: blocked or destroyed, the target fires nothing.
    source.forwardTo(*target);

    source.emit(1, String(L"x"));
    EXPECT_EQ(fired, 1);
    {
        const SignalBlocker blocked(*target);
        source.emit(2, String(L"y"));
    }
    EXPECT_EQ(fired, 1);
    target.reset();
    source.emit(3, String(L"z"));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(source.implementation()->entryCount(), 1u);   // the forward slot stays, silent
}

// A window that owns a text signal and a counter of what reached it.
struct TextOwner
{
    Signal<String> text;
    std::string received;
    std::thread::id thread;
};

TEST(SignalPostEmit, SkippedWhenTheOwnerIsGoneBeforeTheLoopRuns)
{
    auto owner = std::make_unique<TextOwner>();
    int emitted = 0;
    owner->text.connect([&emitted](const String&) { ++emitted; });
    // Posted after the first, so once it arrives the first has been handled too.
    TextOwner witness;
    witness.text.connect([&witness](const String& text) { witness.received = text.ToStdString(); });

    const auto proxy = owner->text.proxy();
    const auto witnessProxy = witness.text.proxy();
    std::thread worker([&proxy, &witnessProxy] {
        proxy.postEmit(String(L"a text long enough to need a buffer of its own"));
        witnessProxy.postEmit(String(L"after"));
    });
    worker.join();
    // The event is already posted and the loop has not run, so the emission arrives for a signal
    // that no longer exists and must be dropped.
    owner.reset();
    EXPECT_TRUE(testsupport::runEventLoopUntil([&witness] { return !witness.received.empty(); }));
    EXPECT_EQ(emitted, 0);
}

TEST(SignalPostEmit, LiveSignalEmitsOnceOnTheMainThread)
{
    TextOwner owner;
    int emitted = 0;
    owner.text.connect([&owner, &emitted](const String& text) {
        owner.received += text.ToStdString();
        owner.thread = std::this_thread::get_id();
        ++emitted;
    });
    const auto proxy = owner.text.proxy();
    std::thread worker([&proxy] { proxy.postEmit(String(L"done")); });
    worker.join();
    EXPECT_EQ(emitted, 0);   // nothing before the loop runs
    EXPECT_TRUE(testsupport::runEventLoopUntil([&emitted] { return emitted > 0; }));
    // Drains what is left in the queue, so that a second delivery would be seen as a count of 2.
    testsupport::runPendingEvents();
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(owner.received, "done");
    EXPECT_EQ(owner.thread, std::this_thread::get_id());
}

class Token : public GuardedObject
{
};

// A slot whose function object holds a copy of its own signal's handle: releasing that
// slot destroys the signal in the middle of the operation that released it.
TEST(SignalLifetime, ReleasingTheSlotThatHoldsTheLastHandle)
{
    enum class Way { IdleDisconnect, DisconnectDuringEmission, PruneDeadReceiver };
    for (const Way way : {Way::IdleDisconnect, Way::DisconnectDuringEmission, Way::PruneDeadReceiver}) {
        auto handle = std::make_unique<Signal<>>();
        // A raw pointer, because a stored handle would keep the list alive and spoil the case.
        kelm::SignalImpl<>* const impl = handle->implementation().get();
        const kelm::GuardedPtr<kelm::BasicSignal> watch(impl);
        auto receiver = std::make_unique<Token>();
        // Makes a cycle: the list owns the slot, and the slot's closure owns a handle of the list.
        // Once handle is reset, the closure is the one thing keeping the list alive, and releasing
        // it destroys the list.
        SignalConnection keeper = handle->connect(receiver.get(), [copy = *handle] {});
        if (way == Way::DisconnectDuringEmission)
            handle->connect([&keeper] { keeper.disconnect(); });
        int later = 0;
        handle->connect([&later] { ++later; });
        handle.reset();

        switch (way) {
        case Way::IdleDisconnect:
            keeper.disconnect();
            break;
        case Way::DisconnectDuringEmission:
            impl->emit();
            break;
        case Way::PruneDeadReceiver:
            // The slot stays linked with a dead receiver until the emission prunes it, which
            // releases the closure and with it the list being emitted.
            receiver.reset();
            impl->emit();
            break;
        }
        EXPECT_EQ(watch.get(), nullptr) << static_cast<int>(way);
        // The counting slot was connected last, so the emissions would have reached it had they
        // gone on after the list died.
        EXPECT_EQ(later, 0) << static_cast<int>(way);
    }
}

// Runs an action when the last holder lets go: put into a slot's function object, it runs
// while the slot is released.
class OnRelease
{
public:
    explicit OnRelease(std::function<void()> action) : m_action(std::move(action)) {}
    // Not copyable, so the action runs once per object; the slot below holds it through a
    // shared_ptr.
    OnRelease(const OnRelease&) = delete;
    OnRelease& operator=(const OnRelease&) = delete;
    ~OnRelease() { m_action(); }

private:
    std::function<void()> m_action;
};

// Assigning over the last handle of a list releases that list's slots; a slot whose release
// reaches the handle must find the list just assigned, not the one going.
TEST(SignalLifetime, SlotReleasedByAnAssignmentReachesTheAssignedList)
{
    struct Case
    {
        const char* name;
        bool assignedBlocked;   // for the assignment only
        std::function<void(const Signal<int>& handle, std::string& log)> onRelease;
        const char* expected;   // the log after the assignment, "|", then an emission of 8
    };
    const Case cases[] = {
        {"emits", false, [](const Signal<int>& handle, std::string&) { handle.emit(7); }, "n7|n8"},
        {"disconnects all", false, [](const Signal<int>& handle, std::string&) { handle.disconnectAll(); }, "|"},
        {"asks whether blocked", true,
         [](const Signal<int>& handle, std::string& log) { log += handle.isBlocked() ? "blocked" : "free"; },
         "blocked|n8"},
        {"connects", false,
         [](const Signal<int>& handle, std::string& log) {
             handle.connect([&log](int value) { log += 'c' + std::to_string(value); });
         },
         "|n8c8"},
    };
    for (const Case& c : cases) {
        std::string log;
        Signal<int> assigned;
        assigned.connect([&log](int value) { log += 'n' + std::to_string(value); });
        std::unique_ptr<SignalBlocker> blocker;
        if (c.assignedBlocked)
            blocker = std::make_unique<SignalBlocker>(assigned);
        Signal<int> handle;
        auto release = std::make_shared<OnRelease>([&handle, &log, &c] { c.onRelease(handle, log); });
        // Moves the single reference into the closure, so releasing this slot runs the action.
        handle.connect([hold = std::move(release)](int) {});
        // Releases the old list's slot, whose action uses handle while the assignment is under
        // way. In the emitting case, 7 must reach the n slot of the assigned list, giving n7
        // before the bar.
        handle = assigned;
        log += '|';
        // Lifts the block before the last emission, so the blocked case still logs n8.
        blocker.reset();
        handle.emit(8);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST(SignalListeners, TheObserverSeesEachConnectionAndLiveSlotsExcludeDeadAndEmptiedOnes)
{
    Signal<> signal;
    int connected = 0;
    // The observer gets the untyped pointer back on each connection and here counts through it, so
    // connected must outlive the registration.
    signal.implementation()->setConnectObserver(&connected, [](void* count) { ++*static_cast<int*>(count); });
    EXPECT_FALSE(signal.implementation()->hasLiveSlot());

    SignalConnection first = signal.connect([] {});
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(signal.implementation()->hasLiveSlot());
    first.disconnect();
    EXPECT_FALSE(signal.implementation()->hasLiveSlot());

    // A slot whose receiver died still has an entry, but nobody is called.
    {
        auto receiver = std::make_unique<Token>();
        signal.connect(receiver.get(), [] {});
    }
    EXPECT_EQ(connected, 2);
    EXPECT_GE(signal.implementation()->entryCount(), 1u);
    EXPECT_FALSE(signal.implementation()->hasLiveSlot());

    // Emptied during an emission: not live although its entry is still linked.
    SignalConnection self;
    bool liveInside = true;
    self = signal.connect([&] {
        // The disconnection ends this closure: only locals are used after it.
        const kelm::BasicSignal* const list = signal.implementation().get();
        bool* const result = &liveInside;
        self.disconnect();
        *result = list->hasLiveSlot();
    });
    EXPECT_EQ(connected, 3);
    signal.emit();
    EXPECT_FALSE(liveInside);

    // A copy of the list is made without the observer; cleared, nothing is told.
    const Signal<> copy = signal.clone();
    copy.connect([] {});
    signal.implementation()->setConnectObserver(nullptr, nullptr);
    signal.connect([] {});
    EXPECT_EQ(connected, 3);
}

} // namespace
