/*
 * Holds a channel's information as a shared record that is replaced, not edited: each change
 * clones it under the channel lock, alters the clone and installs it with setInfo, so readers keep
 * a stable pointer. Calls into the source go through holdSource and are made with the channel lock
 * released. computeLimits walks the samples block by block and hands its range, mean, deviation
 * and decimals to setLimits, which tells the source. Peak data has its own lock, taken after the
 * channel lock where both are needed. The by-rate helpers turn indexes into times and back, from a
 * fixed interval or by reading sample times.
 */
#include "logdata/vlx_logdatachannel.h"

#include "logdata/vlx_logdatacursor.h"
#include "logdata/vlx_logdatasource.h"

#include "base/kelm_exception.h"
#include "core/kelm_rwmutex.h"
#include "data/kelm_numbervalue.h"
#include "units/kelm_unitsystem.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace vlx {

namespace {

// Limits walks read this many samples between two looks at the cancelled flag.
constexpr std::int64_t kLimitsBlock = 4096;

// The typed comparison of two samples; two reals (never NaN here) compare as doubles, which
// is what the typed comparison does for them, without building the typed values.
bool typedLess(const Sample& left, const Sample& right)
{
    const auto real = [](std::uint8_t type) { return type == Sample::Real64 || type == Sample::Real32; };
    if (real(left.type) && real(right.type))
        return left.toDouble() < right.toDouble();
    return kelm::NumberValue(left.bits(), left.type) < kelm::NumberValue(right.bits(), right.type);
}

double typedValue(const Sample& sample)
{
    return kelm::NumberValue(sample.bits(), sample.type).toDouble();
}

// NaN differs from everything, itself included.
bool differs(double left, double right) noexcept
{
    return !(left == right);
}

} // namespace

// Keeps the smallest divisor that every fraction so far divides by. For 0.25 the fraction is
// 25000000: 100000000 and 10000000 leave a remainder, 1000000 does not, so the count is 2. A later
// 0.5 (50000000) divides by 1000000 as well and changes nothing, so the count only grows.
void DecimalsEstimator::add(double value) noexcept
{
    // A divisor below 2 is final, as no further value can bring a count back. Skipping a repeat of
    // the last value saves work on flat stretches.
    if (m_divisor < 2 || std::isnan(value) || (m_hasLast && value == m_last))
        return;
    m_last = value;
    m_hasLast = true;
    const double magnitude = std::fabs(value);
    // Such a value would floor to a fraction of 0 and pass for a whole number, so the estimator
    // gives up instead. Magnitudes up to 1e-12, zero included, go on and count as whole.
    if (magnitude > 1e-12 && magnitude < 1e-8) {
        m_divisor = 0;
        return;
    }
    // An infinity has no fraction; its fraction would be NaN, which no integer can hold.
    if (std::isinf(magnitude))
        return;
    const auto fraction = static_cast<std::int64_t>(std::floor((magnitude - std::floor(magnitude)) * 100000000.0));
    // The fraction is at most 100000000, so it fits 32 bits.
    const auto digits = static_cast<std::int32_t>(fraction);
    // Seven steps leave a divisor of 10 and a count of 7; an eighth reaches 1, for which
    // decimals() answers -1.
    while (digits % static_cast<std::int32_t>(m_divisor) != 0) {
        ++m_count;
        m_divisor /= 10;
        if (m_divisor <= 1)
            break;
    }
}

// The identifier is read from m_info because the parameter has been moved from by then; this
// relies on m_info being declared before m_identifier. A later setInfo does not change the
// identifier.
LogChannel::LogChannel(std::shared_ptr<LogChannelInfo> info, LogDataSource* source)
    : m_source(source), m_info(std::move(info)), m_identifier(m_info ? m_info->identifier : kelm::Uuid())
{
}

