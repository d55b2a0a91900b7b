// The unified model follows only what changed: it refreshes the channels flagged for a reload
// instead of asking every row, its filter views take in inserted rows (appended at the end or
// placed among the rows, as a CAN signal is) without a pass over the rest and find names
// through an index, and the master list places appended channels without a rebuild and finds
// a channel's position through row keys that inserts leave in order. After any sequence of adds,
// renames, kind changes, sources, removals, undo and redo, each must equal what a full
// recompute gives: no row left dirty, every view equal to one built afresh, every name look-up
// equal to a scan, every position equal to a scan from the front, and the master list, once
// rebuilt, equal to its channel groups read in order.
#include "can/setup_cansetupsignal.h"
#include "channels/setup_channelfiltermodel.h"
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

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class ChannelModelIncrementalTest : public SetupChannelTest
{
protected:
    ChannelModelIncrementalTest() { openWithViews(DisplayType); }

    // A new setup of the display type with a view of every filter over its channels, the views
    // of the setup before dropped first.
    void openWithViews(std::uint16_t displayType)
    {
        m_views.clear();
        useSetup(newSetupModel(displayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
        for (const ChannelFilterFlags filter : filters())
            m_views.push_back(channels().channelFilterModel(filter));
    }

    ~ChannelModelIncrementalTest() override
    {
        m_views.clear();
        m_model.reset();
    }

    static std::vector<ChannelFilterFlags> filters()
    {
        return {ChannelFilterFlags(), ChannelFilterFlags(ChannelFilterFlag::Output),
                ChannelFilterFlags(ChannelFilterFlag::TextOutput), ChannelFilterFlags(ChannelFilterFlag::Raw),
                ChannelFilterFlags(ChannelFilterFlag::Predefined), ChannelFilterFlags(ChannelFilterFlag::CanSource)};
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    // Steps the random walks share: each does nothing without a channel or a step to take,
    // and otherwise says what it did and counts it.
    void renameStep(const kelm::GuardedPtr<UnifiedChannel>& channel, const std::string& name, std::string& what)
    {
        if (!channel)
            return;
        what += "rename " + channel->name().toUtf8();
        channels().renameChannel(kelm::GuardedPtr<Channel>(channel), kelm::String::fromUtf8(name));
    }

    void removeStep(const kelm::GuardedPtr<UnifiedChannel>& channel, std::string& what, int& removed)
    {
        if (!channel)
            return;
        what += "remove " + channel->name().toUtf8();
        channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(channel))));
        ++removed;
    }

    void undoStep(std::string& what, int& undone)
    {
        if (!m_history.canUndo())
            return;
        what += "undo";
        m_history.undo();
        ++undone;
    }

    void redoStep(std::string& what, int& redone)
    {
        if (!m_history.canRedo())
            return;
        what += "redo";
        m_history.redo();
        ++redone;
    }
    MasterChannelModel& master() { return channels().master(); }

    static std::vector<const UnifiedChannel*> rowsOf(const ChannelFilterModel& view)
    {
        std::vector<const UnifiedChannel*> rows;
        for (int row = 0; row < view.rowCount(kelm::ModelIndex::invalid()); ++row)
            rows.push_back(view.channelAt(row).get());
        return rows;
    }

    void expectEqualsAFullRecompute(const std::string& step)
    {
        SCOPED_TRACE(step);
        for (const auto& row : channels().rows())
            ASSERT_FALSE(row->isDirty()) << row->name().toUtf8() << " left dirty";
        for (const kelm::RefCountedGuardedPtr<ChannelFilterModel>& view : m_views) {
            SCOPED_TRACE("filter " + std::to_string(view->filter().word()));
            std::vector<const UnifiedChannel*> fresh;
            for (const auto& row : channels().rows()) {
                if (!channelFilterRejects(view->filter(), row->kindFlags()))
                    fresh.push_back(row.get());
            }
            ASSERT_EQ(rowsOf(*view), fresh);
            std::vector<kelm::String> names{L"nobody", L""};
            for (const auto& row : channels().rows())
                names.push_back(row->name());
            for (const kelm::String& name : names) {
                const UnifiedChannel* scanned = nullptr;
                for (const UnifiedChannel* row : fresh) {
                    if (row->name().length() == name.length() && row->name() == name) {
                        scanned = row;
                        break;
                    }
                }
                ASSERT_EQ(view->findByName(name).get(), scanned) << "name " << name.toUtf8();
            }
        }
        const std::vector<kelm::GuardedPtr<SetupChannel>>& listed = master().channels();
        for (std::size_t row = 0; row < listed.size(); ++row) {
            int scanned = -1;
            for (std::size_t earlier = 0; earlier < listed.size() && scanned < 0; ++earlier) {
                if (listed[earlier].get() == listed[row].get())
                    scanned = static_cast<int>(earlier);
            }
            ASSERT_EQ(master().position(listed[row]), scanned) << "row " << row;
        }
        if (m_masterInGroupOrder) {
            ASSERT_EQ(master().channels(), channelsInGroupOrder());
        }
    }

    // What the master list holds once rebuilt: every equipment group's items' channel groups,
    // by group type and then by item, the external equipment first.
    std::vector<kelm::GuardedPtr<SetupChannel>> channelsInGroupOrder()
    {
        std::vector<kelm::RCPtr<SetupGroup>> equipment;
        for (const std::uint16_t typeId : model().externalEquipmentTypes()) {
            if (kelm::RCPtr<SetupGroup> group = model().rootItem()->childGroup(typeId, true))
                equipment.push_back(std::move(group));
        }
        equipment.push_back(model().setupItem()->parentGroup());
        std::vector<kelm::GuardedPtr<SetupChannel>> rows;
        for (const kelm::RCPtr<SetupGroup>& group : equipment) {
            for (const std::uint16_t typeId : {TID_A2D, TID_SOURCE, TID_SPEED_SSR, TID_VIVUR_CAN_SOURCE,
                                               TID_UBLOX_GPS_SOURCE, TID_OUTPUT}) {
                for (std::int32_t index = 0; index < group->size(); ++index) {
                    const kelm::RCPtr<SetupGroup> channelGroup = group->itemAt(index)->childGroup(typeId, true);
                    for (std::int32_t item = 0; channelGroup && item < channelGroup->size(); ++item) {
                        if (kelm::GuardedPtr<SetupChannel> channel = channelOfItem(channelGroup->itemAt(item)))
                            rows.push_back(std::move(channel));
                    }
                }
            }
        }
        return rows;
    }

    ScopedChannelCompanion m_companion;
    std::vector<kelm::RefCountedGuardedPtr<ChannelFilterModel>> m_views;
    // Set once the list was rebuilt at least once: the load lists by group type first.
    bool m_masterInGroupOrder = false;
};

} // namespace

