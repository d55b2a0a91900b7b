/*
 * Converts between pixel positions and entry indices along one axis of a grid. Sizes are kept in
 * one of three forms: a single size for all entries, cumulative end positions in pixels, or
 * weights that share out the available extent. In each form indexAt gives -1 before the start and
 * the count past the end. The stored arrays grow but never shrink here, and m_count tells how much
 * of them is in use, so entries hidden by a smaller count come back with their old values.
 */
#include "gui/grid/kelm_gui_gridaxis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace kelm::gui {

namespace {

// Truncation towards zero as a cast does, but saturating: a size or position computed from a
// huge index, a NaN weight or a zero extent never turns into undefined behaviour.
int truncToInt(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    // INT_MAX is exact as a double, so this comparison catches each value too large for the cast,
    // positive infinity included.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

int saturate(std::int64_t value) noexcept
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// A share or weight that is not a number counts for nothing rather than spoiling every sum.
double finiteOrZero(double value) noexcept
{
    return std::isfinite(value) ? value : 0.0;
}

std::size_t inUse(std::size_t n, int count) noexcept
{
    // Five values for three entries give 3. A negative count gives 0 instead of wrapping to a huge
    // size_t.
    return std::min(n, static_cast<std::size_t>(std::max(count, 0)));
}

} // namespace

int GridAxis::snapToLine(int pos) const
{
    const int d = offsetFromEnd(pos);
    const int i = indexAt(pos);
    // A position before the first entry snaps to the start of the axis.
    if (i < 0)
        return 0;
    const int half = truncToInt(size(i) * 0.5);
    return saturate(d < half ? std::int64_t{pos} - d : std::int64_t{pos} + d);
}

// --- GridAxisFixed ---

float GridAxisFixed::size(int i) const
{
    // The difference of two truncated positions, so neighbours meet without gaps: at m_size 10.5
    // the entries start at 0, 10 and 21 and are 10 and 11 wide. The index is widened first because
    // INT_MAX + 1 would overflow.
    return static_cast<float>(std::int64_t{position(saturate(std::int64_t{i} + 1))} - position(i));
}

int GridAxisFixed::position(int i) const
{
    return truncToInt(static_cast<double>(i) * m_size);
}

int GridAxisFixed::indexAt(int pos) const
{
    if (pos < 0)
        return -1;
    if (pos < total())
        return truncToInt(pos / static_cast<double>(m_size));
    return m_count;
}

int GridAxisFixed::offsetFromEnd(int pos) const
{
    const int t = total();
    // Past the end this is the distance back to the total. Inside, it is the distance to the end
    // of the entry: at size 20, position 25 lies in entry 1, which ends at 40, giving 15.
    if (pos > t)
        return saturate(std::int64_t{pos} - t);
    return saturate(std::int64_t{position(saturate(std::int64_t{indexAt(pos)} + 1))} - pos);
}

void GridAxisFixed::setCount(int n)
{
    m_count = std::max(n, 0);
}

// The index is ignored, since one size holds for all entries.
bool GridAxisFixed::setSize(int, float size)
{
    // NaN is below nothing, so a plain max would keep it.
    m_size = std::isnan(size) ? minimum() : std::max(size, minimum());
    return true;
}

bool GridAxisFixed::setRelativeSizes(const float*, std::size_t)
{
    // Differing shares cannot be held in a single size, so nothing changes and the caller is told
    // so.
    return false;
}

bool GridAxisFixed::setSizes(const int* pixels, std::size_t n)
{
    // Only the first value counts. Null or no values keep the size, and the call still reports
    // true.
    if (pixels && n > 0)
        m_size = std::max(static_cast<float>(pixels[0]), minimum());
    return true;
}

float GridAxisFixed::relativeSize(int i) const
{
    const int t = total();
    return t == 0 ? 0.0f : size(i) / static_cast<float>(t);
}

bool GridAxisFixed::isOnLine(int pos) const
{
    // At size 20, position 20 is 20 away from the end of entry 1 and counts as on the line;
    // position 21 is 19 away and does not.
    return static_cast<float>(offsetFromEnd(pos)) >= size(indexAt(pos));
}

void GridAxisFixed::setAvailable(int extent)
{
    // A count of zero would make the division below one by zero.
    if (!m_fillAvailable || m_count == 0)
        return;
    int e = extent;
    if (e < m_minTotal)
        e = m_minTotal;
    // Checked last, so the maximum wins if the two limits cross.
    if (e > m_maxTotal)
        e = m_maxTotal;
    // The fraction is kept: 310 pixels for 4 entries give 77.5, and position() spreads it as 0,
    // 77, 155, 232, 310.
    m_size = static_cast<float>(e) / static_cast<float>(m_count);
}

// --- GridAxisVariableResize ---

int GridAxisVariableResize::endAt(int pos) const noexcept
{
    if (m_count <= 0)
        return 0;
    // The search stops at m_count, as ends left from a larger count may follow. With ends 20, 50
    // and 90, position 25 finds 50 and position 100 falls back to 90.
    const auto last = m_ends.begin() + m_count;
    const auto it = std::find_if(m_ends.begin(), last, [pos](int end) { return end > pos; });
    return it != last ? *it : *(last - 1);
}

int GridAxisVariableResize::offsetFromEnd(int pos) const
{
    // Negative inside an entry, zero or more from the last end on: with ends 20, 50 and 90,
    // position 25 gives -25 and position 100 gives 10.
    return saturate(std::int64_t{pos} - endAt(pos));
}

void GridAxisVariableResize::resetSizes(float size)
{
    // Also remembered as the size of entries that setCount adds later.
    m_defaultSize = size;
    float running = 0.0f;
    for (int i = 0; i < m_count; ++i) {
        // The sum keeps its fraction and only the stored end is truncated: size 10.5 gives ends
        // 10, 21, 31.
        running += size;
        m_ends[i] = truncToInt(running);
    }
}

float GridAxisVariableResize::size(int i) const
{
    // Bounded by what is stored, not by m_count, so an entry hidden by a smaller count still
    // reports its size.
    if (i < 0 || static_cast<std::size_t>(i) >= m_ends.size())
        return 0.0f;
    if (i == 0)
        return static_cast<float>(m_ends[0]);
    return static_cast<float>(std::int64_t{m_ends[i]} - m_ends[i - 1]);
}

int GridAxisVariableResize::position(int i) const
{
    if (i < 1 || m_ends.empty())
        return 0;
    if (static_cast<std::size_t>(i) > m_ends.size())
        return m_ends.back();
    return m_ends[i - 1];
}

int GridAxisVariableResize::indexAt(int pos) const
{
    if (pos < 0)
        return -1;
    // The first end beyond pos decides, so entries of size zero are passed over: with ends 20, 20
    // and 50, position 20 belongs to entry 2.
    for (int i = 0; i < m_count; ++i)
        if (pos < m_ends[i])
            return i;
    return m_count;
}

void GridAxisVariableResize::setCount(int n)
{
    n = std::max(n, 0);
    if (n == m_count)
        return;
    const std::size_t stored = m_ends.size();
    if (stored < static_cast<std::size_t>(n))
        m_ends.resize(n, 0);
    m_count = n;
    // Only entries never stored before are laid out, continuing from the last stored end: ends 20
    // and 50 with a default of 10 grow to 20, 50, 60, 70.
    float running = (stored > 0 && stored < static_cast<std::size_t>(n)) ? static_cast<float>(m_ends[stored - 1]) : 0.0f;
    for (std::size_t i = stored; i < static_cast<std::size_t>(n); ++i) {
        running += m_defaultSize;
        m_ends[i] = truncToInt(running);
    }
}

bool GridAxisVariableResize::setSize(int i, float size)
{
    if (i < 0 || i >= m_count || std::isnan(size))
        return false;
    const double start = i == 0 ? 0.0 : m_ends[i - 1];
    const int newEnd = truncToInt(start + size);
    // Later entries keep their sizes and move by this amount, hidden ones included. With ends 20,
    // 50 and 90, setting entry 1 to 10 gives a delta of -20 and ends 20, 30, 70.
    const std::int64_t delta = std::int64_t{newEnd} - m_ends[i];
    m_ends[i] = newEnd;
    for (std::size_t k = i + 1; k < m_ends.size(); ++k)
        m_ends[k] = saturate(m_ends[k] + delta);
    return true;
}

bool GridAxisVariableResize::setRelativeSizes(const float* values, std::size_t n)
{
    if (!values)
        return true;
    // Shares refer to the reference extent, or to minTotal() if that is larger. At 200, shares
    // 0.25 and 0.75 give ends 50 and 200.
    const float ref = static_cast<float>(std::max(m_referenceExtent, minTotal()));
    float running = 0.0f;
    for (std::size_t i = 0; i < inUse(n, m_count); ++i) {
        running += static_cast<float>(finiteOrZero(ref * values[i]));
        m_ends[i] = truncToInt(running);
    }
    return true;
}

bool GridAxisVariableResize::setSizes(const int* pixels, std::size_t n)
{
    if (!pixels)
        return true;
    // Summed in 64 bits and saturated only when stored. Sizes 20, 30 and 40 become ends 20, 50 and
    // 90.
    std::int64_t running = 0;
    for (std::size_t i = 0; i < inUse(n, m_count); ++i) {
        running += pixels[i];
        m_ends[i] = saturate(running);
    }
    return true;
}

float GridAxisVariableResize::relativeSize(int i) const
{
    const int t = total();
    return t == 0 ? 0.0f : size(i) / static_cast<float>(t);
}

float GridAxisVariableResize::storedSize(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_ends.size())
        return 0.0f;
    return static_cast<float>(m_ends[i]);
}

