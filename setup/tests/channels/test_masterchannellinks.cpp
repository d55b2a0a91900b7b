// The master list follows only what changed at each revision: its links (owner, referrers,
// input links), the referrers one walk collects for a full relink, and its name index must
// equal what a full recompute, each channel's own search and a scan of the rows give after
// any sequence of adds, sources set and cleared, renames (also to a name another channel
// bears), filter chains, removals, undo and redo.
#include "channels/setup_channelreferrers.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "channels/test_channelpicture.h"
#include "model/setup_setupfactory.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_randomuserchannel.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Links
{
    const UnifiedChannel* owner = nullptr;
    std::vector<const SetupChannel*> referrers;
    std::size_t inputs = 0;
    bool operator==(const Links&) const = default;
};

std::string describe(const Links& links)
{
    std::string text = "owner " + std::string(links.owner ? "set" : "none") + ", referrers [";
    for (const SetupChannel* referrer : links.referrers)
        text += (referrer ? referrer->name().toUtf8() : std::string("null")) + " ";
    return text + "], inputs " + std::to_string(links.inputs);
}

std::vector<const SetupItem*> itemsOf(const std::vector<kelm::RCPtr<SetupItem>>& items)
{
    std::vector<const SetupItem*> raw;
    for (const kelm::RCPtr<SetupItem>& item : items)
        raw.push_back(item.get());
    return raw;
}

Links linksOf(const SetupChannel& channel)
{
    Links links;
    links.owner = channel.unifiedChannel().get();
    for (const kelm::GuardedPtr<Channel>& referrer : channel.referrers())
        links.referrers.push_back(referrer ? referrer->resolved() : nullptr);
    links.inputs = channel.inputLinks().size();
    return links;
}

class MasterChannelLinksTest : public SetupChannelTest
{
protected:
    MasterChannelLinksTest()
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
    }

    ~MasterChannelLinksTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }
    MasterChannelModel& master() { return channels().master(); }

    // Twelve channels C0 … C11, to be wired by the test.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> addTwelveChannels()
    {
        std::vector<kelm::GuardedPtr<UnifiedChannel>> made;
        for (int i = 0; i < 12; ++i)
            made.push_back(channels().addChannel(6, kelm::String::fromUtf8("C" + std::to_string(i))));
        return made;
    }

    std::vector<kelm::GuardedPtr<SetupChannel>> listed()
    {
        std::vector<kelm::GuardedPtr<SetupChannel>> live;
        for (const kelm::GuardedPtr<SetupChannel>& channel : master().channels()) {
            if (channel && !channel->isDetached())
                live.push_back(channel);
        }
        return live;
    }

    // The links as the revisions left them against every channel linked afresh; cached names
    // against the stored ones; findByName against a walk over the rows.
    void expectLinksEqualARecompute(const std::string& step)
    {
        SCOPED_TRACE(step);
        const std::vector<kelm::GuardedPtr<SetupChannel>> channels = listed();
        std::map<const SetupChannel*, Links> followed;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels)
            followed[channel.get()] = linksOf(*channel);
        // The referrers a full relink collects in one walk against each channel's own search.
        const ReferrerTable table(model());
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels) {
            SCOPED_TRACE(channel->name().toUtf8());
            ASSERT_EQ(itemsOf(table.referringOutputsOf(*channel->item())), itemsOf(referringOutputsOf(*channel->item())));
        }
        // Input 1's source as each channel keeps it against a walk of its chain now.
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels) {
            SCOPED_TRACE(channel->name().toUtf8());
            ASSERT_EQ(channel->source(1).get(), InputModifierChain(channel->item(), 1).sourceReference().get());
        }
        // One input link per input record the item holds: a relink of the live channel alone
        // could keep a stale count.
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels) {
            SCOPED_TRACE(channel->name().toUtf8());
            std::size_t stored = 0;
            const kelm::RCPtr<SetupGroup> records = channel->item()->childGroup(TID_REFERENCE, true);
            for (std::int32_t i = 0; records && i < records->size(); ++i)
                if (kelm::RCPtr<SetupItem> record = records->itemAt(i)) {
                    std::uint16_t id = 0;
                    stored += record->getValue(VID_RID, &id, sizeof id) && isInputReference(id) ? 1 : 0;
                }
            ASSERT_EQ(followed[channel.get()].inputs, stored);
        }
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels)
            channel->refreshLinks();
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels) {
            SCOPED_TRACE(channel->name().toUtf8());
            const Links fresh = linksOf(*channel);
            ASSERT_EQ(followed[channel.get()], fresh)
                << "followed: " << describe(followed[channel.get()]) << "; recomputed: " << describe(fresh);
            EXPECT_EQ(channel->name(), channel->item()->getString(VID_NAME)) << "a stale name";
        }
        std::vector<kelm::String> names{L"nobody", L""};
        for (const kelm::GuardedPtr<SetupChannel>& channel : master().channels()) {
            if (channel)
                names.push_back(channel->name());
        }
        for (const kelm::String& name : names) {
            SCOPED_TRACE(name.toUtf8());
            kelm::GuardedPtr<SetupChannel> scanned;
            for (const kelm::GuardedPtr<SetupChannel>& row : master().channels()) {
                if (row && row->name() == name) {
                    scanned = row;
                    break;
                }
            }
            ASSERT_EQ(master().findByName(name).get(), scanned.get());
        }
    }

    ScopedChannelCompanion m_companion;
};

} // namespace

