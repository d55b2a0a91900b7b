// The unified channel model over a new setup that builds it as its channel companion: loading
// and joining members, one reset per update bracket, renames, primary sources, removal,
// default names, the shared filtered views and the setup's channel look-ups.
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_channelmodel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "document/setup_fatalerror.h"
#include "model/setup_setupfactory.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "model/kelm_modelselection.h"
#include "units/kelm_units.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testing::ElementsAre;
using testsupport::thrownMessage;

namespace {

// Two units of one quantity. The tests give a channel bar as its own units and then psi as its
// display units; the difference is what makes the channel grow a units member, while bar alone
// makes none.
const kelm::units::UnitID Bar(L"pressure:bar");
const kelm::units::UnitID Psi(L"pressure:psi");

// Collects what the setup shows as errors while it lives.
class ShownErrors
{
public:
    // The handler writes into texts through this. texts is declared before m_previous, so the list
    // already exists when the initialiser of m_previous installs the handler.
    ShownErrors()
        : m_previous(setSetupErrorMessage([this](const kelm::String& text) { texts.push_back(text.toUtf8()); }))
    {
    }
    // Puts back the handler found at construction while texts is still alive. Nested objects must
    // therefore end in reverse order of creation, which block scope gives.
    ~ShownErrors() { setSetupErrorMessage(m_previous); }
    // A copy would put the handler back a second time, and the installed handler would still write
    // to the first object's texts.
    ShownErrors(const ShownErrors&) = delete;
    ShownErrors& operator=(const ShownErrors&) = delete;

    std::vector<std::string> texts;

private:
    SetupErrorMessage m_previous;
};

// Runs each test on a new setup whose unified model is built by the companion factory. The fixture
// counts that model's resets and starts with an empty undo history, so a test can state exactly
// which steps and how many resets its own edits gave.
class ChannelModelTest : public SetupChannelTest
{
protected:
    // The members, m_companion among them, are constructed before this body runs, so the companion
    // factory is in place when the new setup is made and the setup gets its unified model.
    ChannelModelTest()
    {
        useSetup(newSetupModel(DisplayType));
        // A channel in bar has kPa as its preferred unit, and applying the preferences gives it a
        // units member. With auto-apply off, members come from what a test does itself.
        model().unitPreferences()->setAutoApply(false);
        // A reset is announced as a change with an empty selection; a change that names cells is
        // not counted. The lambda refers to the fixture, so the model must go while resets still
        // exists.
        channels().kelm::Model::changed.connect([this](const kelm::ModelSelection& selection) {
            if (selection.isEmpty())
                ++resets;
        });
        // Drops what the set-up above recorded, so that a history check starts from the single
        // entry "Original State".
        m_history.clearUndo();
    }

    // The body runs before any member is destroyed. Resetting the setup here keeps both
    // m_companion and the counter resets alive while the model goes and still sends its last
    // changes; left to the base class, both would already be gone.
    ~ChannelModelTest() override
    {
        // The setup goes before the companion factories are restored.
        m_model.reset();
    }

    // Asks the setup at each call instead of keeping a pointer, so the answer follows useSetup
    // when a test opens another setup.
    UnifiedChannelModel& channels()
    {
        UnifiedChannelModel* unified = model().unifiedChannelModel();
        EXPECT_NE(unified, nullptr);
        return *unified;
    }

    // Adds a row and returns it by reference. The reference ends with the row: a test that removes
    // the channel must hold a GuardedPtr, which then turns null, and must look the channel up
    // again after an undo, since the row comes back as a new object.
    UnifiedChannel& add(int kind, const char* name)
    {
        const kelm::GuardedPtr<UnifiedChannel> added = channels().addChannel(kind, kelm::String::fromUtf8(name));
        EXPECT_TRUE(added) << name;
        return *added;
    }

    // The names come in row order, so comparing two of these lists checks the places of the rows
    // as well as which rows there are.
    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        for (const auto& row : channels().rows())
            names.push_back(row->name().toUtf8());
        return names;
    }

    // Needs a view that is up to date: between a removal and the next reset a view can hold a row
    // whose channelAt is null.
    static std::vector<std::string> namesIn(const ChannelFilterModel& view)
    {
        std::vector<std::string> names;
        for (int row = 0; row < view.rowCount(); ++row)
            names.push_back(view.channelAt(row)->name().toUtf8());
        return names;
    }

    // Takes const pointers because the tests find predefined rows through the const row list; the
    // cast is needed for indexOf. The selection holds row indexes, so build it just before it is
    // used and not across an edit that moves rows.
    kelm::ModelSelection selectionOf(std::initializer_list<const UnifiedChannel*> chosen)
    {
        kelm::ModelSelection selection;
        for (const UnifiedChannel* channel : chosen)
            selection.add(channels().indexOf(kelm::GuardedPtr<Channel>(const_cast<UnifiedChannel*>(channel))));
        return selection;
    }

    // The whole store as bytes. Equality before an edit and after its undo shows that no record
    // was left behind or changed, including ones that no look-up of the model would reveal.
    std::vector<std::uint8_t> saved() { return setuptest::memorySave(model().session().handle()); }

    // Declared here and not created in the constructor body, so that it surrounds the life of the
    // setup: constructed before the setup is made, destroyed after the destructor has let it go.
    ScopedChannelCompanion m_companion;
    int resets = 0;
};

} // namespace

// Covers the basic look-ups on a setup that already has rows before the test adds one: by row, by
// main member, by name and by index.
TEST_F(ChannelModelTest, ANewSetupLoadsOneRowPerChannelWithItsPredefinedChannels)
{
    ASSERT_GT(channels().rowCount(), 0);
    for (const auto& row : channels().rows()) {
        ASSERT_TRUE(row->mainChannel());
        // A look-up by the row and one by its main setup channel must give the same number,
        // because rowOf resolves a member to the row that holds it.
        EXPECT_EQ(channels().rowOf(kelm::GuardedPtr<Channel>(row.get())),
                  channels().rowOf(kelm::GuardedPtr<Channel>(row->mainChannel().get())));
    }
    UnifiedChannel& oil = add(6, "Oil");
    // A new output goes to the end of the master list, and the rows follow that order, so it
    // becomes the last row.
    EXPECT_EQ(rowNames().back(), "Oil");
    EXPECT_EQ(channels().findByName(L"Oil").get(), &oil);
    // Names are matched with their case, so "oil" does not find "Oil".
    EXPECT_FALSE(channels().findByName(L"oil"));
    EXPECT_EQ(channels().displayText(channels().indexOf(kelm::GuardedPtr<Channel>(&oil)), kelm::ValueRole::DisplayText),
              L"Oil");
    EXPECT_EQ(channels().columnTitle(0, kelm::ModelIndex::invalid()), L"Channel");
}

// Loads the same stored channels twice: load() follows the references between a main channel and
// its members and makes one row of them, loadDirect() makes a row of each setup channel. Oil with
// its units member is two setup channels, hence one row in the first case and two in the second.
TEST_F(ChannelModelTest, AFullLoadJoinsTheMembersAlongTheirReferencesAndAPreviewLoadDoesNot)
{
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    oil.setUnitsIfAllowed(Psi);
    ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));
    // Counted after the units member was made, when Oil and Oil:Sensor already share one row. This
    // is the number the full load must reach again.
    const std::size_t rows = channels().rows().size();

    // Copies of the store without a channel companion, loaded by a model of the test's own.
    setupCompanionFactories().channelModel = nullptr;
    for (const bool reduced : {false, true}) {
        // A new copy for each pass, so that what one load does to its setup cannot show in the
        // other. The copy is declared before the model and so outlives it.
        const std::shared_ptr<SetupModel> copy = newClone(model());
        UnifiedChannelModel loaded(*copy);
        if (reduced)
            loaded.loadDirect();
        else
            loaded.load();
        // Both loads find a row called "Oil", but not the same thing: in the direct load it is the
        // units member standing alone, in the full load it is the joined row whose main member is
        // "Oil:Sensor".
        const kelm::GuardedPtr<UnifiedChannel> again = loaded.findByName(L"Oil");
        ASSERT_TRUE(again) << reduced;
        if (reduced) {
            // One row per setup channel, each row's main member its own.
            EXPECT_EQ(loaded.rows().size(), rows + 1);
            // The set drops repeated pointers, so a size equal to the number of rows means that no
            // two rows share a main member.
            std::set<const SetupChannel*> mains;
            for (const auto& row : loaded.rows())
                mains.insert(row->mainChannel().get());
            EXPECT_EQ(mains.size(), loaded.rows().size());
        } else {
            EXPECT_EQ(loaded.rows().size(), rows);
            EXPECT_EQ(again->mainChannel()->name().toUtf8(), "Oil:Sensor");
            ASSERT_TRUE(again->member(UnifiedChannel::UnitsMember));
            EXPECT_EQ(again->member(UnifiedChannel::UnitsMember)->name().toUtf8(), "Oil");
            // The main member's own name is not a row name once the members are joined.
            EXPECT_FALSE(loaded.findByName(L"Oil:Sensor"));
        }
    }
}

