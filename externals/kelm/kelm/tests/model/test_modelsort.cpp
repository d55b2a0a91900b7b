/*
 * Exercises two parts of the model: the tables that map enum values to names, and the policies
 * that sort a list of row numbers. A table is reached through instance(), which calls the
 * fillEnumNames overload for its enum while the table is still empty. The two enums declared here,
 * Late and Clash, bring their own overloads so that filling, name collisions and the default value
 * can be steered. The sort tests hand comparators to the policies and check the resulting order of
 * rows. The tables are shared objects that keep their content between calls, so the order of the
 * calls matters.
 */
#include "model/kelm_modelsort.h"

#include "data/kelm_autosaveoptions.h"
#include "test_proxysources.h"

#include <gtest/gtest.h>

#include <vector>

using kelm::AutoSaveLockedSetup;
using kelm::AutoSaveLockedSetupNaming;
using kelm::EnumNameTable;
using kelm::ModelSortMode;
using kelm::ModelSortPolicyGeneric;
using kelm::ModelSortPolicyGenericFixed;
using kelm::OverwriteAutoSave;
using kelm::String;

namespace {

TEST(EnumNameTables, LockedSetupOptionsAndSortMode)
{
    // Names are looked up ignoring case, so "onsave" finds OnSave. "sometimes" is no known name
    // and yields the table's default, Never.
    const auto& autoSave = EnumNameTable<AutoSaveLockedSetup>::instance();
    EXPECT_EQ(autoSave.valueOf(L"onsave"), AutoSaveLockedSetup::OnSave);
    EXPECT_EQ(autoSave.valueOf(L"sometimes"), AutoSaveLockedSetup::Never);
    EXPECT_EQ(autoSave.valueOf(L"Never"), AutoSaveLockedSetup::Never);
    EXPECT_EQ(EnumNameTable<OverwriteAutoSave>::instance().valueOf(L"Never"), OverwriteAutoSave::Never);
    EXPECT_EQ(EnumNameTable<AutoSaveLockedSetupNaming>::instance().valueOf(L"md5"), AutoSaveLockedSetupNaming::MD5);
    EXPECT_EQ(EnumNameTable<ModelSortMode>::instance().valueOf(L"DESCENDING"), ModelSortMode::Descending);
    EXPECT_EQ(EnumNameTable<ModelSortMode>::instance().nameOf(ModelSortMode::Ascending), String(L"Ascending"));

    // No name belongs to the value 7 in these four enums. nameOf answers such a value with an
    // empty String.
    EXPECT_EQ(autoSave.nameOf(static_cast<AutoSaveLockedSetup>(7)), String());
    EXPECT_EQ(EnumNameTable<AutoSaveLockedSetupNaming>::instance().nameOf(static_cast<AutoSaveLockedSetupNaming>(7)),
              String());
    EXPECT_EQ(EnumNameTable<OverwriteAutoSave>::instance().nameOf(static_cast<OverwriteAutoSave>(7)), String());
    EXPECT_EQ(EnumNameTable<ModelSortMode>::instance().nameOf(static_cast<ModelSortMode>(7)), String());
}

// A table whose fill step adds nothing until told to.
enum class Late
{
    Zero = 0,
    One = 1,
};
// Counts the calls of the fill step, including those that add nothing.
int lateFills = 0;
// While false the fill step leaves the table empty, which makes the next instance() call fill
// again.
bool lateReady = false;

} // namespace

// Found by argument-dependent lookup: Late lives in the global namespace's anonymous one.
namespace {
// The count goes up before the flag is tested, so a fill that adds no name is counted too.
void fillEnumNames(kelm::EnumNameTable<Late>& table)
{
    ++lateFills;
    if (lateReady)
        table.add(Late::One, L"One");
}
} // namespace

namespace {

TEST(EnumNameTable, FillsAgainWhileEmpty)
{
    lateFills = 0;
    // lateReady has to be false at this call, or the table would be filled at once and the empty
    // state could not be seen.
    const auto& first = EnumNameTable<Late>::instance();
    EXPECT_TRUE(first.byName().empty());
    lateReady = true;
    // The second call fills the same object in place, so the reference taken earlier stays valid
    // and sees the new name.
    const auto& second = EnumNameTable<Late>::instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.valueOf(L"one"), Late::One);
    // One has a name by now, so this third call must not run the fill step; lateFills stays at 2.
    EnumNameTable<Late>::instance();
    EXPECT_EQ(lateFills, 2) << "filled while empty, then never again";
}

// Names that collide ignoring case, a name that is a prefix of another, two names for a value.
enum class Clash
{
    First = 1,
    Second = 2,
    Third = 3,
};

} // namespace

namespace {
// The order of the adds decides the results. "BC" meets the key "bc" that First already holds, so
// lookup keeps First while Third still gets "BC" as its name. Second is named "B" and then "a",
// and nameOf gives the later one.
void fillEnumNames(kelm::EnumNameTable<Clash>& table)
{
    table.setDefaultValue(Clash::Third);
    table.add(Clash::First, L"bc");
    table.add(Clash::Second, L"B");
    table.add(Clash::Third, L"BC");
    table.add(Clash::Second, L"a");
}
} // namespace

