// The channel kinds the channel editor and the scaling picker group sensor types by, and the
// names they show for them: a coarser view than the sensor kind table beside it, where every
// filter type, for instance, is one "Filter" kind.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>

namespace ChannelKind {
inline constexpr int None = 0;
inline constexpr int Linear = 1;
inline constexpr int Function = 2;
inline constexpr int SensorLibrary = 3;
inline constexpr int Text = 4;
inline constexpr int Filter = 5;
inline constexpr int Bitmask = 6;
inline constexpr int Differentiator = 7;
inline constexpr int Maths = 8;
inline constexpr int CalibrationFactor = 9;
inline constexpr int Eta = 10;
inline constexpr int DistanceCountdown = 11;
inline constexpr int DistanceTrip = 12;
inline constexpr int TimeOfDay = 13;
inline constexpr int Fuel = 14;
inline constexpr int CountdownTimer = 15;
inline constexpr int HistoryString = 16;
inline constexpr int If = 17;
inline constexpr int Case = 18;
inline constexpr int Integrator = 19;
inline constexpr int OnChange = 20;
inline constexpr int Toggle = 21;
inline constexpr int EcuText = 22;
inline constexpr int Freeze = 23;
inline constexpr int AudioControl = 24;
// One past the last kind that has a name.
inline constexpr int Count = 25;
} // namespace ChannelKind

// The kind of a sensor type id (compared as 16 bits); None for every type without one.
int sensorTypeKind(std::uint32_t typeId);

// The kind's name, translated at each call; empty for a kind outside 0 to 24.
kelm::String channelKindDisplayName(int kind);
