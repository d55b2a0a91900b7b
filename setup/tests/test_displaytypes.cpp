#include "setup_displaytypes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

TEST(DisplayTypeTable, RowsInTheirFixedOrder)
{
    const std::vector<DisplayTypeEntry>& table = displayTypeTable();
    ASSERT_EQ(table.size(), 26u);
    const int ids[] = {1, 2, 3, 9, 4, 5, 6, 13, 22, 23, 24, 10, 11, 18, 19, 21, 20, 26, 27, 28, 12, 16, 15, 17, 8, 8};
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].id, ids[i]) << i;
    EXPECT_EQ(table[9].folder, kelm::String(L"qmb255GT"));
    EXPECT_EQ(table[14].folder, kelm::String(L"VRQ80_L"));
    EXPECT_EQ(table[25].model, kelm::String(L"QUORIN"));
    // Every folder is a distinct extension word, whatever its case.
    std::set<kelm::String> folders;
    for (const DisplayTypeEntry& entry : table)
        folders.insert(entry.folder.toLower());
    EXPECT_EQ(folders.size(), table.size());
}

TEST(DisplayTypeTable, LookUps)
{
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
        {"extension vrq80_l", findDisplayTypeByExtension(L"vrq80_l"), 19, L"VRQ80_L"},
        {"extension QMB255GT", findDisplayTypeByExtension(L"QMB255GT"), 23, L"QMB255GT"},
        {"extension qv0cf", findDisplayTypeByExtension(L"qv0cf"), 8, L"QUORIN"},
        {"extension ksm", findDisplayTypeByExtension(L"ksm"), 0, nullptr},
        {"empty extension", findDisplayTypeByExtension(L""), 0, nullptr},
        {"model quorin with blanks", findDisplayTypeByModel(L" quorin "), 8, L"QUORIN"},
        {"model cut at a NUL", findDisplayTypeByModel(kelm::String(L"px70\0junk", 9)), 2, L"PX70"},
        {"model with the inner blank", findDisplayTypeByModel(L"jqv px2"), 8, L"JQV PX2"},
        {"model of another length", findDisplayTypeByModel(L"PX7"), 0, nullptr},
        {"model by folder name", findDisplayTypeByModel(L"ktr68"), 0, nullptr},
    };
    for (const Case& c : cases) {
        if (!c.model) {
            EXPECT_EQ(c.found, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(c.found, nullptr) << c.what;
        EXPECT_EQ(c.found->id, c.id) << c.what;
        EXPECT_EQ(c.found->model, kelm::String(c.model)) << c.what;
    }
}

TEST(DisplayTypeTable, SetupFileNames)
{
    struct Extension
    {
        int id;
        const wchar_t* extension;
    } extensions[] = {
        {1, L"px76.ksm"}, {12, L"vqt9.vqt"}, {15, L"vzve9.vqt"}, {16, L"vqt7.vqt"}, {17, L"vzve6.vqt"},
        {7, L"ksm"},      {14, L"ksm"},      {8, L"jqvpx2.ksm"}, {19, L"VRQ80_L.ksm"},
    };
    for (const Extension& c : extensions)
        EXPECT_EQ(setupExtensionForDisplayType(c.id), kelm::String(c.extension)) << c.id;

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
        {L"x.VQT9.VQT", 12},
        {L"/setups/run.px76/x.ksm", 0},
        {L"C:\\setups\\x.vrq80_l.ksm", 19},
        {L"/setups/x.qmb255GT", 23},
        {L"x.px76.ksm.bak", 0},
        {L"", 0},
    };
    for (const Path& c : paths)
        EXPECT_EQ(displayTypeFromPath(c.path), c.id) << kelm::String(c.path).toUtf8();
    // Each display type's own setup name leads back to it.
    for (const DisplayTypeEntry& entry : displayTypeTable())
        EXPECT_EQ(displayTypeFromPath(L"setup." + setupExtensionForDisplayType(entry.id)), entry.id)
            << entry.model.toUtf8();
}

