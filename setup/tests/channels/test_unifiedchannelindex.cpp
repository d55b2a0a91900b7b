// The unified channel model's index of members against a scan of its rows: after random
// adds (plain, with a units member, text channels with a raw member, with parts in their
// input chains, several in one step, one in the step of a removal), renames, removals, undo
// and redo, every look-up the indexes answer (a member's row and owner, a name's first row)
// equals what a walk over every row finds and the master list follows its group; and the channels a step adds are joined once, at the end of
// the step. After random sensor and source edits, undo and redo, every channel's sensor is the
// one its reference records name now.
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "channels/test_channelpicture.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_randomuserchannel.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "model/kelm_modelselection.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const kelm::units::UnitID Bar(L"pressure:bar");
const kelm::units::UnitID Psi(L"pressure:psi");

// What the model answered by walking every row before it kept an index.
kelm::GuardedPtr<UnifiedChannel> scannedUnifiedChannelOf(const UnifiedChannelModel& model, SetupChannel& channel)
{
    SetupChannel* root = channel.owningRoot();
    if (!root)
        return {};
    if (kelm::GuardedPtr<UnifiedChannel> owner = root->unifiedChannel())
        return owner;
    for (const auto& row : model.rows()) {
        if (row->contains(*root))
            return kelm::GuardedPtr<UnifiedChannel>(row.get());
    }
    return {};
}

int scannedRowOf(const UnifiedChannelModel& model, Channel& target)
{
    SetupChannel* resolved = target.resolved();
    for (std::size_t row = 0; row < model.rows().size(); ++row) {
        const UnifiedChannel* unified = model.rows()[row].get();
        if (unified == &target || (resolved && unified->contains(*resolved)))
            return static_cast<int>(row);
    }
    return -1;
}

// The first row bearing the name, exactly.
const UnifiedChannel* scannedRowNamed(const UnifiedChannelModel& model, const kelm::String& name)
{
    for (const auto& row : model.rows()) {
        if (row->name().length() == name.length() && row->name() == name)
            return row.get();
    }
    return nullptr;
}

const UnifiedChannel* scannedOwnerOfMember(const UnifiedChannelModel& model, const SetupChannel& channel)
{
    for (const auto& row : model.rows()) {
        if (row->hasMember(channel))
            return row.get();
    }
    return nullptr;
}

class ChannelIndexTest : public SetupChannelTest
{
protected:
    ChannelIndexTest()
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
    }

    ~ChannelIndexTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    kelm::GuardedPtr<UnifiedChannel> add(const std::string& name)
    {
        return channels().addChannel(6, kelm::String::fromUtf8(name));
    }

    // Every look-up the index answers, for every channel of the master list and every row,
    // against the scan; and every channel that is no part of another is in a row.
    void expectIndexEqualsScan(const std::string& step)
    {
        SCOPED_TRACE(step);
        UnifiedChannelModel& model = channels();
        int parts = 0;
        for (const kelm::GuardedPtr<SetupChannel>& listed : model.master().channels()) {
            if (!listed)
                continue;
            SetupChannel& channel = *listed;
            SCOPED_TRACE(channel.name().toUtf8());
            const kelm::GuardedPtr<UnifiedChannel> owner = model.unifiedChannelOf(channel);
            ASSERT_EQ(owner.get(), scannedUnifiedChannelOf(model, channel).get());
            ASSERT_EQ(model.ownerOfMember(channel).get(), scannedOwnerOfMember(model, channel));
            ASSERT_EQ(model.rowOf(kelm::GuardedPtr<Channel>(&channel)), scannedRowOf(model, channel));
            if (channel.isPartChannel()) {
                ++parts;
            } else if (!channel.isDetached()) {
                EXPECT_TRUE(owner) << "a channel in no row";
            }
        }
        for (std::size_t row = 0; row < model.rows().size(); ++row) {
            UnifiedChannel& unified = *model.rows()[row];
            ASSERT_EQ(model.rowOf(kelm::GuardedPtr<Channel>(&unified)), static_cast<int>(row));
            ASSERT_EQ(model.unifiedChannelOf(*unified.mainChannel()).get(), &unified);
            ASSERT_EQ(model.findByName(unified.name()).get(), scannedRowNamed(model, unified.name()))
                << unified.name().toUtf8();
        }
        // Names the edits gave and took away, and the members' names, which no row bears.
        for (int n = 1; n <= namesGiven; ++n) {
            const kelm::String name = kelm::String::fromUtf8("C" + std::to_string(n));
            ASSERT_EQ(model.findByName(name).get(), scannedRowNamed(model, name)) << name.toUtf8();
        }
        for (const kelm::GuardedPtr<SetupChannel>& listed : model.master().channels()) {
            if (listed) {
                ASSERT_EQ(model.findByName(listed->name()).get(), scannedRowNamed(model, listed->name()))
                    << listed->name().toUtf8();
            }
        }
        partsSeen = std::max(partsSeen, parts);
        expectListFollowsTheOutputGroup();
    }

    // The master list holds every item of the setup's output group once, in group order.
    void expectListFollowsTheOutputGroup()
    {
        const kelm::RCPtr<SetupGroup> outputs = setupItem().childGroup(TID_OUTPUT, false);
        ASSERT_TRUE(outputs);
        std::vector<const SetupItem*> listed;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels().master().channels()) {
            if (channel && channel->item()->parentGroup() == outputs)
                listed.push_back(channel->item().get());
        }
        std::vector<const SetupItem*> grouped;
        for (std::int32_t index = 0; index < outputs->size(); ++index)
            grouped.push_back(outputs->itemAt(index).get());
        EXPECT_EQ(listed, grouped);
    }

    ScopedChannelCompanion m_companion;
    int partsSeen = 0;
    int namesGiven = 0;
};

} // namespace