// Follows three damaged links through a full load. The load must end in each case: by joining the
// pair where the links allow it, otherwise with an exception that describes the damage.
TEST_F(ChannelModelTest, BackReferencesInACircleEndTheLoadAndABrokenOneIsReported)
{
    add(6, "A");
    add(6, "B");
    // Without the factory the copies get no unified model of their own, so the links written below
    // are met first by the load that the test starts itself. The fixture's m_companion restores
    // the factories afterwards.
    setupCompanionFactories().channelModel = nullptr;
    // A hostile file, written into a copy without a channel model: A and B each name the
    // other as their main channel.
    const auto hostile = [this](const std::function<void(SetupChannel& a, SetupChannel& b)>& link) {
        // Writes the link into a clone, so the three cases do not build on each other and the
        // fixture's own setup stays intact.
        std::shared_ptr<SetupModel> copy = newClone(model());
        SetupChannel a(copy->findChannelItemByName("A"), SetupChannel::Unbound);
        SetupChannel b(copy->findChannelItemByName("B"), SetupChannel::Unbound);
        {
            // The scope closes before the copy is returned, so the load does not run inside an
            // open step.
            const kelm::SetupUndoScope scope(*copy, kelm::String(L"hostile"));
            link(a, b);
        }
        return copy;
    };
    // Turns the outcome into one string, either the text of the exception or whether A was found,
    // so that a load that throws and one that succeeds are checked by the same comparison.
    const auto loadOf = [](SetupModel& setup) {
        UnifiedChannelModel loaded(setup);
        try {
            loaded.load();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string(loaded.findByName(L"A") ? "loaded A" : "loaded without A");
    };

    // A also holds B as its raw member: the circle ends with B taken into A (which, being no
    // text channel, then drops it).
    const std::shared_ptr<SetupModel> joined = hostile([](SetupChannel& a, SetupChannel& b) {
        // 100 is the reference from a member to its main channel. Here each of the two claims the
        // other as its main channel, so following 100 alone goes from A to B and back to A for
        // ever.
        a.setXrefReference(100, *b.item());
        b.setXrefReference(100, *a.item());
        // 98 is the main channel's reference to its raw member. It matches B's 100 to A, so one
        // direction of the circle is a proper pair and the load has a place to put B.
        a.setXrefReference(98, *b.item());
    });
    EXPECT_EQ(loadOf(*joined), "loaded A");

    // Without that link B has no place in A: the corruption is reported and the load ends.
    const std::shared_ptr<SetupModel> circle = hostile([](SetupChannel& a, SetupChannel& b) {
        a.setXrefReference(100, *b.item());
        b.setXrefReference(100, *a.item());
    });
    // Compares a part of the message, since the rest of it names the channels concerned.
    EXPECT_THAT(loadOf(*circle), testing::HasSubstr("is corrupted"));

    // A back reference to an item without a channel.
    const std::shared_ptr<SetupModel> broken = hostile([](SetupChannel& a, SetupChannel&) {
        // A gauge is an item that has no channel, so the reference resolves to an existing item
        // but to no main channel. It is added next to A, under the same parent.
        const kelm::RCPtr<SetupItem> gauge(static_cast<SetupItemImpl&>(*a.item()->parentItem()).appendChild(TID_GAUGE).get());
        gauge->setString(VID_NAME, L"Elsewhere");
        a.setXrefReference(100, *gauge);
    });
    // The message is fixed text without names, so it is compared whole. It differs from the one
    // for the circle: here the target is no channel at all.
    EXPECT_EQ(loadOf(*broken), "Invalid reference in file (RID_SENSOR_OUTPUT)");
}

// Two adds and a rename between beginInsert and endInsert. The rows change at once, but the model
// and each view announce one reset, when the bracket closes.
TEST_F(ChannelModelTest, EditsInOneBracketGiveOneResetOfTheModelAndOfEachView)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> all = channels().channelFilterModel(ChannelFilterFlags());
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> numeric =
        channels().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    // Held apart from the test's frame: the model keeps its views, which reset again when
    // the setup goes after the test.
    const auto allResets = std::make_shared<int>(0);
    const auto numericResets = std::make_shared<int>(0);
    all->changed.connect([allResets](const kelm::ModelSelection& s) { *allResets += s.isEmpty() ? 1 : 0; });
    numeric->changed.connect([numericResets](const kelm::ModelSelection& s) { *numericResets += s.isEmpty() ? 1 : 0; });
    // Adding the views or loading the setup may have counted already; the count that matters
    // starts here.
    resets = 0;

    model().beginInsert();
    // The returned row can be used at once inside the bracket, as the rename below does; what
    // waits is the announcement.
    UnifiedChannel& a = add(6, "A");
    add(6, "B");
    channels().renameChannel(kelm::GuardedPtr<Channel>(&a), L"C");
    EXPECT_EQ(resets, 0);
    model().endInsert();

    EXPECT_EQ(resets, 1);
    EXPECT_EQ(*allResets, 1);
    EXPECT_EQ(*numericResets, 1);
    // The new setup's predefined channels are in the view too, so the test asks for a superset.
    // "C" shows that the view read the name after the rename and not the one the channel was added
    // with.
    EXPECT_THAT(namesIn(*all), testing::IsSupersetOf({"C", "B"}));
}

// The order of the checks matters: a text suffix is cut off first and what is left is judged.
// "_string" therefore counts as blank and "Fuel_string" as the taken name "Fuel".
TEST_F(ChannelModelTest, RenameStripsTheTextSuffixAndRefusesReservedBlankAndTakenNames)
{
    UnifiedChannel& oil = add(6, "Oil");
    add(6, "Fuel");
    m_history.clearUndo();
    struct Case
    {
        const char* requested;
        const char* name;
        const char* shown;
    };
    // "Oil_string_2" is cut to "Oil", which the channel already has: no message and no step. The
    // other rows are refused with a message. Each row leaves the name at "Oil", so the rows do not
    // depend on their order.
    const Case cases[] = {
        {"Oil_string_2", "Oil", nullptr},
        {"_string", "Oil", "Can't set a blank channel name"},
        {"", "Oil", "Can't set a blank channel name"},
        {"Fuel", "Oil", "A channel already exists called \"Fuel\""},
        {"Fuel_string", "Oil", "A channel already exists called \"Fuel\""},
        {"EVENT MGR", "Oil", "Can't set channel to reserved name \"EVENT MGR\""},
    };
    for (const Case& c : cases) {
        // A new collector for each case, so the texts compared below belong to this rename alone.
        ShownErrors shown;
        channels().renameChannel(kelm::GuardedPtr<Channel>(&oil), kelm::String::fromUtf8(c.requested));
        EXPECT_EQ(oil.name().toUtf8(), c.name) << c.requested;
        if (c.shown)
            EXPECT_THAT(shown.texts, ElementsAre(c.shown)) << c.requested;
        else
            EXPECT_TRUE(shown.texts.empty()) << c.requested;
        // Neither a refused rename nor one that changes nothing may leave a step that the user
        // could undo.
        EXPECT_THAT(history(), ElementsAre("Original State")) << c.requested;
    }

    // The comparison is case-sensitive; the suffix is stripped before the name is taken.
    channels().renameChannel(kelm::GuardedPtr<Channel>(&oil), L"FUEL_string");
    // "FUEL" is accepted beside the existing "Fuel", as the two differ in case.
    EXPECT_EQ(oil.name().toUtf8(), "FUEL");
    EXPECT_THAT(history(), ElementsAre("Original State", "Rename channel 'Oil' to 'FUEL'"));
}

// The storage keeps a name up to a first NUL: the rename is judged and cached by that name, so
// the channel's name and its stored name never differ.
TEST_F(ChannelModelTest, ARenameTakesTheNameUpToAFirstNul)
{
    UnifiedChannel& oil = add(6, "Oil");
    add(6, "Fuel");
    struct Case
    {
        // A wstring with its length given, because a plain literal would end at the first NUL.
        // L"Fuel\0x" with length 6 holds F, u, e, l, NUL and x.
        std::wstring requested;
        // The name after this case. The cases run on one channel, one after the other: the first
        // makes it "Gas", the two refused ones leave it so and the last makes it "Water". Their
        // order must be kept.
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {std::wstring(L"Gas\0\0\0", 6), "Gas", nullptr},
        {std::wstring(L"Fuel\0x", 6), "Gas", "A channel already exists called \"Fuel\""},
        {std::wstring(L"\0Oil", 4), "Gas", "Can't set a blank channel name"},
        {std::wstring(L"Water\0", 6), "Water", nullptr},
    };
    for (const Case& c : cases) {
        ShownErrors shown;
        channels().renameChannel(kelm::GuardedPtr<Channel>(&oil), kelm::String(c.requested));
        EXPECT_EQ(oil.name().toUtf8(), c.name) << c.name;
        ASSERT_TRUE(oil.mainChannel()) << c.name;
        // The name is compared in three places: the unified channel, its main setup channel and
        // the stored item. A NUL or the text after it kept in one of them would make them differ.
        EXPECT_EQ(oil.mainChannel()->name().toUtf8(), c.name);
        EXPECT_EQ(oil.mainChannel()->item()->getString(VID_NAME).toUtf8(), c.name);
        if (c.shown)
            EXPECT_THAT(shown.texts, ElementsAre(c.shown)) << c.name;
        else
            EXPECT_TRUE(shown.texts.empty()) << c.name;
    }
}

// A channel with a units member has two stored names to change. Both must change in one step and
// with one reset, and undo and redo must refresh what the channel objects hold of their names.
TEST_F(ChannelModelTest, RenameRenamesEveryMemberAndUndoAndRedoRefreshTheNamesWithOneReset)
{
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    oil.setUnitsIfAllowed(Psi);
    m_history.clearUndo();
    const std::vector<std::uint8_t> before = saved();

    resets = 0;
    channels().renameChannel(kelm::GuardedPtr<Channel>(&oil), L"Fuel");
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(oil.name().toUtf8(), "Fuel");
    // The units member bears the channel's plain name; the main channel carries it with ":Sensor",
    // so that part is rebuilt from the new name.
    EXPECT_EQ(oil.mainChannel()->name().toUtf8(), "Fuel:Sensor");
    EXPECT_THAT(history(), ElementsAre("Original State", "Rename channel 'Oil' to 'Fuel'"));

    // The counter is set to zero before each action, so that each rename, undo and redo is shown
    // to give one reset of its own.
    resets = 0;
    m_history.undo();
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(oil.name().toUtf8(), "Oil");
    EXPECT_EQ(oil.mainChannel()->name().toUtf8(), "Oil:Sensor");
    EXPECT_EQ(resets, 1);

    resets = 0;
    m_history.redo();
    EXPECT_EQ(oil.name().toUtf8(), "Fuel");
    EXPECT_EQ(resets, 1);
}

