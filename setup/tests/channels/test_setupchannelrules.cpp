// Setup channels at the edges of their rules: kind flags of every CAN source form and of the
// reserved names, part kinds, renames and the raw sources they carry along, gauge references,
// logging through chains, units modes, the editor range and the move of old references.
#include "channels/setup_channelnames.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "sensors/setup_sensoritems.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

#include <obsidia5/obsidia5.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using testsupport::thrownMessage;

namespace {

using enum ChannelFilterFlag;

// Turns the flag word into decimal text, so a failed comparison prints the two words as readable
// numbers.
std::string bits(ChannelFilterFlags value)
{
    return std::to_string(value.word());
}

} // namespace

// Adds item builders on top of the common fixture. The helpers write values through edit(), except
// rename(), which opens its own undo scope because SetupChannel::rename wants one passed in.
class SetupChannelRules : public SetupChannelTest
{
protected:
    // A value of the vid's declared size, every byte 1: only its presence matters.
    void present(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid)
    {
        // Round brackets are needed here: braces would make a list of two bytes, the size and the
        // 1.
        const std::vector<std::uint8_t> bytes(OB5_vidSize(vid, 0), 1);
        edit([&] { item->setValue(vid, bytes.data(), static_cast<std::uint32_t>(bytes.size())); });
    }

    void rename(SetupChannel& channel, const char* name)
    {
        // The scope lives until the helper returns, so whatever rename() changes besides the
        // channel, such as its raw source, falls under the same "Rename" scope.
        kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        channel.rename(kelm::String::fromUtf8(name), scope);
    }

    // Builds a new pages item numbered `page` on every call, even for a number used before, and
    // puts one named gauge below it. The gauge refers to nothing yet; tests connect its reference
    // 66 themselves.
    kelm::RCPtr<SetupItem> gaugeOnPage(std::int16_t page, const char* name)
    {
        // The pages item, its number, the gauge and the gauge's name are written within one
        // edit(), which hands back what the lambda returns.
        return edit([&] {
            const kelm::RCPtr<SetupItemImpl> pages = setupItem().appendChild(TID_SCREEN_PAGES);
            pages->insertValueT(VID_IDNUM, page);
            kelm::RCPtr<SetupItem> gauge(pages->appendChild(TID_GAUGE).get());
            gauge->setString(VID_NAME, kelm::String::fromUtf8(name));
            return gauge;
        });
    }

    // A hidden automatic modifier between an input and its source.
    kelm::RCPtr<SetupItem> modifier(const char* name)
    {
        // A stored kind 1 counts as a modifier only on an automatic channel, so the item has to
        // come from addAutoChannel(); one made by output() with the same byte fails
        // isModifierItem(), as PartKinds shows.
        const kelm::RCPtr<SetupItem> item(model().addAutoChannel(12, kelm::String::fromUtf8(name)).get());
        edit([&] {
            item->insertValueT(VID_HIDDEN, std::uint8_t{1});
            item->insertValueT(VID_RZ_MOD_TYPE, std::uint8_t{1});
        });
        return item;
    }
};

// One of the four values is enough to make a raw source a CAN source, and so is the item type
// alone. The whole flag word is compared, so an extra flag fails the test as much as a missing
// one.
TEST_F(SetupChannelRules, EveryFormOfCanSourceItem)
{
    const std::uint16_t canValues[] = {VID_CAN_OUTPUT, VID_EXT_CAN_OUTPUT, VID_PROTECTED_CANCODE,
                                       VID_PROTECTED_EXT_CAN_CODE};
    for (const std::uint16_t vid : canValues) {
        // A fresh item for each value, made without the CAN mark, so that no value can pass on the
        // strength of an earlier one.
        const kelm::RCPtr<SetupItem> source = rawSource("Signal", false);
        present(source, vid);
        EXPECT_TRUE(isCanSourceItem(*source)) << vid;
        // Predefined is gone from the expected word: a raw source without a CAN mark carries it,
        // as the plain item at the end does, and one with the mark does not.
        EXPECT_EQ(bits(kindFlagsOf(*source)), bits((Raw | CanSource))) << vid;
    }
    // No value besides the name is written here, so the item's type must be what decides.
    const kelm::RCPtr<SetupItem> canSourceType = edit([&] {
        kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_VIVUR_CAN_SOURCE).get());
        item->setString(VID_NAME, L"Bus");
        return item;
    });
    EXPECT_TRUE(isCanSourceItem(*canSourceType));
    EXPECT_EQ(bits(kindFlagsOf(*canSourceType)), bits((Raw | CanSource)));
    // Another CAN-looking value does not make a CAN source.
    const kelm::RCPtr<SetupItem> plain = rawSource("Plain", false);
    present(plain, VID_CAN_PORT);
    EXPECT_FALSE(isCanSourceItem(*plain));
    EXPECT_EQ(bits(kindFlagsOf(*plain)), bits((Raw | Predefined)));
}

// A channel is reserved when its name matches to the letter and it is predefined as well. Lower
// case or one trailing space leaves "event mgr" and "EVENT MGR " ordinary General outputs, though
// both are predefined.
TEST_F(SetupChannelRules, ReservedNamesNeedPredefinedAndMatchExactly)
{
    struct Case
    {
        const char* name;
        int kind;
        bool predefined;
        // The complete set of flags. A reserved channel gains Hidden and Reserved and loses
        // General, while an ordinary output that is not predefined keeps just Output,
        // NumericOutput and General.
        ChannelFilterFlags expected;
    };
    const Case cases[] = {
        {"MENU CONTROL", 6, true, (Output | Hidden | Predefined | Reserved | NumericOutput)},
        {"MENU CONTROL", 6, false, (Output | NumericOutput | General)},
        {"event mgr", 6, true, (Output | Predefined | NumericOutput | General)},
        {"EVENT MGR ", 6, true, (Output | Predefined | NumericOutput | General)},
        // A reserved channel takes none of the sensor kinds.
        {"EVENT MGR", 8, true, (Output | Hidden | Predefined | Reserved | NumericOutput)},
        {"MENU CONTROL", 13, true, (Output | Hidden | Predefined | Reserved | NumericOutput)},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Added under a free name first: the new setup may hold its own reserved channels.
        const kelm::RCPtr<SetupItem> item = output(("Reserved " + std::to_string(++number)).c_str(), c.kind);
        edit([&] { item->setString(VID_NAME, kelm::String::fromUtf8(c.name)); });
        if (c.predefined)
            setByte(item, VID_PREDEFINED, 1);
        EXPECT_EQ(bits(kindFlagsOf(*item)), bits(c.expected)) << c.name << " " << c.kind;
    }
    // The reserved test comes before the raw one.
    const kelm::RCPtr<SetupItem> raw = rawSource("EVENT MGR", false);
    // The expected word keeps Raw next to Hidden and Reserved, so a raw source with a reserved
    // name is marked as both.
    setByte(raw, VID_PREDEFINED, 1);
    EXPECT_EQ(bits(kindFlagsOf(*raw)), bits((Raw | Hidden | Predefined | Reserved)));
    const kelm::RCPtr<SetupItem> hiddenRaw = rawSource("Hidden raw");
    // The hidden byte alone gives Hidden but not Reserved, and leaves CanSource in place.
    setByte(hiddenRaw, VID_HIDDEN, 1);
    EXPECT_EQ(bits(kindFlagsOf(*hiddenRaw)), bits((Raw | Hidden | CanSource)));
}

