/*
 * Exercises the list models over a deque or a vector: moving, removing, sorting, editing and
 * clearing rows, and what cells and headers answer. PartModel is the main subject, with columns in
 * PartTraits that each define a different subset of functions, so that the fallbacks show. Tests
 * fill rows() directly and then attach a ModelRecorder, whose strings give the announcements in
 * order; take() hands over those gathered since the last take. The later tests turn to ownership:
 * setters and listeners that release the model in the middle of a call, and rows that can only be
 * moved.
 */
#include "model/kelm_listmodel.h"

#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "test_modelrecorder.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using kelm::DequeModel;
using kelm::ModelColour;
using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::ModelSortMode;
using kelm::RCPtr;
using kelm::String;
using kelm::Variant;
using kelm::VariantKind;
using kelm::VectorModel;
using testsupport::ModelRecorder;
namespace Role = kelm::ValueRole;

namespace {

// The row type of PartModel. The defaults let Part{text} stand for a row with count 0 and no
// highlight.
struct Part
{
    String name;
    int count = 0;
    bool highlighted = false;
};

constexpr ModelColour Red{255, 0, 0, 255};
constexpr ModelColour Green{0, 255, 0, 255};

// Column 0 shows the name and takes a new one; column 1 shows nothing of its own (its text
// comes from the value), has tag 7 and takes counts; column 2 has only the defaults.
class PartTraits : public kelm::ModelTraits<Part>
{
public:
    // A column's number is its place in the order of the addColumn calls, so a column that a test
    // adds later gets number 3.
    PartTraits()
    {
        auto& name = addColumn(L"Name");
        name.displayText = [](const Part& part) { return part.name; };
        name.headerEditText = L"Part name";
        // The answer replaces the default flags instead of adding to them, so a plain part has
        // just 1.
        name.flagsFunction = [](const Part& part) {
            return part.highlighted ? kelm::ModelFlag::Default | kelm::ModelFlag::Highlight : 1;
        };
        // Only the EditText role can be written in this column; setting Role::Value is refused.
        name.setters[Role::EditText] = [](Part& part, const Variant& value) {
            part.name = value.toString();
            return true;
        };
        // Answers for the header row. An empty Variant leaves the role to the other sources, so
        // the title is still "Name".
        name.columnData = [](int role) { return role == Role::Image ? Variant(L"header") : Variant(); };

        auto& count = addColumn(String());
        // Supplies the title in place of the empty string given to addColumn.
        count.titleFunction = [] { return String(L"Count"); };
        count.attribute = 7;
        count.flags = 0x20;
        // Binds reading through the member pointer and writing through the lambda for one role.
        // Unlike the functions in setters, this lambda returns nothing.
        kelm::bindValue(count, Role::Value, &Part::count,
                        [](Part& part, const Variant& value) { part.count = value.toInt32(); });
        // nullopt means no colour of its own, which holds for 0 as well as for positive counts.
        count.attributes[Role::TextColour] = [](const Part& part) {
            return part.count < 0 ? std::optional<ModelColour>(Red) : std::nullopt;
        };

        addColumn(L"Spare");
    }

    // Gives the part's name whatever the column. The base version throws when sorting asks for it,
    // see SortWithoutDisplayTextIsAnInternalError.
    String getDisplayText(const Part& part, int /*column*/) const override { return part.name; }
};

using PartModel = kelm::DequeModel<Part, PartTraits>;

std::vector<String> names(const PartModel& model)
{
    std::vector<String> result;
    for (const Part& part : model.rows())
        result.push_back(part.name);
    return result;
}

void fill(PartModel& model, std::initializer_list<const wchar_t*> texts)
{
    for (const wchar_t* text : texts)
        model.rows().push_back(Part{text});
}

// Rows may be given in any order and may lie outside the model: several tests pass such rows to
// see them skipped.
ModelSelection rowsSelection(std::initializer_list<int> rows)
{
    ModelSelection selection;
    for (const int row : rows)
        selection.add(ModelIndex(row, 0));
    return selection;
}

using Texts = DequeModel<String, kelm::StandardFieldTraits<String>>;

} // namespace