// A default name is the pattern of the kind with the lowest number that is free, not the number of
// channels plus one.
TEST_F(ChannelModelTest, DefaultNamesTakeTheFirstFreeNumberOfTheKindsPattern)
{
    // Asking for a name reserves nothing: the channel added next without a name still becomes
    // "Logic 1".
    EXPECT_EQ(channels().defaultChannelName(8).toUtf8(), "Logic 1");
    const kelm::GuardedPtr<UnifiedChannel> first = channels().addChannel(8);
    const kelm::GuardedPtr<UnifiedChannel> second = channels().addChannel(8);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name().toUtf8(), "Logic 1");
    EXPECT_EQ(second->name().toUtf8(), "Logic 2");

    // Frees number 1 while "Logic 2" stays. The next name is "Logic 1" again, which a plain count
    // or the highest number plus one would not give.
    channels().removeRows(selectionOf({first.get()}));
    EXPECT_FALSE(first);
    EXPECT_EQ(channels().defaultChannelName(8).toUtf8(), "Logic 1");

    // Here the names are asked for and no channel is added, so kinds 13 and 14, which share a
    // pattern, both answer "Timer 1".
    const std::pair<int, const char*> patterns[] = {
        {2, "CAN1 1"}, {3, "CAN2 1"},  {5, "Text 1"},  {9, "Notification 1"}, {10, "Selector 1"},
        {11, "Gradient 1"}, {12, "Filter 1"}, {13, "Timer 1"}, {14, "Timer 1"}, {6, "Channel 1"},
    };
    for (const auto& [kind, expected] : patterns)
        EXPECT_EQ(channels().defaultChannelName(kind).toUtf8(), expected) << kind;
}

// One predefined channel in the selection refuses the whole of it, before anything is removed or
// recorded.
TEST_F(ChannelModelTest, RemovingNamesItsStepAndAPredefinedChannelRefusesTheWholeSelection)
{
    UnifiedChannel& a = add(6, "A");
    UnifiedChannel& b = add(6, "B");
    const UnifiedChannel* predefined = nullptr;
    // Any predefined row will do; the loop ends up with the last one.
    for (const auto& row : channels().rows()) {
        if (row->kindFlags().has(ChannelFilterFlag::Predefined))
            predefined = row.get();
    }
    ASSERT_NE(predefined, nullptr) << "a new setup has predefined channels";
    m_history.clearUndo();
    const std::size_t rows = channels().rows().size();

    // The predefined channel stands between two removable ones, so a removal that only stopped
    // when it reached it would already have taken A.
    EXPECT_EQ(thrownMessage([&] { channels().removeRows(selectionOf({&a, predefined, &b})); }),
              "Can't delete predefined channel \"" + predefined->name().toUtf8() + "\"");
    EXPECT_EQ(channels().rows().size(), rows);
    EXPECT_THAT(history(), ElementsAre("Original State"));

    EXPECT_TRUE(channels().removeRows(selectionOf({&a})));
    // A step that removes one channel bears its name; one that removes several is called "Remove
    // Channels".
    EXPECT_THAT(history(), ElementsAre("Original State", "Remove Channel: A"));
    EXPECT_TRUE(channels().removeRows(selectionOf({&b})));
    EXPECT_FALSE(channels().findByName(L"B"));
    EXPECT_EQ(channels().rows().size(), rows - 2);
    // Undoes the last step, so B comes back while A stays removed.
    m_history.undo();
    EXPECT_TRUE(channels().findByName(L"B"));
}

// A source that is already set must not be written again: the second call leaves the history as it
// was, so one undo is enough to clear the input.
TEST_F(ChannelModelTest, SettingThePrimarySourceIsOneStepAndTheSameSourceRecordsNothing)
{
    UnifiedChannel& speed = add(6, "Speed");
    UnifiedChannel& wheel = add(6, "Wheel");
    m_history.clearUndo();

    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&speed), kelm::GuardedPtr<Channel>(&wheel));
    ASSERT_TRUE(speed.source(1));
    // The source of an input is a setup channel, not a row; unifiedChannel leads from it to the
    // row to compare with.
    EXPECT_EQ(speed.source(1)->unifiedChannel().get(), &wheel);
    EXPECT_THAT(history(), ElementsAre("Original State", "Set primary source on channel 'Speed'"));

    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&speed), kelm::GuardedPtr<Channel>(&wheel));
    EXPECT_THAT(history(), ElementsAre("Original State", "Set primary source on channel 'Speed'"));
    m_history.undo();
    EXPECT_FALSE(speed.source(1));
}

// Asking twice for the same filter flags gives the same view object. A view has its own row
// numbers, so the test goes between view and model through mapToSource and mapFromSource.
TEST_F(ChannelModelTest, FilterViewsAreSharedPerWordAndFollowTheRowsAtEachReset)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> text =
        channels().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::TextOutput));
    EXPECT_EQ(channels().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::TextOutput)).get(), text.get());
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> all = channels().channelFilterModel(ChannelFilterFlags());
    EXPECT_NE(all.get(), text.get());

    // A numeric channel added through the text view exists, but the view does not list it.
    const kelm::ModelIndex added = text->addChannelIndex(6);
    // The index is invalid because this view does not show the numeric channel, not because the
    // add failed. The channel is found under its default name in the next line.
    EXPECT_FALSE(added.isValid());
    const kelm::GuardedPtr<UnifiedChannel> channel = channels().findByName(L"Channel 1");
    ASSERT_TRUE(channel);
    EXPECT_FALSE(text->holds(kelm::GuardedPtr<Channel>(channel)));
    const kelm::ModelIndex inAll = all->indexOf(kelm::GuardedPtr<Channel>(channel));
    ASSERT_TRUE(inAll.isValid());
    EXPECT_EQ(all->mapToSource(inAll).row(), channels().rowOf(kelm::GuardedPtr<Channel>(channel)));
    // To the model and back must end at the same view row, even where the two numberings differ.
    EXPECT_EQ(all->mapFromSource(all->mapToSource(inAll)).row(), inAll.row());
    EXPECT_EQ(all->displayText(inAll, kelm::ValueRole::DisplayText), L"Channel 1");
    EXPECT_EQ(model().findChannel(L"Channel 1", ChannelFilterFlags()).get(), channel.get());
    // The flags limit the look-up by name: the same name that is found without a filter is not
    // found among text outputs.
    EXPECT_FALSE(model().findChannel(L"Channel 1", ChannelFilterFlags(ChannelFilterFlag::TextOutput)));

    // Removed through the view: gone from it at the reset, the other rows still mapped.
    kelm::ModelSelection selection(inAll);
    EXPECT_TRUE(all->removeRows(selection));
    EXPECT_FALSE(channel);
    // The rows after the removed one have moved up. Each view row must lead to the model row that
    // holds the same channel, so a mapping kept from before the reset would fail here.
    for (int row = 0; row < all->rowCount(); ++row) {
        const kelm::ModelIndex source = all->mapToSource(all->index(row, 0, kelm::ModelIndex::invalid()));
        ASSERT_TRUE(source.isValid());
        EXPECT_EQ(channels().channelAt(source.row()).get(), all->channelAt(row).get());
    }
}