namespace {

TEST(EnumNameTable, NamesAreOneKeyIgnoringCaseAndValuesKeepTheLastName)
{
    const auto& table = EnumNameTable<Clash>::instance();
    EXPECT_EQ(table.valueOf(L"BC"), Clash::First) << "the first value added under a name stays";
    EXPECT_EQ(table.nameOf(Clash::Second), String(L"a")) << "the last name added for a value";
    EXPECT_EQ(table.nameOf(Clash::Third), String(L"BC"));
    EXPECT_EQ(table.valueOf(L"nothing"), Clash::Third) << "the default";
    EXPECT_FALSE(table.find(L"nothing").has_value());
    // Four adds leave three keys, since "BC" and "bc" are one. The key keeps the spelling that was
    // added first.
    std::vector<String> names;
    for (const auto& entry : table.byName())
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<String>{L"a", L"B", L"bc"})) << "a prefix sorts first";
    EXPECT_EQ(table.entries().front().first, String(L"bc")) << "in the order added";
}

// Rows ordered by value, the direction chosen by the comparator.
const std::vector<int> Values{30, 10, 20, 10};

// The object pointer is the one paired with the function when the policy is built, and it must
// point to a vector of int. a and b are row numbers used as indexes into it.
bool ascending(const void* object, const kelm::Model& /*source*/, std::int32_t /*column*/, std::uint32_t a,
               std::uint32_t b)
{
    const auto& values = *static_cast<const std::vector<int>*>(object);
    return values[a] < values[b];
}

// The strict comparison matters: rows 1 and 3 both hold 10, and neither may come before the other.
bool descending(const void* object, const kelm::Model& /*source*/, std::int32_t /*column*/, std::uint32_t a,
                std::uint32_t b)
{
    const auto& values = *static_cast<const std::vector<int>*>(object);
    return values[a] > values[b];
}

TEST(ModelSortPolicyGeneric, ModeChoosesTheComparator)
{
    const testsupport::WordList model;
    const ModelSortPolicyGeneric policy({ascending, &Values}, {descending, &Values});
    // With the values 30, 10, 20, 10 the ascending order is row 1 or 3, then 2, then 0. None and
    // the value 3, which names no mode, leave the rows as they were.
    struct Case
    {
        ModelSortMode mode;
        std::vector<int> want;
    } cases[] = {
        {ModelSortMode::Ascending, {1, 3, 2, 0}},
        {ModelSortMode::Descending, {0, 2, 1, 3}},
        {ModelSortMode::None, {0, 1, 2, 3}},
        {static_cast<ModelSortMode>(3), {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows{0, 1, 2, 3};
        // Sorting permutes the row numbers in place; the values behind them stay where they are.
        policy.sort(model, rows, 0, c.mode);
        // Rows 1 and 3 are equal and may come in either order.
        if (rows.size() == 4 && c.want[0] == 1 && rows[0] == 3)
            std::swap(rows[0], rows[1]);
        EXPECT_EQ(rows, c.want) << static_cast<int>(c.mode);
    }
}

TEST(ModelSortPolicyGenericFixed, EveryModeButNoneSortsTheSameWay)
{
    const testsupport::WordList model;
    // This comparator receives neither a column nor an object, so it reads Values directly. Rows
    // 0, 1, 2 hold 30, 10, 20, and the greater value goes first, giving 0, 2, 1.
    const ModelSortPolicyGenericFixed policy([](const kelm::Model&, std::uint32_t a, std::uint32_t b) {
        return Values[a] > Values[b];
    });
    std::vector<int> ascendingRows{0, 1, 2};
    std::vector<int> descendingRows{0, 1, 2};
    policy.sort(model, ascendingRows, 0, ModelSortMode::Ascending);
    // Mode and column both differ from the call before, and neither may change the result.
    policy.sort(model, descendingRows, 5, ModelSortMode::Descending);
    EXPECT_EQ(ascendingRows, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(descendingRows, ascendingRows);
    // Starts out of order, so a sort that ran in spite of None would show.
    std::vector<int> unsorted{2, 0, 1};
    policy.sort(model, unsorted, 0, ModelSortMode::None);
    EXPECT_EQ(unsorted, (std::vector<int>{2, 0, 1}));
}

TEST(ModelSortPolicies, ShortMapsCallNoComparator)
{
    const testsupport::WordList model;
    int calls = 0;
    const ModelSortPolicyGenericFixed fixed([&calls](const kelm::Model&, std::uint32_t, std::uint32_t) {
        ++calls;
        return false;
    });
    // The lambda captures nothing, so the counter travels in through the object pointer. Casting
    // const away is allowed because calls itself is not const.
    const auto counting = [](const void* object, const kelm::Model&, std::int32_t, std::uint32_t, std::uint32_t) {
        ++*static_cast<int*>(const_cast<void*>(object));
        return false;
    };
    const ModelSortPolicyGeneric generic({counting, &calls}, {counting, &calls});
    // With no row or a single one there is nothing to compare. The row number 4 is not used to
    // index anything, as the comparators ignore their rows.
    for (std::vector<int> rows : {std::vector<int>{}, std::vector<int>{4}}) {
        const std::vector<int> before = rows;
        fixed.sort(model, rows, 0, ModelSortMode::Ascending);
        generic.sort(model, rows, 0, ModelSortMode::Descending);
        EXPECT_EQ(rows, before);
    }
    EXPECT_EQ(calls, 0);
}

} // namespace