// The target counts rows before the move. With rows 1 and 4 and target 3, B and E are taken out
// and put back before D, the former row 3. One moved row stood before the target, so the block
// starts at 3 - 1 = 2, which is the answer. A target of -1 or past the end appends: six rows less
// two moved gives 4.
TEST(ListModel, MoveRowsToPlacesTheRowsBeforeTheTarget)
{
    struct Case
    {
        std::vector<int> rows;
        int target;
        std::vector<String> order;
        int answer;
    } cases[] = {
        {{1, 4}, 3, {L"A", L"C", L"B", L"E", L"D", L"F"}, 2},
        {{1, 4}, -1, {L"A", L"C", L"D", L"F", L"B", L"E"}, 4},
        {{1, 4}, 99, {L"A", L"C", L"D", L"F", L"B", L"E"}, 4},
        {{4, 5}, 1, {L"A", L"E", L"F", L"B", L"C", L"D"}, 1},
        {{0, 1}, 3, {L"C", L"A", L"B", L"D", L"E", L"F"}, 1},
        {{3, 4}, 3, {L"A", L"B", L"C", L"D", L"E", L"F"}, 3},
        {{2, 3, 4}, 3, {L"A", L"B", L"C", L"D", L"E", L"F"}, 2},
        {{5}, 0, {L"F", L"A", L"B", L"C", L"D", L"E"}, 0},
    };
    for (const Case& c : cases) {
        PartModel model;
        fill(model, {L"A", L"B", L"C", L"D", L"E", L"F"});
        ModelSelection selection;
        for (const int row : c.rows)
            selection.add(ModelIndex(row, 0));
        ModelRecorder recorder(model);
        EXPECT_EQ(model.moveRowsTo(selection, c.target), c.answer) << c.target;
        EXPECT_EQ(names(model), c.order) << c.target;
        // One reset comes for each move, even where the target lies at or inside the block and the
        // order stays as it was.
        EXPECT_EQ(recorder.take(), (std::vector<std::string>{"reset"}));
    }

    PartModel model;
    fill(model, {L"A", L"B"});
    ModelRecorder recorder(model);
    // With nothing to move the answer is -1 and no announcement is made. A selection of rows that
    // do not exist counts as empty.
    EXPECT_EQ(model.moveRowsTo(ModelSelection(), 0), -1);
    EXPECT_EQ(model.moveRowsTo(rowsSelection({7}), 0), -1);
    EXPECT_TRUE(recorder.events.empty());
}

TEST(ListModel, RemoveRows)
{
    PartModel model;
    fill(model, {L"A", L"B", L"C", L"D"});
    ModelRecorder recorder(model);

    // Removing nothing is a success, but a silent one.
    EXPECT_TRUE(model.removeRows(ModelSelection()));
    EXPECT_TRUE(model.removeRows(rowsSelection({9})));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(recorder.events.empty());

    EXPECT_TRUE(model.removeRows(rowsSelection({2, 0, 9})));
    EXPECT_EQ(names(model), (std::vector<String>{L"B", L"D"}));
    // Rows go from the highest down, so that removing row 2 leaves the number of row 0 valid. Each
    // removal is announced by itself, then one reset closes the operation; row 9 does not exist
    // and is skipped.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(-1,2,2)", "removed(-1,0,0)", "reset"}));

    EXPECT_TRUE(model.removeRows(rowsSelection({1})));
    // Only row 0 is left, so row 1 is refused. removeRow answers false here, where removeRows
    // answered true for a missing row.
    EXPECT_FALSE(model.removeRow(1));
    EXPECT_EQ(names(model), (std::vector<String>{L"B"}));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(-1,1,1)", "reset"}));
}

// The selected rows move as a block or not at all. Rows 2 and 3 moved up pass over B and give A,
// C, D, B. In {0, 2} row 0 is already at the top, so row 2 stays too. Direction 0, an empty
// selection and a missing row also give false.
TEST(ListModel, MoveRowsByOne)
{
    struct Case
    {
        std::vector<int> rows;
        int direction;
        bool moved;
        std::vector<String> order;
    } cases[] = {
        {{2, 3}, -1, true, {L"A", L"C", L"D", L"B"}},
        {{0, 1}, 1, true, {L"C", L"A", L"B", L"D"}},
        {{0, 2}, -1, false, {L"A", L"B", L"C", L"D"}},
        {{1, 3}, 0, false, {L"A", L"B", L"C", L"D"}},
        {{}, 1, false, {L"A", L"B", L"C", L"D"}},
        {{7}, -1, false, {L"A", L"B", L"C", L"D"}},
    };
    for (const Case& c : cases) {
        PartModel model;
        fill(model, {L"A", L"B", L"C", L"D"});
        ModelSelection selection;
        for (const int row : c.rows)
            selection.add(ModelIndex(row, 0));
        EXPECT_EQ(model.moveRows(selection, c.direction), c.moved);
        EXPECT_EQ(names(model), c.order);
    }
}

