// Unified channels: which units member and which units conversion part a reload leaves, for
// every units mode and every pairing of units, whatever the channel held before the reload;
// and, through random units edits, undo and redo, a live model that ends as one loaded afresh.
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unitpreferences.h"
#include "channels/test_channelpicture.h"
#include "channels/test_unifiedchannelfixture.h"
#include "channels/test_unitsvalues.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_randomuserchannel.h"

#include "storage_ids.h"
#include "support/test_setupchannelfixture.h"

#include "model/kelm_modelselection.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace unitstest;

// Drives unified channels through units changes and compares what is left with a known answer. The
// table tests write a state straight to the store, force a reload with markDirty, refresh and
// settle, and then look at the units member or at the items of the input 1 chain. The random walk
// instead edits through the channel model and the undo history, and after each step loads a second
// model from a copy of the store, so the fresh load is the expected result. Automatic unit
// preferences start switched off in both fixtures, because they can create a units member by
// themselves.
class UnifiedUnitsModesTest : public UnifiedChannelTest
{
protected:
    UnifiedUnitsModesTest() { model().unitPreferences()->setAutoApply(false); }

    // Writes the mode and the override as a store would hold them, then reloads as the model
    // does after the events of the write.
    void writeMode(UnifiedChannel& unified, int mode, const kelm::units::UnitID& override)
    {
        SetupChannel& main = *unified.mainChannel();
        edit([&] {
            // Both flags are written each time, so the mode left by an earlier step is cleared as
            // well: plain mode stores 0 and 0, override mode 1 and 0.
            main.item()->insertValueT(VID_IS_UNITS_OVERRIDE, std::uint8_t{mode == OverrideMode ? 1u : 0u});
            main.item()->insertValueT(VID_UNITS_PASSTHROUGH, std::uint8_t{mode == PassthroughMode ? 1u : 0u});
            // An empty override is not written, so whatever override the item already held stays
            // there.
            if (!override.isEmpty())
                main.setUnitsOverride(override);
        });
        // The reload is forced by hand: the main channel has to reread its item before settle lets
        // the unified channel decide on its members.
        main.markDirty();
        main.refresh();
        settle(unified);
    }
};

TEST_F(UnifiedUnitsModesTest, OnlyDisplayUnitsThatDifferFromTheUnitsKeepAUnitsMember)
{
    struct Case
    {
        const char* what;
        int mode;
        const kelm::units::UnitID& units;
        // The plain and passthrough rows carry Psi too. A stored override is thus present in each
        // row, and the result has to follow from the mode, not from an override being there.
        const kelm::units::UnitID& override;
        bool wantMember;
    } cases[] = {
        {"plain with units", PlainMode, Bar, Psi, false},
        {"plain without units", PlainMode, NoUnits, Psi, false},
        {"passthrough with units", PassthroughMode, Bar, Psi, false},
        {"passthrough without units", PassthroughMode, NoUnits, Psi, false},
        {"override to other units", OverrideMode, Bar, Psi, true},
        {"override to the units", OverrideMode, Bar, Bar, false},
    };
    int made = 0;
    for (const Case& c : cases) {
        // From a channel without a member and from one whose member an override made.
        for (const bool memberBefore : {false, true}) {
            // Six cases run twice give Oil1 to Oil12. A name of its own for each channel keeps the
            // name checks below from being met by a channel of an earlier round.
            const std::string name = "Oil" + std::to_string(++made);
            SetupChannel& oil = bind(output(name.c_str()));
            if (!c.units.isEmpty())
                edit([&] { oil.setUnits(c.units); });
            UnifiedChannel& unified = unify(oil);
            settle(unified);
            if (memberBefore) {
                // A channel without units borrows Bar so that the override to Psi has something to
                // differ from and makes the member. The units are taken away again below, which
                // leaves the reload to start from a member whose main channel has no units.
                if (c.units.isEmpty())
                    edit([&] { oil.setUnits(Bar); });
                unified.setUnitsIfAllowed(Psi);
                settle(unified);
                ASSERT_TRUE(unified.member(UnifiedChannel::UnitsMember)) << c.what;
                if (c.units.isEmpty())
                    edit([&] { oil.setUnits(NoUnits); });
            }
            writeMode(unified, c.mode, c.override);
            // Fetched only after the reload, since the reload may remove the member made above and
            // a pointer taken earlier could dangle.
            const SetupChannel* member = unified.member(UnifiedChannel::UnitsMember).get();
            EXPECT_EQ(member != nullptr, c.wantMember) << c.what << (memberBefore ? ", member before" : "");
            // The channel's name is borne by the member while there is one, else by the main member.
            EXPECT_EQ(nameOf((member ? member : &oil)->item()), name) << c.what;
            EXPECT_EQ(unified.name().toUtf8(), name) << c.what;
        }
    }
}

