/*
 * Keeps trip figures that outlast a power cycle, an adjustable calibration value, and a hold for a
 * displayed figure. Each counter stores a base reading and works out its figure as the difference
 * from the live input; when the input jumps back, the base moves and the figure stays. Events
 * reset or step the figures, and the retained slot is rewritten so that init can resume from it. A
 * pending reset marks a counter that has no valid base yet. The distance channel also reports its
 * manual steps on AdjustmentRid, which the freeze channel uses to correct a figure it is holding.
 */
#include "channels/vzve9_trips.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_retained.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_gauge.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>

namespace vzve9 {

namespace {

constexpr std::uint16_t MinRecord = VID_MIN;
constexpr std::uint16_t MaxRecord = VID_MAX;
constexpr std::uint16_t SignedRecord = VID_SIGNED;
constexpr std::uint16_t MultiplierRecord = VID_MULTIPLIER;
constexpr std::uint16_t DoubleRecord = VID_DOUBLE;
constexpr std::uint16_t ResolutionRecord = VID_RESOLUTION;
constexpr std::uint16_t ResetValueRecord = VID_RESET_VALUE;
constexpr std::uint16_t FreezeMethodRecord = VID_FREEZE_BUTTON_METHOD;
constexpr std::uint16_t BoolRecord = VID_BOOL;
constexpr std::uint16_t WrapRecord = VID_WRAP_AROUND;
constexpr std::uint16_t AlwaysDefaultRecord = VID_ALWAYS_USE_DEFAULT;

// The step and reset records both distance counters take; a value beyond the reals is refused.
bool setDistanceRecord(std::uint16_t recordId, double value, double& resolution, double& base,
                       std::uint8_t& resetPending) noexcept
{
    switch (recordId) {
    case ResolutionRecord:
        // A value that is not finite leaves the setting as it was, yet the record still counts as
        // taken.
        if (std::isfinite(value))
            resolution = value;
        return true;
    case ResetValueRecord:
        if (std::isfinite(value)) {
            base = value;
            // The record supplies the base itself, so there is nothing left to wait for.
            resetPending = 0;
        }
        return true;
    default:
        return false;
    }
}

constexpr std::int16_t EventStart = 0;
constexpr std::int16_t EventStop = 1;
constexpr std::int16_t EventReset = 2;
constexpr std::int16_t EventUp = 3;
constexpr std::int16_t EventDown = 4;

// The stored fuel base that marks a reset still to come.
constexpr double FuelResetMarker = -1000001.0;
// Lies just above the marker, so init recognises it by a plain comparison: -1000001 is below
// -1000000. It follows that any stored base below this limit reads as a pending reset.
constexpr double FuelResetBelow = -1000000.0;

// Offsets of the reals in a channel's retained slot.
constexpr std::uint32_t SlotFirst = 0;
// Each real takes 8 bytes. The third place is used by the distance to go alone.
constexpr std::uint32_t SlotSecond = 8;
constexpr std::uint32_t SlotThird = 16;

// Callers check retained first; neither this nor readReal does.
void writeReal(const Output& channel, std::uint32_t at, double value) noexcept
{
    retainedWrite(channel.retainedOffset + at, &value, sizeof value);
}

double readReal(const Output& channel, std::uint32_t at) noexcept
{
    return retainedReadReal(channel.retainedOffset + at);
}

// Turns the negative index of a missing source into null. The pointer refers to an element of the
// vector and holds only while the vector is not resized.
SourceEntry* firstInput(std::vector<SourceEntry>& sources, std::int16_t at) noexcept
{
    return at < 0 ? nullptr : &sources[static_cast<std::size_t>(at)];
}

}   // namespace

// ---- fuel used

bool FuelOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case ResetValueRecord: {
        const double base = loadReal(payload);
        if (!std::isfinite(base))
            return true;
        m_base = base;
        m_resetPending = 0;
        return true;
    }
    case SignedRecord:
        // This record can only switch counting down off; a nonzero byte leaves the direction as it
        // is.
        if (loadByte(payload) == 0)
            m_countDown = 0;
        return true;
    default:
        return false;
    }
}

SourceEntry* FuelOutput::input() noexcept
{
    return firstInput(m_sources, findSourceByPort(1));
}

void FuelOutput::store() noexcept
{
    if (!retained)
        return;
    writeReal(*this, SlotFirst, m_base);
    writeReal(*this, SlotSecond, m_used);
}

void FuelOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    SourceEntry* entry = rid == 1 ? input() : nullptr;
    // A value that is not finite must not get in: it could become the base and be written to
    // retained memory.
    if (!entry || !std::isfinite(value))
        return;
    // The first reading after a reset becomes the base. With 120 arriving here, the used figure is
    // 0, and a later 123.5 makes it 3.5.
    if (m_resetPending) {
        m_base = value;
        m_used = 0.0;
        m_resetPending = 0;
        entry->hasValue = 1;
        m_computed = 0;
        store();
    }
    if (value != entry->value)
        m_computed = 0;
    entry->value = value;
    entry->hasValue = 1;
    entry->time = time;
    m_time = time;
}

bool FuelOutput::evaluate() noexcept
{
    // Until a reading supplies the new base the output is 0, whatever m_computed says.
    if (m_resetPending) {
        m_output = 0.0;
        return true;
    }
    if (m_computed)
        return true;
    const SourceEntry* entry = input();
    if (!entry)
        return false;
    // Counting up can show the figure restored from retained memory before the input speaks;
    // counting down needs the live input.
    if (!entry->hasValue) {
        if (m_countDown)
            return false;
        m_output = m_used;
        return true;
    }
    m_time = entry->time;
    m_computed = 1;
    if (m_countDown) {
        // A difference beyond the reals holds the last output.
        const double left = m_base - entry->value;
        if (std::isfinite(left))
            m_output = left;
    } else {
        // A difference beyond the reals moves the base, as a falling input does.
        const double d = entry->value - m_base;
        // With base 100 and 20 used, an input of 110 gives only 10. The base drops to 90 and the
        // figure stays at 20; an input of 115 then gives 25.
        if (!std::isfinite(d) || m_used > d) {
            m_base = entry->value - m_used;
        } else if (m_used != d) {
            m_used = d;
            store();
        }
        m_output = m_used;
    }
    // Counting down past the base ends at 0: base 50 and input 55 would give -5.
    if (m_output < 0.0)
        m_output = 0.0;
    return true;
}

void FuelOutput::onEvent(std::int16_t code) noexcept
{
    if (code != EventReset)
        return;
    m_resetPending = 1;
    m_used = 0.0;
    if (retained) {
        // The marker carries the reset through a power-off that comes before the next reading.
        writeReal(*this, SlotFirst, FuelResetMarker);
        writeReal(*this, SlotSecond, 0.0);
    }
}

bool FuelOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    if (!retained) {
        // Without stored figures there is no base to resume from, so counting starts at the next
        // reading.
        m_resetPending = 1;
    } else if (retainedIsValid()) {
        m_base = readReal(*this, SlotFirst);
        m_used = readReal(*this, SlotSecond);
        m_resetPending = m_base < FuelResetBelow ? 1 : 0;
    } else {
        // The memory is not valid: the figure is cleared now, and the base follows with the first
        // reading, when store writes both.
        m_used = 0.0;
        writeReal(*this, SlotSecond, m_used);
        m_resetPending = 1;
    }
    return true;
}

bool FuelOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishValue(m_output, m_time);
    return true;
}

// ---- distance travelled

bool DistanceOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    return setDistanceRecord(recordId, loadReal(payload), m_resolution, m_base, m_resetPending);
}

SourceEntry* DistanceOutput::input() noexcept
{
    return firstInput(m_sources, findSourceByPort(1));
}

void DistanceOutput::store() noexcept
{
    if (!retained)
        return;
    writeReal(*this, SlotFirst, m_base);
    writeReal(*this, SlotSecond, m_travelled);
}

void DistanceOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (std::isfinite(value))
        takeSingleInput(value, time, rid);
}

bool DistanceOutput::evaluate() noexcept
{
    // Unlike fuel, a new reading does not end a pending reset here. A reset record does, or a
    // reset event while the input has a value.
    if (m_resetPending) {
        m_output = 0.0;
        return true;
    }
    const SourceEntry* entry = input();
    if (!entry)
        return false;
    if (m_computed)
        return true;
    if (!entry->hasValue)
        return false;
    m_time = entry->time;
    m_computed = 1;
    // A difference beyond the reals moves the base, as a falling input does.
    const double d = entry->value - m_base;
    // With base 100 and 50 travelled, an input of 120 gives only 20, so the base moves to 70 and
    // the figure stays at 50. The moved base is stored, so a restart resumes from the same pair.
    if (!std::isfinite(d) || m_travelled > d) {
        m_base = entry->value - m_travelled;
        store();
    } else if (m_travelled != d) {
        m_travelled = d;
        store();
    }
    m_output = m_travelled;
    return true;
}

