/*
 * Checks the JSON form of a selection in both directions: selections are built on small list and
 * tree models, written with toJsonText or toJson and compared with exact text, then read back
 * through fromJsonText and readJsonText. Both directions take the model, since an entry below the
 * top level is written as a path of row and column pairs that only has meaning against that
 * model's tree.
 */
#include "model/kelm_modelselection.h"

#include "test_proxysources.h"
#include "xml/kelm_jsonwriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using kelm::ModelIndex;
using kelm::ModelSelection;

namespace {

TEST(ModelSelectionJson, EntriesAsRowColumnPairs)
{
    testsupport::WordList list({L"a", L"b", L"c"}, 4);
    ModelSelection selection;
    selection.add(ModelIndex(1, 0));
    selection.add(ModelIndex(2, 3));
    selection.add(ModelIndex(0, ModelIndex::AllColumns));
    const std::string text = selection.toJsonText(list);
    EXPECT_EQ(text, R"({"indices": [[1,0],[2,3],[0,-1]]})");
    // Entries are written one by one, with no separate key for ranges.
    EXPECT_EQ(text.find("range"), std::string::npos);
    EXPECT_EQ(ModelSelection().toJsonText(list), R"({"indices": []})");
}

TEST(ModelSelectionJson, EntryBelowTheTopLevelAsItsPath)
{
    testsupport::NamedTree tree;
    testsupport::NamedNode& a = tree.root().add(L"A");
    a.add(L"A.0");
    testsupport::NamedNode& leaf = a.add(L"A.1");
    ModelSelection selection(tree.indexOf(leaf));
    // The path runs from the top down: [0,0] is A and [1,0] its second child, A.1, so a nested
    // entry has one more bracket level than a flat one.
    EXPECT_EQ(selection.toJsonText(tree), R"({"indices": [[[0,0],[1,0]]]})");
}

TEST(ModelSelectionJson, LongSelectionWritesItsEntriesInTheirOrder)
{
    testsupport::WordList list;
    for (int row = 0; row < 40; ++row)
        list.append(L"w");
    ModelSelection selection(ModelIndex(0, ModelIndex::AllColumns), ModelIndex(39, ModelIndex::AllColumns));
    // The first toggle removes row 5 and the second appends it, so the loop below skips 5 and the
    // text ends with it.
    selection.toggle(ModelIndex(5, ModelIndex::AllColumns));   // out of its place, back at the end
    selection.toggle(ModelIndex(5, ModelIndex::AllColumns));
    selection.add(ModelIndex(7, 0));                            // covered: not written twice
    std::string expected = R"({"indices": [)";
    for (int row = 0; row < 40; ++row) {
        if (row != 5)
            expected += "[" + std::to_string(row) + ",-1],";
    }
    expected += "[5,-1]]}";
    EXPECT_EQ(selection.toJsonText(list), expected);
}

TEST(ModelSelectionJson, WritesIntoAnOpenDocument)
{
    testsupport::WordList list({L"a"});
    std::string text;
    kelm::JsonWriter<std::string> writer(text);
    writer.beginArray();
    // The selection goes in as one value of the array the caller opened and still has to close.
    ModelSelection(ModelIndex(0, 0)).toJson(writer, list);
    writer.endArray();
    EXPECT_EQ(text, R"([{"indices": [[0,0]]}])");
}

TEST(ModelSelectionJson, TheWrittenTextReadsBackAgainstTheSameModel)
{
    testsupport::NamedTree tree;
    testsupport::NamedNode& a = tree.root().add(L"A");
    a.add(L"A.0");
    testsupport::NamedNode& leaf = a.add(L"A.1");
    testsupport::NamedNode& b = tree.root().add(L"B");
    ModelSelection written;
    written.select(tree.indexOf(b));
    // Selected last, so it is entry 1 and the current one that the reading must restore.
    written.select(tree.indexOf(leaf));
    const std::optional<ModelSelection> read = ModelSelection::fromJsonText(tree, written.toJsonText(tree));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, written);
    EXPECT_EQ(read->current(), tree.indexOf(leaf)) << "the last entry is current";
    EXPECT_EQ(tree.parent(read->at(1)), tree.indexOf(a)) << "the path resolved below its parent";
}

TEST(ModelSelectionJson, ATextTheModelCannotHoldIsRefusedAndChangesNothing)
{
    testsupport::NamedTree tree;
    tree.root().add(L"A").add(L"A.0");
    // The tree has one top row, A, with one child. Row 1, A's second child and column 1 are
    // therefore out of range; the other texts are malformed or hold a string for a number.
    for (const char* text : {R"({"indices": [[1,0]]})", R"({"indices": [[[0,0],[1,0]]]})", R"({"indices": [[0,1]]})",
                             R"({"indices": [[0,0]]} x)", "", "[[0,", R"({"indices": [["0",0]]})"}) {
        EXPECT_FALSE(ModelSelection::fromJsonText(tree, text).has_value()) << text;
        ModelSelection kept(ModelIndex(0, 0));
        const kelm::SelectionTextResult result = ModelSelection::readJsonText(&tree, text, kept);
        EXPECT_FALSE(result.ok) << text;
        EXPECT_FALSE(result.error.empty()) << text;
        EXPECT_EQ(kept.size(), 1u) << text;
    }
    // The same nesting is accepted once the path exists: A, then A.0, giving one entry.
    const std::optional<ModelSelection> nested = ModelSelection::fromJsonText(tree, R"({"indices": [[[0,0],[0,0]]]})");
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->size(), 1u);
}

} // namespace
