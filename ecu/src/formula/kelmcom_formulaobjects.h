// How a formula reads a definition object: its physical or raw value, interpolated at its axes'
// current inputs or at given coordinates for an object with axes, and its smallest or largest
// element. Every read goes through the object's definition's active calibration.
#pragma once

#include <cstddef>
#include <vector>

namespace kelmcom {

class MetaObject;

namespace formula {

// Axes beyond these are held at their first element.
inline constexpr std::size_t MaxAxes = 5;

enum class ValueKind
{
    Physical,
    Raw,
};

// The scalar element's value; for an object with axes the value interpolated at the current
// physical values of the axes' input parameters (an axis without one sits at its first
// breakpoint).
double objectValue(const MetaObject& object, ValueKind kind);

// Multilinear between the two breakpoints around each coordinate, clamped at an axis's ends;
// axes without a coordinate (or with a NaN one) sit at their first element. NaN for an object
// that has no element.
double interpolate(const MetaObject& object, const std::vector<double>& coordinates, ValueKind kind);

// The smallest or largest physical value over every element, NaN values skipped (NaN when
// nothing is left). Throws FormulaA2LVMException "Object too large" past
// FormulaA2LVM::MaxScannedElements elements.
double extreme(const MetaObject& object, bool largest);

} // namespace formula
} // namespace kelmcom