void DistanceOutput::onEvent(std::int16_t code) noexcept
{
    switch (code) {
    case EventReset: {
        const SourceEntry* entry = input();
        if (entry && entry->hasValue) {
            m_base = entry->value;
            m_travelled = 0.0;
            m_computed = 0;
            // A reset taken from the live input is complete: a pending one would hold the
            // output at 0 until a reset record came.
            m_resetPending = 0;
            store();
        } else {
            m_resetPending = 1;
        }
        // A reset also clears the sum of the manual steps, and listeners are told of it on the
        // next calculate.
        m_adjustment = 0.0;
        m_adjustmentChanged = 1;
        break;
    }
    case EventUp:
    case EventDown: {
        // No base is set yet, so there is nothing to step.
        if (m_resetPending)
            return;
        const double step = code == EventUp ? m_resolution : -m_resolution;
        // A step that would leave the reals is refused.
        if (!std::isfinite(m_travelled + step) || !std::isfinite(m_adjustment - step)
            || !std::isfinite(m_base - step))
            return;
        // Figure and base move in opposite directions, so the next evaluate finds the same
        // difference and keeps the step. With base 100, input 150 and a step of 1, the figure
        // becomes 51, the base 99, and 150 - 99 is 51. The adjustment takes the opposite sign of
        // the step, which FreezeOutput relies on.
        m_travelled += step;
        m_adjustment -= step;
        m_base -= step;
        m_computed = 0;
        m_adjustmentChanged = 1;
        store();
        break;
    }
    default:
        break;
    }
}

bool DistanceOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    if (retained && retainedIsValid()) {
        m_base = readReal(*this, SlotFirst);
        m_travelled = readReal(*this, SlotSecond);
        m_resetPending = 0;
    } else {
        m_travelled = 0.0;
        if (retained)
            writeReal(*this, SlotSecond, m_travelled);
        // Set last, so a reset record has to come after init to end this state.
        m_resetPending = 1;
    }
    return true;
}

bool DistanceOutput::calculate() noexcept
{
    const bool published = evaluate();
    if (published)
        publishValue(m_output, m_time);
    // Sent even when evaluate had nothing to publish, and once for each change, because the flag
    // is cleared afterwards.
    if (m_adjustmentChanged) {
        for (const ConsumerEntry& consumer : consumers())
            consumer.consumer->setValue(m_adjustment, m_time, AdjustmentRid);
        for (const GaugeEntry& gauge : gauges())
            gauge.gauge->setValue(m_adjustment, m_time, AdjustmentRid);
        m_adjustmentChanged = 0;
    }
    return published;
}

// ---- distance to go

bool DistCountdownOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    const double value = loadReal(payload);
    switch (recordId) {
    case DoubleRecord:
        if (std::isfinite(value)) {
            m_target = value;
            // Kept apart from m_target, which the up and down events change; a reset event goes
            // back to this one.
            m_resetTarget = value;
        }
        return true;
    default:
        return setDistanceRecord(recordId, value, m_resolution, m_base, m_resetPending);
    }
}

SourceEntry* DistCountdownOutput::input() noexcept
{
    return firstInput(m_sources, findSourceByPort(1));
}

void DistCountdownOutput::store() noexcept
{
    if (!retained)
        return;
    writeReal(*this, SlotFirst, m_base);
    writeReal(*this, SlotSecond, m_target);
    writeReal(*this, SlotThird, m_travelled);
}

// m_travelled counts downwards from 0, so it is added: target 100 and travelled -30 show 70. Past
// the target the output stays at 0.
void DistCountdownOutput::showTarget() noexcept
{
    m_output = std::max(0.0, m_target + m_travelled);
}

void DistCountdownOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid != 1 || !input() || !std::isfinite(value))
        return;
    // The first reading after a reset becomes the base, and only now are base, target and
    // travelled stored together.
    if (m_resetPending) {
        m_base = value;
        m_travelled = 0.0;
        m_resetPending = 0;
        m_computed = 0;
        store();
    }
    takeSingleInput(value, time, rid);
}

