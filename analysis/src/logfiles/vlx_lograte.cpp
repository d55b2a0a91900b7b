/*
 * Holds the selectable logging rates as rows of a list model and maps settings, texts and
 * arbitrary rates onto those rows. A row stores its interval, an optional multiplier of the
 * model's time base and a cached text; lookups work on the effective rate derived from the first
 * two. Intervals are compared exactly as fractions, so equal rates match across different units.
 * The two concrete models fill their rows on construction, and nearestRate needs those rows in
 * ascending order.
 */
#include "logfiles/vlx_lograte.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"

#include <limits>

namespace vlx {

namespace {

using Wide = __int128;

// The effective rate of a row in plain terms, so that a walk over the rows keeps them in
// registers instead of passing a rate record through memory for every row.
struct Terms
{
    std::uint8_t kind;
    std::int64_t value;
    std::int64_t unitsPerSecond;
};

// A multiplier of 0 means that the interval stands alone; otherwise the two are multiplied, so
// multiplier 4 on 5/1000 s gives 20/1000 s. The product is formed in 128 bits: one that leaves the
// 64-bit range yields Undefined instead of wrapping, and a zero interval yields Off. Kinds other
// than Fixed carry the placeholder 1/1.
inline Terms effectiveTerms(const LogRateItem& item) noexcept
{
    if (item.kind != RateSpec::Fixed)
        return {item.kind, 1, 1};
    Wide value = item.interval;
    if (item.multiplier != 0)
        value *= item.multiplier;
    if (value == 0)
        return {RateSpec::Off, 1, 1};
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min())
        return {RateSpec::Undefined, 1, 1};
    return {RateSpec::Fixed, static_cast<std::int64_t>(value), item.unitsPerSecond};
}

// Negative, zero or positive as the interval value / units of a is shorter than, equal to or
// longer than that of b, compared exactly. Units that are not positive count as the longest
// interval.
inline int compareIntervals(std::int64_t aValue, std::int64_t aUnits, std::int64_t bValue, std::int64_t bUnits) noexcept
{
    const bool aValid = aUnits > 0;
    const bool bValid = bUnits > 0;
    // Two intervals without positive units compare equal. Past this point both units are positive,
    // which the cross-multiplication needs to keep the order.
    if (!aValid || !bValid)
        return aValid == bValid ? 0 : (aValid ? -1 : 1);
    // 64 bits hold the products of every usual rate; the wide ones only the rest.
    std::int64_t left64 = 0;
    std::int64_t right64 = 0;
    // The builtin returns true on overflow. For 1000/1000000 against 1/1000 both products are
    // 1000000, so 1000 microseconds equal 1 millisecond without any rounding.
    if (!__builtin_mul_overflow(aValue, bUnits, &left64) && !__builtin_mul_overflow(bValue, aUnits, &right64))
        return left64 < right64 ? -1 : (left64 > right64 ? 1 : 0);
    const Wide left = Wide{aValue} * bUnits;
    const Wide right = Wide{bValue} * aUnits;
    return left < right ? -1 : (left > right ? 1 : 0);
}

int compareIntervals(const RateSpec& a, const RateSpec& b) noexcept
{
    return compareIntervals(a.value, a.unitsPerSecond, b.value, b.unitsPerSecond);
}

} // namespace

// ---- LogRateItem -----------------------------------------------------------------------

LogRateItem LogRateItem::make(std::uint8_t kind, std::int64_t multiplier, std::int64_t interval,
                              std::int64_t unitsPerSecond)
{
    LogRateItem item;
    item.kind = kind;
    item.multiplier = multiplier;
    item.interval = interval;
    item.unitsPerSecond = unitsPerSecond;
    // The text is derived from the fields set above, so it comes last. Whoever changes them later
    // must rebuild it, as setTimeBase does.
    item.text = item.effectiveRate().text();
    return item;
}

LogRateItem LogRateItem::defaultItem()
{
    return make(RateSpec::Fixed, 0, 1, RateSpec::MillisecondsPerSecond);
}

RateSpec LogRateItem::effectiveRate() const
{
    const Terms terms = effectiveTerms(*this);
    return {terms.kind, terms.value, terms.unitsPerSecond};
}