bool GridAxisVariableResize::isOnLine(int pos) const
{
    if (pos < 0 || pos >= total())
        return false;
    // The line takes the last lineWidth() pixels of the entry that holds pos: with end 50 and
    // width 1, position 49 is on it and 48 is not.
    for (int i = 0; i < m_count; ++i)
        if (m_ends[i] > pos)
            return std::int64_t{pos} >= std::int64_t{m_ends[i]} - lineWidth();
    return false;
}

// --- GridAxisVariable ---

void GridAxisVariable::setCount(int n)
{
    // New entries start as not resizable; bits of hidden entries are kept when the count drops.
    if (n > 0 && m_resizableBits.size() < static_cast<std::size_t>(n))
        m_resizableBits.resize(n, false);
    GridAxisVariableResize::setCount(n);
}

bool GridAxisVariable::isResizable(int i) const
{
    return i >= 0 && static_cast<std::size_t>(i) < m_resizableBits.size() && m_resizableBits[i];
}

void GridAxisVariable::setResizable(int i, bool resizable)
{
    if (i >= 0 && static_cast<std::size_t>(i) < m_resizableBits.size())
        m_resizableBits[i] = resizable;
}

// --- GridAxisAutoVariable ---

double GridAxisAutoVariable::toWeight(int pos) const noexcept
{
    // With 200 pixels available and a weight sum of 4, pixel 100 becomes 2.0. It divides by
    // m_available, so callers check that first.
    return pos * m_weightSum / m_available;
}