bool DistCountdownOutput::evaluate() noexcept
{
    if (m_computed)
        return true;
    const SourceEntry* entry = input();
    if (!entry)
        return false;
    // Shows the target before the input has spoken. m_computed stays clear, so the next call looks
    // again.
    if (!entry->hasValue || m_resetPending) {
        showTarget();
        return true;
    }
    m_time = entry->time;
    const double d = m_base - entry->value;
    // With base 500 and input 530, d is -30. If the input falls back to 520, d would be -20, so
    // the base moves to 490 and the travelled distance stays at -30.
    if (!std::isfinite(d) || m_travelled < d) {
        m_base = m_travelled + entry->value;
        store();
    } else if (m_travelled != d) {
        m_travelled = d;
        store();
    }
    showTarget();
    m_computed = 1;
    return true;
}

void DistCountdownOutput::onEvent(std::int16_t code) noexcept
{
    switch (code) {
    case EventReset:
        m_resetPending = 1;
        m_target = m_resetTarget;
        // Set here because m_computed is not cleared: an evaluate before the next reading may
        // return at once with this output.
        m_output = m_resetTarget;
        m_travelled = 0.0;
        // A stored 0 makes init treat the reset as still pending after a restart.
        if (retained)
            writeReal(*this, SlotThird, m_travelled);
        break;
    case EventUp: {
        double target = m_target + m_resolution;
        // Past the target a plain step could leave the output at 0. With target 100, travelled
        // -130 and a step of 10, the sum would be -20, so the target becomes 140 and 10 remains to
        // go.
        if (target + m_travelled < 0.0)
            target = m_resolution - m_travelled;
        // A target beyond the reals is refused.
        if (std::isfinite(target))
            m_target = target;
        m_computed = 0;
        break;
    }
    case EventDown:
        // The target never falls below one step: from 25 with a step of 10 it goes to 15 and then
        // to 10.
        m_target = std::max(m_target - m_resolution, m_resolution);
        m_computed = 0;
        break;
    default:
        break;
    }
}

bool DistCountdownOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    if (retained && retainedIsValid()) {
        m_base = readReal(*this, SlotFirst);
        m_target = readReal(*this, SlotSecond);
        m_travelled = readReal(*this, SlotThird);
        // Only a negative distance shows that counting had begun. Otherwise the stored base is
        // given up and the next reading sets a new one.
        m_resetPending = m_travelled >= 0.0 ? 1 : 0;
    } else {
        m_resetPending = 1;
    }
    return true;
}

bool DistCountdownOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishValue(m_output, m_time);
    return true;
}

// ---- calibration

bool CalibrationOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case MinRecord:
    case MaxRecord:
    case MultiplierRecord:
    case DoubleRecord:
    case ResolutionRecord: {
        // Minimum, maximum and resolution have a record each; the multiplier and double records
        // both set the value itself.
        const double value = loadReal(payload);
        if (!std::isfinite(value))
            return true;
        if (recordId == MinRecord)
            m_minimum = value;
        else if (recordId == MaxRecord)
            m_maximum = value;
        else if (recordId == ResolutionRecord)
            m_resolution = value;
        else
            m_value = value;
        return true;
    }
    case BoolRecord:
        m_limit = loadByte(payload);
        return true;
    case WrapRecord:
        m_wrap = loadByte(payload);
        return true;
    case AlwaysDefaultRecord:
        m_alwaysDefault = loadByte(payload);
        return true;
    default:
        return false;
    }
}

// Brings a value back between the limits, which themselves count as inside. Wrapping goes to the
// opposite limit and drops the excess: with limits 0 and 10, both 11 and 14 become 0, while
// without wrapping they become 10.
double CalibrationOutput::held(double value) const noexcept
{
    if (value < m_minimum)
        return m_wrap ? m_maximum : m_minimum;
    if (value > m_maximum)
        return m_wrap ? m_minimum : m_maximum;
    return value;
}

void CalibrationOutput::store() noexcept
{
    if (retained)
        writeReal(*this, SlotFirst, m_value);
}

void CalibrationOutput::setValue(double value, std::uint32_t, std::uint16_t) noexcept
{
    if (!std::isfinite(value))
        return;
    // An incoming value is held to the limits whether or not m_limit is set; that flag governs the
    // events and init.
    m_value = held(value);
    store();
}