// The same flag word must carry OnChange and lack General. The channels made by output() in the
// test before show General on ordinary manual channels.
TEST_F(SetupChannelRules, GeneralNeedsAManualChannel)
{
    const kelm::RCPtr<SetupItem> automaticOnChange(model().addAutoChannel(15, L"Changed").get());
    EXPECT_TRUE(kindFlagsOf(*automaticOnChange).has(OnChange));
    EXPECT_FALSE(kindFlagsOf(*automaticOnChange).has(General));
}

// The route is Speed, then the modifier, then the raw source. Flags, source lookups and the
// source's display name must all look through the modifier to the raw item behind it.
TEST_F(SetupChannelRules, ACanSourceBehindModifiersStillMarksTheOutput)
{
    const kelm::RCPtr<SetupItem> raw = rawSource("Speed_raw");
    const kelm::RCPtr<SetupItem> speed = output("Speed");
    const kelm::RCPtr<SetupItem> filter = modifier("Speed:Modifier.1");
    connect(speed, 1, filter);
    connect(filter, 1, raw);
    EXPECT_TRUE(kindFlagsOf(*speed).has(CanSource));
    EXPECT_EQ(inputSourceItem(*speed), raw);
    // source() hands out channel objects, not items, so the raw item is bound here to have one to
    // compare with. The channel that asks may itself be unbound.
    SetupChannel& rawChannel = bind(raw);
    SetupChannel channel(speed, SetupChannel::Unbound);
    EXPECT_EQ(channel.source(1).get(), &rawChannel);
    EXPECT_TRUE(channel.hasRawCanSource());
    // The suffix of "Speed_raw" is dropped and the CAN mark added, which gives "Speed - CAN". The
    // modifier's own name does not show up.
    EXPECT_EQ(channel.sourceDisplayName().toUtf8(), "Speed - CAN");
    EXPECT_TRUE(channel.hasPartChannel(*filter));
}

// Whether an item is a modifier may be answered from the kind its bound channel's reload
// read, but only while nothing was written since: writes not yet delivered to the channel,
// and their undo, are answered as the item stands.
TEST_F(SetupChannelRules, ABoundChannelsItemIsAModifierAsItStandsAfterEveryWrite)
{
    // The wanted answer follows from the two bytes: type 1 needs VID_AUTO at 1, so 1/1 is a
    // modifier and 0/1 is not, while type 2 counts without any VID_AUTO. An automatic item without
    // a type is no modifier.
    const struct
    {
        const char* what;
        int automatic; // -1: no VID_AUTO
        int type;      // -1: no VID_RZ_MOD_TYPE
        bool wantModifier;
    } cases[] = {
        {"an automatic filter", 1, 1, true},
        {"a colour map by its byte", -1, 2, true},
        {"a filter not automatic", 0, 1, false},
        {"automatic without a type", 1, -1, false},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kelm::RCPtr<SetupItem> item = output(("Part " + std::to_string(++made)).c_str());
        const SetupChannel& channel = bind(item);
        // The rest of the case means something only if the item leads back to this very channel,
        // since that is where a kept kind could come from.
        ASSERT_EQ(channelOfItem(item).get(), &channel);
        // Asked once before the writes, so that an answer kept from here would show up as wrong
        // further down.
        EXPECT_FALSE(isModifierItem(*item));
        // The events wait for the bracket's end: the channel has not heard of the writes.
        model().beginInsert();
        {
            // Both values fall under one scope, so the single undo() and redo() below take them
            // back and restore them together. The inner block closes the scope before endInsert().
            const kelm::SetupUndoScope scope(model(), kelm::String(L"make a part"));
            if (c.automatic >= 0)
                item->insertValueT(VID_AUTO, static_cast<std::uint8_t>(c.automatic));
            if (c.type >= 0)
                item->insertValueT(VID_RZ_MOD_TYPE, static_cast<std::uint8_t>(c.type));
        }
        // The bracket is still open, so the answer has to come from the item's stored values and
        // not from what the channel last read.
        EXPECT_EQ(isModifierItem(*item), c.wantModifier) << "before the events";
        model().endInsert();
        EXPECT_EQ(isModifierItem(*item), c.wantModifier) << "after the events";
        m_history.undo();
        // With both values taken back the item is a plain output again, whatever the case had made
        // of it.
        EXPECT_FALSE(isModifierItem(*item)) << "undone";
        m_history.redo();
        EXPECT_EQ(isModifierItem(*item), c.wantModifier) << "redone";
    }
}

// Tells three questions apart: the stored kind (modifierTypeOfItem), whether the item acts as a
// modifier (isModifierItem) and whether the channel is a part (partKind, isPartChannel). The
// stored item has kind 1 and is a part, yet is no modifier.
TEST_F(SetupChannelRules, PartKinds)
{
    const kelm::RCPtr<SetupItem> plain = output("Plain");
    const kelm::RCPtr<SetupItem> stored = output("Stored");
    setByte(stored, VID_RZ_MOD_TYPE, 1);
    const kelm::RCPtr<SetupItem> automatic = modifier("Auto");
    EXPECT_EQ(modifierTypeOfItem(*plain), 0);
    EXPECT_EQ(modifierTypeOfItem(*stored), 1);
    EXPECT_FALSE(isModifierItem(*stored)) << "a stored kind 1 needs VID_AUTO";
    EXPECT_TRUE(isModifierItem(*automatic));

    SetupChannel plainChannel(plain, SetupChannel::Unbound);
    EXPECT_EQ(plainChannel.partKind(), 0);
    EXPECT_FALSE(plainChannel.isPartChannel());
    // A channel that is no part is its own root, so callers get the channel itself and not null.
    EXPECT_EQ(plainChannel.owningRoot(), &plainChannel);
    SetupChannel storedChannel(stored, SetupChannel::Unbound);
    EXPECT_EQ(storedChannel.partKind(), 1);
    EXPECT_TRUE(storedChannel.isPartChannel());
    // A part channel that no output uses has no root.
    EXPECT_EQ(storedChannel.owningRoot(), nullptr);
}

