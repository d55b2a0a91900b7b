// The CAN receive-signal handle: creation, the layout setters with their limits, scaling and
// the multiplex upkeep, and the handle on empty and half-built signals.
#include "can/setup_cansetupsignal.h"

#include "can/test_canfixture.h"
#include "support/test_storecopy.h"

#include "can/setup_canvalues.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_fatalerror.h"

#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Collects the errors the setup shows while it lives.
class ShownErrorTexts
{
public:
    explicit ShownErrorTexts(std::vector<std::string>& texts)
        : m_previous(setSetupErrorMessage([&texts](const kelm::String& text) { texts.push_back(text.toUtf8()); }))
    {
    }
    ~ShownErrorTexts() { setSetupErrorMessage(m_previous); }
    ShownErrorTexts(const ShownErrorTexts&) = delete;
    ShownErrorTexts& operator=(const ShownErrorTexts&) = delete;

private:
    SetupErrorMessage m_previous;
};

class CanSetupSignalTest : public CanSetupTest
{
public:
    using CanSetupTest::connect;
    using CanSetupTest::edit;
    using CanSetupTest::model;
    using CanSetupTest::newSignal;
    using CanSetupTest::output;
    using CanSetupTest::rawSource;

    // A scalar sensor of the setup that no channel uses.
    kelm::RCPtr<SetupItem> scalarSensor(const char* name)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> sensor(setupItem().insertChild(TID_SCALAR, -1).get());
            sensor->setString(VID_NAME, kelm::String::fromUtf8(name));
            return sensor;
        });
    }

protected:
    std::string sourceName(const CanSetupSignal& signal) { return nameOfItem(signal.sourceItem()); }

    // A signal with the identifier, start bit, length and multiplex mode, made in one step.
    CanSetupSignal signalWith(std::uint32_t identifier, std::uint16_t start, std::uint16_t length, std::uint8_t mode,
                              std::uint32_t value = 0, int port = 0)
    {
        return edit([&] {
            CanSetupSignal signal = newSignal(port);
            signal.setCanId(identifier);
            signal.setStartBit(start);
            signal.setBitLength(length);
            signal.setMultiplexMode(mode, value);
            return signal;
        });
    }
};

} // namespace

TEST_F(CanSetupSignalTest, ANewSignalHasTheDefaultLayoutAndIsOneUndoStep)
{
    const CanSetupSignal first = newSignal(0);
    ASSERT_TRUE(first.channel());
    EXPECT_EQ(first.name().toUtf8(), "CAN1.1");
    EXPECT_EQ(sourceName(first), "CAN1.1");
    const kelm::RCPtr<SetupItem>& source = first.sourceItem();
    EXPECT_EQ(valueOf<std::uint16_t>(source, VID_CAN_OUTPUT), 0x8000);
    EXPECT_EQ(valueOf<std::uint8_t>(source, VID_BOOL), 0);
    EXPECT_EQ(first.canId(), 0x400u);
    EXPECT_EQ(first.startBit(), 8);
    EXPECT_EQ(first.bitLength(), 16);
    EXPECT_TRUE(first.isBigEndian());
    EXPECT_EQ(first.dataType(), 1);
    EXPECT_FALSE(first.isCanFd());
    EXPECT_EQ(first.multiplexor(), CanMultiplexor{});
    EXPECT_FALSE(first.initialValue());
    EXPECT_EQ(first.multiplier(), 1.0);
    EXPECT_EQ(first.offset(), 0.0);
    EXPECT_FALSE(first.isProtected());
    EXPECT_THAT(history(), ElementsAre("Original State", "Create CAN signal"));

    EXPECT_EQ(newSignal(0).name().toUtf8(), "CAN1.2");
    EXPECT_EQ(newSignal(1).name().toUtf8(), "CAN2.1");
    EXPECT_THAT(history(), ElementsAre("Original State", "Create CAN signal", "Create CAN signal", "Create CAN signal"));

    // A source already named like the new channel: the source takes a number in brackets.
    const kelm::RCPtr<SetupItem> equipment = model().equipmentItem(0);
    ASSERT_TRUE(equipment);
    const kelm::RCPtr<SetupItem> clash = equipment->insertChild(TID_SOURCE, -1);
    clash->setString(VID_NAME, L"CAN1.3");
    const CanSetupSignal third = newSignal(0);
    EXPECT_EQ(third.name().toUtf8(), "CAN1.3");
    EXPECT_EQ(sourceName(third), "CAN1.3 (1)");

    EXPECT_THROW(newSignal(2), kelm::InternalException);
    EXPECT_THROW(canPortChannelKind(-1), kelm::InternalException);
    EXPECT_EQ(canPortChannelKind(0), 2);
    EXPECT_EQ(canPortChannelKind(1), 3);
}

