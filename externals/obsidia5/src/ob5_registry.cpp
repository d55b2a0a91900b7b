/*
 * Keeps one process-wide set of slot tables and turns objects into opaque handles and back.
 * Creating a session reserves a slot, gives the session and its root their handles, then stores
 * ownership in the live map; destroying one undoes this. The mutex guards that map, while handle
 * lookups go straight to the slot tables without it.
 */
#include "ob5_registry.h"

#include "ob5_node.h"
#include "ob5_session.h"

#include <unordered_map>

namespace ob5 {

namespace {

struct Registry
{
    SlotTable<Node> items;
    SlotTable<Session> sessions;
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::unique_ptr<Session>> live;
};

// Never destroyed: clients may release sessions from their own static destructors, which
// can run after ours would have. Sessions still held at exit stay reachable from here.
Registry& registry()
{
    static Registry* const r = new Registry();
    return *r;
}

std::uintptr_t handleBits(std::uint32_t slot, std::uint32_t generation) noexcept
{
    // The generation is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    return static_cast<std::uintptr_t>((std::uint64_t{generation} << 32) | slot);
}

}

static_assert(sizeof(std::uintptr_t) == 8, "handles carry 64 bits");

SlotTable<Node>& detail::itemSlotTable()
{
    return registry().items;
}

SlotTable<Session>& sessionSlots()
{
    return registry().sessions;
}

Session& createSession()
{
    Registry& r = registry();
    auto session = std::make_unique<Session>();
    const std::lock_guard lock(r.mutex);
    const std::uint32_t slot = r.sessions.allocate(session.get(), 0);
    try {
        session->setSlot(slot, r.sessions.generation(slot));
        // The map node is allocated before ownership moves: if emplace throws, the local pointer
        // still owns the session, whose destructor gives back the root's slot.
        r.live.emplace(slot, nullptr).first->second = std::move(session);
    } catch (...) {
        r.sessions.release(std::span<const std::uint32_t>(&slot, 1));
        throw;
    }
    return *r.live.at(slot);
}

void destroySession(Session& session) noexcept
{
    Registry& r = registry();
    // Declared outside the locked scope, so the session and its whole tree are destroyed after the
    // mutex is released.
    std::unique_ptr<Session> owned;
    {
        const std::lock_guard lock(r.mutex);
        const auto it = r.live.find(session.slot());
        if (it == r.live.end() || it->second.get() != &session)
            return;
        const std::uint32_t slot = session.slot();
        r.sessions.release(std::span<const std::uint32_t>(&slot, 1));
        owned = std::move(it->second);
        r.live.erase(it);
    }
}

OB5_Session sessionHandle(std::uint32_t slot, std::uint32_t generation) noexcept
{
    return reinterpret_cast<OB5_Session>(handleBits(slot, generation));
}

Session* findSession(OB5_Session handle) noexcept
{
    const HandleParts parts = splitHandle(handle);
    return sessionSlots().find(parts.slot, parts.generation);
}

OB5_Value valueHandle(const Node& node, std::uint16_t vid) noexcept
{
    // VID 5 with generation 0x12345 gives 0x00052345; the generation's upper half is dropped.
    const std::uint32_t high = (std::uint32_t{vid} << 16) | (node.generation() & 0xFFFFu);
    return reinterpret_cast<OB5_Value>(handleBits(node.slot(), high));
}

Node* findValueItem(OB5_Value handle, std::uint16_t& vid) noexcept
{
    const HandleParts parts = splitHandle(handle);
    vid = static_cast<std::uint16_t>(parts.generation >> 16);
    // The mask limits the comparison to the 16 generation bits the handle kept. The VID is written
    // even when no item is found.
    return itemSlots().find(parts.slot, parts.generation & 0xFFFFu, 0xFFFFu);
}

}
