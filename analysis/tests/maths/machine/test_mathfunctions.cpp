/*
 * Tests the table of built-in math functions, the shared list model made from it, the lookup by
 * name and argument count, and the library that holds log channels. The table tests check rows
 * against their own call texts and against fixed row numbers; the list tests then check that the
 * model holds separate copies with equal contents and uuids. Lookup and sorting run both on the
 * full list and on small lists built by the helpers, where order and duplicates can be chosen.
 * Identity matters throughout: records and channels are compared by address, and reference counts
 * show who holds them. Two tests start a child process because they need a table built anew.
 */
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathfunction.h"
#include "maths/machine/vlx_mathlibrary.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_modelsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cwctype>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

using kelm::String;
using vlx::MathFunction;

namespace {

// Written as a number rather than asked of the table, so that a row added or lost there shows up
// as a failure here.
constexpr std::size_t TableRows = 125;

// Table rows are numbered from 1 here, as the lookup tests name them.
const MathFunction& row(std::size_t number)
{
    // The number must be at least 1: the subtraction is unsigned, and 0 would wrap to a huge
    // index.
    return vlx::builtinMathFunctionAt(number - 1);
}

// The names between the parentheses of a call text: "f()" 0, "f(a, b)" 2.
int namesInParentheses(const String& signature)
{
    // Stopping at the closing parenthesis drops text after it, so "layer(expr1) expr2" leaves
    // "expr1".
    const String inside = signature.AfterFirst(L'(').BeforeFirst(L')');
    // Without this case an empty pair of parentheses would count as one name, because the result
    // is the number of commas plus one.
    if (inside.empty())
        return 0;
    return static_cast<int>(inside.Freq(L',')) + 1;
}

// The requirement bits of each row as ranges of row numbers.
std::uint32_t expectedRequirements(std::size_t number)
{
    // Both ends belong to the range.
    const auto in = [number](std::size_t first, std::size_t last) { return number >= first && number <= last; };
    if (in(67, 76))
        return 1;
    if (number == 77)
        return 9;
    if (in(78, 81) || number == 85 || in(87, 89))
        return 5;
    if (in(82, 84) || number == 86)
        return 13;
    // Has to come before the range 90 to 105, which contains 92 and would give it 2 instead of 6.
    if (number == 92)
        return 6;
    if (in(90, 105) || number == 119)
        return 2;
    if (in(106, 117))
        return 18;
    return 0;
}

// Makes a record with an empty handler and no help text, for tests that look only at name, count
// and identity. The call text begins with the name, so sorting by call text follows the names
// given here.
kelm::RCPtr<MathFunction> record(const wchar_t* name, std::int32_t argCount)
{
    return kelm::makeRC<MathFunction>(vlx::MathHandler{}, String(name), String(name) + L"(...)", argCount, String());
}

// Keeps the given order and puts the same record objects into the list, not copies, so a test can
// compare a lookup result with the pointer it passed in.
kelm::RCPtr<vlx::ConstMathFunctionModel> listOf(const std::vector<kelm::RCPtr<MathFunction>>& records)
{
    const auto list = kelm::makeRC<vlx::ConstMathFunctionModel>();
    for (const auto& function : records)
        list->append(function);
    return list;
}

// Two calls with the same name give two distinct objects, which the identity tests rely on.
std::shared_ptr<vlx::LogChannelInfo> channel(const wchar_t* name)
{
    auto info = std::make_shared<vlx::LogChannelInfo>();
    info->name = name;
    return info;
}

// Reduces channels to their names in order, so that clones, whose pointers differ, can be compared
// with the expected result. The entries must not be null.
std::vector<String> namesOf(const vlx::MathLibrary::Channels& channels)
{
    std::vector<String> names;
    for (const auto& info : channels)
        names.push_back(info->name);
    return names;
}

} // namespace

