/*
 * Turns a setup type code into a channel object and answers where a code stands in the channel
 * table. ChannelFactory picks the class by a switch and hands ownership to the caller, while two
 * raw pointers remember the events channel and the time channel built last. Those pointers own
 * nothing, so a channel they name has to pass through forgetChannelPointers before it goes. The
 * events channel comes from a maker set from outside, and until one is set its code builds
 * nothing.
 */
#include "channels/vzve9_channelfactory.h"

#include "channels/vzve9_canoutput.h"
#include "channels/vzve9_cantxoutput.h"
#include "channels/vzve9_clocks.h"
#include "channels/vzve9_conditions.h"
#include "channels/vzve9_filters.h"
#include "channels/vzve9_maths.h"
#include "channels/vzve9_pictures.h"
#include "channels/vzve9_scaling.h"
#include "channels/vzve9_statistics.h"
#include "channels/vzve9_systemvalues.h"
#include "channels/vzve9_textchannels.h"
#include "channels/vzve9_trips.h"

#include <algorithm>
#include <array>
#include <new>

namespace vzve9 {

namespace {

// The size is written out in both tables. One code too many fails to compile, but one too few
// leaves a trailing 0, and code 0 would then be found as a channel.
constexpr std::array<std::uint16_t, 45> TableCodes = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 15, 16,  17,  18,  19,  20,  21,  22,  23, 24, 25,
    27, 28, 30, 31, 32, 34, 35, 39, 40, 41, 42, 47, 49, 53, 54, 216, 217, 218, 227, 234, 238, 242,
};
// The kinds this build has classes for.
constexpr std::array<std::uint16_t, 45> BuiltCodes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  16,  17,
                                                      18, 19, 20, 21, 22, 23, 24, 25, 27, 28,  30,  31,  32,  34,  35,
                                                      39, 40, 41, 42, 47, 49, 53, 54, 216, 217, 218, 227, 234, 238, 242};
// A code added here also needs its case in ChannelFactory, as isEventChannelCode looks at this
// list alone and does not tell whether the kind can be built.
constexpr std::array<std::uint16_t, 11> EventCodes = {20, 21, 22, 23, 24, 25, 27, 41, 53, 217, 218};

// Both channel pointers are borrowed: the unique_ptr returned by ChannelFactory is the owner.
Output* g_events = nullptr;
EventsChannelMaker g_eventsMaker = nullptr;
Output* g_time = nullptr;

// The nothrow new turns a lack of memory into a null pointer. A plain new would throw, and leaving
// a noexcept function that way ends the program.
template <typename T>
std::unique_ptr<Output> make(std::uint16_t index) noexcept
{
    return std::unique_ptr<Output>(new (std::nothrow) T("", index));
}

}   // namespace

// Code 12 is in neither table and gives NotAChannel; code 39 gives Built even while no events
// maker is set, so Built does not promise that ChannelFactory returns an object.
ChannelCode channelCodeKind(std::uint16_t typeCode) noexcept
{
    if (std::find(TableCodes.begin(), TableCodes.end(), typeCode) == TableCodes.end())
        return ChannelCode::NotAChannel;
    if (std::find(BuiltCodes.begin(), BuiltCodes.end(), typeCode) != BuiltCodes.end())
        return ChannelCode::Built;
    return ChannelCode::Pending;
}

bool isEventChannelCode(std::uint16_t typeCode) noexcept
{
    return std::find(EventCodes.begin(), EventCodes.end(), typeCode) != EventCodes.end();
}

