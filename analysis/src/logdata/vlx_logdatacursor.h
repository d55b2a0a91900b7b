// Reading a logged channel sample by sample: a cursor that loads the channel's samples in
// blocks (or views them where the channel keeps them in memory) and answers times, indexes and
// scaled values, and a pair of cursors that maps times to the values of a rising channel (a
// distance) and back.
#pragma once

#include "core/kelm_rcobject.h"
#include "data/kelm_numbervalue.h"
#include "units/kelm_units.h"
#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatarate.h"
#include "logdata/vlx_logdatasample.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>

namespace vlx {

// Belongs to one thread at a time and takes no lock; the channel locks what it shares. Holds
// the channel and the information it read when it attached.
class ChannelSampleCursor
{
public:
    static constexpr std::int64_t DefaultBlockSize = 256;
    // The interpolation override that means "as the channel says".
    static constexpr std::int32_t ChannelInterpolation = -2;

    ChannelSampleCursor() = default;
    explicit ChannelSampleCursor(kelm::RCPtr<LogChannel> channel, std::int64_t blockSize = DefaultBlockSize);
    ChannelSampleCursor(const ChannelSampleCursor&) = delete;
    ChannelSampleCursor& operator=(const ChannelSampleCursor&) = delete;

    // Reads another channel (nothing when it is the same one); no position afterwards.
    void setSource(kelm::RCPtr<LogChannel> channel);
    const kelm::RCPtr<LogChannel>& channel() const noexcept { return m_channel; }
    const std::shared_ptr<LogChannelInfo>& info() const noexcept { return m_info; }
    std::int64_t blockSize() const noexcept { return m_blockSize; }

    // Drops the loaded samples and the position.
    void reset() noexcept;
    // Reads the channel's information again (count, rate, scaling), dropping the position.
    void refreshInfo();
    // Moves to a sample index, loading the block that holds it; false, and no position, when
    // the channel has no such sample. Every index reads sample 0 of a constant channel.
    bool seek(std::int64_t index);
    // Moves n samples on; false, and no position, past the last sample.
    bool advance(std::int64_t count);
    // Block start plus offset; -1 without a position.
    std::int64_t position() const noexcept;

    // The time of the current sample; 0 without a position. At a fixed rate (first index +
    // position) × interval: the first time is left out, where timeAt, indexAt and seekTime
    // count from it (the fixed-rate channels of this system start at 0, where both agree).
    std::int64_t currentTime() const;
    // The time of a sample index, without moving.
    std::int64_t timeAt(std::int64_t index) const;
    // The index of the last sample at or before a time (fixed rate: (time - first time) /
    // interval, not below 0; 0 before a late first sample); -1 without a channel.
    std::int64_t indexAt(std::int64_t time) const;
    // Positions on the sample for a time; false when there is none.
    bool load(std::int64_t time);
    // Positions on the last sample at or before a time: false without a channel, for a
    // fixed-rate channel without an interval, before time 0 of a fixed rate, and past the
    // last sample (which empties the block). A constant channel answers true only at time 0.
    bool seekTime(std::int64_t time);
    // Moves to the block after the current one; whether one was loaded.
    bool nextBlock();
    // Back to sample 0.
    void rewind();
    // Drops both blocks; no position.
    void clear() noexcept { reset(); }
    // On the last sample; false for a channel without samples.
    bool seekLast();
    // The value at a time by the interpolation in use: 0 the sample at or before the time, 1
    // linear and 2 cosine in the samples' own number kind, 3 cubic as a 64-bit real. The
    // fraction between two samples is taken exactly from their nanosecond times. Without a
    // sample there {0, type 0}, except on a constant channel, which answers its sample; a time
    // before the first sample of read times answers that sample (the leading NaN of a channel
    // that starts late). Leaves the cursor on the later sample.
    Sample valueAt(std::int64_t time);
    // The maths' reading of a time: positions as load does and gives the value there, scaled
    // as currentSample scales it; between two samples the earlier one without interpolation,
    // else (every other kind) valueAt's linear interpolation taken in reals. The position
    // stays on the earlier sample; a quiet NaN where load finds no sample.
    Sample readBlock(std::int64_t time);

