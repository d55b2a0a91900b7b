// Binding a parsed program to the data of its layers: channel names become sample cursors, a
// time base is chosen (or made), layers are aligned by distance; and the layer access the
// machine uses at run time.
#include "maths/machine/vlx_mathprogram.h"

#include "logdata/vlx_logdatarate.h"
#include "maths/language/vlx_mathexception.h"

#include <cmath>
#include <limits>

namespace vlx {

namespace {

// Starting value of the minimum in makeOwnTimeBase(), so slow channels never make a derived
// interval longer than this.
constexpr std::int64_t LongestOwnInterval = 100000;     // 100 µs
constexpr std::int64_t FallbackOwnInterval = 1000000;   // 1 ms
// The flag bits a program's own time base drops from a new channel information.
constexpr std::uint32_t OwnTimeBaseFlags = 0xFFF3FFDDu;

// Messages count layers from 1, so index 0 reads "1". The 64-bit parameter keeps the increment
// from overflowing for the largest 32-bit layer index.
kelm::String layerNumber(std::int64_t index)
{
    return kelm::String::number(static_cast<long long>(index + 1));
}

std::int64_t saturatingAdd(std::int64_t left, std::int64_t right)
{
    std::int64_t out = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of right alone
    // tells which limit to return.
    if (__builtin_add_overflow(left, right, &out))
        return right > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

std::int64_t saturatingSubtract(std::int64_t left, std::int64_t right)
{
    std::int64_t out = 0;
    // The test is reversed against the sum: subtracting a negative number is what overflows
    // upwards.
    if (__builtin_sub_overflow(left, right, &out))
        return right < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

// A power of ten seconds near the interval, in nanoseconds.
std::int64_t roundedToPowerOfTen(std::int64_t interval)
{
    if (interval <= 0)
        return FallbackOwnInterval;
    // The rounding is on the exponent, not the value: 20000 ns is 2e-5 s, whose logarithm of -4.7
    // rounds to -5 and gives 10000 ns, while 40000 ns rounds to -4 and gives 100000 ns.
    const double exponent = std::round(std::log10(static_cast<double>(interval) / 1e9));
    const int nanosecondExponent = static_cast<int>(exponent) + 9;
    if (nanosecondExponent < 0)
        return FallbackOwnInterval;
    std::int64_t out = 1;
    // Multiplying integers keeps the power exact. The caller passes at most 100000 ns, so the
    // product stays far below the 64-bit limit.
    for (int i = 0; i < nanosecondExponent; ++i)
        out *= 10;
    return out;
}

} // namespace

MathLayer& MathProgram::layer(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_layerSet.layers.size())
        throw MathVMException(L"Invalid layer: '%0'", {layerNumber(index)});
    return *m_layerSet.layers[static_cast<std::size_t>(index)];
}

void MathProgram::selectLayer(std::int32_t index)
{
    if (index < 0)
        throw MathVMException(L"Invalid layer '%0'.", {layerNumber(index)});
    // layer() throws before either member is assigned, so a bad index leaves the earlier selection
    // whole.
    m_currentLayer = &layer(index);
    m_currentLayerIndex = index;
}

MathLayer& MathProgram::currentLayer()
{
    // Reached until selectLayer() has succeeded once; whatever goes through here therefore depends
    // on a selection made first.
    if (!m_currentLayer)
        throw MathVMException(L"Invalid layer '%0'.", {layerNumber(m_currentLayerIndex)});
    return *m_currentLayer;
}

// Finds the cursor for a name index in the current layer, creating it on first use. The same index
// can lead to a different channel in another layer, which is why the cursors are cached per layer.
ChannelSampleCursor* MathProgram::channelOf(std::size_t nameIndex)
{
    MathLayer& current = currentLayer();
    if (nameIndex < current.cursors.size() && current.cursors[nameIndex])
        return current.cursors[nameIndex];
    if (!current.source)
        throw MathVMException(L"Layer '%0' has no source", {layerNumber(m_currentLayerIndex)});
    const kelm::String& name = m_channelNames.at(nameIndex);
    const kelm::RCPtr<LogChannel> channel = current.source->channel(name);
    if (!channel)
        throw MathVMException(L"Layer '%0' does not have a channel named '%1'", {layerNumber(m_currentLayerIndex), name});
    ChannelSampleCursor& cursor = appendCursor(channel);
    // The table grows on demand and shares its indices with m_channelNames; gaps stay null and are
    // filled when their name is first asked for.
    if (nameIndex >= current.cursors.size())
        current.cursors.resize(nameIndex + 1, nullptr);
    // The slot keeps a plain pointer, as do instructions and m_timeBase, so cursors must stay at
    // their address while more are appended.
    current.cursors[nameIndex] = &cursor;
    return &cursor;
}

// Looks up a lap's distance once and remembers it in the layer. A stored -1 means not yet worked
// out, and a lap outside the remembered list gives 0.
double MathProgram::lapDistance(std::int64_t lap, bool start)
{
    MathLayer& current = currentLayer();
    std::vector<double>& known = start ? current.lapStartDistances : current.lapEndDistances;
    if (lap < 0 || static_cast<std::size_t>(lap) >= known.size())
        return 0.0;
    // Taken by reference, so that the assignment below also fills the layer's list and the next
    // request returns early.
    double& distance = known[static_cast<std::size_t>(lap)];
    if (distance != -1.0 || !current.lapTable || lap >= current.lapTable->count())
        return distance;
    const LogDataLap& record = current.lapTable->lapAt(lap);
    distance = current.distance.valueAt(start ? record.start : record.end);
    return distance;
}

double MathProgram::lapStartDistance(std::int64_t lap)
{
    return lapDistance(lap, true);
}

double MathProgram::lapEndDistance(std::int64_t lap)
{
    return lapDistance(lap, false);
}

// Answers for the layer selected at the moment of the call, so the same time can give another
// distance inside layer(n).
double MathProgram::distanceAt(std::int64_t time)
{
    return currentLayer().distance.valueAt(time);
}

// Having no selected layer or no lap table gives null here, not the exception currentLayer() would
// throw. The pointer refers into the layer's own table and must not outlive it.
const std::vector<LogDataLap>* MathProgram::lapTable() const
{
    if (!m_currentLayer || !m_currentLayer->lapTable)
        return nullptr;
    return &m_currentLayer->lapTable->laps();
}

// Resolves the channels in instruction order, then aligns layers, then settles the time base. A
// referenced channel that fails to compile gives false; a missing channel or a reference to the
// owner itself throws.
bool MathProgram::bind()
{
    // Must come first, because channelOf() searches the selected layer. It also throws when there
    // are no layers, which the later uses of layers.front() rely on.
    selectLayer(0);
    m_referencedChannels.clear();
    m_timeBase = nullptr;
    m_distanceCursor = nullptr;
    m_usesLaps = m_usesDistance = m_usesLayers = m_needsRegularTimeBase = m_cacheResults = false;
    m_needsTiming = m_readsOtherSamples = false;

    // Every channel is bound in the main layer, also inside layer(n): the machine finds
    // those again in their own layer when it runs.
    bool failed = false;
    for (MathInstruction& instruction : m_instructions) {
        switch (instruction.code()) {
        // Setting m_usesLayers here changes how bindChannel() treats the channels that follow:
        // they stay name indices, while those already bound keep their main-layer cursor.
        case MathCode::EnterLayer:
            m_usesDistance = true;
            m_usesLayers = true;
            break;
        case MathCode::Call:
            if (const MathFunction* function = instruction.function()) {
                m_needsTiming = m_needsTiming || function->hasRequirement(MathFunction::TimeBase);
                m_readsOtherSamples = m_readsOtherSamples || function->hasRequirement(MathFunction::ArgumentHistory);
                m_usesLaps = m_usesLaps || function->hasRequirement(MathFunction::Laps);
                m_usesDistance = m_usesDistance || function->hasRequirement(MathFunction::Distance);
                m_needsRegularTimeBase = m_needsRegularTimeBase || function->hasRequirement(MathFunction::Filter);
            }
            break;
        case MathCode::PushInputVariable: {
            // A derived channel's input is the channel it is derived from.
            const auto source = m_owner ? m_owner->info()->sourceChannel() : nullptr;
            const auto reserved =
                m_inputVariableChannels.find(static_cast<std::int32_t>(instruction.operand.payload));
            // Without a source channel or a reserved name slot the instruction stays an input
            // variable.
            if (!source || reserved == m_inputVariableChannels.end())
                break;
            // The slot must hold the real name before bindChannel() reads it through the rewritten
            // operand.
            m_channelNames.at(reserved->second) = source->name;
            instruction.operand = MathValue{MathCode::PushChannel, reserved->second, 0};
            bindChannel(instruction, failed);
            break;
        }
        case MathCode::PushChannel:
            bindChannel(instruction, failed);
            break;
        default:
            break;
        }
        if (failed)
            return false;
    }

    // Precedes the time base steps because it sets m_distanceCursor, the first choice of
    // findFallbackTimeBase().
    if (m_usesDistance)
        alignLayers();
    // May replace the channel that won in competeForTimeBase(); the fallback search runs only when
    // neither step gave a time base.
    makeOwnTimeBase();
    if (!m_timeBase)
        findFallbackTimeBase();
    // Length alone is enough from 33 instructions on; a program of 32 needs one of the other
    // reasons.
    m_cacheResults = m_readsOtherSamples || m_usesDistance || m_usesLaps || m_usesLayers || m_instructions.size() > 32;
    if (m_timeBase) {
        m_timeBase->reset();
        m_timeBaseRate = m_timeBase->sampleRate();
    } else {
        // A negative rate marks a program without a time base, such as one made of constants with
        // no timing needs.
        m_timeBaseRate = -1.0;
    }
    return true;
}

// Ties a channel instruction to a cursor and enters that cursor for the time base. Compile failure
// is reported through failed, so the caller can stop without an exception.
void MathProgram::bindChannel(MathInstruction& instruction, bool& failed)
{
    const std::size_t index = static_cast<std::size_t>(instruction.operand.payload);
    const kelm::String& name = m_channelNames.at(index);
    MathLayer& current = currentLayer();

    ChannelSampleCursor* cursor = nullptr;
    // Two name indices can stand for the same channel, so the search goes by name. A hit reuses
    // the cursor and skips the recursion check and compile below, which were done when it was
    // first bound.
    for (ChannelSampleCursor* bound : current.cursors)
        if (bound && bound->channel() && bound->channel()->info()->name.IsSameAs(name, false)) {
            cursor = bound;
            break;
        }
    if (cursor) {
        if (index < current.cursors.size())
            current.cursors[index] = cursor;
    } else {
        cursor = channelOf(index);
        m_referencedChannels.insert(name);
        // Checked before compile() is called, so a channel that names itself ends in this message
        // and not in a compile of itself.
        if (cursor->channel().get() == m_owner)
            throw MathVMException(L"Recursive channel reference [%0]", {name});
        if (!cursor->channel()->compile().ok) {
            failed = true;
            return;
        }
        // Compiling a maths channel may have changed what it reports.
        cursor->refreshInfo();
    }
    // With a single layer the cursor can be fixed now. Once layers are in use the name index has
    // to remain, since the cursor depends on the layer selected at run time.
    if (!m_usesLayers) {
        instruction.operand = MathValue{MathCode::PushCursor, 0, 0};
        instruction.setPayload(cursor);
    }
    if (!cursor->isConstant())
        competeForTimeBase(*cursor);
}

// The first cursor takes the place; later ones win with more samples, or as a fixed rate against
// an irregular or slower holder. A fixed channel of 1000 samples thus replaces an irregular one of
// 5000. Only the current holder is compared, so the order of the channels can matter.
void MathProgram::competeForTimeBase(ChannelSampleCursor& cursor)
{
    if (!m_timeBase || cursor.sampleCount() > m_timeBase->sampleCount() ||
        (cursor.isFixedRate() && (!m_timeBase->isFixedRate() || cursor.interval() < m_timeBase->interval())))
        m_timeBase = &cursor;
}

// Works out where each layer with a source starts, from its time shift and then its distance
// shift, and stores the difference to the main layer's reference time.
void MathProgram::alignLayers()
{
    const std::int64_t mainReference = m_layerSet.layers.front()->referenceTime;
    for (std::size_t i = 0; i < m_layerSet.layers.size(); ++i) {
        MathLayer& layer = *m_layerSet.layers[i];
        if (!layer.source)
            continue;
        layer.distance.setSource(layer.source->distanceChannel());
        // With a reference time of 1000 and a shift of 200 the start is 1200; if the main
        // reference is 500 and there is no distance shift, timeOffset becomes 700. Extreme shifts
        // stop at the 64-bit limits instead of wrapping.
        std::int64_t start = saturatingAdd(layer.referenceTime, layer.timeShift);
        const double distance = layer.distance.valueAt(start);
        layer.startDistance = layer.distanceShift + distance;
        // A NaN shift is not 0 either.
        if (layer.distanceShift != 0.0) {
            if (!layer.distance.channel())
                throw MathVMException(L"Invalid distance channel on layer %0",
                                      {layerNumber(static_cast<std::int64_t>(i))});
            // Turns the shifted distance back into a time, so this start replaces the purely
            // time-based one.
            start = layer.distance.timeAt(distance + layer.distanceShift);
        }
        // Measured from the main layer's unshifted reference, so the main layer gets an offset of
        // its own when it is shifted.
        layer.timeOffset = saturatingSubtract(start, mainReference);
        layer.alignedStartTime = start;
    }
    const auto& main = m_layerSet.layers.front()->source;
    if (const kelm::RCPtr<LogChannel> distance = main ? main->distanceChannel() : nullptr) {
        ChannelSampleCursor& cursor = appendCursor(distance);
        cursor.setDistanceMark(1);
        m_distanceCursor = &cursor;
    }
}

// Replaces the chosen time base with an artificial fixed-rate channel, either because the owner
// asks for a fixed output rate or because a filter function would otherwise meet an irregular
// channel.
void MathProgram::makeOwnTimeBase()
{
    if (!m_owner)
        return;
    const auto ownerInfo = m_owner->info();
    const bool fixedOutput = ownerInfo->hasFlag(LogChannelInfo::FixedOutputRate);
    bool irregular = false;
    if (m_needsRegularTimeBase)
        for (const ChannelSampleCursor& cursor : m_cursors)
            irregular = irregular || (!cursor.isFixedRate() && !cursor.isConstant());
    if (!fixedOutput && !irregular)
        return;

    std::int64_t interval = 0;
    if (fixedOutput) {
        // The period is in milliseconds: 20 becomes 20000000 ns. The upper bound below stays under
        // the 64-bit maximum, which keeps the cast defined.
        const double requested = ownerInfo->requestedPeriod / 1000.0 * 1e9;
        // NaN, negative and out-of-range periods count as none.
        if (requested >= 1.0 && requested < 9.2e18)
            interval = static_cast<std::int64_t>(requested);
    }
    if (interval == 0) {
        interval = LongestOwnInterval;
        // Takes the shortest average sample spacing: 10 s with 500000 samples gives 20000 ns,
        // later rounded to 10000 ns. Empty channels are skipped, which also avoids dividing by
        // zero.
        for (const ChannelSampleCursor& cursor : m_cursors)
            if (cursor.sampleCount() != 0 && cursor.channel())
                interval = std::min(interval, cursor.channel()->duration() / cursor.sampleCount());
        // The integer division gives 0 when a channel has more samples than nanoseconds, hence the
        // separate case.
        interval = interval == 0 ? FallbackOwnInterval : roundedToPowerOfTen(interval);
    }

    // The time base has to span the longest channel. A program with no cursors takes the length of
    // the main layer's log instead, and without a source it stays 0.
    std::int64_t duration = 0;
    if (!m_cursors.empty()) {
        for (const ChannelSampleCursor& cursor : m_cursors)
            if (cursor.channel())
                duration = std::max(duration, cursor.channel()->duration());
    } else if (const auto& main = m_layerSet.layers.front()->source) {
        LogDataSourceInfo sourceInfo;
        main->getInfo(sourceInfo, LogDataSourceInfo::AllParts);
        duration = sourceInfo.logDuration;
    }

    auto info = std::make_shared<LogChannelInfo>();
    info->rate = {RateSpec::Fixed, interval, RateSpec::NanosecondsPerSecond};
    info->idText = OwnTimeBaseId;
    info->flags &= OwnTimeBaseFlags;
    // Values of the channels read at the own rate are interpolated linearly.
    info->interpolation = 1;
    info->storedInterpolation = 1;
    info->sampleCount = fixedRateSampleCount(duration, interval);
    m_ownChannel = kelm::makeRC<NullChannel>(std::move(info));
    m_timeBase = &appendCursor(m_ownChannel);
}

// Used when no bound channel could serve. Distance comes first; otherwise a channel of the main
// source is borrowed, but only if a called function needs timing.
void MathProgram::findFallbackTimeBase()
{
    if (m_distanceCursor) {
        m_timeBase = m_distanceCursor;
        return;
    }
    const auto& main = m_layerSet.layers.front()->source;
    if (!m_needsTiming || !main)
        return;
    std::vector<kelm::RCPtr<LogChannel>> channels;
    main->channels(channels);
    kelm::RCPtr<LogChannel> best;
    std::shared_ptr<LogChannelInfo> bestInfo;
    for (const auto& channel : channels) {
        const auto info = channel ? channel->info() : nullptr;
        if (!info || !info->hasFlag(LogChannelInfo::Enabled) || info->hasFlag(LogChannelInfo::OwnRate) ||
            info->isConstant())
            continue;
        const RateSpec rate = info->rateSpec();
        const bool fixed = rate.kind == RateSpec::Fixed;
        // More samples win, and a fixed rate beats an irregular one even with fewer samples.
        if (!best || bestInfo->sampleCount < info->sampleCount ||
            (fixed && (bestInfo->rateSpec().kind != RateSpec::Fixed || bestInfo->rateSpec().equals(rate)))) {
            best = channel;
            bestInfo = info;
        }
    }
    // If no channel qualifies, m_timeBase stays null and bind() records a rate of -1.
    if (best)
        m_timeBase = &appendCursor(best);
}

} // namespace vlx