// The colour comes from a look-up that the test replaces, so the result does not depend on the
// desktop's own colours.
TEST_F(ChannelModelTest, PredefinedChannelsAreDrawnInTheWindowTextBlendedTowardsBlue)
{
    ChannelFilterModel::setSystemColourLookup([](int number) -> std::optional<kelm::ModelColour> {
        if (number == ChannelFilterModel::WindowTextColour)
            return kelm::ModelColour{100, 50, 0, 255};
        return std::nullopt;
    });
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> all = channels().channelFilterModel(ChannelFilterFlags());
    UnifiedChannel& oil = add(6, "Oil");
    int predefinedRow = -1;
    for (int row = 0; row < all->rowCount(); ++row) {
        if (all->channelAt(row)->kindFlags().has(ChannelFilterFlag::Predefined))
            predefinedRow = row;
    }
    ASSERT_GE(predefinedRow, 0);
    const auto colour = all->attribute(all->index(predefinedRow, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::TextColour);
    ASSERT_TRUE(colour);
    // One fifth of the way from the window text to pure blue (0, 0, 255): red 100 * 0.8 = 80,
    // green 50 * 0.8 = 40, blue 0 * 0.8 + 255 * 0.2 = 51. The alpha stays 255.
    EXPECT_EQ(*colour, (kelm::ModelColour{80, 40, 51, 255}));
    // An ordinary channel gets no colour at all, which leaves the drawing to its default.
    EXPECT_FALSE(all->attribute(all->indexOf(kelm::GuardedPtr<Channel>(&oil)), kelm::ValueRole::TextColour));
    // The look-up belongs to the class and not to a view, so it stays in use after this test. The
    // one left behind captures nothing and answers black for any number.
    ChannelFilterModel::setSystemColourLookup([](int) -> std::optional<kelm::ModelColour> {
        return kelm::ModelColour{0, 0, 0, 255};
    });
}

// The setup passes these questions on to its unified model. channelOf answers with the setup
// channel of an item, unifiedChannelOfItem with the row that the channel belongs to.
TEST_F(ChannelModelTest, TheSetupAnswersChannelLookUpsThroughTheModel)
{
    UnifiedChannel& oil = add(6, "Oil");
    const kelm::RCPtr<SetupItem> item = oil.mainChannel()->item();
    EXPECT_EQ(model().channelOf(item).get(), oil.mainChannel().get());
    EXPECT_FALSE(model().channelOf(nullptr));
    EXPECT_EQ(unifiedChannelOfItem(item).get(), &oil);
    EXPECT_EQ(model().channelDisplayName(L"Oil"), L"Oil");
    // An unknown name gives empty text, not the name that was asked for.
    EXPECT_EQ(model().channelDisplayName(L"Nothing"), L"");
    EXPECT_EQ(channels().unifiedChannelOfItem(item).get(), &oil);
}

// This list is filled by hand and does not follow the setup: when a channel goes, its row stays
// and shows nothing.
TEST_F(ChannelModelTest, APlainChannelListShowsNamesAndAnEmptyRowForAGoneChannel)
{
    UnifiedChannel& oil = add(6, "Oil");
    UnifiedChannel& fuel = add(6, "Fuel");
    ChannelModel list;
    EXPECT_EQ(list.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(list.columnTitle(0, kelm::ModelIndex::invalid()), L"Channel");
    // The rows are guarded pointers, which do not keep the channel alive. That is why the removal
    // below really ends Oil and turns its row into an empty one.
    list.rows().push_back(kelm::GuardedPtr<Channel>(&oil));
    list.rows().push_back(kelm::GuardedPtr<Channel>(&fuel));
    const auto text = [&list](int row) {
        return list.displayText(list.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8();
    };
    EXPECT_EQ(text(0), "Oil");
    EXPECT_EQ(text(1), "Fuel");
    channels().removeRows(selectionOf({&oil}));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(text(1), "Fuel");
}


// Covers the two ends of a removal: a selection that names no existing row, and one of several
// rows that must go and come back together.
TEST_F(ChannelModelTest, RemovingSeveralOrNoChannelsIsOneStepNamedForAll)
{
    UnifiedChannel& a = add(6, "A");
    UnifiedChannel& b = add(6, "B");
    m_history.clearUndo();
    const std::vector<std::string> before = rowNames();

    // Nothing selected, or only rows that do not exist: nothing goes.
    kelm::ModelSelection outside(kelm::ModelIndex(static_cast<int>(before.size()) + 5, 0));
    // Nothing to remove counts as success, not as a refusal. The last check makes sure that the
    // early way out leaves no undo step open.
    for (const kelm::ModelSelection& selection : {kelm::ModelSelection(), outside}) {
        EXPECT_TRUE(channels().removeRows(selection));
        EXPECT_EQ(rowNames(), before);
        EXPECT_FALSE(model().undoHandler()->isInUndoMacro());
    }

    resets = 0;
    // The rows are given in the reverse of their order, so the removal must not depend on the
    // order of the selection.
    EXPECT_TRUE(channels().removeRows(selectionOf({&b, &a})));
    EXPECT_FALSE(channels().findByName(L"A"));
    EXPECT_FALSE(channels().findByName(L"B"));
    EXPECT_EQ(rowNames().size(), before.size() - 2);
    EXPECT_EQ(history().back(), "Remove Channels");
    EXPECT_EQ(resets, 1);

    // One undo brings both back, in their places.
    m_history.undo();
    // Compares the full list of names, so both channels must be back at their old places and not
    // at the end.
    EXPECT_EQ(rowNames(), before);
}

// A refusal leaves removeRows by an exception. A step or an update bracket left open by it would
// swallow the edits that follow.
TEST_F(ChannelModelTest, ARefusedRemovalLeavesNoStepOrBracketOpen)
{
    UnifiedChannel& a = add(6, "A");
    const UnifiedChannel* predefined = nullptr;
    for (const auto& row : channels().rows()) {
        if (row->kindFlags().has(ChannelFilterFlag::Predefined))
            predefined = row.get();
    }
    ASSERT_NE(predefined, nullptr);
    m_history.clearUndo();

    EXPECT_THROW(channels().removeRows(selectionOf({predefined, &a})), kelm::Exception);
    EXPECT_FALSE(model().undoHandler()->isInUndoMacro());
    EXPECT_TRUE(channels().findByName(L"A"));

    // The next edit is a step of its own with its one reset.
    resets = 0;
    channels().renameChannel(kelm::GuardedPtr<Channel>(&a), L"Renamed");
    EXPECT_EQ(a.name().toUtf8(), "Renamed");
    EXPECT_THAT(history(), ElementsAre("Original State", "Rename channel 'A' to 'Renamed'"));
    // The second half of the proof: inside a bracket that had stayed open, the rename would wait
    // for its end and give no reset here.
    EXPECT_EQ(resets, 1);
}

TEST_F(ChannelModelTest, ANewChannelTakesItsRowInMasterOrder)
{
    // The lowest master position among a row's members.
    const auto masterPositionOf = [this](const UnifiedChannel& channel) {
        // -1 stands for no position found so far, so a row without a member in the master list
        // gives -1 and fails the check below.
        int lowest = -1;
        for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
            const int position = channels().master().position(channel.member(static_cast<UnifiedChannel::Member>(place)));
            // An empty member place is left out, whatever position answers for it. With members at
            // positions 7 and 4, lowest becomes 7 and then 4, in whichever order the places are
            // visited.
            if (channel.member(static_cast<UnifiedChannel::Member>(place)) && position >= 0 &&
                (lowest < 0 || position < lowest))
                lowest = position;
        }
        return lowest;
    };
    const auto expectMasterOrder = [&](const char* when) {
        int previous = -1;
        for (const auto& row : channels().rows()) {
            const int position = masterPositionOf(*row);
            EXPECT_GE(position, 0) << when << ": " << row->name().toUtf8();
            // Strictly greater, so two rows that claimed the same setup channel would fail as well
            // as two rows in the wrong order.
            EXPECT_GT(position, previous) << when << ": " << row->name().toUtf8();
            previous = position;
        }
    };
    expectMasterOrder("new setup");
    add(6, "Oil");
    add(6, "Fuel");
    expectMasterOrder("outputs added");

    // A source comes before the outputs in the master list, so also among the rows.
    const kelm::GuardedPtr<UnifiedChannel> source = channels().addChannel(1, L"Input");
    ASSERT_TRUE(source);
    // The source is added last but must be put in before the existing outputs. A model that only
    // appended new rows would fail here, though it would pass for Oil and Fuel.
    EXPECT_LT(channels().rowOf(kelm::GuardedPtr<Channel>(source)), channels().rowOf(kelm::GuardedPtr<Channel>(channels().findByName(L"Oil"))));
    expectMasterOrder("source added");
}

// A text channel made from a numeric source keeps the number in a raw member. The channel keeps
// its plain name and the raw member gets ":Value", the opposite of a units member, where the main
// channel gets the suffix.
TEST_F(ChannelModelTest, RenamingATextChannelRenamesItsRawMemberAndUndoGivesBothBack)
{
    const kelm::GuardedPtr<UnifiedChannel> sensor = channels().addChannel(1, L"Oil Input");
    ASSERT_TRUE(sensor);
    UnifiedChannel& oil = add(6, "Oil");
    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&oil), kelm::GuardedPtr<Channel>(sensor));
    oil.setSensorType(TID_BIT_STRING);
    ASSERT_TRUE(oil.member(UnifiedChannel::RawMember));
    // The reference stays usable to the end of the test, because a rename and its undo change the
    // member's name and do not replace the member.
    SetupChannel& raw = *oil.member(UnifiedChannel::RawMember);
    EXPECT_EQ(raw.name().toUtf8(), "Oil:Value");
    // The raw member is part of the row, not a row of its own.
    EXPECT_FALSE(channels().findByName(L"Oil:Value"));
    // Raw member and row give the same number, as a member is looked up through the row that holds
    // it.
    EXPECT_EQ(channels().rowOf(kelm::GuardedPtr<Channel>(&raw)), channels().rowOf(kelm::GuardedPtr<Channel>(&oil)));
    m_history.clearUndo();
    const std::vector<std::uint8_t> before = saved();

    // The cell editor's commit takes the same path, suffix stripped.
    resets = 0;
    channels().renameFromEditor(oil, L"Fuel_string");
    EXPECT_EQ(oil.name().toUtf8(), "Fuel");
    EXPECT_EQ(raw.name().toUtf8(), "Fuel:Value");
    EXPECT_THAT(history(), ElementsAre("Original State", "Rename channel 'Oil' to 'Fuel'"));
    EXPECT_EQ(resets, 1);

    m_history.undo();
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(oil.name().toUtf8(), "Oil");
    EXPECT_EQ(raw.name().toUtf8(), "Oil:Value");

    // A member's name is taken: the unified name of the refused rename is looked up among
    // the setup channels too.
    ShownErrors shown;
    // No row is called "Oil:Value", so a check against the row names alone would accept the rename
    // and give two setup channels one name.
    channels().renameChannel(kelm::GuardedPtr<Channel>(channels().findByName(L"Oil Input")), L"Oil:Value");
    EXPECT_THAT(shown.texts, ElementsAre("A channel already exists called \"Oil:Value\""));
}

