#include "model/kelm_modelselection.h"

#include "test_proxysources.h"
#include "xml/kelm_jsonwriter.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(selection.toJsonText(tree), R"({"indices": [[[0,0],[1,0]]]})");
}

TEST(ModelSelectionJson, WritesIntoAnOpenDocument)
{
    testsupport::WordList list({L"a"});
    std::string text;
    kelm::JsonWriter<std::string> writer(text);
    writer.beginArray();
    ModelSelection(ModelIndex(0, 0)).toJson(writer, list);
    writer.endArray();
    EXPECT_EQ(text, R"([{"indices": [[0,0]]}])");
}

} // namespace
