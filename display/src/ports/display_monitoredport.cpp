#include "ports/display_monitoredport.h"

#include <string>

namespace kelm {

MonitoredPort::MonitoredPort(ClockSource& clock) : m_clock(clock)
{
    m_clock.reset();
}

MonitoredPort::~MonitoredPort() = default;

void MonitoredPort::setMonitor(std::shared_ptr<PortMonitorSink> monitor)
{
    std::shared_ptr<PortMonitorSink> old;
    {
        const std::lock_guard lock(m_monitorLock);
        old = std::exchange(m_monitor, std::move(monitor));
    }
    // The old sink goes outside the lock: its destructor may reach this port again.
}

std::shared_ptr<PortMonitorSink> MonitoredPort::currentMonitor() const
{
    const std::lock_guard lock(m_monitorLock);
    return m_monitor;
}

void MonitoredPort::deliver(PortMonitorSink& sink, PortMonitorRecord record, ByteSpan payload)
{
    {
        const std::lock_guard lock(m_monitorLock);
        record.time = static_cast<std::uint64_t>(m_clock.now());
    }
    sink.write(record, &payload, 1);
}

void MonitoredPort::recordFrame(std::uint16_t channel, const PortFrameInfo& frameInfo, PortDirection direction,
                                const void* data, std::uint32_t length, PortStatus status)
{
    // The copied reference keeps the sink alive through the call, even when the port drops
    // its own meanwhile.
    const std::shared_ptr<PortMonitorSink> sink = currentMonitor();
    if (!sink)
        return;
    PortMonitorRecord record;
    record.frameInfo = frameInfo;
    ByteSpan payload;
    if (status.isEmpty()) {
        record.kind = direction == PortDirection::Sent ? PortMonitorKind::Sent : PortMonitorKind::Received;
        record.channel = channel;
        payload = {static_cast<const std::uint8_t*>(data), data != nullptr ? length : 0};
    } else {
        record.kind = direction == PortDirection::Sent ? PortMonitorKind::SendError : PortMonitorKind::ReceiveError;
        record.channel = PortMonitorTextChannel;
        payload = {reinterpret_cast<const std::uint8_t*>(PortMonitorErrorPayload), sizeof PortMonitorErrorPayload - 1};
    }
    deliver(*sink, record, payload);
}

void MonitoredPort::recordText(const String& text, PortStatus status)
{
    const std::shared_ptr<PortMonitorSink> sink = currentMonitor();
    if (!sink)
        return;
    PortMonitorRecord record;
    record.kind = status.isEmpty() ? PortMonitorKind::Information : PortMonitorKind::ErrorText;
    record.channel = PortMonitorTextChannel;
    const std::string utf8 = text.toUtf8();
    deliver(*sink, record, {reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
}

} // namespace kelm
