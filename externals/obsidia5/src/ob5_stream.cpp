#include "ob5_stream.h"

#include "ob5_error.h"
#include "ob5_registry.h"
#include "ob5_session.h"
#include "ob5_slots.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace ob5 {

namespace {

struct Stream
{
    OB5_Session session;
};

struct StreamTable
{
    SlotTable<Stream> slots;
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::unique_ptr<Stream>> owned;
};

// Never destroyed, like the registry of sessions: a stream may be destroyed from a static
// destructor that runs after ours would have.
StreamTable& streams()
{
    static StreamTable* const table = new StreamTable();
    return *table;
}

OB5_Stream streamHandle(std::uint32_t slot, std::uint32_t generation) noexcept
{
    return reinterpret_cast<OB5_Stream>(static_cast<std::uintptr_t>((std::uint64_t{generation} << 32) | slot));
}

Stream& findStream(OB5_Stream handle)
{
    if (!handle)
        fail(OB5_E_INVALID_HANDLE, "null stream handle");
    const HandleParts parts = splitHandle(handle);
    Stream* stream = streams().slots.find(parts.slot, parts.generation);
    if (!stream)
        fail(OB5_E_INVALID_HANDLE, "the stream handle is unknown or its stream was destroyed");
    return *stream;
}

}

OB5_Stream createStream(const Session& session)
{
    StreamTable& table = streams();
    auto stream = std::make_unique<Stream>(Stream{session.handle()});
    const std::lock_guard lock(table.mutex);
    const std::uint32_t slot = table.slots.allocate(stream.get(), 0);
    try {
        table.owned.emplace(slot, nullptr).first->second = std::move(stream);
    } catch (...) {
        table.slots.release(std::span<const std::uint32_t>(&slot, 1));
        throw;
    }
    return streamHandle(slot, table.slots.generation(slot));
}

Session* streamSession(OB5_Stream handle)
{
    return findSession(findStream(handle).session);
}

void destroyStream(OB5_Stream handle)
{
    StreamTable& table = streams();
    std::unique_ptr<Stream> owned;
    const std::lock_guard lock(table.mutex);
    findStream(handle);
    const std::uint32_t slot = splitHandle(handle).slot;
    const auto it = table.owned.find(slot);
    if (it == table.owned.end())
        fail(OB5_E_INVALID_HANDLE, "the stream handle is unknown or its stream was destroyed");
    table.slots.release(std::span<const std::uint32_t>(&slot, 1));
    owned = std::move(it->second);
    table.owned.erase(it);
}

}