void GridAxisAutoVariable::sumWeights() noexcept
{
    // Needed after a change to the count or to single weights. setSize can do without it, because
    // it moves weight between two neighbours and leaves the sum as it was.
    m_weightSum = 0.0;
    for (int i = 0; i < m_count; ++i)
        m_weightSum += m_weights[i];
}

int GridAxisAutoVariable::total() const
{
    // The entries share the whole extent, so the total depends on neither their count nor their
    // weights.
    return truncToInt(m_available);
}

float GridAxisAutoVariable::size(int i) const
{
    return static_cast<float>(relativeSize(i) * m_available);
}

int GridAxisAutoVariable::position(int i) const
{
    if (m_weightSum == 0.0)
        return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(i, 0)), m_weights.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        sum += m_weights[k];
    return truncToInt(sum * m_available / m_weightSum);
}

int GridAxisAutoVariable::indexAt(int pos) const
{
    if (pos < 0)
        return -1;
    if (m_available <= 0.0)
        return m_count;
    // The search runs in weight units: with weights 1, 1, 2 over 200 pixels, pixel 120 becomes 2.4
    // and the running sum first exceeds it at entry 2.
    const double h = toWeight(pos);
    double running = 0.0;
    for (int i = 0; i < m_count; ++i) {
        running += m_weights[i];
        if (running > h)
            return i;
    }
    return m_count;
}