// The name the main channel would take is already in use, so it is numbered. A later rename
// exchanges the channel's part of that name and keeps the rest.
TEST_F(ChannelModelTest, ATakenSensorNameIsNumberedAndTheModelRenameKeepsTheNumber)
{
    // Added first, so that the name is taken by an unrelated channel when Oil gets its units
    // member.
    add(6, "Oil:Sensor");
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    oil.setUnitsIfAllowed(Psi);
    ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(oil.mainChannel()->name().toUtf8(), "Oil:Sensor.2");
    EXPECT_EQ(oil.name().toUtf8(), "Oil");
    // The channel that holds the name stays a channel of its own.
    const kelm::GuardedPtr<SetupChannel> taken = channels().master().findByName(L"Oil:Sensor");
    ASSERT_TRUE(taken);
    ASSERT_TRUE(taken->unifiedChannel());
    // The match in name alone must not join the two: a member belongs to a row through its
    // references, not through what it is called.
    EXPECT_NE(taken->unifiedChannel().get(), &oil);

    channels().renameChannel(kelm::GuardedPtr<Channel>(&oil), L"Fuel");
    EXPECT_EQ(oil.name().toUtf8(), "Fuel");
    EXPECT_EQ(oil.member(UnifiedChannel::UnitsMember)->name().toUtf8(), "Fuel");
    // ".2" stays although "Fuel:Sensor" is free: only the leading channel name is replaced.
    EXPECT_EQ(oil.mainChannel()->name().toUtf8(), "Fuel:Sensor.2");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->name().toUtf8(), "Oil:Sensor");
}

TEST_F(ChannelModelTest, ViewsShowNameWithUnitsInSourceOrder)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> all = channels().channelFilterModel(ChannelFilterFlags());
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    // Looks the index up at each call, because an edit of the units can reset the view between two
    // calls.
    const auto textOf = [&all](const UnifiedChannel& channel) {
        return all->displayText(all->indexOf(kelm::GuardedPtr<Channel>(const_cast<UnifiedChannel*>(&channel))),
                                kelm::ValueRole::DisplayText)
            .toUtf8();
    };
    EXPECT_EQ(textOf(oil), "Oil [bar]");
    oil.setUnitsIfAllowed(Psi);
    // The units shown are the display units, so the text changes from bar to psi when the units
    // member is made.
    EXPECT_EQ(textOf(oil), "Oil [psi]");

    int previous = -1;
    for (int row = 0; row < all->rowCount(); ++row) {
        const int source = all->mapToSource(all->index(row, 0, kelm::ModelIndex::invalid())).row();
        // The source rows rise strictly, so the view keeps the order of the model and shows no row
        // twice.
        EXPECT_GT(source, previous) << row;
        previous = source;
    }
}

// Inside an update bracket a channel is destroyed at once, while the views keep their rows until
// the reset. During that time a dead row must answer as empty, and edits given a dead channel must
// do nothing.
TEST_F(ChannelModelTest, AChannelGoneBetweenResetsReadsAsNone)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> all = channels().channelFilterModel(ChannelFilterFlags());
    UnifiedChannel& oil = add(6, "Oil");
    add(6, "Fuel");
    const int rowsBefore = all->rowCount();
    const kelm::ModelIndex oilInView = all->indexOf(kelm::GuardedPtr<Channel>(&oil));
    ASSERT_TRUE(oilInView.isValid());
    // oil is a plain reference and must not be touched after the removal; gone is the handle that
    // can still be asked.
    const kelm::GuardedPtr<UnifiedChannel> gone(&oil);
    // Held apart from the test's frame: the model keeps its views, which reset again when
    // the setup goes after the test.
    const auto viewResets = std::make_shared<int>(0);
    all->changed.connect([viewResets](const kelm::ModelSelection& s) { *viewResets += s.isEmpty() ? 1 : 0; });

    model().beginInsert();
    channels().removeRows(selectionOf({&oil}));
    ASSERT_FALSE(gone);
    // The view follows only at the reset: until then the row stays and answers none.
    EXPECT_EQ(*viewResets, 0);
    // The row is still counted, so a caller that walks the view at this moment must be ready for a
    // null channel.
    EXPECT_EQ(all->rowCount(), rowsBefore);
    EXPECT_FALSE(all->channelAt(oilInView.row()));
    EXPECT_EQ(all->displayText(oilInView, kelm::ValueRole::DisplayText), L"");
    EXPECT_FALSE(all->attribute(oilInView, kelm::ValueRole::TextColour));
    EXPECT_FALSE(all->mapToSource(oilInView).isValid());
    EXPECT_FALSE(all->findByName(L"Oil"));
    // The look-up steps over the dead row and still finds the channel that comes after it.
    EXPECT_TRUE(all->findByName(L"Fuel"));
    EXPECT_FALSE(all->asKind(kelm::GuardedPtr<Channel>(gone)));
    EXPECT_FALSE(all->indexOf(kelm::GuardedPtr<Channel>(gone)).isValid());
    // Removing the dead row through the view removes nothing else.
    const std::size_t rows = channels().rows().size();
    // Reports success and leaves the model's rows alone. Using the old row number on the model
    // would remove whatever has moved to that place.
    EXPECT_TRUE(all->removeRows(kelm::ModelSelection(oilInView)));
    EXPECT_EQ(channels().rows().size(), rows);
    // The model's edits take a dead channel as none.
    channels().renameChannel(kelm::GuardedPtr<Channel>(gone), L"Other");
    channels().setPrimarySource(gone, kelm::GuardedPtr<Channel>(channels().findByName(L"Fuel")));
    // -1 is the answer for a channel that is in no row, a dead one included.
    EXPECT_EQ(channels().rowOf(kelm::GuardedPtr<Channel>(gone)), -1);
    model().endInsert();

    EXPECT_EQ(*viewResets, 1);
    EXPECT_EQ(all->rowCount(), rowsBefore - 1);
    // The rename of the dead channel further up must not have reached any other channel.
    EXPECT_FALSE(all->findByName(L"Other"));
    for (int row = 0; row < all->rowCount(); ++row)
        EXPECT_TRUE(all->channelAt(row)) << row;
}

// Wheel is fed by Speed, so Wheel depends on Speed and not the other way round. The empty answers
// for Wheel and Other show that the direction is kept and unconnected channels are left out.
TEST_F(ChannelModelTest, DependentsAreTheChannelsFedByThePrimaryMember)
{
    UnifiedChannel& speed = add(6, "Speed");
    UnifiedChannel& wheel = add(6, "Wheel");
    UnifiedChannel& other = add(6, "Other");
    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&wheel), kelm::GuardedPtr<Channel>(&speed));

    const auto dependentsOf = [this](UnifiedChannel& channel) {
        std::vector<const UnifiedChannel*> found;
        for (const kelm::GuardedPtr<UnifiedChannel>& dependent : channels().dependentChannels(channel))
            found.push_back(dependent.get());
        return found;
    };
    EXPECT_THAT(dependentsOf(speed), ElementsAre(&wheel));
    EXPECT_TRUE(dependentsOf(wheel).empty());
    EXPECT_TRUE(dependentsOf(other).empty());
}

// The model hears of a row's removal before anyone else, however it goes, and takes that row
// and no other out of its rows once; undo brings it back and redo takes it again.
TEST_F(ChannelModelTest, ARowLeavesTheModelOnceWhicheverWayItIsRemoved)
{
    // Three ways by which a row can go: through the model, through the row itself, and through the
    // stored item of its main channel. The same checks run for each.
    struct Way
    {
        const char* what;
        std::function<void(UnifiedChannel&)> remove;
    } ways[] = {
        {"the model removes its row",
         [this](UnifiedChannel& row) { channels().removeRows(selectionOf({&row})); }},
        {"the row removes itself",
         [this](UnifiedChannel& row) {
             kelm::SetupUndoScope scope(model(), kelm::String(L"Remove"));
             row.remove();
             scope.end();
         }},
        {"its main member's item goes",
         [this](UnifiedChannel& row) {
             kelm::SetupUndoScope scope(model(), kelm::String(L"Remove"));
             // Takes out the main channel's item alone. The units member bears the channel's name,
             // so if it were left behind as a row of its own, the name would still be in the list
             // compared below.
             row.mainChannel()->item()->removeFromParent();
             scope.end();
         }},
    };
    int number = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // A new name for each way, so that the checks by name cannot meet a channel of an earlier
        // pass.
        const std::string name = "Oil " + std::to_string(++number);
        UnifiedChannel& oil = add(6, name.c_str());
        oil.setUnits(Bar);
        oil.setUnitsIfAllowed(Psi);
        ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));
        const kelm::GuardedPtr<UnifiedChannel> row(&oil);
        m_history.clearUndo();
        std::vector<std::string> rows = rowNames();
        const std::vector<std::string> before = rows;
        std::erase(rows, name);
        // std::erase takes out each entry of that name; the sizes show that there was exactly one.
        ASSERT_EQ(rows.size() + 1, before.size());

        resets = 0;
        way.remove(oil);
        EXPECT_FALSE(row);
        EXPECT_EQ(rowNames(), rows);
        // One reset, though two setup channels go with the row.
        EXPECT_EQ(resets, 1);
        EXPECT_FALSE(channels().findByName(kelm::String::fromUtf8(name)));

        m_history.undo();
        EXPECT_EQ(rowNames(), before);
        // The undo makes a new row object, and the guarded pointer to the old one stays null, so
        // the row is found again by its name.
        const kelm::GuardedPtr<UnifiedChannel> again = channels().findByName(kelm::String::fromUtf8(name));
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->member(UnifiedChannel::UnitsMember));
        m_history.redo();
        EXPECT_EQ(rowNames(), rows);
        EXPECT_FALSE(again);
    }
}

