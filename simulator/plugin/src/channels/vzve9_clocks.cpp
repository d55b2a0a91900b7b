/*
 * Implements the channels that show time: time of day, stopwatch, countdown, estimated arrival and
 * lap timer figures. The first three register for periodic calls in init and give the registration
 * back in their destructors; arrival and lap channels take their inputs through setValue. Incoming
 * calls mostly just note values and clear m_computed, and calculate then brings the record up to
 * date and publishes it. Stopwatch and countdown measure with the running clock, not the
 * millisecond counter, and write their state to the retained slot after each event they handle.
 */
#include "channels/vzve9_clocks.h"

#include "base/vzve9_numbers.h"
#include "base/vzve9_payload.h"
#include "base/vzve9_retained.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_channelsystem.h"
#include "channels/vzve9_gauge.h"

#include "storage_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vzve9 {

namespace {

constexpr std::uint16_t MillisecondsRecord = VID_MILLISECS;
constexpr std::uint16_t SecondsRecord = VID_SECONDS;
constexpr std::uint16_t MinutesRecord = VID_MINUTES;
constexpr std::uint16_t HoursRecord = VID_HOURS;
constexpr std::uint16_t WordRecord = VID_WORD;
constexpr std::uint16_t LongRecord = VID_LONG;
constexpr std::uint16_t StopwatchButtonRecord = VID_STOPWATCH_BUTTON_METHOD;
constexpr std::uint16_t BoolRecord = VID_BOOL;
constexpr std::uint16_t LapTypeRecord = VID_LT_TYPE;
constexpr std::uint16_t PredictModeRecord = VID_LAP_PREDICT_MODE;
constexpr std::uint16_t TrackWidthRecord = VID_TRACK_WIDTH_M;

constexpr std::int16_t EventStart = 0;
constexpr std::int16_t EventStop = 1;
constexpr std::int16_t EventReset = 2;
constexpr std::int16_t EventUp = 3;
constexpr std::int16_t EventDown = 4;
constexpr std::int16_t EventToggle = 17;

constexpr std::uint32_t MsPerDay = 86400000;
constexpr std::uint32_t MsPerHour = 3600000;
constexpr std::uint8_t MaxHours = 0x7F;
// The longest duration a record holds: 127:59:59.99.
constexpr std::uint32_t MaxDurationMs = MaxHours * MsPerHour + 59 * 60000 + 59 * 1000 + 990;

// Offsets in a channel's retained slot.
constexpr std::uint32_t SlotState = 0;
constexpr std::uint32_t SlotTime = 4;
// A stopwatch keeps its whole ClockTime here, a countdown one word with its remaining
// milliseconds.
constexpr std::uint32_t SlotRecord = 8;

// Milliseconds since midnight by the running clock, so 01:00:02.50 with a millisecond digit of 3
// gives 3602503. Without a bridge the time stands at 0.
std::uint32_t clockMs() noexcept
{
    ChannelSystem* system = channelSystem();
    if (!system)
        return 0;
    const ClockTime clock = system->runningClock();
    return clock.hours * MsPerHour + clock.minutes * 60000u + clock.seconds * 1000u + clock.hundredths * 10u
           + clock.millisecondDigit;
}

// A duration below the record's limit into hours, minutes, seconds and hundredths.
void showDuration(std::uint32_t ms, ClockTime& record) noexcept
{
    // The cap also keeps bit 7 of the hours clear, which would mark the duration as negative.
    // 3725678 ms becomes 1:02:05.67.
    ms = std::min(ms, MaxDurationMs);
    record.hours = static_cast<std::uint8_t>(ms / MsPerHour);
    record.minutes = static_cast<std::uint8_t>((ms / 60000) % 60);
    record.seconds = static_cast<std::uint8_t>((ms / 1000) % 60);
    record.hundredths = static_cast<std::uint8_t>((ms / 10) % 100);
}

// Both times must be below MsPerDay, or the subtraction can wrap. From 86399000 to 1000 the result
// is 1000 + 86400000 - 86399000 = 2000 ms.
std::uint32_t since(std::uint32_t now, std::uint32_t before) noexcept
{
    // Clock ms restart at midnight.
    return now >= before ? now - before : now + MsPerDay - before;
}

void writeWord(const Output& channel, std::uint32_t at, std::uint32_t word) noexcept
{
    retainedWrite(channel.retainedOffset + at, &word, sizeof word);
}

// Retained bytes may hold anything, so each field is brought into its range before it can be
// shown. ClockTime has to fit in the two words read.
void readRecord(const Output& channel, ClockTime& record) noexcept
{
    const std::uint32_t words[2] = {retainedRead(channel.retainedOffset + SlotRecord),
                                    retainedRead(channel.retainedOffset + SlotRecord + 4)};
    std::memcpy(&record, words, sizeof record);
    record.hours = std::min(record.hours, MaxHours);
    record.minutes = std::min<std::uint8_t>(record.minutes, 59);
    record.seconds = std::min<std::uint8_t>(record.seconds, 59);
    record.hundredths = std::min<std::uint8_t>(record.hundredths, 99);
}

// A word that is no known state counts as Reset, so the event handling does not meet a state it
// has no rule for.
std::int16_t storedState(std::uint32_t word) noexcept
{
    switch (word) {
    case StopwatchOutput::Running:
    case StopwatchOutput::Stopped:
    case StopwatchOutput::Held:
        return static_cast<std::int16_t>(word);
    default:
        return StopwatchOutput::Reset;
    }
}

}   // namespace