TEST_F(MasterChannelLinksTest, LinksAndNamesEqualAFullRecomputeThroughRandomEditsUndoAndRedo)
{
    int created = 0;
    int undone = 0;
    int redone = 0;
    int duplicates = 0;
    int sourced = 0;
    for (const unsigned seed : {11u, 12u, 13u, 14u}) {
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        const auto userChannel = [this, &random] { return randomUserChannel(channels(), random); };
        for (int step = 0; step < 70; ++step) {
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": ";
            const std::string name = "C" + std::to_string(++created);
            switch (pick(12)) {
            case 0:
            case 1:
                what += "add";
                channels().addChannel(6, kelm::String::fromUtf8(name));
                break;
            case 2: {
                what += "several in one step";
                const kelm::SetupUndoScope scope(model(), kelm::String(L"several"));
                for (int k = 0; k < 3; ++k)
                    channels().addChannel(6, kelm::String::fromUtf8(name + "." + std::to_string(k)));
                break;
            }
            case 3: {
                const kelm::GuardedPtr<UnifiedChannel> fed = userChannel();
                const kelm::GuardedPtr<UnifiedChannel> source = userChannel();
                if (fed && source && fed != source) {
                    what += "source of " + fed->name().toUtf8() + " := " + source->name().toUtf8();
                    SetupChannel* main = fed->mainChannel().get();
                    if (main && !main->wouldCreateCircle(*source->mainChannel()->item())) {
                        edit([&] { main->setSource(1, kelm::GuardedPtr<Channel>(source->mainChannel())); });
                        ++sourced;
                    }
                }
                break;
            }
            case 4:
                if (const kelm::GuardedPtr<UnifiedChannel> fed = userChannel()) {
                    what += "source of " + fed->name().toUtf8() + " cleared";
                    if (SetupChannel* main = fed->mainChannel().get())
                        edit([&] { main->setSource(1, kelm::GuardedPtr<Channel>()); });
                }
                break;
            case 5:
                if (const kelm::GuardedPtr<UnifiedChannel> fed = userChannel()) {
                    what += "filter in the chain of " + fed->name().toUtf8();
                    if (fed->mainChannel() && fed->mainChannel()->source(1))
                        edit([&] {
                            InputModifierChain(fed->mainChannel()->item(), 1).addModifier(InputModifierChain::FilterKind);
                        });
                }
                break;
            case 6:
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel()) {
                    what += "rename " + channel->name().toUtf8();
                    channels().renameChannel(kelm::GuardedPtr<Channel>(channel), kelm::String::fromUtf8(name));
                }
                break;
            case 7: {
                // A damaged file's duplicate: references by name resolve to one of the two.
                const kelm::GuardedPtr<UnifiedChannel> channel = userChannel();
                const kelm::GuardedPtr<UnifiedChannel> other = userChannel();
                if (channel && other && channel != other && channel->mainChannel() && other->mainChannel()) {
                    what += "name of " + other->name().toUtf8() + " written on " + channel->name().toUtf8();
                    const kelm::String taken = other->mainChannel()->name();
                    edit([&] { channel->mainChannel()->item()->setString(VID_NAME, taken); });
                    ++duplicates;
                }
                break;
            }
            case 8:
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel()) {
                    what += "remove " + channel->name().toUtf8();
                    channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(channel))));
                }
                break;
            case 9:
            case 10:
                if (m_history.canUndo()) {
                    what += "undo";
                    m_history.undo();
                    ++undone;
                }
                break;
            default:
                if (m_history.canRedo()) {
                    what += "redo";
                    m_history.redo();
                    ++redone;
                }
                break;
            }
            expectLinksEqualARecompute(what);
            if (HasFatalFailure())
                return;
        }
    }
    // The walk met what it was meant to.
    EXPECT_GE(sourced, 10);
    EXPECT_GE(duplicates, 5);
    EXPECT_GE(undone, 10);
    EXPECT_GE(redone, 5);
}