TEST_F(ChannelIndexTest, EveryIndexAnswerEqualsAScanOfTheRowsThroughRandomEditsUndoAndRedo)
{
    const kelm::GuardedPtr<UnifiedChannel> pressure = channels().addChannel(1, L"Pressure Input");
    ASSERT_TRUE(pressure);
    pressure->setUnits(Bar);
    expectIndexEqualsScan("start");

    int created = 0;
    int undone = 0;
    int redone = 0;
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        // A user channel of the model's rows, none when there is no such row.
        const auto userChannel = [this, &random] { return randomUserChannel(channels(), random); };
        for (int step = 0; step < 60; ++step) {
            const std::size_t action = pick(12);
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": ";
            const std::string name = "C" + std::to_string(++created);
            namesGiven = created;
            switch (action) {
            case 0:
                what += "add";
                add(name);
                break;
            case 1: {
                what += "add with a units member";
                const kelm::GuardedPtr<UnifiedChannel> oil = add(name);
                ASSERT_TRUE(oil);
                oil->setUnits(Bar);
                oil->setUnitsIfAllowed(Psi);
                break;
            }
            case 2: {
                what += "text channel with a raw member";
                const kelm::GuardedPtr<UnifiedChannel> text = add(name);
                ASSERT_TRUE(text);
                channels().setPrimarySource(text, kelm::GuardedPtr<Channel>(pressure));
                text->setSensorType(TID_BIT_STRING);
                break;
            }
            case 3: {
                what += "parts in the input chain";
                const kelm::GuardedPtr<UnifiedChannel> fed = add(name);
                ASSERT_TRUE(fed);
                channels().setPrimarySource(fed, kelm::GuardedPtr<Channel>(pressure));
                edit([&] { InputModifierChain(fed->mainChannel()->item(), 1).addModifier(InputModifierChain::FilterKind); });
                // Input units other than the source's add a conversion part next to it.
                fed->setInputUnits(Psi);
                break;
            }
            case 4: {
                what += "several in one step";
                const kelm::SetupUndoScope scope(model(), kelm::String(L"several"));
                for (int k = 0; k < 3; ++k)
                    add(name + "." + std::to_string(k));
                break;
            }
            case 10: {
                // The removal's events wait for the step's end while the new channel is bound.
                what += "remove and add in one step";
                const kelm::SetupUndoScope scope(model(), kelm::String(L"replace"));
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel())
                    channels().removeRows(
                        kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(channel))));
                add(name);
                break;
            }
            case 5:
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel()) {
                    what += "rename " + channel->name().toUtf8();
                    channels().renameChannel(kelm::GuardedPtr<Channel>(channel), kelm::String::fromUtf8(name));
                }
                break;
            case 6:
            case 7:
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel()) {
                    what += "remove " + channel->name().toUtf8();
                    channels().removeRows(
                        kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(channel))));
                }
                break;
            case 11:
                if (m_history.canUndo()) {
                    what += "undo twice, ";
                    m_history.undo();
                    ++undone;
                    expectIndexEqualsScan(what);
                }
                [[fallthrough]];
            case 8:
                if (m_history.canUndo()) {
                    what += "undo";
                    m_history.undo();
                    ++undone;
                    if (pick(2) == 0) {
                        expectIndexEqualsScan(what);
                        what += " and redo";
                        m_history.redo();
                        ++redone;
                    }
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
            expectIndexEqualsScan(what);
            if (HasFatalFailure())
                return;
        }
    }
    // The walk met what it was meant to.
    EXPECT_GT(partsSeen, 0);
    EXPECT_GE(undone, 5);
    EXPECT_GE(redone, 5);
}

