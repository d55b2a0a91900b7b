// UnitConversionMemo: the conversions between pairs of units of one unit system, each looked
// up once while the memo lives. An open converts the same few pairs of units for every channel
// with display units, and each look-up goes by the units' texts through the system's
// quantities; the channel model keeps a memo for the span of one load only, so that no change
// of the system made between opens is missed. GUI thread only, as the unit system.
#pragma once

#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <cstddef>
#include <memory>
#include <vector>

class UnitConversionMemo
{
public:
    // Pairs beyond this many are looked up in the system each time: a setup converts between
    // a handful, and a longer list would cost more to search than the look-up it saves.
    static constexpr std::size_t MaxPairs = 16;

    // The system that every conversion asked of this memo goes through; kept alive with it.
    explicit UnitConversionMemo(std::shared_ptr<const kelm::units::UnitSystem> system);

    const kelm::units::UnitSystem& system() const { return *m_system; }
    // What UnitSystem::convert leaves in a default pair: the pair itself when the system
    // knows no conversion.
    kelm::units::ConversionPair convert(const kelm::units::UnitID& from, const kelm::units::UnitID& to);
    std::size_t size() const { return m_pairs.size(); }

private:
    struct Pair
    {
        kelm::units::UnitID from;
        kelm::units::UnitID to;
        kelm::units::ConversionPair conversion;
    };

    std::shared_ptr<const kelm::units::UnitSystem> m_system;
    std::vector<Pair> m_pairs;
};
