// Editor support routines: the text-entry key rules in order, finding rows by text and role,
// number texts of every integer width, moving a selection at both ends, clearing a list model,
// sort-mode names, virtual cells and their translated error, column dispatch and string maps.
#include "channels/setup_editorsupport.h"
#include "channels/setup_functiontablemodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelsort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kelm::ModelIndex;
using kelm::NumberValue;
using kelm::String;

namespace {

class EditorSupportNameTraits : public kelm::ModelTraits<String>
{
public:
    EditorSupportNameTraits()
    {
        addColumn(L"Name").displayText = [](const String& name) { return name; };
    }
};

using EditorSupportNameModel = kelm::DequeModel<String, EditorSupportNameTraits>;

constexpr int Shift = EditKeyInfo::Shift;
constexpr int Control = EditKeyInfo::Control;
constexpr int Alt = EditKeyInfo::Alt;

} // namespace

TEST(EditorSupportKeys, TextEntryKeysFollowTheRulesInOrder)
{
    struct Case
    {
        const char* name;
        EditKeyInfo key;
        std::optional<wchar_t> translated;
        bool expected;
    };
    const Case cases[] = {
        {"Home alone", {0x24, 0}, std::nullopt, true},
        {"Delete alone", {0x2E, 0}, std::nullopt, true},
        {"Shift+Home selects", {0x24, Shift}, std::nullopt, false},
        {"Control+Home", {0x24, Control}, std::nullopt, false},
        {"Shift+A", {'A', Shift}, L'A', true},
        {"plain digit", {'1', 0}, L'1', true},
        {"Control+V", {'V', Control}, L'\x16', false},
        {"Control+V even with a printable translation", {'V', Control}, L'v', false},
        {"Alt+A", {'A', Alt}, L'a', false},
        {"Alt+Home", {0x24, Alt}, std::nullopt, false},
        {"Tab", {0x09, 0}, L'\t', false},
        {"Return", {0x0D, 0}, L'\r', false},
        {"Left arrow", {0x25, 0}, std::nullopt, false},
        {"Down arrow", {0x28, 0}, std::nullopt, false},
        {"dead key", {0xDE, 0}, std::nullopt, false},
        {"Escape gives a control character", {0x1B, 0}, L'\x1b', false},
        // Rule 2: the four editing keys count only without any modifier.
        {"End alone", {0x23, 0}, std::nullopt, true},
        {"Insert alone", {0x2D, 0}, std::nullopt, true},
        {"Shift+Delete", {0x2E, Shift}, std::nullopt, false},
        {"Control+End", {0x23, Control}, std::nullopt, false},
        {"Page Up is no editing key", {0x21, 0}, std::nullopt, false},
        {"Help key beside Delete", {0x2F, 0}, std::nullopt, false},
        // Rule 1 comes first: AltGr (Control+Alt) typing a character is still Alt.
        {"AltGr+Q typing @", {'Q', Control | Alt}, L'@', false},
        {"Alt+Insert", {0x2D, Alt}, std::nullopt, false},
        // Rule 3 comes before the translation: these never type, whatever they produce.
        {"Shift+Tab", {0x09, Shift}, L'\t', false},
        {"Shift+Return", {0x0D, Shift}, L'\r', false},
        {"Up arrow that translates", {0x26, 0}, L'8', false},
        {"Right arrow", {0x27, 0}, std::nullopt, false},
        // Rule 4 before the translation.
        {"Control+A", {'A', Control}, L'a', false},
        // Rule 5: with Shift, Home falls through to the translation (a keypad 7).
        {"Shift+Home typing 7", {0x24, Shift}, L'7', true},
        {"key after the arrows typing x", {0x29, 0}, L'x', true},
        {"space", {0x20, 0}, L' ', true},
        {"Shift+3 typing #", {'3', Shift}, L'#', true},
        {"delete character", {0xBA, 0}, L'\x7f', false},
        {"no character", {0xBA, 0}, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTextEntryKey(c.key, c.translated), c.expected) << c.name;
}

TEST(EditorSupportKeys, LettersBeyondAsciiAreTyped)
{
    // A German or French layout types these directly; losing them to a shortcut would be a
    // fault whatever the process locale is.
    for (const wchar_t letter : {L'\u00e9', L'\u00df', L'\u20ac', L'\u0416'})
        EXPECT_TRUE(isTextEntryKey(EditKeyInfo{0xBA, 0}, letter)) << static_cast<int>(letter);
    // The C1 controls stay unprintable.
    EXPECT_FALSE(isTextEntryKey(EditKeyInfo{0xBA, 0}, L'\u0085'));
}

TEST(EditorSupportFind, FindsTheFirstRowByTextExactlyOrIgnoringCase)
{
    EditorSupportNameModel model;
    model.rows() = {String(L"Fuel"), String(L"Oil"), String(L"oil"), String(L"Water")};

    ModelIndex found;
    ASSERT_TRUE(modelFindRowByText(model, String(L"OIL"), kelm::ValueRole::DisplayText, false, &found));
    EXPECT_EQ(found.row(), 1);
    EXPECT_EQ(found.column(), 0);

    ASSERT_TRUE(modelFindRowByText(model, String(L"oil"), kelm::ValueRole::DisplayText, true, &found));
    EXPECT_EQ(found.row(), 2);

    model.rows() = {String(L"Fuel"), String(L"Oil")};
    EXPECT_TRUE(modelFindRowByText(model, String(L"oil"), kelm::ValueRole::DisplayText, false));
    EXPECT_FALSE(modelFindRowByText(model, String(L"oil"), kelm::ValueRole::DisplayText, true, &found));
    // A prefix is no match.
    EXPECT_FALSE(modelFindRowByText(model, String(L"Oi"), kelm::ValueRole::DisplayText, false));
    EXPECT_FALSE(modelFindRowByText(EditorSupportNameModel(), String(), kelm::ValueRole::DisplayText, true));
}

TEST(EditorSupportNumbers, FunctionTableCellTextsByKindAndColumn)
{
    const FunctionTable::Entry entry{NumberValue::fromDouble(0.5), NumberValue::fromInt64(3, NumberValue::Int32)};
    EXPECT_EQ(variantNumberText(entry, 0), String(L"0.5"));
    EXPECT_EQ(variantNumberText(entry, 1), String(L"3"));
    EXPECT_EQ(variantNumberText(entry, 2), String());
    EXPECT_EQ(variantNumberText(entry, -1), String());

    // Plain notation however large a real is; integers keep every digit and their sign.
    const FunctionTable::Entry wide{NumberValue::fromDouble(1e20),
                                    NumberValue::fromInt64(std::numeric_limits<std::int64_t>::min())};
    EXPECT_EQ(variantNumberText(wide, 0), String(L"100000000000000000000"));
    EXPECT_EQ(variantNumberText(wide, 1), String(L"-9223372036854775808"));
}

TEST(EditorSupportSortNames, SortModesReadAndWriteByName)
{
    const auto& table = kelm::EnumNameTable<kelm::ModelSortMode>::instance();
    EXPECT_EQ(table.valueOf(String(L"descending")), kelm::ModelSortMode::Descending);
    kelm::ModelSortMode mode = kelm::ModelSortMode::Ascending;
    EXPECT_FALSE(table.valueOf(String(L"sideways"), mode));
    EXPECT_EQ(mode, kelm::ModelSortMode::None);
    EXPECT_EQ(table.nameOf(kelm::ModelSortMode::Ascending), String(L"Ascending"));
    EXPECT_EQ(table.nameOf(static_cast<kelm::ModelSortMode>(7)), String());
}

TEST(EditorSupportMove, MovesTheSelectionBlockOrNothing)
{
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        int direction;
        bool moved;
        std::vector<int> order;   // the rows' original numbers afterwards
    };
    const Case cases[] = {
        {"up with row 0 selected", {0}, -1, false, {0, 1, 2, 3}},
        {"up with row 0 among others", {2, 0}, -1, false, {0, 1, 2, 3}},
        {"up block", {2, 1}, -1, true, {1, 2, 0, 3}},
        {"up with gaps and duplicates", {3, 1, 3}, -1, true, {1, 0, 3, 2}},
        {"down with the last row", {1, 3}, 1, false, {0, 1, 2, 3}},
        {"down block", {0, 1}, 1, true, {2, 0, 1, 3}},
        {"nothing selected", {}, 1, false, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows = {0, 1, 2, 3};
        const bool moved = moveSelectedRows(c.selected, static_cast<int>(rows.size()), c.direction,
                                            [&rows](int a, int b) { std::swap(rows.at(a), rows.at(b)); });
        EXPECT_EQ(moved, c.moved) << c.name;
        EXPECT_EQ(rows, c.order) << c.name;
    }
}

TEST(EditorSupportClear, AnnouncesAllFormerRowsOnceAfterTheyAreGone)
{
    EditorSupportNameModel model;
    std::vector<std::pair<int, int>> removed;
    std::vector<std::size_t> sizesSeen;
    model.rowsRemoved.connect([&](const ModelIndex& parent, int first, int last) {
        EXPECT_TRUE(parent.isInvalid());
        removed.emplace_back(first, last);
        sizesSeen.push_back(model.rows().size());
    });

    clearModelRows(model, model.rows());
    EXPECT_TRUE(removed.empty());

    model.rows() = {String(L"a"), String(L"b"), String(L"c")};
    clearModelRows(model, model.rows());
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(sizesSeen, std::vector<std::size_t>{0});

    EXPECT_EQ(lastRowOfCount(std::uint64_t{1} << 31), std::numeric_limits<int>::max());
    // A count near 2^64 would turn into row -1 by a round-trip check: refused by range.
    for (const std::uint64_t count : {(std::uint64_t{1} << 31) + 1, std::numeric_limits<std::uint64_t>::max()}) {
        try {
            lastRowOfCount(count);
            ADD_FAILURE() << count;
        } catch (const kelm::narrow_cast_error& error) {
            EXPECT_STREQ(error.what(), "int __cdecl kelm::narrow_cast<int,unsigned __int64>(unsigned __int64) failed");
        }
    }
}

TEST(EditorSupportVirtual, VirtualCellsAndTheirError)
{
    EXPECT_TRUE(isVirtualCell(ModelIndex(0, VirtualCellBit | 1)));
    EXPECT_FALSE(isVirtualCell(ModelIndex(5, 1)));
    try {
        throwVirtualItemNotSupported();
        ADD_FAILURE();
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), String(L"Virtual item not supported"));
    }
}

