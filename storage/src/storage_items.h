// The designer's reach into the items and values of the storage engine: the engine's buffer
// and count calls turned into strings, vectors and flags. A null or detached item is never
// an error here: it gives null, false or an empty result.
#pragma once

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>
#include <obsidia5/obsidia5_walks.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Obsidia5 {

// Reads size bytes of the value into buffer. A value counts as present only when the engine
// copied exactly that many bytes: a value stored narrower reads as absent (the buffer may
// still have been written), one stored wider gives its first size bytes.
bool getValueExact(OB5_Item item, std::uint16_t vid, void* buffer, std::size_t size);
// getValueExact for several values of one item in one call of the engine: each read's
// copied is its size where getValueExact would answer true, less otherwise (0 for no item).
void readStoredValues(OB5_Item item, std::span<OB5_ValueRead> reads);

// Writes that leave an equal value alone, so that a pass repeated over its own result
// changes nothing. Each reads the value at its width first and writes only when it is absent
// or differs; the answer is whether it wrote (and the engine took it). Doubles compare as
// numbers: a stored NaN never equals, so it is always rewritten.
bool setByteIfChanged(OB5_Item item, std::uint16_t vid, std::uint8_t value);
bool setFlagIfChanged(OB5_Item item, std::uint16_t vid, bool value);   // one byte, 1 or 0
bool setU16IfChanged(OB5_Item item, std::uint16_t vid, std::uint16_t value);
bool setU32IfChanged(OB5_Item item, std::uint16_t vid, std::uint32_t value);
bool setDoubleIfChanged(OB5_Item item, std::uint16_t vid, double value);

// One value of 1 byte, 2 bytes or an 8-byte double, written with the size the engine declares
// for the value id (a size argument of 0); true when the engine took it. False, with nothing
// written, when the value id is declared with another size.
bool setValueU8(OB5_Item item, std::uint16_t vid, std::uint8_t value);
bool setValueU16(OB5_Item item, std::uint16_t vid, std::uint16_t value);
bool setValueDouble(OB5_Item item, std::uint16_t vid, double value);

// The value when exactly its width was read, else the fallback; found tells which.
std::uint32_t getU32Or(OB5_Item item, std::uint16_t vid, std::uint32_t fallback, bool* found = nullptr);
std::uint16_t getU16Or(OB5_Item item, std::uint16_t vid, std::uint16_t fallback);

// Texts. True when the value exists (also when it is empty), false with out empty when it
// does not. The result is cut at its first NUL. VID_VERSION is never read as text: it throws
// std::domain_error "getUtf8(VID_VERSION) not allowed" / "getUtf16(VID_VERSION) not allowed".
bool getUtf8(OB5_Item item, std::uint16_t vid, std::string& out);
std::string getUtf8(OB5_Item item, std::uint16_t vid);
bool getUtf16(OB5_Item item, std::uint16_t vid, std::wstring& out);
// The value's text through getUtf16; out is assigned only when the value exists.
bool getUtf8String(OB5_Item item, std::uint16_t vid, kelm::String& out);
kelm::String getUtf8String(OB5_Item item, std::uint16_t vid);

// The value's bytes up to the first zero byte.
bool getRawString(OB5_Item item, std::uint16_t vid, std::string& out);
// The value's bytes; empty when absent.
std::vector<std::uint8_t> getBytes(OB5_Item item, std::uint16_t vid);

// The value ids present on the item, and the type ids of its children, in the engine's order.
void getValueList(OB5_Item item, std::vector<std::uint16_t>& out);
std::vector<std::uint16_t> getValueList(OB5_Item item);
void getTypeList(OB5_Item item, std::vector<std::uint16_t>& out);
std::vector<std::uint16_t> getTypeList(OB5_Item item);

OB5_Item getParent(OB5_Item item);                 // null at the root
std::uint16_t getTid(OB5_Item item);               // 0 for the root
// The child of that type id at index; null when index is not below the count.
OB5_Item childAt(OB5_Item item, std::uint16_t typeId, std::int32_t index);
OB5_Item firstChild(OB5_Item item, std::uint16_t typeId);
// Appends one child of the type id and answers it (the new last child); null when the engine
// refuses.
OB5_Item appendItem(OB5_Item item, std::uint16_t typeId);

// A forward cursor over the children of one type id. The count is taken once, so children
// added later are not visited; the first missing or detached child ends the walk.
class ItemIterator
{
public:
    ItemIterator(OB5_Item parent, std::uint16_t typeId);

    // The next child, or null at the end.
    OB5_Item next();
    // A copy started from the first child and advanced once.
    ItemIterator begin() const;
    // Deletes the current child; the one that followed it takes its place and is current
    // (none after the last), and the next step visits it. Nothing happens without a current
    // child (before the first step, after the end).
    void erase();

    OB5_Item parent() const { return m_parent; }
    OB5_Item current() const { return m_current; }
    std::uint16_t typeId() const { return m_typeId; }
    std::uint16_t count() const { return m_count; }
    std::int32_t index() const { return m_index; }

private:
    OB5_Item m_parent;
    OB5_Item m_current = nullptr;
    std::uint16_t m_typeId;
    std::uint16_t m_count;
    std::int32_t m_index = -1;
};

// Compares the trees below a and b: for every child type id of a, equal child counts, and at
// each position (last first) equal values and equal trees below. Type ids only b has are not
// looked at, and the values of a and b themselves are not compared.
bool itemsEqualDeep(OB5_Item a, OB5_Item b);

} // namespace Obsidia5
