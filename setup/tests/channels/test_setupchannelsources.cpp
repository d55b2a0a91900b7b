// Setup channels: sources and the circle guard, names and the raw sources that follow them,
// gauge references, removal, CAN port and logging.
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using testsupport::thrownMessage;

namespace {

// The tests compare the whole thrown message with this text, for the channel methods and the item
// functions alike, so a change of wording in either place shows up here.
const kelm::String CircularText(L"Can't set a source channel that would cause a circular reference");

} // namespace

TEST_F(SetupChannelTest, SourcesConnectAndACircleIsRefused)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& pressure = bind(output("Pressure"));
    SetupChannel& raw = bind(rawSource("Oil:Source"));
    // After this Oil reads Raw, and Pressure is put on top of Oil below: Pressure -> Oil -> Raw.
    // The circle checks need this depth of two.
    edit([&] { oil.setSource(1, kelm::GuardedPtr<Channel>(&raw)); });
    EXPECT_EQ(oil.source(1).get(), &raw);
    EXPECT_EQ(oil.sourceName(), kelm::String(L"Oil:Source"));
    EXPECT_TRUE(oil.hasRawCanSource());
    edit([&] { pressure.setSource(1, kelm::GuardedPtr<Channel>(&oil)); });
    // Pressure's direct source is Oil. The root goes on to the end of the chain, so Raw is the
    // answer.
    EXPECT_EQ(pressure.rootChannel().get(), &raw);

    // Taken after the last accepted write. The refused calls must leave the revision at this
    // value, which means the guard has to decide before anything is written.
    const std::int64_t revision = model().revision();
    EXPECT_EQ(thrownMessage([&] { oil.setSource(1, kelm::GuardedPtr<Channel>(&oil)); }), CircularText);
    // Pressure already reads Oil, so Oil reading Pressure would close a circle of two. A guard
    // that compared only the channel with its new source would catch the line above but not this
    // one.
    EXPECT_EQ(thrownMessage([&] { oil.setSource(1, kelm::GuardedPtr<Channel>(&pressure)); }), CircularText);
    // A refused source leaves the old connection in place; the input is not cleared first.
    EXPECT_EQ(oil.getReference(1), raw.item());
    EXPECT_EQ(model().revision(), revision);

    // The current source again changes nothing; a dead source disconnects.
    oil.setSource(1, kelm::GuardedPtr<Channel>(&raw));
    EXPECT_EQ(model().revision(), revision);
    edit([&] { oil.setSource(1, nullptr); });
    EXPECT_FALSE(oil.source(1));
    EXPECT_EQ(oil.sourceName(), kelm::String());
    // A raw channel is its own source name and root.
    EXPECT_EQ(raw.sourceName(), kelm::String(L"Oil:Source"));
    EXPECT_EQ(raw.rootChannel().get(), &raw);
}

TEST_F(SetupChannelTest, ANewSourceGoesBehindTheInputsPartChannelsWhichBecomeItsOwn)
{
    // Oil -> Part -> Raw, and Pressure's input uses the same part channel.
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& pressure = bind(output("Pressure"));
    SetupChannel& raw = bind(rawSource("Oil:Source"));
    SetupChannel& other = bind(output("Other"));
    const kelm::RCPtr<SetupItem> part(model().addAutoChannel(16, L"Oil:Modifier.1").get());
    connect(oil.item(), 1, part);
    connect(part, 1, raw.item());
    connect(pressure.item(), 1, part);
    // Oil's input 1 names the part channel, yet source(1) looks through it and answers with the
    // channel behind it.
    EXPECT_EQ(oil.source(1).get(), &raw);

    // The part channel is shared, so writing Other into it would redirect Pressure too. Oil has to
    // end up with a part channel of its own: Oil -> own part -> Other, next to Pressure -> part ->
    // Raw.
    edit([&] { oil.setSource(1, kelm::GuardedPtr<Channel>(&other)); });
    EXPECT_EQ(oil.source(1).get(), &other);
    const kelm::RCPtr<SetupItem> ownPart = oil.item()->getReference(1);
    ASSERT_TRUE(ownPart);
    EXPECT_NE(ownPart, part);
    EXPECT_TRUE(oil.hasPartChannel(*ownPart));
    EXPECT_EQ(pressure.source(1).get(), &raw);
    // The source alone would also be right if Pressure had been given a copy; this shows that it
    // still uses the very same part item.
    EXPECT_EQ(pressure.item()->getReference(1), part);
}