TEST(EditorSupportDispatch, ColumnValueAndSetDispatch)
{
    struct Row
    {
        int value = 0;
    };
    std::vector<kelm::FieldTraitsColumn<Row>> columns(3);
    columns[0].values[kelm::ValueRole::Value] = [](const Row& row) { return kelm::Variant(std::int32_t{row.value}); };
    // Column 1: a general setter that takes only positive values, and a role setter behind it.
    columns[1].setter = [](Row& row, const ModelIndex&, int, const kelm::Variant& value) {
        if (value.toInt32() <= 0)
            return false;
        row.value = value.toInt32();
        return true;
    };
    columns[1].setters[kelm::ValueRole::Value] = [](Row& row, const kelm::Variant&) {
        row.value = -1;
        return true;
    };

    const Row held{42};
    const int role = kelm::ValueRole::Value;
    EXPECT_EQ(columnValue(columns, &held, ModelIndex(0, 0), role).toInt32(), 42);
    EXPECT_EQ(columnValue<Row>(columns, nullptr, ModelIndex(0, 0), role).toInt32(), 0);
    EXPECT_EQ(columnValue(columns, &held, ModelIndex(0, 2), role).kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(columnValue(columns, &held, ModelIndex(0, 3), role).kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(columnValue(columns, &held, ModelIndex(0, VirtualCellBit), role).kind(), kelm::VariantKind::Empty);

    Row row;
    EXPECT_TRUE(columnSetValue(columns, row, ModelIndex(0, 1), role, kelm::Variant(std::int32_t{7})));
    EXPECT_EQ(row.value, 7);
    EXPECT_TRUE(columnSetValue(columns, row, ModelIndex(0, 1), role, kelm::Variant(std::int32_t{-5})));
    EXPECT_EQ(row.value, -1);
    EXPECT_FALSE(columnSetValue(columns, row, ModelIndex(0, 1), kelm::ValueRole::DisplayText,
                                kelm::Variant(std::int32_t{-5})));
    EXPECT_FALSE(columnSetValue(columns, row, ModelIndex(0, 2), role, kelm::Variant(std::int32_t{9})));
    EXPECT_FALSE(columnSetValue(columns, row, ModelIndex(0, 3), role, kelm::Variant(std::int32_t{9})));
    EXPECT_FALSE(columnSetValue(columns, row, ModelIndex(0, VirtualCellBit | 1), role, kelm::Variant(std::int32_t{9})));
    EXPECT_EQ(row.value, -1);
}

TEST(EditorSupportStringMap, FirstPairWhoseShownTextMatchesExactly)
{
    const std::vector<std::pair<String, String>> pairs = {
        {String(L"kph"), String(L"Kilometres per hour")},
        {String(L"mph"), String(L"Miles per hour")},
        {String(L"kmh"), String(L"Kilometres per hour")},
    };
    EXPECT_EQ(stringMapText(pairs, String(L"Kilometres per hour")), String(L"kph"));
    EXPECT_EQ(stringMapText(pairs, String(L"Miles per hour")), String(L"mph"));
    EXPECT_EQ(stringMapText(pairs, String(L"miles per hour")), String());
    EXPECT_EQ(stringMapText({}, String(L"x")), String());
}

namespace {

// Replaces texts while a test runs; the hook is process-wide.
class SupportRowsTextHookGuard
{
public:
    SupportRowsTextHookGuard()
    {
        kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String {
            return String(L"[") + text + String(L"]");
        });
    }
    ~SupportRowsTextHookGuard() { kelm::textHookInstance().remove(); }
    SupportRowsTextHookGuard(const SupportRowsTextHookGuard&) = delete;
    SupportRowsTextHookGuard& operator=(const SupportRowsTextHookGuard&) = delete;
};

FunctionTable::Entry supportRowsEntry(NumberValue input, NumberValue output)
{
    return FunctionTable::Entry{input, output};
}

} // namespace

class SupportRowsFindTest : public testing::Test
{
protected:
    SupportRowsFindTest()
    {
        // Row 0 holds 3 only as its output: lookups read column 0.
        model.rows() = {supportRowsEntry(NumberValue::fromDouble(0.5), NumberValue::fromInt64(3, NumberValue::Int32)),
                        supportRowsEntry(NumberValue::fromInt64(3, NumberValue::Int32), NumberValue::fromDouble(0.5)),
                        supportRowsEntry(NumberValue::fromInt64(3, NumberValue::Int32), NumberValue::fromDouble(7))};
        model.notifyReset();
    }

    FunctionTableEntryModel model;
};

TEST_F(SupportRowsFindTest, FunctionTableRowsAreFoundByTheirInputText)
{
    struct Case
    {
        const char* text;
        int role;
        bool exact;
        int row;   // -1: not found
    };
    const Case cases[] = {
        {"3", kelm::ValueRole::DisplayText, true, 1},
        {"3", kelm::ValueRole::EditText, false, 1},
        {"0.5", kelm::ValueRole::EditText, true, 0},
        {"7", kelm::ValueRole::DisplayText, true, -1},
        {"0.50", kelm::ValueRole::DisplayText, false, -1},
        // Other roles give every cell the empty text.
        {"3", kelm::ValueRole::IdText, false, -1},
        {"", kelm::ValueRole::IdText, true, 0},
    };
    for (const Case& c : cases) {
        ModelIndex found(9, 9);
        const bool hit = modelFindRowByText(model, String::fromUtf8(c.text), c.role, c.exact, &found);
        EXPECT_EQ(hit, c.row >= 0) << c.text << " role " << c.role;
        if (hit) {
            EXPECT_EQ(found.row(), c.row) << c.text << " role " << c.role;
            EXPECT_EQ(found.column(), 0) << c.text << " role " << c.role;
        }
    }
}

TEST(SupportRowsNumbers, EveryIntegerWidthInDecimalAndRealsInShortestPlainForm)
{
    struct Case
    {
        NumberValue value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {NumberValue(std::numeric_limits<std::uint64_t>::max(), NumberValue::UInt64), L"18446744073709551615"},
        {NumberValue(255, NumberValue::UInt8), L"255"},
        {NumberValue::fromInt64(-1, NumberValue::Int8), L"-1"},
        {NumberValue::fromInt64(-32768, NumberValue::Int16), L"-32768"},
        {NumberValue::fromInt64(0, NumberValue::Int32), L"0"},
        {NumberValue::fromDouble(0.1), L"0.1"},
        {NumberValue::fromDouble(100.0), L"100"},
        {NumberValue::fromDouble(-2.5), L"-2.5"},
        {NumberValue::fromDouble(123456.789), L"123456.789"},
    };
    for (const Case& c : cases) {
        const FunctionTable::Entry entry{c.value, c.value};
        EXPECT_EQ(variantNumberText(entry, 0), String(c.text)) << String(c.text).toUtf8();
        EXPECT_EQ(variantNumberText(entry, 1), String(c.text)) << String(c.text).toUtf8();
    }
}

TEST(SupportRowsMove, BothEndsAndSmallModels)
{
    struct Case
    {
        const char* name;
        int rowCount;
        std::vector<int> selected;
        int direction;
        bool moved;
        std::vector<int> order;   // the rows' original numbers afterwards
    };
    const Case cases[] = {
        {"down with gaps and duplicates", 4, {2, 0, 0}, 1, true, {1, 0, 3, 2}},
        {"down with the last row among others", 4, {0, 3}, 1, false, {0, 1, 2, 3}},
        {"up to the top", 4, {1}, -1, true, {1, 0, 2, 3}},
        {"down to the bottom", 4, {2}, 1, true, {0, 1, 3, 2}},
        {"everything up", 4, {0, 1, 2, 3}, -1, false, {0, 1, 2, 3}},
        {"any positive direction moves one step down", 4, {0}, 3, true, {1, 0, 2, 3}},
        {"a one-row model up", 1, {0}, -1, false, {0}},
        {"a one-row model down", 1, {0}, 1, false, {0}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows;
        for (int row = 0; row < c.rowCount; ++row)
            rows.push_back(row);
        const bool moved = moveSelectedRows(c.selected, c.rowCount, c.direction,
                                            [&rows](int a, int b) { std::swap(rows.at(a), rows.at(b)); });
        EXPECT_EQ(moved, c.moved) << c.name;
        EXPECT_EQ(rows, c.order) << c.name;
    }
}

TEST_F(SupportRowsFindTest, ClearingAnnouncesTheRemovalBeforeTheResetAndNothingForAnEmptyModel)
{
    std::vector<std::string> heard;
    model.rowsRemoved.connect([&](const ModelIndex&, int first, int last) {
        heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last) + " leaving " +
                        std::to_string(model.rowCount()));
    });
    clearModelRows(model, model.rows());
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 0-2 leaving 0"}));

    heard.clear();
    model.changed.connect([&] { heard.push_back("reset"); });
    model.rows() = {supportRowsEntry(NumberValue::fromDouble(1), NumberValue::fromDouble(2))};
    model.clear();
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 0-0 leaving 0", "reset"}));

    heard.clear();
    clearModelRows(model, model.rows());
    EXPECT_TRUE(heard.empty());
}

