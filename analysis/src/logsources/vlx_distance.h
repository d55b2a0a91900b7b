// The distance travelled since the start of a log: a logged distance channel found by name, or
// a maths channel "Calculated Distance" that integrates a speed channel or sums the distances
// between GPS fixes. The pair of cursors that turns times into distances and back over it is
// logdata's CursorPair.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <atomic>
#include <vector>

namespace vlx {

class LogChannel;
class LogDataSource;

// A flag another thread may switch while it is read; copies take its value at the moment.
class SharedFlag
{
public:
    SharedFlag(bool value = false) noexcept : m_value(value) {}
    SharedFlag(const SharedFlag& other) noexcept : m_value(other.load()) {}
    SharedFlag& operator=(const SharedFlag& other) noexcept
    {
        store(other.load());
        return *this;
    }
    SharedFlag& operator=(bool value) noexcept
    {
        store(value);
        return *this;
    }
    bool load() const noexcept { return m_value.load(); }
    void store(bool value) noexcept { m_value.store(value); }

private:
    std::atomic<bool> m_value;
};

struct DistanceSettings
{
    bool useDistanceChannel = true;
    std::vector<kelm::String> distanceNames;
    bool useSpeedChannel = true;
    std::vector<kelm::String> speedNames;
    // Another thread may switch it while a build runs.
    SharedFlag useGps{true};
    std::vector<kelm::String> latitudeNames;
    std::vector<kelm::String> longitudeNames;
    std::vector<kelm::String> validityNames;
    // Given to a logged distance channel that has no units.
    kelm::String distanceUnits;
    // Assumed for speed and position channels without units.
    kelm::String speedUnits;
    kelm::String positionUnits;
};

inline constexpr const wchar_t* CalculatedDistanceName = L"Calculated Distance";

// The maths expressions of a calculated distance. Units texts are those the channels show, or
// the settings' when they show none.
kelm::String speedDistanceExpression(const kelm::String& speedName, const kelm::String& units);
kelm::String gpsDistanceExpression(const kelm::String& longitudeName, const kelm::String& longitudeUnits,
                                   const kelm::String& latitudeName, const kelm::String& latitudeUnits,
                                   const kelm::String& validityName);

// Chooses or builds the source's distance channel and publishes it in the source's state
// (nothing is published when an unchanged calculated channel is kept). Runs without the
// source's lock except for the comparison and the publication; the answer is compiled after
// it. Null when nothing is found, or when the logged channel found has no samples.
kelm::RCPtr<LogChannel> buildDistanceChannel(LogDataSource& source, const DistanceSettings& settings);

} // namespace vlx