TEST_F(ChannelModelIncrementalTest, FlagsViewsAndPositionsEqualAFullRecomputeThroughRandomEditsUndoAndRedo)
{
    int created = 0;
    int kinds = 0;
    int removed = 0;
    int undone = 0;
    int redone = 0;
    for (const unsigned seed : {21u, 22u, 23u, 24u}) {
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        const auto userChannel = [this, &random] { return randomUserChannel(channels(), random); };
        for (int step = 0; step < 60; ++step) {
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": ";
            const std::string name = "C" + std::to_string(++created);
            switch (pick(11)) {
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
            case 3:
                // An earlier row's kind flags change while no row is added or removed.
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel()) {
                    const bool text = channel->kindFlags().has(ChannelFilterFlag::TextOutput);
                    what += "kind of " + channel->name().toUtf8() + (text ? " back to a number" : " to text");
                    edit([&] { channel->setSensorType(text ? TID_FUNCTION : TID_BIT_STRING); });
                    ++kinds;
                }
                break;
            case 4: {
                const kelm::GuardedPtr<UnifiedChannel> fed = userChannel();
                const kelm::GuardedPtr<UnifiedChannel> source = userChannel();
                if (fed && source && fed != source && fed->mainChannel() && source->mainChannel()
                    && !fed->mainChannel()->wouldCreateCircle(*source->mainChannel()->item())) {
                    what += "source of " + fed->name().toUtf8() + " := " + source->name().toUtf8();
                    channels().setPrimarySource(fed, kelm::GuardedPtr<Channel>(source->mainChannel()));
                }
                break;
            }
            case 5:
                renameStep(userChannel(), name, what);
                break;
            case 6:
                removeStep(userChannel(), what, removed);
                break;
            case 7:
            case 8:
                undoStep(what, undone);
                break;
            default:
                redoStep(what, redone);
                break;
            }
            expectEqualsAFullRecompute(what);
            if (HasFatalFailure())
                return;
        }
    }
    // The walk met what it was meant to.
    EXPECT_GE(kinds, 10);
    EXPECT_GE(removed, 5);
    EXPECT_GE(undone, 10);
    EXPECT_GE(redone, 5);
}