// A channel reads its part kind when first asked, not at its reload: a reload's reading of
// it may stand in only while nothing was written since, whatever reached the channel or not.
TEST_F(SetupChannelRules, APartKindIsTheOneStoredWhenFirstAsked)
{
    // Made once, ahead of the loops, and then used as the sensor in both the unbound and the bound
    // round.
    const kelm::RCPtr<SetupItem> gradient = edit([&] {
        kelm::RCPtr<SetupItem> made(setupItem().appendChild(TID_COLOUR_GRADIENT).get());
        made->setString(VID_NAME, L"Heat");
        return made;
    });
    // What happens to the item between the making of the channel and the first partKind() call.
    enum class Write { None, SetKind, ClearKind, GradientSensor, SetKindUndone };
    struct Case
    {
        const char* what;
        bool stored;   // the item holds VID_RZ_MOD_TYPE 1 when the channel is made
        Write write;   // between the channel's reload and the first question
        std::uint8_t want;
    };
    // The gradient case stores no VID_RZ_MOD_TYPE at all: its kind comes from the type of the item
    // the sensor reference names. The last case ends as it began, so a channel that held on to the
    // written kind would answer 1 instead of 0.
    const Case cases[] = {
        {"plain, nothing written", false, Write::None, 0},
        {"stored, nothing written", true, Write::None, 1},
        {"a kind written", false, Write::SetKind, 1},
        {"the kind deleted", true, Write::ClearKind, 0},
        {"a colour gradient as the sensor", false, Write::GradientSensor, InputModifierChain::ColourMapLevel},
        {"a kind written and undone", false, Write::SetKindUndone, 0},
    };
    int made = 0;
    // Every case runs on both sorts of channel, so the result may not depend on whether the
    // model's events reach it.
    for (const bool bound : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bound ? ", bound" : ", unbound"));
            const kelm::RCPtr<SetupItem> item = output(("Part " + std::to_string(++made)).c_str());
            if (c.stored)
                setByte(item, VID_RZ_MOD_TYPE, 1);
            // Holds the unbound channel for the whole round, since `channel` is a reference to it.
            // emplace() runs in the unbound rounds alone; in the bound ones the optional stays
            // empty.
            std::optional<SetupChannel> unbound;
            SetupChannel& channel = bound ? bind(item) : unbound.emplace(item, SetupChannel::Unbound);
            // Nothing in this switch may ask the channel for its part kind, because the first
            // question is what the test is about.
            switch (c.write) {
            case Write::None:
                break;
            case Write::SetKind:
                setByte(item, VID_RZ_MOD_TYPE, 1);
                break;
            case Write::ClearKind:
                edit([&] { item->deleteValue(VID_RZ_MOD_TYPE); });
                break;
            case Write::GradientSensor:
                edit([&] { item->setReference(SensorReference, VID_NAME, *gradient); });
                break;
            case Write::SetKindUndone:
                setByte(item, VID_RZ_MOD_TYPE, 1);
                // Takes back the one setByte() step, so the item is left without a stored kind.
                m_history.undo();
                break;
            }
            // The item is checked before the channel, so a failure here points at the case itself
            // and not at what the channel kept.
            EXPECT_EQ(modifierTypeOfItem(*item), c.want) << "the case as stored";
            EXPECT_EQ(channel.partKind(), c.want);
            EXPECT_EQ(channel.isPartChannel(), c.want != 0);
        }
    }
}

// A raw source follows the rename when its base name equals the output's, even if other outputs
// use it. Renaming Oil to Fuel turns "Oil_raw - CAN" into "Fuel:Source", while "Bus 7" stays
// because its name differs and a gauge also refers to it.
TEST_F(SetupChannelRules, RenameCarriesAlongOnlyARawSourceOfItsOwn)
{
    struct Case
    {
        const char* what;
        const char* sourceName;
        // False makes a source that kindFlagsOf() reports as Predefined. Such a source keeps its
        // name although "Oil:Source" has the base name "Oil".
        bool can;
        int otherOutputs;   // more outputs fed by the source, named "Other n"
        bool gauge;         // a gauge refers to the source too
        const char* expected;
    };
    const Case cases[] = {
        {"equal base names", "Oil_raw - CAN", true, 1, false, "Fuel:Source"},
        {"a gauge is a second reference", "Bus 7", true, 0, true, "Bus 7"},
        {"a plain raw source is predefined", "Oil:Source", false, 0, false, "Oil:Source"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty table of names, as "Oil" and the source names would
        // otherwise meet those of the case before.
        useSetup(newSetupModel(DisplayType));
        const kelm::RCPtr<SetupItem> source = rawSource(c.sourceName, c.can);
        bind(source);
        SetupChannel& oil = bind(output("Oil"));
        connect(oil.item(), 1, source);
        for (int i = 0; i < c.otherOutputs; ++i)
            connect(output(("Other " + std::to_string(i)).c_str()), 1, source);
        if (c.gauge)
            connect(gaugeOnPage(1, "Gauge"), 66, source);
        // The connections were made after oil was bound, so it has to read itself again before
        // rename() looks for its source.
        oil.markDirty();
        oil.refresh();
        rename(oil, "Fuel");
        EXPECT_EQ(nameOf(oil.item()), "Fuel") << c.what;
        EXPECT_EQ(nameOf(source), c.expected) << c.what;
    }
}

TEST_F(SetupChannelRules, SwapNameExchangesTheStoredNamesInOneStep)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& fuel = bind(output("Fuel"));
    // Empties the history so that the entries counted below belong to the swap alone.
    m_history.clearUndo();
    oil.swapName(fuel);
    // Both objects give the new names without a refresh in between; the items are checked next, to
    // show the names were also stored.
    EXPECT_EQ(oil.name().toUtf8(), "Fuel");
    EXPECT_EQ(fuel.name().toUtf8(), "Oil");
    EXPECT_EQ(nameOf(oil.item()), "Fuel");
    EXPECT_EQ(nameOf(fuel.item()), "Oil");
    EXPECT_EQ(history().back(), "Swap channel name");
    // A single step after clearUndo() leaves two entries, as it does when a channel is removed. A
    // swap made as two renames would leave more.
    EXPECT_EQ(history().size(), 2u);
    // Reloading keeps what was swapped.
    oil.markDirty();
    oil.refresh();
    EXPECT_EQ(oil.name().toUtf8(), "Fuel");
}

