#include "channels/vzve9_scaling.h"

#include "base/vzve9_payload.h"
#include "base/vzve9_numbers.h"

#include "storage_ids.h"

#include <cstring>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t SignedRecord = VID_SIGNED;
constexpr std::uint16_t RawTypeRecord = VID_GAIN;
constexpr std::uint16_t GainRecord = VID_MULTIPLIER;
constexpr std::uint16_t OffsetRecord = VID_OFFSET;
constexpr std::uint16_t BaseRecord = VID_BASE;
constexpr std::uint16_t ReciprocalRecord = VID_RECIPROCAL;
constexpr std::uint16_t CountRecord = VID_COUNT;
constexpr std::uint16_t InputPointRecord = VID_FTI_DOUBLE;
constexpr std::uint16_t OutputPointRecord = VID_FTO_DOUBLE;

}   // namespace

double rawValue(double input, std::uint8_t type, bool isSigned, RawTypeFallback above10) noexcept
{
    if (type == 10 || (type > 10 && above10 == RawTypeFallback::Real))
        return input;
    const auto word = static_cast<std::uint16_t>(truncateSaturating<std::int64_t>(input) & 0xFFFF);
    if (type == 0)
        return isSigned ? static_cast<double>(static_cast<std::int16_t>(word)) : static_cast<double>(word);
    std::uint32_t raw = word;
    if (type <= 8)
        raw = (word >> (type - 1)) & 0xFFu;
    else if (type == 9)
        raw = word >> 8;
    if (isSigned)
        return static_cast<double>(static_cast<std::int8_t>(raw & 0xFFu));
    return static_cast<double>(raw);
}

bool ScalarOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case SignedRecord:
        m_signed = loadByte(payload);
        return true;
    case RawTypeRecord:
        m_rawType = loadByte(payload);
        return true;
    case GainRecord:
        m_gain = loadReal(payload);
        return true;
    case OffsetRecord:
        m_offset = loadReal(payload);
        return true;
    case BaseRecord:
        return true;
    case ReciprocalRecord:
        m_reciprocal = loadByte(payload);
        return true;
    default:
        return false;
    }
}

bool ScalarOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    m_started = 1;
    return true;
}

void ScalarOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    takeSingleInput(value, time, rid);
}

bool ScalarOutput::evaluate() noexcept
{
    if (!m_started)
        return false;
    if (m_computed)
        return true;
    if (m_sources.empty() || !m_sources[0].hasValue)
        return false;
    const SourceEntry& input = m_sources[0];
    m_time = input.time;
    m_computed = 1;
    const double raw = rawValue(input.value, m_rawType, m_signed != 0, RawTypeFallback::Unsigned16);
    if (m_reciprocal)
        m_result = raw == 0.0 ? 0.0 : (1.0 / raw) * m_gain + m_offset;
    else
        m_result = raw * m_gain + m_offset;
    return true;
}

bool ScalarOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishValue(m_result, m_time);
    return true;
}

bool FunctionOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case SignedRecord:
        m_signed = loadByte(payload);
        return true;
    case RawTypeRecord:
        m_rawType = loadByte(payload);
        return true;
    case CountRecord: {
        const auto count = static_cast<std::int16_t>(loadU16(payload));
        m_x.reset();
        m_y.reset();
        m_count = 0;
        m_xCount = 0;
        m_yCount = 0;
        if (count <= 0)
            return count == 0;
        m_x.reset(new (std::nothrow) double[static_cast<std::size_t>(count)]);
        m_y.reset(new (std::nothrow) double[static_cast<std::size_t>(count)]);
        if (!m_x || !m_y) {
            m_x.reset();
            m_y.reset();
            return false;
        }
        m_count = count;
        return true;
    }
    case InputPointRecord:
        if (m_xCount >= m_count)
            return false;
        m_x[static_cast<std::size_t>(m_xCount++)] = loadReal(payload);
        return true;
    case OutputPointRecord:
        if (m_yCount >= m_count)
            return false;
        m_y[static_cast<std::size_t>(m_yCount++)] = loadReal(payload);
        return true;
    default:
        return false;
    }
}

bool FunctionOutput::init() noexcept
{
    clearSourceValues();
    m_computed = 0;
    m_started = 1;
    return true;
}

void FunctionOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    takeSingleInput(value, time, rid);
}

bool FunctionOutput::evaluate() noexcept
{
    if (!m_started || m_count == 0 || m_xCount < m_count || m_yCount < m_count)
        return false;
    if (m_computed)
        return true;
    if (m_sources.empty() || !m_sources[0].hasValue)
        return false;
    const SourceEntry& input = m_sources[0];
    const double a = rawValue(input.value, m_rawType, m_signed != 0, RawTypeFallback::Real);
    m_time = input.time;
    const double* x = m_x.get();
    const double* y = m_y.get();
    const int n = m_count;
    int i = 0;
    if (!(a <= x[0])) {
        i = n;
        for (int k = 1; k < n; ++k) {
            if (a <= x[k]) {
                i = k;
                break;
            }
        }
    }
    if (i == 0)
        m_result = y[0];
    else if (i == n)
        m_result = y[n - 1];
    else if (y[i] != y[i - 1] && x[i] != x[i - 1])
        m_result = (y[i] * (a - x[i - 1]) + (x[i] - a) * y[i - 1]) / (x[i] - x[i - 1]);
    else
        m_result = y[i];
    m_computed = 1;
    return true;
}

bool FunctionOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishValue(m_result, m_time);
    return true;
}

}   // namespace vzve9
