// The C interface: files, memory images and streams.

#include "ob5_call.h"
#include "ob5_copy.h"
#include "ob5_image.h"
#include "ob5_persist.h"
#include "ob5_session.h"
#include "ob5_stream.h"

#include <span>
#include <string>

using ob5::Call;
using ob5::Node;
using ob5::Session;

namespace {

// A value of the file type option, not a file type itself: savedFileType maps it to one.
constexpr uint32_t kStoreAsType21 = 1;

const OB5_Location& locationOf(const OB5_Location* location)
{
    // The reference returned is to the caller's own structure, so it holds only as long as that
    // structure does.
    if (!location)
        ob5::fail(OB5_E_INVALID_ARGUMENT, "null location");
    return *location;
}

std::span<const OB5_Option> optionsOf(const OB5_Option* options, uint32_t count)
{
    // A null list is accepted with a count of 0 and becomes an empty span; null with a count of 2
    // fails before an entry is read.
    if (!options && count > 0)
        ob5::fail(OB5_E_INVALID_ARGUMENT, "a null option list of " + std::to_string(count) + " entries");
    return options ? std::span(options, count) : std::span<const OB5_Option>();
}

// Only the file type option means anything to a save. The file key is passed over: a key
// built into the program protects nothing, so nothing is encrypted and the key is neither
// kept nor shown. Unknown options are passed over too.
uint32_t savedFileType(std::span<const OB5_Option> options)
{
    // The answer when the list is empty or has no file type option.
    uint32_t type = ob5::image::kFileTypePlain;
    for (const OB5_Option& option : options) {
        // The loop does not stop at a match, so the last file type option wins: values 1 and then
        // 0 give the plain type. Values other than 1 mean plain too.
        if (option.id == OB5_OPTION_FILE_TYPE)
            type = option.value == kStoreAsType21 ? ob5::image::kFileType21 : ob5::image::kFileTypePlain;
    }
    return type;
}

}

extern "C" {

int32_t OB5_open(OB5_Session session, const OB5_Location* location, const OB5_Option* options, uint32_t optionCount)
{
    Call call("OB5_open");
    return call.status([&] {
        Session& s = call.session(session);
        const OB5_Location& where = locationOf(location);
        // Called for its check alone: a null list with a count above 0 fails before the store is
        // opened, and the entries have no effect on opening.
        optionsOf(options, optionCount);
        ob5::openStore(s, where);
    });
}

int32_t OB5_save(OB5_Session session, const OB5_Location* location, const OB5_Option* options, uint32_t optionCount)
{
    Call call("OB5_save");
    return call.status([&] {
        Session& s = call.session(session);
        const OB5_Location& where = locationOf(location);
        // The options are checked while the arguments are evaluated, so a bad list fails before
        // saveStore starts.
        ob5::saveStore(s, where, savedFileType(optionsOf(options, optionCount)));
    });
}

uint64_t OB5_saveSize(OB5_Session session, const OB5_Location* /*location*/)
{
    Call call("OB5_saveSize");
    // The size is worked out from the session alone, whatever the location; 0 is the answer on
    // failure.
    return call.answer<uint64_t>(0, [&] { return ob5::storeSize(call.session(session)); });
}

int32_t OB5_fileType(OB5_Session session)
{
    Call call("OB5_fileType");
    return call.answer<int32_t>(0, [&] { return call.session(session).fileType.load(); });
}

int32_t OB5_isStreamed(OB5_Session session)
{
    Call call("OB5_isStreamed");
    // This follows the reader, so it turns to 0 once OB5_moveToRam has cleared it.
    return call.answer<int32_t>(0, [&] { return call.session(session).access().hasReader() ? 1 : 0; });
}

int32_t OB5_moveToRam(OB5_Session session)
{
    Call call("OB5_moveToRam");
    return call.status([&] {
        Session& s = call.session(session);
        // The walk includes the root, whose own values need loading too.
        ob5::forEachPreOrder(s.root(), true, [&s](Node& item) {
            ob5::loadValues(item, s.access());
            return true;
        });
        // The reader must go last, since values are loaded through this access. A failure in the
        // walk skips this line, so the reader stays for the values not yet loaded.
        s.access().setReader(nullptr);
    });
}

int32_t OB5_moveItemToRam(OB5_Item item)
{
    Call call("OB5_moveItemToRam");
    return call.status([&] {
        Node& node = call.item(item);
        // Loads this item's own values, not those of its children, and keeps the reader:
        // OB5_isStreamed does not change.
        ob5::loadValues(node, node.session()->access());
    });
}

OB5_Stream OB5_createStream(OB5_Session session)
{
    Call call("OB5_createStream");
    return call.answer<OB5_Stream>(nullptr, [&] { return ob5::createStream(call.session(session)); });
}

uint32_t OB5_readStream(OB5_Stream stream, OB5_Value value, uint64_t offset, void* dst, size_t count)
{
    Call call("OB5_readStream");
    return call.answer<uint32_t>(0, [&] {
        // A stream can outlast its session, so this is asked on each read before anything of the
        // session is used.
        Session* session = ob5::streamSession(stream);
        if (!session)
            ob5::fail(OB5_E_DETACHED, "the stream's session was released");
        call.concern(*session);
        uint16_t vid = 0;
        const Node& node = call.valueItem(value, vid);
        // The value handle is resolved independently of the stream, so the two can disagree;
        // reading on would use one session's access for another's value.
        if (node.session() != session)
            ob5::fail(OB5_E_WRONG_SESSION, "the value handle belongs to another session than the stream");
        // The handle leads to an item and a VID, and the value is looked up anew each time because
        // it may have been removed since.
        const auto v = node.values.find(vid);
        if (!v)
            ob5::fail(OB5_E_NOT_FOUND, "the item no longer has a value of VID " + std::to_string(vid));
        if (!dst && count > 0)
            ob5::fail(OB5_E_INVALID_ARGUMENT, "null destination for " + std::to_string(count) + " bytes");
        // The count may be 0 without a failure, for instance when 0 bytes are asked for, so the
        // return value alone does not tell the two apart.
        return session->access().read(*v, offset, dst, count);
    });
}

int32_t OB5_destroyStream(OB5_Stream stream)
{
    Call call("OB5_destroyStream");
    return call.status([&] {
        // A released session is no failure here, unlike in OB5_readStream: the stream is still
        // destroyed.
        if (Session* session = ob5::streamSession(stream))
            call.concern(*session);
        ob5::destroyStream(stream);
    });
}

}