// A view built before a bracket that appends channels and changes an earlier row's kind:
// the earlier row must leave or join the view, not only the appended ones arrive.
TEST_F(ChannelModelIncrementalTest, AViewFollowsAnEarlierRowsKindChangeMadeWithAnAppend)
{
    const kelm::GuardedPtr<UnifiedChannel> early = channels().addChannel(6, L"Early");
    ASSERT_TRUE(early);
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> text =
        channels().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::TextOutput));
    const auto holds = [&text](const kelm::GuardedPtr<UnifiedChannel>& channel) {
        return text->holds(kelm::GuardedPtr<Channel>(channel));
    };
    const bool before = holds(early);
    edit([&] {
        early->setSensorType(TID_BIT_STRING);
        channels().addChannel(6, L"Late");
    });
    EXPECT_NE(holds(early), before);
    EXPECT_EQ(holds(early), !channelFilterRejects(text->filter(), early->kindFlags()));
    expectEqualsAFullRecompute("after the bracket");
    m_history.undo();
    EXPECT_EQ(holds(early), before);
    expectEqualsAFullRecompute("undone");
}

// CAN signals with and without filters, several of one bracket, renames and removals: the undo
// of a removal puts the rows back among the others, not at the end, and the views take each in
// where it belongs without a rebuild, staying equal to one built afresh through undo and redo.
TEST_F(ChannelModelIncrementalTest, CanSignalsInsertedAmongTheRowsLeaveEveryViewAsARebuildWould)
{
    openWithViews(21);
    int created = 0;
    int placedInside = 0;
    int removed = 0;
    int undone = 0;
    int redone = 0;
    std::mt19937 random(31);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const auto canSignals = [this] {
        std::vector<kelm::GuardedPtr<UnifiedChannel>> found;
        for (const auto& row : channels().rows()) {
            if (row->kindFlags().has(ChannelFilterFlag::CanSource) && !row->kindFlags().has(ChannelFilterFlag::Predefined))
                found.emplace_back(row.get());
        }
        return found;
    };
    const auto create = [&](int port) {
        const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), port);
        // A filter on its input, as imported signals often have: its channel is appended.
        if (created++ % 3 == 0)
            InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    };
    const auto undo = [&] {
        const std::size_t count = channels().rows().size();
        const UnifiedChannel* last = count == 0 ? nullptr : channels().rows().back().get();
        m_history.undo();
        // Rows came back before the one that was last.
        if (count > 0 && channels().rows().size() > count && channels().rows()[count - 1].get() != last)
            ++placedInside;
        ++undone;
    };
    // First a removal of signals among others, undone one by one. The first signal's source
    // goes among the rows, which rebuilds the master list once; from then on the list is
    // compared with the channel groups.
    create(0);
    m_masterInGroupOrder = true;
    expectEqualsAFullRecompute("first signal");
    for (int port : {1, 0, 1, 0, 1})
        create(port);
    for (int k = 0; k < 2; ++k) {
        const std::vector<kelm::GuardedPtr<UnifiedChannel>> signals = canSignals();
        ASSERT_GE(signals.size(), 4U);
        channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(signals[1]))));
        expectEqualsAFullRecompute("prologue removal");
    }
    for (int k = 0; k < 2; ++k) {
        undo();
        expectEqualsAFullRecompute("prologue undo");
    }
    ASSERT_EQ(placedInside, 2);
    for (int step = 0; step < 200; ++step) {
        std::string what = "step " + std::to_string(step) + ": ";
        switch (pick(12)) {
        case 0:
        case 1:
        case 2:
            what += "signal";
            create(static_cast<int>(pick(2)));
            break;
        case 3: {
            // Later ports' signals first: the inserts come in another order than their rows.
            const std::size_t count = pick(3) == 0 ? 20 : 3;
            what += std::to_string(count) + " signals in one step";
            const kelm::SetupUndoScope scope(model(), kelm::String(L"several"));
            for (std::size_t k = 0; k < count; ++k)
                create(static_cast<int>((k + 1) % 2));
            break;
        }
        case 4:
            what += "plain channel";
            channels().addChannel(6, kelm::String::fromUtf8("C" + std::to_string(step)));
            break;
        case 5: {
            const std::vector<kelm::GuardedPtr<UnifiedChannel>> signals = canSignals();
            if (!signals.empty()) {
                const kelm::GuardedPtr<UnifiedChannel> signal = signals[pick(signals.size())];
                what += "rename " + signal->name().toUtf8();
                CanSetupSignal(*signal).setName(kelm::String::fromUtf8("Renamed " + std::to_string(step)));
            }
            break;
        }
        case 6: {
            const std::vector<kelm::GuardedPtr<UnifiedChannel>> signals = canSignals();
            if (!signals.empty())
                removeStep(signals[pick(signals.size())], what, removed);
            break;
        }
        case 7:
        case 8:
            if (m_history.canUndo()) {
                what += "undo";
                undo();
            }
            break;
        default:
            redoStep(what, redone);
            break;
        }
        expectEqualsAFullRecompute(what);
        if (HasFatalFailure())
            return;
    }
    // The walk met what it was meant to.
    EXPECT_GE(placedInside, 4);
    EXPECT_GE(removed, 5);
    EXPECT_GE(undone, 10);
    EXPECT_GE(redone, 5);
}

