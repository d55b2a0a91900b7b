/*
 * Finds a field's value range by a linear search in a constant table: a hit returns both limits
 * marked valid, a miss the default result.
 */
#include "catalogue/setup_gpsfieldrange.h"

#include <algorithm>
#include <iterator>

namespace {

struct GpsFieldRow
{
    std::uint16_t field;
    double minimum;
    double maximum;
};

// A double holds the 32-bit limits of fields 1 and 2 exactly.
constexpr GpsFieldRow GpsFieldRows[] = {
    {1, -2147483648.0, 2147483647.0},
    {2, -2147483648.0, 2147483647.0},
    {3, -100000.0, 100000.0},
    {4, -10000.0, 20000.0},
    {5, -36000000.0, 36000000.0},
    {6, 0.0, 31.0},
    {7, 0.0, 1.0},
    {8, 0.0, 255.0},
    {9, 1.0, 12.0},
    {10, 1.0, 31.0},
    {11, 0.0, 24.0},
    {12, 0.0, 61.0},
    {13, 0.0, 61.0},
    {14, 0.0, 1000000.0},
    {15, 0.0, 1000000.0},
    {16, 0.0, 255.0},
};

} // namespace

GpsFieldRange gpsFieldRange(std::uint16_t fieldNumber)
{
    const auto row = std::find_if(std::begin(GpsFieldRows), std::end(GpsFieldRows),
                                  [fieldNumber](const GpsFieldRow& r) { return r.field == fieldNumber; });
    // Field 9 gives {true, 1, 12}; 0 and 17 have no row.
    if (row == std::end(GpsFieldRows))
        return {};
    return {true, row->minimum, row->maximum};
}