TEST_F(UnifiedUnitsModesTest, AppliedPreferencesGiveAMemberOnlyToChannelsWithUnits)
{
    model().unitPreferences()->setPresetUS();
    model().unitPreferences()->setAutoApply(true);
    const kelm::units::UnitID preferred = model().preferredUnit(Bar);
    // Were the preferred unit Bar itself, there would be no difference to show and no member to
    // expect, so the rest would prove nothing.
    ASSERT_FALSE(preferred == Bar);
    SetupChannel& oil = bind(output("Oil"));
    SetupChannel& plain = bind(output("Plain"));
    edit([&] { oil.setUnits(Bar); });
    UnifiedChannel& withUnits = unify(oil);
    UnifiedChannel& without = unify(plain);
    settle(withUnits);
    settle(without);
    // Fatal on purpose, as the next line dereferences the member.
    ASSERT_TRUE(withUnits.member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(withUnits.member(UnifiedChannel::UnitsMember)->units(), preferred);
    EXPECT_FALSE(without.member(UnifiedChannel::UnitsMember));

    // Passthrough shows the units themselves, applied preferences or not.
    writeMode(withUnits, PassthroughMode, NoUnits);
    // Automatic preferences are still on here, so the member disappears because of the passthrough
    // flag alone.
    EXPECT_FALSE(withUnits.member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(nameOf(oil.item()), "Oil");
}

TEST_F(UnifiedUnitsModesTest, AConversionPartStandsWhereTheSourceAndInputUnitsDifferAndGoesWhereTheyAgree)
{
    // A part made before stays while one side has no units: nothing then says what it should
    // convert, and a store that holds one keeps it.
    struct Case
    {
        const char* what;
        const kelm::units::UnitID& sourceUnits;
        const kelm::units::UnitID& inputUnits;
        // The expected result for a channel that had no part before, with the result for one that
        // had a part next to it. The two differ only in the rows where one side lacks units.
        bool wantPart;
        bool wantPartKept;
    } cases[] = {
        {"neither", NoUnits, NoUnits, false, false},
        {"source only", KilometresPerHour, NoUnits, false, true},
        {"input only", NoUnits, MetresPerSecond, false, true},
        {"the same", KilometresPerHour, KilometresPerHour, false, false},
        {"different", KilometresPerHour, MetresPerSecond, true, true},
    };
    int made = 0;
    for (const Case& c : cases) {
        for (const bool partBefore : {false, true}) {
            const std::string number = std::to_string(++made);
            SetupChannel& speed = bind(output(("Speed" + number).c_str()));
            SetupChannel& wheel = bind(output(("Wheel" + number).c_str()));
            connect(wheel.item(), 1, speed.item());
            // Made once and asked again after each change. The expected count goes from one part
            // to none in some rounds, so the chain has to answer from the present connections, not
            // from those at its construction.
            const InputModifierChain chain(wheel.item(), 1);
            UnifiedChannel& unified = unify(wheel);
            settle(unified);
            // Kilometres per hour at the source against metres per second at the input gives
            // exactly one part, whatever units the case itself goes on to set.
            if (partBefore) {
                edit([&] { speed.setUnits(KilometresPerHour); });
                unified.setInputUnits(MetresPerSecond);
                settle(unified);
                ASSERT_EQ(chain.items().size(), 1u) << c.what;
            }
            edit([&] {
                speed.setUnits(c.sourceUnits);
                wheel.setInputUnits(c.inputUnits);
            });
            // The source rereads its units before the channel it feeds, so that settle compares
            // current units on both sides.
            speed.markDirty();
            speed.refresh();
            wheel.markDirty();
            wheel.refresh();
            settle(unified);
            // For "source only" the source has kilometres per hour and the input nothing: a round
            // without a part expects 0 items, a round that began with one expects 1.
            const bool want = partBefore ? c.wantPartKept : c.wantPart;
            EXPECT_EQ(chain.items().size(), want ? 1u : 0u) << c.what << (partBefore ? ", part before" : "");
            // With a part in between, the chain must still lead back to the speed channel: adding
            // or removing a part may not break the connection.
            EXPECT_EQ(chain.sourceItem(), speed.item()) << c.what;

            // A reload with nothing changed writes nothing, part or none.
            const std::int64_t revision = model().revision();
            unified.markDirty();
            settle(unified);
            EXPECT_EQ(model().revision(), revision) << c.what;
        }
    }
}

// Every listed channel's name with the number of items its input 1 chain holds: where the
// conversion parts stand.
std::string chainPicture(UnifiedChannelModel& channels)
{
    std::vector<std::string> picture;
    // Null entries are passed over, and so are part channels, which show up only through the chain
    // they belong to. A channel with one conversion part gives a line such as "C3 1".
    for (const kelm::GuardedPtr<SetupChannel>& channel : channels.master().channels()) {
        if (channel && !channel->isPartChannel())
            picture.push_back(channel->name().toUtf8() + " " +
                              std::to_string(InputModifierChain(channel->item(), 1).items().size()));
    }
    // The two models compared may list their channels in different orders; sorting leaves only
    // real differences in the text.
    std::sort(picture.begin(), picture.end());
    std::string lines;
    for (const std::string& line : picture)
        lines += line + "\n";
    return lines;
}

class UnitsEditsTest : public SetupChannelTest
{
protected:
    UnitsEditsTest()
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        // Comes last, so that undo in the random walk cannot step back into the fixture's own
        // preparation.
        m_history.clearUndo();
    }

    // The model lives in the base class and would otherwise outlive m_companion, which is
    // destroyed right after this body. Resetting it here makes the model go first.
    ~UnitsEditsTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    // The rows and the conversion parts as a model loaded afresh from the store finds them.
    void expectAsLoadedAfresh(const std::string& step)
    {
        SCOPED_TRACE(step);
        // Pending events are delivered first; without this the live model could lag behind the
        // store that is about to be copied.
        model().flushNodeEvents();
        const std::shared_ptr<SetupModel> copy = storeCopy(model());
        UnifiedChannelModel loaded(*copy);
        loaded.load();
        // These assertions leave only this helper, so the caller has to ask HasFatalFailure to
        // stop as well.
        ASSERT_EQ(modelPicture(channels()), modelPicture(loaded));
        ASSERT_EQ(chainPicture(channels()), chainPicture(loaded));
    }

    ScopedChannelCompanion m_companion;
};

TEST_F(UnitsEditsTest, RandomUnitsEditsUndoAndRedoLeaveTheModelAsALoadWouldMakeIt)
{
    const kelm::GuardedPtr<UnifiedChannel> speed = channels().addChannel(6, L"Speed");
    ASSERT_TRUE(speed);
    speed->setUnits(KilometresPerHour);
    expectAsLoadedAfresh("start");
    const kelm::units::UnitID* const units[] = {&NoUnits, &Bar, &KilometresPerHour};
    const kelm::units::UnitID* const inputUnits[] = {&NoUnits, &KilometresPerHour, &MetresPerSecond};
    int created = 0;
    int members = 0;
    int parts = 0;
    // The fixed seed repeats the same walk on each run with the same standard library, so a
    // failing step can be reached again.
    std::mt19937 random(11);
    // Both bounds are inclusive, hence count - 1: pick(3) gives 0, 1 or 2. The count must not be
    // 0, as the subtraction would wrap round.
    const auto pick = [&random](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    for (int step = 0; step < 120; ++step) {
        std::string what = "step " + std::to_string(step) + ": ";
        const kelm::GuardedPtr<UnifiedChannel> channel = randomUserChannel(channels(), random);
        // Without a channel to work on the step becomes an add, so the cases that dereference the
        // channel are reached only with one. Action 8 has no label of its own and lands in the
        // default, redo.
        const std::size_t action = channel ? pick(9) : 0;
        switch (action) {
        case 0:
            what += "add";
            // The counter never goes back, not even after an undo, so a name is not handed out
            // twice and the lines of chainPicture stay distinguishable.
            channels().addChannel(6, kelm::String::fromUtf8("C" + std::to_string(++created)));
            break;
        case 1:
            what += "units of " + channel->name().toUtf8();
            channel->setUnits(*units[pick(3)]);
            break;
        case 2:
            what += "override on " + channel->name().toUtf8();
            channel->setUnitsIfAllowed(pick(2) == 0 ? Psi : MetresPerSecond);
            break;
        case 3:
            what += "mode of " + channel->name().toUtf8();
            channel->setUnitsMode(pick(2) == 0 ? PlainMode : PassthroughMode);
            break;
        case 4:
            what += "fed with input units " + channel->name().toUtf8();
            channels().setPrimarySource(channel, kelm::GuardedPtr<Channel>(speed));
            // Checked again because the change of source comes between the choice of the channel
            // and this use.
            if (channel)
                channel->setInputUnits(*inputUnits[pick(3)]);
            break;
        case 5:
            what += "speed's units";
            speed->setUnits(*units[pick(3)]);
            break;
        case 6:
            what += "remove " + channel->name().toUtf8();
            channels().removeRows(kelm::ModelSelection(channels().indexOf(kelm::GuardedPtr<Channel>(channel))));
            break;
        case 7:
            // With nothing to undo the step changes nothing, but the comparison below still runs.
            if (m_history.canUndo()) {
                what += "undo";
                m_history.undo();
            }
            break;
        default:
            if (m_history.canRedo()) {
                what += "redo";
                m_history.redo();
            }
            break;
        }
        expectAsLoadedAfresh(what);
        if (HasFatalFailure())
            return;
        // Rows are counted anew after each step, so a member that lasts ten steps adds ten. The
        // totals only have to show that members and parts occurred at all.
        for (const auto& row : channels().rows()) {
            members += row->member(UnifiedChannel::UnitsMember) ? 1 : 0;
            if (row->mainChannel())
                parts += InputModifierChain(row->mainChannel()->item(), 1).items().empty() ? 0 : 1;
        }
    }
    // The edits made what the comparison is about.
    EXPECT_GT(members, 0);
    EXPECT_GT(parts, 0);
}

} // namespace