// The display name is kept between asks: whatever renamed the channel (a rename, a swap, undo
// or redo reloading the stored name) and whatever its kind, it is the display name of the name
// and kind the channel bears now.
TEST_F(SetupChannelRules, TheDisplayNameIsTheOneOfTheNameAndKindBorneNow)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& source = bind(rawSource("Bus_raw - CAN"));
    // The display name depends on name and kind together. With equal kinds, a swap could not show
    // a display name still worked out from the other channel's kind.
    ASSERT_NE(oil.kindFlags().word(), source.kindFlags().word());
    // Works out the expected text from the name and flags the channel reports at that moment. The
    // check therefore holds even where rename() ends up with another name than the one asked for.
    const auto expectCurrent = [&](const std::string& step) {
        for (SetupChannel* channel : {&oil, &source}) {
            EXPECT_EQ(channel->displayName(), channelDisplayName(channel->name(), channel->kindFlags()))
                << step << ": " << channel->name().toUtf8();
        }
    };
    expectCurrent("bound");
    // Names one after the other of one length, told apart by their letters only.
    for (const char* name : {"Oil:Sensor", "Gas:Sensor", "Gas:Source", "Gas_raw - CAN", "Oil_raw - CAN"}) {
        rename(oil, name);
        expectCurrent(std::string("rename to ") + name);
        rename(source, name);
        expectCurrent(std::string("source renamed to ") + name);
    }
    // The list comes back to "Oil" at the end, so a name borne before returns after others of
    // different form and length.
    const char* const names[] = {"Oil:Sensor", "Oil", "Oil_raw - CAN", "Oil_raw", "Oil:Value_string", "Oil:Sensor2", "Oil"};
    for (const char* name : names) {
        rename(oil, name);
        expectCurrent(std::string("rename to ") + name);
        oil.swapName(source);
        expectCurrent(std::string("swap after ") + name);
        m_history.undo();
        // Both channels are reloaded after undo and redo, because the swap had changed the stored
        // name of each.
        oil.markDirty();
        oil.refresh();
        source.markDirty();
        source.refresh();
        expectCurrent(std::string("undo of the swap after ") + name);
        // The round ends with the swap in force, so the next rename starts from the names the
        // channels exchanged.
        m_history.redo();
        oil.markDirty();
        oil.refresh();
        source.markDirty();
        source.refresh();
        expectCurrent(std::string("redo of the swap after ") + name);
    }
}

// Three kinds of reference point at Oil: reference 66 on a gauge and on an item below it, a cross
// reference below the gauge, and input 1 of another channel. Only the first kind may move to
// Water.
TEST_F(SetupChannelRules, GaugeReferencesMoveButNotChannelInputsOrCrossReferences)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& water = bind(output("Water"));
    const kelm::RCPtr<SetupItem> gauge = gaugeOnPage(1, "Dial");
    connect(gauge, 66, oil.item());
    // A child of the gauge with its own reference 66 shows that the move goes down into the
    // gauge's children and does not stop at the gauge.
    const kelm::RCPtr<SetupItem> group =
        edit([&] { return kelm::RCPtr<SetupItem>(static_cast<SetupItemImpl&>(*gauge).appendChild(TID_GROUP).get()); });
    connect(group, 66, oil.item());
    // A cross reference held below a gauge is no gauge copy of the name.
    edit([&] { static_cast<SetupItemImpl&>(*group).setXrefReference(100, *oil.item()); });
    SetupChannel& pressure = bind(output("Pressure"));
    // An input of a channel is a use of Oil's value, so it must still point to Oil after the move.
    connect(pressure.item(), 1, oil.item());

    edit([&] { oil.renameGaugeReferences(water); });
    EXPECT_EQ(gauge->getReference(66), water.item());
    EXPECT_EQ(group->getReference(66), water.item());
    EXPECT_EQ(static_cast<SetupItemImpl&>(*group).childReference(100), oil.item());
    EXPECT_EQ(pressure.item()->getReference(1), oil.item());
    // The gauge is called "Dial", not "Oil"; moving its reference leaves that name alone.
    EXPECT_EQ(nameOf(gauge), "Dial");
}

// Whether an output can be logged is decided by the input at the root of its chain. Without a log
// index the id number may go up to 255, so 255 passes and 256 fails; with one, even 300 passes.
TEST_F(SetupChannelRules, LoggingFollowsTheRootThroughModifiers)
{
    struct Case
    {
        std::uint16_t idNumber;
        // The input holds VID_LOG_INDEX. Only its presence is meant to count, so present() fills
        // it with arbitrary bytes.
        bool logIndex;
        bool throughModifier;
        bool loggable;
    };
    const Case cases[] = {
        {12, false, false, true},  {300, false, false, false}, {255, false, true, true},
        {256, false, true, false}, {300, true, false, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string name = "Input " + std::to_string(++number);
        const kelm::RCPtr<SetupItem> input = analogue(name.c_str(), c.idNumber);
        if (c.logIndex)
            present(input, VID_LOG_INDEX);
        bind(input);
        SetupChannel& channel = bind(output(("Output " + std::to_string(number)).c_str()));
        // With the modifier in between, the output's direct source is no input at all, so the
        // answer proves that the walk went on to the root.
        if (c.throughModifier) {
            const kelm::RCPtr<SetupItem> filter = modifier(("Filter " + std::to_string(number)).c_str());
            connect(channel.item(), 1, filter);
            connect(filter, 1, input);
        } else {
            connect(channel.item(), 1, input);
        }
        // The question goes to the output; the raw input itself would answer no even with id
        // number 12, as the check after the loop shows.
        EXPECT_EQ(channel.canBeLogged(), c.loggable) << c.idNumber << " " << c.logIndex << " " << c.throughModifier;
    }
    // A raw channel is never logged; an output without a source is its own root.
    SetupChannel& raw = bind(analogue("Raw input", 12));
    EXPECT_FALSE(raw.canBeLogged());
    SetupChannel& alone = bind(output("Alone"));
    EXPECT_TRUE(alone.canBeLogged());
}

// For kind 6 the override byte wins: override 1 gives mode 1 even with passthrough 1, passthrough
// alone gives 3, and neither gives 2. Kinds 5 and 13 have mode 0 whatever the bytes say.
TEST_F(SetupChannelRules, UnitsModes)
{
    struct Case
    {
        int kind;
        // Minus 1 means that the byte is not written, which must read the same as a stored 0: both
        // end in mode 2 for kind 6.
        int overrideByte;
        int passthroughByte;
        int mode;
    };
    const Case cases[] = {
        {6, -1, -1, 2}, {6, 1, -1, 1}, {6, 0, 1, 3}, {6, 1, 1, 1}, {6, 0, 0, 2},
        {5, 1, -1, 0},  {5, 0, 1, 0},  {13, 1, 1, 0},
    };
    int number = 0;
    for (const Case& c : cases) {
        const kelm::RCPtr<SetupItem> item = output(("Units " + std::to_string(++number)).c_str(), c.kind);
        if (c.overrideByte >= 0)
            setByte(item, VID_IS_UNITS_OVERRIDE, static_cast<std::uint8_t>(c.overrideByte));
        if (c.passthroughByte >= 0)
            setByte(item, VID_UNITS_PASSTHROUGH, static_cast<std::uint8_t>(c.passthroughByte));
        EXPECT_EQ(SetupChannel(item, SetupChannel::Unbound).unitsMode(), c.mode) << c.kind << " " << number;
    }

    SetupChannel& numeric = bind(output("Numeric"));
    edit([&] { numeric.setUnitsMode(3); });
    // The fallback 9 tells a stored 0 from a value that is missing, so setUnitsMode() has to write
    // both bytes and not just the one it sets.
    EXPECT_EQ(numeric.item()->getValueOr<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 9), 0);
    EXPECT_EQ(numeric.item()->getValueOr<std::uint8_t>(VID_UNITS_PASSTHROUGH, 9), 1);
    numeric.refresh();
    EXPECT_EQ(numeric.unitsMode(), 3);
    edit([&] { numeric.setUnitsMode(1); });
    EXPECT_EQ(numeric.item()->getValueOr<std::uint8_t>(VID_IS_UNITS_OVERRIDE, 9), 1);
    // Mode 3 had left the passthrough byte at 1; going to mode 1 must put it back to 0.
    EXPECT_EQ(numeric.item()->getValueOr<std::uint8_t>(VID_UNITS_PASSTHROUGH, 9), 0);
}