TEST_F(CanSetupSignalTest, ANewSignalTakesTheProtocolOfItsMessageAndACopyTheTemplatesLayout)
{
    CanSetupSignal fd = newSignal(0);
    fd.setCanFdMode(true);
    EXPECT_TRUE(newSignal(0).isCanFd());

    CanSetupSignal pattern = newSignal(1);
    pattern.setCanId(0x20000123);
    pattern.setByteOrder(false);
    pattern.setBitLength(12);
    pattern.setStartBit(20);
    pattern.setDataType(0);
    pattern.setMultiplier(3.0);
    const CanSetupSignal copy = CanSetupSignal::createNamed(model(), pattern, 1);
    EXPECT_EQ(copy.canId(), 0x20000123u);
    EXPECT_FALSE(copy.isBigEndian());
    EXPECT_EQ(copy.bitLength(), 12);
    EXPECT_EQ(copy.startBit(), 20);
    EXPECT_EQ(copy.dataType(), 0);
    EXPECT_EQ(copy.multiplier(), 1.0);
}

// The message a new signal joins is the first signal of its port with the new signal's
// identifier (0x400), read where that signal's values live: at the end of its input 1 chain.
TEST_F(CanSetupSignalTest, ANewSignalTakesItsProtocolFromTheFirstSignalOfItsMessage)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        bool canFd;
    };
    const auto signal = [this](std::uint32_t identifier, bool canFd, int port = 0) {
        return edit([&] {
            CanSetupSignal made = newSignal(port);
            made.setCanId(identifier);
            made.setCanFdMode(canFd);
            return made;
        });
    };
    const Case cases[] = {
        {"alone on the port", [] {}, false},
        {"the message is CAN FD",
         [&] {
             signal(0x123, false);
             signal(0x400, true);
         },
         true},
        {"the first of the message decides, CAN first",
         [&] {
             signal(0x400, false);
             signal(0x400, true);
         },
         false},
        {"the first of the message decides, CAN FD first",
         [&] {
             signal(0x400, true);
             signal(0x400, false);
         },
         true},
        {"other messages do not count", [&] { signal(0x123, true); }, false},
        {"the other port's message does not count", [&] { signal(0x400, true, 1); }, false},
        {"the message's signal moved to another identifier", [&] { signal(0x400, true).setCanId(0x401); }, false},
        // The identifier's word holds five bits below it.
        {"the message's standard word with its low bits set",
         [&] {
             const CanSetupSignal made = signal(0x400, true);
             edit([&] { canvalues::write(*made.sourceItem(), VID_CAN_OUTPUT, std::uint16_t{0x801F}); });
         },
         true},
        // An extended value takes the place of the standard word beside it.
        {"the message's standard word under an extended identifier",
         [&] {
             const CanSetupSignal made = signal(0x400, true);
             edit([&] { canvalues::write(*made.sourceItem(), VID_EXT_CAN_OUTPUT, std::uint32_t{0x400u << 3}); });
         },
         false},
        {"the message's signal removed by undo",
         [&] {
             signal(0x400, true);
             m_history.undo();
         },
         false},
        {"its CAN FD undone",
         [&] {
             newSignal(0).setCanFdMode(true);
             m_history.undo();
         },
         false},
        {"its CAN FD undone and redone",
         [&] {
             newSignal(0).setCanFdMode(true);
             m_history.undo();
             m_history.redo();
         },
         true},
        {"a signal fed by another port's message",
         [&] {
             const CanSetupSignal fed = signal(0x123, false);
             const CanSetupSignal feeder = signal(0x400, true, 1);
             connect(fed.sourceItem(), 1, feeder.sourceItem());
         },
         true},
        {"a signal fed from elsewhere, no longer of the message",
         [&] {
             const CanSetupSignal fed = signal(0x400, true);
             const CanSetupSignal feeder = signal(0x123, false, 1);
             connect(fed.sourceItem(), 1, feeder.sourceItem());
         },
         false},
        {"a signal in an input circle reads its own values",
         [&] {
             const CanSetupSignal first = signal(0x400, true);
             const CanSetupSignal second = signal(0x123, false, 1);
             connect(first.sourceItem(), 1, second.sourceItem());
             connect(second.sourceItem(), 1, first.sourceItem());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useSetup(newSetupModel(DisplayType));
        c.arrange();
        const CanSetupSignal made = newSignal(0);
        EXPECT_EQ(made.canId(), 0x400u);
        EXPECT_EQ(made.isCanFd(), c.canFd);
    }
}

// Signals created in one run, each given its identifier and protocol before the next, take
// the protocol a fresh search gives: created signals joining the message or leaving it, the
// first of it staying first, ports taking turns and creations undone between two of the run.
TEST_F(CanSetupSignalTest, ACreationRunFindsTheMessageAFreshSearchFinds)
{
    struct Step
    {
        int port = 0;
        std::uint32_t identifier = 0;
        bool canFd = false;
        // Undoes the last two steps (the last creation's settings and the creation) instead.
        bool undo = false;
        // Moves the last signal left to the identifier instead.
        bool retune = false;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> canFd;
    };
    const Step undo{0, 0, false, true};
    const Case cases[] = {
        {"no signal stays at the message", {{0, 0x100, true}, {0, 0x101, true}, {0, 0x102, false}}, {false, false, false}},
        {"a created signal joins the message", {{0, 0x123}, {0, 0x400, true}, {0, 0x124}, {0, 0x125}},
         {false, false, true, true}},
        {"the first of the message stays first", {{0, 0x400, false}, {0, 0x400, true}, {0, 0x1}, {0, 0x2}},
         {false, false, false, false}},
        {"the message is the port's", {{0, 0x400, true}, {1, 0x1}, {0, 0x2}, {1, 0x400, true}, {1, 0x3}, {0, 0x4}},
         {false, false, true, false, true, true}},
        {"the message's signal undone", {{0, 0x1}, {0, 0x400, true}, {0, 0x2}, undo, undo, {0, 0x3}, {0, 0x4}},
         {false, false, true, false, false}},
        {"signals before the message undone", {{0, 0x1}, {0, 0x2}, undo, {0, 0x400, true}, {0, 0x3}},
         {false, false, false, true}},
        {"signals the run passed undone", {{0, 0x1}, {0, 0x2}, {0, 0x5}, undo, undo, {0, 0x400, true}, {0, 0x6}},
         {false, false, false, false, true}},
        {"the message's signal leaves it once the next is undone",
         {{0, 0x400, true}, {0, 0x1}, undo, {0, 0x123, false, false, true}, {0, 0x2}}, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto protocols = [&](bool inRun) {
            useSetup(newSetupModel(DisplayType));
            // Signals the run finds on the ports: one of another message, one of the other port's.
            edit([&] { newSignal(0).setCanId(0x300); });
            edit([&] {
                CanSetupSignal other = newSignal(1);
                other.setCanId(0x301);
                other.setCanFdMode(true);
            });
            CanSetupSignal::CreationRun run;
            std::vector<bool> taken;
            std::vector<CanSetupSignal> left;
            for (const Step& step : c.steps) {
                if (step.undo) {
                    m_history.undo();
                    m_history.undo();
                    left.pop_back();
                    continue;
                }
                if (step.retune) {
                    edit([&] { left.back().setCanId(step.identifier); });
                    continue;
                }
                CanSetupSignal made = inRun ? CanSetupSignal::createNamed(model(), CanSetupSignal(), step.port, run)
                                            : newSignal(step.port);
                taken.push_back(made.isCanFd());
                edit([&] {
                    made.setCanId(step.identifier);
                    made.setCanFdMode(step.canFd);
                });
                left.push_back(made);
            }
            return taken;
        };
        EXPECT_EQ(protocols(false), c.canFd);
        EXPECT_EQ(protocols(true), c.canFd);
    }
}

// What a signal's creation leaves that a user or a file can see: the whole store, the channel
// rows in order and the errors shown; and the store once the history is undone again.
struct CreationOutcome
{
    std::unique_ptr<Obsidia5::LegacySession> store;
    std::vector<std::string> rows;
    std::vector<std::string> shown;
    std::unique_ptr<Obsidia5::LegacySession> undone;
};

using setuptest::sameStores;
using setuptest::storeOf;

// Creating a signal under the name it is to have must leave what creating it under the port's
// name and renaming it leaves, whatever the name and whatever the setup holds already: the
// names the rename would refuse, cut or keep, the sensor name already taken, the sensor names
// of the name's family (the port-named sensor among them), the source name already taken,
// references that name the port's names of channel, source or sensor before they exist, and
// events that are still to be delivered.
TEST_F(CanSetupSignalTest, ASignalCreatedUnderItsNameIsOneCreatedAndThenRenamed)
{
    struct Case
    {
        const char* requested;
        std::function<void(CanSetupSignalTest&)> before;
        bool pending = false;
    };
    const auto nothing = [](CanSetupSignalTest&) {};
    const Case cases[] = {
        {"Engine Speed", nothing},
        {"Engine_Speed 2", nothing},
        {"Gear_string", nothing},
        {"_string", nothing},
        {"Oil:Value", nothing},
        {"Fuel - CAN", nothing},
        {"CAN1.1", nothing},
        {"EVENT MGR", nothing},
        {"Taken", [](CanSetupSignalTest& t) { t.output("Taken"); }},
        {"Speed", [](CanSetupSignalTest& t) {
             // The sensor of a channel named otherwise keeps the name.
             const kelm::RCPtr<SetupItem> channel = t.output("Speed");
             t.edit([&] { channel->setString(VID_NAME, L"Elsewhere"); });
         }},
        {"Speed", [](CanSetupSignalTest& t) { t.edit([&] { t.newSignal(0); }); }},
        {"Water", [](CanSetupSignalTest& t) {
             const kelm::RCPtr<SetupItem> equipment = t.model().equipmentItem(0);
             t.edit([&] { equipment->insertChild(TID_SOURCE, -1)->setString(VID_NAME, L"CAN1.1"); });
         }},
        {"Water", [](CanSetupSignalTest& t) {
             // The reference names the port's first name once its channel has another.
             const kelm::RCPtr<SetupItem> first = t.output("CAN1.1");
             const kelm::RCPtr<SetupItem> reader = t.output("Reader");
             t.connect(reader, 1, first);
             t.edit([&] { first->setString(VID_NAME, L"Elsewhere"); });
         }},
        {"Water", nothing, true},
        {"Water", [](CanSetupSignalTest& t) {
             CanSetupSignal::CreationRun run;
             t.edit([&] { CanSetupSignal::createRenamed(t.model(), 1, L"Other", run); });
         }},
        // The names the rename gives the sensor count the sensors of the name's family, the
        // port-named one among them.
        {"CAN1", nothing},
        {"Water", [](CanSetupSignalTest& t) { t.scalarSensor("Water.2"); }},
        {"Water", [](CanSetupSignalTest& t) { t.scalarSensor("CAN1.1"); }},
        {"Water", [](CanSetupSignalTest& t) { t.scalarSensor("Water"); }},
        // A reference naming the name the port-named sensor will take, a scalar sensor
        // holding the port's name already.
        {"Water", [](CanSetupSignalTest& t) {
             t.scalarSensor("CAN1.1");
             const kelm::RCPtr<SetupItem> sensor = t.scalarSensor("CAN1.10");
             const kelm::RCPtr<SetupItem> reader = t.output("Reader");
             t.connect(reader, 2, sensor);
             t.edit([&] { sensor->setString(VID_NAME, L"Elsewhere"); });
         }},
        // A reference naming the port's name of the source before it exists.
        {"Water", [](CanSetupSignalTest& t) {
             const kelm::RCPtr<SetupItem> source = t.rawSource("CAN1.1");
             const kelm::RCPtr<SetupItem> reader = t.output("Reader");
             t.connect(reader, 1, source);
             t.edit([&] { source->setString(VID_NAME, L"Elsewhere"); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        const auto create = [&](bool underItsName) {
            useSetup(newSetupModel(DisplayType));
            c.before(*this);
            m_history.clearUndo();
            const kelm::String requested = kelm::String::fromUtf8(c.requested);
            CreationOutcome outcome;
            {
                const ShownErrorTexts shown(outcome.shown);
                // A channel of the name that the channel model has not heard of yet.
                if (c.pending) {
                    model().beginInsert();
                    model().addChannel(6, requested);
                }
                CanSetupSignal::CreationRun run;
                if (underItsName) {
                    CanSetupSignal::createRenamed(model(), 0, requested, run);
                } else {
                    CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), 0, run);
                    signal.setName(requested);
                    model().flushNodeEvents();
                }
                if (c.pending)
                    model().endInsert();
            }
            outcome.store = storeOf(model());
            const UnifiedChannelModel& rows = *model().unifiedChannelModel();
            for (int row = 0; row < rows.rowCount(); ++row)
                outcome.rows.push_back(rows.channelAt(row)->name().toUtf8());
            while (m_history.canUndo())
                m_history.undo();
            outcome.undone = storeOf(model());
            return outcome;
        };
        const CreationOutcome renamed = create(false);
        const CreationOutcome named = create(true);
        EXPECT_TRUE(sameStores(*named.store, *renamed.store));
        EXPECT_EQ(named.rows, renamed.rows);
        EXPECT_EQ(named.shown, renamed.shown);
        EXPECT_TRUE(sameStores(*named.undone, *renamed.undone));
    }
}

// Made for a reader that writes before it flushes, in a setup without a history and inside
// one update bracket as the setup file's import is: the same store and channel rows as a
// signal made under its name and then edited, also where the model has to read the items
// first (a name taken, a pending channel of the name).
TEST_F(CanSetupSignalTest, ASignalMadeUnreadEndsAsOneMadeUnderItsNameAndEdited)
{
    struct Case
    {
        const char* requested;
        const wchar_t* units;
        std::function<void(CanSetupSignalTest&)> before;
        bool pending = false;
        bool unread = true;
    };
    const auto nothing = [](CanSetupSignalTest&) {};
    const Case cases[] = {
        {"Engine Speed", L"", nothing},
        {"Engine Speed", L"temperature:C", nothing},
        // Names the rename would change take it, and the model reads the items first.
        {"Oil:Value", L"flux:wobble", nothing, false, false},
        {"Fuel - CAN", L"temperature:C", nothing, false, false},
        {"Taken", L"temperature:C", [](CanSetupSignalTest& t) { t.output("Taken"); }, false, false},
        {"Water", L"temperature:C", nothing, true, false},
        {"Water", L"temperature:C", [](CanSetupSignalTest& t) { t.scalarSensor("Water"); }, false, false},
        {"Water", L"", [](CanSetupSignalTest& t) { t.edit([&] { t.newSignal(0); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.requested) + " " + kelm::String(c.units).toUtf8());
        const auto create = [&](bool unread) {
            useSetup(newSetupModel(DisplayType));
            c.before(*this);
            model().setUndoHandler(nullptr);
            const kelm::String requested = kelm::String::fromUtf8(c.requested);
            CreationOutcome outcome;
            {
                const ShownErrorTexts shown(outcome.shown);
                model().beginInsert();
                if (c.pending)
                    model().addChannel(6, requested);
                CanSetupSignal::CreationRun run;
                CanSetupSignal signal = unread ? CanSetupSignal::createRenamedUnread(model(), 0, requested, run)
                                               : CanSetupSignal::createRenamed(model(), 0, requested, run);
                if (unread)
                    EXPECT_EQ(signal.channel() == nullptr, c.unread);
                signal.setCanId(0x123);
                signal.setMultiplier(2.5);
                signal.setUnits(model().unitFromText(c.units));
                signal.setComment(L"note");
                model().endInsert();
                const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(signal.channelItem());
                EXPECT_TRUE(channel);
                if (channel)
                    EXPECT_EQ(model().unitsText(channel->units()), model().unitsText(model().unitFromText(c.units)));
            }
            outcome.store = storeOf(model());
            const UnifiedChannelModel& rows = *model().unifiedChannelModel();
            for (int row = 0; row < rows.rowCount(); ++row)
                outcome.rows.push_back(rows.channelAt(row)->name().toUtf8());
            return outcome;
        };
        const CreationOutcome edited = create(false);
        const CreationOutcome unread = create(true);
        EXPECT_TRUE(sameStores(*unread.store, *edited.store));
        EXPECT_EQ(unread.rows, edited.rows);
        EXPECT_EQ(unread.shown, edited.shown);
    }
}

TEST_F(CanSetupSignalTest, LayoutSettersKeepToTheLimitsOfTheProtocolAndValueType)
{
    CanSetupSignal signal = newSignal();
    signal.setCanFdMode(true);
    signal.setStartBit(100);
    signal.setBitLength(64);
    EXPECT_EQ(valueOf<std::uint16_t>(signal.sourceItem(), VID_CAN_DBC_START_BIT_16), 100);
    EXPECT_FALSE(signal.sourceItem()->hasValue(VID_CAN_DBC_START_BIT));
    signal.setCanFdMode(false);
    EXPECT_EQ(valueOf<std::uint8_t>(signal.sourceItem(), VID_CAN_DBC_START_BIT), 63);
    EXPECT_EQ(valueOf<std::uint8_t>(signal.sourceItem(), VID_CAN_DBC_LENGTH), 64);
    EXPECT_FALSE(signal.sourceItem()->hasValue(VID_CAN_DBC_START_BIT_16));
    EXPECT_EQ(valueOf<std::uint16_t>(signal.sourceItem(), VID_PROTOCOL_TYPE), 1);
    signal.setCanFdMode(true);
    EXPECT_EQ(valueOf<std::uint16_t>(signal.sourceItem(), VID_CAN_DBC_START_BIT_16), 63);
    EXPECT_EQ(valueOf<std::uint16_t>(signal.sourceItem(), VID_CAN_DBC_LENGTH_16), 64);

    struct Case
    {
        bool canFd;
        std::uint16_t asked;
        std::uint16_t stored;
    };
    for (const Case c : {Case{true, 600, 511}, Case{false, 600, 63}, Case{true, 511, 511}, Case{false, 0, 0}}) {
        signal.setCanFdMode(c.canFd);
        signal.setStartBit(c.asked);
        EXPECT_EQ(signal.startBit(), c.stored) << c.asked << (c.canFd ? " FD" : " CAN");
    }
    signal.setBitLength(100);
    EXPECT_EQ(signal.bitLength(), 64);
    signal.setDataType(3);
    EXPECT_EQ(signal.bitLength(), 64);
    signal.setBitLength(8);
    EXPECT_EQ(signal.bitLength(), 64);
    EXPECT_TRUE(signal.isFloatType());

    // Value type 0 sets signed scaling, 1 clears it, 2 leaves it and fixes the length at 32.
    signal.setDataType(0);
    EXPECT_TRUE(signal.signedScaling());
    signal.setDataType(2);
    EXPECT_TRUE(signal.signedScaling());
    EXPECT_EQ(signal.bitLength(), 32);
    signal.setBitLength(16);
    EXPECT_EQ(signal.bitLength(), 32);
    signal.setDataType(1);
    EXPECT_FALSE(signal.signedScaling());
}

TEST_F(CanSetupSignalTest, TheIdentifierKeepsOneStoredForm)
{
    CanSetupSignal signal = newSignal();
    signal.setCanId(0x20000100);
    EXPECT_FALSE(signal.sourceItem()->hasValue(VID_CAN_OUTPUT));
    EXPECT_EQ(valueOf<std::uint32_t>(signal.sourceItem(), VID_EXT_CAN_OUTPUT), 0x800u);
    EXPECT_EQ(signal.canId(), 0x20000100u);
    signal.setCanId(0x100);
    EXPECT_FALSE(signal.sourceItem()->hasValue(VID_EXT_CAN_OUTPUT));
    EXPECT_EQ(valueOf<std::uint16_t>(signal.sourceItem(), VID_CAN_OUTPUT), 0x2000);
}

TEST_F(CanSetupSignalTest, MultiplexedSignalsCarryTheLayoutOfTheirMultiplexor)
{
    // A multiplexed signal whose message has no multiplexor carries no copy.
    CanSetupSignal lone = signalWith(0x200, 16, 8, 2, 1);
    EXPECT_FALSE(lone.sourceItem()->hasValue(VID_CAN_MULTIPLEX_START_BIT));
    EXPECT_FALSE(lone.sourceItem()->hasValue(VID_CAN_MULTIPLEX_LENGTH));

    CanSetupSignal a = signalWith(0x100, 16, 8, 2, 1);
    CanSetupSignal b = signalWith(0x100, 24, 8, 2, 2);
    CanSetupSignal other = signalWith(0x20000100, 24, 8, 2, 2);
    CanSetupSignal mux = signalWith(0x100, 0, 4, 1);
    EXPECT_EQ(mux.multiplexMode(), 1);
    for (const CanSetupSignal* signal : {&a, &b}) {
        EXPECT_EQ(valueOf<std::uint8_t>(signal->sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 0);
        EXPECT_EQ(valueOf<std::uint8_t>(signal->sourceItem(), VID_CAN_MULTIPLEX_LENGTH), 4);
    }
    // The extended 0x100 is another message.
    EXPECT_FALSE(other.sourceItem()->hasValue(VID_CAN_MULTIPLEX_START_BIT));

    mux.setStartBit(4);
    EXPECT_EQ(valueOf<std::uint8_t>(a.sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 4);
    EXPECT_EQ(valueOf<std::uint8_t>(b.sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 4);

    // Two multiplexors of one message: the port-wide upkeep takes the later, one signal's own
    // the earlier.
    CanSetupSignal later = signalWith(0x100, 40, 6, 1);
    a.updateMultiplexedSignals();
    EXPECT_EQ(valueOf<std::uint8_t>(a.sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 40);
    EXPECT_EQ(valueOf<std::uint8_t>(b.sourceItem(), VID_CAN_MULTIPLEX_LENGTH), 6);
    EXPECT_EQ(a.findMultiplexor().sourceItem(), mux.sourceItem());
    a.updateMultiplexorLayout();
    EXPECT_EQ(valueOf<std::uint8_t>(a.sourceItem(), VID_CAN_MULTIPLEX_START_BIT), 4);
    EXPECT_EQ(valueOf<std::uint8_t>(a.sourceItem(), VID_CAN_MULTIPLEX_LENGTH), 4);

    // Leaving multiplexing drops the copy; an unknown mode changes nothing.
    a.setMultiplexMode(0, 0);
    EXPECT_FALSE(a.sourceItem()->hasValue(VID_CAN_MULTIPLEX_START_BIT));
    EXPECT_FALSE(a.sourceItem()->hasValue(VID_CAN_DBC_MULTIPLEX_INDEX));
    EXPECT_THROW(b.setMultiplexMode(3, 0), kelm::InternalException);
    EXPECT_EQ(b.multiplexor(), (CanMultiplexor{2, 2}));
    static_cast<void>(later);
}

TEST_F(CanSetupSignalTest, ScalingSettersMakeTheSensorTheChannelsOwn)
{
    CanSetupSignal signal = newSignal();
    signal.setMultiplier(0.5);
    signal.setOffset(-40.0);
    signal.setReciprocalScaling(true);
    signal.setInitialValue(7.5);
    signal.setComment(L"Oil");
    EXPECT_EQ(signal.multiplier(), 0.5);
    EXPECT_EQ(signal.offset(), -40.0);
    EXPECT_TRUE(signal.reciprocalScaling());
    EXPECT_EQ(signal.initialValue(), 7.5);
    EXPECT_EQ(signal.comment().toUtf8(), "Oil");
    EXPECT_EQ(signal.sensorItem(), signal.channelItem()->getReference(65));
    signal.clearInitialValue();
    EXPECT_FALSE(signal.initialValue());

    m_history.clearUndo();
    signal.setOffset(1.0);
    EXPECT_THAT(history(), ElementsAre("Original State", "Set Offset on CAN1.1"));
}

// Each setter is one step named after the signal as it is called now; a setup that records
// no history takes the same values.
TEST_F(CanSetupSignalTest, EverySetterNamesItsStepAfterTheSignalAndWritesTheSameWithoutAHistory)
{
    struct Case
    {
        const char* step;
        std::function<void(CanSetupSignal&)> set;
    };
    const Case cases[] = {
        {"Set CAN ID on Oil", [](CanSetupSignal& s) { s.setCanId(0x123); }},
        {"Set CAN-FD mode on Oil", [](CanSetupSignal& s) { s.setCanFdMode(true); }},
        {"Set Byte Order on Oil", [](CanSetupSignal& s) { s.setByteOrder(false); }},
        {"Set DBC Data Type on Oil", [](CanSetupSignal& s) { s.setDataType(3); }},
        {"Set Bit Length on Oil", [](CanSetupSignal& s) { s.setBitLength(12); }},
        {"Set Bit Offset on Oil", [](CanSetupSignal& s) { s.setStartBit(20); }},
        {"Set multiplex mode on Oil", [](CanSetupSignal& s) { s.setMultiplexMode(2, 3); }},
        {"Set Multipler on Oil", [](CanSetupSignal& s) { s.setMultiplier(0.5); }},
        {"Set Offset on Oil", [](CanSetupSignal& s) { s.setOffset(-40.0); }},
        {"Set Signed Scaling on Oil", [](CanSetupSignal& s) { s.setSignedScaling(true); }},
        {"Set Reciprocal Scaling on Oil", [](CanSetupSignal& s) { s.setReciprocalScaling(true); }},
        {"Set Units on Oil", [](CanSetupSignal& s) { s.setUnits(kelm::units::UnitID(L"pressure:bar")); }},
        {"Set Initial Value on Oil", [](CanSetupSignal& s) { s.setInitialValue(7.5); }},
        {"Clear Initial Value on Oil", [](CanSetupSignal& s) {
             s.setInitialValue(1.0);
             s.clearInitialValue();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const auto written = [&](bool recorded) {
            useSetup(newSetupModel(DisplayType));
            CanSetupSignal signal = newSignal();
            signal.setName(L"Oil");
            model().flushNodeEvents();
            m_history.clearUndo();
            if (!recorded)
                model().setUndoHandler(nullptr);
            c.set(signal);
            model().flushNodeEvents();
            if (recorded) {
                EXPECT_EQ(history().back(), c.step);
            }
            model().setUndoHandler(nullptr);
            return storeOf(model());
        };
        const std::unique_ptr<Obsidia5::LegacySession> recorded = written(true);
        const std::unique_ptr<Obsidia5::LegacySession> unrecorded = written(false);
        EXPECT_TRUE(sameStores(*recorded, *unrecorded));
    }
}

TEST_F(CanSetupSignalTest, EmptyAndHalfBuiltSignalsAnswerDefaults)
{
    CanSetupSignal empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.isProtected());
    EXPECT_EQ(empty.canId(), 0u);
    EXPECT_TRUE(empty.isBigEndian());
    EXPECT_EQ(empty.multiplier(), 1.0);
    EXPECT_EQ(empty.obdiiMode(), 1);
    EXPECT_EQ(empty.obdiiRequestRate(), 2);
    empty.setCanId(5);
    empty.setMultiplier(2.0);
    empty.setMultiplexMode(1, 0);
    empty.setName(L"x");
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.inputModifiers().items().empty());
    EXPECT_FALSE(empty.findMultiplexor().sourceItem());

    // A channel whose input chain runs in a circle has no source: a protected handle.
    const kelm::RCPtr<SetupItem> first = output("Loop A");
    const kelm::RCPtr<SetupItem> second = output("Loop B");
    first->setReference(1, VID_NAME, *second);
    second->setReference(1, VID_NAME, *first);
    CanSetupSignal loop(first);
    EXPECT_FALSE(loop.sourceItem());
    EXPECT_TRUE(loop.isProtected());
    EXPECT_EQ(loop.startBit(), 0);
    loop.setStartBit(9);
    EXPECT_EQ(loop.startBit(), 0);

    // A channel without a sensor: scaling reads its defaults and its setters do nothing.
    const kelm::RCPtr<SetupItem> bare = output("Bare");
    bare->removeReference(65);
    CanSetupSignal noSensor(bare);
    noSensor.setOffset(3.0);
    EXPECT_EQ(noSensor.offset(), 0.0);

    // A dead channel pointer gives an empty handle.
    EXPECT_TRUE(CanSetupSignal(kelm::GuardedPtr<Channel>()).isEmpty());
}
