/*
 * Keeps the links of a channel graph and moves results along them. Each channel holds its sources,
 * with the last value each delivered, and the consumers and gauges that its results go to. The
 * publish methods push a result into those receivers, which store it; updateNow then runs
 * calculate down the graph so that stored inputs become new results. Links are held as plain
 * pointers, so a channel must go through detach before it is deleted, or its sources keep pushing
 * to it.
 */
#include "channels/vzve9_output.h"

#include "channels/vzve9_gauge.h"

#include <new>
#include <utility>

namespace vzve9 {

namespace {

// Of several equal links the one with the highest index is found. The test comes before the
// decrement, so an empty list ends the loop at once without wrapping the unsigned index.
template <typename T, typename Match>
int lastMatching(const std::vector<T>& entries, Match match) noexcept
{
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (match(entries[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// Needs a valid index. The last entry moves into the gap, so the order can change: removing index
// 0 of A, B, C leaves C, B.
template <typename T>
void swapRemove(std::vector<T>& entries, int index) noexcept
{
    entries[static_cast<std::size_t>(index)] = entries.back();
    entries.pop_back();
}

template <typename T>
bool append(std::vector<T>& entries, const T& entry) noexcept
{
    // These methods are noexcept, so an escaping bad_alloc would end the program. A failed
    // push_back leaves the list as it was.
    try {
        entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}   // namespace

Output::Output(const char* name, std::uint16_t channelIndex) noexcept : m_channelIndex(channelIndex)
{
    try {
        m_name = name ? name : "";
    } catch (const std::bad_alloc&) {
        m_name.clear();
    }
}

bool Output::setRecord(std::uint16_t, const void*) noexcept
{
    return false;
}

bool Output::calculate() noexcept
{
    return evaluate();
}

bool Output::addConsumer(Output* consumer, std::uint16_t rateClass, std::uint16_t rid) noexcept
{
    return append(m_consumers, ConsumerEntry{consumer, rid, rateClass});
}

bool Output::addGauge(Gauge* gauge, std::uint16_t rateClass, std::uint16_t rid) noexcept
{
    return append(m_gauges, GaugeEntry{gauge, rateClass, rid});
}

bool Output::init() noexcept
{
    clearSourceValues();
    return true;
}

void Output::clearSourceValues() noexcept
{
    // The old numbers stay in the entries; with the flag cleared, the next delivery counts as a
    // first value even when it equals the old one.
    for (SourceEntry& entry : m_sources)
        entry.hasValue = 0;
}

void Output::detach() noexcept
{
    // One removal per entry: a source linked under two RIDs holds two registrations of this
    // channel and loses both.
    for (const SourceEntry& entry : m_sources) {
        if (entry.source)
            entry.source->removeConsumer(this);
    }
    m_sources = {};
    m_consumers = {};
    m_gauges = {};
}

bool Output::addSource(Output* source, std::uint16_t rid) noexcept
{
    SourceEntry entry;
    entry.source = source;
    entry.rid = rid;
    return append(m_sources, entry);
}

std::int16_t Output::findSourceByPort(std::uint16_t rid) const noexcept
{
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i].rid == rid)
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

bool Output::removeSource(const Output* source) noexcept
{
    const int at = lastMatching(m_sources, [source](const SourceEntry& e) { return e.source == source; });
    if (at < 0)
        return false;
    swapRemove(m_sources, at);
    return true;
}

int Output::removeConsumer(const Output* consumer) noexcept
{
    const int at = lastMatching(m_consumers, [consumer](const ConsumerEntry& e) { return e.consumer == consumer; });
    if (at >= 0)
        swapRemove(m_consumers, at);
    return registrations();
}

int Output::removeGauge(const Gauge* gauge) noexcept
{
    const int at = lastMatching(m_gauges, [gauge](const GaugeEntry& e) { return e.gauge == gauge; });
    if (at >= 0)
        swapRemove(m_gauges, at);
    return registrations();
}

int Output::dropEventReference() noexcept
{
    // The counter is unsigned, so a surplus drop at zero must not wrap it to 65535.
    if (m_eventReferences > 0)
        --m_eventReferences;
    return registrations();
}

int Output::registrations() const noexcept
{
    return m_eventReferences + static_cast<int>(m_consumers.size()) + static_cast<int>(m_gauges.size());
}

void Output::updateNow() noexcept
{
    // Reverse post-order of the channels reachable through consumers, visiting consumers from
    // the last: for a tree that is plain depth-first consumer order, and a channel reached by
    // two paths runs once instead of once per path (which grows exponentially with diamonds).
    static std::uint32_t visitMark = 0;
    // A fresh mark makes all earlier visits stale, which spares a pass to reset them.
    const std::uint32_t mark = ++visitMark;
    std::vector<Output*> order;
    try {
        std::vector<std::pair<Output*, std::size_t>> stack;
        stack.emplace_back(this, m_consumers.size());
        m_visit = mark;
        while (!stack.empty()) {
            Output* node = stack.back().first;
            // This reference points into the stack, so it is used up before emplace_back below,
            // which may move the elements.
            std::size_t& next = stack.back().second;
            if (next == 0) {
                // A channel enters the list after everything it feeds. With A feeding B and C, and
                // both feeding D, the list is D, C, B, A; read backwards, D runs once, after B and
                // C.
                order.push_back(node);
                stack.pop_back();
                continue;
            }
            Output* consumer = node->m_consumers[--next].consumer;
            if (consumer->m_visit != mark) {
                consumer->m_visit = mark;
                stack.emplace_back(consumer, consumer->m_consumers.size());
            }
        }
    } catch (const std::bad_alloc&) {
        // Without memory for the walk only this channel is calculated; those it feeds receive its
        // result but do not run.
        calculate();
        return;
    }
    for (std::size_t i = order.size(); i-- > 0;)
        order[i]->calculate();
}

void Output::publishValue(double value, std::uint32_t time) noexcept
{
    for (std::size_t i = 0; i < m_consumers.size(); ++i)
        m_consumers[i].consumer->setValue(value, time, m_consumers[i].rid);
    for (std::size_t i = 0; i < m_gauges.size(); ++i)
        m_gauges[i].gauge->setValue(value, time, m_gauges[i].rid);
}

void Output::publishData(const void* data, std::uint32_t time) noexcept
{
    for (std::size_t i = 0; i < m_consumers.size(); ++i)
        m_consumers[i].consumer->setData(data, time, m_consumers[i].rid);
    for (std::size_t i = 0; i < m_gauges.size(); ++i)
        m_gauges[i].gauge->setData(data, time);
}

void Output::publishTime(const ClockTime* clock, std::uint32_t time) noexcept
{
    for (std::size_t i = 0; i < m_consumers.size(); ++i)
        m_consumers[i].consumer->setTime(clock, time, m_consumers[i].rid);
    for (std::size_t i = 0; i < m_gauges.size(); ++i)
        m_gauges[i].gauge->setTime(clock, time, m_gauges[i].rid);
}

void Output::takeSingleInput(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (rid != 1)
        return;
    const std::int16_t at = findSourceByPort(1);
    if (at < 0)
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    entry.previous = entry.value;
    entry.value = value;
    entry.time = time;
    // A first value needs a calculation even if it equals the stored default of 0. Later, 5.0
    // followed by 5.0 moves only m_time, while 5.0 followed by 6.0 clears m_computed.
    if (!entry.hasValue) {
        entry.hasValue = 1;
        m_computed = 0;
    } else if (value == entry.previous) {
        m_time = time;
    } else {
        m_computed = 0;
    }
}

}   // namespace vzve9
