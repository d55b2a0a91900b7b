// The base of every channel: its virtual operations in the order of the channel table. The
// channel kinds and the base behaviour come with the channels themselves; the spine calls
// only `prepare` and `calculate` in the update pass and `setInteger` of periodic channels.
#pragma once

#include <cstdint>

namespace vzve9 {

struct ClockTime;
class Gauge;

class Output
{
public:
    virtual ~Output() = default;
    virtual bool setRecord(std::uint16_t recordId, const void* payload) noexcept = 0;
    // Evaluates and publishes; false when nothing was published.
    virtual bool calculate() noexcept = 0;
    virtual bool addConsumer(Output* consumer, std::uint16_t rateClass, std::uint16_t rid) noexcept = 0;
    virtual bool addGauge(Gauge* gauge, std::uint16_t rateClass, std::uint16_t rid) noexcept = 0;
    virtual bool init() noexcept = 0;
    virtual void reserved() noexcept = 0;
    virtual void setData(const void* data, std::uint32_t time, std::uint16_t rid) noexcept = 0;
    // Periodic channels get setInteger(0, millisecond counter, 0) from the tick.
    virtual void setInteger(std::int32_t value, std::uint32_t time, std::uint16_t rid) noexcept = 0;
    virtual void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept = 0;
    virtual void setTime(const ClockTime* time, std::uint32_t stamp, std::uint16_t rid) noexcept = 0;
    // The start of an update pass.
    virtual void prepare() noexcept = 0;
    virtual void detach() noexcept = 0;
    virtual bool evaluate() noexcept = 0;
};

}   // namespace vzve9