TEST_F(ChannelIndexTest, ChannelsAddedInOneStepAreAnnouncedOnceInListOrderWhenItEnds)
{
    std::vector<std::vector<std::string>> announced;
    channels().master().channelsAdded().connect([this, &announced] {
        std::vector<std::string> names;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels().master().addedChannels())
            names.push_back(channel->name().toUtf8());
        announced.push_back(names);
    });
    const std::size_t rows = channels().rows().size();
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"three"));
        for (const char* name : {"A", "B", "C"})
            add(name);
        // Joined at once all the same.
        EXPECT_EQ(channels().rows().size(), rows + 3);
        EXPECT_TRUE(announced.empty());
    }
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(channels().master().addedChannels().empty());

    // An undone removal brings the member's channels back: the channel and its units member,
    // joined again as one row.
    const kelm::GuardedPtr<UnifiedChannel> oil = add("Oil");
    oil->setUnits(Bar);
    oil->setUnitsIfAllowed(Psi);
    announced.clear();
    channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(oil))));
    EXPECT_FALSE(channels().findByName(L"Oil"));
    EXPECT_TRUE(announced.empty());
    m_history.undo();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (std::vector<std::string>{"Oil:Sensor", "Oil"}));
    const kelm::GuardedPtr<UnifiedChannel> again = channels().findByName(L"Oil");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->mainChannel()->name().toUtf8(), "Oil:Sensor");
    ASSERT_TRUE(again->member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(channels().unifiedChannelOf(*again->member(UnifiedChannel::UnitsMember)).get(), again.get());
    expectIndexEqualsScan("undone removal");
}

TEST_F(ChannelIndexTest, AFewChannelsAddedAmongManyAreAnnouncedInListOrder)
{
    // Enough rows that a few added ones are ordered by their rows' index, not by a pass.
    for (int i = 0; i < 60; ++i)
        add("P" + std::to_string(i));
    std::vector<std::vector<std::string>> announced;
    channels().master().channelsAdded().connect([this, &announced] {
        std::vector<std::string> names;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels().master().addedChannels())
            names.push_back(channel->name().toUtf8());
        announced.push_back(names);
    });
    const auto listed = [this](const std::vector<std::string>& names) {
        // The names as the master list holds them, in its order.
        std::vector<std::string> inList;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels().master().channels()) {
            if (channel && std::find(names.begin(), names.end(), channel->name().toUtf8()) != names.end())
                inList.push_back(channel->name().toUtf8());
        }
        return inList;
    };
    const auto removeInOneStep = [this](const std::vector<std::string>& names) {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"remove"));
        for (const std::string& name : names)
            channels().findByName(kelm::String::fromUtf8(name))->remove();
    };

    {
        SCOPED_TRACE("three added in one step");
        announced.clear();
        {
            const kelm::SetupUndoScope scope(model(), kelm::String(L"three"));
            for (const char* name : {"A", "B", "C"})
                add(name);
        }
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0], (std::vector<std::string>{"A", "B", "C"}));
    }
    // Channels of two groups in one step, each group first: the list holds one group before
    // the other, so one of the two orders of adding is not the list's.
    const auto addPart = [this](const std::string& to) {
        const kelm::RCPtr<SetupItem> item = channels().findByName(kelm::String::fromUtf8(to))->mainChannel()->item();
        return InputModifierChain(item, 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    };
    for (const bool partFirst : {true, false}) {
        SCOPED_TRACE(partFirst ? "a part, then a channel" : "a channel, then a part");
        announced.clear();
        const std::string added = partFirst ? "Q1" : "Q2";
        {
            const kelm::SetupUndoScope scope(model(), kelm::String(L"two groups"));
            if (partFirst)
                addPart("P10");
            add(added);
            if (!partFirst)
                addPart("P20");
        }
        ASSERT_EQ(announced.size(), 1u);
        ASSERT_EQ(announced[0].size(), 2u);
        std::vector<std::string> inList;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels().master().channels()) {
            const std::string name = channel ? channel->name().toUtf8() : std::string();
            if (std::find(announced[0].begin(), announced[0].end(), name) != announced[0].end())
                inList.push_back(name);
        }
        EXPECT_EQ(announced[0], inList);
        EXPECT_NE(std::find(announced[0].begin(), announced[0].end(), added), announced[0].end());
    }
    const struct
    {
        const char* shape;
        std::vector<std::string> removed;   // in one step, in this order; then undone
    } cases[] = {
        {"a late one then an early one", {"P50", "P3"}},
        {"an early one then a late one", {"P4", "P40"}},
        {"three scattered, the middle first", {"P30", "P55", "P1"}},
        {"the last and the first", {"C", "P0"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.shape);
        removeInOneStep(entry.removed);
        for (const std::string& name : entry.removed)
            ASSERT_FALSE(channels().findByName(kelm::String::fromUtf8(name))) << name;
        announced.clear();
        m_history.undo();
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0], listed(entry.removed));
        EXPECT_EQ(announced[0].size(), entry.removed.size());
        expectIndexEqualsScan(entry.shape);
    }
}