TEST(SupportRowsSortNames, NamesReadBackToTheirModes)
{
    const auto& table = kelm::EnumNameTable<kelm::ModelSortMode>::instance();
    struct Case
    {
        const wchar_t* name;
        bool known;
        int mode;
    };
    const Case cases[] = {
        {L"None", true, 0},       {L"Ascending", true, 1}, {L"Descending", true, 2},
        {L"descending", true, 2}, {L"sideways", false, 0}, {L"", false, 0},
    };
    for (const Case& c : cases) {
        // Start from a mode that no case expects, so a miss must reset it.
        kelm::ModelSortMode mode = kelm::ModelSortMode::Descending;
        if (c.mode == 2)
            mode = kelm::ModelSortMode::Ascending;
        EXPECT_EQ(table.valueOf(String(c.name), mode), c.known) << String(c.name).toUtf8();
        EXPECT_EQ(static_cast<int>(mode), c.mode) << String(c.name).toUtf8();
    }
    for (const int mode : {0, 1, 2}) {
        const auto value = static_cast<kelm::ModelSortMode>(mode);
        kelm::ModelSortMode back = kelm::ModelSortMode::None;
        EXPECT_TRUE(table.valueOf(table.nameOf(value), back)) << mode;
        EXPECT_EQ(back, value);
    }
}

TEST(SupportRowsVirtual, TheErrorTextGoesThroughTheTextHook)
{
    const SupportRowsTextHookGuard hook;
    try {
        throwVirtualItemNotSupported();
        ADD_FAILURE();
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), String(L"[Virtual item not supported]"));
    }
}
