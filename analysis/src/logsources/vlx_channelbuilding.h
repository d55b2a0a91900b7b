// The steps of a data source that make its channels: the channels of a file being opened, and
// the maths channels of the log file's three maths libraries. They live beside the kinds they
// make, which the source's base cannot name.
#pragma once

#include "logdata/vlx_channelsstate.h"
#include "maths/language/vlx_mathinfo.h"

#include "core/kelm_rcobject.h"

namespace vlx {

class LogDataSource;
class MathLibrary;

// Fills the state copy of an opening (under the source's exclusive lock, which nothing here
// takes again): the three internal channels at the state's timing interval, then one channel
// per file channel information (a maths, derived maths, fixed-rate or other data channel, none
// for a channel without samples or without a usable rate) with a proxy on each one in a zero
// group, then the file's stored maths channels. Re-indexing is the caller's next step.
void buildChannels(LogDataSource& source, ChannelsStateImpl& state);

// A maths set: the channels of one library on the source. The new list is built outside the
// source's lock; only a change is published, after which every channel of the list takes the
// state's layer records and compiles. True when the set changed.
bool applyMathsSet(LogDataSource& source, ChannelList ChannelsStateImpl::*set, const MathLibrary& library,
                   const kelm::RCPtr<MathInfo>& context);
bool applyMathsSet1(LogDataSource& source, const MathLibrary& library, const kelm::RCPtr<MathInfo>& context);
bool applyMathsSet2(LogDataSource& source, const MathLibrary& library, const kelm::RCPtr<MathInfo>& context);
bool applyMathsSet3(LogDataSource& source, const MathLibrary& library, const kelm::RCPtr<MathInfo>& context);

} // namespace vlx
