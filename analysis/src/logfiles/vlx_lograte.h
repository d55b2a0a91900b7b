// The log rates a logger model supports, as a one-column list a logger setup looks rates up in:
// by rate, by text and by a logger setting value. One subclass per logger model fills it.
#pragma once

#include "logdata/vlx_logdatarate.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelindex.h"

#include <cstdint>
#include <vector>

namespace vlx {

// One row: a rate kind and an interval of interval × multiplier (the interval alone when the
// multiplier is 0) over unitsPerSecond, with the text shown for it.
struct LogRateItem
{
    std::uint8_t kind = RateSpec::Fixed;
    std::int64_t multiplier = 0;
    std::int64_t interval = 1;
    std::int64_t unitsPerSecond = RateSpec::MillisecondsPerSecond;
    kelm::String text;

    // With its text made from its effective rate.
    static LogRateItem make(std::uint8_t kind, std::int64_t multiplier, std::int64_t interval,
                            std::int64_t unitsPerSecond);
    // Kind 1, no multiplier, one millisecond.
    static LogRateItem defaultItem();

    // A kind other than Fixed as it is (1/1); Fixed the interval, Off when it is 0.
    RateSpec effectiveRate() const;
};

// A logger setting value: the first counts the rate in the logger's own units, the second is a
// minimum interval in nanoseconds.
struct LogRateSetting
{
    std::uint64_t value = 0;
    std::uint64_t minimum = 0;
};

// One column "Rate" (translated) showing the row's text; the time base the multiplier rows are
// built on, one millisecond at first.
class LogRateModelTraits : public kelm::ModelTraits<LogRateItem>
{
public:
    LogRateModelTraits();

    kelm::String getDisplayText(const LogRateItem& row, int column) const override;

    RateSpec timeBase{RateSpec::Fixed, 1, RateSpec::MillisecondsPerSecond};
};

class LogRateModel : public kelm::DequeModel<LogRateItem, LogRateModelTraits>
{
public:
    LogRateModel() = default;
    // The rows, columns and time base of the other; no new-row template.
    LogRateModel(const LogRateModel& other);
    ~LogRateModel() override;

    // The rate a logger setting value stands for.
    virtual RateSpec rateForSetting(const LogRateSetting& setting) const = 0;
    // A new model of the same subclass with the same rows, columns and time base.
    virtual kelm::RCPtr<LogRateModel> clone() const = 0;
    // Re-bases every row with a multiplier on the new interval, makes every row's text again
    // and signals a reset; nothing when the interval equals the time base.
    virtual void setTimeBase(const RateSpec& interval);
    // A copy of the first row of that effective rate, else the default item.
    virtual LogRateItem itemForRate(const RateSpec& rate) const;
    // The supported rate nearest to the rate, at or faster than it when one is; Undefined
    // when no row has a fixed rate.
    virtual RateSpec nearestRate(const RateSpec& rate) const;
    // False for a zero value; else whether the setting's rate interval reaches its minimum.
    virtual bool settingIntervalAtLeast(const LogRateSetting& setting) const;
    // Column 0 of the first row of that effective rate, else the invalid index.
    virtual kelm::ModelIndex indexOfRate(const RateSpec& rate) const;
    // A copy of the first row with exactly that text, else the default item.
    virtual LogRateItem itemForText(const kelm::String& text) const;

    const RateSpec& timeBase() const noexcept { return traits().timeBase; }

protected:
    // Replaces the rows by items: rowsRemoved for the rows there were, then rowsInserted for
    // all new rows and one reset.
    void fillRows(const std::vector<LogRateItem>& items);
};

// Off, then 1 ms to 300 s in microseconds. Settings count 100-nanosecond ticks.
class LogRateModelZQ9 : public LogRateModel
{
public:
    LogRateModelZQ9();
    LogRateModelZQ9(const LogRateModelZQ9& other) = default;

    // The nearest row to n × 100 ns; Off for 0 ticks.
    RateSpec rateForSetting(const LogRateSetting& setting) const override;
    kelm::RCPtr<LogRateModel> clone() const override;
};

// Off, then 16 multiples of the time base (1, 2, 4 … 1000 ms at first).
class LogRateModelYK35 : public LogRateModel
{
public:
    LogRateModelYK35();
    LogRateModelYK35(const LogRateModelYK35& other) = default;

    // The last row's rate, whatever the setting.
    RateSpec rateForSetting(const LogRateSetting& setting) const override;
    kelm::RCPtr<LogRateModel> clone() const override;
};

} // namespace vlx