    // The current sample with the cursor's factor and offset applied: unchanged when they are
    // 1 and 0, else a 64-bit real; a quiet NaN real without a position.
    Sample currentSample() const;
    Sample currentRaw() const { return currentSample(); }
    // The raw cell at the position through the channel information's single-value decoder;
    // {0, type 0} without raw cells there.
    kelm::NumberValue currentConverted() const;
    // The current sample as stored, without scaling; a quiet NaN real without a position.
    Sample currentEntry() const;
    double currentValue() const { return currentSample().toDouble(); }
    // Block reads, for readers that take many samples at once. Samples first to first +
    // out.size() - 1 as a seek to each and then currentSample (readValues, as doubles) or
    // currentEntry (readEntries) give them: a quiet NaN where there is no sample, sample 0
    // everywhere from index 0 on for a constant channel. The position stays as it was; the
    // samples come from the loaded block where it holds them, the rest from the channel in
    // one request, or in place where the channel keeps them in memory.
    void readValues(std::int64_t first, std::span<double> out);
    void readEntries(std::int64_t first, std::span<Sample> out);
    // readBlock(time).toDouble() for each time, and the entry at each time (load, then
    // currentEntry); these move the position.
    void readValuesAt(std::span<const std::int64_t> times, std::span<double> out);
    void readEntriesAt(std::span<const std::int64_t> times, std::span<Sample> out);
    // timeAt of the indexes first to first + out.size() - 1.
    void timesAt(std::int64_t first, std::span<std::int64_t> out) const;
    // Samples first to first + count - 1 as stored, where the loaded block (or the channel's
    // samples viewed in place) holds every one of them; empty otherwise, and always for a
    // constant channel. Reads nothing and keeps the position.
    std::span<const Sample> loadedSamples(std::int64_t first, std::size_t count) const noexcept;

    // For a channel whose values do not fall with time: when it reaches the value, linear
    // between the samples around it; the first or last sample's time outside its values.
    std::int64_t timeAtValue(double value);

    std::int64_t sampleCount() const noexcept { return m_count; }
    // The declared raw type code of the samples; 0 when none is declared.
    std::int32_t sampleType() const noexcept;
    const RateSpec& rate() const noexcept { return m_rate; }
    std::int64_t interval() const noexcept { return m_interval; }
    bool isConstant() const noexcept { return m_constant; }
    // Whether index 0 is a sample at time 0, a quiet NaN, shown before a channel of read times
    // whose first sample lies later; the channel's sample i is then index i + 1.
    bool hasLeadingSample() const noexcept { return m_leading; }
    // The time of the channel's first sample; fixed-rate times count from it.
    std::int64_t firstTime() const noexcept { return m_firstTime; }
    bool isFixedRate() const noexcept { return m_rate.kind == RateSpec::Fixed; }
    // Samples per second: -1 without a channel or for an undefined rate, then 0 for a constant
    // channel, 1e9 / interval for a rate with an interval, 0 for a rate that is off, else -1.
    double sampleRate() const noexcept;
    double scale() const noexcept { return m_scale; }
    double offset() const noexcept { return m_offset; }
    // Replaces the factor and offset by the conversion from the channel's unit to unit, when
    // both are of one quantity; otherwise they stay. The unit system is one shared default
    // until channels carry their source's.
    void convertTo(const kelm::units::UnitID& unit);
    // Empties the block, converts to metres and interpolates linearly: how the cursors that
    // map time to distance are prepared.
    void resetForDistance();

    // 0 none, 1 linear; ChannelInterpolation follows the channel's information.
    void setInterpolation(std::int32_t kind) noexcept { m_interpolation = kind; }
    std::int32_t interpolation() const noexcept;

