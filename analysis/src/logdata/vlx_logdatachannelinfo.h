// The description of one logged channel, shared by every reader of the channel, and the sensor
// information that a channel taken over from a display carries.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "units/kelm_units.h"
#include "logdata/vlx_logdatarate.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vlx {

class LogSensorInfo : public kelm::RCObject
{
public:
    LogSensorInfo() = default;
    // A copy is a new object: its index is not the original's slot.
    LogSensorInfo(const LogSensorInfo& other)
        : kelm::RCObject(), rawType(other.rawType), sampleWidth(other.sampleWidth), minimum(other.minimum),
          maximum(other.maximum)
    {
    }
    LogSensorInfo& operator=(const LogSensorInfo&) = delete;

    std::int32_t index = -1;
    std::int32_t rawType = 0;
    std::int32_t sampleWidth = 0;
    double minimum = 0.0;
    double maximum = 0.0;
};

// Published infos are not changed in place: a writer clones, changes the clone and gives it to
// the channel. Held through std::shared_ptr; lists of infos compare them by identity.
class LogChannelInfo : public std::enable_shared_from_this<LogChannelInfo>
{
public:
    // Flag bits.
    static constexpr std::uint32_t OwnRate = 0x2;                 // rate is its own, not its source's
    static constexpr std::uint32_t Enabled = 0x10000;             // a candidate for a program's timing
    static constexpr std::uint32_t NeedsSourceMathInfo = 0x20000; // its maths waits for the source's context
    static constexpr std::uint32_t CacheAlways = 0x80000;         // maths results always go through the caches
    static constexpr std::uint32_t AutoRange = 0x100000;          // "auto_range"
    static constexpr std::uint32_t FixedOutputRate = 0x200000;    // maths runs at requestedPeriod
    static constexpr std::uint32_t RawLayout = 0x400000;          // raw layout fields shape the decoding
    static constexpr std::uint32_t DefaultFlags = 0x3534000;

    // Raw sample type codes.
    static constexpr std::int32_t RawReal64 = 0x48;

    LogChannelInfo() = default;
    // Copies the settings and the source link; the copy is nobody's source yet and has no
    // sensor information.
    LogChannelInfo(const LogChannelInfo& other);
    LogChannelInfo& operator=(const LogChannelInfo&) = delete;

    // A new info with the settings of info and a clone of its sensor information, derived
    // from the same source; shares nothing with info.
    static std::shared_ptr<LogChannelInfo> clone(const LogChannelInfo& info);

    // The rate that counts: its own when it carries one (OwnRate), else its source's.
    RateSpec rateSpec() const;
    // One value for all time (see isConstantRate).
    bool isConstant() const { return isConstantRate(rateSpec(), sampleCount); }

    // Sets the count here and on every info derived from this one.
    void setSampleCount(std::int64_t count);

    // The channel this one is computed from; null for a channel read from a file.
    std::shared_ptr<LogChannelInfo> sourceChannel() const { return m_source.lock(); }
    // Makes this info (held by a std::shared_ptr) derived from source; nothing when source is
    // this info or derived from it.
    void setSourceChannel(const std::shared_ptr<LogChannelInfo>& source);

    const kelm::RCPtr<LogSensorInfo>& sensorInfo() const noexcept { return m_tail.sensorInfo; }
    // Creates the sensor information when there is none.
    LogSensorInfo& ensureSensorInfo();

    bool hasFlag(std::uint32_t flag) const noexcept { return (flags & flag) == flag; }
    // The unit its values are shown in: the override when it names anything, else its own.
    const kelm::units::UnitID& effectiveUnit() const noexcept
    {
        return unitsOverride.isEmpty() ? units : unitsOverride;
    }

    kelm::String name;
    std::uint32_t flags = DefaultFlags;
    // Milliseconds between the samples of a maths channel that asks for a fixed output rate.
    double requestedPeriod = 1.0;
    kelm::units::UnitID units;
    kelm::units::UnitID unitsOverride;
    // Engineering value = scale × stored value + offset.
    double scale = 1.0;
    double offset = 0.0;
    kelm::String idText;
    RateSpec rate;
    std::int64_t sampleCount = 0;
    // 0 none, 1 linear; the stored setting and the one in use.
    std::int32_t interpolation = 0;
    std::int32_t storedInterpolation = 0;
    std::int32_t rawType = 2;
    std::int32_t sampleWidth = 2;
    kelm::String script;
    double minimum = 0.0;
    double maximum = 0.0;

private:
    // What belongs to one object, not to its settings: copies start without it.
    struct Tail
    {
        Tail() = default;
        Tail(const Tail&) noexcept {}
        Tail& operator=(const Tail&) = delete;

        std::vector<std::weak_ptr<LogChannelInfo>> derived;
        kelm::RCPtr<LogSensorInfo> sensorInfo;
    };

    std::weak_ptr<LogChannelInfo> m_source;
    Tail m_tail;
};

} // namespace vlx