// Each end is looked up by itself, the editor's value before the plain one, and the pair is then
// put in order. With maximum 2 and editor minimum 7 the pair 7 and 2 comes out as 2 to 7.
TEST_F(SetupChannelRules, EditorRange)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint16_t, double>> values;
        Channel::EditorRange expected;
    };
    // In these cases a missing maximum reads as 10 and a missing minimum as 0. Maximum -3 alone
    // therefore gives 0 and -3, returned as -3 to 0.
    const Case cases[] = {
        {"minimum only", {{VID_MIN, 5.0}}, {5.0, 10.0}},
        {"maximum only, below 0", {{VID_MAX, -3.0}}, {-3.0, 0.0}},
        {"editor values override", {{VID_MIN, 1.0}, {VID_MAX, 2.0}, {VID_EDITOR_MIN, 50.0}, {VID_EDITOR_MAX, 20.0}},
         {20.0, 50.0}},
        {"one editor value", {{VID_MIN, 1.0}, {VID_MAX, 2.0}, {VID_EDITOR_MIN, 7.0}}, {2.0, 7.0}},
    };
    int number = 0;
    for (const Case& c : cases) {
        const kelm::RCPtr<SetupItem> item = output(("Range " + std::to_string(++number)).c_str());
        edit([&] {
            for (const auto& [vid, value] : c.values)
                item->insertValueT(vid, value);
        });
        EXPECT_EQ(SetupChannel(item, SetupChannel::Unbound).editorRange(), c.expected) << c.what;
    }

    SetupChannel& oil = bind(output("Oil"));
    m_history.clearUndo();
    // The ends are stored as given, 9 as minimum and 3 as maximum. Putting them in order is left
    // to editorRange(), which answers 3 to 9.
    oil.setEditorRange({9.0, 3.0});
    EXPECT_EQ(oil.item()->getValueOr<double>(VID_EDITOR_MIN, 0.0), 9.0);
    EXPECT_EQ(oil.item()->getValueOr<double>(VID_EDITOR_MAX, 0.0), 3.0);
    EXPECT_EQ(oil.editorRange(), (Channel::EditorRange{3.0, 9.0}));
    EXPECT_EQ(history().back(), "Change editor range on channel 'Oil'");

}

// Plain references 98, 99 and 100 become cross references when a channel is made for the item.
// They leave the item even if the target was deleted; the cross reference then names nothing.
TEST_F(SetupChannelRules, OldReferencesMoveEvenWhenTheirTargetIsGone)
{
    const kelm::RCPtr<SetupItem> main = output("Speed");
    const kelm::RCPtr<SetupItem> raw = output("Speed_raw");
    const kelm::RCPtr<SetupItem> gone = output("Gone");
    const kelm::RCPtr<SetupItem> other = output("Other");
    connect(main, 98, raw);
    connect(main, 99, gone);
    connect(main, 100, other);
    // Deleted after the connection was made, so reference 99 on the main item is left naming an
    // item that is no longer in the setup.
    edit([&] { gone->removeFromParent(); });
    // Makes sure that there are steps to undo, since otherwise the position of 0 checked at the
    // end would prove nothing.
    ASSERT_GT(model().undoPosition(), 0);

    // The constructor does the move; an unbound channel is enough for it.
    SetupChannel channel(main, SetupChannel::Unbound);
    SetupItemImpl& mainItem = static_cast<SetupItemImpl&>(*main);
    EXPECT_FALSE(mainItem.hasAttribute(98));
    EXPECT_FALSE(mainItem.hasAttribute(99));
    EXPECT_FALSE(mainItem.hasAttribute(100));
    EXPECT_EQ(channel.xrefReference(98), raw);
    EXPECT_FALSE(channel.xrefReference(99));
    EXPECT_EQ(channel.xrefReference(100), other);
    // The item has a plain reference 100 of its own: the raw item is not pointed back.
    EXPECT_FALSE(static_cast<SetupItemImpl&>(*raw).childReference(100));
    // The move puts the undo position back to 0, so the edits made before it can no longer be
    // undone.
    EXPECT_EQ(model().undoPosition(), 0);
}