TEST_F(ChannelIndexTest, RowsChangedInOneStepRefreshInRowOrderWhateverTheOrderOfTheirChanges)
{
    // Each refreshed row here makes a units member, appended to the list in the order of the
    // refreshes: the members' order shows the refresh order.
    for (int i = 0; i < 60; ++i)
        add("P" + std::to_string(i))->setUnits(Bar);
    const auto membersInList = [this] {
        std::vector<std::string> members;
        for (const kelm::GuardedPtr<SetupChannel>& channel : channels().master().channels()) {
            const kelm::GuardedPtr<UnifiedChannel> owner = channel ? channels().unifiedChannelOf(*channel) : nullptr;
            if (owner && owner->member(UnifiedChannel::UnitsMember) == channel)
                members.push_back(channel->name().toUtf8());
        }
        return members;
    };
    const auto rowsOf = [this](const std::vector<std::string>& names) {
        std::vector<std::string> inRows;
        for (const auto& row : channels().rows()) {
            if (std::find(names.begin(), names.end(), row->name().toUtf8()) != names.end())
                inRows.push_back(row->name().toUtf8());
        }
        return inRows;
    };
    const auto removeInOneStep = [this](int from, int to) {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"remove"));
        for (int i = from; i < to; ++i)
            channels().findByName(kelm::String::fromUtf8("P" + std::to_string(i)))->remove();
    };
    const struct
    {
        const char* shape;
        // Rows taken out in one step and brought back by its undo, before the changes.
        int removedFrom;
        int removedTo;
        std::vector<int> changed;   // in this order, in one step
    } cases[] = {
        {"appended rows, changed backwards", 0, 0, {40, 7, 22, 3}},
        {"one row brought back among them", 20, 21, {21, 20, 19}},
        {"many rows brought back at one place", 10, 50, {49, 10, 30, 11, 48}},
        {"the first and the last rows", 0, 1, {59, 0}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.shape);
        if (entry.removedTo > entry.removedFrom) {
            removeInOneStep(entry.removedFrom, entry.removedTo);
            m_history.undo();
            expectIndexEqualsScan(entry.shape);
        }
        std::vector<std::string> names;
        {
            const kelm::SetupUndoScope scope(model(), kelm::String(L"display units"));
            // Written into the store, as a replayed or imported edit is: the channels hear of
            // it, and their rows make the members when they refresh.
            for (const int i : entry.changed) {
                names.push_back("P" + std::to_string(i));
                const kelm::RCPtr<SetupItem> item =
                    channels().findByName(kelm::String::fromUtf8(names.back()))->mainChannel()->item();
                item->insertValueT(VID_IS_UNITS_OVERRIDE, std::uint8_t{1});
                item->setString(VID_UNITS_OVERRIDE, Psi.toString());
            }
        }
        EXPECT_EQ(membersInList(), rowsOf(names));
        // Back to no members for the next case.
        m_history.undo();
        EXPECT_TRUE(membersInList().empty());
    }
}