// Removes a channel with a units member and one with a raw member in one step. The undo brings
// back four setup channels, which must be joined into two rows again and not listed one by one.
TEST_F(ChannelModelTest, UndoingTheRemovalOfAChannelWithMembersJoinsThemAgain)
{
    const kelm::GuardedPtr<UnifiedChannel> sensor = channels().addChannel(1, L"Oil Input");
    ASSERT_TRUE(sensor);
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    oil.setUnitsIfAllowed(Psi);
    UnifiedChannel& gear = add(6, "Gear");
    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&gear), kelm::GuardedPtr<Channel>(sensor));
    gear.setSensorType(TID_BIT_STRING);
    ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));
    ASSERT_TRUE(gear.member(UnifiedChannel::RawMember));
    m_history.clearUndo();
    const std::vector<std::uint8_t> before = saved();
    const std::vector<std::string> rows = rowNames();

    channels().removeRows(selectionOf({&oil, &gear}));
    // Names of setup channels, not of rows: a member left in the store after its row had gone
    // would show here.
    for (const char* name : {"Oil", "Oil:Sensor", "Gear", "Gear:Value"})
        EXPECT_FALSE(model().channelNameExists(kelm::String::fromUtf8(name))) << name;

    resets = 0;
    m_history.undo();
    // The bytes show that the store is restored; the checks after it show that the channel objects
    // were rebuilt to match.
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(rowNames(), rows);
    EXPECT_EQ(resets, 1);
    const kelm::GuardedPtr<UnifiedChannel> oilAgain = channels().findByName(L"Oil");
    ASSERT_TRUE(oilAgain);
    ASSERT_TRUE(oilAgain->member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(oilAgain->member(UnifiedChannel::UnitsMember)->name().toUtf8(), "Oil");
    EXPECT_EQ(oilAgain->mainChannel()->name().toUtf8(), "Oil:Sensor");
    EXPECT_EQ(oilAgain->effectiveUnits(), Psi);
    const kelm::GuardedPtr<UnifiedChannel> gearAgain = channels().findByName(L"Gear");
    ASSERT_TRUE(gearAgain);
    ASSERT_TRUE(gearAgain->member(UnifiedChannel::RawMember));
    EXPECT_EQ(gearAgain->member(UnifiedChannel::RawMember)->name().toUtf8(), "Gear:Value");
    // Had the joining not taken place, these two names would be rows of their own.
    EXPECT_FALSE(channels().findByName(L"Oil:Sensor"));
    EXPECT_FALSE(channels().findByName(L"Gear:Value"));
}

// The test holds a counted reference to the view, so the view survives the setup. It must drop its
// rows and answer further calls with nothing.
TEST_F(ChannelModelTest, AViewThatOutlivesItsSetupIsEmpty)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> all = channels().channelFilterModel(ChannelFilterFlags());
    const kelm::GuardedPtr<UnifiedChannel> oil = channels().addChannel(6, L"Oil");
    ASSERT_TRUE(oil);
    ASSERT_GT(all->rowCount(), 0);
    // Held apart from the test's frame: the model keeps its views, which reset again when
    // the setup goes after the test.
    const auto viewResets = std::make_shared<int>(0);
    all->changed.connect([viewResets](const kelm::ModelSelection& s) { *viewResets += s.isEmpty() ? 1 : 0; });

    m_model.reset();
    EXPECT_FALSE(oil);
    ASSERT_TRUE(all);
    // At least one reset; how many the end of a setup gives is not fixed here.
    EXPECT_GE(*viewResets, 1);
    EXPECT_EQ(all->rowCount(), 0);
    EXPECT_FALSE(all->channelAt(0));
    EXPECT_FALSE(all->findByName(L"Oil"));
    EXPECT_FALSE(all->addChannelIndex(6).isValid());
    // False, unlike the removal of a dead row in a live setup: here there is no model left to
    // carry it out.
    EXPECT_FALSE(all->removeRows(kelm::ModelSelection(kelm::ModelIndex(0, 0))));
    EXPECT_EQ(all->editorFactory(), nullptr);
    // A rebuild without a model must leave the view empty, not bring back old rows.
    all->rebuild();
    EXPECT_EQ(all->rowCount(), 0);
}

// Unlike the undo of a removal, the row itself stays here and its member comes and goes. The list
// of rows must be the same throughout.
TEST_F(ChannelModelTest, UndoAndRedoOfAMemberEditKeepOneRowWithItsMembers)
{
    const kelm::GuardedPtr<UnifiedChannel> sensor = channels().addChannel(1, L"Oil Input");
    ASSERT_TRUE(sensor);
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    UnifiedChannel& gear = add(6, "Gear");
    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&gear), kelm::GuardedPtr<Channel>(sensor));
    const std::vector<std::string> rows = rowNames();

    const struct
    {
        const char* what;
        // A reference to the row is enough, because neither the edit nor its undo or redo replaces
        // the row object.
        UnifiedChannel& channel;
        std::function<void()> edit;
        UnifiedChannel::Member place;
        const char* memberName;
    } cases[] = {
        {"display units", oil, [&oil] { oil.setUnitsIfAllowed(Psi); }, UnifiedChannel::UnitsMember, "Oil"},
        {"text sensor", gear, [&gear] { gear.setSensorType(TID_BIT_STRING); }, UnifiedChannel::RawMember,
         "Gear:Value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_history.clearUndo();
        const std::vector<std::uint8_t> before = saved();
        c.edit();
        ASSERT_TRUE(c.channel.member(c.place));
        const std::vector<std::uint8_t> after = saved();

        resets = 0;
        m_history.undo();
        EXPECT_EQ(saved(), before);
        // The undo removes the member's item, and the row must let go of it too, or it would keep
        // a member that the store no longer has.
        EXPECT_FALSE(c.channel.member(c.place));
        EXPECT_EQ(rowNames(), rows);
        EXPECT_EQ(resets, 1);

        resets = 0;
        m_history.redo();
        // The redo must give the very bytes of the first edit, so nothing may be written anew
        // while the member is joined again.
        EXPECT_EQ(saved(), after);
        // The member's item comes back as a new channel, joined to its row again.
        ASSERT_TRUE(c.channel.member(c.place));
        EXPECT_EQ(c.channel.member(c.place)->name().toUtf8(), c.memberName);
        EXPECT_EQ(rowNames(), rows);
        EXPECT_EQ(resets, 1);
    }
    // Each case ends with its redo, so both edits are in force here and the second has not
    // disturbed the first.
    EXPECT_EQ(oil.effectiveUnits(), Psi);
    EXPECT_TRUE(gear.kindFlags().has(ChannelFilterFlag::TextOutput));
}

// Replaces one source by another, so the undo has to restore the earlier source and not merely
// clear the input.
TEST_F(ChannelModelTest, UndoOfAPrimarySourceGivesTheOldSourceBackWithOneReset)
{
    UnifiedChannel& speed = add(6, "Speed");
    UnifiedChannel& wheel = add(6, "Wheel");
    UnifiedChannel& axle = add(6, "Axle");
    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&speed), kelm::GuardedPtr<Channel>(&wheel));
    m_history.clearUndo();

    resets = 0;
    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&speed), kelm::GuardedPtr<Channel>(&axle));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(speed.source(1)->unifiedChannel().get(), &axle);
    resets = 0;
    m_history.undo();
    ASSERT_TRUE(speed.source(1));
    EXPECT_EQ(speed.source(1)->unifiedChannel().get(), &wheel);
    EXPECT_EQ(resets, 1);
    resets = 0;
    m_history.redo();
    EXPECT_EQ(speed.source(1)->unifiedChannel().get(), &axle);
    EXPECT_EQ(resets, 1);
}

// The channel name contains "%0", which must pass through the making of a member name as ordinary
// text, even when that name has to be numbered.
TEST_F(ChannelModelTest, AMemberNameKeepsEveryCharacterOfTheChannelName)
{
    add(6, "Oil%0:Sensor");
    UnifiedChannel& oil = add(6, "Oil%0");
    oil.setUnits(Bar);
    oil.setUnitsIfAllowed(Psi);
    ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(oil.mainChannel()->name().toUtf8(), "Oil%0:Sensor.2");

    channels().renameChannel(kelm::GuardedPtr<Channel>(&oil), L"Fuel");
    EXPECT_EQ(oil.member(UnifiedChannel::UnitsMember)->name().toUtf8(), "Fuel");
    // The old name "Oil%0" is taken off the front as a whole and ":Sensor.2" is kept, so nothing
    // of the "%0" may remain.
    EXPECT_EQ(oil.mainChannel()->name().toUtf8(), "Fuel:Sensor.2");
}

// Shown text and look-up by name treat a member differently: a member's name is shown as the name
// of its row, but findChannel does not accept it.
TEST_F(ChannelModelTest, AMembersNameIsShownAsItsChannelsName)
{
    const kelm::GuardedPtr<UnifiedChannel> sensor = channels().addChannel(1, L"Gear Input");
    UnifiedChannel& gear = add(6, "Gear");
    channels().setPrimarySource(kelm::GuardedPtr<UnifiedChannel>(&gear), kelm::GuardedPtr<Channel>(sensor));
    gear.setSensorType(TID_BIT_STRING);
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    oil.setUnitsIfAllowed(Psi);
    ASSERT_TRUE(gear.member(UnifiedChannel::RawMember));
    ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));

    EXPECT_EQ(model().channelDisplayName(L"Gear:Value"), L"Gear");
    EXPECT_EQ(model().channelDisplayName(L"Oil:Sensor"), L"Oil");
    // Look-ups by name find channels, not members.
    EXPECT_EQ(model().findChannel(L"Oil", ChannelFilterFlags()).get(), &oil);
    EXPECT_FALSE(model().findChannel(L"Gear:Value", ChannelFilterFlags()));
    // An item is a different key from a name: the item of a member does lead to its row.
    EXPECT_EQ(channels().unifiedChannelOfItem(gear.member(UnifiedChannel::RawMember)->item()).get(), &gear);
    EXPECT_EQ(channels().unifiedChannelOfItem(oil.mainChannel()->item()).get(), &oil);
}