// Signals of the first port land between its last signal and the second port's first, the
// place an import of alternating ports fills: each insert halves the room between those
// neighbours' row keys until every row takes a new key. The views place what a step inserted
// by those keys, a step of one insert or of several (up to past what they search), and must
// list what a rebuild would through it all, through undo and redo too.
TEST_F(ChannelModelIncrementalTest, SignalsCrowdedBetweenTwoPortsLeaveEveryViewAsARebuildWould)
{
    openWithViews(21);
    int created = 0;
    const auto create = [&](int port) {
        const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), port);
        if (created++ % 2 == 0)
            InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    };
    create(0);
    create(1);
    m_masterInGroupOrder = true;
    expectEqualsAFullRecompute("both ports");
    // Past 32 inserts at one place the keys run out; a step of 17 is past what a view searches.
    for (int step = 0; step < 40; ++step) {
        const int count = 1 + step % 17;
        {
            const kelm::SetupUndoScope scope(model(), kelm::String(L"signals"));
            for (int k = 0; k < count; ++k)
                create(k % 3 == 2 ? 1 : 0);
        }
        expectEqualsAFullRecompute("step " + std::to_string(step) + ", " + std::to_string(count) + " signals");
        if (HasFatalFailure())
            return;
    }
    for (int k = 0; k < 6; ++k) {
        m_history.undo();
        expectEqualsAFullRecompute("undo " + std::to_string(k));
    }
    for (int k = 0; k < 6; ++k) {
        m_history.redo();
        expectEqualsAFullRecompute("redo " + std::to_string(k));
    }
    EXPECT_GT(created, 2 * 32);
}

// Rows a view read while no other had: one made inside a bracket reads the channel added
// there, whose kind then changes in the same bracket; every view, the one made late included,
// must follow that change as a rebuild would.
TEST_F(ChannelModelIncrementalTest, AViewMadeInsideABracketDoesNotHideAKindChangeFromTheOthers)
{
    channels().addChannel(6, L"Before");
    edit([&] {
        const kelm::GuardedPtr<UnifiedChannel> fresh = channels().addChannel(6, L"Fresh");
        ASSERT_TRUE(fresh);
        m_views.push_back(channels().channelFilterModel(ChannelFilterFlag::NumericOutput | ChannelFilterFlag::Output));
        ASSERT_TRUE(m_views.back()->findByName(L"Before"));
        fresh->setSensorType(TID_BIT_STRING);
        channels().addChannel(6, L"After");
    });
    expectEqualsAFullRecompute("kind changed after a late view read the row");
    m_history.undo();
    expectEqualsAFullRecompute("undone");
    m_history.redo();
    expectEqualsAFullRecompute("redone");
}

