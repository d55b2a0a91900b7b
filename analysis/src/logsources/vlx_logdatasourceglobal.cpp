/*
 * Implements a data source with no file behind it: reads yield no samples, saving is refused and
 * the reported counts are zero. Its channels come into being in open, which clears the markers,
 * builds and indexes the channels and then rebuilds the lap table.
 */
#include "logsources/vlx_logdatasourceglobal.h"

#include "logdata/vlx_logdatamarker.h"
#include "logsources/vlx_channelbuilding.h"

#include "base/kelm_stringarg.h"

namespace vlx {

LogDataSourceGlobal::LogDataSourceGlobal(LogDataSourceHost* host) : LogDataSource(host)
{
    setGlobalLayer(true);
}

bool LogDataSourceGlobal::saveAs(kelm::String* error, const kelm::String&)
{
    // The error pointer is optional; with a null one the caller still learns of the refusal from
    // the result.
    if (error)
        *error = kelm::translate(L"Cannot save global maths data source");
    return false;
}

std::int64_t LogDataSourceGlobal::readSamples(std::uint32_t, SampleBlock&, std::int64_t& nextIndex)
{
    nextIndex = 0;
    return 0;
}

bool LogDataSourceGlobal::sampleIndexAt(std::uint32_t, std::int64_t, std::int64_t& sampleIndex)
{
    sampleIndex = 0;
    return false;
}

void LogDataSourceGlobal::getInfo(LogDataSourceInfo& info, std::uint32_t) const
{
    info.channelCount = 0;
    info.mathsChannelCount = 0;
    info.logDuration = 0;
}

bool LogDataSourceGlobal::open(const kelm::String&, kelm::String* error, ChannelsStateImpl& state)
{
    if (error)
        error->clear();
    // The layer has no markers of its own; the lap table rebuilt below is cut from none.
    clearMarkersLocked();
    buildChannels(*this, state);
    state.reindex();
    rebuildLapInfo();
    return true;
}

} // namespace vlx
