#include "storage_copydata.h"

#include "storage_appmessages.h"
#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_stringarg.h"

namespace {

bool isAlive(OB5_Item item)
{
    return item && !OB5_isItemDetached(item);
}

void postError(const wchar_t* text)
{
    postAppLogError(kelm::translate(text));
}

} // namespace

CopyDataSession::CopyDataSession()
{
    if (!Obsidia5::appendItem(OB5_getRoot(handle()), TID_COPY_DATA))
        throw Obsidia5::Exception("Failed to create session");
}

OB5_Item CopyDataSession::copyDataRoot() const
{
    return Obsidia5::firstChild(OB5_getRoot(handle()), TID_COPY_DATA);
}

bool CopyDataSession::addItem(OB5_Item item)
{
    const OB5_Item root = copyDataRoot();
    if (!isAlive(root)) {
        postError(L"Could not find copy data root");
        return false;
    }
    return OB5_copyItem(item, root) != nullptr;
}

std::vector<std::uint8_t> CopyDataSession::toBytes() const
{
    // A save is never empty, so 0 is the engine's failure.
    const std::uint64_t size = OB5_saveSize(handle(), nullptr);
    std::vector<std::uint8_t> bytes;
    if (size != 0) {
        bytes.resize(static_cast<std::size_t>(size));
        OB5_Location location{};
        location.kind = OB5_LOCATION_MEMORY;
        location.size = size;
        location.pointer = bytes.data();
        if (OB5_save(handle(), &location, nullptr, 0) == OB5_OK)
            return bytes;
    }
    postError(L"Obsidia could not serialize data object");
    return {};
}

bool CopyDataSession::loadFrom(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        postError(L"Could not read buffer from data object");
        return false;
    }
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    if (open(location) != OB5_OK) {
        postError(L"Obsidia could not deserialize data object");
        return false;
    }
    if (!isAlive(copyDataRoot())) {
        postError(L"Obsidia data does not appear to be valid copy data");
        return false;
    }
    return true;
}
