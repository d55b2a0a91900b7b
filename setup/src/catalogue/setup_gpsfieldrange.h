// The value range of each field a GPS source delivers, by the field number its item holds in
// VID_IDNUM. The simulator's channel view offers these ranges for GPS inputs.
#pragma once

#include <cstdint>

struct GpsFieldRange
{
    bool valid = false;
    double minimum = 0.0;
    double maximum = 0.0;
};

// Not valid, with both limits 0, for a field number the receiver does not deliver.
GpsFieldRange gpsFieldRange(std::uint16_t fieldNumber);
