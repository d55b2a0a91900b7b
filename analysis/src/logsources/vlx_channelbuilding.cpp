#include "logsources/vlx_channelbuilding.h"

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatasource.h"
#include "logdata/vlx_mathlayerinput.h"
#include "logsources/vlx_channelkinds.h"
#include "logsources/vlx_logchannelproxy.h"
#include "logsources/vlx_mathchannel.h"
#include "maths/language/kelm_mathparser.h"
#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathlibrary.h"
#include "maths/machine/vlx_mathprogram.h"

#include "core/kelm_rwmutex.h"
#include "data/kelm_uuid.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace vlx {

namespace {

// A maths channel's information carries its own rate: the one flag that marks it maths.
constexpr std::uint32_t MathsFlag = LogChannelInfo::OwnRate;

// Whether the chain of source informations reaches a maths channel. A chain that comes back
// round stops there.
bool derivesFromMaths(const LogChannelInfo& info)
{
    std::unordered_set<const LogChannelInfo*> seen{&info};
    for (auto source = info.sourceChannel(); source; source = source->sourceChannel()) {
        if (!seen.insert(source.get()).second)
            return false;
        if (source->hasFlag(MathsFlag))
            return true;
    }
    return false;
}

// Fixed intervals, bursts and the second fixed kind need a period; constant and variable rates
// need none.
bool hasUsableRate(const LogChannelInfo& info)
{
    const RateSpec rate = info.rateSpec();
    return rate.isFixed() || rate.kind == RateSpec::Constant || rate.kind == RateSpec::Variable;
}

// Whether the expression uses the layer scope; a text that does not parse counts as not.
bool usesLayers(const LogChannelInfo& info, const kelm::RCPtr<MathInfo>& context)
{
    try {
        MathProgram program(context);
        kelm::parsers::MathParser::parse(info.script, program, nullptr, context);
        return program.usesLayers();
    } catch (const MathVMException&) {
        return false;
    }
}

} // namespace

void buildChannels(LogDataSource& source, ChannelsStateImpl& state)
{
    state.proxyChannels.clear();
    state.internalChannels.clear();
    state.dataChannels.clear();
    state.fileMathsChannels.clear();
    state.derivedChannels.clear();
    state.byName.clear();
    state.byId.clear();
    state.timingChannel = nullptr;

    const std::int64_t interval = state.timingInterval;
    state.internalChannels.push_back(kelm::makeRC<InternalChannelTime>(source, interval));
    state.internalChannels.push_back(kelm::makeRC<InternalChannelLapTime>(source, interval));
    state.internalChannels.push_back(kelm::makeRC<InternalChannelLap>(source, interval));

    LogDataSourceInfo info;
    source.getInfo(info, LogDataSourceInfo::AllParts);

    for (std::uint32_t i = 0; i < info.channelCount; ++i) {
        const std::shared_ptr<LogChannelInfo> channelInfo = source.channelInfo(i);
        if (!channelInfo)
            continue;
        kelm::RCPtr<LogChannel> channel;
        if (channelInfo->hasFlag(MathsFlag)) {
            channel = kelm::makeRC<MathChannel>(channelInfo, &source);
            state.fileMathsChannels.push_back(channel);
        } else if (derivesFromMaths(*channelInfo)) {
            channel = kelm::makeRC<DerivedMathChannel>(&source, channelInfo);
            state.derivedChannels.push_back(channel);
        } else if (channelInfo->sampleCount != 0 && hasUsableRate(*channelInfo)) {
            if (channelInfo->rateSpec().kind == RateSpec::Fixed)
                channel = kelm::makeRC<LogDataChannelFixedRate>(source, channelInfo, i);
            else
                channel = kelm::makeRC<LogDataChannel>(source, channelInfo, i);
            state.dataChannels.push_back(channel);
        }
        if (channel && channelInfo->zeroGroup >= 0)
            state.proxyChannels.push_back(kelm::makeRC<LogChannelProxy>(channel));
    }

    for (std::uint32_t j = 0; j < info.mathsChannelCount; ++j) {
        if (const std::shared_ptr<LogChannelInfo> mathsInfo = source.mathsChannelInfo(j))
            state.fileMathsChannels.push_back(kelm::makeRC<MathChannel>(mathsInfo, &source));
    }
}

