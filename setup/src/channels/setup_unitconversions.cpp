/*
 * Answers a repeated pair by a linear search of earlier answers and asks the unit system only on a
 * miss.
 */
#include "channels/setup_unitconversions.h"

#include <utility>

UnitConversionMemo::UnitConversionMemo(std::shared_ptr<const kelm::units::UnitSystem> system)
    : m_system(std::move(system))
{
}

kelm::units::ConversionPair UnitConversionMemo::convert(const kelm::units::UnitID& from, const kelm::units::UnitID& to)
{
    for (const Pair& pair : m_pairs) {
        if (pair.from == from && pair.to == to)
            return pair.conversion;
    }
    kelm::units::ConversionPair conversion;
    m_system->convert(from, to, conversion);
    // Once full, the list keeps its first pairs and stores no later ones.
    if (m_pairs.size() < MaxPairs)
        m_pairs.push_back({from, to, conversion});
    return conversion;
}
