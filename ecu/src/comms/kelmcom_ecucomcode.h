// EcuComCode: one value in ECU memory named by address, width and flags, as older definition
// files, logger setups and protocol messages carry it in three packed forms:
//
//   13-bit form (16 bits): 0x0000 the empty code; 0x7F00-0x7FFF a text code, index in the low
//                          byte; else bits 0-12 the address, bit 13 set for 2 bytes (clear: 1),
//                          bits 14-15 ignored when read and written as 0.
//   3-byte form (24 bits): bits 0-15 address, 16-18 size code, 19-20 zero, 21-23 flag bits 3-5.
//   4-byte form (32 bits): bits 0-23 address, 24-26 size code, 27-28 zero, 29-31 flag bits 3-5.
//
// Neither the 3-byte nor the 4-byte form can hold a text code: packing drops that flag.
#pragma once

#include "base/kelmcom_dataref.h"

#include <cstdint>

namespace kelmcom {

class EcuComCode
{
public:
    // Flag bits 0-2: the size code (0 none, 1-4 that many bytes, c >= 5 is 2^(c-2) bytes).
    static constexpr std::uint8_t SizeCodeMask = 0x07;
    // Flag bits 3-5 carry a producer's meaning unchanged through the 3- and 4-byte forms.
    static constexpr std::uint8_t CarriedMask = 0x38;
    // Flag bit 6: the address is the index of a text.
    static constexpr std::uint8_t TextCodeFlag = 0x40;

    // The empty code.
    EcuComCode() = default;
    EcuComCode(std::uint32_t address, std::uint8_t flags) : m_address(address), m_flags(flags) {}

    // The three packed forms. Named constructors: the 3- and 4-byte forms are both 32-bit
    // integers, and an overload on the 16-bit form would take any integer by conversion.
    static EcuComCode fromComCode13(std::uint16_t code);
    static EcuComCode fromPacked24(std::uint32_t code);
    static EcuComCode fromPacked(std::uint32_t code);
    // The address and width of a reference (the extension is dropped); the empty code for a
    // reference without an address. A size without a size code throws std::domain_error.
    static EcuComCode fromDataRef(const DataRef& reference);

    std::uint32_t address() const noexcept { return m_address; }
    std::uint8_t flags() const noexcept { return m_flags; }
    std::uint8_t sizeCode() const noexcept { return m_flags & SizeCodeMask; }
    bool isTextCode() const noexcept { return (m_flags & TextCodeFlag) != 0; }
    bool isEmpty() const noexcept { return m_address == 0 && m_flags == 0; }

    // Counts 0-4, 8, 16 and 32 have a size code; any other leaves the code as it was and sets
    // ok false. The other flag bits are kept.
    void setByteSize(std::uint32_t count, bool* ok = nullptr);
    std::uint32_t byteSize() const noexcept;

    // The 13-bit form; ok becomes false for a value wider than 2 bytes (sent as 2 bytes) and
    // is left alone for a text code and the empty code. Addresses are cut to 13 bits.
    std::uint16_t comCode13(bool* ok = nullptr) const;
    // The 3-byte form; the address is cut to 16 bits without a report.
    std::uint32_t packed24() const;
    // The 4-byte form; ok is false when the address needs more than 24 bits.
    std::uint32_t packed(bool* ok = nullptr) const;
    // A text code gives {no address, 1, 0}.
    DataRef toDataRef() const;

    bool operator==(const EcuComCode&) const = default;

private:
    std::uint32_t m_address = 0;
    std::uint8_t m_flags = 0;
};

// Makes NumberValue's code kinds (34 the 13-bit, 35 the 3-byte, 36 the 4-byte form) convert
// into each other through EcuComCode. Runs once per process however often it is called; the
// named constructors above call it, so any use of codes installs it.
void installCodeConversion();

} // namespace kelmcom
