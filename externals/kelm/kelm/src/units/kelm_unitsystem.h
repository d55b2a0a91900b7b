// The set of units one document works with: the built-in units, what the owner predefines
// on top of them, the user units the document carries, and the merged result that every
// look-up uses. Held through std::shared_ptr (makeUnitSystem); built and changed on the GUI
// thread only.
#pragma once

#include "core/kelm_signal.h"
#include "units/kelm_units.h"

#include <memory>
#include <vector>

namespace kelm::units {

class UnitSystemImmutable;

class UnitSystem
{
public:
    // predefined is a copy of the built-in units, units a copy of predefined, user empty.
    UnitSystem();
    // Copies the three models; changed is a new signal that keeps the source's connections.
    UnitSystem(const UnitSystem& other);
    UnitSystem& operator=(const UnitSystem&) = delete;
    // Members go in reverse order: the changed signal first, then user, predefined, units.
    ~UnitSystem() = default;

    // Appends a copy to predefined and returns it; units is left alone until the next
    // setUserUnits. Throws kelm::Exception, changing nothing, when predefined already has a
    // quantity with that id.
    UnitQuantity* addPredefinedQuantity(const UnitQuantity& quantity);

    // Merges user over predefined into units, keeps user (its unknown factor pairs
    // completed) and emits changed once. User quantities without a root unit are dropped
    // silently. Throws kelm::Exception for a rel that names no unit; then nothing changes
    // and changed is not emitted.
    void setUserUnits(UnitsModel user);

    // Takes copies of the source's three models in place of its own and emits changed once;
    // its own connections stay. Copying a system onto itself changes nothing but the signal.
    void copyModelsFrom(const UnitSystemImmutable& source);

    const UnitsModel& units() const { return m_units; }
    // Open for owners that predefine units in quantities that already exist.
    UnitsModel& predefined() { return m_predefined; }
    const UnitsModel& predefined() const { return m_predefined; }
    const UnitsModel& user() const { return m_user; }
    const Signal<>& changed() const { return m_changed; }

    // Read-only look-ups on units.
    void quantityIdsOf(const UnitID& id, std::vector<String>& quantityIds) const;
    bool resolve(UnitID& id) const;
    bool convert(const UnitID& from, const UnitID& to, ConversionPair& out) const;
    String symbolOf(const UnitID& id) const;
    const Unit* findUnitById(const UnitID& id) const;
    const UnitQuantity* quantity(const String& id) const;
    // The same look-up on predefined.
    const UnitQuantity* predefinedQuantity(const String& id) const;

private:
    UnitsModel m_units;
    UnitsModel m_predefined;
    UnitsModel m_user;
    Signal<> m_changed;
};

std::shared_ptr<UnitSystem> makeUnitSystem();
std::shared_ptr<UnitSystem> makeUnitSystem(const UnitSystem& source);
// A null source gives null.
std::shared_ptr<UnitSystem> makeUnitSystem(const std::shared_ptr<const UnitSystem>& source);

// What editors of unit-typed fields get: the look-ups of one unit system and nothing that
// changes it. It refers to the system, which must outlive it.
class UnitSystemImmutable
{
public:
    explicit UnitSystemImmutable(const UnitSystem& system) : m_system(&system) {}

    void quantityIdsOf(const UnitID& id, std::vector<String>& quantityIds) const
    {
        m_system->quantityIdsOf(id, quantityIds);
    }
    bool resolve(UnitID& id) const { return m_system->resolve(id); }
    bool convert(const UnitID& from, const UnitID& to, ConversionPair& out) const
    {
        return m_system->convert(from, to, out);
    }
    String symbolOf(const UnitID& id) const { return m_system->symbolOf(id); }
    const Unit* findUnitById(const UnitID& id) const { return m_system->findUnitById(id); }
    const UnitQuantity* quantity(const String& id) const { return m_system->quantity(id); }

    UnitsModel::const_iterator begin() const { return m_system->units().begin(); }
    UnitsModel::const_iterator end() const { return m_system->units().end(); }

private:
    friend class UnitSystem;
    const UnitSystem* m_system;
};

} // namespace kelm::units