TEST(ListModel, ClearAnnouncesTheFormerRows)
{
    PartModel model;
    fill(model, {L"A", L"B", L"C"});
    ModelRecorder recorder(model);
    model.clear();
    model.clear();
    // The announced range is first and last row, 0 to 2 for three rows. The second clear finds no
    // rows and has no range to report, but still sends its reset.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed(-1,0,2)", "reset", "reset"}));
}

TEST(ListModel, SetDataPastTheLastRowAppendsTheTemplate)
{
    PartModel model;
    fill(model, {L"A"});
    ModelRecorder recorder(model);
    // Row 1 is the one after the last, but without a template there is nothing to make a new row
    // from.
    EXPECT_FALSE(model.setData(ModelIndex(1, 1), Role::Value, Variant(5)));
    EXPECT_TRUE(recorder.events.empty());

    model.setNewRowTemplate(Part{L"new"});
    EXPECT_FALSE(model.setData(ModelIndex(1, 5), Role::Value, Variant(5))) << "no such column";
    EXPECT_FALSE(model.setData(ModelIndex(2, 1), Role::Value, Variant(5))) << "not the next row";
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(model.setData(ModelIndex(1, 1), Role::Value, Variant(5)));
    // The row is announced before the value is set: inserted and reset belong to the copied
    // template, and changed(1:1) follows once 5 is stored.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"inserted(-1,1,1)", "reset", "changed(1:1)"}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowAt(1).name, L"new");
    EXPECT_EQ(model.rowAt(1).count, 5);

    // A copy takes rows and columns, not the template.
    PartModel copy(model);
    EXPECT_EQ(names(copy), names(model));
    EXPECT_EQ(copy.columnCount(ModelIndex::invalid()), 3);
    EXPECT_EQ(copy.newRowTemplate(), nullptr);
    // Row 2 is the next row of the copy, so it is the absent template that makes this fail.
    EXPECT_FALSE(copy.setData(ModelIndex(2, 1), Role::Value, Variant(5)));
}

TEST(ListModel, SetterThatDestroysTheModel)
{
    struct Holder
    {
        // The only owning reference. The setter below resets it, which destroys the model while
        // its setData is still running.
        RCPtr<PartModel> model;
    } holder{kelm::makeRC<PartModel>()};
    fill(*holder.model, {L"A"});
    holder.model->traits().addColumn(L"Drop").setters[Role::Value] = [&holder](Part&, const Variant&) {
        holder.model.reset();
        return true;
    };
    ModelRecorder recorder(*holder.model);
    // The call goes through a plain pointer because holder.model becomes null during it.
    PartModel* const model = holder.model.get();
    // False although the setter returned true: after the setter the model no longer exists, so
    // there is no cell to report as changed.
    EXPECT_FALSE(model->setData(ModelIndex(0, 3), Role::Value, Variant(1)));
    EXPECT_EQ(holder.model, nullptr);
    EXPECT_TRUE(recorder.events.empty());
}

TEST(ListModel, CellTextsAndData)
{
    PartModel model;
    model.rows().push_back(Part{L"Bolt", 12});
    const ModelIndex name(0, 0);
    const ModelIndex count(0, 1);
    EXPECT_EQ(model.displayText(name, Role::DisplayText), L"Bolt");
    EXPECT_EQ(model.displayText(name, Role::EditText), L"Bolt") << "falls back to the display text";
    EXPECT_EQ(model.displayText(count, Role::DisplayText), L"12") << "falls back to the value";
    // Column 3 and, on the next line, row 1 do not exist. Both give an empty text and no error.
    EXPECT_EQ(model.displayText(ModelIndex(0, 3), Role::DisplayText), L"");
    EXPECT_EQ(model.displayText(ModelIndex(1, 0), Role::DisplayText), L"");
    EXPECT_EQ(model.data(count, Role::Value).toInt32(), 12);
    EXPECT_EQ(model.data(count, Role::Attribute).toInt32(), 7);
    // A role that the column does not define gives an empty Variant.
    EXPECT_EQ(model.data(name, Role::SortValue).kind(), VariantKind::Empty);
    EXPECT_EQ(model.columnValue(count, Role::Value).toInt32(), 12);

    EXPECT_TRUE(model.setData(name, Role::EditText, Variant(L"Nut")));
    EXPECT_EQ(model.rowAt(0).name, L"Nut");
    EXPECT_FALSE(model.setData(name, Role::Value, Variant(L"Nut"))) << "no setter for the role";
}