int GridAxisAutoVariable::offsetFromEnd(int pos) const
{
    // Stays 0 when there is no extent or no weight, and pos itself is then returned. With weights
    // 1, 1, 2 over 200 pixels, position 120 gives 120 - 200 = -80.
    double scaledEnd = 0.0;
    if (m_available > 0.0 && m_weightSum != 0.0) {
        const double h = toWeight(pos);
        double running = 0.0;
        for (int i = 0; i < m_count; ++i) {
            running += m_weights[i];
            if (running > h)
                break;
        }
        scaledEnd = running * m_available / m_weightSum;
    }
    return saturate(std::int64_t{pos} - truncToInt(scaledEnd));
}

void GridAxisAutoVariable::setCount(int n)
{
    n = std::max(n, 0);
    if (n == m_count)
        return;
    if (m_resizableBits.size() < static_cast<std::size_t>(n))
        m_resizableBits.resize(n, false);
    m_count = n;
    m_weightSum = 0.0;
    if (n == 0)
        return;
    // Entries not stored before get weight 1.0, while those hidden earlier return with the weight
    // they had.
    if (m_weights.size() < static_cast<std::size_t>(n))
        m_weights.resize(n, 1.0);
    sumWeights();
}

bool GridAxisAutoVariable::setSize(int i, float size)
{
    // The last entry is refused because it has no following neighbour to trade space with.
    if (i < 0 || i >= m_count - 1 || m_available == 0.0 || std::isnan(size))
        return false;
    // The neighbour gives up space only down to minimum(). With weights 1 and 1 over 200 pixels
    // and a minimum of 10, asking 195 for entry 0 wants 0.95 but gets 0.9, which makes the sizes
    // 190 and 10.
    const double give = std::max(0.0, m_weights[i + 1] - minimum() * m_weightSum / m_available);
    const double want = size * m_weightSum / m_available - m_weights[i];
    const double d = std::min(give, want);
    m_weights[i] += d;
    m_weights[i + 1] -= d;
    return true;
}

bool GridAxisAutoVariable::setRelativeSizes(const float* values, std::size_t n)
{
    if (!values)
        return true;
    // The values are plain weights and need not add up to 1, since sizes are always taken relative
    // to the new sum.
    for (std::size_t i = 0; i < inUse(n, m_count); ++i)
        m_weights[i] = finiteOrZero(values[i]);
    sumWeights();
    return true;
}

bool GridAxisAutoVariable::setSizes(const int* pixels, std::size_t n)
{
    if (!pixels)
        return true;
    // Pixel sizes serve as weights, so only their ratio counts: 100 and 300 give a quarter and
    // three quarters of whatever extent is available.
    for (std::size_t i = 0; i < inUse(n, m_count); ++i)
        m_weights[i] = pixels[i];
    sumWeights();
    return true;
}

bool GridAxisAutoVariable::isResizable(int i) const
{
    return i >= 0 && i < m_count && static_cast<std::size_t>(i) < m_resizableBits.size() && m_resizableBits[i];
}

void GridAxisAutoVariable::setResizable(int i, bool resizable)
{
    if (i >= 0 && static_cast<std::size_t>(i) < m_resizableBits.size())
        m_resizableBits[i] = resizable;
}

float GridAxisAutoVariable::relativeSize(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_weights.size() || m_weightSum == 0.0)
        return 0.0f;
    return static_cast<float>(m_weights[i] / m_weightSum);
}

float GridAxisAutoVariable::storedSize(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_weights.size())
        return 0.0f;
    return static_cast<float>(m_weights[i]);
}

bool GridAxisAutoVariable::isOnLine(int pos) const
{
    if (pos < 0 || pos >= total() || m_available <= 0.0)
        return false;
    // The line width is in pixels, so the comparison is made in pixels: in weight units a
    // one-pixel line would cover whole entries of the default weight 1.0.
    const double h = toWeight(pos);
    double running = 0.0;
    for (int i = 0; i < m_count; ++i) {
        running += m_weights[i];
        // With weights 1 and 1 over 200 pixels and a line width of 1, entry 0 ends at 100, so
        // position 99 is on the line and 98 is not.
        if (running > h)
            return pos >= running * m_available / m_weightSum - lineWidth();
    }
    return false;
}

} // namespace kelm::gui