// During a load the same damage is thrown. Here it turns up at the end of an editing step, where
// it is shown as a message and the channel gets a row of its own, so that the step can close.
TEST_F(ChannelModelTest, ABrokenBackReferenceAfterLoadIsShownAndTheChannelListedOnItsOwn)
{
    UnifiedChannel& oil = add(6, "Oil");
    const kelm::RCPtr<SetupItem> oilItem = oil.mainChannel()->item();
    const kelm::RCPtr<SetupItem> gauge = edit([&] {
        kelm::RCPtr<SetupItem> made(model().setupItem()->appendChild(TID_GAUGE).get());
        made->setString(VID_NAME, L"Gauge");
        return made;
    });
    // Items brought in whose back reference names a main channel that does not name them, or
    // an item that is no channel: a damaged file or items taken from elsewhere.
    const struct
    {
        const char* name;
        kelm::RCPtr<SetupItem> main;
        const char* shown;
    } cases[] = {
        {"Stray", oilItem,
         "UnifiedChannel::insert: The setup is corrupted - a channel exists 'Stray' that is not correctly associated "
         "with channel 'Oil'"},
        {"Elsewhere", gauge, "Invalid reference in file (RID_SENSOR_OUTPUT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Shown, not thrown out of the end of the step: the step closes.
            ShownErrors shown;
            // An empty message means that nothing was thrown, neither by the writes nor by the end
            // of the step.
            EXPECT_TRUE(thrownMessage([&] {
                            kelm::SetupUndoScope scope(model(), kelm::String(L"hostile"));
                            const kelm::RCPtr<SetupItemImpl> stray = model().addChannel(6, kelm::String::fromUtf8(c.name));
                            SetupChannel(kelm::RCPtr<SetupItem>(stray.get()), SetupChannel::Unbound)
                                .setXrefReference(100, *c.main);
                            scope.end();
                        }).empty());
            EXPECT_THAT(shown.texts, ElementsAre(c.shown));
        }
        EXPECT_FALSE(model().undoHandler()->isInUndoMacro());
        // Oil took nothing; the channel is a channel of its own.
        for (const auto place : {UnifiedChannel::UnitsMember, UnifiedChannel::RawMember, UnifiedChannel::RevertMember})
            EXPECT_FALSE(oil.member(place));
        const kelm::GuardedPtr<UnifiedChannel> stray = channels().findByName(kelm::String::fromUtf8(c.name));
        ASSERT_TRUE(stray);
        EXPECT_NE(stray.get(), &oil);

        // Later edits are not refused for it: channels are added, listed and removed.
        ShownErrors later;
        resets = 0;
        const kelm::GuardedPtr<UnifiedChannel> after = channels().addChannel(6, L"After");
        ASSERT_TRUE(after);
        EXPECT_EQ(resets, 1);
        EXPECT_TRUE(later.texts.empty());
        // Clears both channels away, so that the next case can add "After" again.
        EXPECT_TRUE(channels().removeRows(selectionOf({stray.get(), after.get()})));
        EXPECT_FALSE(stray);
        EXPECT_FALSE(after);
    }
}

// An edit of the cell goes by the rules of renameChannel: a taken name is refused with a message
// and a text suffix is cut off.
TEST_F(ChannelModelTest, AnEditOfTheNameCellRenamesTheChannelAsOneStep)
{
    UnifiedChannel& oil = add(6, "Oil");
    add(6, "Fuel");
    m_history.clearUndo();
    const kelm::ModelIndex cell = channels().indexOf(kelm::GuardedPtr<Channel>(&oil));
    ASSERT_TRUE(cell.isValid());

    ShownErrors shown;
    channels().setData(cell, kelm::ValueRole::EditText, kelm::Variant(L"Fuel"));
    EXPECT_EQ(oil.name().toUtf8(), "Oil");
    EXPECT_THAT(shown.texts, ElementsAre("A channel already exists called \"Fuel\""));

    resets = 0;
    // The index is still good, because the refused edit before it moved no rows.
    channels().setData(cell, kelm::ValueRole::EditText, kelm::Variant(L"Water_string"));
    EXPECT_EQ(oil.name().toUtf8(), "Water");
    EXPECT_THAT(history(), ElementsAre("Original State", "Rename channel 'Oil' to 'Water'"));
    EXPECT_EQ(resets, 1);
    // After a rename that reset the model the index is asked for again instead of using the old
    // one.
    EXPECT_EQ(channels().displayText(channels().indexOf(kelm::GuardedPtr<Channel>(&oil)), kelm::ValueRole::DisplayText),
              L"Water");
}

TEST_F(ChannelModelTest, ApplyingTheUnitPreferencesIsOneStepOverEveryChannel)
{
    UnifiedChannel& oil = add(6, "Oil");
    oil.setUnits(Bar);
    UnifiedChannel& plain = add(6, "Plain");
    // Switching this on leaves the preferences pending: Oil still has no units member until
    // applyUnitPreferences is called.
    model().unitPreferences()->setAutoApply(true);
    ASSERT_TRUE(model().unitPreferencesPending());
    ASSERT_EQ(model().preferredUnit(Bar).toString().toUtf8(), "pressure:kPa");
    ASSERT_FALSE(oil.member(UnifiedChannel::UnitsMember));
    m_history.clearUndo();
    const std::vector<std::string> rows = rowNames();

    resets = 0;
    model().applyUnitPreferences();
    EXPECT_THAT(history(), ElementsAre("Original State", "Apply unit preferences"));
    EXPECT_EQ(resets, 1);
    ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));
    // bar is replaced by its preferred unit kPa for display. Since that differs from the channel's
    // own units, a units member is made, just as when a user picks other display units.
    EXPECT_EQ(oil.effectiveUnits().toString().toUtf8(), "pressure:kPa");
    EXPECT_EQ(oil.member(UnifiedChannel::UnitsMember)->name().toUtf8(), "Oil");
    EXPECT_EQ(oil.mainChannel()->name().toUtf8(), "Oil:Sensor");
    // This channel was given no units, so there is no preference to apply to it.
    EXPECT_FALSE(plain.member(UnifiedChannel::UnitsMember));
    EXPECT_EQ(rowNames(), rows);

    // Applied again, nothing is left to change.
    const std::int64_t revision = model().revision();
    model().applyUnitPreferences();
    // The revision shows that nothing at all was written, which an unchanged history alone would
    // not prove.
    EXPECT_EQ(model().revision(), revision);
}

TEST_F(ChannelModelTest, StoredChannelsThatFeedEachOtherSettleAtTheEndOfAStep)
{
    // The editors refuse a circle of sources, but a stored file can hold one: every refresh of
    // one channel marks the next, and the refresh at the end of a step must still end.
    const auto item = [this](const char* name) { return add(6, name).mainChannel()->item(); };
    const kelm::RCPtr<SetupItem> a = item("A");
    const kelm::RCPtr<SetupItem> b = item("B");
    connect(a, 1, b);
    connect(b, 1, a);
    // An ordinary edit after the circle exists. Its end refreshes the dirty channels, and A and B
    // go on marking each other, so the test would hang here if the passes had no limit.
    add(6, "After Two");

    const kelm::RCPtr<SetupItem> c = item("C");
    const kelm::RCPtr<SetupItem> d = item("D");
    const kelm::RCPtr<SetupItem> e = item("E");
    connect(d, 1, c);
    connect(e, 1, d);
    // Closes the circle of three through input 2, so that not all of its links run over the same
    // input.
    connect(c, 2, e);
    add(6, "After Three");

    EXPECT_EQ(rowNames().back(), "After Three");
    // Ending is not enough: no row may be left marked as stale, or the next step would start the
    // circle again.
    for (const auto& row : channels().rows())
        EXPECT_FALSE(row->isDirty()) << row->name().toUtf8();
}

// Setups written straight into a stored file, as a damaged or hostile file may hold them, and
// opened for editing. Each channel has its own units (km/h) and display units set by an
// override, and is fed on inputs 1 and 2 by the channels named. A channel with a units member
// is stored as the designer stores one: the member bears the channel's name and shows the
// display units, the main channel is "<name>:Sensor". A member whose display units equal the
// units is stale: opening removes it, and the channels fed by its channel follow, each in turn.
class ChannelModelStoredTest : public ChannelModelTest
{
protected:
    // Describes one channel to store. With the defaults the display units equal the channel's own
    // km/h, so a channel left as it is has a stale units member.
    struct Stored
    {
        std::wstring name;
        // If false, the channel is stored without a member, even when its display units differ;
        // opening then has to make the member.
        bool unitsMember = true;
        const wchar_t* display = L"speed:km/h";
        std::wstring input1;
        std::wstring input2;
    };