// More rows inserted than the model lists for its views, in one step and one by one without a
// change of the revision in between: each view still equals one built afresh, and an undo of
// the step takes every row out again.
TEST_F(ChannelModelIncrementalTest, ViewsEqualARebuildPastTheInsertsTheModelLists)
{
    const auto expectFreshRows = [this](const std::string& step) {
        SCOPED_TRACE(step);
        for (const kelm::RefCountedGuardedPtr<ChannelFilterModel>& view : m_views) {
            std::vector<const UnifiedChannel*> fresh;
            for (const auto& row : channels().rows()) {
                if (!channelFilterRejects(view->filter(), row->kindFlags()))
                    fresh.push_back(row.get());
            }
            ASSERT_EQ(rowsOf(*view), fresh) << "filter " << view->filter().word();
        }
    };
    const std::size_t before = channels().rows().size();
    edit([&] {
        for (int k = 0; k < 4100; ++k)
            channels().addChannel(6, kelm::String::fromUtf8("Bulk " + std::to_string(k)));
    });
    expectFreshRows("one step");
    ASSERT_EQ(channels().findChannel(L"Bulk 4099", ChannelFilterFlags()).get(), channels().rows().back().get());
    m_history.undo();
    expectFreshRows("undone");
    ASSERT_EQ(channels().rows().size(), before);
    for (int k = 0; k < 4100; ++k) {
        const kelm::String name = kelm::String::fromUtf8("One " + std::to_string(k));
        channels().addChannel(6, name);
        if (k % 700 == 0 || (k >= 4090 && k <= 4100)) {
            expectFreshRows("one by one, " + std::to_string(k));
            ASSERT_TRUE(channels().findChannel(name, ChannelFilterFlags()));
            if (HasFatalFailure())
                return;
        }
    }
    expectEqualsAFullRecompute("one by one");
}

// Several CAN signals of one name (as a stored setup may hold them), some inserted among the
// rows after the others were named:
// each view finds the first of them in its row order, through renames, a removal, undo and
// redo. A channel removed inside a bracket is not found while the views still list it.
TEST_F(ChannelModelIncrementalTest, ViewsFindTheFirstOfChannelsSharingANameWhereverTheyWereInserted)
{
    openWithViews(21);
    const auto canSignals = [this] {
        std::vector<kelm::GuardedPtr<UnifiedChannel>> found;
        for (const auto& row : channels().rows()) {
            if (row->kindFlags().has(ChannelFilterFlag::CanSource) && row->kindFlags().has(ChannelFilterFlag::Output)
                && !row->kindFlags().has(ChannelFilterFlag::Predefined))
                found.emplace_back(row.get());
        }
        return found;
    };
    // Written to the stored item: a rename through the model refuses a name in use.
    const auto rename = [this](const kelm::GuardedPtr<UnifiedChannel>& signal, const wchar_t* name) {
        ASSERT_TRUE(signal && signal->mainChannel());
        edit([&] { signal->mainChannel()->item()->setString(VID_NAME, kelm::String(name)); });
        ASSERT_EQ(signal->name(), kelm::String(name));
    };
    for (int port : {1, 1, 1, 0, 0})
        CanSetupSignal::createNamed(model(), CanSetupSignal(), port);
    std::vector<kelm::GuardedPtr<UnifiedChannel>> signals = canSignals();
    ASSERT_EQ(signals.size(), 5U);
    rename(signals[4], L"Same");
    rename(signals[2], L"Same");
    expectEqualsAFullRecompute("two of one name");
    // Signals of port 0 go before those of port 1: inserted among the rows, renamed into the name.
    for (int k = 0; k < 3; ++k) {
        const std::vector<kelm::GuardedPtr<UnifiedChannel>> before = canSignals();
        CanSetupSignal::createNamed(model(), CanSetupSignal(), 0);
        for (const kelm::GuardedPtr<UnifiedChannel>& signal : canSignals()) {
            if (std::find(before.begin(), before.end(), signal) == before.end())
                rename(signal, L"Same");
        }
        expectEqualsAFullRecompute("inserted and renamed " + std::to_string(k));
    }
    signals = canSignals();
    rename(signals[0], L"Same");
    rename(signals[1], L"Other");
    expectEqualsAFullRecompute("first renamed in, second out");
    const UnifiedChannel* const first = m_views.front()->findByName(L"Same").get();
    ASSERT_TRUE(first);
    edit([&] {
        channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(const_cast<UnifiedChannel*>(first)))));
        for (const kelm::RefCountedGuardedPtr<ChannelFilterModel>& view : m_views) {
            const kelm::GuardedPtr<UnifiedChannel> found = view->findByName(L"Same");
            EXPECT_TRUE(!found || found->name() == kelm::String(L"Same"));
            EXPECT_NE(found.get(), first);
        }
    });
    expectEqualsAFullRecompute("first removed");
    m_history.undo();
    expectEqualsAFullRecompute("removal undone");
    for (int k = 0; k < 4; ++k)
        m_history.undo();
    expectEqualsAFullRecompute("renames undone");
    for (int k = 0; k < 5; ++k)
        m_history.redo();
    expectEqualsAFullRecompute("redone");
}


