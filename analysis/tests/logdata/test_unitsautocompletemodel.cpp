/*
 * Tests the one-line description of a unit and the list model that shows one such line per unit.
 * The fixture owns the units and gives the model rows that point to them, then reads the model
 * back through sorting, display texts and searches. Sorting works on row numbers handed in by the
 * caller, so the model's own order stays as filled. Texts and searches depend on a role number: 5
 * and 6 carry the description, while 7 has the empty text.
 */
#include "logdata/vlx_unitsautocompletemodel.h"

#include "model/kelm_model.h"
#include "model/kelm_modelsort.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using kelm::units::Unit;
using vlx::UnitsAutoCompleteModel;

namespace {

Unit unit(const wchar_t* quantity, const wchar_t* id, const wchar_t* symbol, const wchar_t* name)
{
    Unit u(name, symbol, id, 1.0, 0.0);
    // The constructor is not given the quantity, so it is set afterwards; the description begins
    // with it, as in speed:kph.
    u.id.quantity = quantity;
    return u;
}

// The units live in the fixture, as they live in the units model beside the list.
class UnitsList : public ::testing::Test
{
protected:
    void fill(std::deque<Unit> units)
    {
        // The units must be in their final place before the loop takes their addresses. Call this
        // once per test: rows are added to those already there, and the assignment replaces the
        // units that older rows point to.
        m_units = std::move(units);
        for (const Unit& u : m_units)
            m_model.rows().push_back({&u});
        m_model.notifyReset();
    }

    std::vector<kelm::String> sorted(kelm::ModelSortMode mode) const
    {
        std::vector<int> rows(m_model.rows().size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int>(i);
        // Sorts the row numbers 0, 1, 2 and so on, not the rows; the quantities are then read
        // through the sorted numbers.
        m_model.sort(m_model, rows, 0, mode);
        std::vector<kelm::String> quantities;
        for (const int row : rows)
            quantities.push_back(m_model.rowAt(row).unit->id.quantity);
        return quantities;
    }

    // Declared before the model and so destroyed after it: the units outlive the rows that point
    // to them.
    std::deque<Unit> m_units;
    UnitsAutoCompleteModel m_model;
};

} // namespace

TEST(UnitDescription, QuantityUnitSymbolAndName)
{
    const Unit kph = unit(L"speed", L"kph", L"km/h", L"Kilometres per hour");
    EXPECT_EQ(vlx::unitDescription(&kph), L"speed:kph [km/h, Kilometres per hour]");
    EXPECT_EQ(vlx::unitDescription(nullptr), L"");
    // Placeholders in the unit's own texts are not filled again.
    const Unit odd = unit(L"%1", L"%0", L"", L"");
    EXPECT_EQ(vlx::unitDescription(&odd), L"%1:%0 [, ]");
}

TEST_F(UnitsList, SortsByDescriptionIgnoringCase)
{
    fill({unit(L"b", L"x", L"s", L"n"), unit(L"A", L"x", L"s", L"n"), unit(L"c", L"x", L"s", L"n")});
    EXPECT_EQ(sorted(kelm::ModelSortMode::Ascending), (std::vector<kelm::String>{L"A", L"b", L"c"}));
    EXPECT_EQ(sorted(kelm::ModelSortMode::Descending), (std::vector<kelm::String>{L"c", L"b", L"A"}));
    EXPECT_EQ(sorted(kelm::ModelSortMode::None), (std::vector<kelm::String>{L"b", L"A", L"c"}));
}

TEST_F(UnitsList, RowTextsAndSearch)
{
    fill({unit(L"speed", L"kph", L"km/h", L"Kilometres per hour"), unit(L"length", L"km", L"km", L"Kilometre")});
    const kelm::String km = L"length:km [km, Kilometre]";
    const kelm::ModelIndex second = m_model.index(1, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(m_model.displayText(second, 5), km);
    EXPECT_EQ(m_model.displayText(second, 6), km);
    EXPECT_EQ(m_model.displayText(second, 7), L"");

    EXPECT_EQ(m_model.find(L"LENGTH:KM [KM, KILOMETRE]", 5, false).row(), 1);
    EXPECT_EQ(m_model.find(L"LENGTH:KM [KM, KILOMETRE]", 5, true).row(), -1);
    EXPECT_EQ(m_model.find(km, 6, true).row(), 1);
    // A search compares the whole text, so the beginning of a description finds nothing.
    EXPECT_EQ(m_model.find(L"length:km", 5, false).row(), -1);
    // Other roles have the empty text: the empty text finds the first row, nothing else does.
    EXPECT_EQ(m_model.find(L"", 0, true).row(), 0);
    EXPECT_EQ(m_model.find(L"", 7, false).row(), 0);
    EXPECT_EQ(m_model.find(km, 7, false).row(), -1);
}

// Ignoring case is not the order of code units: "B" comes after "a" and before "c".
TEST_F(UnitsList, SortIgnoresCaseAgainstCodeUnitOrder)
{
    fill({unit(L"c", L"x", L"s", L"n"), unit(L"B", L"x", L"s", L"n"), unit(L"a", L"x", L"s", L"n")});
    // By code units B (0x42) would come before a (0x61) and the result would be B, a, c.
    EXPECT_EQ(sorted(kelm::ModelSortMode::Ascending), (std::vector<kelm::String>{L"a", L"B", L"c"}));
    EXPECT_EQ(sorted(kelm::ModelSortMode::Descending), (std::vector<kelm::String>{L"c", L"B", L"a"}));
}

TEST_F(UnitsList, SearchFindsTheFirstMatchFromTheTop)
{
    fill({unit(L"speed", L"kph", L"km/h", L"Kilometres per hour"), unit(L"SPEED", L"KPH", L"KM/H", L"KILOMETRES PER HOUR"),
          unit(L"speed", L"kph", L"km/h", L"Kilometres per hour")});
    EXPECT_EQ(m_model.find(L"speed:kph [km/h, Kilometres per hour]", 5, true).row(), 0);
    EXPECT_EQ(m_model.find(L"SPEED:KPH [KM/H, KILOMETRES PER HOUR]", 6, true).row(), 1);
    // Ignoring case all three rows match, and the topmost wins; with case only row 1 did.
    EXPECT_EQ(m_model.find(L"SPEED:KPH [KM/H, KILOMETRES PER HOUR]", 6, false).row(), 0);
    EXPECT_EQ(m_model.find(L"speed:kph", 5, false).row(), -1);
    EXPECT_EQ(m_model.find(L"", 5, false).row(), -1);
}

TEST_F(UnitsList, TemplateMarksInUnitTextsStayAsTheyAre)
{
    fill({unit(L"ratio", L"pct", L"%", L"%0 of %1"), unit(L"%%", L"%{1}", L"%9", L"")});
    EXPECT_EQ(m_model.displayText(m_model.index(0, 0, kelm::ModelIndex::invalid()), 5), L"ratio:pct [%, %0 of %1]");
    EXPECT_EQ(m_model.displayText(m_model.index(1, 0, kelm::ModelIndex::invalid()), 6), L"%%:%{1} [%9, ]");
}