// The header must answer from the columns alone, as this model has no rows. A column without a tag
// reports -1, and a column that does not exist has an empty title.
TEST(ListModel, HeaderAnswersWithoutRows)
{
    const PartModel model;
    struct Case
    {
        int column;
        int role;
        Variant want;
    } cases[] = {
        {0, Role::DisplayText, Variant(L"Name")}, {1, Role::DisplayText, Variant(L"Count")},
        {0, Role::EditText, Variant(L"Part name")}, {1, Role::Attribute, Variant(7)},
        {0, Role::Attribute, Variant(-1)},         {9, Role::DisplayText, Variant(L"")},
        {9, Role::Attribute, Variant()},           {1, Role::Image, Variant()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.headerData(ModelIndex(-1, c.column), c.role), c.want) << c.column << "/" << c.role;
    EXPECT_EQ(model.columnTitle(1, ModelIndex::invalid()), L"Count");

    // Row -1 of data: the header row, whose tag keys a grid's column widths.
    EXPECT_EQ(model.data(ModelIndex(-1, 1), Role::Attribute), Variant(7));
    EXPECT_EQ(model.data(ModelIndex(-1, 2), Role::Attribute), Variant(-1));
    // Through data a missing column has tag -1, while headerData above answers an empty Variant
    // for the same column.
    EXPECT_EQ(model.data(ModelIndex(-1, 9), Role::Attribute), Variant(-1));
    EXPECT_EQ(model.data(ModelIndex(-1, 0), Role::Image), Variant(L"header"));
}

TEST(ListModel, FlagsAndColours)
{
    PartModel model;
    model.rows().push_back(Part{L"plain", 1});
    model.rows().push_back(Part{L"marked", -1, true});
    // Rows past the end and the header row have no flags at all. A missing column in an existing
    // row, checked below, still gets the default.
    EXPECT_EQ(model.flags(ModelIndex(2, 0)), 0);
    EXPECT_EQ(model.flags(ModelIndex(-1, 0)), 0);
    EXPECT_EQ(model.flags(ModelIndex(0, 5)), kelm::ModelFlag::Default);
    EXPECT_EQ(model.flags(ModelIndex(0, 0)), 1) << "the flags function replaces the default";
    // Holds the column's own 0x20 beside 0x07: flags set on a column are joined to others and do
    // not replace them as a flags function does.
    EXPECT_EQ(model.flags(ModelIndex(0, 1)), 0x27);

    const int background = Role::BackgroundColour;
    EXPECT_FALSE(model.attribute(ModelIndex(1, 0), background)) << "no highlight colour set";
    model.traits().setHighlightColour(Green);
    // Needs both a highlighted part and a highlight colour: the line before the colour was set and
    // the plain row below each lack one of them.
    EXPECT_EQ(model.attribute(ModelIndex(1, 0), background), Green);
    EXPECT_FALSE(model.attribute(ModelIndex(0, 0), background));
    // The count is -1 here, so the column's own function gives Red.
    EXPECT_EQ(model.attribute(ModelIndex(1, 1), Role::TextColour), Red);
    EXPECT_FALSE(model.attribute(ModelIndex(0, 1), Role::TextColour));
    EXPECT_FALSE(model.attribute(ModelIndex(5, 0), background));
}

TEST(ListModel, TouchAnnouncesAResetForExistingCells)
{
    PartModel model;
    fill(model, {L"A"});
    ModelRecorder recorder(model);
    model.touch(ModelIndex(0, 0), 0, L"typed");
    model.touch(ModelIndex(3, 0), 0, L"typed");
    // Two calls but one reset: row 3 does not exist and is passed over in silence.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"reset"}));
}

TEST(ListModel, FindAndWalk)
{
    Texts model;
    model.rows() = {L"Abc", L"abc", L"x", L"y"};
    // The last argument asks for matching case. Without it "Abc" in row 0 already matches; with it
    // the search goes on to row 1.
    EXPECT_EQ(model.find(L"abc", Role::DisplayText, false), ModelIndex(0, 0));
    EXPECT_EQ(model.find(L"abc", Role::DisplayText, true), ModelIndex(1, 0));
    EXPECT_TRUE(model.next(ModelIndex(3, 0)).isInvalid());
    // Walking back from the invalid index starts at the last row, while walking on from the last
    // row ends at the invalid index.
    EXPECT_EQ(model.previous(ModelIndex::invalid()), ModelIndex(3, 0));
    EXPECT_FALSE(model.isEmpty());
}

TEST(ListModel, StandardFieldTraitsShowTheRowItself)
{
    VectorModel<unsigned, kelm::StandardFieldTraits<unsigned>> numbers;
    numbers.rows() = {0u, 4294967295u};
    // The largest 32-bit unsigned value: a conversion through a signed int would show -1.
    EXPECT_EQ(numbers.displayText(ModelIndex(1, 0), Role::DisplayText), L"4294967295");
    EXPECT_EQ(numbers.displayText(ModelIndex(1, 0), Role::EditText), L"4294967295");
    EXPECT_EQ(numbers.displayText(ModelIndex(1, 0), Role::Value), L"");
    EXPECT_EQ(numbers.columnCount(ModelIndex::invalid()), 1);
    EXPECT_EQ(numbers.flags(ModelIndex(0, 0)), kelm::ModelFlag::Default);
    // These traits have no setter, so the text can be shown but not changed.
    EXPECT_FALSE(numbers.setData(ModelIndex(0, 0), Role::EditText, Variant(L"7")));

    DequeModel<std::pair<String, int>, kelm::StandardFieldTraits<std::pair<String, int>>> pairs;
    pairs.rows().push_back({L"first", 2});
    // A pair is shown by its first member.
    EXPECT_EQ(pairs.displayText(ModelIndex(0, 0), Role::DisplayText), L"first");
}

// Sorting rearranges the vector of row numbers and not the rows. For b, C, a, D the ascending
// order is a, b, C, D, so rows 2, 0, 1, 3; comparing with case would put C and D first. None and
// an unknown mode leave the numbers as they were.
TEST(ListModel, SortOrdersRowNumbersByTextIgnoringCase)
{
    Texts model;
    model.rows() = {L"b", L"C", L"a", L"D"};
    struct Case
    {
        ModelSortMode mode;
        std::vector<int> rows;
    } cases[] = {
        {ModelSortMode::Ascending, {2, 0, 1, 3}},
        {ModelSortMode::Descending, {3, 1, 0, 2}},
        {ModelSortMode::None, {0, 1, 2, 3}},
        {static_cast<ModelSortMode>(7), {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows{0, 1, 2, 3};
        model.sort(model, rows, 0, c.mode);
        EXPECT_EQ(rows, c.rows) << static_cast<int>(c.mode);
    }
}

TEST(ListModel, SortWithoutDisplayTextIsAnInternalError)
{
    // Defines no display text, so the first comparison reaches the base version, which throws.
    struct Bare : kelm::ModelTraits<int>
    {
    };
    VectorModel<int, Bare> model;
    model.rows() = {2, 1};
    std::vector<int> rows{0, 1};
    try {
        model.sort(model, rows, 0, ModelSortMode::Ascending);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message(), L"ModelTraits: Unexpected function call getDisplayText");
    }
    // The exception must leave the caller's row numbers as they were.
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    std::vector<int> one{1};
    EXPECT_NO_THROW(model.sort(model, one, 0, ModelSortMode::Ascending)) << "nothing to compare";
}

TEST(ListModel, CreateEditorAsksTheColumnsFactory)
{
    PartModel model;
    fill(model, {L"A", L"B"});
    std::vector<String> asked;
    auto& edit = model.traits().addColumn(L"Edit");
    // Returns null, so no window is needed. As createEditor then answers null in each case below,
    // the names gathered in asked are what shows whether the factory was called.
    edit.editorFactory = [&asked](Part& part, const kelm::FieldTraitsEditorParams& params) {
        asked.push_back(part.name + L"@" + String::number(params.index.row()));
        EXPECT_NE(params.model, nullptr);
        EXPECT_EQ(params.style.alignment, 1);
        return static_cast<wxWindow*>(nullptr);
    };
    EXPECT_FALSE(model.editsRootModel());
    const kelm::gui::wx::ModelEditorStyle style{1, 0};
    EXPECT_EQ(model.createEditor(nullptr, model, ModelIndex(1, 3), style, nullptr), nullptr);
    EXPECT_EQ(model.createEditor(nullptr, model, ModelIndex(1, 0), style, nullptr), nullptr);
    EXPECT_EQ(model.createEditor(nullptr, model, ModelIndex(5, 3), style, nullptr), nullptr);
    // Column 0 has no factory and row 5 does not exist, so only the first call got through, with
    // the part of row 1.
    EXPECT_EQ(asked, (std::vector<String>{L"B@1"}));
}

TEST(ListModel, IndexesOutsideTheRowsAndColumnsGetDefaults)
{
    PartModel model;
    // With a template set, an edit of row 2 could append a row. The index {2, -1} checks that a
    // bad column prevents that.
    model.setNewRowTemplate(Part{L"new"});
    fill(model, {L"A", L"B"});
    ModelRecorder recorder(model);
    // The very large numbers catch index arithmetic that would overflow or wrap round into the
    // valid range.
    const ModelIndex cases[] = {
        {-5, 0}, {0, -1}, {7, 0}, {0, 9}, {-1, -1}, {0x7FFFFFFF, 0}, {0, 0x40000000}, {2, -1},
    };
    for (const ModelIndex& index : cases) {
        EXPECT_EQ(model.displayText(index, Role::DisplayText), L"");
        EXPECT_EQ(model.columnValue(index, Role::Value).kind(), VariantKind::Empty);
        EXPECT_FALSE(model.setData(index, Role::Value, Variant(1)));
        EXPECT_FALSE(model.attribute(index, Role::BackgroundColour));
        EXPECT_EQ(model.createEditor(nullptr, model, index, {}, nullptr), nullptr);
        model.touch(index, 0, L"");
    }
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(recorder.events.empty());
    // Row 0 goes behind B and so ends at row 1.
    EXPECT_EQ(model.moveRowsTo(rowsSelection({0}), -7), 1) << "any negative target is the end";
}

// unique_ptr cannot be copied, so the test compiles only while these operations move their rows.
// The values go from 0, 1, 2, 3 to 1, 2, 3, 0 by the first move, to 2, 1, 3, 0 by the second, and
// to 1, 3 by the removal.
TEST(ListModel, UniqueRowsMoveWithoutCopies)
{
    struct Traits : kelm::ModelTraits<std::unique_ptr<int>>
    {
        Traits()
        {
            addColumn(L"Value").displayText = [](const std::unique_ptr<int>& row) { return String::number(*row); };
        }
    };
    VectorModel<std::unique_ptr<int>, Traits> model;
    for (int value = 0; value < 4; ++value)
        model.rows().push_back(std::make_unique<int>(value));
    EXPECT_EQ(model.moveRowsTo(rowsSelection({0}), -1), 3);
    EXPECT_TRUE(model.moveRows(rowsSelection({1}), -1));
    EXPECT_TRUE(model.removeRows(rowsSelection({0, 3})));
    // Row 2 is the next row, but no template is set, so nothing is appended.
    EXPECT_FALSE(model.setData(ModelIndex(2, 0), Role::Value, Variant(1)));
    EXPECT_EQ(model.displayText(ModelIndex(0, 0), Role::DisplayText), L"1");
    EXPECT_EQ(model.displayText(ModelIndex(1, 0), Role::DisplayText), L"3");
}

// A grid's listener may drop the last reference to the model from any announcement; the
// operation must stop touching the model from there on.
TEST(ListModel, ListenerThatDropsTheModelDuringAnOperation)
{
    using Operation = std::function<void(PartModel&)>;
    // The expected answers sit inside the operations. setData on an existing row gives true, as
    // the value is stored before changed is sent. For a new row it gives false: the model goes
    // while the template row is being announced, before the value could be set.
    struct Case
    {
        const char* name;
        bool onRows;   // drop on the first row signal, else on the first changed
        Operation run;
    } cases[] = {
        {"removeRows", true, [](PartModel& m) { EXPECT_TRUE(m.removeRows(rowsSelection({0, 2, 3}))); }},
        {"removeRow", true, [](PartModel& m) { EXPECT_TRUE(m.removeRow(1)); }},
        {"removeRow changed", false, [](PartModel& m) { EXPECT_TRUE(m.removeRow(1)); }},
        {"clear", true, [](PartModel& m) { m.clear(); }},
        {"clear changed", false, [](PartModel& m) { m.clear(); }},
        {"moveRowsTo", false, [](PartModel& m) { EXPECT_EQ(m.moveRowsTo(rowsSelection({0, 1}), -1), 2); }},
        {"moveRows", false, [](PartModel& m) { EXPECT_TRUE(m.moveRows(rowsSelection({1}), 1)); }},
        {"setData", false, [](PartModel& m) { EXPECT_TRUE(m.setData(ModelIndex(0, 0), Role::EditText, Variant(L"x"))); }},
        {"new row inserted", true, [](PartModel& m) { EXPECT_FALSE(m.setData(ModelIndex(4, 0), Role::EditText, Variant(L"x"))); }},
        {"new row reset", false, [](PartModel& m) { EXPECT_FALSE(m.setData(ModelIndex(4, 0), Role::EditText, Variant(L"x"))); }},
    };
    for (const Case& c : cases) {
        RCPtr<PartModel> held = kelm::makeRC<PartModel>();
        fill(*held, {L"A", L"B", L"C", L"D"});
        held->setNewRowTemplate(Part{L"new"});
        int drops = 0;
        // Captures held by reference, so the reset releases the test's own reference, the last
        // one, and not a copy.
        const auto drop = [&held, &drops] {
            ++drops;
            held.reset();
        };
        // Only one kind of signal is connected, so that each case stops the operation at a chosen
        // point. "removeRow changed", for example, gets past the row signal and loses the model at
        // the reset.
        if (c.onRows) {
            held->rowsRemoved.connect([drop] { drop(); });
            held->rowsInserted.connect([drop] { drop(); });
        } else {
            held->changed.connect([drop] { drop(); });
        }
        PartModel* const model = held.get();
        c.run(*model);
        EXPECT_EQ(held, nullptr) << c.name;
        // More than one drop would mean that the model went on announcing after it was released.
        // removeRows with three rows tests this most, as it would send two more row signals.
        EXPECT_EQ(drops, 1) << c.name;
    }
}

TEST(ListModel, TheGeneralSetterGoesBeforeTheRolesSetter)
{
    PartModel model;
    fill(model, {L"A"});
    std::vector<std::string> asked;
    auto& column = model.traits().addColumn(L"Both");
    // Asked first for any role. Returning false passes the request on to the setter of the role,
    // returning true ends it.
    column.setter = [&asked](Part& part, const ModelIndex&, int role, const Variant& value) {
        asked.push_back("general");
        if (role != Role::Value)
            return false;
        // The factor 10 shows who wrote the value: 4 arrives as 40, which the role's setter would
        // not produce.
        part.count = value.toInt32() * 10;
        return true;
    };
    // Value is registered here as well, to show that this setter is not reached once the general
    // one has accepted the role.
    column.setters[Role::Value] = column.setters[Role::EditText] = [&asked](Part& part, const Variant& value) {
        asked.push_back("role");
        part.name = value.toString();
        return true;
    };
    EXPECT_TRUE(model.setData(ModelIndex(0, 3), Role::Value, Variant(4)));
    EXPECT_EQ(model.rowAt(0).count, 40);
    EXPECT_EQ(model.rowAt(0).name, L"A");
    EXPECT_TRUE(model.setData(ModelIndex(0, 3), Role::EditText, Variant(L"B")));
    EXPECT_EQ(model.rowAt(0).name, L"B");
    // Value stops at the general setter. EditText is refused there and goes on to the role's
    // setter, which makes the last two entries.
    EXPECT_EQ(asked, (std::vector<std::string>{"general", "general", "role"}));
}
