#pragma once

#include "ob5_error.h"
#include "ob5_node.h"
#include "ob5_registry.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <string>

namespace ob5 {

class Session;

// One call through the C interface. It resolves the call's handles and runs its body;
// any exception becomes a failure answer and the last error of the session the call
// concerns (the session of the first handle resolved, or for a detached item the session
// it belonged to) or, when there is none, of the calling thread. No exception leaves.
class Call
{
public:
    explicit Call(const char* function) noexcept : m_function(function) {}

    Session& session(OB5_Session handle);
    // An attached item; throws OB5_E_DETACHED or OB5_E_INVALID_HANDLE otherwise.
    Node& item(OB5_Item handle)
    {
        if (Node* node = findItem(handle)) {
            concern(*node->session());
            return *node;
        }
        missingItem(handle);
    }
    // The attached item a value handle names, and its VID.
    Node& valueItem(OB5_Value handle, std::uint16_t& vid);
    // Failures from here on go to this session, unless one was chosen before.
    void concern(Session& session) noexcept
    {
        if (!m_session)
            m_session = &session;
    }

    // Runs a body that answers nothing: 0, or the error code of its failure.
    template <class Body>
    std::int32_t status(Body&& body) noexcept
    {
        try {
            body();
            return OB5_OK;
        } catch (...) {
            return recordCurrentException();
        }
    }

    // Runs a body that answers a value: that value, or `failed` on failure.
    template <class Result, class Body>
    Result answer(Result failed, Body&& body) noexcept
    {
        try {
            return body();
        } catch (...) {
            recordCurrentException();
            return failed;
        }
    }

private:
    // Throws the failure for a handle that names no attached item.
    [[noreturn]] void missingItem(OB5_Item handle);
    std::int32_t recordCurrentException() noexcept;

    const char* m_function;
    Session* m_session = nullptr;
};

// Whether the handle named an item that is gone now (deleted, or its session released).
bool namedDetachedItem(OB5_Item handle) noexcept;

// The last failure of the calling thread's calls that concerned no live session.
std::int32_t threadErrorCode() noexcept;
std::string threadErrorText();

}
