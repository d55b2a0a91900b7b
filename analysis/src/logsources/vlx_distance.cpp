/*
 * Settles which channel tells a source's distance, trying a logged channel first, then a speed
 * channel to integrate, then GPS positions to sum. The last two yield an expression text, which is
 * wrapped in a maths channel. The search runs without the source's lock; the result is then
 * compared with the current state and swapped in through a changed copy under one hold of that
 * lock. Compiling the answer and telling the other channels follow after the lock is released.
 */
#include "logsources/vlx_distance.h"

#include "logdata/vlx_logdatachannel.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logdatasource.h"
#include "logsources/vlx_mathchannel.h"

#include "base/kelm_exception.h"
#include "core/kelm_rwmutex.h"
#include "units/kelm_units.h"

#include <algorithm>
#include <utility>

namespace vlx {

namespace {

const kelm::String Quote(L"'");

// The units a channel shows, else the fallback.
kelm::String unitsTextOf(const LogChannel& channel, const kelm::String& fallback)
{
    const auto info = channel.info();
    if (!info || info->effectiveUnits().isEmpty())
        return fallback;
    return info->effectiveUnits().unit;
}

// Writes the name with its own units, followed by radians when those differ. Lat in deg becomes
// 'Lat'[deg][rad], while Lat in rad, or without units, becomes 'Lat'[rad].
kelm::String positionText(const kelm::String& name, const kelm::String& units)
{
    kelm::String text = Quote + name + Quote;
    if (!units.empty())
        text += kelm::String(L"[") + units + kelm::String(L"]");
    if (units != kelm::String(L"rad"))
        text += kelm::String(L"[rad]");
    return text;
}

kelm::RCPtr<LogChannel> makeCalculatedDistance(LogDataSource& source, const kelm::String& expression)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->name = CalculatedDistanceName;
    info->flags |= LogChannelInfo::OwnRate | LogChannelInfo::LoggerCreated;
    info->script = expression;
    // Metres match the expression for speed, which integrates a value in m/s.
    info->setUnits(kelm::units::UnitID(kelm::String(L"m"), kelm::String(L"distance")));
    info->flags |= LogChannelInfo::Distance | LogChannelInfo::CacheAlways;
    // The two settings after the flags: linear interpolation, as used and as stored.
    info->interpolation = 1;
    info->storedInterpolation = 1;
    return kelm::makeRC<MathChannel>(info, &source);
}

} // namespace

kelm::String speedDistanceExpression(const kelm::String& speedName, const kelm::String& units)
{
    // Speed in km/h gives integrate('Speed'[km/h][m/s]). In m/s, or without units, it gives
    // integrate('Speed'[m/s]), so the units are not written twice.
    kelm::String text = kelm::String(L"integrate('") + speedName;
    text += units.empty() ? Quote : kelm::String(L"'[") + units + kelm::String(L"]");
    if (units != kelm::String(L"m/s"))
        text += kelm::String(L"[m/s]");
    return text + kelm::String(L")");
}

kelm::String gpsDistanceExpression(const kelm::String& longitudeName, const kelm::String& longitudeUnits,
                                   const kelm::String& latitudeName, const kelm::String& latitudeUnits,
                                   const kelm::String& validityName)
{
    // With a validity channel Fix and positions in deg the text is
    // integrate_sum(if(prev('Fix'),gps_haversine_delta('Lon'[deg][rad],'Lat'[deg][rad],1000),0)):
    // a step whose previous fix was not valid adds 0. Without one the if and its closing part are
    // both left out.
    const bool valid = !validityName.empty();
    kelm::String text(L"integrate_sum(");
    if (valid)
        text += kelm::String(L"if(prev(") + Quote + validityName + Quote + kelm::String(L"),");
    text += kelm::String(L"gps_haversine_delta(") + positionText(longitudeName, longitudeUnits) + kelm::String(L",") +
            positionText(latitudeName, latitudeUnits) + kelm::String(L",1000)");
    if (valid)
        text += kelm::String(L",0)");
    return text + kelm::String(L")");
}

