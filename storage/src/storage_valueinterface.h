// ValueInterface: the one interface through which the designer reads and writes the values
// of an item, with the checked typed access mixed in. StorageItemValues implements it over a
// bare storage item (no undo, no events), for work on stores that no setup model holds.
#pragma once

#include "storage_typedvalues.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <cstdint>
#include <string>

class ValueInterface : public Obsidia5::ReadWriteValueMixin<ValueInterface>
{
public:
    virtual ~ValueInterface() = default;

    // True when the item holds the value and exactly size bytes were copied.
    virtual bool getValue(std::uint16_t vid, void* buffer, std::size_t size) = 0;
    virtual bool setValue(std::uint16_t vid, const void* data, std::size_t size) = 0;
    virtual bool hasValue(std::uint16_t vid) = 0;
    // The size the engine declares for the value id (0 for texts and blocks), not the size
    // of what is stored.
    virtual std::uint32_t valueSize(std::uint16_t vid, int flag) = 0;
    virtual bool setUtf16(std::uint16_t vid, const wchar_t* text) = 0;
    // The value's text; false, with out empty, when the value is absent.
    virtual bool getUtf16(std::uint16_t vid, std::wstring& out) = 0;

    // Writes text as UTF-16 unless the stored text has the same length and characters;
    // true when it was written.
    bool setStringIfChanged(std::uint16_t vid, const kelm::String& text);

protected:
    ValueInterface() = default;
    ValueInterface(const ValueInterface&) = default;
    ValueInterface& operator=(const ValueInterface&) = default;
};

// The value interface over a bare storage item; a null or detached item reads nothing and
// refuses every write.
class StorageItemValues : public ValueInterface
{
public:
    explicit StorageItemValues(OB5_Item item) : m_item(item) {}

    bool getValue(std::uint16_t vid, void* buffer, std::size_t size) override;
    bool setValue(std::uint16_t vid, const void* data, std::size_t size) override;
    bool hasValue(std::uint16_t vid) override;
    std::uint32_t valueSize(std::uint16_t vid, int flag) override;
    bool setUtf16(std::uint16_t vid, const wchar_t* text) override;
    bool getUtf16(std::uint16_t vid, std::wstring& out) override;

    OB5_Item item() const { return m_item; }

private:
    OB5_Item m_item;
};
