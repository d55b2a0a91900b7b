/*
 * Checks the record of help-id handles against a flat list of the same identifiers and against the
 * kelm registry. listedIds() supplies rows of identifier, table path, member name and handle. Some
 * tests walk those rows, others name members of helpIds() directly. The order of the rows counts
 * as well as their content, because the ordering test rebuilds the nesting of the tables from it.
 * No test changes the list, the record or the registry, so they can run in any order.
 */
#include "helpids_tables.h"

#include "test_helpidlist.h"

#include "xml/kelm_helpid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using app::helpIds;
using helpids_test::isListed;
using helpids_test::ListedId;
using helpids_test::listedIds;

namespace {

// Counts the identifiers that lie in a table. ComApplication sits at the root and is left out, so
// the list and the record each hold 1376 + 1 = 1377 entries.
constexpr std::size_t ListedCount = 1376;
// Counts the tables that hold at least one handle themselves. One made of nested tables only, such
// as vlx, is not a group, though it does count as a top-level table.
constexpr std::size_t GroupCount = 168;
constexpr std::size_t TopLevelTableCount = 138;

// A member the list leaves out or adds would change the record's size: it holds handles only.
static_assert(sizeof(app::HelpIdTables) == (ListedCount + 1) * sizeof(const kelm::HelpIdData*));

TEST(HelpIdTables, TheListHoldsItsIdentifiersGroupsAndTopLevelTables)
{
    const std::vector<ListedId>& rows = listedIds();
    // This must be an ASSERT: front() on an empty list is undefined, so the test has to stop here
    // when the count is off.
    ASSERT_EQ(rows.size(), ListedCount + 1);
    EXPECT_EQ(rows.front().identifier, "ComApplication") << "the single handle comes first";
    EXPECT_EQ(rows.front().tablePath, "");

    std::set<std::string> identifiers;
    std::set<std::string> groups;
    std::set<std::string> topLevel;
    for (const ListedId& row : rows) {
        EXPECT_TRUE(identifiers.insert(row.identifier).second) << "listed twice: " << row.identifier;
        // The root handle has no slash to cut at. Without the skip it would add an empty group and
        // a top-level table named ComApplication, and both counts would be one too high.
        if (row.tablePath.empty())
            continue;
        // Cutting at the last slash gives the group, cutting at the first gives the top-level
        // table: gauge/Needle/startAngle yields gauge/Needle/ and gauge.
        groups.insert(row.identifier.substr(0, row.identifier.rfind('/') + 1));
        topLevel.insert(row.identifier.substr(0, row.identifier.find('/')));
    }
    EXPECT_EQ(groups.size(), GroupCount);
    EXPECT_EQ(topLevel.size(), TopLevelTableCount);
}

// Each row's identifier is its tables' path and its member, with nothing after them but the
// white space that belongs to six identifiers; and the member holds the registry's entry of
// exactly that identifier.
TEST(HelpIdTables, EveryMemberHoldsTheEntryOfItsOwnIdentifier)
{
    std::set<const kelm::HelpIdData*> handles;
    std::vector<std::string> withWhiteSpace;
    for (const ListedId& row : listedIds()) {
        const std::string named = row.tablePath.empty() ? row.member : row.tablePath + "/" + row.member;
        // The test stops on a mismatch because the substr below throws when the identifier is
        // shorter than the name built from its row.
        ASSERT_TRUE(row.identifier.starts_with(named)) << row.identifier;
        const std::string tail = row.identifier.substr(named.size());
        // An empty tail passes too, since find_first_not_of then also returns npos.
        // LEDRuleDialog/ledMask leaves a tail of four blanks.
        EXPECT_EQ(tail.find_first_not_of(" \t"), std::string::npos) << row.identifier;
        if (!tail.empty())
            withWhiteSpace.push_back(row.identifier);

        ASSERT_NE(row.handle, nullptr) << row.identifier;
        EXPECT_EQ(row.handle->id, row.identifier);
        // Pointers are compared, not texts: the registry must give back the very entry the member
        // holds, not an equal one.
        EXPECT_EQ(kelm::HelpIdRegistry::instance().find(row.identifier), row.handle) << row.identifier;
        EXPECT_TRUE(handles.insert(row.handle).second) << "shared handle: " << row.identifier;
    }
    // The vectors are compared in order, so this also pins where the six identifiers stand in the
    // list relative to each other.
    EXPECT_EQ(withWhiteSpace,
              (std::vector<std::string>{"AppMainFrame/main\t", "GraphicBitmapPanel/filenameLabel ",
                                        "GraphicBitmapPanel/resolutionLabel ", "GraphicBitmapPanel/sizeLabel ",
                                        "GraphicBitmapPanel/mergeButton ", "LEDRuleDialog/ledMask    "}));
}

// In every table its own handles come first, then its nested tables in ASCII order of their
// names; the root holds the single handle and then the top-level tables.
TEST(HelpIdTables, NestedTablesFollowTheOwnHandlesInAsciiOrder)
{
    std::map<std::string, std::vector<std::string>> children;   // table -> "=member" or nested name
    for (const ListedId& row : listedIds()) {
        // The equals sign marks a handle, so a member and a nested table of the same name stay
        // apart and isHandle can tell them by the first character.
        children[row.tablePath].push_back("=" + row.member);
        std::string parent;
        std::string_view rest = row.tablePath;
        // Each pass enters one part of the path as a child of the part before it. For gauge/Needle
        // the first pass adds gauge under the root, whose key is the empty path, and the second
        // adds Needle under gauge.
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string name(rest.substr(0, slash));
            std::vector<std::string>& list = children[parent];
            // A table is entered only when first seen, so the children stand in the order in which
            // the list introduces them.
            if (std::find(list.begin(), list.end(), name) == list.end())
                list.push_back(name);
            parent += (parent.empty() ? "" : "/") + name;
            // Without a further slash the view becomes empty and ends the loop; substr(0, npos)
            // above has then already taken the whole last part.
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
    }
    for (const auto& [table, list] : children) {
        const auto isHandle = [](const std::string& child) { return child[0] == '='; };
        const auto firstNested = std::find_if_not(list.begin(), list.end(), isHandle);
        EXPECT_TRUE(std::none_of(firstNested, list.end(), isHandle))
            << "a handle after a nested table in '" << table << "'";
        // Strings compare by character code, so capitals sort before small letters: in gauge, bit
        // comes after Warning.
        EXPECT_TRUE(std::is_sorted(firstNested, list.end())) << "nested tables of '" << table << "'";
    }
    // The sum is 99 own handles plus 11 nested tables; the next check names those 11 from the end
    // of the list.
    EXPECT_EQ(children.at("gauge").size(), 99u + 11u);
    EXPECT_EQ(std::vector<std::string>(children.at("gauge").end() - 11, children.at("gauge").end()),
              (std::vector<std::string>{"AnimationGauge", "Arc", "FileExplorerGauge", "Graph", "Limiter", "Menu",
                                        "Needle", "Shape", "TextMessage", "Warning", "bit"}));
    // No entry starts with an equals sign, so vlx holds no handle of its own.
    EXPECT_EQ(children.at("vlx"), (std::vector<std::string>{"FunctionTableModel", "LogMapBuilderOptions", "myk"}));
    EXPECT_EQ(children.at("CanReceiveTab").size(), 26u + 3u);
    EXPECT_EQ(children.at("actions").back(), "context");
}

// Members named in code, with the identifier each must hold; the white space is the
// identifier's, the member's name leaves it out.
TEST(HelpIdTables, NamedMembersHoldTheirIdentifiers)
{
    const app::HelpIdTables& ids = helpIds();
    struct Case
    {
        const kelm::HelpIdData* handle;
        std::string_view identifier;
        // The length includes trailing white space, which is easy to miss in the text:
        // GraphicBitmapPanel/sizeLabel has 28 characters and its closing blank makes 29.
        std::size_t length;
    } cases[] = {
        {ids.ComApplication, "ComApplication", 14},
        {ids.AppMainFrame.main, "AppMainFrame/main\t", 18},
        {ids.GraphicBitmapPanel.sizeLabel, "GraphicBitmapPanel/sizeLabel ", 29},
        {ids.LEDRuleDialog.ledMask, "LEDRuleDialog/ledMask    ", 25},
        {ids.gauge.Needle.startAngle, "gauge/Needle/startAngle", 23},
        {ids.vlx.myk.CalculateScalarDialog.ok, "vlx/myk/CalculateScalarDialog/ok", 32},
        {ids.ChannelFilter.PickerDialog.ok, "ChannelFilter/PickerDialog/ok", 29},
        {ids.actions.context.pasteSensor, "actions/context/pasteSensor", 27},
        {ids.filter.FilterType.SampleAndHold, "filter/FilterType/SampleAndHold", 31},
        {ids.CanReceiveTab.vivurM800.idEdit, "CanReceiveTab/vivurM800/idEdit", 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.handle->id, c.identifier);
        EXPECT_EQ(c.handle->id.size(), c.length) << c.identifier;
        // The lookup returns a reference, and its address must be the member's own handle.
        EXPECT_EQ(&kelm::helpEntryForId(c.identifier), c.handle) << c.identifier;
    }
}

// Like names in different groups, and groups whose names differ by one letter or its case,
// are entries of their own.
TEST(HelpIdTables, LikeNamesOfDifferentGroupsAreDistinctEntries)
{
    const app::HelpIdTables& ids = helpIds();
    struct Case
    {
        const kelm::HelpIdData* a;
        const kelm::HelpIdData* b;
    } cases[] = {
        {ids.CalculateScalarDialog.ok, ids.vlx.myk.CalculateScalarDialog.ok},
        {ids.FunctionTableModel.Input, ids.vlx.FunctionTableModel.Input},
        {ids.CanSignalsModel.StartBit, ids.MYK.CanSignalsModel.StartBit},
        {ids.MathEditor.name, ids.MathsEditor.code},
        {ids.PropertyForm.noPropertiesLabel, ids.myk.PropertyForm.noPropertiesLabel},
        {ids.ImportDbcDialog.tree, ids.MYK.ImportDbcDialog.tree},
        {ids.ScreenEditor.ZoomFit, ids.ZoomControls.ZoomFit},
    };
    for (const Case& c : cases) {
        // Both checks are needed: two separate entries could still carry the same text.
        EXPECT_NE(c.a, c.b) << c.a->id;
        EXPECT_NE(c.a->id, c.b->id);
    }
    // A table missing from the list would read as 0 here and fail its count, since operator[]
    // starts a new key at zero.
    std::map<std::string, int> perGroup;
    for (const ListedId& row : listedIds())
        ++perGroup[row.tablePath];
    EXPECT_EQ(perGroup["MathEditor"], 20);
    EXPECT_EQ(perGroup["MathsEditor"], 2);
    EXPECT_EQ(perGroup["MYK/CanSignalsModel"], 14);
    EXPECT_EQ(perGroup["CanSignalsModel"], 18);
}

// The same texts without their white space are other identifiers: no table holds them and
// nothing registers them.
TEST(HelpIdTables, IdentifiersWithoutTheirWhiteSpaceAreNotTableIdentifiers)
{
    // Near misses are tried as well as fully trimmed texts: one blank where ledMask has four, and
    // a blank where main has a tab.
    for (const std::string_view trimmed :
         {"AppMainFrame/main", "GraphicBitmapPanel/sizeLabel", "GraphicBitmapPanel/mergeButton",
          "LEDRuleDialog/ledMask", "LEDRuleDialog/ledMask ", "AppMainFrame/main "}) {
        EXPECT_FALSE(isListed(trimmed)) << trimmed;
        EXPECT_EQ(kelm::HelpIdRegistry::instance().find(trimmed), nullptr) << trimmed;
    }
    // A positive case shows that isListed does find the exact text, so the refusals above mean
    // something.
    EXPECT_TRUE(isListed("GraphicBitmapPanel/sizeLabel "));
}

} // namespace
