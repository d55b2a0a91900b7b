#include "core/kelm_signal.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using kelm::Arity;
using kelm::BasicSlot;
using kelm::EBadGuardedPtr;
using kelm::GuardedObject;
using kelm::GuardWordTestHook;
using kelm::Signal;
using kelm::SignalConnection;
using kelm::SignalConnectionTemporary;
using kelm::String;

namespace {

class Receiver : public GuardedObject
{
public:
    void none() { log += "none;"; }
    void first(float value) { log += "first " + std::to_string(value) + ";"; }
    void all(const int& number, const String& text, const double& real)
    {
        log += "all " + std::to_string(number) + " " + text.ToStdString() + " " + std::to_string(real) + ";";
    }
    bool answer(int)
    {
        log += "answer;";
        return false;
    }

    std::string log;
};

TEST(SlotMember, ReceivesTheLeadingArgumentsItTakes)
{
    Signal<int, String, double> signal;
    Receiver receiver;
    signal.connect(&receiver, &Receiver::none);
    signal.connect(&receiver, &Receiver::first);
    signal.connect(&receiver, &Receiver::all);
    signal.connectN(&receiver, &Receiver::answer, Arity<1>{});
    signal.emit(3, String(L"x"), 2.5);
    EXPECT_EQ(receiver.log, "none;first 3.000000;all 3 x 2.500000;answer;");
}

// The receiver's guarded part sits second, after a base of its own.
struct Payload
{
    virtual ~Payload() = default;
    int padding = 7;
};

class Shape : public Payload, public GuardedObject
{
public:
    virtual void draw() { log += "shape;"; }
    std::string log;
};

class Circle : public Shape
{
public:
    void draw() override { log += "circle;"; }
};

TEST(SlotMember, BaseMemberDispatchesVirtually)
{
    Signal<> signal;
    auto circle = std::make_unique<Circle>();
    signal.connectN<0, Shape, Circle, void>(circle.get(), &Shape::draw, Arity<0>{});
    signal.emit();
    EXPECT_EQ(circle->log, "circle;");
    const std::uint32_t word = GuardWordTestHook::value(static_cast<const GuardedObject&>(*circle));
    EXPECT_EQ(word, 0x80000001u);
    circle.reset();
    signal.emit();
    EXPECT_EQ(signal.implementation()->entryCount(), 0u);
}

// One dialog, five signals, each bound to another member of the same form.
class Dialog : public GuardedObject
{
public:
    void onA() { called += 'a'; }
    void onB() { called += 'b'; }
    void onC() { called += 'c'; }
    void onD() { called += 'd'; }
    void onE() { called += 'e'; }
    std::string called;
};

TEST(SlotMember, OneFormBoundToFiveMembersCallsOnlyTheBoundOne)
{
    Dialog dialog;
    void (Dialog::*const members[])() = {&Dialog::onA, &Dialog::onB, &Dialog::onC, &Dialog::onD, &Dialog::onE};
    Signal<> signals[5];
    for (int i = 0; i < 5; ++i)
        signals[i].connect(&dialog, members[i]);
    const struct { int signal; const char* want; } cases[] = {{2, "c"}, {0, "a"}, {4, "e"}, {3, "d"}, {1, "b"}};
    for (const auto& c : cases) {
        dialog.called.clear();
        signals[c.signal].emit();
        EXPECT_EQ(dialog.called, c.want) << c.signal;
    }
}

TEST(SlotMember, ReceiverDestroyedBeforeTheEmissionIsNotCalled)
{
    Signal<int> signal;
    signal.implementation()->emit(0);   // the signal's own word now exists
    auto receiver = std::make_unique<Receiver>();
    signal.connect(receiver.get(), &Receiver::first);
    receiver.reset();
    EXPECT_EQ(signal.implementation()->entryCount(), 1u);

    // The slot keeps the dead receiver's word; the emission drops the slot and both words.
    const auto words = GuardWordTestHook::liveWords();
    signal.emit(1);
    EXPECT_EQ(signal.implementation()->entryCount(), 0u);
    EXPECT_EQ(GuardWordTestHook::liveWords(), words - 2);
}

TEST(SlotMember, GuardedReceiverCountsOneWatcherPerConnection)
{
    Signal<int> signal;
    Receiver receiver;
    EXPECT_FALSE(GuardWordTestHook::hasWord(receiver));
    const SignalConnectionTemporary first = signal.connect(&receiver, &Receiver::none);
    EXPECT_EQ(GuardWordTestHook::value(receiver), 0x80000001u);
    signal.connect(&receiver, &Receiver::none);
    EXPECT_EQ(GuardWordTestHook::value(receiver), 0x80000002u);
    EXPECT_EQ(first.slot->guardedReceiver(), &receiver);
    EXPECT_EQ(first.slot->refCount(), 1);   // the list's entry is the only owner
    signal.disconnect(first.slot);
    EXPECT_EQ(GuardWordTestHook::value(receiver), 0x80000001u);
}

struct Plain
{
    void none() { ++calls; }
    int calls = 0;
};

TEST(SlotMember, ReceiverThatIsNoGuardedObjectIsUnguardedAndAlwaysCalled)
{
    Plain plain;
    {
        Signal<int> signal;
        const SignalConnectionTemporary c = signal.connect(&plain, &Plain::none);
        EXPECT_TRUE(c.slot->isUnguarded());
        EXPECT_TRUE(c.slot->receiverAlive());
        signal.emit(1);
        signal.emit(2);
    }
    EXPECT_EQ(plain.calls, 2);
}

TEST(SlotMember, NullReceiverIsAcceptedUnguardedAndCallsNothing)
{
    Signal<int> signal;
    const SignalConnectionTemporary c = signal.connect(static_cast<Receiver*>(nullptr), &Receiver::first);
    ASSERT_NE(c.slot, nullptr);
    EXPECT_TRUE(c.slot->isUnguarded());
    EXPECT_EQ(c.slot->guardedReceiver(), nullptr);
    signal.emit(1);
    EXPECT_EQ(signal.implementation()->entryCount(), 1u);
}

TEST(SlotFunctor, TakesTheLeadingArgumentsItAccepts)
{
    Signal<int, String> signal;
    std::string log;
    signal.connect([&log] { log += "none;"; });
    signal.connect([&log](int value) { log += std::to_string(value) + ";"; });
    signal.connect([&log](long value, const String& text) { log += std::to_string(value) + text.ToStdString() + ";"; });
    signal.emit(4, String(L"t"));
    EXPECT_EQ(log, "none;4;4t;");
}

TEST(SlotFunctor, WithReceiverFallsSilentWhenTheReceiverDies)
{
    Signal<> signal;
    int calls = 0;
    auto receiver = std::make_unique<Receiver>();
    signal.connect(receiver.get(), [&calls] { ++calls; });
    signal.connect([&calls] { calls += 10; });
    signal.emit();
    receiver.reset();
    signal.emit();
    EXPECT_EQ(calls, 21);
    EXPECT_EQ(signal.implementation()->entryCount(), 1u);
}

TEST(SlotSaturation, FullReceiverWordRefusesEveryConnectionAndChangesNothing)
{
    Signal<int> signal;
    Receiver receiver;
    signal.connect([] {});
    GuardWordTestHook::setValue(receiver, 0xFFFFFFFFu);
    const auto words = GuardWordTestHook::liveWords();

    EXPECT_THROW(signal.connect(&receiver, &Receiver::first), EBadGuardedPtr);
    EXPECT_THROW(signal.connectN(&receiver, &Receiver::none, Arity<0>{}), EBadGuardedPtr);
    EXPECT_THROW(signal.connect(&receiver, [] {}), EBadGuardedPtr);

    EXPECT_EQ(GuardWordTestHook::value(receiver), 0xFFFFFFFFu);
    EXPECT_EQ(GuardWordTestHook::liveWords(), words);   // no slot word was made
    EXPECT_EQ(signal.implementation()->entryCount(), 1u);
    GuardWordTestHook::setValue(receiver, 0x80000000u);

    signal.connect(&receiver, &Receiver::none);
    signal.emit(1);
    EXPECT_EQ(receiver.log, "none;");
}

TEST(SlotSaturation, KeptConnectionToAFullSlotWordThrows)
{
    Signal<int> signal;
    Receiver receiver;
    const SignalConnectionTemporary c = signal.connect(&receiver, &Receiver::none);
    GuardWordTestHook::setValue(*c.slot, 0xFFFFFFFFu);
    EXPECT_THROW(const SignalConnection kept(c), EBadGuardedPtr);
    EXPECT_EQ(GuardWordTestHook::value(*c.slot), 0xFFFFFFFFu);
    GuardWordTestHook::setValue(*c.slot, 0x80000001u);
    EXPECT_TRUE(signal.isConnected(c.slot));
}

TEST(SlotLifetime, HandlerThatDisconnectsItsOwnSlotReturnsNormally)
{
    class SelfRemover : public GuardedObject
    {
    public:
        explicit SelfRemover(Signal<int>& signal) : m_signal(signal)
        {
            m_connection = signal.connect(this, &SelfRemover::onValue);
        }
        void onValue(int value)
        {
            m_signal.disconnect(m_connection.slot);
            values += std::to_string(value);   // our own state, not the slot's
        }
        std::string values;

    private:
        Signal<int>& m_signal;
        SignalConnectionTemporary m_connection;
    };

    Signal<int> signal;
    SelfRemover remover(signal);
    int after = 0;
    signal.connect([&after] { ++after; });
    signal.emit(5);
    signal.emit(6);
    EXPECT_EQ(remover.values, "5");
    EXPECT_EQ(after, 2);
}

} // namespace
