#include "screens/setup_tagfilter.h"

#include "model/kelm_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kelm::String;

TagFilter filterOf(TagFilterMode mode, bool untagged, bool favourites, std::vector<const wchar_t*> tags)
{
    TagFilter filter;
    filter.enabled = true;
    filter.mode = mode;
    filter.untagged = untagged;
    filter.favourites = favourites;
    for (const wchar_t* tag : tags)
        filter.tags.insert(String(tag));
    return filter;
}

TEST(TagFilters, EntriesMatchAnyOrAllOfTheChoices)
{
    const TagFilter byDefault;
    EXPECT_FALSE(byDefault.enabled);
    const TagFilter enabled = filterOf(TagFilterMode::Any, true, true, {});
    EXPECT_TRUE(enabled == [] {
        TagFilter f;
        f.enabled = true;
        return f;
    }());

    const TagFilter allFavRace = filterOf(TagFilterMode::All, false, true, {L"Race"});
    const TagFilter allUntagged = filterOf(TagFilterMode::All, true, false, {});
    const TagFilter allUntaggedFav = filterOf(TagFilterMode::All, true, true, {});
    const TagFilter anyNothing = filterOf(TagFilterMode::Any, false, false, {});
    const TagFilter allNothing = filterOf(TagFilterMode::All, false, false, {});
    const TagFilter allTwo = filterOf(TagFilterMode::All, false, false, {L"Race", L"Track"});
    const TagFilter anyTrack = filterOf(TagFilterMode::Any, false, false, {L"Track"});
    const struct
    {
        const char* what;
        const TagFilter& filter;
        const wchar_t* tags;
        bool favourite;
        bool passes;
    } cases[] = {
        {"default enabled: untagged", enabled, L"", false, true},
        {"default enabled: favourite", enabled, L"Race", true, true},
        {"default enabled: tagged", enabled, L"Race", false, false},
        {"all fav+Race: favourite Race;Track", allFavRace, L"Race;Track", true, true},
        {"all fav+Race: favourite without Race", allFavRace, L"Track", true, false},
        {"all fav+Race: Race, no favourite", allFavRace, L"Race", false, false},
        {"all untagged: untagged", allUntagged, L"", false, true},
        {"all untagged: tagged", allUntagged, L"a", false, false},
        {"all untagged: favourite", allUntagged, L"", true, false},
        {"all untagged+fav: untagged", allUntaggedFav, L"", false, false},
        {"all untagged+fav: favourite", allUntaggedFav, L"", true, false},
        {"any nothing: untagged", anyNothing, L"", false, false},
        {"any nothing: tagged favourite", anyNothing, L"a", true, false},
        {"all nothing: tagged", allNothing, L"a", false, true},
        {"all nothing: untagged", allNothing, L"", false, true},
        {"all two: both", allTwo, L"Track;x;Race", false, true},
        {"all two: one repeated", allTwo, L"Race;Race", false, false},
        {"any Track: whole element only", anyTrack, L"Tracks;xTrack", false, false},
        {"any Track: among empties", anyTrack, L";;Track;", false, true},
        {"any Track: case counts", anyTrack, L"track", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.filter.matches(String(c.tags), c.favourite), c.passes) << c.what;
}

TEST(TagFilters, TheDescriptionNamesTheChoices)
{
    EXPECT_EQ(describeTagFilter(TagFilter{}), L"(None)");
    EXPECT_EQ(describeTagFilter(filterOf(TagFilterMode::Any, true, true, {L"Track"})),
              L"Any Of: Untagged, Favourites, Track");
    EXPECT_EQ(describeTagFilter(filterOf(TagFilterMode::All, false, false, {L"b", L"a"})), L"All Of: a, b");
    EXPECT_EQ(describeTagFilter(filterOf(TagFilterMode::All, false, false, {})), L"");
}

std::vector<std::string> rowsOf(const TagFilterModel& model)
{
    std::vector<std::string> rows;
    for (const TagFilterItemPtr& row : model.rows())
        rows.push_back(row->name.toUtf8() + " " + std::to_string(row->count) + (row->checked ? " x" : ""));
    return rows;
}

TEST(TagFilterModels, EntriesAreCountedIntoRowsInCaseInsensitiveOrder)
{
    TagFilterModel model;
    int inserted = 0;
    model.rowsInserted.connect([&inserted](const kelm::ModelIndex&, int first, int last) { inserted += last - first + 1; });
    model.countEntry(String(L"a;b"), true);
    model.countEntry(String(L"a"), false);
    model.countEntry(String(L""), false);
    model.countEntry(String(L";;"), false);
    EXPECT_EQ(rowsOf(model), (std::vector<std::string>{"Untagged 2", "Favourites 1", "a 2", "b 1"}));
    EXPECT_EQ(inserted, 2);

    TagFilterModel sorted;
    for (const wchar_t* tag : {L"Beta", L"alpha", L"Gamma", L"ALPHA", L"alpha", L"ALPHA"})
        sorted.countTag(String(tag));
    // A new name goes before those that compare equal; the exact one is found among them.
    EXPECT_EQ(rowsOf(sorted),
              (std::vector<std::string>{"Untagged 0", "Favourites 0", "ALPHA 2", "alpha 2", "Beta 1", "Gamma 1"}));
    EXPECT_EQ(sorted.findTag(String(L"alpha"))->count, 2);
    EXPECT_EQ(sorted.findTag(String(L"Alpha")), nullptr);
    sorted.resetCounts();
    EXPECT_EQ(sorted.findTag(String(L"Gamma"))->count, 0);
}

TEST(TagFilterModels, CountsAreCopiedAndTheFilterIsAppliedAndRead)
{
    TagFilterModel library;
    library.countEntry(String(L"Race;Track"), false);
    library.countEntry(String(L""), true);

    TagFilterModel shown;
    TagFilter wanted = filterOf(TagFilterMode::All, false, true, {L"Wet"});
    shown.applyFilter(wanted);
    EXPECT_EQ(rowsOf(shown), (std::vector<std::string>{"Untagged 0", "Favourites 0 x", "Wet 0 x"}));
    EXPECT_TRUE(shown.filter() == wanted);

    shown.copyCountsFrom(library);
    EXPECT_EQ(rowsOf(shown),
              (std::vector<std::string>{"Untagged 0", "Favourites 1 x", "Race 1", "Track 1", "Wet 0 x"}));
    shown.applyFilter(wanted);
    EXPECT_TRUE(shown.filter() == wanted);
    EXPECT_EQ(shown.findTag(String(L"Race"))->count, 1);

    // Untagged and Favourites checked with every tag row clear: mixed; then all.
    TagFilterModel marks;
    EXPECT_EQ(marks.checkState(), 0);
    marks.countTag(String(L"a"));
    marks.applyFilter(filterOf(TagFilterMode::Any, true, true, {}));
    EXPECT_EQ(marks.checkState(), 2);
    marks.setAllChecked(true);
    EXPECT_EQ(marks.checkState(), 1);
    EXPECT_TRUE(marks.filter().untagged && marks.filter().favourites);
    marks.setAllChecked(false);
    EXPECT_EQ(marks.checkState(), 0);
}

TEST(TagFilterModels, TheCheckBoxSetsTheMarkAndOnlyChangesReset)
{
    TagFilterModel model;
    model.countTag(String(L"a"));
    int changes = 0;
    model.changed.connect([&changes](const kelm::ModelSelection&, const kelm::Model*) { ++changes; });
    const kelm::ModelIndex cell = model.index(2, 0, kelm::ModelIndex::invalid());
    EXPECT_TRUE(model.setData(cell, kelm::ValueRole::CheckState, kelm::Variant(String(L"true"))));
    EXPECT_TRUE(model.findTag(String(L"a"))->checked);
    EXPECT_TRUE(model.data(cell, kelm::ValueRole::CheckState).toBool());
    EXPECT_NE(model.flags(cell) & kelm::ModelFlag::Checkable, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.displayText(model.index(0, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText),
              L"Untagged");

    model.setEnabled(false);
    model.setMode(TagFilterMode::Any);
    EXPECT_EQ(changes, 1);
    model.setEnabled(true);
    model.setMode(TagFilterMode::All);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(model.filter().enabled);
    EXPECT_EQ(model.filter().mode, TagFilterMode::All);
}

} // namespace
