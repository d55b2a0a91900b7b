#pragma once

#include "ob5_slots.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>

namespace ob5 {

class Node;
class Session;

// The slot tables behind item and session handles, and the sessions themselves.
SlotTable<Node>& itemSlots();
SlotTable<Session>& sessionSlots();

// A new session with reference count 0, owned by the registry until destroySession.
Session& createSession();
// Takes the session's handle back first, so lookups fail before its items go.
void destroySession(Session& session) noexcept;

// Handles are numbers: generation in the high 32 bits, slot in the low 32. Value handles
// keep the VID in the top 16 bits and the low 16 bits of the generation below it.
OB5_Item itemHandle(const Node& node) noexcept;
Node* findItem(OB5_Item handle) noexcept;
OB5_Session sessionHandle(std::uint32_t slot, std::uint32_t generation) noexcept;
Session* findSession(OB5_Session handle) noexcept;
OB5_Value valueHandle(const Node& node, std::uint16_t vid) noexcept;
// The item and VID a value handle names; null item when the handle is stale.
Node* findValueItem(OB5_Value handle, std::uint16_t& vid) noexcept;

struct HandleParts
{
    std::uint32_t slot;
    std::uint32_t generation;
};
HandleParts splitHandle(const void* handle) noexcept;

}