TEST_F(SetupChannelTest, RenamingAnOutputRenamesItsRawSourceWhenItBelongsToIt)
{
    struct Case
    {
        const char* what;
        const char* sourceName;
        bool predefined;
        // A second output, named apart, also takes the source.
        bool shared;
        const char* expected;
    };
    // The source takes the new name when its base name, the part before the colon, equals the
    // channel's old name, or when this channel is its only referrer. So "Engine" becomes
    // "Fuel:Source" for Oil alone, but stays "Engine" once Water reads it too. A predefined source
    // keeps its name even where the base name matches.
    const Case cases[] = {
        {"equal base names", "Oil:Source", false, false, "Fuel:Source"},
        {"equal base names, shared", "Oil:Source", false, true, "Fuel:Source"},
        {"one referrer", "Engine", false, false, "Fuel:Source"},
        {"other base name, two referrers", "Engine", false, true, "Engine"},
        {"predefined", "Oil:Source", true, false, "Oil:Source"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh setup, because all of them use the names Oil, Fuel and Water
        // again.
        useSetup(newSetupModel(DisplayType));
        SetupChannel& oil = bind(output("Oil"));
        const kelm::RCPtr<SetupItem> source = rawSource(c.sourceName);
        if (c.predefined)
            setByte(source, VID_PREDEFINED, 1);
        bind(source);
        connect(oil.item(), 1, source);
        if (c.shared)
            connect(output("Water"), 1, source);
        oil.refresh();
        {
            kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
            oil.rename(L"Fuel", scope);
        }
        EXPECT_EQ(nameOf(oil.item()), "Fuel") << c.what;
        EXPECT_EQ(oil.name(), kelm::String(L"Fuel")) << c.what;
        EXPECT_EQ(nameOf(source), c.expected) << c.what;
        // References by name follow both, and the own sensor takes the new name.
        EXPECT_EQ(oil.item()->getReference(1), source) << c.what;
        EXPECT_EQ(nameOf(oil.sensorItem()), "Fuel") << c.what;
        EXPECT_EQ(oil.item()->getReference(SensorReference), oil.sensorItem()) << c.what;
    }
}

TEST_F(SetupChannelTest, RenamingToTheCurrentNameWritesNothing)
{
    SetupChannel& oil = bind(output("Oil"));
    connect(oil.item(), 1, rawSource("Oil:Source"));
    const std::int64_t revision = model().revision();
    const std::int32_t position = model().undoPosition();
    // The scope is still open when the checks below run, so they see what rename() itself did and
    // not an effect of closing the scope.
    kelm::SetupUndoScope scope(model(), kelm::SetupUndoScope::ClosedMode);
    oil.rename(L"Oil", scope);
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(model().undoPosition(), position);
}

TEST_F(SetupChannelTest, SwapNameIsOneStep)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& water = bind(output("Water"));
    // Two renames one after the other would leave two outputs with the same name in between; the
    // exchange is therefore a call of its own.
    oil.swapName(water);
    EXPECT_EQ(oil.name(), kelm::String(L"Water"));
    EXPECT_EQ(nameOf(oil.item()), "Water");
    EXPECT_EQ(water.name(), kelm::String(L"Oil"));
    EXPECT_EQ(nameOf(water.item()), "Oil");
    // A rename that recorded a step of its own after the swap would appear here as the last entry.
    EXPECT_EQ(history().back(), "Swap channel name");
}

