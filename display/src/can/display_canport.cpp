#include "can/display_canport.h"

#include "data/kelm_canbits.h"

#include <algorithm>

namespace kelm {

std::uint32_t canIdentifierWord(const CanPortFrame& frame)
{
    if (frame.kind == CanFrameKind::Extended)
        return (frame.id & CanExtendedIdMask) | CanWordExtendedBit;
    if (frame.kind == CanFrameKind::Remote) {
        if ((frame.id & CanExtendedIdMask) > CanStandardIdMask)
            return (frame.id & CanExtendedIdMask) | CanWordExtendedBit | CanWordRemoteBit;
        return (frame.id & CanStandardIdMask) | CanWordRemoteBit;
    }
    return frame.id & CanStandardIdMask;
}

void setFrameIdentifier(CanPortFrame& frame, std::uint32_t word)
{
    const bool extended = (word & CanWordExtendedBit) != 0;
    frame.id = word & (extended ? CanExtendedIdMask : CanStandardIdMask);
    if ((word & CanWordRemoteBit) != 0)
        frame.kind = CanFrameKind::Remote;
    else
        frame.kind = extended ? CanFrameKind::Extended : CanFrameKind::Standard;
}

PortFrameInfo canMonitorFrameInfo(const CanPortFrame& frame)
{
    const std::uint32_t word = canIdentifierWord(frame);
    PortFrameInfo info{};
    for (int i = 0; i < 4; ++i)
        info[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    info[16] = 1;
    return info;
}

std::optional<std::uint8_t> canFdDlc(unsigned length)
{
    const auto& lengths = canFdLengths();
    const auto found = std::find(lengths.begin(), lengths.end(), length);
    if (found == lengths.end())
        return std::nullopt;
    return static_cast<std::uint8_t>(found - lengths.begin());
}

std::uint8_t canFdLengthOfDlc(unsigned dlc)
{
    return canFdLengths()[std::min(dlc, 15u)];
}

const CanRateRow& nearestRate(std::span<const CanRateRow> table, std::uint64_t requested)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        const CanRateRow& row = table[i];
        if (row.bitRate == requested)
            return row;
        if (row.bitRate < requested) {
            if (i == 0)
                return row;
            const CanRateRow& previous = table[i - 1];
            // The higher row wins only when it is strictly nearer: a tie runs at the lower rate.
            return previous.bitRate - requested < requested - row.bitRate ? previous : row;
        }
    }
    return table.back();
}

CanPort::CanPort(ClockSource& clock) : MonitoredPort(clock) {}

CanPort::~CanPort() = default;

CanStatus CanPort::resetBus()
{
    return PcanStatus::Ok;
}

bool CanPort::isBusOk()
{
    return isOpen();
}

void CanPort::recordTraffic(PortDirection direction, const void* data, std::uint32_t length, CanStatus status)
{
    recordFrame(m_portNumber, PortFrameInfo{}, direction, data, length, monitorStatus(status));
}

void CanPort::recordCanFrame(const CanPortFrame& frame, PortDirection direction, CanStatus status)
{
    const std::span<const std::uint8_t> bytes = frame.bytes();
    recordFrame(m_portNumber, canMonitorFrameInfo(frame), direction, bytes.data(),
                static_cast<std::uint32_t>(bytes.size()), monitorStatus(status));
}

} // namespace kelm
