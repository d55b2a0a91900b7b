#include "model/kelm_model.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_modelselection.h"
#include "test_modelrecorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

using kelm::GuardedPtr;
using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::String;
using kelm::Variant;
using kelm::ValueRole::DisplayText;
using kelm::ValueRole::SortValue;

namespace {

// A flat model of texts in column 0 and optional sort values, answering what the defaults do
// not.
class TextModel : public Model
{
public:
    explicit TextModel(std::vector<String> texts = {}, std::vector<Variant> keys = {})
        : m_texts(std::move(texts)), m_keys(std::move(keys))
    {
    }

    using Model::rowCount;
    int rowCount(const ModelIndex& /*parent*/) const override { return static_cast<int>(m_texts.size()); }
    int columnCount(const ModelIndex& /*parent*/) const override { return 2; }
    String columnTitle(int column, const ModelIndex& /*parent*/) const override
    {
        return column == 0 ? String(L"Name") : String();
    }

    String displayText(const ModelIndex& index, int role) const override
    {
        if (role != DisplayText || !isValidIndex(index))
            return String();
        return index.column() == 0 ? m_texts[index.row()] : L"#" + m_texts[index.row()];
    }

    Variant data(const ModelIndex& index, int role) const override
    {
        if (role != SortValue || !isValidIndex(index) || static_cast<std::size_t>(index.row()) >= m_keys.size())
            return Variant();
        return m_keys[index.row()];
    }

    int flags(const ModelIndex& index) const override
    {
        return isValidIndex(index) && m_texts[index.row()] == L"locked" ? 6 : kelm::ModelFlag::Default;
    }

private:
    std::vector<String> m_texts;
    std::vector<Variant> m_keys;
};

// Shows its source's rows in reverse order; rows beyond the source have no counterpart.
class ReverseProxy : public Model
{
public:
    explicit ReverseProxy(Model* source) : m_source(source) {}

    Model* sourceModel(const ModelIndex& /*index*/) const override { return m_source.get(); }
    ModelIndex mapToSource(const ModelIndex& index) const override { return flip(index); }
    ModelIndex mapFromSource(const ModelIndex& index) const override { return flip(index); }

private:
    ModelIndex flip(const ModelIndex& index) const
    {
        if (index.row() < 0 || m_source.get() == nullptr)
            return index;
        const int rows = m_source->rowCount();
        if (index.row() >= rows)
            return ModelIndex::invalid();
        return ModelIndex(rows - 1 - index.row(), index.column());
    }

    GuardedPtr<Model> m_source;
};

} // namespace

TEST(Model, DefaultsOfAPlainModel)
{
    const Model model;
    const ModelIndex cell(0, 0);
    EXPECT_EQ(model.columnCount(ModelIndex::invalid()), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.flags(cell), kelm::ModelFlag::Default);
    EXPECT_EQ(model.data(cell, DisplayText).kind(), kelm::VariantKind::Empty);
    EXPECT_FALSE(model.attribute(cell, kelm::ValueRole::BackgroundColour));
    EXPECT_TRUE(model.isExpanded(ModelIndex::invalid()));
    EXPECT_FALSE(model.isExpanded(cell));
    EXPECT_FALSE(model.isValidIndex(cell));
    EXPECT_EQ(model.mapToModel(cell, &model), cell);
    const Model other;
    EXPECT_TRUE(model.mapToModel(cell, &other).isInvalid());
    EXPECT_TRUE(model.mapSelectionFromModel(&other, ModelSelection(cell)).isEmpty());
    EXPECT_EQ(model.find(L"x", DisplayText, false), ModelIndex::invalid());
    EXPECT_EQ(model.next(ModelIndex::invalid()), ModelIndex::invalid());
}

TEST(Model, HeaderDataWithoutSourceGivesTheColumnTitle)
{
    const TextModel model;
    const Variant title = model.headerData(ModelIndex(-1, 0), DisplayText);
    EXPECT_EQ(title.kind(), kelm::VariantKind::String);
    EXPECT_EQ(title.toString(), L"Name");
    EXPECT_EQ(model.headerData(ModelIndex(-1, 0), kelm::ValueRole::EditText).kind(), kelm::VariantKind::Empty);
}

