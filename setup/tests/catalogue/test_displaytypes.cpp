/*
 * Pins the table of display types and the functions that work from it: searches by id, model and
 * file extension, the extensions and patterns for setup files and screen packages, and the list of
 * types offered for choice. Searches return pointers to records of the one shared table, so tests
 * compare addresses as well as contents. Functions ending in In take the table as an argument,
 * which lets small or reduced tables reach cases the real one lacks. The offered list is worked
 * out once and then kept, so the mode of its first caller counts.
 */
#include "catalogue/setup_displaytypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Order is part of the contract here, since a search by id returns the first row that fits.
TEST(DisplayTypeTable, RowsInTheirFixedOrder)
{
    const std::vector<DisplayTypeEntry>& table = displayTypeTable();
    ASSERT_EQ(table.size(), 26u);
    // Id 8 fills the last two rows, so 26 rows hold 25 different ids. The sequence isn't numeric:
    // 9 stands between 3 and 4.
    const int ids[] = {1, 2, 3, 9, 4, 5, 6, 13, 22, 23, 24, 10, 11, 18, 19, 21, 20, 26, 27, 28, 12, 16, 15, 17, 8, 8};
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].id, ids[i]) << i;
    EXPECT_EQ(table[9].folder, kelm::String(L"qmb255GT"));
    EXPECT_EQ(table[14].folder, kelm::String(L"VRQ80_L"));
    EXPECT_EQ(table[25].model, kelm::String(L"QUORIN"));
    // Every folder is a distinct extension word, whatever its case.
    std::set<kelm::String> folders;
    // Extensions are matched without regard to case, so two folders differing only in case would
    // be ambiguous. Lower-casing makes such a pair collapse in the set, which then ends up smaller
    // than the table.
    for (const DisplayTypeEntry& entry : table)
        folders.insert(entry.folder.toLower());
    EXPECT_EQ(folders.size(), table.size());
}