    // Writes the file through the storage calls alone, so no model corrects the data on the way.
    // The opened setup replaces the one from the constructor, so the reset counter and the
    // auto-apply switch set there do not apply to it.
    void open(const std::vector<Stored>& stored)
    {
        Obsidia5::Session store;
        const OB5_Item root = OB5_getRoot(store.handle());
        const OB5_Item setup = setuptest::addChild(root, 23);
        const std::uint16_t displayType = DisplayType;
        const std::int32_t compatibility = 1;
        ASSERT_EQ(OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType), OB5_OK);
        ASSERT_EQ(OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility), OB5_OK);
        for (const Stored& channel : stored)
            storeChannel(setup, channel);
        const std::filesystem::path path = tempDir() / "stored.px76.ksm";
        ASSERT_EQ(store.saveToFile(path.wstring()), OB5_OK);
        useSetup(openSetupModel(kelm::String(path.wstring())));
    }

    // One line per channel: the main member's name, the units member's (or "-"), the source on
    // input 1 and the shown units.
    std::string describe(const std::vector<Stored>& stored)
    {
        // Goes through the channels in the order they were described, not in row order, so the
        // expected text does not depend on how the rows are sorted. A channel that is not found
        // gets a line of its own instead of ending the test.
        std::string text;
        for (const Stored& channel : stored) {
            const kelm::GuardedPtr<UnifiedChannel> unified = channels().findByName(kelm::String(channel.name));
            if (!unified) {
                text += kelm::String(channel.name).toUtf8() + ": none\n";
                continue;
            }
            const kelm::GuardedPtr<SetupChannel> member = unified->member(UnifiedChannel::UnitsMember);
            const kelm::GuardedPtr<Channel> source = unified->source(1);
            text += unified->name().toUtf8() + ": main " + unified->mainChannel()->name().toUtf8() + ", member "
                    + (member ? member->name().toUtf8() : "-") + ", input " + (source ? source->name().toUtf8() : "-")
                    + ", units " + unified->effectiveUnits().toString().toUtf8() + "\n";
        }
        return text;
    }

    // A line of channels, each fed by the one before it.
    static std::vector<Stored> line(int length, const wchar_t* display = L"speed:km/h")
    {
        std::vector<Stored> stored;
        for (int i = 0; i < length; ++i)
            stored.push_back({L"L" + std::to_wstring(i), true, display, i > 0 ? L"L" + std::to_wstring(i - 1) : L"", L""});
        return stored;
    }

private:
    static void storeText(OB5_Item item, std::uint16_t vid, const std::wstring& text)
    {
        ASSERT_EQ(OB5_setUtf16(item, vid, text.c_str()), OB5_OK);
    }

    // A reference is a child record with its number, the type of its target and the target's name.
    // As the target is given by name, it may be written later than the reference, which is what
    // makes a circle possible.
    static void storeReference(OB5_Item item, std::uint16_t referenceId, std::uint16_t targetType, const std::wstring& target)
    {
        const OB5_Item record = setuptest::addChild(item, TID_REFERENCE);
        ASSERT_EQ(OB5_setValue(record, VID_RID, &referenceId, sizeof referenceId), OB5_OK);
        ASSERT_EQ(OB5_setValue(record, VID_REF, &targetType, sizeof targetType), OB5_OK);
        storeText(record, VID_NAME, target);
    }

    // Stores an output with a scalar sensor of its own and links the two by the sensor's name.
    // Sensor names must therefore differ: "SL0" for the main channel L0 and "SL0.u" for its units
    // member.
    static OB5_Item storeOutput(OB5_Item setup, const std::wstring& name, const std::wstring& units, const std::wstring& sensor)
    {
        const OB5_Item output = setuptest::addChild(setup, TID_OUTPUT);
        storeText(output, VID_NAME, name);
        const std::uint16_t plain = 1;
        OB5_setValue(output, VID_OUTPUT_TYPE, &plain, sizeof plain);
        storeText(output, VID_UNITS, units);
        const OB5_Item scalar = setuptest::addChild(setup, TID_SCALAR);
        storeText(scalar, VID_NAME, sensor);
        const double unity = 1.0;
        OB5_setValue(scalar, VID_MULTIPLIER, &unity, sizeof unity);
        storeReference(output, SensorReference, TID_SCALAR, sensor);
        return output;
    }

    static void storeChannel(OB5_Item setup, const Stored& channel)
    {
        // With a units member the plain name goes to the member. An input that names "L0" is thus
        // fed by L0's member while there is one, not by "L0:Sensor".
        const std::wstring mainName = channel.unitsMember ? channel.name + L":Sensor" : channel.name;
        const OB5_Item main = storeOutput(setup, mainName, L"speed:km/h", L"S" + channel.name);
        const std::uint8_t on = 1;
        // The display units are marked as set by the user and stored on the main channel, also for
        // a channel without a member.
        OB5_setValue(main, VID_IS_UNITS_OVERRIDE, &on, sizeof on);
        storeText(main, VID_UNITS_OVERRIDE, channel.display);
        if (!channel.input1.empty())
            storeReference(main, 1, TID_OUTPUT, channel.input1);
        if (!channel.input2.empty())
            storeReference(main, 2, TID_OUTPUT, channel.input2);
        if (!channel.unitsMember)
            return;
        // The first half of the link, from the main channel to its member. The member's reference
        // back is written below; without both halves the pair is reported as corrupted.
        storeReference(setuptest::addChild(main, TID_XREF), UnitsMemberReference, TID_OUTPUT, channel.name);
        // The member's scaling is stored as unity: right only while it shows the units.
        const OB5_Item member = storeOutput(setup, channel.name, channel.display, L"S" + channel.name + L".u");
        OB5_setValue(member, VID_AUTO, &on, sizeof on);
        // The member is fed by the main channel on input 1, so it carries the same value and
        // differs in the units it shows.
        storeReference(member, 1, TID_OUTPUT, mainName);
        const OB5_Item xref = setuptest::addChild(member, TID_XREF);
        storeReference(xref, MainChannelReference, TID_OUTPUT, mainName);
        storeReference(xref, 1, TID_OUTPUT, mainName);
    }
};

// Removing one member changes what the next channel is fed by, so the update runs along the whole
// line. With 6000 channels, an update that called itself once per channel would be nested 6000
// calls deep.
TEST_F(ChannelModelStoredTest, OpeningALineOfSixThousandStaleUnitsMembersRemovesEveryOne)
{
    // Each removal updates the channels fed by the one that changed, down the whole line.
    constexpr int Length = 6000;
    const std::vector<Stored> stored = line(Length);
    open(stored);
    for (int i = 0; i < Length; ++i) {
        const kelm::GuardedPtr<UnifiedChannel> channel = channels().findByName(kelm::String(stored[i].name));
        // ASSERT stops at the first wrong channel, where EXPECT could print thousands of failures.
        ASSERT_TRUE(channel) << i;
        ASSERT_FALSE(channel->member(UnifiedChannel::UnitsMember)) << i;
        // With its member gone the main channel takes the plain name back: "L5:Sensor" is "L5"
        // again.
        ASSERT_EQ(channel->mainChannel()->name(), kelm::String(stored[i].name)) << i;
        if (i > 0) {
            // The input must follow the change too: it was fed by the member that is removed and
            // must now be fed by the main channel of the same name.
            ASSERT_EQ(channel->source(1)->name(), kelm::String(stored[i - 1].name)) << i;
        }
    }
    EXPECT_EQ(channels().findByName(L"L5999")->effectiveUnits().toString().toUtf8(), "speed:km/h");
}

// Small shapes with the full result written out, so that a change in the order of the updates
// shows as a difference in names, inputs or units.
TEST_F(ChannelModelStoredTest, ShortStoredLinesOpenAsBeforeTheUpdatesOfDependentsWereQueued)
{
    // Builds a channel with a units member; without a display unit given, that member is stale and
    // must go when the file is opened.
    const auto fedBy = [](const wchar_t* name, const wchar_t* input1, const wchar_t* input2 = L"",
                          const wchar_t* display = L"speed:km/h") {
        return Stored{name, true, display, input1, input2};
    };
    // In the mixed shape A and C show their own km/h and lose their members, B shows mph and keeps
    // its member, and D, stored without one, gets one on opening. In the circle each channel loses
    // its member and keeps its input.
    const struct
    {
        const char* shape;
        std::vector<Stored> stored;
        const char* expected;
    } cases[] = {
        {"a line of stale members", line(3),
         "L0: main L0, member -, input -, units speed:km/h\n"
         "L1: main L1, member -, input L0, units speed:km/h\n"
         "L2: main L2, member -, input L1, units speed:km/h\n"},
        {"a line whose members show other units", line(3, L"speed:mph"),
         "L0: main L0:Sensor, member L0, input -, units speed:mph\n"
         "L1: main L1:Sensor, member L1, input L0, units speed:mph\n"
         "L2: main L2:Sensor, member L2, input L1, units speed:mph\n"},
        {"a fan", {fedBy(L"A", L""), fedBy(L"B", L"A"), fedBy(L"C", L"A"), fedBy(L"B1", L"B"), fedBy(L"C1", L"C")},
         "A: main A, member -, input -, units speed:km/h\n"
         "B: main B, member -, input A, units speed:km/h\n"
         "C: main C, member -, input A, units speed:km/h\n"
         "B1: main B1, member -, input B, units speed:km/h\n"
         "C1: main C1, member -, input C, units speed:km/h\n"},
        {"a diamond", {fedBy(L"A", L""), fedBy(L"B", L"A"), fedBy(L"C", L"A"), fedBy(L"D", L"B", L"C")},
         "A: main A, member -, input -, units speed:km/h\n"
         "B: main B, member -, input A, units speed:km/h\n"
         "C: main C, member -, input A, units speed:km/h\n"
         "D: main D, member -, input B, units speed:km/h\n"},
        {"a circle", {fedBy(L"L0", L"L2"), fedBy(L"L1", L"L0"), fedBy(L"L2", L"L1")},
         "L0: main L0, member -, input L2, units speed:km/h\n"
         "L1: main L1, member -, input L0, units speed:km/h\n"
         "L2: main L2, member -, input L1, units speed:km/h\n"},
        {"stale and shown units mixed",
         {fedBy(L"A", L""), fedBy(L"B", L"A", L"", L"speed:mph"), fedBy(L"C", L"B"),
          Stored{L"D", false, L"speed:mph", L"C", L""}},
         "A: main A, member -, input -, units speed:km/h\n"
         "B: main B:Sensor, member B, input A, units speed:mph\n"
         "C: main C, member -, input B, units speed:km/h\n"
         "D: main D:Sensor, member D, input C, units speed:mph\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.shape);
        // Each shape is opened as a setup of its own, so names such as L0 or A can be used again
        // in the next one.
        open(entry.stored);
        EXPECT_EQ(describe(entry.stored), entry.expected);
    }
}