TEST_F(SetupChannelTest, GaugeReferencesMoveToAnotherChannel)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& water = bind(output("Water"));
    // Adds a page with the given number and one gauge on it whose reference 66 names the channel.
    // The gauge item is returned so that a test can see later where its reference points.
    const auto gaugeOnPage = [this](std::uint16_t page, const SetupChannel& channel) {
        return edit([&] {
            const kelm::RCPtr<SetupItemImpl> pageItem = setupItem().appendChild(TID_SCREEN_PAGES);
            pageItem->insertValueT(VID_IDNUM, page);
            kelm::RCPtr<SetupItem> gauge(pageItem->appendChild(TID_GAUGE).get());
            gauge->setReference(66, VID_NAME, *channel.item());
            return gauge;
        });
    };
    EXPECT_FALSE(oil.isUsedOnScreen());
    gaugeOnPage(0, oil);
    // Page 0 is no screen.
    EXPECT_FALSE(oil.isUsedOnScreen());
    const kelm::RCPtr<SetupItem> onScreen = gaugeOnPage(3, oil);
    EXPECT_TRUE(oil.isUsedOnScreen());
    // A channel reference that is no gauge's stays.
    connect(water.item(), 2, oil.item());

    edit([&] { oil.renameGaugeReferences(water); });
    // The gauge item stays the same and only its reference 66 changes, from Oil to Water.
    EXPECT_EQ(onScreen->getReference(66), water.item());
    EXPECT_FALSE(oil.isUsedOnScreen());
    EXPECT_TRUE(water.isUsedOnScreen());
    // If every reference to Oil were moved, Water's input 2 would now name Water itself. Only
    // references held by gauges may change.
    EXPECT_EQ(water.item()->getReference(2), oil.item());
}

TEST_F(SetupChannelTest, RemovingACanSignalTakesItsRawSourceOnlyWhenUnused)
{
    for (const bool shared : {false, true}) {
        useSetup(newSetupModel(DisplayType));
        SetupChannel& speed = bind(output("Speed"));
        const kelm::RCPtr<SetupItem> source = rawSource("Speed:Source");
        bind(source);
        connect(speed.item(), 1, source);
        if (shared)
            bind(output("Speed2"));
        if (shared)
            connect(model().findNamedItem(TID_OUTPUT, L"Speed2"), 1, source);
        speed.refresh();
        // Held before the removal, since the item has to be asked afterwards whether it is still
        // attached.
        const kelm::RCPtr<SetupItem> sensor = speed.sensorItem();
        // The sensor is expected to go with the channel only because it is the channel's own;
        // without this the check on it below would prove nothing.
        ASSERT_TRUE(speed.hasOwnSensor());

        speed.remove();
        // The channel object outlives its removal here and still holds its item, which is merely
        // detached from the setup.
        EXPECT_FALSE(speed.item()->isAttached());
        EXPECT_FALSE(sensor->isAttached());
        // With Speed2 reading it too, the source has a user left and stays; alone, it goes
        // together with Speed.
        EXPECT_EQ(source->isAttached(), shared) << (shared ? "shared" : "alone");
        EXPECT_EQ(history().back(), "Remove channel Speed");
    }
}

TEST_F(SetupChannelTest, RemovingAnItemWithoutAChannelObject)
{
    const kelm::RCPtr<SetupItem> speed = output("Speed");
    const kelm::RCPtr<SetupItem> source = rawSource("Speed:Source");
    connect(speed, 1, source);
    const kelm::RCPtr<SetupItem> sensor = sensorItemOf(*speed);
    // Nothing was bound in this test, so sensor and raw source must be found through the items'
    // references alone.
    removeChannelItem(*speed);
    EXPECT_FALSE(speed->isAttached());
    EXPECT_FALSE(sensor->isAttached());
    EXPECT_FALSE(source->isAttached());
    // A shared sensor stays with its other user.
    const kelm::RCPtr<SetupItem> first = output("First");
    const kelm::RCPtr<SetupItem> second = output("Second");
    // Second now names First's sensor, which gives that sensor two users. Removing First must
    // leave it for Second.
    edit([&] { second->setReference(SensorReference, VID_NAME, *sensorItemOf(*first)); });
    removeChannel(first);
    EXPECT_TRUE(sensorItemOf(*second)->isAttached());
}