// ---- Traits ----------------------------------------------------------------------------

LogRateModelTraits::LogRateModelTraits()
{
    Column& column = addColumn(kelm::translate(L"Rate"));
    column.displayText = [](const LogRateItem& row) { return row.text; };
}

kelm::String LogRateModelTraits::getDisplayText(const LogRateItem& row, int /*column*/) const
{
    return row.text;
}

// ---- LogRateModel ----------------------------------------------------------------------

LogRateModel::LogRateModel(const LogRateModel& other)
    : kelm::DequeModel<LogRateItem, LogRateModelTraits>(other)
{
}

LogRateModel::~LogRateModel() = default;

// Replacing 17 rows by 5 reports rows 0 to 16 removed, then 0 to 4 inserted, then a reset; an
// empty list skips the insertion but still resets. A listener may destroy the model during a
// signal, so the guarded pointer is tested before members are touched again.
void LogRateModel::fillRows(const std::vector<LogRateItem>& items)
{
    const kelm::GuardedPtr<const LogRateModel> self(this);
    const int before = rowCount();
    if (before > 0) {
        rows().clear();
        rowsRemoved.emit(kelm::ModelIndex::invalid(), 0, before - 1);
        if (!self)
            return;
    }
    rows().assign(items.begin(), items.end());
    if (!items.empty()) {
        rowsInserted.emit(kelm::ModelIndex::invalid(), 0, rowCount() - 1);
        if (!self)
            return;
    }
    emitReset();
}

void LogRateModel::setTimeBase(const RateSpec& interval)
{
    RateSpec& base = traits().timeBase;
    // An equal interval in other units counts as no change: nothing is emitted and the old units
    // stay.
    if (base.kind == interval.kind && compareIntervals(base, interval) == 0)
        return;
    base = interval;
    // Rows with a multiplier are the multiples of the time base; the others have intervals of
    // their own.
    for (LogRateItem& row : rows()) {
        // The row keeps its own kind and multiplier and takes over only the value and units. With
        // a new base of 5 ms, the row of multiplier 4 becomes 20 ms.
        if (row.multiplier != 0) {
            row.interval = interval.value;
            row.unitsPerSecond = interval.unitsPerSecond;
        }
        row.text = row.effectiveRate().text();
    }
    emitReset();
}

// Without an exact match the answer is the 1 ms default item, which need not be one of the rows.
LogRateItem LogRateModel::itemForRate(const RateSpec& rate) const
{
    const kelm::ModelIndex index = indexOfRate(rate);
    return index.isValid() ? rowAt(index.row()) : LogRateItem::defaultItem();
}

// Kind and interval must both agree; the first such row wins.
kelm::ModelIndex LogRateModel::indexOfRate(const RateSpec& rate) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const RateSpec own = rowAt(row).effectiveRate();
        if (own.kind == rate.kind && compareIntervals(own, rate) == 0)
            return kelm::ModelIndex(row, 0);
    }
    return kelm::ModelIndex::invalid();
}

// Off rows are skipped. An exact match wins; otherwise the longest interval below the requested
// one is taken, or the first row when all are longer. With rows of 1, 2 and 5 ms, a request for 4
// ms gives 2 ms and one for 0.5 ms gives 1 ms. Beyond the last row, the last row answers; without
// a usable row the result is undefined. The walk stops at the first longer row, hence the need for
// ascending order.
RateSpec LogRateModel::nearestRate(const RateSpec& rate) const
{
    // The row is remembered, not its rate: copying a rate record for every row stalls on
    // the store of its kind byte.
    const LogRateItem* remembered = nullptr;
    for (const LogRateItem& row : rows()) {
        const Terms own = effectiveTerms(row);
        if (own.kind == RateSpec::Off)
            continue;
        const int compared = compareIntervals(own.value, own.unitsPerSecond, rate.value, rate.unitsPerSecond);
        if ((own.kind == rate.kind && compared == 0) || (compared > 0 && remembered == nullptr))
            return {own.kind, own.value, own.unitsPerSecond};
        if (compared > 0)
            break;
        remembered = &row;
    }
    return remembered != nullptr ? remembered->effectiveRate() : RateSpec::undefined();
}