TEST(BuiltinMathFunctions, RowsFollowTheirCallTexts)
{
    ASSERT_EQ(vlx::builtinMathFunctionCount(), TableRows);
    ASSERT_EQ(vlx::builtinMathFunctions().size(), TableRows);

    // These rows show an optional list, whose commas say nothing about the count: "max(x1 [,
    // x2...,xN])" would come out as 3, while the function stores -1.
    const std::set<std::size_t> anyCount = {34, 35, 64, 65};
    std::set<std::wstring> names;
    for (std::size_t number = 1; number <= TableRows; ++number) {
        const MathFunction& function = row(number);
        SCOPED_TRACE(function.signature().ToStdWstring());
        EXPECT_EQ(function.name(), function.signature().BeforeFirst(L'('));
        EXPECT_EQ(function.argCount(), anyCount.contains(number) ? -1 : namesInParentheses(function.signature()));
        EXPECT_EQ(function.requirements(), expectedRequirements(number));
        EXPECT_FALSE(function.description().empty());
        // Every row has its handler.
        EXPECT_NE(function.handler().routine, nullptr);
        // Built-in rows use the routine alone and leave the other two handler fields at null and
        // 0.
        EXPECT_EQ(function.handler().context, nullptr);
        EXPECT_EQ(function.handler().word, 0);
        names.insert(function.name().ToStdWstring());
    }
    // Fewer than the 125 rows, because 14 names occur twice with different argument counts.
    EXPECT_EQ(names.size(), 111u);
    // The loop compares a row mostly with its own call text, so two swapped rows could pass it.
    // These fixed rows at the start, middle and end tie the numbering down.
    EXPECT_EQ(row(1).signature(), String(L"abs(x)"));
    EXPECT_EQ(row(34).signature(), String(L"max(x1 [, x2...,xN])"));
    EXPECT_EQ(row(62).signature(), String(L"can_decode_le(offset, nbits, w1, w2, w3, w4, words_bigendian)"));
    EXPECT_EQ(row(125).signature(), String(L"layer(expr1) expr2"));
    EXPECT_EQ(row(125).name(), String(L"layer"));
    EXPECT_EQ(row(125).argCount(), 1);
    EXPECT_TRUE(row(106).hasRequirement(MathFunction::Filter));
    EXPECT_FALSE(row(106).hasRequirement(MathFunction::Laps));
}

TEST(BuiltinMathFunctions, SharedNamesAreAdjacentPairs)
{
    std::vector<std::size_t> firstOfPair;
    // Stops one short of the last row, since each step also reads the row after it.
    for (std::size_t number = 1; number < TableRows; ++number) {
        if (row(number).name() != row(number + 1).name())
            continue;
        // Records the first row of the pair. Three rows in succession with one name would add two
        // consecutive numbers, and the expected list has none.
        firstOfPair.push_back(number);
        // "prev" alone lists its longer form first.
        if (number == 101) {
            EXPECT_GT(row(number).argCount(), row(number + 1).argCount());
        } else {
            EXPECT_LT(row(number).argCount(), row(number + 1).argCount()) << number;
        }
    }
    // There are 14 pairs, which accounts for the difference between 125 rows and 111 names.
    // Inserting a row shifts the numbers after it, here as in the other tests that name rows.
    const std::vector<std::size_t> expected = {38, 71, 73, 75, 88, 90, 95, 101, 106, 108, 110, 112, 114, 116};
    EXPECT_EQ(firstOfPair, expected);
}