// A line of CAN signals as a hostile stored setup may hold it, written straight into the
// engine: every output holds a CAN identifier and names the next one as its input, so that
// removing the first takes each next one along, as the only user of its source.
class CanSourceLineTest : public SetupChannelTest
{
protected:
    // Builds C0 -> C1 -> ... in a new setup and returns the items in that order, so front() is C0,
    // the head of the line. The returned pointers keep the items usable after their removal.
    std::vector<kelm::RCPtr<SetupItem>> storedLine(int length)
    {
        useSetup(setuptest::modelOverStore(
            [length](OB5_Item, OB5_Item setup) {
                // ASSERT_EQ returns from the function it stands in and needs that to return void.
                // This lambda qualifies and storedLine() does not; a failure here therefore ends
                // the lambda only.
                ASSERT_EQ(OB5_appendItems(setup, TID_OUTPUT, length), OB5_OK);
                for (int i = 0; i < length; ++i) {
                    const OB5_Item output = OB5_getItem(setup, TID_OUTPUT, i);
                    ASSERT_EQ(OB5_setUtf16(output, VID_NAME, (L"C" + std::to_wstring(i)).c_str()), OB5_OK);
                    // The engine is given an address and a size, so the variable's type decides
                    // how many bytes are stored. The same holds for the input number and the type
                    // below.
                    const std::uint16_t canId = 0x100;
                    ASSERT_EQ(OB5_setValue(output, VID_CAN_OUTPUT, &canId, sizeof canId), OB5_OK);
                    // The last output gets no input record, which ends the line. With a length of
                    // 3, C0 names C1, C1 names C2, and C2 names nothing.
                    if (i + 1 < length) {
                        // A reference is a child record of three values: the input it belongs to,
                        // the type of the item it points at, and that item's name. The target is
                        // found by name, so names within the line must be unique.
                        const OB5_Item record = setuptest::addChild(output, TID_REFERENCE);
                        const std::uint16_t input = 1;
                        const std::uint16_t type = TID_OUTPUT;
                        ASSERT_EQ(OB5_setValue(record, VID_RID, &input, sizeof input), OB5_OK);
                        ASSERT_EQ(OB5_setValue(record, VID_REF, &type, sizeof type), OB5_OK);
                        ASSERT_EQ(OB5_setUtf16(record, VID_NAME, (L"C" + std::to_wstring(i + 1)).c_str()), OB5_OK);
                    }
                }
            },
            m_history));
        std::vector<kelm::RCPtr<SetupItem>> line;
        for (int i = 0; i < length; ++i)
            line.emplace_back(setupItem().childAt(TID_OUTPUT, i).get());
        return line;
    }
};

TEST_F(CanSourceLineTest, RemovingTheHeadOfALongLineTakesEveryNextSourceAlong)
{
    // Longer than removals nested one call per channel could go: the walk ends, one step.
    const std::vector<kelm::RCPtr<SetupItem>> line = storedLine(20000);
    // Once C0 is gone nobody reads C1, so C1 goes, then C2, and so on down to C19999.
    removeChannelItem(*line.front());
    EXPECT_EQ(setupItem().childCount(TID_OUTPUT), 0);
    EXPECT_FALSE(line.back()->isAttached());
    // The step is named after the channel that was asked to go, not after the last one taken
    // along.
    EXPECT_EQ(history().back(), "Remove channel C0");
}

