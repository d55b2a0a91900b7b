#include "ports/display_serialportbase.h"

namespace kelm {

namespace {

constexpr unsigned StartBits = 1;

unsigned dataBitCount(std::uint32_t code)
{
    switch (code) {
    case 0:
        return 5;
    case 1:
        return 6;
    case 2:
        return 7;
    default:
        return 8;
    }
}

} // namespace

SerialPortBase::SerialPortBase(const SerialPortSettings& settings, ClockSource& clock)
    : PortBase(clock), m_settings(settings)
{
}

double SerialPortBase::byteTimeMs() const
{
    if (m_settings.baudRate == 0)
        return 0.0;
    const unsigned bits = dataBitCount(m_settings.dataBits) + StartBits + (m_settings.stopBits != 0 ? 2u : 1u) +
                          (m_settings.parity != 0 ? 1u : 0u);
    return static_cast<double>((bits * 1000u) / m_settings.baudRate);
}

} // namespace kelm