bool LogRateModel::settingIntervalAtLeast(const LogRateSetting& setting) const
{
    if (setting.value == 0)
        return false;
    const std::int64_t interval = rateForSetting(setting).toNanoseconds();
    // The sign is tested before the cast, since a negative interval would turn into a huge
    // unsigned number and pass.
    return interval >= 0 && static_cast<std::uint64_t>(interval) >= setting.minimum;
}

// Matches the cached row text, so it finds a rate only as currently displayed; an unknown text
// gives the default item.
LogRateItem LogRateModel::itemForText(const kelm::String& text) const
{
    for (const LogRateItem& row : rows()) {
        if (row.text.length() == text.length() && row.text == text)
            return row;
    }
    return LogRateItem::defaultItem();
}

// ---- ZQ9 -------------------------------------------------------------------------------

LogRateModelZQ9::LogRateModelZQ9()
{
    // From 1 ms to 5 minutes, ascending for nearestRate. The rows are made with multiplier 0, so a
    // change of time base leaves their intervals alone.
    static constexpr std::int64_t Intervals[] = {1000,     2000,     5000,     10000,    20000,     50000,
                                                 100000,   200000,   500000,   1000000,  2000000,   5000000,
                                                 10000000, 30000000, 60000000, 120000000, 300000000};
    std::vector<LogRateItem> items;
    items.push_back(LogRateItem::make(RateSpec::Off, 0, 1, RateSpec::MillisecondsPerSecond));
    for (const std::int64_t interval : Intervals)
        items.push_back(LogRateItem::make(RateSpec::Fixed, 0, interval, RateSpec::MicrosecondsPerSecond));
    fillRows(items);
}

RateSpec LogRateModelZQ9::rateForSetting(const LogRateSetting& setting) const
{
    if (setting.value == 0)
        return RateSpec::ofKind(RateSpec::Off);
    // Ticks of 100 ns; beyond 64 bits of nanoseconds the slowest row answers anyway.
    const Wide nanoseconds = Wide{setting.value} * 100;
    // The product is clamped before it is narrowed. A setting of 25000 is 2500000 ns, or 2.5 ms,
    // and ends on the 2 ms row.
    const std::int64_t clamped = nanoseconds > std::numeric_limits<std::int64_t>::max()
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : static_cast<std::int64_t>(nanoseconds);
    return nearestRate({RateSpec::Fixed, clamped, RateSpec::NanosecondsPerSecond});
}

kelm::RCPtr<LogRateModel> LogRateModelZQ9::clone() const
{
    return kelm::makeRC<LogRateModelZQ9>(*this);
}

// ---- YK35 ------------------------------------------------------------------------------

LogRateModelYK35::LogRateModelYK35()
{
    // Ascending multiples of the time base: with a base of 1 ms the rows run from 1 ms to 1 s.
    // Since each keeps its multiplier, setTimeBase can rescale them in place.
    static constexpr std::int64_t Multipliers[] = {1, 2, 4, 5, 8, 10, 20, 25, 40, 50, 100, 125, 200, 250, 500, 1000};
    const RateSpec& base = timeBase();
    std::vector<LogRateItem> items;
    items.push_back(LogRateItem::make(RateSpec::Off, 0, 1, RateSpec::MillisecondsPerSecond));
    for (const std::int64_t multiplier : Multipliers)
        items.push_back(LogRateItem::make(RateSpec::Fixed, multiplier, base.value, base.unitsPerSecond));
    fillRows(items);
}

RateSpec LogRateModelYK35::rateForSetting(const LogRateSetting& /*setting*/) const
{
    // The setting plays no part: the last row answers, which is 1000 times the time base as the
    // constructor fills it. The empty test is needed because back() on an empty container is
    // undefined.
    return rows().empty() ? RateSpec::undefined() : rows().back().effectiveRate();
}

kelm::RCPtr<LogRateModel> LogRateModelYK35::clone() const
{
    return kelm::makeRC<LogRateModelYK35>(*this);
}

} // namespace vlx