// The lock spans both the load and the attempt to retain, so forgetSource cannot complete between
// them and the pointer still leads to a live object when its count is examined.
kelm::RCPtr<LogDataSource> LogChannel::holdSource() const
{
    const std::lock_guard lock(m_sourceLock);
    return kelm::retainIfAlive(m_source.load(std::memory_order_acquire));
}

// Waits for a holdSource in progress; calls after it find null.
void LogChannel::forgetSource() noexcept
{
    const std::lock_guard lock(m_sourceLock);
    m_source.store(nullptr, std::memory_order_release);
}

kelm::String LogChannel::name() const
{
    // One snapshot serves both the null test and the read, so a setInfo on another thread cannot
    // come between them.
    const auto information = info();
    return information ? information->name : kelm::String();
}

kelm::String LogChannel::expression() const
{
    const auto information = info();
    return information ? information->script : kelm::String();
}

RateSpec LogChannel::rateSpec() const
{
    const auto information = info();
    return information ? information->rateSpec() : RateSpec();
}

bool LogChannel::isSparse() const
{
    const auto information = info();
    return information && information->isConstant();
}

void LogChannel::decodeSamples(SampleBlock& block) const
{
    if (const auto information = info())
        information->decodeSamples(block);
}

std::shared_ptr<const kelm::units::UnitsModel> LogChannel::unitSystem() const
{
    const auto source = holdSource();
    return source ? source->unitSystem() : LogDataSource::builtinUnits();
}

// The test and the replacement happen under one hold of the channel lock, so two callers cannot
// both find the units missing. The source is not told here; adoptUnits does that.
bool LogChannel::setUnitsIfMissing(const kelm::units::UnitID& units)
{
    const std::lock_guard lock(*this);
    // Asking for the override already in place, an empty one included, counts as no change and
    // avoids a needless new record.
    const auto current = info();
    if (!current || !current->effectiveUnits().isEmpty() || current->unitsOverride == units)
        return false;
    auto copy = LogChannelInfo::clone(*current);
    copy->setUnitsOverride(units);
    setInfo(std::move(copy));
    return true;
}

bool LogChannel::adoptUnits(const kelm::units::UnitID& units)
{
    if (!setUnitsIfMissing(units))
        return false;
    // The channel lock was released when setUnitsIfMissing returned, so the source is free to take
    // its own locks.
    notifyUnitsChanged();
    return true;
}

void LogChannel::markAsDistance()
{
    const std::lock_guard lock(*this);
    const auto current = info();
    if (!current)
        return;
    auto copy = LogChannelInfo::clone(*current);
    copy->flags |= LogChannelInfo::Distance;
    setInfo(std::move(copy));
}

void LogChannel::bindSource(LogChannel& channel)
{
    const std::lock_guard lock(*this);
    const auto current = info();
    if (!current)
        return;
    auto copy = LogChannelInfo::clone(*current);
    copy->bindSourceChannel(channel);
    setInfo(std::move(copy));
}

void LogChannel::notifyUnitsChanged()
{
    if (const auto source = holdSource())
        source->channelUnitsChanged(this);
}

kelm::String LogChannel::idText() const
{
    if (m_identifier.isNull())
        return {};
    // Sixteen bytes make 32 digits; the last place is for the terminator.
    char digits[33];
    kelm::HexEncode16(m_identifier.data(), digits);
    return kelm::String(L"~{") + kelm::String(digits);
}

void LogChannel::lockChannel()
{
    // Tested before waiting, since a thread that owns the source's lock and waits here could
    // deadlock with one that holds the channel and wants the source. The held source is let go at
    // the end of this statement, before the channel lock is taken, and after a throw the lock is
    // not held.
    if (const auto source = holdSource(); source && source->rwMutex().writerThread() == kelm::CurrentSystemThreadId())
        throw kelm::Exception(L"Lock ordering violation");
    m_channelLock.lock();
}

void LogChannel::notifyLimitsChanged()
{
    if (const auto source = holdSource())
        source->channelLimitsChanged(this);
}

