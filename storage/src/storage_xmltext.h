// The text forms that the XML of storage items spells identifiers and values with: short
// names of type ids and value ids, and one value of an item as text and back, by the value
// type of its value id.
#pragma once

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>

// The table name without "TID_" (equipment kinds keep their whole name, "EQUIP_NONE"); "_"
// and the decimal number for an id the table does not name.
kelm::String shortTidName(std::uint16_t tid);
// The first table name without "VID_" ("NAME", and "OUTPUT_TYPE" for 1040); "_" and the
// decimal number for an unnamed id.
kelm::String shortVidName(std::uint16_t vid);

// Every table name of a number leads to it (both "OUTPUT_TYPE" and "OUTPUT" give 1040); a
// name the tables do not hold may be "_" and a decimal number, cut to 16 bits. 0 otherwise.
std::uint16_t tidFromShortName(const kelm::String& name);
std::uint16_t vidFromShortName(const kelm::String& name);

// The value's text by its value type: numbers in decimal as a wide stream writes them (a
// real with six significant digits, any NaN as "nan"; the 8-byte values from 13500 on as
// unsigned 64-bit numbers), a boolean as "1" or "0", texts as they are. A number is read at
// its type's width: one that is absent or stored narrower gives "0", one stored wider its
// first bytes; a value type without a text form gives the empty text.
// VID_VERSION is its bytes up to the first NUL read as code page 1252.
kelm::String valueToText(OB5_Item item, std::uint16_t vid);

// Stores the text as the value's type asks. Integers keep their low bytes ("300" into a
// one-byte value stores 44); an integer text must lie between the smallest signed and the
// largest unsigned 32-bit number. VID_VERSION stores the text's first five characters in
// code page 1252, zero-padded to five bytes. Text a conversion refuses, and a value type
// without a text form, throw kelm::Exception "Type conversion error"; nothing is written then.
void setValueFromText(OB5_Item item, std::uint16_t vid, const kelm::String& text);