TEST(BuiltinMathFunctions, QuotedHelpTextsAreKeptAsWritten)
{
    // Compared character by character, including line breaks, double spaces and spelling, so a
    // tidied-up text counts as a change.
    const std::vector<std::pair<std::size_t, const wchar_t*>> texts = {
        {43,
         L"Combines the 'msb' and 'lsb' 16 bit quantities and re-interprets them as a 32 bit float.\n"
         L"i.e. the 16bit raw values are already components of an IEEE 754-2008 32bit float.\n"
         L"Note: this is different to real(x) which is a conversion."},
        {62,
         L"Decode little endian (Intel) CAN signal from CAN message 16bit words (w1...w4).\n"
         L"If 'words_bigendian' is nonzero then each word is byte swapped before decoding.\n"
         L"ZQ11 is big endian, ZQ9 and ZQ7 can have the word endian-ness selected in the setup.\n"
         L"Results in a 64bit integer."},
        {66,
         L"Returns the value of 'true_expr' if 'x' is true, otherwise returns 'false_expr'.\n"
         L"Note that both 'true_expr' and 'false_expr' expressions will be evaulated,\n"
         L"regardless of the value of 'x'."},
        {119,
         L"Distance traveled since the last sample, in metres, using the Haversine formula.\n"
         L"The limit parameter specifies a maximum delta value that will be returned.\n"
         L"If the maximum delta is exceeded, this function returns zero.\n"
         L"Expects latitudes and longitudes in radians.\n"
         L"Uses the Authalic radius of the earth (6371072 metres)."},
        {121,
         L"Parameterized Gaussian noise function.  Always returns the same value for the supplied "
         L"32bit integer 'x' value. Outputs a real number with mean of 0 and standard deviation of 1."},
        {122,
         L"Returns the X component of 3 Axis G sensor correction.  x,y,z are the input G readings, "
         L"cx,cy,cz are the values at rest, r is an angle, in radians, to rotate the x-y plane "
         L"following aligment.  Applies a 3d rotation from [cx,cy,cz] to [0,0,1], followed by a "
         L"rotation of 'r' radians round the axis [0,0,1]."},
        {125,
         L"Sets the layer scope to <expr1> for the expression <expr2>.  Allows calculation of "
         L"differences between layers.  See the help for more info.  Layer indices are 1-based; "
         L"layer(1) refers to the main layer."},
    };
    for (const auto& [number, text] : texts)
        EXPECT_EQ(row(number).description(), String(text)) << number;

    // The sibling rows differ from those above in one phrase only.
    String bigEndian = row(62).description();
    // Works on a local copy, so the table keeps its text for the tests that follow.
    bigEndian.Replace(L"little endian (Intel)", L"big endian (Motorola)");
    EXPECT_EQ(row(63).description(), bigEndian);
    for (const auto& [number, axis] : {std::pair<std::size_t, const wchar_t*>{123, L"Y"}, {124, L"Z"}}) {
        String other = row(122).description();
        // Turns "the X component" into "the Y component" or "the Z component" and leaves the rest
        // of the text alone, including the x,y,z of the arguments.
        other.Replace(L"the X component", String(L"the ") + axis + L" component");
        EXPECT_EQ(row(number).description(), other) << number;
    }
}

