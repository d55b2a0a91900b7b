// Item UUIDs in VID_UUID_STR: reading them, making new ones, and giving a copied tree fresh
// UUIDs while its references follow their targets.
#pragma once

#include "data/kelm_uuid.h"

#include <obsidia5/obsidia5.h>

#include <map>
#include <string>

namespace Obsidia5 {

// The item's UUID. A stored text longer than 33 bytes is the hyphenated form; otherwise it
// is the compact form, 32 hexadecimal digits giving the 16 bytes in memory order (stored
// with its NUL). False for an absent value, an unreadable hyphenated text, and a compact
// value that is not 32 hexadecimal digits; out is then left alone.
bool readUuid(OB5_Item item, kelm::Uuid& out);

// A new random UUID in the compact form: 32 upper-case hexadecimal digits.
std::string newUuidText();

// Old UUID texts mapped to new ones for one copy operation, so every occurrence of an old
// UUID gets the same new one.
class UuidRemap
{
public:
    // Gives the item the new UUID of its present one (made on first sight); an item without
    // VID_UUID_STR is left alone.
    void remapItem(OB5_Item item);

    // Fresh UUIDs for every item below parent: first every item that is not a reference
    // record (type id 112), then the reference records whose UUID was remapped in the first
    // pass, so references inside the copy follow their targets and references to items
    // outside it keep their UUID.
    void remapCopiedTree(OB5_Item parent);

    const std::map<std::string, std::string>& map() const { return m_map; }

private:
    std::map<std::string, std::string> m_map;
    std::string m_scratch;
};

} // namespace Obsidia5
