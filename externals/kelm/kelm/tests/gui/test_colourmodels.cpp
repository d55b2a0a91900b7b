/*
 * Exercises the lists and trees from which a colour is chosen: single groups, the tree over the
 * groups, the flat completion list, the one-group models and the swatch grid. A group turns an
 * index into a colour and apply() writes it into a target; the models place those same entries in
 * rows, and an index outside them gives an invalid colour or empty text. The recent list is static
 * and shared by every model in the process, so the fixture empties it around each test. Expected
 * positions rest on the palette of 146 named colours and the three groups registered at the start.
 */
#include "gui/colours/kelm_gui_colourmodels.h"

#include "base/kelm_stringarg.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include "test_colourchoice.h"
#include "test_gui_colours.h"
#include "test_modalanswer.h"

#include <gtest/gtest.h>

#include <wx/colordlg.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::String;
using kelm::gui::wx::ColourModel;
using kelm::gui::wx::ColourModelAutoComplete;
using kelm::gui::wx::ColourModelGroupDefault;
using kelm::gui::wx::ColourModelGroupGeneric;
using kelm::gui::wx::ColourModelGroupModel;
using kelm::gui::wx::ColourModelGroupModelPtr;
using kelm::gui::wx::ColourModelGroupPicker;
using kelm::gui::wx::ColourModelGroupPtr;
using kelm::gui::wx::ColourModelGroupRecent;
using kelm::gui::wx::ColourSwatchModel;
using kelm::gui::wx::invalidColourSource;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;
using kelm::gui::wx::staticColourGroup;
using kelm::gui::wx::swatchBefore;
using kelm::gui::wx::swatchOrderKey;

using testgui::named;
using testgui::fixed;
using testgui::recentTexts;

