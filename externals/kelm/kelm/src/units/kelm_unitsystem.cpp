/*
 * Builds the merged units model that look-ups are answered from. setUserUnits copies the
 * predefined model, folds the user quantities into the copy, drops quantities without a root,
 * checks the links and completes the factor pairs, then swaps the results into the members and
 * emits changed. A quantity passed to addPredefinedQuantity, or a change made through
 * predefined(), reaches the look-ups only with the next setUserUnits; until then just
 * predefinedQuantity sees it.
 */
#include "units/kelm_unitsystem.h"

#include "base/kelm_exception.h"
#include "units/kelm_unitconversion.h"

#include <utility>

namespace kelm::units {

namespace {

// A quantity with a new id is copied whole. With a known id, the override flag decides: set, the
// user's quantity takes the place of the merged one; clear, only its units are handed to the
// existing quantity, and its other fields, such as name or description, are not carried over.
void mergeQuantity(UnitsModel& merged, const UnitQuantity& userQuantity)
{
    const int row = merged.quantityIndex(userQuantity.id);
    if (row < 0) {
        merged.appendQuantityCopy(userQuantity);
        return;
    }
    if (userQuantity.override) {
        merged.removeRow(row);
        merged.appendQuantityCopy(userQuantity);
        return;
    }
    UnitQuantity& target = *merged.quantityAt(row);
    for (const Unit& unit : userQuantity.units)
        target.addUnit(unit);
}

void dropQuantitiesWithoutRoot(UnitsModel& merged)
{
    // Runs from the last row to the first because removing a row moves the later ones down;
    // counting up would skip the row that follows each removed one.
    for (int row = merged.rowCount() - 1; row >= 0; --row) {
        if (merged.quantityAt(row)->rootUnit() == nullptr)
            merged.removeRow(row);
    }
}

// Gives each user unit whose pairs were not known both pairs of its merged counterpart.
void copyCompletedPairs(const UnitsModel& merged, UnitsModel& user)
{
    for (int row = 0; row < user.rowCount(); ++row) {
        UnitQuantity& userQuantity = *user.quantityAt(row);
        const UnitQuantity* const mergedQuantity = merged.quantity(userQuantity.id);
        if (mergedQuantity == nullptr)
            continue;
        for (Unit& unit : userQuantity.units) {
            // A zero m or rel_m marks its pair as not known. A unit with m 0.621371 and rel_m 0 is
            // completed, while one with both factors non-zero keeps the user's numbers.
            if (unit.m != 0.0 && unit.rel_m != 0.0)
                continue;
            const Unit* const completed = mergedQuantity->findUnitById(unit.id.unit);
            if (completed == nullptr)
                continue;
            unit.m = completed->m;
            unit.c = completed->c;
            unit.rel_m = completed->rel_m;
            unit.rel_c = completed->rel_c;
        }
    }
}

} // namespace

UnitSystem::UnitSystem()
{
    m_predefined = builtinUnits();
    m_units = m_predefined;
}

UnitSystem::UnitSystem(const UnitSystem& other)
    : m_units(other.m_units), m_predefined(other.m_predefined), m_user(other.m_user),
      m_changed(other.m_changed.clone())
{
}

UnitQuantity* UnitSystem::addPredefinedQuantity(const UnitQuantity& quantity)
{
    if (m_predefined.quantity(quantity.id) != nullptr) {
        throw Exception(
            translate(L"Can't add predefined quantity (%0) - a default quantity of that type already exists.")
                .arg(quantity.id));
    }
    return m_predefined.appendQuantityCopy(quantity);
}

void UnitSystem::copyModelsFrom(const UnitSystemImmutable& source)
{
    const UnitSystem& other = *source.m_system;
    if (&other != this) {
        // The copies are whole before any member changes: a copy that fails to allocate
        // leaves the system as it was.
        UnitsModel units(other.m_units);
        UnitsModel predefined(other.m_predefined);
        UnitsModel user(other.m_user);
        m_units = std::move(units);
        m_predefined = std::move(predefined);
        m_user = std::move(user);
    }
    m_changed.emit();
}

void UnitSystem::setUserUnits(UnitsModel user)
{
    // Everything is built on local models; the members change only once nothing can throw.
    UnitsModel merged(m_predefined);
    // Quantities are merged in the user's order, so of two with one id the second meets the row
    // the first one left and adds to it, or replaces it if its override flag is set.
    for (const auto& userQuantity : user)
        mergeQuantity(merged, *userQuantity);

    dropQuantitiesWithoutRoot(merged);

    // Only checks the links: a rel that names no unit throws here.
    for (const auto& quantity : merged)
        [[maybe_unused]] const UnitGraph links(*quantity);

    for (int row = 0; row < merged.rowCount(); ++row) {
        // Each call goes over the whole user model, not just this row. A unit whose merged
        // counterpart is still unresolved copies its zero factor, stays marked as unknown and is
        // filled by a later row's call.
        if (merged.quantityAt(row)->resolveRelativeUnits())
            copyCompletedPairs(merged, user);
    }

    m_user = std::move(user);
    m_units = std::move(merged);
    // Emitted after both moves, so a listener that looks units up already gets the new models.
    m_changed.emit();
}

void UnitSystem::quantityIdsOf(const UnitID& id, std::vector<String>& quantityIds) const
{
    m_units.quantityIdsOf(id, quantityIds);
}

bool UnitSystem::resolve(UnitID& id) const
{
    return m_units.resolve(id);
}

bool UnitSystem::convert(const UnitID& from, const UnitID& to, ConversionPair& out) const
{
    return m_units.convert(from, to, out);
}

String UnitSystem::symbolOf(const UnitID& id) const
{
    return m_units.symbolOf(id);
}

const Unit* UnitSystem::findUnitById(const UnitID& id) const
{
    return m_units.findUnitById(id);
}

const UnitQuantity* UnitSystem::quantity(const String& id) const
{
    return m_units.quantity(id);
}

const UnitQuantity* UnitSystem::predefinedQuantity(const String& id) const
{
    return m_predefined.quantity(id);
}

std::shared_ptr<UnitSystem> makeUnitSystem()
{
    return std::make_shared<UnitSystem>();
}

std::shared_ptr<UnitSystem> makeUnitSystem(const UnitSystem& source)
{
    return std::make_shared<UnitSystem>(source);
}

std::shared_ptr<UnitSystem> makeUnitSystem(const std::shared_ptr<const UnitSystem>& source)
{
    if (source == nullptr)
        return nullptr;
    return makeUnitSystem(*source);
}

} // namespace kelm::units