TEST_F(CanSourceLineTest, ABoundChannelTakesItsLineAlongThroughTheChannelObjects)
{
    // Every channel bound, as the channel model binds them; a line made into a circle ends
    // where it began.
    for (const bool circle : {false, true}) {
        const std::vector<kelm::RCPtr<SetupItem>> line = storedLine(300);
        // The last output now reads C0, so each channel in the circle has a user. The removal must
        // still start at C0 and must stop when it comes round to it again.
        if (circle)
            connect(line.back(), 1, line.front());
        std::vector<SetupChannel*> channels;
        for (const kelm::RCPtr<SetupItem>& item : line)
            channels.push_back(&bind(item));
        // All channels are bound before the first is removed, so the walk meets a channel object
        // at each item instead of a bare item.
        channels.front()->remove();
        EXPECT_EQ(setupItem().childCount(TID_OUTPUT), 0) << (circle ? "circle" : "line");
        EXPECT_EQ(history().back(), "Remove channel C0");
        // One undo has to bring back all 300 outputs, which shows that the whole walk was recorded
        // as a single step.
        m_history.undo();
        EXPECT_EQ(setupItem().childCount(TID_OUTPUT), 300) << (circle ? "circle" : "line");
    }
}

TEST_F(SetupChannelTest, LoggingDependsOnTheRootSource)
{
    struct Case
    {
        std::uint16_t idNumber;
        bool logIndex;
        bool expected;
    };
    // Identity numbers 12 and 255 can be logged and 300 cannot, unless its input stores a log
    // index.
    const Case cases[] = {{300, false, false}, {12, false, true}, {255, false, true}, {300, true, true}};
    for (const Case& c : cases) {
        // The cases share one setup and 300 occurs twice; the "L" gives "300" and "300L", so the
        // names stay distinct.
        const std::string suffix = std::to_string(c.idNumber) + (c.logIndex ? "L" : "");
        const kelm::RCPtr<SetupItem> input = analogue(("Analogue " + suffix).c_str(), c.idNumber);
        if (c.logIndex)
            edit([&] {
                // The stored value is all zeros at the size the engine gives for it: its presence
                // is enough to change the answer.
                const std::vector<std::uint8_t> zero(OB5_vidSize(VID_LOG_INDEX, 0), 0);
                input->setValue(VID_LOG_INDEX, zero.data(), zero.size());
            });
        SetupChannel& raw = bind(input);
        const kelm::RCPtr<SetupItem> item = output(("Level " + suffix).c_str());
        connect(item, 1, input);
        EXPECT_EQ(bind(item).canBeLogged(), c.expected) << c.idNumber;
        // The input itself is not loggable in any of the cases, even where the output that reads
        // it is.
        EXPECT_FALSE(raw.canBeLogged());
    }
    // Without a live root channel nothing is logged.
    const kelm::RCPtr<SetupItem> unbound = output("Unbound");
    // Number 12 was loggable above, so the refusal here comes only from the input having no
    // channel object.
    connect(unbound, 1, analogue("Loose", 12));
    EXPECT_FALSE(bind(unbound).canBeLogged());
}

TEST_F(SetupChannelTest, CanPortComesFromTheRootCanSource)
{
    const kelm::RCPtr<SetupItem> source = rawSource("Speed:Source");
    const kelm::RCPtr<SetupItem> speed = output("Speed");
    connect(speed, 1, source);
    // Not held by external equipment and no stored port: none.
    EXPECT_EQ(SetupChannel(speed, SetupChannel::Unbound).canPort(), -1);
    // The port is stored at the source, and Speed finds it through its input. Neither item has a
    // bound channel, so the search goes by items.
    setByte(source, VID_CAN_PORT, 2);
    EXPECT_EQ(SetupChannel(speed, SetupChannel::Unbound).canPort(), 2);
    EXPECT_EQ(SetupChannel(source, SetupChannel::Unbound).canPort(), 2);
    const kelm::RCPtr<SetupItem> level = output("Level");
    connect(level, 1, analogue("Analogue", 1));
    // An analogue root is no CAN source, so there is no port to report.
    EXPECT_EQ(SetupChannel(level, SetupChannel::Unbound).canPort(), -1);
}