// The model follows each flush by what changed only: after every step of random edits (channels
// of several kinds added, renamed, given units, removed, CAN signals with filters, undo and
// redo), each with a flush, its rows and every channel's unified channel are those of a model
// loaded afresh from a copy of the store.
TEST_F(ChannelModelIncrementalTest, RowsAndUnifiedChannelsEqualAFreshLoadOfTheStoreAfterEveryFlush)
{
    const kelm::units::UnitID bar(L"pressure:bar");
    const kelm::units::UnitID psi(L"pressure:psi");
    openWithViews(21);
    int created = 0;
    int withUnits = 0;
    int signals = 0;
    int removed = 0;
    int undone = 0;
    int redone = 0;
    for (const unsigned seed : {41u, 42u, 43u}) {
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        const auto userChannel = [this, &random] { return randomUserChannel(channels(), random); };
        for (int step = 0; step < 40; ++step) {
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": ";
            const std::string name = "C" + std::to_string(++created);
            switch (pick(10)) {
            case 0: {
                // Number, text, logic and filter channels: text ones gain a raw member.
                const int kind = std::array<int, 4>{6, 5, 8, 12}[pick(4)];
                what += "add kind " + std::to_string(kind);
                channels().addChannel(kind, kelm::String::fromUtf8(name));
                break;
            }
            case 1:
                if (const kelm::GuardedPtr<UnifiedChannel> channel = userChannel()) {
                    what += "units of " + channel->name().toUtf8();
                    // Display units other than the channel's give it a units member, where it
                    // may have one: any row is tried, raw CAN sources and text channels too.
                    edit([&] {
                        channel->setUnits(bar);
                        channel->setUnitsIfAllowed(pick(2) == 0 ? psi : bar);
                    });
                    ++withUnits;
                }
                break;
            case 2:
            case 3: {
                what += "CAN signal";
                const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), static_cast<int>(pick(2)));
                if (pick(2) == 0)
                    InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
                ++signals;
                break;
            }
            case 4:
                renameStep(userChannel(), name, what);
                break;
            case 5:
                removeStep(userChannel(), what, removed);
                break;
            case 6:
            case 7:
                undoStep(what, undone);
                break;
            default:
                redoStep(what, redone);
                break;
            }
            model().flushNodeEvents();
            SCOPED_TRACE(what);
            ASSERT_EQ(modelPicture(channels()), freshPicture(model()));
        }
    }
    // The walk met what it was meant to.
    EXPECT_GE(withUnits, 5);
    EXPECT_GE(signals, 10);
    EXPECT_GE(removed, 5);
    EXPECT_GE(undone, 10);
    EXPECT_GE(redone, 3);
}

// A CAN signal's channel takes its kind from its source: when the source row is removed, and
// when that removal is undone and redone, the channel reads it afresh, though nothing was
// written to the channel's own item.
TEST_F(ChannelModelIncrementalTest, AChannelReadsItsKindAgainWhenItsSourceGoesAndComesBack)
{
    openWithViews(21);
    const CanSetupSignal signal = CanSetupSignal::createNamed(model(), CanSetupSignal(), 0);
    model().flushNodeEvents();
    const kelm::GuardedPtr<UnifiedChannel> channel = channels().unifiedChannelOfItem(signal.channelItem());
    const kelm::GuardedPtr<UnifiedChannel> source = channels().unifiedChannelOfItem(signal.sourceItem());
    ASSERT_TRUE(channel && source);
    ASSERT_NE(channel.get(), source.get());
    ASSERT_TRUE(channel->kindFlags().has(ChannelFilterFlag::CanSource));
    m_history.clearUndo();
    channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(source))));
    ASSERT_TRUE(channel);
    const struct
    {
        const char* step;
        void (kelm::CommandHistory::*replay)();
        bool fedByCan;
    } steps[] = {
        {"removed", nullptr, false},
        {"undone", &kelm::CommandHistory::undo, true},
        {"redone", &kelm::CommandHistory::redo, false},
        {"undone again", &kelm::CommandHistory::undo, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.replay)
            (m_history.*step.replay)();
        model().flushNodeEvents();
        ASSERT_TRUE(channel);
        EXPECT_EQ(channel->kindFlags().has(ChannelFilterFlag::CanSource), step.fedByCan);
        expectEqualsAFullRecompute(step.step);
    }
}