// The record buffer is not read: a channel starts with its index alone. Case labels must differ,
// so two classes given the same TypeCode stop the build.
std::unique_ptr<Output> ChannelFactory(std::uint16_t typeCode, const std::uint8_t*, std::uint16_t channelIndex) noexcept
{
    switch (typeCode) {
    case 1:
        return make<ScalarOutput>(channelIndex);
    case 2:
        return make<FunctionOutput>(channelIndex);
    case CommsOutput::TypeCode:
        return make<CommsOutput>(channelIndex);
    case 4:
        return make<MaxOutput>(channelIndex);
    case 5:
        return make<MinOutput>(channelIndex);
    case 6:
        return make<AverageOutput>(channelIndex);
    case 7:
        return make<NoiseLimitOutput>(channelIndex);
    case 8:
        return make<NoiseRateOutput>(channelIndex);
    case 9:
        return make<OOROutput>(channelIndex);
    case BitStringOutput::TypeCode:
        return make<BitStringOutput>(channelIndex);
    case ErrorOutput::TypeCode:
        return make<ErrorOutput>(channelIndex);
    case FlagOutput::TypeCode:
        return make<FlagOutput>(channelIndex);
    case ECUStrOutput::TypeCode:
        return make<ECUStrOutput>(channelIndex);
    case 16:
        return make<BitOutput>(channelIndex);
    case BitmapOutput::TypeCode:
        return make<BitmapOutput>(channelIndex);
    case 18:
        return make<MathOutput>(channelIndex);
    case CanOutput::TypeCode:
        return make<CanOutput>(channelIndex);
    case FuelOutput::TypeCode:
        return make<FuelOutput>(channelIndex);
    case DistanceOutput::TypeCode:
        return make<DistanceOutput>(channelIndex);
    case DistCountdownOutput::TypeCode:
        return make<DistCountdownOutput>(channelIndex);
    case TimeOutput::TypeCode: {
        // The firmware keeps the last time channel built; its destructor forgets it.
        std::unique_ptr<Output> channel = make<TimeOutput>(channelIndex);
        // A failed build leaves the earlier time channel remembered.
        if (channel)
            g_time = channel.get();
        return channel;
    }
    case StopwatchOutput::TypeCode:
        return make<StopwatchOutput>(channelIndex);
    case CalibrationOutput::TypeCode:
        return make<CalibrationOutput>(channelIndex);
    case FreezeOutput::TypeCode:
        return make<FreezeOutput>(channelIndex);
    case A2DOutput::TypeCode:
        return make<A2DOutput>(channelIndex);
    case 30:
        return make<DifferentiatorOutput>(channelIndex);
    case 31:
        return make<IntegratorOutput>(channelIndex);
    case 32:
        return make<IfOutput>(channelIndex);
    case BMSelectOutput::TypeCode:
        return make<BMSelectOutput>(channelIndex);
    case 35:
        return make<CaseOutput>(channelIndex);
    case CanTxOutput::TypeCode:
        return make<CanTxOutput>(channelIndex);
    case LapTimeOutput::TypeCode:
        return make<LapTimeOutput>(channelIndex);
    case 42:
        return make<TimeFilterOutput>(channelIndex);
    case SpeedOutput::TypeCode:
        return make<SpeedOutput>(channelIndex);
    case ETAOutput::TypeCode:
        return make<ETAOutput>(channelIndex);
    case 53:
        return make<ToggleOutput>(channelIndex);
    case 54:
        return make<OdometerOutput>(channelIndex);
    case LogInfoOutput::TypeCode:
        return make<LogInfoOutput>(channelIndex);
    case CDwatchOutput::TypeCode:
        return make<CDwatchOutput>(channelIndex);
    case 218:
        return make<MenuOutput>(channelIndex);
    case 227:
        return make<TimeOutOutput>(channelIndex);
    case 234:
        return make<OnChangeOutput>(channelIndex);
    case DisplayInfoOutput::TypeCode:
        return make<DisplayInfoOutput>(channelIndex);
    case ColourGradientOutput::TypeCode:
        return make<ColourGradientOutput>(channelIndex);
    case 39: {
        // One events channel: while it exists the loader hands out that one instead.
        if (g_events || !g_eventsMaker)
            return nullptr;
        std::unique_ptr<Output> channel = g_eventsMaker(channelIndex);
        // If the maker returns null, g_events stays null and a later request for code 39 may try
        // again.
        g_events = channel.get();
        return channel;
    }
    default:
        return nullptr;
    }
}

void setEventsChannelMaker(EventsChannelMaker maker) noexcept
{
    g_eventsMaker = maker;
}

Output* eventsChannel() noexcept
{
    return g_events;
}

Output* timeChannel() noexcept
{
    return g_time;
}

// The pointer is only compared, not followed, so a destructor may pass its own object. If time
// channels A and then B are built, deleting A changes nothing, while deleting B leaves no time
// channel even though A still exists. The same holds for a channel that is neither of the two:
// both pointers stay.
void forgetChannelPointers(const Output* channel) noexcept
{
    if (!channel || channel == g_events)
        g_events = nullptr;
    if (!channel || channel == g_time)
        g_time = nullptr;
}

}   // namespace vzve9