TEST(BuiltinMathFunctionsDeathTest, HelpTextsPassThroughTheTextHookWhenBuilt)
{
    // A process of its own, started afresh, so the table is built under the hook.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The hook has to be installed before the first access to the table, because texts pass
    // through it while the table is built. The child reports through its exit code alone, so the
    // conditions are joined into one value: help texts are marked in both table and list, while
    // the call text stays unmarked. The hook is gone with the child and does not affect other
    // tests.
    EXPECT_EXIT(
        {
            kelm::textHookInstance().install(
                nullptr, [](void*, const String& text) { return String(L"<") + text + String(L">"); });
            const bool marked = row(1).description() == String(L"<Returns the absolute value of 'x'.>") &&
                                vlx::mathFunctionList()->rowAt(0)->description() == row(1).description() &&
                                row(1).signature() == String(L"abs(x)");
            std::exit(marked ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MathFunction, CopiesKeepTheUuidEveryEntryHasItsOwn)
{
    std::set<kelm::Uuid> uuids;
    for (const MathFunction& function : vlx::builtinMathFunctions()) {
        EXPECT_FALSE(function.uuid().isNull());
        uuids.insert(function.uuid());
    }
    // A set drops equal values, so the full size proves that no two entries share a uuid.
    EXPECT_EQ(uuids.size(), TableRows);

    const MathFunction copy(row(2));
    EXPECT_EQ(copy.uuid(), row(2).uuid());
    EXPECT_EQ(copy.signature(), row(2).signature());
    // The table entry is copied into a plain local object, which no counting pointer holds.
    EXPECT_EQ(copy.refCount(), 0);

    // Starts with a requirement of its own, so that the 0 after the assignment shows that the
    // requirements were copied along with the uuid.
    MathFunction assigned(vlx::MathHandler{}, L"f", L"f()", 0, String(), MathFunction::TimeBase);
    const kelm::Uuid own = assigned.uuid();
    EXPECT_NE(own, row(2).uuid());
    assigned = row(2);
    EXPECT_EQ(assigned.uuid(), row(2).uuid());
    EXPECT_EQ(assigned.requirements(), 0u);

    // Built with the same name and call text as the record above, yet it gets another uuid;
    // identity is drawn per construction and does not follow from the contents. Leaving out the
    // last argument means no requirements.
    const MathFunction fresh(vlx::MathHandler{}, L"f", L"f()", 0, String());
    EXPECT_NE(fresh.uuid(), own);
    EXPECT_EQ(fresh.requirements(), 0u);

    // The count belongs to the object: a copy of a shared record is held by nobody, and a
    // held record keeps its holders when another is assigned to it.
    const auto shared = record(L"g", 2);
    // Raises the count of the shared record to 2, so that a count copied by mistake would differ
    // from the 1 expected of the new record.
    const kelm::RCPtr<MathFunction> secondHolder = shared;
    const auto held = kelm::makeRC<MathFunction>(*shared);
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(held->uuid(), shared->uuid());
    *held = row(8);
    EXPECT_EQ(held->refCount(), 1);
    *held = *shared;
    EXPECT_EQ(held->refCount(), 1);
    EXPECT_EQ(shared->refCount(), 2);
    EXPECT_EQ(held->argCount(), 2);
}

TEST(MathFunctionDeathTest, EachProcessDrawsNewUuids)
{
    // The child process starts this test afresh and inherits the parent's entry through the
    // environment, which it does not overwrite.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const variable = "SCREENMILL_TEST_PARENT_FUNCTION_UUID";
    // The final 0 means do not overwrite. The parent stores its uuid; the child, running the same
    // line, finds the variable set and keeps the parent's value.
    ASSERT_EQ(setenv(variable, row(1).uuid().toNarrowString().c_str(), 0), 0);
    // Runs in the child, where the variable holds the parent's uuid and the table has been built
    // again. Differing values give exit code 0, equal ones 1.
    EXPECT_EXIT(std::exit(std::string(std::getenv(variable)) != row(1).uuid().toNarrowString() ? 0 : 1),
                testing::ExitedWithCode(0), "");
    // Keeps the variable from being inherited by child processes of later tests.
    unsetenv(variable);
}

TEST(MathFunctionList, HoldsItsOwnCopyOfEveryEntryInTableOrder)
{
    const auto& list = vlx::mathFunctionList();
    ASSERT_TRUE(list);
    // Comparing addresses shows that repeated calls return the same list object, which is why
    // record pointers taken from it stay comparable between calls.
    EXPECT_EQ(&list, &vlx::mathFunctionList());
    ASSERT_EQ(list->rowCount(), static_cast<int>(TableRows));
    std::set<const MathFunction*> records;
    for (std::size_t number = 1; number <= TableRows; ++number) {
        const MathFunction& listed = *list->rowAt(static_cast<int>(number - 1));
        // Contents and uuid agree with the table, but the object is another one. Code that
        // compares record pointers must therefore take both from the list.
        EXPECT_NE(&listed, &row(number));
        records.insert(&listed);
        EXPECT_GE(listed.refCount(), 1) << number;
        EXPECT_EQ(listed.uuid(), row(number).uuid()) << number;
        EXPECT_EQ(listed.name(), row(number).name()) << number;
        EXPECT_EQ(listed.signature(), row(number).signature()) << number;
        EXPECT_EQ(listed.description(), row(number).description()) << number;
        EXPECT_EQ(listed.argCount(), row(number).argCount()) << number;
        EXPECT_EQ(listed.requirements(), row(number).requirements()) << number;
        EXPECT_EQ(listed.handler().routine, row(number).handler().routine) << number;
    }
    // As many distinct addresses as rows, so no record stands in the list twice.
    EXPECT_EQ(records.size(), TableRows);
}

TEST(MathFunctionList, TextsAndFindBySignatureOrDescription)
{
    const auto& list = *vlx::mathFunctionList();
    const kelm::ModelIndex first = list.index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(list.displayText(first, kelm::ValueRole::DisplayText), String(L"abs(x)"));
    EXPECT_EQ(list.displayText(first, kelm::ValueRole::EditText), row(1).description());
    EXPECT_TRUE(list.displayText(first, kelm::ValueRole::IdText).empty());
    // Rows run from 0 to 124, so 125 is one past the end and must give an empty text rather than
    // fail.
    EXPECT_TRUE(list.displayText(list.index(125, 0, kelm::ModelIndex::invalid()), 5).empty());

    struct Case
    {
        const wchar_t* text;
        int role;
        bool exact;
        // Counted from 0, unlike the row numbers elsewhere in these tests.
        int row;   // -1: none
    };
    // Role 5 searches the call texts and role 6 the help texts. The exact flag decides only
    // whether case matters; the whole text has to match either way, so "abs" and "abs(x)" with a
    // trailing space find nothing.
    const Case cases[] = {
        {L"ABS(X)", 5, false, 0},
        {L"ABS(X)", 5, true, -1},
        {L"abs(x)", 5, true, 0},
        {L"AVG(VALUE1 [,VALUE2...,VALUEN])", 5, false, 63},
        {L"abs", 5, false, -1},
        {L"abs(x) ", 5, false, -1},
        {L"Returns the square root of 'x'.", 6, true, 24},
        {L"abs(x)", 6, false, -1},
    };
    for (const Case& c : cases) {
        const kelm::ModelIndex found = list.find(c.text, c.role, c.exact);
        SCOPED_TRACE(testing::Message() << String(c.text).ToStdString() << " role " << c.role << " exact " << c.exact);
        EXPECT_EQ(found.row(), c.row);
        if (c.row >= 0) {
            EXPECT_EQ(found.column(), 0);
        }
    }
}

TEST(MathFunctionList, SortsBySignatureIgnoringCaseInAnyColumn)
{
    // Mixed case tells the two orders apart: ignoring case gives a, B, C, which is rows 1, 0, 2,
    // whereas comparing by character code would put both capitals first and give 0, 2, 1.
    const auto list = listOf({record(L"B", 0), record(L"a", 1), record(L"C", 2)});
    // Sorting rearranges the vector of row numbers and leaves the records where they are, so each
    // call can begin again from 0, 1, 2.
    const auto sorted = [&list](int column, kelm::ModelSortMode mode) {
        std::vector<int> rows = {0, 1, 2};
        list->sort(*list, rows, column, mode);
        return rows;
    };
    EXPECT_EQ(sorted(0, kelm::ModelSortMode::Ascending), (std::vector<int>{1, 0, 2}));
    // Another column gives the same order, since the call text is the key whichever column is
    // asked for.
    EXPECT_EQ(sorted(6, kelm::ModelSortMode::Ascending), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(sorted(0, kelm::ModelSortMode::Descending), (std::vector<int>{2, 0, 1}));
    // Without a sort direction the row numbers stay in the order they came in.
    EXPECT_EQ(sorted(0, kelm::ModelSortMode::None), (std::vector<int>{0, 1, 2}));
}

TEST(MathFunctionList, SortsTheWholeListBySignature)
{
    const auto& list = *vlx::mathFunctionList();
    const auto lowered = [&list](int index) {
        std::wstring text = list.rowAt(index)->signature().ToStdWstring();
        // Lower case, not upper, decides where the underscore falls: "at_sample" comes before
        // "atan" because "_" (0x5F) is less than "a" (0x61), but it is greater than "A" (0x41).
        std::ranges::transform(text, text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
        return text;
    };
    std::vector<int> all(TableRows);
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> expected = all;
    // No two call texts are equal, so the order is fully determined and an unstable sort gives one
    // possible result.
    std::ranges::sort(expected, [&lowered](int a, int b) { return lowered(a) < lowered(b); });

    std::vector<int> ascending = all;
    list.sort(list, ascending, 5, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(ascending, expected);
    EXPECT_EQ(list.rowAt(ascending.front())->signature(), String(L"abs(x)"));
    // The parenthesis (0x28) sorts before the underscore (0x5F), which puts the shorter name
    // first.
    EXPECT_EQ(list.rowAt(ascending[1])->signature(), String(L"abs_delta(expr)"));

    std::vector<int> descending = all;
    list.sort(list, descending, 0, kelm::ModelSortMode::Descending);
    // Reversing is a valid expectation only because there are no ties, whose order a descending
    // sort might otherwise keep.
    std::ranges::reverse(expected);
    EXPECT_EQ(descending, expected);
}

TEST(MathFunctionList, AppendAnnouncesEachRowThenAReset)
{
    const auto list = kelm::makeRC<vlx::ConstMathFunctionModel>();
    std::vector<std::string> heard;
    // The parent's row is recorded too: these rows lie at the top level, so the parent is the
    // invalid index and reports -1.
    list->rowsInserted.connect([&heard](const kelm::ModelIndex& parent, int first, int last) {
        heard.push_back("inserted " + std::to_string(parent.row()) + " " + std::to_string(first) + " " +
                        std::to_string(last));
    });
    // An empty selection stands for a reset of the whole model, and a filled one for a change to
    // certain rows.
    list->changed.connect([&heard](const kelm::ModelSelection& selection) {
        heard.push_back(selection.isEmpty() ? "reset" : "changed");
    });
    const auto shared = record(L"g", 1);
    list->append(record(L"f", 0));
    list->append(shared);
    // A null record is ignored: no row is added and neither signal is sent, so the expected
    // messages cover two appends only.
    list->append(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"inserted -1 0 0", "reset", "inserted -1 1 1", "reset"}));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->rowAt(1).get(), shared.get());
    // One reference belongs to the local pointer and one to the list, which stores the record
    // itself and not a copy.
    EXPECT_EQ(shared->refCount(), 2);
}

TEST(FindMathFunction, BindsExactCountsThenAnyCountAndExplainsAFailure)
{
    struct Case
    {
        const wchar_t* name;
        std::int32_t argCount;
        // Numbered from 1, which leaves 0 free to mean that no function is found.
        std::size_t row;   // 0: none
        bool nameFound;
        // The limits are filled in only when the name is known but the count does not fit; on
        // success and for an unknown name both stay 0. The case "invalid" with 1 argument also has
        // 0 and 0, because 0 is the one count it takes, so only the name flag tells it from an
        // unknown name.
        std::int32_t minArgs;
        std::int32_t lastArgs;
    };
    const Case cases[] = {
        {L"abs", 1, 1, true, 0, 0},
        {L"max", 0, 34, true, 0, 0},
        {L"min", 0, 35, true, 0, 0},
        {L"max", 3, 34, true, 0, 0},
        {L"avg", 8, 64, true, 0, 0},
        {L"avg_nonzero", 1, 65, true, 0, 0},
        {L"mask", 1, 38, true, 0, 0},
        {L"mask", 2, 39, true, 0, 0},
        {L"integrate", 1, 90, true, 0, 0},
        {L"integrate", 2, 91, true, 0, 0},
        {L"prev", 0, 102, true, 0, 0},
        {L"filter_bp", 4, 113, true, 0, 0},
        {L"layer", 1, 125, true, 0, 0},
        {L"mask", 3, 0, true, 1, 2},
        {L"mask", 0, 0, true, 1, 2},
        {L"sin", 2, 0, true, 1, 1},
        {L"invalid", 1, 0, true, 0, 0},
        {L"filter_lp", 1, 0, true, 2, 3},
        {L"prev", 2, 0, true, 0, 1},
        {L"Sin", 1, 0, false, 0, 0},
        {L"si", 1, 0, false, 0, 0},
        {L"", 0, 0, false, 0, 0},
    };
    const auto& list = *vlx::mathFunctionList();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.name).ToStdString() << " with " << c.argCount);
        const vlx::MathFunctionLookup found = vlx::findMathFunction(list, c.name, c.argCount);
        // Tested first because subtracting 1 from row 0 below would wrap around.
        if (c.row == 0) {
            EXPECT_EQ(found.function, nullptr);
        } else {
            // Fatal, so a missing function ends the test here with a plain message.
            ASSERT_NE(found.function, nullptr);
            EXPECT_EQ(found.function, list.rowAt(static_cast<int>(c.row - 1)).get());
        }
        EXPECT_EQ(found.nameFound, c.nameFound);
        EXPECT_EQ(found.minArgs, c.minArgs);
        EXPECT_EQ(found.lastArgs, c.lastArgs);
    }
}