void LogChannel::definitionTexts(kelm::String& first, kelm::String& second, bool& empty)
{
    const auto information = info();
    kelm::String text = information ? information->messageText : kelm::String();
    if (text.empty() && information) {
        if (const auto root = information->rootSource())
            text = root->messageText;
    }
    first = text;
    second = text;
    empty = text.empty();
}

void LogChannel::invalidate()
{
    // The source is told before the channel lock is taken, as letting go of the source may end it.
    if (const auto source = holdSource())
        source->channelChanged(this);
    const std::lock_guard lock(*this);
    m_positionIndex.clear();
}

bool LogChannel::hasPositionIndex()
{
    const std::lock_guard lock(*this);
    return !m_positionIndex.empty();
}

void LogChannel::requestLimits()
{
    {
        const std::lock_guard lock(*this);
        const auto current = info();
        // The mark is set once, but every call asks the source again to move the channel forward.
        if (current && !current->hasFlag(LogChannelInfo::LimitsRequested)) {
            auto copy = LogChannelInfo::clone(*current);
            copy->flags |= LogChannelInfo::LimitsRequested;
            setInfo(std::move(copy));
        }
    }
    if (const auto source = holdSource())
        source->prioritiseLimits(kelm::RCPtr<LogChannel>(this));
}

void LogChannel::queueOwnLimits()
{
    if (const auto source = holdSource())
        source->queueLimits(kelm::RCPtr<LogChannel>(this));
}

void LogChannel::cancelOwnLimits()
{
    if (const auto source = holdSource())
        source->cancelLimits(kelm::RCPtr<LogChannel>(this));
}

void LogChannel::notifyPeakDataChanged()
{
    if (const auto source = holdSource())
        source->channelPeakDataChanged(this);
}

// The caller's pointer ends up with the old data, so that data is freed outside both locks.
void LogChannel::setPeakData(std::unique_ptr<PeakData>& data)
{
    // A null pointer is turned into empty data, which keeps m_peakData non-null; the other peak
    // methods use it without a test.
    if (!data)
        data = std::make_unique<PeakData>();
    {
        const std::lock_guard lock(*this);
        const std::lock_guard peak(m_peakLock);
        // The number continues from the installed data whatever the caller put in, so a reader
        // comparing peakGeneration notices the exchange.
        data->generation = m_peakData->generation + 1;
        m_peakData.swap(data);
    }
    notifyPeakDataChanged();
}

// Empties the data in place rather than dropping the object, which must stay non-null. The
// generation is left as it is and no notification is sent.
void LogChannel::clearPeakData()
{
    const std::lock_guard peak(m_peakLock);
    m_peakData->entries.reset();
    m_peakData->bucketWidth = 0;
}

std::int64_t LogChannel::peakBucketWidth()
{
    const std::lock_guard peak(m_peakLock);
    return m_peakData->bucketWidth;
}

std::int32_t LogChannel::peakGeneration()
{
    const std::lock_guard peak(m_peakLock);
    return m_peakData->generation;
}

