// Copy data read from outside bytes (what a paste finds on the clipboard). Loading may only
// answer false with exactly one of its messages, or true with a live copy-data root. What
// loads must save, load again into a fresh session to the same tree and save to the same
// bytes, and every item under its root must copy into new copy data.
#include "fuzz_support.h"

#include "storage_appmessages.h"
#include "storage_copydata.h"
#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_string.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Keeps one input's copying short whatever the bytes claim.
constexpr std::int32_t MaxItemsCopied = 64;

std::vector<std::string>& messages()
{
    static std::vector<std::string> posted;
    return posted;
}

bool isRefusal(const std::string& text)
{
    return text == "Could not read buffer from data object" || text == "Obsidia could not deserialize data object"
           || text == "Obsidia data does not appear to be valid copy data";
}

fuzz::Bytes saveOf(void (*build)(OB5_Item root))
{
    Obsidia5::Session session;
    build(OB5_getRoot(session.handle()));
    fuzz::Bytes bytes(OB5_saveSize(session.handle(), nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    OB5_save(session.handle(), &location, nullptr, 0);
    return bytes;
}

void named(OB5_Item parent, std::uint16_t typeId, const char* name)
{
    OB5_setUtf8(Obsidia5::appendItem(parent, typeId), VID_NAME, name);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        saveOf([](OB5_Item root) {
            OB5_Item copyRoot = Obsidia5::appendItem(root, TID_COPY_DATA);
            named(copyRoot, TID_SCALAR, "first");
            named(copyRoot, TID_SCALAR, "second");
            named(OB5_getItem(copyRoot, TID_SCALAR, 0), TID_GROUP, "inner");
            OB5_createReference(OB5_getItem(copyRoot, TID_SCALAR, 1), 65, VID_NAME,
                                OB5_getItem(copyRoot, TID_SCALAR, 0));
        }),
        saveOf([](OB5_Item root) { named(root, TID_GAUGE, "not copy data"); }),
        saveOf([](OB5_Item root) { Obsidia5::appendItem(Obsidia5::appendItem(root, TID_GAUGE), TID_COPY_DATA); }),
        bytesOf("a clipboard text, not a store"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const AppLogErrorFunction recorder =
        setAppLogErrorFunction([](const kelm::String& text) { messages().push_back(text.toUtf8()); });
    messages().clear();

    CopyDataSession session;
    const bool loaded = session.loadFrom(std::span(data, size));
    if (!loaded) {
        FUZZ_CHECK(messages().size() == 1 && isRefusal(messages().front()), "a refusal without its one message");
        return 0;
    }
    FUZZ_CHECK(messages().empty(), "loaded copy data posted " + messages().front());
    const OB5_Item copyRoot = session.copyDataRoot();
    FUZZ_CHECK(copyRoot && !OB5_isItemDetached(copyRoot), "loaded copy data without a live root");

    const fuzz::Bytes saved = session.toBytes();
    FUZZ_CHECK(!saved.empty(), "loaded copy data does not save: " + messages().front());
    CopyDataSession again;
    FUZZ_CHECK(again.loadFrom(saved), "saved copy data does not load: " + fuzz::hex(saved));
    FUZZ_CHECK(Obsidia5::itemsEqualDeep(copyRoot, again.copyDataRoot()), "copy data loads as another tree");
    FUZZ_CHECK(again.toBytes() == saved, "copy data saves to other bytes the second time");

    CopyDataSession copied;
    std::int32_t budget = MaxItemsCopied;
    for (const std::uint16_t typeId : Obsidia5::getTypeList(copyRoot)) {
        const std::int32_t count = std::min(OB5_getItemCount(copyRoot, typeId), budget);
        for (std::int32_t i = 0; i < count; ++i)
            FUZZ_CHECK(copied.addItem(OB5_getItem(copyRoot, typeId, i)), "an item under the root does not copy");
        budget -= count;
    }
    FUZZ_CHECK(messages().empty(), "copying posted " + messages().front());
    return 0;
}
