#pragma once

#include "ob5_node.h"
#include "ob5_slots.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>

namespace ob5 {

class Session;

namespace detail {
SlotTable<Node>& itemSlotTable();
}

// The slot tables behind item and session handles, and the sessions themselves. Item
// lookups come with nearly every call, so theirs is inline.
inline SlotTable<Node>& itemSlots()
{
    static SlotTable<Node>& table = detail::itemSlotTable();
    return table;
}
SlotTable<Session>& sessionSlots();

// A new session with reference count 0, owned by the registry until destroySession.
Session& createSession();
// Takes the session's handle back first, so lookups fail before its items go.
void destroySession(Session& session) noexcept;

// Handles are numbers: generation in the high 32 bits, slot in the low 32. Value handles
// keep the VID in the top 16 bits and the low 16 bits of the generation below it.
inline OB5_Item itemHandle(const Node& node) noexcept;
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
inline HandleParts splitHandle(const void* handle) noexcept
{
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    return {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
}

// Inline: a handle is asked for with nearly every item a call gives out.
inline OB5_Item itemHandle(const Node& node) noexcept
{
    const std::uint64_t bits = std::uint64_t{node.generation()} << 32 | node.slot();
    return reinterpret_cast<OB5_Item>(static_cast<std::uintptr_t>(bits));
}

inline Node* findItem(OB5_Item handle) noexcept
{
    const HandleParts parts = splitHandle(handle);
    return itemSlots().find(parts.slot, parts.generation);
}

}