bool applyMathsSet(LogDataSource& source, ChannelList ChannelsStateImpl::*set, const MathLibrary& library,
                   const kelm::RCPtr<MathInfo>& context)
{
    const kelm::RCPtr<ChannelsStateImpl> current = source.acquireState();
    const ChannelList& previous = (*current).*set;
    const bool globalLayer = source.isGlobalLayer();

    ChannelList next;
    ChannelList cancelled;
    std::vector<kelm::Uuid> taken;
    bool changed = false;
    for (const std::shared_ptr<LogChannelInfo>& definition : library.channels()) {
        if (!definition)
            continue;
        const std::shared_ptr<LogChannelInfo> info = LogChannelInfo::clone(*definition);
        if (info->hasFlag(LogChannelInfo::Adjustment))
            info->buildFilterExpression();
        // Layer maths belongs to the global layer only, file maths to the files only.
        if (usesLayers(*info, context) != globalLayer)
            continue;
        // One definition per identity, the first: a second one (a damaged library) would
        // otherwise share the first one's channel and rewrite it on every application.
        if (std::find(taken.begin(), taken.end(), info->identifier) != taken.end())
            continue;
        taken.push_back(info->identifier);
        kelm::RCPtr<LogChannel> found;
        for (const auto& channel : previous) {
            if (channel->identifier() == info->identifier) {
                found = channel;
                break;
            }
        }
        if (found) {
            if (auto* const maths = dynamic_cast<MathChannel*>(found.get()); maths && maths->updateDefinition(*info))
                changed = true;
        }
        if (!info->hasFlag(LogChannelInfo::Enabled))
            continue;
        if (found) {
            next.push_back(found);
        } else {
            next.push_back(kelm::makeRC<MathChannel>(info, &source));
            changed = true;
        }
    }
    for (const auto& channel : previous) {
        const bool kept = std::any_of(next.begin(), next.end(), [&channel](const kelm::RCPtr<LogChannel>& other) {
            return other->identifier() == channel->identifier();
        });
        if (!kept) {
            channel->close();
            cancelled.push_back(channel);
            changed = true;
        }
    }
    if (!changed)
        return false;

    kelm::RCPtr<ChannelsStateImpl> snapshot;
    {
        kelm::RwMutexGuard guard(source.rwMutex(), true);
        kelm::RCPtr<ChannelsStateImpl> state = source.copyState();
        (*state).*set = next;
        state->reindex();
        source.publishState(state);
        snapshot = source.acquireState();
    }
    // Channel work after the lock: a channel's lock comes before the source's.
    // A channel still compiled against a cancelled one would go on reading it: every channel
    // is told, so that its next compile looks the name up again. The cancelled channel is in
    // no state that a close would clear, so it drops its program (which holds the source) now.
    for (const auto& gone : cancelled) {
        for (const auto& channel : snapshot->allChannels)
            channel->onChannelChanged(gone.get());
        gone->clearInputs();
    }
    static const std::vector<MathLayerInput> noParameters;
    const std::vector<MathLayerInput>& parameters = snapshot->parameters ? *snapshot->parameters : noParameters;
    for (const auto& channel : next) {
        channel->setInputs(parameters, snapshot->parametersRevision);
        try {
            channel->compile();
        } catch (const MathVMException&) {
            // A recursive definition: its status tells it, the other channels still compile.
        }
    }
    return true;
}

bool applyMathsSet1(LogDataSource& source, const MathLibrary& library, const kelm::RCPtr<MathInfo>& context)
{
    return applyMathsSet(source, &ChannelsStateImpl::mathsSet1Channels, library, context);
}

bool applyMathsSet2(LogDataSource& source, const MathLibrary& library, const kelm::RCPtr<MathInfo>& context)
{
    return applyMathsSet(source, &ChannelsStateImpl::mathsSet2Channels, library, context);
}

bool applyMathsSet3(LogDataSource& source, const MathLibrary& library, const kelm::RCPtr<MathInfo>& context)
{
    return applyMathsSet(source, &ChannelsStateImpl::mathsSet3Channels, library, context);
}

} // namespace vlx
