// Any bytes as the VID_DATA of a protected CAN data item in a fresh store: the reader and the
// DBC reader over what it gives never crash, and the stored form of the same bytes taken as
// text reads back as exactly that text.
#include "fuzz_support.h"

#include "can/setup_protectedcandata.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "sdb_dbcreader.h"
#include "sdb_narrowcast.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        bytesOf(scrambleProtectedCanData("BO_ 291 Engine: 8 ECU\n SG_ Rpm : 0|16@1+ (1,0) [0|8000] \"rpm\" Dash\n")),
        bytesOf(std::string("\x20\x08\x7F", 3)),
        bytesOf(std::string("\xFF\xFF\x00\x00", 4)),
        bytesOf("BO_ 1 plain text is no stored form: 8 X\n"),
    };
}

namespace {

OB5_Item freshItem(Obsidia5::Session& store)
{
    const OB5_Item root = OB5_getRoot(store.handle());
    FUZZ_CHECK(OB5_appendItems(root, TID_JQV_PROTECTED_CAN, 1) == OB5_OK, "no item");
    return OB5_getItem(root, TID_JQV_PROTECTED_CAN, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        Obsidia5::Session store;
        const OB5_Item item = freshItem(store);
        if (!bytes.empty())
            OB5_setValue(item, VID_DATA, bytes.data(), bytes.size());
        const std::optional<std::string> text = readProtectedCanData(OB5_getRoot(store.handle()));
        FUZZ_CHECK(text.has_value() == (size >= 1), "data present but not read");
        if (text) {
            FUZZ_CHECK(text->size() == size / 2, "one byte per unit");
            sdb::dbc::Database database;
            try {
                sdb::dbc::readDatabase(database, text->data(), text->size(), "fuzz",
                                       {sdb::dbc::Encoding::Latin1, sdb::dbc::Encoding::Utf8});
            } catch (const sdb::narrow_cast_error&) {
            } catch (const std::logic_error&) {
            }
        }
    }
    if (!bytes.empty() && bytes.size() <= 1 << 20) {
        Obsidia5::Session store;
        const OB5_Item item = freshItem(store);
        const std::string stored = scrambleProtectedCanData(bytes);
        FUZZ_CHECK(OB5_setValue(item, VID_DATA, stored.data(), stored.size()) == OB5_OK, "not stored");
        FUZZ_CHECK(readProtectedCanData(OB5_getRoot(store.handle())) == bytes, "the text does not read back");
    }
    return 0;
}