kelm::RCPtr<LogChannel> buildDistanceChannel(LogDataSource& source, const DistanceSettings& settings)
{
    kelm::RCPtr<LogChannel> candidate;
    kelm::RCPtr<LogChannel> calculated;
    kelm::String expression;
    // Set as soon as a kind of channel is found, which ends the search. A logged channel dropped
    // later for want of samples therefore does not lead back to speed or GPS.
    bool found = false;
    if (settings.useDistanceChannel) {
        if (kelm::RCPtr<LogChannel> logged = source.findFirstChannel(settings.distanceNames)) {
            const auto info = logged->info();
            // Units are supplied only if the channel has neither its own nor an override, so
            // existing ones are not replaced.
            if (info && info->units.isEmpty() && info->unitsOverride.isEmpty())
                logged->adoptUnits(kelm::units::UnitID(settings.distanceUnits, kelm::String(L"distance")));
            logged->markAsDistance();
            candidate = std::move(logged);
            found = true;
        }
    }
    if (!found && settings.useSpeedChannel) {
        if (const kelm::RCPtr<LogChannel> speed = source.findFirstChannel(settings.speedNames)) {
            expression = speedDistanceExpression(speed->name(), unitsTextOf(*speed, settings.speedUnits));
            found = true;
        }
    }
    if (!found && settings.useGps.load()) {
        const kelm::RCPtr<LogChannel> latitude = source.findFirstChannel(settings.latitudeNames);
        const kelm::RCPtr<LogChannel> longitude = source.findFirstChannel(settings.longitudeNames);
        // Both coordinates are required; the validity channel is optional and passes as an empty
        // name when absent.
        if (latitude && longitude) {
            const kelm::RCPtr<LogChannel> validity = source.findFirstChannel(settings.validityNames);
            expression = gpsDistanceExpression(longitude->name(), unitsTextOf(*longitude, settings.positionUnits),
                                               latitude->name(), unitsTextOf(*latitude, settings.positionUnits),
                                               validity ? validity->name() : kelm::String());
            found = true;
        }
    }
    // An expression exists only on the speed and GPS paths. For a logged channel calculated stays
    // null, which the comparison below relies on.
    if (!expression.empty()) {
        calculated = makeCalculatedDistance(source, expression);
        candidate = calculated;
    }
    // A stale candidate is kept even without samples, because compiling comes only after
    // publication.
    if (candidate && !candidate->hasSamples() && !candidate->isStale())
        candidate = nullptr;

    kelm::RCPtr<LogChannel> answer;
    kelm::RCPtr<LogChannel> previous;
    kelm::RCPtr<ChannelsStateImpl> published;
    bool replaced = false;
    {
        const kelm::RwMutexGuard lock(source.rwMutex(), true);
        const kelm::RCPtr<ChannelsStateImpl> current = source.acquireState();
        // Only a calculated channel can be kept, and only if its expression is the same; the new
        // one is then dropped unpublished. A logged channel is published again on each build, even
        // if it is the same one.
        if (current->distanceChannel && current->calculatedDistanceChannel && candidate && calculated &&
            current->distanceChannel->expression() == candidate->expression()) {
            answer = current->distanceChannel;
        } else {
            // The change is made on a copy, so a reader that holds the current state does not see
            // it half done. A null candidate is published too and clears the distance channel.
            kelm::RCPtr<ChannelsStateImpl> copy = current->copy();
            previous = copy->distanceChannel;
            copy->distanceChannel = candidate;
            // The calculated channel that drops out of the state is closed here, before its last
            // mention in the copy is overwritten.
            if (copy->calculatedDistanceChannel && copy->calculatedDistanceChannel != calculated)
                copy->calculatedDistanceChannel->close();
            copy->calculatedDistanceChannel = calculated;
            // Has to come before publication, so that the copy goes out indexed with its new
            // channels.
            copy->reindex();
            source.publishState(copy);
            published = copy;
            answer = candidate;
            replaced = true;
        }
    }
    // A kept channel is compiled here as well as a new one.
    if (answer) {
        try {
            static_cast<void>(answer->compile());
        } catch (const kelm::Exception&) {
            // A channel that cannot compile yet stays the distance channel; its reads report it.
        }
    }
    // The channels are told which channel was displaced, so that those built on it can react. A
    // first build displaces nothing and tells no one.
    if (replaced && previous)
        for (const auto& channel : published->allChannels)
            channel->onChannelChanged(previous.get());
    return answer;
}

} // namespace vlx