TEST(FindMathFunction, WalksItsListInOrder)
{
    const vlx::ConstMathFunctionModel empty;
    const vlx::MathFunctionLookup none = vlx::findMathFunction(empty, L"abs", 1);
    EXPECT_EQ(none.function, nullptr);
    EXPECT_FALSE(none.nameFound);

    // An exact count wins over an earlier record that takes any; of two such records the
    // later one answers; the counts of a failure are the smallest and the largest, in any order.
    const auto anyFirst = record(L"f", -1);
    const auto two = record(L"f", 2);
    const auto anySecond = record(L"f", -1);
    // The record with the exact count stands between two that take any, and the larger count of
    // "g" comes before the smaller. A search that stopped at the first match of the name, or took
    // the limits from the first and last record, would fail.
    const auto list = listOf({anyFirst, two, record(L"g", 3), record(L"g", 1), anySecond});
    EXPECT_EQ(vlx::findMathFunction(*list, L"f", 2).function, two.get());
    EXPECT_EQ(vlx::findMathFunction(*list, L"f", 0).function, anySecond.get());
    // Asking for -1 equals the stored count of such a record, so it is answered like an exact
    // count, by the first one and not the last.
    EXPECT_EQ(vlx::findMathFunction(*list, L"f", -1).function, anyFirst.get());
    const vlx::MathFunctionLookup g = vlx::findMathFunction(*list, L"g", 2);
    EXPECT_EQ(g.function, nullptr);
    EXPECT_TRUE(g.nameFound);
    EXPECT_EQ(g.minArgs, 1);
    // The largest count, though it belongs to the earlier of the two records.
    EXPECT_EQ(g.lastArgs, 3);
}

