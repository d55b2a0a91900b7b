#include "logdata/vlx_logdatachannelinfo.h"

#include <algorithm>

namespace vlx {

LogChannelInfo::LogChannelInfo(const LogChannelInfo& other)
    : std::enable_shared_from_this<LogChannelInfo>(), name(other.name), flags(other.flags),
      requestedPeriod(other.requestedPeriod), units(other.units), unitsOverride(other.unitsOverride),
      scale(other.scale), offset(other.offset), idText(other.idText), rate(other.rate),
      sampleCount(other.sampleCount), interpolation(other.interpolation),
      storedInterpolation(other.storedInterpolation), rawType(other.rawType), sampleWidth(other.sampleWidth),
      script(other.script), minimum(other.minimum), maximum(other.maximum), m_source(other.m_source), m_tail()
{
}

std::shared_ptr<LogChannelInfo> LogChannelInfo::clone(const LogChannelInfo& info)
{
    auto copy = std::make_shared<LogChannelInfo>(info);
    if (const auto source = info.m_source.lock())
        copy->setSourceChannel(source);
    if (info.m_tail.sensorInfo)
        copy->m_tail.sensorInfo = kelm::makeRC<LogSensorInfo>(*info.m_tail.sensorInfo);
    return copy;
}

RateSpec LogChannelInfo::rateSpec() const
{
    if (!hasFlag(OwnRate))
        if (const auto source = m_source.lock())
            return source->rateSpec();
    return rate;
}

void LogChannelInfo::setSampleCount(std::int64_t count)
{
    sampleCount = count;
    for (const auto& weak : m_tail.derived)
        if (const auto derived = weak.lock())
            derived->setSampleCount(count);
}

void LogChannelInfo::setSourceChannel(const std::shared_ptr<LogChannelInfo>& source)
{
    // A source derived from this info, at any depth, would make a loop of the source chain.
    for (auto up = source; up; up = up->m_source.lock())
        if (up.get() == this)
            return;
    const auto forget = [this](const std::weak_ptr<LogChannelInfo>& entry) {
        const auto info = entry.lock();
        return !info || info.get() == this;
    };
    if (const auto previous = m_source.lock())
        std::erase_if(previous->m_tail.derived, forget);
    m_source = source;
    if (!source)
        return;
    std::erase_if(source->m_tail.derived, forget);
    source->m_tail.derived.push_back(weak_from_this());
}

LogSensorInfo& LogChannelInfo::ensureSensorInfo()
{
    if (!m_tail.sensorInfo)
        m_tail.sensorInfo = kelm::makeRC<LogSensorInfo>();
    return *m_tail.sensorInfo;
}

} // namespace vlx