// ---- periodic registration

bool PeriodicRegistration::ensure(Output* channel) noexcept
{
    // Calling this again while registered does nothing, so init may run repeatedly without taking
    // a second slot. After a refusal, or without a bridge, the next init tries again.
    if (!m_registered) {
        ChannelSystem* system = channelSystem();
        m_registered = system && system->registerPeriodic(channel);
    }
    return m_registered;
}

// The flag is cleared even when the bridge has gone, so a later ensure registers afresh.
void PeriodicRegistration::release(Output* channel) noexcept
{
    if (!m_registered)
        return;
    if (ChannelSystem* system = channelSystem())
        system->unregisterPeriodic(channel);
    m_registered = false;
}

// ---- time of day

TimeOutput::~TimeOutput()
{
    m_periodic.release(this);
    forgetChannelPointers(this);
}

bool TimeOutput::init() noexcept
{
    clearSourceValues();
    return m_periodic.ensure(this);
}

void TimeOutput::setInteger(std::int32_t, std::uint32_t time, std::uint16_t) noexcept
{
    m_time = time;
}

bool TimeOutput::calculate() noexcept
{
    ChannelSystem* system = channelSystem();
    if (!system)
        return false;
    m_record = system->runningClock();
    publishTime(&m_record, m_time);
    return true;
}

void TimeOutput::onEvent(std::int16_t code) noexcept
{
    ChannelSystem* system = channelSystem();
    if (!system)
        return;
    // The empty value equals ZeroSeconds, so an unknown code has to return from the switch;
    // falling through would zero the seconds of the clock.
    ClockOperation operation{};
    switch (code) {
    case 2:
        operation = ClockOperation::ZeroSeconds;
        break;
    case 3:
        operation = ClockOperation::MinuteUp;
        break;
    case 4:
        operation = ClockOperation::MinuteDown;
        break;
    case 20:
        operation = ClockOperation::DayUp;
        break;
    case 21:
        operation = ClockOperation::DayDown;
        break;
    case 30:
        operation = ClockOperation::HourUp;
        break;
    case 31:
        operation = ClockOperation::HourDown;
        break;
    case 32:
        operation = ClockOperation::MinuteUpOnly;
        break;
    case 33:
        operation = ClockOperation::MinuteDownOnly;
        break;
    default:
        return;
    }
    system->clockOperation(operation);
    m_computed = 0;
}

// ---- stopwatch

StopwatchOutput::~StopwatchOutput()
{
    m_periodic.release(this);
}

bool StopwatchOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case MillisecondsRecord:
        // The payload is in milliseconds: 456 is kept as 45 hundredths, and 1000 or more is held
        // at 99.
        m_record.hundredths = static_cast<std::uint8_t>(std::min(loadU16(payload) / 10, 99));
        return true;
    case SecondsRecord:
        m_record.seconds = std::min<std::uint8_t>(loadByte(payload), 59);
        return true;
    case MinutesRecord:
        m_record.minutes = std::min<std::uint8_t>(loadByte(payload), 59);
        return true;
    case HoursRecord:
        m_record.hours = std::min(loadByte(payload), MaxHours);
        return true;
    case StopwatchButtonRecord:
    case LongRecord:
        return true;
    default:
        return false;
    }
}

// Runs on events, not on ticks. A running stopwatch needs no more, since its reading follows from
// the stored start time.
void StopwatchOutput::store() noexcept
{
    if (!retained)
        return;
    writeWord(*this, SlotState, static_cast<std::uint32_t>(m_state));
    writeWord(*this, SlotTime, m_start);
    retainedWrite(retainedOffset + SlotRecord, &m_record, sizeof m_record);
}