TEST_F(SetupChannelTest, ItemFormsSetSourcesWithTheSameGuard)
{
    const kelm::RCPtr<SetupItem> oil = output("Oil");
    const kelm::RCPtr<SetupItem> pressure = output("Pressure");
    SetupChannel& text = bind(output("Gear", 5));
    edit([&] { setItemSource(*pressure, oil.get()); });
    EXPECT_EQ(inputSourceItem(*pressure), oil);
    EXPECT_EQ(thrownMessage([&] { setItemSource(*oil, pressure.get()); }), CircularText);
    // Oil had no source before the refused call and must not have gained one from it.
    EXPECT_FALSE(oil->getReference(1));
    // Only a numeric output is taken as a source channel; anything else disconnects.
    edit([&] { setItemSourceChannel(*oil, kelm::GuardedPtr<Channel>(&text)); });
    EXPECT_FALSE(oil->getReference(1));
    // Oil had nothing to lose in the call before. Pressure still reads Oil here, so this is where
    // an existing connection is really dropped.
    edit([&] { setItemSourceChannel(*pressure, kelm::GuardedPtr<Channel>(&text)); });
    EXPECT_FALSE(pressure->getReference(1));
    // Pressure was the only channel that read Oil, so the count falls to zero with it.
    EXPECT_EQ(referringChannelCount(*oil), 0);
}

TEST_F(SetupChannelTest, TimeChannelsByKindAndSettings)
{
    struct Case
    {
        const char* name;
        std::uint16_t sensorType;
        // VID_LT_TYPE and VID_BOOL; 0xFF: not stored.
        std::uint8_t lapTimeType;
        std::uint8_t flag;
        bool expected;
    };
    // For a lap time sensor a flag that is not stored counts as on, and a stored 0 turns it off.
    // Lap time type 10 is no time even with the flag set to 1.
    const Case cases[] = {
        {"My stopwatch", TID_STOPWATCH, 0xFF, 0xFF, true},
        {"My clock", TID_TIME_OF_DAY, 0xFF, 0xFF, true},
        {"My lap", TID_LAP_TIME_SSR, 0xFF, 0xFF, true},
        {"My lap off", TID_LAP_TIME_SSR, 0xFF, 0, false},
        {"My lap count", TID_LAP_TIME_SSR, 10, 1, false},
        {"My scalar", TID_SCALAR, 0xFF, 0xFF, false},
    };
    for (const Case& c : cases) {
        SetupChannel& channel = bind(output(c.name));
        edit([&] {
            // A scalar case leaves the sensor as output() made it.
            if (c.sensorType != TID_SCALAR)
                channel.setSensorType(c.sensorType);
            if (c.lapTimeType != 0xFF)
                channel.item()->insertValueT(VID_LT_TYPE, c.lapTimeType);
            if (c.flag != 0xFF)
                channel.item()->insertValueT(VID_BOOL, c.flag);
        });
        channel.refresh();
        EXPECT_EQ(channel.isTimeChannel(), c.expected) << c.name;
    }
    // A freeze answers for its source.
    SetupChannel& frozen = bind(output("Frozen"));
    edit([&] { frozen.setSensorType(TID_FREEZE); });
    // A freeze with no source has nothing to answer for, so it is not a time channel.
    EXPECT_FALSE(frozen.isTimeChannel());
    connect(frozen.item(), 1, model().findNamedItem(TID_OUTPUT, L"My clock"));
    // The connection was made without a refresh of the frozen channel, and the answer has to
    // follow all the same.
    EXPECT_TRUE(frozen.isTimeChannel());
}

