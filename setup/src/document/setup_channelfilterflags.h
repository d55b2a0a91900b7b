// The kind flags of a channel, which double as the filter of channel lists, pickers and
// look-ups (channels/setup_channel.h); the setup interface names them in its look-ups.
#pragma once

#include "base/kelm_flags.h"

// The bits up to 0x80 steer a filter (which kinds, hidden or not); the bits from 0x100 up
// are kinds a channel has, and in a filter a mask of which at least one must be held.
enum class ChannelFilterFlag : unsigned int
{
    Output = 0x1,   // a TID_OUTPUT item
    Raw = 0x2,      // an input-source item
    Hidden = 0x4,
    NoPredefined = 0x8,   // filter only
    GeneralOnly = 0x10,   // filter only
    Predefined = 0x100,
    General = 0x200,
    NumericOutput = 0x400,
    TextOutput = 0x800,
    Alarm = 0x1000,
    ErrorString = 0x2000,
    BitmapSelector = 0x4000,
    Reserved = 0x8000,
    CanSource = 0x10000,
    OnChange = 0x20000,
    Filter = 0x40000,
    Timer = 0x80000,
    Stateful = 0x100000,
    CanOutput = 0x200000,
    TimeBased = 0x400000,
};

using ChannelFilterFlags = kelm::Flags<ChannelFilterFlag, unsigned int>;
KELM_FLAGS_OPERATORS(ChannelFilterFlags)