TEST(MathLibrary, ChannelsAreKeptByIdentity)
{
    vlx::MathLibrary library;
    EXPECT_TRUE(library.name().empty());
    EXPECT_EQ(library.channelCount(), 0u);
    EXPECT_TRUE(library.functions().empty());
    EXPECT_FALSE(library.uuid().isNull());
    EXPECT_NE(library.uuid(), vlx::MathLibrary().uuid());

    const auto a = channel(L"a");
    const auto b = channel(L"b");
    const auto c = channel(L"c");
    // Same name as the first channel but another object; the library must treat the two as
    // different.
    const auto twinOfA = channel(L"a");
    EXPECT_TRUE(library.addChannel(a));
    EXPECT_TRUE(library.addChannel(b));
    EXPECT_TRUE(library.addChannel(c));
    // A channel already held and a null pointer are both refused with false, and the count stays
    // at 3.
    EXPECT_FALSE(library.addChannel(a));
    EXPECT_FALSE(library.addChannel(nullptr));
    EXPECT_EQ(library.channelCount(), 3u);
    EXPECT_TRUE(library.contains(a));
    EXPECT_FALSE(library.contains(twinOfA));
    EXPECT_TRUE(library.addChannel(twinOfA));

    library.removeChannel(b);
    // Passes a new object that merely shares its name with a held channel, so nothing is removed.
    library.removeChannel(channel(L"c"));
    // Removal closes the gap and keeps the order of the rest: a, b, c and the twin become a, c and
    // the twin.
    EXPECT_EQ(library.channels(), (vlx::MathLibrary::Channels{a, c, twinOfA}));
    EXPECT_EQ(library.channelAt(1), c);
    // One owner is the local variable and the other the library. The refused second attempt to add
    // the channel left no extra reference behind.
    EXPECT_EQ(a.use_count(), 2);

    library.clearChannels();
    EXPECT_EQ(library.channelCount(), 0u);
    // Clearing gives up the library's references, and the local variable is the sole owner again.
    EXPECT_EQ(a.use_count(), 1);
}