bool StopwatchOutput::init() noexcept
{
    clearSourceValues();
    if (retained && retainedIsValid()) {
        m_state = storedState(retainedRead(retainedOffset + SlotState));
        // The remainder keeps a damaged start time inside one day, as since() requires.
        m_start = retainedRead(retainedOffset + SlotTime) % MsPerDay;
        readRecord(*this, m_record);
    } else {
        m_record = ClockTime{};
        m_state = Reset;
        m_ticking = 0;
        m_computed = 0;
    }
    return m_periodic.ensure(this);
}

void StopwatchOutput::setInteger(std::int32_t, std::uint32_t time, std::uint16_t) noexcept
{
    // The first tick after a reset only arms the count, and m_now still equals the start time, so
    // the reading is 0. Later ticks move m_now: started at 5000, a tick at 6234 shows 1.23
    // seconds. In other states m_now stays put and the reading is frozen.
    if (m_state == Running) {
        if (!m_ticking)
            m_ticking = 1;
        else
            m_now = clockMs();
        m_computed = 0;
    }
    m_time = time;
}

bool StopwatchOutput::evaluate() noexcept
{
    // The reading is worked out anew from the start time rather than added up, so missed or late
    // ticks cause no drift.
    if (m_ticking && !m_computed) {
        showDuration(since(m_now, m_start), m_record);
        m_computed = 1;
    }
    return true;
}

void StopwatchOutput::onEvent(std::int16_t code) noexcept
{
    // A toggle starts a stopped or reset stopwatch and stops a running or held one.
    if (code == EventToggle)
        code = m_state == Stopped || m_state == Reset ? EventStart : EventStop;
    switch (code) {
    case EventStart:
        // A held stopwatch ignores a start until a stop or reset has ended the hold. From any
        // other state, running included, the start counts from zero again.
        if (m_state == Held)
            return;
        m_state = Running;
        m_start = m_now = clockMs();
        m_computed = 0;
        break;
    case EventStop:
    case Held:
        // The record is otherwise refreshed only in calculate, so it is brought up to the last
        // tick here, before store() writes it. One already stopped or held keeps its reading.
        if (retained && m_state != Stopped && m_state != Held) {
            m_computed = 0;
            evaluate();
        }
        // The event code doubles as the new state.
        m_state = code;
        break;
    case EventReset:
        m_record = ClockTime{};
        m_computed = 0;
        // Without this, evaluate would fill the cleared record again from the old start time.
        m_ticking = 0;
        m_state = Reset;
        break;
    default:
        return;
    }
    store();
}

bool StopwatchOutput::calculate() noexcept
{
    evaluate();
    publishTime(&m_record, m_time);
    return true;
}

// ---- countdown

CDwatchOutput::~CDwatchOutput()
{
    m_periodic.release(this);
}

std::uint32_t CDwatchOutput::presetMs() const noexcept
{
    return m_presetHours * MsPerHour + m_presetMinutes * 60000u + m_presetSeconds * 1000u;
}

bool CDwatchOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case HoursRecord:
        m_presetHours = std::min(loadByte(payload), MaxHours);
        return true;
    case MinutesRecord:
        m_presetMinutes = std::min<std::uint8_t>(loadByte(payload), 59);
        return true;
    case SecondsRecord:
        m_presetSeconds = std::min<std::uint8_t>(loadByte(payload), 59);
        return true;
    case MillisecondsRecord: {
        const std::uint32_t hundredths = std::min(loadU16(payload) / 10, 99);
        // Whole seconds stay and the rest is replaced: with 12340 ms remaining, a payload of 567
        // gives 12560.
        m_remaining = m_remaining / 1000 * 1000 + hundredths * 10;
        return true;
    }
    case WordRecord:
        m_step = loadU16(payload);
        return true;
    case LongRecord:
        return true;
    default:
        return false;
    }
}

void CDwatchOutput::store() noexcept
{
    if (!retained)
        return;
    writeWord(*this, SlotState, static_cast<std::uint32_t>(m_state));
    writeWord(*this, SlotTime, m_last);
    writeWord(*this, SlotRecord, m_remaining);
}

bool CDwatchOutput::init() noexcept
{
    clearSourceValues();
    if (retained && retainedIsValid()) {
        m_state = storedState(retainedRead(retainedOffset + SlotState));
        m_last = retainedRead(retainedOffset + SlotTime) % MsPerDay;
        // The cap keeps a damaged word within what the record can show, and leaves room for
        // EventUp to add its step without overflow.
        m_remaining = std::min(retainedRead(retainedOffset + SlotRecord), MaxDurationMs);
    } else {
        m_remaining = presetMs();
        m_state = StopwatchOutput::Reset;
        m_ticking = 0;
    }
    // Makes the first evaluate fill the record even if the countdown is not running.
    m_computed = 0;
    return m_periodic.ensure(this);
}