// Input 1's source is found through the item and every part channel on the way; a write to a
// part channel tells the channel nothing. Whatever a channel found must give way to each
// write, undo and redo, bound or not, with events delivered or queued; and a channel bound to
// the source item later is found without a write.
TEST_F(SetupChannelTest, InputOneSourceFollowsWritesBehindTheChannelsBack)
{
    struct Case
    {
        const char* what;
        bool bound;
        bool inserting;
    };
    const Case cases[] = {
        {"bound", true, false},
        {"unbound", false, false},
        {"bound, inserting", true, true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three cases run in the same setup, so each one numbers its names to keep references
        // by name apart.
        const std::string number = std::to_string(++made);
        const kelm::RCPtr<SetupItem> item = output(("Oil " + number).c_str());
        SetupChannel& raw = bind(rawSource(("Oil " + number + ":Source").c_str()));
        SetupChannel& other = bind(output(("Other " + number).c_str()));
        // Deliberately left without a channel object until later in the case.
        const kelm::RCPtr<SetupItem> late = output(("Late " + number).c_str());
        const kelm::RCPtr<SetupItem> part(
            model().addAutoChannel(16, kelm::String::fromUtf8("Oil " + number + ":Modifier.1")).get());
        connect(item, 1, part);
        connect(part, 1, raw.item());
        // Holds the unbound channel for the rest of the case, so that oil can be a plain reference
        // whether the channel is bound or not.
        std::optional<SetupChannel> unbound;
        SetupChannel& oil = c.bound ? bind(item) : unbound.emplace(item, SetupChannel::Unbound);
        if (c.inserting)
            model().beginInsert();
        // What the channel keeps of its walk is what a new walk finds.
        const auto expectFreshRoute = [&item, &oil](const char* when) {
            const InputModifierChain::Route kept = oil.inputRoute();
            const InputModifierChain::Route walked = InputModifierChain(item, 1).route();
            EXPECT_EQ(kept.source, walked.source) << when;
            EXPECT_EQ(kept.throughModifiers, walked.throughModifiers) << when;
            EXPECT_EQ(kept.empty, walked.empty) << when;
        };
        EXPECT_EQ(oil.source(1).get(), &raw);
        // The second question may be answered from what the first one found, and must give the
        // same channel.
        EXPECT_EQ(oil.source(1).get(), &raw) << "asked again";
        expectFreshRoute("through the part channel");

        // Only the part channel is written. Oil's own item stays untouched, so an answer that
        // watched that item alone would still say Raw.
        connect(part, 1, other.item());
        EXPECT_EQ(oil.source(1).get(), &other) << "the part channel's input written";
        m_history.undo();
        EXPECT_EQ(oil.source(1).get(), &raw) << "undone";
        m_history.redo();
        EXPECT_EQ(oil.source(1).get(), &other) << "redone";

        connect(part, 1, late);
        // The route does reach an item, but source() answers with a channel and there is none for
        // it yet.
        EXPECT_FALSE(oil.source(1)) << "no channel over the item yet";
        SetupChannel& lateChannel = bind(late);
        // Binding changes no stored data. If the channel had remembered "none" until the next
        // write, it would still answer so here.
        EXPECT_EQ(oil.source(1).get(), &lateChannel) << "bound without a write";

        edit([&] { part->removeFromParent(); });
        EXPECT_FALSE(oil.source(1)) << "the part channel removed";
        expectFreshRoute("the part channel removed");
        // The flag is optional; value_or(false) makes an unset flag fail the check as well as a
        // false one.
        EXPECT_TRUE(oil.inputRoute().empty.value_or(false));
        m_history.undo();
        EXPECT_EQ(oil.source(1).get(), &lateChannel) << "the removal undone";
        expectFreshRoute("the removal undone");
        EXPECT_TRUE(oil.inputRoute().throughModifiers);
        // Closes the insert begun above before the next case starts, so the checks after the
        // refresh run outside it.
        if (c.inserting)
            model().endInsert();
        oil.refresh();
        EXPECT_EQ(oil.source(1).get(), &lateChannel) << "after a refresh";
        // Ends by comparing with the source a new chain finds, independent of anything the channel
        // has kept.
        EXPECT_EQ(oil.source(1).get(), InputModifierChain(item, 1).sourceReference().get());
    }
}
