#include "logdata/vlx_logdatasource.h"

#include <algorithm>

namespace vlx {

std::int64_t LogDataLapInfo::lapIndexAt(std::int64_t time) const noexcept
{
    if (m_laps.empty())
        return -1;
    const auto after = std::upper_bound(m_laps.begin(), m_laps.end(), time,
                                        [](std::int64_t t, const LogDataLap& lap) { return t < lap.start; });
    if (after == m_laps.begin())
        return 0;
    return static_cast<std::int64_t>(after - m_laps.begin()) - 1;
}

std::pair<std::int64_t, std::int64_t> LogDataLapInfo::range(std::int64_t index) const noexcept
{
    if (index == -1)
        return {0, m_logDuration};
    if (index < 0 || index >= count())
        return {0, 0};
    const LogDataLap& lap = lapAt(index);
    return std::minmax(lap.start, lap.end);
}

} // namespace vlx