void CDwatchOutput::setInteger(std::int32_t, std::uint32_t time, std::uint16_t) noexcept
{
    if (m_state == StopwatchOutput::Running) {
        m_now = clockMs();
        // The first tick sets the point to count from, so time spent stopped, or before a restored
        // countdown ticks again, is not taken off.
        if (!m_ticking) {
            m_ticking = 1;
            m_last = m_now;
        }
        m_computed = 0;
    }
    m_time = time;
}

// Takes off the time since the previous evaluation and moves m_last on, so each stretch counts
// once: 5000 ms left, m_last 1000 and m_now 1250 leave 4750. At 0 the state does not change, so a
// running countdown given more time by EventUp goes on counting.
bool CDwatchOutput::evaluate() noexcept
{
    if (m_computed)
        return true;
    // The record follows every change; only a ticking countdown loses time.
    if (m_ticking) {
        const std::uint32_t elapsed = since(m_now, m_last);
        m_remaining = elapsed < m_remaining ? m_remaining - elapsed : 0;
        m_last = m_now;
    }
    showDuration(m_remaining, m_record);
    m_computed = 1;
    return true;
}

void CDwatchOutput::onEvent(std::int16_t code) noexcept
{
    if (code == EventToggle)
        code = m_state == StopwatchOutput::Stopped || m_state == StopwatchOutput::Reset ? EventStart : EventStop;
    switch (code) {
    // Only the state changes: the countdown goes on from what remains, and the next tick chooses
    // m_last if the count is not ticking yet.
    case EventStart:
        m_state = StopwatchOutput::Running;
        break;
    case EventStop:
        // This must come before m_ticking is cleared, because evaluate takes time off only while
        // ticking. It lets store() write the remainder as of the last tick.
        if (retained && m_state != StopwatchOutput::Stopped) {
            m_computed = 0;
            evaluate();
        }
        m_state = StopwatchOutput::Stopped;
        m_ticking = 0;
        break;
    case EventReset:
        m_remaining = presetMs();
        m_state = StopwatchOutput::Reset;
        m_computed = 0;
        m_ticking = 0;
        break;
    case EventUp:
        m_remaining = std::min(m_remaining + m_step, MaxDurationMs);
        m_computed = 0;
        break;
    case EventDown:
        // The comparison keeps the unsigned value from wrapping: 3000 ms less a step of 5000 gives
        // 0.
        m_remaining = m_remaining > m_step ? m_remaining - m_step : 0;
        m_computed = 0;
        break;
    default:
        return;
    }
    store();
}

bool CDwatchOutput::calculate() noexcept
{
    evaluate();
    publishTime(&m_record, m_time);
    return true;
}

// ---- estimated time of arrival

bool ETAOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    return true;
}

void ETAOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    const std::int16_t at = findSourceByPort(rid);
    if (at < 0 || std::isnan(value))
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    entry.value = value;
    entry.time = time;
    entry.hasValue = 1;
    m_time = time;
    m_computed = 0;
}

bool ETAOutput::evaluate() noexcept
{
    ChannelSystem* system = channelSystem();
    // Position 0 in the source list is the distance and position 1 the speed. Until both have a
    // value the record stays as it was, and calculate still publishes it.
    if (m_computed || m_sources.size() < 2 || !m_sources[0].hasValue || !m_sources[1].hasValue || !system)
        return true;
    const double distance = m_sources[0].value;
    const double speed = m_sources[1].value;
    std::int32_t s = 0;
    // Distance is tested first, so at the destination the arrival time is now even when standing
    // still. The speed test also keeps zero out of the division.
    if (distance <= 0.0)
        s = 0;
    else if (speed <= 0.0)
        s = LongestSeconds;
    else
        s = std::min(truncateSaturating<std::int32_t>(distance * 3600.0 / speed), LongestSeconds);
    const ClockTime clock = system->runningClock();
    m_record = clock;
    m_record.hundredths = 0;
    m_record.millisecondDigit = 0;
    // The clock's own fields are held first, so a broken clock cannot carry past a day.
    const std::uint32_t total = std::min<std::uint32_t>(clock.hours, 23) * 3600u
                                + std::min<std::uint32_t>(clock.minutes, 59) * 60u
                                + std::min<std::uint32_t>(clock.seconds, 59) + static_cast<std::uint32_t>(s);
    // At 22:45:10 with distance 150 and speed 60 the trip takes 9000 s; the total of 90910 s wraps
    // past midnight to 01:15:10.
    m_record.hours = static_cast<std::uint8_t>((total / 3600) % 24);
    m_record.minutes = static_cast<std::uint8_t>((total / 60) % 60);
    m_record.seconds = static_cast<std::uint8_t>(total % 60);
    m_computed = 1;
    return true;
}