// Where the engine resolves a reference through a record whose id is exactly 2 bytes, the
// move of old references reads any id of 2 bytes or more: an id of the wrong size is moved off
// the item but names nothing, and a raw member's record far down the list still counts.
TEST_F(SetupChannelRules, OldRawMemberReferencesMoveWhateverTheirIdsSizeAndPlace)
{
    enum class Target { Raw, Other };
    struct Record
    {
        std::uint16_t rid;
        bool wide;   // the id stored in 4 bytes, as a damaged file may
        Target target;
    };
    struct Case
    {
        const char* what;
        // Sixteen fillers take ids 2 to 17, which keeps them clear of 98 to 100 and leaves input 1
        // free.
        int fillers;   // input records (ids 2, 3, ...) before the records below
        std::vector<Record> records;
        bool wantPointedBack;   // the raw item's cross reference 100 names the main item
        bool wantRawXref;       // the main item's cross reference 98 names the raw item
        bool wantOtherXref99;
    };
    // The fourth case has two records with id 98. The wide one names Other and is passed over, the
    // 2-byte one names Raw and wins, and both leave the item. In the third case the wide one
    // stands alone, so no cross reference results.
    const Case cases[] = {
        {"a raw member", 0, {{98, false, Target::Raw}}, true, true, false},
        {"a raw member behind 16 other records", 16, {{98, false, Target::Raw}}, true, true, false},
        {"a raw member id of 4 bytes", 0, {{98, true, Target::Raw}}, false, false, false},
        {"a 4-byte id before a 2-byte one", 0, {{98, true, Target::Other}, {98, false, Target::Raw}}, true, true, false},
        {"no raw member", 0, {{99, false, Target::Other}}, false, false, true},
        {"no raw member behind 16 other records", 16, {{99, false, Target::Other}}, false, false, true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string number = std::to_string(++made);
        const kelm::RCPtr<SetupItem> main = output(("Speed " + number).c_str());
        const kelm::RCPtr<SetupItem> raw = output(("Speed " + number + "_raw").c_str());
        const kelm::RCPtr<SetupItem> other = output(("Other " + number).c_str());
        auto& mainItem = static_cast<SetupItemImpl&>(*main);
        for (int k = 0; k < c.fillers; ++k)
            connect(main, static_cast<std::uint16_t>(2 + k), other);
        // The records are put together by hand because connect() has no say in how wide the id is
        // stored.
        edit([&] {
            for (const Record& r : c.records) {
                const kelm::RCPtr<SetupItemImpl> record = mainItem.appendChild(TID_REFERENCE);
                if (r.wide) {
                    // A variable of 4 bytes, so that both the address and sizeof below describe
                    // the wide form of the same id.
                    const std::uint32_t wide = r.rid;
                    ASSERT_TRUE(record->setValue(VID_RID, &wide, sizeof wide));
                } else {
                    record->insertValueT(VID_RID, r.rid);
                }
                const kelm::RCPtr<SetupItem>& target = r.target == Target::Raw ? raw : other;
                // A reference record names its target by type and name, so both are copied from
                // the target item.
                record->insertValueT(VID_REF, target->typeId());
                record->setString(VID_NAME, target->getString(VID_NAME));
            }
        });
        // Counted before the channel exists, because its constructor already moves the old
        // records. The count takes in the fillers and whatever other references output() gave the
        // item.
        const std::int32_t before = mainItem.childCount(TID_REFERENCE);

        const SetupChannel channel(main, SetupChannel::Unbound);
        EXPECT_EQ(mainItem.childCount(TID_REFERENCE), before - static_cast<std::int32_t>(c.records.size()))
            << "every old record moved off the item, the others kept";
        // Comparing the equality with a flag lets one line check both outcomes. Unlike in the test
        // before, the main item has no plain reference 100, so the raw item is pointed back when
        // its record counts.
        EXPECT_EQ(static_cast<SetupItemImpl&>(*raw).childReference(100) == main, c.wantPointedBack);
        EXPECT_EQ(channel.xrefReference(98) == raw, c.wantRawXref);
        EXPECT_EQ(channel.xrefReference(99) == other, c.wantOtherXref99);
        for (int k = 0; k < c.fillers; ++k)
            EXPECT_EQ(main->getReference(static_cast<std::uint16_t>(2 + k)), other) << "input " << 2 + k;
    }
}

TEST_F(SetupChannelRules, OnlyTheSourceWithOneReferrerLeft)
{
    // The raw source goes with its last channel even when a gauge shows it: only channels count.
    const kelm::RCPtr<SetupItem> raw = rawSource("Speed_raw");
    SetupChannel& rawChannel = bind(raw);
    SetupChannel& speed = bind(output("Speed"));
    connect(speed.item(), 1, raw);
    connect(gaugeOnPage(1, "Speed_raw"), 66, raw);
    // The connections came after the binding. Both sides, the output and then the raw channel's
    // links, are brought up to date before remove() runs.
    speed.markDirty();
    speed.refresh();
    rawChannel.refreshLinks();
    m_history.clearUndo();
    speed.remove();
    EXPECT_FALSE(speed.item()->isAttached());
    EXPECT_FALSE(raw->isAttached());
    EXPECT_EQ(history().back(), "Remove channel Speed");
    // Output and raw source go in one step, so a single undo entry covers both removals.
    EXPECT_EQ(history().size(), 2u);
}

// Each refused call must throw before it touches the model. The revision is taken once, after both
// channels are prepared, and must be the same after all three refusals.
TEST_F(SetupChannelRules, SensorRefusalsWriteNothing)
{
    SetupChannel& bare = bind(output("Bare"));
    edit([&] { bare.item()->removeReference(SensorReference); });
    bare.refresh();
    ASSERT_FALSE(bare.sensorItem());
    SetupChannel& library = bind(output("Library"));
    edit([&] { library.setSensorType(TID_SENSOR_LIBRARY); });
    library.refresh();
    ASSERT_TRUE(library.isFromLibrary());
    // A library sensor counts as shared and not as the channel's own, although no second channel
    // uses it here.
    EXPECT_TRUE(library.isSensorShared());
    EXPECT_FALSE(library.hasOwnSensor());

    const std::int64_t revision = model().revision();
    const kelm::units::UnitID celsius(L"temperature:C");
    EXPECT_EQ(thrownMessage([&] { bare.setInputUnits(celsius); }), kelm::String(L"Channel does not have a sensor"));
    EXPECT_EQ(thrownMessage([&] { library.setUnits(celsius); }),
              kelm::String(L"Can't set sensor units on channel with library sensor"));
    EXPECT_EQ(thrownMessage([&] { library.setInputUnits(celsius); }),
              kelm::String(L"Can't set input units on channel with library sensor"));
    EXPECT_EQ(model().revision(), revision);
}

// A channel keeps hold of the sensor of each type it has used, and that hold does not count as
// sharing. Going from scalar to function and back returns the first scalar and makes no new one.
TEST_F(SetupChannelRules, ATemplateReferenceDoesNotShareTheSensor)
{
    SetupChannel& oil = bind(output("Oil"));
    const kelm::RCPtr<SetupItem> scalar = oil.sensorItem();
    ASSERT_TRUE(oil.isScalarSensor());
    edit([&] { oil.setSensorType(TID_FUNCTION); });
    oil.refresh();
    EXPECT_TRUE(oil.hasOwnSensor());
    EXPECT_EQ(oil.setSensorType(TID_SCALAR), scalar);
    oil.refresh();
    // Both sensors are now held by the channel and its templates alone.
    EXPECT_FALSE(oil.isSensorShared());
    EXPECT_TRUE(oil.hasOwnSensor());
    // The sensor is not shared, so ownSensorItem() returns the item itself and makes no copy.
    EXPECT_EQ(oil.ownSensorItem(), scalar);

    // A second channel's reference does share it, and ownSensorItem makes a private copy.
    SetupChannel& fuel = bind(output("Fuel"));
    fuel.setSharedSensor(kelm::GuardedPtr<Channel>(&oil));
    fuel.refresh();
    EXPECT_EQ(fuel.sensorItem(), scalar);
    EXPECT_TRUE(fuel.isSensorShared());
    EXPECT_EQ(history().back(), "Set shared sensor on channel Fuel");
    // Because the sensor is shared, the call changes the setup: it makes a copy, points Fuel at it
    // and records the step "Unshare sensor".
    const kelm::RCPtr<SetupItem> copy = fuel.ownSensorItem();
    EXPECT_NE(copy, scalar);
    EXPECT_EQ(fuel.sensorItem(), copy);
    EXPECT_EQ(history().back(), "Unshare sensor");
    oil.refresh();
    // Oil keeps the original item, and with Fuel on its own copy it is the one channel left on it.
    EXPECT_EQ(oil.sensorItem(), scalar);
    EXPECT_FALSE(oil.isSensorShared());
}

TEST_F(SetupChannelRules, PasteKeepsTheRawNameAndUuidBytes)
{
    SetupChannel& target = bind(output("Target"));
    SetupChannel& donor = bind(output("Donor"));
    // An array and not a pointer, so that sizeof counts the 32 characters and the closing zero, 33
    // bytes in all.
    const char uuid[] = "0123456789ABCDEF0123456789ABCDEF";
    edit([&] {
        donor.sensorItem()->setValue(VID_UUID_STR, uuid, sizeof(uuid));
        donor.sensorItem()->insertValueT(VID_MULTIPLIER, 3.0);
    });
    const kelm::RCPtr<SetupItem> sensor = target.sensorItem();
    // The name is read as raw bytes and not as a string, so a change in its stored length or
    // ending would also be noticed.
    std::vector<std::uint8_t> nameBefore(sensor->valueSize(VID_NAME, 0));
    sensor->getValue(VID_NAME, nameBefore.data(), static_cast<std::uint32_t>(nameBefore.size()));
    target.pasteSensor(donor.sensorItem()->storageItem());
    target.refresh();
    // Pasting writes into the sensor the target already has; it does not put a new item in its
    // place. The checks below read that same item.
    ASSERT_EQ(target.sensorItem(), sensor);
    std::vector<std::uint8_t> nameAfter(sensor->valueSize(VID_NAME, 0));
    sensor->getValue(VID_NAME, nameAfter.data(), static_cast<std::uint32_t>(nameAfter.size()));
    EXPECT_EQ(nameAfter, nameBefore);
    // The target had no UUID: the pasted one is not kept.
    EXPECT_FALSE(sensor->hasValue(VID_UUID_STR));
    // The donor's multiplier has arrived, which shows that the paste took effect and did not just
    // leave everything alone.
    EXPECT_EQ(sensor->getValueOr<double>(VID_MULTIPLIER, 0.0), 3.0);
}

// Sharing across types switches Oil from its scalar to Fuel's function sensor, after which both
// channels report a shared sensor.
TEST_F(SetupChannelRules, SharingASensorOfAnotherTypeDropsTheOwnOne)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& fuel = bind(output("Fuel"));
    edit([&] { fuel.setSensorType(TID_FUNCTION); });
    fuel.refresh();
    const kelm::RCPtr<SetupItem> function = fuel.sensorItem();
    const kelm::RCPtr<SetupItem> ownScalar = oil.sensorItem();
    oil.setSharedSensor(kelm::GuardedPtr<Channel>(&fuel));
    oil.refresh();
    EXPECT_EQ(oil.sensorItem(), function);
    EXPECT_TRUE(oil.isFunctionSensor());
    EXPECT_TRUE(oil.isSensorShared());
    EXPECT_TRUE(fuel.isSensorShared());
    // The scalar stays remembered for a return to the type.
    EXPECT_TRUE(ownScalar->isAttached());
    // The scalar Oil had before the sharing comes back as the same item.
    EXPECT_EQ(oil.setSensorType(TID_SCALAR), ownScalar);
    // A dead channel shares nothing.
    const std::int64_t revision = model().revision();
    // A null channel must be turned away before anything is written, so the revision stays the
    // same.
    oil.setSharedSensor(nullptr);
    EXPECT_EQ(model().revision(), revision);
}

