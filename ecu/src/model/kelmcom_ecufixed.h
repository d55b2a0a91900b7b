// The small fixed ECU memory objects of every document: texts, the log buffer, the security
// record with its six characters, and the registers.
#pragma once

#include "model/kelmcom_ecuobject.h"

#include <array>
#include <cstdint>
#include <memory>

namespace kelmcom {

class KynArchive;

// A fixed-length text in ECU memory: UTF-8 bytes for element size 1, UTF-16 units in the
// object's byte order for element size 2.
class EcuString : public EcuObject
{
public:
    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<EcuString>(*this); }
    EcuString* asEcuString() override { return this; }
    int kind() const override { return KindEcuText; }
    // Index 0 is the dynamic-name option; any other index gives null rather than an error.
    MetaObject* getDependency(int index) const override { return index == 0 ? KynItem::getDependency(0) : nullptr; }

    std::uint16_t length() const noexcept { return m_length; }
    void setLength(std::uint16_t length) noexcept { m_length = length; }

    // The text of an older record: the name as given, the reference, the read-only flag and
    // the length, owned by the caller.
    static std::unique_ptr<EcuString> create(Kyn& document, const kelm::String& name, const DataRef& ref,
                                             bool readOnly, std::uint16_t length);

    // Empty without a calibration, an address or a length; state, when asked, of the first element.
    kelm::String readText(ICalibration* calibration, const ElementIndex& element) const override;
    kelm::String readText(ICalibration* calibration, std::uint8_t* state) const;
    // Padded with spaces or cut to the length at a whole character, written with state 31;
    // false without a calibration, an address or a length, or for an element size other than
    // 1 or 2.
    bool writeText(ICalibration* calibration, const kelm::String& text, const ElementIndex& element,
                   std::uint8_t state = KeepState) override;

    // The object record, then the length as u16.
    void serializeKyn(KynArchive& archive);
    // The value-object record of the version. From V3.15 the length follows as u16; before,
    // it travels in the record's enumeration field (position 78), which the older readers
    // take it from, and the user scalar field stays none.
    void serializeLegacy(KynArchive& archive);

private:
    std::uint16_t m_length = 0;
};

class EcuLogBuffer : public EcuObject
{
public:
    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<EcuLogBuffer>(*this); }
    EcuLogBuffer* asEcuLogBuffer() override { return this; }
    int kind() const override { return KindLogBuffer; }
    // Index 0 is the dynamic-name option; any other index gives null rather than an error.
    MetaObject* getDependency(int index) const override { return index == 0 ? KynItem::getDependency(0) : nullptr; }

    std::uint16_t length() const noexcept { return m_length; }
    void setLength(std::uint16_t length) noexcept { m_length = length; }
    void serializeKyn(KynArchive& archive);

private:
    std::uint16_t m_length = 0;
};

class SecurityChar : public EcuObject
{
public:
    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<SecurityChar>(*this); }
    // Index 0 is the dynamic-name option; any other index gives null rather than an error.
    MetaObject* getDependency(int index) const override { return index == 0 ? KynItem::getDependency(0) : nullptr; }
};

class EcuRegister : public EcuObject
{
public:
    void accept(kelm::Visitor& visitor) override;
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<EcuRegister>(*this); }
    int kind() const override { return KindRegister; }
};

// The security record: an enabled flag and six characters named Security0 to Security5.
class Security
{
public:
    static constexpr int CharacterCount = 6;

    explicit Security(Kyn* document = nullptr);
    Security(const Security& other) = default;
    // The characters belong to their record and cannot be assigned.
    Security& operator=(const Security& other) = delete;
    virtual ~Security() = default;

    void setDocument(Kyn* document);
    bool enabled() const noexcept { return m_enabled; }
    void setEnabled(bool enabled) noexcept { m_enabled = enabled; }
    // Null outside 0..5.
    SecurityChar* at(int index) noexcept;

    // The flag as one byte, then only when set the six characters' data references.
    void serializeKyn(KynArchive& archive);

private:
    bool m_enabled = false;
    std::array<SecurityChar, CharacterCount> m_characters;
};

} // namespace kelmcom