TEST(DisplayTypeTable, EveryRowIsFoundByItsIdModelAndFolder)
{
    struct Row
    {
        int id;
        const wchar_t* model;
        const wchar_t* folder;
    } rows[] = {
        {1, L"PX76", L"px76"},       {2, L"PX70", L"px70"},         {3, L"VRQ6", L"vrq6"},
        {9, L"PX87", L"px87"},       {4, L"PX86", L"px86"},         {5, L"PX80", L"px80"},
        {6, L"QMB3", L"qmb3"},       {13, L"QMB3E", L"qmb3e"},      {22, L"QMB255", L"qmb255"},
        {23, L"QMB255GT", L"qmb255GT"}, {24, L"QMB095", L"qmb095"}, {10, L"WN95", L"wn95"},
        {11, L"PX78", L"px78"},      {18, L"VRQ80", L"vrq80"},      {19, L"VRQ80_L", L"VRQ80_L"},
        {21, L"PX4-68", L"px4-68"},  {20, L"KTR-68", L"ktr68"},     {26, L"TQNK-68", L"tqnk68"},
        {27, L"JFT-L", L"jft-l"},    {28, L"JFT-P", L"jft-p"},      {12, L"VQT9", L"vqt9"},
        {16, L"VQT7", L"vqt7"},      {15, L"VZVE9", L"vzve9"},      {17, L"VZVE6", L"vzve6"},
        {8, L"JQV PX2", L"jqvpx2"},  {8, L"QUORIN", L"qv0cf"},
    };
    const std::vector<DisplayTypeEntry>& table = displayTypeTable();
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Row& row = rows[i];
        const std::string what = kelm::String(row.model).toUtf8();
        EXPECT_EQ(table[i].id, row.id) << what;
        EXPECT_EQ(table[i].model, kelm::String(row.model)) << what;
        EXPECT_EQ(table[i].folder, kelm::String(row.folder)) << what;

        // The model in another case, with white space around it and junk after a NUL.
        kelm::String model = L"\t" + kelm::String(row.model).toLower() + L" \n";
        model += kelm::String(L"\0junk", 5);
        EXPECT_EQ(findDisplayTypeByModel(model), &table[i]) << what;
        EXPECT_EQ(findDisplayTypeByExtension(kelm::String(row.folder).Upper()), &table[i]) << what;
        // By id the first row of the id; the second row of id 8 is never found that way.
        const DisplayTypeEntry* byId = findDisplayType(row.id);
        ASSERT_NE(byId, nullptr) << what;
        EXPECT_EQ(byId->model, kelm::String(row.id == 8 ? L"JQV PX2" : row.model)) << what;

        EXPECT_EQ(displayTypeFromPath(L"/setups/My.Setup." + setupExtensionForDisplayType(row.id)), row.id) << what;
        EXPECT_EQ(displayTypeFromPath(kelm::String(L"old.") + row.folder), row.id) << what;
    }
    EXPECT_EQ(&displayTypeTable(), &table) << "built once";
}

TEST(DisplayTypeTable, TypesWithoutARowUseThePlainExtensionAndAreNeverFound)
{
    for (int id : {0, 7, 14, 25, 29, -1, 0x10001}) {
        EXPECT_EQ(findDisplayType(id), nullptr) << id;
        EXPECT_EQ(setupExtensionForDisplayType(id), kelm::String(L"ksm")) << id;
    }
    // No text names them either.
    for (const wchar_t* text : {L"", L" ", L"px", L"px760", L"7", L"ksm", L"vqt", L"x.px76"}) {
        EXPECT_EQ(findDisplayTypeByExtension(text), nullptr) << kelm::String(text).toUtf8();
        EXPECT_EQ(findDisplayTypeByModel(text), nullptr) << kelm::String(text).toUtf8();
    }
}
