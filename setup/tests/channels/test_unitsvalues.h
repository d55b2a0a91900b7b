// Units and units modes the channel tests write: the modes as a channel stores them.
#pragma once

#include "units/kelm_units.h"

namespace unitstest {

inline const kelm::units::UnitID NoUnits;
inline const kelm::units::UnitID Bar(L"pressure:bar");
inline const kelm::units::UnitID Psi(L"pressure:psi");
inline const kelm::units::UnitID KilometresPerHour(L"speed:km/h");
inline const kelm::units::UnitID MetresPerSecond(L"speed:m/s");

inline constexpr int PlainMode = 0;
inline constexpr int OverrideMode = 1;
inline constexpr int PassthroughMode = 3;

} // namespace unitstest
