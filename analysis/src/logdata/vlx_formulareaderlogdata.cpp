// A display's calculated channel becoming a calculated channel of logged data.
#include "maths/language/vlx_formulareader.h"
#include "logdata/vlx_logdatachannelinfo.h"

#include <algorithm>

namespace vlx::ObsidiaMath {

void SensorInfoRecord::applyTo(LogChannelInfo& info) const
{
    // The script is parsed again, so literals keep every digit. Made first: a formula that
    // cannot be read leaves the information as it was.
    kelm::String script;
    formulaText(script, true);

    info.name = name;
    info.flags = (info.flags | LogChannelInfo::OwnRate) & ~LogChannelInfo::RawLayout;
    info.rawType = LogChannelInfo::RawReal64;
    info.sampleWidth = 8;
    info.script = std::move(script);
    if (autoRange)
        info.flags |= LogChannelInfo::AutoRange;
    else
        info.flags &= ~LogChannelInfo::AutoRange;
    info.minimum = std::min(minimum, maximum);
    info.maximum = std::max(minimum, maximum);

    LogSensorInfo& sensor = info.ensureSensorInfo();
    sensor.rawType = LogChannelInfo::RawReal64;
    sensor.sampleWidth = 8;
    sensor.minimum = minimum;
    sensor.maximum = maximum;
}

void loadSensorInfo(OB5_Item channel, LogChannelInfo& info)
{
    SensorInfoRecord record;
    record.load(channel);
    record.applyTo(info);
}

} // namespace vlx::ObsidiaMath
