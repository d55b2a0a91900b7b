/*
 * Turns handles from the C interface into live sessions and nodes, and exceptions into error codes
 * with a recorded text. A failed lookup throws; a successful one passes its session to concern, so
 * the order of lookups in a body decides where a later failure is recorded. Failures without a
 * session go to a thread-local record.
 */
#include "ob5_call.h"

#include "ob5_node.h"
#include "ob5_registry.h"
#include "ob5_session.h"

#include <new>

namespace ob5 {

namespace {

struct ThreadError
{
    std::int32_t code = OB5_OK;
    std::string text;
};

thread_local ThreadError t_error;

// Generations only grow, so a handle whose generation lies behind its slot's named an
// item that was there once and is gone now.
bool wasOnceValid(std::uint32_t slot, std::uint32_t generation) noexcept
{
    const std::uint32_t current = itemSlots().generation(slot);
    // The signed difference keeps the order across a wrap of the counter: current 1 against
    // 0xFFFFFFFF gives 2, an old handle, while current 5 against 7 gives -2, a generation not
    // reached yet.
    return current != generation && static_cast<std::int32_t>(current - generation) > 0;
}

}

Session& Call::session(OB5_Session handle)
{
    if (!handle)
        fail(OB5_E_INVALID_HANDLE, "null session handle");
    Session* session = findSession(handle);
    if (!session)
        fail(OB5_E_INVALID_HANDLE, "the session handle is unknown or its session was released");
    concern(*session);
    return *session;
}

void Call::missingItem(OB5_Item handle)
{
    if (!handle)
        fail(OB5_E_INVALID_HANDLE, "null item handle");
    const HandleParts parts = splitHandle(handle);
    if (!wasOnceValid(parts.slot, parts.generation))
        fail(OB5_E_INVALID_HANDLE, "unknown item handle");
    if (const std::uint64_t owner = itemSlots().formerOwner(parts.slot, parts.generation)) {
        // The owner may be gone too; the failure then goes to the thread, unless an earlier handle
        // chose a session.
        if (Session* session = findSession(reinterpret_cast<OB5_Session>(static_cast<std::uintptr_t>(owner))))
            concern(*session);
    }
    fail(OB5_E_DETACHED, "item is detached");
}

Node& Call::valueItem(OB5_Value handle, std::uint16_t& vid)
{
    if (!handle)
        fail(OB5_E_INVALID_HANDLE, "null value handle");
    Node* node = findValueItem(handle, vid);
    if (!node)
        fail(OB5_E_DETACHED, "the value handle's item is detached or unknown");
    concern(*node->session());
    return *node;
}

std::int32_t Call::recordCurrentException() noexcept
{
    std::int32_t code = OB5_E_INTERNAL;
    const char* what = "unknown failure";
    try {
        // Rethrows what the caller is handling, so this must run inside a catch block; that outer
        // handler also keeps the exception alive while its text is used below.
        throw;
    } catch (const Error& e) {
        code = e.code();
        what = e.what();
    } catch (const std::bad_alloc&) {
        code = OB5_E_OUT_OF_MEMORY;
        what = "out of memory";
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    try {
        const std::string text = std::string(m_function) + ": " + what;
        if (m_session)
            m_session->setError(code, text);
        else {
            t_error.code = code;
            t_error.text = text;
        }
    } catch (...) {
        // Building or storing the text threw: the code of the first failure is kept and only its
        // text is given up.
        if (m_session)
            m_session->setError(code, "out of memory");
        else {
            t_error.code = code;
            t_error.text.clear();
        }
    }
    return code;
}

bool namedDetachedItem(OB5_Item handle) noexcept
{
    if (!handle || findItem(handle))
        return false;
    const HandleParts parts = splitHandle(handle);
    return wasOnceValid(parts.slot, parts.generation);
}

std::int32_t threadErrorCode() noexcept
{
    return t_error.code;
}

std::string threadErrorText()
{
    return t_error.text;
}

}
