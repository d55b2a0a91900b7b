// The base of every channel: its data, its virtual operations in slot order, and how values
// travel through the channel graph. Producers push: a result goes to every consumer channel
// in registration order, then to every gauge showing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vzve9 {

struct ClockTime;
class Gauge;
class Output;

struct SourceEntry
{
    Output* source = nullptr;
    double value = 0.0;
    std::uint8_t hasValue = 0;
    double previous = 0.0;
    std::uint32_t time = 0;
    std::uint16_t rid = 0;
};

struct ConsumerEntry
{
    Output* consumer = nullptr;
    std::uint16_t rid = 0;
    std::uint16_t rateClass = 0;
};

struct GaugeEntry
{
    Gauge* gauge = nullptr;
    std::uint16_t rateClass = 0;
    std::uint16_t rid = 0;
};

class Output
{
public:
    explicit Output(const char* name = "", std::uint16_t channelIndex = 0) noexcept;
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Ids a kind does not take are refused (false) and otherwise ignored.
    virtual bool setRecord(std::uint16_t recordId, const void* payload) noexcept;
    // Evaluates and publishes; false when nothing was published.
    virtual bool calculate() noexcept;
    virtual bool addConsumer(Output* consumer, std::uint16_t rateClass, std::uint16_t rid) noexcept;
    virtual bool addGauge(Gauge* gauge, std::uint16_t rateClass, std::uint16_t rid) noexcept;
    // After the records are read, and again when the channel gets a retained slot later.
    virtual bool init() noexcept;
    virtual void reserved() noexcept {}
    virtual void setData(const void*, std::uint32_t, std::uint16_t) noexcept {}
    // Periodic channels get setInteger(0, millisecond counter, 0) from the tick.
    virtual void setInteger(std::int32_t, std::uint32_t, std::uint16_t) noexcept {}
    virtual void setValue(double, std::uint32_t, std::uint16_t) noexcept {}
    virtual void setTime(const ClockTime*, std::uint32_t, std::uint16_t) noexcept {}
    // The start of an update pass.
    virtual void prepare() noexcept {}
    // Unlinks the channel from its sources before deletion.
    virtual void detach() noexcept;
    virtual bool evaluate() noexcept { return true; }

    bool addSource(Output* source, std::uint16_t rid) noexcept;
    // The first source entry with this RID, -1 for none.
    std::int16_t findSourceByPort(std::uint16_t rid) const noexcept;
    // Swap-removes the last entry of the pointer; false when there is none.
    bool removeSource(const Output* source) noexcept;
    // Both give the registrations left.
    int removeConsumer(const Output* consumer) noexcept;
    int removeGauge(const Gauge* gauge) noexcept;
    void addEventReference() noexcept { ++m_eventReferences; }
    int dropEventReference() noexcept;
    // Event references, consumers and gauges.
    int registrations() const noexcept;
    // calculate here, then in every channel fed from here, depth first in consumer order;
    // a channel reached along several paths runs once, after all of its sources on them.
    void updateNow() noexcept;

    const std::string& name() const noexcept { return m_name; }
    std::uint16_t channelIndex() const noexcept { return m_channelIndex; }
    const std::vector<SourceEntry>& sources() const noexcept { return m_sources; }
    const std::vector<ConsumerEntry>& consumers() const noexcept { return m_consumers; }
    const std::vector<GaugeEntry>& gauges() const noexcept { return m_gauges; }
    std::uint16_t eventReferences() const noexcept { return m_eventReferences; }
    std::uint32_t time() const noexcept { return m_time; }

    std::uint8_t retained = 0;
    std::uint32_t retainedOffset = 0;
    // The longest chain of sources ending here, this channel included; the manager keeps it
    // bounded so that walks along the graph stay shallow.
    std::uint16_t chainLength = 1;

protected:
    void publishValue(double value, std::uint32_t time) noexcept;
    void publishData(const void* data, std::uint32_t time) noexcept;
    void publishTime(const ClockTime* clock, std::uint32_t time) noexcept;
    // The single-input rule: RID 1 only; an unchanged value refreshes the time alone.
    void takeSingleInput(double value, std::uint32_t time, std::uint16_t rid) noexcept;
    void clearSourceValues() noexcept;

    std::vector<SourceEntry> m_sources;
    std::uint8_t m_computed = 0;
    std::uint32_t m_time = 0;

private:
    std::string m_name;
    std::uint16_t m_channelIndex;
    std::vector<ConsumerEntry> m_consumers;
    std::vector<GaugeEntry> m_gauges;
    std::uint16_t m_eventReferences = 0;
    std::uint32_t m_visit = 0;
};

// The kinds that react to events.
class EventOutput : public Output
{
public:
    using Output::Output;
    virtual void onEvent(std::int16_t code) noexcept = 0;
};

}   // namespace vzve9