namespace {

// The tree gives its texts under DisplayText and nothing under EditText; the swatch model does the
// opposite, its cells showing no text but answering with their name for editing.
constexpr int DisplayText = kelm::ValueRole::DisplayText;
constexpr int EditText = kelm::ValueRole::EditText;

// Every test starts with an empty recent list: it lives for the whole process.
class ColourModelsTest : public testgui::SystemColourTest
{
protected:
    void SetUp() override
    {
        SystemColourTest::SetUp();
        ColourModelGroupRecent::clear();
    }
    // Undoes SetUp() in reverse: the list is emptied while what the base prepared still stands,
    // and no recent colour is left for tests outside this fixture.
    void TearDown() override
    {
        ColourModelGroupRecent::clear();
        SystemColourTest::TearDown();
    }
};

TEST_F(ColourModelsTest, RecentListKeepsEachColourOnceMostRecentFirst)
{
    // A colour added again moves to the front instead of appearing twice. In the last row 1, 2, 3
    // and the same bytes with alpha 128 count as different, so the third add finds the first entry
    // and leaves two, with #80010203 now behind.
    struct Case
    {
        const char* what;
        std::vector<SmartColour> added;
        std::vector<std::string> want;
    } cases[] = {
        {"the same colour twice", {named(L"Gold"), named(L"Gold")}, {"Gold"}},
        {"newest first", {named(L"Gold"), named(L"Red"), fixed(1, 2, 3)}, {"#010203", "Red", "Gold"}},
        // Moving an entry to the front keeps the others in their order.
        {"an older one again", {named(L"Gold"), named(L"Red"), named(L"Blue"), named(L"Gold")},
         {"Gold", "Blue", "Red"}},
        // Never equal: a fixed colour and one following a source, whatever their bytes.
        {"fixed and followed with one set of bytes", {named(L"Gold"), fixed(0xFF, 0xD7, 0x00)}, {"#FFD700", "Gold"}},
        {"fixed colours by their bytes", {fixed(1, 2, 3), fixed(1, 2, 3, 128), fixed(1, 2, 3)},
         {"#010203", "#80010203"}},
    };
    for (const Case& c : cases) {
        // SetUp() ran once for the whole test, so without this each row would start with the
        // colours of the row before.
        ColourModelGroupRecent::clear();
        for (const SmartColour& colour : c.added)
            ColourModelGroupRecent::add(colour);
        EXPECT_EQ(recentTexts(), c.want) << c.what;
    }
}

TEST_F(ColourModelsTest, RecentListDropsTheOldestBeyondTen)
{
    // The red byte numbers the colours. After eleven adds the newest is 0x0B at the front, and
    // colour 1 has been dropped, which leaves 0x02 at the back.
    for (unsigned char i = 1; i <= 11; ++i)
        ColourModelGroupRecent::add(fixed(i, 0, 0));
    const std::vector<std::string> texts = recentTexts();
    // Asserted, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.front(), "#0B0000");
    EXPECT_EQ(texts.back(), "#020000");   // the first colour went

    // A full list that gets a colour it holds only reorders.
    ColourModelGroupRecent::add(fixed(5, 0, 0));
    EXPECT_EQ(recentTexts().size(), 10u);
    EXPECT_EQ(recentTexts().front(), "#050000");
}

TEST_F(ColourModelsTest, RecentEntriesOutOfRangeAndApply)
{
    ColourModelGroupRecent::add(named(L"Red"));
    ColourModelGroupRecent recent;
    // There is one entry, at 0, so 1 is the first index past the end. Bad indexes answer with an
    // empty text or an invalid colour rather than failing.
    EXPECT_EQ(recent.entryName(1), L"");
    EXPECT_EQ(recent.entryName(-1), L"");
    EXPECT_EQ(recent.colourAt(5).source(), invalidColourSource());

    SmartColour target = fixed(9, 9, 9);
    // Applying a recent entry makes the target follow the same source, here Red, and not merely
    // take over its bytes.
    EXPECT_TRUE(recent.apply(nullptr, 0, target));
    EXPECT_EQ(target, named(L"Red"));
    // The target's default stays its own.
    EXPECT_EQ(target.defaultSource(), nullptr);
    EXPECT_EQ(target.defaultValue(), (Rgba{9, 9, 9, 255}));
}

String translated(void* /*target*/, const String& text)
{
    // The running number makes each translation differ, so calling the hook twice for "Recent"
    // gives two different texts, and a name that stays equal must have been remembered.
    static int calls = 0;
    return text + L"#" + std::to_wstring(++calls);
}

TEST_F(ColourModelsTest, RecentIsTranslatedEachTimeTheOthersOnce)
{
    kelm::TextHook& hook = kelm::textHookInstance();
    hook.install(nullptr, &translated);
    // Built after the hook is installed, so a group that remembers its name gets a translated one,
    // whether it asks on construction or at the first call of name().
    const ColourModelGroupRecent recent;
    const ColourModelGroupDefault defaults;
    const ColourModelGroupPicker custom;
    const String recentFirst = recent.name();
    const String defaultFirst = defaults.name();
    EXPECT_NE(recent.name(), recentFirst);
    EXPECT_EQ(defaults.name(), defaultFirst);
    // Just the beginning is compared, as the number depends on how many translations came before.
    EXPECT_TRUE(custom.name().StartsWith(L"Custom...#"));
    EXPECT_TRUE(recentFirst.StartsWith(L"Recent#"));
    // The hook belongs to the whole process and has to go before other tests read names. Recent
    // keeps no translated copy, so it is back to its plain name at once.
    hook.remove();
    EXPECT_EQ(recent.name(), L"Recent");
}

TEST_F(ColourModelsTest, GenericGroupFollowsItsSources)
{
    const ColourModelGroupGeneric group(staticColourGroup());
    EXPECT_EQ(group.name(), L"Named");
    EXPECT_EQ(group.count(), staticColourGroup().count());
    EXPECT_EQ(group.entryName(0), staticColourGroup().at(0)->name());
    EXPECT_EQ(group.entryName(group.count()), L"");
    EXPECT_EQ(group.colourAt(0).source(), staticColourGroup().at(0));
    EXPECT_EQ(group.colourAt(-1).source(), invalidColourSource());

    // A second group that is not const, since apply() is not called through the const one above.
    ColourModelGroupGeneric target(staticColourGroup());
    // The refused indexes are the nearest ones outside the range: one below the first entry and
    // one past the last.
    struct Case
    {
        int index;
        bool applied;
    } cases[] = {{-1, false}, {group.count(), false}, {3, true}};
    for (const Case& c : cases) {
        SmartColour colour = fixed(1, 1, 1);
        EXPECT_EQ(target.apply(nullptr, c.index, colour), c.applied) << c.index;
        // A refused apply leaves the colour as it was, still fixed and so without a source.
        EXPECT_EQ(colour.source(), c.applied ? staticColourGroup().at(c.index) : nullptr) << c.index;
    }
}

TEST_F(ColourModelsTest, DefaultGroupReturnsTheTargetToItsDefault)
{
    ColourModelGroupDefault group;
    // The group has no entries of its own; the group row itself is the choice. That is why apply()
    // below works with index 0 although the count is 0.
    EXPECT_EQ(group.count(), 0);
    EXPECT_EQ(group.entryName(0), L"");

    SmartColour followsDefault(*staticColourGroup().findSource(L"Gold"));   // Gold is also its default
    followsDefault.setFixedColour(Rgba{1, 2, 3, 255});
    EXPECT_TRUE(group.apply(nullptr, 0, followsDefault));
    EXPECT_EQ(followsDefault, named(L"Gold"));

    SmartColour fixedDefault = fixed(4, 5, 6);
    // Following a source changes the current colour but not the default, which stays the fixed 4,
    // 5, 6. Going back to it must therefore also end the following.
    fixedDefault.setSource(staticColourGroup().at(0));
    EXPECT_TRUE(group.apply(nullptr, 0, fixedDefault));
    EXPECT_EQ(fixedDefault, fixed(4, 5, 6));
}

TEST_F(ColourModelsTest, CustomGroupTakesTheSystemDialogsBytesOrNothing)
{
    ColourModelGroupPicker group;
    Rgba preset{};
    bool alphaOn = false;
    // Makes the handler that stands in for the user: it notes what the dialog was opened with,
    // enters a colour and returns the code of the button pressed.
    const auto answer = [&](int code, wxColour chosen) {
        // The code and the colour are copied because they are parameters of the outer lambda and
        // are gone once it returns. The two results are captured by reference so that the test can
        // read them after the dialog.
        return [&, code, chosen](wxDialog& dialog) {
            auto& colours = dynamic_cast<wxColourDialog&>(dialog);
            // Read before the colour is chosen, since choosing replaces what the dialog was opened
            // with.
            preset = kelm::gui::wx::colourToRgba(colours.GetColourData().GetColour());
            alphaOn = colours.GetColourData().GetChooseAlpha();
            testgui::chooseInColourDialog(colours, chosen);
            return code;
        };
    };
    {
        const testgui::ModalAnswer ok(answer(wxID_OK, wxColour(10, 20, 30, 40)));
        SmartColour target = named(L"Gold");
        EXPECT_TRUE(group.apply(nullptr, 0, target));
        EXPECT_EQ(ok.calls(), 1);
        // The dialog opens on the target's current colour: these are Gold's bytes, with full
        // alpha.
        EXPECT_EQ(preset, (Rgba{0xFF, 0xD7, 0x00, 0xFF}));
        EXPECT_TRUE(alphaOn);
        // The chosen colour is fixed, so the target no longer follows Gold.
        EXPECT_EQ(target.source(), nullptr);
        EXPECT_EQ(target.colour(), (Rgba{10, 20, 30, 40}));   // the alpha byte survives
    }
    {
        const testgui::ModalAnswer cancel(answer(wxID_CANCEL, wxColour(10, 20, 30)));
        SmartColour target = named(L"Gold");
        // Cancel discards the colour entered in the dialog: apply() reports false, and the target
        // still follows Gold.
        EXPECT_FALSE(group.apply(nullptr, 0, target));
        EXPECT_EQ(target, named(L"Gold"));
    }
}

TEST_F(ColourModelsTest, ColourModelIsATreeOfSixGroups)
{
    ColourModel model;
    const ModelIndex root = ModelIndex::invalid();
    // The six rows are Custom, Default and Recent, followed by one for each of the three
    // registered groups in registry order.
    ASSERT_EQ(model.rowCount(root), 6);
    const char* names[] = {"Custom...", "Default", "Recent", "System", "Named", "Preferences"};
    for (int row = 0; row < 6; ++row) {
        const ModelIndex group = model.index(row, 0, root);
        EXPECT_EQ(model.displayText(group, DisplayText).ToStdString(), names[row]);
        EXPECT_EQ(model.displayText(group, EditText), L"") << row;
        EXPECT_TRUE(model.isGroupRow(group)) << row;
        EXPECT_EQ(model.parent(group), root) << row;
        EXPECT_EQ(model.flags(group), 5) << row;
    }
    // Custom and Default have no entries by nature, and Recent has none because SetUp() emptied
    // the list. Rows without entries must not claim children.
    for (int row : {0, 1, 2}) {   // Recent is empty here
        EXPECT_FALSE(model.hasChildren(model.index(row, 0, root))) << row;
        EXPECT_EQ(model.rowCount(model.index(row, 0, root)), 0) << row;
    }
    EXPECT_TRUE(model.hasChildren(root));
    EXPECT_FALSE(model.index(6, 0, root).isValid());
    EXPECT_FALSE(model.index(-1, 0, root).isValid());
    EXPECT_EQ(model.groupAt(model.index(1, 0, root)), model.defaultGroup());

    const ModelIndex namedRow = model.index(4, 0, root);
    ASSERT_TRUE(model.hasChildren(namedRow));
    ASSERT_EQ(model.rowCount(namedRow), 146);
    // The name of this index is not that of its colour: it stands for entry 3 of the palette,
    // whereas Red is at 119.
    const ModelIndex red = model.index(3, 0, namedRow);
    ASSERT_TRUE(red.isValid());
    EXPECT_EQ(model.parent(red), namedRow);
    EXPECT_EQ(model.displayText(red, DisplayText), staticColourGroup().at(3)->name());
    EXPECT_FALSE(model.isGroupRow(red));
    // The two lookups do not overlap: groupAt() answers for a group's own row and gives null for
    // an entry, groupOf() answers for an entry and gives null for a group's row.
    EXPECT_EQ(model.groupAt(red), nullptr);
    EXPECT_EQ(model.groupOf(red), model.groupAt(namedRow));
    EXPECT_EQ(model.groupOf(namedRow), nullptr);
    EXPECT_FALSE(model.hasChildren(red));
    EXPECT_EQ(model.rowCount(red), 0);
    // Entries have no children, so the tree ends at its second level.
    EXPECT_FALSE(model.index(0, 0, red).isValid());
    EXPECT_FALSE(model.index(146, 0, namedRow).isValid());
    EXPECT_FALSE(model.isRecentEntry(red));
    // This is the way back from groupAt(): from a group object to its row, which is 2 for Recent.
    EXPECT_EQ(model.groupRow(model.recentGroup()), model.index(2, 0, root));
}

TEST_F(ColourModelsTest, AddRecentResetsAndAnswersRecentsFirstEntry)
{
    ColourModel model;
    int resets = 0;
    model.changed.connect([&](const kelm::ModelSelection& selection, const kelm::Model*) {
        // An empty selection in the signal stands for a reset, a change of the whole model, so
        // just those are counted.
        resets += selection.isEmpty() ? 1 : 0;
    });
    model.addRecent(named(L"Red"));
    // The index of the first add is not kept, since rows move with each add: Red was at row 0 and
    // is at row 1 once Gold comes in front of it.
    const ModelIndex entry = model.addRecent(named(L"Gold"));
    EXPECT_EQ(resets, 2);
    ASSERT_TRUE(entry.isValid());
    EXPECT_EQ(entry.row(), 0);
    EXPECT_TRUE(model.isRecentEntry(entry));
    EXPECT_EQ(model.parent(entry), model.groupRow(model.recentGroup()));
    EXPECT_EQ(model.displayText(entry, DisplayText), L"Gold");
    EXPECT_EQ(model.rowCount(model.parent(entry)), 2);
    // Another model sees the same list.
    ColourModel other;
    EXPECT_EQ(other.rowCount(other.groupRow(other.recentGroup())), 2);
}

TEST_F(ColourModelsTest, AutoCompleteIsOneFlatListAfterTheRecentColours)
{
    // Added in this order, the newest comes first: Blue is row 0, Gold row 1 and Red row 2.
    for (const wchar_t* name : {L"Red", L"Gold", L"Blue"})
        ColourModelGroupRecent::add(named(name));
    ColourModelAutoComplete model;
    const int systemCount = kelm::gui::wx::systemColourGroup().count();
    // The groups follow one another without header rows. The Preferences count is asked for, not
    // written down, because other tests in the process may have added entries to that group.
    const int total = 3 + systemCount + 146 + kelm::gui::wx::preferencesColourGroup().count();
    ASSERT_EQ(model.rowCount(ModelIndex::invalid()), total);
    EXPECT_EQ(model.rowCount(ModelIndex(0, 0)), 0);
    struct Case
    {
        int row;
        const char* text;
        bool recent;
    } cases[] = {
        {0, "Blue", true},
        {2, "Red", true},
        {3, "Scrollbar", false},   // the first system colour
        {3 + systemCount, "", false},
    };
    const String firstNamed = staticColourGroup().at(0)->name();
    for (const Case& c : cases) {
        // The last row of the table is where the named colours begin, after the recent and system
        // ones. Its text is taken from the palette, so the empty text in the table is a
        // placeholder.
        const String want = c.row == 3 + systemCount ? firstNamed : String(c.text);
        EXPECT_EQ(model.displayText(ModelIndex(c.row, 0), DisplayText), want) << c.row;
        EXPECT_EQ(model.isRecentRow(c.row), c.recent) << c.row;
    }
    EXPECT_EQ(model.colourAt(3).source(), kelm::gui::wx::systemColourGroup().at(0));
    EXPECT_EQ(model.colourAt(0), named(L"Blue"));
    EXPECT_EQ(model.flags(ModelIndex(0, 0)), 5);
    // Rows below zero, just past the end and far past it are treated alike: an invalid source,
    // opaque black, no text and not recent.
    for (int row : {-1, total, total + 100}) {
        EXPECT_EQ(model.colourAt(row).source(), invalidColourSource()) << row;
        EXPECT_EQ(model.colourAt(row).colour(), kelm::gui::wx::OpaqueBlack) << row;
        EXPECT_FALSE(model.isRecentRow(row)) << row;
        EXPECT_EQ(model.displayText(ModelIndex(row, 0), DisplayText), L"") << row;
    }
}

TEST_F(ColourModelsTest, GroupModelFindsAColourByItsSource)
{
    const ColourModelGroupModel model(ColourModelGroupPtr(new ColourModelGroupGeneric(staticColourGroup())));
    const int gold = staticColourGroup().indexOfName(L"Gold");
    ASSERT_GE(gold, 0);
    EXPECT_EQ(model.rowCount(ModelIndex::invalid()), 146);
    // The row is the entry's position in the group, and the match goes by the followed source.
    EXPECT_EQ(model.indexOf(named(L"Gold")), ModelIndex(gold, 0));
    EXPECT_FALSE(model.indexOf(fixed(0xFF, 0xD7, 0x00)).isValid());   // Gold's bytes, no source
    EXPECT_FALSE(model.indexOf(SmartColour(0)).isValid());              // a system colour
    EXPECT_EQ(model.displayText(ModelIndex(gold, 0), DisplayText), L"Gold");
    // 146 is one past the last entry. Here, as for the invalid index below, the model answers with
    // an empty text or an invalid colour.
    EXPECT_EQ(model.displayText(ModelIndex(146, 0), DisplayText), L"");
    EXPECT_EQ(model.colourAt(ModelIndex(gold, 0)), named(L"Gold"));
    EXPECT_EQ(model.colourAt(ModelIndex(146, 0)).source(), invalidColourSource());
    EXPECT_EQ(model.colourAt(ModelIndex::invalid()).source(), invalidColourSource());

    // A fixed colour is found among the recent ones by its bytes.
    ColourModelGroupRecent::add(fixed(1, 2, 3));
    const ColourModelGroupModel recent(ColourModelGroupPtr(new ColourModelGroupRecent));
    // The recent group does hold fixed colours, so a match by bytes is possible here, and one
    // differing byte is enough to miss.
    EXPECT_EQ(recent.indexOf(fixed(1, 2, 3)), ModelIndex(0, 0));
    EXPECT_FALSE(recent.indexOf(fixed(1, 2, 4)).isValid());
}

TEST_F(ColourModelsTest, GroupModelsComeOnePerListedGroupAfterWhatTheListHeld)
{
    std::vector<ColourModelGroupModelPtr> list;
    // The caller's own model goes in first. Building appends behind it, so Default stays at 0, and
    // Recent and the registered groups follow from 1 on.
    list.push_back(ColourModelGroupModelPtr(new ColourModelGroupModel(ColourModelGroupPtr(new ColourModelGroupDefault))));
    kelm::gui::wx::buildColourGroupModels(list);
    std::vector<std::string> names;
    for (const ColourModelGroupModelPtr& model : list)
        names.push_back(model->group().name().ToStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Recent", "System", "Named", "Preferences"}));
    EXPECT_TRUE(list[1]->group().isRecent());
    EXPECT_FALSE(list[3]->group().isRecent());
}

// A custom group of the test's own.
class TestGroup : public kelm::gui::wx::ColourGroupCustomBase
{
public:
    explicit TestGroup(const wchar_t* name) : ColourGroupCustomBase(name)
    {
        // One entry is enough: it adds a row to a flat list built later and gives the comparison
        // with at(0) something to find.
        add(std::make_unique<kelm::gui::wx::ColourSourcePreference>(staticColourGroup().at(0), L"First"));
    }
};

// Registers a custom group between models built before and after: a bit of the result for
// each expectation that failed.
int registerBetweenModels()
{
    const ModelIndex root = ModelIndex::invalid();
    const ColourModel before;
    const ColourModelAutoComplete flatBefore;
    // Taken before anything is registered. It serves twice: as the size the older list must keep,
    // and as the row where a newer list must show the added group's first entry.
    const int flatRows = flatBefore.rowCount(root);
    int failed = 0;
    // Positions 0 to 2 are taken, so the new group gets 3.
    if (kelm::gui::wx::registerColourGroup(std::make_unique<TestGroup>(L"Mine")) != 3)
        failed |= 1;
    // Group names are compared without regard to case, so "mine" clashes with "Mine" and is
    // refused with -1.
    if (kelm::gui::wx::registerColourGroup(std::make_unique<TestGroup>(L"mine")) != -1)
        failed |= 2;
    // Models keep the groups they were built with: six rows in the tree, and an unchanged number
    // in the flat list.
    if (before.rowCount(root) != 6 || flatBefore.rowCount(root) != flatRows)
        failed |= 4;
    const ColourModel after;
    if (after.rowCount(root) != 7 || after.displayText(after.index(6, 0, root), DisplayText) != L"Mine")
        failed |= 8;
    if (ColourModelAutoComplete().colourAt(flatRows).source() != kelm::gui::wx::colourGroupAt(3)->at(0))
        failed |= 16;
    std::vector<ColourModelGroupModelPtr> tabs;
    kelm::gui::wx::buildColourGroupModels(tabs);
    // Five models: Recent, the three groups from the start, and the new one at the end.
    if (tabs.size() != 5 || tabs[4]->group().name() != L"Mine")
        failed |= 32;
    // The six bits add up to 63 at most, so the result fits into a process exit code.
    return failed;
}

// The registry keeps what is registered until exit: the registering runs in a child process.
TEST_F(ColourModelsTest, CustomGroupsRegisteredLaterAreNotInModelsBuiltBefore)
{
    // In this style the child runs the test program anew up to the statement, rather than going on
    // from a fork of a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Zero means that no expectation failed; otherwise the code names the failures, as 20 = 4 + 16
    // would. _Exit() ends the child without running destructors of statics, and the parent's
    // registry keeps its three groups.
    EXPECT_EXIT(std::_Exit(registerBetweenModels()), ::testing::ExitedWithCode(0), "");
}

TEST_F(ColourModelsTest, AFullListThatGetsItsOldestAgainOnlyRotates)
{
    for (unsigned char i = 1; i <= 10; ++i)
        ColourModelGroupRecent::add(fixed(i, 0, 0));
    ColourModelGroupRecent::add(fixed(1, 0, 0));
    // Before the last add the list runs from 10 down to 1. Colour 1 moves from the back to the
    // front and nothing is dropped, which leaves 1, then 10 down to 2.
    std::vector<std::string> want{"#010000"};
    for (unsigned char i = 10; i >= 2; --i)
        want.push_back(kelm::gui::wx::colourToText(Rgba{i, 0, 0, 255}).ToStdString());
    EXPECT_EQ(recentTexts(), want);
}

TEST_F(ColourModelsTest, ARecentColourWhoseSourceGoesKeepsItsBytes)
{
    // The preference is owned by the test and is in no group, so the test can destroy it while the
    // recent list still follows it.
    auto preference = std::make_unique<kelm::gui::wx::ColourSourcePreference>(named(L"Red").source(), L"Accent");
    ColourModelGroupRecent::add(SmartColour(*preference));
    ColourModelGroupRecent::add(named(L"Gold"));
    EXPECT_EQ(recentTexts(), (std::vector<std::string>{"Gold", "Accent"}));
    // The entry loses its source and becomes a fixed colour with the bytes it last had. Its text
    // therefore changes from the name to #FF0000, while its place in the list stays the same.
    preference.reset();
    EXPECT_EQ(recentTexts(), (std::vector<std::string>{"Gold", "#FF0000"}));
    // Now a fixed colour like any other: found by its bytes.
    ColourModelGroupRecent::add(fixed(0xFF, 0, 0));
    EXPECT_EQ(recentTexts(), (std::vector<std::string>{"#FF0000", "Gold"}));
}

TEST_F(ColourModelsTest, IndexesOfAnotherModelsGroupsAreNotItsOwn)
{
    ColourModelGroupRecent::add(named(L"Gold"));
    const ColourModel model;
    const ColourModel other;
    const ModelIndex root = ModelIndex::invalid();
    // Both models show the same recent list, but an index belongs to the group objects of the
    // model that made it.
    const ModelIndex foreign = other.index(0, 0, other.groupRow(other.recentGroup()));
    ASSERT_TRUE(other.isRecentEntry(foreign));
    EXPECT_FALSE(model.isRecentEntry(foreign));
    // A foreign index has no parent here, though its row and column would fit an entry of this
    // model's own Recent group.
    EXPECT_FALSE(model.parent(foreign).isValid());
    EXPECT_FALSE(model.groupRow(other.recentGroup()).isValid());
    // Its own Recent entry and the texts of other roles.
    const ModelIndex own = model.index(0, 0, model.index(2, 0, root));
    EXPECT_TRUE(model.isRecentEntry(own));
    EXPECT_EQ(model.displayText(own, DisplayText), L"Gold");
    EXPECT_EQ(model.displayText(own, EditText), L"");
    EXPECT_EQ(model.flags(own), 5);
    EXPECT_EQ(model.flags(root), 5);
    EXPECT_TRUE(model.hasChildren(model.index(2, 0, root)));
    // The root is neither a group's row nor an entry, so both lookups give null for it.
    EXPECT_EQ(model.groupAt(root), nullptr);
    EXPECT_EQ(model.groupOf(root), nullptr);
}

TEST(ColourSwatchOrder, SaturationThenValueThenHue)
{
    const auto key = [](unsigned char r, unsigned char g, unsigned char b) { return swatchOrderKey(Rgba{r, g, b, 255}); };
    const auto black = key(0, 0, 0);
    // Black has a maximum of 0, which would be the divisor of the saturation. It gets saturation 0
    // and a hue of -1 instead.
    EXPECT_EQ(black.saturation, 0);
    EXPECT_EQ(black.value, 0);
    EXPECT_EQ(black.hue, -1);
    // With equal bytes the spread that divides the hue is 0, so the hue of a grey other than black
    // is not a number. It has to be tested with isnan(), as it equals nothing, not even itself.
    EXPECT_TRUE(std::isnan(key(128, 128, 128).hue));
    // Value is the largest byte and saturation is the spread divided by it: 100, 50, 50 gives 50 /
    // 100 = 0.5. Hue is in degrees: for 50, 100, 75 green is largest, so it is 120 + 60 * (75 -
    // 50) / 50 = 150.
    struct Case
    {
        Rgba colour;
        float saturation;
        float value;
        float hue;
    } cases[] = {
        {{255, 0, 0, 255}, 1, 255, 0},       {{0, 255, 0, 255}, 1, 255, 120}, {{0, 0, 255, 255}, 1, 255, 240},
        {{255, 0, 255, 255}, 1, 255, 300},   {{255, 255, 0, 255}, 1, 255, 60},
        {{100, 50, 50, 255}, 0.5F, 100, 0},  // max = red, green = blue
        {{50, 100, 75, 255}, 0.5F, 100, 150},
    };
    for (const Case& c : cases) {
        const auto k = swatchOrderKey(c.colour);
        EXPECT_FLOAT_EQ(k.saturation, c.saturation);
        EXPECT_FLOAT_EQ(k.value, c.value);
        EXPECT_FLOAT_EQ(k.hue, c.hue);
    }
    // Greys first, darkest first; a grey's hue never decides.
    EXPECT_TRUE(swatchBefore(black, key(1, 1, 1)));
    // The brightness is the same, but the grey has saturation 0 and the other 0.5, so saturation
    // decides.
    EXPECT_TRUE(swatchBefore(key(200, 200, 200), key(200, 100, 100)));
    // A key must not come before itself, or sorting with this order would be undefined. It holds
    // for a grey too, although its hue is not a number.
    EXPECT_FALSE(swatchBefore(key(9, 9, 9), key(9, 9, 9)));
    EXPECT_TRUE(swatchBefore(key(100, 50, 50), key(200, 100, 100)));   // equal saturation, lower value
    EXPECT_TRUE(swatchBefore(key(255, 0, 0), key(0, 255, 0)));         // equal both, lower hue
}

TEST(ColourSwatchModel, NamedColoursInSwatchOrderWithTheLastRowShown)
{
    const ColourSwatchModel model;
    ASSERT_EQ(model.entryCount(), 146);
    EXPECT_EQ(model.columnCount(ModelIndex::invalid()), 16);
    // 146 colours fill nine rows of 16, which is 144, and the remaining two need a tenth row.
    EXPECT_EQ(model.rowCount(ModelIndex::invalid()), 10);

    // Cells are filled row by row: entry 18 is in row 1, column 2.
    const auto cell = [](int entry) { return ModelIndex(entry / 16, entry % 16); };
    // Black has the lowest saturation and the lowest value, so it takes the first cell.
    EXPECT_EQ(model.sourceAt(cell(0))->colour(), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(model.colourAt(cell(0)).source(), model.sourceAt(cell(0)));
    // The last two of the order have cells; the rest of their row is empty.
    ASSERT_NE(model.sourceAt(cell(144)), nullptr);
    ASSERT_NE(model.sourceAt(cell(145)), nullptr);
    // Cells 146 and 159 are the first and last empty ones of row 9; the others lie outside the
    // grid. Row 0, column 16 must not run on into entry 16, which is the first cell of row 1.
    for (const ModelIndex& empty : {cell(146), cell(159), ModelIndex(10, 0), ModelIndex(0, 16), ModelIndex(-1, 0)}) {
        EXPECT_EQ(model.sourceAt(empty), nullptr);
        EXPECT_EQ(model.colourAt(empty).source(), invalidColourSource());
        // An empty cell has no background value at all, which keeps it apart from the cell that
        // really is black.
        EXPECT_FALSE(model.attribute(empty, kelm::ValueRole::BackgroundColour).has_value());
        EXPECT_EQ(model.displayText(empty, EditText), L"");
    }

    const kelm::gui::wx::ColourGroupStatic& palette = staticColourGroup();
    // Finds a source by its address. A search by colour would not do, since Aqua and Cyan share
    // their bytes and would both come out at Aqua's position.
    const auto paletteIndex = [&](const kelm::gui::wx::IColourSource* s) {
        for (int i = 0; i < palette.count(); ++i)
            if (palette.at(i) == s)
                return i;
        return -1;
    };
    for (int entry = 0; entry < 146; ++entry) {
        const kelm::gui::wx::IColourSource* source = model.sourceAt(cell(entry));
        ASSERT_NE(source, nullptr) << entry;
        EXPECT_EQ(model.displayText(cell(entry), DisplayText), L"") << entry;
        EXPECT_EQ(model.displayText(cell(entry), EditText), source->name()) << entry;
        const auto colour = model.attribute(cell(entry), kelm::ValueRole::BackgroundColour);
        ASSERT_TRUE(colour.has_value());
        EXPECT_EQ(kelm::gui::wx::modelColourToRgba(*colour), source->colour()) << entry;
        if (entry == 0)
            continue;
        // Sorted, and colours of one key keep the palette's order.
        const auto* previous = model.sourceAt(cell(entry - 1));
        const auto before = swatchOrderKey(previous->colour());
        const auto here = swatchOrderKey(source->colour());
        // Tested this way round because neighbours may have equal keys: the later one must not
        // come before the earlier one, but need not come after it.
        EXPECT_FALSE(swatchBefore(here, before)) << entry;
        // Neither comes before the other, so their keys are equal, as for Aqua at 2 and Cyan at
        // 20. The lower palette position must then stand first, which an unstable sort would not
        // ensure.
        if (!swatchBefore(before, here)) {
            EXPECT_LT(paletteIndex(previous), paletteIndex(source)) << entry;
        }
    }
}

} // namespace