TEST_F(ChannelIndexTest, AChannelsSensorFollowsItsReferenceRecordsThroughRandomSensorAndSourceEdits)
{
    // Edits that add, replace and remove reference records of items whose channels already
    // read them: a channel that kept what it read past such a write finds another record.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(add("R" + std::to_string(i)));
    const std::uint16_t sensorTypes[] = {TID_SCALAR, TID_FUNCTION, TID_BIT_STRING, TID_BITMASK};
    std::mt19937 random(7);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const auto mainOf = [&](std::size_t row) { return rows[row] ? rows[row]->mainChannel() : nullptr; };
    int undone = 0;
    for (int step = 0; step < 150; ++step) {
        const std::string what = "step " + std::to_string(step);
        const kelm::GuardedPtr<SetupChannel> channel = mainOf(pick(rows.size()));
        const kelm::GuardedPtr<SetupChannel> other = mainOf(pick(rows.size()));
        switch (pick(6)) {
        case 0:
            if (channel)
                edit([&] { channel->setSensorType(sensorTypes[pick(std::size(sensorTypes))]); });
            break;
        case 1:
        case 2:
            // A source on input 1 or 2, or none; a circle is refused and changes nothing.
            if (channel) {
                const auto input = static_cast<std::uint16_t>(1 + pick(2));
                const kelm::GuardedPtr<Channel> source = pick(3) == 0 || !other ? nullptr : kelm::GuardedPtr<Channel>(other);
                try {
                    edit([&] { channel->setSource(input, source); });
                } catch (const kelm::Exception&) {
                }
            }
            break;
        case 3:
            if (channel && other && channel != other && channel->sensorItem())
                edit([&] { other->setSharedSensor(kelm::GuardedPtr<Channel>(channel)); });
            break;
        case 4:
            if (m_history.canUndo()) {
                m_history.undo();
                ++undone;
            }
            break;
        default:
            if (m_history.canRedo())
                m_history.redo();
            break;
        }
        expectIndexEqualsScan(what);
        for (const kelm::GuardedPtr<SetupChannel>& listed : channels().master().channels()) {
            if (!listed || listed->isDetached())
                continue;
            // What the channel kept of its reference records (its sensor, found through them)
            // against a read of the records now.
            listed->refresh();
            SCOPED_TRACE(what + " " + listed->name().toUtf8());
            ASSERT_EQ(listed->sensorItem().get(), sensorItemOf(*listed->item()).get());
            ASSERT_EQ(listed->kindFlags(), kindFlagsOf(*listed->item()));
        }
    }
    EXPECT_GE(undone, 10);
}

// An open names its rows only as it reloads them: the look-ups after it, of a name two rows
// bear too, and after a rename and its undo, equal a scan of the rows, which come back in the
// order and with the members they were saved with.
TEST_F(ChannelIndexTest, AnOpenedSetupFindsEveryRowByNameAsAScanOfItsRowsDoes)
{
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"fill"));
        std::vector<kelm::GuardedPtr<UnifiedChannel>> made;
        for (int n = 1; n <= 6; ++n)
            made.push_back(add("C" + std::to_string(n)));
        made[1]->setUnits(Bar);
        made[1]->setUnitsIfAllowed(Psi);
        channels().setPrimarySource(made[3], kelm::GuardedPtr<Channel>(made[2]));
        made[3]->setSensorType(TID_BIT_STRING);
        // A stored name two rows bear: a look-up finds the first.
        made[5]->mainChannel()->item()->setString(VID_NAME, kelm::String(L"C5"));
    }
    namesGiven = 7;
    const auto rowsNamed = [this](const kelm::String& name) {
        return std::count_if(channels().rows().begin(), channels().rows().end(),
                             [&name](const auto& row) { return row->name() == name; });
    };
    ASSERT_EQ(rowsNamed(L"C5"), 2);
    std::vector<std::string> saved;
    for (const auto& row : channels().rows())
        saved.push_back(rowPicture(*row));
    reopen("names");
    if (HasFatalFailure())
        return;

    std::vector<std::string> opened;
    for (const auto& row : channels().rows())
        opened.push_back(rowPicture(*row));
    EXPECT_EQ(opened, saved);
    expectIndexEqualsScan("opened");
    ASSERT_EQ(rowsNamed(L"C5"), 2);
    const kelm::GuardedPtr<UnifiedChannel> first = channels().findByName(L"C5");
    ASSERT_TRUE(first);
    channels().renameChannel(kelm::GuardedPtr<Channel>(first), L"C7");
    ASSERT_EQ(first->name(), kelm::String(L"C7"));
    expectIndexEqualsScan("the first of the two renamed after the open");
    m_history.undo();
    expectIndexEqualsScan("its rename undone");
}