    // 1 on the cursor of a program's distance channel.
    std::int32_t distanceMark() const noexcept { return m_distanceMark; }
    void setDistanceMark(std::int32_t mark) noexcept { m_distanceMark = mark; }

private:
    void attach();
    // Reads the information again when the channel's revision has moved.
    void refresh();
    bool hasBlock() const noexcept { return m_block.startIndex >= 0 && !m_samples.empty(); }
    // The current sample's time as timeAt gives it; 0 without a position.
    std::int64_t sampleTime() const;
    bool computesTimes() const noexcept { return m_constant || (isFixedRate() && m_interval > 0); }
    // The channel's index of a cursor index past the leading sample.
    std::int64_t channelIndex(std::int64_t index) const noexcept { return m_leading && index > 0 ? index - 1 : index; }
    void loadBlock(std::int64_t start);
    // Reads up to wanted samples from the channel's index first into a block, with times when
    // asked, and decodes them; the count delivered.
    std::int64_t readChannel(SampleBlock& block, std::int64_t first, std::int64_t wanted, bool withTimes);
    // valueAt from the sample the cursor stands on, the earlier one, with an interpolation
    // kind; reals: a linear or cosine result in 64-bit reals whatever the samples' kind.
    Sample interpolateFrom(std::int64_t time, std::int32_t kind, bool reals);
    // A run of the samples from index start on (at most wanted of them): from the loaded block,
    // in place in the channel, or read from it; none when the channel has no sample there.
    std::span<const Sample> samplesFrom(std::int64_t start, std::size_t wanted);
    // Calls take(offset, samples) for the runs of samples first + offset on, in order, and
    // returns the offset where they end: up to there every index has its sample.
    template <class Take>
    std::size_t forEachRun(std::int64_t first, std::size_t count, Take take);

    kelm::RCPtr<LogChannel> m_channel;
    std::shared_ptr<LogChannelInfo> m_info;
    SampleBlock m_block;
    // The loaded samples from m_block.startIndex on: the block's values, or the channel's own
    // samples in place.
    std::span<const Sample> m_samples;
    // The block before the current one, kept so that one step back reads nothing.
    SampleBlock m_previous;
    std::span<const Sample> m_previousSamples;
    // The decoding settings built from the information when it was read.
    BitFieldExtractor m_format;
    std::int32_t m_revision = 0;
    // Where block reads put the samples the loaded block does not hold.
    SampleBlock m_span;
    std::int64_t m_position = 0;
    std::int64_t m_blockSize = DefaultBlockSize;
    double m_scale = 1.0;
    double m_offset = 0.0;
    std::int64_t m_count = 0;
    RateSpec m_rate{RateSpec::Undefined, 1, 1};
    std::int64_t m_interval = 0;
    bool m_constant = false;
    bool m_leading = false;
    std::int64_t m_firstTime = 0;
    std::int32_t m_interpolation = ChannelInterpolation;
    std::int32_t m_distanceMark = 0;
};

// Two cursors over one channel whose values rise with time (a distance): the first answers the
// time at a value, the second the value at a time, so neither disturbs the other's position.
// Used by one thread at a time. The conversions never throw: a missing or cancelled channel
// answers 0, a channel without samples the fallback value.
class CursorPair
{
public:
    CursorPair();
    CursorPair(const CursorPair&) = delete;
    CursorPair& operator=(const CursorPair&) = delete;

    // Both cursors on the channel, prepared for distances (metres, linear); the flag, count
    // and fallback value 0 and the bound the largest value.
    void setSource(const kelm::RCPtr<LogChannel>& channel);
    // Exchanges everything, cursor positions included.
    void swap(CursorPair& other) noexcept;
    const kelm::RCPtr<LogChannel>& channel() const noexcept { return m_channel; }

    // The sample position a search for a value starts from, by the channel's position index
    // (the value turned back into the channel's raw scale); 0 without a channel.
    std::int64_t seekGuess(double value) noexcept;
    // Linear between the samples around the value; the first sample's time below the values,
    // the last one's past them.
    std::int64_t timeAtValue(double value) noexcept;
    // The time of the last sample before the value is passed, without interpolation.
    std::int64_t timeAtValueStep(double value) noexcept;
    // The value at a time, linear between samples; past the samples the last value, or the
    // fallback value when the channel has none.
    double valueAtTime(std::int64_t time) noexcept;

    // The names the maths reads the pair by.
    double valueAt(std::int64_t time) noexcept { return valueAtTime(time); }
    std::int64_t timeAt(double value) noexcept { return timeAtValue(value); }

    // Kept for the log file that owns the pair; the conversions read only defaultValue.
    bool flag = false;
    std::int64_t count = 0;
    double defaultValue = 0.0;
    std::int64_t bound = std::numeric_limits<std::int64_t>::max();
    kelm::NumberValue value;
    std::int64_t extra = 0;

private:
    bool usable() const noexcept;
    std::int64_t walk(double value, bool step);

    // Held apart so that swap exchanges cursors with their loaded blocks as they are.
    std::unique_ptr<ChannelSampleCursor> m_first;
    std::unique_ptr<ChannelSampleCursor> m_second;
    kelm::RCPtr<LogChannel> m_channel;
};

} // namespace vlx