TEST_F(SetupChannelRules, ItemFormsFollowTheChainPastModifiers)
{
    const kelm::RCPtr<SetupItem> raw = rawSource("Speed_raw");
    const kelm::RCPtr<SetupItem> speed = output("Speed");
    const kelm::RCPtr<SetupItem> filter = modifier("Speed:Modifier.1");
    connect(speed, 1, filter);
    connect(filter, 1, raw);
    EXPECT_EQ(referringChannelCount(*raw), 1) << "the modifier is the one output that refers to it";
    EXPECT_EQ(rootSourceItem(*speed), raw);
    // Feeding the raw source's consumer back into the chain closes a circle.
    const kelm::RCPtr<SetupItem> gear = output("Gear");
    connect(gear, 1, speed);
    // Gear already takes its value from Speed, so giving Speed the source Gear would close the
    // circle Speed, Gear, Speed. The exception passes out through edit() and the old source stays.
    EXPECT_EQ(thrownMessage([&] { edit([&] { setItemSource(*speed, gear.get()); }); }),
              kelm::String(L"Can't set a source channel that would cause a circular reference"));
    EXPECT_EQ(inputSourceItem(*speed), raw);
    m_history.clearUndo();
    removeChannelItem(*gear);
    EXPECT_FALSE(gear->isAttached());
    // Gear was the one channel fed by Speed, and Speed still stays. A raw source in that place
    // would go along, as OnlyTheSourceWithOneReferrerLeft shows.
    EXPECT_TRUE(speed->isAttached());
    EXPECT_EQ(history().back(), "Remove channel Gear");
}

