#include "comms/kelmcom_ecucomcode.h"

#include "data/kelm_numbervalue.h"

#include <limits>
#include <mutex>
#include <stdexcept>

namespace kelmcom {

namespace {

constexpr std::uint16_t TextCode13 = 0x7F00;
constexpr std::uint16_t TwoBytes13 = 0x2000;
constexpr std::uint32_t Address13 = 0x1FFF;
constexpr std::uint32_t Address24 = 0xFFFFFF;
constexpr std::uint32_t Address16 = 0xFFFF;
constexpr int CarriedShift = 3;   // flag bits 3-5 ...
constexpr int Carried24Shift = 21;   // ... into bits 21-23 of the 3-byte form
constexpr int Carried32Shift = 29;   // ... into bits 29-31 of the 4-byte form

EcuComCode fromWideForm(std::uint32_t address, std::uint32_t sizeCode, std::uint32_t carried)
{
    return EcuComCode(address, static_cast<std::uint8_t>((sizeCode & EcuComCode::SizeCodeMask) |
                                                         ((carried & 0x7) << CarriedShift)));
}

std::uint32_t carriedBits(std::uint8_t flags)
{
    return (flags & EcuComCode::CarriedMask) >> CarriedShift;
}

// The rule NumberValue keeps for a value that is no code: its integer's low bytes.
std::uint64_t lowBytes(const kelm::NumberValue& value, int codeType)
{
    std::uint64_t raw = value.payload();
    if (kelm::NumberValue::isFloatingType(value.type())) {
        const double d = value.toDouble();
        if (!(d > 0))
            raw = 0;
        else if (d >= 18446744073709551616.0)
            raw = std::numeric_limits<std::uint64_t>::max();
        else
            raw = static_cast<std::uint64_t>(d);
    }
    const int bytes = kelm::NumberValue::byteSize(codeType);
    return bytes >= 8 ? raw : raw & ((std::uint64_t{1} << (8 * bytes)) - 1);
}

std::uint64_t convertToCode(const kelm::NumberValue& value, int codeType)
{
    EcuComCode code;
    switch (value.type()) {
    case kelm::NumberValue::Code16:
        code = EcuComCode::fromComCode13(static_cast<std::uint16_t>(value.payload()));
        break;
    case kelm::NumberValue::Code24:
        code = EcuComCode::fromPacked24(static_cast<std::uint32_t>(value.payload() & 0xFFFFFF));
        break;
    case kelm::NumberValue::Code32:
        code = EcuComCode::fromPacked(static_cast<std::uint32_t>(value.payload()));
        break;
    default:
        return lowBytes(value, codeType);
    }
    switch (codeType) {
    case kelm::NumberValue::Code16:
        return code.comCode13();
    case kelm::NumberValue::Code24:
        return code.packed24();
    default:
        return code.packed();
    }
}

} // namespace

void installCodeConversion()
{
    static std::once_flag once;
    std::call_once(once, [] { kelm::NumberValue::setCodeConversion(&convertToCode); });
}

EcuComCode EcuComCode::fromComCode13(std::uint16_t code)
{
    installCodeConversion();
    if ((code & 0xFF00) == TextCode13)
        return EcuComCode(code & 0xFF, TextCodeFlag | 1);
    const std::uint8_t sizeCode = code == 0 ? 0 : (code & TwoBytes13) != 0 ? 2 : 1;
    return EcuComCode(code & Address13, sizeCode);
}

EcuComCode EcuComCode::fromPacked24(std::uint32_t code)
{
    installCodeConversion();
    return fromWideForm(code & Address16, code >> 16, code >> Carried24Shift);
}

EcuComCode EcuComCode::fromPacked(std::uint32_t code)
{
    installCodeConversion();
    return fromWideForm(code & Address24, code >> 24, code >> Carried32Shift);
}

EcuComCode EcuComCode::fromDataRef(const DataRef& reference)
{
    installCodeConversion();
    if (!reference.hasAddress())
        return {};
    EcuComCode code(reference.address, 0);
    bool ok = false;
    code.setByteSize(reference.size, &ok);
    if (!ok)
        throw std::domain_error("EcuComCode::fromDataRef: Invalid size");
    return code;
}

void EcuComCode::setByteSize(std::uint32_t count, bool* ok)
{
    std::uint8_t sizeCode = 0;
    switch (count) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        sizeCode = static_cast<std::uint8_t>(count);
        break;
    case 8:
        sizeCode = 5;
        break;
    case 16:
        sizeCode = 6;
        break;
    case 32:
        sizeCode = 7;
        break;
    default:
        if (ok != nullptr)
            *ok = false;
        return;
    }
    m_flags = static_cast<std::uint8_t>((m_flags & ~SizeCodeMask) | sizeCode);
    if (ok != nullptr)
        *ok = true;
}

std::uint32_t EcuComCode::byteSize() const noexcept
{
    const std::uint32_t code = sizeCode();
    return code < 5 ? code : std::uint32_t{1} << (code - 2);
}

std::uint16_t EcuComCode::comCode13(bool* ok) const
{
    if (isTextCode())
        return static_cast<std::uint16_t>(TextCode13 | (m_address & 0xFF));
    const std::uint32_t bytes = byteSize();
    if (bytes == 0)
        return 0;
    const auto address = static_cast<std::uint16_t>(m_address & Address13);
    if (ok != nullptr)
        *ok = bytes <= 2;
    return bytes == 1 ? address : static_cast<std::uint16_t>(address | TwoBytes13);
}

std::uint32_t EcuComCode::packed24() const
{
    return (m_address & Address16) | (std::uint32_t{sizeCode()} << 16) | (carriedBits(m_flags) << Carried24Shift);
}

std::uint32_t EcuComCode::packed(bool* ok) const
{
    if (ok != nullptr)
        *ok = m_address <= Address24;
    return (m_address & Address24) | (std::uint32_t{sizeCode()} << 24) | (carriedBits(m_flags) << Carried32Shift);
}

DataRef EcuComCode::toDataRef() const
{
    if (isTextCode())
        return DataRef{DataRef::NoAddress, 1, 0};
    return DataRef{m_address, byteSize(), 0};
}

} // namespace kelmcom