// An open links every channel in one pass over the store: what it leaves must equal each
// channel linked on its own, for sources, chains with filters, units and raw members and a
// duplicate name, and the edits that follow the open must be followed as well.
TEST_F(MasterChannelLinksTest, AnOpenLeavesTheLinksAFullRecomputeGives)
{
    const kelm::units::UnitID bar(L"pressure:bar");
    const kelm::units::UnitID psi(L"pressure:psi");
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"fill"));
        const std::vector<kelm::GuardedPtr<UnifiedChannel>> made = addTwelveChannels();
        for (int i = 1; i < 12; i += 2)
            made[i]->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(made[i - 1]->mainChannel()));
        // Two read one source; one reads through a filter.
        made[4]->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(made[0]->mainChannel()));
        InputModifierChain(made[3]->mainChannel()->item(), 1).addModifier(InputModifierChain::FilterKind);
        made[5]->setUnits(bar);
        made[5]->setUnitsIfAllowed(psi);
        channels().setPrimarySource(made[7], kelm::GuardedPtr<Channel>(made[6]));
        made[7]->setSensorType(TID_BIT_STRING);
        made[10]->mainChannel()->item()->setString(VID_NAME, made[8]->mainChannel()->name());
    }
    reopen("links");
    if (HasFatalFailure())
        return;
    ASSERT_GE(listed().size(), 14u);
    expectLinksEqualARecompute("opened");

    const kelm::GuardedPtr<UnifiedChannel> fed = channels().findByName(L"C2");
    const kelm::GuardedPtr<UnifiedChannel> source = channels().findByName(L"C11");
    ASSERT_TRUE(fed && source);
    edit([&] { fed->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(source->mainChannel())); });
    expectLinksEqualARecompute("a source set after the open");
    channels().renameChannel(kelm::GuardedPtr<Channel>(channels().findByName(L"C0")), L"Renamed");
    expectLinksEqualARecompute("a source renamed after the open");
    m_history.undo();
    expectLinksEqualARecompute("the rename undone");
}

namespace {

// What every channel and row holds as its caches stand: kinds, sensor, units and sources of
// each channel, then each row with its units. One line each, so that a failure shows which.
std::string cachedPicture(UnifiedChannelModel& channels)
{
    std::string lines;
    for (const kelm::GuardedPtr<SetupChannel>& channel : channels.master().channels()) {
        if (!channel || channel->isDetached())
            continue;
        const kelm::GuardedPtr<Channel> source = channel->source(1);
        lines += channel->name().toUtf8() + " #" + std::to_string(channel->kindFlags().word()) + " sensor "
                 + std::to_string(channel->sensorType()) + " part " + std::to_string(channel->partKind()) + " units "
                 + channel->units().toString().toUtf8() + " in " + channel->inputUnits().toString().toUtf8()
                 + " shown " + channel->effectiveUnits().toString().toUtf8() + " from "
                 + (source ? source->name().toUtf8() : std::string("-")) + "\n";
    }
    for (const auto& row : channels.rows())
        lines += rowPicture(*row) + " units " + row->units().toString().toUtf8() + " shown "
                 + row->effectiveUnits().toString().toUtf8() + " from " + row->sourceName().toUtf8() + "\n";
    return lines;
}

// Every channel reloaded and every row after it, whatever the caches say.
void reloadEverything(UnifiedChannelModel& channels)
{
    const std::vector<kelm::GuardedPtr<SetupChannel>> listed = channels.master().channels();
    for (const kelm::GuardedPtr<SetupChannel>& channel : listed) {
        if (channel)
            channel->markDirty();
    }
    for (const kelm::GuardedPtr<SetupChannel>& channel : listed) {
        if (channel)
            channel->refresh();
    }
    for (const auto& row : channels.rows())
        row->markDirty();
    for (const auto& row : channels.rows())
        row->refresh();
}

} // namespace

