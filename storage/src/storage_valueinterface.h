// ValueInterface: the one interface through which the designer reads and writes the values
// of an item, with the checked typed access mixed in. StorageItemValues implements it over a
// bare storage item (no undo, no events), for work on stores that no setup model holds.
#pragma once

#include "storage_typedvalues.h"

#include "base/kelm_string.h"
#include "data/kelm_uuid.h"
#include "data/kelm_variant.h"

#include <obsidia5/obsidia5.h>
#include <obsidia5/obsidia5_walks.h>

#include <wx/colour.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text as the engine gives it back once written as UTF-16: up to a first NUL, a surrogate
// pair joined into its character, any other unit that is no character replaced by U+FFFD.
// A name the designer keeps beside its stored copy, or looks up among stored names, must take
// this form, or it stops matching what a read gives back.
std::wstring storedTextForm(std::wstring_view text);
kelm::String storedTextForm(const kelm::String& text);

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
    // The value ids held, in stored order; false, with out empty, when there is no item.
    virtual bool valueIds(std::vector<std::uint16_t>& out) = 0;
    // The size of what is stored; 0 when absent or when there is no item.
    virtual std::uint32_t storedSize(std::uint16_t vid) = 0;
    virtual bool deleteValue(std::uint16_t vid) = 0;
    // The NUL-terminated bytes as they stand, the NUL included.
    virtual bool setRawString(std::uint16_t vid, const char* text) = 0;
    virtual bool setUtf8(std::uint16_t vid, const char* text) = 0;
    // The data block VID_DATA with its size in VID_DATA_SIZE; size 0 deletes both.
    virtual bool setData(std::uint32_t size, const void* data) = 0;
    // The engine's block insertion from a location record, passed as it is.
    virtual bool insertData(const OB5_Location& source) = 0;
    // The bytes up to the first zero byte.
    virtual bool getRawString(std::uint16_t vid, std::string& out) = 0;
    virtual bool getUtf8(std::uint16_t vid, std::string& out) = 0;
    // The engine's text reads into a caller's buffer: the text's length without its NUL.
    virtual std::uint32_t getUtf8Buffer(std::uint16_t vid, char* buffer, std::size_t size) = 0;
    virtual std::uint32_t getUtf16Buffer(std::uint16_t vid, wchar_t* buffer, std::size_t size) = 0;
    // Several getValue reads at once: each read's copied is its size where getValue would
    // answer true, less otherwise. Items over a stored item ask the engine once for all.
    virtual void getValues(std::span<OB5_ValueRead> reads);

    // Texts whose copy in the display setup binary carries a one-byte / two-byte length.
    static bool isVarStrVid(std::uint16_t vid);
    static bool isLongVarStrVid(std::uint16_t vid);

    // The value's text; empty when absent (readString then answers false).
    kelm::String getString(std::uint16_t vid);
    bool readString(std::uint16_t vid, kelm::String& out);
    bool setString(std::uint16_t vid, const kelm::String& text);
    // The stored bytes; false, with out empty, when nothing is stored.
    bool getBytes(std::uint16_t vid, std::vector<std::uint8_t>& out);
    // An empty vector deletes the value.
    bool setBytes(std::uint16_t vid, const std::vector<std::uint8_t>& bytes);
    // The data block sized by VID_DATA_SIZE; false, with out empty, when that is 0 or absent.
    bool getDataBlob(std::vector<std::uint8_t>& out);
    // Colours are 4 bytes, red in the lowest byte, then green and blue; the top byte is
    // cleared on writing and ignored on reading (the colour is always opaque).
    bool setColour(std::uint16_t vid, std::uint32_t packed);
    wxColour getColour(std::uint16_t vid, std::uint32_t fallback);
    // VID_UUID_STR: 32 upper-case hexadecimal digits of the bytes in memory order and a NUL.
    // A stored text in the dashed form is read too; anything else reads as the nil UUID.
    kelm::Uuid getUuid();
    bool setUuid(const kelm::Uuid& uuid);
    // By the value type of the value id; an empty or null variant deletes the value. False
    // when nothing was written (a value type without a typed form, a number that does not
    // convert, a data block that is no byte array).
    bool setVariant(std::uint16_t vid, const kelm::Variant& value);
    // Empty when the value is absent or its value type has no typed form.
    kelm::Variant getVariant(std::uint16_t vid);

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
    bool valueIds(std::vector<std::uint16_t>& out) override;
    std::uint32_t storedSize(std::uint16_t vid) override;
    bool deleteValue(std::uint16_t vid) override;
    bool setRawString(std::uint16_t vid, const char* text) override;
    bool setUtf8(std::uint16_t vid, const char* text) override;
    bool setData(std::uint32_t size, const void* data) override;
    bool insertData(const OB5_Location& source) override;
    bool getRawString(std::uint16_t vid, std::string& out) override;
    bool getUtf8(std::uint16_t vid, std::string& out) override;
    std::uint32_t getUtf8Buffer(std::uint16_t vid, char* buffer, std::size_t size) override;
    std::uint32_t getUtf16Buffer(std::uint16_t vid, wchar_t* buffer, std::size_t size) override;
    void getValues(std::span<OB5_ValueRead> reads) override;

    OB5_Item item() const { return m_item; }

private:
    OB5_Item m_item;
};