// The conversion goes into the channel's own scalar, never into one another channel shares.
TEST_F(SetupChannelRules, ScalingForUnitsLeavesASharingChannelItsScaling)
{
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& fuel = bind(output("Fuel"));
    fuel.setSharedSensor(kelm::GuardedPtr<Channel>(&oil));
    fuel.refresh();
    // Both channels must hold the very same scalar here, or the test would pass without any
    // sharing.
    ASSERT_EQ(fuel.sensorItem(), oil.sensorItem());
    const double oilMultiplier = channelMultiplier(oil.sensorItem());
    edit([&] { EXPECT_TRUE(fuel.setScalingForUnits(kelm::units::UnitID(L"temperature:C"),
                                                   kelm::units::UnitID(L"temperature:F"))); });
    // Fuel has moved to a scalar of its own, so both channels are reloaded before their sensors
    // are compared.
    oil.refresh();
    fuel.refresh();
    EXPECT_EQ(channelMultiplier(oil.sensorItem()), oilMultiplier);
    // One degree Celsius spans 1.8 degrees Fahrenheit, so the conversion has to change the
    // multiplier of Fuel's copy.
    EXPECT_NE(channelMultiplier(fuel.sensorItem()), oilMultiplier);
}

// The setup's instance of a calculated type is no channel's own sensor, even when one channel
// alone uses it: rename must not rename it, nor remove delete it.
TEST_F(SetupChannelRules, TheSetupsCalculatedInstanceIsNoOwnSensor)
{
    // The type found by the search below; 0 means none. The name hides the helper present() within
    // this test.
    std::uint16_t present = 0;
    for (const std::uint16_t type : {TID_FUEL, TID_TOGGLE_SSR, TID_PDU_CONTROL, TID_AUDIO_CONTROL, TID_ETA_SSR}) {
        // Takes a type whose instance exists and has no dependents, so that Oil becomes its single
        // user. The loop does not stop at a match, so the last fitting type in the list is taken.
        if (setupItem().childCount(type) > 0 && setupItem().childAt(type, 0)->collectDependents().empty())
            present = type;
    }
    ASSERT_NE(present, 0) << "no unused calculated instance in the new setup";
    const kelm::RCPtr<SetupItem> instance = setupItem().childAt(present, 0);
    const std::string instanceName = nameOf(instance);
    SetupChannel& oil = bind(output("Oil"));
    edit([&] { oil.setSensorType(present); });
    oil.refresh();
    // Choosing a calculated type hooks the channel up to the instance already in the setup and
    // makes no new sensor.
    ASSERT_EQ(oil.sensorItem(), instance);
    EXPECT_FALSE(oil.hasOwnSensor());
    rename(oil, "Fuel");
    EXPECT_EQ(nameOf(instance), instanceName);
    oil.remove();
    EXPECT_TRUE(instance->isAttached());
}

// Setting a source replaces what stands at the end of the modifiers. Speed goes on referring to
// its filter, and it is the filter's input 1 that changes from First to Second.
TEST_F(SetupChannelRules, ANewSourceGoesBehindTheModifiers)
{
    SetupChannel& first = bind(rawSource("First_raw"));
    SetupChannel& second = bind(rawSource("Second_raw"));
    SetupChannel& speed = bind(output("Speed"));
    const kelm::RCPtr<SetupItem> filter = modifier("Speed:Modifier.1");
    connect(speed.item(), 1, filter);
    connect(filter, 1, first.item());
    // Only the second source is given a port, so the 2 read from Speed at the end must come from
    // the new source behind the filter.
    setByte(second.item(), VID_CAN_PORT, 2);
    EXPECT_EQ(speed.source(1).get(), &first);

    edit([&] { speed.setSource(1, kelm::GuardedPtr<Channel>(&second)); });
    EXPECT_EQ(speed.item()->getReference(1), filter);
    EXPECT_EQ(filter->getReference(1), second.item());
    EXPECT_EQ(speed.source(1).get(), &second);
    EXPECT_EQ(speed.canPort(), 2);
    // Inputs outside 1 to 64 are none.
    const std::int64_t revision = model().revision();
    // 0 and 65 lie just outside the range at either end; both calls return without a write.
    speed.setSource(0, kelm::GuardedPtr<Channel>(&first));
    speed.setSource(65, kelm::GuardedPtr<Channel>(&first));
    EXPECT_EQ(model().revision(), revision);
    EXPECT_FALSE(speed.source(65));
}

// Routes longer than a few items and circles closing anywhere along them: the walk to the root
// either ends at the item without a source or answers nothing for a circle, never loops.
TEST_F(SetupChannelRules, RootSourceItemOfLongRoutesAndCircles)
{
    struct Case {
        int length;
        int closesAt; // the index the last item feeds back to; -1: the route ends there
    };
    // Lengths 15, 16 and 17 run next to much shorter and longer routes. Where closesAt is the last
    // index, as in 16/15, the last item feeds itself; 1/0 is a lone item that does so.
    const Case cases[] = {{1, -1}, {15, -1}, {16, -1}, {17, -1}, {40, -1}, {1, 0},   {2, 0},
                          {16, 0}, {16, 15}, {17, 0},  {17, 16}, {40, 0},  {40, 20}, {40, 39}};
    // Counts on across the cases, as all routes are built in one setup and the items of earlier
    // ones stay there.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " closing at " + std::to_string(c.closesAt));
        std::vector<kelm::RCPtr<SetupItem>> route;
        for (int i = 0; i < c.length; ++i)
            route.push_back(output(("Route" + std::to_string(made++)).c_str()));
        // Each item takes the next as its source, so the root is the last item. A route of one
        // item gets no connection here.
        for (int i = 0; i + 1 < c.length; ++i)
            connect(route[static_cast<std::size_t>(i)], 1, route[static_cast<std::size_t>(i + 1)]);
        if (c.closesAt >= 0)
            connect(route.back(), 1, route[static_cast<std::size_t>(c.closesAt)]);
        // Starts from the first, middle and last item. With 40 items closing at 20, the walk from
        // 0 enters the circle from outside, while those from 20 and 39 begin on it.
        for (const std::size_t start : {std::size_t{0}, route.size() / 2, route.size() - 1}) {
            SCOPED_TRACE("from " + std::to_string(start));
            const kelm::RCPtr<SetupItem> root = rootSourceItem(*route[start]);
            if (c.closesAt < 0)
                EXPECT_EQ(root, route.back());
            else
                EXPECT_EQ(root, nullptr);
        }
    }
}
