#include "setup_displaytypes.h"

#include <gtest/gtest.h>

#include <set>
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