void CalibrationOutput::onEvent(std::int16_t code) noexcept
{
    double next = m_value;
    switch (code) {
    case EventReset:
        next = m_default;
        break;
    case EventUp:
        next = m_value + m_resolution;
        break;
    case EventDown:
        next = m_value - m_resolution;
        break;
    default:
        return;
    }
    if (m_limit)
        next = held(next);
    // Unlimited steps still never leave the reals.
    if (std::isfinite(next))
        m_value = next;
    store();
}

bool CalibrationOutput::init() noexcept
{
    clearSourceValues();
    // The value from the setup records becomes what a reset goes back to. It has to be taken
    // before the stored value replaces it, and the records must be in before init.
    m_default = m_value;
    if (retained && !m_alwaysDefault && retainedIsValid()) {
        const double stored = readReal(*this, SlotFirst);
        if (std::isfinite(stored))
            m_value = stored;
    }
    // Applied after the restore, since a stored value may lie outside the limits of the present
    // setup.
    if (m_limit)
        m_value = held(m_value);
    m_computed = 0;
    return true;
}

bool CalibrationOutput::evaluate() noexcept
{
    // The adjusted value, so that the setup's calibration acts on what it feeds.
    m_published = m_value;
    return true;
}

bool CalibrationOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    // The value has no input time of its own, so it goes out with the present moment on each pass.
    m_time = channelClockNow();
    publishValue(m_published, m_time);
    return true;
}

// ---- freeze

bool FreezeOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != FreezeMethodRecord)
        return false;
    m_method = loadByte(payload);
    return true;
}

void FreezeOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!std::isfinite(value))
        return;
    // The latest kind of input decides whether evaluate and calculate handle a number or a time.
    m_numeric = 1;
    if (rid == 1) {
        m_hasInput = 1;
        m_live = value;
        m_time = time;
    } else if (rid == DistanceOutput::AdjustmentRid) {
        // Only noted here; evaluate applies it to a held figure. The live figure on RID 1 is
        // passed on without it.
        m_currentOffset = value;
    }
}

void FreezeOutput::setTime(const ClockTime* time, std::uint32_t ms, std::uint16_t) noexcept
{
    if (!time)
        return;
    m_numeric = 0;
    m_liveRecord = *time;
    // The first time also fills the record that calculate publishes, so that record is never
    // published unset.
    if (!m_hasInput) {
        m_frozenRecord = *time;
        m_hasInput = 1;
    }
    m_time = ms;
}

void FreezeOutput::freeze() noexcept
{
    // A freeze before any input is dropped, not remembered for later.
    if (!m_hasInput)
        return;
    if (m_numeric) {
        m_frozenValue = m_live;
        // The offset at this moment is the reference; only steps made during the freeze move the
        // held figure.
        m_offsetAtFreeze = m_currentOffset;
    } else {
        m_frozenRecord = m_liveRecord;
    }
    m_frozen = 1;
}

void FreezeOutput::release() noexcept
{
    m_frozen = 0;
    m_offsetAtFreeze = m_currentOffset;
}

void FreezeOutput::onEvent(std::int16_t code) noexcept
{
    // Method 0 follows the button: stop freezes and start releases. Method 1 toggles on start
    // alone and ignores stop. Other methods react to no event.
    if (m_method == 0) {
        if (code == EventStop)
            freeze();
        else if (code == EventStart)
            release();
    } else if (m_method == 1 && code == EventStart) {
        if (m_frozen)
            release();
        else
            freeze();
    }
}

bool FreezeOutput::evaluate() noexcept
{
    if (!m_hasInput)
        return false;
    if (!m_frozen) {
        if (m_numeric)
            m_output = m_live;
        else
            m_frozenRecord = m_liveRecord;
    } else if (m_numeric) {
        // An adjustment beyond the reals holds the last figure.
        const double moved = m_frozenValue + (m_offsetAtFreeze - m_currentOffset);
        // With 50 frozen at offset 0, one step up of 1 makes the distance channel report -1, and
        // 50 + (0 - -1) shows 51. The held figure thus follows manual corrections but not the
        // distance itself.
        if (std::isfinite(moved))
            m_output = moved;
    }
    return true;
}

bool FreezeOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    // m_time goes on following the inputs during a freeze, so a held figure is published with a
    // current time.
    if (m_numeric)
        publishValue(m_output, m_time);
    else
        publishTime(&m_frozenRecord, m_time);
    return true;
}

bool FreezeOutput::init() noexcept
{
    // Clears the source values only; a freeze in force and its held figure stay as they are.
    clearSourceValues();
    return true;
}

}   // namespace vzve9
