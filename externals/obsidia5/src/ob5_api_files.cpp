// The C interface: files, memory images and streams. Opening and saving come with the
// file format; until then they refuse. The calls that only concern values already held
// by a session work on whatever the session holds.

#include "ob5_call.h"
#include "ob5_copy.h"
#include "ob5_registry.h"
#include "ob5_session.h"

using ob5::Call;
using ob5::Node;
using ob5::Session;

namespace {

[[noreturn]] void notYet()
{
    ob5::fail(OB5_E_NOT_SUPPORTED, "not supported yet");
}

}

extern "C" {

int32_t OB5_open(OB5_Session session, const OB5_Location* /*location*/, const OB5_Option* /*options*/,
                 uint32_t /*optionCount*/)
{
    Call call("OB5_open");
    return call.status([&] {
        call.session(session);
        notYet();
    });
}

int32_t OB5_save(OB5_Session session, const OB5_Location* /*location*/, const OB5_Option* /*options*/,
                 uint32_t /*optionCount*/)
{
    Call call("OB5_save");
    return call.status([&] {
        call.session(session);
        notYet();
    });
}

uint64_t OB5_saveSize(OB5_Session session, const OB5_Location* /*location*/)
{
    Call call("OB5_saveSize");
    return call.answer<uint64_t>(0, [&]() -> uint64_t {
        call.session(session);
        notYet();
    });
}

int32_t OB5_fileType(OB5_Session session)
{
    Call call("OB5_fileType");
    return call.answer<int32_t>(0, [&] { return call.session(session).fileType.load(); });
}

int32_t OB5_isStreamed(OB5_Session session)
{
    Call call("OB5_isStreamed");
    return call.answer<int32_t>(0, [&] { return call.session(session).access().hasReader() ? 1 : 0; });
}

int32_t OB5_moveToRam(OB5_Session session)
{
    Call call("OB5_moveToRam");
    return call.status([&] {
        Session& s = call.session(session);
        ob5::forEachPreOrder(s.root(), true, [&s](Node& item) {
            ob5::loadValues(item, s.access());
            return true;
        });
        s.access().setReader(nullptr);
    });
}

int32_t OB5_moveItemToRam(OB5_Item item)
{
    Call call("OB5_moveItemToRam");
    return call.status([&] {
        Node& node = call.item(item);
        ob5::loadValues(node, node.session()->access());
    });
}

OB5_Stream OB5_createStream(OB5_Session session)
{
    Call call("OB5_createStream");
    return call.answer<OB5_Stream>(nullptr, [&]() -> OB5_Stream {
        call.session(session);
        notYet();
    });
}

uint32_t OB5_readStream(OB5_Stream /*stream*/, OB5_Value /*value*/, uint64_t /*offset*/, void* /*dst*/,
                        size_t /*count*/)
{
    Call call("OB5_readStream");
    return call.answer<uint32_t>(0, []() -> uint32_t { notYet(); });
}

int32_t OB5_destroyStream(OB5_Stream /*stream*/)
{
    Call call("OB5_destroyStream");
    return call.status([] { notYet(); });
}

}
