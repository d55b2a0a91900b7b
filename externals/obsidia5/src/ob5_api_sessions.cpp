// The C interface: sessions, errors, the temporary folder, client pointers and bookmarks.

#include "ob5_call.h"
#include "ob5_registry.h"
#include "ob5_session.h"
#include "ob5_tempdir.h"
#include "ob5_text.h"

#include <climits>

using ob5::Call;
using ob5::Node;
using ob5::Session;

namespace {

// Error texts handed to the caller live here until the thread asks for the next one.
thread_local std::string t_errorText;

}

extern "C" {

OB5_Session OB5_newSession(void)
{
    Call call("OB5_newSession");
    return call.answer<OB5_Session>(nullptr, [] { return ob5::createSession().handle(); });
}

// Returns the count after the increment. A count already at INT32_MAX is refused, since one more
// would overflow.
int32_t OB5_addRefCount(OB5_Session session)
{
    Call call("OB5_addRefCount");
    return call.answer<int32_t>(0, [&] {
        Session& s = call.session(session);
        int32_t count = s.refCount.load();
        // A failed exchange reloads `count` with the value another thread stored, so the limit is
        // checked again on each round and the returned number is the one this call put there.
        do {
            if (count == INT32_MAX)
                ob5::fail(OB5_E_LIMIT, "the reference count is at its maximum");
        } while (!s.refCount.compare_exchange_weak(count, count + 1));
        return count + 1;
    });
}

// Returns the references that are left. The call that brings them to 0 also destroys the session,
// so the handle must not be used afterwards. 0 is the fallback for a failed call as well.
int32_t OB5_remRefCount(OB5_Session session)
{
    Call call("OB5_remRefCount");
    return call.answer<int32_t>(0, [&] {
        Session& s = call.session(session);
        int32_t count = s.refCount.load();
        // A session nobody ever referenced goes at once as well.
        while (count > 0 && !s.refCount.compare_exchange_weak(count, count - 1)) {
        }
        // `count` still holds the value from before the decrement: 2 leaves 1 and the session
        // stays, 1 leaves 0 and destroys it, and 0 is not taken down to -1 but destroys it too.
        const int32_t remaining = count > 0 ? count - 1 : 0;
        if (remaining == 0)
            ob5::destroySession(s);
        return remaining;
    });
}

OB5_Item OB5_getRoot(OB5_Session session)
{
    Call call("OB5_getRoot");
    return call.answer<OB5_Item>(nullptr, [&] { return ob5::itemHandle(call.session(session).root()); });
}

OB5_Session OB5_getItemSession(OB5_Item item)
{
    Call call("OB5_getItemSession");
    return call.answer<OB5_Session>(nullptr, [&] { return call.item(item).session()->handle(); });
}

// Works without a Call and catches exceptions itself. A null handle, or one that findSession has
// no session for, gives the thread's error code instead.
int32_t OB5_lastError(OB5_Session session)
{
    try {
        if (const Session* s = session ? ob5::findSession(session) : nullptr)
            return s->errorCode();
        return ob5::threadErrorCode();
    } catch (...) {
        return OB5_E_INTERNAL;
    }
}

// Never returns null; if fetching the text throws, the result is an empty string. The text is
// copied into the thread's own buffer, so the caller must not free it and must not keep the
// pointer beyond the thread's next call here or its end.
const char* OB5_lastErrorString(OB5_Session session)
{
    try {
        const Session* s = session ? ob5::findSession(session) : nullptr;
        t_errorText = s ? s->errorText() : ob5::threadErrorText();
    } catch (...) {
        t_errorText.clear();
    }
    return t_errorText.c_str();
}

int32_t OB5_setGlobalTempDir(const wchar_t* path)
{
    Call call("OB5_setGlobalTempDir");
    return call.status([&] {
        if (!path)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null path");
        ob5::setGlobalTempDir(ob5::text::utf8FromWide(path));
    });
}

int32_t OB5_isUndoEnabled(OB5_Session session)
{
    Call call("OB5_isUndoEnabled");
    return call.answer<int32_t>(0, [&] { return call.session(session).undoEnabled.load() ? 1 : 0; });
}

int32_t OB5_enableUndo(OB5_Session session, int32_t enable)
{
    Call call("OB5_enableUndo");
    return call.status([&] { call.session(session).undoEnabled.store(enable != 0); });
}

// The pointer is kept on the node as given. Nothing here reads or frees what it points to, so that
// stays the caller's task.
int32_t OB5_setClientPtr(OB5_Item item, void* clientPtr)
{
    Call call("OB5_setClientPtr");
    return call.status([&] { call.item(item).clientPtr = clientPtr; });
}

void* OB5_getClientPtr(OB5_Item item)
{
    Call call("OB5_getClientPtr");
    return call.answer<void*>(nullptr, [&] { return call.item(item).clientPtr; });
}

// The bookmark is created in the item's own session, so OB5_getBookmark and OB5_removeBookmark
// need that same session along with the number.
int32_t OB5_createBookmark(OB5_Item item)
{
    Call call("OB5_createBookmark");
    return call.answer<int32_t>(0, [&] {
        const Node& node = call.item(item);
        return node.session()->createBookmark(node);
    });
}

OB5_Item OB5_getBookmark(OB5_Session session, int32_t bookmark)
{
    Call call("OB5_getBookmark");
    return call.answer<OB5_Item>(nullptr, [&] { return ob5::itemHandle(call.session(session).bookmark(bookmark)); });
}

int32_t OB5_removeBookmark(OB5_Session session, int32_t bookmark)
{
    Call call("OB5_removeBookmark");
    return call.status([&] { call.session(session).removeBookmark(bookmark); });
}

}