TEST(MathLibrary, AssignSharesChannelObjectsAssignClonedCopiesThem)
{
    vlx::MathLibrary source;
    source.setName(L"lib");
    source.addChannel(channel(L"speed"));
    source.addChannel(channel(L"rpm"));

    vlx::MathLibrary shared;
    const kelm::Uuid sharedUuid = shared.uuid();
    // Must be gone after the assignment, which replaces the channels where cloning would append to
    // them.
    shared.addChannel(channel(L"old"));
    shared.assign(source);
    EXPECT_EQ(shared.name(), String(L"lib"));
    // The shared pointers compare by address, so equality means both libraries hold the same
    // channel objects, not just equal names.
    EXPECT_EQ(shared.channels(), source.channels());
    // The uuid identifies the library object and is not taken over by an assignment, unlike that
    // of a function record.
    EXPECT_EQ(shared.uuid(), sharedUuid);
    EXPECT_NE(shared.uuid(), source.uuid());
    // Assigning a library to itself must not empty it, as clearing the target before reading the
    // source would do.
    shared.assign(shared);
    EXPECT_EQ(shared.channels(), source.channels());

    vlx::MathLibrary cloned;
    const kelm::Uuid clonedUuid = cloned.uuid();
    cloned.assignCloned(source);
    EXPECT_EQ(cloned.name(), String(L"lib"));
    ASSERT_EQ(cloned.channelCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The clone must differ from the channel at the same place, and the next check rules out
        // that it is another of the source's objects.
        EXPECT_NE(cloned.channelAt(i), source.channelAt(i));
        EXPECT_FALSE(source.contains(cloned.channelAt(i)));
    }
    EXPECT_EQ(namesOf(cloned.channels()), (std::vector<String>{L"speed", L"rpm"}));
    EXPECT_EQ(cloned.uuid(), clonedUuid);
    EXPECT_NE(cloned.uuid(), source.uuid());

    // Cloning appends: to the library's own channels, and to itself without reading what it
    // appends.
    cloned.assignCloned(cloned);
    EXPECT_EQ(namesOf(cloned.channels()), (std::vector<String>{L"speed", L"rpm", L"speed", L"rpm"}));
    // The set orders shared pointers by address, so four elements mean that the second pair are
    // new objects and not further references to the first pair.
    EXPECT_EQ(std::set(cloned.channels().begin(), cloned.channels().end()).size(), 4u);

    // Begins with an entry already in place, to show that the clones go after it: "rpm" is
    // followed by the copies of "speed" and "rpm".
    vlx::MathLibrary::Channels list{source.channelAt(1)};
    source.appendClonedChannelsTo(list);
    EXPECT_EQ(namesOf(list), (std::vector<String>{L"rpm", L"speed", L"rpm"}));
    // The entry that was there beforehand is still the source's own object; only the two appended
    // ones are copies.
    EXPECT_EQ(list[0], source.channelAt(1));
    EXPECT_FALSE(source.contains(list[1]));
    EXPECT_FALSE(source.contains(list[2]));
}