TEST(DisplayTypeTable, LookUps)
{
    // The searches run while this array is being built, and the loop only judges their results. A
    // null model means that nothing must be found, and the id is then not looked at.
    struct Case
    {
        const char* what;
        const DisplayTypeEntry* found;
        int id;
        const wchar_t* model;
    } cases[] = {
        {"id 1", findDisplayType(1), 1, L"PX76"},
        {"id 8 takes the first of its two rows", findDisplayType(8), 8, L"JQV PX2"},
        {"id 7 has no row", findDisplayType(7), 0, nullptr},
        {"extension PX76, lower-cased first", findDisplayTypeByExtension(L"PX76"), 1, L"PX76"},
        {"extension in mixed case", findDisplayTypeByExtension(L"Px76"), 1, L"PX76"},
        {"id the table lacks", findDisplayType(30), 0, nullptr},
        {"extension vrq80_l", findDisplayTypeByExtension(L"vrq80_l"), 19, L"VRQ80_L"},
        {"extension QMB255GT", findDisplayTypeByExtension(L"QMB255GT"), 23, L"QMB255GT"},
        {"extension qv0cf", findDisplayTypeByExtension(L"qv0cf"), 8, L"QUORIN"},
        {"extension ksm", findDisplayTypeByExtension(L"ksm"), 0, nullptr},
        {"a code no type has", findDisplayTypeByExtension(L"PX99"), 0, nullptr},
        {"a negative id", findDisplayType(-1), 0, nullptr},
        {"empty extension", findDisplayTypeByExtension(L""), 0, nullptr},
        {"model quorin with blanks", findDisplayTypeByModel(L" quorin "), 8, L"QUORIN"},
        {"model cut at a NUL", findDisplayTypeByModel(kelm::String(L"px70\0junk", 9)), 2, L"PX70"},
        {"model with the inner blank", findDisplayTypeByModel(L"jqv px2"), 8, L"JQV PX2"},
        {"model of another length", findDisplayTypeByModel(L"PX7"), 0, nullptr},
        {"model by folder name", findDisplayTypeByModel(L"ktr68"), 0, nullptr},
    };
    for (const Case& c : cases) {
        if (!c.model) {
            // The continue matters: without it, the checks below would dereference the null result
            // that is expected here.
            EXPECT_EQ(c.found, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(c.found, nullptr) << c.what;
        EXPECT_EQ(c.found->id, c.id) << c.what;
        EXPECT_EQ(c.found->model, kelm::String(c.model)) << c.what;
    }
    // A code in any case finds the very record of its lower-case form, not a copy of it.
    for (const wchar_t* code : {L"PX76", L"pX76"})
        EXPECT_EQ(findDisplayTypeByExtension(code), findDisplayTypeByExtension(L"px76")) << kelm::String(code).toUtf8();
}

TEST(DisplayTypeTable, SetupFileNames)
{
    // Extensions are the folder word, with its case kept, plus "vqt" for types 12, 15, 16 and 17
    // or "ksm" for the others shown. Types 7 and 14 have no row and get the bare "ksm".
    struct Extension
    {
        int id;
        const wchar_t* extension;
    } extensions[] = {
        {1, L"px76.ksm"}, {12, L"vqt9.vqt"}, {15, L"vzve9.vqt"}, {16, L"vqt7.vqt"}, {17, L"vzve6.vqt"},
        {7, L"ksm"},      {14, L"ksm"},      {8, L"jqvpx2.ksm"}, {19, L"VRQ80_L.ksm"},
    };
    for (const Extension& c : extensions)
        EXPECT_EQ(setupExtension(c.id), kelm::String(c.extension)) << c.id;

    // A final ".ksm" or ".vqt" is taken off, and the extension of what remains is looked up:
    // "x.px76.ksm" becomes "x.px76", whose word px76 gives 1. Dots in directory names don't count,
    // so "/setups/run.px76/x.ksm" gives 0, and so does a name with no word.
    struct Path
    {
        const wchar_t* path;
        int id;
    } paths[] = {
        {L"x.px76.ksm", 1},
        {L"x.px70", 2},
        {L"x.txt", 0},
        {L"x.ksm", 0},
        {L"x.vqt9.vqt", 12},
        {L"track.px87.ksm", 9},
        {L"old.px87", 9},
        {L"plain.ksm", 0},
        {L"x.VQT9", 12},
        // Only the lower-case suffixes are set aside: these are judged by "VQT" and "KSM".
        {L"x.VQT9.VQT", 0},
        {L"x.px76.KSM", 0},
        {L"x.px76.Ksm", 0},
        {L"a.KSM", 0},
        {L"nodot", 0},
        // A bare display word is no extension.
        {L"px87", 0},
        {L"/setups/vqt9", 0},
        {L"/setups/run.px76/nodot", 0},
        {L"trailing.", 0},
        {L"/setups/run.px76/x.ksm", 0},
        {L"C:\\setups\\x.vrq80_l.ksm", 19},
        {L"/setups/x.qmb255GT", 23},
        {L"x.px76.ksm.bak", 0},
        {L"", 0},
    };
    for (const Path& c : paths)
        EXPECT_EQ(displayTypeOfFileName(c.path), c.id) << kelm::String(c.path).toUtf8();
    // Each display type's own setup name leads back to it.
    for (const DisplayTypeEntry& entry : displayTypeTable())
        EXPECT_EQ(displayTypeOfFileName(L"setup." + setupExtension(entry.id)), entry.id)
            << entry.model.toUtf8();
}

TEST(DisplayTypeTable, EveryRowIsFoundByItsIdModelAndFolder)
{
    // "id|model|folder", in the table's order.
    const std::vector<std::string> expected = {
        "1|PX76|px76",         "2|PX70|px70",     "3|VRQ6|vrq6",     "9|PX87|px87",       "4|PX86|px86",
        "5|PX80|px80",         "6|QMB3|qmb3",     "13|QMB3E|qmb3e",  "22|QMB255|qmb255",  "23|QMB255GT|qmb255GT",
        "24|QMB095|qmb095",    "10|WN95|wn95",    "11|PX78|px78",    "18|VRQ80|vrq80",    "19|VRQ80_L|VRQ80_L",
        "21|PX4-68|px4-68",    "20|KTR-68|ktr68", "26|TQNK-68|tqnk68", "27|JFT-L|jft-l",  "28|JFT-P|jft-p",
        "12|VQT9|vqt9",        "16|VQT7|vqt7",    "15|VZVE9|vzve9",  "17|VZVE6|vzve6",    "8|JQV PX2|jqvpx2",
        "8|QUORIN|qv0cf",
    };
    const std::vector<DisplayTypeEntry>& table = displayTypeTable();
    // Rows are flattened to text so that a mismatch prints both lists readably and in order.
    std::vector<std::string> rows;
    for (const DisplayTypeEntry& entry : table)
        rows.push_back(std::to_string(entry.id) + "|" + entry.model.toUtf8() + "|" + entry.folder.toUtf8());
    ASSERT_EQ(rows, expected);

    for (const DisplayTypeEntry& entry : table) {
        const std::string what = entry.model.toUtf8();
        // The model in another case, with white space around it and junk after a NUL.
        kelm::String model = L"\t" + entry.model.toLower() + L" \n";
        // The explicit length of 5 keeps the leading NUL, which a plain literal would end at.
        // White space sits right before the NUL, so a match needs the text cut there and trimmed
        // as well.
        model += kelm::String(L"\0junk", 5);
        // Comparing addresses tells the two rows of id 8 apart; comparing ids would not.
        EXPECT_EQ(findDisplayTypeByModel(model), &entry) << what;
        EXPECT_EQ(findDisplayTypeByExtension(entry.folder.Upper()), &entry) << what;
        // By id the first row of the id: the second row of id 8 is never found that way.
        const DisplayTypeEntry* byId = findDisplayType(entry.id);
        ASSERT_NE(byId, nullptr) << what;
        EXPECT_EQ(byId->model, entry.id == 8 ? kelm::String(L"JQV PX2") : entry.model) << what;

        // The name holds a further dot, in "My.Setup.", to show that only the last word before the
        // suffix is judged.
        EXPECT_EQ(displayTypeOfFileName(L"/setups/My.Setup." + setupExtension(entry.id)), entry.id)
            << what;
        EXPECT_EQ(displayTypeOfFileName(L"old." + entry.folder), entry.id) << what;
    }
    EXPECT_EQ(&displayTypeTable(), &table) << "built once";
}

TEST(DisplayTypeTable, TypesWithoutARowUseThePlainExtensionAndAreNeverFound)
{
    // 0x10001 has 1 in its lower 16 bits, so a search that narrowed the id would wrongly find type
    // 1.
    for (int id : {0, 7, 14, 25, 29, -1, 0x10001}) {
        EXPECT_EQ(findDisplayType(id), nullptr) << id;
        EXPECT_EQ(setupExtension(id), kelm::String(L"ksm")) << id;
    }
    // No text names them either.
    for (const wchar_t* text : {L"", L" ", L"px", L"px760", L"7", L"ksm", L"vqt", L"x.px76"}) {
        // Words must match in full: a shorter "px", a longer "px760", an id written as text or a
        // whole file name finds nothing.
        EXPECT_EQ(findDisplayTypeByExtension(text), nullptr) << kelm::String(text).toUtf8();
        EXPECT_EQ(findDisplayTypeByModel(text), nullptr) << kelm::String(text).toUtf8();
    }
}

namespace {

// A small table with a type whose word is the plain extension and types without a word.
const std::vector<DisplayTypeEntry>& oddWordTable()
{
    // The table is static because the function returns a reference to it, and the tests search it
    // through that reference.
    static const std::vector<DisplayTypeEntry> table = {
        {5, L"PX80", L"ksm"},
        {12, L"VQT9", L""},
        {2, L"PX70", L""},
        {9, L"PX87", L"px87"},
    };
    return table;
}

// Gives the real table without the rows of the listed ids, the rest in their old order. It works
// on a copy, so the shared table stays as it is for other tests; an id without a row is simply
// ignored.
std::vector<DisplayTypeEntry> tableWithout(std::initializer_list<int> ids)
{
    std::vector<DisplayTypeEntry> table = displayTypeTable();
    // Capturing the initializer_list copies a view, not the numbers; their array lasts for the
    // whole call, which is all the lambda needs.
    std::erase_if(table, [ids](const DisplayTypeEntry& entry) {
        return std::find(ids.begin(), ids.end(), entry.id) != ids.end();
    });
    return table;
}

} // namespace

TEST(DisplayTypeTable, FileNamesOverTypesWithOddWords)
{
    const std::vector<DisplayTypeEntry>& table = oddWordTable();
    // A word equal to the plain extension isn't doubled, so id 5 gives "ksm" and not "ksm.ksm",
    // yet its screen package is "ksm.ksmp". An empty word leaves no stray dot: id 12 gives "vqt".
    // Id 1 has no row in this table and gets the plain forms.
    struct Extension
    {
        int id;
        const wchar_t* setup;
        const wchar_t* screenPackage;
    } extensions[] = {
        {5, L"ksm", L"ksm.ksmp"},
        {12, L"vqt", L"ksmp"},
        {2, L"ksm", L"ksmp"},
        {9, L"px87.ksm", L"px87.ksmp"},
        {1, L"ksm", L"ksmp"},
    };
    for (const Extension& c : extensions) {
        EXPECT_EQ(setupExtensionIn(table, c.id), kelm::String(c.setup)) << c.id;
        EXPECT_EQ(screenPackageExtensionForIn(table, c.id), kelm::String(c.screenPackage)) << c.id;
    }

    // "a.px87.KSM" gives 5 because the upper-case suffix stays on and is itself the word, matched
    // without regard to case. "a.px87.vqt" gives 9, so the suffix need not be the one the type
    // uses. In "a..ksm" the word before the suffix is empty, and the search falls back to ksm.
    struct Path
    {
        const wchar_t* path;
        int id;
    } paths[] = {
        // No word before ".ksm": the name's own extension is the word.
        {L"plain.ksm", 5},
        {L"a.KSM", 5},
        {L"a.px87.KSM", 5},
        {L"a.px87.ksm", 9},
        {L"a.px87.vqt", 9},
        {L"a.vqt", 0},
        // Types without a word are never found by an empty one.
        {L"nodot", 0},
        {L"ksm", 0},
        {L"trailing.", 0},
        {L"a..ksm", 5},
    };
    for (const Path& c : paths)
        EXPECT_EQ(displayTypeOfFileNameIn(table, c.path), c.id) << kelm::String(c.path).toUtf8();
}

TEST(DisplayTypeTable, FixedExtensionsPatternsAndOpenFilters)
{
    // A pattern is "*." followed by the matching extension, also for ids without a row. The filter
    // that includes binaries is the plain open filter with two patterns added, so a change to the
    // first has to be made in both.
    const std::pair<kelm::String, const wchar_t*> cases[] = {
        {screenPackageExtension(), L"ksmp"},
        {singleScreenExtension(), L"ksmscreen"},
        {dbcPattern(), L"*.dbc"},
        {loggerSetupExtension(), L"stu"},
        {rawSetupExtension(), L"rawsetup"},
        {setupPattern(9), L"*.px87.ksm"},
        {setupPattern(16), L"*.vqt7.vqt"},
        {setupPattern(7), L"*.ksm"},
        {screenPackageExtensionFor(19), L"VRQ80_L.ksmp"},
        {screenPackageExtensionFor(12), L"vqt9.ksmp"},
        {screenPackageExtensionFor(7), L"ksmp"},
        {screenPackagePattern(1), L"*.px76.ksmp"},
        {screenPackagePattern(0), L"*.ksmp"},
        {setupOpenFilter(),
         L"*.ksm;*.px87;*.px86;*.px80;*.px76;*.px70;*.vrq6;*.pxr;*.qmb3;*.jqvpx2;*.vqt;*.vqt9;*.vqt7;*.vzve9;*.ksmp"},
        {setupOrBinaryOpenFilter(),
         L"*.ksm;*.px87;*.px86;*.px80;*.px76;*.px70;*.vrq6;*.pxr;*.qmb3;*.jqvpx2;*.vqt;*.vqt9;*.vqt7;*.vzve9;*.ksmp"
         L";*.bin;*.rawsetup"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, kelm::String(expected)) << expected;
}

TEST(DisplayTypeTable, OfferedDisplayTypes)
{
    // This order is the list's own, not the table's: 4 comes before 3. Some types with a row, such
    // as 1 and 8, are never offered.
    const std::vector<int> base = {4, 3, 9, 18, 19, 21, 20, 26, 27, 28};
    // Copies base before extending it, so the cases don't affect one another.
    auto baseThen = [&base](std::initializer_list<int> more) {
        std::vector<int> list = base;
        list.insert(list.end(), more);
        return list;
    };
    struct Case
    {
        const char* what;
        // Types missing from the table drop out and the others keep their order, as the case
        // without 3, 27 and 16 shows. With helpGeneration set, nothing after the base types is
        // offered.
        std::vector<DisplayTypeEntry> table;
        bool helpGeneration;
        std::vector<int> offered;
    } cases[] = {
        {"whole table", displayTypeTable(), false, baseThen({12, 16, 15, 17, 13, 22, 23, 24})},
        {"whole table for help generation", displayTypeTable(), true, base},
        {"without 13 and 22 to 24", tableWithout({13, 22, 23, 24}), false, baseThen({12, 16, 15, 17})},
        {"without 13 and 22 to 24 for help generation", tableWithout({13, 22, 23, 24}), true, base},
        {"without 3, 27 and 16", tableWithout({3, 27, 16}), false,
         {4, 9, 18, 19, 21, 20, 26, 28, 12, 15, 17, 13, 22, 23, 24}},
        {"without 3 and 12 for help generation", tableWithout({3, 12}), true, {4, 9, 18, 19, 21, 20, 26, 27, 28}},
        {"empty table", {}, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offeredDisplayTypesIn(c.table, c.helpGeneration), c.offered) << c.what;
}

// Races several threads into the first call, to show that they all end up with one and the same
// list.
TEST(DisplayTypeTable, OfferedDisplayTypesAreWorkedOutOnceForTheFirstCallsMode)
{
    constexpr int Threads = 8;
    // Holds the threads back until all eight have arrived, so that their calls overlap as far as
    // possible.
    std::latch start(Threads);
    // Sized up front so that each thread writes its own slot; no lock is needed and nothing is
    // reallocated.
    std::vector<const std::vector<int>*> lists(Threads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&start, &lists, i] {
            start.arrive_and_wait();
            lists[i] = &offeredDisplayTypes(false);
        });
    // Joining before the slots are read ends the threads and makes their writes visible here.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<int>* list : lists)
        EXPECT_EQ(list, lists[0]);
    // Depends on these threads making the first call in the process: had an earlier one passed
    // true, the kept list would be the shorter one for help generation.
    EXPECT_EQ(*lists[0], offeredDisplayTypesIn(displayTypeTable(), false));
    // A later call in another mode gets the list of the first.
    EXPECT_EQ(&offeredDisplayTypes(true), lists[0]);
}