// The links an open makes come after every channel loaded: a channel that gains its sources
// there, with nothing written since its load, keeps what it read. What the open and the edits
// after it leave must equal every channel and row reloaded, and the store must not move.
TEST_F(MasterChannelLinksTest, AnOpenAndTheEditsAfterItLeaveWhatAFullReloadGives)
{
    const kelm::units::UnitID bar(L"pressure:bar");
    const kelm::units::UnitID psi(L"pressure:psi");
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"fill"));
        const std::vector<kelm::GuardedPtr<UnifiedChannel>> made = addTwelveChannels();
        // A line of three, units shown along it, a fork, a filter, a text channel with its raw
        // member, and a CAN source at the head of a line.
        made[1]->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(made[0]->mainChannel()));
        made[2]->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(made[1]->mainChannel()));
        made[3]->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(made[0]->mainChannel()));
        made[0]->setUnits(bar);
        made[2]->setUnitsIfAllowed(psi);
        made[5]->setUnits(bar);
        made[5]->setUnitsIfAllowed(psi);
        InputModifierChain(made[3]->mainChannel()->item(), 1).addModifier(InputModifierChain::FilterKind);
        channels().setPrimarySource(made[7], kelm::GuardedPtr<Channel>(made[6]));
        made[7]->setSensorType(TID_BIT_STRING);
        const kelm::RCPtr<SetupItem> can(setupItem().appendChild(TID_SOURCE).get());
        can->setString(VID_NAME, L"Wheel");
        can->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x100});
        made[9]->mainChannel()->item()->setReference(1, VID_NAME, *can);
        made[10]->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(made[9]->mainChannel()));
        // A damaged file's circle: C11 and C8 feed each other.
        made[11]->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(made[8]->mainChannel()));
        made[8]->mainChannel()->item()->setReference(1, VID_NAME, *made[11]->mainChannel()->item());
    }
    reopen("reload");
    if (HasFatalFailure())
        return;
    ASSERT_GE(listed().size(), 15u);

    const auto expectAsAFullReload = [this](const std::string& step) {
        SCOPED_TRACE(step);
        const std::string followed = cachedPicture(channels());
        const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
        reloadEverything(channels());
        EXPECT_EQ(followed, cachedPicture(channels()));
        EXPECT_TRUE(before == setuptest::memorySave(model().session().handle())) << "a reload wrote";
    };
    expectAsAFullReload("opened");
    // A source that goes and comes back is told by no event on its referrers' items.
    const kelm::GuardedPtr<UnifiedChannel> head = channels().findByName(L"C0");
    ASSERT_TRUE(head);
    channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(head))));
    expectAsAFullReload("the head of the line removed");
    m_history.undo();
    expectAsAFullReload("its removal undone");
    m_history.redo();
    expectAsAFullReload("and redone");
    const kelm::GuardedPtr<UnifiedChannel> fed = channels().findByName(L"C4");
    const kelm::GuardedPtr<UnifiedChannel> wheel = channels().findByName(L"C10");
    ASSERT_TRUE(fed && wheel);
    edit([&] { fed->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(wheel->mainChannel())); });
    expectAsAFullReload("a CAN line's end made a source");
    m_history.undo();
    expectAsAFullReload("that undone");
}

// A reference by name that another channel of the same name takes over when the first is
// renamed: the second gains the referrer at the same revision.
TEST_F(MasterChannelLinksTest, ARenameHandsAReferenceByNameToTheNextChannelOfThatName)
{
    const kelm::GuardedPtr<UnifiedChannel> first = channels().addChannel(6, L"Twin");
    const kelm::GuardedPtr<UnifiedChannel> second = channels().addChannel(6, L"Other");
    const kelm::GuardedPtr<UnifiedChannel> reader = channels().addChannel(6, L"Reader");
    ASSERT_TRUE(first && second && reader);
    edit([&] { reader->mainChannel()->setSource(1, kelm::GuardedPtr<Channel>(first->mainChannel())); });
    edit([&] { second->mainChannel()->item()->setString(VID_NAME, kelm::String(L"Twin")); });
    const SetupChannel* readerChannel = reader->mainChannel().get();
    const auto referrersOf = [](const kelm::GuardedPtr<UnifiedChannel>& channel) {
        return linksOf(*channel->mainChannel()).referrers;
    };
    ASSERT_EQ(referrersOf(first), std::vector<const SetupChannel*>{readerChannel});
    EXPECT_TRUE(referrersOf(second).empty());

    edit([&] { first->mainChannel()->item()->setString(VID_NAME, kelm::String(L"Renamed")); });
    EXPECT_TRUE(referrersOf(first).empty());
    EXPECT_EQ(referrersOf(second), std::vector<const SetupChannel*>{readerChannel});
    EXPECT_EQ(master().findByName(L"Twin").get(), second->mainChannel().get());
    EXPECT_EQ(master().findByName(L"Renamed").get(), first->mainChannel().get());

    m_history.undo();
    EXPECT_EQ(referrersOf(first), std::vector<const SetupChannel*>{readerChannel});
    EXPECT_TRUE(referrersOf(second).empty());
    // Two of the name: the first row.
    EXPECT_EQ(master().findByName(L"Twin").get(), first->mainChannel().get());
    expectLinksEqualARecompute("undone");
}