bool ETAOutput::calculate() noexcept
{
    evaluate();
    publishTime(&m_record, m_time);
    return true;
}

// ---- lap timer figures

bool LapTimeOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    ChannelSystem* system = channelSystem();
    LapTimerFigures* lap = system ? system->lapTimer() : nullptr;
    switch (recordId) {
    case LapTypeRecord:
        m_kind = loadByte(payload);
        return true;
    case BoolRecord:
        m_timeFormat = loadByte(payload);
        return true;
    case PredictModeRecord:
        m_predictMode = loadByte(payload);
        // The mode is passed on at once, since calculate sends the lap timer only samples and not
        // its settings.
        if (lap)
            lap->setPredictMode(m_predictMode);
        return true;
    case TrackWidthRecord:
        m_trackWidth = static_cast<std::int32_t>(loadU32(payload));
        if (lap)
            lap->setTrackWidth(m_trackWidth);
        return true;
    default:
        return false;
    }
}

bool LapTimeOutput::timeFormat() const noexcept
{
    // Average speeds are numbers whichever record came last.
    return m_timeFormat != 0 && m_kind != 10 && m_kind != 11;
}

void LapTimeOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    const std::int16_t at = findSourceByPort(rid);
    if (at < 0 || !std::isfinite(value))
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    entry.value = value;
    entry.time = time;
    entry.hasValue = 1;
    m_time = time;
    m_hasInput = 1;
    // Remembers where the port stands in the source list, so inputValue can fetch it without a
    // search.
    if (rid >= 1 && rid <= m_positions.size())
        m_positions[rid - 1] = at;
}

// The port must be at least 1 and within m_positions, as it is used as an index unchecked;
// calculate asks for 1 to 4. A port with no position, or one beyond the present source list, reads
// as 0.
double LapTimeOutput::inputValue(std::uint16_t rid) const noexcept
{
    const std::int16_t at = m_positions[rid - 1];
    return at >= 0 && static_cast<std::size_t>(at) < m_sources.size() ? m_sources[static_cast<std::size_t>(at)].value
                                                                        : 0.0;
}

void LapTimeOutput::onEvent(std::int16_t code) noexcept
{
    ChannelSystem* system = channelSystem();
    if (code == EventReset && system && system->lapTimer())
        system->lapTimer()->reset();
}

bool LapTimeOutput::calculate() noexcept
{
    ChannelSystem* system = channelSystem();
    LapTimerFigures* lap = system ? system->lapTimer() : nullptr;
    if (!lap)
        return false;
    LapReading reading;
    // The feeding kind passes its inputs to the lap timer and publishes zero itself. Mode 1 sends
    // the speed from port 1; mode 3 also sends longitude, latitude and heading from ports 2 to 4.
    // A kind above LastKind publishes zero as well.
    if (m_kind == FeedKind) {
        if (m_predictMode == 1 || m_predictMode == 3)
            lap->speedSample(inputValue(1), m_time);
        if (m_predictMode == 3)
            lap->gpsUpdate(inputValue(2), inputValue(3), inputValue(4), m_time);
    } else if (m_kind <= LastKind) {
        reading = lap->reading(m_kind);
    }
    ClockTime record;
    msToClockTime(reading.ms, record);
    const bool asTime = timeFormat();
    // Going through the record gives consumers the same figure the gauges show, cut to hundredths:
    // 83456 ms is passed on as 83450.
    const double number = asTime ? clockTimeToSignedMs(record) : reading.number;
    const std::uint32_t now = channelClockNow();
    // Without an input the channel has no time of its own: the present moment stands in.
    const std::uint32_t consumerTime = m_hasInput ? m_time : now;
    for (const ConsumerEntry& consumer : consumers())
        consumer.consumer->setValue(number, consumerTime, consumer.rid);
    // Gauges are stamped with the present moment even when the inputs have a time of their own.
    for (const GaugeEntry& gauge : gauges()) {
        if (asTime)
            gauge.gauge->setTime(&record, now, 0);
        else
            gauge.gauge->setValue(number, now, 0);
    }
    return true;
}

}   // namespace vzve9