TEST(Model, IsValidIndexChecksRowAndColumnAgainstTheParent)
{
    const TextModel model({L"a", L"b", L"c"});
    struct Case
    {
        int row;
        int column;
        bool valid;
    } cases[] = {
        {0, 0, true},  {2, 1, true},  {-1, 0, false}, {3, 0, false},
        {0, 2, false}, {1, -1, false}, {1, 0x40000000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.isValidIndex(ModelIndex(c.row, c.column)), c.valid) << c.row << "," << c.column;
}

TEST(Model, FindAndFindTextCompareIgnoringCaseOnlyWhenAsked)
{
    const TextModel model({L"Abc", L"abc"});
    EXPECT_EQ(model.find(L"abc", DisplayText, false), ModelIndex(0, 0));
    EXPECT_EQ(model.find(L"abc", DisplayText, true), ModelIndex(1, 0));
    EXPECT_EQ(model.find(L"ab", DisplayText, false), ModelIndex::invalid());
    EXPECT_EQ(TextModel().find(L"abc", DisplayText, false), ModelIndex::invalid());

    // findText reads the given column and answers in column 0.
    EXPECT_EQ(model.findText(L"#ABC", 1, false), ModelIndex(0, 0));
    EXPECT_EQ(model.findText(L"#abc", 1, true), ModelIndex(1, 0));
    EXPECT_EQ(model.findText(L"abc", 1, false), ModelIndex::invalid());
}

TEST(Model, TextComparisonIgnoresCaseAndReadsPastZeroCharacters)
{
    const String withZero(L"a\0B", 3);
    struct Case
    {
        String a;
        String b;
        int sign;
    } cases[] = {
        {L"b", L"A", 1},        {L"abc", L"ABC", 0}, {L"ab", L"abc", -1},
        {withZero, String(L"A\0b", 3), 0}, {withZero, String(L"a\0c", 3), -1}, {withZero, String(L"a"), 1},
    };
    for (const Case& c : cases) {
        const int result = kelm::compareTextNoCase(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.toUtf8() << " / " << c.b.toUtf8();
    }
}

TEST(Model, CompareUsesSortValuesOrFallsBackToTextsIgnoringCase)
{
    const TextModel byText({L"b", L"A"});
    EXPECT_GT(byText.compare(ModelIndex(0, 0), ModelIndex(1, 0)), 0);

    const TextModel byKey({L"a", L"b"}, {Variant(10), Variant(2)});
    EXPECT_GT(byKey.compare(ModelIndex(0, 0), ModelIndex(1, 0)), 0);

    // The comparison error of the variants reaches the caller.
    const TextModel mixed({L"a", L"b"}, {Variant(1), Variant(nullptr)});
    EXPECT_THROW(mixed.compare(ModelIndex(0, 0), ModelIndex(1, 0)), kelm::ComparisonException);
}

TEST(Model, NextAndPreviousWalkAFlatModelAndStop)
{
    const TextModel model({L"a", L"b", L"c", L"d"});
    std::vector<int> rows;
    for (ModelIndex at = model.next(ModelIndex::invalid()); at.isValid(); at = model.next(at))
        rows.push_back(at.row());
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(model.next(ModelIndex(3, 0)).isInvalid());
    EXPECT_EQ(model.next(ModelIndex(1, 1)), ModelIndex(2, 1)) << "the column is kept";

    EXPECT_EQ(model.previous(ModelIndex::invalid()), ModelIndex(3, 0));
    EXPECT_EQ(model.previous(ModelIndex(2, 1)), ModelIndex(1, 1));
    EXPECT_TRUE(model.previous(ModelIndex(0, 0)).isInvalid());
    // Damaged indexes end the walk instead of overflowing.
    EXPECT_TRUE(model.next(ModelIndex(0x7FFFFFFF, 0)).isInvalid());
}

TEST(Model, ChangedNestsAtMostOneHundredAndOneDeep)
{
    TextModel model;
    int entered = 0;
    model.changed.connect([&] {
        ++entered;
        model.emitReset();
    });
    model.emitReset();
    EXPECT_EQ(entered, static_cast<int>(Model::MaxNestedChanged));

    // The depth comes back down, also past a slot that throws.
    entered = 0;
    model.emitChanged(ModelSelection(ModelIndex(0, 0)));
    EXPECT_EQ(entered, static_cast<int>(Model::MaxNestedChanged));

    TextModel throwing;
    int calls = 0;
    throwing.changed.connect([&] {
        ++calls;
        throw std::runtime_error("slot failed");
    });
    EXPECT_THROW(throwing.emitReset(), std::runtime_error);
    EXPECT_THROW(throwing.emitReset(), std::runtime_error);
    EXPECT_EQ(calls, 2);
}

TEST(Model, ResetCarriesTheSharedEmptySelectionAndTheModel)
{
    TextModel model;
    const ModelSelection* seen = nullptr;
    const Model* sender = nullptr;
    model.changed.connect([&](const ModelSelection& selection, const Model* from) {
        seen = &selection;
        sender = from;
    });
    testsupport::ModelRecorder recorder(model);
    model.notifyReset();
    EXPECT_EQ(seen, &ModelSelection::empty());
    EXPECT_EQ(sender, &model);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"structure", "reset"}));
}

