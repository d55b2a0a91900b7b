#include "formula/kelmcom_formulaobjects.h"

#include "formula/kelmcom_formulavm.h"
#include "model/kelmcom_axis.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_metaobject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kelmcom::formula {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double read(const MetaObject& object, const ElementIndex& element, ValueKind kind)
{
    return kind == ValueKind::Raw ? object.readRaw(nullptr, element).toDouble()
                                  : object.readPhysical(nullptr, element).toDouble();
}

struct Segment
{
    int index = 0;
    double weight = 0.0;
};

// The breakpoints around x: the last index whose breakpoint x has reached (by the axis's
// direction) and how far x is towards the next.
Segment segmentOf(const Axis& axis, int count, double x)
{
    if (count <= 1 || std::isnan(x))
        return {};
    const auto at = [&axis](int i) { return axis.breakpointValue(static_cast<std::uint32_t>(i), nullptr).toDouble(); };
    const double first = at(0);
    const double last = at(count - 1);
    const bool ascending = !(last < first);
    const auto reached = [ascending](double breakpoint, double value) {
        return ascending ? breakpoint <= value : breakpoint >= value;
    };
    // At or before the first breakpoint, or past the last: clamped to that end.
    if (ascending ? !(x > first) : !(x < first))
        return {};
    if (reached(last, x))
        return {count - 1, 0.0};
    // Invariant: lo reached, hi not.
    int lo = 0;
    int hi = count - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (reached(at(mid), x))
            lo = mid;
        else
            hi = mid;
    }
    const double low = at(lo);
    const double high = at(hi);
    double weight = (x - low) / (high - low);
    if (!(weight >= 0.0))
        weight = 0.0;
    return {lo, std::min(weight, 1.0)};
}

} // namespace

double interpolate(const MetaObject& object, const std::vector<double>& coordinates, ValueKind kind)
{
    const int axes = std::max(object.childCount(), 0);
    ElementIndex element(static_cast<std::size_t>(axes), 0);
    std::vector<Segment> segments;
    for (int k = 0; k < axes; ++k) {
        const MetaObject* child = object.childAt(k);
        const int count = child != nullptr ? child->elementCount(nullptr) : 0;
        if (count <= 0)
            return NaN;
        if (static_cast<std::size_t>(k) >= MaxAxes)
            continue;
        const auto* axis = dynamic_cast<const Axis*>(child);
        const double x = static_cast<std::size_t>(k) < coordinates.size() ? coordinates[static_cast<std::size_t>(k)] : NaN;
        segments.push_back(axis != nullptr ? segmentOf(*axis, count, x) : Segment{});
    }
    const std::size_t used = segments.size();
    double sum = 0.0;
    for (std::uint32_t corner = 0; corner < (1u << used); ++corner) {
        double weight = 1.0;
        for (std::size_t k = 0; k < used; ++k) {
            const bool upper = (corner >> k) & 1u;
            weight *= upper ? segments[k].weight : 1.0 - segments[k].weight;
            element[k] = segments[k].index + (upper ? 1 : 0);
        }
        // A corner of weight 0 is not read: it may lie past the last breakpoint, and its value may
        // be an infinity.
        if (weight == 0.0)
            continue;
        sum += weight * read(object, element, kind);
    }
    return sum;
}

double objectValue(const MetaObject& object, ValueKind kind)
{
    const int axes = object.childCount();
    if (axes <= 0)
        return read(object, {}, kind);
    std::vector<double> coordinates;
    for (int k = 0; k < axes && static_cast<std::size_t>(k) < MaxAxes; ++k) {
        const auto* axis = dynamic_cast<const Axis*>(object.childAt(k));
        const EcuObject* input = axis != nullptr ? axis->inputParameter(nullptr) : nullptr;
        coordinates.push_back(input != nullptr ? input->readPhysical(nullptr, {}).toDouble() : NaN);
    }
    return interpolate(object, coordinates, kind);
}

double extreme(const MetaObject& object, bool largest)
{
    const int axes = std::max(object.childCount(), 0);
    std::vector<int> counts;
    std::int64_t total = 1;
    for (int k = 0; k < axes; ++k) {
        const MetaObject* child = object.childAt(k);
        const int count = child != nullptr ? child->elementCount(nullptr) : 0;
        if (count <= 0)
            return NaN;
        counts.push_back(count);
        total *= count;
        if (total > FormulaA2LVM::MaxScannedElements)
            throw FormulaA2LVMException(L"Object too large");
    }
    ElementIndex element(static_cast<std::size_t>(axes), 0);
    double best = NaN;
    for (std::int64_t n = 0; n < total; ++n) {
        const double value = read(object, element, ValueKind::Physical);
        if (!std::isnan(value) && (std::isnan(best) || (largest ? value > best : value < best)))
            best = value;
        // The last axis runs fastest, as elements lie in memory.
        for (int k = axes - 1; k >= 0; --k) {
            if (++element[static_cast<std::size_t>(k)] < counts[static_cast<std::size_t>(k)])
                break;
            element[static_cast<std::size_t>(k)] = 0;
        }
    }
    return best;
}

} // namespace kelmcom::formula