std::uint64_t LogChannel::readPeakData(std::uint64_t first, PeakEntry* out, std::uint64_t count)
{
    // Held over the whole loop, so the entries returned all come from one set of peak data.
    const std::lock_guard peak(m_peakLock);
    std::uint64_t done = 0;
    while (done < count) {
        // One read may deliver fewer entries than asked for, so the loop continues behind them
        // until the count is met or a read gives nothing.
        const std::uint64_t got = m_peakData->entries.read(first + done, out + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The caller gets the former index back in its argument.
void LogChannel::setPositionIndex(PositionIndex& index)
{
    const std::lock_guard lock(*this);
    m_positionIndex.swap(index);
}

std::int64_t LogChannel::positionHint(const kelm::NumberValue& value)
{
    const std::lock_guard lock(*this);
    return findStepPosition(m_positionIndex, value);
}

void LogChannel::setLimits(double minimum, double maximum, double mean, double deviation, std::int32_t decimals,
                           bool computed)
{
    // Limits not computed store the pair 0, 0. computeLimits takes a computed range as valid only
    // when its minimum is below its maximum, so that pair leaves the channel open for computation.
    const double computedMinimum = computed ? minimum : 0.0;
    const double computedMaximum = computed ? maximum : 0.0;
    bool installed = false;
    {
        const std::lock_guard lock(*this);
        const auto current = info();
        if (!current)
            return;
        // Any single difference replaces the record: waiting for several values to change
        // at once would drop updates that change only one of them.
        const bool changed = differs(current->minimum, minimum) || differs(current->maximum, maximum)
                             || differs(current->computedMinimum, computedMinimum)
                             || differs(current->computedMaximum, computedMaximum)
                             || differs(current->mean, mean) || differs(current->deviation, deviation)
                             || current->decimals != decimals;
        // Equal values install nothing and send no notification, which spares readers a new
        // revision.
        if (changed) {
            auto copy = LogChannelInfo::clone(*current);
            copy->minimum = minimum;
            copy->maximum = maximum;
            copy->computedMinimum = computedMinimum;
            copy->computedMaximum = computedMaximum;
            copy->mean = mean;
            copy->deviation = deviation;
            copy->decimals = decimals;
            copy->limitsStamp().store(-1);
            setInfo(std::move(copy));
            installed = true;
        }
    }
    // Sent after the lock's scope has ended, and only when a record was really replaced.
    if (installed)
        notifyLimitsChanged();
}

// Compares and averages the samples as read, and applies the scale and offset to the two extremes
// at the end.
void LogChannel::computeLimits()
{
    // A queued background task for the channel would only repeat this.
    if (const auto source = holdSource())
        source->cancelLimits(kelm::RCPtr<LogChannel>(this));
    const auto information = info();
    // A range whose ends are equal does not count as computed, so a channel with a single value is
    // walked again on each call.
    if (!information || !information->hasFlag(LogChannelInfo::AutoRange)
        || information->computedMinimum < information->computedMaximum)
        return;

    ChannelSampleCursor cursor(kelm::RCPtr<LogChannel>(this), kLimitsBlock);
    const double gain = cursor.scale();
    const double offset = cursor.offset();
    DecimalsEstimator estimator;
    // The extremes are kept as typed samples, so typedLess can compare them by their own type
    // rather than as doubles.
    Sample smallest;
    Sample largest;
    bool any = false;
    double count = 0.0;
    double mean = 0.0;
    double total = 0.0;
    // A constant channel answers its one sample at every index.
    const std::int64_t end = cursor.isConstant() ? 1 : cursor.sampleCount();
    // Sized for the largest block needed; a negative end counts as 0.
    std::vector<Sample> run(static_cast<std::size_t>(std::min(kLimitsBlock, std::max<std::int64_t>(end, 0))));
    for (std::int64_t first = 0; first < end; first += kLimitsBlock) {
        const auto wanted = static_cast<std::size_t>(std::min(kLimitsBlock, end - first));
        // Where the channel has no sample the block holds a NaN, which is skipped.
        cursor.readEntries(first, std::span<Sample>(run.data(), wanted));
        for (std::size_t i = 0; i < wanted; ++i) {
            const Sample& sample = run[i];
            const double x = sample.toDouble();
            if (sample.type == 0 || std::isnan(x))
                continue;
            // The first usable sample sets both extremes, so no starting value can slip into the
            // range.
            if (!any) {
                smallest = sample;
                largest = sample;
                any = true;
            } else {
                if (typedLess(sample, smallest))
                    smallest = sample;
                if (typedLess(largest, sample))
                    largest = sample;
            }
            count += 1.0;
            // Running mean and sum of squared deviations, with delta taken against the mean before
            // this sample. Samples 2 and 4: the first gives mean 2 and total 0, the second has
            // delta 2, adds 1/2 * 4 = 2 and moves the mean to 3. The deviation is then sqrt(2 / 2)
            // = 1.
            const double delta = x - mean;
            total += (count - 1.0) / count * delta * delta;
            mean += delta / count;
            estimator.add(x);
        }
        // Looked at once per block, so a closed channel stops after at most 4096 more samples and
        // stores nothing.
        if (isClosed())
            return;
    }
    // Also covers a channel without samples, for which the loop never ran.
    if (isClosed())
        return;
    // With no usable sample both ends become the offset.
    const double low = any ? gain * typedValue(smallest) + offset : offset;
    const double high = any ? gain * typedValue(largest) + offset : offset;
    const double deviation = count > 0.0 ? std::sqrt(total / count) : 0.0;
    // A negative scale swaps the ends: samples 1 to 3 with scale -2 and offset 0 give low -2 and
    // high -6, stored as -6 to -2.
    setLimits(std::min(low, high), std::max(low, high), count > 0.0 ? mean : 0.0, deviation, estimator.decimals(),
              true);
}

std::shared_ptr<LogChannelInfo> LogChannel::info() const
{
    const std::lock_guard lock(m_infoLock);
    return m_info;
}

void LogChannel::setInfo(std::shared_ptr<LogChannelInfo> info)
{
    // A second hold on the new record: the swap below leaves the old one in the parameter, and
    // another thread may replace m_info again before the last step.
    const std::shared_ptr<LogChannelInfo> current = info;
    {
        const std::lock_guard lock(m_infoLock);
        m_info.swap(info);
    }
    // Advanced after the swap, so a reader that sees the new revision also finds the new record or
    // a later one.
    m_infoRevision.fetch_add(1, std::memory_order_acq_rel);
    // info is the replaced record now; it ends outside the information lock.
    if (current && info)
        current->replaces(*info);
}

std::span<const Sample> LogChannel::samplesInPlace(std::int64_t, std::int64_t)
{
    return {};
}

MathParseResult LogChannel::compile()
{
    return {};
}

bool LogChannel::isStale() const
{
    return false;
}

std::int64_t LogChannel::durationByRate()
{
    const auto information = info();
    // With an interval the duration is the time of the index after the last sample: index 10 for
    // 10 samples. Without one it is the time of the last sample, index 9.
    if (const std::int64_t interval = information->rateSpec().toNanoseconds(); interval > 0)
        return timeOfSample(information->sampleCount, interval);
    if (information->sampleCount <= 0)
        return 0;
    return timeAtIndex(information->sampleCount - 1);
}

std::int64_t LogChannel::timeAtIndexByRate(std::int64_t index)
{
    const auto information = info();
    if (information->isConstant() || index < 0)
        return 0;
    if (const std::int64_t interval = information->rateSpec().toNanoseconds(); interval > 0)
        return timeOfSample(index, interval);
    // Without an interval the time is stored with the sample, so a block with room for one value
    // and one time is read. When nothing is delivered the answer is 0.
    SampleBlock block;
    block.startIndex = index;
    block.elementCount = 1;
    block.values.resize(1);
    block.times.resize(1);
    std::int64_t next = index;
    return readSamples(block, next) > 0 ? block.times[0] : 0;
}

bool LogChannel::indexAtTimeByRate(std::int64_t time, std::int64_t& index)
{
    const auto information = info();
    const std::int64_t count = information->sampleCount;
    if (count <= 0)
        return false;
    if (information->isConstant()) {
        index = 0;
        return true;
    }
    if (const std::int64_t interval = information->rateSpec().toNanoseconds(); interval > 0) {
        // Times outside the log go to its ends. With 100 samples and an interval of 10, time 25
        // gives 2, time 5000 gives 99 and a negative time gives 0.
        index = std::clamp<std::int64_t>(time / interval, 0, count - 1);
        return true;
    }
    // The last sample whose time is not after the time.
    std::int64_t low = 0;
    // The bisection needs times that do not fall as the index rises. A time before the first
    // sample ends at index 0, and each step may read one sample.
    std::int64_t high = count - 1;
    while (low < high) {
        // Rounded up, so that low always moves: with low 4 and high 5 the middle is 5. Rounded
        // down it would be 4, and low = middle would repeat forever.
        const std::int64_t middle = low + (high - low + 1) / 2;
        if (timeAtIndex(middle) <= time)
            low = middle;
        else
            high = middle - 1;
    }
    index = low;
    return true;
}

std::int64_t LogChannel::indexAtTime(std::int64_t time)
{
    std::int64_t index = -1;
    // Whatever the virtual call left in index is ignored when it answers false.
    return indexAtTime(time, index) ? index : -1;
}

bool LogChannel::onNameChanged(const kelm::String&)
{
    return false;
}

void LogChannel::setMathInfo(kelm::RCPtr<MathInfo>) {}

void LogChannel::setInputs(const std::vector<MathLayerInput>&, std::uint32_t) {}

void LogChannel::collectDependencies(std::vector<kelm::RCPtr<LogChannel>>&) {}

NullChannel::NullChannel(std::shared_ptr<LogChannelInfo> info)
    : LogChannel(std::move(info)), m_interval(0), m_count(0)
{
    // Qualified because the constructor's parameter, already moved from, hides the member function
    // of the same name.
    const auto information = LogChannel::info();
    const RateSpec rate = information->rateSpec();
    if (rate.kind == RateSpec::Variable)
        throw kelm::Exception(L"NullChannel: Cannot be a variable rate channel.");
    m_interval = rate.toNanoseconds();
    m_count = information->sampleCount;
}

std::int64_t NullChannel::readSamples(SampleBlock& block, std::int64_t& nextIndex)
{
    // Everything the reader handed over reads zero, also what lies beyond the samples written.
    std::fill(block.raw.begin(), block.raw.end(), std::uint8_t{0});
    std::fill(block.values.begin(), block.values.end(), Sample{});
    std::fill(block.times.begin(), block.times.end(), 0);
    const std::int64_t first = block.startIndex;
    // Set before the early return, so the caller has a defined next index even for a negative
    // start.
    nextIndex = first;
    if (first < 0)
        return 0;
    const std::uint64_t room = std::min<std::uint64_t>(block.elementCount, block.values.size());
    std::int64_t written = 0;
    // Stops at the room in the block or at the last sample, whichever comes first: of 10 samples,
    // a read from 8 with room for 4 writes 2 and sets the next index to 10. A start past the end
    // writes none.
    for (std::int64_t i = first; static_cast<std::uint64_t>(written) < room && i < m_count; ++i, ++written)
        if (block.timesInUse() && static_cast<std::size_t>(written) < block.times.size())
            block.times[static_cast<std::size_t>(written)] = timeOfSample(i, m_interval);
    nextIndex = first + written;
    return written;
}

bool NullChannel::indexAtTime(std::int64_t time, std::int64_t& index)
{
    // Also keeps the division below from dividing by zero.
    if (m_interval <= 0)
        return false;
    // Truncated toward zero, so a time less than one interval before the start is sample 0.
    const std::int64_t quotient = time / m_interval;
    // The unsigned comparison refuses both sides at once: with an interval of 10, time -25 gives
    // -2, which turns into a huge number and fails like an index past the end.
    if (static_cast<std::uint64_t>(quotient) >= static_cast<std::uint64_t>(m_count))
        return false;
    index = quotient;
    return true;
}

std::int64_t NullChannel::timeAtIndex(std::int64_t index)
{
    return timeOfSample(index, m_interval);
}

std::int64_t NullChannel::duration()
{
    // The time of the index just after the last sample, so the last sample's own interval is
    // included.
    return timeOfSample(m_count, m_interval);
}

bool NullChannel::timeWindow(std::int64_t& first, std::int64_t& last)
{
    first = 0;
    last = 0;
    return true;
}

} // namespace vlx