TEST(Model, SlotThatDestroysTheModelDuringChanged)
{
    auto* model = new TextModel;
    // The slot dies with the model, so it touches nothing of its own after the delete.
    model->changed.connect([where = &model] { delete std::exchange(*where, nullptr); });
    model->emitReset();
    EXPECT_EQ(model, nullptr);
}

TEST(Model, CopiedModelNotifiesTheOriginalsListenersButNotTheOtherWay)
{
    TextModel original({L"a"});
    std::vector<std::string> heard;
    original.changed.connect([&] { heard.push_back("early"); });
    TextModel copy(original);
    copy.changed.connect([&] { heard.push_back("late"); });

    copy.emitReset();
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "late"}));
    heard.clear();
    original.emitReset();
    EXPECT_EQ(heard, (std::vector<std::string>{"early"}));
}

TEST(Model, OffsetIndexStaysInsideTheParent)
{
    const TextModel model({L"a", L"b", L"c"});
    struct Case
    {
        ModelIndex from;
        int columnDelta;
        int rowDelta;
        std::optional<ModelIndex> to;
    } cases[] = {
        {ModelIndex(0, 0), 1, 2, ModelIndex(2, 1)},
        {ModelIndex(2, 0), 0, 1, std::nullopt},
        {ModelIndex(0, 1), 1, 0, std::nullopt},
        {ModelIndex(1, 0), 0, -2, std::nullopt},
        {ModelIndex(1, -1), 5, 1, ModelIndex(2, -1)},   // a whole row keeps its column
        {ModelIndex(-1, 0), 1, 7, ModelIndex(-1, 1)},   // a whole column keeps its row
        {ModelIndex::invalid(), 1, 1, std::nullopt},
        {ModelIndex(0x7FFFFFFF, 0), 0, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.offsetIndex(c.from, c.columnDelta, c.rowDelta), c.to)
            << c.from.row() << "," << c.from.column() << " by " << c.columnDelta << "," << c.rowDelta;
}

TEST(Model, ProxyDefaultsTranslateIntoTheSource)
{
    TextModel source({L"a", L"b", L"locked"});
    const ReverseProxy proxy(&source);
    EXPECT_EQ(proxy.rowCount(), 3);
    EXPECT_EQ(proxy.columnCount(ModelIndex::invalid()), 2);
    EXPECT_EQ(proxy.displayText(ModelIndex(0, 0), DisplayText), L"locked");
    EXPECT_EQ(proxy.flags(ModelIndex(0, 0)), 6);
    EXPECT_EQ(proxy.flags(ModelIndex(5, 0)), 0) << "no counterpart in the source";
    EXPECT_EQ(proxy.headerData(ModelIndex(-1, 0), DisplayText).toString(), L"Name");
    EXPECT_EQ(proxy.rootIndexAt(0, 1), ModelIndex(2, 1));
    // find returns the source's own row, untranslated.
    EXPECT_EQ(proxy.find(L"a", DisplayText, true), ModelIndex(0, 0));

    ModelSelection selection(ModelIndex(0, 0));
    selection.add(ModelIndex(7, 0));
    selection.setAnchorAndCurrent(ModelIndex(1, 0), ModelIndex(0, 0));
    const ModelSelection inSource = proxy.mapSelectionToSource(selection);
    EXPECT_EQ(inSource, ModelSelection(ModelIndex(2, 0)));
    EXPECT_EQ(inSource.anchor(), ModelIndex(1, 0));
    EXPECT_EQ(inSource.current(), ModelIndex(2, 0));
}

TEST(Model, MapFromModelTranslatesThroughTheChainAndStopsAtTheInvalidIndex)
{
    TextModel a({L"a", L"b", L"c", L"d"});
    ReverseProxy b(&a);
    ReverseProxy c(&b);
    EXPECT_EQ(c.rootModel(), &a);
    EXPECT_EQ(c.mapFromModel(&a, ModelIndex(1, 0)), ModelIndex(1, 0));
    EXPECT_EQ(b.mapFromModel(&a, ModelIndex(1, 0)), ModelIndex(2, 0));
    EXPECT_TRUE(c.mapFromModel(&a, ModelIndex(9, 0)).isInvalid());
    EXPECT_EQ(c.mapToModel(ModelIndex(0, 1), &b), ModelIndex(3, 1));
    EXPECT_EQ(c.mapToModel(ModelIndex(0, 1), &a), ModelIndex(0, 1));
    EXPECT_EQ(c.mapSelectionToModel(ModelSelection(ModelIndex(0, 0)), &b), ModelSelection(ModelIndex(3, 0)));
    const TextModel outside;
    EXPECT_TRUE(c.mapToModel(ModelIndex(0, 0), &outside).isInvalid());
}

TEST(Model, ProxyWithADeadSourceAnswersAsAPlainModel)
{
    auto source = std::make_unique<TextModel>(std::vector<String>{L"a"});
    const ReverseProxy proxy(source.get());
    source.reset();
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_EQ(proxy.columnCount(ModelIndex::invalid()), 1);
    EXPECT_EQ(proxy.flags(ModelIndex(0, 0)), kelm::ModelFlag::Default);
}

// A throw from deep inside the nesting unwinds every level; each gives its count back, so the
// next emission nests the full depth again.
TEST(Model, ChangedDepthComesBackAfterAThrowFromDeepInside)
{
    TextModel model;
    int entered = 0;
    int throwAt = 50;
    model.changed.connect([&] {
        if (++entered == throwAt)
            throw std::runtime_error("slot failed");
        model.emitReset();
    });
    EXPECT_THROW(model.emitChanged(ModelSelection(ModelIndex(0, 0))), std::runtime_error);
    EXPECT_EQ(entered, 50);

    entered = 0;
    throwAt = 0;
    model.emitReset();
    EXPECT_EQ(entered, static_cast<int>(Model::MaxNestedChanged));

    // The counter belongs to the model: another model nests its own full depth from inside.
    TextModel other;
    int otherEntered = 0;
    other.changed.connect([&] {
        ++otherEntered;
        other.emitReset();
    });
    entered = 0;
    bool handedOn = false;
    model.changed.connect([&] {
        if (entered == static_cast<int>(Model::MaxNestedChanged) && !handedOn) {
            handedOn = true;
            other.emitReset();
        }
    });
    model.emitReset();
    EXPECT_EQ(otherEntered, static_cast<int>(Model::MaxNestedChanged));
}
